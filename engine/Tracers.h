#pragma once
// Object snap tracking: points taken from snaps, each with its tracking lines (horizontal and
// vertical through the point, the extension of a snapped line, a parallel and a perpendicular),
// drawn into a pick bitmap of their own so that a second snap pass finds the lines and where
// they cross the drawing.
#include <memory>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"
#include "CAD/model/Lines.h"
#include "engine/SnapControl.h"

namespace ravlin {

class TkwCADImage;
class TkwSelectionMatrix;

// A tracking line; its snap type tells its kind: osDisabled for the horizontal and vertical
// lines and the line to the base point, osExtension, osParallel, osOrtho for a perpendicular.
class TkwDXFLineTrace : public TkwDXFLine {
    KW_DECLARE_OBJECT_CLASS()
public:
    TObjectSnapMode SnapType() const { return FSnapType; }
    void SetSnapType(TObjectSnapMode Value) { FSnapType = Value; }

private:
    TObjectSnapMode FSnapType = osDisabled;
};

// One tracking point with its lines.
class TSnapMarkerTrace : public TSnapMarker {
public:
    TSnapMarkerTrace(TSnapControl* ASnapControl, const TFPoint& APoint,
                     TkwDXFEntity* ASnappedEntity, TkwDXFEntity* ASnappedEntityTwo);
    ~TSnapMarkerTrace() override;

    const TkwLineState& LineByShowPolar() const { return FLineByShowPolar; }
    const std::vector<TkwOwned<TkwDXFLineTrace>>& Lines() const { return FLines; }
    TkwDXFEntity* SnappedEntity() const { return FSnappedEntity; }
    TkwDXFEntity* SnappedEntityTwo() const { return FSnappedEntityTwo; }

private:
    friend class TkwTracers;
    TkwLineState FLineByShowPolar;
    std::vector<TkwOwned<TkwDXFLineTrace>> FLines;
    TkwDXFEntity* FSnappedEntity;
    TkwDXFEntity* FSnappedEntityTwo;
};

class TkwTracers {
public:
    explicit TkwTracers(TSnapControl* ASnapControl);
    ~TkwTracers();

    int32_t Count() const { return static_cast<int32_t>(FTracers.size()); }
    // Null at or beyond the count.
    TSnapMarkerTrace* GetTrace(int32_t Index) const;
    // The last tracking point equal to APoint (1e-9), -1 when none.
    int32_t IndexOf(const TFPoint& APoint) const;
    // No tracking points, no base point; the matrix starts again from the image's.
    void Clear();
    // A new tracking point with the lines the snapped objects give it.
    TSnapMarkerTrace* Add(const TFPoint& APoint, TSnapControl* ASnapControl,
                          TkwDXFEntity* ASnappedEntity, TkwDXFEntity* ASnappedEntityTwo);
    // Takes the tracking point away and draws the others again; its index, or -1.
    int32_t Remove(const TFPoint& APoint);
    // Draws every tracking point again over a fresh copy of the image's pick bitmap.
    void Regen();

    TkwCADImage* CADImage() const { return FCADImage; }
    void SetCADImage(TkwCADImage* Value);
    const TFPoint& BasePoint() const { return FBasePoint; }
    void SetBasePoint(const TFPoint& Value) { FBasePoint = Value; }
    bool IsShiftPressed() const { return FIsShiftPressed; }
    void SetIsShiftPressed(bool Value) { FIsShiftPressed = Value; }
    bool IsShiftClicked() const { return FIsShiftClicked; }
    void SetIsShiftClicked(bool Value) { FIsShiftClicked = Value; }
    TkwSelectionMatrix& TracersMatrix() const { return *FTracersMatrix; }
    // The visible area in drawing units; tracking lines run across it.
    const TFRect& ViewRect() const { return FViewRect; }
    void SetViewRect(const TFRect& Value) { FViewRect = Value; }

private:
    bool HasBasePoint() const;
    void CopyImageMatrix();
    void BuildTraceLines(TSnapMarkerTrace& ATrace, TkwDXFEntity* AEntity);
    void BuildPolylineLines(TSnapMarkerTrace& ATrace, TkwDXFEntity& APolyline);
    // The lines a snapped line gives: its extension, a parallel through the base point, a
    // perpendicular through the tracking point.
    void AddLine(TSnapMarkerTrace& ATrace, const TFPoint& APoint, const TkwLine& ALine);
    // The line through A and B cut to the view, added with the snap type when any of it shows.
    void AddClipped(TSnapMarkerTrace& ATrace, const TkwLine& ALine, TObjectSnapMode ASnapType);
    void AddPointsToTracerMatrix(TSnapMarkerTrace& ATrace, TkwOwned<TkwDXFLineTrace> ALine);
    TObjectSnapState Mask() const;

    TkwCADImage* FCADImage = nullptr;
    TSnapControl* FSnapControl;
    std::vector<std::unique_ptr<TSnapMarkerTrace>> FTracers;
    std::unique_ptr<TkwSelectionMatrix> FTracersMatrix;
    TFRect FViewRect;
    TFPoint FBasePoint = UndefinedFPoint();
    bool FIsShiftPressed = false, FIsShiftClicked = false;
};

}  // namespace ravlin
