/*
 * Decodes layouts, plot settings and draw-order tables. Each ReadData takes the common part, then
 * the object's fields, then the owner and reactors, and last any handles of its own, in the order
 * in which the file stores them. Handles that name other objects are only kept at first; the
 * Finish methods look them up through the reader and link the model objects.
 */
#include "CAD/dwgdxf/DwgLayouts.h"

#include "CAD/dwgdxf/DwgObjectFields.h"

#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/PlotSettings.h"
#include "CAD/model/SortEntsTable.h"

namespace ravlin {

// ----- layouts

void TdwgLayout::ReadData(TkwBitCursor& c) {
    ReadObjectCommon(c);
    auto* layout = dynamic_cast<TkwDXFLayout*>(FEntityPtr);
    if (!layout || !layout->PlotSettings()) throw EdwgError("DWG layout without its settings");
    const TkwDWGVersion v = FReader->Version();
    // The plot settings lie ahead of the layout's own fields in the same stream, so this call has
    // to come first.
    FReader->ReadPlotSettingsData(*this, *layout->PlotSettings()->DataPtr(), c);
    TdwgLayoutData d;
    ReadObjectFields(c, d);
    layout->SetName(d.Name);
    const int32_t viewports = d.Viewports;
    ReadOwnerAndReactors(c);
    // Unused handles are still read, since each read moves on to the next one. R2000 has none
    // before the paper-space handle, R2004 has one and R2007 has two.
    if (v >= acR2004) ReadHandleRef();  // plot view
    if (v >= acR2007) ReadHandleRef();  // visual style
    FPaperSpaceHandle = ReadHandleRef();
    FActiveViewport = ReadHandleRef();
    ReadHandleRef();  // base UCS
    ReadHandleRef();  // named UCS
    // The count comes from the file, so it is checked against the handle stream, at 8 bits a
    // handle, before the loop runs.
    CheckCount(*FPHnds, viewports, 8);
    for (int32_t i = 0; i < viewports; ++i) FViewports.push_back(ReadHandleRef());
}

// Links the layout to its block. The current paper and model records are matched by handle and
// reached through the reader's blocks; other handles go through FindObject.
void TdwgLayout::Finish(TdwgReader* reader) {
    TdwgObject::Finish(reader);
    auto* layout = dynamic_cast<TkwDXFLayout*>(FEntityPtr);
    if (!layout || FPaperSpaceHandle == 0) return;
    TkwDXFEntity* record = nullptr;
    if (FPaperSpaceHandle == reader->PaperRecordHandle()) {
        record = BlockRecordOf(reader->PaperBlock());
    } else if (FPaperSpaceHandle == reader->ModelRecordHandle()) {
        record = BlockRecordOf(reader->ModelBlock());
        // Only the model layout sets the drawing-wide active viewport, and does so even if the
        // block check below then ends the method.
        if (FActiveViewport != 0) reader->Handles().ActiveViewport = FActiveViewport;
    } else {
        record = dynamic_cast<TkwDXFBlockRecord*>(reader->FindObject(FPaperSpaceHandle));
    }
    auto* block = dynamic_cast<TkwDXFBlock*>(BlockOf(record));
    // The first layout to claim a block keeps it; a later one for the same block gets neither the
    // block nor its viewports registered.
    if (!block || block->Layout()) return;
    layout->SetPaperSpaceBlock(block);
    // The list is moved out, so FViewports must not be used after this.
    if (!FViewports.empty()) reader->SetLayoutViewports(FPaperSpaceHandle, std::move(FViewports));
}

// ----- plot settings

TkwDXFEntity* TdwgPlotSettings::GetOwnerEntity(TdwgReader* reader) {
    return FOwnerObject ? FOwnerObject : reader->GetDictionary("PLOTSETTINGS");
}

void TdwgPlotSettings::ReadData(TkwBitCursor& c) {
    ReadObjectCommon(c);
    auto* settings = dynamic_cast<TkwDXFPlotSettings*>(FEntityPtr);
    if (!settings) throw EdwgError("DWG plot settings without their drawing object");
    FReader->ReadPlotSettingsData(*this, *settings->DataPtr(), c);
    ReadOwnerAndReactors(c);
}

// ----- draw order

void TdwgSortEntsTable::ReadData(TkwBitCursor& c) {
    ReadObjectCommon(c);
    auto* table = dynamic_cast<TkwDXFSortEntsTable*>(FEntityPtr);
    if (!table) throw EdwgError("DWG draw-order table without its drawing object");
    TdwgSortEntsData d;
    ReadObjectFields(c, d);
    // The sort handles come from the object's fields, while the entities they belong to follow in
    // the handle stream. Both lists pair up by position: three sort handles here call for three
    // entity handles below.
    for (const uint64_t handle : d.SortHandles) table->HandlesNew().Add(handle);
    ReadOwnerAndReactors(c);
    // This handle stands between the reactors and the entity handles; reading it later would shift
    // every pair by one.
    FObject = ReadHandleRef();
    const int32_t count = int32_t(d.SortHandles.size());
    CheckCount(*FPHnds, count, 8);
    for (int32_t i = 0; i < count; ++i) table->HandlesOld().Add(ReadHandleRef());
}

void TdwgSortEntsTable::Finish(TdwgReader* reader) {
    TdwgObject::Finish(reader);
    auto* table = dynamic_cast<TkwDXFSortEntsTable*>(FEntityPtr);
    if (table && FObject != 0) table->SetSortObject(reader->FindObject(FObject));
}

}  // namespace ravlin
