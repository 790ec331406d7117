#pragma once
// The clip operations of a drawing pass: entities that clip push the current clip, narrow it with
// their own region, draw, and pop it again; exporters get the same steps through their hooks.
#include <cstdint>
#include <functional>
#include <memory>

#include "CAD/model/ExportHooks.h"
#include "CAD/render/ClipRegions.h"

namespace ravlin {

class TkwDXFEntity;

// The region hooks (ExpSaveDC, ExpRestoreDC, ExpClipRgn, ExpFillRgn) are the pass's own.
class TkwClipOperations : public TkwRegionHooks {
public:
    TkwClipOperations();
    virtual ~TkwClipOperations();

    // The pass's canvas; nullptr while only the pick bitmap is drawn.
    Canvas* FCanvas = nullptr;
    // The pick bitmap's canvas while it is drawn, else nullptr.
    Canvas* FPickCanvas = nullptr;
    // The pass feeds an exporter's hooks instead of a canvas.
    bool FIsIterator = false;
    // The device clip box of the pass.
    platform::TRect FDrawRect;
    // The canvas's own clip, as read at the last saved state.
    TkwRegion FCanvasRegion;
    std::unique_ptr<TkwRegionStack> FRegionStack;

    // The colour an entity is drawn in on the pick bitmap.
    std::function<platform::TColor(const TkwDXFEntity* AEntity)> PickColor;

    // A new empty stack, at the start of a pass; cleared again at its end.
    void ResetRegionStack();
    // Pushes a copy of the top region; with an entity (and a canvas) also saves the canvas state
    // and answers its number, else 0.
    int32_t PushClip(const TkwDXFEntity* AEntity);
    // Pops the top region; with an entity restores the saved canvas state; then selects the new top
    // region, or no clip when the stack is empty.
    void PopClip(const TkwDXFEntity* AEntity, int32_t ASavedDC);
    // Narrows the top region by ARegion (or pushes a copy of it on an empty stack) and, with an
    // entity, selects the result. False, with nothing changed, when ARegion has no region.
    bool IntersectClip(const TkwDXFEntity* AEntity, const TkwRegion* ARegion);
    // Moves the region to the device, narrows it by the canvas's clip and selects it.
    virtual void SelectClipRegion(const TkwDXFEntity* AEntity, TkwRegion* ARegion);
    // Fills the region with the canvas's brush, and on the pick bitmap in the entity's pick colour.
    void FillRegion(const TkwDXFEntity* AEntity, const TkwRegion* ARegion);

private:
    void SendRects(const std::function<void(const platform::TRect*, int32_t)>& AHook,
                   const TkwRegion* ARegion);
};

}  // namespace ravlin
