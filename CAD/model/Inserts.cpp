/*
 * Places a block in the drawing, with its attributes, as a single insert, a clipped one or a grid.
 * An insert refers to its block through the block record, or through a link by name or handle
 * until that is resolved; SetBlockRecord keeps the block's list of references in step. Loading
 * resolves the link, loads the block, then computes the matrix and the box. Iteration saves the
 * converter's parameters, walks the block under the combined matrix, then the attributes and the
 * attribute definitions, and restores the parameters. Attributes lie in the coordinates around the
 * insert, so the setters for point, angle and scale move them too.
 */
#include "CAD/model/Inserts.h"

#include <algorithm>
#include <atomic>

#include "CAD/base/Angles.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/GeometryRoutines.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/XmlAttributes.h"
#include "CAD/model/Xref.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFInsert, TkwDXFCustomVertex, {})
KW_DEFINE_OBJECT_CLASS(TkwCADClipInsert, TkwDXFInsert, {})
KW_DEFINE_OBJECT_CLASS(TkwCADMInsert, TkwDXFInsert, {})

// ----- the insert

TkwDXFInsert::TkwDXFInsert() : FBox(EmptyFRect()), FMatrix(IdentityMatrix()) {
    // Changes to the list reach AttribsNotify through this callback, which keeps the owner of an
    // attribute right without the callers' help.
    FAttribs.SetOnNotify([this](void* ptr, TListNotification action) {
        AttribsNotify(static_cast<TkwDXFEntity*>(ptr), action);
    });
    FAttribs.SetOwner(this);
}

// ----- XML

namespace {

// A block by name, or by handle when the name is one.
TkwXmlTaken TakeInsertBlock(TkwDXFInsert* insert, TkwData& value) {
    TkwDXFConverter* conv = insert->Converter();
    // Without a converter there is nowhere to look for the block; the value still counts as taken
    // and the current block stays.
    if (!conv) return TkwXmlTaken::Yes;
    const std::string name = value.ValueAsStr();
    // A nonzero result means the text is a handle. If no block has it, the insert is left without
    // a block; the text is not tried as a name.
    if (const uint64_t handle = HandleOfXMLValue(name)) {
        const TkwDXFEntity* blocks = conv->GetSection(csBlocks);
        const int32_t i = blocks ? blocks->IndexOfHandle(handle) : -1;
        insert->SetBlock(i >= 0 ? blocks->GetEntity(i) : nullptr);
    } else {
        insert->SetBlock(conv->BlockByName(name));
    }
    return TkwXmlTaken::Yes;
}

TkwXmlTaken TakeInsertAngle(TkwDXFInsert* insert, TkwData& value) {
    // Going through SetAngle turns the attributes already present along with the insert.
    insert->SetAngle(value.ValueAsSingle());
    return TkwXmlTaken::Yes;
}

}  // namespace

// Values are loaded through the setters, not straight into the fields, so their checks and the
// moving of attributes apply to XML as well.
std::array<TkwXmlField, 4> TkwDXFInsert::XmlFields() {
    return {
        {{kIdBlockName, XmlProperty<&TkwDXFInsert::Name, &TakeInsertBlock>(this)},
         {kIdExtrusion, XmlProperty<&TkwDXFInsert::FExtrusion, &TkwDXFInsert::SetExtrusion>(this)},
         {kIdAngle, XmlProperty<&TkwDXFInsert::FAngle, &TakeInsertAngle>(this)},
         {kIdPScale, XmlProperty<&TkwDXFInsert::FScale, &TkwDXFInsert::SetScale>(this)}}};
}

int32_t TkwDXFInsert::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFCustomVertex::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFInsert::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                       IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFCustomVertex::LoadXMLAttribute(id, node, result, isChild);
    // Own fields are tried after the base class has answered -1, its sign for an attribute it does
    // not take.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

// The counts go through setters that check their range; the spacings may be any number and are
// bound directly to the fields.
std::array<TkwXmlField, 4> TkwCADMInsert::XmlFields() {
    return {
        {{kIdColumnCount, XmlProperty<&TkwCADMInsert::NumCols, &TkwCADMInsert::SetNumCols>(this)},
         {kIdRowCount, XmlProperty<&TkwCADMInsert::NumRows, &TkwCADMInsert::SetNumRows>(this)},
         {kIdColSpacing, &FColSpacing},
         {kIdRowSpacing, &FRowSpacing}}};
}

int32_t TkwCADMInsert::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFInsert::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwCADMInsert::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                        IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFInsert::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

// ----- attributes

void TkwDXFInsert::AttribsNotify(TkwDXFEntity* attrib, TListNotification action) {
    if (!attrib) return;
    if (action == lnAdded) {
        attrib->SetOwner(this);
    } else if (attrib->Owner() == this) {
        attrib->SetOwner(nullptr);
    }
    ChildListNotify(attrib, action);
}

TkwDXFEntity* TkwDXFInsert::GetEntity(int32_t index) const {
    if (index < 0 || index >= FAttribs.Count()) return nullptr;
    return static_cast<TkwDXFEntity*>(FAttribs.Get(index));
}

void TkwDXFInsert::SetEntity(int32_t index, TkwDXFEntity* entity) {
    if (index >= 0 && index < FAttribs.Count()) FAttribs.Put(index, entity);
}

bool TkwDXFInsert::InsertEntity(int32_t index, TkwDXFEntity* entity) {
    // Other kinds of entity are refused, and an index equal to the count appends.
    if (!entity || entity->EntType() != ceAttrib) return false;
    if (index < 0 || index > FAttribs.Count()) return false;
    FAttribs.Insert(index, entity);
    return true;
}

TkwDXFEntity* TkwDXFInsert::DeleteEntity(int32_t index) {
    return DeleteListedEntity(&FAttribs, index);
}

void TkwDXFInsert::Clear(bool doFree) {
    TkwDXFCustomVertex::Clear(doFree);
    TkwDropBatch batch(doFree ? Converter() : nullptr);
    ClearEntityList(*this, &FAttribs, doFree);
}

TkwLooseObjects* TkwDXFInsert::LooseObjects(bool make) {
    return LooseObjectsIn(FLoose, make);
}

void TkwDXFInsert::ReleaseItems() {
    TkwDXFCustomVertex::ReleaseItems();
    // The attributes are freed here whatever Clear was told earlier, and the loose objects go
    // after them.
    ClearEntityList(*this, &FAttribs, true);
    FLoose.reset();
}

void TkwDXFInsert::AssignAttrib(TkwDXFEntity* dest, const TkwDXFEntity* source) {
    dest->AssignEntity(source);
}

void TkwDXFInsert::CopyAttribs(const TkwDXFInsert* source) {
    for (int32_t i = 0; i < source->Count(); ++i) {
        const TkwDXFEntity* old = source->GetEntity(i);
        // A copy is made by the source's class, so a derived attribute class is kept; a class that
        // yields no object is skipped.
        TkwOwned<> copy = MakeEntityOfClass(old->ClassType());
        if (!copy) continue;
        AssignAttrib(copy.get(), old);
        AddOwnedEntity(this, std::move(copy));
    }
    // The flag asks the next AfterLoad to load the copied attributes; an insert without attributes
    // has it cleared.
    FInternalFlags =
        HasAttribs() ? (FInternalFlags | FlagAttribsToLoad) : (FInternalFlags & ~FlagAttribsToLoad);
}

void TkwDXFInsert::LoadAttribs(TkwDXFConverter* converter) {
    for (int32_t i = 0; i < Count(); ++i) GetEntity(i)->LoadHooks(converter);
}

namespace {

// Applies a change of position to an attribute's insertion point and, when given, its second
// alignment point.
template <class F>
void MoveAttribPoints(TkwDXFEntity* entity, F&& move) {
    auto* text = dynamic_cast<TkwDXFText*>(entity);
    if (!text) return;
    text->SetPoint(move(text->Point()));
    if (text->HasPoint1()) text->SetPoint1(move(text->Point1()));
}

}  // namespace

void TkwDXFInsert::SetPoint(const TFPoint& value) {
    // The shift must be taken before the base class stores the new point. Moving from (1, 1) to
    // (4, 3) takes an attribute at (2, 2) to (5, 4).
    const TFPoint d = SubFPoint(value, Point());
    for (int32_t i = 0; i < Count(); ++i)
        MoveAttribPoints(GetEntity(i), [&](const TFPoint& p) { return AddFPoint(p, d); });
    TkwDXFCustomVertex::SetPoint(value);
}

void TkwDXFInsert::SetExtrusion(const TFPoint& value) {
    // A zero vector gives no direction for the plane, so it is replaced by the Z axis.
    const bool zero = value.X == 0 && value.Y == 0 && value.Z == 0;
    FExtrusion = zero ? TFPoint{0, 0, 1} : value;
}

TkwDXFBlock* TkwDXFInsert::Block() const {
    return ObjectAs<TkwDXFBlock>(BlockOf(FBlockRecord));
}

TkwDXFEntity* TkwDXFInsert::InsertBlock() const {
    return Block();
}

void TkwDXFInsert::SetBlock(TkwDXFEntity* value) {
    // Takes a block or its record; a value that is not a block is passed on as the record, and
    // null detaches the insert.
    if (auto* block = ObjectAs<TkwDXFBlock>(value))
        SetBlockRecord(block->BlockRecord());
    else
        SetBlockRecord(value);
}

void TkwDXFInsert::SetBlockRecord(TkwDXFEntity* value) {
    // A record set directly overrides a link still waiting, even when the record is the one
    // already held.
    FBlockLink.reset();
    if (value == FBlockRecord) return;
    // The order matters: Block() follows FBlockRecord, so the old block has to be found before the
    // field changes and the new one after. The early return above keeps an unchanged block from
    // being removed and added again.
    if (TkwDXFBlock* old = Block()) old->References()->Remove(this);
    FBlockRecord = value;
    if (TkwDXFBlock* now = Block()) now->References()->Add(this);
}

void TkwDXFInsert::SetBlockLink(TkwLinkObject link) {
    // The record is cleared first because SetBlockRecord also drops the link; storing the link
    // before that would lose it.
    SetBlockRecord(nullptr);
    FBlockLink = std::move(link);
}

std::string TkwDXFInsert::Name() const {
    // Until the link is resolved there is no block to ask, so the link supplies the name.
    if (FBlockLink) return FBlockLink->Name();
    const TkwDXFBlock* block = Block();
    return block ? block->Name() : std::string();
}

std::string TkwDXFInsert::EntName() const {
    const TkwDXFBlock* block = Block();
    const std::string base = TkwDXFCustomVertex::EntName();
    return block ? base + " " + block->Name() : base;
}

void TkwDXFInsert::SetAngle(float value) {
    double a = value;
    // An angle that cannot be reduced is ignored, leaving the insert and its attributes as they
    // were.
    if (!ReduceAngle(a, false)) return;
    const float old = FAngle;
    FAngle = static_cast<float>(a);
    // The attributes turn by the difference of the stored angles: going from 30 to 90 degrees
    // turns them by 60 about the insertion point, and adds 60 to the rotation of their text.
    const double d = double(FAngle) - double(old);
    const TFPoint o = Point();
    for (int32_t i = 0; i < Count(); ++i) {
        MoveAttribPoints(GetEntity(i), [&](const TFPoint& p) {
            return AddFPoint(RotateFPointDeg(SubFPoint(p, o), d), o);
        });
        if (auto* text = dynamic_cast<TkwDXFText*>(GetEntity(i)))
            text->SetRotation(static_cast<float>(text->Rotation() + d));
    }
}

// Attributes are scaled by the ratio of new to old scale, about the insertion point. The text
// height follows Y and its width follows X, so the width factor has to make up for the change of
// height. With X going from 2 to 3 and Y from 2 to 4, the ratios are 1.5 and 2: a height of 5
// becomes 10, and the width factor is multiplied by 1.5 * 5 / 10 = 0.75.
void TkwDXFInsert::SetScale(const TFPoint& value) {
    TFPoint k{1, 1, 1};
    // A zero in the old scale leaves the attributes as they are.
    if (FScale.X != 0 && FScale.Y != 0 && FScale.Z != 0)
        k = {value.X / FScale.X, value.Y / FScale.Y, value.Z / FScale.Z};
    const TFPoint o = Point();
    for (int32_t i = Count() - 1; i >= 0; --i) {
        auto* text = dynamic_cast<TkwDXFText*>(GetEntity(i));
        if (!text) continue;
        const double h = text->Height();
        text->SetHeight(h * k.Y);
        // The height is read back so that the width factor matches what the text really holds; the
        // test below avoids dividing by zero.
        const double newHeight = text->Height();
        text->SetScale(text->Scale() * (newHeight != 0 ? k.X * h / newHeight : k.X * h));
        MoveAttribPoints(text, [&](const TFPoint& p) {
            return TFPoint{o.X + (p.X - o.X) * k.X, o.Y + (p.Y - o.Y) * k.Y,
                           o.Z + (p.Z - o.Z) * k.Z};
        });
    }
    FScale = value;
}

TFPoint TkwDXFInsert::GetBasePoint() const {
    const TkwDXFBlock* block = Block();
    if (!block) return {};
    TFPoint base = block->Offset();
    // An external drawing is placed by its own insertion base point too.
    if (const TkwDXFXref* xref = block->Xref())
        if (const TkwConverterOwner* image = xref->CADImage())
            if (const TkwDXFConverter* nested = image->Converter())
                base = AddFPoint(base, nested->HeadVarStruct().InsBase);
    return base;
}

void TkwDXFInsert::ResetMatrix() {
    FMatrix = IdentityMatrix();
}

void TkwDXFInsert::CalcMatrix() {
    // The builder takes FMatrix as an input, so without the reset a second call would add to the
    // previous placement.
    ResetMatrix();
    const TFPoint base = GetBasePoint();
    // The base point is passed negated: it is taken off the block's coordinates so that this point
    // of the block lands on the insertion point.
    FMatrix = BuildInsertMatrix(Point(), FScale, FExtrusion, FMatrix, FAngle,
                                {-base.X, -base.Y, -base.Z});
}

void TkwDXFInsert::ResolveBlockRecordLink(TkwDXFConverter* converter) {
    if (!FBlockLink || !converter) return;
    // The link itself is tried on the block records first, then its name among the blocks.
    // SetBlockRecord drops the link whatever was found, so a later call returns at once.
    TkwDXFEntity* record = FBlockLink->GetObject(converter->GetSection(csBlockRecords));
    if (!record && !FBlockLink->Name().empty())
        record = BlockRecordOf(converter->BlockByName(FBlockLink->Name()));
    SetBlockRecord(record);
}

// Makes the block ready and tells whether there is something to place: entities in the block, or
// attributes of the insert's own.
bool TkwDXFInsert::PrepareBlock(TkwDXFConverter* converter) {
    ResolveBlockRecordLink(converter);
    TkwDXFBlock* block = Block();
    if (!block) return false;
    // A block under way further up (it inserts itself) is left to finish there.
    if (converter && !block->IsLoaded() && !block->IsLoading()) {
        // A handler set on the converter takes the place of the direct load.
        if (converter->OnLoad)
            converter->OnLoad(block);
        else
            converter->Loads(block);
    }
    return block->Count() > 0 || HasAttribs();
}

void TkwDXFInsert::LoadBlockForBox(TkwDXFConverter* converter) {
    if (converter) AfterLoad(converter);
}

void TkwDXFInsert::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFCustomVertex::AfterLoad(converter);
    FBox = EmptyFRect();
    // With nothing to place, the box stays empty.
    if (!PrepareBlock(converter)) return;
    // The box can be read only now, after PrepareBlock has loaded the block. It is still in the
    // block's coordinates, and CalcMatrix supplies the matrix that takes it to the drawing.
    FBox = Block()->Box();
    CalcMatrix();
    if (const TkwCADSpatialFilter* clip = FindInsertClip(); clip && clip->ClipEnabled())
        ApplySpatialClip(*clip, converter);
    else if (!IsBadFRect(FBox))
        TransformFRectBox(FBox, FMatrix);
    if (FInternalFlags & FlagAttribsToLoad) {
        // Cleared before loading, so the copied attributes are loaded once and not at each later
        // AfterLoad.
        FInternalFlags &= ~FlagAttribsToLoad;
        LoadAttribs(converter);
    }
    // Attribute boxes are added after the transformation because they are already in the insert's
    // surroundings; transforming them with the block's box would place them twice.
    for (int32_t i = 0; i < Count(); ++i) {
        auto* attrib = dynamic_cast<TkwDXFAttdef*>(GetEntity(i));
        if (attrib && !attrib->NotAppear() && !IsBadFRect(attrib->Box())) {
            const TFRect b = attrib->Box();
            ExpandFRect(FBox, {b.Left, b.Top, b.Z1});
            ExpandFRect(FBox, {b.Right, b.Bottom, b.Z2});
        }
    }
    if (!Layer() && converter) SetLayer(converter->LayerByName("0"));
}

TkwCADSpatialFilter* TkwDXFInsert::FindInsertClip() const {
    return FindSpatialClipInsert(Dictionary());
}

// Replaces the box with that of the clip boundary, carried from the filter's coordinates into
// those of the placed insert. FBox must hold the untransformed box of the block on entry, and
// FMatrix must be up to date.
void TkwDXFInsert::ApplySpatialClip(const TkwCADSpatialFilter& filter, TkwDXFConverter* converter) {
    const TFPointList& list = *filter.Bounds();
    std::vector<TFPoint> bounds;
    for (int32_t i = 0; i < list.Count(); ++i) bounds.push_back(list.GetFPoint(i));
    if (bounds.empty()) return;  // no boundary: the block's box stands
    // Two points are the corners of a rectangle.
    if (bounds.size() == 2) {
        const TFPoint p0 = bounds[0], p1 = bounds[1];
        // The corners (0, 0) and (4, 3) become (0, 0), (4, 0), (4, 3) and (0, 3). All four are
        // needed, since a rotation would make two opposite corners give too small a box.
        bounds = {p0, {p1.X, p0.Y, 0}, {p1.X, p1.Y, 0}, {p0.X, p1.Y, 0}};
    }
    const TFMatrix mc = GetTransposedMatrix(filter.Clip());
    const TFMatrix mi = FMatMul(filter.InvBlkTransform(), FMatrix);
    // Kept aside because FBox is rebuilt from the boundary, while the test at the end still needs
    // the block's own extent.
    const TFRect blockBox = FBox;
    FBox = EmptyFRect();
    for (const TFPoint& q : bounds)
        ExpandFRect(FBox,
                    AddFPoint(TransformVector(TransformFPoint(q, mi), mc), filter.Clipbdorg()));
    const bool frameShown =
        filter.DisplayBounds() && converter && converter->HeadVarStruct().XClipFrame != 0;
    // A visible frame is drawn even around nothing, so the whole boundary counts. Without it, a
    // block lying wholly outside the boundary shows nothing and the box becomes empty.
    if (frameShown) return;
    const TFRect placed = GetTransformedFRect(blockBox, FMatrix);
    if (!IntersectF2DRect({placed.Left, placed.Top, placed.Right, placed.Bottom},
                          {FBox.Left, FBox.Top, FBox.Right, FBox.Bottom}))
        FBox = EmptyFRect();
}

void TkwDXFInsert::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFCustomVertex::ResolveReferences(converter);
    ResolveBlockRecordLink(converter);
}

TkwDXFEntity* TkwDXFInsert::DropReference(TkwObject* object) {
    if (object && object == Block()) SetBlockRecord(nullptr);
    return TkwDXFCustomVertex::DropReference(object);
}

void TkwDXFInsert::BeforeFree() {
    TkwDXFCustomVertex::BeforeFree();
    // Takes the insert out of the block's reference list, which would otherwise keep a pointer to
    // a freed object.
    SetBlockRecord(nullptr);
    FOwnerInsert = nullptr;
}

void TkwDXFInsert::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFCustomVertex::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFInsert*>(source);
    // Assigning an insert to itself must stop here: Clear would free the very attributes about to
    // be copied.
    if (!s || s == this) return;
    Clear(true);
    CopyAttribs(s);
    SetBlockRecord(s->FBlockRecord);
    // The link is copied after SetBlockRecord, which drops it. The angle and scale are set as
    // fields, not through their setters, because the copied attributes already stand in their
    // final places and would be moved a second time.
    FBlockLink = s->FBlockLink;
    FAngle = s->FAngle;
    FExtrusion = s->FExtrusion;
    FMatrix = s->FMatrix;
    FOwnerInsert = s->FOwnerInsert;
    FScale = s->FScale;
}

TkwDXFInsert* TkwDXFInsert::OwnerInsert() const {
    // During a walk with a slot of its own, the owner comes from that walk's stack instead of the
    // shared field. The search runs from the end, so when an insert is being visited at several
    // depths the innermost visit answers.
    if (const TkwThreadWalk* walk = ThreadWalkSlot())
        for (auto i = walk->OwnerInserts.rbegin(); i != walk->OwnerInserts.rend(); ++i)
            if (i->first == this) return i->second;
    return FOwnerInsert;
}

int32_t TkwDXFInsert::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                      const TkwCADEntityProc& finishProc) {
    return IterateOnce(converter, proc, finishProc);
}

// Visits the insert and what it holds. The callback's answer decides: 0 skips everything,
// finishProc included; 1 opens the block; other values leave the block closed but still visit the
// attributes. With AutoInsert on and a block present, the callback is not asked about the insert
// itself and the block is opened.
int32_t TkwDXFInsert::IterateOnce(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                  const TkwCADEntityProc& finishProc) {
    TkwDXFBlock* block = Block();
    int32_t mode = 1;
    if (!(converter && converter->AutoInsert && block)) {
        mode = proc ? proc(this) : 0;
        if (mode == 0) return 0;
    }
    if (TkwCADIterate* params = converter ? converter->Params() : nullptr) {
        // The destructor puts the parameters, the transform and the owner back on leaving the
        // scope, also when a callback throws. Without it the entities after this insert would be
        // drawn with its matrix.
        struct Restore {
            TkwDXFConverter* conv;
            TkwCADIterate* params;
            TkwCADIterate saved;
            TFMatrix transform;
            TkwDXFInsert* insert;
            TkwDXFInsert* ownerInsert;
            ~Restore() {
                *params = saved;
                conv->SetTransform3D(transform);
                // A walk with its own slot never wrote this field, so it must not write it here
                // either: another thread may be using the same insert.
                if (!ThreadWalkSlot()) insert->FOwnerInsert = ownerInsert;
            }
        } restore{converter, params, *params, converter->Transform3D(), this, FOwnerInsert};
        converter->SetTransform3D(FMatMul(FMatrix, restore.transform));
        // The insert in the saved parameters is the one being expanded around this one, or null at
        // the top level.
        TkwDXFInsert* owner = dynamic_cast<TkwDXFInsert*>(restore.saved.Insert);
        TkwThreadWalk* walk = ThreadWalkSlot();
        struct PopOwner {
            TkwThreadWalk* walk;
            ~PopOwner() {
                if (walk) walk->OwnerInserts.pop_back();
            }
        } popOwner{walk};
        if (walk)
            walk->OwnerInserts.emplace_back(this, owner);
        else
            FOwnerInsert = owner;
        // The stack is kept even when the caller gave none, so a self-insert is always seen.
        TkwList ownStack;
        TkwCADIterate inner{};
        inner.BlockStack = restore.saved.BlockStack ? restore.saved.BlockStack : &ownStack;
        std::vector<TkwDXFAttdef*> attdefs;
        if (mode == 1 && block) attdefs = ExpandBlock(converter, inner, proc, finishProc);
        // Attributes start again from the outer parameters, so the insert's matrix in params is
        // not applied to them. The context is then set so that they still name this insert.
        if (HasAttribs()) {
            *params = restore.saved;
            SetIterateContext(*params, restore.saved);
            IterateAttribs(converter, attdefs, proc, finishProc);
        }
        // Definitions come last, so those whose attribute was just drawn stay hidden.
        *params = inner;
        for (TkwDXFAttdef* attdef : attdefs) attdef->IterateFiltered(converter, proc, finishProc);
    }
    if (finishProc) finishProc(this);
    return mode;
}

// Marks the parameters as belonging to this insert. The visit number grows with each call, so two
// passes over the same insert, such as two cells of a grid, can be told apart. Numbers start at 1,
// and the block and the attributes of one pass get different ones. Relaxed order is enough, as
// uniqueness is what counts.
void TkwDXFInsert::SetIterateContext(TkwCADIterate& params, const TkwCADIterate& outer) const {
    static std::atomic<uint64_t> visits{0};
    params.Insert = const_cast<TkwDXFInsert*>(this);
    params.InsertVisit = visits.fetch_add(1, std::memory_order_relaxed) + 1;
    params.Color = outer.Color;
    params.XScale = 0;
    params.YScale = 0;
    // A BYBLOCK line type draws with the pattern of the inserts around it.
    const TkwDXFEntity* lineType = LineType();
    params.LType = (!lineType || lineType->Name() != "BYBLOCK") ? Lines() : outer.LType;
}

// Prepares the inner parameters and walks the block with them. The caller's inner is filled by
// reference because IterateOnce uses it again for the definitions returned here, which are
// gathered during the walk and visited later.
std::vector<TkwDXFAttdef*> TkwDXFInsert::ExpandBlock(TkwDXFConverter* converter,
                                                     TkwCADIterate& inner,
                                                     const TkwCADEntityProc& proc,
                                                     const TkwCADEntityProc& finishProc) {
    TkwCADIterate* params = converter->Params();
    // A copy is needed: params is overwritten below, while the matrices and colour are still taken
    // from its old values.
    const TkwCADIterate outer = *params;
    inner.DrawMatrix = outer.DrawMatrix;
    inner.Matrix = FMatMul(FMatrix, outer.Matrix);
    inner.Additional = MatrixHasDistortion(inner.Matrix, false) ? 1 : 0;
    inner.ConvertMatrixCurrentInsertToWCS = FMatMul(FMatrix, outer.ConvertMatrixCurrentInsertToWCS);
    SetIterateContext(inner, outer);
    *params = inner;
    std::vector<TkwDXFAttdef*> attdefs;
    Block()->IterateEntities(converter, *params, proc, finishProc, &attdefs);
    return attdefs;
}

void TkwDXFInsert::IterateAttribs(TkwDXFConverter* converter,
                                  const std::vector<TkwDXFAttdef*>& attdefs,
                                  const TkwCADEntityProc& proc,
                                  const TkwCADEntityProc& finishProc) {
    for (int32_t i = 0; i < Count(); ++i) {
        auto* attrib = dynamic_cast<TkwDXFAttdef*>(GetEntity(i));
        if (!attrib) continue;
        auto match = std::find_if(attdefs.begin(), attdefs.end(),
                                  [&](const TkwDXFAttdef* d) { return d->Tag() == attrib->Tag(); });
        // The first definition with the same tag counts. A match shows the attribute even if it is
        // marked as not appearing, and marks a definition that is not constant as replaced;
        // without a match the attribute's own mark decides.
        if (match != attdefs.end()) {
            if (!(*match)->Constant()) (*match)->SetHasChanging(true);
            attrib->IterateFiltered(converter, proc, finishProc);
        } else if (!attrib->NotAppear()) {
            attrib->IterateFiltered(converter, proc, finishProc);
        }
    }
}

// ----- the clipped insert

TFRect TkwCADClipInsert::Box() const {
    // Intersects the two boxes; Top is the larger Y, hence min for it and max for Bottom. An X
    // range of 0 to 10 clipped to 4 to 20 gives 4 to 10. Ranges that do not meet come out
    // reversed: 0 to 3 with 5 to 8 gives Left 5 and Right 3.
    TFRect r = TkwDXFInsert::Box();
    r.Left = std::max(r.Left, FClipBox.Left);
    r.Right = std::min(r.Right, FClipBox.Right);
    r.Top = std::min(r.Top, FClipBox.Top);
    r.Bottom = std::max(r.Bottom, FClipBox.Bottom);
    return r;
}

void TkwCADClipInsert::SetPoint(const TFPoint& value) {
    // The clip box moves with the insert, by a shift that must be worked out before the base class
    // changes the point.
    const TFPoint old = Point();
    OffsetBox(FClipBox, value.X - old.X, value.Y - old.Y, value.Z - old.Z);
    TkwDXFInsert::SetPoint(value);
}

void TkwCADClipInsert::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFInsert::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwCADClipInsert*>(source); s && s != this)
        FClipBox = s->FClipBox;
}

// ----- the multiple insert

void TkwCADMInsert::SetNumCols(int32_t value) {
    // A count outside the range of the 16-bit field is ignored and the previous one stays, so the
    // value cannot wrap.
    if (value >= 1 && value <= 65535) FNumCols = static_cast<uint16_t>(value);
}

void TkwCADMInsert::SetNumRows(int32_t value) {
    if (value >= 1 && value <= 65535) FNumRows = static_cast<uint16_t>(value);
}

TFRect TkwCADMInsert::Box() const {
    TFRect r = TkwDXFInsert::Box();
    if (IsBadFRect(r)) return r;
    // The offset of the last cell: 3 columns spaced 10 apart put it 20 away, so a box from 0 to 4
    // grows to 0 to 24. A negative spacing extends the box the other way.
    const double ox = (FNumCols - 1) * FColSpacing, oy = (FNumRows - 1) * FRowSpacing;
    // The second corner must start from the original box. In the example the first call already
    // moves Right to 20, and adding 20 to that would give 40 instead of 24.
    const TFRect base = r;
    ExpandFRect(r, {base.Left + ox, base.Top + oy, base.Z1});
    ExpandFRect(r, {base.Right + ox, base.Bottom + oy, base.Z2});
    return r;
}

// Draws the grid by moving this one insert from cell to cell, attributes included, and iterating
// it each time. Until it returns, the insert's point and matrix are those of the current cell.
int32_t TkwCADMInsert::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                       const TkwCADEntityProc& finishProc) {
    const TFPoint p0 = Point();
    struct Restore {
        TkwCADMInsert* insert;
        TFPoint point;
        ~Restore() {
            // SetPoint brings the attributes back as well, and the matrix has to be computed again
            // because SetPoint does not do it. This also runs when the cell limit ends the loop
            // early.
            insert->SetPoint(point);
            insert->CalcMatrix();
        }
    } restore{this, p0};
    // The spacing is in the insert's own plane before its rotation: the grid does not turn.
    int64_t drawn = 0;
    int32_t result = 0;
    for (int32_t r = 0; r < FNumRows; ++r)
        for (int32_t c = 0; c < FNumCols; ++c) {
            // Two counts of 65535 would make over four billion cells, so drawing stops at the
            // limit; the 64-bit counter holds any such product.
            if (drawn++ >= MaxCellsDrawn) return result;
            // Positions are counted from the saved first point, not from the previous cell, so the
            // insertion points gather no rounding error.
            SetPoint({p0.X + c * FColSpacing, p0.Y + r * FRowSpacing, p0.Z});
            CalcMatrix();
            // An answer of 0 for one cell does not stop the others; the caller receives the answer
            // for the last cell visited.
            result = IterateOnce(converter, proc, finishProc);
        }
    return result;
}

void TkwCADMInsert::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFInsert::AssignEntity(source);
    auto* s = dynamic_cast<const TkwCADMInsert*>(source);
    if (!s || s == this) return;
    // These checks always pass for counts taken from another grid, and a source that is a plain
    // insert leaves the grid's own settings unchanged.
    SetNumCols(s->FNumCols);
    SetNumRows(s->FNumRows);
    SetColSpacing(s->FColSpacing);
    SetRowSpacing(s->FRowSpacing);
}

}  // namespace ravlin
