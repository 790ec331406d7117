/*
 * Gives the root element of the drawing model its default behaviour and holds the routines that
 * create, list, search and free elements. Listing and owning are kept apart: a list only names
 * children, while a database (the converter) or the owner's loose store frees them, so the helpers
 * that add or free a child first find out which of the two is in charge. Elements reach their
 * database by climbing the owner chain, and data kept per handle, such as dictionaries and
 * extended items, lives there instead of in the element. Loading XML matches each child element
 * against the present children by handle, then by name, and only then makes a new one. Saving and
 * loading share the field table built by XmlFields.
 */
#include "CAD/model/Entity.h"

#include "CAD/model/EntityClassRegistry.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/Colors.h"
#include "CAD/base/Constants.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/TextCompare.h"
#include "CAD/base/TextUtils.h"
#include "CAD/base/Tolerance.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/ChildList.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Layer.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/LineType.h"
#include "CAD/model/LooseObjects.h"
#include "CAD/model/ReferenceHolders.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

namespace {

// Null means that the library's shared pattern is used. The pointer is only borrowed and nothing
// here frees it, so an installed pattern must outlive its use.
TkwLines* gDefaultLines = nullptr;

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

TkwData* AttributeValue(TkwNodeSample* node) {
    return node ? node->GetValueData() : nullptr;
}

// A missing node, attribute or value gives an empty string, so a caller cannot tell an absent
// attribute from an empty one.
std::string AttributeText(TkwNodeSample* node, std::string_view name) {
    TkwNodeSample* a = node ? node->GetAttributeByName(name) : nullptr;
    TkwData* d = AttributeValue(a);
    return d ? d->ValueAsStr() : std::string();
}

TkwNode* ResultNodeOf(IkwResultNode* result) {
    return result ? result->GetResultNode() : nullptr;
}

// Looks at the direct entries first, then goes down into each child, then into the block when e is
// an insert. The set is shared by the whole recursion and holds blocks only; children are not
// recorded in it.
TkwDXFEntity* FindByHandleIn(const TkwDXFEntity* e, uint64_t handle, bool children, bool inserts,
                             std::unordered_set<const TkwDXFEntity*>& visited) {
    int32_t i = e->IndexOfHandle(handle);
    if (i >= 0) return e->GetEntity(i);
    if (children) {
        for (int32_t k = 0, n = e->Count(); k < n; ++k) {
            const TkwDXFEntity* child = e->GetEntity(k);
            if (!child) continue;
            if (TkwDXFEntity* r = FindByHandleIn(child, handle, true, inserts, visited)) return r;
        }
    }
    // Does not depend on the children flag: with children off, an insert's block still has its
    // direct entries searched.
    if (inserts && e->IsInsert()) {
        const TkwDXFEntity* block = e->InsertBlock();
        // The insert into the set fails for a block already searched, so ten inserts of one block
        // cost one search and a block reached again from inside itself ends the descent.
        if (block && visited.insert(block).second)
            return FindByHandleIn(block, handle, children, inserts, visited);
    }
    return nullptr;
}

const char* const kHyperLinkApp = "PE_URL";

}  // namespace

// Goes through Free instead of a plain delete, so that an owning pointer going out of scope runs
// the teardown or hands the object to its database.
void TkwEntityFree::operator()(TkwDXFEntity* entity) const noexcept {
    if (entity) entity->Free();
}

TkwOwned<> MakeEntityOfClass(const TkwObjectClass& cls) {
    return CreateObjectAs<TkwDXFEntity, TkwEntityFree>(cls);
}

// The entry is read before it is taken out, since afterwards the index names its successor or
// nothing.
TkwDXFEntity* DeleteListedEntity(TList* list, int32_t index) {
    if (!list || index < 0 || index >= list->Count()) return nullptr;
    auto* entity = static_cast<TkwDXFEntity*>(list->Get(index));
    list->Delete(index);
    return entity;
}

// Without doFree the list is just emptied and no entry is examined, so freeing them stays with
// whoever owns them.
void ClearEntityList(TkwDXFEntity& owner, TList* list, bool doFree) {
    if (!list) return;
    if (!doFree) return list->Clear();
    // One at a time from the end, each entry out of the list before it is judged. An entry of
    // a database is dropped by it, which keeps it until the batch ends; one the owner's loose
    // store frees goes at once, so one listed twice goes at its last place, since taking it
    // out of the list reads it.
    TkwLooseObjects* loose = owner.LooseObjects(false);
    // How often an entry still stands in the list, counted from 0 to i when the first loose-store
    // entry turns up. With [A, B, A] all in the loose store, A counts 2: index 2 lowers it to 1
    // and A lives on, B is freed at index 1, and A at index 0.
    std::unordered_map<const TkwDXFEntity*, int32_t> places;
    bool placesCounted = false;
    // The next index is capped at the list's present end, so if freeing an entry takes others out
    // of the list as well, i cannot point past the last one.
    for (int32_t i = list->Count() - 1; i >= 0; i = std::min(i - 1, list->Count() - 1)) {
        auto* e = static_cast<TkwDXFEntity*>(list->Get(i));
        const bool mine = loose && loose->Holds(e);
        // Worked out before the entry leaves the list. The loose store is asked first, so an entry
        // it holds is never also treated as one of the database's.
        const bool stored = !mine && e && (e->StoreOwner() || e->Converter());
        if (mine && !placesCounted) {
            for (int32_t k = 0; k <= i; ++k) ++places[static_cast<TkwDXFEntity*>(list->Get(k))];
            placesCounted = true;
        }
        list->Delete(i);
        // Any other entry is its owner's to free.
        if (!mine && !stored) continue;
        if (mine && --places[e] > 0) continue;
        // One a holder still counts stays with its owner until that goes.
        const TkwOwneredItem* counted = e->GetOwneredItem();
        if (counted && counted->RefCount() != 0) continue;
        if (mine)
            loose->Free(e);
        else
            e->Free();
    }
}

// The loose store's Free answers whether it held the child; only if it did not is the child's own
// database tried. The child must be out of the owner's lists by now, or they would go on naming a
// freed object.
void FreeChild(TkwDXFEntity& owner, TkwDXFEntity* child) {
    if (!child) return;
    if (TkwLooseObjects* loose = owner.LooseObjects(false); loose && loose->Free(child)) return;
    if (child->StoreOwner() || child->Converter()) child->Free();
}

// Takes ownership in every case: the object ends up in a store, or is freed before -1 is returned.
// After a -1 the caller must not use any pointer it kept to the object.
int32_t AddOwnedEntity(TkwDXFEntity* owner, TkwOwned<> object) {
    if (!owner || !object) return -1;
    // Kept because the moves below empty the owning pointer, while the list still needs the
    // address.
    TkwDXFEntity* raw = object.get();
    if (TkwDXFConverter* conv = ChildStoreOf(*owner)) {
        // An owner a reader only keeps is attached when it is placed; its children with it.
        if (owner->Converter())
            conv->Adopt(std::move(object));
        else
            conv->Keep(std::move(object));
        // The store already holds the object here, so a refusal by the list has to be undone
        // through DropObject.
        const int32_t index = owner->AddEntity(raw);
        if (index < 0) conv->DropObject(raw);
        return index;
    }
    // A tree without a database: the owner's loose store keeps what its lists name.
    TkwLooseObjects* loose = owner->LooseObjects(true);
    if (!loose) return -1;
    // The order is the reverse of the database case: the object is listed first and handed to the
    // loose store only once accepted. If it is refused, the owning pointer still has it and frees
    // it on return.
    const int32_t index = owner->AddEntity(raw);
    if (index >= 0) loose->Take(std::move(object));
    return index;
}

TkwLines* DefaultContinuousLines() {
    return gDefaultLines ? gDefaultLines : &SharedContinuousLines();
}

// Takes effect at the next call of DefaultContinuousLines, which reads the pointer anew each time.
void SetDefaultContinuousLines(TkwLines* lines) {
    gDefaultLines = lines;
}

// A single static value, so the returned reference stays valid and may be kept. SetColor builds
// the same index, 256, for its by-layer value.
const TkwColorCAD& ByLayerColorCAD() {
    static const TkwColorCAD color{acIndexColor, 256, {}};
    return color;
}

// A null entity gives false, because the cast of a null pointer is null.
bool IsLineTypeEntity(const TkwDXFEntity* entity) {
    return dynamic_cast<const TkwDXFLineType*>(entity) != nullptr;
}

KW_DEFINE_OBJECT_CLASS(TkwDXFEntity, TkwListObject, {})

TkwDXFEntity::~TkwDXFEntity() {
    if (FStoreOwner) FStoreOwner->Forget(this);
}

// Decides by who holds the object: one already dropped is left alone while it has a store, a
// stored or attached one goes through its database, and only a free-standing one is torn down and
// deleted here.
void TkwDXFEntity::Free() noexcept {
    // Dropped: torn down already; its database frees it at the sweep, or at a purge while
    // holders count it.
    if (FStoreDropped) {
        // Without a store no sweep will come for the object, so it is deleted at once; the
        // teardown is not run a second time.
        if (!FStoreOwner) std::unique_ptr<TkwDXFEntity> freed(this);
        return;
    }
    // Attached objects belong to their database, which detaches them before they go.
    if (FStoreOwner) return FStoreOwner->DropObject(this);
    if (TkwDXFConverter* conv = Converter()) return conv->DropObject(this);
    // These virtual calls have to come before the delete: once the destructor of this class runs,
    // they would no longer reach the overrides of the descendant.
    Clear(true);
    BeforeFree();
    ReleaseItems();
    std::unique_ptr<TkwDXFEntity> freed(this);
}

// ---------------------------------------------------------------------------------------------
// XML

void TkwDXFEntity::Reload() {
    // The hooks run after the base reload and only with a database, since registering a handle
    // needs one.
    TkwListObject::Reload();
    if (TkwDXFConverter* conv = Converter()) LoadHooks(conv);
}

namespace {

// A line weight in millimetres, or one of the negative kinds.
TkwXmlTaken TakeEntityLineWeight(TkwDXFEntity* e, TkwData& value) {
    const double v = value.ValueAsDouble();
    if (v < 0) {
        if (v != fLineWeightByLayer && v != fLineWeightByBlock && v != fLineWeightDefault)
            return TkwXmlTaken::Refused;
        e->SetLineWeight(v);
    } else {
        e->SetLineWeight(MMToLineWeightCode(v) / 100.0);
    }
    return TkwXmlTaken::Yes;
}

// Needs an entity that has a line type. XmlFields sees to that by marking the field present only
// when LineType() is not null.
std::string EntityLineTypeName(const TkwDXFEntity* e) {
    return e->LineType()->Name();
}

// The name is resolved by the entity's database, so the entity must be attached before its
// attributes are read. Without a database the value is dropped but still reported as taken.
TkwXmlTaken TakeEntityLineType(TkwDXFEntity* e, TkwData& value) {
    if (TkwDXFConverter* conv = e->Converter())
        e->SetLineType(conv->LineTypeFromXMLValue(value.ValueAsStr()));
    return TkwXmlTaken::Yes;
}

// Records the handle text from the XML as another name for this entity in its database; the
// entity's own handle is not changed.
TkwXmlTaken TakeEntityHandleAlias(TkwDXFEntity* e, TkwData& value) {
    if (TkwDXFConverter* conv = e->Converter()) conv->SaveHandleAlias(value.ValueAsStr(), e);
    return TkwXmlTaken::Yes;
}

}  // namespace

// One table serves both directions: each field pairs a getter for saving with a setter for
// loading. The conditions are worked out from the entity's state at the time of the call, so build
// the table afresh for each use. A new field also needs the array size raised, here and in the
// declaration.
std::array<TkwXmlField, 5> TkwDXFEntity::XmlFields() {
    // Read once for the two conditions below; the null test comes before the name is asked for.
    // The comparison ignores ASCII case, so "ByLayer" counts as the default as well.
    const TkwDXFEntity* lineType = LineType();
    return {{XmlUnlessDefault({kIdLineWeight,
                               XmlProperty<&TkwDXFEntity::LineWeight, &TakeEntityLineWeight>(this)},
                              LineWeight() == fLineWeightByLayer),
             XmlIfPresent(
                 {kIdHandle, XmlProperty<&TkwDXFEntity::Handle, &TkwDXFEntity::SetHandle>(this)},
                 Handle() != 0),
             XmlUnlessDefault(
                 {kIdFlags, XmlProperty<&TkwDXFEntity::Flags, &TkwDXFEntity::SetFlags>(this)},
                 Flags() == 0),
             XmlIfPresent(
                 XmlUnlessDefault(
                     {kIdLineType, XmlProperty<&EntityLineTypeName, &TakeEntityLineType>(this)},
                     lineType && UpperCaseAscii(lineType->Name()) == "BYLAYER"),
                 lineType != nullptr),
             {kIdHandleSave, XmlProperty<nullptr, &TakeEntityHandleAlias>(this)}}};
}

int32_t TkwDXFEntity::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwListObject::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

// The base class has the first say. Its -1 means that it did not know the attribute, and only then
// are the fields of this class tried.
int32_t TkwDXFEntity::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                       IkwResultNode* result, bool isChild) {
    const int32_t r = TkwListObject::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

// Each child element updates an existing child or creates one, and the result node, when there is
// one, gets an "Updated" or "Created" entry with the handle. A child that fails is skipped and the
// loop goes on with the next.
int32_t TkwDXFEntity::LoadXMLChildren(TkwNodeSample* node, IkwResultNode* result) {
    if (!node || node->ChildNodesCount() == 0) return TkwListObject::LoadXMLChildren(node, result);
    TkwNode* resultNode = ResultNodeOf(result);
    for (int32_t i = 0, n = node->ChildNodesCount(); i < n; ++i) {
        TkwNodeSample* child = node->GetChildNode(i);
        if (!child) continue;
        TkwDXFEntity* target = nullptr;
        uint64_t handle = 0;
        if (TkwData* h = AttributeValue(child->GetAttributeByName(XMLIdItems[kIdHandle].Name)))
            handle = h->ValueAsHandle();
        // Only direct children are searched, neither grandchildren nor inserted blocks. Handle 0
        // is kept out, because it would match any child that has no handle.
        if (handle != 0) target = FindEntByHandle(handle, false, false);
        // A handle from another drawing finds nothing here; a named entry is then still found
        // by its name, so reading never makes a second layer "0" or a second model space.
        if (!target) {
            std::string name = AttributeText(child, XMLIdItems[kIdName].Name);
            if (!name.empty()) target = FindEntByName(name);
        }
        if (target) {
            // Attached before reading, since values such as the line type name are resolved
            // through the database.
            target->AttachConverter(Converter());
            target->FromXML(child, result);
            if (resultNode) {
                TkwNode* updated = resultNode->AddChildNV("Updated", {});
                updated->AddAttribNV(XMLIdItems[kIdHandle].Name, {})
                    ->ValueData()
                    ->SetValueAsHandle(target->Handle());
                if (child->HasPosition())
                    updated->AddAttribNV("Position", {})
                        ->ValueData()
                        ->SetValueAsPoint({child->Position().X, child->Position().Y});
            }
            continue;
        }
        TkwXMLNodeId id = ResolveXMLName(child->Name());
        TkwOwned<> created;
        // The model's own maker first: a block, say, comes with its block record.
        if (id.Class) created = CreateRegisteredEntity(id.Class->ClassName, 0, nullptr, nullptr);
        // Falls back on the plain class when the registry has no maker for it. An element name
        // that resolves to no class leaves created empty and is reported below.
        if (!created && id.Class) created = MakeEntityOfClass(*id.Class);
        if (!created) {
            AddXMLError(this, resultNode, 1, 0, child);
            continue;
        }
        TkwDXFConverter* conv = Converter();
        created->AttachConverter(conv);
        // Set before the element is read, so the current layer is only a starting value that the
        // element's own content can replace.
        if (conv) created->SetLayer(conv->LayerByName(conv->CurrentLayerName()));
        // The raw pointer is taken before ownership moves away. If AddOwnedEntity answers a
        // negative index, the object is already gone and e must not be touched.
        TkwDXFEntity* e = created.get();
        if (AddOwnedEntity(this, std::move(created)) < 0) continue;
        // A result of 1 withdraws the new child: it is taken out of the list first and only then
        // freed, and no "Created" entry is written for it.
        if (e->FromXML(child, result) == 1) {
            // An owner that cannot give a child up keeps it: freed, it would still be listed.
            if (RemoveEntity(e)) FreeChild(*this, e);
            continue;
        }
        if (resultNode)
            resultNode->AddChildNV("Created", {})
                ->AddAttribNV(XMLIdItems[kIdHandle].Name, {})
                ->ValueData()
                ->SetValueAsHandle(e->Handle());
    }
    return 0;
}

TkwNode* TkwDXFEntity::ToXML(TkwNode* parent, TkwXMLModes mode) {
    TkwNode* node = TkwListObject::ToXML(parent, mode);
    if (node) SubEntitiesToXML(node, mode);
    return node;
}

// Writes the children in list order, inside a wrapping element unless xmNoSubEntitiesNode is set,
// in which case they go straight under the node. Each child's ToXML comes back here for its own
// children.
void TkwDXFEntity::SubEntitiesToXML(TkwNode* node, TkwXMLModes mode) {
    if (!node || !mode.Contains(xmAddSubEntities) || Count() == 0) return;
    TkwNode* target = node;
    if (!mode.Contains(xmNoSubEntitiesNode))
        target = node->AddChildNV(XMLIdItems[kIdSubEntities].Name, {});
    TkwXMLModes childMode = mode;
    // Taking the flag out of the children's mode stops the recursion one level down: the direct
    // children are written, their children are not.
    if (mode.Contains(xmOnlyChildNodes)) childMode.Exclude(xmAddSubEntities);
    for (int32_t i = 0, n = Count(); i < n; ++i)
        if (TkwDXFEntity* child = GetEntity(i)) child->ToXML(target, childMode);
}

// ---------------------------------------------------------------------------------------------
// Defaults of the contract

int32_t TkwDXFEntity::ExtractEEDType(const TkwCADExtendedData* data, std::string& name,
                                     int32_t maxDataIndex, int32_t& entTypeNum) const {
    // The outputs are reset first, so with null data the caller finds an empty name and type -1
    // instead of old values.
    name.clear();
    entTypeNum = -1;
    return data ? data->ExtractEEDType(name, maxDataIndex, entTypeNum) : -1;
}

int32_t TkwDXFEntity::AddToNameIndex(TkwDXFEntity*) {
    return -1;
}
int32_t TkwDXFEntity::AddToNameIndexAlt() {
    return -1;
}
bool TkwDXFEntity::WriteExtDataHeader(TkwCADExtendedData&, std::string_view) {
    return false;
}
int32_t TkwDXFEntity::RemoveFromNameIndex(TkwDXFEntity*) {
    return -1;
}
int32_t TkwDXFEntity::RemoveFromNameIndexAlt() {
    return -1;
}
void TkwDXFEntity::WriteExtDataFooter(TkwCADExtendedData&) {}

TFRect TkwDXFEntity::Box() const {
    return EmptyFRect();
}
TkwColorCAD TkwDXFEntity::ColorCAD() const {
    return ByLayerColorCAD();
}
void TkwDXFEntity::SetColorCAD(const TkwColorCAD&) {}

// Each element asks its owner until one answers from its own override or the chain ends in null.
// The owner chain must therefore not loop.
TkwDXFConverter* TkwDXFEntity::Converter() const {
    const TkwDXFEntity* owner = Owner();
    return owner ? owner->Converter() : nullptr;
}

// Handle 0 is no key, so an entity without a handle gets null and the database is not even looked
// up.
TkwObject* TkwDXFEntity::GetEEDItem(uint64_t key) const {
    uint64_t handle = Handle();
    TkwDXFConverter* conv = handle ? Converter() : nullptr;
    return conv ? conv->GetEEDItem(handle, key) : nullptr;
}

int32_t TkwDXFEntity::SetEEDItem(TkwObject* object, uint64_t key) {
    TkwDXFConverter* conv = Converter();
    return conv ? conv->SetEEDItem(Handle(), key, object) : 0;
}

TkwDXFEntity* TkwDXFEntity::GetEntity(int32_t) const {
    return nullptr;
}
void TkwDXFEntity::SetEntity(int32_t, TkwDXFEntity*) {}

TFPoint TkwDXFEntity::Extrusion() const {
    return {0, 0, 1};
}
void TkwDXFEntity::SetExtrusion(const TFPoint&) {}
std::string TkwDXFEntity::Description() const {
    return {};
}
void TkwDXFEntity::SetDescription(std::string_view) {}

// The link is kept by the database under this entity's handle, so it can be found only while the
// entity has both.
TkwDXFEntity* TkwDXFEntity::Dictionary() const {
    uint64_t handle = Handle();
    TkwDXFConverter* conv = handle ? Converter() : nullptr;
    return conv ? conv->GetDictionary(handle) : nullptr;
}

void TkwDXFEntity::SetDictionary(TkwDXFEntity* value) {
    TkwDXFConverter* conv = Converter();
    // An entity not yet in a database borrows that of the dictionary it is given. With a null
    // value and no database there is nothing to clear and the call does nothing.
    if (!conv && value) conv = value->Converter();
    if (conv) conv->SetDictionary(Handle(), value);
}

void TkwDXFEntity::SetInternalFlags(uint8_t) {}
void TkwDXFEntity::SetHandle(uint64_t) {}
std::string TkwDXFEntity::GetHyperLinkValue() const {
    return {};
}
void TkwDXFEntity::SetHyperLinkValue(std::string_view) {}
TkwLines* TkwDXFEntity::Lines() const {
    return DefaultContinuousLines();
}
void TkwDXFEntity::SetLayer(TkwDXFEntity*) {}
void TkwDXFEntity::SetEndCapStyle(int32_t) {}
void TkwDXFEntity::SetJoinStyle(int32_t) {}
void TkwDXFEntity::SetLineType(TkwDXFEntity*) {}
void TkwDXFEntity::SetLineTypeScale(double) {}
void TkwDXFEntity::SetLineWeight(double) {}
void TkwDXFEntity::SetAuxFlag(bool) {}
void TkwDXFEntity::SetName(std::string_view) {}
void TkwDXFEntity::SetOwner(TkwDXFEntity*) {}
void TkwDXFEntity::SetPaperSpace(int32_t) {}
void TkwDXFEntity::SetFlags(int32_t) {}
void TkwDXFEntity::SetVisible(bool) {}
void TkwDXFEntity::SetVisibility(bool) {}

// Frozen is judged from the layer's flags, while being switched off is left to the layer's own
// Visible. Only after both does the entity's own flag count.
bool TkwDXFEntity::Visible() const {
    // A layer is asked whether it shows. An object of another kind standing as a layer (a
    // damaged file's) would ask its own layer in turn, and such objects can name each other:
    // only the first step is taken.
    static thread_local bool askingLayer = false;
    const TkwDXFEntity* layer = askingLayer ? nullptr : Layer();
    if (layer) {
        if ((layer->Flags() & TkwDXFLayer::FlagFrozen) != 0) return false;
        askingLayer = true;
        // With the marker set, a layer using this same method skips its own Layer() and answers
        // with its Visibility(). The marker is kept per thread, so drawing on one thread does not
        // change the answers on another.
        const bool shows = layer->Visible();
        askingLayer = false;
        if (!shows) return false;
    }
    return Visibility();
}

// ---------------------------------------------------------------------------------------------
// Load hooks, iteration, teardown

void TkwDXFEntity::RegisterInConverter(TkwDXFConverter* converter) {
    if (converter) converter->RegisterHandle(this);
}
void TkwDXFEntity::AttachConverter(TkwDXFConverter*) {}
void TkwDXFEntity::AfterLoad(TkwDXFConverter*) {}
void TkwDXFEntity::ResolveReferences(TkwDXFConverter*) {}

// The order matters to overrides: by the time AfterLoad runs, the handle is registered and the
// database attached.
void TkwDXFEntity::LoadHooks(TkwDXFConverter* converter) {
    RegisterInConverter(converter);
    AttachConverter(converter);
    AfterLoad(converter);
}

// Answers 0 both for an entity outside the box and for an empty callback; otherwise the callback's
// own result is passed on.
int32_t TkwDXFEntity::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                      const TkwCADEntityProc&) {
    if (!IsInIterateBox(converter)) return 0;
    return proc ? proc(this) : 0;
}

// Cuts only while importing with a viewport cut in force; in all other cases the entity counts as
// inside. Once a cut applies, a bad box on either side counts as outside.
bool TkwDXFEntity::IsInIterateBox(TkwDXFConverter* converter) const {
    if (!converter || converter->ImportMode() != imImport) return true;
    TFRect cut;
    TFMatrix m;
    if (!converter->GetViewportCut(cut, m)) return true;
    TFRect box = Box();
    if (IsBadFRect(box) || IsBadFRect(cut)) return false;
    TFPoint a = TransformFPoint({box.Left, box.Top, box.Z1}, m);
    TFPoint b = TransformFPoint({box.Right, box.Bottom, box.Z2}, m);
    // The corners are sorted again because the matrix may swap them. With X mirrored, a box from 0
    // to 10 maps to 0 and -10, and min and max give Left -10 and Right 0. Top is the larger Y
    // here, so Y is taken the other way round.
    TFRect mapped{std::min(a.X, b.X), std::max(a.Y, b.Y), std::min(a.Z, b.Z),
                  std::max(a.X, b.X), std::min(a.Y, b.Y), std::max(a.Z, b.Z)};
    // Only the relation -1 counts as outside; an entity that is partly in the cut is still
    // visited.
    return GetFRectsRelation(mapped, cut) != -1;
}

// Undoes what ties the entity to its database: extended items, generated handle, generated group
// and dictionary, then line type and layer.
void TkwDXFEntity::BeforeFree() {
    // Found once: letting go of the dictionary needs the same database and handle.
    TkwDXFConverter* conv = Converter();
    const uint64_t handle = conv ? Handle() : 0;
    if (conv) {
        if (handle != 0) conv->DropEEDItems(handle);
        conv->ForgetGeneratedHandle(this);
    }
    FreeGeneratedGroup();
    if (conv) conv->SetDictionary(handle, nullptr);
    SetLineType(nullptr);
    SetLayer(nullptr);
    // Comes last, so that the steps above still run with the database attached.
    AttachConverter(nullptr);
}

// Passes a change in the child list on to the database; an element outside a database reports
// nothing.
void TkwDXFEntity::ChildListNotify(TkwDXFEntity* entity, TListNotification action) {
    if (TkwDXFConverter* conv = Converter()) conv->ChildListChanged(entity, action);
}

TkwDXFEntity* TkwDXFEntity::DropReference(TkwObject*) {
    return this;
}

// ---------------------------------------------------------------------------------------------
// Children

void TkwDXFEntity::AssignEntity(const TkwDXFEntity* source) {
    if (!source) return;
    SetHyperLinkValue(source->GetHyperLinkValue());
    SetLineWeight(source->LineWeight());
    SetLineTypeScale(source->LineTypeScale());
}

void TkwDXFEntity::Clear(bool) {}

// The count before the insertion is the index the new entry gets at the end. A refusal by
// InsertEntity, which is the default, gives -1.
int32_t TkwDXFEntity::AddEntity(TkwDXFEntity* entity) {
    int32_t n = Count();
    return InsertEntity(n, entity) ? n : -1;
}

TkwDXFEntity* TkwDXFEntity::DeleteEntity(int32_t) {
    return nullptr;
}

// Both entries are read before either is written; otherwise the second write would put back the
// entry just stored. Equal indexes change nothing.
void TkwDXFEntity::ExchangeEntity(int32_t index1, int32_t index2) {
    TkwDXFEntity* a = GetEntity(index1);
    TkwDXFEntity* b = GetEntity(index2);
    SetEntity(index1, b);
    SetEntity(index2, a);
}

int32_t TkwDXFEntity::IndexOfEntity(const TkwDXFEntity* entity) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (GetEntity(i) == entity) return i;
    return -1;
}

// Searches from the end, so of several children with the same name the last one is found. Empty
// entries are skipped.
int32_t TkwDXFEntity::IndexOfName(std::string_view name) const {
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TkwDXFEntity* e = GetEntity(i);
        if (e && IsEqualText(e->Name(), name)) return i;
    }
    return -1;
}

bool TkwDXFEntity::InsertEntity(int32_t, TkwDXFEntity*) {
    return false;
}

TkwDXFEntity* TkwDXFEntity::FindEntByName(std::string_view name) const {
    int32_t i = IndexOfName(name);
    return i >= 0 ? GetEntity(i) : nullptr;
}

std::string TkwDXFEntity::EntName() const {
    // The six-letter prefixes are tested before the short one, which they also begin with: taking
    // only "Tkw" off TkwDXFLine would leave DXFLINE instead of LINE.
    std::string_view cls = ClassType().ClassName;
    if (StartsWith(cls, "TkwDXF") || StartsWith(cls, "TkwCAD"))
        cls.remove_prefix(6);
    else if (StartsWith(cls, "Tkw"))
        cls.remove_prefix(3);
    return UpperCaseAscii(cls);
}

// Answers only for the hyperlink application, in any ASCII case; for another name the data stays
// untouched and the result is false.
bool TkwDXFEntity::GetExtData(TkwCADExtendedData& data, std::string_view appID) {
    if (UpperCaseAscii(appID) == kHyperLinkApp) return GetExtDataHyperLink(data);
    return false;
}

// The callback must not be empty, since calling an empty std::function throws; GetBoxPoints checks
// this before it comes here.
void EmitBoxCorners(const TFRect& box, const TFPointProc& proc, bool full) {
    proc({box.Left, box.Top, box.Z1});
    proc({box.Right, box.Bottom, box.Z2});
    if (!full) return;
    proc({box.Right, box.Top, box.Z1});
    proc({box.Left, box.Bottom, box.Z1});
    proc({box.Right, box.Bottom, box.Z1});
    proc({box.Left, box.Top, box.Z2});
    proc({box.Right, box.Top, box.Z2});
    proc({box.Left, box.Bottom, box.Z2});
}

bool TkwDXFEntity::GetBoxPoints(const TFPointProc& proc, bool full) const {
    TFRect b = Box();
    if (IsBadFRect(b) || !proc) return false;
    EmitBoxCorners(b, proc, full);
    return false;
}

void TkwDXFEntity::SetExtData(const TkwCADExtendedData&) {}
void TkwDXFEntity::SetLWeight(int32_t) {}

// ---------------------------------------------------------------------------------------------
// Non-virtual services

void TkwDXFEntity::Clone(const TkwDXFEntity* source) {
    AssignEntity(source);
    if (source) SetHandle(source->Handle());
}

// Asking for 0 finds the last child without a handle, so callers looking for a real entity should
// rule out 0 first.
int32_t TkwDXFEntity::IndexOfHandle(uint64_t handle) const {
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TkwDXFEntity* e = GetEntity(i);
        if (e && e->Handle() == handle) return i;
    }
    return -1;
}

TkwDXFEntity* TkwDXFEntity::FindEntByHandle(uint64_t handle, bool iterateChildren,
                                            bool iterateInsert) const {
    std::unordered_set<const TkwDXFEntity*> visited;
    return FindByHandleIn(this, handle, iterateChildren, iterateInsert, visited);
}

TkwLooseObjects* TkwDXFEntity::LooseObjects(bool) {
    return nullptr;
}

// IndexOfEntity finds the highest place first. For A in [A, B, A] the loop deletes index 2, then
// index 0, then finds nothing and answers true with [B] left.
bool TkwDXFEntity::RemoveEntity(const TkwDXFEntity* entity) {
    bool removed = false;
    // Bounded by the count, so a container that refuses to delete cannot loop for ever.
    for (int32_t guard = Count(); guard > 0; --guard) {
        int32_t i = IndexOfEntity(entity);
        if (i < 0) break;
        int32_t before = Count();
        DeleteEntity(i);
        // An unchanged count means that the container kept the entry, so a further try would meet
        // the same one.
        if (Count() == before) break;
        removed = true;
    }
    return removed;
}

uint32_t TkwDXFEntity::Color() const {
    return ColorCADToRGB(ColorCAD());
}

// Three reserved values stand for index colours 7, 256 and 0 and must be caught before the
// conversion, which would take them for ordinary colour values.
void TkwDXFEntity::SetColor(uint32_t value) {
    switch (value) {
        case 0x1FFFFFFF:
            SetColorCAD({acIndexColor, 7, {}});
            return;
        case 0x2FFFFFFF:
            SetColorCAD({acIndexColor, 256, {}});
            return;
        case 0x3FFFFFFF:
            SetColorCAD({acIndexColor, 0, {}});
            return;
        default:
            SetColorCAD(ColorToColorCAD(value));
    }
}

// An entity that is not a line type clears the line type instead of being stored under a false
// kind; null does the same.
void TkwDXFEntity::SetLType(TkwDXFEntity* value) {
    SetLineType(IsLineTypeEntity(value) ? value : nullptr);
}

// Splits the link at the first "#" and writes the part after it first, an order
// SetExtDataHyperLink relies on. For "a.dwg#View1" the 1000 strings are "View1" and then "a.dwg";
// a later "#" stays in the second part of the link. An empty link adds nothing and gives false.
bool TkwDXFEntity::GetExtDataHyperLink(TkwCADExtendedData& data) {
    std::string link = HyperLink();
    if (link.empty()) return false;
    size_t hash = link.find('#');
    // Without "#" the second part stays empty, so the text reads back as it was.
    std::string before = hash == std::string::npos ? link : link.substr(0, hash);
    std::string after = hash == std::string::npos ? std::string() : link.substr(hash + 1);
    data.AddString(1001, kHyperLinkApp);
    data.AddString(1000, after);
    data.AddString(1002, "{");
    data.AddString(1000, before);
    // Opens a second level inside the first, so two closing braces have to follow the integer.
    data.AddString(1002, "{");
    data.AddInt(1071, 1);
    data.AddString(1002, "}");
    data.AddString(1002, "}");
    return true;
}

// Data whose first item is not the 1001 name of the hyperlink application is ignored, and the
// present link stays as it is.
void TkwDXFEntity::SetExtDataHyperLink(const TkwCADExtendedData& data) {
    const TkwExtData& app = data.Item(0);
    if (app.EType != edtString || app.ECode != 1001 || UpperCaseAscii(app.Bytes) != kHyperLinkApp)
        return;
    std::string parts[2];
    int found = 0;
    // Takes the first two 1000 strings and passes over the braces and the integer between and
    // after them, so it does not depend on how those are nested.
    for (int32_t i = 1, n = data.DataCount(); i < n && found < 2; ++i) {
        const TkwExtData& d = data.Item(i);
        if (d.EType == edtString && d.ECode == 1000) parts[found++] = d.Bytes;
    }
    if (found == 0) return;
    // A single string is read as the part after "#", so "View1" alone gives "#View1". With two, an
    // empty first string means a link without "#", and otherwise "View1" and "a.dwg" join to
    // "a.dwg#View1".
    if (found == 1)
        SetHyperLink("#" + parts[0]);
    else if (parts[0].empty())
        SetHyperLink(parts[1]);
    else
        SetHyperLink(parts[1] + "#" + parts[0]);
}

}  // namespace ravlin
