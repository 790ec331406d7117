/*
 * Follows EMF metafiles from recording to bytes and back to pixels. The central test draws one
 * scene directly and once through a MetafileCanvas, then plays the recorded bytes through
 * EmfReader and PlayEmf, and again through a freshly loaded Metafile, expecting equal pictures.
 * Other tests write single records with EmfWriter to reach damaged counts, flipped axes and huge
 * coordinates. A MetafileCanvas has to be gone before its Metafile is read, so each one lives in a
 * block or function of its own.
 */
#include "platform/graphics/Metafile.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/core/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/PictureFormats.h"
#include "platform/graphics/base/EmfReader.h"
#include "platform/graphics/base/EmfWriter.h"
#include "tests/platform/graphics/Scenes.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"

using namespace platform;

namespace {

// A scene of every kind of output a drawing makes, without antialiasing.
void DrawScene(Canvas& c) {
    scenes::DrawShapes(c);
    // The clip is 30 by 28, so the rectangle below loses its right and bottom parts. RestoreDC(-1)
    // goes back to the latest saved state, which frees the later output from that clip.
    c.SaveDC();
    c.IntersectClipRect({0, 0, 30, 28});
    c.SetBrush({RGBColor(250, 250, 0), bsSolid});
    c.Rectangle({20, 20, 34, 30});
    c.RestoreDC(-1);
    TFont f;
    f.Height = -15;
    f.Color = RGBColor(0, 0, 90);
    // Counted in tenths of a degree: 300 tilts the text by 30 degrees.
    f.Escapement = 300;
    c.SetFont(f);
    c.SetBrushStyle(bsClear);
    c.SetTextAlign(TA_LEFT | TA_BASELINE);
    // One advance for each of the three characters, in place of the font's own widths.
    int32_t dx[] = {9, 12, 9};
    c.ExtTextOut(20, 110, 0, nullptr, "Axz", dx);
    f.Escapement = 0;
    f.Style.Include(fsBold);
    c.SetFont(f);
    c.SetBrush({RGBColor(255, 220, 220), bsSolid});
    c.TextOut(70, 110, "plain");
    TRect box{2, 100, 18, 118};
    // The box is filled with the brush colour and also cuts off the text, which would otherwise
    // run past its right edge at 18.
    c.ExtTextOut(3, 102, ETO_OPAQUE | ETO_CLIPPED, &box, "WW", nullptr);
    Bitmap bmp(3, 2, pf24bit);
    bmp.SetPixel(0, 0, RGBColor(255, 255, 0));
    bmp.SetPixel(2, 1, RGBColor(0, 255, 255));
    c.StretchDraw({100, 60, 118, 72}, bmp);
    // Takes the right two columns of the bitmap, stretches them to 9 by 6 and combines them with
    // the page by exclusive or, so the result depends on what was drawn before.
    c.StretchBlt({100, 74, 109, 80}, bmp, {1, 0, 3, 2}, SRCINVERT);
    c.FillRectF({70, 80, 40, 8},
                TFill::Linear({70, 80}, {110, 80}, {{0, 0xFFFF0000}, {1, 0xFF0000FF}}, false));
    c.DrawLineF({0, 119}, {119, 100}, 2.5, TFill::Solid(0xFFFF00FF));
    // Corners for the top left, top right and bottom left of the image; the fourth follows as (110
    // + 85 - 90, 95 + 110 - 90) = (105, 115).
    TPointF dest[3] = {{90, 90}, {110, 95}, {85, 110}};
    c.DrawImage(bmp, dest, {0, 0, 3, 2}, {});
    c.SetPenColor(RGBColor(0, 90, 0));
    scenes::DrawPathAndRegion(c);
    c.FillRect({112, 40, 118, 46});
    c.SetWorldTransform({2, 0, 0, 2, 0, 0});
    c.SetBrush({RGBColor(128, 0, 128), bsHorizontal});
    c.SetBkMode(bkTransparent);
    // Under the doubling transform this lands at (80, 4) to (104, 20). The transparent background
    // mode keeps what lies between the hatch lines.
    c.Rectangle({40, 2, 52, 10});
    c.SetWorldTransform({});
    scenes::DrawXorAndInverted(c);
}

Bitmap WhiteBitmap(int32_t w, int32_t h) {
    Bitmap b(w, h, pf32bit);
    b.Fill(clWhite);
    return b;
}

// Records a picture of the given size whose left half is one colour.
void FillLeftHalf(Metafile& m, int32_t width, int32_t height, TColor color) {
    // The size is set before the canvas is made, and the canvas ends with this function, so a
    // caller finds a finished recording. A width of 20 colours columns 0 to 9.
    m.SetWidth(width);
    m.SetHeight(height);
    MetafileCanvas c(m);
    c.SetBrushColor(color);
    c.FillRect({0, 0, width / 2, height});
}

// Does nothing unless QEL_RENDER_OUT is set, and ignores whether saving worked, so it cannot
// change the outcome of a test.
void SaveForLooking(const Bitmap& b, const std::string& name) {
    if (const char* out = std::getenv("QEL_RENDER_OUT"))
        b.SaveToFile(std::string(out) + "/" + name);
}

}  // namespace

TEST(Metafile, SceneThroughEmfDrawsLikeTheSceneDrawnDirectly) {
    Bitmap direct = WhiteBitmap(120, 120);
    DrawScene(direct.GetCanvas());

    Metafile recorded;
    // The same size as the directly drawn bitmap, so nothing is scaled and the pixels can be
    // compared one by one.
    recorded.SetWidth(120);
    recorded.SetHeight(120);
    {
        // The canvas ends with this block, before EmfData is asked for.
        MetafileCanvas canvas(recorded);
        DrawScene(canvas);
    }
    std::vector<uint8_t> emf = recorded.EmfData();
    ASSERT_FALSE(emf.empty());
    EmfReader reader(emf);
    EXPECT_EQ(reader.Error(), "");
    EXPECT_EQ(reader.DamagedCount(), 0u);

    Bitmap played = WhiteBitmap(120, 120);
    PlayEmf(reader, played.GetCanvas());
    SaveForLooking(direct, "metafile-scene-direct.png");
    SaveForLooking(played, "metafile-scene-played.png");
    // No difference is tolerated, which is possible because the scene is drawn without
    // antialiasing.
    EXPECT_EQ(scenes::CountDifferences(direct, played), 0);

    Metafile loaded;
    loaded.LoadFromBytes(emf);
    EXPECT_EQ(loaded.Width(), 120);
    EXPECT_EQ(loaded.Height(), 120);
    Bitmap drawn = WhiteBitmap(120, 120);
    drawn.GetCanvas().StretchDraw({0, 0, 120, 120}, loaded);
    EXPECT_EQ(scenes::CountDifferences(direct, drawn), 0);
}

TEST(Metafile, SizeAndHeaderFollowTheMillimetres) {
    Metafile m;
    EXPECT_TRUE(m.Empty());
    // The unit is a hundredth of a millimetre: 2540 is one inch and gives 96 pixels, 1270 is half
    // an inch and gives 48.
    m.SetMMWidth(2540);
    m.SetMMHeight(1270);
    EXPECT_EQ(m.Width(), 96);
    EXPECT_EQ(m.Height(), 48);
    {
        MetafileCanvas c(m);
        EXPECT_EQ(c.DeviceSize(), (TSize{96, 48}));
        c.FillRect({0, 0, 10, 10});
    }
    EXPECT_FALSE(m.Empty());
    EmfHeader h = m.Header();
    EXPECT_EQ(h.Frame, (TRect{0, 0, 2540, 1270}));
    EXPECT_EQ(h.Device, (TSize{96, 48}));
    EXPECT_EQ(m.EmfSize(), m.EmfData().size());
    // The count in the header must agree with the records a reader actually finds.
    EXPECT_EQ(h.Records, EmfReader(m.EmfData()).Records().size());
}

TEST(Metafile, StreamsKeepTheFileAndRefuseOtherData) {
    Metafile m;
    // Columns 0 to 9 of 20 are blue. Drawn at twice the size they fill columns 0 to 19, so 19 is
    // the last blue column and 20 the first white one.
    FillLeftHalf(m, 20, 10, RGBColor(0, 0, 255));
    TMemoryStream s;
    m.SaveToStream(s);
    s.SetPosition(0);
    Metafile back;
    back.LoadFromStream(s);
    EXPECT_EQ(back.EmfData(), m.EmfData());
    Bitmap b = WhiteBitmap(40, 20);
    back.Draw(b.GetCanvas(), {0, 0, 40, 20});
    EXPECT_EQ(b.Pixel(19, 19), RGBColor(0, 0, 255)) << "scaled two to one";
    EXPECT_EQ(b.Pixel(20, 5), clWhite);

    std::vector<uint8_t> junk(300, 7);
    TMemoryViewStream bad({junk.data(), junk.size()});
    Metafile refused;
    EXPECT_THROW(refused.LoadFromStream(bad), EMetafileError);
    // A refused load must leave the metafile empty.
    EXPECT_TRUE(refused.Empty());
}

TEST(Metafile, DamagedRecordsArePassedOverAndTheRestDrawn) {
    EmfWriter w;
    w.CreateBrush({1, {BS_SOLID, RGBColor(255, 0, 0), 0}});
    w.Value(EMR_SELECTOBJECT, 1);
    w.Poly(EMR_POLYGON16, {{}, {{0, 0}, {5, 0}, {5, 5}}});
    w.Value(EMR_SELECTOBJECT, ENHMETA_STOCK_OBJECT | 8);  // null pen
    w.Rect(EMR_RECTANGLE, {10, 0, 20, 10});
    std::vector<uint8_t> bytes = w.Finish(EmfPictureHeader({20, 10}));
    EmfReader framed(bytes);
    // Record 0 is the header, followed by the brush, its selection and then the polygon.
    size_t polygon = framed.Records()[3].Offset;
    uint32_t count = 5000;
    // The point count stands after the type and size (8 bytes) and the bounds (16 bytes), hence
    // 24. It now claims 5000 points in a record that holds three.
    std::memcpy(bytes.data() + polygon + 24, &count, 4);

    Metafile m;
    m.LoadFromBytes(bytes);
    // Only the polygon is passed over; the brush selected before it still fills the rectangle.
    EXPECT_EQ(m.SkippedRecords(), 1u);
    Bitmap b = WhiteBitmap(20, 10);
    m.Draw(b.GetCanvas(), {0, 0, 20, 10});
    EXPECT_EQ(b.Pixel(2, 1), clWhite) << "the damaged polygon";
    EXPECT_EQ(b.Pixel(15, 5), RGBColor(255, 0, 0)) << "the rectangle after it";
}

// Compatible-mode text turned by its font: the angle counts counter-clockwise as the page
// shows it, so under a mapping whose y axis points up 270 degrees reads upward, as 90 degrees
// does under the plain mapping.
TEST(Metafile, TurnedTextReadsUpwardUnderEitherYAxis) {
    struct Case {
        const char* name;
        bool flipped;
        int32_t escapement;
    } cases[] = {{"plain, 90", false, 900}, {"y up, 270", true, 2700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfWriter w;
        if (c.flipped) {
            // These records make the device row 100 - y: the window starts at y = 100 and its
            // height of -100 is spread over 100 pixels. The logical point (50, 20) therefore lands
            // at (50, 80), like the unflipped one.
            w.Value(EMR_SETMAPMODE, MM_ANISOTROPIC);
            w.Point(EMR_SETWINDOWEXTEX, {100, -100});
            w.Point(EMR_SETWINDOWORGEX, {0, 100});
            w.Point(EMR_SETVIEWPORTEXTEX, {100, 100});
        }
        w.CreateFont(
            {1, {-16, 0, c.escapement, c.escapement, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans"}});
        w.Value(EMR_SELECTOBJECT, 1);
        w.Value(EMR_SETBKMODE, TRANSPARENT);
        // The reference point lies at (50, 80) on the page either way.
        const TPoint at = c.flipped ? TPoint{50, 20} : TPoint{50, 80};
        w.ExtTextOut(EMR_EXTTEXTOUTW, {{}, GM_COMPATIBLE, 0, 0, {at, 6, 0, {}, "Hello!", {}}});
        Metafile m;
        m.LoadFromBytes(w.Finish(EmfPictureHeader({100, 100})));
        Bitmap b = WhiteBitmap(100, 100);
        m.Draw(b.GetCanvas(), {0, 0, 100, 100});
        // Splits the inked pixels at row 80, the row of the reference point: text that reads
        // upward leaves ink only in the rows above it.
        int above = 0, below = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (b.Pixel(x, y) != clWhite) ++(y < 80 ? above : below);
        EXPECT_GT(above, 0);
        EXPECT_EQ(below, 0) << "the text runs down from its reference point";
    }
}

TEST(Metafile, HugeClipPathsAndPicturesPlayInBoundedTime) {
    // A clip path reaching far beyond the device, in a picture that claims to be enormous: the
    // region is made only for what can be seen, the recording only as large as can be drawn.
    EmfWriter w;
    w.Empty(EMR_BEGINPATH);
    // 2^27 needs the polygon record with 32-bit points, and the full width from -far to far, 2^28,
    // still fits an int32_t.
    int32_t far = 1 << 27;
    w.Poly(EMR_POLYGON, {{}, {{-far, -far}, {far, -far}, {0, far}}});
    w.Empty(EMR_ENDPATH);
    // Takes the path closed just above as the clip, so it has to follow EMR_ENDPATH.
    w.Value(EMR_SELECTCLIPPATH, RGN_COPY);
    w.CreateBrush({1, {BS_SOLID, RGBColor(0, 0, 255), 0}});
    w.Value(EMR_SELECTOBJECT, 1);
    w.Value(EMR_SELECTOBJECT, ENHMETA_STOCK_OBJECT | 8);
    w.Rect(EMR_RECTANGLE, {0, 0, 1 << 26, 1 << 26});
    Metafile m;
    m.LoadFromBytes(w.Finish(EmfPictureHeader({1 << 26, 1 << 26})));
    // The header claims 2^26 = 67108864 pixels across, while the recording may be at most 16384
    // wide.
    EXPECT_LE(m.GetPicture()->Size().cx, 16384);
    Bitmap b = WhiteBitmap(16, 16);
    m.Draw(b.GetCanvas(), {0, 0, 16, 16});
    // One pixel stands for 2^22 units, so (8, 1) lies near x = 2^25, y = 2^22. The triangle
    // reaches almost to x = 2^26 there, so the point is inside the clip.
    EXPECT_EQ(b.Pixel(8, 1), RGBColor(0, 0, 255));
}

TEST(Metafile, AssignSharesAnotherMetafileOrRecordsAnyGraphic) {
    Metafile a;
    FillLeftHalf(a, 10, 10, RGBColor(0, 200, 0));
    Metafile b;
    b.Assign(&a);
    EXPECT_EQ(b.EmfData(), a.EmfData());
    Bitmap green(8, 4, pf24bit);
    green.Fill(RGBColor(0, 200, 0));
    TkwBitmap dib;
    dib.Assign(green);
    Metafile c;
    // A bitmap brings no records, so it is recorded into a new picture whose size is its own in
    // pixels.
    c.Assign(&dib);
    EXPECT_EQ(c.Width(), 8);
    EXPECT_EQ(c.Height(), 4);
    Bitmap out = WhiteBitmap(8, 4);
    c.Draw(out.GetCanvas(), {0, 0, 8, 4});
    EXPECT_EQ(out.Pixel(5, 3), RGBColor(0, 200, 0));
}

TEST(Metafile, PicturesLoadMetafilesAndCopyThemInTheirOwnClass) {
    // Has to come before the load, since TPicture chooses the graphic class among the registered
    // formats.
    RegisterMetafileFormats();
    Metafile m;
    FillLeftHalf(m, 12, 6, RGBColor(9, 9, 9));
    // The process id keeps test runs at the same time from sharing a file.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("qel-metafile-" + std::to_string(::getpid()) + ".EMF"))
                           .string();
    m.SaveToFile(path);
    TPicture picture;
    picture.LoadFromFile(path);
    std::filesystem::remove(path);
    auto* loaded = dynamic_cast<Metafile*>(picture.Graphic());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->EmfData(), m.EmfData());
    std::unique_ptr<TGraphic> copy = CopyGraphic(*loaded);
    EXPECT_NE(dynamic_cast<Metafile*>(copy.get()), nullptr);
}

// Checks that the files load, or are refused in an accepted way, and can be drawn. No pixels are
// compared; the pictures are only saved for looking at.
TEST(MetafileCorpus, EveryEmfAndWmfLoadsAndPlays) {
    std::vector<std::filesystem::path> files = qeltest::CorpusFiles(".emf");
    std::vector<std::filesystem::path> wmf = qeltest::CorpusFiles(".wmf");
    files.insert(files.end(), wmf.begin(), wmf.end());
    QEL_SKIP_WITHOUT_CORPUS(files, ".emf or .wmf");
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        Metafile m;
        if (!qeltest::LoadsOrIsRefused(path, [&] { m.LoadFromFile(path.string()); })) continue;
        // A damaged file keeps what came before the damage and says why it stopped; it draws.
        if (!m.LoadError().empty())
            std::cout << "[ damaged  ] " << path.filename().string() << ": " << m.LoadError()
                      << "\n";
        // A file may claim no size or an enormous one, so each side is held between 1 and 800.
        // Draw stretches the picture to fit, and the proportions may change.
        Bitmap b = WhiteBitmap(std::clamp(m.Width(), 1, 800), std::clamp(m.Height(), 1, 800));
        m.Draw(b.GetCanvas(), {0, 0, b.Width(), b.Height()});
        SaveForLooking(b, path.filename().string() + ".png");
    }
}

TEST(Metafile, RegionDataBecomesThePlatformRegion) {
    // The 32 is the size of two rectangles of 16 bytes each. The point (15, 5) lies within the
    // bounds but in neither rectangle, so a region made from the bounds alone would fail.
    EmfRegionData two{{0, 0, 30, 20}, 32, {{0, 0, 10, 10}, {20, 10, 30, 20}}};
    Region r = ToRegion(two);
    EXPECT_TRUE(r.Contains({5, 5}));
    EXPECT_TRUE(r.Contains({25, 15}));
    EXPECT_FALSE(r.Contains({15, 5}));
    EXPECT_EQ(r.Rects().size(), 2u);
    // Right and bottom lie before left and top here, and the rectangle still has to cover the area
    // between them.
    EmfRegionData reversed{{}, 16, {{10, 10, 0, 0}}};
    EXPECT_TRUE(ToRegion(reversed).Contains({5, 5}));
    // The width of this rectangle, INT32_MAX - INT32_MIN, does not fit in 32 bits.
    EmfRegionData huge{{}, 16, {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}}};
    EXPECT_TRUE(ToRegion(huge).Contains({0, 0}));
}
