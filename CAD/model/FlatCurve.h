#pragma once
// The base of every entity drawn as a chain of points (polylines, splines, circles, arcs,
// ellipses): the curve is computed once after loading into world-coordinate points with a box
// around them, in a fixed order of steps: geometry, simplification while the library-wide angle
// is set, elevation and thickness, box.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "CAD/base/Tolerance.h"
#include "CAD/base/TypedLists.h"
#include "CAD/model/Vertices.h"

namespace ravlin {

class TkwCADBasePolyline : public TkwDXFPenLine {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr int32_t FlagClosed = 1;
    static constexpr int32_t FlagPLinegen = 128;
    static constexpr int32_t FlagCrossSegments = 512;
    // The points are dash pairs already: the renderer must not cut them again.
    static constexpr int32_t FlagDashed = 2048;

    TkwCADBasePolyline() = default;

    TFRect Box() const override { return FFlat ? FFlat->Box : EmptyFRect(); }
    int32_t Flags() const override { return FFlags; }
    void SetFlags(int32_t value) override { FFlags = value; }
    void BeforeFree() override;
    // Builds the curve; descendants that compute their points first call this afterwards.
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // The computed points themselves when the full box is asked for and there are at most 8.
    bool GetBoxPoints(const TFPointProc& proc, bool full) const override;

    virtual void ApplyElevationAndThickness();
    virtual bool Closed() const { return (FFlags & FlagClosed) != 0; }
    virtual void SetClosed(bool value);
    virtual double Elevation() const { return 0.0; }
    virtual bool IsPolygonMesh() const { return false; }
    bool IsPLinegen() const { return (FFlags & FlagPLinegen) != 0; }
    virtual void SetIsPLinegen(bool value);
    virtual void UpdatePolyBox();
    virtual void BuildPoints();
    virtual double Area() const { return 0.0; }
    virtual double Length() const { return 0.0; }
    virtual bool HasWidth(bool /*full*/) const { return false; }

    const TFPointList& PolyPoints() const {
        EnsurePoints();
        return FlatPoints();
    }
    bool IsPolyZThickness() const { return ZThick() != 0; }
    int32_t PointCount() const { return PolyPoints().Count(); }
    // Whether there are points, or two, without making the points the curve put off (a curve
    // that puts them off has two at least).
    bool HasPoints() const { return FPendingParts > 0 || FlatPoints().Count() > 0; }
    bool HasSegment() const { return FPendingParts > 0 || FlatPoints().Count() > 1; }
    // Every how many of its points still keep each chord within that height of the curve (the
    // last point always among them): a curve a few pixels wide needs few of its points. 1 for a
    // curve whose points are not all on one arc.
    virtual int32_t PointStride(double chordHeight) const {
        (void)chordHeight;
        return 1;
    }
    // Every stride-th of the points the curve put off (stride from PointStride), made into `out`
    // and not kept (a drawing pass draws a curve once and needs no list of its own for it);
    // false when the curve has its points made.
    virtual bool PutOffPoints(std::vector<TFPoint>& out, int32_t stride) const {
        (void)out;
        (void)stride;
        return false;
    }
    TFPoint GetPolyPoint(int32_t index) const { return PolyPoints()[index]; }

protected:
    // A descendant whose points follow from a few numbers may put them off until they are first
    // asked for (a drawing of many curves is mostly loaded to be listed or drawn in part): it
    // sets FPendingParts before the load ends, and the load then only sets the box, which the
    // descendant computes without keeping the points.
    void EnsurePoints() const {
        if (FPendingParts > 0) MakePendingPointsOnce();
    }
    // Passes drawing one drawing on several threads may ask together: one makes the points,
    // which the count going to 0 publishes.
    void MakePendingPointsOnce() const;
    virtual void MakePendingPoints() { FPendingParts = 0; }

    // Points computed in the object coordinate system of the extrusion go to the world.
    void ExtrudePoints();
    // Cuts the points of a thick curve on a dashed line type into dash pairs; with counts each
    // piece of that many points is cut on its own.
    void ApplyPatternToThickPoints(const TkwIntegerList* counts, bool close);
    // The number of segments of a full circle and of a spline span in this drawing.
    int32_t CircleParts() const;
    int32_t SplineParts() const;
    // Moves the points by the elevation and appends their copies raised by the thickness.
    void ElevateAndRaise(TFPointList& points) const;
    // Drops the inner points of runs that turn by less than the angle (degrees) at any point.
    void SimplifyPoints(double angle);

    // The points, made on first need: a curve whose points are put off carries no list.
    TFPointList& FlatPoints();
    // An empty list while none is made.
    const TFPointList& FlatPoints() const;
    // The box kept with the points, made with them; Box() gives it unless a descendant derives
    // its own.
    TFRect& StoredBox();
    void ResetStoredBox() {
        if (FFlat) FFlat->Box = EmptyFRect();
    }
    // Points and box alike: a curve that puts its points off derives its box.
    void DropFlatPoints() { FFlat.reset(); }

    int32_t FFlags = 0;
    // While the points are put off, the parts of a whole turn they are to be made with; 0 once
    // they are made (the count is all a curve needs to make them later).
    std::atomic<int32_t> FPendingParts = 0;

private:
    void DefaultLayerAndLineType(TkwDXFConverter* converter);

    struct TkwFlatShape {
        TFPointList Points;
        TFRect Box = EmptyFRect();
    };
    TkwFlatShape& FlatShape();

    std::unique_ptr<TkwFlatShape> FFlat;
};

}  // namespace ravlin
