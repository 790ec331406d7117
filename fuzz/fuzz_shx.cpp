// Loads a compiled stroke font and builds the outline of every shape in both directions, then
// lays out and measures a text made of the input's first bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CAD/base/ShxFont.h"
#include "CAD/base/ShxFontList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ravlin::TkwSHXFont font("fuzz.shx");
    if (!font.LoadFromMemory(std::vector<uint8_t>(data, data + size)) || !font.Loaded()) return 0;
    for (int i = 0; i < static_cast<int>(font.Shapes().size()); ++i) {
        for (bool vertical : {false, true}) {
            ravlin::TkwSHXPositionStack stack;
            int32_t pen = -1;
            bool ok = false;
            font.GetShapePoly(i, vertical, &stack, ok, pen);
        }
        uint16_t number = font.Shapes()[i].ShapeNumber;
        std::string name;
        font.FindShape(number, name);
    }
    const std::string text(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
    ravlin::TkwSHXStrokeList poly;
    double x, y;
    bool big;
    ravlin::TkwSHXFont* bigFont = font.Kind() == ravlin::tkBigSHX ? &font : nullptr;
    ravlin::BuildSHXTextPolylines(&font, bigFont, text, {}, {}, false, false, {ravlin::fmUnderline},
                                  poly, x, y, big);
    ravlin::MeasureSHXText(&font, bigFont, text, {}, {}, true, {});
    ravlin::MeasureSHXText(&font, bigFont, text, {}, {}, false, {ravlin::fmStrikeOut});
    font.LineFeed();
    return 0;
}
