/*
 * Checks TkwCADImage, the view over a CAD drawing, with no real file parser behind it. FakeDrawing
 * answers the calls an image makes on its drawing from plain public fields, so a test sets a
 * field, calls the image and then compares the image's answers or the calls the fake has counted.
 * ImageFixture builds the pair, and its Load adds a layout and has the image measure it; tests
 * that skip Load see the image with no current layout. Extents, margins and fitting are checked
 * with hand-computed numbers, and time is fed in through a tick source so that progress throttling
 * is repeatable. The file tests write under the temp directory, named with the process id, and
 * remove what they wrote.
 */
#include "CAD/render/CADImage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/Tolerance.h"
#include "CAD/model/Entity.h"
#include "CAD/render/ViewTransform.h"
#include "platform/core/Exception.h"
#include "platform/graphics/Bitmap.h"

using namespace ravlin;

namespace {

// A drawing of the test's making: layouts with boxes and rotations, a header and a read that
// the test drives.
class FakeDrawing : public TkwImageDrawing {
public:
    // The state of one layout, defaulting to an empty box, no rotation and 2-D space. The empty
    // flag is independent of the box: a layout with an empty box still reports itself as not empty
    // until a test sets the flag.
    struct Layout {
        TkwOwned<> entity = MakeEntity<TkwDXFEntity>();
        TFRect box = EmptyFRect();
        TFMatrix rot;
        double rotZ = 0;
        TkwCADSpace space = cs2D;
        bool empty = false;
        TFRect paper = EmptyFRect();
    };

    TkwDXFEntity* AddLayout(const TFRect& box) {
        layouts.emplace_back();
        layouts.back().box = box;
        return layouts.back().entity.get();
    }
    // Finds a layout by the address of its entity. A pointer from another drawing throws, so an
    // image that mixes up its layouts fails the test instead of reading wrong data. The reference
    // lasts until the next AddLayout, which may move the vector's elements.
    Layout& Of(const TkwDXFEntity* e) {
        for (Layout& l : layouts)
            if (l.entity.get() == e) return l;
        throw std::logic_error("not a layout of this drawing");
    }
    // Reuses the search above; the cast is harmless because the search changes nothing and the
    // result goes out as const.
    const Layout& Of(const TkwDXFEntity* e) const { return const_cast<FakeDrawing*>(this)->Of(e); }

    TkwDXFConverter* Converter() const override { return nullptr; }
    int32_t LayoutsCount() const override { return static_cast<int32_t>(layouts.size()); }
    // An index out of range gives null, so ActiveLayout is null until the first layout is added,
    // even though active starts at 0.
    TkwDXFEntity* GetLayout(int32_t i) const override {
        return i >= 0 && i < LayoutsCount() ? layouts[i].entity.get() : nullptr;
    }
    TkwDXFEntity* ActiveLayout() const override { return GetLayout(active); }
    TkwDXFEntity* AddEmptyLayout() override { return AddLayout(EmptyFRect()); }
    TFRect LayoutBox(const TkwDXFEntity* l) const override { return Of(l).box; }
    void SetLayoutBox(TkwDXFEntity* l, const TFRect& b) override { Of(l).box = b; }
    bool LayoutIsEmpty(const TkwDXFEntity* l) const override { return Of(l).empty; }
    TkwCADSpace LayoutSpace(const TkwDXFEntity* l) const override { return Of(l).space; }
    TFMatrix RotMatrix(const TkwDXFEntity* l) const override { return Of(l).rot; }
    void SetRotMatrix(TkwDXFEntity* l, const TFMatrix& m) override { Of(l).rot = m; }
    double RotZAngle(const TkwDXFEntity* l) const override { return Of(l).rotZ; }
    TFRect PlotPaperArea(const TkwDXFEntity* l) const override { return Of(l).paper; }
    TFMatrix GetUCS(const TkwDXFEntity*) const override { return ucs; }
    // The run count lets tests tell a real recount from a call the image skipped. Wiping the box
    // of a layout flagged empty means a caller that wants to keep it has to put it back through
    // SetLayoutBox.
    void DoExtents() override {
        ++extentsRuns;
        // An empty layout loses its box on a recount, as the database's does.
        for (Layout& l : layouts)
            if (l.empty) l.box = EmptyFRect();
    }
    TFMatrix ViewTwistMatrix() const override { return twist; }
    int32_t Measurement() const override { return measurement; }
    bool IsCrossoverMatrix() const override { return true; }
    void StopLoading() override { ++stops; }
    // No bytes is reported as null, which is how the image learns that there is nothing to save.
    const platform::TCustomMemoryStream* Source() const override {
        return source.Bytes().empty() ? nullptr : &source;
    }
    void ReleaseSource() override {
        source.Clear();
        ++releases;
    }
    void SetFileName(std::string_view n) override { fileName = n; }
    void SetBaseFolder(const std::string& f) override { baseFolder = f; }
    int64_t Pos() const override { return pos; }
    int64_t Count() const override { return count; }
    // There is one slot, so a later hook replaces the earlier one. The tests call the stored
    // function themselves to play the part of a running read.
    void HookReadProgress(std::function<void(platform::TProgressStage)> r) override {
        report = std::move(r);
    }

    std::vector<Layout> layouts;
    int32_t active = 0;
    TFMatrix twist, ucs;
    int32_t measurement = 0;
    int extentsRuns = 0, stops = 0, releases = 0;
    platform::TMemoryStream source;
    std::string fileName, baseFolder;
    // Count starts at 1, so a position of 0 is a valid fraction of it before a test sets a size.
    int64_t pos = 0, count = 1;
    std::function<void(platform::TProgressStage)> report;
};

struct ImageFixture : ::testing::Test {
    // Must stay declared before image: members are initialised in declaration order, and image
    // takes this pointer in its initialiser.
    std::shared_ptr<FakeDrawing> drawing = std::make_shared<FakeDrawing>();
    TkwCADImage image{drawing};

    // A model layout with the box, made current the way a format image ends its load.
    TkwDXFEntity* Load(const TFRect& box) {
        // The layout's empty flag stays false, so the recount that GetExtents sets off does not
        // wipe the given box.
        TkwDXFEntity* l = drawing->AddLayout(box);
        image.GetExtents();
        return l;
    }
};

// The order is left, top, z, right, bottom, z. Drawing Y grows upward, so top (40) is greater than
// bottom (0), unlike in device rectangles.
const TFRect k100x40{0, 40, 0, 100, 0, 0};

}  // namespace

TEST_F(ImageFixture, AFreshImageIsOnePixelAndDrawsNothing) {
    EXPECT_EQ(image.Width(), 1);
    EXPECT_EQ(image.Height(), 1);
    EXPECT_FALSE(image.Empty());
    EXPECT_EQ(image.CurrentLayout(), nullptr);
    const TFMatrix before = image.DrawMatrix();
    // Device Y grows downward, so even the initial matrix flips Y.
    EXPECT_EQ(before.EY.Y, -1);
    platform::Bitmap b(10, 10);
    image.Draw(b.GetCanvas(), {0, 0, 10, 10});
    // With no current layout, Draw has to leave before it fits the drawing to the target; an
    // unchanged matrix shows that it did.
    EXPECT_EQ(image.DrawMatrix(), before);
}

TEST_F(ImageFixture, AnEmptyLayoutShowsTheUnitBoxTenPixelsAUnit) {
    Load(EmptyFRect());
    // The unit box is used exactly, without the margins a layout with content gets.
    EXPECT_EQ(image.Extents(), kUnitBox);
    EXPECT_EQ(image.Width(), 10);
    EXPECT_EQ(image.Height(), 10);
}

TEST_F(ImageFixture, LoadingShowsTheModelWithItsMargins) {
    TkwDXFEntity* model = Load(k100x40);
    EXPECT_EQ(image.CurrentLayout(), model);
    EXPECT_EQ(drawing->extentsRuns, 1);
    // The margin is an eighth of the side at each end: 100 / 8 = 12.5 in X and 40 / 8 = 5 in Y.
    // PureExtents, below, leaves it out.
    EXPECT_DOUBLE_EQ(image.XMin(), -12.5);
    EXPECT_DOUBLE_EQ(image.XMax(), 112.5);
    EXPECT_DOUBLE_EQ(image.YMin(), -5);
    EXPECT_DOUBLE_EQ(image.YMax(), 45);
    EXPECT_EQ(image.Extents(), (TFRect{-12.5, 45, 0, 112.5, -5, 0}));
    EXPECT_EQ(image.PureExtents(), k100x40);
    EXPECT_EQ(image.Center(), (TFPoint{50, 20, 0}));
    EXPECT_EQ(image.Offset(), image.Center());
    // 125 x 50 units at one pixel a unit: round(x + 0.5), ties to even.
    EXPECT_EQ(image.Width(), 126);
    // 50 + 0.5 = 50.5 goes down to the even 50, while 125.5 above goes up to the even 126.
    EXPECT_EQ(image.Height(), 50);
    image.SetIsWithoutBorder(true);
    EXPECT_EQ(image.Extents(), k100x40);
}

TEST_F(ImageFixture, HugeDrawingsKeepTheGraphicWithinItsLimit) {
    image.SetIsWithoutBorder(true);
    Load({0, 50000, 0, 100000, 0, 0});
    // The longer side sets the zoom: 100000 units are brought down to 32767 pixels.
    EXPECT_DOUBLE_EQ(image.Zoom(), 32767.0 / 100000);
    // 32767 + 0.5 lies on a rounding tie, so a tiny error in the product decides between 32767 and
    // 32768; both are accepted.
    EXPECT_LE(image.Width(), 32768);
    EXPECT_GE(image.Width(), 32767);
    // 50000 * 0.32767 = 16383.5, and the added half makes it exactly 16384.
    EXPECT_EQ(image.Height(), 16384);
}

TEST_F(ImageFixture, BackgroundGivesAContrastingGreyAndSignalsOnlyChanges) {
    int changes = 0;
    image.OnChange = [&](platform::TGraphic*) { ++changes; };
    EXPECT_EQ(image.ChangeBackgroundColor(), 0xB2B2B2u);  // white background: 178
    image.SetBackgroundColor(0);
    EXPECT_EQ(image.ChangeBackgroundColor(), 0xFFFFFFu);
    image.SetBackgroundColor(0xFFFFFF);
    EXPECT_EQ(image.ChangeBackgroundColor(), 0xB2B2B2u);
    image.SetBackgroundColor(0xFFFFFF);
    // White to black and black to white count; setting white a second time does not.
    EXPECT_EQ(changes, 2);
}

TEST_F(ImageFixture, StretchOffFitsTheDrawingWithItsAspectKept) {
    image.SetIsWithoutBorder(true);
    Load({0, 10, 0, 10, 0, 0});
    image.SetStretch(false);
    platform::Bitmap b(200, 100);
    image.Draw(b.GetCanvas(), {0, 0, 200, 100});
    const TFPoint s = image.GetScale();
    // The sides would allow 200 / 10 = 20 and 100 / 10 = 10 pixels a unit; the smaller is used for
    // both. The drawing is then 100 pixels wide and centred, with 50 pixels free on the left,
    // which is why X = 0 lands on 50 below.
    EXPECT_DOUBLE_EQ(s.X, 10);
    EXPECT_DOUBLE_EQ(s.Y, 10);
    EXPECT_EQ(image.GetPoint({5, 5, 0}), (TPoint{100, 50}));
    EXPECT_EQ(image.GetPoint({0, 10, 0}), (TPoint{50, 0}));
    // Stretched, each side fills its own direction.
    image.SetStretch(true);
    image.FitToRect(0, 0, 200, 100);
    EXPECT_EQ(image.GetPoint({0, 10, 0}), (TPoint{0, 0}));
    EXPECT_EQ(image.GetPoint({10, 0, 0}), (TPoint{200, 100}));
}

TEST_F(ImageFixture, DeviceCoordinatesFarOutsideAreClamped) {
    Load(k100x40);
    image.FitToRect(0, 0, 100, 100);
    const TPoint p = image.GetPoint({1e300, -1e300, 0});
    // Both coordinates reach the upper limit of a 32-bit integer: X is far to the right, and the Y
    // flip turns the large negative Y into a large positive one.
    EXPECT_EQ(p.X, 2147483647);
    EXPECT_EQ(p.Y, 2147483647);
    // With this precision set, device coordinates are counted in steps of 0.5, so a device X of 18
    // comes out as 36.
    image.SetPrecision(0.5, true);
    const TFPoint q = TransformFPoint({10, 10, 0}, image.DrawMatrix());
    EXPECT_EQ(image.GetPoint({10, 10, 0}),
              (TPoint{int32_t(std::nearbyint(q.X / 0.5)), int32_t(std::nearbyint(q.Y / 0.5))}));
}

TEST_F(ImageFixture, MatrixChangesAreAnnouncedOnlyWithoutCustomDraw) {
    int matrixEvents = 0;
    image.OnMatrixChanged = [&](TkwCADImage*) { ++matrixEvents; };
    image.SetDrawMatrix(ScaleMatrix(2, 2, 2));
    // Custom draw is on by default, so this first change is silent.
    EXPECT_EQ(matrixEvents, 0);
    image.SetCustomDraw(false);
    image.ScaleDrawMatrix(1, 3, 1);
    image.TranslateDrawMatrix(5, 0, 0);
    EXPECT_EQ(matrixEvents, 2);
    // The changes build on the matrix already set: 2 * 3 = 6 in Y. The shift of 5 comes after the
    // scaling and is not multiplied.
    EXPECT_EQ(image.DrawMatrix().EY.Y, 6);
    EXPECT_EQ(image.DrawMatrix().E0.X, 5);
    // Unequal scales (2 in X, 6 in Y) do not count as distortion; a turn off the axes does, as the
    // 30 degrees below show.
    EXPECT_FALSE(image.DrawMatrixHasDistortion());
    image.SetDrawMatrix(AxisRotationDeg(axisZ, 30));
    EXPECT_TRUE(image.DrawMatrixHasDistortion());
}

TEST_F(ImageFixture, TurnsOffTheQuarterMarkTheRotationAsBad) {
    TkwDXFEntity* model = Load(k100x40);
    // 450 degrees is a full turn plus 90, so the stored matrix and the reported angle must both
    // come out as 90.
    image.Rotate(axisZ, 450);
    EXPECT_FALSE(image.BadRotation());
    EXPECT_EQ(drawing->Of(model).rot, AxisRotationDeg(axisZ, 90));
    EXPECT_DOUBLE_EQ(image.ZRotate(), 90);
    // The extents follow the turn: 40 wide now.
    EXPECT_DOUBLE_EQ(image.PureExtents().Right - image.PureExtents().Left, 40);
    EXPECT_TRUE(image.IsDrawingRotated());
    image.Rotate(axisZ, 30);
    EXPECT_TRUE(image.BadRotation());
    image.Rotate(axisZ, 240);  // back on a quarter: still marked until the default view
    EXPECT_TRUE(image.BadRotation());
    image.RotToView(vdDefault);
    EXPECT_FALSE(image.BadRotation());
    EXPECT_FALSE(image.IsDrawingRotated());
}

TEST_F(ImageFixture, StandardViewsStartFromTheIdentityAndAnnounceOneTurn) {
    TkwDXFEntity* model = Load(k100x40);
    // Gives the drawing a rotation the standard view has to discard: were the view added to it,
    // the matrix compared below would differ.
    image.Rotate(axisZ, 90);
    int before = 0, after = 0;
    image.OnBeforeRotate = [&](TkwCADImage*) { ++before; };
    image.OnAfterRotate = [&](TkwCADImage*) { ++after; };
    image.RotToView(vdSWIsometric);
    // The view is made of two axis turns, yet listeners hear of one rotation.
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    TFMatrix want =
        FMatMul(AxisRotationDeg(axisZ, 45), AxisRotationDeg(axisX, -54.735610317245345688));
    EXPECT_EQ(drawing->Of(model).rot, want);
    EXPECT_TRUE(image.BadRotation());
    // One recount belongs to Load, so the quarter turn and the view change together add just one
    // more.
    EXPECT_EQ(drawing->extentsRuns, 2);
}

TEST_F(ImageFixture, TheDefaultViewIsTheDrawingsOwnTwist) {
    TkwDXFEntity* model = Load(k100x40);
    drawing->twist = AxisRotationDeg(axisZ, 30);
    drawing->Of(model).rotZ = 30;
    image.RotToView(vdDefault);
    EXPECT_EQ(drawing->Of(model).rot, drawing->twist);
    // ZRotate starts from the layout's own angle with its sign reversed. Later turns add to that:
    // -30 + 90 = 60.
    EXPECT_EQ(image.ZRotate(), -30);
    image.Rotate(axisZ, 90);
    EXPECT_EQ(image.ZRotate(), 60);
    image.RotToView(vdTop);
    // The top view is the plain identity and leaves the saved twist out, while the angle still
    // goes back to -30.
    EXPECT_EQ(drawing->Of(model).rot, TFMatrix{});
    EXPECT_EQ(image.ZRotate(), -30);
    // A view record with angles turns to the default 3-D view.
    bool flat = false;
    image.CheckViewRotation(0, 0, flat);
    EXPECT_TRUE(flat);
    image.CheckViewRotation(0, 45, flat);
    EXPECT_FALSE(flat);
    EXPECT_NE(drawing->Of(model).rot, TFMatrix{});
    // Reading ends by turning the active layout to the saved twist.
    image.ApplyViewTwist();
    EXPECT_EQ(drawing->Of(model).rot, drawing->twist);
}

TEST_F(ImageFixture, ProgressIsThrottledToOneReportPerBucket) {
    uint64_t now = 5000;
    // The image reads time through this function, so the test decides when a bucket ends. The
    // lambda captures now by reference, so later changes to it are seen.
    image.SetTickSource([&] { return now; });
    std::vector<std::pair<platform::TProgressStage, int>> events;
    image.OnProgress = [&](platform::TGraphic*, platform::TProgressStage s, uint8_t p, bool,
                           const platform::TRect&,
                           const std::string&) { events.emplace_back(s, p); };
    image.DoProgressPercent(platform::psStarting, 0, 10);
    // Dropped too: it falls at the same tick as the starting report, which has used up the bucket.
    image.DoProgressPercent(platform::psRunning, 1, 10);
    image.DoProgressPercent(platform::psRunning, 2, 10);  // same bucket: dropped
    now += 256;
    // 2 of 3 is 66.67 percent, reported as 67.
    image.DoProgressPercent(platform::psRunning, 2, 3);
    // The clock has not moved since the last report, so this shows that an ending gets through the
    // throttle.
    image.DoProgressPercent(platform::psEnding, 10, 10);
    using P = std::pair<platform::TProgressStage, int>;
    EXPECT_EQ(events, (std::vector<P>{{platform::psStarting, 0},
                                      {platform::psRunning, 67},
                                      {platform::psEnding, 100}}));
    events.clear();
    image.SetIsProcessMessages(false);
    // Moves well past the bucket, so the silence that follows comes from the switch and not from
    // the throttle.
    now += 1024;
    image.DoProgressPercent(platform::psStarting, 0, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(ImageFixture, ReadsReportTheirPositionAndThenLoadingEntities) {
    uint64_t now = 0;
    image.SetTickSource([&] { return now; });
    std::vector<std::string> texts;
    std::vector<int> percents;
    // The image hooks itself to the drawing when it is constructed; without that the calls below
    // would hit an empty function, which throws.
    ASSERT_TRUE(drawing->report);
    // This start must not count as the first one either: the next start still has to carry an
    // empty text.
    drawing->report(platform::psStarting);  // no handler yet: nothing at all
    image.OnProgress = [&](platform::TGraphic*, platform::TProgressStage, uint8_t p, bool,
                           const platform::TRect&, const std::string& msg) {
        percents.push_back(p);
        texts.push_back(msg);
    };
    drawing->count = 400;
    drawing->report(platform::psStarting);
    drawing->pos = 100;
    // Moves the clock so that the running report is not throttled; 100 of 400 gives 25 percent.
    now = 300;
    drawing->report(platform::psRunning);
    drawing->pos = 400;
    drawing->report(platform::psEnding);
    // A start after an ending marks the next phase, which carries the text. The position is still
    // 400 of 400, hence the second 100 in the list.
    drawing->report(platform::psStarting);
    EXPECT_EQ(percents, (std::vector<int>{0, 25, 100, 100}));
    EXPECT_EQ(texts, (std::vector<std::string>{"", "", "", "Loading entities..."}));
}

TEST_F(ImageFixture, LoadingAFileLeavesTheCurrentDirectoryAlone) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("qel-cadimage-load-" + std::to_string(::getpid()));
    fs::create_directories(dir / "sub");
    const fs::path file = dir / "sub" / "plan.dwg";
    // The temporary stream is destroyed at the end of the statement, so the bytes are on disk
    // before the load opens the file.
    std::ofstream(file) << "bytes";
    const fs::path cwd = fs::current_path();

    image.LoadFromFile(file.string());
    EXPECT_EQ(fs::current_path(), cwd);
    EXPECT_EQ(image.FileName(), file.string());
    // The image keeps the full path, while the drawing gets the bare name and the folder
    // separately.
    EXPECT_EQ(drawing->fileName, "plan.dwg");
    EXPECT_EQ(drawing->baseFolder, (dir / "sub").string());

    // A relative name is resolved against the current directory, which stays as it was.
    fs::current_path(dir);
    image.LoadFromFile("sub/plan.dwg");
    EXPECT_EQ(fs::current_path(), dir);
    EXPECT_EQ(drawing->baseFolder, (dir / "sub").string());
    // Must come before the directory is removed, or the process would be left standing in a
    // deleted one.
    fs::current_path(cwd);

    EXPECT_THROW(image.LoadFromFile((dir / "missing.dwg").string()), platform::Exception);
    EXPECT_EQ(fs::current_path(), cwd);
    fs::remove_all(dir);
}

TEST_F(ImageFixture, AFailedReadDropsTheSourceAndPassesTheError) {
    namespace fs = std::filesystem;
    // Fails at the point where the contents are read, after the file itself has been opened, so
    // the cleanup path of LoadFromFile runs.
    struct FailingImage : TkwCADImage {
        using TkwCADImage::TkwCADImage;
        void LoadFromStream(platform::TStream&) override { throw platform::Exception("bad"); }
    };
    auto d = std::make_shared<FakeDrawing>();
    d->source.WriteString("kept");
    FailingImage failing(d);
    const fs::path file =
        fs::temp_directory_path() / ("qel-cadimage-bad.dxf-" + std::to_string(::getpid()));
    std::ofstream(file) << "x";
    const fs::path cwd = fs::current_path();
    EXPECT_THROW(failing.LoadFromFile(file.string()), platform::Exception);
    // The source is released once, although the exception still reaches the caller.
    EXPECT_EQ(d->releases, 1);
    EXPECT_EQ(fs::current_path(), cwd);
    fs::remove(file);
}

TEST_F(ImageFixture, SavingWritesTheBytesThatWereRead) {
    platform::TMemoryStream out;
    image.SaveToStream(out);
    // With no source kept, saving succeeds and writes nothing.
    EXPECT_EQ(out.Size(), 0);
    drawing->source.WriteString("AC1015...");
    image.SaveToStream(out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Memory()), out.Size()), "AC1015...");
}

TEST_F(ImageFixture, AssignSharesTheDrawingAndCopiesTheView) {
    Load(k100x40);
    image.SetBackgroundColor(0);
    image.SetDrawMode(dmGray);
    const TFRect clip{1, 2, 0, 3, 4, 0};
    image.SetClippingRect(&clip);
    image.SetBorderSize(0.5);
    std::weak_ptr<FakeDrawing> alive = drawing;
    // The copy starts with a drawing of its own, so the pointer comparison below proves that
    // Assign replaced it.
    auto copy = std::make_unique<TkwCADImage>(std::make_shared<FakeDrawing>());
    copy->Assign(&image);
    EXPECT_EQ(&copy->Drawing(), drawing.get());
    EXPECT_EQ(copy->CurrentLayout(), image.CurrentLayout());
    EXPECT_EQ(copy->Extents(), image.Extents());
    EXPECT_EQ(copy->ChangeBackgroundColor(), 0xFFFFFFu);
    EXPECT_EQ(copy->DrawMode(), dmGray);
    ASSERT_NE(copy->ClippingRect(), nullptr);
    EXPECT_EQ(*copy->ClippingRect(), clip);
    EXPECT_EQ(copy->Width(), image.Width());
    // The drawing lives as long as either image does.
    drawing.reset();
    { TkwCADImage gone(std::make_shared<FakeDrawing>()); }
    // The fixture has let go of its pointer, so what keeps the drawing alive is the share held by
    // the images.
    EXPECT_FALSE(alive.expired());
    platform::TMemoryStream other;
    struct NotADrawing : platform::TGraphic {
        void Draw(platform::Canvas&, const platform::TRect&) override {}
        void LoadFromStream(platform::TStream&) override {}
        void SaveToStream(platform::TStream&) override {}
        bool GetEmpty() const override { return true; }
        int32_t GetWidth() const override { return 0; }
        int32_t GetHeight() const override { return 0; }
    } plain;
    // A graphic that is not a CAD image has no drawing to share, so Assign refuses it with an
    // exception.
    EXPECT_THROW(copy->Assign(&plain), platform::Exception);
}

TEST_F(ImageFixture, ADestroyedCopyLeavesTheReadReportsWithTheOriginal) {
    int events = 0;
    image.OnProgress = [&](platform::TGraphic*, platform::TProgressStage, uint8_t, bool,
                           const platform::TRect&, const std::string&) { ++events; };
    {
        TkwCADImage copy(std::make_shared<FakeDrawing>());
        // Both images now share one drawing, and that drawing has a single report slot. When the
        // copy goes, the slot must still lead to the original and not to a destroyed image.
        copy.Assign(&image);
    }
    drawing->report(platform::psStarting);
    EXPECT_EQ(events, 1);
}

TEST_F(ImageFixture, ClippingModesAndTheBoxFromDrawingCoordinates) {
    image.SetIsWithoutBorder(true);
    Load(k100x40);
    EXPECT_EQ(image.Clipping().ClipMode, 0);
    // The right half, counted from the extents' top-left corner.
    image.SetClipping({2, TFRect{50, 40, 0, 100, 0, 0}});
    ASSERT_NE(image.ClippingRect(), nullptr);
    // The stored box is measured from the top-left corner with Y downward: X is 50 - 0 and 100 -
    // 0, Y is 40 - 40 = 0 and 40 - 0 = 40. The mode then reads back as 1 although 2 was given,
    // because 2 tells how the box was expressed.
    EXPECT_EQ(*image.ClippingRect(), (TFRect{50, 0, 0, 100, 40, 0}));
    EXPECT_EQ(image.Clipping().ClipMode, 1);
    EXPECT_DOUBLE_EQ(image.AbsWidth(), 50);
    EXPECT_DOUBLE_EQ(image.AbsHeight(), 40);
    // Fitted to a 100-pixel target, the whole drawing spans twice that, shifted left.
    EXPECT_EQ(image.ClippedDrawRect({0, 0, 100, 80}), (TRect{-100, 0, 100, 80}));
    // An unknown mode switches clipping off, and the target rectangle then comes back unchanged.
    image.SetClipping({7, TFRect{}});
    EXPECT_EQ(image.ClippingRect(), nullptr);
    EXPECT_EQ(image.ClippedDrawRect({0, 0, 100, 80}), (TRect{0, 0, 100, 80}));
}

TEST_F(ImageFixture, DrawingBoxReplacesTheLayoutBox) {
    Load(k100x40);
    image.SetIsWithoutBorder(true);
    image.SetDrawingBox({10, 20, 0, 30, 10, 0});
    EXPECT_EQ(image.Extents(), (TFRect{10, 20, 0, 30, 10, 0}));
    // An empty box removes the override, and the layout's own box shows again.
    image.SetDrawingBox(EmptyFRect());
    EXPECT_EQ(image.Extents(), k100x40);
}

TEST_F(ImageFixture, ABadDrawingBoxWithoutLayoutsMakesOne) {
    // Load has not run, so there is no layout to fall back on; the image asks the drawing for an
    // empty one and makes it current.
    image.SetDrawingBox(EmptyFRect());
    EXPECT_EQ(drawing->LayoutsCount(), 1);
    EXPECT_EQ(image.CurrentLayout(), drawing->GetLayout(0));
    EXPECT_EQ(image.Extents(), TFRect{});
    EXPECT_EQ(image.Width(), 1);
}

TEST_F(ImageFixture, AHostMayGiveTheBoxOfAnEmptyDrawing) {
    // Has to be set before Load, since the box is asked for while the extents are taken. Returning
    // true accepts the box, which is then used without margins.
    image.OnGetBox = [](TkwCADImage*, TFRect& box) {
        box = {0, 5, 0, 20, -5, 0};
        return true;
    };
    Load(EmptyFRect());
    EXPECT_EQ(image.Extents(), (TFRect{0, 5, 0, 20, -5, 0}));
    EXPECT_EQ(image.Center(), (TFPoint{10, 0, 0}));
}

TEST_F(ImageFixture, HidingDimensionsRecountsButKeepsAnEmptyLayoutsBox) {
    TkwDXFEntity* model = Load(k100x40);
    // Set after Load on purpose: flagged earlier, the layout would lose its box in Load's own
    // recount.
    drawing->Of(model).empty = true;
    image.SetDimensionsVisible(false);
    EXPECT_EQ(drawing->extentsRuns, 2);
    // The fake wiped this box during the recount, so the image must have saved it and written it
    // back.
    EXPECT_EQ(drawing->Of(model).box, k100x40);
    // The value is unchanged, so no further recount is made.
    image.SetDimensionsVisible(false);
    EXPECT_EQ(drawing->extentsRuns, 2);
}

TEST_F(ImageFixture, DevicePositionsBackToDrawingPoints) {
    Load(k100x40);
    TFPoint ucs;
    drawing->ucs = MakeTranslationMatrixXYZ(-100, 0, 0);
    // The arguments are fractions of the extents, margins included, counted from the bottom-left
    // corner: (0, 0) gives (-12.5, -5). The third argument receives the same point in the UCS,
    // here -12.5 - 100 = -112.5.
    const TFPoint p = image.GetCADCoords(0, 0, ucs);
    EXPECT_DOUBLE_EQ(p.X, -12.5);
    EXPECT_DOUBLE_EQ(p.Y, -5);
    EXPECT_DOUBLE_EQ(ucs.X, -112.5);
    const TFPoint c = image.GetCADCoords(0.5, 0.5);
    EXPECT_DOUBLE_EQ(c.X, 50);
    EXPECT_DOUBLE_EQ(c.Y, 20);
    // A UCS turned a quarter about Z with its origin at (10, 0): its X axis is world Y.
    drawing->ucs = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 10, 0}};
    image.GetCADCoords(0.5, 0.5, ucs);
    // The point is (50, 20). Each matrix row is multiplied with it and the origin row added: X = 1
    // * 20 + 0 = 20, Y = -1 * 50 + 10 = -40.
    EXPECT_DOUBLE_EQ(ucs.X, 20);
    EXPECT_DOUBLE_EQ(ucs.Y, -40);
}

TEST_F(ImageFixture, TheCurrentViewOfATurnedModel) {
    TkwDXFEntity* model = Load(k100x40);
    drawing->Of(model).rot = AxisRotationDeg(axisZ, 90);
    const TkwCurrentView v = image.CurrentView();
    // The turned box is 40 by 100, without the margins, which would make it 50 by 125.
    EXPECT_DOUBLE_EQ(v.Width, 40);
    EXPECT_DOUBLE_EQ(v.Height, 100);
    // The centre stays in unrotated drawing coordinates; turned with the model it would be (-20,
    // 50).
    EXPECT_NEAR(v.Center.X, 50, 1e-9);
    EXPECT_NEAR(v.Center.Y, 20, 1e-9);
    EXPECT_EQ(v.Direction, (TFPoint{0, 0, 1}));
    EXPECT_DOUBLE_EQ(v.Twist, 90);
    EXPECT_DOUBLE_EQ(v.AspectRatio(), 0.4);
}

TEST_F(ImageFixture, UnitsComeFromTheHeader) {
    EXPECT_EQ(image.Measurement().DistanceUnits, duInch);
    drawing->measurement = 1;
    // Measurement follows the header each time, while GetMillimetres keeps its first answer until
    // SetMillimetres replaces it.
    EXPECT_EQ(image.Measurement().DistanceUnits, duMM);
    EXPECT_TRUE(image.GetMillimetres());
    drawing->measurement = 0;
    EXPECT_TRUE(image.GetMillimetres());  // read once
    image.SetMillimetres(false);
    EXPECT_FALSE(image.GetMillimetres());
    image.StopLoading();
    EXPECT_EQ(drawing->stops, 1);
}

TEST_F(ImageFixture, ExtentsBeyondTheNumberRangeStayHarmless) {
    // Right minus left is 2e308, beyond the largest double, so a plain subtraction gives infinity.
    // The sizes must still be at least one pixel.
    Load({-1e308, 1e308, 0, 1e308, -1e308, 0});
    EXPECT_GE(image.Width(), 1);
    EXPECT_GE(image.Height(), 1);
    image.FitToRect(0, 0, 100, 100);
    image.SetClippingRectExt({0, 1, 0, 1, 0, 0});
    const TkwCurrentView v = image.CurrentView();
    EXPECT_NE(v.Width, 0);
    // The last two calls have no expected value; it is enough that they return.
    image.GetCADCoords(0.5, 0.5);
    image.GetPoint({1, 1, 0});
}
