// Thumbnails of drawings with the engine replaced by a recorder: stored previews framed by
// version, the grey cross where there is no picture, and what the engine is asked to draw.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "DwgFixtures.h"
#include "TestSupport.h"
#include "WindowFixture.h"
#include "filemanager/common/CadClient.h"
#include "filemanager/drawings/DrawingThumbnails.h"
#include "platform/graphics/QtImages.h"

namespace fs = std::filesystem;
using namespace qeldesk;
using namespace qeltest;

namespace {

// Writes small drawings into a private folder, runs the thumbnail makers on them through Make, and
// reads the results back from Small and Large as images. The makers reach the engine through the
// table CadExports(), which SetUp fills with lambdas; both draw calls end in Drawn, which records
// the call and returns a plain green bitmap, so green in a thumbnail means that the engine drew
// it. EngineDraws, Stop and OnWorker must be set before Make. Draws and Cancels add up within a
// test, so a test that makes several thumbnails clears Draws or takes a difference of Cancels.
// DwgVersionTest uses a window instead of the recorder.
constexpr QRgb Red = qRgb(255, 0, 0), Blue = qRgb(0, 0, 255), Grey = qRgb(128, 128, 128);

struct TDrawCall {
    std::string File;
    int32_t Right, Bottom, Inverse;
    std::string Fonts;
    bool OnThread = false;  // through the call for any thread
    bool Stopped = false;   // asked to stop, by its stop or through fCancelDraw
};

class DrawingThumbnailsTest : public PrivateHome {
protected:
    void SetUp() override {
        PrivateHome::SetUp();
        CadExports() = {};
        CadExports().fDrawBmp = [this](const char* file, const char* fonts, int32_t, int32_t,
                                       int32_t right, int32_t bottom, int32_t inverse) {
            // A stop reaches the window's draw through fCancelDraw.
            return Drawn({file, right, bottom, inverse, fonts, false, Stop});
        };
        CadExports().fDrawBmpOnThread = [this](const char* file, const char* fonts, int32_t right,
                                               int32_t bottom, int32_t inverse,
                                               int32_t (*stop)(void*), void* context) {
            // The stop must be asked with the context passed beside it; a non-zero answer counts
            // as stopped.
            return Drawn({file, right, bottom, inverse, fonts, true, stop(context) != 0});
        };
        // Drawn allocates its bitmaps with new and gives them away, so this entry has to release
        // them with delete.
        CadExports().fFreeBmp = [](platform::Bitmap* b) { delete b; };
        CadExports().fCancelDraw = [this] { ++Cancels; };
    }
    void TearDown() override {
        // The lambdas hold a pointer to this fixture, so the table is emptied before the fixture
        // goes; a call through a leftover entry would reach a destroyed object.
        CadExports() = {};
        PrivateHome::TearDown();
    }
    platform::Bitmap* Drawn(const TDrawCall& call) {
        // The call is recorded before its outcome is chosen, so failed and stopped draws count in
        // Draws as well. Both end in a null bitmap.
        Draws.push_back(call);
        if (!EngineDraws || call.Stopped) return nullptr;
        // Right and Bottom are the last column and row, not sizes: 179 and 112 make a bitmap of
        // 180 x 113.
        auto* bmp = new platform::Bitmap(call.Right + 1, call.Bottom + 1, platform::pf24bit);
        bmp->Fill(platform::RGBColor(0, 160, 0));
        return bmp;
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(Root / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return name;
    }
    // Makes the pair of a file of the test's folder.
    bool Make(bool (*maker)(const TPictureRequest&), const std::string& name, bool black = false,
              bool drawMissing = true) {
        Small = platform::Bitmap(70, 52, platform::pf24bit);
        Large = platform::Bitmap(180, 113, platform::pf24bit);
        // White is not the colour of a frame, of the cross or of the recorder's picture, so pixels
        // that a maker left alone can be told from its result.
        Small.Fill(platform::clWhite);
        Large.Fill(platform::clWhite);
        // The request refers to the two bitmaps of the fixture, so the tests find the pictures
        // there after the call. The folder ends with a slash because the name is joined straight
        // onto it.
        TPictureRequest r{Root.native() + "/", name, true, Small, Large};
        r.BlackBackground = black;
        r.DrawMissingPreview = drawMissing;
        // The lambda reads Stop when it is asked, not when the request is built.
        r.StopRequested = [this] { return Stop; };
        r.OnWorker = OnWorker;
        r.FontPaths = "/fonts/a/;/fonts/b/";
        return maker(r);
    }
    static QImage Image(const platform::Bitmap& b) { return platform::ToQImage(b); }
    // The colour of the frame's pixels on the left edge, and how many columns it has.
    static std::pair<QRgb, int> Frame(const platform::Bitmap& b) {
        const QImage image = Image(b);
        // The middle row meets the left side of the frame away from its corners. The run of equal
        // pixels from column 0 is the frame's width, as long as the pixel beside the frame has
        // another colour; in a row of one colour the run is the whole image width.
        const int y = image.height() / 2;
        const QRgb colour = image.pixel(0, y);
        int width = 0;
        while (width < image.width() && image.pixel(width, y) == colour) ++width;
        return {colour, width};
    }
    static bool IsCross(const platform::Bitmap& b) {
        const QImage image = Image(b);
        const int w = image.width(), h = image.height();
        // Rounding can shift the meeting point, so two rows on either side of the middle are
        // accepted: rows 24 to 28 for a height of 52.
        bool crossed = false;  // the lines meet in the middle
        for (int y = h / 2 - 2; y <= h / 2 + 2; ++y)
            crossed = crossed || image.pixel(w / 2, y) == qRgb(0, 0, 0);
        // The grey near the top and the black corner keep a plain black or plain grey picture from
        // passing as a cross.
        return crossed && image.pixel(w / 2, 1) == Grey && image.pixel(0, 0) == qRgb(0, 0, 0);
    }

    platform::Bitmap Small, Large;
    std::vector<TDrawCall> Draws;
    bool EngineDraws = true;
    bool Stop = false;
    bool OnWorker = false;
    int Cancels = 0;
};

std::string Version(const char* text) {
    // The length is given because the seventh byte is a zero, at which a plain conversion from the
    // literal would stop. The text must have at least seven bytes.
    return std::string(text, 7);
}

TEST_F(DrawingThumbnailsTest, StoredPreviewsAreFramedByVersion) {
    // An entry is a type and its data: here type 2 carries a BMP picture and type 6 a PNG, and the
    // other types must be passed over. AC1014 gets one red column, AC1015 one blue column and the
    // later versions three.
    const struct {
        const char* Version;
        std::vector<Entry> Entries;
        QRgb Colour;
        int Width;
    } cases[] = {
        {"AC1014\0", {{1, {1, 2, 3}}, {2, Dib()}, {3, {9, 9}}}, Red, 1},
        {"AC1015\0", {{2, Dib()}}, Blue, 1},
        {"AC1018\0", {{2, Dib()}}, Blue, 3},
        {"AC1024\0", {{2, Dib()}}, Blue, 3},
        {"AC1027\0", {{1, {1}}, {6, Png(40, 20, Qt::green)}}, Blue, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        const std::string name = Write("a.dwg", Dwg(Version(c.Version), c.Entries));
        ASSERT_TRUE(Make(LoadDwgThumbnail, name));
        for (const platform::Bitmap* b : {&Small, &Large}) {
            EXPECT_EQ(Frame(*b), std::pair(c.Colour, c.Width));
            EXPECT_FALSE(IsCross(*b));
        }
    }
    EXPECT_TRUE(Draws.empty());  // no drawing is loaded for a stored preview
}

TEST_F(DrawingThumbnailsTest, APngPreviewIsResampledIntoTheMiddle) {
    const std::string name =
        Write("a.dwg", Dwg(Version("AC1032\0"), {{1, {1}}, {6, Png(100, 20, Qt::green)}}));
    ASSERT_TRUE(Make(LoadDwgThumbnail, name, true));
    const QImage small = Image(Small);
    // 100 x 20 into 70 x 52: 70 x 14 in the middle, black above and below.
    EXPECT_EQ(small.pixel(35, 26), qRgb(0, 255, 0));
    // The 14 rows of the picture start at (52 - 14) / 2 = 19 and end at 32, so rows 10 and 42 lie
    // outside it. Their black comes from the background asked for in Make.
    EXPECT_EQ(small.pixel(35, 10), qRgb(0, 0, 0));
    EXPECT_EQ(small.pixel(35, 42), qRgb(0, 0, 0));
}

TEST_F(DrawingThumbnailsTest, WithoutAPreviewTheEngineDrawsOnlyOlderFilesWhenAllowed) {
    // Both conditions have to hold: the request allows drawing and the version is old enough.
    // AC1015 is drawn or not by the flag alone, while AC1021 gets the cross although drawing is
    // allowed.
    const struct {
        const char* Version;
        bool DrawMissing;
        bool Drawn;
    } cases[] = {
        {"AC1015\0", true, true},  {"AC1009\0", true, true},  {"AC1015\0", false, false},
        {"AC1021\0", true, false}, {"AC1024\0", true, false}, {"AC1032\0", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        SCOPED_TRACE(c.DrawMissing ? "drawn when missing" : "never drawn");
        // The cases share one record, and Draws[0] below must be the call of the current case.
        Draws.clear();
        const std::string name = Write("n.dwg", Dwg(Version(c.Version), {}));
        ASSERT_TRUE(Make(LoadDwgThumbnail, name, false, c.DrawMissing));
        // One call serves both bitmaps: the small one is checked too, but no second draw at its
        // size is expected.
        EXPECT_EQ(Draws.size(), c.Drawn ? 1u : 0u);
        EXPECT_EQ(IsCross(Small), !c.Drawn);
        EXPECT_EQ(IsCross(Large), !c.Drawn);
        if (c.Drawn) {
            // Drawn at the large size and framed like a preview.
            EXPECT_EQ(Draws[0].Right, 179);
            EXPECT_EQ(Draws[0].Bottom, 112);
            EXPECT_EQ(Draws[0].File, Root.native() + "/n.dwg");
            EXPECT_EQ(Image(Large).pixel(90, 56), qRgb(0, 160, 0));
        }
    }
}

TEST_F(DrawingThumbnailsTest, AnEngineFailureGivesTheCross) {
    // The recorder now returns null without being stopped. That still counts as a made thumbnail,
    // so Make returns true and the cross is the picture.
    EngineDraws = false;
    const std::string name = Write("n.dwg", Dwg(Version("AC1015\0"), {}));
    ASSERT_TRUE(Make(LoadDwgThumbnail, name));
    EXPECT_TRUE(IsCross(Small));
    EXPECT_TRUE(IsCross(Large));
}

TEST_F(DrawingThumbnailsTest, DrawnThumbnailsTakeTheBackgroundAndStayGreyOnFailure) {
    const std::string dwg = Write("h.dwg", Dwg(Version("AC1018\0"), {{2, Dib()}}));
    // The file has a stored preview, yet the engine is asked: unlike LoadDwgThumbnail, this maker
    // does not take the preview.
    ASSERT_TRUE(Make(RenderDwgThumbnail, dwg, true));
    ASSERT_EQ(Draws.size(), 1u);
    EXPECT_EQ(Draws[0].Inverse, 1);
    EXPECT_EQ(Image(Large).pixel(0, 56), qRgb(0, 160, 0));  // no frame
    EXPECT_EQ(Image(Small).pixel(35, 26), qRgb(0, 160, 0));
    Draws.clear();
    // One byte is enough, since the recorder takes the file's name and does not read its content.
    const std::string dxf = Write("p.dxf", {'0'});
    ASSERT_TRUE(Make(RenderCadThumbnail, dxf, true));
    ASSERT_EQ(Draws.size(), 1u);
    EXPECT_EQ(Draws[0].Inverse, 0);  // DXF and plot files keep the engine's default
    EngineDraws = false;
    // Failure here leaves plain grey without the cross's lines, and Make still returns true.
    ASSERT_TRUE(Make(RenderCadThumbnail, dxf));
    EXPECT_EQ(Image(Small).pixel(35, 26), Grey);
    EXPECT_EQ(Image(Large).pixel(90, 56), Grey);
}

TEST_F(DrawingThumbnailsTest, AStopDuringTheDrawingCancelsTheEngine) {
    const std::string dxf = Write("p.dxf", {'0'});
    ASSERT_TRUE(Make(RenderCadThumbnail, dxf));
    EXPECT_EQ(Cancels, 0);
    // The maker has to notice the stop through StopRequested and pass it on as one call of
    // fCancelDraw. The finished draw before it shows that the cancel is not called as a matter of
    // course.
    Stop = true;
    Make(RenderCadThumbnail, dxf);
    EXPECT_EQ(Cancels, 1);
}

// A worker's request is drawn through the engine's call for any thread, with the request's
// font folders, and stopped through it: the window's cancel is not called.
TEST_F(DrawingThumbnailsTest, OnAWorkerTheEngineDrawsThroughItsCallForAnyThread) {
    const std::string dwg = Write("n.dwg", Dwg(Version("AC1015\0"), {}));
    const std::string dxf = Write("p.dxf", {'0'});
    const struct {
        bool (*Maker)(const TPictureRequest&);
        // The names are held by reference, so dwg and dxf must outlive the table.
        const std::string& Name;
    } cases[] = {{LoadDwgThumbnail, dwg}, {RenderDwgThumbnail, dwg}, {RenderCadThumbnail, dxf}};
    for (const bool worker : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name + (worker ? " on a worker" : " on the window's thread"));
            OnWorker = worker;
            // The case before ended with Stop set, which would make this first draw a stopped one.
            Stop = false;
            Draws.clear();
            ASSERT_TRUE(Make(c.Maker, c.Name));
            ASSERT_EQ(Draws.size(), 1u);
            EXPECT_EQ(Draws[0].OnThread, worker);
            EXPECT_EQ(Draws[0].Fonts, "/fonts/a/;/fonts/b/");
            EXPECT_EQ(Draws[0].Right, 179);
            EXPECT_EQ(Draws[0].Bottom, 112);
            EXPECT_EQ(Image(Large).pixel(90, 56), qRgb(0, 160, 0));
            // A stopped draw is no picture, not the grey of a failed one that the cache keeps.
            Stop = true;
            // Cancels is not reset between the cases, so only the difference tells what this
            // stopped draw added.
            const int cancels = Cancels;
            EXPECT_FALSE(Make(c.Maker, c.Name));
            // The stopped draw is recorded as well, which proves that the engine was entered and
            // the maker did not give up before it.
            ASSERT_EQ(Draws.size(), 2u);
            EXPECT_EQ(Cancels - cancels, worker ? 0 : 1);
        }
}

TEST_F(DrawingThumbnailsTest, TheAlbumTakesTheStoredPreviewOnWhiteWithoutFrame) {
    // A 4 x 2 preview of white, grey and red: fitted to 180 x 90 in the middle of 180 x 113.
    const std::string name = Write("a.dwg", Dwg(Version("AC1015\0"), {{2, Dib()}}));
    const std::string folder = Root.native() + "/";
    for (const bool monochrome : {false, true}) {
        platform::Bitmap picture(180, 113, platform::pf24bit);
        ASSERT_TRUE(DwgPreviewToBitmap(folder, name, picture, monochrome));
        const QImage image = Image(picture);
        // White above the picture, also at the edge: no frame.
        EXPECT_EQ(image.pixel(90, 5), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(0, 5), qRgb(255, 255, 255));
        // The red pixels of its rows (the bottom row first in the file).
        const QRgb red = monochrome ? qRgb(0, 0, 0) : Red;
        // The picture starts at row (113 - 90) / 2 = 11 and each of its pixels covers 45 x 45. So
        // (22, 33) is column 0 of the top row, (112, 78) is column 2 of the bottom row and (157,
        // 33) is column 3 of the top row.
        EXPECT_EQ(image.pixel(22, 33), red);
        EXPECT_EQ(image.pixel(112, 78), red);
        EXPECT_EQ(image.pixel(157, 33), qRgb(255, 255, 255));
    }
    EXPECT_TRUE(Draws.empty());
    platform::Bitmap picture(180, 113, platform::pf24bit);
    // Without a preview the result is false, but the bitmap is drawn all the same: it holds the
    // cross, so a caller may show it.
    EXPECT_FALSE(
        DwgPreviewToBitmap(folder, Write("b.dwg", Dwg(Version("AC1015\0"), {})), picture, false));
    EXPECT_TRUE(IsCross(picture));
}

TEST_F(DrawingThumbnailsTest, NoPreviewMarkIsAGreyCross) {
    // An odd width and height give the bitmap one exact middle pixel, (4, 2), where both lines
    // must pass.
    platform::Bitmap b(9, 5, platform::pf24bit);
    b.Fill(platform::clWhite);
    DrawNoPreviewMark(b);
    const QImage image = Image(b);
    EXPECT_EQ(image.pixel(4, 0), Grey);
    EXPECT_EQ(image.pixel(0, 2), Grey);
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(4, 2), qRgb(0, 0, 0));
    // Each row in between is crossed twice.
    for (int y = 1; y < 4; ++y) {
        // From corner to corner a line moves 8 columns in 4 rows, about two columns a row, so even
        // the middle row, where the two lines meet, holds two black pixels.
        int black = 0;
        for (int x = 0; x < 9; ++x) black += image.pixel(x, y) == qRgb(0, 0, 0);
        EXPECT_GE(black, 2) << y;
    }
}

class DwgVersionTest : public qeltest::WindowTest {
protected:
    void TearDown() override {
        WindowTest::TearDown();
        // The makers are shared by the process, so they are emptied for the next test, and only
        // after the window has been torn down.
        PictureMakers() = {};
    }
};

TEST_F(DwgVersionTest, TheWindowKeepsTheCodeAndReportsAFileItCannotOpen) {
    RegisterDrawingThumbnails();
    Make();
    File("a.dwg", std::string("AC1018\0", 7));
    File("b.dwg", std::string("AC1009\0", 7));
    // One record serves all three calls, so what a call leaves unchanged shows as the value of the
    // call before.
    TFileObject record;
    Frv->ReadDwgVersion(Folder() + "a.dwg", record);
    EXPECT_EQ(record.DwgVersion, 5);
    Frv->ReadDwgVersion(Folder() + "b.dwg", record);
    EXPECT_EQ(record.DwgVersion, 2);
    Frv->ReadDwgVersion(Folder() + "gone.dwg", record);
    // The failed call keeps the 2 read from b.dwg instead of resetting it; the failure is told by
    // the message alone.
    EXPECT_EQ(record.DwgVersion, 2);
    ASSERT_FALSE(Shown.empty());
    EXPECT_EQ(Shown.back(), "Can't open file " + Folder() + "gone.dwg");
}

}  // namespace
