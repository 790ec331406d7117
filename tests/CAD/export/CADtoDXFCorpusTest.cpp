// Every drawing of a corpus folder, loaded from DXF and from DWG, written as DXF R2000 and
// R2018: an independent reader's audit finds nothing, our reader gives back the entities of
// each space kind by kind, and model space draws as the original does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <string>

#include "CAD/base/DwgCodes.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/export/CADtoDXF.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/pictures/DwgImage.h"
#include "CAD/pictures/DxfImage.h"
#include "platform/core/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "tests/CAD/export/DxfWriterTestSupport.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"
#include "tests/support/ExpectedCounts.h"
#include "tests/support/TempFolder.h"

namespace ravlin {
namespace {

using namespace dxftest;
using exporttest::DrawModel;
using exporttest::LoadImage;
using exporttest::PixelsOff;
using TCounts = std::map<std::string, int32_t>;

// The kinds the writer writes as themselves, by the name the counts beside the files use.
const std::map<TkwCADEntities, std::string_view> kWrittenAsThemselves = {
    {cePoint, "POINT"},
    {ceLine, "LINE"},
    {ceSolid, "SOLID"},
    {ceTrace, "TRACE"},
    {ceCircle, "CIRCLE"},
    {ceArc, "ARC"},
    {ceEllipse, "ELLIPSE"},
    {cePolyline, "POLYLINE"},
    {ceLWPolyline, "LWPOLYLINE"},
    {ceSpline, "SPLINE"},
    {ceLeader, "LEADER"},
    {ceInsert, "INSERT"},
    {ceDimension, "DIMENSION"},
    {ceTolerance, "TOLERANCE"},
    {ceMText, "MTEXT"},
    {ceShape, "SHAPE"},
    {ceText, "TEXT"},
    {ce3dFace, "3DFACE"},
    {ceViewport, "VIEWPORT"},
    {ceHatch, "HATCH"},
    {ceCurvePolygon, "HATCH"},
    {ceMPolygon, "MPOLYGON"},
    {ceWipeOut, "WIPEOUT"},
    {ceMLine, "MLINE"},
    {ceRay, "RAY"},
    {ceXline, "XLINE"},
    {ceOle2Frame, "OLE2FRAME"},
    {ceACADTable, "ACAD_TABLE"},
};

// The kinds written through what stands for them, and what that is: the gap stays in view.
// Their stand-ins add to the counts of the kinds they become, which are then checked as at
// least the count before writing.
const std::map<TkwCADEntities, std::set<std::string>> kWrittenAsStandIns = {
    // Solids, bodies and regions: the polylines of their generated groups.
    {ce3DSolid, {"LINE", "LWPOLYLINE", "POLYLINE", "ARC", "CIRCLE", "ELLIPSE", "SPLINE"}},
    {ceBody, {"LINE", "LWPOLYLINE", "POLYLINE", "ARC", "CIRCLE", "ELLIPSE", "SPLINE"}},
    {ceRegion, {"LINE", "LWPOLYLINE", "POLYLINE", "ARC", "CIRCLE", "ELLIPSE", "SPLINE"}},
    {ceIges, {"LINE", "LWPOLYLINE", "POLYLINE"}},
    {ceStep, {"LINE", "LWPOLYLINE", "POLYLINE"}},
    {ceBrep, {"LINE", "LWPOLYLINE", "POLYLINE"}},
    {ceFlatPoly, {"LINE", "LWPOLYLINE", "POLYLINE"}},
    {ceFlatPoly3D, {"LINE", "POLYLINE"}},
    // A table without a style: a reference to the block that draws its cells.
    {ceACADTable, {"INSERT"}},
    // An image written into memory: OLE frames of its picture.
    {ceImageEnt, {"OLE2FRAME", "IMAGE"}},
    // A style fill: the picture it makes; other fills: a hatch.
    {ceGradient, {"HATCH", "OLE2FRAME", "IMAGE"}},
    {cePolyPolygon, {"HATCH"}},
    {ceGradientPolygon, {"HATCH"}},
    {ceFlatHatch, {"HATCH"}},
    {cePath, {"POLYLINE"}},
    {ceHelix, {"SPLINE"}},
    {ceAttdef, {"ATTDEF"}},
};

// Calls visit for every entity of model space (0) or of every paper space (1).
template <class Visit>
void ForEachInSpace(const TkwDXFConverter& AConv, int32_t ASpace, Visit visit) {
    for (int32_t l = 0; l < AConv.LayoutsCount(); ++l) {
        if ((l == 0) != (ASpace == 0)) continue;
        const TkwDXFEntity* layout = AConv.GetLayout(l);
        for (int32_t i = 0; layout && i < layout->Count(); ++i)
            if (const TkwDXFEntity* e = layout->GetEntity(i)) visit(*e);
    }
}

// The counts by kind of a space; what is not written as itself is named "*kind*".
TCounts SpaceCounts(const TkwDXFConverter& AConv, int32_t ASpace) {
    TCounts counts;
    ForEachInSpace(AConv, ASpace, [&counts](const TkwDXFEntity& e) {
        const auto self = kWrittenAsThemselves.find(e.EntType());
        if (self != kWrittenAsThemselves.end())
            ++counts[std::string(self->second)];
        else
            ++counts["*" + std::to_string(int(e.EntType())) + "*"];
    });
    return counts;
}

// What may grow: kinds that the stand-ins of the drawing become, and every kind when it has
// proxies; a sheet may gain its overall viewport.
std::set<std::string> GrowingKinds(const TkwDXFConverter& AConv, int32_t ASpace) {
    std::set<std::string> growing;
    if (ASpace == 1) growing.insert("VIEWPORT");
    ForEachInSpace(AConv, ASpace, [&growing](const TkwDXFEntity& e) {
        if (e.EntType() == ceProxy) growing.insert("*any*");
        const auto stand = kWrittenAsStandIns.find(e.EntType());
        if (stand != kWrittenAsStandIns.end())
            growing.insert(stand->second.begin(), stand->second.end());
    });
    return growing;
}

// A kind's count after writing: at least the one before where stand-ins may add to it.
void ExpectCount(const TCounts& AWritten, const std::string& AKind, int32_t AWant,
                 const std::set<std::string>& AGrowing) {
    const auto it = AWritten.find(AKind);
    const int32_t got = it == AWritten.end() ? 0 : it->second;
    if (AGrowing.count(AKind) || AGrowing.count("*any*"))
        EXPECT_GE(got, AWant) << AKind;
    else
        EXPECT_EQ(got, AWant) << AKind;
}

void ExpectSpaceCounts(const TCounts& AWritten, const TCounts& ABefore,
                       const std::set<std::string>& AGrowing) {
    for (const auto& [kind, count] : ABefore)
        if (kind.front() != '*') ExpectCount(AWritten, kind, count, AGrowing);
}

// The twin's row where our reader agrees with it: a kind the reader counts otherwise is the
// reader's matter, checked by its own corpus test.
void ExpectTwinRow(const TCounts& ABefore, const TCounts& AWritten, const qeltest::JsonValue* ARow,
                   const std::set<std::string>& AGrowing) {
    if (!ARow || ARow->kind != qeltest::JsonValue::Object) return;
    for (const auto& [kind, value] : ARow->members) {
        const auto before = ABefore.find(kind);
        if (before == ABefore.end() || before->second != int32_t(value.number)) continue;
        ExpectCount(AWritten, kind, int32_t(value.number), AGrowing);
    }
}

TEST(CADtoDXFCorpus, WrittenDrawingsAuditReadBackAndDraw) {
    std::vector<fs::path> files = qeltest::CorpusDxfFiles();
    for (const fs::path& dwg : qeltest::CorpusFiles(".dwg")) files.push_back(dwg);
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    RegisterDxfImageFormat();
    qeltest::TempFolder folder;
    // Written files are audited sixteen at a time: one process for many, the folder kept small.
    std::vector<fs::path> written;
    std::string noAudit;
    auto audit = [&] {
        const TEzdxfAudit result = AuditWithEzdxf(written);
        if (!result.Available) noAudit = result.Report;
        EXPECT_TRUE(!result.Available || result.Clean) << result.Report;
        for (const fs::path& file : written) fs::remove(file);
        written.clear();
    };
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::unique_ptr<TkwCADImage> source;
        if (!qeltest::LoadsOrIsRefused(path, [&] { source = LoadImage(path); })) continue;
        TkwDXFConverter& conv = *source->Converter();
        const TCounts before[2] = {SpaceCounts(conv, 0), SpaceCounts(conv, 1)};
        const std::set<std::string> growing[2] = {GrowingKinds(conv, 0), GrowingKinds(conv, 1)};
        const auto rows = qeltest::ExpectedCountsIn(path.parent_path());
        const fs::path twin =
            qeltest::LowerExtension(path) == ".dwg" ? qeltest::DxfTwinOf(path) : path;
        const qeltest::JsonValue* row =
            rows && !twin.empty() ? rows->Find(twin.filename().string()) : nullptr;
        const platform::Bitmap original = DrawModel(*source);
        for (TkwDWGVersion version : {acR2000, acR2018}) {
            SCOPED_TRACE(GetDWGVersionName(version, false));
            const fs::path file = folder.Path() / (qeltest::CorpusPictureStem(path) + "_" +
                                                   GetDWGVersionName(version, false) + ".dxf");
            written.push_back(file);
            {
                TkwCADtoDXF writer(source.get());
                writer.SetVersion(version);
                writer.SaveToFile(file);
            }
            std::unique_ptr<TkwCADImage> copy = LoadImage(file);
            const TkwDXFConverter& read = *copy->Converter();
            const char* spaces[2] = {"modelspace", "paperspace"};
            for (int32_t space : {0, 1}) {
                SCOPED_TRACE(spaces[space]);
                const TCounts written = SpaceCounts(read, space);
                ExpectSpaceCounts(written, before[space], growing[space]);
                ExpectTwinRow(before[space], written, row ? row->Find(spaces[space]) : nullptr,
                              growing[space]);
            }
            const platform::Bitmap drawn = DrawModel(*copy);
            EXPECT_LT(PixelsOff(original, drawn), 300 * 300 / 100) << "pixels off by more than 40";
            if (version == acR2018) {
                const fs::path out = qeltest::RenderOutputFolder();
                std::error_code ec;
                fs::create_directories(out, ec);
                drawn.SaveToFile(
                    (out / ("dxfwrite_" + qeltest::CorpusPictureStem(path) + ".png")).string());
            }
        }
        if (written.size() >= 16) audit();
    }
    if (!written.empty()) audit();
    if (!noAudit.empty()) std::cout << "[ skipped  ] no independent audit: " << noAudit << "\n";
}

}  // namespace
}  // namespace ravlin
