/*
 * Keeps a name index in step with the children of a group, so that they can be found by name.
 * Children enter and leave the index through ChildListNotify, and ResolveReferences rebuilds it
 * when its count no longer matches theirs. The index exists until ReleaseItems drops it, so
 * clearing and look-ups by name belong before that point.
 */
#include "CAD/model/Table.h"

#include "CAD/base/Constants.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Converter.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFTable, TkwDXFGroup, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFDictionary, TkwDXFTable, {})

TkwDXFTable::TkwDXFTable() : FNamedItem(this), FNameIndex(std::in_place) {}

std::array<TkwXmlField, 1> TkwDXFTable::XmlFields() {
    return {{{kIdName, XmlProperty<&TkwDXFTable::Name, &TkwDXFTable::SetName>(this)}}};
}

int32_t TkwDXFTable::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFGroup::SaveToXMLNode(node, mode);
    if (!node) return 0;
    // The name, which says which table it is, is written in help too.
    SaveXmlFields(node, TkwXMLModes(mode).Exclude(xmCallHelp), XmlFields());
    // Has to follow the inherited save, so that a layer attribute written there goes too.
    node->RemoveAttributeByName(XMLIdItems[kIdLayer].Name, true);
    return 0;
}

int32_t TkwDXFTable::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                      IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFGroup::LoadXMLAttribute(id, node, result, isChild);
    // -1 means the group did not know the attribute; any other result is final.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

int32_t TkwDXFTable::AddToNameIndex(TkwDXFEntity* entity) {
    if (!entity || !FNameIndex) return -1;
    FNameIndex->Add(entity->Name(), entity);
    return FNameIndex->Count() - 1;
}

int32_t TkwDXFTable::RemoveFromNameIndex(TkwDXFEntity* entity) {
    // A table being cleared emptied its index first: its children need not copy their names.
    if (!entity || !FNameIndex || FNameIndex->Count() == 0) return -1;
    // The entry is sought under the entity's present name, so a rename has to remove it before the
    // name changes and add it afterwards.
    return FNameIndex->Remove(entity->Name(), entity) ? FNameIndex->Count() : -1;
}

void TkwDXFTable::SetOwner(TkwDXFEntity* owner) {
    FNamedItem.SetOwner(owner);
    // The converter follows the owner; a table without an owner is attached to none.
    AttachConverter(owner ? owner->Converter() : nullptr);
}

void TkwDXFTable::BeforeFree() {
    TkwDXFGroup::BeforeFree();
    FNameIndex->Clear();
}

void TkwDXFTable::ReleaseItems() {
    TkwDXFGroup::ReleaseItems();
    FNameIndex.reset();
}

void TkwDXFTable::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFGroup::ResolveReferences(converter);
    // Only the counts are compared: 5 children against 4 entries cause a rebuild, equal counts are
    // taken as in step.
    if (FNameIndex->Count() == Count()) return;
    FNameIndex->Clear();
    for (int32_t i = 0, n = Count(); i < n; ++i)
        if (TkwDXFEntity* e = GetEntity(i)) AddToNameIndex(e);
}

void TkwDXFTable::ChildListNotify(TkwDXFEntity* entity, TListNotification action) {
    if (!entity) return;
    if (action == lnAdded) {
        TkwDXFGroup::ChildListNotify(entity, action);
        AddToNameIndex(entity);
    } else {
        // The reverse of adding: the name is read before the inherited handling touches the
        // entity.
        RemoveFromNameIndex(entity);
        TkwDXFGroup::ChildListNotify(entity, action);
    }
}

void TkwDXFTable::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFGroup::AssignEntity(source);
    if (auto* t = dynamic_cast<const TkwDXFTable*>(source); t && t != this) SetName(t->Name());
}

void TkwDXFTable::Clear(bool doFree) {
    FNameIndex->Clear();
    TkwDXFGroup::Clear(doFree);
}

TkwDXFEntity* TkwDXFTable::FindEntByName(std::string_view name) const {
    return FNameIndex->Find(name);
}

std::string TkwDXFTable::EntName() const {
    const std::string& name = FNamedItem.Name();
    // An unnamed table answers with the group's name for it.
    return name.empty() ? TkwDXFGroup::EntName() : name;
}

}  // namespace ravlin
