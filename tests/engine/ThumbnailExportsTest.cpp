// The thumbnail exports: the class chosen by extension, the fitted and centred drawing, the
// colours, cancelling, failures, and every corpus drawing drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CAD/export/metafile/MetafileExport.h"
#include "CAD/model/ConverterFonts.h"
#include "CAD/model/FileExtensionRegistry.h"
#include "CAD/render/FormatImageBases.h"
#include "ExportFixtures.h"
#include "NavigatorFixtures.h"
#include "engine/ExportState.h"
#include "engine/Exports.h"
#include "platform/graphics/Bitmap.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"
#include "tests/support/TempFolder.h"

using namespace ravlin;
using namespace exporttest;
namespace fs = std::filesystem;

namespace {

struct BitmapFree {
    void operator()(platform::Bitmap* b) const { fFreeBmp(b); }
};
using Thumb = std::unique_ptr<platform::Bitmap, BitmapFree>;

Thumb Draw(const fs::path& file, int32_t right, int32_t bottom, int32_t inverse = 0,
           const char* fontPath = "") {
    return Thumb(fDrawBmp(file.c_str(), fontPath, 0, 0, right, bottom, inverse));
}

// The rows that hold a pixel other than the background.
std::pair<int32_t, int32_t> InkRows(const platform::Bitmap& b, platform::TColor background) {
    int32_t first = -1, last = -1;
    for (int32_t y = 0; y < b.Height(); ++y)
        for (int32_t x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != background) {
                if (first < 0) first = y;
                last = y;
            }
    return {first, last};
}

class ThumbnailExports : public ::testing::Test {
protected:
    ThumbnailExports() { navtest::App(); }
    void SetUp() override { RegisterFakePlot(); }
    void TearDown() override { FakePlotImage::Hook = nullptr; }
    qeltest::TempFolder dir{"thumb-export"};
};

TEST(FitDrawingRect, FitsByTheLongerSideAndCentres) {
    struct Case {
        int32_t W, H, w, h;
        platform::TRect Expected;
    } cases[] = {
        {100, 100, 100, 50, {25, 0, 75, 50}},   // square into a wide target: by height
        {400, 10, 100, 100, {0, 49, 100, 51}},  // wide drawing: by width, centred vertically
        {10, 400, 100, 100, {49, 0, 51, 100}},  // tall drawing: by height, centred sideways
        {1, 1, 1, 1, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const platform::TRect r = FitDrawingRect(c.W, c.H, c.w, c.h);
        EXPECT_EQ(r.Left, c.Expected.Left) << c.W << "x" << c.H;
        EXPECT_EQ(r.Top, c.Expected.Top) << c.W << "x" << c.H;
        EXPECT_EQ(r.Right, c.Expected.Right) << c.W << "x" << c.H;
        EXPECT_EQ(r.Bottom, c.Expected.Bottom) << c.W << "x" << c.H;
    }
}

TEST_F(ThumbnailExports, ExtensionChoosesTheReader) {
    const std::string dxf = BoxDxf(100, 100);
    // Capitals read as DXF; a DXF text under any other name is tried as DWG and fails.
    EXPECT_NE(Draw(Write(dir.Path() / "BOX.DXF", dxf), 49, 49), nullptr);
    EXPECT_EQ(Draw(Write(dir.Path() / "box.dwt", dxf), 49, 49), nullptr);
    EXPECT_EQ(FakePlotImage::Loads, 0);
    EXPECT_NE(Draw(Write(dir.Path() / "PEN.PLT", "IN;"), 49, 49), nullptr);
    EXPECT_EQ(FakePlotImage::Loads, 1);
}

// The engine's metafile conversions load into the renderer's vector image, set at its start.
TEST_F(ThumbnailExports, MetafilesConvertIntoVectorImages) {
    const TkwImageClass* imageClass = MetafileImageClass();
    ASSERT_NE(imageClass, nullptr);
    EXPECT_EQ(imageClass->Name(), "TkwVectorImage");
    EXPECT_NE(dynamic_cast<TkwVectorImage*>(imageClass->Create().get()), nullptr);
}

TEST_F(ThumbnailExports, BitmapTakesTheTargetsSizeAndFitsTheDrawing) {
    const fs::path wide = Write(dir.Path() / "wide.dxf", BoxDxf(400, 10));
    const Thumb one = Draw(wide, 0, 0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->Width(), 1);
    EXPECT_EQ(one->Height(), 1);

    const Thumb t = Draw(wide, 99, 99);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Width(), 100);
    ASSERT_EQ(t->Height(), 100);
    const auto [first, last] = InkRows(*t, platform::clWhite);
    ASSERT_GE(first, 0) << "nothing drawn";
    EXPECT_GE(first, 45);
    EXPECT_LE(last, 55);
    // Without a border the box's left side lies on the bitmap's edge.
    EXPECT_NE(t->Pixel(0, (first + last) / 2), platform::clWhite);
}

TEST_F(ThumbnailExports, ALoneRayOrXlineIsDrawn) {
    // Their only box is the start point, far from the origin: the picture is fitted around it.
    for (const char* kind : {"RAY", "XLINE"}) {
        SCOPED_TRACE(kind);
        const Thumb t =
            Draw(Write(dir.Path() / (std::string(kind) + ".dxf"), RayDxf(kind, 250, -80, 1, 0.5)),
                 99, 99);
        ASSERT_NE(t, nullptr);
        const auto [first, last] = InkRows(*t, platform::clWhite);
        ASSERT_GE(first, 0) << "nothing drawn";
        EXPECT_LT(first, last);  // a slanted line, not a dot
    }
}

// Every side of a drawing's frame lies inside the bitmap, whatever the target's shape and
// whatever the file's header says of the extents (stale, or reaching far away): the pixels of
// each side make a whole run along the bitmap's edge of the ink.
TEST_F(ThumbnailExports, EveryFrameLiesInsideTheBitmap) {
    const struct Case {
        const char* Name;
        std::string Text;
        int32_t Right, Bottom;
    } cases[] = {
        {"square", BoxDxf(100, 100), 49, 49},
        {"wide target", BoxDxf(100, 100), 99, 59},
        {"tall target", BoxDxf(100, 100), 59, 99},
        {"wide drawing", BoxDxf(400, 100), 59, 59},
        {"tall drawing", BoxDxf(100, 400), 59, 59},
        {"stale extents", ExtentsHeaderDxf(0, 0, 10, 10) + BoxDxf(100, 100), 59, 59},
        {"far extents", ExtentsHeaderDxf(-5000, -5000, 9000, 9000) + BoxDxf(100, 100), 59, 59},
        {"frame with a diagonal",
         LinesDxf({{0, 0, 3000, 0},
                   {3000, 0, 3000, 2000},
                   {3000, 2000, 0, 2000},
                   {0, 2000, 0, 0},
                   {0, 0, 3000, 2000}}),
         79, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Thumb t = Draw(Write(dir.Path() / "frame.dxf", c.Text), c.Right, c.Bottom);
        ASSERT_NE(t, nullptr);
        int32_t left = t->Width(), right = -1, top = t->Height(), bottom = -1;
        for (int32_t y = 0; y < t->Height(); ++y)
            for (int32_t x = 0; x < t->Width(); ++x)
                if (t->Pixel(x, y) != platform::clWhite) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "nothing drawn";
        const auto inkInColumn = [&](int32_t x) {
            int32_t n = 0;
            for (int32_t y = top; y <= bottom; ++y) n += t->Pixel(x, y) != platform::clWhite;
            return n;
        };
        const auto inkInRow = [&](int32_t y) {
            int32_t n = 0;
            for (int32_t x = left; x <= right; ++x) n += t->Pixel(x, y) != platform::clWhite;
            return n;
        };
        // The extreme ink of each side is a line of the frame, not the ends of the others.
        EXPECT_GT(inkInColumn(left) * 2, bottom - top);
        EXPECT_GT(inkInColumn(right) * 2, bottom - top);
        EXPECT_GT(inkInRow(top) * 2, right - left);
        EXPECT_GT(inkInRow(bottom) * 2, right - left);
    }
}

TEST_F(ThumbnailExports, InverseGivesTheSameGeometryInOtherColours) {
    const fs::path file = Write(dir.Path() / "cross.dxf",
                                LinesDxf({{0, 0, 100, 100}, {0, 100, 100, 0}, {0, 0, 100, 0}}));
    const Thumb plain = Draw(file, 79, 79, 0), inverted = Draw(file, 79, 79, 0x101);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(inverted, nullptr);
    int ink = 0;
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 80; ++x) {
            const bool drawn = plain->Pixel(x, y) != platform::clWhite;
            ink += drawn;
            EXPECT_EQ(inverted->Pixel(x, y) != platform::clBlack, drawn) << x << "," << y;
        }
    EXPECT_GT(ink, 100);
    // The high bytes of the flag do not count.
    const Thumb highOnly = Draw(file, 79, 79, 0x100);
    EXPECT_EQ(highOnly->Pixel(40, 5), platform::clWhite);
}

TEST_F(ThumbnailExports, CancelStopsOnlyTheDrawThatRuns) {
    const fs::path plot = Write(dir.Path() / "slow.plt", "IN;");
    fCancelDraw();  // nothing loading: only the flag, which the next draw clears
    EXPECT_NE(Draw(plot, 9, 9), nullptr);
    // A cancel that comes while the file is read, even when the read then ends, gives nothing.
    FakePlotImage::Hook = [] { fCancelDraw(); };
    EXPECT_EQ(Draw(plot, 9, 9), nullptr);
}

TEST_F(ThumbnailExports, FailuresAnswerNull) {
    EXPECT_EQ(Draw(dir.Path() / "missing.dxf", 9, 9), nullptr);
    EXPECT_EQ(Draw(Write(dir.Path() / "damaged.dwg", "AC1015\0garbage"), 9, 9), nullptr);
    EXPECT_EQ(Thumb(fDrawBmp(nullptr, nullptr, 0, 0, 9, 9, 0)), nullptr);
    // An inverted target rectangle makes no bitmap.
    EXPECT_EQ(Draw(Write(dir.Path() / "box.dxf", BoxDxf(1, 1)), -5, 9), nullptr);
}

TEST_F(ThumbnailExports, FontPathGivenIsKeptAndTheSearchPathHasNoEmptyEntry) {
    const fs::path file = Write(dir.Path() / "box.dxf", BoxDxf(1, 1));
    EngineFontPath().clear();
    ASSERT_NE(Draw(file, 9, 9, 0, ""), nullptr);
    std::string composed = ComposeSHXSearchPath({}, SHXSettings().SearchPath);
    EXPECT_EQ(composed.find(";;"), std::string::npos) << composed;
    EXPECT_NE(composed.find(dir.Path().string()), std::string::npos) << composed;

    const std::string fonts = (dir.Path() / "fonts").string();
    fs::create_directories(fonts);
    ASSERT_NE(Draw(file, 9, 9, 0, fonts.c_str()), nullptr);
    EXPECT_EQ(EngineFontPath(), fonts);
    ASSERT_NE(Draw(file, 9, 9, 0, ""), nullptr);  // an empty one keeps the last
    EXPECT_EQ(EngineFontPath(), fonts);
    EXPECT_NE(SHXSettings().SearchPath.find(fonts), std::string::npos);
    EngineFontPath().clear();
}

// Drawings that touch the shared parts of a load and a draw: text with its fonts, circles,
// lines of several layers and colours.
std::string MixedDxf(int seed) {
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 40; ++i) {
        const int a = (seed * 37 + i * 11) % 97, b = (seed * 13 + i * 29) % 89;
        text += "0\nLINE\n8\nL" + std::to_string(i % 3) + "\n62\n" + std::to_string(1 + i % 7) +
                "\n10\n" + std::to_string(a) + "\n20\n" + std::to_string(b) + "\n11\n" +
                std::to_string(b) + "\n21\n" + std::to_string(a) + "\n";
        text += "0\nCIRCLE\n8\n0\n10\n" + std::to_string(a) + "\n20\n" + std::to_string(b) +
                "\n40\n" + std::to_string(1 + i % 9) + "\n";
    }
    text += "0\nTEXT\n8\n0\n10\n5\n20\n5\n40\n" + std::to_string(4 + seed) + "\n1\nDrawing " +
            std::to_string(seed) + "\n";
    return text + "0\nENDSEC\n0\nEOF\n";
}

int32_t StopAlways(void*) {
    return 1;
}

TEST_F(ThumbnailExports, DrawsOnSeveralThreadsGiveThePicturesOfOneAtATime) {
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i)
        files.push_back(Write(dir.Path() / ("d" + std::to_string(i) + ".dxf"), MixedDxf(i)));
    const auto bytesOf = [](const platform::Bitmap* b) {
        std::vector<uint8_t> bytes;
        if (!b) return bytes;
        for (int32_t y = 0; y < b->Height(); ++y)
            bytes.insert(bytes.end(), b->ScanLine(y), b->ScanLine(y) + b->Width() * 3);
        return bytes;
    };
    std::vector<std::vector<uint8_t>> alone;
    for (const std::string& file : files) {
        const Thumb drawn = Draw(file, 119, 79);
        ASSERT_NE(drawn, nullptr) << file;
        alone.push_back(bytesOf(drawn.get()));
    }
    // Each thread draws every file, starting at a different one, twice over.
    constexpr int Threads = 4;
    std::vector<std::vector<std::vector<uint8_t>>> made(Threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([&, t] {
            made[t].resize(files.size());
            for (size_t n = 0; n < 2 * files.size(); ++n) {
                const size_t i = (n + size_t(t)) % files.size();
                const Thumb drawn(
                    fDrawBmpOnThread(files[i].c_str(), "", 119, 79, 0, nullptr, nullptr));
                made[t][i] = bytesOf(drawn.get());
            }
        });
    for (std::thread& w : workers) w.join();
    for (int t = 0; t < Threads; ++t)
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_TRUE(made[t][i] == alone[i]) << "thread " << t << ", " << files[i];
    // A stop asked answers null; the window's draw is not reached by it.
    EXPECT_EQ(Thumb(fDrawBmpOnThread(files[0].c_str(), "", 119, 79, 0, StopAlways, nullptr)),
              nullptr);
    EXPECT_EQ(Thumb(fDrawBmpOnThread(nullptr, nullptr, 9, 9, 0, nullptr, nullptr)), nullptr);
    EXPECT_NE(Draw(files[0], 119, 79), nullptr);
}

class ThumbnailCorpus : public ThumbnailExports {};

TEST_F(ThumbnailCorpus, EveryDrawingGivesAThumbnailAndTwinsAgree) {
    std::vector<fs::path> files = qeltest::CorpusFiles(".dwg");
    const std::vector<fs::path> dxf = qeltest::CorpusDxfFiles();
    files.insert(files.end(), dxf.begin(), dxf.end());
    if (files.empty()) GTEST_SKIP() << "no drawings in the corpus folder (set QEL_CORPUS)";
    const auto pixelsOf = [](const Thumb& t) {
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < t->Height(); ++y)
            for (int32_t x = 0; x < t->Width(); ++x) pixels.push_back(t->Pixel(x, y));
        return pixels;
    };
    qeltest::VersionTally checked;
    int twins = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const bool dwg = LowerExtension(file.string()) == ".dwg";
        if (dwg && qeltest::DwgBeforeR13(qeltest::DwgVersionText(file))) continue;
        const Thumb t = Draw(file, 179, 112);
        if (!t) {
            // A file the readers refuse gets no thumbnail; one they read must.
            TkwDrawingNavigator nav;
            if (qeltest::LoadsOrIsRefused(file, [&] { nav.LoadFromFile(file.string()); }))
                ADD_FAILURE() << file.filename() << ": no thumbnail of a drawing that loads";
            continue;
        }
        ASSERT_EQ(t->Width(), 180);
        ASSERT_EQ(t->Height(), 113);
        checked.Add(dwg ? qeltest::DwgVersionText(file) : "DXF");
        // A new empty drawing (about 30 KB) may draw nothing.
        if (fs::file_size(file) > 50000) {
            EXPECT_GE(InkRows(*t, platform::clWhite).first, 0) << "blank";
        }
        const fs::path binary = dwg ? fs::path() : qeltest::BinaryDxfTwinOf(file);
        if (binary.empty()) continue;
        ++twins;
        const Thumb b = Draw(binary, 179, 112);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(pixelsOf(t) == pixelsOf(b)) << "text and binary twins differ";
    }
    std::cout << "[ corpus   ] thumbnails of " << checked.Text() << ", " << twins
              << " text and binary DXF twins compared\n";
}

}  // namespace
