/*
 * Keeps two unit values and a text as plain stored fields, which the XML methods reach through the
 * pointers that XmlFields hands out.
 */
#pragma once
// The annotation SCALE object: paper units to drawing units, with its display text.
#include <array>
#include <string>

#include "CAD/model/OwneredItem.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFScale : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    // The pointers lead into this object, so the array must not outlive it.
    std::array<TkwXmlField, 3> XmlFields();
    std::string Description() const override { return FDescription; }
    void SetDescription(std::string_view value) override { FDescription = value; }

    double ModelScale() const { return FModelScale; }
    void SetModelScale(double value) { FModelScale = value; }
    double LayoutScale() const { return FLayoutScale; }
    void SetLayoutScale(double value) { FLayoutScale = value; }

private:
    double FModelScale = 1.0;
    // Agrees with the default 1.0 to 1.0; setting either scale later leaves this text as it is.
    std::string FDescription = "1:1";
    double FLayoutScale = 1.0;
};

}  // namespace ravlin
