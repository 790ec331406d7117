// Every drawing of the corpus folder drawn as a thumbnail is made: model space and each paper
// layout fitted into one bitmap, written as a PNG (into QEL_RENDER_OUT when set, else under the
// build folder) so the pictures can be looked at. The text and binary DXF of one drawing must
// give the same pictures, and a DWG the picture of its DXF twin.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CAD/base/Enums.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Viewport.h"
#include "CAD/pictures/DwgImage.h"
#include "CAD/pictures/DxfImage.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/StretchToBitmap.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"

using namespace ravlin;
namespace fs = std::filesystem;
using platform::Bitmap;

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;
// A DWG and its DXF twin may differ in one pixel in ten thousand: see DwgDrawsLikeItsDxfTwin.
constexpr double kTwinTolerance = 1e-4;

// The kinds the renderer draws so far, and viewports, which show the model: a layout holding one
// of them must not come out blank (but see MustShowSomething). Inserts are left out, as their
// blocks may hold only kinds not drawn yet.
constexpr TkwCADEntities kDrawnKinds[] = {
    cePoint, ceLine,    ceRay,      ceXline,      ceSolid,  ceTrace, ce3dFace,   ceCircle,
    ceArc,   ceEllipse, cePolyline, ceLWPolyline, ceSpline, ceHelix, ceViewport,
};

struct TLayoutPicture {
    std::string Name;
    bool MustShowSomething = false;
    std::map<std::string, int32_t> Classes;  // how many entities of each model class
    Bitmap Picture;
    fs::path File;  // where it was written
};

std::map<std::string, int32_t> CountClasses(const TkwDXFEntity& layout) {
    std::map<std::string, int32_t> counts;
    for (int32_t i = 0, n = layout.Count(); i < n; ++i)
        if (const TkwDXFEntity* e = layout.GetEntity(i))
            ++counts[std::string(e->ClassType().ClassName)];
    return counts;
}

// The classes one side has more or fewer of, to tell a reader fault from a drawing fault.
std::string ClassesThatDiffer(const std::map<std::string, int32_t>& a,
                              const std::map<std::string, int32_t>& b) {
    std::map<std::string, std::pair<int32_t, int32_t>> both;
    for (const auto& [name, n] : a) both[name].first = n;
    for (const auto& [name, n] : b) both[name].second = n;
    std::string text;
    for (const auto& [name, n] : both)
        if (n.first != n.second)
            text += " " + name + " " + std::to_string(n.first) + "/" + std::to_string(n.second);
    return text.empty() ? " none" : text;
}

// Whether the layout's picture must not be blank: it holds an entity of a kind drawn so far.
// Two layouts may rightly look empty: a sheet whose only viewport is its overall one (ID 1, the
// sheet itself, which shows no model view), and one whose only drawn entity is a ray or a
// construction line, which may run past the view fitted to the drawing's extents.
bool MustShowSomething(const TkwDXFEntity& layout) {
    int32_t drawn = 0;
    bool lonelyLine = false;
    for (int32_t i = 0, n = layout.Count(); i < n; ++i) {
        const TkwDXFEntity* e = layout.GetEntity(i);
        if (!e || std::ranges::find(kDrawnKinds, e->EntType()) == std::end(kDrawnKinds)) continue;
        if (const auto* viewport = dynamic_cast<const TkwDXFViewport*>(e);
            viewport && viewport->ThisID() == 1)
            continue;
        ++drawn;
        lonelyLine = e->EntType() == ceRay || e->EntType() == ceXline;
    }
    return drawn > 1 || (drawn == 1 && !lonelyLine);
}

bool IsBlank(const Bitmap& b) {
    const platform::TColor background = b.Pixel(0, 0);
    for (int32_t y = 0; y < b.Height(); ++y)
        for (int32_t x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != background) return false;
    return true;
}

int32_t DifferingPixels(const Bitmap& a, const Bitmap& b) {
    int32_t n = 0;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
}

// The pixels where a differs from b, leaving out those where b differs from c (c is b without
// some entities: their pixels are not compared).
int32_t DifferingPixelsOutside(const Bitmap& a, const Bitmap& b, const Bitmap& c) {
    int32_t n = 0;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x)
            n += a.Pixel(x, y) != b.Pixel(x, y) && b.Pixel(x, y) == c.Pixel(x, y);
    return n;
}

// Every layout of the file in its own picture, the model first; empty (and a failure reported)
// when the file does not load or a layout does not draw. Entities of the hidden classes are left
// out of the pictures, which then go to files of their own.
std::vector<TLayoutPicture> DrawLayouts(const fs::path& file,
                                        const std::set<std::string_view>& hidden = {}) {
    std::vector<TLayoutPicture> pictures;
    // DXF files may be named ".dxfb", or anything when binary: the image class goes by the kind.
    const bool dwg = qeltest::LowerExtension(file) == ".dwg";
    std::unique_ptr<platform::TGraphic> graphic =
        platform::TPicture::CreateGraphic(dwg ? ".dwg" : ".dxf");
    auto* image = dynamic_cast<TkwCADImage*>(graphic.get());
    if (!image) {
        ADD_FAILURE() << "no drawing image for " << file.filename();
        return pictures;
    }
    if (!qeltest::LoadsOrIsRefused(file, [&] { image->LoadFromFile(file.string()); }))
        return pictures;
    if (!hidden.empty()) {
        // In every block, the layouts' own among them.
        const TkwDXFEntity* blocks = image->Converter()->GetSection(csBlocks);
        for (int32_t i = 0; blocks && i < blocks->Count(); ++i) {
            TkwDXFEntity* block = blocks->GetEntity(i);
            for (int32_t j = 0, n = block->Count(); j < n; ++j)
                if (TkwDXFEntity* e = block->GetEntity(j);
                    e && hidden.contains(e->ClassType().ClassName)) {
                    e->SetVisibility(false);
                    // What a proxy draws are its children.
                    for (int32_t k = 0; k < e->Count(); ++k)
                        if (TkwDXFEntity* child = e->GetEntity(k)) child->SetVisibility(false);
                }
        }
        image->GetExtents();
    }
    image->SetStretch(false);
    const fs::path out = qeltest::RenderOutputFolder();
    fs::create_directories(out);
    // Named by the path below the corpus folder, extension and all, so that files of one name in
    // two folders, or of one drawing in two forms, all stay.
    const std::string stem = qeltest::CorpusPictureStem(file) +
                             (hidden.empty() ? "" : "-partial" + std::to_string(hidden.size()));
    for (int32_t i = 0; i < image->LayoutsCount(); ++i) {
        TkwDXFEntity* layout = image->GetLayout(i);
        TLayoutPicture& p = pictures.emplace_back();
        p.Name = layout->Name();
        p.MustShowSomething = MustShowSomething(*layout);
        p.Classes = CountClasses(*layout);
        p.Picture = Bitmap(kWidth, kHeight);
        p.File =
            out / (stem + "-" + std::to_string(i) + "-" + qeltest::SafeFileName(p.Name) + ".png");
        try {
            image->SetCurrentLayout(layout);
            StretchGraphicToBitmap(*image, p.Picture);
        } catch (const std::exception& e) {
            ADD_FAILURE() << file.filename() << ", layout " << p.Name
                          << " does not draw: " << e.what();
        }
        EXPECT_TRUE(p.Picture.SaveToFile(p.File.string())) << p.File;
    }
    return pictures;
}

// The drawings are read and drawn once; the tests compare the pictures.
class RenderCorpus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        FreeEntityClassRegistry();
        RegisterDxfImageFormat();
        RegisterDwgImageFormat();
    }
    static void TearDownTestSuite() {
        Pictures().clear();
        FreeEntityClassRegistry();
    }
    static std::map<fs::path, std::vector<TLayoutPicture>>& Pictures() {
        static std::map<fs::path, std::vector<TLayoutPicture>> pictures;
        return pictures;
    }
    static const std::vector<TLayoutPicture>& PicturesOf(const fs::path& file) {
        auto [it, added] = Pictures().try_emplace(file);
        if (added) it->second = DrawLayouts(file);
        return it->second;
    }
    static std::vector<fs::path> Drawings() {
        std::vector<fs::path> files = qeltest::CorpusDxfFiles();
        for (fs::path& f : qeltest::CorpusFiles(".dwg")) files.push_back(std::move(f));
        return files;
    }
};

TEST_F(RenderCorpus, EveryLayoutOfEveryDrawingDraws) {
    const std::vector<fs::path> files = Drawings();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf or .dwg");
    qeltest::VersionTally checked;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        if (qeltest::LowerExtension(file) == ".dwg")
            checked.Add("DWG " + qeltest::DwgVersionText(file));
        else
            checked.Add(qeltest::IsBinaryDxfByContent(file) ? "DXF binary" : "DXF text");
        const std::vector<TLayoutPicture>& pictures = PicturesOf(file);
        for (const TLayoutPicture& p : pictures) {
            SCOPED_TRACE(p.Name);
            EXPECT_EQ(p.Picture.Width(), kWidth);
            EXPECT_EQ(p.Picture.Height(), kHeight);
            if (p.MustShowSomething) {
                EXPECT_FALSE(IsBlank(p.Picture)) << "blank: " << p.File;
            }
        }
    }
    std::cout << "[ corpus   ] pictures of " << checked.Text() << "\n";
    RecordProperty("kinds", checked.Text());
}

// The text keeps 16 significant digits where the binary keeps every bit; no coordinate of the
// samples sits so near a pixel boundary that this shows, so every pixel must agree.
TEST_F(RenderCorpus, TextAndBinaryDxfDrawTheSame) {
    int32_t pairs = 0;
    for (const fs::path& text : qeltest::CorpusDxfFiles()) {
        const fs::path binary = qeltest::BinaryDxfTwinOf(text);
        if (binary.empty()) continue;
        SCOPED_TRACE(text.filename().string());
        ++pairs;
        const std::vector<TLayoutPicture>& a = PicturesOf(text);
        const std::vector<TLayoutPicture>& b = PicturesOf(binary);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(a[i].Name);
            EXPECT_EQ(a[i].Name, b[i].Name);
            EXPECT_EQ(DifferingPixels(a[i].Picture, b[i].Picture), 0)
                << a[i].File << " and " << b[i].File;
        }
    }
    if (pairs == 0) GTEST_SKIP() << "no text and binary DXF twins in " << qeltest::CorpusFolder();
}

// A DWG's model space drawn like its DXF twin's. Both hold the same entities with the same
// numbers, also where one file keeps a curve in another form: a spline the DWG stores by its fit
// points and end derivatives is the cubic its DXF twin stores by control points. A few pixels
// of the R2013 and R2018 samples still differ (purple ones, in the colour of a dimension block
// of the DXF file); more than that is a reader fault. Where the DXF twin draws kinds the DWG
// reader does not decode yet, the pixels are not compared.
const std::set<std::string_view> kNotReadFromDwg = {"TkwDXFMText", "TkwDXFAcadTable",
                                                    "TkwDXFProxy"};

TEST_F(RenderCorpus, DwgDrawsLikeItsDxfTwin) {
    QEL_COMPARED_IN_THE_RELEASE_BUILD();
    int32_t pairs = 0;
    for (const fs::path& dwg : qeltest::CorpusFiles(".dwg")) {
        const fs::path dxf = qeltest::DxfTwinOf(dwg);
        if (dxf.empty() || qeltest::DwgBeforeR13(qeltest::DwgVersionText(dwg))) continue;
        SCOPED_TRACE(dwg.filename().string());
        ++pairs;
        // Shapes are left out on both sides: the DXF tables keep only the first of the
        // unnamed shape-file styles, so the twin's shape finds no shape file. So are proxies,
        // as the DWG reader also takes entities of classes it has no decoder for as proxies
        // drawn by their stored graphics, and solids, whose ACIS data later DXF files keep
        // where the DXF reader does not take it from (their edges are compared by
        // SolidsCorpus).
        const std::set<std::string_view> bothHidden = {
            "TkwDXFShape", "TkwDXFProxy", "TkwDXF3dSolid", "TkwDXFRegion", "TkwDXFBody"};
        const std::vector<TLayoutPicture> a = DrawLayouts(dwg, bothHidden);
        const std::vector<TLayoutPicture> b = DrawLayouts(dxf, bothHidden);
        std::set<std::string_view> hidden = kNotReadFromDwg;
        hidden.insert(bothHidden.begin(), bothHidden.end());
        const std::vector<TLayoutPicture> partial = DrawLayouts(dxf, hidden);
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        ASSERT_FALSE(partial.empty());
        const double differing =
            DifferingPixelsOutside(a[0].Picture, b[0].Picture, partial[0].Picture);
        EXPECT_LE(differing / (kWidth * kHeight), kTwinTolerance)
            << differing << " pixels differ: " << a[0].File << " and " << b[0].File
            << "; model classes that differ (DWG/DXF):"
            << ClassesThatDiffer(a[0].Classes, b[0].Classes);
    }
    if (pairs == 0) GTEST_SKIP() << "no DWG with a DXF twin in " << qeltest::CorpusFolder();
}

// The paper layouts of a DWG drawn like those of its DXF twin of the same name, within the
// tolerance of the model pictures; their viewports show the model as the twin's do.
TEST_F(RenderCorpus, DwgSheetsDrawLikeTheDxfTwins) {
    QEL_COMPARED_IN_THE_RELEASE_BUILD();
    int32_t sheets = 0;
    for (const fs::path& dwg : qeltest::CorpusFiles(".dwg")) {
        const fs::path dxf = qeltest::DxfTwinOf(dwg);
        if (dxf.empty() || qeltest::DwgBeforeR13(qeltest::DwgVersionText(dwg))) continue;
        SCOPED_TRACE(dwg.filename().string());
        const std::vector<TLayoutPicture> a = DrawLayouts(dwg, {"TkwDXFShape"});
        const std::vector<TLayoutPicture> b = DrawLayouts(dxf, {"TkwDXFShape"});
        std::set<std::string_view> hidden = kNotReadFromDwg;
        hidden.insert("TkwDXFShape");
        const std::vector<TLayoutPicture> partial = DrawLayouts(dxf, hidden);
        ASSERT_EQ(b.size(), partial.size());
        for (size_t i = 1; i < a.size(); ++i) {
            SCOPED_TRACE(a[i].Name);
            size_t k = 1;
            while (k < b.size() && b[k].Name != a[i].Name) ++k;
            ASSERT_LT(k, b.size()) << "no sheet " << a[i].Name << " in " << dxf.filename();
            ++sheets;
            const double differing =
                DifferingPixelsOutside(a[i].Picture, b[k].Picture, partial[k].Picture);
            EXPECT_LE(differing / (kWidth * kHeight), kTwinTolerance)
                << differing << " pixels differ: " << a[i].File << " and " << b[k].File
                << "; classes that differ (DWG/DXF):"
                << ClassesThatDiffer(a[i].Classes, b[k].Classes);
        }
    }
    if (sheets == 0) GTEST_SKIP() << "no DWG sheet with a DXF twin in " << qeltest::CorpusFolder();
}

}  // namespace
