/*
 * Puts a page number into a text format, and cuts a UTF-8 text to a number of characters. The
 * format is not handed to snprintf as it stands: each specifier is rebuilt from accepted
 * characters only.
 */
#include "filemanager/report/ReportText.h"

#include <cstdio>

namespace qeldesk {

bool FormatPageNumber(const std::string& format, int32_t number, std::string& out) {
    out.clear();
    bool used = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // A specifier of our own making: flags, a width of at most two digits, the conversion.
        std::string spec = "%";
        size_t j = i + 1;
        while (j < format.size() && (format[j] == '-' || format[j] == '0')) spec += format[j++];
        for (int digits = 0; j < format.size() && format[j] >= '0' && format[j] <= '9'; ++digits) {
            // A third width digit is refused, so the padded number fits the buffer: "%03d" with 7
            // gives 007, while "%100d" returns false.
            if (digits == 2) return false;
            spec += format[j++];
        }
        if (j >= format.size() || used) return false;
        const char conversion = format[j];
        if (conversion != 'd' && conversion != 'u' && conversion != 'x' && conversion != 'X')
            return false;
        spec += conversion;
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, spec.c_str(), number);
        out += buffer;
        used = true;
        i = j;
    }
    return true;
}

// Continuation bytes go along with their lead byte, so no character is split: "aéb" cut to 2 keeps
// three bytes.
std::string Utf8Prefix(const std::string& text, size_t chars) {
    size_t at = 0;
    for (size_t n = 0; at < text.size() && n < chars; ++n) {
        ++at;
        while (at < text.size() && (uint8_t(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(0, at);
}

}  // namespace qeldesk
