#pragma once
// POLYLINE in all its forms (2-D with bulges and widths, 3-D, polygon mesh, poly-face mesh) and
// LWPOLYLINE. The vertices are children; after loading they become the computed point chain, and
// polylines with width get the quadrilaterals of their outline.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "CAD/base/TypedLists.h"
#include "CAD/model/ChildList.h"
#include "CAD/model/FlatCurve.h"
#include "CAD/model/LooseObjects.h"

namespace ravlin {

struct TkwXmlField;

class TkwCreatorSegments;

class TkwDXFPolyline : public TkwCADBasePolyline {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr int32_t Flag3D = 8;
    static constexpr int32_t FlagMesh = 16;
    static constexpr int32_t FlagMeshNClosed = 32;
    static constexpr int32_t FlagPolyFace = 64;

    TkwDXFPolyline() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 1> XmlFields();
    // The vertices, or the lines and arcs made in import mode when arcs are not kept as curves.
    int32_t Count() const override;
    TkwDXFEntity* GetEntity(int32_t index) const override;
    // Only moves a child already listed: anything else is ignored.
    void SetEntity(int32_t index, TkwDXFEntity* entity) override;
    void ExchangeEntity(int32_t index1, int32_t index2) override;
    TkwCADEntities EntType() const override { return cePolyline; }
    void BeforeFree() override;
    void ReleaseItems() override;
    TkwLooseObjects* LooseObjects(bool make) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void AttachConverter(TkwDXFConverter* converter) override;
    void Clear(bool doFree) override;
    int32_t AddEntity(TkwDXFEntity* entity) override;
    // Takes the vertex out, still alive and still its owner's (see FreeChild).
    TkwDXFEntity* DeleteEntity(int32_t index) override;
    int32_t IndexOfEntity(const TkwDXFEntity* entity) const override;
    // Only a plain vertex listed nowhere else is taken; anything else is refused.
    bool InsertEntity(int32_t index, TkwDXFEntity* entity) override;
    // From the vertices and from the lines and arcs made in import mode.
    bool RemoveEntity(const TkwDXFEntity* entity) override;
    bool HasExtrusion() const override;
    void ApplyElevationAndThickness() override;
    double Elevation() const override { return Point().Z; }
    bool IsPolygonMesh() const override;
    void UpdatePolyBox() override;
    void BuildPoints() override;
    double Area() const override;
    double Length() const override;
    bool HasWidth(bool full) const override;

    // Iterates the lines and arcs made in import mode when arcs are not kept as curves.
    void Iterate(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                 const TkwCADEntityProc& finishProc);

    int32_t VertexCount() const { return FEntities.Count(); }
    TkwDXFVertex* GetVertex(int32_t index) const { return FEntities[size_t(index)]; }
    // Null without width.
    const TFPointList* Arrows() const { return FArrows.get(); }
    TkwLines* ArrowsLines() const { return FArrowsLines; }
    int32_t MeshM() const { return FMeshM; }
    void SetMeshM(int32_t value) { FMeshM = value; }
    int32_t MeshN() const { return FMeshN; }
    void SetMeshN(int32_t value) { FMeshN = value; }
    // Four vertex numbers per face record; null when there is none.
    const TkwIntegerList* PolyFaceVertexIndexes() const { return FPolyFaceVertexIndexes.get(); }
    const TkwChildList<TkwDXFEntity>& PolyLineEntities() const { return FPolyLineEntities; }
    double StartWidth() const { return FStartW; }
    void SetStartWidth(double value) { FStartW = value; }
    double EndWidth() const { return FEndW; }
    void SetEndWidth(double value) { FEndW = value; }
    double GlobalWidth() const { return FGlobalW; }
    void SetGlobalWidth(double value) { FGlobalW = value; }
    // Per vertex: the points it produced; -1 for a spline frame point, 4 for a face record.
    const TkwIntegerList& PointsCounts() const { return FPointsCounts; }
    bool Polyline3D() const;
    void SetPolyline3D(bool value);
    bool IsMesh() const;
    bool IsMeshMClosed() const { return Closed(); }
    bool IsMeshNClosed() const { return (FFlags & FlagMeshNClosed) != 0; }
    bool IsPolyFaceMesh() const;
    void SetElevation(double value);
    // Where a point of the object coordinate system (a vertex, a bulge arc's centre) is drawn:
    // as the curve's points are built and then moved by the elevation; with ARaised the copy
    // moved by the thickness.
    TFPoint DrawnPoint(const TFPoint& APoint, bool ARaised) const;

private:
    friend class TkwCreatorSegments;

    bool UsesGeneratedEntities() const;
    void FreeOutline();
    void BuildMeshPoints();
    void BuildChainPoints();
    void AddFaceRecord(const TkwDXFVertex& vertex);
    // What building the chain does to each point: the elevation taken off or the Z dropped,
    // then the point into the extrusion's system (m). Asked of the polyline once.
    struct TkwPointAdjust {
        enum : uint8_t { Keep, Lower, Flatten } Z = Keep;
        double Elevation = 0;
        const TFMatrix* Extrusion = nullptr;
        TFPoint operator()(TFPoint p) const;
    };
    TkwPointAdjust PointAdjust(const TFMatrix& m) const;
    void AddGeneratedLine(const TFPoint& a, const TFPoint& b, const TFMatrix& m);
    void AddGeneratedArc(const TkwArcR& arc, double z);
    void AddGenerated(TkwOwned<> entity);

    std::unique_ptr<TFPointList> FArrows;
    TkwLines* FArrowsLines = nullptr;
    TkwChildList<TkwDXFVertex> FEntities;
    int32_t FMeshM = 0;
    int32_t FMeshN = 0;
    std::unique_ptr<TkwIntegerList> FPolyFaceVertexIndexes;
    TkwChildList<TkwDXFEntity> FPolyLineEntities;
    std::unique_ptr<TkwLooseObjects> FLoose;
    double FStartW = 0.0;
    double FEndW = 0.0;
    double FGlobalW = 0.0;
    TkwIntegerList FPointsCounts;
};

class TkwDXFLWPolyline : public TkwDXFPolyline {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwCADEntities EntType() const override { return ceLWPolyline; }
    bool IsThinLine() const override { return !HasWidth(false); }
};

}  // namespace ravlin
