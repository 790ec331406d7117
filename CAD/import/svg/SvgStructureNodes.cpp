/*
 * Turns the structural SVG elements into CAD entities while the element tree is walked. A typical
 * CreateEntity asks the reader for an entity under the given owner, applies the attributes,
 * converts the children into that entity and then passes it to the converter's Loads. Values that
 * are needed only after the children, such as size, view box and clip path id, wait in the node's
 * fields until then. Definitions, clip outlines and the document size are shared through the
 * reader and its converter, so the place of an element in the document matters. A null result
 * means there is no entity to hand back to the caller.
 */
#include "CAD/import/svg/SvgStructureNodes.h"

#include "CAD/base/Matrices.h"
#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgGroups.h"
#include "CAD/import/svg/SvgReader.h"
#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/FlatCurve.h"

namespace ravlin {

namespace {

// The outermost svg flips Y and states every property.
void SetDocumentDefaults(TkwSVGContainer& e) {
    // X is kept and Y negated, so a point at (3, 5) lands at (3, -5); the Y axis of SVG points
    // down.
    TFMatrix flip = IdentityMatrix();
    flip.EY = {0, -1, 0};
    e.SetTransformMatrix(flip);
    SetSvgDefaults(e);
}

}  // namespace

// These are plain writes over whatever the container held, so they have to run before
// ApplyAttributes, as in TsvgNode_SVG, or the element's own values are lost.
void SetSvgDefaults(TkwSVGContainer& e) {
    e.SetFillColor(MakeFillColor(0));
    e.SetFillRule(0);
    e.SetFillOpacity(1);
    e.SetFontVariant(0);
    e.SetFontWeight(0);
    e.SetFontStretch(0);
    e.SetFontName("Arial");
    e.SetFontSize(12);
    e.SetFontStyles({});
    e.SetTextAnchor(0);
    e.SetTextDecoration(0);
    e.SetStrokeColor(clSvgNone);
    e.SetStrokeWidth(1);
    e.SetStrokeLineCap(0);
    e.SetStrokeLineJoin(0);
    e.SetStrokeMiterlimit(4);
    e.SetStrokeDashArray(nullptr);
    e.SetStrokeDashOffset(0);
    e.SetStrokeOpacity(1);
    e.SetDisplay(0);
    e.SetEntVis(0);
    e.SetOpacity(1);
}

namespace {

// Names the types whose built block TsvgNode_CLIPPATH searches for polylines. A text, a use or a
// nested group inside a clipPath is passed over, together with the shapes in that group.
bool GivesClipOutline(TsvgEntity type) {
    return type == svgCircle || type == svgEllipse || type == svgPolyline || type == svgRect ||
           type == svgPath;
}

// Frees a group of the reader's when the step that made it ends, also by an exception.
struct RemoveOnExit {
    // The reader must outlive the guard, and nothing else may remove the entity before the scope
    // ends. A copy of the guard would ask for the removal a second time.
    TsvgReader& Reader;
    TkwSVGContainer* Entity;
    ~RemoveOnExit() { Reader.RemoveEntity(Entity); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// a

std::unique_ptr<TkwNodeSample> TsvgNode_A::NewInstance() const {
    return std::make_unique<TsvgNode_A>();
}

// The attributes go on before the children are converted, because the children are created with
// this group as their owner. Loads comes last, when the group has its contents.
TkwSVGContainer* TsvgNode_A::CreateEntity(TkwSVGContainer* owner) {
    TsvgReader* reader = Reader();
    if (!reader) return nullptr;
    auto* group = reader->CreateNodeEntity<TkwSVGGroup>(owner);
    ApplyAttributes(*group);
    reader->ProcessChildren(group, *this);
    reader->Conv().Loads(group);
    return group;
}

// ---------------------------------------------------------------------------------------------
// svg

std::unique_ptr<TkwNodeSample> TsvgNode_SVG::NewInstance() const {
    return std::make_unique<TsvgNode_SVG>();
}

// The order matters. Defaults come first so that attributes override them, and the attributes fill
// FSize. The document size is set before the children, whose percentages are measured against it.
// FinishGroup needs the converted children and has to run before the group is loaded.
TkwSVGContainer* TsvgNode_SVG::CreateEntity(TkwSVGContainer* owner) {
    TsvgReader* reader = Reader();
    if (!reader) return nullptr;
    auto* group = reader->CreateNodeEntity<TkwSVGGroupDim>(owner);
    if (!owner) SetDocumentDefaults(*group);
    ApplyAttributes(*group);
    if (!owner && FSize) reader->SetDocumentSize(*FSize);
    reader->ProcessChildren(group, *this);
    FinishGroup(*group);
    reader->Conv().Loads(group);
    return group;
}

void TsvgNode_SVG::ReadViewBox(TkwTagID tag, TkwNodeSample& attribute) {
    if (tag == idViewBox) {
        SetViewBoxFromText(FViewBox, attribute.ValueAsStr());
    } else if (tag == idPreserveAspectRatio) {
        // The alignment can be read when no view box exists yet, so a box is made to hold the
        // mode, which the next line sets.
        if (!FViewBox) FViewBox = TkwViewBox{5, 0, 0, 0, 0};
        FViewBox->Mode = ParseAspectRatio(attribute.ValueAsStr());
    }
}

// Keeps the values in the node, because FinishGroup passes them on only after the children. The
// number given to ValueAsDoubleDim is the axis, 0 for x and width, 1 for y and height. With
// neither x nor y present FPoint1 stays empty, and FSize likewise without width and height.
void TsvgNode_SVG::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                         TkwNodeSample& attribute) {
    switch (tag) {
        case idX:
            SetOptionalPointCoord(FPoint1, 0, ValueAsDoubleDim(attribute, 0, &entity));
            break;
        case idY:
            SetOptionalPointCoord(FPoint1, 1, ValueAsDoubleDim(attribute, 1, &entity));
            break;
        case idWidth:
            SetOptionalPointCoord(FSize, 0, ValueAsDoubleDim(attribute, 0, &entity));
            break;
        case idHeight:
            SetOptionalPointCoord(FSize, 1, ValueAsDoubleDim(attribute, 1, &entity));
            break;
        default:
            // The view box places the content of every svg, the outermost one's too.
            ReadViewBox(tag, attribute);
            break;
    }
}

// The fields are copied from a source of this class or one derived from it, such as g or symbol;
// any other source gives just the base's part. A new field has to be added here too.
void TsvgNode_SVG::Assign(const TkwNodeSample& source) {
    TsvgNode::Assign(source);
    if (const auto* s = dynamic_cast<const TsvgNode_SVG*>(&source)) {
        FPoint1 = s->FPoint1;
        FSize = s->FSize;
        FViewBox = s->FViewBox;
    }
}

// Uses Reader() without a test, so it may be called only once CreateEntity has found a reader.
void TsvgNode_SVG::FinishGroup(TkwSVGGroup& entity) {
    // The block is loaded before the view box and size are set. Its loaded mark is then taken
    // back, so that it does not count as finished when CreateEntity passes the whole group to
    // Loads.
    if (TkwDXFBlock* block = entity.OwnBlock()) {
        Reader()->Conv().Loads(block);
        block->SetIsLoaded(false);
    }
    auto* dim = dynamic_cast<TkwSVGGroupDim*>(&entity);
    // Content cannot be scaled from a box without area, so "0 0 100 0" leaves the svg without a
    // view box.
    if (FViewBox && FViewBox->Width > 0 && FViewBox->Height > 0) entity.SetViewBox(*FViewBox);
    // A plain group can take the view box but has no place for position and size. Where the
    // element gave no value, the entity's own is left alone.
    if (!dim) return;
    if (FPoint1) dim->SetPoint1({FPoint1->X, FPoint1->Y, 0});
    if (FSize) dim->SetSize({FSize->X, FSize->Y, 0});
}

// ---------------------------------------------------------------------------------------------
// g and symbol

std::unique_ptr<TkwNodeSample> TsvgNode_G::NewInstance() const {
    return std::make_unique<TsvgNode_G>();
}

// A symbol runs through this method as well, so a change here reaches both. FinishGroup is virtual
// and does nothing for a g, while a symbol passes on its view box there.
TkwSVGContainer* TsvgNode_G::CreateEntity(TkwSVGContainer* owner) {
    TsvgReader* reader = Reader();
    if (!reader) return nullptr;
    auto* group = reader->CreateNodeEntity<TkwSVGGroup>(owner);
    ApplyAttributes(*group);
    reader->ProcessChildren(group, *this);
    FinishGroup(*group);
    // The outlines are looked up at this moment. A clip path that is not converted yet, or that
    // kept no outlines, leaves the group unclipped.
    if (!FClipPath.empty())
        if (const TkwSvgOutlines* outlines = reader->Conv().FindClipOutlines(FClipPath))
            group->CreateClipPoints(true, outlines);
    reader->Conv().Loads(group);
    return group;
}

// True tells the caller that the attribute is taken. The clip path id is just remembered here,
// since clipping waits until the children exist.
bool TsvgNode_G::ApplyPresentationAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                            TkwNodeSample& attribute) {
    if (TsvgNode::ApplyPresentationAttribute(entity, tag, attribute)) return true;
    if (tag != idClipPath) return false;
    FClipPath = ParseUrlRef(attribute.ValueAsStr());
    return true;
}

void TsvgNode_G::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                       TkwNodeSample& attribute) {
    // Position and size are kept but place nothing; a g has no view box.
    if (tag != idViewBox && tag != idPreserveAspectRatio)
        TsvgNode_SVG::ApplyElementAttribute(entity, tag, attribute);
}

void TsvgNode_G::Assign(const TkwNodeSample& source) {
    TsvgNode_SVG::Assign(source);
    if (const auto* s = dynamic_cast<const TsvgNode_G*>(&source)) FClipPath = s->FClipPath;
}

std::unique_ptr<TkwNodeSample> TsvgNode_SYMBOL::NewInstance() const {
    return std::make_unique<TsvgNode_SYMBOL>();
}

TkwSVGContainer* TsvgNode_SYMBOL::CreateEntity(TkwSVGContainer* owner) {
    TkwSVGContainer* group = TsvgNode_G::CreateEntity(owner);
    // A symbol is drawn only through the uses that name it: it joins the definitions, where
    // they find it first, and is not drawn where it stands. Hiding it would hide its copies.
    if (group && Reader()) Reader()->MoveToDefinitions(group);
    // The group now stands in the definitions, so the caller gets nothing to treat as a child of
    // the owner.
    return nullptr;
}

// Goes past TsvgNode_G straight to the svg handling, because a symbol has a view box and a g drops
// those two attributes.
void TsvgNode_SYMBOL::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                            TkwNodeSample& attribute) {
    TsvgNode_SVG::ApplyElementAttribute(entity, tag, attribute);
}

// Position and size read by the inherited handler stay in the node; the view box alone reaches the
// group.
void TsvgNode_SYMBOL::FinishGroup(TkwSVGGroup& entity) {
    if (FViewBox) entity.SetViewBox(*FViewBox);
}

// ---------------------------------------------------------------------------------------------
// defs, switch, style

std::unique_ptr<TkwNodeSample> TsvgNode_DEFS::NewInstance() const {
    return std::make_unique<TsvgNode_DEFS>();
}

// The owner plays no part here. Several defs elements share the reader's one group, so Loads runs
// again after each has added its children.
TkwSVGContainer* TsvgNode_DEFS::CreateEntity(TkwSVGContainer*) {
    TsvgReader* reader = Reader();
    if (!reader || !reader->Defs()) return nullptr;
    reader->ProcessChildren(reader->Defs(), *this);
    reader->Conv().Loads(reader->Defs());
    return nullptr;
}

std::unique_ptr<TkwNodeSample> TsvgNode_SWITCH::NewInstance() const {
    return std::make_unique<TsvgNode_SWITCH>();
}

// The child is converted straight into the owner of the switch, so no extra group appears in the
// entity tree. A switch without children adds nothing.
TkwSVGContainer* TsvgNode_SWITCH::CreateEntity(TkwSVGContainer* owner) {
    if (TsvgReader* reader = Reader(); reader && HasChildNodes())
        if (TkwNodeSample* first = GetChildNode(0)) reader->ProcessNode(owner, *first);
    return nullptr;
}

std::unique_ptr<TkwNodeSample> TsvgNode_STYLE::NewInstance() const {
    return std::make_unique<TsvgNode_STYLE>();
}

// ---------------------------------------------------------------------------------------------
// clipPath

std::unique_ptr<TkwNodeSample> TsvgNode_CLIPPATH::NewInstance() const {
    return std::make_unique<TsvgNode_CLIPPATH>();
}

TkwSVGContainer* TsvgNode_CLIPPATH::CreateEntity(TkwSVGContainer* owner) {
    TsvgReader* reader = Reader();
    if (!reader) return nullptr;
    auto* group = reader->CreateNodeEntity<TkwSVGGroup>(owner);
    // Set up before anything can return or throw, so the exit for an empty id removes the group
    // too. Whatever must outlast this method has to be copied out of the group.
    RemoveOnExit remove{*reader, group};
    ApplyAttributes(*group);
    // Shapes inside build their outlines only.
    group->SetFillColor(MakeFillColor(clSvgNone));
    // Both colours are written after ApplyAttributes, so a fill or stroke stated on the clipPath
    // element itself does not win.
    group->SetStrokeColor(0);
    if (group->ID().empty()) return nullptr;
    reader->ProcessChildren(group, *this);
    TkwSvgOutlines outlines;
    // Counts points, not outlines. Polylines without points add entries to the list but nothing
    // here, so a clip path made of nothing else is not registered.
    size_t total = 0;
    const TkwDXFBlock* block = group->OwnBlock();
    for (int32_t i = 0; block && i < block->Count(); ++i) {
        const auto* shape = dynamic_cast<const TkwSVGContainer*>(block->GetEntity(i));
        if (!shape || !GivesClipOutline(shape->GetSVGType()) || !shape->OwnBlock()) continue;
        const TkwDXFBlock& built = *shape->OwnBlock();
        // One shape can give several outlines: polylines of 4 and 5 points add two entries and 9
        // to the total. The points are copied because the block goes away with the group.
        for (int32_t j = 0; j < built.Count(); ++j) {
            const auto* outline = dynamic_cast<const TkwCADBasePolyline*>(built.GetEntity(j));
            if (!outline) continue;
            const TFPointList& points = outline->PolyPoints();
            std::vector<TFPoint>& copy = outlines.emplace_back();
            copy.reserve(size_t(points.Count()));
            for (int32_t k = 0; k < points.Count(); ++k) copy.push_back(points.GetItem(k));
            total += copy.size();
        }
    }
    if (total > 0) reader->Conv().AddClipOutlines(group->ID(), std::move(outlines));
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// use

std::unique_ptr<TkwNodeSample> TsvgNode_USE::NewInstance() const {
    return std::make_unique<TsvgNode_USE>();
}

// Href is known only after ApplyAttributes, so the use is created first and removed again if it
// names nothing. A target that is the use itself, or of a class it does not accept, counts as not
// found. The use is loaded and returned even then, with a null Eref.
TkwSVGContainer* TsvgNode_USE::CreateEntity(TkwSVGContainer* owner) {
    TsvgReader* reader = Reader();
    if (!reader) return nullptr;
    auto* use = reader->CreateNodeEntity<TkwSVGUse>(owner);
    ApplyAttributes(*use);
    if (use->Href().empty()) {
        reader->RemoveEntity(use);
        return nullptr;
    }
    TkwSVGContainer* found = reader->FindEntityByID(owner, use->Href());
    use->SetEref(found && found != use && use->IsErefClass(*found) ? found : nullptr);
    reader->Conv().Loads(use);
    return use;
}

// The values go straight to the entity, so the node has no fields of its own for Assign to copy.
// References are looked up by the bare id, hence "#a" is stored as "a".
void TsvgNode_USE::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                         TkwNodeSample& attribute) {
    auto* use = dynamic_cast<TkwSVGUse*>(&entity);
    if (!use) return;
    switch (tag) {
        case idX:
            use->SetX1(ValueAsDoubleDim(attribute, 0, &entity));
            break;
        case idY:
            use->SetY1(ValueAsDoubleDim(attribute, 1, &entity));
            break;
        case idWidth:
            use->SetWidth(ValueAsDoubleDim(attribute, 0, &entity));
            break;
        case idHeight:
            use->SetHeight(ValueAsDoubleDim(attribute, 1, &entity));
            break;
        case idHref:
            use->SetHref(StripHash(attribute.ValueAsStr()));
            break;
        default:
            break;
    }
}

}  // namespace ravlin
