#pragma once
// Compares a rendered picture with a reference PNG under tests/data/render. A missing or
// differing reference makes the test write the new picture to $QEL_RENDER_OUT (or a temporary
// folder) and print where, so a deliberate change is one copy away from a new reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/graphics/Bitmap.h"

namespace qeltest {

// Channels may differ by this much, and this many pixels may differ at all: antialiasing is
// off, so only rounding at the ends of lines can move.
constexpr int kGoldenChannelTolerance = 8;
constexpr int kGoldenPixelTolerance = 12;

inline int GoldenChannelDifference(platform::TColor a, platform::TColor b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// The reason `image` does not match the reference at `refPath`, or "" when it does.
inline std::string GoldenMismatch(const platform::Bitmap& image, const std::string& refPath) {
    platform::Bitmap ref;
    if (!ref.LoadFromFile(refPath)) return "no reference " + refPath;
    if (ref.Width() != image.Width() || ref.Height() != image.Height())
        return "reference " + refPath + " has another size";
    int bad = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            bad += GoldenChannelDifference(image.Pixel(x, y), ref.Pixel(x, y)) >
                   kGoldenChannelTolerance;
    if (bad > kGoldenPixelTolerance) return std::to_string(bad) + " pixels differ from " + refPath;
    return {};
}

// Compares with tests/data/render/<name>.png; on a mismatch writes the new picture out.
inline void ExpectMatchesReference(const platform::Bitmap& image, const std::string& name) {
    const std::string refPath = std::string(QEL_TEST_DATA) + "/render/" + name + ".png";
    const std::string problem = GoldenMismatch(image, refPath);
    if (problem.empty()) return;
    const char* env = std::getenv("QEL_RENDER_OUT");
    const std::filesystem::path dir =
        env && *env ? std::filesystem::path(env)
                    : std::filesystem::temp_directory_path() / "qel-render-references";
    std::filesystem::create_directories(dir);
    const std::string out = (dir / (name + ".png")).string();
    image.SaveToFile(out);
    std::cout << "new picture for " << name << " written to " << out << "\n";
    ADD_FAILURE() << problem << "; the new picture is " << out;
}

}  // namespace qeltest
