// Reads any bytes as the d attribute of an SVG path and runs the commands it gives into point
// chains, as a path element does when it is built; also as a transform list and a view box.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "CAD/import/svg/SvgPathData.h"
#include "CAD/import/svg/SvgRoutines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ravlin;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TkwSvgPathData path;
    ParsePathData(path, text);
    TkwPathLoader loader;
    // Few segments: the work a command costs, not the points, is what is looked at.
    (void)loader.Run(path, size > 0 ? data[0] % 64 : 3, size > 1 ? data[1] % 32 : 3);
    (void)ParseTransformList(text);
    std::optional<TkwViewBox> box;
    SetViewBoxFromText(box, text);
    (void)ParseAspectRatio(text);
    return 0;
}
