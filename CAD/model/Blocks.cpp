#include "CAD/model/Blocks.h"

#include <cctype>
#include <utility>

#include "CAD/base/Boxes.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Inserts.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFBlock, TkwDXFGroupEntity, {})

TkwDXFBlock::TkwDXFBlock(TkwDXFBlockRecord* record) : FBlockRecord(record) {}

TkwOwned<TkwDXFBlock> MakeBlock() {
    TkwDXFBlockRecord* record = MakeEntity<TkwDXFBlockRecord>().release();
    return TkwOwned<TkwDXFBlock>(dynamic_cast<TkwDXFBlock*>(record->Block()));
}

std::string TkwDXFBlock::Name() const {
    return FBlockRecord ? FBlockRecord->Name() : std::string();
}

void TkwDXFBlock::SetName(std::string_view value) {
    if (FBlockRecord) FBlockRecord->SetName(value);
}

std::string TkwDXFBlock::Description() const {
    return FBlockRecord ? FBlockRecord->Description() : std::string();
}

void TkwDXFBlock::SetDescription(std::string_view value) {
    if (FBlockRecord) FBlockRecord->SetDescription(value);
}

std::string TkwDXFBlock::EntName() const {
    std::string name = Name();
    return name.empty() ? TkwDXFGroupEntity::EntName() : name;
}

void TkwDXFBlock::SetOwner(TkwDXFEntity* owner) {
    FOwneredItem.SetOwner(owner);
    AttachConverter(owner ? owner->Converter() : nullptr);
    if (TkwDXFConverter* conv = Converter(); conv && FBlockRecord)
        FBlockRecord->SetOwner(conv->GetSection(csBlockRecords));
}

void TkwDXFBlock::SetBlockRecord(TkwDXFEntity* record) {
    FBlockRecord = dynamic_cast<TkwDXFBlockRecord*>(record);
}

TkwList* TkwDXFBlock::References() {
    if (!FReferences) {
        FReferences = std::make_unique<TkwList>();
        FReferences->SetSorted(true);
        FReferences->SetDuplicates(dupIgnore);
    }
    return FReferences.get();
}

void TkwDXFBlock::SetIsLoaded(bool value) {
    FInternalFlags = value ? (FInternalFlags | FlagLoaded) : (FInternalFlags & ~FlagLoaded);
}

void TkwDXFBlock::BeforeFree() {
    TkwDXFGroupEntity::BeforeFree();
    if (auto* layout = dynamic_cast<IkwLayoutLink*>(FLayout))
        if (layout->AssignedPaperSpaceBlock() == this) layout->SetPaperSpaceBlock(nullptr);
    FLayout = nullptr;
    // Each user drops this block; walk from the end since a user leaves the list as it does.
    if (FReferences)
        for (int32_t i = FReferences->Count() - 1; i >= 0; --i)
            if (i < FReferences->Count()) FReferences->ItemAs<TkwDXFEntity>(i)->DropReference(this);
    FOwneredItem.SetOwner(nullptr);
}

void TkwDXFBlock::ReleaseItems() {
    TkwDXFGroupEntity::ReleaseItems();
    FReferences.reset();
    if (FBlockRecord) {
        FBlockRecord->DetachBlock();
        TkwOwned<> record(std::exchange(FBlockRecord, nullptr));
    }
}

void TkwDXFBlock::AfterLoad(TkwDXFConverter* converter) {
    if (IsLoaded() || IsLoading()) return;
    // Marked first: a child insert of this very block must find it under way, not load it again.
    FInternalFlags |= FlagLoading;
    struct Done {
        TkwDXFBlock* b;
        ~Done() { b->FInternalFlags &= ~FlagLoading; }
    } done{this};
    UpdateAttribFlag();
    TkwDXFGroupEntity::AfterLoad(converter);
    SetIsLoaded(true);
    if (FBlockRecord && converter) FBlockRecord->LoadHooks(converter);
}

void TkwDXFBlock::GroupLoaded() {
    TkwDXFConverter* conv = Converter();
    FBox = EmptyFRect();
    for (int32_t i = 0, n = Count(); i < n; ++i) {
        TkwDXFEntity* child = GetEntity(i);
        if (!child || !child->Visibility()) continue;
        // A definition with nothing to show inside an insert takes no room.
        if (auto* attdef = dynamic_cast<const TkwDXFAttdef*>(child);
            attdef && (attdef->Flags() == 0 || attdef->NotAppear() || attdef->Value().empty()))
            continue;
        if (auto* insert = dynamic_cast<TkwDXFInsert*>(child)) insert->LoadBlockForBox(conv);
        const TFRect b = child->Box();
        if (IsBadFRect(b)) continue;
        ExpandFRect(FBox, {b.Left, b.Top, b.Z1});
        ExpandFRect(FBox, {b.Right, b.Bottom, b.Z2});
    }
}

void TkwDXFBlock::ChildListNotify(TkwDXFEntity* entity, TListNotification action) {
    if (!entity) return;
    if (action == lnAdded) {
        TkwDXFGroupEntity::ChildListNotify(entity, action);
        if (entity->EntType() == ceAttdef) UpdateAttribFlag();
    } else {
        if (entity->EntType() == ceAttdef) UpdateAttribFlag();
        TkwDXFGroupEntity::ChildListNotify(entity, action);
    }
}

void TkwDXFBlock::UpdateAttribFlag() {
    bool any = false;
    for (int32_t i = 0; i < Count(); ++i) {
        auto* attdef = dynamic_cast<const TkwDXFAttdef*>(GetEntity(i));
        if (!attdef || attdef->EntType() != ceAttdef) continue;
        if (attdef->Constant()) {
            any = false;
            break;
        }
        any = true;
    }
    SetFlags(any ? (Flags() | FlagNonConstAttribs) : (Flags() & ~FlagNonConstAttribs));
}

void TkwDXFBlock::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFObjectEntity::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFBlock*>(source);
    if (!s || s == this) return;
    FInternalFlags = s->FInternalFlags & ~(FlagLoaded | FlagLoading);
    FOffset = s->FOffset;
    FXrefPath = s->FXrefPath;
    if (FBlockRecord && s->FBlockRecord) FBlockRecord->AssignEntity(s->FBlockRecord);
}

void TkwDXFBlock::Clear(bool doFree) {
    TkwDXFGroupEntity::Clear(doFree);
    SetIsLoaded(false);
    FBox = EmptyFRect();
    SetFlags(Flags() & ~FlagNonConstAttribs);
}

int32_t TkwDXFBlock::AddEntity(TkwDXFEntity* entity) {
    const int32_t index = Count();
    return InsertEntity(index, entity) ? index : -1;
}

bool TkwDXFBlock::InsertEntity(int32_t index, TkwDXFEntity* entity) {
    if (IsLoaded() && !FLayout) return false;
    return TkwDXFGroupEntity::InsertEntity(index, entity);
}

bool TkwDXFBlock::IsBlockIntetnal() const {
    if (Flags() & FlagAnonymous) return true;
    const std::string name = Name();
    return !name.empty() && name[0] == '*';
}

bool TkwDXFBlock::IsAcadTableBlock() const {
    if (!IsBlockIntetnal()) return false;
    const std::string name = Name();
    if (name.size() < 3 || (name[1] != 'T' && name[1] != 't')) return false;
    return std::isdigit(static_cast<unsigned char>(name[2])) || name.starts_with("*TkwTbl");
}

bool TkwDXFBlock::IsModalSpaceBlock() const {
    TkwDXFConverter* conv = Converter();
    if (!conv || conv->LayoutsCount() < 1) return false;
    auto* layout = dynamic_cast<IkwLayoutLink*>(conv->GetSection(csLayouts)->GetEntity(0));
    return layout && FLayout && layout->AssignedPaperSpaceBlock() == this;
}

bool TkwDXFBlock::IterateEntities(TkwDXFConverter* converter, TkwCADIterate& params,
                                  const TkwCADEntityProc& proc, const TkwCADEntityProc& finishProc,
                                  std::vector<TkwDXFAttdef*>* attdefs) {
    TkwList* stack = params.BlockStack;
    if (stack->IndexOf(this) >= 0) return false;
    stack->Add(this);
    struct Leave {
        TkwList* s;
        TkwDXFBlock* b;
        ~Leave() { s->Remove(b); }
    } leave{stack, this};
    for (int32_t i = 0; i < Count(); ++i) {
        TkwDXFEntity* child = GetEntity(i);
        if (!child) continue;
        if (attdefs && &child->ClassType() == &TkwDXFAttdef::ClassInfo())
            attdefs->push_back(static_cast<TkwDXFAttdef*>(child));
        else
            child->IterateFiltered(converter, proc, finishProc);
    }
    return true;
}

namespace {

template <class T>
TkwOwned<> Make() {
    return TkwOwned<>(MakeEntity<T>().release());
}

}  // namespace

void RegisterBlockClasses() {
    SetBlockFactory([](TkwDXFBlockRecord* record) {
        return TkwOwned<>(MakeEntity<TkwDXFBlock>(record).release());
    });
    RegisterEntityClass("TkwDXFBlock", 0, [] { return TkwOwned<>(MakeBlock().release()); });
    RegisterEntityClass("TkwDXFInsert", 0, &Make<TkwDXFInsert>);
    RegisterEntityClass("TkwCADClipInsert", 0, &Make<TkwCADClipInsert>);
    RegisterEntityClass("TkwCADMInsert", 0, &Make<TkwCADMInsert>);
}

}  // namespace ravlin
