/*
 * Turns left clicks and dragged rectangles in a navigator into a list of picked entities and draws
 * their marks over the drawing. Binding swaps the navigator's handlers for the manager's own and
 * keeps the earlier ones to call and to put back. A press stores the start point, moves stretch
 * the rectangle, and the release changes the list, asks for a repaint and tells the owner. The
 * paint then works out the marks afresh from the list, so no screen positions are stored. Repaint
 * areas also come from the list and must be taken before it changes.
 */
#include "engine/SelectionManager.h"

#include <algorithm>

#include "CAD/base/Boxes.h"
#include "CAD/base/Tolerance.h"
#include "CAD/model/FlatCurve.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Text.h"
#include "CAD/model/Viewport.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/SelectionMatrix.h"
#include "platform/graphics/Canvas.h"

namespace ravlin {

namespace {

// Half the side of a marker square, and the margin of an entity's screen area around its box.
constexpr int32_t kMarkerHalf = 4;
// Not less than kMarkerHalf, or the outer halves of squares on the box's corners would stay on
// screen after a deselection.
constexpr int32_t kAreaMargin = 4;

// Inserts are tested by class before the switch, so one counts whatever kind it reports.
bool ShowsItsBox(const TkwDXFEntity& e) {
    if (dynamic_cast<const TkwDXFInsert*>(&e)) return true;
    switch (e.EntType()) {
        case ceDimension:
        case ceACADTable:
        case ceMLine:
        case ceCurvePolygon:
        case ceHatch:
        case cePolyPolygon:
        case ceGradientPolygon:
        case ceMPolygon:
        case ceOle2Frame:
        case ce3DSolid:
        case ceImageEnt:
            return true;
        default:
            return false;
    }
}

// Walks once round the box at height Z1, giving four corners, or eight points with the side
// middles between them. A box from 0 to 10 across and 0 to 4 up has its middles at 5 and 2.
void AddBoxCorners(std::vector<TFPoint>& APoints, const TFRect& b, bool AMiddles) {
    const double mx = (b.Left + b.Right) / 2, my = (b.Top + b.Bottom) / 2;
    APoints.push_back({b.Left, b.Top, b.Z1});
    if (AMiddles) APoints.push_back({mx, b.Top, b.Z1});
    APoints.push_back({b.Right, b.Top, b.Z1});
    if (AMiddles) APoints.push_back({b.Right, my, b.Z1});
    APoints.push_back({b.Right, b.Bottom, b.Z1});
    if (AMiddles) APoints.push_back({mx, b.Bottom, b.Z1});
    APoints.push_back({b.Left, b.Bottom, b.Z1});
    if (AMiddles) APoints.push_back({b.Left, my, b.Z1});
}

// The device box of a drawing box's eight corners.
TRect DeviceBox(const TkwCADImage& AImage, const TFRect& b) {
    // Starts inside out, so the first corner sets all four sides. All eight corners are needed
    // because in a turned view any of them may be the outermost on the screen.
    TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const double x : {b.Left, b.Right})
        for (const double y : {b.Top, b.Bottom})
            for (const double z : {b.Z1, b.Z2}) {
                const TPoint p = AImage.GetPoint({x, y, z});
                r = {std::min(r.Left, p.X), std::min(r.Top, p.Y), std::max(r.Right, p.X),
                     std::max(r.Bottom, p.Y)};
            }
    return r;
}

}  // namespace

// The first branch that fits decides, so the order of the tests matters. A solid is looked for
// inside the line branch and adds its third and fourth points to the two of the line. An entity
// that fits no branch can still be selected but gets no mark.
TkwSelectionMarks SelectionMarks(const TkwDXFEntity& AEntity) {
    TkwSelectionMarks m;
    m.Box = AEntity.Box();
    if (auto* point = dynamic_cast<const TkwDXFPoint*>(&AEntity)) {
        m.Points.push_back(point->Point());
    } else if (auto* line = dynamic_cast<const TkwDXFLine*>(&AEntity)) {
        m.Points = {line->Point(), line->Point1()};
        if (auto* solid = dynamic_cast<const TkwDXFSolid*>(&AEntity)) {
            m.Points.push_back(solid->Point2());
            m.Points.push_back(solid->Point3());
        }
    } else if (AEntity.EntType() == ceViewport) {
        if (!IsBadFRect(m.Box)) AddBoxCorners(m.Points, m.Box, false);
    } else if (auto* poly = dynamic_cast<const TkwCADBasePolyline*>(&AEntity)) {
        for (int32_t i = 0; i < poly->PointCount(); ++i) m.Points.push_back(poly->GetPolyPoint(i));
    } else if (dynamic_cast<const TkwDXFText*>(&AEntity) || AEntity.EntType() == ceShape ||
               AEntity.EntType() == ceMText) {
        if (!IsBadFRect(m.Box)) AddBoxCorners(m.Points, m.Box, true);
    } else if (ShowsItsBox(AEntity)) {
        // DrawMarkers converts the box without testing it again, so a bad box must never set the
        // outline.
        m.Outline = !IsBadFRect(m.Box);
    }
    return m;
}

TkwSelectionManager::TkwSelectionManager() = default;

TkwSelectionManager::~TkwSelectionManager() {
    Unbind();
}

// The pointer empties itself when the navigator is destroyed, and then there is nothing to give
// back. Handlers set on the navigator after binding are overwritten here, so whoever hooked last
// has to unhook first.
void TkwSelectionManager::Unbind() {
    TkwDrawingNavigator* nav = FDNavigator.data();
    if (!nav) return;
    nav->OnMouseDown = FOnMouseDownOld;
    nav->OnMouseMove = FOnMouseMoveOld;
    nav->OnMouseUp = FOnMouseUpOld;
    nav->OnPaint = FOnImagePaint;
    FDNavigator = nullptr;
}

void TkwSelectionManager::SetDNavigator(TkwDrawingNavigator* Value) {
    FImg = nullptr;
    FConverter = nullptr;
    // The handlers are saved only for a different navigator. Saving them again on the same one
    // would store the manager's own as the earlier ones, and each event would then call itself
    // without end.
    if (Value != FDNavigator.data()) {
        Unbind();
        FDNavigator = Value;
        if (Value) {
            Value->SetRectZooming(false);
            FOnMouseDownOld = Value->OnMouseDown;
            FOnMouseMoveOld = Value->OnMouseMove;
            FOnMouseUpOld = Value->OnMouseUp;
            FOnImagePaint = Value->OnPaint;
            // These handlers hold a bare pointer to the manager, which is why the destructor
            // unbinds.
            Value->OnMouseDown = [this](TkwDrawingNavigator* s, TMouseButton b, TShiftState sh,
                                        int32_t x, int32_t y) { MouseDown(s, b, sh, x, y); };
            Value->OnMouseMove = [this](TkwDrawingNavigator* s, TShiftState sh, int32_t x,
                                        int32_t y) { MouseMove(s, sh, x, y); };
            Value->OnMouseUp = [this](TkwDrawingNavigator* s, TMouseButton b, TShiftState sh,
                                      int32_t x, int32_t y) { MouseUp(s, b, sh, x, y); };
            Value->OnPaint = [this](TkwDrawingNavigator* s) { ImagePaint(s); };
        }
    }
    if (TkwDrawingNavigator* nav = FDNavigator.data()) {
        FImg = nav->CADImage();
        FConverter = FImg ? FImg->Converter() : nullptr;
    }
}

TkwDXFEntity* TkwSelectionManager::FindEntity(const TPoint& APoint) const {
    TkwSelectionMatrix* pick = FImg ? FImg->SelectionMatrix() : nullptr;
    return pick ? pick->GetElementInMatrix(APoint.X, APoint.Y).Entity : nullptr;
}

void TkwSelectionManager::Cancel() {
    // The areas are worked out from the list, so this comes before it is emptied.
    InvalidateSelection();
    FEntities.clear();
    if (TkwDrawingNavigator* nav = FDNavigator.data()) nav->update();
}

void TkwSelectionManager::SetLayouts(int32_t AIndex) {
    Cancel();
    if (FImg) FImg->SetCurrentLayout(FImg->GetLayout(AIndex));
}

void TkwSelectionManager::InvalidateSelection() {
    TkwDrawingNavigator* nav = FDNavigator.data();
    if (!nav || !FImg) return;
    for (const TkwDXFEntity* e : FEntities) {
        const TFRect box = e->Box();
        if (IsBadFRect(box)) continue;
        const TRect r = DeviceBox(*FImg, box);
        // The box's last pixel counts, hence the 1. A box from 10 to 20 gives a start of 6 and a
        // width of 19, up to pixel 24, just where a marker centred on 20 ends.
        nav->update(r.Left - kAreaMargin, r.Top - kAreaMargin,
                    r.Right - r.Left + 2 * kAreaMargin + 1, r.Bottom - r.Top + 2 * kAreaMargin + 1);
    }
}

// Sorts the two corners, so a drag may run in any direction: from (50, 40) to (20, 60) gives 20,
// 40, 50, 60.
TRect TkwSelectionManager::SelectionRect() const {
    return {std::min(FDownPoint.X, FCurPoint.X), std::min(FDownPoint.Y, FCurPoint.Y),
            std::max(FDownPoint.X, FCurPoint.X), std::max(FDownPoint.Y, FCurPoint.Y)};
}

void TkwSelectionManager::MouseDown(TkwDrawingNavigator* Sender, TMouseButton Button,
                                    TShiftState Shift, int32_t X, int32_t Y) {
    if (Button != mbLeft) return;
    // Both corners start at the press, so the rectangle is a single point until the mouse moves.
    FDownPoint = FCurPoint = {X, Y};
    FSelection = true;
    if (FMode == mmMultiSelect && FDNavigator) FDNavigator->update();
    FStartPoint = {X, Y};
    if (FOnMouseDownOld) FOnMouseDownOld(Sender, Button, Shift, X, Y);
}

void TkwSelectionManager::MouseMove(TkwDrawingNavigator* Sender, TShiftState Shift, int32_t X,
                                    int32_t Y) {
    if (FSelection && FMode == mmMultiSelect) {
        FCurPoint = {X, Y};
        if (FDNavigator) FDNavigator->update();
    }
    if (FOnMouseMoveOld) FOnMouseMoveOld(Sender, Shift, X, Y);
}

void TkwSelectionManager::MouseUp(TkwDrawingNavigator* Sender, TMouseButton Button,
                                  TShiftState Shift, int32_t X, int32_t Y) {
    if (!FImg || Button != mbLeft) return;
    const bool shift = Shift.Contains(ssShift);
    // Lowered first, so a release that ends a mere drag reports no pick.
    FPicked = false;
    // A click must end on the very pixel it began on; one pixel of movement makes it a drag.
    if (X == FStartPoint.X && Y == FStartPoint.Y) {
        InvalidateSelection();
        if (FMode == mmSelect && FSelection) {
            // Without Shift the list is emptied before the search, so the entity found is always
            // added, and a click on empty ground deselects everything.
            if (!shift) FEntities.clear();
            if (TkwDXFEntity* e = FindEntity({X, Y})) {
                auto at = std::find(FEntities.begin(), FEntities.end(), e);
                if (at == FEntities.end())
                    FEntities.push_back(e);
                else if (shift)
                    FEntities.erase(at);
            }
            FSelection = false;
            FPicked = true;
        }
    }
    if (FMode == mmMultiSelect) {
        InvalidateSelection();
        FCurPoint = {X, Y};
        // A plain click in this mode is a rectangle of one pixel.
        std::vector<TkwDXFEntity*> inside = EntitiesInside(SelectionRect());
        // With Shift the rectangle only adds: entities already listed are skipped, not toggled as
        // by a click.
        if (!shift) FEntities.clear();
        for (TkwDXFEntity* e : inside)
            if (std::find(FEntities.begin(), FEntities.end(), e) == FEntities.end())
                FEntities.push_back(e);
        FSelection = false;
        FPicked = true;
    }
    if (FEntities.empty()) FSelection = false;
    if (FDNavigator) FDNavigator->update();
    if (FOnMouseUpOld) FOnMouseUpOld(Sender, Button, Shift, X, Y);
    // Comes last, when the list and the picked flag are settled.
    if (OnSelect) OnSelect(nullptr);
}

std::vector<TkwDXFEntity*> TkwSelectionManager::EntitiesInside(const TRect& ARect) const {
    std::vector<TkwDXFEntity*> found;
    TkwDXFEntity* model = FImg ? FImg->GetLayout(0) : nullptr;
    if (!model) return found;
    const auto inside = [&](const TPoint& p) {
        return p.X >= ARect.Left && p.X <= ARect.Right && p.Y >= ARect.Top && p.Y <= ARect.Bottom;
    };
    for (int32_t i = 0, n = model->Count(); i < n; ++i) {
        TkwDXFEntity* e = model->GetEntity(i);
        if (!e) continue;
        const TFRect b = e->Box();
        if (IsBadFRect(b)) continue;
        // Two opposite corners decide, and the rectangle's edges count as inside.
        if (inside(FImg->GetPoint(b.TopLeft())) && inside(FImg->GetPoint(b.BottomRight())))
            found.push_back(e);
    }
    return found;
}

// The earlier paint handler runs last, so what it draws lies over the marks.
void TkwSelectionManager::ImagePaint(TkwDrawingNavigator* Sender) {
    if (platform::Canvas* canvas = Sender ? Sender->Canvas() : nullptr) {
        DrawMarkers(*canvas);
        if (FSelection && FMode == mmMultiSelect) {
            const TRect r = SelectionRect();
            canvas->SetBrushStyle(platform::bsClear);
            canvas->SetPen({});
            canvas->SetPenStyle(platform::psDot);
            canvas->Rectangle({r.Left, r.Top, r.Right + 1, r.Bottom + 1});
        }
    }
    if (FOnImagePaint) FOnImagePaint(Sender);
}

void TkwSelectionManager::DrawMarkers(platform::Canvas& ACanvas) const {
    if (!FImg) return;
    // Marked in the colour entities are drawn in by default, so the marks show on the image's
    // background.
    platform::TPen pen;
    pen.Color = FImg->DefaultColor();
    ACanvas.SetPen(pen);
    ACanvas.SetBrushStyle(platform::bsClear);
    for (const TkwDXFEntity* e : FEntities) {
        const TkwSelectionMarks m = SelectionMarks(*e);
        for (const TFPoint& p : m.Points) {
            const TPoint c = FImg->GetPoint(p);
            // The square is nine pixels wide, four on each side of the point's own.
            ACanvas.Rectangle({c.X - kMarkerHalf, c.Y - kMarkerHalf, c.X + kMarkerHalf + 1,
                               c.Y + kMarkerHalf + 1});
        }
        if (m.Outline) {
            const TRect r = DeviceBox(*FImg, m.Box);
            ACanvas.SetPenColor(platform::RGBColor(255, 0, 0));
            ACanvas.Rectangle({r.Left, r.Top, r.Right + 1, r.Bottom + 1});
            // Puts the colour back for the squares of the next entity.
            ACanvas.SetPenColor(pen.Color);
        }
    }
}

}  // namespace ravlin
