#include "CAD/model/OwneredItem.h"

#include "CAD/base/Constants.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFOwneredItem, TkwDXFEntity, {})

int32_t TkwDXFOwneredItem::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFEntity::SaveToXMLNode(node, mode);
    if (!node) return 0;
    TkwNodeAttrib* a = node->AddAttribNV(XMLIdItems[6].Name, {});
    if (!mode.Contains(xmCallHelp)) a->ValueData()->SetValueAsStr(Name());
    return 0;
}

int32_t TkwDXFOwneredItem::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                            IkwResultNode* result, bool isChild) {
    int32_t r = TkwDXFEntity::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1 || id.Id != 6) return r;
    TkwData* value = node ? node->GetValueData() : nullptr;
    if (!value) return -1;
    SetName(value->ValueAsStr());
    return 0;
}

void TkwDXFOwneredItem::BeforeFree() {
    TkwDXFEntity::BeforeFree();
    SetOwner(nullptr);
}

void TkwDXFOwneredItem::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFEntity::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwDXFOwneredItem*>(source); s && s != this)
        SetName(s->Name());
}

std::string TkwDXFOwneredItem::EntName() const {
    std::string name = Name();
    return name.empty() ? TkwDXFEntity::EntName() : name;
}

}  // namespace ravlin
