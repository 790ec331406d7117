/*
 * Runs the life of a drawing database: builds the tree of sections, tables and layouts, holds the
 * source bytes a reader walks, and clears or tears it all down. The pointers to well-known groups
 * are kept up by list notifications, passed down from the root to the sections and from there to
 * tables and layouts, so a listener has to be in place before children are added. FStatus marks
 * loading, clearing and destroying, and Count and Release act differently while loading. Clear
 * keeps the sections and the layouts table alive but detached, while Teardown frees them too and
 * runs once.
 */
#include "CAD/model/Converter.h"

#include <cstring>
#include <initializer_list>

#include "CAD/base/Constants.h"
#include "CAD/base/ShxFontList.h"
#include "CAD/base/TextUtils.h"
#include "CAD/model/ConverterExtented.h"
#include "CAD/model/ConverterFonts.h"
#include "CAD/model/DrawingProps.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/MapEntities.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

const TkwObjectClass& TkwDXFConverter::ClassInfo() {
    // Built on the first call, so the parent's info is ready whatever order the program's static
    // objects start in.
    static const TkwObjectClass info{"TkwDXFConverter", &TkwListObject::ClassInfo(), nullptr,
                                     "Converter"};
    return info;
}

TkwDXFConverter::TkwDXFConverter(const TkwConverterParams& params)
    : FConvExtended(std::make_unique<TkwConverterExtented>(this)),
      FMapEntities(std::make_unique<TkwMapEntities>(this)),
      FFileName(params.FileName) {
    // Comes before BuildTree, so that generated handles are already enabled when the first
    // entities are made.
    if (params.CheckHandles) EnableGeneratedHandles();
    BuildTree();
    const TkwSHXSettings shx = CurrentSHXSettings();
    std::vector<std::string> folders;
    if (shx.UseCADSupportFolders) folders = CADSupportFolders();
    FSHXFonts = std::make_unique<TkwSHXFontList>(ComposeSHXSearchPath(folders, shx.SearchPath),
                                                 shx.DefaultFont, std::string_view());
    FUseSHXFonts = shx.UseSHXFonts;
    ResetHeadVars();
}

// Sets up just the two helpers and the file name. There is no tree, font list or header variables
// yet, so CreateFromFile calls InitializeDrawing straight afterwards.
TkwDXFConverter::TkwDXFConverter(TkwFileNameOnly, std::string_view fileName)
    : FConvExtended(std::make_unique<TkwConverterExtented>(this)),
      FMapEntities(std::make_unique<TkwMapEntities>(this)),
      FFileName(fileName) {}

TkwConverterRef<> TkwDXFConverter::CreateFromFile(std::string_view fileName) {
    TkwConverterRef<> converter(new TkwDXFConverter(TkwFileNameOnly{}, fileName));
    converter->InitializeDrawing();
    return converter;
}

TkwStringList& TkwDXFConverter::XRefSearchPaths() {
    if (!FXRefSearchPaths) FXRefSearchPaths = std::make_unique<TkwStringList>();
    return *FXRefSearchPaths;
}

TkwStringList& TkwDXFConverter::DrwPropInfo() {
    // The default title and comment are entered once, when the list is first made; a caller's
    // later edits stay. The keys are the enum values written as decimal text.
    if (!FDrwPropInfo) {
        FDrwPropInfo = std::make_unique<TkwStringList>();
        FDrwPropInfo->SetValues(std::to_string(dpTitle), "Dravolt");
        FDrwPropInfo->SetValues(std::to_string(dpComments), DefaultDrawingComment());
    }
    return *FDrwPropInfo;
}

TkwStringList& TkwDXFConverter::DrwPropCustomSummaryInfo() {
    if (!FDrwPropCustomSummaryInfo) FDrwPropCustomSummaryInfo = std::make_unique<TkwStringList>();
    return *FDrwPropCustomSummaryInfo;
}

void TkwDXFConverter::BuildSections() {
    FMain = dynamic_cast<TkwDXFSection*>(NewNamedEntity(nullptr, "TkwDXFSection", "SECTIONS"));
    if (!FMain) return;
    // Must precede the sections below: OnSectionsNotify fills the section pointers as each one is
    // listed, and the loop at the end already uses FObjectsSection as parent.
    BindMain(FMain);
    NewNamedEntity(FMain, ConvSections[csTables].ClassName, ConvSections[csTables].Name);
    NewNamedEntity(FMain, ConvSections[csObjects].ClassName, ConvSections[csObjects].Name);
    NewNamedEntity(FMain, ConvSections[csBlocks].ClassName, ConvSections[csBlocks].Name);
    for (TConvSection s : {csMLineStyles, csLayouts, csImageDefs})
        NewNamedEntity(FObjectsSection, ConvSections[s].ClassName, ConvSections[s].Name);
}

void TkwDXFConverter::BuildTree() {
    BuildSections();
    // The layout class names itself "Model"; the second one is the first paper layout.
    if (TkwDXFEntity* model = Adopt(NewEntityOfClass(ConvSections[csLayouts].EntryClassName))) {
        // A negative index means the layout was not listed, so it is dropped at once instead of
        // lingering in the store.
        if (AddLayout(model) < 0) DropObject(model);
        if (TkwDXFEntity* paper = Adopt(NewEntityOfClass(ConvSections[csLayouts].EntryClassName))) {
            paper->SetName("Layout1");
            if (AddLayout(paper) < 0) DropObject(paper);
        }
    }
}

void TkwDXFConverter::BindMain(TkwDXFSection* main) {
    main->SetOnListNotify([this](TkwDXFGroup*, TkwDXFEntity* e, TListNotification action) {
        OnSectionsNotify(e, action);
    });
}

TkwDXFConverter::~TkwDXFConverter() {
    Teardown();
}

void TkwDXFConverter::Free() noexcept {
    // Tears down while the object is still whole. The destructor that follows calls Teardown
    // again, and FTornDown makes that second call return at once.
    Teardown();
    // Counted: the last reference owns the database.
    std::unique_ptr<TkwDXFConverter> last(this);
}

void TkwDXFConverter::Teardown() noexcept {
    if (FTornDown) return;
    FTornDown = true;
    TeardownTree();
    FreeHeldDropped();
    FConvExtended.reset();
}

void TkwDXFConverter::TeardownTree() noexcept {
    // Holds for the whole routine, so the drops made by Clear, the layout deletions and the loop
    // below fall within one outer batch.
    TkwDropBatch batch(this);
    EndRead();
    BeforeDestroy();
    Clear();
    // Set after Clear, because Clear ends by writing its own status and would overwrite this one.
    FStatus = stDestroying;
    ReleaseSource();
    DeletePaperLayout();
    DeleteModelLayout();
    // Clear left the sections and the layouts table detached; they go before the root, in this
    // order. One the store was never handed is its creator's to free.
    for (TkwDXFEntity* kept : std::initializer_list<TkwDXFEntity*>{
             FLayouts, FTablesSection, FObjectsSection, FBlocksSection, FMain})
        if (StoreOwns(kept)) DropObject(kept);
    FreeOwnData();
    ClearPerHandleRecords();
    DropAdopted();
}

void TkwDXFConverter::Release() {
    // With two references the first call takes the count from 2 to 1 and returns; the second
    // reaches 0 and frees the database, or puts that off while a load is running.
    if (FRefs > 0) --FRefs;
    if (FRefs > 0) return;
    if (FStatus == stLoading) {
        // The reader is still on the stack: stop it and free once it has unwound.
        StopLoading();
        FFreePending = true;
        return;
    }
    Free();
}

uint8_t TkwDXFConverter::VersionFromString(std::string_view text) const {
    TkwDWGVersion version{};
    GetDWGVersionFromHeader(text, version);
    return static_cast<uint8_t>(version);
}

void TkwDXFConverter::StopLoading() {
    // Stopping works through the read position alone: it goes back to the first source byte, after
    // which Pos gives 0. The status is left as it is.
    if (FSource) FPos = FSource->Memory();
}

int64_t TkwDXFConverter::Count() const {
    int64_t n = FCount;
    // While loading, the total is the source size in bytes, which matches what Pos measures: 125
    // bytes into a 500-byte source reads as 125 of 500. A total of 0 is returned as 1, so it can
    // serve as a divisor.
    if (FStatus == stLoading && FSource) n = FSource->Size();
    return n == 0 ? 1 : n;
}

int64_t TkwDXFConverter::Pos() const {
    if (!FSource || !FPos) return 0;
    return FPos - FSource->Memory();
}

// ---------------------------------------------------------------------------------------------
// Source bytes

void TkwDXFConverter::SetSource(platform::TCustomMemoryStream* value) {
    // Setting the current source again must do nothing: if the converter owns that stream,
    // ReleaseSource would destroy it and FSource would be left pointing at freed memory. A stream
    // set here is borrowed, so the caller has to keep it alive until the source is released.
    if (value == FSource) return;
    ReleaseSource();
    FSource = value;
}

void TkwDXFConverter::SetOwnedSource(std::unique_ptr<platform::TCustomMemoryStream> value) {
    ReleaseSource();
    FOwnedSource = std::move(value);
    FSource = FOwnedSource.get();
}

void TkwDXFConverter::ReleaseSource() {
    FSource = nullptr;
    FOwnedSource.reset();
    FSourceBytes.clear();
    FSourceBytes.shrink_to_fit();
    // These point into the source bytes, so they are nulled together with the source; otherwise
    // Pos would subtract addresses from different buffers after a change of source.
    FPos = FLimit = FHeadEnd = nullptr;
}

void TkwDXFConverter::SetSourceStream(platform::TStream& stream) {
    // Just the part from the current position on is copied. A stream of 100 bytes at position 40
    // gives rest 60 and a buffer of 64; after a full read the tail lies at 60 to 63 and FLimit
    // points at byte 60.
    const int64_t rest = std::max<int64_t>(0, stream.Size() - stream.Position());
    std::vector<uint8_t> bytes(static_cast<size_t>(rest) + 4);
    const int64_t got = rest ? std::max<int64_t>(0, stream.Read(bytes.data(), rest)) : 0;
    // A reader may look one line break past the end: CR LF and a zero word follow the data.
    const uint8_t tail[4] = {0x0D, 0x0A, 0, 0};
    std::memcpy(bytes.data() + got, tail, 4);
    // Must come after the read, which may draw on the old source, and before the move, because it
    // empties FSourceBytes.
    ReleaseSource();
    FSourceBytes = std::move(bytes);
    // The view spans the bytes really read, not the tail, so Size and Count leave the four extra
    // bytes out. A short read shortens the view in the same way.
    FOwnedSource = std::make_unique<platform::TMemoryViewStream>(
        std::span<const uint8_t>(FSourceBytes.data(), static_cast<size_t>(got)));
    FSource = FOwnedSource.get();
    FLimit = FSourceBytes.data() + got;
}

const uint8_t* TkwDXFConverter::SourceAt(int64_t offset) const {
    // An offset equal to the size is accepted and gives the end position, one past the last byte
    // of the stream, which suits a limit but is not stream data.
    if (!FSource || offset < 0 || offset > FSource->Size()) return nullptr;
    return FSource->Memory() + offset;
}

// ---------------------------------------------------------------------------------------------
// Sections

TkwDXFTable*& TkwDXFConverter::TableSlot(TConvSection index) {
    // Returns the slot itself, so callers can both read and assign it. An index without a case of
    // its own lands on FTableStyles, which is why GetSection and SetSection sort out other indexes
    // beforehand.
    switch (index) {
        case csAppID:
            return FAppIDs;
        case csLTypes:
            return FLTypes;
        case csLayers:
            return FLayers;
        case csStyles:
            return FStyles;
        case csDimStyles:
            return FDimStyles;
        case csBlockRecords:
            return FBlockRecords;
        case csVPorts:
            return FVPorts;
        case csMLineStyles:
            return FMStyles;
        case csImageDefs:
            return FImageDefs;
        case csLayouts:
            return FLayouts;
        default:
            return FTableStyles;
    }
}

TkwDXFGroup* TkwDXFConverter::GetSection(TConvSection index) const {
    switch (index) {
        case csTables:
            return FTablesSection;
        case csBlocks:
            return FBlocksSection;
        case csObjects:
            return FObjectsSection;
        case csEntities:
            // Entities have no section of their own: the model space block stands in for one,
            // looked up afresh on each call.
            return dynamic_cast<TkwDXFGroup*>(ModelSpaceBlock());
        default:
            if (index > csObjects) return nullptr;
            // The cast is needed because TableSlot hands out a writable reference; here the
            // pointer is just read.
            return const_cast<TkwDXFConverter*>(this)->TableSlot(index);
    }
}

void TkwDXFConverter::SetSection(TConvSection index, TkwDXFGroup* value) {
    // These indexes are ignored without an error; the entities, for one, come from the model space
    // block and have no slot to set.
    if (index == csEntities || index == csMLineStyles || index > csObjects) return;
    if (index == csTables || index == csBlocks || index == csObjects) {
        auto* section = dynamic_cast<TkwDXFSection*>(value);
        // Null is allowed and empties the slot. An object of the wrong class throws before the
        // slot is touched, so the old pointer stays.
        if (value && !section) throw EInvalidCast();
        (index == csTables   ? FTablesSection
         : index == csBlocks ? FBlocksSection
                             : FObjectsSection) = section;
        return;
    }
    auto* table = dynamic_cast<TkwDXFTable*>(value);
    if (value && !table) throw EInvalidCast();
    TableSlot(index) = table;
}

int32_t TkwDXFConverter::GetCount(TConvSection index) const {
    const TkwDXFGroup* group = GetSection(index);
    return group ? group->Count() : 0;
}

TkwDXFEntity* TkwDXFConverter::GetEntity(int32_t index) const {
    const TkwDXFEntity* block = ModelSpaceBlock();
    return block ? block->GetEntity(index) : nullptr;
}

TkwDXFEntity* TkwDXFConverter::GetBlock(int32_t index) const {
    return FBlocksSection ? FBlocksSection->GetEntity(index) : nullptr;
}
TkwDXFEntity* TkwDXFConverter::GetLayer(int32_t index) const {
    return FLayers ? FLayers->GetEntity(index) : nullptr;
}
TkwDXFEntity* TkwDXFConverter::GetLType(int32_t index) const {
    return FLTypes ? FLTypes->GetEntity(index) : nullptr;
}
TkwDXFEntity* TkwDXFConverter::GetStyle(int32_t index) const {
    return FStyles ? FStyles->GetEntity(index) : nullptr;
}
TkwDXFEntity* TkwDXFConverter::GetImageDef(int32_t index) const {
    return FImageDefs ? FImageDefs->GetEntity(index) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Binding of the well-known groups

void TkwDXFConverter::OnSectionsNotify(TkwDXFEntity* entity, TListNotification action) {
    auto* section = dynamic_cast<TkwDXFSection*>(entity);
    if (!section) return;
    const std::string name = section->Name();
    if (action == lnAdded) {
        if (name == "TABLES") {
            FTablesSection = section;
            section->SetOnListNotify([this](TkwDXFGroup*, TkwDXFEntity* e, TListNotification a) {
                OnTablesNotify(e, a);
            });
        } else if (name == "BLOCKS") {
            FBlocksSection = section;
        } else if (name == "OBJECTS") {
            FObjectsSection = section;
            section->SetOnListNotify([this](TkwDXFGroup*, TkwDXFEntity* e, TListNotification a) {
                OnObjectsNotify(e, a);
            });
        }
        return;
    }
    // Removal goes by pointer, not by name, so a section renamed since it was added still clears
    // its slot.
    if (section == FTablesSection) FTablesSection = nullptr;
    if (section == FBlocksSection) FBlocksSection = nullptr;
    if (section == FObjectsSection) {
        FObjectsSection = nullptr;
        section->SetOnListNotify(nullptr);
    }
}

void TkwDXFConverter::OnTablesNotify(TkwDXFEntity* entity, TListNotification action) {
    auto* table = ObjectAs<TkwDXFTable>(entity);
    if (!table) return;
    static const std::pair<std::string_view, TConvSection> kTables[] = {
        {"BLOCK_RECORD", csBlockRecords},
        {"LTYPE", csLTypes},
        {"LAYER", csLayers},
        {"STYLE", csStyles},
        {"DIMSTYLE", csDimStyles},
        {"VPORT", csVPorts},
        {"APPID", csAppID}};
    if (action != lnAdded) {
        // Compares pointers for the same reason as with sections: the name may have changed since
        // the table was listed.
        for (const auto& [name, slot] : kTables)
            if (TableSlot(slot) == table) TableSlot(slot) = nullptr;
        return;
    }
    const std::string name = table->Name();
    for (const auto& [tableName, slot] : kTables) {
        if (name != tableName) continue;
        TableSlot(slot) = table;
        if (slot == csLTypes || slot == csLayers || slot == csStyles || slot == csDimStyles)
            table->SetInternalFlags(table->GetInternalFlags() | TkwDXFGroup::FlagCountedEntries);
        return;
    }
}

void TkwDXFConverter::OnObjectsNotify(TkwDXFEntity* entity, TListNotification action) {
    static const std::tuple<std::string_view, std::string_view, TConvSection> kObjects[] = {
        {"LAYOUTS", "ACAD_LAYOUT", csLayouts},
        {"IMAGEDEFS", "ACAD_IMAGE_DICT", csImageDefs},
        {"MLINESTYLES", "ACAD_MLINESTYLE", csMLineStyles},
        {"TABLESTYLES", "ACAD_TABLESTYLE", csTableStyles}};
    if (!entity) return;
    auto* table = ObjectAs<TkwDXFTable>(entity);
    if (action == lnAdded) {
        const std::string name = entity->Name();
        // Checked before the table test, since the field list is kept as a plain entity and need
        // not be a table.
        if (name == "FIELDLIST" || name == "ACAD_FIELDLIST") {
            FFieldList = entity;
            return;
        }
        if (!table) return;
        for (const auto& [name1, name2, slot] : kObjects) {
            // Each table answers to either of two names, so LAYOUTS and ACAD_LAYOUT both fill the
            // layouts slot. If a second one is listed, it replaces the first in the slot.
            if (name != name1 && name != name2) continue;
            TableSlot(slot) = table;
            if (slot == csLayouts)
                table->SetOnListNotify([this](TkwDXFGroup*, TkwDXFEntity* e, TListNotification a) {
                    OnLayoutsNotify(e, a);
                });
            return;
        }
        return;
    }
    if (entity == FFieldList) {
        FFieldList = nullptr;
        return;
    }
    for (const auto& [name1, name2, slot] : kObjects) {
        if (!table || TableSlot(slot) != table) continue;
        TableSlot(slot) = nullptr;
        if (slot == csLayouts) table->SetOnListNotify(nullptr);
        return;
    }
    // Any other dictionary leaving OBJECTS stops being a layer's extension dictionary. Without
    // dictionary records (a clear drops them first) no layer has one.
    if (table && FLayers && !FEntityDictionaries.empty())
        for (int32_t i = 0, n = FLayers->Count(); i < n; ++i)
            if (TkwDXFEntity* layer = FLayers->GetEntity(i); layer && layer->Dictionary() == table)
                layer->SetDictionary(nullptr);
}

void TkwDXFConverter::OnLayoutsNotify(TkwDXFEntity* entity, TListNotification action) {
    if (action == lnAdded) {
        if (OnLayoutAdd) OnLayoutAdd(entity);
    } else if (OnLayoutRemove) {
        OnLayoutRemove(entity);
    }
}

void TkwDXFConverter::ChildListChanged(TkwDXFEntity* entity, TListNotification action) {
    UnActivateRegister();
    if (!entity || action == lnAdded) return;
    entity->SetDictionary(nullptr);
    // Out of the tree it may be freed before the queue is applied.
    ForgetGeneratedHandle(entity);
}

// ---------------------------------------------------------------------------------------------
// Clearing

void TkwDXFConverter::ClearPerHandleRecords() {
    // Records first drop their references, then go; a dictionary without owner may go with them.
    auto dictionaries = std::move(FEntityDictionaries);
    dictionaries.clear();
    FEntityEEDItems.clear();
}

void TkwDXFConverter::FreeLayoutsAbove(int32_t keep) {
    if (!FLayouts) return;
    // Runs from the back because DeleteEntity shortens the list. With keep 2 and five layouts, 4,
    // 3 and 2 are deleted, while 1 and 0 stay and just lose their link to a paper space block.
    for (int32_t i = FLayouts->Count() - 1; i >= 0; --i) {
        TkwDXFEntity* layout = FLayouts->GetEntity(i);
        if (auto* link = dynamic_cast<IkwLayoutLink*>(layout)) link->SetPaperSpaceBlock(nullptr);
        if (i >= keep) DropObject(FLayouts->DeleteEntity(i));
    }
}

void TkwDXFConverter::Clear() {
    const TConvStatus status = FStatus;
    // Puts the loading status back on every way out. It is declared before the batch and so
    // destroyed after it: the batch ends under the status set below, and loading resumes last.
    struct RestoreLoading {
        TkwDXFConverter* self;
        TConvStatus status;
        ~RestoreLoading() {
            if (status == stLoading) self->FStatus = stLoading;
        }
    } restore{this, status};

    TkwDropBatch batch(this);
    // Everything stored may go in this one batch.
    FDropped.reserve(FDropped.size() + size_t(FStoreCount));
    FGone.reserve(FGone.size() + size_t(FStoreCount));
    ClearPerHandleRecords();
    FStatus = stClearing;
    FCount = 0;
    // The layouts table and the sections survive detached, still in the store, and
    // FillMainSection lists them again. Leaving their lists clears the slots: set them back.
    if (FLayouts) {
        TkwDXFTable* layouts = FLayouts;
        if (FObjectsSection) FObjectsSection->RemoveEntity(layouts);
        FLayouts = layouts;
        // Needs FLayouts set back, as it reads that slot. If the table was listed in OBJECTS,
        // leaving it also took off its listener, so OnLayoutRemove is not called for the layouts
        // freed here.
        FreeLayoutsAbove(2);
    }
    for (TkwDXFSection** slot : {&FBlocksSection, &FObjectsSection, &FTablesSection}) {
        TkwDXFSection* section = *slot;
        if (!section) continue;
        // By now the layouts table is out of OBJECTS, so clearing that section does not take it
        // along.
        section->Clear(true);
        if (FMain) FMain->RemoveEntity(section);
        *slot = section;
    }
    // The sections have left the root by now, so this frees whatever else was listed there and
    // spares them.
    if (FMain) FMain->Clear(true);
    FStatus = stDefault;
}

void TkwDXFConverter::ClearBlocks() {
    TkwDropBatch batch(this);
    const TConvStatus status = FStatus;
    FStatus = stClearing;
    FCount = 0;
    if (FBlocksSection) {
        // Blocks assigned to a layout are emptied but not deleted, because the layouts go on
        // pointing at them.
        std::vector<TkwDXFEntity*> keep;
        for (int32_t i = 0, n = LayoutsCount(); i < n; ++i)
            if (auto* link = dynamic_cast<IkwLayoutLink*>(GetLayout(i)))
                if (TkwDXFEntity* block = link->AssignedPaperSpaceBlock()) keep.push_back(block);
        // The index moves on just past a kept block, since a deletion brings the next one to the
        // same place. With A, B, C and B kept: A goes at 0, B is emptied at 0, C goes at 1.
        for (int32_t i = 0; i < FBlocksSection->Count();) {
            TkwDXFEntity* block = FBlocksSection->GetEntity(i);
            if (std::find(keep.begin(), keep.end(), block) != keep.end()) {
                block->Clear(true);
                ++i;
            } else {
                DropObject(FBlocksSection->DeleteEntity(i));
            }
        }
    }
    FStatus = status;
}

bool NormalizeLineTypeName(std::string& name) {
    for (std::string_view standard : {"BYLAYER", "CONTINUOUS", "BYBLOCK"}) {
        // Letter case is ignored and the standard spelling written back: "ByLayer" becomes
        // "BYLAYER" and gives true, while "Dashed" stays as it is and gives false.
        if (SameTextAscii(name, standard)) {
            name = standard;
            return true;
        }
    }
    return false;
}

void TkwDXFConverter::ResetHeadVars() {
    LoadDefaultHeadVars(FHeadVarStruct);
}

TkwConverterExtented* TkwDXFConverter::ConvExtended() {
    if (!FConvExtended) FConvExtended = std::make_unique<TkwConverterExtented>(this);
    return FConvExtended.get();
}

bool TkwDXFConverter::GetViewportCut(TFRect& cutBox, TFMatrix& iterateMatrix) const {
    // Without a viewport cut both outputs are left untouched, so the caller has to test the result
    // before using them.
    if (!FViewPortCut) return false;
    cutBox = FViewPortRect;
    iterateMatrix = IdentityMatrix();
    return true;
}

}  // namespace ravlin
