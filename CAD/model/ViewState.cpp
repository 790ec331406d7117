/*
 * Works out how a drawing is viewed, as free functions over the database, which holds the state.
 * The getters and setters for direction, angle and circle zoom go through GetActiveVPort, so even
 * a read can add a table entry. Writing a direction or angle changes the viewport alone;
 * ViewTwistMatrix is recomputed when SetActiveVPort runs. A changed segment count passes through
 * RefreshCurveParts to the curves in the blocks.
 */
#include "CAD/model/ViewState.h"

#include <cmath>

#include "CAD/base/Constants.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/VectorMath.h"
#include "CAD/model/Converter.h"
#include "CAD/model/FlatCurve.h"
#include "CAD/model/VPortRecord.h"

namespace ravlin {

TkwDXFVport* GetActiveVPort(TkwDXFConverter& AConverter) {
    if (!AConverter.ActiveVPort)
        AConverter.ActiveVPort = AConverter.FindOrAddTableEntry("*ACTIVE", csVPorts, true);
    // Null when the stored entity is of another class, so callers test the result and fall back to
    // a default.
    return dynamic_cast<TkwDXFVport*>(AConverter.ActiveVPort);
}

void SetActiveVPort(TkwDXFConverter& AConverter, TkwDXFEntity* AVPort) {
    AConverter.ActiveVPort = AVPort;
    TFMatrix twist = IdentityMatrix();
    if (auto* vport = dynamic_cast<TkwDXFVport*>(AVPort))
        twist = GetOCSMatrixWithAngle(vport->ViewDirection(), vport->ViewTwistAngle());
    // The mirror is multiplied in after the twist and also applies when there is no viewport.
    if (!AConverter.IsCrossoverMatrix) twist = FMatMul(twist, ScaleMatrix(1, -1, 1));
    AConverter.ViewTwistMatrix = twist;
}

TFPoint GetVPort(TkwDXFConverter& AConverter) {
    TkwDXFVport* vport = GetActiveVPort(AConverter);
    return vport ? vport->ViewDirection() : TFPoint{0, 0, 1};
}

void SetVPort(TkwDXFConverter& AConverter, const TFPoint& AValue) {
    if (TkwDXFVport* vport = GetActiveVPort(AConverter)) vport->SetViewDirection(AValue);
}

float GetAngle(TkwDXFConverter& AConverter) {
    TkwDXFVport* vport = GetActiveVPort(AConverter);
    return vport ? float(vport->ViewTwistAngle()) : 0.0f;
}

void SetAngle(TkwDXFConverter& AConverter, float AValue) {
    // Written as a negated comparison so that NaN, which fails every comparison, is turned away
    // together with infinities and huge values.
    if (!(std::fabs(AValue) < 2147483647.0f)) return;
    // The remainder keeps the sign: 450 becomes 90 and -450 becomes -90.
    if (TkwDXFVport* vport = GetActiveVPort(AConverter))
        vport->SetViewTwistAngle(std::fmod(double(AValue), 360.0));
}

bool Is3D(TkwDXFConverter& AConverter) {
    const TFPoint direction = GetVPort(AConverter);
    // The test is exact and ignores Z, so a view straight up from below, (0, 0, -1), is not 3D
    // either.
    return direction.X != 0 || direction.Y != 0;
}

int32_t GetCircleZoomPercent(TkwDXFConverter& AConverter) {
    TkwDXFVport* vport = GetActiveVPort(AConverter);
    return vport ? vport->CircleZoomPercent() : 100;
}

void SetCircleZoomPercent(TkwDXFConverter& AConverter, int32_t AValue) {
    if (TkwDXFVport* vport = GetActiveVPort(AConverter)) vport->SetCircleZoomPercent(AValue);
}

bool ResetActiveVPortIfTooSmall(TkwDXFConverter& AConverter, double ASize) {
    // Reads the field itself, because GetActiveVPort would add an entry where there is none to
    // judge.
    auto* vport = dynamic_cast<TkwDXFVport*>(AConverter.ActiveVPort);
    if (!vport) return false;
    const double height = vport->ViewHeight();
    // The zero test comes first to keep the division valid. A size of 10 against a height of 1000
    // gives 0.01 and keeps the viewport; against 1e12 it gives 1e-11 and drops it.
    if (height != 0 && ASize / height >= 1e-10) return false;
    SetActiveVPort(AConverter, nullptr);
    return true;
}

TFMatrix GetUCS(TkwDXFConverter& AConverter, const TkwDXFEntity* ALayout) {
    TFPoint origin{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0};
    // The null test matters when the database has no model layout: two nulls would otherwise
    // compare equal.
    if (ALayout && ALayout == AConverter.ModelLayout()) {
        const TkwHeadVarStruct& header = AConverter.HeadVarStruct();
        origin = header.UCSORG;
        x = header.UCSXDir;
        y = header.UCSYDir;
        if (TkwDXFVport* vport = GetActiveVPort(AConverter); vport && vport->UCSVP()) {
            origin = vport->UCSOrigin();
            x = vport->UCSXDir();
            y = vport->UCSYDir();
        }
    }
    const TFPoint z = CrossFPoint(x, y);
    // The last row moves the UCS origin to zero. With origin (10, 5, 0) and world axes it is (-10,
    // -5, 0), so the point (12, 5, 0) gets the coordinates (2, 0, 0).
    return {x, y, z, {-DotFPoint(origin, x), -DotFPoint(origin, y), -DotFPoint(origin, z)}};
}

TFMatrix GetFullTransform3d(const TkwDXFConverter& AConverter) {
    TFMatrix result = AConverter.Transform3D();
    int32_t depth = 0;
    // A chain that loops back on itself stops after as many steps as any real nesting needs.
    for (const TkwDXFConverter* owner = AConverter.OwnerConverter; owner && depth < 256;
         owner = owner->OwnerConverter, ++depth)
        result = FMatMul(owner->Transform3D(), result);
    return result;
}

TkwDXFConverter* RootConverter(TkwDXFConverter* AConverter) {
    TkwDXFConverter* root = AConverter;
    // Null stays null, and a looping chain ends on one of its members after 256 steps.
    for (int32_t depth = 0; root && root->OwnerConverter && depth < 256; ++depth)
        root = root->OwnerConverter;
    return root;
}

int32_t GetDefaultLayoutIndex(TkwDXFConverter& AConverter) {
    // A negative index means not yet computed; once set, later changes to TILEMODE or the layouts
    // do not alter it.
    if (AConverter.DefaultLayoutIndex < 0)
        AConverter.DefaultLayoutIndex =
            AConverter.HeadVarStruct().TileMode != 0 || AConverter.LayoutsCount() < 2 ? 0 : 1;
    return AConverter.DefaultLayoutIndex;
}

TFRect GetExtents(TkwDXFConverter& AConverter) {
    const TkwHeadVarStruct& header = AConverter.HeadVarStruct();
    // Top takes the larger Y and Bottom the smaller: corners (0, 0, 0) and (10, 5, 0) give left 0,
    // top 5, right 10, bottom 0.
    AConverter.Extents = {header.ExtMim.X, header.ExtMax.Y, header.ExtMim.Z,
                          header.ExtMax.X, header.ExtMim.Y, header.ExtMax.Z};
    return AConverter.Extents;
}

void RefreshCurveParts(TkwDXFConverter& AConverter, int32_t AFlags) {
    // The flags only decide whether to run: either one reloads circles and splines alike.
    if (AConverter.Status() == stEditing || !(AFlags & (RefreshCircles | RefreshSplines))) return;
    TkwDXFGroup* blocks = AConverter.GetSection(csBlocks);
    for (int32_t i = 0; blocks && i < blocks->Count(); ++i) {
        TkwDXFEntity* block = blocks->GetEntity(i);
        for (int32_t j = 0; block && j < block->Count(); ++j)
            if (auto* curve = dynamic_cast<TkwCADBasePolyline*>(block->GetEntity(j)))
                curve->LoadHooks(&AConverter);
    }
}

}  // namespace ravlin

namespace ravlin {

void TkwDXFConverter::SetNumberOfPartsInCircle(int32_t value) {
    if (value == FNumberOfPartsInCircle) return;
    // Counts below 2 select the default. The field is stored before the refresh, since the curves
    // are reloaded against this database.
    FNumberOfPartsInCircle = value > 1 ? value : DefaultCirclePartsCount();
    RefreshCurveParts(*this, RefreshCircles);
}

void TkwDXFConverter::SetNumberOfPartsInSpline(int32_t value) {
    if (value == FNumberOfPartsInSpline) return;
    FNumberOfPartsInSpline = value > 1 ? value : DefaultSplinePartsCount();
    RefreshCurveParts(*this, RefreshSplines);
}

}  // namespace ravlin
