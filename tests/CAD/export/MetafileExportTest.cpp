// Metafiles written record by record, converted and saved as DXF or DWG in one call, and the
// files read back through our readers.
#include "CAD/export/metafile/MetafileExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/import/metafile/MetafileConverter.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/render/FormatImageBases.h"
#include "platform/core/Streams.h"
#include "platform/graphics/base/EmfWriter.h"
#include "tests/support/TempFolder.h"

namespace ravlin {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A picture of every kind of entity the export carries: lines, a filled polygon, an ellipse
// and a line drawn through a clip.
Bytes PlanMetafile(platform::TRect bounds = {0, 0, 1000, 1000}) {
    // Objects are selected by the index they were created with: 1 is the pen, 2 the brush. Colours
    // are COLORREFs, with red in the low byte, so the pen 0xFF0000 is blue and the brush 0x0000FF
    // is red.
    platform::EmfWriter w;
    w.CreatePen({1, 0, {1, 0}, 0xFF0000});
    w.Value(platform::EMR_SELECTOBJECT, 1);
    w.CreateBrush({2, {platform::BS_SOLID, 0x0000FF, 0}});
    w.Value(platform::EMR_SELECTOBJECT, 2);
    w.Poly(platform::EMR_POLYLINE, {{}, {{10, 10}, {400, 10}, {400, 300}}});
    w.Poly(platform::EMR_POLYGON, {{}, {{500, 500}, {900, 500}, {700, 900}}});
    w.Rect(platform::EMR_ELLIPSE, {100, 600, 300, 700});
    // The clip applies to the records after it, so it cuts the next polyline and leaves the
    // earlier shapes whole. The line from 0,0 to 500,500 lies inside 100..300 by 100..200 from
    // 100,100 to 200,200, so a clip insert's box is expected to start at X 100.
    w.Rect(platform::EMR_INTERSECTCLIPRECT, {100, 100, 300, 200});
    w.Poly(platform::EMR_POLYLINE, {{}, {{0, 0}, {500, 500}}});
    platform::EmfHeader header;
    header.Bounds = bounds;
    header.Frame = {0, 0, 2540, 2540};
    return w.Finish(header);
}

// What a reader finds of an entity: its kind and its box to a thousandth.
struct Seen {
    // The box holds left, top, right and bottom as whole thousandths, so the defaulted comparison
    // is exact and small rounding in a written file does not count.
    std::string Kind;
    std::vector<long> Box;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print both lists when a
// comparison fails.
void PrintTo(const Seen& s, std::ostream* out) {
    *out << s.Kind << " (";
    for (long v : s.Box) *out << ' ' << v;
    *out << " )";
}

// A null block gives an empty list, so a caller that compares two lists must make sure one of them
// holds something. A coordinate of 12.3456 becomes 12346.
std::vector<Seen> SeenIn(const TkwDXFEntity* block) {
    std::vector<Seen> seen;
    for (int32_t i = 0; block && i < block->Count(); ++i) {
        const TkwDXFEntity* e = block->GetEntity(i);
        const TFRect b = e->Box();
        auto at = [](double v) { return std::lround(v * 1000); };
        seen.push_back({e->EntName(), {at(b.Left), at(b.Top), at(b.Right), at(b.Bottom)}});
    }
    // A file may give the entities back in another order. Sorting by kind and then box makes the
    // comparison one of contents, with duplicates still counted.
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) {
        return std::tie(a.Kind, a.Box) < std::tie(b.Kind, b.Box);
    });
    return seen;
}

std::string FileText(const fs::path& path) {
    const Bytes b = platform::ReadFileBytes(path);
    return std::string(b.begin(), b.end());
}

// The pattern wants CR LF on both sides of the word, so a text file with bare line feeds does not
// pass.
bool IsDxfFile(const fs::path& path) {
    return FileText(path).find("\r\nSECTION\r\n") != std::string::npos;
}
// A DWG has its version tag in its first bytes. A DXF names its version too, but further in, hence
// the test of the start alone.
bool IsDwgFile(const fs::path& path) {
    return FileText(path).starts_with("AC10");
}

// The class registry and the metafile image class are set through free functions and not per
// drawing, so every test sets them up afresh and TearDown undoes both.
class MetafileExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterModelClasses();
        SetMetafileImageClass(&TkwVectorImage::ImageClass());
        // A fatal failure here keeps the test body from running, so nothing is written without a
        // folder.
        ASSERT_FALSE(folder.Path().empty());
    }
    void TearDown() override {
        SetMetafileImageClass(nullptr);
        FreeEntityClassRegistry();
    }

    // Returns the path so that a call can stand as the argument of a load. Writing the same name
    // again replaces the file, which the failure test relies on for its second case.
    fs::path Write(const std::string& name, const Bytes& bytes) const {
        platform::WriteFileBytes(folder.Path() / name, bytes);
        return folder.Path() / name;
    }
    static TkwConverterRef<> ReadDxf(const fs::path& path) {
        TkwConverterRef<> conv = MakeConverter<TkwDXFConverter>();
        platform::TMemoryStream file;
        file.LoadFromFile(path.string());
        std::string info;
        LoadDxf(*conv, file, info);
        return conv;
    }
    // The metafile converted straight into a drawing, as the front end converts it.
    static std::vector<Seen> Direct(const Bytes& metafile) {
        // The sections must exist before the converter fills them. The scale of 1 and the
        // switched-off Use01MM equal the defaults of TkwDXFExport, so this drawing can be compared
        // with a file saved with untouched settings.
        TkwConverterRef<> conv = MakeConverter<>();
        conv->InitializeSectionsBegin();
        TkwConvertMetafileToCad converter(conv.get(), TFRect{});
        converter.SetScale(1);
        converter.SetUse01MM(false);
        converter.SetLineWeightScale(0.0305);
        // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(converter.Convert(metafile)) << converter.Error();
        return SeenIn(conv->ModelSpaceBlock());
    }

    qeltest::TempFolder folder{"qel-mfexport"};
};

TEST_F(MetafileExportTest, DxfSaveReadsBackWithTheEntitiesOfTheDirectConversion) {
    const fs::path source = Write("plan.emf", PlanMetafile());
    TkwDXFExport e;
    e.LoadFromFile(source);
    ASSERT_NE(e.CADImage(), nullptr);
    e.SaveToFile(folder.Path() / "plan.dxf");
    EXPECT_EQ(e.ExportFormat(), efDxf);
    ASSERT_TRUE(fs::exists(folder.Path() / "plan.dxf"));
    TkwConverterRef<> read = ReadDxf(folder.Path() / "plan.dxf");
    const std::vector<Seen> direct = Direct(PlanMetafile());
    // Without this, two empty lists would compare equal and the test would pass on a conversion
    // that gave nothing.
    ASSERT_FALSE(direct.empty());
    EXPECT_EQ(SeenIn(read->ModelSpaceBlock()), direct);

    // The clip's insert keeps its spatial filter under its dictionaries.
    int32_t clipped = 0;
    TkwDXFEntity* model = read->ModelSpaceBlock();
    for (int32_t i = 0; i < model->Count(); ++i) {
        auto* insert = dynamic_cast<TkwDXFInsert*>(model->GetEntity(i));
        if (!insert || !insert->FindInsertClip()) continue;
        ++clipped;
        // The path is the insert's handle, its dictionary, ACAD_FILTER, then SPATIAL. The entry at
        // its end must be the very object the insert uses as its clip, not one equal to it.
        TkwDXFEntity* dictionary = read->GetDictionary(insert->Handle());
        ASSERT_NE(dictionary, nullptr);
        const TkwDXFEntity* filters = dictionary->FindEntByName("ACAD_FILTER");
        ASSERT_NE(filters, nullptr);
        EXPECT_EQ(filters->FindEntByName("SPATIAL"), insert->FindInsertClip());
        EXPECT_TRUE(insert->FindInsertClip()->ClipEnabled());
        EXPECT_NEAR(insert->Box().Left, 100, 1e-6);
    }
    // The checks in the loop pass unnoticed when no insert has a clip, so the count is what proves
    // that the one clipped line came through.
    EXPECT_EQ(clipped, 1);
}

TEST_F(MetafileExportTest, DwgSaveReadsBackWithTheEntitiesOfTheDirectConversion) {
    TkwDXFExport e;
    e.LoadFromFile(Write("plan.emf", PlanMetafile()));
    // The upper-case extension shows that letter case does not matter to the choice of format.
    e.SaveToFile(folder.Path() / "plan.DWG");
    EXPECT_EQ(e.ExportFormat(), efDwg);
    const Bytes file = platform::ReadFileBytes(folder.Path() / "plan.DWG");
    // The range of six bytes below needs a file at least that long.
    ASSERT_GT(file.size(), 6u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "AC1018") << "R2004 by default";
    auto read = MakeConverter<TkwDWGConverter>();
    ASSERT_NO_THROW(LoadDwg(*read, file));
    const std::vector<Seen> direct = Direct(PlanMetafile());
    EXPECT_EQ(SeenIn(read->ModelSpaceBlock()), direct);

    // The version is the front end's, whatever the name says.
    e.SetVersion(acR2000);
    // Saved from the picture already loaded: a change of version takes effect at the next save,
    // with no new load.
    e.SaveToFile(folder.Path() / "plan2.dwg");
    const Bytes r2000 = platform::ReadFileBytes(folder.Path() / "plan2.dwg");
    EXPECT_EQ(std::string(r2000.begin(), r2000.begin() + 6), "AC1015");
    auto read2000 = MakeConverter<TkwDWGConverter>();
    ASSERT_NO_THROW(LoadDwg(*read2000, r2000));
    EXPECT_EQ(SeenIn(read2000->ModelSpaceBlock()), direct);
}

TEST_F(MetafileExportTest, FormatFollowsTheExtensionOrKeepsTheEarlierChoice) {
    TkwDXFExport e;
    e.LoadFromFile(Write("plan.emf", PlanMetafile()));
    EXPECT_EQ(e.ExportFormat(), efDxf);
    e.SetExportFormat(efEmf);
    EXPECT_EQ(e.ExportFormat(), efDxf) << "only DXF, DXT and DWG are taken";
    e.SaveToFile(folder.Path() / "plan.txt");
    EXPECT_TRUE(IsDxfFile(folder.Path() / "plan.txt")) << "DXF by default";
    // The .dwg name switches the format, and the .txt name after it says nothing about one, so the
    // second file must be a DWG too.
    e.SaveToFile(folder.Path() / "plan.dwg");
    e.SaveToFile(folder.Path() / "again.txt");
    EXPECT_TRUE(IsDwgFile(folder.Path() / "again.txt")) << "DWG kept";
    e.SaveToFile(folder.Path() / "plan.dxt");
    EXPECT_EQ(e.ExportFormat(), efDxt);
    EXPECT_TRUE(IsDxfFile(folder.Path() / "plan.dxt"));
}

TEST_F(MetafileExportTest, PropertiesOfTheEngineFrontEnd) {
    TkwDXFExport e;
    EXPECT_EQ(e.Version(), acR2004);
    EXPECT_EQ(e.Scale(), 1.0);
    EXPECT_FALSE(e.Use01MM());
    EXPECT_FALSE(e.AlternateBlack());
    // Y is set before X to show that each setter leaves the other coordinate as it was.
    e.SetOffsetY(2);
    e.SetOffsetX(5);
    EXPECT_EQ(e.Offset(), (TF2DPoint{5, 2}));
    // With no picture loaded, neither this setter nor the line type scale's changes what its
    // getter returns.
    e.SetMillimetres(true);
    EXPECT_FALSE(e.Millimetres());
    e.SetDefaultLTypeScale(3);
    EXPECT_EQ(e.DefaultLTypeScale(), 1.0);
    EXPECT_EQ(e.CADImage(), nullptr);
}

// As the engine's EMF conversion sets it: 21600 metafile units make one drawing unit; the
// offset moves the drawing along X only.
TEST_F(MetafileExportTest, ScaleAndOffsetGiveTheExpectedExtents) {
    platform::EmfWriter w;
    w.CreatePen({1, 0, {1, 0}, 0});
    w.Value(platform::EMR_SELECTOBJECT, 1);
    w.Poly(platform::EMR_POLYLINE, {{}, {{0, 0}, {21600, 10800}}});
    platform::EmfHeader header;
    header.Bounds = {0, 0, 21600, 10800};
    header.Frame = {0, 0, 2540, 1270};
    const fs::path source = Write("scaled.emf", w.Finish(header));
    // At 1/21600 the line spans 21600 / 21600 = 1 unit by 10800 / 21600 = 0.5. Metafile Y runs
    // down and drawing Y up, so in thousandths the box is 0, 0, 1000, -500, and with an offset of
    // 5 it is 5000, 0, 6000, -500.
    for (const double offsetX : {0.0, 5.0}) {
        SCOPED_TRACE(offsetX);
        TkwDXFExport e;
        // The settings come before the load, because loading already converts the metafile.
        e.SetScale(1.0 / 21600);
        e.SetVersion(acR2004);
        e.SetOffsetX(offsetX);
        e.LoadFromFile(source);
        e.SaveToFile(folder.Path() / "scaled.dxf");
        TkwConverterRef<> read = ReadDxf(folder.Path() / "scaled.dxf");
        const std::vector<Seen> seen = SeenIn(read->ModelSpaceBlock());
        ASSERT_EQ(seen.size(), 1u);
        const long x = std::lround(offsetX * 1000);
        EXPECT_EQ(seen[0].Box, (std::vector<long>{x, 0, x + 1000, -500}));
    }
}

TEST_F(MetafileExportTest, AFailedConversionRaisesAndLeavesTheTargetAlone) {
    Bytes cut = PlanMetafile();
    cut.resize(cut.size() - 30);  // the last records run past the end
    const struct Case {
        const char* name;
        Bytes metafile;
    } cases[] = {
        {"no metafile", Bytes(300, 0x41)},
        {"a metafile cut short", cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target exists beforehand with known bytes, so a save that truncates it before
        // finding there is nothing to write is caught.
        const fs::path target = Write("old.dxf", {'k', 'e', 'e', 'p'});
        TkwDXFExport e;
        EXPECT_THROW(e.LoadFromFile(Write("broken.emf", c.metafile)), platform::Exception);
        EXPECT_EQ(e.CADImage(), nullptr);
        EXPECT_THROW(e.SaveToFile(target), platform::Exception);
        EXPECT_EQ(FileText(target), "keep");
        EXPECT_THROW(e.SaveToFile(folder.Path() / "new.dwg"), platform::Exception);
        EXPECT_FALSE(fs::exists(folder.Path() / "new.dwg"));
        platform::TMemoryStream stream;
        EXPECT_THROW(e.SaveToStream(stream), platform::Exception);
        EXPECT_EQ(stream.Size(), 0);
    }
    // Nothing but the metafile, the target and the leftovers of nothing.
    size_t files = 0;
    // Both cases reuse the names broken.emf and old.dxf, so two files are right. A temporary file
    // left by a failed save would make it three.
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 2u);

    // A good load after a failed one, and a failed one after a good one.
    TkwDXFExport e;
    e.LoadFromFile(Write("plan.emf", PlanMetafile()));
    EXPECT_NE(e.CADImage(), nullptr);
    // A failed load also drops the picture of the good load before it, so a later save cannot
    // write the old drawing under a new name.
    EXPECT_THROW(e.LoadFromFile(Write("broken.emf", cut)), platform::Exception);
    EXPECT_EQ(e.CADImage(), nullptr);
    EXPECT_THROW(e.LoadFromFile(folder.Path() / "missing.emf"), platform::Exception);
}

}  // namespace
}  // namespace ravlin
