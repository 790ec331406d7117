/*
 * Small helpers that build the SHX font search path and the host folder, lower file extensions and
 * fit a drawing's pixel rectangle to a target shape.
 */
#include "engine/ExportState.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "CAD/model/ConverterFonts.h"
#include "platform/core/FileNames.h"

namespace ravlin {

// Returns a reference, so callers set the path by assigning to it; SetSearchPathFor must run again
// for a change to take effect.
std::string& EngineFontPath() {
    static std::string path;
    return path;
}

std::string HostProgramFolder() {
    return platform::IncludeTrailingPathDelimiter(
        QCoreApplication::applicationDirPath().toStdString());
}

std::string SearchPathFor(const std::string& fileName, const std::string& fontPath) {
    // Each database composes it again and drops the empty entries.
    return platform::ExtractFileDir(fileName) + ";" + fontPath + ";" + HostProgramFolder() +
           "fonts";
}

void SetSearchPathFor(const std::string& fileName) {
    SetSHXSearchPath(SearchPathFor(fileName, EngineFontPath()));
}

std::string LowerExtension(const std::string& fileName) {
    std::string ext = platform::ExtractFileExt(fileName);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Cuts a centred part with the target's proportions out of the drawing. The sides w and h are last
// pixel indices, hence the +1. A 100 by 100 target with w 199 and h 99 gives d = 100, c = 50 and
// the rectangle 50, 0, 149, 99.
platform::TRect FitDrawingRect(int32_t Width, int32_t Height, int32_t w, int32_t h) {
    const double a = w + 1, b = h + 1, q = double(Width) / Height;
    if (a / b >= q) {
        const auto d = int32_t(std::ceil(b * q));
        const int32_t c = (int32_t(a) - d) / 2;
        return {c, 0, c + d - 1, h};
    }
    const auto d = int32_t(std::ceil(a / q));
    const int32_t e = (int32_t(b) - d) / 2;
    return {0, e, w, e + d - 1};
}

}  // namespace ravlin
