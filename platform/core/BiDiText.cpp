/*
 * Reorders text for display one line at a time: each line is decoded to code points, passed
 * through FriBidi and encoded again. Lines are handled apart, so that no character moves across a
 * line break.
 */
#include "platform/core/BiDiText.h"

#include <fribidi.h>

#include <vector>

#include "platform/core/TextConversion.h"

namespace platform {

namespace {

void AppendVisualLine(std::string& out, std::string_view line, bool rightToLeftBase) {
    std::vector<FriBidiChar> logical;
    logical.reserve(line.size());
    for (size_t pos = 0; pos < line.size();) logical.push_back(NextCodePoint(line, pos));
    if (logical.empty()) return;
    std::vector<FriBidiChar> visual(logical.size());
    FriBidiParType base = rightToLeftBase ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    if (!fribidi_log2vis(logical.data(), static_cast<FriBidiStrIndex>(logical.size()), &base,
                         visual.data(), nullptr, nullptr, nullptr)) {
        visual = logical;  // out of memory inside the library: the logical order still reads
    }
    for (FriBidiChar c : visual) AppendUtf8(out, c);
}

}  // namespace

std::string VisualOrder(std::string_view utf8, bool rightToLeftBase) {
    std::string out;
    out.reserve(utf8.size());
    size_t start = 0;
    // Runs one step past the end so that a last line without a break is written too. In "ab\r\ncd"
    // the breaks cut out "ab", an empty piece that adds nothing, and "cd"; both break characters
    // are copied in place.
    for (size_t i = 0; i <= utf8.size(); ++i) {
        if (i < utf8.size() && utf8[i] != '\r' && utf8[i] != '\n') continue;
        AppendVisualLine(out, utf8.substr(start, i - start), rightToLeftBase);
        if (i < utf8.size()) out.push_back(utf8[i]);
        start = i + 1;
    }
    return out;
}

}  // namespace platform
