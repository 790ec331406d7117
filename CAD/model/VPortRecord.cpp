#include "CAD/model/VPortRecord.h"

#include "CAD/base/XmlIds.h"
#include "CAD/model/Converter.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFVport, TkwDXFPenTableItem, {})

void TkwDXFVport::SetViewDirection(const TFPoint& value) {
    const bool zero = value.X == 0 && value.Y == 0 && value.Z == 0;
    FViewDirection = zero ? TFPoint{0, 0, 1} : value;
}

int32_t TkwDXFVport::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFPenTableItem::SaveToXMLNode(node, mode);
    if (!node) return 0;
    if (TkwData* v = AddXmlAttribute(node, kIdCircleZoomPercent, mode))
        v->SetValueAsInt(FCircleZoomPercent);
    if (TkwData* v = AddXmlAttribute(node, kIdUCSOrigin, mode)) v->SetValueAsFPoint(FUCSOrigin);
    if (TkwData* v = AddXmlAttribute(node, kIdUCSXDir, mode)) v->SetValueAsFPoint(FUCSXDir);
    if (TkwData* v = AddXmlAttribute(node, kIdUCSYDir, mode)) v->SetValueAsFPoint(FUCSYDir);
    if (TkwData* v = AddXmlAttribute(node, kIdUCSVP, mode)) v->SetValueAsBool(FUCSVP);
    if (TkwData* v = AddXmlAttribute(node, kIdViewAspectRatio, mode))
        v->SetValueAsDouble(FViewAspectRatio);
    if (TkwData* v = AddXmlAttribute(node, kIdViewCenterPoint, mode))
        v->SetValueAsFPoint(FViewCenterPoint);
    if (TkwData* v = AddXmlAttribute(node, kIdViewDirection, mode))
        v->SetValueAsFPoint(FViewDirection);
    if (TkwData* v = AddXmlAttribute(node, kIdViewTarget, mode)) v->SetValueAsFPoint(FViewTarget);
    if (TkwData* v = AddXmlAttribute(node, kIdViewHeight, mode)) v->SetValueAsDouble(FViewHeight);
    if (TkwData* v = AddXmlAttribute(node, kIdViewTwistAngle, mode))
        v->SetValueAsDouble(FViewTwistAngle);
    return 0;
}

int32_t TkwDXFVport::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                      IkwResultNode* result, bool isChild) {
    int32_t r = TkwDXFPenTableItem::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1) return r;
    TkwData* v = XmlValue(node);
    if (!v) return -1;
    switch (id.Id) {
        case kIdUCSXDir:
            FUCSXDir = v->ValueAsFPoint();
            break;
        case kIdUCSYDir:
            FUCSYDir = v->ValueAsFPoint();
            break;
        // Stored as given, a zero vector included.
        case kIdViewDirection:
            FViewDirection = v->ValueAsFPoint();
            break;
        case kIdViewTarget:
            FViewTarget = v->ValueAsFPoint();
            break;
        case kIdViewTwistAngle:
            FViewTwistAngle = v->ValueAsDouble();
            break;
        case kIdCircleZoomPercent:
            FCircleZoomPercent = v->ValueAsInt();
            break;
        case kIdUCSOrigin:
            FUCSOrigin = v->ValueAsFPoint();
            break;
        case kIdUCSVP:
            FUCSVP = v->ValueAsBool();
            break;
        case kIdViewAspectRatio:
            FViewAspectRatio = v->ValueAsDouble();
            break;
        case kIdViewCenterPoint:
            FViewCenterPoint = v->ValueAsFPoint();
            break;
        case kIdViewHeight:
            FViewHeight = v->ValueAsDouble();
            break;
        default:
            return -1;
    }
    return 0;
}

void TkwDXFVport::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFPenTableItem::AfterLoad(converter);
    if (converter) converter->IsHaveActiveVPort = true;
}

void TkwDXFVport::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFPenTableItem::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFVport*>(source);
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
