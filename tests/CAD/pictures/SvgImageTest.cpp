// The image of SVG documents: its picture formats, packed documents told by their signature,
// empty and unreadable streams, the colours black and white strokes draw in, and documents
// drawn against reference pictures.
#include <gtest/gtest.h>

#include <string>

#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgGroups.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Lines.h"
#include "CAD/pictures/SvgImage.h"
#include "CAD/render/StretchToBitmap.h"
#include "platform/core/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/CAD/import/hpgl/PlotFiles.h"
#include "tests/support/Golden.h"
#include "tests/support/TestFonts.h"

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

// The document drawn 300 pixels wide, keeping its proportions.
platform::Bitmap DrawDocument(std::string_view document) {
    TkwSVGImage image;
    LoadBytes(image, document);
    image.SetIsWithoutBorder(true);
    const int32_t height = image.Width() > 0 ? 300 * image.Height() / image.Width() : 0;
    platform::Bitmap b(300, std::max(height, 1), platform::pf32bit);
    StretchGraphicToBitmap(image, b);
    return b;
}

// Every shape, every path command in both forms, transforms, uses of symbols and style sheets.
// Known differences from other viewers: the picture spans what is drawn, not the document's
// size; rules keyed by an element name apply by the kind of shape made ("polyline" for both
// polylines and polygons); the colour words cyan, magenta and the grey spellings are unknown.
constexpr std::string_view kShapesDocument = R"X(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     width="300" height="200" viewBox="0 0 300 200">
  <style type="text/css"><![CDATA[
    .outline { fill: none; stroke: #000080; stroke-width: 3 }
    .orange { fill: #ffa500 }
  ]]></style>
  <defs>
    <symbol id="star" viewBox="0 0 20 20">
      <polygon points="10,0 13,7 20,7 14,12 16,20 10,15 4,20 6,12 0,7 7,7"/>
    </symbol>
  </defs>
  <rect x="5" y="5" width="60" height="40" fill="#4080ff" stroke="black"/>
  <rect x="75" y="5" width="60" height="40" rx="10" ry="10" class="outline"/>
  <circle cx="170" cy="25" r="20" fill="green"/>
  <ellipse cx="240" cy="25" rx="45" ry="15" fill="none" stroke="red" stroke-width="4"/>
  <line x1="5" y1="60" x2="135" y2="90" stroke="fuchsia" stroke-width="5"/>
  <polyline points="150,90 170,60 190,90 210,60 230,90" class="outline"/>
  <polygon points="245,60 290,60 268,95" stroke="black" class="orange"/>
  <path d="M 5 110 L 45 110 H 55 V 150 h -10 v -10 l -20 10 Z" fill="#c0c0c0" stroke="black"/>
  <path d="m 70 150 c 0 -40 40 -40 40 0 s 40 40 40 0" class="outline"/>
  <path d="M 160 150 Q 180 100 200 150 T 240 150" fill="none" stroke="teal" stroke-width="2"/>
  <path d="M 250 130 a 20 20 0 1 1 40 0 A 20 10 30 0 0 250 130 z" fill="#ff8080" stroke="brown"/>
  <g transform="translate(10 160) rotate(10) scale(1.5 1)">
    <rect width="30" height="20" fill="purple"/>
  </g>
  <use xlink:href="#star" x="100" y="165" width="30" height="30"/>
  <use href="#star" x="150" y="165" width="30" height="30" transform="rotate(15 165 180)"/>
</svg>)X";

TEST_F(SvgImages, ShapesOfADocumentDraw) {
    qeltest::ExpectMatchesReference(DrawDocument(kShapesDocument), "svg-doc-shapes");
}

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

// Texts in the pinned fonts: runs that continue one another, anchors, a text reference and a
// text along a path.
constexpr std::string_view kTextsDocument = R"X(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     width="300" height="150" viewBox="0 0 300 150">
  <rect width="300" height="150" fill="none" stroke="gray" stroke-width="4"/>
  <defs><text id="word">Defined</text>
    <path id="arc" d="M 20 140 Q 150 60 280 140"/></defs>
  <text x="10" y="30" font-family="Liberation Sans" font-size="24">Hello<tspan fill="red"
    font-weight="bold">World</tspan><tspan x="10" dy="26" fill="blue">Next line</tspan></text>
  <text x="290" y="30" text-anchor="end" font-size="16">end</text>
  <text x="150" y="90" text-anchor="middle" font-size="18">mid<tspan fill="green">dle</tspan></text>
  <text x="200" y="60" font-size="14"><tref xlink:href="#word"/></text>
  <text font-size="14" fill="purple"><textPath xlink:href="#arc">along, the arc</textPath></text>
</svg>)X";

TEST_F(SvgImages, TextsOfADocumentDraw) {
    qeltest::PinTestFonts();
    qeltest::ExpectMatchesReference(DrawDocument(kTextsDocument), "svg-doc-texts");
}

}  // namespace
