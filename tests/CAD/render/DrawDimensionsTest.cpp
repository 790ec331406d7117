// Dimensions without a block of their own, drawn from the block they build.
#include <gtest/gtest.h>
#include <optional>

#include <ostream>
#include <string>
#include <vector>

#include "CAD/model/ConverterFonts.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/TextStyle.h"
#include "RenderScene.h"
#include "tests/CAD/base/ShxWriter.h"
#include "tests/support/Golden.h"
#include "tests/support/ShxFolder.h"
#include "tests/support/TestFonts.h"

namespace rendertest {
namespace {

// Every digit and the comma draw as a box 6 wide and 10 high, advancing 8.
std::vector<uint8_t> DimensionDigitsFont() {
    std::vector<shxtest::Shape> shapes{shxtest::Info("txt", 10, 2)};
    for (char c : std::string("0123456789,"))
        shapes.push_back({uint16_t(uint8_t(c)), "", {1, 0xA4, 0x60, 0xAC, 0x68, 2, 0x80, 0}});
    return shxtest::NormalFont(shapes);
}

struct DimensionPicture {
    friend void PrintTo(const DimensionPicture& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    TFPoint L1, L2, DP, MP;
    int32_t Flags;
    int32_t TextAlign;  // 0 horizontal text, 1 along the line
    int32_t TextAbove;  // DIMTAD
};

class DimensionPictureTest : public SceneTest,
                             public ::testing::WithParamInterface<DimensionPicture> {
protected:
    void SetUp() override {
        qeltest::PinTestFonts();
        dir.Write("txt.shx", DimensionDigitsFont());
        shx.emplace(dir.Path().string(), "txt.shx");
        SceneTest::SetUp();
    }
    void TearDown() override {
        SceneTest::TearDown();
        shx.reset();
    }

    shxtest::TempFolder dir;
    std::optional<qeltest::ScopedShxFolder> shx;
};

TEST_P(DimensionPictureTest, DrawnFromItsGeneratedBlock) {
    const DimensionPicture& c = GetParam();
    auto* text = dynamic_cast<TkwDXFStyle*>(conv->StyleByName("DIGITS"));
    text->SetPrimaryFont("txt.shx");
    text->LoadHooks(conv);
    auto* style = dynamic_cast<TkwDXFDimensionStyle*>(conv->DimensionStyleByName("PICTURE"));
    style->SetTextStyle(text);
    style->SetTextHeight(5);
    style->SetArrowSize(4);
    style->SetTextOffset(1);
    style->SetExtLineExt(3);
    style->SetExtLineOffset(2);
    style->SetDIMDEC(1);
    style->SetTextAlign(c.TextAlign);
    style->SetTextPosVert(TkwDimTextPosVert(c.TextAbove));
    style->SetDIMCLRD({acIndexColor, 5, {}});  // blue dimension line and arrows
    style->SetDIMCLRE({acIndexColor, 3, {}});  // green extension lines
    style->SetDIMCLRT({acIndexColor, 1, {}});  // red text

    auto dim = MakeEntity<TkwDXFDimension>();
    dim->AttachConverter(conv);
    dim->SetStyle(style);
    dim->SetFlags(c.Flags);
    dim->SetLinDefPoint1(c.L1);
    dim->SetLinDefPoint2(c.L2);
    dim->SetDefPoint(c.DP);
    dim->SetMiddlePoint(c.MP);
    TkwDXFDimension* d = Add(model, std::move(dim), "0", 7);
    ASSERT_NE(d->Block(), nullptr);
    // A frame fixes the extents, so every picture has the same scale.
    AddLine(model, {0, 0, 0}, {0, 100, 0}, "0", 8);
    AddLine(model, {0, 100, 0}, {120, 100, 0}, "0", 8);
    AddLine(model, {120, 100, 0}, {120, 0, 0}, "0", 8);
    AddLine(model, {120, 0, 0}, {0, 0, 0}, "0", 8);
    const Bitmap b = Render(model, 241, 201);
    EXPECT_GT(CountColor(b, kBlue), 0);
    EXPECT_GT(CountColor(b, kRed), 0);
    qeltest::ExpectMatchesReference(b, std::string("dimension-") + c.Name);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DimensionPictureTest,
    ::testing::Values(
        // Text and arrows inside.
        DimensionPicture{"horizontal", {10, 20, 0}, {110, 20, 0}, {110, 50, 0}, {}, 0, 0, 0},
        DimensionPicture{"vertical", {20, 10, 0}, {20, 90, 0}, {60, 90, 0}, {}, 0, 0, 0},
        DimensionPicture{"slanted", {10, 10, 0}, {90, 70, 0}, {78, 86, 0}, {}, 1, 1, 0},
        // Arrows outside, text inside; drawn right to left.
        DimensionPicture{"arrows-outside", {62, 30, 0}, {40, 30, 0}, {40, 60, 0}, {}, 0, 0, 0},
        // Text outside on a leader, arrows inside.
        DimensionPicture{"text-outside", {50, 30, 0}, {64, 30, 0}, {64, 60, 0}, {}, 0, 0, 0},
        // Both outside.
        DimensionPicture{"both-outside", {50, 30, 0}, {60, 30, 0}, {60, 60, 0}, {}, 0, 0, 0},
        // The user moved the text; the line follows it.
        DimensionPicture{
            "user-text", {10, 20, 0}, {110, 20, 0}, {110, 50, 0}, {40, 70, 0}, 128, 0, 0},
        DimensionPicture{
            "slanted-user-text", {10, 10, 0}, {90, 70, 0}, {78, 86, 0}, {30, 70, 0}, 129, 1, 0},
        // Text above the line.
        DimensionPicture{"text-above", {10, 20, 0}, {110, 20, 0}, {110, 50, 0}, {}, 0, 0, 1}),
    [](const auto& info) {
        std::string name = info.param.Name;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

}  // namespace
}  // namespace rendertest
