#pragma once
// The error of the DWG reader: a structural fault ends the load; inside one object's decoder
// the reader's guard turns it into a dropped object.
#include "platform/core/Exception.h"

namespace ravlin {

class EdwgError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

}  // namespace ravlin
