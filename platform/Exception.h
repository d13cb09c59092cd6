#pragma once

#include <stdexcept>
#include <string>

// The base of every error the platform layer raises. Its message is UTF-8 and
// is what the default error box shows.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// The silent error: it ends the handler it escapes from and shows nothing.
class EAbort : public Exception {
public:
    explicit EAbort(const std::string& message = {}) : Exception(message) {}
};
