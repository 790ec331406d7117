// Raster images and OLE frames as drawn: turned, clipped, from a cached reduced copy, their
// definitions' pictures from files and not from the network while downloads are off.
#include "CAD/render/DrawRasterImages.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "CAD/base/Angles.h"
#include "CAD/base/Download.h"
#include "CAD/model/DrawingProps.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/RasterImages.h"
#include "CAD/render/GraphicPicture.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/Metafile.h"
#include "tests/CAD/render/RenderScene.h"
#include "tests/support/CompoundFileBuilder.h"
#include "tests/support/Golden.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

using namespace ravlin;
using namespace rendertest;

namespace {

// Four quadrants: red, green, blue and black, so a turn or a mirror shows.
Bitmap Quadrants(int w, int h) {
    // Integer halves decide the borders: in a 40 x 20 picture red fills columns 0 to 19 of rows 0
    // to 9. With an odd size the right and lower quadrants get the extra column or row.
    Bitmap b(w, h, platform::pf24bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : 0));
    return b;
}

// A 2 x 1 PNG of 8-bit RGB pixels (red, then the colour given), naming that colour
// transparent when asked: a tRNS chunk.
std::string PngFile(uint8_t r, uint8_t g, uint8_t b, bool markTransparent) {
    // PNG stores its integers with the most significant byte first, whatever the machine's own
    // order.
    auto u32 = [](std::string& s, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xFF);
    };
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // The length counts the body alone, while the checksum also covers the four letters of the
    // type; readers reject a chunk that mixes these up.
    auto chunk = [&](const char* type, const std::string& body) {
        u32(png, uint32_t(body.size()));
        const std::string typed = type + body;
        png += typed;
        u32(png,
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
    };
    std::string header;
    u32(header, 2);
    u32(header, 1);
    // The length is passed explicitly because the zero bytes would end a plain C string early.
    header += std::string("\x08\x02\0\0\0", 5);  // 8 bits, RGB, no interlace
    chunk("IHDR", header);
    // For RGB pictures the chunk holds three 16-bit samples, so each 8-bit value follows a zero
    // high byte. It has to stand before IDAT.
    if (markTransparent) chunk("tRNS", std::string{0, char(r), 0, char(g), 0, char(b)});
    const std::string row{0, char(0xFF), 0, 0, char(r), char(g), char(b)};  // filter 0
    // compressBound gives the worst case for the 7-byte row; compress then writes the real length
    // back into size, and the buffer is cut to it so that no padding enters the chunk.
    uLongf size = compressBound(uLong(row.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(row.data()), uLong(row.size()));
    packed.resize(size);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return png;
}

// Pixels of A whose colour B has nowhere within one pixel of the same place.
int PixelsAwayFromTheirColour(const Bitmap& A, const Bitmap& B) {
    // The measure is one-sided: a thin feature that exists only in B costs nothing here, so a full
    // comparison needs a call each way.
    int away = 0;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x) {
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int bx = x + dx, by = y + dy;
                    // The bounds are tested first, so B is never read outside itself, even beside
                    // an edge or when the two bitmaps differ in size.
                    near = bx >= 0 && by >= 0 && bx < B.Width() && by < B.Height() &&
                           B.Pixel(bx, by) == A.Pixel(x, y);
                }
            away += !near;
        }
    return away;
}

// Fixture for images in the model layout. AddImage places a picture by its U and V vectors, and
// Picture renders the result on white, so a pixel that nothing covers reads as clWhite.
class ImageDrawingTest : public RoutinesTest {
protected:
    // At the default size one drawing unit comes out as one pixel with y turned over: the drawing
    // point (30, 30) is looked up at pixel (30, 70).
    Bitmap Picture(int size = 101) {
        image->SetIsWithoutBorder(true);
        image->SetCurrentLayout(model);
        image->GetExtents();
        Bitmap b(size, size, platform::pf32bit);
        b.Fill(platform::clWhite);
        image->Draw(b.GetCanvas(), {0, 0, size - 1, size - 1});
        return b;
    }
    // An image of its own picture with the frame's width along the angle.
    TkwDXFImageEnt* AddImage(Bitmap picture, TFPoint at, double width, double angle = 0) {
        auto e = MakeEntity<TkwDXFImageEnt>();
        // The size must be read before the next line moves the picture away.
        const double w = picture.Width(), h = picture.Height();
        e->SetImage(TkwGraphicPicture(std::move(picture)));
        e->SetSize({w, h, 0});
        // U and V are the steps of one picture pixel in drawing units, V being U turned a quarter
        // counterclockwise. A 40 x 20 picture 60 wide gives px = 1.5 and so a height of 30.
        const double a = angle * M_PI / 180, px = width / w;
        e->SetUVector({px * std::cos(a), px * std::sin(a), 0});
        e->SetVVector({-px * std::sin(a), px * std::cos(a), 0});
        e->SetPoint(at);
        return Add(model, std::move(e), "0", 7);
    }
};

// The colour counts make sure that something was drawn at all; the position and slope of the
// picture are left to the reference image.
TEST_F(ImageDrawingTest, AnImageTurnedBy30DegreesIsDrawnTurned) {
    AddImage(Quadrants(40, 20), {30, 20, 0}, 60, 30);
    const Bitmap b = Picture();
    EXPECT_GT(CountColor(b, kRed), 100);
    EXPECT_GT(CountColor(b, kBlue), 100);
    qeltest::ExpectMatchesReference(b, "image-rotated-30");
}

TEST_F(ImageDrawingTest, AQuarterTurnedPictureTurnedBackByTheRotationPassDrawsAsBefore) {
    // U points up and V to the left here, so from (70, 20) the frame spans x 40 to 70 and y 20 to
    // 80. The red quadrant takes x 40 to 55 and y 20 to 50, which holds the probe point (47, 35).
    TkwDXFImageEnt* e = AddImage(Quadrants(40, 20), {70, 20, 0}, 60, 90);
    const Bitmap before = Picture();
    image->RotateImages();
    // The edge from Point to Point1 must lie level after the pass; otherwise the second rendering
    // would merely repeat the first and prove nothing.
    ASSERT_NEAR(GetAngleOfVector(e->Point(), e->Point1(), 0), 0, 1e-9);
    const Bitmap after = Picture();
    // The picture's top-left quadrant lies at the frame's lower-left now, as it did before.
    const TPoint red = image->GetPoint({47, 35, 0});
    EXPECT_EQ(before.Pixel(red.X, red.Y), kRed);
    EXPECT_EQ(after.Pixel(red.X, red.Y), kRed);
    // The two ways of drawing a picture may round its edges and inner borders apart by a pixel.
    EXPECT_EQ(PixelsAwayFromTheirColour(after, before), 0);
    // The second direction catches what the pass lost, the first what it added.
    EXPECT_EQ(PixelsAwayFromTheirColour(before, after), 0);
    EXPECT_GT(CountColor(after, kRed), 100);
}

TEST_F(ImageDrawingTest, AClippedImageShowsOnlyInsideItsBoundary) {
    TkwDXFImageEnt* e = AddImage(Quadrants(40, 40), {10, 10, 0}, 80);
    // The boundary is a diamond in picture pixels, not drawing units. At 2 units a pixel from (10,
    // 10), pixel (45, 30) of the rendering falls on picture pixel (17, 10), inside the diamond and
    // in the red quadrant.
    e->SetClippingBoundaryType(2);
    for (const TF2DPoint& p : {TF2DPoint{0, 20}, {20, 0}, {39, 20}, {20, 39}})
        e->AddPoint(p.X, p.Y);
    // The points are added after AddImage has put the entity into the model, so loading is run
    // once they are all in place.
    conv->Loads(e);
    const Bitmap b = Picture();
    EXPECT_EQ(b.Pixel(12, 12), platform::clWhite) << "a corner outside the diamond";
    EXPECT_EQ(b.Pixel(45, 30), kRed);
    qeltest::ExpectMatchesReference(b, "image-clipped");
}

// At 401 pixels the image is 400 wide on the device, a tenth of its 4000 pixels. The largest step
// that still leaves enough pixels is 8, and 4000 / 8 gives the cached width of 500.
TEST_F(ImageDrawingTest, DoubleCacheDrawsA4000PixelImageShown400WideFromItsEighth) {
    Bitmap big = Quadrants(4000, 2000);
    TkwDXFImageEnt* e = AddImage(std::move(big), {0, 25, 0}, 100);
    image->CachingRasterMode = crmDoubleCache;
    const Bitmap b = Picture(401);
    EXPECT_EQ(e->ScaleMode(), 8);
    ASSERT_NE(e->ScaledBitmap(), nullptr);
    EXPECT_EQ(e->ScaledBitmap()->Width(), 500);
    qeltest::ExpectMatchesReference(b, "image-double-cache");

    // The same entity is drawn again, so the copy kept at an eighth must give way when the mode
    // changes.
    image->CachingRasterMode = crmCache;
    Picture(401);
    EXPECT_EQ(e->ScaleMode(), 4) << "the single cache stops at a quarter";
}

// The transparent colour a PNG file names reaches the images of its definition.
TEST_F(ImageDrawingTest, APngsTransparentColourMakesItsImagesTransparent) {
    InstallPictureServices();
    qeltest::TempFolder folder;
    const struct {
        const char* name;
        bool marked;
    } cases[] = {{"keyed.png", true}, {"plain.png", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder.Path() / c.name).string();
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before LoadHooks reads it.
        std::ofstream(path, std::ios::binary) << PngFile(10, 20, 30, c.marked);
        auto def = MakeEntity<TkwDXFImageDef>();
        def->SetFileName(path);
        def->LoadHooks(conv);
        ASSERT_NE(def->Picture(), nullptr);
        EXPECT_EQ(def->Picture()->Width(), 2);
        auto e = MakeEntity<TkwDXFImageEnt>();
        e->SetImageDef(def.get());
        EXPECT_EQ(e->Transparency(), c.marked);
        // Without the chunk the colour stays white, although the second pixel of the file has the
        // same RGB values in both cases.
        EXPECT_EQ(e->TransparentColor(),
                  c.marked ? platform::RGBColor(10, 20, 30) : platform::clWhite);
        // The image lets go of the definition before both are destroyed at the end of the round.
        e->SetImageDef(nullptr);
    }
}

TEST(CachedReduction, TakesTheLargestReductionTheDeviceSizeAllows) {
    struct Case {
        TkwCachingRasterMode mode;
        double du, dv;
        int32_t expected;
    };
    // The less reduced direction decides: 1200 x 200 allows a tenth in height but only 3.3 in
    // width, so it stays at 1. A width of 1001 just misses the quarter, since 4000 / 4 is 1000,
    // and no step of 2 is taken instead.
    const Case cases[] = {{crmDoubleCache, 400, 200, 8},  {crmDoubleCache, 600, 300, 4},
                          {crmDoubleCache, 1200, 200, 1}, {crmCache, 400, 200, 4},
                          {crmCache, 1001, 200, 1},       {crmNone, 10, 10, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(CachedReduction(c.mode, c.du, c.dv, 4000, 2000), c.expected) << c.du;
}

TEST_F(ImageDrawingTest, AnExportersPassGetsThePictureWithItsFramesCorners) {
    struct Case {
        double angle;
        // Device corners: insertion, along U, along V, far.
        DevPoint p, p1, p2, p3;
    };
    // The frame is 60 x 30 units. Unturned, U leads to (90, 20) and V to (30, 50); turned by 90
    // degrees, U leads up to (30, 80) and V left to (0, 20). The corners arrive in drawing units,
    // with y not turned over.
    const Case cases[] = {{0, {30, 20}, {90, 20}, {30, 50}, {90, 50}},
                          {90, {30, 20}, {30, 80}, {0, 20}, {0, 80}}};
    for (const Case& c : cases) {
        TkwDXFImageEnt* e = AddImage(Quadrants(40, 20), {30, 20, 0}, 60, c.angle);
        std::vector<std::array<DevPoint, 4>> frames;
        std::vector<const TkwModelPicture*> pictures;
        image->Pass().Exp.ExpImageUV = [&](DevPoint p, DevPoint p1, DevPoint p2, DevPoint p3,
                                           const TkwModelPicture& picture) {
            frames.push_back({p, p1, p2, p3});
            pictures.push_back(&picture);
        };
        image->SetCurrentLayout(model);
        image->GetExtents();
        // Iterator mode makes the pass hand its output to the Exp hooks; it is switched off again
        // so that later drawing is not affected.
        image->SetIsIterator(true);
        image->Pass().DrawRectInt({0, 0, 100, 100}, 1);  // drawing units
        image->SetIsIterator(false);
        // The hook refers to vectors local to this round, so it must be gone before they are.
        image->Pass().Exp.ExpImageUV = nullptr;
        ASSERT_EQ(frames.size(), 1u) << c.angle;
        EXPECT_EQ(frames[0], (std::array<DevPoint, 4>{c.p, c.p1, c.p2, c.p3})) << c.angle;
        EXPECT_EQ(pictures[0], e->Picture()) << "the picture itself, not a copy";
        // The next round expects exactly one frame, so this image has to leave the model first.
        // Its picture has already been compared by address, which needs the entity alive.
        model->RemoveEntity(e);
        e->Free();
    }
}

TEST_F(ImageDrawingTest, AnUprightPictureInAnExportersPassGoesToTheImageHookWidenedByOne) {
    TkwDXFImageEnt* e = AddImage(Quadrants(8, 8), {0, 0, 0}, 8);
    std::vector<platform::TRect> rects;
    image->Pass().Exp.ExpImage = [&](const platform::TRect& r, const TkwModelPicture& picture) {
        EXPECT_EQ(&picture, e->Picture());
        rects.push_back(r);
    };
    image->SetIsIterator(true);
    // The entity is drawn directly into a given rectangle, bypassing the layout. Right and bottom
    // grow by one, 30 to 31 and 40 to 41, while left and top stay.
    image->DrawImageEntity(e, *e->Picture(), {10, 20, 30, 40});
    image->SetIsIterator(false);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], (platform::TRect{10, 20, 31, 41}));
}

TEST(GraphicPictureTiles, PicturesSplitIntoPiecesOfSevenMegabytesAndSmallMetafilesStayWhole) {
    struct Case {
        int w, h;
        int32_t expected;
    };
    // 2000 x 2000 at 24 bits is 12 MB: two budgets, so two tiles a side.
    const Case cases[] = {{100, 100, 1}, {2000, 2000, 4}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TkwGraphicPicture(Bitmap(c.w, c.h, platform::pf24bit)).TileCount(), c.expected)
            << c.w << " x " << c.h;

    auto metafile = std::make_unique<platform::Metafile>();
    metafile->SetMMWidth(2000);
    metafile->SetMMHeight(1000);
    {
        // The canvas has a block of its own so that it is finished before the metafile is moved
        // into the picture.
        platform::MetafileCanvas canvas(*metafile);
        canvas.FillRect({0, 0, 10, 10});
    }
    const TkwGraphicPicture picture(std::move(metafile));
    ASSERT_FALSE(picture.Empty());
    // A count of 0 does not mean an empty picture: this one holds a drawing and is still not
    // split, which is why Empty is checked separately.
    EXPECT_EQ(picture.TileCount(), 0);
}

TEST_F(ImageDrawingTest, AnOleFrameDrawsItsRectangle) {
    auto frame = MakeEntity<TkwDXFOle2Frame>();
    // These four bytes hold no picture, so the frame has to fall back on its rectangle.
    frame->SetBinaryData(std::string("\xD0\xCF\x11\xE0", 4));
    frame->SetPoint({20, 70, 0});
    frame->SetPoint1({80, 30, 0});
    Add(model, std::move(frame), "0", 1);
    Draw();
    ASSERT_EQ(out.polylines.size(), 1u);
    // The outline is closed by repeating its first corner, which makes five points; it starts at
    // the lower left although the frame is given by its upper left and lower right.
    const std::vector<DevPoint> expected = {{20, 30}, {80, 30}, {80, 70}, {20, 70}, {20, 30}};
    EXPECT_EQ(out.polylines[0], expected);
}

// The data of an OLE frame whose object keeps a bitmap of 2 x 2 red pixels as its picture.
std::string OleDataWithRedPicture() {
    std::vector<uint8_t> dib = platform::EncodeDibInfo(2, 2, 24);
    // DIB pixels are stored blue, green, red, and a row is padded to a multiple of four bytes: two
    // pixels take 6 bytes, so two zeros follow.
    for (int row = 0; row < 2; ++row)
        for (const uint8_t b : {0, 0, 255, 0, 0, 255, 0, 0}) dib.push_back(b);
    std::vector<uint8_t> stream;
    // Each value goes in as four bytes, lowest first. The last one is the byte count of the DIB
    // appended after it, so it must follow any change to the bitmap.
    for (uint32_t v :
         {0xFFFFFFFFu, 8u, 4u, 1u, 0xFFFFFFFFu, 2u, 0u, 100u, 50u, uint32_t(dib.size())})
        for (int i = 0; i < 4; ++i) stream.push_back(uint8_t(v >> (8 * i)));
    stream.insert(stream.end(), dib.begin(), dib.end());
    const std::vector<uint8_t> file =
        qeltest::BuildCompoundFile({{"\x02OlePres000", stream}, {"CONTENTS", {9, 9, 9}}});
    // The compound file starts only at offset 128, behind filler, so the reader must cope with
    // data ahead of it.
    return std::string(128, 'h') + std::string(file.begin(), file.end());
}

// An OLE frame shows the picture its object keeps of itself, stretched over the frame; the
// rectangle only stands in for an object without one.
TEST_F(ImageDrawingTest, AnOleFrameDrawsItsObjectsPresentationPicture) {
    auto frame = MakeEntity<TkwDXFOle2Frame>();
    frame->SetBinaryData(OleDataWithRedPicture());
    frame->SetPoint({20, 70, 0});
    frame->SetPoint1({80, 30, 0});
    Add(model, std::move(frame), "0", 5);
    const Bitmap b = Render(model, 101, 101);
    // The frame covers x 20 to 80 and y 30 to 70 on the device. Probes at the middle and near two
    // opposite corners show that the 2 x 2 picture is stretched over it, not drawn at its own
    // size.
    EXPECT_EQ(b.Pixel(50, 50), kRed);
    EXPECT_EQ(b.Pixel(25, 35), kRed);
    EXPECT_EQ(b.Pixel(75, 65), kRed);
    EXPECT_EQ(b.Pixel(10, 50), platform::clWhite);
    // The frame has colour 5, blue, so one blue pixel would betray the rectangle.
    EXPECT_EQ(CountColor(b, kBlue), 0) << "no rectangle over the picture";
}

// An exporter's pass gets the frame's picture upright over the frame's corners, as a screen
// shows it, and the rectangle only for a frame without one.
TEST_F(ImageDrawingTest, AnExportersPassGetsTheOleFramesPictureInsteadOfItsRectangle) {
    for (const bool withPicture : {true, false}) {
        SCOPED_TRACE(withPicture);
        auto made = MakeEntity<TkwDXFOle2Frame>();
        made->SetBinaryData(withPicture ? OleDataWithRedPicture()
                                        : std::string("\xD0\xCF\x11\xE0", 4));
        made->SetPoint({20, 70, 0});
        made->SetPoint1({80, 30, 0});
        TkwDXFOle2Frame* frame = Add(model, std::move(made), "0", 5);
        Outputs exported;
        exported.Hook(image->Pass());
        std::vector<std::array<DevPoint, 4>> corners;
        // Set after Hook, so that this function is the one in place whatever Hook has installed.
        image->Pass().Exp.ExpImageUV = [&](DevPoint p, DevPoint p1, DevPoint p2, DevPoint p3,
                                           const TkwModelPicture& picture) {
            corners.push_back({p, p1, p2, p3});
            const TkwGraphicPicture* graphic = AsGraphicPicture(&picture);
            // A failed ASSERT leaves only this lambda; the checks after the pass still run.
            ASSERT_NE(graphic, nullptr);
            ASSERT_EQ(graphic->Width(), 2);
            ASSERT_EQ(graphic->Height(), 2);
            EXPECT_EQ(graphic->DrawingBitmap().Pixel(1, 1), kRed);
        };
        image->SetCurrentLayout(model);
        image->GetExtents();
        image->SetIsIterator(true);
        image->Pass().DrawRectInt({0, 0, 100, 100}, 1);  // drawing units
        image->SetIsIterator(false);
        // Every hook is cleared at once, because they refer to exported and corners, which end
        // with this round.
        image->Pass().Exp = {};
        // Only the closed five-point outline counts as a rectangle; polylines of other lengths are
        // ignored.
        const auto rectangles = std::count_if(exported.polylines.begin(), exported.polylines.end(),
                                              [](const auto& p) { return p.size() == 5; });
        if (withPicture) {
            ASSERT_EQ(corners.size(), 1u);
            // The insertion corner is the lower left (20, 30), not the frame's first point (20,
            // 70), so that U runs right and V up as for an upright image.
            EXPECT_EQ(corners[0],
                      (std::array<DevPoint, 4>{DevPoint{20, 30}, {80, 30}, {20, 70}, {80, 70}}));
            EXPECT_EQ(rectangles, 0);
        } else {
            EXPECT_TRUE(corners.empty());
            EXPECT_EQ(rectangles, 1);
        }
        model->RemoveEntity(frame);
        frame->Free();
    }
}

TEST_F(ImageDrawingTest, AWebPictureIsNotFetchedWhileDownloadsAreOffAndTheImageDrawsItsFrame) {
    Bitmap png = Quadrants(8, 8);
    qeltest::TempFolder folder;
    const std::string path = (folder.Path() / "q.png").string();
    ASSERT_TRUE(png.SaveToFile(path));
    std::string body;
    {
        // Binary mode keeps the PNG bytes unchanged on platforms that translate line ends.
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) body.append(buf, n);
        std::fclose(f);
    }
    qeltest::LoopbackServer server({{"/q.png", {200, body}}});
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/q.png";
    // The refused round comes first, since the server's count runs on through both: it must still
    // be 0 there and reach 1 after the allowed one.
    for (const bool allowed : {false, true}) {
        DownloadSettings().Enabled = allowed;
        auto def = MakeEntity<TkwDXFImageDef>();
        def->SetFileName(url);
        def->LoadHooks(conv);
        EXPECT_EQ(def->Picture() != nullptr, allowed) << allowed;
        auto e = MakeEntity<TkwDXFImageEnt>();
        e->SetImageDef(def.get());
        // Size and vectors are set by hand because no picture may have been loaded: 8 pixels at 5
        // units make a frame from (30, 30) to (70, 70).
        e->SetSize({8, 8, 0});
        e->SetUVector({5, 0, 0});
        e->SetVVector({0, 5, 0});
        e->SetPoint({30, 30, 0});
        TkwDXFImageEnt* raw = Add(model, std::move(e), "0", 1);
        if (!allowed) {
            EXPECT_EQ(server.Requests(), 0) << "nothing reached the network";
            const Bitmap b = Picture();
            // This pixel is the frame's lower-left corner, drawn in the entity's colour 1, red;
            // the middle stays white as there is no picture to fill it.
            EXPECT_EQ(b.Pixel(30, 70), kRed) << "the frame of the empty image";
            EXPECT_EQ(b.Pixel(50, 50), platform::clWhite);
        } else {
            EXPECT_EQ(server.Requests(), 1);
            EXPECT_FALSE(raw->Empty());
        }
        // The entity points to the definition, which is destroyed at the end of the round, so it
        // is removed and freed before that.
        model->RemoveEntity(raw);
        raw->Free();
    }
    // The settings are shared beyond this test, so downloads are switched off again for the tests
    // that follow.
    DownloadSettings().Enabled = false;
}

}  // namespace
