// The image of SVG documents: its picture formats, packed documents told by their signature,
// empty and unreadable streams, and the colours black and white strokes draw in.
#include <gtest/gtest.h>

#include <string>

#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgGroups.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Lines.h"
#include "CAD/pictures/SvgImage.h"
#include "platform/core/Streams.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/CAD/import/hpgl/PlotFiles.h"

using namespace ravlin;

namespace {

int32_t TopElements(TkwSVGImage& image) {
    TkwDXFEntity* model = image.Converter()->ModelSpaceBlock();
    return model ? model->Count() : 0;
}

void LoadBytes(TkwSVGImage& image, std::string_view bytes) {
    platform::TMemoryStream stream;
    stream.WriteString(bytes);
    stream.SetPosition(0);
    image.LoadFromStream(stream);
}

class SvgImages : public ::testing::Test {
protected:
    void SetUp() override { RegisterSvgImageFormat(); }
    void TearDown() override { UnregisterSvgImageFormat(); }
};

TEST_F(SvgImages, SvgAndSvgzFilesMakeSvgImages) {
    for (const char* ext : {"svg", "svgz"}) {
        const auto format = platform::TPicture::FindFormat(ext);
        ASSERT_TRUE(format.has_value()) << ext;
        EXPECT_EQ(format->Description, "SVG image");
    }
    auto graphic = platform::TPicture::CreateGraphic("plan.SVGZ");
    EXPECT_NE(dynamic_cast<TkwSVGImage*>(graphic.get()), nullptr);
    EXPECT_EQ(TkwSVGImage::ClipboardFormat(), TkwSVGImage::ClipboardFormat());
}

TEST_F(SvgImages, ThePackedOrPlainReadingGoesByTheSignature) {
    const std::string document = "<svg><g/><g/></svg>";
    const struct {
        std::string bytes;
        int32_t elements;
    } cases[] = {
        {document, 1},
        {ravlin::testing::Gzip(document), 1},
        // A packed file without its signature is no XML: an empty drawing, no error.
        {ravlin::testing::Gzip(document).substr(2), 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        TkwSVGImage image;
        ASSERT_NO_THROW(LoadBytes(image, c.bytes));
        EXPECT_EQ(TopElements(image), c.elements) << c.bytes.size() << " bytes";
    }
}

TEST_F(SvgImages, BlackAndWhiteDrawInTheDefaultAndBackgroundColours) {
    TkwSVGImage image;
    image.SetBackgroundColor(0x203040);
    image.SetDefaultColor(0x506070);
    TkwDXFConverter& conv = *image.Converter();
    const struct {
        uint32_t rgb;
        uint32_t drawn;
    } cases[] = {
        {0x000000, image.GetDefaultDrawColor()},
        {0xFFFFFF, image.GetBackgroundDrawColor()},
        {0x0000FF, 0x0000FF},
    };
    for (const auto& c : cases) {
        auto* line = conv.MakeObject<TkwDXFLine>();
        line->SetLayer(conv.LayerByName("0"));
        line->SetColorCAD(TkwSVGContainer::svgConvertARGBToColorCAD(c.rgb));
        EXPECT_EQ(image.GetEntityColor(line), c.drawn) << std::hex << c.rgb;
    }
    EXPECT_EQ(image.GetPolyFillMode(), 2);
}

}  // namespace
