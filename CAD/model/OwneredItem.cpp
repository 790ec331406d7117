/*
 * Adds a name to the entity base's XML, copy and teardown steps. Saving, loading, copying and
 * freeing run the base step first and then deal with the name or the owner. Saving and loading
 * share the one list from XmlFields.
 */
#include "CAD/model/OwneredItem.h"

#include "CAD/base/Constants.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFOwneredItem, TkwDXFEntity, {})

std::array<TkwXmlField, 1> TkwDXFOwneredItem::XmlFields() {
    return {{{kIdName, XmlProperty<&TkwDXFOwneredItem::Name, &TkwDXFOwneredItem::SetName>(this)}}};
}

int32_t TkwDXFOwneredItem::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFEntity::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFOwneredItem::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                            IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFEntity::LoadXMLAttribute(id, node, result, isChild);
    // Only -1 from the base lets this class's fields try the attribute; any other result is final.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void TkwDXFOwneredItem::BeforeFree() {
    TkwDXFEntity::BeforeFree();
    SetOwner(nullptr);
}

void TkwDXFOwneredItem::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFEntity::AssignEntity(source);
    // Only the name is copied at this level; the handle and the owner are left alone.
    if (auto* s = dynamic_cast<const TkwDXFOwneredItem*>(source); s && s != this)
        SetName(s->Name());
}

std::string TkwDXFOwneredItem::EntName() const {
    std::string name = Name();
    return name.empty() ? TkwDXFEntity::EntName() : name;
}

}  // namespace ravlin
