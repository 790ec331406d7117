#pragma once
// The SHX font the text benchmarks lay out with: every printable character from '!' to 'z' as a
// few strokes, enough pen moves to cost what a real font does, written once to a temporary folder.
#include <cstdint>
#include <vector>

#include "tests/CAD/base/ShxWriter.h"

namespace benchfont {

// The folder holding "bench.shx".
inline const shxtest::TempFolder& BenchShxFolder() {
    static const shxtest::TempFolder folder = [] {
        shxtest::TempFolder f;
        std::vector<shxtest::Shape> shapes{shxtest::Info("bench", 10, 3)};
        for (int c = '!'; c <= 'z'; ++c) {
            const uint8_t tilt = uint8_t(0x10 * (1 + c % 5) + (c % 3 ? 2 : 14));
            shapes.push_back({uint16_t(c), "", {1, 0xA4, tilt, 0x3C, 0x28, 2, 0x80, 0}});
        }
        shapes.push_back({' ', "", {2, 0x80, 0}});
        f.Write("bench.shx", shxtest::NormalFont(shapes));
        return f;
    }();
    return folder;
}

}  // namespace benchfont
