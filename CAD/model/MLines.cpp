/*
 * Stores multiline styles and vertices and turns a multiline into plain entities inside a block of
 * its own. A style lists elements with offset, colour and line type; a vertex carries one list of
 * distances for each element that reaches it. After references are resolved, AfterLoad empties the
 * block, adds the fill and then the polylines of the elements, and lets the insert part load with
 * the finished block. Entries and vertices are named by their lists, while ownership lies with a
 * loose store or the database.
 */
#include "CAD/model/MLines.h"

#include <algorithm>
#include <utility>

#include "CAD/base/VectorMath.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/PolyPolygons.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Vertices.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwMLineEntry, TkwDXFEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwMLineStyle, TkwDXFCustomColor, {})
KW_DEFINE_OBJECT_CLASS(TkwMVertex, TkwDXFEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwCADMLine, TkwDXFInsert, {})

namespace {
constexpr uint8_t kIdMLineJustify = 76;
}  // namespace

// ----- style elements

void TkwMLineEntry::SetLineType(TkwDXFEntity* value) {
    // An entity that is not a line type clears the reference.
    FLineTypeItem.SetItem(IsLineTypeEntity(value) ? value : nullptr);
}

void TkwMLineEntry::BeforeFree() {
    TkwDXFEntity::BeforeFree();
    FLineTypeItem.Release();
}

void TkwMLineEntry::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFEntity::ResolveReferences(converter);
    // A link is left by a reader that knew only a name or handle; without a converter there is no
    // line type table to search and it stays unresolved.
    if (TkwLinkObject* link = FLineTypeItem.Link(); link && converter)
        FLineTypeItem.SetItem(link->GetObject(converter->GetSection(csLTypes)));
}

void TkwMLineEntry::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFEntity::AssignEntity(source);
    auto* s = dynamic_cast<const TkwMLineEntry*>(source);
    if (!s || s == this) return;
    FColor = s->FColor;
    FLineTypeItem.SetItem(s->LineType());
    FOffset = s->FOffset;
}

// ----- style

TkwMLineEntry* TkwMLineStyle::GetEntry(int32_t index) const {
    return FEntries.Get(index);
}

TkwMLineEntry* TkwMLineStyle::NewEntry(double offset, const TkwColorCAD& color,
                                       TkwDXFEntity* lineType) {
    TkwOwned<TkwMLineEntry> entry = MakeEntity<TkwMLineEntry>();
    // Taken now, because entry is empty once it has been moved into the store.
    TkwMLineEntry* raw = entry.get();
    raw->SetOffset(offset);
    raw->SetColorCAD(color);
    raw->SetLineType(lineType);
    // A style a reader keeps has no owner yet: its elements join the same store all the same,
    // so that they go with the line types they hold when the drawing goes.
    return AddOwnedEntity(this, std::move(entry)) >= 0 ? raw : nullptr;
}

int32_t TkwMLineStyle::AddEntity(TkwDXFEntity* entity) {
    const int32_t n = Count();
    return InsertEntity(n, entity) ? n : -1;
}

// Takes only style elements. Another kind of entity is refused before the list changes, and no
// notification goes out.
bool TkwMLineStyle::InsertEntity(int32_t index, TkwDXFEntity* entity) {
    auto* entry = dynamic_cast<TkwMLineEntry*>(entity);
    if (!entry || !FEntries.Insert(*this, index, entry)) return false;
    ChildListNotify(entry, lnAdded);
    return true;
}

// Takes the element out of the list without freeing it and hands it to the caller.
TkwDXFEntity* TkwMLineStyle::DeleteEntity(int32_t index) {
    TkwMLineEntry* entry = FEntries.Extract(*this, index);
    if (entry) ChildListNotify(entry, lnExtracted);
    return entry;
}

int32_t TkwMLineStyle::IndexOfEntity(const TkwDXFEntity* entity) const {
    return FEntries.IndexOf(entity);
}

void TkwMLineStyle::AttachConverter(TkwDXFConverter* converter) {
    TkwDXFCustomColor::AttachConverter(converter);
    FEntries.Follow(converter);
}

void TkwMLineStyle::Clear(bool doFree) {
    TkwDXFCustomColor::Clear(doFree);
    FEntries.Clear(*this, doFree);
}

TkwLooseObjects* TkwMLineStyle::LooseObjects(bool make) {
    return LooseObjectsIn(FLoose, make);
}

void TkwMLineStyle::ReleaseItems() {
    TkwDXFCustomColor::ReleaseItems();
    FEntries.Clear(*this, true);
    // Goes after the list is emptied, since the store may own the elements the list names.
    FLoose.reset();
}

void TkwMLineStyle::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFCustomColor::ResolveReferences(converter);
    // The elements hold line type links of their own, so the style passes the call on to them.
    for (TkwMLineEntry* entry : FEntries) entry->ResolveReferences(converter);
}

void TkwMLineStyle::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFCustomColor::AssignEntity(source);
    auto* s = dynamic_cast<const TkwMLineStyle*>(source);
    // Assigning a style to itself must stop here: Clear would empty the very list that is copied
    // next.
    if (!s || s == this) return;
    FFlags = s->FFlags;
    Clear(true);
    // Makes new elements instead of listing the source's, so each style has its own; the line
    // types are shared.
    for (const TkwMLineEntry* entry : s->FEntries)
        NewEntry(entry->Offset(), entry->ColorCAD(), entry->LineType());
}

// ----- vertices

void TkwMVertex::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFEntity::AssignEntity(source);
    auto* s = dynamic_cast<const TkwMVertex*>(source);
    if (!s || s == this) return;
    FPoint = s->FPoint;
    FDirection = s->FDirection;
    FMiter = s->FMiter;
    FParams = s->FParams;
}

// Goes to the list opened last; a value that comes before the first NewList is dropped.
void TkwMVertex::Add(float value) {
    if (!FParams.empty()) FParams.back().push_back(value);
}

// Opens the list of the next element once the one before is filled up. The last list has no
// successor, so whoever fills the vertex must call Complete after it.
void TkwMVertex::NewList() {
    Complete();
    FParams.emplace_back();
}

void TkwMVertex::Complete() {
    // BuildElement reads value 0 as the distance along the miter and the rest as distances along
    // the direction. A list of just 2.5 becomes 2.5 and 0, and so still gives one point.
    if (!FParams.empty() && FParams.back().size() < 2) FParams.back().resize(2, 0.0f);
}

int32_t TkwMVertex::GetPCount(int32_t index) const {
    return index >= 0 && index < ParamsCount() ? int32_t(FParams[size_t(index)].size()) : 0;
}

// A list or index out of range reads as 0, so callers need not check first.
float TkwMVertex::GetParam(int32_t list, int32_t index) const {
    if (index < 0 || index >= GetPCount(list)) return 0;
    return FParams[size_t(list)][size_t(index)];
}

// ----- the multiline

TkwCADMLine::TkwCADMLine() {
    SetLineTypeScale(1.0);
}

TkwCADMLine::~TkwCADMLine() = default;

std::array<TkwXmlField, 1> TkwCADMLine::XmlFields() {
    return {{{kIdMLineJustify, &FJustify}}};
}

int32_t TkwCADMLine::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFInsert::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwCADMLine::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                      IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFInsert::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

TkwMVertex* TkwCADMLine::GetItem(int32_t index) const {
    return FItems.Get(index);
}

// Null both without a style and when the reference names an entity of another class.
TkwMLineStyle* TkwCADMLine::Style() const {
    return dynamic_cast<TkwMLineStyle*>(FStyleItem.Item());
}

void TkwCADMLine::SetEntity(int32_t index, TkwDXFEntity* entity) {
    // Naming a vertex in a second slot, or none, would free it twice or never.
    FItems.Exchange(index, FItems.IndexOf(entity));
}

void TkwCADMLine::ExchangeEntity(int32_t index1, int32_t index2) {
    FItems.Exchange(index1, index2);
}

int32_t TkwCADMLine::AddEntity(TkwDXFEntity* entity) {
    const int32_t n = ItemsCount();
    return InsertEntity(n, entity) ? n : -1;
}

bool TkwCADMLine::InsertEntity(int32_t index, TkwDXFEntity* entity) {
    auto* vertex = dynamic_cast<TkwMVertex*>(entity);
    if (!vertex || !FItems.Insert(*this, index, vertex)) return false;
    ChildListNotify(vertex, lnAdded);
    return true;
}

TkwDXFEntity* TkwCADMLine::DeleteEntity(int32_t index) {
    TkwMVertex* vertex = FItems.Extract(*this, index);
    if (vertex) ChildListNotify(vertex, lnExtracted);
    return vertex;
}

int32_t TkwCADMLine::IndexOfEntity(const TkwDXFEntity* entity) const {
    return FItems.IndexOf(entity);
}

void TkwCADMLine::Clear(bool doFree) {
    TkwDXFInsert::Clear(doFree);
    FItems.Clear(*this, doFree);
}

// Copies the vertices themselves, so that the two multilines can be changed and freed apart.
// AssignEntity below copies none of its own accord.
void TkwCADMLine::CopyAttribs(const TkwDXFInsert* source) {
    auto* s = dynamic_cast<const TkwCADMLine*>(source);
    if (!s) return;
    for (const TkwMVertex* vertex : s->FItems) {
        TkwOwned<TkwMVertex> copy = MakeEntity<TkwMVertex>();
        copy->AssignEntity(vertex);
        AddOwnedEntity(this, std::move(copy));
    }
}

void TkwCADMLine::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFInsert::AssignEntity(source);
    auto* s = dynamic_cast<const TkwCADMLine*>(source);
    if (!s || s == this) return;
    // The insert part took the source's block; ours is built again on load.
    SetBlock(FOwnBlock.Get());
    // The style is shared with the source, not copied.
    FStyleItem.SetItem(s->FStyleItem.Item());
    FFlags = s->FFlags;
    FJustify = s->FJustify;
    FScaleFactor = s->FScaleFactor;
    FStartPoint = s->FStartPoint;
}

void TkwCADMLine::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFInsert::ResolveReferences(converter);
    if (TkwLinkObject* link = FStyleItem.Link(); link && converter)
        FStyleItem.SetItem(link->GetObject(converter->GetSection(csMLineStyles)));
}

void TkwCADMLine::AttachConverter(TkwDXFConverter* converter) {
    TkwDXFInsert::AttachConverter(converter);
    FItems.Follow(converter);
    // The block joins the database with its multiline.
    FOwnBlock.Attach(*this, converter);
}

TkwDXFBlock* TkwCADMLine::EnsureBlock(TkwDXFConverter* converter) {
    return EnsureOwnBlock(*this, FOwnBlock, converter, TkwDXFBlock::FlagAnonymous);
}

void TkwCADMLine::BeforeFree() {
    TkwDXFInsert::BeforeFree();
    FStyleItem.Release();
}

void TkwCADMLine::ReleaseItems() {
    // The vertices leave their list before the insert's loose store, which may own them, goes.
    FItems.Clear(*this, true);
    TkwDXFInsert::ReleaseItems();
    // The block goes last, after the insert part has let go of its items.
    FOwnBlock.Drop(*this);
}

TkwDXFEntity* TkwCADMLine::DropReference(TkwObject* object) {
    FOwnBlock.Forget(object);
    return TkwDXFInsert::DropReference(object);
}

// Needs the style resolved, so ResolveReferences has to come first. Without a style nothing is
// built and the insert part is not loaded either.
void TkwCADMLine::AfterLoad(TkwDXFConverter* converter) {
    const TkwMLineStyle* style = Style();
    if (!style) return;
    if (!LineType() && converter)
        SetLineType(converter->FindOrAddTableEntry("BYBLOCK", csLTypes, true));
    // The elements take their own colours; what is by block in them comes from here.
    SetColorCAD({acIndexColor, 0, {}});
    TkwDXFBlock* block = EnsureBlock(converter);
    if (!block) return;
    // Loading may happen again: the block is marked unloaded and emptied so that new content
    // replaces the old instead of doubling it.
    block->SetIsLoaded(false);
    block->Clear(true);
    // The fill goes first, under the lines.
    if (style->Filled()) BuildFill(converter, block, *style);
    // Elements beyond every vertex's lists reach no vertex.
    int32_t lists = 0;
    for (const TkwMVertex* vertex : FItems) lists = std::max(lists, vertex->ParamsCount());
    // A style of 3 elements whose vertices have at most 2 lists builds elements 0 and 1.
    for (int32_t e = 0; e < std::min(style->Count(), lists); ++e)
        BuildElement(converter, block, e, *style->GetEntry(e));
    // The block is loaded once its content is complete, and before the insert part, which shows
    // it.
    block->LoadHooks(converter);
    TkwDXFInsert::AfterLoad(converter);
}

// Walks the vertices once for one element and joins its points into polylines, cut where the
// distances leave a gap. A list of 1, 0, 3, 5 puts the base 1 along the miter and points at 0, 3
// and 5 along the direction: the polyline ends at 3, and a new one runs from 5 to the next vertex.
void TkwCADMLine::BuildElement(TkwDXFConverter* converter, TkwDXFBlock* block, int32_t element,
                               const TkwMLineEntry& entry) {
    // The polyline being filled, null between two pieces; start and finish alone change it.
    TkwDXFPolyline* current = nullptr;
    const auto start = [&] {
        TkwOwned<TkwDXFPolyline> made = MakeEntity<TkwDXFPolyline>();
        TkwDXFPolyline* poly = made.get();
        poly->SetPolyline3D(true);
        // Colour and line type come from the style element; layer, extrusion, scale and weight
        // come from the multiline.
        poly->SetColorCAD(entry.ColorCAD());
        poly->SetLineType(entry.LineType());
        poly->SetLayer(Layer());
        poly->SetExtrusion(Extrusion());
        poly->SetLineTypeScale(LineTypeScale());
        poly->SetLineWeight(LineWeight());
        poly->SetClosed((FFlags & FlagClosed) != 0);
        poly->SetIsPLinegen(true);
        // Null when the block does not take the polyline; the next point then tries to start
        // another.
        current = AddOwnedEntity(block, std::move(made)) >= 0 ? poly : nullptr;
    };
    const auto finish = [&] {
        // Loaded only now, when all its vertices are in place.
        if (current && converter) converter->Loads(current);
        current = nullptr;
    };
    // A piece's polyline is made with its first point: an element no vertex reaches makes none.
    for (const TkwMVertex* vertex : FItems) {
        // A vertex with fewer lists than the style has elements gives nothing for the others.
        if (element >= vertex->ParamsCount()) continue;
        // Number of distances after the miter value. An empty list gives -1 and the loop does not
        // run.
        const int32_t n = vertex->GetPCount(element) - 1;
        const TFPoint base = AddFPoint(
            vertex->Point(), MultiplyFPoint(vertex->Miter(), vertex->GetParam(element, 0)));
        for (int32_t k = 1; k <= n; ++k) {
            if (!current) start();
            if (current) {
                TkwOwned<TkwDXFVertex> v = MakeEntity<TkwDXFVertex>();
                v->SetPoint(AddFPoint(
                    base, MultiplyFPoint(vertex->Direction(), vertex->GetParam(element, k))));
                AddOwnedEntity(current, std::move(v));
            }
            // Comes before the cut below, so that with two distances the piece stays open and runs
            // on to the next vertex.
            if (k == n) break;
            // The pieces are the pairs (1, 2), (3, 4) ...; the last one runs on to the next
            // vertex.
            if (k % 2 == 0) finish();
        }
    }
    finish();
}

// Builds one closed band over all vertices between the outermost and innermost elements. The
// outline is flat: the Z of the vertices is not used.
void TkwCADMLine::BuildFill(TkwDXFConverter* converter, TkwDXFBlock* block,
                            const TkwMLineStyle& style) {
    TkwOwned<TkwCADPolyPolygon> made = MakeEntity<TkwCADPolyPolygon>();
    TkwCADPolyPolygon* polygon = made.get();
    polygon->SetColorCAD(style.ColorCAD());
    polygon->SetLayer(Layer());
    auto outline = std::make_unique<TF2DPointList>();
    // The outer edge forward, then the inner edge back.
    int32_t used = 0;
    for (const TkwMVertex* vertex : FItems) {
        // A vertex without lists has no offsets to give an edge.
        if (vertex->ParamsCount() == 0) continue;
        // Searched over all lists, since the order of the elements is not relied on: miter values
        // 0, 0.5 and -0.5 give a high of 0.5 and a low of -0.5.
        float high = vertex->GetParam(0, 0), low = high;
        for (int32_t e = 1; e < vertex->ParamsCount(); ++e) {
            high = std::max(high, vertex->GetParam(e, 0));
            low = std::min(low, vertex->GetParam(e, 0));
        }
        const TFPoint outer = AddFPoint(vertex->Point(), MultiplyFPoint(vertex->Miter(), high));
        const TFPoint inner = AddFPoint(vertex->Point(), MultiplyFPoint(vertex->Miter(), low));
        // The variable used counts the outer points so far, and new pairs go in at the middle.
        // Vertices A and B give first A outer, A inner, then A outer, B outer, B inner, A inner,
        // which runs around the band without crossing itself.
        outline->Insert(used, TF2DPoint{outer.X, outer.Y});
        outline->Insert(used + 1, TF2DPoint{inner.X, inner.Y});
        ++used;
    }
    polygon->Boundaries().push_back(std::move(outline));
    // The polygon is touched again only if the block took it, since the pointer does not own it.
    if (AddOwnedEntity(block, std::move(made)) >= 0 && converter) converter->Loads(polygon);
}

void RegisterMLineClasses() {
    RegisterModelClass<TkwMLineStyle>();
    RegisterModelClass<TkwCADMLine>();
}

}  // namespace ravlin
