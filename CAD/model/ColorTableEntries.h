#pragma once
// Table entries that carry a colour of their own: the base of layers and multiline styles.
#include <array>
#include "CAD/model/PenEntity.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFCustomColor : public TkwDXFPenTableItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 1> XmlFields();
    TkwColorCAD ColorCAD() const override { return FColor; }
    uint32_t Color() const override;
    void SetColorCAD(const TkwColorCAD& value) override { FColor = value; }
    void AssignEntity(const TkwDXFEntity* source) override;

protected:
    TkwColorCAD FColor;
};

}  // namespace ravlin
