/*
 * Turns the bytes of a DWG file into a drawing held by the converter. The work goes in two stages:
 * the structure and header variables are read first, then the objects, with control objects ahead
 * of everything that may refer to them. Objects are found by handle and read on demand through the
 * data base, so one read can set off others, and a last sweep takes what no reference reached.
 * Names, extended data, viewport lists and orphans that cannot be settled while objects are still
 * arriving are held in the reader. The finishing passes then apply them in a fixed order. An
 * object that fails to decode is counted and the first failure noted, and the read goes on.
 */
#include "CAD/dwgdxf/DwgReader.h"

#include <cstdio>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "CAD/base/Constants.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DwgControls.h"
#include "CAD/dwgdxf/DwgDataStorage.h"
#include "CAD/dwgdxf/DwgPlotSettingsFields.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/BlockLinks.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/ExtendedDataItem.h"
#include "CAD/model/LayoutSetup.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/PostReadPasses.h"
#include "CAD/model/Sections.h"
#include "CAD/model/ViewState.h"
#include "CAD/model/Viewport.h"
#include "platform/core/TextCase.h"

namespace ravlin {

namespace {

// How deep on-demand reads of owners may nest.
constexpr int32_t kMaxNestedReads = 64;

}  // namespace

void TdwgDataBase::ReadChildren(TdwgReader* reader) {
    TkwObjectsMap& map = reader->ObjMap();
    // Count() is the last index, not the number of objects, hence the <= here and the + 1 in
    // DoProgress. Objects that a handle lookup has loaded already are passed over, and a stop
    // request is looked at before each object.
    for (int32_t i = 0; i <= map.Count() && !reader->IsStopped(); ++i)
        if (!map.GetObjectLoaded(i)) GetObjectByIndex(i);
}

// The reader keeps only a view of the file's bytes, so the caller's buffer must outlive it.
TdwgReader::TdwgReader(TkwDXFConverter* aConv, std::span<const uint8_t> file)
    : FStore(aConv),
      FConverter(aConv),
      FFile(file),
      FDataBase(std::make_unique<TdwgDataBase>()),
      FBlockRecords(std::make_unique<TdwgBlockControl>()) {
    // Block records make their blocks through the model's factory. Registered for every reader,
    // not once: the registry may have been emptied since the last one.
    RegisterModelClasses();
}

TdwgReader::~TdwgReader() {
    // Dropped together: orphans may refer to each other (an insert to another's block record).
    // One placed or dropped since it was kept is left alone.
    TkwDXFConverter* store = FStore.Store();
    // An orphan is dropped only if its reference still resolves and it has no owner. An owner
    // means that it was placed after KeepOrphan noted it, and dropping it would take it out of the
    // finished drawing.
    TkwDropBatch batch(store);
    for (const TkwStoreRef ref : FOrphans)
        if (TkwDXFEntity* orphan = store->Resolve(ref); orphan && !orphan->Owner())
            store->DropObject(orphan);
}

// With a preview asked for and found, this ends before the version, the colour reader and the
// header are set. ReadFile tests FPreview for that reason and does not go on to BuildDrawing. The
// version must be known before the colour reader is chosen, and the header is read last because it
// is given this reader.
void TdwgReader::ReadStructure() {
    if (ReadPreviewImage && ReadPreview()) return;
    FStructure.Read(FFile);
    FVersion = FStructure.Version();
    FColorReader = MakeDwgColorReader(FVersion);
    FDataBase->SetReader(this);
    ReadDwgHeaderVariables(*this, FStructure.Section(dsiHeader), FHeader);
}

// Without a converter the objects are still read but no drawing is prepared or finished. A stop
// request skips the remaining reads, yet FinishDrawing still runs, so what was read by then
// becomes a complete drawing.
void TdwgReader::BuildDrawing() {
    DoProgress(psStarting);
    const TdwgHeaderVariables& h = FHeader;
    FHandles.NamedObjects = h.NamedObjects;
    FHandles.LayoutsDict = h.LayoutsDict;
    FHandles.MLStylesDict = h.MLStylesDict;
    FHandles.PlotSettingsDict = h.PlotSettingsDict;
    FHandles.MaterialDict = h.MaterialDict;
    FHandles.Colors = h.Colors;
    FHandles.LTContinious = h.LTContinious;
    if (FConverter) PrepareDrawing();
    // Applications, styles, line types and layers come before the block records, so that entities
    // read with the blocks find their table entries. A handle of 0 means that the header names no
    // such control.
    for (uint64_t control : {h.AppIDControl, h.StyleControl, h.LTypeControl, h.LayerControl})
        if (control != 0 && !IsStopped()) FindObject(control);
    if (FConverter && !IsStopped()) ReadBlockRecords();
    for (uint64_t object : {h.DimStyleControl, h.NamedObjects})
        if (object != 0 && !IsStopped()) FindObject(object);
    // Takes the objects that the controls and dictionaries above did not lead to.
    if (!IsStopped()) FDataBase->ReadChildren(this);
    if (FConverter) FinishDrawing();
    DoProgress(psEnding);
}

void TdwgReader::ReadFile() {
    ReadStructure();
    if (FPreview.empty()) BuildDrawing();
}

bool TdwgReader::ReadPreview() {
    // The length is tested before the four bytes from 0x0D on are read.
    if (FFile.size() < 25) DwgRaiseCorrupted();
    uint32_t seeker = 0;
    // The offset is stored lowest byte first, so the loop starts at the highest: bytes 80 01 00 00
    // give 0, 0, 1 and then 0x180.
    for (int i = 3; i >= 0; --i) seeker = seeker << 8 | FFile[0x0D + i];
    FPreview = ReadDWGPreviewBitmap(FFile, seeker);
    return !FPreview.empty();
}

// One string reader serves the whole read and is pointed at the new cursor on each call. A pointer
// got earlier therefore reads from the latest cursor, and two cursors cannot be read in turn
// without calling this again.
TdwgStringReader* TdwgReader::GetStringReader(TkwBitCursor* cursor) {
    if (!FStringReader)
        FStringReader = MakeDwgStringReader(FVersion, cursor, CodePage(), false);
    else
        FStringReader->Create(cursor, CodePage());
    return FStringReader.get();
}

TkwDXFEntity* TdwgReader::ModelBlock() const {
    if (FModel || !FConverter) return FModel;
    return FConverter->ModelSpaceBlock();
}

// Until a paper block is set, the paper space of the converter's layout 1 stands in for it.
TkwDXFEntity* TdwgReader::PaperBlock() const {
    if (FPaper || !FConverter) return FPaper;
    auto* layout = dynamic_cast<IkwLayoutLink*>(FConverter->GetLayout(1));
    return layout ? layout->PaperSpaceBlock() : nullptr;
}

TkwDXFEntity* TdwgReader::StandardLineType(int32_t index) {
    static constexpr std::string_view kNames[] = {"BYBLOCK", "BYLAYER", "CONTINUOUS"};
    if (!FConverter || index < 0 || index >= int32_t(std::size(kNames))) return nullptr;
    // The entry is remembered as a store reference, not a pointer. Once the entry is dropped the
    // reference no longer resolves, and the search below runs again.
    TkwStoreRef& known = FStandardLineTypes[size_t(index)];
    if (TkwDXFEntity* entry = FConverter->Resolve(known)) return entry;
    // They lead the table once its control object is finished; a table not (yet) in that
    // order is searched by name.
    TkwDXFEntity* entry = FConverter->GetLType(index);
    if (!entry || !SameTextAscii(entry->Name(), kNames[index])) {
        TkwDXFEntity* table = FConverter->GetSection(csLTypes);
        entry = table ? table->FindEntByName(kNames[index]) : nullptr;
    }
    // A miss is not remembered, so a later call can still find an entry that is read in the
    // meantime.
    if (entry) known = FConverter->RefOf(entry);
    return entry;
}

TkwDXFEntity* TdwgReader::FindObject(uint64_t handle) {
    return FDataBase->FindObjectByHandle(handle);
}

// Types from 500 on are places in the file's class list: 503 looks at entry 3. An entry of 0, or a
// place past the end of the list, leaves the type as it was.
int32_t TdwgReader::ResolveObjectType(int32_t type) const {
    if (type < 500) return type;
    const auto& classes = FStructure.Classes().Classes;
    const size_t i = static_cast<size_t>(type - 500);
    return i < classes.size() && classes[i] != 0 ? classes[i] : type;
}

int32_t TdwgReader::ResolveProxyType(const TkwBitCursor& dataStart, uint64_t start, int32_t type) {
    if (type != 498 && type != 499) return type;
    // Works on a copy, so the caller's cursor stays at the start of the object's data whatever the
    // outcome.
    TkwBitCursor c = dataStart;
    // The distance is widened as unsigned; a value with its top bit set would otherwise count
    // backwards from start. The test after it refuses a handle start outside what is left of the
    // data.
    const uint64_t handleStart = start + static_cast<uint32_t>(DwgReadRL(c));
    if (handleStart > c.End || handleStart < c.Pos) return type;
    TkwBitCursor strings = DwgLocateStrings(c, start, handleStart);
    std::string appName, className;
    // The application name is read only to get past it, as the class name follows in the same
    // string stream.
    DwgReadTU(strings, appName);
    DwgReadTU(strings, className);
    int index = -1;
    const TkwStringList& names = FStructure.Classes().AcDbClasses;
    if (!names.Find(className, index)) return type;
    return static_cast<int32_t>(TkwStringList::ObjectToInt(names.Objects(index)));
}

bool TdwgReader::HasExtendedSizes() const {
    return (FVersion == acR2010 && FStructure.Metadata().ReleaseVersion > 3) || FVersion >= acR2013;
}

bool TdwgReader::IsStopped() const {
    return StopRequested && StopRequested();
}

// False means that the object failed to decode or that its own CorrectData refused it; only a
// failure by exception is recorded.
bool TdwgReader::ReadObjectData(TdwgObject& object, TkwBitCursor& c) {
    try {
        object.ReadData(c);
        return object.CorrectData();
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about this one object, so it ends the read. This
        // handler must stay above the one for std::exception, which would catch it too.
        throw;
    } catch (const EdwgError&) {
        RecordObjectError("EdwgError", object.Handle());
    } catch (const std::exception&) {
        RecordObjectError("Exception", object.Handle());
    }
    return false;
}

void TdwgReader::RecordObjectError(const char* className, uint64_t handle) {
    // Each failure is counted, but only the first one's text and handle are kept. Handle 0x2F
    // gives "EdwgError: Entity handle = $2F."; an unknown handle, 0, leaves nothing between the $
    // and the full stop.
    ++FObjectsFailed;
    if (!FStoredError.empty()) return;
    FExceptionEntityHandle = handle;
    FStoredError = std::string(className) + ": Entity handle = $";
    if (handle != 0) {
        // A 64-bit handle takes at most 16 hex digits and the closing zero, so 20 bytes hold it.
        char hex[20];
        std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(handle));
        FStoredError += hex;
    }
    FStoredError += ".";
}

void TdwgReader::RaiseStoredError() const {
    if (!FStoredError.empty()) throw EdwgError(FStoredError);
}

void TdwgReader::DoProgress(TProgressStage stage) {
    if (OnProgress) OnProgress(stage, ObjMap().ObjectsLoaded(), ObjMap().Count() + 1);
}

void TdwgReader::StoreExtendedData(TkwDXFEntity* entity, uint64_t handle,
                                   std::vector<TdwgEEDItem>&& items) {
    // The pointer is kept along with a store reference, so that DistributeExtendedData can tell
    // whether the entity still lives before it touches it.
    FHeldEED.push_back({handle, entity, FStore.Store()->RefOf(entity), std::move(items)});
}

// Answers the first block held for the handle. The pointer is good only until more data is stored
// or DistributeExtendedData empties the list.
const std::vector<TdwgEEDItem>* TdwgReader::ExtendedData(uint64_t handle) const {
    for (const TdwgHeldEED& held : FHeldEED)
        if (held.Handle == handle) return &held.Items;
    return nullptr;
}

namespace {

// An attribute's own application block holds its lock position, which the attribute takes as
// a DXF load gives it, under the application's name.
void ApplyAttributeBlock(TkwDXFEntity* entity, const TkwCADExtendedData& data) {
    auto* attdef = dynamic_cast<TkwDXFAttdef*>(entity);
    // Item 0 is overwritten below, so an empty block has nothing to carry the name.
    if (!attdef || data.DataCount() == 0) return;
    TkwCADExtendedData named;
    // Changes a copy: the block itself goes on unchanged to the entity's own extended data.
    named.AssignData(data);
    named.ChangeType(0, edtString);
    named.SetDataString(0, "AcDbAttr");
    attdef->SetExtData(named);
}

}  // namespace

// Must run once the entities and the application table are final, as it goes by the entity's
// present handle and by the application's id. Holding the data until now lets a block be matched
// whatever order the file gives its objects in.
void TdwgReader::DistributeExtendedData() {
    // An orphan's data goes with it when the reader drops it.
    for (TdwgHeldEED& held : FHeldEED) {
        TkwDXFEntity* entity = held.Entity;
        // Dropped since: its memory may be gone, so it is never read.
        if (!entity || (held.Ref.Serial != 0 && FConverter->Resolve(held.Ref) != entity)) continue;
        const uint64_t handle = entity->Handle();
        // A later block of an application the object (or one of its handle) gave already is
        // left out.
        for (auto& [app, item] : held.Items) {
            if (handle == 0 || app == 0 || FConverter->GetEEDItem(handle, app)) continue;
            // Known only now: the application table may come after the objects.
            if (app == FHandles.AcDbAttrAppID) ApplyAttributeBlock(entity, item->Data());
            // The item is moved away here, so the attribute must have taken its copy before.
            FConverter->SetEntityEEDItem(entity, std::move(item), app);
        }
    }
    FHeldEED.clear();
}

const TkwSegmentedFile* TdwgReader::DataStorage() {
    // The flag is set by the test itself, so the section is looked for once, and later calls
    // answer what that gave. Versions before R2013, and files with an empty section, answer null.
    if (!std::exchange(FDataStorageRead, true) && FVersion >= acR2013) {
        const std::span<const uint8_t> section = FStructure.Section(dsiDataStorage);
        if (!section.empty()) {
            FDataStorage = std::make_unique<TkwSegmentedFile>(section);
            FDataStorage->ReadFile();
        }
    }
    return FDataStorage.get();
}

void TdwgReader::KeepOrphan(TkwDXFEntity* entity) {
    // Kept as a reference: the orphan may be placed or dropped before the read ends.
    if (const TkwStoreRef ref = FStore.Store()->RefOf(entity); ref.Serial != 0)
        FOrphans.push_back(ref);
}

void TdwgReader::ReadPlotSettingsData(TdwgObject& decoder, TkwPlotSettingsData& d,
                                      TkwBitCursor& c) {
    TdwgFieldIn in(c, FVersion, decoder);
    DwgPlotSettingsFields(in, d);
}

// The lookup may read the object on demand. The name is given only if the object belongs to the
// table asked for, so a handle that leads to an object of another kind gives an empty name.
std::string TdwgReader::GetNameByHandle(uint8_t section, uint64_t handle) {
    if (!FConverter || handle == 0) return {};
    TkwDXFEntity* entity = FindObject(handle);
    TkwDXFEntity* table = FConverter->GetSection(static_cast<TConvSection>(section));
    if (!entity || !table || table->IndexOfEntity(entity) < 0) return {};
    return entity->Name();
}

uint8_t TdwgReader::GetArrowTypeByBlockHandle(uint64_t handle) {
    if (handle == 0) return 0;
    return GetArrowTypeByName(GetNameByHandle(csBlockRecords, handle), 255);
}

void TdwgReader::ApplyHeaderHandles() {
    if (!FHeader.Read) return;
    const TdwgHeaderVariables& h = FHeader;
    TkwHeadVarStruct& v = *FConverter->HeadVarStructPtr();
    // Replaces the whole structure, so the fields set below must come after it. The names below
    // are looked up from handles, which needs the tables to be loaded and the pending names
    // applied.
    v = h.Vars;
    v.Version = static_cast<uint8_t>(FVersion);
    v.CodePage = static_cast<int32_t>(FStructure.CodePage());
    v.Measurement = FStructure.Measurement() == 1;
    FConverter->DefaultLayoutIndex = h.DefaultLayoutIndex;
    // The two Y values change places, since the rectangle starts at its top left: a minimum of (0,
    // 0, 0) and a maximum of (10, 5, 0) give 0, 5, 0 and 10, 0, 0.
    FConverter->Extents = {h.Vars.ExtMim.X, h.Vars.ExtMax.Y, h.Vars.ExtMim.Z,
                           h.Vars.ExtMax.X, h.Vars.ExtMim.Y, h.Vars.ExtMax.Z};
    FConverter->SetMaxHandle(h.MaxHandle);
    v.CLayer = GetNameByHandle(csLayers, h.Handles.CLAYER);
    v.CELType = GetNameByHandle(csLTypes, h.Handles.CELTYPE);
    v.TextStyle = GetNameByHandle(csStyles, h.Handles.TEXTSTYLE);
    v.DimStyle = GetNameByHandle(csDimStyles, h.Handles.DIMSTYLE);
    // Before R2000 the arrow blocks are not taken from header handles, and what h.Vars brought
    // stays.
    if (FVersion < acR2000) return;
    TkwArrows& a = v.DimProps.Arrows;
    a.Blk = CheckArrowTypeValue(GetArrowTypeByBlockHandle(h.Handles.DIMBLK));
    a.Blk1 = CheckArrowTypeValue(GetArrowTypeByBlockHandle(h.Handles.DIMBLK1));
    a.Blk2 = CheckArrowTypeValue(GetArrowTypeByBlockHandle(h.Handles.DIMBLK2));
    a.LrBlk = CheckArrowTypeValue(GetArrowTypeByBlockHandle(h.Handles.DIMLDRBLK));
}

// With 64 reads open the next is refused, which bounds the stack when owners refer to each other
// in a long chain or a ring. A refusal leaves the count alone, so only an answer of true has to be
// undone.
bool TdwgReader::EnterNestedRead() {
    if (FNestedReads >= kMaxNestedReads) return false;
    ++FNestedReads;
    return true;
}

// ----- building the drawing

void TdwgReader::PrepareDrawing() {
    // Starts from an emptied drawing with its main sections, then makes the two space blocks
    // before any object is read, so that they are there when the block records and entities
    // arrive.
    FConverter->Clear();
    FConverter->FillMainSection();
    // The file's layouts dictionary takes the place of the default layouts.
    if (TkwDXFGroup* layouts = FConverter->GetSection(csLayouts)) {
        if (TkwDXFGroup* objects = FConverter->GetSection(csObjects))
            objects->RemoveEntity(layouts);
        // The section must be unset before the group is dropped, or the converter would keep a
        // pointer to freed memory. AdoptLayoutsDictionary later relies on finding it empty.
        FConverter->SetSection(csLayouts, nullptr);
        // Out of the tree they no longer find the drawing: they leave the handle queue here.
        for (int32_t i = 0; i < layouts->Count(); ++i)
            FConverter->RemoveFromGeneratedList(layouts->GetEntity(i));
        FConverter->RemoveFromGeneratedList(layouts);
        FConverter->DropObject(layouts);
    }
    TkwDXFGroup* blocks = FConverter->GetSection(csBlocks);
    auto makeSpace = [&](const char* name, uint64_t handle) -> TkwDXFEntity* {
        if (!blocks) return nullptr;
        // The store holds the block until the blocks section takes it. If the section refuses, the
        // block is dropped again and the space stays null.
        TkwDXFBlock* block = FStore.Keep(MakeBlock());
        if (!block) return nullptr;
        block->SetName(name);
        // The record takes the handle that the header gives for this space, so the made block
        // answers to the file's own handle.
        if (TkwDXFBlockRecord* record = BlockRecordOf(block)) record->SetHandle(handle);
        if (blocks->AddEntity(block) >= 0) return block;
        FStore.Drop(block);
        return nullptr;
    };
    SetModelBlock(makeSpace("*MODEL_SPACE", FHeader.ModelSpaceBlockRecord));
    SetPaperBlock(makeSpace("*PAPER_SPACE", FHeader.PaperSpaceBlockRecord));
    FBlockRecords->SetReader(this);
    FBlockRecords->SetEntity(MakeEntity<TkwDXFBlockRecords>());
}

// Reads the control into the object that PrepareDrawing set up with its entity, not into a new
// one. Nothing is done if the map does not hold the handle or the control is loaded already.
void TdwgReader::ReadBlockRecords() {
    TkwObjectsMap& map = ObjMap();
    const int32_t index = map.IndexOfHandle(FHeader.BlockRecordControl);
    if (index < 0 || map.GetObjectLoaded(index)) return;
    TdwgObject& control = *FBlockRecords;
    if (!FDataBase->ReadObjectInto(map.GetMapElement(index).Location, control, index, 48)) return;
    TkwDXFEntity* owner = control.GetOwnerEntity(this);
    // Placed before Finish runs; a control without a willing owner is kept as an orphan, so the
    // reader's destructor can drop it.
    if (!owner || control.AddToOwner(owner) < 0) KeepOrphan(control.Entity());
    control.Finish(this);
}

// The order matters. Pending names go first, because the header's current layer, styles and line
// type are taken over by name. The layouts dictionary must be in place before the layouts are set
// up, and the standard entries are moved only after resolving has sorted the tables. Extended data
// comes last, when entities have their final handles.
void TdwgReader::FinishDrawing() {
    NameOldLayoutsDictionary();
    ApplyPendingNames();
    ApplyHeaderHandles();
    LoadStandardDictionaries(FConverter, FHandles.NamedObjects);
    AdoptLayoutsDictionary();
    SetupLayouts(FModel, FPaper);
    SetActiveVPort();
    ResolveLoadedReferences(FConverter);
    FConverter->ApplyLayerColorRoundTrip();
    PutStandardEntriesFirst();
    LoadReadDrawing(FConverter);
    DistributeExtendedData();
}

// Gives the drawing a LAYOUTS dictionary when no layouts section has been set: the one the file
// names, or a new one when that handle leads to no table.
void TdwgReader::AdoptLayoutsDictionary() {
    TkwDXFGroup* objects = FConverter->GetSection(csObjects);
    if (!objects || FConverter->GetSection(csLayouts)) return;
    TkwDXFEntity* layouts = FHandles.LayoutsDict ? FindObject(FHandles.LayoutsDict) : nullptr;
    if (!dynamic_cast<TkwDXFTable*>(layouts) || objects->IndexOfEntity(layouts) >= 0) {
        FConverter->NewNamedEntity(objects, "TkwDXFDictionary", "LAYOUTS");
        return;
    }
    // Leaves its old owner first, so that it hangs in one place only. If the objects section then
    // refuses it, it has no owner and must be kept as an orphan.
    if (TkwDXFEntity* owner = layouts->Owner()) owner->RemoveEntity(layouts);
    layouts->SetName("LAYOUTS");
    if (objects->AddEntity(layouts) < 0) KeepOrphan(layouts);
}

namespace {

// Moves the entries of those names to the front, in the order given.
void MoveToFront(TkwDXFEntity* table, std::initializer_list<std::string_view> names) {
    int32_t next = 0;
    for (std::string_view name : names) {
        TkwDXFEntity* entry = table->FindEntByName(name);
        const int32_t at = entry ? table->IndexOfEntity(entry) : -1;
        // Covers both a missing name, where at is -1, and an entry already among those placed.
        // Neither moves next on, so a missing name leaves no gap.
        if (at < next) continue;
        // Neighbours are swapped step by step, so the other entries keep their order. With X,
        // CONTINUOUS, BYLAYER, BYBLOCK, moving BYBLOCK gives BYBLOCK, X, CONTINUOUS, BYLAYER;
        // after the other two names the table reads BYBLOCK, BYLAYER, CONTINUOUS, X.
        for (int32_t i = at; i > next; --i) table->ExchangeEntity(i, i - 1);
        ++next;
    }
}

}  // namespace

// Resolving references sorts the tables by handle; the standard entries go first again, made
// when the file has none.
void TdwgReader::PutStandardEntriesFirst() {
    for (std::string_view name : {"BYBLOCK", "BYLAYER", "CONTINUOUS"})
        FConverter->FindOrAddTableEntry(name, csLTypes, true);
    if (TkwDXFGroup* lineTypes = FConverter->GetSection(csLTypes)) {
        lineTypes->SortChildrenByHandle();
        MoveToFront(lineTypes, {"BYBLOCK", "BYLAYER", "CONTINUOUS"});
    }
    // Layer 0 is moved when the table has it, but unlike the line types it is not made here.
    if (TkwDXFGroup* layers = FConverter->GetSection(csLayers)) {
        layers->SortChildrenByHandle();
        MoveToFront(layers, {"0"});
    }
}

// Up to R14 the header may name no layouts dictionary. It is then found from the spaces: the owner
// of a space's layout is that dictionary, and it gets the usual name unless the root already has
// an entry so called. The first space with a layout settles it.
void TdwgReader::NameOldLayoutsDictionary() {
    if (FVersion > acR14 || FHandles.LayoutsDict != 0) return;
    TkwDXFEntity* root = FHandles.NamedObjects ? FindObject(FHandles.NamedObjects) : nullptr;
    if (root && root->FindEntByName("ACAD_LAYOUT")) return;
    for (TkwDXFEntity* space : {FModel, FPaper}) {
        auto* links = dynamic_cast<IkwBlockBackLinks*>(space);
        TkwDXFEntity* layout = links ? links->Layout() : nullptr;
        if (!layout) continue;
        if (TkwDXFEntity* owner = layout->Owner()) owner->SetName("ACAD_LAYOUT");
        return;
    }
}

void TdwgReader::ApplyPendingNames() {
    TkwObjectsMap& map = ObjMap();
    for (const auto& [handle, values] : FProps) {
        TdwgVariant value;
        const auto* name =
            values.GetValue("Name", value) ? std::get_if<std::string>(&value) : nullptr;
        if (!name || name->empty()) continue;
        const int32_t index = map.IndexOfHandle(handle);
        // Only objects already loaded are named; this pass reads nothing on demand.
        if (index < 0 || !map.GetObjectLoaded(index)) continue;
        if (auto* object = static_cast<TkwDXFEntity*>(map.GetMapElement(index).Obj))
            object->SetName(*name);
    }
}

void TdwgReader::SetupLayouts(TkwDXFEntity* model, TkwDXFEntity* paper) {
    SetupReadLayouts(*FConverter, model, paper);
}

namespace {

// The viewports of the block in the order of the handles listed; each once.
std::vector<TkwDXFViewport*> ListedViewports(const TkwDXFEntity& block,
                                             const std::vector<uint64_t>& listed) {
    // Two viewports of the same handle leave only the first in the map.
    std::unordered_map<uint64_t, TkwDXFViewport*> byHandle;
    for (int32_t i = 0; i < block.Count(); ++i)
        if (auto* viewport = dynamic_cast<TkwDXFViewport*>(block.GetEntity(i)))
            byHandle.emplace(viewport->Handle(), viewport);
    std::vector<TkwDXFViewport*> ordered;
    for (uint64_t handle : listed)
        if (auto it = byHandle.find(handle); it != byHandle.end()) {
            ordered.push_back(it->second);
            // Erasing is what keeps a repeated handle from giving its viewport twice. With 5, 7
            // and 9 in the block and 9, 5, 9 listed, the answer is 9, 5; viewport 7, not listed,
            // is left out.
            byHandle.erase(it);
        }
    return ordered;
}

}  // namespace

// Walks the blocks the drawing holds, not the object map: the map may still name objects the
// layout set-up freed.
void TdwgReader::SetViewportOrder() {
    TkwDXFEntity* blocks = FConverter ? FConverter->GetSection(csBlocks) : nullptr;
    for (int32_t i = 0; blocks && !FViewports.empty() && i < blocks->Count(); ++i) {
        auto* block = dynamic_cast<TkwDXFBlock*>(blocks->GetEntity(i));
        const TkwDXFEntity* record = block ? BlockRecordOf(block) : nullptr;
        // The lists are kept by the handle of the block record, so a block without a record, or
        // without a list, keeps its order.
        const std::vector<uint64_t>* listed = record ? LayoutViewports(record->Handle()) : nullptr;
        if (listed) block->SetViewportOrder(ListedViewports(*block, *listed));
    }
}

// Tries the viewport noted by handle, provided that it is in the table, then the first entry named
// *ACTIVE in any case, and at last makes one.
void TdwgReader::SetActiveVPort() {
    TkwDXFEntity* vports = FConverter->GetSection(csVPorts);
    TkwDXFEntity* active = nullptr;
    if (vports && FHandles.ActiveViewport != 0) {
        TkwDXFEntity* found = FindObject(FHandles.ActiveViewport);
        if (found && vports->IndexOfEntity(found) >= 0) active = found;
    }
    for (int32_t i = 0; vports && !active && i < vports->Count(); ++i)
        if (TkwDXFEntity* vp = vports->GetEntity(i);
            vp && platform::SameText(vp->Name(), "*ACTIVE"))
            active = vp;
    if (!active) active = FConverter->FindOrAddTableEntry("*ACTIVE", csVPorts, true);
    // Qualified because the member of the same name hides the free function.
    ravlin::SetActiveVPort(*FConverter, active);
}

void TdwgReader::SetProp(uint64_t handle, const std::string& name, const std::string& value) {
    FProps[handle].SetValue(name, value);
}

// On false, value is left untouched; a property that is there but holds no string counts as
// missing.
bool TdwgReader::GetProp(uint64_t handle, const std::string& name, std::string& value) const {
    const TdwgPropsContainer* props = Props(handle);
    TdwgVariant kept;
    if (!props || !props->GetValue(name, kept)) return false;
    const auto* text = std::get_if<std::string>(&kept);
    if (!text) return false;
    value = *text;
    return true;
}

const TdwgPropsContainer* TdwgReader::Props(uint64_t handle) const {
    const auto it = FProps.find(handle);
    return it == FProps.end() ? nullptr : &it->second;
}

void TdwgReader::AddStyleByFont(const std::string& font, TkwDXFEntity* style) {
    // The first style of a font stays; emplace ignores later ones. The font is case-folded here
    // and in StyleByFont, and both must fold alike for a lookup to match.
    if (!font.empty()) FStylesByFont.emplace(platform::FoldCase(font), style);
}

TkwDXFEntity* TdwgReader::StyleByFont(const std::string& font) const {
    const auto it = FStylesByFont.find(platform::FoldCase(font));
    return it == FStylesByFont.end() ? nullptr : it->second;
}

void TdwgReader::SetLayoutViewports(uint64_t paperRecord, std::vector<uint64_t> viewports) {
    // The first list for a record is kept, and a second one for the same record is ignored.
    FViewports.emplace(paperRecord, std::move(viewports));
}

const std::vector<uint64_t>* TdwgReader::LayoutViewports(uint64_t paperRecord) const {
    const auto it = FViewports.find(paperRecord);
    return it == FViewports.end() ? nullptr : &it->second;
}

// Makes the dictionary when the objects section has none of that name, so a mere lookup can add to
// the drawing.
TkwDXFEntity* TdwgReader::GetDictionary(const std::string& name) {
    TkwDXFEntity* objects = FConverter ? FConverter->GetSection(csObjects) : nullptr;
    if (!objects) return nullptr;
    if (TkwDXFEntity* found = objects->FindEntByName(name)) return found;
    return FConverter->NewNamedEntity(objects, "TkwDXFDictionary", name);
}

}  // namespace ravlin
