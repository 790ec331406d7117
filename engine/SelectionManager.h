#pragma once
// Picking entities of a drawing shown in a navigator: a click takes the entity under the mouse
// (Shift toggles it), in the multi-select mode a rectangle takes every model-space entity inside
// it. The picked entities are marked after every paint and the owner hears of each pick. The
// manager hooks the navigator's mouse and paint events and hands them on to the handlers that
// were there before.
#include <QPointer>
#include <cstdint>
#include <functional>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "engine/DrawingNavigator.h"

namespace ravlin {

class TkwCADImage;
class TkwDXFConverter;
class TkwDXFEntity;

enum TkwManagerMode : uint8_t { mmSelect, mmMultiSelect };

// How the selection marks an entity: small squares at points (drawing units), or, for the kinds
// that show their extent, the outline of its box.
struct TkwSelectionMarks {
    std::vector<TFPoint> Points;
    bool Outline = false;
    TFRect Box;
};
TkwSelectionMarks SelectionMarks(const TkwDXFEntity& AEntity);

class TkwSelectionManager {
public:
    using TSelectEvent = std::function<void(TkwSelectionManager* Sender)>;

    TkwSelectionManager();
    ~TkwSelectionManager();
    TkwSelectionManager(const TkwSelectionManager&) = delete;
    TkwSelectionManager& operator=(const TkwSelectionManager&) = delete;

    TkwDrawingNavigator* DNavigator() const { return FDNavigator.data(); }
    // Binds the navigator (its earlier handlers kept, its zoom rectangle switched off) and its
    // drawing image; binding the same one again only takes its image anew; null unbinds.
    void SetDNavigator(TkwDrawingNavigator* Value);
    TkwCADImage* Img() const { return FImg; }
    TkwManagerMode Mode() const { return FMode; }
    void SetMode(TkwManagerMode Value) { FMode = Value; }
    // The selection, in the order it was made.
    const std::vector<TkwDXFEntity*>& Entities() const { return FEntities; }
    const std::vector<TkwDXFEntity*>& SelectedEntities() const { return FEntities; }

    // The entity under a client point, from the image's pick bitmap.
    TkwDXFEntity* FindEntity(const TPoint& APoint) const;
    // Forgets the selection; nothing stays marked.
    void Cancel();
    // Forgets the selection and shows the image's layout AIndex.
    void SetLayouts(int32_t AIndex);

    // Fired with a null sender after every left-button release while an image is bound.
    TSelectEvent OnSelect;
    // Whether the last left-button release picked (a click, or a rectangle in the multi-select
    // mode); a drag that zoomed or panned picked nothing, whatever stays selected.
    bool Picked() const { return FPicked; }

private:
    void MouseDown(TkwDrawingNavigator* Sender, TMouseButton Button, TShiftState Shift, int32_t X,
                   int32_t Y);
    void MouseMove(TkwDrawingNavigator* Sender, TShiftState Shift, int32_t X, int32_t Y);
    void MouseUp(TkwDrawingNavigator* Sender, TMouseButton Button, TShiftState Shift, int32_t X,
                 int32_t Y);
    void ImagePaint(TkwDrawingNavigator* Sender);
    void Unbind();
    void InvalidateSelection();
    // The entities of the model space whose boxes lie inside the rectangle on the screen.
    std::vector<TkwDXFEntity*> EntitiesInside(const TRect& ARect) const;
    void DrawMarkers(platform::Canvas& ACanvas) const;
    TRect SelectionRect() const;

    QPointer<TkwDrawingNavigator> FDNavigator;
    TkwCADImage* FImg = nullptr;
    TkwDXFConverter* FConverter = nullptr;
    TPoint FDownPoint, FCurPoint;
    bool FSelection = false;
    bool FPicked = false;
    TkwManagerMode FMode = mmSelect;
    std::vector<TkwDXFEntity*> FEntities;
    TPoint FStartPoint;
    TkwDrawingNavigator::TMouseEvent FOnMouseDownOld, FOnMouseUpOld;
    TkwDrawingNavigator::TMouseMoveEvent FOnMouseMoveOld;
    TkwDrawingNavigator::TNotifyEvent FOnImagePaint;
};

}  // namespace ravlin
