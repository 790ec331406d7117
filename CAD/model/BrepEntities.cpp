/*
 * Runs the meshing of solid models and gathers the result into generated groups. A face's
 * FillGeneratedGroup prepares a mesher record, GetMeshBrep passes it to the virtual BuildMesh, and
 * the group's version hands it to the mesher with the context from GetContext. Pieces of a model
 * reach their owner's context that way, so they share one. CollectGenerated then loads the new
 * entities and appends those of the children; FLastGroupIndex marks the border between the two and
 * must stay right until FreeGeneratedGroup has used it.
 */
#include "CAD/model/BrepEntities.h"

#include <cmath>

#include "CAD/base/XmlIds.h"
#include "CAD/model/BrepCreator.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Vertices.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwBrepEntity, TkwDXFGroupEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwBrepGroup, TkwBrepEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwBrepGroupChild, TkwBrepGroup, {})
KW_DEFINE_OBJECT_CLASS(TkwBrepIndexFace, TkwBrepGroupChild, {})
KW_DEFINE_OBJECT_CLASS(TkwBrepObjectTopology, TkwBrepGroupChild, {})

int32_t BrepDeviationParam(double deviation) {
    // A deviation of 0.001 becomes 1000. Anything that rounds below one millionth gives 1, and so
    // does NaN, because the negated comparison is true for it.
    const double millionths = std::round(deviation * 1e6);
    if (!(millionths >= 1)) return 1;
    // The cap keeps the cast inside the range of int32_t; converting a larger double would be
    // undefined.
    return millionths > 2e9 ? 2000000000 : static_cast<int32_t>(millionths);
}

TkwDXFEntity* TkwStackObject::Pop() {
    if (FItems.empty()) return nullptr;
    TkwDXFEntity* last = FItems.back();
    FItems.pop_back();
    return last;
}

// The record keeps the address of the receiver, so the receiver must outlive the meshing run that
// uses the record.
TkwInitTolvaneData MakeFaceMeshData(TkwBrepTriangleReceiver& receiver, int32_t indexFaceMap) {
    TkwInitTolvaneData data{};
    data.IndexFaceMap = indexFaceMap;
    data.TriangleFunc = &TkwCreatorEntityBase::TriangleCallback;
    data.MeshParam = &receiver;
    return data;
}

// ----- TkwBrepEntity

TkwBrepEntity::TkwBrepEntity() : FPen(MakeEntity<TkwDXFPenLine>()) {}

// The pen is null once ReleaseItems has run, so this and the other pen accessors each have an
// answer for that case.
TkwColorCAD TkwBrepEntity::ColorCAD() const {
    return FPen ? FPen->ColorCAD() : TkwDXFGroupEntity::ColorCAD();
}

void TkwBrepEntity::SetColorCAD(const TkwColorCAD& value) {
    if (FPen) FPen->SetColorCAD(value);
    for (int32_t i = 0, n = Count(); i < n; ++i)
        if (TkwDXFEntity* child = GetEntity(i)) child->SetColorCAD(value);
}

TFPoint TkwBrepEntity::Extrusion() const {
    return FPen ? FPen->Extrusion() : TkwDXFGroupEntity::Extrusion();
}

TkwLines* TkwBrepEntity::Lines() const {
    return FPen ? FPen->Lines() : TkwDXFGroupEntity::Lines();
}

TkwDXFEntity* TkwBrepEntity::LineType() const {
    return FPen ? FPen->LineType() : nullptr;
}

void TkwBrepEntity::SetLineType(TkwDXFEntity* value) {
    if (FPen) FPen->SetLineType(value);
}

double TkwBrepEntity::LineTypeScale() const {
    return FPen ? FPen->LineTypeScale() : 1.0;
}

void TkwBrepEntity::SetLineTypeScale(double value) {
    if (FPen) FPen->SetLineTypeScale(std::abs(value));
}

void TkwBrepEntity::FreeGeneratedGroup() {
    // With three mesher entities and two from children, FLastGroupIndex is 2 and the count 5:
    // entries 4 and 3 go, and the base then deals with the remaining three.
    if (UsesGeneratedGroup() && Group()) {
        // Entities after the own ones came from the children, which keep them.
        while (Group()->Count() > FLastGroupIndex + 1) Group()->DeleteEntity(Group()->Count() - 1);
        FLastGroupIndex = 0;
    }
    TkwDXFGroupEntity::FreeGeneratedGroup();
}

// The guard is made after the first call, so finishProc runs when the children throw but not when
// proc itself throws on this entity. The result is that of proc for this entity; it does not stop
// the walk over the children.
int32_t TkwBrepEntity::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                       const TkwCADEntityProc& finishProc) {
    struct Finish {
        TkwBrepEntity* entity;
        const TkwCADEntityProc& proc;
        ~Finish() {
            if (proc) proc(entity);
        }
    };
    int32_t result = proc ? proc(this) : 0;
    Finish finish{this, finishProc};
    Iterate(converter, proc, finishProc);
    return result;
}

void TkwBrepEntity::BeforeFree() {
    TkwDXFGroupEntity::BeforeFree();
    if (FPen) FPen->BeforeFree();
}

void TkwBrepEntity::ReleaseItems() {
    TkwDXFGroupEntity::ReleaseItems();
    FPen.reset();
}

void TkwBrepEntity::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFGroupEntity::AfterLoad(converter);
    if (!Layer() && converter) SetLayer(converter->LayerByName("0"));
}

void TkwBrepEntity::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFGroupEntity::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwBrepEntity*>(source); s && s->FPen && FPen)
        FPen->AssignEntity(s->FPen.get());
}

// Passing the entity's own colour back through SetColorCAD pushes it down to every child, which
// brings children added during meshing into line with the pen.
void TkwBrepEntity::BuildMesh(TkwBrepMeshParams&) {
    SetColorCAD(ColorCAD());
}

void TkwBrepEntity::GetMeshBrep(const TkwInitTolvaneData& data, double deviation, bool singleFace) {
    if (!IsTolvaneAvailable()) return;
    TkwBrepMeshParams params;
    params.Data = data;
    params.Deviation = deviation;
    params.SingleFace = singleFace;
    BuildMesh(params);
}

bool TkwBrepEntity::CollectGenerated() {
    if (!Group()) return false;
    TkwDXFConverter* conv = Converter();
    for (int32_t i = 0, n = Group()->Count(); i < n; ++i)
        if (TkwDXFEntity* e = Group()->GetEntity(i)) e->LoadHooks(conv);
    // Must be taken before the children are added, since it is the last index this group owns. It
    // becomes -1 when the mesher produced nothing, and then every entry counts as borrowed.
    FLastGroupIndex = Group()->Count() - 1;
    for (int32_t i = 0, n = Count(); i < n; ++i) {
        TkwDXFEntity* child = GetEntity(i);
        if (!child) continue;
        // A child without a generated group is listed itself. Otherwise its group is built first
        // and its entries are listed here too, so they sit in two groups at once.
        if (!child->UsesGeneratedGroup()) {
            Group()->AddEntity(child);
        } else if (child->BuildGeneratedGroup() > 0) {
            TkwDXFEntity* group = child->GeneratedGroup();
            for (int32_t k = 0, m = group ? group->Count() : 0; k < m; ++k)
                Group()->AddEntity(group->GetEntity(k));
        }
    }
    return true;
}

// ----- TkwBrepGroup

TkwBrepGroup::~TkwBrepGroup() {
    // Only a context that was really initialised is freed. A child's BuildMesh works on the
    // owner's context and leaves its own FContext empty.
    if (FContext.Context) SafeFreeContext(&FContext);
}

void TkwBrepGroup::AssignEntity(const TkwDXFEntity* source) {
    TkwBrepEntity::AssignEntity(source);
    auto* s = dynamic_cast<const TkwBrepGroup*>(source);
    if (!s) return;
    FName = s->FName;
    // Both objects must have exactly the same class, not merely a common base. The old children
    // are cleared first, so the copies replace them instead of being added.
    if (&s->ClassType() == &ClassType()) {
        Clear(true);
        CopyChildrenFrom(s, Converter());
    }
}

void TkwBrepGroup::BuildMesh(TkwBrepMeshParams& params) {
    PkwContext context = GetContext();
    // A null context, as for a child without an owner, skips the mesher, yet the colour is still
    // passed on below. The context is initialised once and reused by later runs, while the
    // deviation is set again for each.
    if (context) {
        if (!context->Context) SafeInitContext(context);
        SafeInitParser(context, BrepDeviationParam(params.Deviation));
        SafeFile3DVectFile(context, &params.Data, this);
    }
    TkwBrepEntity::BuildMesh(params);
}

// ----- TkwBrepGroupChild

PkwContext TkwBrepGroupChild::GetContext() {
    return FOwner ? FOwner->GetContext() : nullptr;
}

// The owner pointer is copied as it is, so the copy belongs to the same model and meshes from the
// same context.
void TkwBrepGroupChild::AssignEntity(const TkwDXFEntity* source) {
    TkwBrepGroup::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwBrepGroupChild*>(source)) FOwner = s->FOwner;
}

// ----- TkwBrepIndexFace

void TkwBrepIndexFace::AssignEntity(const TkwDXFEntity* source) {
    TkwBrepGroupChild::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwBrepIndexFace*>(source)) FIndexFaceMap = s->FIndexFaceMap;
}

// False means only that there is no group to fill. Without a mesher, GetMeshBrep returns at once
// and the children are still collected.
bool TkwBrepIndexFace::FillGeneratedGroup() {
    if (!Group()) return false;
    TkwBrepTriangleReceiver receiver;
    receiver.Receiver = Group();
    TkwInitTolvaneData data = MakeFaceMeshData(receiver, FIndexFaceMap);
    // The kind comes from the model that owns the face, because the face itself always answers
    // ceBrep. A face of a ceStep model therefore gets kind 1, and one without an owner kind 2.
    const TkwDXFEntity* model = BrepOwner() ? static_cast<const TkwDXFEntity*>(BrepOwner()) : this;
    switch (model->EntType() & 0x7F) {
        case ceIges:
            data.File3DType = kBrepFaceKindIges;
            break;
        case ceStep:
            data.File3DType = kBrepFaceKindStep;
            break;
        case ceBrep:
            data.File3DType = kBrepFaceKindBrep;
            break;
        default:
            data.File3DType = kBrepFaceKindOther;
            break;
    }
    // The record points into FName, so the name must not change while the mesher runs.
    data.File3DName = FName.c_str();
    GetMeshBrep(data, 0.001);
    return CollectGenerated();
}

// ----- TkwBrepObjectTopology

std::array<TkwXmlField, 4> TkwBrepObjectTopology::XmlFields() {
    // A volume that is zero, negative or NaN counts as the default.
    return {{{kIdOriginalName, &FOriginalName},
             XmlUnlessDefault({kIdVolume, &FVolume}, !(FVolume > 0)),
             {kIdBrepArea, &FArea},
             {kIdCenterMass, &FCenterMass}}};
}

int32_t TkwBrepObjectTopology::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwBrepGroupChild::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwBrepObjectTopology::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                                IkwResultNode* result, bool isChild) {
    const int32_t r = TkwBrepGroupChild::LoadXMLAttribute(id, node, result, isChild);
    // The base class answers -1 for an attribute it does not know, and only then are this class's
    // own fields tried.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void TkwBrepObjectTopology::AssignEntity(const TkwDXFEntity* source) {
    TkwBrepGroupChild::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwBrepObjectTopology*>(source)) {
        FCenterMass = s->FCenterMass;
        FVolume = s->FVolume;
        FArea = s->FArea;
        FOriginalName = s->FOriginalName;
        FReferenceToContainer = s->FReferenceToContainer;
    }
}

}  // namespace ravlin
