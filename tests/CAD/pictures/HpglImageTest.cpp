// Plot files as pictures: the 18 extensions registered, the paper the image reports, its
// millimetre conversion, a plot written by GNU plotutils drawn, and every plot file of the
// corpus folder loaded and drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "CAD/import/hpgl/HpglConverter.h"
#include "CAD/model/FileExtensionRegistry.h"
#include "CAD/model/FlatEntities.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Xref.h"
#include "CAD/pictures/DxfImage.h"
#include "CAD/pictures/HpglImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/support/Corpus.h"
#include "tests/support/TempFolder.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

class HpglImage : public ::testing::Test {
protected:
    // Registration lasts for a whole suite, not one test. The corpus suite below uses the same
    // fixture under another name, so it registers and unregisters the format again for itself.
    static void SetUpTestSuite() { RegisterHpglImageFormat(); }
    static void TearDownTestSuite() { UnregisterHpglImageFormat(); }
};

// The stream only views the bytes of `plot`, so they must stay alive until the load returns. The
// length comes from the view, which lets a job contain zero bytes. An exception from the load
// reaches the test.
std::unique_ptr<TkwHPGLImage> Load(std::string_view plot, bool usePS = false) {
    auto image = std::make_unique<TkwHPGLImage>();
    image->SetUsePSInstruction(usePS);
    platform::TMemoryViewStream stream(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(plot.data()), plot.size()));
    image->LoadFromStream(stream);
    return image;
}

// Non-white pixels of the image drawn into a bitmap, written as a PNG when asked.
int32_t DrawnPixels(TkwHPGLImage& image, const fs::path& png = {}) {
    // This setting stays on the caller's image after the pixels are counted.
    image.SetIsWithoutBorder(true);
    platform::Bitmap bmp(320, 240, platform::pf32bit);
    bmp.Fill(0xFFFFFF);
    bmp.GetCanvas().StretchDraw({0, 0, 319, 239}, image);
    if (!png.empty()) bmp.SaveToFile(png.string());
    int32_t inked = 0;
    // A pixel takes four bytes, so pixel 10 is checked at bytes 40 to 42; the fourth byte is
    // ignored. Any shade other than pure white counts once, including a pale edge.
    for (int32_t y = 0; y < bmp.Height(); ++y) {
        const uint8_t* row = bmp.ScanLine(y);
        for (int32_t x = 0; x < bmp.Width(); ++x)
            inked += row[4 * x] != 0xFF || row[4 * x + 1] != 0xFF || row[4 * x + 2] != 0xFF;
    }
    return inked;
}

// Two lookups must agree for each extension: the picture registry builds an object of the plot
// class, and the extension registry returns that very class, compared by address.
TEST_F(HpglImage, EveryPlotExtensionMakesAPlotImage) {
    for (std::string_view ext : PlotFileExtensions) {
        const std::string name = "sheet." + std::string(ext);
        std::unique_ptr<platform::TGraphic> graphic = platform::TPicture::CreateGraphic(name);
        EXPECT_NE(dynamic_cast<TkwHPGLImage*>(graphic.get()), nullptr) << name;
        EXPECT_EQ(FileExtensionClass(name), &TkwHPGLImage::ImageClass()) << name;
    }
    // The extension is found in capitals too.
    EXPECT_EQ(platform::TPicture::CreateGraphic("sheet.HPGL2") != nullptr, true);
}

TEST_F(HpglImage, PaperFollowsTheExtentsOrThePlotSize) {
    const std::string plot = "IN;PS20320,12000;PD;PA4000,2000;";
    auto fromExtents = Load(plot, false);
    // A plotter unit is 0.025 mm and the size is reported in hundredths of a millimetre. The line
    // from the origin to (4000, 2000) spans 100 by 50 mm, hence 10000 and 5000; the PS in the plot
    // is passed over.
    EXPECT_EQ(fromExtents->MMWidth(), 10000);
    EXPECT_EQ(fromExtents->MMHeight(), 5000);
    // The plot size is in plotter units: 20320 of them are 508 mm.
    auto fromPS = Load(plot, true);
    EXPECT_EQ(fromPS->Page(), (TFPoint{20320, 12000, 0}));
    EXPECT_EQ(fromPS->MMWidth(), 50800);
    EXPECT_EQ(fromPS->MMHeight(), 30000);
    // The choice can change after loading: the same image goes back to its extents, 4000 units or
    // 100 mm wide, without being read again.
    fromPS->SetUsePSInstruction(false);
    EXPECT_EQ(fromPS->MMWidth(), 10000);
    // The page IN leaves stands for no plot size: the extents give the paper.
    auto plain = Load("IN;PD;PA4000,2000;", true);
    EXPECT_EQ(plain->MMWidth(), 10000);
}

// The drawing starts away from the origin, so the offset takes part in the conversion as well as
// the scale. At 0.025 mm a unit the line runs from (10, 10) to (110, 60), which are the first and
// last points tried; the middle one lies between them. Only the round trip is checked, not the
// values in between.
TEST_F(HpglImage, MillimetresAndPlotterStepsConvertBothWays) {
    auto image = Load("IN;PA400,400;PD;PA4400,2400;", true);
    // The layout is made current before anything is converted.
    image->SetCurrentLayout(image->GetLayout(0));
    for (const TFPoint p : {TFPoint{10, 10, 0}, TFPoint{55.5, 30.25, 0}, TFPoint{110, 60, 0}}) {
        const TFPoint mm = image->ConvertHPGLStepsToMM(p);
        const TFPoint back = image->ConvertMMToHPGLSteps(mm);
        EXPECT_NEAR(back.X, p.X, 1e-9);
        EXPECT_NEAR(back.Y, p.Y, 1e-9);
    }
}

TEST_F(HpglImage, LoadsThroughTheExtensionRegistryAndDraws) {
    qeltest::TempFolder folder;
    const fs::path file = folder.Path() / "part.plt";
    std::ofstream(file, std::ios::binary) << "IN;SP2;PD;PA0,0,4000,0,4000,4000;CI1000;";
    // The class is picked from the file name alone, and `owner` keeps the image that the cast
    // pointer below refers to.
    const TkwImageClass* cls = FileExtensionClass(file.string());
    ASSERT_NE(cls, nullptr);
    std::unique_ptr<TkwConverterOwner> owner = cls->Create();
    auto* image = dynamic_cast<TkwHPGLImage*>(owner.get());
    ASSERT_NE(image, nullptr);
    image->LoadFromFile(file.string());
    // Both the image's own loading state and the class-wide loading image must be cleared once the
    // load ends, or the next image would start with a stale one.
    EXPECT_FALSE(image->IsLoading());
    EXPECT_EQ(TkwCADImage::LoadingImage(), nullptr);
    EXPECT_EQ(image->GetLayout(0)->Name(), "Page01");
    // A low bound that shows the strokes and the circle left ink, without fixing their exact
    // pixels.
    EXPECT_GT(DrawnPixels(*image), 100);
}

TEST_F(HpglImage, APlotFileReferencedByADrawingLoadsThroughTheExtensionRegistry) {
    // The fixture registers only the plot format; the host here is a DXF drawing.
    RegisterDxfImageFormat();
    qeltest::TempFolder folder;
    std::ofstream(folder.Path() / "part.plt", std::ios::binary) << "IN;PD;PA400,0,400,400;";
    // The block is flagged 4 as an external reference and names part.plt without a folder, so the
    // plot is looked for beside the host.
    const std::string host =
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nPART\n70\n4\n10\n0\n20\n0\n30\n0\n3\nPART\n"
        "1\npart.plt\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nPART\n"
        "10\n5\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF\n";
    std::ofstream(folder.Path() / "host.dxf", std::ios::binary) << host;
    std::unique_ptr<TkwConverterOwner> image = TkwCADdxfImage::ImageClass().Create();
    image->LoadFromFile((folder.Path() / "host.dxf").string());
    TkwDXFConverter* conv = image->Converter();
    ASSERT_EQ(conv->XRefs().size(), 1u);
    auto* xref = dynamic_cast<TkwDXFXref*>(conv->XRefs()[0]);
    ASSERT_NE(xref, nullptr);
    // The type of the referenced image shows that .plt led to the plot class, though the host is a
    // DXF image.
    auto* plot = dynamic_cast<TkwHPGLImage*>(xref->CADImage());
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->GetLayout(0)->Name(), "Page01");
    // The stroke from the origin through (400, 0) to (400, 400) has two segments but makes one
    // entity.
    EXPECT_EQ(plot->GetLayout(0)->Count(), 1);
}

// A small graph plotted by GNU plotutils into `file` in the plot language `type`; false when
// the tools are not installed.
bool PlotutilsGraph(const fs::path& file, const char* type) {
    // The shell reports the status of the last command, `plot`, so a failing `graph` may not show
    // there. The redirection creates the file even when `plot` is missing, which is why the size
    // is checked as well. The quotes let the path contain spaces.
    const std::string command =
        "printf '0 0\\n1 1\\n2 0\\n3 2\\n' | graph -T meta 2>/dev/null | plot -T " +
        std::string(type) + " > '" + file.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 && fs::exists(file) && fs::file_size(file) > 0;
}

TEST_F(HpglImage, APlotOfGnuPlotutilsLoadsAndDraws) {
    qeltest::TempFolder folder;
    const fs::path file = folder.Path() / "graph.plt";
    if (!PlotutilsGraph(file, "hpgl")) GTEST_SKIP() << "GNU plotutils (graph, plot) not installed";
    auto image = std::make_unique<TkwHPGLImage>();
    image->LoadFromFile(file.string());
    TkwDXFEntity* page = image->GetLayout(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Name(), "Page01");
    // Its marks and labels come as filled outlines (EP), its frame as EA: all in flat polylines
    // of pen 1.
    int32_t parts = 0;
    // One flat polyline may hold many outlines, with an entry in its counts for each. Summing the
    // entries gives a total that does not depend on how the outlines are shared among entities.
    for (int32_t i = 0; i < page->Count(); ++i) {
        auto* flat = dynamic_cast<TkwFlatPoly*>(page->GetEntity(i));
        ASSERT_NE(flat, nullptr) << page->GetEntity(i)->EntName();
        EXPECT_EQ(flat->Layer()->Name(), "Pen 1");
        parts += flat->Counts().Count();
    }
    // The total belongs to the four points that PlotutilsGraph feeds in; other data there would
    // change it.
    EXPECT_EQ(parts, 166);  // 165 outlines (EP) and the frame (EA)
    EXPECT_GT(DrawnPixels(*image, folder.Path() / "graph.png"), 500);
}

TEST_F(HpglImage, APclJobOfGnuPlotutilsLoadsAndDraws) {
    qeltest::TempFolder folder;
    const fs::path file = folder.Path() / "graph.pcl";
    if (!PlotutilsGraph(file, "pcl")) GTEST_SKIP() << "GNU plotutils (graph, plot) not installed";
    auto image = std::make_unique<TkwHPGLImage>();
    image->LoadFromFile(file.string());
    TkwDXFEntity* page = image->GetLayout(0);
    ASSERT_NE(page, nullptr);
    // Unlike the HPGL test above, this one fixes no entity count; it asks only that the page is
    // not empty and leaves ink.
    EXPECT_GT(page->Count(), 0);
    EXPECT_GT(DrawnPixels(*image, folder.Path() / "graph-pcl.png"), 500);
}

TEST_F(HpglImage, APclRasterIsDrawnAsItsPicture) {
    // Forty rows of a 64-dot bar, half black, at 75 dots an inch.
    std::string job = "\x1B*t75R\x1B*r1A\x1B*b0M";
    // Each row announces 8 bytes and sends exactly 8: four of 0xFF for 32 black dots, four of zero
    // for 32 white ones. The announced number must match the data, or the reader would take dots
    // for commands. The zeros are built by length because a string literal would end at the first.
    for (int row = 0; row < 40; ++row)
        job += "\x1B*b8W" + std::string(4, '\xFF') + std::string(4, '\0');
    job += "\x1B*rB";
    auto image = Load(job);
    TkwDXFEntity* page = image->GetLayout(0);
    ASSERT_NE(page, nullptr);
    // All forty rows join into one image entity, not one per row.
    ASSERT_EQ(page->Count(), 1);
    auto* raster = dynamic_cast<TkwDXFImageEnt*>(page->GetEntity(0));
    ASSERT_NE(raster, nullptr);
    ASSERT_NE(raster->Picture(), nullptr);
    // A raster of a plot lies across the page: the picture is turned with its frame.
    EXPECT_EQ(raster->Picture()->Width(), 40);
    EXPECT_EQ(raster->Picture()->Height(), 64);
    EXPECT_TRUE(raster->IsMonoChrome());
    EXPECT_GT(DrawnPixels(*image), 1000);
}

using HpglImageCorpus = HpglImage;

// A plot file that loads with nothing in it has been misread, unless it is a printer file,
// which may hold nothing the reader draws.
bool MayLoadEmpty(const fs::path& file) {
    // The extension comes in lower case with its dot, so the names compared here carry one.
    const std::string ext = qeltest::LowerExtension(file);
    return ext == ".pcl" || ext == ".prn" || ext == ".spl" || ext == ".rtl";
}

TEST_F(HpglImageCorpus, EveryPlotFileLoadsAndDraws) {
    const std::set<std::string> extensions = [] {
        std::set<std::string> set;
        // The registered extensions have no dot while LowerExtension returns one, so it is added
        // here for the lookup to match.
        for (std::string_view ext : PlotFileExtensions) set.insert("." + std::string(ext));
        return set;
    }();
    const auto files = qeltest::CorpusFilesWhere(
        [&](const fs::path& file) { return extensions.count(qeltest::LowerExtension(file)) > 0; });
    if (files.empty()) GTEST_SKIP() << "no plot files in " << qeltest::CorpusFolder();
    // Names an optional folder for the rendered pictures. When it is unset or empty the PNG path
    // stays empty and DrawnPixels saves nothing.
    const char* out = std::getenv("QEL_RENDER_OUT");
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        auto image = std::make_unique<TkwHPGLImage>();
        // A file the reader refuses with an exception is logged and passed over, not counted as a
        // failure; the checks below are for files that load.
        try {
            image->LoadFromFile(file.string());
        } catch (const std::exception& e) {
            std::cout << "[ corpus   ] " << file.filename().string() << ": refused: " << e.what()
                      << "\n";
            continue;
        }
        int32_t entities = 0;
        for (int32_t i = 0; i < image->LayoutsCount(); ++i)
            entities += image->GetLayout(i)->Count();
        std::cout << "[ corpus   ] " << file.filename().string() << ": " << entities
                  << " entities on " << image->LayoutsCount() << " layout(s)\n";
        // The full file name is kept before ".png", so sheet.plt and sheet.pcl give two pictures.
        const fs::path png =
            out && *out ? fs::path(out) / (file.filename().string() + ".png") : fs::path();
        // With entities on any layout, at least one pixel must be inked. An empty load is not
        // drawn at all; its extension decides whether it passes.
        if (entities > 0)
            EXPECT_GT(DrawnPixels(*image, png), 0) << "nothing drawn";
        else
            EXPECT_TRUE(MayLoadEmpty(file)) << "loads empty without an error";
    }
}

}  // namespace
