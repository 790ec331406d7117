#include "CAD/model/Blocks.h"

#include <cassert>
#include <cctype>
#include <cmath>
#include <utility>

#include "CAD/base/Boxes.h"
#include "CAD/base/TextCompare.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Viewport.h"
#include "CAD/model/XmlAttributes.h"
#include "CAD/model/Xref.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFBlock, TkwDXFGroupEntity, {})

TkwDXFBlock::TkwDXFBlock(TkwDXFBlockRecord* record) : FBlockRecord(record) {}

TkwOwned<TkwDXFBlock> MakeBlock() {
    TkwOwned<TkwDXFBlock> block = MakeEntity<TkwDXFBlock>();
    block->FOwnedRecord = MakeEntity<TkwDXFBlockRecord>(block.get());
    block->FBlockRecord = block->FOwnedRecord.get();
    return block;
}

std::array<TkwXmlField, 2> TkwDXFBlock::XmlFields() {
    const bool moved =
        std::fabs(FOffset.X) > 1e-9 || std::fabs(FOffset.Y) > 1e-9 || std::fabs(FOffset.Z) > 1e-9;
    return {{{kIdName, XmlProperty<&TkwDXFBlock::Name, &TkwDXFBlock::SetName>(this)},
             XmlUnlessDefault({kIdBasePoint, &FOffset}, !moved)}};
}

int32_t TkwDXFBlock::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFGroupEntity::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFBlock::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                      IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFGroupEntity::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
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
    TkwDXFConverter* conv = Converter();
    if (!conv || !FBlockRecord) return;
    // The records' table presents the BLOCKS section only and may be freed before a block kept
    // anywhere else: the record of such a block has no owner, so it never names a freed table.
    FBlockRecord->SetOwner(owner == conv->GetSection(csBlocks) ? conv->GetSection(csBlockRecords)
                                                               : nullptr);
}

void TkwDXFBlock::SetBlockRecord(TkwDXFEntity* record) {
    // Only a record that goes lets go of its block here, and the record the block owns goes
    // only with the block, which takes it out of FBlockRecord first.
    assert(!FOwnedRecord || FOwnedRecord.get() == record);
    FBlockRecord = dynamic_cast<TkwDXFBlockRecord*>(record);
}

void TkwDXFBlock::AttachConverter(TkwDXFConverter* converter) {
    TkwDXFGroupEntity::AttachConverter(converter);
    if (!converter) return;
    // The pair joins the store whichever of them owns the other.
    if (FOwnedRecord) converter->Keep(std::move(FOwnedRecord));
    if (FBlockRecord)
        if (TkwOwned<> self = FBlockRecord->TakeOwnedBlock()) converter->Keep(std::move(self));
}

TkwList* TkwDXFBlock::References() {
    if (!FReferences) {
        FReferences.emplace();
        FReferences->SetSorted(true);
        FReferences->SetDuplicates(dupIgnore);
    }
    return &*FReferences;
}

void TkwDXFBlock::SetIsLoaded(bool value) {
    FInternalFlags = value ? (FInternalFlags | FlagLoaded) : (FInternalFlags & ~FlagLoaded);
}

void TkwDXFBlock::BeforeFree() {
    TkwDXFGroupEntity::BeforeFree();
    if (auto* layout = dynamic_cast<IkwLayoutLink*>(FLayout))
        if (layout->AssignedPaperSpaceBlock() == this) layout->SetPaperSpaceBlock(nullptr);
    FLayout = nullptr;
    DropUsers();
    FOwneredItem.SetOwner(nullptr);
}

void TkwDXFBlock::DropUsers() {
    // From the end, since a user leaves the list as it lets go.
    if (FReferences)
        for (int32_t i = FReferences->Count() - 1; i >= 0; --i)
            if (i < FReferences->Count()) FReferences->ItemAs<TkwDXFEntity>(i)->DropReference(this);
}

void TkwDXFBlock::ReleaseItems() {
    TkwDXFGroupEntity::ReleaseItems();
    FReferences.reset();
    // The record goes with its block: the block's own, or its store's to drop.
    if (TkwDXFBlockRecord* record = std::exchange(FBlockRecord, nullptr)) {
        record->DetachBlock();
        if (FOwnedRecord)
            FOwnedRecord.reset();
        else if (TkwDXFConverter* store = record->StoreOwner())
            store->DropObject(record);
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
    if (converter) ResolveXref(converter);
    UpdateAttribFlag();
    TkwDXFGroupEntity::AfterLoad(converter);
    SetIsLoaded(true);
    if (FBlockRecord && converter) FBlockRecord->LoadHooks(converter);
}

std::string TkwDXFBlock::XrefPath() const {
    if (FXrefPath.empty() && FXref) return FXref->Path();
    return FXrefPath;
}

void TkwDXFBlock::ResolveXref(TkwDXFConverter* converter) {
    if (FXrefPath.empty() || !IsBlockByXRef()) return;
    if (IsBlockXrefOverlay() && converter->ContainerXref) return;
    const std::string file = XrefFileNamePart(FXrefPath);
    // A drawing that names itself is drawn once, from its own entities.
    if (IsEqualText(file, XrefFileNamePart(converter->FileName()))) return;
    // A file being loaded further up is drawn there: sharing its drawing from below would
    // make the two drawings hold each other for ever.
    if (IsXrefFileInLoad(converter, FXrefPath)) return;
    if (TkwDXFXref* same = FindXrefInLoad(converter, FXrefPath)) {
        if (TkwDXFXref* xref = AddXrefChild()) xref->ShareFrom(*same);
        return;
    }
    TkwDXFConverter* root = converter;
    while (root->OwnerConverter) root = root->OwnerConverter;
    if (file != XrefFileNamePart(root->FileName())) LoadXref(converter);
}

TkwDXFXref* TkwDXFBlock::AddXrefChild() {
    TkwOwned<TkwDXFXref> xref = MakeEntity<TkwDXFXref>();
    TkwDXFXref* raw = xref.get();
    return AddOwnedEntity(this, std::move(xref)) >= 0 ? raw : nullptr;
}

void TkwDXFBlock::LoadXref(TkwDXFConverter* converter) {
    Clear(true);
    TkwDXFXref* xref = AddXrefChild();
    if (!xref) return;
    FOffset = {};
    if (xref->LoadFromPath(converter, FXrefPath, &converter->XRefSearchPaths()))
        xref->AfterLoad(converter);
    else
        FreeChild(*this, DeleteEntity(IndexOfEntity(xref)));
}

namespace {

// The kinds that make up the bulk of a drawing, none of them an attribute definition, insert,
// viewport or external reference: a block adding or measuring one needs no type test.
bool IsPlainGeometryKind(TkwCADEntities kind) {
    switch (kind) {
        case ceLine:
        case cePoint:
        case ceCircle:
        case ceArc:
        case ceEllipse:
        case ceText:
        case cePolyline:
        case ceLWPolyline:
            return true;
        default:
            return false;
    }
}

}  // namespace

void TkwDXFBlock::GroupLoaded() {
    TkwDXFConverter* conv = Converter();
    FBox = EmptyFRect();
    // Construction lines are endless: they give an insert no size, or their base points, far
    // as they may lie, would stretch its box and the drawing's extents with it. A block of
    // nothing else still takes their base points, as a layout does.
    TFRect rays = EmptyFRect();
    for (int32_t i = 0, n = Count(); i < n; ++i) {
        TkwDXFEntity* child = GetEntity(i);
        if (!child || !child->Visibility()) continue;
        if (const TkwCADEntities kind = child->EntType(); kind == ceRay || kind == ceXline) {
            const TFRect b = child->Box();
            if (!IsBadFRect(b)) {
                ExpandFRect(rays, {b.Left, b.Top, b.Z1});
                ExpandFRect(rays, {b.Right, b.Bottom, b.Z2});
            }
            continue;
        }
        if (!IsPlainGeometryKind(child->EntType())) {
            // A definition with nothing to show inside an insert takes no room.
            if (auto* attdef = ObjectAs<const TkwDXFAttdef>(child);
                attdef && (attdef->Flags() == 0 || attdef->NotAppear() || attdef->Value().empty()))
                continue;
            if (child->IsInsert()) static_cast<TkwDXFInsert*>(child)->LoadBlockForBox(conv);
        }
        const TFRect b = child->Box();
        if (IsBadFRect(b)) continue;
        ExpandFRect(FBox, {b.Left, b.Top, b.Z1});
        ExpandFRect(FBox, {b.Right, b.Bottom, b.Z2});
    }
    if (IsBadFRect(FBox)) FBox = rays;
}

void TkwDXFBlock::ChildListNotify(TkwDXFEntity* entity, TListNotification action) {
    if (!entity) return;
    if (action == lnAdded) {
        TkwDXFGroupEntity::ChildListNotify(entity, action);
        const TkwCADEntities kind = entity->EntType();
        if (kind == ceAttdef) UpdateAttribFlag();
        if (IsPlainGeometryKind(kind)) return;
        // An order index the file gave stands.
        if (auto* viewport = AsViewport(entity); viewport && viewport->OrdIndex() < 0)
            AddViewport(viewport);
        if (auto* xref = AsXref(entity)) {
            FXref = xref;
            if (TkwDXFConverter* conv = Converter()) {
                conv->XRefs().push_back(xref);
                xref->SetRegisteredIn(conv);
            }
        }
    } else {
        if (entity->EntType() == ceAttdef) UpdateAttribFlag();
        if (entity == FViewPortWithMinIndex) {
            FViewPortWithMinIndex->SetOrdIndex(-1);
            FViewPortWithMinIndex = nullptr;
        }
        if (entity == FXref) {
            FXref->Unregister();
            FXref = nullptr;
        }
        TkwDXFGroupEntity::ChildListNotify(entity, action);
    }
}

void TkwDXFBlock::AddViewport(TkwDXFViewport* viewport) {
    viewport->SetOrdIndex(++FViewPortOrdIndex);
    if (FViewPortOrdIndex == 0 || !FViewPortWithMinIndex) FViewPortWithMinIndex = viewport;
    if (viewport->Handle() < FViewPortWithMinIndex->Handle()) {
        const int32_t index = FViewPortWithMinIndex->OrdIndex();
        FViewPortWithMinIndex->SetOrdIndex(viewport->OrdIndex());
        viewport->SetOrdIndex(index);
        FViewPortWithMinIndex = viewport;
    }
}

void TkwDXFBlock::SetViewportOrder(const std::vector<TkwDXFViewport*>& viewports) {
    FViewPortOrdIndex = -1;
    FViewPortWithMinIndex = nullptr;
    for (TkwDXFViewport* viewport : viewports) {
        viewport->SetOrdIndex(++FViewPortOrdIndex);
        viewport->SetThisID(FViewPortOrdIndex + 1);
        if (!FViewPortWithMinIndex) FViewPortWithMinIndex = viewport;
    }
}

void TkwDXFBlock::UpdateAttribFlag() {
    bool any = false;
    for (int32_t i = 0; i < Count(); ++i) {
        // The kind first: a block of many entities would pay a type test for each.
        const TkwDXFEntity* entity = GetEntity(i);
        if (!entity || entity->EntType() != ceAttdef) continue;
        auto* attdef = dynamic_cast<const TkwDXFAttdef*>(entity);
        if (!attdef) continue;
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
    if (FXref) FreeChild(*this, DeleteEntity(IndexOfEntity(FXref)));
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
    return MakeEntity<T>();
}

}  // namespace

void InstallBlockFactory() {
    SetBlockFactory(
        [](TkwDXFBlockRecord* record) -> TkwOwned<> { return MakeEntity<TkwDXFBlock>(record); });
}

void RegisterBlockClasses() {
    InstallBlockFactory();
    RegisterEntityClass("TkwDXFBlock", 0, []() -> TkwOwned<> { return MakeBlock(); });
    RegisterEntityClass("TkwDXFInsert", 0, &Make<TkwDXFInsert>);
    RegisterEntityClass("TkwCADClipInsert", 0, &Make<TkwCADClipInsert>);
    RegisterEntityClass("TkwCADMInsert", 0, &Make<TkwCADMInsert>);
}

}  // namespace ravlin
