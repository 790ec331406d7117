#pragma once
// RAY (semi-infinite) and XLINE (infinite): a start point and a direction, cut at drawing time
// to the part that falls in the view.
#include <array>
#include <cstdint>

#include "CAD/model/Lines.h"

namespace ravlin {

class TkwDXFRay : public TkwDXFLine {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFRay() = default;

    // The start point alone: a ray adds nothing to a box but where it starts.
    TFRect Box() const override;
    TkwCADEntities EntType() const override { return ceRay; }
    void AssignEntity(const TkwDXFEntity* source) override;

    TFPoint StartPoint() const { return FStartPoint; }
    // Both drawn end points start at the start point.
    void SetStartPoint(const TFPoint& value);
    TFPoint Direction() const { return FDirection; }
    void SetDirection(const TFPoint& value) { FDirection = value; }
    // Sets the drawn end points to the part of the line in the device rectangle (widened to
    // hold the start) under the drawing matrix.
    virtual void ClipToView(const TFPoint& direction, const TRect& rect, const TFMatrix& matrix);
    // The drawn end points ClipToView sets, left out of the ray: for walks beside others.
    virtual std::array<TFPoint, 2> ViewEnds(const TFPoint& direction, const TRect& rect,
                                            const TFMatrix& matrix) const;

protected:
    // The point where the line from the start along the direction leaves the rectangle.
    TFPoint FarPoint(const TFPoint& direction, const TRect& rect, const TFMatrix& matrix) const;

    TFPoint FStartPoint{};
    TFPoint FDirection{};
};

class TkwDXFXline : public TkwDXFRay {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwCADEntities EntType() const override { return ceXline; }
    void ClipToView(const TFPoint& direction, const TRect& rect, const TFMatrix& matrix) override;
    std::array<TFPoint, 2> ViewEnds(const TFPoint& direction, const TRect& rect,
                                    const TFMatrix& matrix) const override;
};

}  // namespace ravlin
