/*
 * Models the structural elements of an SVG drawing: groups, nested viewports, links by id, and
 * uses that draw copies. Fields arrive one coded item at a time through SetSVGExtDataItem;
 * BuildEntities then derives a group's clip box, a link's target or a use's copy from them, and
 * GetSVGMatrix places the result. A link finds its element by searching blocks for the id, and a
 * use adds to that by cloning the element into its own block with itself as style parent. Because
 * loading a copy can set off further copies, cloning is bounded by thread-local counters and by
 * the budget a TkwSvgCopyBudget puts in force.
 */
#include "CAD/import/svg/SvgGroups.h"

#include <algorithm>
#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/EntryLinks.h"

namespace ravlin {

// The second argument names the direct base and has to agree with the inheritance in the header,
// so that a use, for example, counts as a link.
KW_DEFINE_OBJECT_CLASS(TkwSVGGroup, TkwSVGContainer, {})
KW_DEFINE_OBJECT_CLASS(TkwSVGGroupDim, TkwSVGGroup, {})
KW_DEFINE_OBJECT_CLASS(TkwSVGLink, TkwSVGEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwSVGUse, TkwSVGLink, {})

namespace {

// Groups nest through their blocks; a search this deep has met a block that holds itself.
constexpr int kMaxSearchDepth = 256;

// Tests a group's own id before its contents, and takes siblings in block order, so with duplicate
// ids the first one met from the top wins. A use is not a group, so only its own id is tested and
// the copy in its block is not searched.
TkwSVGContainer* FindInBlock(std::string_view id, const TkwDXFEntity* block, int depth) {
    if (!block || depth > kMaxSearchDepth) return nullptr;
    for (int32_t i = 0; i < block->Count(); ++i) {
        TkwDXFEntity* e = block->GetEntity(i);
        if (auto* group = dynamic_cast<TkwSVGGroup*>(e)) {
            if (group->ID() == id) return group;
            if (TkwSVGContainer* inside = FindInBlock(id, group->OwnBlock(), depth + 1))
                return inside;
        } else if (auto* leaf = dynamic_cast<TkwSVGEntity*>(e); leaf && leaf->ID() == id) {
            return leaf;
        }
    }
    return nullptr;
}

// Z is dropped: positions, sizes and view boxes are kept in the plane.
TF2DPoint Point2D(const TkwExtData& item) {
    const TFPoint p = SvgItemPoint(item);
    return {p.X, p.Y};
}

}  // namespace

TkwSVGContainer* FindSvgEntityByID(std::string_view id, const TkwDXFEntity* block) {
    return FindInBlock(id, block, 0);
}

// ---------------------------------------------------------------------------------------------
// Groups

void TkwSVGGroup::SetViewBox(const TkwViewBox& value) {
    // A NaN width or height fails these comparisons too and so also removes the box.
    if (value.Width > 0 && value.Height > 0)
        FViewBox = value;
    else
        FViewBox.reset();
}

void TkwSVGGroup::CreateClipPoints(bool polyPoints, const TkwSvgContours* source) {
    ClearClipPoints();
    // Set after the clear, which puts the flag back to false.
    FClipPolyPoints = polyPoints;
    if (source) FClipPoints = *source;
}

void TkwSVGGroup::AddClipFPoint(const TFPoint& point) {
    // Points may come before any contour was opened; the first one then opens it. Later points go
    // to the last contour, whichever call made it.
    if (FClipPoints.empty()) FClipPoints.emplace_back();
    FClipPoints.back().push_back(point);
}

void TkwSVGGroup::ClearClipPoints() {
    FClipPoints.clear();
    FClipPolyPoints = false;
}

TFMatrix TkwSVGGroup::GroupMatrix() const {
    const TFMatrix m = TransformMatrix();
    if (!OwnBlock() || !FViewBox) return m;
    // FMatMul applies its left matrix first. With a view box at (10, 20), the content point (10,
    // 20) goes to the origin and only then through the group's transformation.
    return FMatMul(MakeTranslationMatrixXYZ(-FViewBox->X, -FViewBox->Y, 0), m);
}

TFMatrix TkwSVGGroup::GetSVGMatrix() const {
    return GroupMatrix();
}

TFRect TkwSVGGroup::Box() const {
    // The view box or the clip box, where the group's matrix puts it.
    if (FViewBox || FClipBox) {
        // The order is left, top, z, right, bottom, z, with top the larger Y. A view box at (0,
        // 0), 100 wide and 50 high, gives left 0, top 50, right 100, bottom 0.
        TFRect box = FViewBox ? TFRect{FViewBox->X, FViewBox->Y + FViewBox->Height,
                                       0,           FViewBox->X + FViewBox->Width,
                                       FViewBox->Y, 0}
                              : *FClipBox;
        TransformFRectBox(box, FMatrix);
        return box;
    }
    return TkwSVGContainer::Box();
}

void TkwSVGGroup::BuildEntities() {
    if (TkwDXFBlock* block = OwnBlock()) block->SetIsLoaded(false);
    SetVisibility(IsDisplayed());
    // Dropped first, so that an outline emptied since the last build leaves no old box behind.
    FClipBox.reset();
    // Starts inside out, so that the first point sets both edges of each axis: after (5, 7) alone,
    // left and right are 5, top and bottom 7. Without a point it stays inverted, which is why the
    // flag is needed as well.
    TFRect box{1e20, -1e20, 1e20, -1e20, 1e20, -1e20};
    bool any = false;
    for (const std::vector<TFPoint>& contour : FClipPoints)
        for (const TFPoint& p : contour) {
            ExpandFRect(box, p);
            any = true;
        }
    if (any && !IsBadFRect(box)) FClipBox = box;
}

// The clip box is not taken over: it is derived from the clip points, and BuildEntities makes it
// again. A source that is no group leaves the view box and the outline as they were.
void TkwSVGGroup::AssignEntity(const TkwDXFEntity* source) {
    TkwSVGContainer::AssignEntity(source);
    const auto* s = dynamic_cast<const TkwSVGGroup*>(source);
    if (!s || s == this) return;
    FViewBox = s->FViewBox;
    FClipPoints = s->FClipPoints;
    FClipPolyPoints = s->FClipPolyPoints;
}

void TkwSVGGroup::SetSVGExtDataItem(int16_t code, const TkwExtData& item) {
    // The view box comes in pieces under the codes 72, 18 and 19, in whatever order. The first of
    // them creates it with zeros, and the others fill in the same box.
    auto box = [this]() -> TkwViewBox& {
        if (!FViewBox) FViewBox = TkwViewBox{};
        return *FViewBox;
    };
    switch (code) {
        case 72:
            // Clamped before the narrowing, so that 300 becomes 255 and does not wrap round to 44.
            box().Mode = uint8_t(std::clamp<int64_t>(SvgItemInt(item), 0, 255));
            break;
        case 18: {
            const TF2DPoint p = Point2D(item);
            box().X = p.X;
            box().Y = p.Y;
            break;
        }
        case 19: {
            const TF2DPoint p = Point2D(item);
            box().Width = p.X;
            box().Height = p.Y;
            break;
        }
        // Has to come before the 444 and 14 items, because the flag decides whether a further 444
        // opens a contour.
        case 73:
            FClipPolyPoints = (SvgItemInt(item) & 1) != 0;
            break;
        // In the contour form two of these items give two contours. In the flat form the second
        // finds a contour already there and adds none, so all the points run on in one list.
        case 444:
            // A count is a hint only: the points themselves are what is kept.
            if (FClipPolyPoints || FClipPoints.empty()) FClipPoints.emplace_back();
            break;
        case 14:
            AddClipFPoint(SvgItemPoint(item));
            break;
        default:
            break;
    }
}

// Replaces the group's matrix and does not build on GroupMatrix, since the view box has to be
// scaled as well as moved. Without a view box the extents of the block's content take its place,
// and without a block an empty rectangle does.
TFMatrix TkwSVGGroupDim::GetSVGMatrix() const {
    const TkwDXFBlock* block = OwnBlock();
    const TkwViewBox viewBox = ViewBox();
    // With a view box the content's own extents do not matter.
    const TFRect box = HasViewBox() ? TFRect{viewBox.X, viewBox.Y + viewBox.Height,
                                             0,         viewBox.X + viewBox.Width,
                                             viewBox.Y, 0}
                       : block      ? block->Box()
                                    : EmptyFRect();
    const TF2DPoint point = FPoint1.value_or(TF2DPoint{0, 0});
    const TF2DPoint size = FSize.value_or(TF2DPoint{0, 0});
    // A null pointer tells ViewBoxMatrix that the value was not given, which differs from a
    // position or size of zero. The locals above exist to have something to point at.
    const TFMatrix v = ViewBoxMatrix(HasViewBox() ? &viewBox : nullptr, FPoint1 ? &point : nullptr,
                                     FSize ? &size : nullptr, box);
    // The view box's corner moves to the origin before the content is scaled into the size.
    if (!HasViewBox() || !block) return FMatMul(v, TransformMatrix());
    const TFMatrix corner = MakeTranslationMatrixXYZ(-viewBox.X, -viewBox.Y, 0);
    // Read from left to right: corner to the origin, scaling into the size, then the element's own
    // transformation. Swapping the first two would move the content by an unscaled offset after it
    // had been scaled.
    return FMatMul(FMatMul(corner, v), TransformMatrix());
}

void TkwSVGGroupDim::AssignEntity(const TkwDXFEntity* source) {
    TkwSVGGroup::AssignEntity(source);
    if (const auto* s = dynamic_cast<const TkwSVGGroupDim*>(source); s && s != this) {
        FPoint1 = s->FPoint1;
        FSize = s->FSize;
    }
}

// Only the position and size are handled here; the view box and clip codes go on to the group.
void TkwSVGGroupDim::SetSVGExtDataItem(int16_t code, const TkwExtData& item) {
    if (code == 16)
        SetOptionalPoint(FPoint1, Point2D(item));
    else if (code == 17)
        SetOptionalPoint(FSize, Point2D(item));
    else
        TkwSVGGroup::SetSVGExtDataItem(code, item);
}

// ---------------------------------------------------------------------------------------------
// Links

TkwSVGContainer* TkwSVGLink::Eref() const {
    // The element is held as a reference and resolved on each call. Null stands for no converter,
    // a reference that leads nowhere, or an object that is no SVG container, so callers test the
    // result every time.
    const TkwDXFConverter* conv = Converter();
    return conv ? dynamic_cast<TkwSVGContainer*>(conv->Resolve(FEref)) : nullptr;
}

void TkwSVGLink::SetEref(TkwSVGContainer* element) {
    const TkwDXFConverter* conv = Converter();
    // Needs the link to belong to a converter already; without one, or with a null element, the
    // reference is emptied.
    FEref = conv && element ? conv->RefOf(element) : TkwStoreRef{};
}

void TkwSVGLink::SetHref(std::string_view value) {
    FHref = value;
    FEref = {};
}

// The base class takes any element. A subclass narrows the choice here, and FindEref obeys it.
bool TkwSVGLink::IsErefClass(const TkwSVGContainer&) const {
    return true;
}

void TkwSVGLink::FindEref(TkwDXFConverter* converter) {
    if (!converter) return;
    // Refuses the link itself, which the search meets when its id equals its own href. The last
    // step resolves the new reference to check that it leads back to an element. A refusal sends
    // the search on to the next block, not to a second match in the same one.
    auto accept = [this](TkwSVGContainer* found) {
        if (!found || found == this || !IsErefClass(*found)) return false;
        SetEref(found);
        return Eref() != nullptr;
    };
    if (accept(FindSvgEntityByID(FHref, converter->BlockByName("*DEFS")))) return;
    for (int32_t i = 0; i < converter->LayoutsCount(); ++i) {
        auto* layout = dynamic_cast<IkwLayoutLink*>(converter->GetLayout(i));
        if (layout && accept(FindSvgEntityByID(FHref, layout->AssignedPaperSpaceBlock()))) return;
    }
}

void TkwSVGLink::BuildEntities() {
    // Searches only while nothing resolves, so an element set by SetEref is kept, and SetHref,
    // which empties the reference, brings on a new search.
    if (!Eref()) FindEref(Converter());
}

void TkwSVGLink::AssignEntity(const TkwDXFEntity* source) {
    TkwSVGEntity::AssignEntity(source);
    const auto* s = dynamic_cast<const TkwSVGLink*>(source);
    if (!s || s == this) return;
    // Whatever was generated belongs to the old target and goes before the name changes.
    ClearGeneratedEntities();
    FHref = s->FHref;
    // Goes through the element, not the stored reference, so that the new reference is made by
    // this link's own converter. Without a converter the link keeps just the name, and a later
    // build looks it up.
    SetEref(Converter() ? s->Eref() : nullptr);
}

void TkwSVGLink::SetSVGExtDataItem(int16_t code, const TkwExtData& item) {
    if (code == 473) SetHref(item.Bytes);
}

// ---------------------------------------------------------------------------------------------
// Use

namespace {

// No budget while none is in force.
thread_local int64_t gCopyBudget = -1;

}  // namespace

// Keeps the budget it replaces, so budgets nest: the inner one counts alone while it lives, and
// the outer one then goes on from where it stood. They have to end in reverse order on the thread
// that made them, as locals do.
TkwSvgCopyBudget::TkwSvgCopyBudget(int64_t copies) : FSaved(gCopyBudget) {
    gCopyBudget = copies;
}

TkwSvgCopyBudget::~TkwSvgCopyBudget() {
    gCopyBudget = FSaved;
}

bool TkwSvgCopyBudget::Take() {
    // A negative value means no limit, while zero means spent. A budget of 2 answers true, true,
    // then false.
    if (gCopyBudget < 0) return true;
    if (gCopyBudget == 0) return false;
    --gCopyBudget;
    return true;
}

namespace {

// A copy of the element at the end of the block, styled by the owner; its own children copied
// again beneath it so that they inherit from the copy.
void CloneReferenced(TkwDXFBlock& block, const TkwSVGContainer& source, TkwSVGContainer& owner) {
    TkwDXFConverter* conv = owner.Converter();
    // Copies load their children as they are made, before their own style parent is final:
    // a backstop on the nesting, whatever the chains say.
    static thread_local int nesting = 0;
    // Loading a copy loads its children again, and a use among them copies anew: chains of
    // uses cost far more than the copies they leave. One outermost copy makes this many at most.
    static thread_local int made = 0;
    if (nesting == 0) made = 0;
    // The order matters: Take comes last, so a copy refused for its nesting or by the count spends
    // nothing from the budget. With kMaxCopyDepth at 8, nesting is refused above 32.
    if (!conv || nesting > 4 * TkwSVGUse::kMaxCopyDepth || ++made > TkwSVGUse::kMaxCopies ||
        !TkwSvgCopyBudget::Take())
        return;
    // Counts from here to every return below, so that nesting is back at 0 once the outermost copy
    // is done and the next one starts a fresh count.
    struct Nesting {
        Nesting() { ++nesting; }
        ~Nesting() { --nesting; }
    } scope;
    TkwOwned<> entity = MakeEntityOfClass(source.ClassType());
    auto* copy = dynamic_cast<TkwSVGContainer*>(entity.get());
    // Until it is adopted the new object is owned here, and returning frees it.
    if (!copy) return;
    block.SetIsLoaded(false);
    conv->Adopt(std::move(entity));
    // The converter owns the copy by now, so a refused copy has to be dropped there.
    if (block.AddEntity(copy) < 0) return conv->DropObject(copy);
    // The children the copy loads as it copies them look up through it to the owner.
    copy->SetSvgOwner(&owner);
    // Plain containers and groups get their children copied one by one below. Any other kind, a
    // nested viewport included, takes its contents through AssignEntity.
    const TsvgEntity kind = source.GetSVGType();
    const bool reclone =
        (kind == svgContainer || kind == svgGroup) && source.OwnBlock() && copy->OwnBlock();
    {
        // Children copied below need no copy made and loaded first.
        struct Contents {
            bool saved = TkwSVGContainer::CopyContents();
            explicit Contents(bool copy) { TkwSVGContainer::SetCopyContents(copy); }
            ~Contents() { TkwSVGContainer::SetCopyContents(saved); }
        } contents(!reclone && TkwSVGContainer::CopyContents());
        copy->AssignEntity(&source);
    }
    // Set again after the assignment, so that owner and visibility hold whatever AssignEntity took
    // from the source.
    copy->SetSvgOwner(&owner);
    copy->SetVisibility(true);
    if (reclone) {
        TkwDXFBlock& inner = *copy->OwnBlock();
        // Cleared before the children are added, so that anything the assignment left there is not
        // drawn twice.
        inner.Clear(true);
        inner.SetIsLoaded(false);
        const TkwDXFBlock& from = *source.OwnBlock();
        for (int32_t i = 0; i < from.Count(); ++i)
            if (const auto* child = dynamic_cast<const TkwSVGContainer*>(from.GetEntity(i)))
                CloneReferenced(inner, *child, *copy);
    }
    // Loaded last, when owner, style and children are in place.
    conv->Loads(copy);
}

}  // namespace

// Scales a copy only when the use has a size and names a group with a view box or a viewport with
// a size of its own; other elements keep s at 1. The smaller ratio serves both axes, so
// proportions hold: a copy 50 by 20 in a use 100 by 100 has ratios 2 and 5 and is doubled.
TFMatrix TkwSVGUse::GetSVGMatrix() const {
    double s = 1;
    const TkwSVGContainer* eref = Eref();
    const TkwDXFBlock* block = OwnBlock();
    if (eref && block && block->Count() > 0 && Width() * Height() > 0) {
        const auto* group = dynamic_cast<const TkwSVGGroup*>(eref);
        const auto* dim = dynamic_cast<const TkwSVGGroupDim*>(eref);
        if (group && (group->HasViewBox() || (dim && dim->Width() * dim->Height() > 0))) {
            const TFRect box = block->Box();
            s = std::min(ScaleRatio(box.Right - box.Left, Width()),
                         ScaleRatio(box.Top - box.Bottom, Height()));
        }
    }
    return FMatMul(MakeScaleMatrix({s, s, 1}, Point1()), TransformMatrix());
}

bool TkwSVGUse::NamesItsOwnAncestor() const {
    const TkwSVGContainer* eref = Eref();
    int uses = 0;
    for (const TkwSVGContainer* at = this; at; at = at->SvgOwner()) {
        if (at == eref) return true;
        // The walk counts this use as the first, so with a limit of 8 the ninth use in a chain
        // stops it. That ends circles in which the ancestors are copies and so never equal the
        // named original.
        if (dynamic_cast<const TkwSVGUse*>(at) && ++uses > kMaxCopyDepth) return true;
    }
    return false;
}

// Each test stands for one change that makes the copy stale: another load pass, altered block
// contents, another element named, another style parent. A pass of 0 matches nothing, so a copy
// made then is not kept.
bool TkwSVGUse::KeepsCopy() const {
    const TkwDXFBlock* block = OwnBlock();
    return FCopied && FCopiedIn != 0 && FCopiedIn == LoadPass() && block && block->Count() == 1 &&
           block->GetEntity(0) == FCopied && Eref() == FCopiedFrom && SvgOwner() == FCopiedFor;
}

bool TkwSVGUse::KeepsBuild() const {
    // CloneReferenced marks the block as not loaded, so a fresh copy counts as a finished build
    // only after the block has been loaded. KeepsCopy has already made sure that the block exists.
    return KeepsCopy() && OwnBlock()->IsLoaded();
}

void TkwSVGUse::ClearGeneratedEntities() {
    if (!KeepsCopy()) TkwSVGLink::ClearGeneratedEntities();
}

void TkwSVGUse::BuildEntities() {
    // The element has to be found first, because KeepsCopy compares it with the one last copied.
    TkwSVGLink::BuildEntities();
    if (KeepsCopy()) return;
    FCopied = nullptr;
    const TkwSVGContainer* eref = Eref();
    TkwDXFBlock* block = OwnBlock();
    if (!eref || !block || NamesItsOwnAncestor()) return;
    CloneReferenced(*block, *eref, *this);
    // No copy was made, or the block holds something besides it. FCopied stays null, so the next
    // build tries again.
    if (block->Count() != 1) return;
    FCopied = block->GetEntity(0);
    FCopiedFrom = eref;
    FCopiedFor = SvgOwner();
    FCopiedIn = LoadPass();
}

void TkwSVGUse::AssignEntity(const TkwDXFEntity* source) {
    // Forgotten before the base call: the base clears generated entities through the override
    // above, which would otherwise keep the old copy.
    FCopied = nullptr;
    TkwSVGLink::AssignEntity(source);
    if (const auto* s = dynamic_cast<const TkwSVGUse*>(source); s && s != this) {
        FPoint1 = s->FPoint1;
        FSize = s->FSize;
    }
}

// Position and size are plain points here, so a missing item means zero, unlike in the viewport
// class.
void TkwSVGUse::SetSVGExtDataItem(int16_t code, const TkwExtData& item) {
    if (code == 16)
        FPoint1 = Point2D(item);
    else if (code == 17)
        FSize = Point2D(item);
    else
        TkwSVGLink::SetSVGExtDataItem(code, item);
}

// Each class enters two registries: a factory under the group class and the type value its
// GetSVGType returns, and the model's own class list.
void RegisterSvgGroupClasses() {
    RegisterEntityClass(kSvgClassGroup, svgGroup,
                        [] { return TkwOwned<>(MakeEntity<TkwSVGGroup>()); });
    RegisterEntityClass(kSvgClassGroup, svgGroupDim,
                        [] { return TkwOwned<>(MakeEntity<TkwSVGGroupDim>()); });
    RegisterEntityClass(kSvgClassGroup, svgLink,
                        [] { return TkwOwned<>(MakeEntity<TkwSVGLink>()); });
    RegisterEntityClass(kSvgClassGroup, svgUse, [] { return TkwOwned<>(MakeEntity<TkwSVGUse>()); });
    RegisterModelClass<TkwSVGGroup>();
    RegisterModelClass<TkwSVGGroupDim>();
    RegisterModelClass<TkwSVGLink>();
    RegisterModelClass<TkwSVGUse>();
}

}  // namespace ravlin
