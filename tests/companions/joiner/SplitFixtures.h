#pragma once
#include <cstdint>
#include <string>

#include "platform/core/SplitLayout.h"

// A 32-bit signed little-endian integer as a split package stores it.
inline std::string Le32(int32_t value) {
    std::string bytes(4, '\0');
    platform::PutLe32(reinterpret_cast<uint8_t*>(bytes.data()), value);
    return bytes;
}
