#pragma once
// The VPORT table record: a model-space view configuration (centre, height, aspect, direction,
// target, twist and user coordinate system). The drawing starts its model view from the active
// one.
#include <array>
#include <cstdint>

#include "CAD/model/PenEntity.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFVport : public TkwDXFPenTableItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    // Marks the drawing as having an active viewport.
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;

    int32_t CircleZoomPercent() const { return FCircleZoomPercent; }
    void SetCircleZoomPercent(int32_t value) { FCircleZoomPercent = value; }
    double ViewAspectRatio() const { return FViewAspectRatio; }
    void SetViewAspectRatio(double value) { FViewAspectRatio = value; }
    const TFPoint& ViewCenterPoint() const { return FViewCenterPoint; }
    void SetViewCenterPoint(const TFPoint& value) { FViewCenterPoint = value; }
    const TFPoint& ViewDirection() const { return FViewDirection; }
    // A zero vector has no direction: it becomes (0, 0, 1).
    void SetViewDirection(const TFPoint& value);
    double ViewHeight() const { return FViewHeight; }
    void SetViewHeight(double value) { FViewHeight = value; }
    const TFPoint& ViewTarget() const { return FViewTarget; }
    void SetViewTarget(const TFPoint& value) { FViewTarget = value; }
    double ViewTwistAngle() const { return FViewTwistAngle; }
    void SetViewTwistAngle(double value) { FViewTwistAngle = value; }
    const TFPoint& UCSOrigin() const { return FUCSOrigin; }
    void SetUCSOrigin(const TFPoint& value) { FUCSOrigin = value; }
    const TFPoint& UCSYDir() const { return FUCSYDir; }
    void SetUCSYDir(const TFPoint& value) { FUCSYDir = value; }
    const TFPoint& UCSXDir() const { return FUCSXDir; }
    void SetUCSXDir(const TFPoint& value) { FUCSXDir = value; }
    bool UCSVP() const { return FUCSVP; }
    void SetUCSVP(bool value) { FUCSVP = value; }

private:
    // The attributes kept whole in one field each, in the order they are written.
    std::array<TkwXmlField, 11> XmlFields();

    int32_t FCircleZoomPercent = 100;
    double FViewAspectRatio = 1.0;
    TFPoint FViewCenterPoint{0, 0, 0};
    TFPoint FViewDirection{0, 0, 1};
    double FViewHeight = 0;
    TFPoint FViewTarget{0, 0, 0};
    double FViewTwistAngle = 0;
    TFPoint FUCSOrigin{0, 0, 1};
    TFPoint FUCSYDir{0, 1, 0};
    TFPoint FUCSXDir{1, 0, 0};
    bool FUCSVP = false;
};

}  // namespace ravlin
