/*
 * Turns presses, moves and releases into annotation objects and keeps their list. A press appends
 * a copy of the prepared settings, moves shift or add its points, and a release, or a double click
 * for a polygon, ends in Finish. While FPlacing is set, the last object in the list is the one
 * being placed, and Move and Finish rely on that. List order is also stacking order: later objects
 * are painted over earlier ones and are hit first.
 */
#include "companions/imageeditor/AnnotationLayer.h"

#include <QPainter>
#include <algorithm>

namespace rastiv {

// Finish has to run before the assignment, because it can set FTool to atSelectObject and would
// undo the new choice.
void TAnnotationLayer::SetTool(TAnnotationTool tool, const TObjectStyle& style) {
    if (FPlacing) Finish();
    FTool = tool;
    FNext = NextObject(tool, style);
}

void TAnnotationLayer::SelectObjects() {
    if (FPlacing) Finish();
    FTool = atSelectObject;
}

void TAnnotationLayer::Clear() {
    FObjects.clear();
    // Must be reset together with the list, or the next Move would call back() on an empty vector.
    FPlacing = false;
}

void TAnnotationLayer::DeselectAll() {
    for (TAnnotation& o : FObjects) o.Selected = false;
}

void TAnnotationLayer::DeleteSelected() {
    std::erase_if(FObjects, [](const TAnnotation& o) { return o.Selected; });
}

bool TAnnotationLayer::Press(const QPointF& at) {
    if (FTool == atNone) return false;
    if (FTool == atSelectObject) {
        DeselectAll();
        // The topmost object under the click.
        auto hit = std::find_if(FObjects.rbegin(), FObjects.rend(),
                                [&](const TAnnotation& o) { return HitsAnnotation(o, at); });
        if (hit != FObjects.rend()) hit->Selected = true;
        return true;
    }
    if (FPlacing && FTool == atClosedPolygon) {
        // The last point follows the mouse: a click fixes it and starts the next.
        FObjects.back().Points.back() = at;
        FObjects.back().Points.push_back(at);
        return true;
    }
    TAnnotation object = FNext;
    // The first point stays as the anchor while the second follows the mouse through Move.
    object.Points = {at, at};
    FObjects.push_back(std::move(object));
    FPlacing = true;
    return true;
}

void TAnnotationLayer::Move(const QPointF& at) {
    if (!FPlacing) return;
    std::vector<QPointF>& points = FObjects.back().Points;
    if (FTool == atFreehand)
        points.push_back(at);
    else
        points.back() = at;
}

void TAnnotationLayer::Release(const QPointF& at) {
    if (!FPlacing) return;
    Move(at);
    // A polygon takes points until the double click.
    if (FTool != atClosedPolygon) Finish();
}

void TAnnotationLayer::DoubleClick() {
    if (FPlacing && FTool == atClosedPolygon) Finish();
}

// Ends the placing. A polygon whose points are A, B, C, C after the closing double click is
// trimmed to A, B, C; an object whose points all coincide is removed, and the tool then stays
// chosen for another try.
void TAnnotationLayer::Finish() {
    FPlacing = false;
    TAnnotation& object = FObjects.back();
    // The double click's own press added a point on the last one.
    while (object.Points.size() > 2 &&
           object.Points.back() == object.Points[object.Points.size() - 2])
        object.Points.pop_back();
    // A click without a drag places nothing.
    const std::vector<QPointF>& points = object.Points;
    if (std::all_of(points.begin(), points.end(),
                    [&](const QPointF& p) { return p == points[0]; })) {
        FObjects.pop_back();
        return;
    }
    if (OnPlaced) OnPlaced(object);
    // Leaves the new object as the only selected one, so a following delete or Apply acts on it
    // alone.
    DeselectAll();
    FObjects.back().Selected = true;
    FTool = atSelectObject;
}

void TAnnotationLayer::Draw(QPainter& painter) const {
    for (const TAnnotation& o : FObjects) DrawAnnotation(painter, o);
}

}  // namespace rastiv
