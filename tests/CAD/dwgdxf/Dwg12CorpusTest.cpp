// Every real DWG file of R9 to R12 under the corpus folder loaded whole; the counts of its layers
// and of the entity kinds this reader decodes are held against the expected-counts.json row of
// its DXF twin, else against the twin itself read by the DXF reader. When the twin is read here,
// the model space's entities of those kinds are compared one by one as well: layer, line type,
// points, thickness, a polyline's vertices and elevation, a dimension's type and points. A file
// of a version this library does not read is passed over; one it should read must load.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Vertices.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"
#include "tests/support/ExpectedCounts.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

// The kinds counted, as DXF names them.
const char* const kDwg12Kinds[] = {"3DFACE", "ARC",      "CIRCLE", "DIMENSION", "INSERT", "LINE",
                                   "POINT",  "POLYLINE", "SOLID",  "TEXT",      "TRACE"};

using Dwg12KindCounts = std::map<std::string, int32_t>;

// The maps are keyed by kind name and hold no entry for a kind that does not occur, so a reader
// has to treat a missing key as 0.
struct Dwg12SpaceCounts {
    int32_t Layers = 0;
    Dwg12KindCounts Model, Paper;
};

// The key is the entity name up to its first blank; a name without one is taken whole, since
// find() then returns npos. Kinds outside kDwg12Kinds are counted too but not compared later. A
// null block gives an empty map.
Dwg12KindCounts CountDwg12Kinds(const TkwDXFEntity* block) {
    Dwg12KindCounts counts;
    for (int32_t i = 0; block && i < block->Count(); ++i)
        if (const TkwDXFEntity* e = block->GetEntity(i)) {
            const std::string name = e->EntName();
            ++counts[name.substr(0, name.find(' '))];
        }
    return counts;
}

Dwg12SpaceCounts Dwg12CountsOf(const TkwDXFConverter& conv) {
    Dwg12SpaceCounts c;
    const TkwDXFEntity* layers = conv.GetSection(csLayers);
    c.Layers = layers ? layers->Count() : 0;
    // Layout 0 is taken as the model space and layout 1 as the paper space. A layout that is
    // missing or offers no IkwLayoutLink gives a null pointer here and empty counts below.
    auto* model = dynamic_cast<IkwLayoutLink*>(conv.GetLayout(0));
    auto* paper = dynamic_cast<IkwLayoutLink*>(conv.GetLayout(1));
    c.Model = CountDwg12Kinds(model ? model->AssignedPaperSpaceBlock() : nullptr);
    c.Paper = CountDwg12Kinds(paper ? paper->AssignedPaperSpaceBlock() : nullptr);
    return c;
}

// A row without this space gives an empty map, which later compares as 0 for each kind.
Dwg12KindCounts Dwg12KindsOfRow(const qeltest::JsonValue* space) {
    Dwg12KindCounts counts;
    if (space)
        for (const auto& [kind, n] : space->members) counts[kind] = int32_t(n.number);
    return counts;
}

// The twin's counts: its row in the folder's expected counts, else the twin read here (then
// kept in `read` for the comparison of values).
bool Dwg12TwinCounts(const fs::path& twin, Dwg12SpaceCounts& out,
                     TkwConverterRef<TkwDXFConverter>& read) {
    // A stored row wins, and then `read` stays empty: the counts are compared but the entities are
    // not.
    if (auto rows = qeltest::ExpectedCountsIn(twin.parent_path()))
        if (const qeltest::JsonValue* row = rows->Find(twin.filename().string())) {
            const qeltest::JsonValue* layers = row->Find("layers");
            out.Layers = layers ? int32_t(layers->number) : 0;
            out.Model = Dwg12KindsOfRow(row->Find("modelspace"));
            out.Paper = Dwg12KindsOfRow(row->Find("paperspace"));
            return true;
        }
    auto conv = MakeConverter<TkwDXFConverter>();
    platform::TMemoryStream file;
    file.LoadFromFile(twin.string());
    std::string info;
    try {
        LoadDxf(*conv, file, info);
    } catch (const std::exception&) {
        // A twin that cannot be read is no failure of the DWG reader; the caller just skips the
        // comparison.
        return false;
    }
    // The counts have to be taken before the move, which leaves conv empty.
    out = Dwg12CountsOf(*conv);
    read = std::move(conv);
    return true;
}

// Cuts the name the same way as CountDwg12Kinds, so the counts and the entity list agree on what a
// kind is.
std::string Dwg12KindOf(const TkwDXFEntity* e) {
    const std::string name = e->EntName();
    return name.substr(0, name.find(' '));
}

// The model space's entities of the counted kinds, in drawing order.
std::vector<const TkwDXFEntity*> Dwg12ModelEntities(const TkwDXFConverter& conv) {
    std::vector<const TkwDXFEntity*> list;
    auto* model = dynamic_cast<IkwLayoutLink*>(conv.GetLayout(0));
    const TkwDXFEntity* block = model ? model->AssignedPaperSpaceBlock() : nullptr;
    // Drawing order matters because the two files' lists are later paired by index. The names in
    // kDwg12Kinds are distinct, so an entity is added at most once.
    for (int32_t i = 0; block && i < block->Count(); ++i)
        if (const TkwDXFEntity* e = block->GetEntity(i))
            for (const char* kind : kDwg12Kinds)
                if (Dwg12KindOf(e) == kind) list.push_back(e);
    return list;
}

std::string Dwg12NameOf(const TkwDXFEntity* e) {
    return e ? e->Name() : std::string("(none)");
}

// The tolerance is absolute and applies to each coordinate separately: 2.0000005 passes against 2,
// while 2.00001 fails.
void ExpectDwg12Same(const TFPoint& a, const TFPoint& b, const std::string& field) {
    EXPECT_NEAR(a.X, b.X, 1e-6) << field;
    EXPECT_NEAR(a.Y, b.Y, 1e-6) << field;
    EXPECT_NEAR(a.Z, b.Z, 1e-6) << field;
}

// The fields both files store, entity by entity; a message names the entity and the field.
void ExpectDwg12SameEntities(const TkwDXFConverter& dwg, const TkwDXFConverter& dxf) {
    const auto read = Dwg12ModelEntities(dwg), want = Dwg12ModelEntities(dxf);
    // Pairing goes by position, so a single missing entity would shift all later pairs and bury
    // the real difference under false ones.
    if (read.size() != want.size()) return;  // the counts above tell
    for (size_t i = 0; i < read.size(); ++i) {
        const TkwDXFEntity* a = read[i];
        const TkwDXFEntity* b = want[i];
        const std::string kind = Dwg12KindOf(b);
        SCOPED_TRACE("model entity " + std::to_string(i) + " " + kind);
        // Entities of different kinds share few fields, so one failure is recorded and the next
        // pair is tried.
        if (Dwg12KindOf(a) != kind) {
            ADD_FAILURE() << "kind " << Dwg12KindOf(a);
            continue;
        }
        EXPECT_EQ(Dwg12NameOf(a->Layer()), Dwg12NameOf(b->Layer())) << "layer";
        EXPECT_EQ(Dwg12NameOf(a->LineType()), Dwg12NameOf(b->LineType())) << "line type";
        EXPECT_EQ(a->ColorCAD().Color, b->ColorCAD().Color) << "colour";
        // The casts pick the fields to compare: a block runs only when both entities have that
        // class, and one entity can pass through several blocks.
        auto* vertexA = dynamic_cast<const TkwDXFCustomVertex*>(a);
        auto* vertexB = dynamic_cast<const TkwDXFCustomVertex*>(b);
        // Dimensions are left out here; their own points are compared at the end of the loop.
        if (vertexA && vertexB && kind != "DIMENSION")
            ExpectDwg12Same(vertexA->Point(), vertexB->Point(), "point");
        auto* lineA = dynamic_cast<const TkwDXFLine*>(a);
        auto* lineB = dynamic_cast<const TkwDXFLine*>(b);
        if (lineA && lineB) ExpectDwg12Same(lineA->Point1(), lineB->Point1(), "second point");
        auto* penA = dynamic_cast<const TkwDXFPenLine*>(a);
        auto* penB = dynamic_cast<const TkwDXFPenLine*>(b);
        if (penA && penB) {
            EXPECT_NEAR(penA->ZThick(), penB->ZThick(), 1e-6) << "thickness";
        }
        auto* polyA = dynamic_cast<const TkwDXFPolyline*>(a);
        auto* polyB = dynamic_cast<const TkwDXFPolyline*>(b);
        if (polyA && polyB) {
            EXPECT_EQ(polyA->VertexCount(), polyB->VertexCount()) << "vertices";
            EXPECT_EQ(polyA->Closed(), polyB->Closed()) << "closed";
            EXPECT_NEAR(polyA->Elevation(), polyB->Elevation(), 1e-6) << "elevation";
            // A differing vertex count does not stop the function, so the loop ends at the shorter
            // polyline to keep GetVertex within both.
            for (int32_t v = 0; v < std::min(polyA->VertexCount(), polyB->VertexCount()); ++v)
                ExpectDwg12Same(polyA->GetVertex(v)->Point(), polyB->GetVertex(v)->Point(),
                                "vertex " + std::to_string(v));
        }
        auto* dimA = dynamic_cast<const TkwDXFDimension*>(a);
        auto* dimB = dynamic_cast<const TkwDXFDimension*>(b);
        if (dimA && dimB) {
            EXPECT_EQ(int(dimA->DimType()), int(dimB->DimType())) << "dimension type";
            ExpectDwg12Same(dimA->DefPoint(), dimB->DefPoint(), "definition point");
            ExpectDwg12Same(dimA->LinDefPoint1(), dimB->LinDefPoint1(), "first extension point");
            ExpectDwg12Same(dimA->LinDefPoint2(), dimB->LinDefPoint2(), "second extension point");
        }
    }
}

}  // namespace

// Takes each file through version check, loading, search for a twin, counts and, if the twin was
// read here, the entities. Files that drop out on the way are left with `continue`, so one bad
// drawing does not hide the results of the others.
TEST(Dwg12Corpus, EveryDrawingBeforeR13LoadsAndMatchesItsTwin) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterModelClasses();
    // `checked` counts the drawings that were tried, including those that fail to load; `paired`
    // counts those whose numbers were held against a twin.
    qeltest::VersionTally checked, paired;
    for (const fs::path& path : files) {
        const std::string version = qeltest::DwgVersionText(path);
        TkwDWGVersion v = acR2000;
        try {
            v = DwgVersionFromText(version);
        } catch (const std::exception&) {
            continue;  // not a drawing version this library reads
        }
        // Relies on the version enum being ordered by age.
        if (v >= acR13) continue;
        SCOPED_TRACE(path.string());
        checked.Add(version);
        auto conv = MakeConverter<TkwDWGConverter>();
        TdwgLoadResult result;
        try {
            result = LoadDwg(*conv, platform::ReadFileBytes(path));
        } catch (const std::exception& e) {
            ADD_FAILURE() << path.filename() << " does not load: " << e.what();
            continue;
        }
        // The version the loader reports must agree with the one read from the file beforehand.
        EXPECT_EQ(result.Version, v);
        EXPECT_EQ(result.Warning, "");
        // Unlike the EXPECT checks, this one ends the whole test when it fails, so the remaining
        // files are not looked at.
        ASSERT_GE(conv->LayoutsCount(), 1);
        const fs::path twin = qeltest::DxfTwinOf(path);
        Dwg12SpaceCounts want;
        TkwConverterRef<TkwDXFConverter> twinRead;
        // Without a usable twin the drawing has still been checked for loading, version and
        // warning.
        if (twin.empty() || !Dwg12TwinCounts(twin, want, twinRead)) continue;
        SCOPED_TRACE(twin.filename().string());
        paired.Add(version);
        const Dwg12SpaceCounts read = Dwg12CountsOf(*conv);
        EXPECT_EQ(read.Layers, want.Layers);
        for (const char* kind : kDwg12Kinds) {
            SCOPED_TRACE(kind);
            // at() throws for a missing key, so count() is asked first and a kind absent on either
            // side counts as 0.
            EXPECT_EQ(read.Model.count(kind) ? read.Model.at(kind) : 0,
                      want.Model.count(kind) ? want.Model.at(kind) : 0);
            EXPECT_EQ(read.Paper.count(kind) ? read.Paper.at(kind) : 0,
                      want.Paper.count(kind) ? want.Paper.at(kind) : 0);
        }
        // Set only when Dwg12TwinCounts had to read the DXF itself.
        if (twinRead) ExpectDwg12SameEntities(*conv, *twinRead);
    }
    // With no drawing tried, nothing above was checked, so the test reports a skip instead of a
    // pass.
    if (checked.Total() == 0) GTEST_SKIP() << "no DWG file before R13 in the corpus folder";
    std::cout << "[ corpus   ] DWG before R13: " << checked.Text() << "; with a DXF twin "
              << paired.Text() << "\n";
}
