#pragma once
// Entities with one position: the custom vertex (base of lines, points, texts, inserts and
// curves), the pen line that adds extrusion, line weight and thickness, and the light record of
// one polyline vertex.
#include <array>
#include <cstdint>
#include <memory>

#include "CAD/model/PenEntity.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFCustomVertex : public TkwDXFObjectEntityLineType {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFCustomVertex() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 1> XmlFields();
    bool IsGeometric() const override { return true; }
    TFRect Box() const override;
    void AssignEntity(const TkwDXFEntity* source) override;

    // Virtual so that descendants can keep the position elsewhere.
    virtual TFPoint Point() const { return FPoint; }
    virtual void SetPoint(const TFPoint& value) { FPoint = value; }

protected:
    TFPoint FPoint{};
};

class TkwDXFPenLine : public TkwDXFCustomVertex {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFPenLine() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 2> XmlFields();
    // (0, 0, 1) is never stored.
    TFPoint Extrusion() const override;
    void SetExtrusion(const TFPoint& value) override;
    double LineWeight() const override;
    void SetLineWeight(double value) override;
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    double GetThickness() const override { return ZThick(); }
    // A reader's code in hundredths of a millimetre; only an entity still by layer takes it.
    void SetLWeight(int32_t value) override;

    // Takes the position from the object coordinate system of the extrusion to the world.
    virtual void ExtrudePoint();
    virtual bool HasExtrusion() const { return OwnExtrusion() != nullptr; }
    double ZThick() const { return FRareProps ? FRareProps->ZThick : 0.0; }
    void SetZThick(double value);

protected:
    // Null for the +Z extrusion, which most entities have and none stores.
    const TFPoint* OwnExtrusion() const {
        return FRareProps && FRareProps->Extrusion ? &*FRareProps->Extrusion : nullptr;
    }
    void DropExtrusion() {
        if (FRareProps) FRareProps->Extrusion.reset();
    }
};

using TkwPolyFaceVertexIndexes = std::array<int32_t, 4>;

// One vertex of a polyline: no layer, colour or line type of its own.
class TkwDXFVertex : public TkwDXFEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr int32_t FlagSplineFrame = 16;
    static constexpr int32_t Flag3DVertex = 32;
    static constexpr int32_t FlagPolyFaceRecord = 128;

    TkwDXFVertex() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 4> XmlFields();
    bool NeedsHandle() const override { return false; }
    TFRect Box() const override {
        return {FPoint.X, FPoint.Y, FPoint.Z, FPoint.X, FPoint.Y, FPoint.Z};
    }
    uint8_t GetInternalFlags() const override { return 1; }
    uint64_t Handle() const override { return FHandle; }
    void SetHandle(uint64_t value) override { FHandle = value; }
    int32_t Flags() const override { return FFlags; }
    void SetFlags(int32_t value) override { FFlags = value; }
    void ReleaseItems() override;
    void AssignEntity(const TkwDXFEntity* source) override;

    TFPoint Point() const { return FPoint; }
    void SetPoint(const TFPoint& value) { FPoint = value; }
    // Bulge and widths stay 0 on a 3-D vertex.
    double Bulge() const { return FBulge; }
    void SetBulge(double value);
    double StartWidth() const { return FStartWidth; }
    void SetStartWidth(double value);
    double EndWidth() const { return FEndWidth; }
    void SetEndWidth(double value);
    bool Is3DVertex() const { return (FFlags & Flag3DVertex) != 0; }
    void SetIs3DVertex(bool value);
    // Index is 1..4; 0 without face data.
    int32_t PolyFaceVertexIndex(int index) const;
    void SetPolyFaceVertexIndex(int index, int32_t value);
    const TkwPolyFaceVertexIndexes* PolyFaceVertexIndexes() const {
        return FPolyFaceVertexIndexes.get();
    }
    bool IsPolyfaceMeshVertex() const { return FFlags == FlagPolyFaceRecord; }
    bool IsSplineFrameControlPoint() const { return (FFlags & FlagSplineFrame) != 0; }

private:
    int32_t FFlags = 0;
    uint64_t FHandle = 0;
    TFPoint FPoint{};
    double FBulge = 0.0;
    double FStartWidth = 0.0;
    double FEndWidth = 0.0;
    std::unique_ptr<TkwPolyFaceVertexIndexes> FPolyFaceVertexIndexes;
};

}  // namespace ravlin
