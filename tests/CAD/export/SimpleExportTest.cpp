/*
 * Checks how a drawing is replayed into the slots of an exporter. A recording exporter turns every
 * slot call into a line of text and, when given a canvas, also draws it. The scene tests build
 * small drawings in memory, choose a layout, save to a stream and compare the recorded lines, the
 * pages, the progress steps or the log entries with what is expected. The corpus test loads DXF
 * files instead and compares the replayed picture with the renderer's, pixel by pixel and in both
 * directions.
 */
#include "CAD/export/SimpleExport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CAD/base/Constants.h"
#include "CAD/pictures/DxfImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/CAD/render/RenderScene.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"

namespace ravlin {
namespace {

using platform::TPoint;

// At least six upper-case digits in COLORREF order, blue first, so pure red reads 0000FF.
std::string Hex(uint32_t AValue) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", AValue);
    return text;
}

// Each point brings its own leading space, so callers append the result straight to the slot's
// name: 0,0 and 200,200 give " 0,0 200,200". No points give an empty text.
std::string PointsText(const TPoint* APoints, int32_t ACount) {
    std::string out;
    for (int32_t i = 0; i < ACount; ++i)
        out += " " + std::to_string(APoints[i].X) + "," + std::to_string(APoints[i].Y);
    return out;
}

// Records what the replay hands each slot, and draws the strokes and fills on a canvas when
// given one: turned upside down, as the replay's Y axis points up the page.
class TRecordingReplay : public TkwSimpleExport {
public:
    using TkwSimpleExport::TkwSimpleExport;
    // The answer to CanExportSeveralLayouts. A test clears it before saving to act as an exporter
    // limited to one layout.
    bool Several = true;
    std::vector<std::string> Calls;
    // Not owned. Null means record only; otherwise TargetHeight must hold the canvas height in
    // pixels before the save, as Flip measures from it.
    platform::Canvas* Target = nullptr;
    int32_t TargetHeight = 0;

    bool CanExportSeveralLayouts() const override { return Several; }
    // Opens the protected pixel slot to tests. It is not overridden here, so the inherited one
    // runs and its result arrives in ExpPolyline.
    void Pixel(TPoint P) { ExpPixel(P, 0); }
    int32_t Entities() const { return EntityCount(); }

protected:
    // AIndex counts the pages written and is not the layout's place in the drawing: with layouts 0
    // and 2 chosen, layout 2 is page 1. The page's layout is already the current one when this is
    // called.
    void BeginPage(int32_t AIndex) override {
        Calls.push_back("page " + std::to_string(AIndex) + " " + CurrentLayout()->Name());
    }
    // The text takes the points as they came, with Y up; only the drawing uses flipped ones.
    void ExpPolyline(const TPoint* APoints, int32_t ACount) override {
        Calls.push_back("polyline" + PointsText(APoints, ACount));
        if (Target) Target->Polyline(Flip(APoints, ACount), size_t(ACount));
    }
    // The points of all parts lie in one run, cut up by ACounts. The text keeps just the number of
    // parts, so tests on the recorded calls do not see these points.
    void ExpPolyPolyline(const TPoint* APoints, const int32_t* ACounts, int32_t ACount) override {
        Calls.push_back("polypolyline " + std::to_string(ACount));
        if (Target)
            Target->PolyPolyline(Flip(APoints, Total(ACounts, ACount)), ACounts, size_t(ACount));
    }
    void ExpPolygon(const TPoint* APoints, int32_t ACount) override {
        Calls.push_back("polygon" + PointsText(APoints, ACount));
        if (Target) Target->Polygon(Flip(APoints, ACount), size_t(ACount));
    }
    void ExpPolyPolygon(const TPoint* APoints, const int32_t* ACounts, int32_t ACount) override {
        Calls.push_back("polypolygon " + std::to_string(ACount));
        if (Target)
            Target->PolyPolygon(Flip(APoints, Total(ACounts, ACount)), ACounts, size_t(ACount));
    }
    void SetStrokeColor(uint32_t AColor) override {
        Calls.push_back("stroke " + Hex(AColor));
        if (Target) Target->SetPenColor(AColor);
    }
    void SetFillColor(uint32_t AColor) override {
        Calls.push_back("fill " + Hex(AColor));
        if (Target) Target->SetBrush({AColor, platform::bsSolid});
    }

private:
    // Parts of 4 and 3 points give 7, the length of the run that Flip has to copy.
    static int32_t Total(const int32_t* ACounts, int32_t ACount) {
        int32_t n = 0;
        for (int32_t i = 0; i < ACount; ++i) n += ACounts[i];
        return n;
    }
    // Works on a copy, since the caller's points are const. At a height of 400 a Y of 30 becomes
    // 370. The returned pointer holds until the next Flip, which reuses the buffer, so use it at
    // once.
    const TPoint* Flip(const TPoint* APoints, int32_t ACount) {
        FFlipped.assign(APoints, APoints + ACount);
        for (TPoint& p : FFlipped) p.Y = TargetHeight - p.Y;
        return FFlipped.data();
    }
    std::vector<TPoint> FFlipped;
};

class ReplayTest : public rendertest::SceneTest {
protected:
    // Packs each report into one number, stage * 1000 + percent, so stage and percent are compared
    // together. The handler refers to the local list, so an exporter passed here should be saved
    // again only through this method, which sets a new handler first.
    std::vector<int32_t> ProgressOf(TRecordingReplay& AExport, platform::TStream& AStream) {
        std::vector<int32_t> seen;
        AExport.OnProgress = [&](TkwCADExport*, TProgressStage Stage, uint8_t Percent, bool,
                                 const platform::TRect&,
                                 const std::string&) { seen.push_back(Stage * 1000 + Percent); };
        AExport.SaveToStream(AStream);
        return seen;
    }
    // rfind from position 0 tests for the prefix alone, so the colours and shapes between pages
    // drop out.
    std::vector<std::string> Pages(const TRecordingReplay& AExport) {
        std::vector<std::string> pages;
        for (const std::string& c : AExport.Calls)
            if (c.rfind("page ", 0) == 0) pages.push_back(c);
        return pages;
    }
};

// One red line on the model: the replay sets its colour and hands its two device points, the
// line running from the page's bottom left to its top right (Y points up the page).
TEST_F(ReplayTest, AFixedSceneGivesItsPrimitivesInOrder) {
    AddLine(model, {0, 0, 0}, {100, 100, 0}, "WALLS");
    image->SetCurrentLayout(model);
    // The extents are taken once the line is in, because the page is scaled from them.
    image->GetExtents();
    TRecordingReplay replay(image.get());
    replay.SetXSize(200);
    TkwDrawSettings s = replay.DrawSettings();
    // Without a border the 100 by 100 drawing fills the 200 wide page to its edges, which gives
    // the round points 0,0 and 200,200.
    s.IsWithoutBorder = true;
    replay.SetDrawSettings(s);
    platform::TMemoryStream stream;
    replay.SaveToStream(stream);
    // Every page opens with black stroke and fill; the line's own colour follows just before its
    // points.
    EXPECT_EQ(replay.Calls,
              (std::vector<std::string>{"page 0 Model", "stroke 000000", "fill 000000",
                                        "stroke 0000FF", "polyline 0,0 200,200"}));
    EXPECT_EQ(replay.Entities(), 1);
    // The exporter's copy was replayed: the image itself is as it was.
    EXPECT_FALSE(image->IsIterator());
    EXPECT_FALSE(image->Pass().Exp.ExpPolyline);
}

TEST_F(ReplayTest, LayoutsAreChosenByModeNameAndIndex) {
    BuildModel();
    BuildSheet();
    sheet->SetName("B");
    TkwOwned<TkwDXFLayout> third = MakeEntity<TkwDXFLayout>();
    third->SetName("A");
    // The converter takes over the layout. It lands at index 2, after Model at 0 and the sheet B
    // at 1, and the cases below count on these places.
    ASSERT_GE(conv->AddLayout(third.release()), 0);
    image->SetCurrentLayout(sheet);
    struct Case {
        TkwLayoutExportMode mode;
        const char* names;
        bool several;
        std::vector<std::string> pages;
    };
    // Pages follow the drawing's order of layouts, not the list's, so "A|B" gives B first. Empty
    // names are passed over, letter case is ignored, and the "x" among the indexes adds no page.
    // lemAllLayouts leaves the model out, while lemAllPaperSpaces has it.
    const Case cases[] = {
        {lemLayoutByName, "A|B", true, {"page 0 B", "page 1 A"}},
        {lemLayoutByName, "|b||MODEL|", true, {"page 0 Model", "page 1 B"}},
        {lemLayoutsByIndexes, "2|x|0", true, {"page 0 Model", "page 1 A"}},
        {lemAllLayouts, "", true, {"page 0 B", "page 1 A"}},
        {lemAllPaperSpaces, "", true, {"page 0 Model", "page 1 B", "page 2 A"}},
        {lemModel, "", true, {"page 0 Model"}},
        {lemCurrentLayout, "", true, {"page 0 B"}},
        // An exporter of one layout gets the current one for "all".
        {lemAllPaperSpaces, "", false, {"page 0 B"}},
        {lemLayoutByName, "A|B", false, {"page 0 B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.names << " " << c.several);
        TRecordingReplay replay(image.get());
        replay.Several = c.several;
        replay.SetLayoutExportMode(c.mode);
        replay.SetLayoutNameExportMode(c.names);
        platform::TMemoryStream stream;
        replay.SaveToStream(stream);
        EXPECT_EQ(Pages(replay), c.pages);
        EXPECT_EQ(replay.LayoutsExportCount(), int32_t(c.pages.size()));
    }
}

// Counts the save entries logged while it lives, so create it before the save in question. It
// takes itself off the log when destroyed, so that the log keeps no pointer to a dead listener.
class TSaveCounter : public TkwLogListener {
public:
    TSaveCounter() { AddLogListener(this); }
    ~TSaveCounter() override { RemoveLogListener(this); }
    void LogParam(const TkwLogParam& AParam) override { Saves += AParam.Operation == loSave; }
    int Saves = 0;
};

TEST_F(ReplayTest, AnEmptySelectionWritesAndTellsNothing) {
    BuildModel();
    TRecordingReplay replay(image.get());
    TkwExportParams params;
    params.LayoutExportMode = lemLayoutByName;
    params.LayoutNameExportMode = "Nowhere";
    replay.ApplyParams(params);
    TSaveCounter saves;
    platform::TMemoryStream stream;
    // Not even the starting and ending stages are reported when no layout matches.
    EXPECT_TRUE(ProgressOf(replay, stream).empty());
    EXPECT_TRUE(replay.Calls.empty());
    EXPECT_EQ(saves.Saves, 0);
    EXPECT_EQ(replay.LayoutsExportCount(), 0);
}

TEST_F(ReplayTest, ProgressIsReportedEveryTwentiethOfTheEntities) {
    // A hundred entities make a twentieth five lines, so every step falls on a whole entity and
    // the percentages are exact.
    for (int i = 0; i < 100; ++i) AddLine(model, {0, double(i), 0}, {50, double(i), 0}, "WALLS");
    image->SetCurrentLayout(model);
    image->GetExtents();
    TRecordingReplay replay(image.get());
    TSaveCounter saves;
    platform::TMemoryStream stream;
    // Coded as ProgressOf codes them: the start, twenty steps from 5 to 100, then the end, 22
    // values in all.
    std::vector<int32_t> expected{psStarting * 1000};
    for (int p = 5; p <= 100; p += 5) expected.push_back(psRunning * 1000 + p);
    expected.push_back(psEnding * 1000 + 100);
    EXPECT_EQ(ProgressOf(replay, stream), expected);
    // Checked before the second save, which would raise the count.
    EXPECT_EQ(saves.Saves, 1);
    // The count is made once; a second save reports the same steps.
    EXPECT_EQ(ProgressOf(replay, stream), expected);
}

// A picture of a given size that is or is not a metafile.
class TSizedPicture : public TkwModelPicture {
public:
    TSizedPicture(int32_t w, int32_t h, bool metafile) : FW(w), FH(h), FMetafile(metafile) {}
    bool Empty() const override { return false; }
    int32_t Width() const override { return FW; }
    int32_t Height() const override { return FH; }
    bool IsMetafile() const override { return FMetafile; }
    std::unique_ptr<TkwModelPicture> Clone() const override {
        return std::make_unique<TSizedPicture>(FW, FH, FMetafile);
    }
    // Turning and reducing play no part in the size test, so the first does nothing and the second
    // gives no picture.
    void RotateQuarterTurns(int32_t) override {}
    std::unique_ptr<TkwModelPicture> Reduced(int32_t, int32_t) const override { return nullptr; }

private:
    int32_t FW, FH;
    bool FMetafile;
};

TEST_F(ReplayTest, PixelsArriveAsTwoPointPolylinesAndLargeMetafilesAreKnown) {
    TRecordingReplay replay(image.get());
    replay.Pixel({7, 9});
    EXPECT_EQ(replay.Calls, std::vector<std::string>{"polyline 7,9 7,9"});
    // The three pictures pin the limit: 5000 by 5000 is not yet large, one more row is, and the
    // same size is not when the picture is no metafile.
    EXPECT_TRUE(TkwSimpleExport::IsLargeMetafile(TSizedPicture(5000, 5001, true)));
    EXPECT_FALSE(TkwSimpleExport::IsLargeMetafile(TSizedPicture(5000, 5000, true)));
    EXPECT_FALSE(TkwSimpleExport::IsLargeMetafile(TSizedPicture(5000, 5001, false)));
}

// A replay on one thread and a thumbnail drawn on another at the same time each give what they
// give alone: the replay's hooks belong to its own pass.
TEST_F(ReplayTest, AReplayAndARenderOnTwoThreadsDoNotDisturbEachOther) {
    BuildModel();
    image->SetCurrentLayout(model);
    image->GetExtents();
    // A drawing of its own for the thumbnail, as the thumbnail workers load each file.
    auto second = std::make_unique<TkwCADImage>();
    TkwDXFConverter* conv2 = second->Converter();
    conv2->InitializeSectionsBegin();
    auto* model2 = dynamic_cast<TkwDXFLayout*>(conv2->GetLayout(0));
    for (int i = 0; i < 20; ++i) {
        auto line = MakeEntity<TkwDXFLine>();
        line->SetLine({{0, double(i), 0}, {double(i), 0, 0}});
        // The pointer is taken before the move, since the layout owns the line afterwards and
        // Loads still needs it.
        TkwDXFLine* raw = line.get();
        ASSERT_GE(AddOwnedEntity(model2, std::move(line)), 0);
        conv2->Loads(raw);
    }
    second->SetCurrentLayout(model2);
    second->GetExtents();
    // A new recorder for each run, so that its list of calls starts empty and can be compared
    // whole.
    auto replayOnce = [&] {
        TRecordingReplay replay(image.get());
        replay.SetXSize(300);
        platform::TMemoryStream stream;
        replay.SaveToStream(stream);
        return replay.Calls;
    };
    auto renderOnce = [&] {
        platform::Bitmap b(300, 300, platform::pf32bit);
        b.Fill(platform::clWhite);
        second->Draw(b.GetCanvas(), {0, 0, 299, 299});
        return b;
    };
    // Both results are taken before the second thread starts, as the measure of what each gives
    // alone.
    const std::vector<std::string> calls = replayOnce();
    const platform::Bitmap picture = renderOnce();
    // A page opens with three entries: its name, a stroke and a fill. More than that means real
    // shapes are being compared.
    ASSERT_GT(calls.size(), 3u);
    bool same = true;
    // Only this thread writes the flag, and it is read after the join, so it needs no lock. After
    // a first mismatch the && skips the remaining replays. Until the join use EXPECT and not
    // ASSERT: an early return would destroy a joinable thread and end the program.
    std::thread replays([&] {
        for (int i = 0; i < 20; ++i) same = same && replayOnce() == calls;
    });
    for (int i = 0; i < 20; ++i) {
        const platform::Bitmap again = renderOnce();
        // Counting first gives one check per picture instead of 90000.
        int differ = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) differ += again.Pixel(x, y) != picture.Pixel(x, y);
        EXPECT_EQ(differ, 0);
    }
    replays.join();
    EXPECT_TRUE(same);
}

// Pixels of a that are not background and have no such pixel of b within a pixel.
int32_t Unmatched(const platform::Bitmap& a, const platform::Bitmap& b) {
    // Points outside the bitmap count as background, so the search around an edge pixel needs no
    // special case.
    const auto ink = [](const platform::Bitmap& m, int x, int y) {
        return x >= 0 && y >= 0 && x < m.Width() && y < m.Height() &&
               m.Pixel(x, y) != platform::clWhite;
    };
    int32_t n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            if (!ink(a, x, y)) continue;
            bool near = false;
            // Looks through the 3 by 3 square around the pixel: ink at 10,10 is matched by ink at
            // 11,9 but not at 12,10. Colours are not compared. The result depends on the order of
            // the arguments, so the corpus test asks both ways.
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) near = ink(b, x + dx, y + dy);
            n += !near;
        }
    return n;
}

int32_t Ink(const platform::Bitmap& a) {
    int32_t n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != platform::clWhite;
    return n;
}

// Registers the DXF format before each test, so that a picture can be created from a file name's
// extension.
class ReplayCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterDxfImageFormat();
    }
    void TearDown() override { FreeEntityClassRegistry(); }
};

// Every drawing of the corpus: what the replay hands the exporter, drawn one pixel wide, lies
// where the renderer draws the model, and the renderer draws little the replay did not give.
TEST_F(ReplayCorpus, TheReplayGivesWhatTheRendererDraws) {
    const std::vector<std::filesystem::path> files = qeltest::CorpusDxfFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        // The name serves only to choose the class by its extension; the file itself is loaded
        // below. The graphic stays the owner, and loaded is a view of it.
        std::unique_ptr<platform::TGraphic> graphic =
            platform::TPicture::CreateGraphic("drawing.dxf");
        auto* loaded = dynamic_cast<TkwCADImage*>(graphic.get());
        ASSERT_NE(loaded, nullptr);
        // A file on which this helper returns false is passed over, and the loop goes on with the
        // next.
        if (!qeltest::LoadsOrIsRefused(file, [&] { loaded->LoadFromFile(file.string()); }))
            continue;
        loaded->SetCurrentLayout(loaded->GetLayout(0));
        loaded->GetExtents();
        TRecordingReplay replay(loaded);
        replay.SetXSize(400);
        TFRect box = loaded->Extents();
        const double larger = std::max(box.Right - box.Left, std::fabs(box.Top - box.Bottom));
        // Written this way round so that a NaN is turned away along with an empty drawing, before
        // the divisions below.
        if (!(larger > 0)) continue;
        // The longer side gets 400 pixels and the other its share: a box of 200 by 100 gives 400
        // by 200. At least one pixel keeps a bitmap possible for a flat drawing.
        const int32_t w = std::max(1, int32_t((box.Right - box.Left) * 400 / larger));
        const int32_t h = std::max(1, int32_t(std::fabs(box.Top - box.Bottom) * 400 / larger));
        platform::Bitmap replayed(w, h, platform::pf32bit), rendered(w, h, platform::pf32bit);
        replayed.Fill(platform::clWhite);
        rendered.Fill(platform::clWhite);
        replay.Target = &replayed.GetCanvas();
        replay.TargetHeight = h;
        platform::TMemoryStream stream;
        replay.SaveToStream(stream);
        TkwDrawSettings s = loaded->DrawSettings();
        // The renderer borrows the replay's settings so that both pictures show the same things,
        // and line weights are off to match the one pixel strokes. The drawing's own settings,
        // kept in s, are put back after the draw.
        loaded->SetDrawSettings(replay.DrawSettings());
        loaded->SetIsShowLineWeight(false);
        loaded->Draw(rendered.GetCanvas(), {0, 0, w, h});
        loaded->SetDrawSettings(s);
        const int32_t inkRendered = Ink(rendered), inkReplayed = Ink(replayed);
        EXPECT_GT(replay.Entities(), 0);
        // With no rendered ink there is nothing to compare against.
        if (inkRendered == 0) continue;
        EXPECT_GT(inkReplayed, 0);
        // A twentieth of the replayed ink may lie off the rendering, and a tenth of the rendered
        // ink may be absent from the replay. The division drops the rest: 1990 pixels allow 99 and
        // 199, and fewer than 20 replayed pixels allow none.
        EXPECT_LE(Unmatched(replayed, rendered), inkReplayed / 20) << inkReplayed;
        EXPECT_LE(Unmatched(rendered, replayed), inkRendered / 10) << inkRendered;
    }
}

}  // namespace
}  // namespace ravlin
