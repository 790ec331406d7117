#pragma once
// The annotation objects over the view and the tool that places or selects them: presses,
// drags and double clicks in bitmap coordinates come here while a tool is chosen.
#include <functional>
#include <vector>

#include "companions/imageeditor/Annotations.h"

namespace rastiv {

class TAnnotationLayer {
public:
    TAnnotationTool Tool() const { return FTool; }
    // The next object placed is the tool's, as the style makes it.
    void SetTool(TAnnotationTool tool, const TObjectStyle& style);
    // The object-selection tool, the next object's settings kept.
    void SelectObjects();
    // The settings the next object gets (the properties panel's Apply changes them).
    TAnnotation& NextObjectSettings() { return FNext; }

    const std::vector<TAnnotation>& Objects() const { return FObjects; }
    std::vector<TAnnotation>& Objects() { return FObjects; }
    void Clear();
    void DeselectAll();
    void DeleteSelected();

    // The mouse in bitmap coordinates; false when no tool takes it.
    bool Press(const QPointF& at);
    void Move(const QPointF& at);
    void Release(const QPointF& at);
    void DoubleClick();

    void Draw(QPainter& painter) const;

    // Called with each object placed, before the tool becomes object selection.
    std::function<void(TAnnotation& object)> OnPlaced;

private:
    void Finish();

    TAnnotationTool FTool = atNone;
    TAnnotation FNext;
    std::vector<TAnnotation> FObjects;
    bool FPlacing = false;
};

}  // namespace rastiv
