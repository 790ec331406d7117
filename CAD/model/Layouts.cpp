/*
 * Presents a layout as a front over the block that holds its entities. Reads such as Count answer
 * as for an empty block when none is assigned, while adding, deleting, inserting and searching go
 * through PaperSpaceBlock, which makes the block in a drawing on demand. AfterLoad copies the
 * named page setup, then has CalcBox measure ordinary entities first and rays second, because rays
 * are tested against the box of the rest. Iterate and IterateEntities share WalkBlock, which
 * resets the converter's walk parameters before a callback runs. SetPaperSpaceBlock keeps the
 * layout's pointer and the block's back link in step; reading from XML stores the pointer alone.
 */
#include "CAD/model/Layouts.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/Colors.h"
#include "CAD/base/Intersections.h"
#include "CAD/base/VectorMath.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/BlockLinks.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/GeometryRoutines.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Rays.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFLayout, TkwDXFOwneredItem, {})

namespace {

// Bit 0 of a block's internal flags: loaded.
constexpr uint8_t kBlockLoaded = 1;

// Clears bit 0 and keeps the others, so flags of 5 become 4. The cast is there because ~ and &
// work on int.
void ClearLoaded(TkwDXFEntity* block) {
    block->SetInternalFlags(static_cast<uint8_t>(block->GetInternalFlags() & ~kBlockLoaded));
}

// An entity without a layer counts as being on one that is on and not frozen.
bool IsLayerOn(const TkwDXFEntity* layer) {
    return !layer || layer->Visible();
}
bool IsLayerFrozen(const TkwDXFEntity* layer) {
    return layer && (layer->Flags() & TkwDXFLayer::FlagFrozen) != 0;
}
// The cast turns down null and entities of another class, so both count as not frozen.
bool IsLayerFrozenByViewPort(const TkwDXFEntity* layer) {
    auto* l = dynamic_cast<const TkwDXFLayer*>(layer);
    return l && l->IsFrozenByViewPort();
}

}  // namespace

// The plot settings exist from construction until ReleaseItems, so the accessors use them without
// a null check.
TkwDXFLayout::TkwDXFLayout() : FPlotSettings(MakeEntity<TkwDXFPlotSettings>()) {
    SetName("Model");
}

// ----- the paper-space block

TkwDXFEntity* TkwDXFLayout::PaperSpaceBlock() {
    if (!FPaperSpaceBlock) {
        TkwDXFConverter* conv = Converter();
        if (!conv) return nullptr;
        // The index -1 asks for the name at the layout's own position. A layout at index 2 makes
        // "*PAPER_SPACE0", one outside the section "*[name]".
        TkwDXFEntity* block =
            conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", BlockNameForIndex(-1));
        if (!block) return nullptr;
        conv->RegisterHandle(block);
        if (TkwDXFBlockRecord* record = BlockRecordOf(block)) conv->RegisterHandle(record);
        SetPaperSpaceBlock(block);
    }
    // Runs for an existing block too, so even a search through IndexOfName clears the mark.
    ClearLoaded(FPaperSpaceBlock);
    return FPaperSpaceBlock;
}

void TkwDXFLayout::SetPaperSpaceBlock(TkwDXFEntity* value) {
    if (value == FPaperSpaceBlock) return;
    // A block read from XML may belong to another layout: only our own link is dropped.
    auto* old = dynamic_cast<IkwBlockBackLinks*>(FPaperSpaceBlock);
    if (old && old->Layout() == this) old->SetLayout(nullptr);
    // Unwrapped after the equality test above, so passing the record of the current block drops
    // the back link and then sets it again.
    if (auto* record = dynamic_cast<TkwDXFBlockRecord*>(value)) value = record->Block();
    FPaperSpaceBlock = value;
    auto* block = dynamic_cast<IkwBlockBackLinks*>(value);
    if (!block) return;
    // A block shows one layout: the one that had it lets it go, so it keeps no pointer to a
    // block that will not tell it when it is freed.
    if (auto* other = dynamic_cast<IkwLayoutLink*>(block->Layout());
        other && block->Layout() != this && other->AssignedPaperSpaceBlock() == value)
        other->SetPaperSpaceBlock(nullptr);
    // Comes after the other layout's release, because that release sets this same back link to
    // null.
    block->SetLayout(this);
}

std::string TkwDXFLayout::BlockNameForIndex(int32_t index) const {
    if (index < 0) index = Index();
    switch (index) {
        case -1:
            return "*[" + Name() + "]";
        case 0:
            return "*MODEL_SPACE";
        case 1:
            return "*PAPER_SPACE";
        default:
            // Index 1 carries no number and counting starts at 0 with index 2, so index 5 gives
            // "*PAPER_SPACE3".
            return "*PAPER_SPACE" + std::to_string(index - 2);
    }
}

// Unlike PaperSpaceBlock, this never makes a block; a layout that has none yet gives null.
TkwDXFBlockRecord* TkwDXFLayout::GetBlockRecord() const {
    return FPaperSpaceBlock ? BlockRecordOf(FPaperSpaceBlock) : nullptr;
}

// Searched anew on each call, so the result follows a change of order in the section, at the cost
// of a lookup.
int32_t TkwDXFLayout::Index() const {
    TkwDXFConverter* conv = Converter();
    TkwDXFGroup* layouts = conv ? conv->GetSection(csLayouts) : nullptr;
    return layouts ? layouts->IndexOfEntity(this) : -1;
}

// A layout that belongs to no drawing counts as the model.
bool TkwDXFLayout::IsModel() const {
    TkwDXFConverter* conv = Converter();
    return !conv || conv->ModelLayout() == this;
}

TkwView* TkwDXFLayout::GetView() {
    if (!FView) FView = MakeEntity<TkwView>();
    return FView.get();
}

// CalcBox writes FBox directly, so only a box set here is passed on to the block.
void TkwDXFLayout::SetBox(const TFRect& box) {
    FBox = box;
    if (auto* block = dynamic_cast<IkwBlockBackLinks*>(FPaperSpaceBlock)) block->SetBox(box);
}

void TkwDXFLayout::SetPlotSettings(const TkwDXFPlotSettings* value) {
    // Copies values into the layout's own object and keeps no pointer to the given one; null
    // changes nothing.
    if (value) FPlotSettings->AssignEntity(value);
}

// ----- children: those of the paper-space block

int32_t TkwDXFLayout::Count() const {
    return FPaperSpaceBlock ? FPaperSpaceBlock->Count() : 0;
}

TkwDXFEntity* TkwDXFLayout::GetEntity(int32_t index) const {
    return FPaperSpaceBlock ? FPaperSpaceBlock->GetEntity(index) : nullptr;
}

// Without a block the call does nothing, as opposed to AddEntity, which tries to make one.
void TkwDXFLayout::SetEntity(int32_t index, TkwDXFEntity* entity) {
    if (FPaperSpaceBlock) FPaperSpaceBlock->SetEntity(index, entity);
}

void TkwDXFLayout::Clear(bool doFree) {
    TkwDXFOwneredItem::Clear(doFree);
    if (FPaperSpaceBlock) FPaperSpaceBlock->Clear(doFree);
}

// Without a block and a drawing to make one in, these answer as an empty block would.
int32_t TkwDXFLayout::AddEntity(TkwDXFEntity* entity) {
    TkwDXFEntity* block = PaperSpaceBlock();
    return block ? block->AddEntity(entity) : -1;
}

TkwDXFEntity* TkwDXFLayout::DeleteEntity(int32_t index) {
    TkwDXFEntity* block = PaperSpaceBlock();
    return block ? block->DeleteEntity(index) : nullptr;
}

int32_t TkwDXFLayout::IndexOfEntity(const TkwDXFEntity* entity) const {
    // The cast is needed because a search may create the block and clears its loaded mark, so this
    // const method can change the drawing.
    TkwDXFEntity* block = const_cast<TkwDXFLayout*>(this)->PaperSpaceBlock();
    return block ? block->IndexOfEntity(entity) : -1;
}

int32_t TkwDXFLayout::IndexOfName(std::string_view name) const {
    TkwDXFEntity* block = const_cast<TkwDXFLayout*>(this)->PaperSpaceBlock();
    return block ? block->IndexOfName(name) : -1;
}

bool TkwDXFLayout::InsertEntity(int32_t index, TkwDXFEntity* entity) {
    TkwDXFEntity* block = PaperSpaceBlock();
    return block && block->InsertEntity(index, entity);
}

// Does not create the block, so the answer can be null even when make is true.
TkwLooseObjects* TkwDXFLayout::LooseObjects(bool make) {
    return FPaperSpaceBlock ? FPaperSpaceBlock->LooseObjects(make) : nullptr;
}

// ----- life cycle

void TkwDXFLayout::BeforeFree() {
    TkwDXFOwneredItem::BeforeFree();
    // Drops the block's back link, which would otherwise point to a freed layout.
    SetPaperSpaceBlock(nullptr);
    if (FView) FView->ClearView();
}

void TkwDXFLayout::ReleaseItems() {
    TkwDXFOwneredItem::ReleaseItems();
    FPlotSettings.reset();
    FView.reset();
}

void TkwDXFLayout::AfterLoad(TkwDXFConverter* converter) {
    const std::string& setup = FPlotSettings->PageSetupName();
    TkwDXFGroup* objects = converter ? converter->GetSection(csObjects) : nullptr;
    if (!setup.empty() && objects) {
        auto* named = dynamic_cast<TkwDXFPlotSettings*>(objects->FindEntByName(setup));
        // The cast leaves out an object of another class that bears the setup's name, and the
        // pointer test avoids copying the settings onto themselves.
        if (named && named != FPlotSettings.get()) FPlotSettings->AssignEntity(named);
    }
    // CalcBox asks for the block through PaperSpaceBlock, so a layout in a drawing can gain its
    // block during loading.
    CalcBox(converter);
    TkwDXFOwneredItem::AfterLoad(converter);
}

void TkwDXFLayout::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFOwneredItem::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFLayout*>(source);
    if (!s || s == this) return;
    // The old view goes first, so that a source without a view leaves this layout without one too.
    FView.reset();
    if (s->FView) GetView()->AssignEntity(s->FView.get());
    FPlotSettings->AssignEntity(s->FPlotSettings.get());
}

// ----- extents

bool TkwDXFLayout::ExcludedFromBox(TkwDXFEntity* child, TkwDXFConverter* converter) const {
    const TkwCADEntities kind = child->EntType();
    if (kind == ceEntity) return true;
    if (kind == cePoint) {
        // Without a converter there is no header to ask, and only the point's own visibility
        // decides.
        if (converter && converter->HeadVarStruct().PointDisplayMode == 1) return true;
        if (!child->Visibility()) return true;
    } else if (!child->Visibility()) {
        return true;
    }
    // Viewports return before the layer tests, so a visible one counts even on a frozen layer.
    if (kind == ceViewport) return false;
    const TkwDXFEntity* layer = child->Layer();
    // Tested before the on state, so an insert on a frozen layer is left out without looking into
    // its block.
    if (IsLayerFrozen(layer)) return true;
    if (IsLayerOn(layer)) return false;
    // An insert on a layer that is off still counts when its block shows something.
    if (kind != ceInsert) return true;
    const TkwDXFEntity* block = child->InsertBlock();
    // An insert without a block gives n = 0 and is left out. One entity on a layer that is on and
    // not frozen, also not by viewport, is enough to keep the insert; nested inserts are judged by
    // their own layer only.
    for (int32_t i = 0, n = block ? block->Count() : 0; i < n; ++i) {
        const TkwDXFEntity* e = block->GetEntity(i);
        const TkwDXFEntity* l = e ? e->Layer() : nullptr;
        if (e && IsLayerOn(l) && !IsLayerFrozen(l) && !IsLayerFrozenByViewPort(l)) return false;
    }
    return true;
}

void TkwDXFLayout::CalcBox(TkwDXFConverter* converter) {
    // Asking for the block here makes a missing one, so that Count and GetEntity below read from
    // it.
    if (TkwDXFEntity* block = PaperSpaceBlock()) ClearLoaded(block);
    FBox = EmptyFRect();
    std::vector<TkwDXFEntity*> rays;
    for (int32_t i = 0, n = Count(); i < n; ++i) {
        TkwDXFEntity* child = GetEntity(i);
        if (!child) continue;
        const TkwCADEntities kind = child->EntType();
        // Rays and construction lines wait until the box of the others is complete. Hidden ones
        // are dropped here, and their layers are tested in AddRaysToBox.
        if (kind == ceRay || kind == ceXline) {
            if (child->Visibility()) rays.push_back(child);
            continue;
        }
        if (!ExcludedFromBox(child, converter)) UnionRectWithBox(FBox, child->Box());
    }
    AddRaysToBox(rays);
}

int32_t TkwDXFLayout::Iterate(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                              const TkwCADEntityProc& finishProc) {
    return WalkBlock(
        converter, [&](TkwDXFGroup& block) { return block.Iterate(converter, proc, finishProc); });
}

int32_t TkwDXFLayout::IterateEntities(TkwDXFConverter* converter,
                                      const std::vector<TkwDXFEntity*>& entities,
                                      const TkwCADEntityProc& proc,
                                      const TkwCADEntityProc& finishProc) {
    return WalkBlock(converter, [&](TkwDXFGroup&) {
        int32_t result = 0;
        // Each call overwrites the result, so the last entity's value is returned, and 0 for an
        // empty list. The entities must not be null.
        for (TkwDXFEntity* e : entities) result = e->IterateFiltered(converter, proc, finishProc);
        return result;
    });
}

int32_t TkwDXFLayout::WalkBlock(TkwDXFConverter* converter,
                                const std::function<int32_t(TkwDXFGroup&)>& AWalk) {
    TkwCADIterate* params = converter ? converter->Params() : nullptr;
    auto* block = dynamic_cast<TkwDXFGroup*>(FPaperSpaceBlock);
    // Without a converter's parameters the walk still runs, with no state prepared for it.
    if (!params) return block ? AWalk(*block) : 0;
    // The parameters belong to the converter and may hold values from an earlier walk, so the
    // state starts again outside any insert. This happens even when there is no block to walk.
    params->Insert = nullptr;
    params->ConvertMatrixCurrentInsertToWCS = TFMatrix{};
    params->Color = ColorValueByLayer;
    params->XScale = 0;
    params->YScale = 0;
    params->LType = DefaultContinuousLines();
    // A stack made for this call goes with it, also when the walk throws.
    std::unique_ptr<TkwList> ownStack;
    // A stack that is already there is borrowed and left in place; only one made here is taken out
    // again. Sorted with dupIgnore, the new list holds a block once however often it is added.
    if (!params->BlockStack) {
        ownStack = std::make_unique<TkwList>();
        ownStack->SetSorted(true);
        ownStack->SetDuplicates(dupIgnore);
        params->BlockStack = ownStack.get();
    }
    // Declared after ownStack and therefore destroyed before it, so the parameters lose their
    // pointer before the list is freed.
    struct StackReset {
        TkwCADIterate* params;
        bool owned;
        ~StackReset() {
            if (owned) params->BlockStack = nullptr;
        }
    } reset{params, ownStack != nullptr};
    if (!block) return 0;
    params->BlockStack->Add(block);
    return AWalk(*block);
}

void TkwDXFLayout::AddRaysToBox(const std::vector<TkwDXFEntity*>& rays) {
    // Rays and xlines alone still make a drawing: their start points are its box, so that it
    // is fitted around them rather than left as an empty one.
    const bool alone = IsBadFRect(FBox);
    for (TkwDXFEntity* e : rays) {
        auto* ray = dynamic_cast<TkwDXFRay*>(e);
        const TkwDXFEntity* layer = e->Layer();
        if (!ray || !IsLayerOn(layer) || IsLayerFrozen(layer)) continue;
        // Decided once before the loop: testing FBox again here would measure the second ray
        // against the box of the first.
        if (alone) {
            UnionRectWithBox(FBox, e->Box());
            continue;
        }
        const TFPoint dir = ray->Direction();
        bool meets = IntersectRayBox(ray->StartPoint(), dir, FBox);
        // A construction line runs both ways, so a miss is tried again in reverse. With a box from
        // 0 to 10 in X and Y, a start at (20, 5) and direction (1, 0), an xline meets it on the
        // second try, while a ray is left out.
        if (!meets && e->EntType() == ceXline)
            meets = IntersectRayBox(ray->StartPoint(), {-dir.X, -dir.Y, -dir.Z}, FBox);
        // The box grows as rays join it, so a later ray is tested against the enlarged box and the
        // order can matter.
        if (meets) UnionRectWithBox(FBox, e->Box());
    }
}

// ----- XML

namespace {

// Uses the block unchecked, so it may run only when one is assigned; XmlFields passes that
// condition along with it.
std::string LayoutBlockName(const TkwDXFLayout* layout) {
    return layout->AssignedPaperSpaceBlock()->Name();
}

}  // namespace

// A block by name or by handle, read as stored: the block does not learn its layout here.
TkwXmlTaken TkwDXFLayout::TakeXmlPaperSpaceBlock(TkwData& value) {
    TkwDXFConverter* conv = Converter();
    TkwDXFGroup* blocks = conv ? conv->GetSection(csBlocks) : nullptr;
    const std::string text = value.ValueAsStr();
    TkwDXFEntity* block = nullptr;
    // A leading '$' marks a handle, and other text is looked up as a name.
    if (blocks)
        block = text.starts_with('$')
                    ? blocks->FindEntByHandle(HandleOfXMLValue(text), false, false)
                    : blocks->FindEntByName(text);
    // Written even when nothing was found, so an unknown name or handle leaves the layout without
    // a block. The setter is bypassed, and no other layout loses its link here.
    FPaperSpaceBlock = block;
    return TkwXmlTaken::Yes;
}

// One table serves both saving and loading. The UCS vectors are compared with a default TFPoint to
// tell whether they hold their default.
std::array<TkwXmlField, 4> TkwDXFLayout::XmlFields() {
    return {
        {XmlIfPresent({kIdPaperSpaceBlock,
                       XmlProperty<&LayoutBlockName, &TkwDXFLayout::TakeXmlPaperSpaceBlock>(this)},
                      FPaperSpaceBlock != nullptr),
         XmlUnlessDefault({kIdUCSOrigin, &FUCSOrigin}, IsEqualFPoints(FUCSOrigin, TFPoint{})),
         XmlUnlessDefault({kIdUCSXDir, &FUCSXDir}, IsEqualFPoints(FUCSXDir, TFPoint{})),
         XmlUnlessDefault({kIdUCSYDir, &FUCSYDir}, IsEqualFPoints(FUCSYDir, TFPoint{}))}};
}

int32_t TkwDXFLayout::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFOwneredItem::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFLayout::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                       IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFOwneredItem::LoadXMLAttribute(id, node, result, isChild);
    // Only -1 from the base class passes the attribute on to the layout's own fields; another
    // result is returned as it is.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

}  // namespace ravlin
