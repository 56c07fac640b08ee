// Exception types that travel from handlers to the application's error box.
#pragma once

#include <stdexcept>
#include <string>

// An operating-system failure with its error number and the system's text.
class OsError : public std::runtime_error {
public:
    OsError(int code, const std::string &message)
        : std::runtime_error(message)
        , m_code(code)
    {
    }
    int code() const noexcept { return m_code; }

    // Builds the error from errno-style code with the system's own message.
    static OsError fromErrno(int code);
    static OsError fromErrno(int code, const std::string &context);

private:
    int m_code;
};

// A request to the web server that failed; the message is the client's.
class HttpError : public std::runtime_error {
public:
    explicit HttpError(const std::string &message, int status = 0)
        : std::runtime_error(message)
        , m_status(status)
    {
    }
    int status() const noexcept { return m_status; }

private:
    int m_status;
};

// A picture file that its decoder could not read.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
