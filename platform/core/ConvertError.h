#pragma once
// Raised when a text that must be a number is not one.
#include <string>
#include <string_view>

#include "platform/core/Exception.h"

namespace platform {

class EConvertError : public Exception {
public:
    using Exception::Exception;

    static EConvertError InvalidInteger(std::string_view text) {
        std::string message(1, '\'');
        message += text;
        message += "' is not a valid integer value";
        return EConvertError(message);
    }
};

}  // namespace platform
