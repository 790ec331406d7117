/*
 * Reads the control objects of a DWG file, which list the handles of table entries, and ties them
 * to the converter's tables. ReadData takes fields and handles in stream order and gathers the
 * entries in FChildren; most kinds first call AdoptSection, which puts their entity in the
 * converter's place for that table. Finish works on the entries in the table itself, so they must
 * have been read by then: depending on the kind it orders them, names the nameless or passes
 * handles to the reader.
 */
#include "CAD/dwgdxf/DwgControls.h"

#include <algorithm>
#include <set>

#include "CAD/dwgdxf/DwgObjectFields.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Layer.h"
#include "platform/core/TextCase.h"

namespace ravlin {

namespace {

// Handles from the file name owned entries with this reference code.
constexpr uint8_t kSoftOwner = 2;

}  // namespace

// ----- the common control

TkwDXFEntity* TdwgCustomControl::GetOwnerEntity(TdwgReader* reader) {
    // The owner is the converter's tables section, whatever owner handle the file gives; without a
    // converter it is null.
    return reader->Conv() ? reader->Conv()->GetSection(csTables) : nullptr;
}

void TdwgCustomControl::ResolveOwner(TdwgReader* reader) {
    FOwnerObject = GetOwnerEntity(reader);
}

void TdwgCustomControl::ReadData(TkwBitCursor& c) {
    ReadControlData(c);
}

void TdwgCustomControl::ReadControlData(TkwBitCursor& c) {
    ReadObjectCommon(c);
    TdwgControlData d;
    ReadObjectFields(c, d, false);
    // Must be set before ReadChildHandles, which loops by it.
    FSubEnts = d.Count;
    ReadOwnerAndReactors(c);
    ReadChildHandles(c, 0);
}

void TdwgCustomControl::ReadChildHandles(TkwBitCursor&, int32_t) {
    CheckCount(*FPHnds, FSubEnts, 8);
    for (int32_t i = 0; i < FSubEnts; ++i) {
        uint8_t code = 0;
        // Every handle is read, even one that is not kept, because the block and linetype controls
        // read further handles right behind this list.
        const uint64_t h = ReadHandleRefCode(code);
        if (code == kSoftOwner) FChildren.push_back(h);
    }
}

void TdwgCustomControl::ReadChildren(TdwgReader* reader) {
    ReadChildList(reader);
}

bool TdwgCustomControl::IsObjectOfThisFile(const TkwDXFEntity* entity) const {
    TkwObjectsMap& map = FReader->ObjMap();
    const int32_t index = map.IndexOfHandle(entity->Handle());
    // The handle alone is not enough: the map must hold this very object under it, already loaded.
    return index >= 0 && map.GetObjectLoaded(index) && map.GetMapElement(index).Obj == entity;
}

void TdwgCustomControl::AdoptSection(uint8_t section, std::string_view name) {
    if (!FEntityPtr) return;
    FEntityPtr->SetName(name);
    TkwDXFConverter* conv = FReader->Conv();
    if (!conv) return;
    const auto index = static_cast<TConvSection>(section);
    TkwDXFGroup* old = conv->GetSection(index);
    if (!old) return;
    // A second control of one kind in a file leaves the first one's table: the object map and
    // everything read so far still name that table and its entries.
    if (old != FEntityPtr && IsObjectOfThisFile(old)) return;
    // The old table is taken out of the tables section and its slot cleared before it is dropped,
    // so neither still refers to it when the new one moves in.
    if (old != FEntityPtr) {
        if (TkwDXFGroup* tables = conv->GetSection(csTables)) tables->RemoveEntity(old);
        conv->SetSection(index, nullptr);
        conv->DropObject(old);
        conv->SetSection(index, dynamic_cast<TkwDXFGroup*>(FEntityPtr));
    }
    // Reached only when the converter had a table of this kind and it is now replaced, or was this
    // entity already.
    FAdoptedSection = section;
}

void TdwgCustomControl::AddChildIfAbsent(uint64_t handle) {
    if (handle != 0 && std::find(FChildren.begin(), FChildren.end(), handle) == FChildren.end())
        FChildren.push_back(handle);
}

void TdwgCustomControl::MoveToFront(uint64_t handle) {
    TkwDXFEntity* table = FEntityPtr;
    if (!table || handle == 0) return;
    // Stepwise exchanges keep the order of the others: moving C in A B C D gives A C B D, then C A
    // B D. An index of 0 or less moves nothing.
    const int32_t at = table->IndexOfHandle(handle);
    // Exchanges tell nobody, so the entry keeps its owner and name index line.
    for (int32_t i = at; i > 0; --i) table->ExchangeEntity(i, i - 1);
}

void TdwgCustomControl::SortEntriesByHandle() {
    if (auto* group = dynamic_cast<TkwDXFGroup*>(FEntityPtr)) group->SortChildrenByHandle();
}

// ----- the kinds

void TdwgBlockControl::ReadData(TkwBitCursor& c) {
    AdoptSection(csBlockRecords, "BLOCK_RECORD");
    if (FEntityPtr && FReader->Conv()) FEntityPtr->AttachConverter(FReader->Conv());
    ReadControlData(c);
    // These two handles follow the entry list. A zero is replaced by the reader's own record
    // handle, and either is added only if the list did not name it.
    uint64_t model = ReadHandleRef();
    uint64_t paper = ReadHandleRef();
    if (model == 0) model = FReader->ModelRecordHandle();
    if (paper == 0) paper = FReader->PaperRecordHandle();
    AddChildIfAbsent(model);
    AddChildIfAbsent(paper);
}

void TdwgLayerControl::ReadData(TkwBitCursor& c) {
    AdoptSection(csLayers, "LAYER");
    ReadControlData(c);
}

void TdwgLayerControl::Finish(TdwgReader* reader) {
    TdwgCustomControl::Finish(reader);
    TkwDXFEntity* table = FEntityPtr;
    TkwDXFConverter* conv = reader->Conv();
    if (!table) return;
    // Sorting comes first, or it would undo the move of layer "0" to the front.
    SortEntriesByHandle();
    if (TkwDXFEntity* zero = table->FindEntByName("0")) {
        MoveToFront(zero->Handle());
        return;
    }
    if (!conv) return;
    // A table without layer "0" gets one at index 0. If the insertion is refused, the new layer
    // has no place in the table and is dropped.
    TkwDXFLayer* layer = conv->MakeObject<TkwDXFLayer>();
    layer->SetName("0");
    conv->RegisterHandle(layer);
    if (!table->InsertEntity(0, layer)) conv->DropObject(layer);
}

void TdwgStyleControl::ReadData(TkwBitCursor& c) {
    AdoptSection(csStyles, "STYLE");
    ReadControlData(c);
}

void TdwgStyleControl::Finish(TdwgReader* reader) {
    TdwgCustomControl::Finish(reader);
    TkwDXFEntity* table = FEntityPtr;
    if (!table) return;
    // All names are gathered before any is made up, so a new one cannot equal that of a style
    // further on. With SHAPE0 present, two nameless styles become SHAPE1 and SHAPE2.
    std::set<std::string> names;
    for (int32_t i = 0; i < table->Count(); ++i)
        if (TkwDXFEntity* style = table->GetEntity(i)) names.insert(style->Name());
    int32_t next = 0;
    for (int32_t i = 0; i < table->Count(); ++i) {
        TkwDXFEntity* style = table->GetEntity(i);
        if (!style) continue;
        // Done before the name test, so nameless styles are registered by font as well.
        if (auto* link = dynamic_cast<IkwTextStyleLink*>(style))
            reader->AddStyleByFont(link->PrimaryFont(), style);
        // A shape file's style has no name in the file.
        if (!style->Name().empty()) continue;
        while (names.count("SHAPE" + std::to_string(next))) ++next;
        const std::string name = "SHAPE" + std::to_string(next);
        names.insert(name);
        style->SetName(name);
    }
}

void TdwgLTControl::ReadData(TkwBitCursor& c) {
    AdoptSection(csLTypes, "LTYPE");
    ReadControlData(c);
    // Kept for Finish, which needs both handles to order the table.
    FByBlock = ReadHandleRef();
    FByLayer = ReadHandleRef();
    TdwgDrawingHandles& h = FReader->Handles();
    AddChildIfAbsent(h.LTContinious);
    AddChildIfAbsent(FByBlock);
    AddChildIfAbsent(FByLayer);
}

void TdwgLTControl::Finish(TdwgReader* reader) {
    TdwgCustomControl::Finish(reader);
    SortEntriesByHandle();
    // Each move puts its entry before the earlier ones, so the last call wins the front: FByBlock,
    // FByLayer, LTContinious, then the rest in sorted order.
    MoveToFront(reader->Handles().LTContinious);
    MoveToFront(FByLayer);
    MoveToFront(FByBlock);
}

void TdwgVPortControl::ReadData(TkwBitCursor& c) {
    AdoptSection(csVPorts, "VPORT");
    ReadControlData(c);
    TdwgDrawingHandles& h = FReader->Handles();
    // A handle already set stays, so a later control does not replace it.
    if (h.VPortControl == 0) h.VPortControl = FHandle;
}

void TdwgAppIDControl::ReadData(TkwBitCursor& c) {
    // Only the name is set; unlike the other kinds, this one adopts no converter section.
    if (FEntityPtr) FEntityPtr->SetName("APPID");
    ReadControlData(c);
}

void TdwgAppIDControl::Finish(TdwgReader* reader) {
    TdwgCustomControl::Finish(reader);
    TkwDXFEntity* table = FEntityPtr;
    if (!table) return;
    // A name missing from the table leaves the reader's value as it was.
    auto take = [table](std::string_view name, auto set) {
        if (TkwDXFEntity* app = table->FindEntByName(name)) set(app->Handle());
    };
    take("ACAD", [reader](uint64_t h) { reader->SetACADAppID(h); });
    take(TkwDXFConverter::AppID, [reader](uint64_t h) { reader->SetAppID(h); });
    take("AcadAnnotative", [reader](uint64_t h) { reader->SetAnnotativeAppID(h); });
    take("PE_URL", [reader](uint64_t h) { reader->SetURLAppID(h); });
    take("AcDbAttr", [reader](uint64_t h) { reader->Handles().AcDbAttrAppID = h; });
}

void TdwgDimStyleControl::ReadData(TkwBitCursor& c) {
    AdoptSection(csDimStyles, "DIMSTYLE");
    ReadObjectCommon(c);
    TdwgControlData d;
    ReadObjectFields(c, d, true);
    FSubEnts = d.Count;
    if (FReader->Version() >= acR2000) {
        ReadOwnerAndReactors(c);
        ReadChildHandles(c, 0);
        return;
    }
    // In R13 and R14 the entries may be mixed with reactors.
    ReadHandleRef();
    ReadHandleRef();
    int32_t left = FSubEnts;
    CheckCount(*FPHnds, left, 8);
    uint8_t code = 0;
    // Only entries count down here; reactors are kept apart and other codes skipped, while 3 or 5
    // ends the loop.
    while (left > 0) {
        const uint64_t h = ReadHandleRefCode(code);
        if (code == 3 || code == 5) break;
        if (code == kSoftOwner) {
            FChildren.push_back(h);
            --left;
        } else if (code == 4) {
            FReactors.push_back(h);
        }
    }
    // After a code 3 each handle counts, whatever its code. With a count of 3, the codes 2 4 2 3 2
    // give two entries and a reactor above, and the third entry here.
    while (left > 0 && code != 5) {
        const uint64_t h = ReadHandleRefCode(code);
        if (code == kSoftOwner) FChildren.push_back(h);
        --left;
    }
}

}  // namespace ravlin
