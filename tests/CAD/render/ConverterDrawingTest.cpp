/*
 * Checks how images, the drawing they show and its database work together. An image makes its own
 * database or shares one by reference count, and passes the database's read events on to the host.
 * Loading a file records its name, folder and source bytes, which saving writes out again. The
 * later tests add layouts by hand and follow their box, rotation and page setup into the image's
 * extents and the viewport record made from the current view.
 */
#include "CAD/render/ConverterDrawing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CAD/base/ShxFontList.h"
#include "CAD/base/StringList.h"
#include "CAD/model/Entity.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/PlotSettings.h"
#include "CAD/model/VPortRecord.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/FormatImageBases.h"
#include "CAD/render/ViewTransform.h"
#include "platform/core/Exception.h"

using namespace ravlin;

namespace {

// Keeps the bytes it is given as the drawing's source, then fails when asked to.
class SourceKeepingImage : public TkwImageWithHandles {
public:
    bool fail = false;
    void LoadFromStream(platform::TStream& Stream) override {
        // Kept before the failure is raised, so a failed load has bytes that must be dropped
        // again.
        Converter()->SetSourceStream(Stream);
        if (fail) throw platform::Exception("damaged");
        GetExtents();
    }
};

std::string Bytes(platform::TMemoryStream& s) {
    // The size is passed along, so zero bytes in the stream do not cut the string short.
    return {reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size())};
}

}  // namespace

TEST(ConverterDrawing, AnImageMakesItsOwnDatabase) {
    TkwCADImage image;
    ASSERT_NE(image.Converter(), nullptr);
    EXPECT_EQ(image.Converter()->RefCount(), 1);
    image.GetExtents();
    // A database without entities still gets a usable box instead of an empty one.
    EXPECT_EQ(image.Extents(), kUnitBox);
    EXPECT_EQ(image.Width(), 10);
    image.Converter()->HeadVarStructPtr()->Measurement = true;
    EXPECT_EQ(image.Measurement().DistanceUnits, duMM);
}

TEST(ConverterDrawing, ImagesShareOneDatabase) {
    auto first = std::make_unique<TkwImageWithHandles>();
    TkwDXFConverter* db = first->Converter();
    TkwVectorImage second;
    second.Assign(first.get());
    EXPECT_EQ(second.Converter(), db);
    // Two images held the database; with the first gone the count must fall to 1, not 0.
    first.reset();
    // Still alive: the copy holds it.
    EXPECT_EQ(second.Converter()->RefCount(), 1);
}

TEST(ConverterDrawing, ReadEventsOfTheDatabaseReachTheHost) {
    TkwCADImage image;
    std::vector<platform::TProgressStage> stages;
    image.OnProgress = [&](platform::TGraphic*, platform::TProgressStage s, uint8_t, bool,
                           const platform::TRect&, const std::string&) { stages.push_back(s); };
    TkwDXFConverter* db = image.Converter();
    // The events are fired by hand, so no file is needed to see them arrive as progress stages.
    db->OnBeforeRead(db);
    db->OnAfterRead(db);
    EXPECT_EQ(stages, (std::vector{platform::psStarting, platform::psEnding}));
}

TEST(ConverterDrawing, LoadKeepsTheBytesAndTheFolderButNotTheCurrentDirectory) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path dir =
        fs::temp_directory_path() / ("qel-converter-drawing-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "site.dxf";
    // The stream is a temporary and closes at the end of this statement, so the bytes are on disk
    // before the load.
    std::ofstream(file, std::ios::binary) << "0\nEOF\n";
    const fs::path cwd = fs::current_path();

    SourceKeepingImage image;
    image.LoadFromFile(file.string());
    EXPECT_EQ(fs::current_path(), cwd);
    EXPECT_EQ(image.Converter()->FileName(), "site.dxf");
    platform::TMemoryStream saved;
    image.SaveToStream(saved);
    EXPECT_EQ(Bytes(saved), "0\nEOF\n");

    image.fail = true;
    EXPECT_THROW(image.LoadFromFile(file.string()), platform::Exception);
    // The source of the earlier, successful load must not survive either.
    EXPECT_EQ(image.Converter()->Source(), nullptr);
    EXPECT_EQ(fs::current_path(), cwd);
    fs::remove_all(dir);
}

TEST(ConverterDrawing, TheBaseFolderIsTheFilesFolder) {
    namespace fs = std::filesystem;
    const fs::path file =
        fs::temp_directory_path() / ("qel-converter-base.dxf-" + std::to_string(::getpid()));
    std::ofstream(file) << "x";
    auto drawing = MakeConverterDrawing();
    TkwCADImage image(drawing);
    image.LoadFromFile(file.string());
    // Made absolute and normalized, so that it compares equal as plain text.
    const std::string folder = fs::absolute(file).lexically_normal().parent_path().string();
    EXPECT_EQ(drawing->BaseFolder(), folder);
    // The resolver of external references and the font list look there first, once.
    image.LoadFromFile(file.string());
    TkwDXFConverter* db = image.Converter();
    ASSERT_EQ(db->XRefSearchPaths().Count(), 1);
    EXPECT_EQ(db->XRefSearchPaths().Strings(0), folder);
    ASSERT_NE(db->SHXFonts(), nullptr);
    EXPECT_EQ(db->SHXFonts()->SearchPath().Strings(0), folder);
    // The font list may have folders of its own after the first, so the count is not fixed; what
    // matters is that the second load did not put the same folder in again.
    EXPECT_TRUE(db->SHXFonts()->SearchPath().Count() < 2 ||
                db->SHXFonts()->SearchPath().Strings(1) != folder);
    fs::remove(file);
}

TEST(ConverterDrawing, TheModelHasTheDrawingsUCSAndPaperLayoutsTheWorld) {
    auto drawing = MakeConverterDrawing();
    TkwDXFConverter* db = drawing->Converter();
    for (int i = 0; i < 2; ++i) {
        TkwOwned<> layout = MakeEntity<TkwDXFEntity>();
        ASSERT_GE(db->AddLayout(layout.get()), 0);
        // Let go only after AddLayout has answered an index; if the assertion fails, the owner
        // still frees the layout.
        layout.release();
    }
    TkwHeadVarStruct& h = *db->HeadVarStructPtr();
    h.UCSORG = {10, 0, 0};
    h.UCSXDir = {0, 1, 0};
    h.UCSYDir = {-1, 0, 0};
    const TFMatrix model = drawing->GetUCS(drawing->GetLayout(0));
    // The first three rows are the X axis, the Y axis and their cross product (0, 0, 1). The last
    // is not the plain origin (10, 0, 0) but that origin multiplied by the axis rows: 10 times (0,
    // 1, 0) is (0, 10, 0).
    EXPECT_EQ(model, (TFMatrix{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 10, 0}}));
    EXPECT_EQ(drawing->GetUCS(drawing->GetLayout(1)), TFMatrix{});
    EXPECT_EQ(drawing->ActiveLayout(), drawing->GetLayout(0));
    db->DefaultLayoutIndex = 1;
    EXPECT_EQ(drawing->ActiveLayout(), drawing->GetLayout(1));
}

TEST(ConverterDrawing, LayoutsCarryTheViewState) {
    TkwCADImage image;
    TkwDXFConverter* db = image.Converter();
    TkwOwned<TkwDXFLayout> owned = MakeEntity<TkwDXFLayout>();
    TkwDXFLayout* layout = owned.get();
    ASSERT_GE(db->AddLayout(layout), 0);
    owned.release();
    layout->SetBox({0, 40, 0, 100, 0, 0});
    image.SetCurrentLayout(layout);
    // The box begins at 0, so the view has a border of 12.5 around it, an eighth of the height
    // 100.
    EXPECT_DOUBLE_EQ(image.XMin(), -12.5);

    image.Rotate(axisZ, 90);
    EXPECT_EQ(layout->RotMatrix(), AxisRotationDeg(axisZ, 90));
    // A quarter turn would make the drawing 100 wide; the pure extents keep the unturned width of
    // 40.
    EXPECT_DOUBLE_EQ(image.PureExtents().Right - image.PureExtents().Left, 40);
    // The layout's own angle is separate from the view matrix. Going to the top view clears the
    // matrix, and the 90 degrees come out of ZRotate with the opposite sign.
    layout->SetRotZAngle(90);
    image.RotToView(vdTop);
    EXPECT_EQ(layout->RotMatrix(), TFMatrix{});
    EXPECT_EQ(image.ZRotate(), -90);

    // Hiding dimensions recounts the extents; the layout without entities keeps its box and
    // is shown with it.
    layout->SetBox({0, 40, 0, 100, 0, 0});
    image.SetDimensionsVisible(false);
    EXPECT_EQ(layout->Box(), (TFRect{0, 40, 0, 100, 0, 0}));
    EXPECT_DOUBLE_EQ(image.XMin(), -12.5);

    // With plot settings shown, the paper is what is drawn.
    image.SetUsePlotSetting(true);
    const TFRect paper = layout->PlotSettings()->PlotPaperArea();
    const TFRect drawn = image.GetDrawingExtents();
    EXPECT_EQ(drawn.Left, paper.Left);
    // Top and bottom change places between the paper area and the drawing extents.
    EXPECT_EQ(drawn.Top, paper.Bottom);
    EXPECT_EQ(drawn.Bottom, paper.Top);
}

TEST(ConverterDrawing, TheActiveViewportRecordOfTheCurrentView) {
    TkwCADImage image;
    TkwOwned<TkwDXFLayout> owned = MakeEntity<TkwDXFLayout>();
    TkwDXFLayout* model = owned.get();
    ASSERT_GE(image.Converter()->AddLayout(model), 0);
    owned.release();
    model->SetBox({0, 40, 0, 100, 0, 0});
    model->SetRotMatrix(AxisRotationDeg(axisZ, 90));
    image.SetCurrentLayout(model);
    const TkwOwned<TkwDXFVport> vp = image.MakeActiveVPort(0x2A);
    EXPECT_EQ(vp->Name(), "*ACTIVE");
    EXPECT_EQ(vp->Handle(), 0x2Au);
    // Height and aspect ratio come from the unturned box, 40 wide and 100 high: 40 / 100 is 0.4.
    // The centre follows the turn, so the box's (20, 50) becomes (50, 20).
    EXPECT_DOUBLE_EQ(vp->ViewHeight(), 100);
    EXPECT_DOUBLE_EQ(vp->ViewAspectRatio(), 0.4);
    EXPECT_NEAR(vp->ViewCenterPoint().X, 50, 1e-9);
    EXPECT_NEAR(vp->ViewCenterPoint().Y, 20, 1e-9);
    EXPECT_EQ(vp->ViewDirection(), (TFPoint{0, 0, 1}));
    EXPECT_DOUBLE_EQ(vp->ViewTwistAngle(), 90);
    EXPECT_EQ(vp->CircleZoomPercent(), 100);
    EXPECT_EQ(vp->UCSOrigin(), (TFPoint{0, 0, 0}));
}

TEST(ConverterDrawing, VectorImagesSetUpPagesFromTheLayoutBoxes) {
    TkwVectorImage image;
    TkwDXFLayout* layouts[2];
    // Taken by reference to a pointer, so that the array is filled. The pointers stay usable after
    // the release because the database holds the layouts.
    for (TkwDXFLayout*& l : layouts) {
        TkwOwned<TkwDXFLayout> owned = MakeEntity<TkwDXFLayout>();
        l = owned.get();
        ASSERT_GE(image.Converter()->AddLayout(l), 0);
        owned.release();
        l->SetBox({0, 200, 0, 300, 0, 0});
    }
    // The second already has a paper: with ALeft it keeps its page setup.
    layouts[1]->PlotSettings()->DataPtr()->PlotPaperSize = {7, 9};
    const TkwPlotSettingsData before = layouts[1]->PlotSettings()->Data();
    image.SetDefaultPlotSettings(true, false);
    EXPECT_NE(layouts[0]->PlotSettings()->Data().PlotPaperSize.X, 0);
    EXPECT_EQ(layouts[1]->PlotSettings()->Data().PlotPaperSize, before.PlotPaperSize);
    // Without ALeft the existing paper is replaced too. Both layouts have the same box, so they
    // end up with the same paper size.
    image.SetDefaultPlotSettings(false, false);
    EXPECT_EQ(layouts[1]->PlotSettings()->Data().PlotPaperSize,
              layouts[0]->PlotSettings()->Data().PlotPaperSize);
}
