#pragma once
// The one base of every error the system raises. Subclasses carry fixed English messages.
#include <stdexcept>
#include <string>

namespace platform {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    const std::string Message() const { return what(); }
};

}  // namespace platform
