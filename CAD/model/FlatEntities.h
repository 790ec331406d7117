#pragma once
// Flat entities pack many simple primitives of one colour into one entity: a point list and a
// list of counts that cuts it into polylines or polygons. Plot and CGM readers, which make great
// numbers of short lines and filled shapes, add to the current one while it accepts them; for
// export a flat entity expands into lines, polylines or MPolygons.
//
// Counts: a flat polyline has one count a part, its number of points; a flat hatch has, per
// polygon, the number k of its boundaries, their k point counts, then its total point count.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "CAD/base/Tolerance.h"
#include "CAD/base/TypedLists.h"
#include "CAD/model/ObjectEntity.h"

namespace ravlin {

class TkwFlatEntity : public TkwDXFObjectEntityColor {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwFlatEntity() : TkwFlatEntity(ltSingle) {}

    bool IsGeometric() const override { return true; }
    bool NeedsHandle() const override { return false; }
    TFRect Box() const override { return FBox; }
    bool UsesGeneratedGroup() const override { return true; }
    void BeforeFree() override;
    void AfterLoad(TkwDXFConverter* converter) override;
    // Flat entities carry no handle.
    void SetHandle(uint64_t) override {}
    void AssignEntity(const TkwDXFEntity* source) override;

    // A polyline, spline, arc or the like adds one part of its computed points (a closed one
    // its first point once more), a line a part of two, a polygon one polygon of its boundary
    // polylines; any other entity is refused. Colour, line weight and layer come from the last
    // part added.
    bool Add(const TkwDXFEntity* entity);
    // Starts a part when asked or when there is none; answers the part's count.
    int32_t AddSegmentPoint(const TFPoint& point, bool createNewSegment);
    // The base accepts an entity of the same colour.
    virtual bool Accepts(const TkwDXFEntity* entity) const;

    void AddPointXYZ(double x, double y, double z);
    // The origin outside the points.
    TFPoint GetPointAt(int32_t index) const;
    void SetPointAt(int32_t index, const TFPoint& point);
    // How the points are kept: X and Y as singles, or whole points.
    TkwListType PointListClass() const { return F3D ? ltFPoint : ltSingle; }
    // Null where the points are not kept as singles.
    const TkwSingleList* Points() const { return F3D ? nullptr : &FSingles; }
    int32_t PCount() const { return F3D ? FPoints3D.Count() : FSingles.Count() / 2; }
    TFPoint XYLast() const { return PCount() > 0 ? GetPointAt(PCount() - 1) : TFPoint{}; }
    const TkwIntegerList& Counts() const { return FCounts; }

protected:
    explicit TkwFlatEntity(TkwListType pointType) : F3D(pointType == ltFPoint) {}

    void TakeAttributes(const TkwDXFEntity& entity);
    void AddPoint(const TFPoint& point);
    void Widen(const TFRect& box);
    // The entities a generated group names; they go with this entity.
    void KeepGenerated(TkwOwned<> entity);

    TFRect FBox = EmptyFRect();
    TkwIntegerList FCounts;
    std::vector<TkwOwned<>> FGenerated;

private:
    bool F3D;
    TkwSingleList FSingles;
    TFPointList FPoints3D;
};

class TkwFlatEntity2D : public TkwFlatEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwFlatEntity2D() = default;

protected:
    explicit TkwFlatEntity2D(TkwListType pointType) : TkwFlatEntity(pointType) {}
};

class TkwFlatPoly : public TkwFlatEntity2D {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Fewer points than this in one flat polyline.
    static constexpr int32_t kMaxPoints = 16384;

    TkwFlatPoly() = default;

    TkwCADEntities EntType() const override { return ceFlatPoly; }
    double LineWeight() const override { return FLineWeight; }
    void SetLineWeight(double value) override { FLineWeight = value; }
    double GetThickness() const override { return FLineWeight; }
    void AssignEntity(const TkwDXFEntity* source) override;
    // A curve of the same colour, of the same line weight once there are points, that keeps
    // the points below the limit.
    bool Accepts(const TkwDXFEntity* entity) const override;
    // A part of two points becomes a line, a longer one a polyline (3-D when a point has a
    // height); shorter parts give nothing.
    bool FillGeneratedGroup() override;

protected:
    explicit TkwFlatPoly(TkwListType pointType) : TkwFlatEntity2D(pointType) {}

private:
    double FLineWeight = fLineWeightByLayer;
};

class TkwFlatHatch : public TkwFlatEntity2D {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Fewer counts than this in one flat hatch.
    static constexpr int32_t kMaxCounts = 4097;

    TkwFlatHatch() = default;

    TkwCADEntities EntType() const override { return ceFlatHatch; }
    // A polygon of the same colour that keeps the counts below the limit.
    bool Accepts(const TkwDXFEntity* entity) const override;
    // One polygon of one boundary, given by its corners; none for no corner.
    void AddPolygon(std::span<const TFPoint> corners);
    // Each polygon becomes a solid MPolygon with one path of lines a boundary.
    bool FillGeneratedGroup() override;
};

class TkwFlatPoly3D : public TkwFlatPoly {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwFlatPoly3D() : TkwFlatPoly(ltFPoint) {}

    TkwCADEntities EntType() const override { return ceFlatPoly3D; }
};

}  // namespace ravlin
