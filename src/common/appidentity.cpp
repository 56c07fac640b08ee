// The one identity of the process.
#include "common/appidentity.h"

namespace {
AppIdentity &identityStore()
{
    static AppIdentity identity;
    return identity;
}
} // namespace

const AppIdentity &appIdentity()
{
    return identityStore();
}

void setAppIdentity(const AppIdentity &identity)
{
    identityStore() = identity;
}
