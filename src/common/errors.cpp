// Exception helpers.
#include "common/errors.h"

#include <cstring>

// Pairs an errno value with strerror's text, putting the context first when given.
OsError OsError::fromErrno(int code)
{
    return OsError(code, std::strerror(code));
}

OsError OsError::fromErrno(int code, const std::string &context)
{
    return OsError(code, context + ": " + std::strerror(code));
}
