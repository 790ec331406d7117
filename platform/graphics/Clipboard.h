#pragma once
// The process's clipboard as the drawing images use it: blocks of bytes under numbered
// formats, and formats registered by name. Registered numbers start at 0xC000; a name gives the
// same number every time. Safe to use from any thread.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Exception.h"

namespace platform {

inline constexpr uint16_t CF_TEXT = 1;

// Clipboard data a graphic cannot read.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// 0 when every number is taken.
uint16_t RegisterClipboardFormat(std::string_view AName);

class TClipboard {
public:
    // Puts the block under the format, replacing what was there.
    static void SetAsHandle(uint16_t AFormat, std::vector<uint8_t> AData);
    // The block under the format; empty when there is none.
    static std::vector<uint8_t> GetAsHandle(uint16_t AFormat);
    static bool HasFormat(uint16_t AFormat);
    static void Clear();
};

}  // namespace platform
