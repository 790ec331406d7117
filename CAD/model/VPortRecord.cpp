/*
 * Stores a model-space view and moves it between XML, copies and the drawing. One field table
 * serves both saving and loading, each after the base class has had its turn. Loading ends in
 * AfterLoad, which leaves a mark on the converter that a viewport record exists.
 */
#include "CAD/model/VPortRecord.h"

#include "CAD/base/XmlIds.h"
#include "CAD/model/Converter.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFVport, TkwDXFPenTableItem, {})

void TkwDXFVport::SetViewDirection(const TFPoint& value) {
    // The comparison is exact and nothing is normalised: (0, 0, 1e-9) is kept as it is, and just a
    // true zero vector is replaced.
    const bool zero = value.X == 0 && value.Y == 0 && value.Z == 0;
    FViewDirection = zero ? TFPoint{0, 0, 1} : value;
}

std::array<TkwXmlField, 11> TkwDXFVport::XmlFields() {
    return {{{kIdCircleZoomPercent, &FCircleZoomPercent},
             {kIdUCSOrigin, &FUCSOrigin},
             {kIdUCSXDir, &FUCSXDir},
             {kIdUCSYDir, &FUCSYDir},
             {kIdUCSVP, &FUCSVP},
             {kIdViewAspectRatio, &FViewAspectRatio},
             {kIdViewCenterPoint, &FViewCenterPoint},
             // Stored as given, a zero vector included.
             {kIdViewDirection, &FViewDirection},
             {kIdViewTarget, &FViewTarget},
             {kIdViewHeight, &FViewHeight},
             {kIdViewTwistAngle, &FViewTwistAngle}}};
}

int32_t TkwDXFVport::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFPenTableItem::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFVport::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                      IkwResultNode* result, bool isChild) {
    int32_t r = TkwDXFPenTableItem::LoadXMLAttribute(id, node, result, isChild);
    // Any result but -1 means the base class dealt with the attribute, so the fields here are not
    // tried.
    if (r != -1) return r;
    return LoadXmlFields(id, node, result, XmlFields());
}

void TkwDXFVport::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFPenTableItem::AfterLoad(converter);
    // Each record loaded with a converter sets the mark, and nothing here clears it again.
    if (converter) converter->IsHaveActiveVPort = true;
}

void TkwDXFVport::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFPenTableItem::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFVport*>(source);
    // A source of another class has given its common part through the base class by now; the view
    // then stays as it was.
    if (!s || s == this) return;
    FCircleZoomPercent = s->FCircleZoomPercent;
    FViewAspectRatio = s->FViewAspectRatio;
    FViewCenterPoint = s->FViewCenterPoint;
    FViewDirection = s->FViewDirection;
    FViewHeight = s->FViewHeight;
    FViewTarget = s->FViewTarget;
    FViewTwistAngle = s->FViewTwistAngle;
    FUCSOrigin = s->FUCSOrigin;
    FUCSYDir = s->FUCSYDir;
    FUCSXDir = s->FUCSXDir;
    FUCSVP = s->FUCSVP;
}

}  // namespace ravlin
