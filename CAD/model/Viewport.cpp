/*
 * Implements a sheet viewport that draws model space through a matrix. AfterLoad derives the
 * rectangle and the matrix from the centre, size and view fields, so it has to run before drawing
 * and again after those fields change. IterateFiltered handles the viewport itself first, then
 * IterateModelView sends the model layout through the same callbacks with the database's
 * transform, cut rectangle and layer marks switched for the time of the walk. Visibility rests on
 * the off flag, the status, the order index and whether the owner is the model-space block.
 */
#include "CAD/model/Viewport.h"

#include <algorithm>

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/TextCompare.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/FlatCurve.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/ViewState.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFViewport, TkwDXFPenEntity, {})

namespace {

// Sorts two corners into a box whose top is the larger Y. It is needed because a matrix can swap
// them: (4, 1, 0) and (0, 3, 0) give left 0, top 3, right 4, bottom 1.
TFRect OrderedBox(const TFPoint& a, const TFPoint& b) {
    return {std::min(a.X, b.X), std::max(a.Y, b.Y), std::min(a.Z, b.Z),
            std::max(a.X, b.X), std::min(a.Y, b.Y), std::max(a.Z, b.Z)};
}

}  // namespace

void TkwDXFViewport::SetOwner(TkwDXFEntity* owner) {
    // Owner() answers from this holder, while the base class is told as well to keep its own
    // record in step.
    FOwnerItem.SetOwner(owner);
    TkwDXFPenEntity::SetOwner(owner);
}

bool TkwDXFViewport::InModelSpace() const {
    const TkwDXFEntity* owner = Owner();
    TkwDXFConverter* conv = Converter();
    // Layout 0 is taken for the model below, so at least one layout must exist. Without an owner
    // or a database the answer is false, and it can change once they are set.
    if (!owner || !conv || conv->LayoutsCount() < 1) return false;
    auto* model = dynamic_cast<IkwLayoutLink*>(conv->GetSection(csLayouts)->GetEntity(0));
    return model && model->AssignedPaperSpaceBlock() == owner;
}

bool TkwDXFViewport::ViewportIsOff() const {
    return (FFlags & FlagViewportOff) != 0 || InModelSpace();
}

void TkwDXFViewport::SetViewportOff(bool value) {
    // The flag and the status are written together: off gives status 0, on gives -1. A request to
    // switch on inside model space therefore still ends with the flag set and status 0.
    const bool off = value || InModelSpace();
    FFlags = off ? (FFlags | FlagViewportOff) : (FFlags & ~FlagViewportOff);
    FStatusField = off ? 0 : -1;
}

bool TkwDXFViewport::ShowsModelView() const {
    if (ViewportIsOff()) return false;
    // With an owner the order index alone decides, and its initial -1 means no view until a
    // positive one is set.
    if (Owner()) return FOrdIndex > 0;
    // Without an owner the status must be positive, and ID 1 also needs a positive order index.
    // Fresh values (status 1, ID 1, index -1) give false; status 2 with ID 2 gives true.
    return FStatusField > 0 && !(FThisID == 1 && FOrdIndex <= 0);
}

void TkwDXFViewport::SetVisibleBoundary(bool value) {
    FVisibleBoundary = value && !InModelSpace();
}

TFRect TkwDXFViewport::Box() const {
    // Status 0 keeps the frame's box although no model is shown; a hidden viewport with another
    // status, such as -1, takes up no space.
    return ShowsModelView() || FStatusField == 0 ? FBox : EmptyFRect();
}

void TkwDXFViewport::Offset(const TFPoint& vector) {
    // Only the centre in view coordinates moves; FMatrix keeps its value until AfterLoad computes
    // it again.
    FMSpaceCenter.X += vector.X;
    FMSpaceCenter.Y += vector.Y;
}

// ----- the clipping boundary

TkwDXFEntity* TkwDXFViewport::GetBoundary(TkwDXFConverter* converter) {
    // A resolved pointer wins over a handle that is still stored.
    if (FClippingBoundary) return FClippingBoundary;
    if (!converter || FClippingBoundaryHandle == 0) return nullptr;
    if (TkwDXFEntity* owner = Owner()) {
        const int32_t i = owner->IndexOfHandle(FClippingBoundaryHandle);
        if (i < 0) return nullptr;
        FClippingBoundary = owner->GetEntity(i);
        // From here on the pointer replaces the handle, so later calls skip the search.
        FClippingBoundaryHandle = 0;
        return FClippingBoundary;
    }
    const TkwDXFEntity* entities = converter->GetSection(csEntities);
    if (!entities) return nullptr;
    const int32_t i = entities->IndexOfHandle(FClippingBoundaryHandle);
    // Found by way of the entities section, the boundary is not kept and the handle stays, so the
    // search is repeated on the next call and can go to the owner once there is one.
    return i < 0 ? nullptr : entities->GetEntity(i);
}

TkwDXFEntity* TkwDXFViewport::GetValidBoundary(TkwDXFConverter* converter) {
    TkwDXFEntity* boundary = GetBoundary(converter);
    if (!boundary) return nullptr;
    // A polyline is decided here either way and never reaches the region test; two points or fewer
    // enclose no area.
    if (auto* poly = dynamic_cast<TkwCADBasePolyline*>(boundary))
        return poly->PointCount() > 2 ? boundary : nullptr;
    if (boundary->EntType() == ceRegion && boundary->Count() > 0) return boundary;
    return nullptr;
}

void TkwDXFViewport::SetBoundary(TkwDXFEntity* boundary) {
    // The viewport only refers to the boundary and does not own it.
    FClippingBoundary = boundary;
    FFlags |= FlagNonRectangularClipping;
}

// ----- loading

TFMatrix TkwDXFViewport::ViewMatrix() {
    const double sheetHeight = FPSpaceHeight == 0 ? 1.0 : FPSpaceHeight;
    // Zero heights must not reach the division: a missing model height takes the sheet height,
    // giving scale 1, and a missing sheet height counts as 1.
    const double modelHeight = FMSpaceHeight == 0 ? sheetHeight : FMSpaceHeight;
    const double k = sheetHeight / modelHeight;
    // A zero vector gives no axis to build the view from, so +Z is written back into the field and
    // stays there.
    if (FViewDirection.X == 0 && FViewDirection.Y == 0 && FViewDirection.Z == 0)
        FViewDirection = {0, 0, 1};
    const TFMatrix view = GetOCSMatrixWithAngle(FViewDirection, FViewTwistAngle);
    const TFPoint t = TransformFPoint(FViewTarget, view);
    TFMatrix m = FMatMul(view, ScaleMatrix(k, k, k));
    // Chosen so that the view centre, measured from the target, lands on the sheet centre. With an
    // identity view, target 0, heights 100 and 1000, k is 0.1; model centre (500, 200) and sheet
    // centre (100, 50) give the offset (50, 30), and the point (500, 200) maps to (50 + 50, 20 +
    // 30), which is (100, 50).
    m.E0 = {FPSpaceCenter.X - (t.X + FMSpaceCenter.X) * k,
            FPSpaceCenter.Y - (t.Y + FMSpaceCenter.Y) * k, FPSpaceCenter.Z - t.Z * k};
    return m;
}

void TkwDXFViewport::AfterLoad(TkwDXFConverter* converter) {
    const double halfW = FPSpaceWidth / 2, halfH = FPSpaceHeight / 2;
    // A centre of (100, 50) with width 40 and height 20 gives left 80, top 60, right 120, bottom
    // 40.
    FBox = {FPSpaceCenter.X - halfW, FPSpaceCenter.Y + halfH, 0,
            FPSpaceCenter.X + halfW, FPSpaceCenter.Y - halfH, 0};
    // Copied before the model-space case below empties FBox, so Rect() still reports the full
    // rectangle.
    FRect = FBox;
    FMatrix = ViewMatrix();
    if (InModelSpace()) {
        SetViewportOff(true);
        FVisibleBoundary = false;
        FBox = EmptyFRect();
    }
    TkwDXFPenEntity::AfterLoad(converter);
}

// ----- drawing iteration

void TkwDXFViewport::MarkFrozenLayers(TkwDXFConverter* converter, bool frozen) const {
    // The same list serves to set and to clear the marks, so it must not change between the two
    // calls around a walk.
    if (FFrozenLayers.Count() == 0) return;
    const TkwDXFEntity* layers = converter->LayersSection();
    if (!layers) return;
    for (int32_t i = 0, n = layers->Count(); i < n; ++i) {
        auto* layer = dynamic_cast<TkwDXFLayer*>(layers->GetEntity(i));
        if (layer && FFrozenLayers.IndexOf(static_cast<int64_t>(layer->Handle())) >= 0)
            layer->SetIsFrozenByViewPort(frozen);
    }
}

void TkwDXFViewport::IterateModelView(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                      const TkwCADEntityProc& finishProc) {
    auto* model = dynamic_cast<TkwDXFLayout*>(converter->ModelLayout());
    if (!model) return;
    // The transform is changed on the top database of the owner chain, while the cut, the layer
    // marks and the iteration parameters belong to the database being drawn.
    TkwDXFConverter* root = RootConverter(converter);
    TkwCADIterate* params = converter->Params();
    // Everything the walk changes goes back as it was, also when an entity throws.
    struct Restore {
        TkwDXFViewport* self;
        TkwDXFConverter* converter;
        TkwDXFConverter* root;
        TkwCADIterate* params;
        TkwCADIterate saved;
        TFMatrix transform;
        ~Restore() {
            // Parameters and transform return to their saved values; the cut, its rectangle and
            // the layer marks are simply cleared.
            if (params) *params = saved;
            self->FActive = false;
            converter->SetViewPortRect(EmptyFRect());
            converter->SetViewPortCut(false);
            self->MarkFrozenLayers(converter, false);
            root->SetTransform3D(transform);
        }
    } restore{
        this, converter, root, params, params ? *params : TkwCADIterate{}, root->Transform3D()};

    root->SetTransform3D(FMatMul(FMatrix, restore.transform));
    converter->SetViewPortCut(true);
    // Has to be read before FMatrix is multiplied in below: FBox is already in sheet coordinates
    // and must not pass through the model-to-sheet matrix.
    const TFMatrix current = params ? params->Matrix : IdentityMatrix();
    converter->SetViewPortRect(OrderedBox(TransformFPoint({FBox.Left, FBox.Top, 0}, current),
                                          TransformFPoint({FBox.Right, FBox.Bottom, 0}, current)));
    MarkFrozenLayers(converter, true);
    if (params) {
        params->Matrix = FMatMul(FMatrix, params->Matrix);
        params->DrawMatrix = FMatMul(FMatrix, params->DrawMatrix);
        // Judged on the combined matrix, so it follows the multiplication above.
        params->Additional = MatrixHasDistortion(params->Matrix, false) ? 1 : 0;
        // The model walk starts at top level: no enclosing insert, and no line type carried over
        // from the sheet.
        params->Insert = nullptr;
        params->ConvertMatrixCurrentInsertToWCS = IdentityMatrix();
        params->XScale = 0;
        params->YScale = 0;
        params->LType = DefaultContinuousLines();
    }
    FActive = true;
    model->Iterate(converter, proc, finishProc);
}

int32_t TkwDXFViewport::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                        const TkwCADEntityProc& finishProc) {
    // A viewport is never walked inside its own view.
    if (FActive) return 0;
    int32_t result = 0;
    if (ShowsModelView()) {
        // The viewport itself goes before the model contents, and its result is the one returned;
        // the model walk has none.
        result = TkwDXFPenEntity::IterateFiltered(converter, proc, finishProc);
        if (converter) IterateModelView(converter, proc, finishProc);
    } else if (FStatusField == 0) {
        result = TkwDXFPenEntity::IterateFiltered(converter, proc, finishProc);
    }
    // Also reached when neither branch ran, so a hidden viewport still gets its finishing call.
    if (finishProc) finishProc(this);
    return result;
}

// ----- teardown and copies

void TkwDXFViewport::BeforeFree() {
    TkwDXFPenEntity::BeforeFree();
    FFrozenLayers.Clear();
    // Dropped without freeing, since the boundary belongs to its own owner.
    FClippingBoundary = nullptr;
    FClippingBoundaryHandle = 0;
}

void TkwDXFViewport::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFPenEntity::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFViewport*>(source);
    // The base part is copied even when the source is another kind of entity; the rest needs a
    // viewport other than this one.
    if (!s || s == this) return;
    FFlags = s->FFlags;
    FFrontClipPlane = s->FFrontClipPlane;
    FBackClipPlane = s->FBackClipPlane;
    // Both viewports end up referring to the same boundary entity.
    FClippingBoundary = s->FClippingBoundary;
    FClippingBoundaryHandle = s->FClippingBoundaryHandle;
    FFrozenLayers.Assign(s->FFrozenLayers);
    // The matrix is copied, but FBox and FRect are not; AfterLoad computes them from the copied
    // centre and size.
    FMatrix = s->FMatrix;
    FMSpaceCenter = s->FMSpaceCenter;
    FMSpaceHeight = s->FMSpaceHeight;
    FOrdIndex = s->FOrdIndex;
    FPSpaceCenter = s->FPSpaceCenter;
    FPSpaceWidth = s->FPSpaceWidth;
    FPSpaceHeight = s->FPSpaceHeight;
    FStatusField = s->FStatusField;
    FThisID = s->FThisID;
    FViewDirection = s->FViewDirection;
    FViewTarget = s->FViewTarget;
    FViewTwistAngle = s->FViewTwistAngle;
    FVisibleBoundary = s->FVisibleBoundary;
    FXDataAppName = s->FXDataAppName;
}

// ----- extended data

bool TkwDXFViewport::WriteExtDataHeader(TkwCADExtendedData& data, std::string_view appID) {
    // Another application name writes nothing, and the false result sends GetExtData to the base
    // class. On success a brace is left open, which WriteExtDataFooter has to close.
    if (!IsEqualText(appID, "ACAD")) return false;
    data.AddString(1001, "ACAD");
    data.AddString(1000, "MVIEW");
    data.AddString(1002, "{");
    return true;
}

void TkwDXFViewport::WriteExtDataFooter(TkwCADExtendedData& data) {
    data.AddString(1002, "}");
}

bool TkwDXFViewport::GetExtData(TkwCADExtendedData& data, std::string_view appID) {
    if (!WriteExtDataHeader(data, appID)) return TkwDXFPenEntity::GetExtData(data, appID);
    data.AddInt16(1070, 16);
    // Group codes repeat, so a reader tells the values apart by position: target before direction,
    // then the 1040 values in exactly this order.
    data.AddPoint(1010, FViewTarget);
    data.AddPoint(1010, FViewDirection);
    data.AddDouble(1040, FViewTwistAngle);
    data.AddDouble(1040, FMSpaceHeight);
    data.AddDouble(1040, FMSpaceCenter.X);
    data.AddDouble(1040, FMSpaceCenter.Y);
    data.AddDouble(1040, 50);  // lens length
    data.AddDouble(1040, FFrontClipPlane);
    data.AddDouble(1040, FBackClipPlane);
    WriteExtDataFooter(data);
    return true;
}

// ----- XML

std::array<TkwXmlField, 13> TkwDXFViewport::XmlFields() {
    // Saving and loading share this table of pointers into the object, which keeps both in
    // agreement; a new entry also needs the array size raised here and in the declaration.
    return {{{kIdPSpaceCenter, &FPSpaceCenter},
             {kIdMSpaceCenter, &FMSpaceCenter},
             {kIdViewDirection, &FViewDirection},
             {kIdViewTarget, &FViewTarget},
             {kIdPSpaceWidth, &FPSpaceWidth},
             {kIdPSpaceHeight, &FPSpaceHeight},
             {kIdFrontClipPlane, &FFrontClipPlane},
             {kIdBackClipPlane, &FBackClipPlane},
             {kIdMSpaceHeight, &FMSpaceHeight},
             {kIdViewTwistAngle, &FViewTwistAngle},
             {kIdStatusField, &FStatusField},
             {kIdThisID, &FThisID},
             {kIdClippingBoundaryHandle, &FClippingBoundaryHandle}}};
}

int32_t TkwDXFViewport::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFPenEntity::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFViewport::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                         IkwResultNode* result, bool isChild) {
    int32_t r = TkwDXFPenEntity::LoadXMLAttribute(id, node, result, isChild);
    // -1 from the base class means the attribute is not one of its own; another result is final
    // and the table is not tried.
    if (r != -1) return r;
    return LoadXmlFields(id, node, result, XmlFields());
}

void RegisterViewportClass() {
    RegisterModelClass<TkwDXFViewport>();
}

}  // namespace ravlin
