// The image of SVG documents: its picture formats, packed documents told by their signature,
// empty and unreadable streams, the colours black and white strokes draw in, the pictures of
// image elements, and documents drawn against reference pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgGroups.h"
#include "CAD/import/svg/SvgShapes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Lines.h"
#include "CAD/pictures/SvgImage.h"
#include "CAD/render/GraphicPicture.h"
#include "CAD/render/StretchToBitmap.h"
#include "platform/core/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureFormats.h"
#include "platform/graphics/RasterPictures.h"
#include "tests/CAD/import/hpgl/PlotFiles.h"
#include "tests/support/Golden.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempFolder.h"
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

// The document drawn `width` pixels wide, keeping its proportions.
platform::Bitmap DrawDocument(std::string_view document, int32_t width = 300) {
    TkwSVGImage image;
    LoadBytes(image, document);
    image.SetIsWithoutBorder(true);
    const int32_t height = image.Width() > 0 ? width * image.Height() / image.Width() : 0;
    platform::Bitmap b(width, std::max(height, 1), platform::pf32bit);
    StretchGraphicToBitmap(image, b);
    return b;
}

// Every shape, every path command in both forms, transforms, uses of symbols and style sheets.
// Known differences from other viewers: the picture spans what is drawn, not the document's
// size; rules keyed by an element name apply by the kind of shape made ("polyline" for both
// polylines and polygons).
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

// The bytes of a small picture file of the kind the extension names, as the graphics layer
// writes it.
std::string PictureFileBytes(const std::string& ext, platform::TColor colour) {
    qeltest::TempFolder folder("qel-svg-picture");
    platform::Bitmap b(4, 3, platform::pf24bit);
    b.Fill(colour);
    const std::filesystem::path file = folder.Path() / ("p." + ext);
    EXPECT_TRUE(b.SaveToFile(file.string())) << ext;
    const std::vector<uint8_t> bytes = platform::ReadFileBytes(file);
    return {bytes.begin(), bytes.end()};
}

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 |
                           (left > 1 ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0) |
                           (left > 2 ? uint32_t(uint8_t(bytes[i + 2])) : 0);
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += left > 1 ? kDigits[v >> 6 & 63] : '=';
        out += left > 2 ? kDigits[v & 63] : '=';
    }
    return out;
}

void CollectImagePictures(const TkwDXFEntity* block, std::vector<const TkwModelPicture*>& list) {
    for (int32_t i = 0; block && i < block->Count(); ++i) {
        const TkwDXFEntity* e = block->GetEntity(i);
        if (const auto* picture = dynamic_cast<const TkwSVGImageEnt*>(e))
            list.push_back(picture->Img());
        else if (const auto* group = dynamic_cast<const TkwSVGGroup*>(e))
            CollectImagePictures(group->OwnBlock(), list);
    }
}

// The pictures of the document's image elements in order, null for one without.
std::vector<const TkwModelPicture*> ImagePictures(TkwSVGImage& image) {
    std::vector<const TkwModelPicture*> list;
    CollectImagePictures(image.Converter()->ModelSpaceBlock(), list);
    return list;
}

int32_t TempFilesNamed(std::string_view prefix) {
    int32_t count = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        count += entry.path().filename().string().starts_with(prefix);
    return count;
}

TEST_F(SvgImages, DataAddressesDecodeInMemoryByTheirType) {
    const std::string png = Base64(PictureFileBytes("png", platform::TColor(0x0000FF)));
    const std::string jpeg = Base64(PictureFileBytes("jpg", platform::TColor(0xFF0000)));
    const struct {
        std::string href;
        bool picture;
    } cases[] = {
        {"data:image/png;base64," + png, true},
        {" data:image/jpeg;base64," + jpeg, true},
        {"DATA:IMAGE/PNG;charset=x;BASE64," + png, true},
        // A type no picture format reads, or none, gives no picture; nor do bytes that are not
        // of the type.
        {"data:image/x-unknown;base64," + png, false},
        {"data:;base64," + png, false},
        {"data:image/png;base64", false},
        {"data:image/png;base64,AAAA", false},
        {"http://example.com/p.png", false},
        {"www.example.com/p.png", false},
    };
    const int32_t tempFiles = TempFilesNamed("svgimage");
    std::string document = "<svg>";
    for (const auto& c : cases) document += "<image width='4' height='3' href='" + c.href + "'/>";
    document += "</svg>";
    TkwSVGImage image;
    LoadBytes(image, document);
    const auto pictures = ImagePictures(image);
    ASSERT_EQ(pictures.size(), std::size(cases));
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i] != nullptr, cases[i].picture) << cases[i].href.substr(0, 40);
        if (pictures[i]) {
            EXPECT_EQ(pictures[i]->Width(), 4);
        }
    }
    EXPECT_EQ(TempFilesNamed("svgimage"), tempFiles) << "no file is written";
}

TEST_F(SvgImages, FilesAreReadFromTheDocumentsFolderOnly) {
    qeltest::TempFolder outer("qel-svg-files");
    const std::filesystem::path folder = outer.Path() / "doc";
    std::filesystem::create_directories(folder / "sub");
    const std::string png = PictureFileBytes("png", platform::TColor(0x008000));
    for (const auto& at : {folder / "p.png", folder / "sub" / "q.png", outer.Path() / "x.png"})
        std::ofstream(at, std::ios::binary) << png;
    std::error_code ec;
    std::filesystem::create_symlink(outer.Path() / "x.png", folder / "link.png", ec);
    const struct {
        std::string href;
        bool picture;
    } cases[] = {
        {"p.png", true},
        {"sub/q.png", true},
        {"sub/../p.png", true},
        {"sub\\q.png", true},
        {"../x.png", false},
        {"sub/../../x.png", false},
        {(outer.Path() / "x.png").string(), false},
        {"file:p.png", false},
        {"file://" + (folder / "p.png").string(), false},
        {"link.png", false},
        {"missing.png", false},
        {"sub", false},
    };
    std::string document = "<svg>";
    for (const auto& c : cases) document += "<image width='4' height='3' href='" + c.href + "'/>";
    document += "</svg>";
    const std::filesystem::path file = folder / "doc.svg";
    std::ofstream(file) << document;
    TkwSVGImage image;
    image.LoadFromFile(file.string());
    const auto pictures = ImagePictures(image);
    ASSERT_EQ(pictures.size(), std::size(cases));
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i] != nullptr, cases[i].picture) << cases[i].href;
    // A document that came from no file reads no file at all.
    TkwSVGImage fromStream;
    LoadBytes(fromStream, document);
    for (const TkwModelPicture* picture : ImagePictures(fromStream)) EXPECT_EQ(picture, nullptr);
}

TEST_F(SvgImages, FromTheThousandAndTwentyFourthImageOnEveryPictureIsABitmap) {
    const std::string element = "<image width='4' height='3' href='data:image/png;base64," +
                                Base64(PictureFileBytes("png", platform::TColor(0x0000FF))) + "'/>";
    for (const size_t count : {size_t(1023), size_t(1024)}) {
        std::string document = "<svg>";
        for (size_t i = 0; i < count; ++i) document += element;
        document += "</svg>";
        TkwSVGImage image;
        LoadBytes(image, document);
        const auto pictures = ImagePictures(image);
        ASSERT_EQ(pictures.size(), count);
        size_t bitmaps = 0;
        for (const TkwModelPicture* picture : pictures) {
            ASSERT_NE(picture, nullptr);
            const TkwGraphicPicture* graphic = AsGraphicPicture(picture);
            ASSERT_NE(graphic, nullptr);
            bitmaps +=
                dynamic_cast<const platform::TRasterPicture*>(&graphic->Graphic()) == nullptr;
        }
        EXPECT_EQ(bitmaps, count < 1024 ? 0 : count) << count;
    }
}

TEST_F(SvgImages, APackedDocumentDrawsAsThePlainOne) {
    qeltest::ExpectMatchesReference(DrawDocument(ravlin::testing::Gzip(kShapesDocument)),
                                    "svg-doc-shapes");
}

// Gradients in both units, with stops of opacity and references, patterns in the user space
// and in the box, and an embedded picture. Known differences from other viewers: a pattern's
// content is stretched with its tile in the box's units, and a fill that names a pattern
// standing later in the document is black.
std::string PaintsDocument() {
    return R"X(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     width="300" height="200" viewBox="0 0 300 200">
  <defs>
    <linearGradient id="lin"><stop offset="0" stop-color="red"/>
      <stop offset="0.5" style="stop-color:yellow;stop-opacity:0.5"/>
      <stop offset="100%" stop-color="blue"/></linearGradient>
    <linearGradient id="down" xlink:href="#lin" x1="0" y1="0" x2="0" y2="1"/>
    <radialGradient id="rad" cx="0.5" cy="0.5" r="0.5" fx="0.3" fy="0.3">
      <stop offset="0" stop-color="white"/><stop offset="1" stop-color="green"/></radialGradient>
    <linearGradient id="user" gradientUnits="userSpaceOnUse" x1="160" y1="0" x2="290" y2="0">
      <stop offset="0" stop-color="black"/><stop offset="1" stop-color="orange"/></linearGradient>
    <pattern id="stripes" width="20" height="20" patternUnits="userSpaceOnUse">
      <rect width="10" height="20" fill="#e0e0ff"/></pattern>
    <pattern id="dots" width="0.25" height="0.5">
      <circle cx="8" cy="8" r="6" fill="purple"/></pattern>
  </defs>
  <rect width="300" height="200" fill="url(#stripes)"/>
  <rect x="10" y="10" width="130" height="50" fill="url(#lin)" stroke="black"/>
  <rect x="160" y="10" width="130" height="50" fill="url(#user)"/>
  <circle cx="75" cy="120" r="45" fill="url(#rad)"/>
  <ellipse cx="225" cy="120" rx="60" ry="40" fill="url(#down)"/>
  <rect x="20" y="170" width="120" height="25" fill="url(#dots)" stroke="purple"/>
  <image x="180" y="165" width="80" height="30" preserveAspectRatio="none" xlink:href="data:image/png;base64,)X" +
           Base64(PictureFileBytes("png", platform::TColor(0x00A000))) + R"X("/>
</svg>)X";
}

TEST_F(SvgImages, PaintsAndPicturesOfADocumentDraw) {
    qeltest::ExpectMatchesReference(DrawDocument(PaintsDocument()), "svg-doc-paints");
}

// Each square of `factor` x `factor` pixels as one pixel of their mean colour: a line one
// renderer smooths over two pixels and the other draws on one looks alike from there on.
platform::Bitmap Reduced(const platform::Bitmap& image, int32_t factor) {
    platform::Bitmap out(image.Width() / factor, image.Height() / factor, platform::pf32bit);
    for (int32_t y = 0; y < out.Height(); ++y)
        for (int32_t x = 0; x < out.Width(); ++x) {
            uint32_t sum[3] = {0, 0, 0};
            for (int32_t dy = 0; dy < factor; ++dy)
                for (int32_t dx = 0; dx < factor; ++dx) {
                    const platform::TColor c = image.Pixel(x * factor + dx, y * factor + dy);
                    for (int i = 0; i < 3; ++i) sum[i] += (c >> (8 * i)) & 0xFF;
                }
            platform::TColor mean = 0;
            for (int i = 0; i < 3; ++i) mean |= (sum[i] / uint32_t(factor * factor)) << (8 * i);
            out.SetPixel(x, y, mean);
        }
    return out;
}

// Whether the colour `image` has at (x, y) lies outside the range of colours `other` has next
// to it, channel by channel, with a margin: a smoothed edge blends the colours on its two sides,
// and edges of the two renderers may lie a pixel apart.
bool OutsideColoursNear(const platform::Bitmap& image, const platform::Bitmap& other, int32_t x,
                        int32_t y) {
    constexpr int kMargin = 48;
    const platform::TColor c = image.Pixel(x, y);
    for (int shift = 0; shift < 24; shift += 8) {
        int low = 255, high = 0;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const platform::TColor near = other.Pixel(x + dx, y + dy);
                if (near == platform::clInvalid) continue;
                low = std::min(low, int((near >> shift) & 0xFF));
                high = std::max(high, int((near >> shift) & 0xFF));
            }
        const int v = int((c >> shift) & 0xFF);
        if (v < low - kMargin || v > high + kMargin) return true;
    }
    return false;
}

// An independent renderer draws the same documents: a shape missing, misplaced, turned the
// wrong way or painted in a wrong colour shows as an area that differs. The documents start
// with a white rectangle of their size, so that what we draw spans the document. Left out:
// texts (the two take other default fonts and place glyphs their own way) and the box-unit
// pattern, whose content we stretch with its tile.
TEST_F(SvgImages, DocumentsDrawAsAnIndependentRendererDrawsThem) {
    if (!std::filesystem::exists("/usr/bin/rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    qeltest::TempFolder folder("qel-svg-compare");
    // Both documents are 300 x 200.
    const auto comparable = [](std::string document) {
        const size_t dots = document.find(R"(<rect x="20" y="170")");
        if (dots != std::string::npos) document.erase(dots, document.find('>', dots) + 1 - dots);
        const size_t at = document.find('>', document.find("<svg")) + 1;
        return document.insert(at, R"(<rect width="300" height="200" fill="white"/>)");
    };
    const struct {
        const char* name;
        std::string document;
    } cases[] = {
        {"shapes", comparable(std::string(kShapesDocument))},
        {"paints", comparable(PaintsDocument())},
    };
    for (const auto& c : cases) {
        const std::filesystem::path svg = folder.Path() / (std::string(c.name) + ".svg");
        const std::filesystem::path png = folder.Path() / (std::string(c.name) + ".png");
        std::ofstream(svg) << c.document;
        // Drawn at twice the size and compared at the size of the references.
        const platform::Bitmap ours = DrawDocument(c.document, 600);
        const qeltest::CommandResult run = qeltest::RunCommand(
            "/usr/bin/rsvg-convert -b white -w " + std::to_string(ours.Width()) + " -h " +
            std::to_string(ours.Height()) + " -o '" + png.string() + "' '" + svg.string() + "'");
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
        platform::Bitmap theirs;
        ASSERT_TRUE(theirs.LoadFromFile(png.string())) << c.name;
        ASSERT_EQ(theirs.Width(), ours.Width()) << c.name;
        ASSERT_EQ(theirs.Height(), ours.Height()) << c.name;
        const platform::Bitmap a = Reduced(ours, 2), b = Reduced(theirs, 2);
        int32_t apart = 0;
        for (int32_t y = 0; y < a.Height(); ++y)
            for (int32_t x = 0; x < a.Width(); ++x)
                apart += OutsideColoursNear(a, b, x, y) || OutsideColoursNear(b, a, x, y);
        const int32_t pixels = a.Width() * a.Height();
        EXPECT_LT(apart * 1000, pixels)
            << c.name << ": " << apart << " of " << pixels << " pixels differ";
        if (const char* out = std::getenv("QEL_RENDER_OUT")) {
            ours.SaveToFile(std::string(out) + "/svg-ours-" + c.name + ".png");
            std::filesystem::copy_file(png, std::string(out) + "/svg-theirs-" + c.name + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
}

}  // namespace
