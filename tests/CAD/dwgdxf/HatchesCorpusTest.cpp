// The hatches of every corpus drawing: each DXF file has the HATCH counts of its expected counts,
// each DWG file its DXF twin's (an R14 drawing without a twin its R2000 sibling's), and the
// hatches of a DWG file and of its twin have the same paths, edges, pattern lines and gradient.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/ModelClasses.h"
#include "DxfEntityFiles.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"
#include "tests/support/ExpectedCounts.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

// Used for every DXF load in this file, twins included; the DWG converters are made without these
// parameters.
TkwConverterParams CheckedHandles() {
    TkwConverterParams params;
    params.CheckHandles = true;
    return params;
}

// A HATCH of the file: a hatch or the curve polygon a solid hatch becomes, never an MPolygon.
const TkwCADCurvePolygon* AsFileHatch(const TkwDXFEntity* e) {
    auto* polygon = dynamic_cast<const TkwCADCurvePolygon*>(e);
    // An MPolygon also passes the cast to the curve polygon, so it needs its own test to be left
    // out. A null entity fails the first cast and gives null.
    if (!polygon || dynamic_cast<const TkwCADMPolygon*>(e)) return nullptr;
    return polygon;
}

// Gives the hatches that stand directly in the layout's block, in block order; those nested in
// other blocks are not searched for. The pointers are borrowed from the converter's model, so the
// converter must outlive the list. A layout without a link or block gives an empty list.
std::vector<const TkwCADCurvePolygon*> HatchesOf(TkwDXFConverter& conv, int32_t layout) {
    std::vector<const TkwCADCurvePolygon*> hatches;
    auto* link = dynamic_cast<IkwLayoutLink*>(conv.GetLayout(layout));
    const TkwDXFEntity* block = link ? link->AssignedPaperSpaceBlock() : nullptr;
    for (int32_t i = 0; block && i < block->Count(); ++i)
        if (const TkwCADCurvePolygon* h = AsFileHatch(block->GetEntity(i))) hatches.push_back(h);
    return hatches;
}

// An absent space or an absent HATCH entry means zero hatches. Null counts give zero as well, so
// callers test for them first; otherwise a file without expected counts would be held to having
// none.
int32_t ExpectedHatches(const qeltest::JsonValue* counts, const char* space) {
    const qeltest::JsonValue* s = counts ? counts->Find(space) : nullptr;
    const qeltest::JsonValue* n = s ? s->Find("HATCH") : nullptr;
    return n ? int32_t(n->number) : 0;
}

// What a hatch is made of: words for its kinds, names and flags, and its numbers, which the two
// formats may round differently in the last digits.
struct HatchShape {
    // Words must match exactly and numbers within a tolerance. Both lists are flat, so two shapes
    // compare rightly only if their values are added in the same order; the counts put among the
    // words show where the structure differs.
    std::vector<std::string> Words;
    std::vector<double> Numbers;

    void Word(std::string w) { Words.push_back(std::move(w)); }
    void Number(double v) { Numbers.push_back(v); }
    void Point(const TF2DPoint& p) { Numbers.insert(Numbers.end(), {p.X, p.Y}); }
    // Z is dropped here; the hatch's elevation is added as a number of its own.
    void Point(const TFPoint& p) { Numbers.insert(Numbers.end(), {p.X, p.Y}); }
};

void AddEdge(HatchShape& s, const Tkw2DCurve* edge) {
    if (!edge) {
        // The word holds the edge's place, so an edge that is null on one side only shows as a
        // difference.
        s.Word("null");
        return;
    }
    // An edge of none of the classes below is compared by this type word alone.
    s.Word("edge " + std::to_string(int(edge->EdgeType())));
    if (auto* line = dynamic_cast<const Tkw2DLine*>(edge)) {
        s.Point(line->StartPoint());
        s.Point(line->EndPoint());
    } else if (auto* arc = dynamic_cast<const Tkw2DArc*>(edge)) {
        s.Point(arc->CenterPoint());
        s.Number(arc->Radius());
        s.Number(arc->StartParam());
        s.Number(arc->EndParam());
        s.Word(arc->CounterClockWise() ? "ccw" : "cw");
        // An ellipse is caught by the arc branch, so its major point is added here, behind the arc
        // values, and not in a branch of its own.
        if (auto* ellipse = dynamic_cast<const Tkw2DEllipse*>(edge)) s.Point(ellipse->MajorPoint());
    } else if (auto* poly = dynamic_cast<const Tkw2DPolyline*>(edge)) {
        s.Word(poly->Closed() ? "closed" : "open");
        s.Word("vertices " + std::to_string(poly->VertexCount()));
        for (int32_t i = 0; i < poly->VertexCount(); ++i) {
            s.Point(poly->GetVertex(i));
            s.Number(poly->GetBulge(i));
        }
    } else if (auto* spline = dynamic_cast<const Tkw2DSpline*>(edge)) {
        // A rational, non-periodic spline of degree 3 gives "degree 3 r".
        s.Word("degree " + std::to_string(spline->Degree()) + (spline->Rational() ? " r" : "") +
               (spline->Periodic() ? " p" : ""));
        s.Word("knots " + std::to_string(spline->KnotCount()));
        for (int32_t i = 0; i < spline->KnotCount(); ++i) s.Number(spline->GetKnot(i));
        s.Word("controls " + std::to_string(spline->ControlCount()));
        for (int32_t i = 0; i < spline->ControlCount(); ++i) s.Point(spline->GetControl(i));
        // Weights may be absent. Their count has no word, so a spline with weights on one side
        // only shows in the length of the number lists.
        if (const TkwSingleList* weights = spline->Weights())
            for (int32_t i = 0; i < weights->Count(); ++i) s.Number((*weights)[i]);
    }
}

HatchShape ShapeOf(const TkwCADCurvePolygon& h) {
    HatchShape s;
    s.Word(h.HatchName());
    s.Word("gradient " + h.GradientName());
    // Angle, centring and colours count only when a gradient is named. The word above is added
    // either way, so a gradient on one side only still differs.
    if (!h.GradientName().empty()) {
        s.Number(h.GradientAngle());
        s.Word(h.GradientUseCenter() ? "centred" : "shifted");
        for (uint8_t i = 0; i < 2; ++i) s.Number(h.GetGradientColor(i));
    }
    s.Number(h.Elevation().Z);
    s.Word("paths " + std::to_string(h.BoundaryDataCount()));
    for (int32_t i = 0; i < h.BoundaryDataCount(); ++i) {
        const Tkw2DBoundaryList* path = h.GetBoundaryData(i);
        // A path with flags 3 and four edges gives "flags 3 edges 4".
        s.Word("flags " + std::to_string(path->BoundaryType()) + " edges " +
               std::to_string(path->Count()));
        for (int32_t j = 0; j < path->Count(); ++j) AddEdge(s, path->Items(j));
    }
    // A plain curve polygon has no pattern data and adds nothing here, so a hatch set against one
    // differs in its words.
    if (auto* hatch = dynamic_cast<const TkwCADHatch*>(&h)) {
        const TkwCADHatchPatternData& pattern = hatch->HatchPatternData();
        s.Number(pattern.Angle());
        s.Number(pattern.Scale());
        s.Word("lines " + std::to_string(pattern.Patterns().size()));
        for (const TkwHatchPatternData& line : pattern.Patterns()) {
            s.Word(std::string(line.IsDash ? "dashes " : "continuous ") +
                   std::to_string(line.Lines.size()));
            s.Number(line.LineAngle);
            s.Point(line.BaseP);
            s.Point(line.Offset);
            for (double dash : line.Lines) s.Number(dash);
        }
    }
    return s;
}

void ExpectSameShape(const HatchShape& dwg, const HatchShape& dxf) {
    // Not fatal, so the numbers are still compared when the words differ. The size check below is
    // fatal because the loop indexes both lists by one count.
    EXPECT_EQ(dwg.Words, dxf.Words);
    ASSERT_EQ(dwg.Numbers.size(), dxf.Numbers.size());
    for (size_t i = 0; i < dwg.Numbers.size(); ++i) {
        const double a = dwg.Numbers[i], b = dxf.Numbers[i];
        // The tolerance is absolute up to 1 and relative above: 0.5 may differ by 0.000001, 5000
        // by 0.005.
        EXPECT_NEAR(a, b, 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)})) << "number " << i;
    }
}

// The DXF twin of a DWG file; an R14 drawing without one is held against its R2000 sibling's.
fs::path TwinOrSiblingOf(const fs::path& dwg) {
    fs::path twin = qeltest::DxfTwinOf(dwg);
    std::string stem = dwg.stem().string();
    // Without a twin, "Plan_AC1014.dwg" takes the twin of "Plan_AC1015.dwg" in the same folder.
    // The path stays empty if that has none either, and callers must test for it.
    if (const size_t at = stem.find("AC1014"); twin.empty() && at != std::string::npos)
        twin = qeltest::DxfTwinOf(dwg.parent_path() / (stem.replace(at, 6, "AC1015") + ".dwg"));
    return twin;
}

TEST(HatchesCorpus, EveryDxfFileHasItsExpectedHatches) {
    const auto files = qeltest::CorpusDxfFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    RegisterModelClasses();
    std::map<fs::path, std::unique_ptr<qeltest::JsonValue>> countsByFolder;
    qeltest::VersionTally checked;
    for (const fs::path& path : files) {
        // The counts are read once a folder. A null result is kept too, so a folder without counts
        // is not tried again.
        auto [it, added] = countsByFolder.try_emplace(path.parent_path());
        if (added) it->second = qeltest::ExpectedCountsIn(path.parent_path());
        const qeltest::JsonValue* counts =
            it->second ? it->second->Find(path.filename().string()) : nullptr;
        SCOPED_TRACE(path.filename().string());
        TkwConverterRef<> conv;
        if (!qeltest::LoadsOrIsRefused(
                path, [&] { conv = dxftest::LoadDxfFile(path, CheckedHandles()); }))
            continue;
        checked.Add(GetDWGVersionName(TkwDWGVersion(conv->HeadVarStruct().Version), false));
        // A file without expected counts has only its loading tested.
        if (!counts) continue;
        EXPECT_EQ(int32_t(HatchesOf(*conv, 0).size()), ExpectedHatches(counts, "modelspace"));
        EXPECT_EQ(int32_t(HatchesOf(*conv, 1).size()), ExpectedHatches(counts, "paperspace"));
    }
    std::cout << "[ corpus   ] DXF hatches: " << checked.Text() << "\n";
}

TEST(HatchesCorpus, EveryDwgFileHasTheHatchesOfItsDxfTwin) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterModelClasses();
    std::map<fs::path, std::unique_ptr<qeltest::JsonValue>> countsByFolder;
    qeltest::VersionTally checked;
    int32_t compared = 0;
    for (const fs::path& path : files) {
        const std::string version = qeltest::DwgVersionText(path);
        if (qeltest::DwgBeforeR13(version)) continue;
        const fs::path twinPath = TwinOrSiblingOf(path);
        SCOPED_TRACE(path.filename().string() + " with " + twinPath.filename().string());
        auto conv = MakeConverter<TkwDWGConverter>();
        if (!qeltest::LoadsOrIsRefused(path,
                                       [&] { LoadDwg(*conv, platform::ReadFileBytes(path)); }))
            continue;
        // Tallied before the twin is looked at, so the total includes files that were only loaded.
        checked.Add(version);
        if (twinPath.empty()) continue;
        // Counts are listed under DXF file names, so the twin's folder and name are the keys, not
        // the DWG file's.
        auto [it, added] = countsByFolder.try_emplace(twinPath.parent_path());
        if (added) it->second = qeltest::ExpectedCountsIn(twinPath.parent_path());
        if (const qeltest::JsonValue* counts =
                it->second ? it->second->Find(twinPath.filename().string()) : nullptr) {
            EXPECT_EQ(int32_t(HatchesOf(*conv, 0).size()), ExpectedHatches(counts, "modelspace"));
            EXPECT_EQ(int32_t(HatchesOf(*conv, 1).size()), ExpectedHatches(counts, "paperspace"));
        }
        // Loaded outside the refusal check: an exception from here ends the whole test, not just
        // this file.
        auto twin = dxftest::LoadDxfFile(twinPath, CheckedHandles());
        for (int32_t layout : {0, 1}) {
            const auto read = HatchesOf(*conv, layout);
            const auto expected = HatchesOf(*twin, layout);
            // Hatches are paired by position, so the counts must agree first. A mismatch leaves
            // the test, and later files are not compared.
            ASSERT_EQ(read.size(), expected.size()) << "layout " << layout;
            for (size_t i = 0; i < read.size(); ++i) {
                SCOPED_TRACE("hatch " + std::to_string(i) + " of layout " + std::to_string(layout));
                // A fatal failure inside returns from that function only, so the remaining hatches
                // are still compared.
                ExpectSameShape(ShapeOf(*read[i]), ShapeOf(*expected[i]));
                ++compared;
            }
        }
    }
    // Also reached when every file of R13 or later was refused.
    if (checked.Total() == 0) GTEST_SKIP() << "no DWG file of R13 or later in the corpus";
    std::cout << "[ corpus   ] DWG hatches: " << checked.Text() << "; " << compared
              << " hatches compared\n";
}

}  // namespace
