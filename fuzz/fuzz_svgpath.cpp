// Reads any bytes as the d attribute of an SVG path and runs the commands it gives into point
// chains, as a path element does when it is built; also as a transform list and a view box.
// From byte 0x7F on, the rest is read as an element's record as the drawing readers hand it on
// (items of a code, a type and a value), and the element it names is made, built and copied.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "CAD/import/svg/SvgPathData.h"
#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/import/svg/SvgShapes.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/ModelClasses.h"
#include "platform/core/ByteCursor.h"

namespace {

using namespace ravlin;

// Codes the elements read, so that most items land on a field.
constexpr int16_t kCodes[] = {10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  60,  61,
                              62,  63,  64,  65,  66,  67,  68,  69,  71,  72,  73,  74,
                              120, 121, 122, 123, 124, 125, 126, 127, 130, 131, 440, 441,
                              442, 443, 444, 445, 446, 470, 471, 472, 473, 474};

void ReadRecord(std::span<const uint8_t> bytes, TkwCADExtendedData& data) {
    platform::ByteCursor in(bytes);
    try {
        while (data.DataCount() < 512) {
            const int16_t code = kCodes[in.ReadU8() % std::size(kCodes)];
            switch (in.ReadU8() % 6) {
                case 0:
                    data.AddInt16(code, in.ReadI16());
                    break;
                case 1:
                    data.AddInt(code, in.ReadI32());
                    break;
                case 2:
                    data.AddDouble(code, in.ReadDouble());
                    break;
                case 3: {
                    const double x = in.ReadI16() / 4.0;
                    data.AddPoint(code, {x, in.ReadI16() / 4.0, 0});
                    break;
                }
                case 4: {
                    const uint8_t n = in.ReadU8() % 16;
                    std::string text;
                    for (uint8_t i = 0; i < n; ++i) text += char(in.ReadU8());
                    data.AddString(code, text);
                    break;
                }
                default:
                    data.AddByte(code, in.ReadU8());
                    break;
            }
        }
    } catch (const platform::EReadError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RegisterModelClasses();
    RegisterSvgEntityClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> all(data, size);
    const size_t split = size_t(std::find(all.begin(), all.end(), 0x7F) - all.begin());
    const std::string_view text(reinterpret_cast<const char*>(data), split);
    TkwSvgPathData path;
    ParsePathData(path, text);
    TkwPathLoader loader;
    // Few segments: the work a command costs, not the points, is what is looked at.
    (void)loader.Run(path, size > 0 ? data[0] % 64 : 3, size > 1 ? data[1] % 32 : 3);
    (void)ParseTransformList(text);
    std::optional<TkwViewBox> box;
    SetViewBoxFromText(box, text);
    (void)ParseAspectRatio(text);
    if (split + 2 >= size) return 0;

    TkwCADExtendedData record;
    ReadRecord(all.subspan(split + 2), record);
    auto conv = MakeConverter();
    conv->InitializeSectionsBegin();
    conv->InitializeSectionsEnd(true);
    TkwOwned<> made = CreateRegisteredEntity("SVG", data[split + 1] % 17, conv.get(), &record);
    if (!made) return 0;
    TkwDXFEntity* element = made.get();
    if (AddOwnedEntity(conv->ModelSpaceBlock(), std::move(made)) < 0) return 0;
    conv->Loads(element);
    TkwOwned<> copy = MakeEntityOfClass(element->ClassType());
    if (copy && AddOwnedEntity(conv->ModelSpaceBlock(), std::move(copy)) >= 0) {
        TkwDXFEntity* second =
            conv->ModelSpaceBlock()->GetEntity(conv->ModelSpaceBlock()->Count() - 1);
        second->AssignEntity(element);
        conv->Loads(second);
    }
    return 0;
}
