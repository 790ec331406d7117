#pragma once
// Entities that carry solid models and drive their meshing: a group with its own pen, the group
// that holds a mesher context, and the pieces the mesh creator makes (one mesh face by index,
// the mass figures of one topology segment). The mesher turns faces into wires and triangles
// that come back as ordinary entities; without a mesher nothing is meshed.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "CAD/base/TolvaneWrapper.h"
#include "CAD/model/GroupEntity.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFPenLine;

// What one meshing run is given: the mesher's record and the caller's choices.
struct TkwBrepMeshParams {
    TkwInitTolvaneData Data{};
    double Deviation = 0.0;
    // Mesh only the face of Data.IndexFaceMap again, from the context it kept.
    bool SingleFace = false;
};

// The deviation handed to the mesher's parser entry, which takes an integer: in millionths.
int32_t BrepDeviationParam(double deviation);

// Objects saved while a segment opens inside another; the stack only names them.
class TkwStackObject {
public:
    void Push(TkwDXFEntity* object) { FItems.push_back(object); }
    // Null when empty.
    TkwDXFEntity* Pop();
    void Clear() { FItems.clear(); }
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }

private:
    std::vector<TkwDXFEntity*> FItems;
};

class TkwBrepEntity : public TkwDXFGroupEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwBrepEntity();

    bool IsGeometric() const override { return true; }
    TkwCADEntities EntType() const override { return ceBrep; }
    TkwColorCAD ColorCAD() const override;
    // The pen's colour, then every child takes it.
    void SetColorCAD(const TkwColorCAD& value) override;
    TFPoint Extrusion() const override;
    TkwLines* Lines() const override;
    TkwDXFEntity* LineType() const override;
    void SetLineType(TkwDXFEntity* value) override;
    double LineTypeScale() const override;
    void SetLineTypeScale(double value) override;
    // What came from the children (after FLastGroupIndex) leaves the group unfreed first.
    void FreeGeneratedGroup() override;
    // The entity, its children, then the finish call (also when the children throw).
    int32_t IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                            const TkwCADEntityProc& finishProc) override;
    void BeforeFree() override;
    void ReleaseItems() override;
    // The group's loading, then the layer "0" when none is set.
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;

    // The base re-applies its colour to itself and its children.
    virtual void BuildMesh(TkwBrepMeshParams& params);
    // Nothing without a mesher; otherwise the record and the deviation go to BuildMesh.
    void GetMeshBrep(const TkwInitTolvaneData& data, double deviation, bool singleFace = false);

    TkwDXFPenLine* Pen() const { return FPen.get(); }
    int32_t LastGroupIndex() const { return FLastGroupIndex; }

protected:
    // Loads what the mesher put in the generated group, then adds the children (or what their
    // own generated groups hold). Answers true.
    bool CollectGenerated();

    TkwOwned<TkwDXFPenLine> FPen;
    int32_t FLastGroupIndex = 0;
};

class TkwBrepGroup : public TkwBrepEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwBrepGroup() = default;
    ~TkwBrepGroup() override;

    bool UsesGeneratedGroup() const override { return true; }
    // The name; from a group of exactly this class also its children.
    void AssignEntity(const TkwDXFEntity* source) override;
    // Makes the context when there is none, sets the deviation and meshes the whole model.
    void BuildMesh(TkwBrepMeshParams& params) override;
    virtual PkwContext GetContext() { return &FContext; }

    const std::string& FileName() const { return FName; }
    void SetFileName(std::string_view value) { FName = value; }

protected:
    std::string FName;
    TkwContext FContext;
};

class TkwBrepGroupChild : public TkwBrepGroup {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwBrepGroupChild() = default;

    // The owner's; null without one.
    PkwContext GetContext() override;
    void AssignEntity(const TkwDXFEntity* source) override;

    // The model the child belongs to (not its place in the drawing tree).
    TkwBrepGroup* BrepOwner() const { return FOwner; }
    void SetBrepOwner(TkwBrepGroup* value) { FOwner = value; }

private:
    TkwBrepGroup* FOwner = nullptr;
};

// Kinds of model a face is meshed for.
inline constexpr int32_t kBrepFaceKindIges = 0;
inline constexpr int32_t kBrepFaceKindStep = 1;
inline constexpr int32_t kBrepFaceKindBrep = 2;
inline constexpr int32_t kBrepFaceKindOther = 4;

// The group that collects one mesh face of a model, by its index in the model.
class TkwBrepIndexFace : public TkwBrepGroupChild {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwBrepIndexFace() = default;

    TkwCADEntities EntType() const override { return ceBrep; }
    bool UsesGeneratedGroup() const override { return true; }
    bool OwnsGeneratedEntities() const override { return true; }
    void AssignEntity(const TkwDXFEntity* source) override;
    // Meshes this face alone into the generated group, then collects.
    bool FillGeneratedGroup() override;

    int32_t IndexFaceMap() const { return FIndexFaceMap; }
    void SetIndexFaceMap(int32_t value) { FIndexFaceMap = value; }
    TkwDXFEntity* ReferenceToTopology() const { return FReferenceToTopology; }
    void SetReferenceToTopology(TkwDXFEntity* value) { FReferenceToTopology = value; }
    double Area() const { return FArea; }
    void SetArea(double value) { FArea = value; }

private:
    int32_t FIndexFaceMap = 0;
    TkwDXFEntity* FReferenceToTopology = nullptr;
    double FArea = 0.0;
};

// The mass figures of one topology segment.
class TkwBrepObjectTopology : public TkwBrepGroupChild {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwBrepObjectTopology() = default;

    // "OriginalName", "Volume" (when above 0, or asked for), "Area", "CenterMass".
    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 4> XmlFields();
    void AssignEntity(const TkwDXFEntity* source) override;

    TFPoint CenterMass() const { return FCenterMass; }
    void SetCenterMass(const TFPoint& value) { FCenterMass = value; }
    double Volume() const { return FVolume; }
    void SetVolume(double value) { FVolume = value; }
    double Area() const { return FArea; }
    void SetArea(double value) { FArea = value; }
    const std::string& OriginalName() const { return FOriginalName; }
    void SetOriginalName(std::string_view value) { FOriginalName = value; }
    TkwDXFEntity* ReferenceToContainer() const { return FReferenceToContainer; }
    void SetReferenceToContainer(TkwDXFEntity* value) { FReferenceToContainer = value; }

private:
    TFPoint FCenterMass{};
    double FVolume = 0.0;
    double FArea = 0.0;
    std::string FOriginalName;
    TkwDXFEntity* FReferenceToContainer = nullptr;
};

// Triangles the mesher reports go to the receiver as 3D faces: the record handed to it as the
// mesh parameter starts with the receiver.
struct TkwBrepTriangleReceiver {
    TkwDXFEntity* Receiver = nullptr;
    void* Unused[2] = {nullptr, nullptr};
};

// A record for meshing one face whose triangles go to the receiver's record.
TkwInitTolvaneData MakeFaceMeshData(TkwBrepTriangleReceiver& receiver, int32_t indexFaceMap);

}  // namespace ravlin
