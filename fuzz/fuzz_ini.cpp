// The settings-file reader over arbitrary bytes: never crashes, and what it writes reads back
// to the same values.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    platform::TIniFile ini = platform::TIniFile::FromText(bytes);
    platform::TIniFile again = platform::TIniFile::FromText(ini.Text());
    for (const std::string& section : ini.ReadSections()) {
        auto values = ini.ReadSectionValues(section);
        if (again.ReadSectionValues(section) != values) std::abort();
        for (const auto& [key, value] : values) {
            int32_t color = 0;
            platform::TextToColor(value, color);
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadBool(section, key, false);
        }
        (void)ini.ReadList(section);
    }
    return 0;
}
