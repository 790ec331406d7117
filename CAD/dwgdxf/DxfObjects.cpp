/*
 * Turns the groups of four drawing-wide objects into settings of their model entities. Groups that
 * ReadProperty does not know go on to TdxfCustomDictionaryItem. Some values are written to the
 * entity as they are met, while others wait in fields until Apply, which runs the base Apply first
 * and then hands them over. The entity is reached by a dynamic_cast, so an entity of another
 * class, or none, simply keeps nothing of the values.
 */
#include "CAD/dwgdxf/DxfObjects.h"

#include <algorithm>

#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/ImageVariables.h"
#include "CAD/model/SortEntsTable.h"
#include "CAD/model/SpatialFilters.h"

namespace ravlin {

namespace {

// A 3 x 4 matrix of the file, row by row, as axes and origin.
TFMatrix MatrixOfRows(const double* m) {
    // The fourth value of each row is the translation, so the axes are the columns of the file's
    // matrix. The rows 1 0 0 5, 0 1 0 6 and 0 0 1 7 give unit axes and the origin (5, 6, 7).
    TFMatrix r;
    r.EX = {m[0], m[4], m[8]};
    r.EY = {m[1], m[5], m[9]};
    r.EZ = {m[2], m[6], m[10]};
    r.E0 = {m[3], m[7], m[11]};
    return r;
}

}  // namespace

// ---- SORTENTSTABLE ----

void TdxfSortEntsTable::ReadProperty(TdxfReader& AReader) {
    // The table is two lists matched by position: a 331 adds the entity to HandlesOld and the 5
    // behind it adds its sort handle to HandlesNew. The order of the pairs in the file must
    // therefore be kept.
    auto* table = dynamic_cast<TkwDXFSortEntsTable*>(FEnt);
    switch (AReader.Code()) {
        case 5:
            // Inside the table every 5 is the sort handle of the entity named by the 331 before.
            if (FStartTable && table)
                table->HandlesNew().Add(int64_t(AReader.HandleValue()));
            else
                TdxfCustomDictionaryItem::ReadProperty(AReader);
            break;
        case 100:
            // Until this marker a 5 is the object's own handle and belongs to the base. A later
            // marker with another name switches the table off again.
            FStartTable = Trimmed(AReader.Value()) == "AcDbSortentsTable";
            break;
        case 331:
            // With FReactorsRead set, a 331 is no entry of the table and is left to the base.
            if (table && !FReactorsRead)
                table->HandlesOld().Add(int64_t(AReader.HandleValue()));
            else
                TdxfCustomDictionaryItem::ReadProperty(AReader);
            break;
        default:
            TdxfCustomDictionaryItem::ReadProperty(AReader);
            break;
    }
}

void TdxfSortEntsTable::Apply(TdxfReader& AReader) {
    TdxfCustomDictionaryItem::Apply(AReader);
    auto* table = dynamic_cast<TkwDXFSortEntsTable*>(FEnt);
    if (!table) return;
    // A name that is already set is kept; only an unnamed table gets this one.
    if (table->Name().empty()) table->SetName("ACAD_SORTENTS");
    if (FSoftOwnerIDs.empty()) return;
    // With several soft owners the last one read names the block record to sort.
    const uint64_t owner = FSoftOwnerIDs.back();
    // A record that the reader cannot find is kept as a link by its handle. Handle 0 leaves the
    // sort object unset.
    if (TkwDXFEntity* record = AReader.GetHBlockRecords(owner))
        table->SetSortObject(record);
    else if (owner != 0)
        table->SetSortObjectLink(std::make_unique<TkwLinkObject>(owner, lodtHandle));
}

// ---- SPATIAL_FILTER ----

void TdxfSpatialFilter::ReadProperty(TdxfReader& AReader) {
    const int32_t code = AReader.Code();
    switch (code) {
        case 70:
            // A negative count becomes 0, so no point is accepted. A repeated 70 starts the
            // boundary over.
            FPointCount = size_t(std::max(AReader.IntValue(), 0));
            FPoints.clear();
            FPointIndex = 0;
            break;
        case 10:
        case 20:
            // Points past the announced count are dropped.
            if (FPointIndex < FPointCount) {
                // The list grows only as points arrive, so a large announced count reserves
                // nothing. X opens a point and Y closes it: after a count of 2, the third 10 and
                // 20 find the index at 2 and are dropped.
                if (FPoints.size() <= FPointIndex) FPoints.resize(FPointIndex + 1);
                (code == 10 ? FPoints[FPointIndex].X : FPoints[FPointIndex].Y) =
                    AReader.FloatValue();
                if (code == 20) ++FPointIndex;
            }
            break;
        case 11:
            FClipbdorg.X = AReader.FloatValue();
            break;
        case 21:
            FClipbdorg.Y = AReader.FloatValue();
            break;
        case 31:
            FClipbdorg.Z = AReader.FloatValue();
            break;
        case 210:
            FExtrision.X = AReader.FloatValue();
            break;
        case 220:
            FExtrision.Y = AReader.FloatValue();
            break;
        case 230:
            FExtrision.Z = AReader.FloatValue();
            break;
        case 71:
            // The clip's on/off switch; a clip turned off shows no frame either.
            if (auto* f = dynamic_cast<TkwCADSpatialFilter*>(FEnt)) {
                f->SetClipEnabled(AReader.IntValue() == 1);
                f->SetDisplayBounds(f->ClipEnabled());
            }
            break;
        case 72:
            // Group 40 carries both the front distance and the matrix values, and only this flag
            // tells them apart. It must be set before the next 40 is read.
            FFrontDistDue = AReader.IntValue() == 1;
            if (auto* f = dynamic_cast<TkwCADSpatialFilter*>(FEnt)) f->SetFrontClip(FFrontDistDue);
            break;
        case 73:
            if (auto* f = dynamic_cast<TkwCADSpatialFilter*>(FEnt))
                f->SetBackClip(AReader.IntValue() == 1);
            break;
        case 41:
            if (auto* f = dynamic_cast<TkwCADSpatialFilter*>(FEnt))
                f->SetBackDist(AReader.FloatValue());
            break;
        case 40:
            // The flag is spent by one value. After 72 = 1, the first 40 is the front distance and
            // the next 24 fill FMatrices; without front clipping the first 40 is already a matrix
            // value. Values past the 24th are dropped.
            if (FFrontDistDue) {
                FFrontDistDue = false;
                if (auto* f = dynamic_cast<TkwCADSpatialFilter*>(FEnt))
                    f->SetFrontDist(AReader.FloatValue());
            } else if (FMatIndex < FMatrices.size()) {
                FMatrices[FMatIndex++] = AReader.FloatValue();
            }
            break;
        default:
            TdxfCustomDictionaryItem::ReadProperty(AReader);
            break;
    }
}

void TdxfSpatialFilter::Apply(TdxfReader& AReader) {
    TdxfCustomDictionaryItem::Apply(AReader);
    auto* filter = dynamic_cast<TkwCADSpatialFilter*>(FEnt);
    if (!filter) return;
    filter->SetClipbdorg(FClipbdorg);
    filter->SetExtrusion(FExtrision);
    TFPointList& bounds = *filter->Bounds();
    // Cleared first, so that points the filter already holds do not mix with those just read.
    bounds.Clear();
    for (const TFPoint& p : FPoints) bounds.Add(p);
    // A matrix is set only when all its 12 values came. With 15 values read the first is set and
    // the second stays as the filter had it.
    if (FMatIndex >= 12) filter->SetInvBlkTransform(MatrixOfRows(FMatrices.data()));
    if (FMatIndex > 23) filter->SetClip(MatrixOfRows(FMatrices.data() + 12));
}

// ---- RASTERVARIABLES and WIPEOUTVARIABLES ----

void TdxfRasterVariables::ReadProperty(TdxfReader& AReader) {
    // One reader serves both objects, and both casts may succeed for the same entity. A group
    // whose cast failed is still consumed here and does not reach the base.
    auto* wipeout = dynamic_cast<TkwCADWipeoutVariables*>(FEnt);
    auto* raster = dynamic_cast<TkwCADRasterVariables*>(FEnt);
    switch (AReader.Code()) {
        case 70:
            if (wipeout) wipeout->SetDisplayImageFrame(AReader.IntValue() == 1);
            break;
        case 71:
            if (raster) raster->SetImageDisplayQuality(AReader.IntValue() == 1);
            break;
        case 72:
            if (raster) raster->SetUnitsForInsertingImages(AReader.IntValue());
            break;
        default:
            TdxfCustomDictionaryItem::ReadProperty(AReader);
            break;
    }
}

}  // namespace ravlin
