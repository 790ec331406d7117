/*
 * Keeps a drawing pass's current clip as a stack of regions and passes its top on to the canvas,
 * the pick canvas or an exporter's hooks. PushClip copies the top, IntersectClip narrows that copy
 * in place and has it selected or sent, and PopClip drops it and goes back to the region below.
 * Pushes and pops must pair up, and the number PushClip answers has to reach the matching PopClip.
 */
#include "CAD/render/ClipOperations.h"

namespace ravlin {

TkwClipOperations::TkwClipOperations() : FRegionStack(std::make_unique<TkwRegionStack>()) {}
TkwClipOperations::~TkwClipOperations() = default;

void TkwClipOperations::ResetRegionStack() {
    FRegionStack = std::make_unique<TkwRegionStack>();
}

int32_t TkwClipOperations::PushClip(const TkwDXFEntity* AEntity) {
    // On an empty stack Top is nullptr and the new region holds nothing, which stands for no limit
    // yet: the first IntersectClip then copies its region in.
    FRegionStack->Push(FRegionStack->Top());
    if (FIsIterator) {
        // Both hooks must be set before either is called, so an exporter that has only one of them
        // gets no unpaired call.
        if (ExpSaveDC && ExpRestoreDC) ExpSaveDC();
        return 0;
    }
    if (!AEntity || !FCanvas) return 0;
    int32_t saved = FCanvas->SaveDC();
    FCanvasRegion.Update(*FCanvas);
    return saved;
}

void TkwClipOperations::PopClip(const TkwDXFEntity* AEntity, int32_t ASavedDC) {
    FRegionStack->Pop();
    if (FIsIterator) {
        if (ExpSaveDC && ExpRestoreDC) ExpRestoreDC();
        return;
    }
    if (AEntity && FCanvas && ASavedDC > 0) {
        FCanvas->RestoreDC(ASavedDC);
        FDrawRect = FCanvas->ClipBox();
    }
    if (!FCanvas) return;
    if (TkwRegion* top = FRegionStack->Top()) {
        top->Select(*FCanvas);
    } else {
        FCanvasRegion.Assign(static_cast<const TkwRegion*>(nullptr));
        FCanvasRegion.Select(*FCanvas);
    }
}

bool TkwClipOperations::IntersectClip(const TkwDXFEntity* AEntity, const TkwRegion* ARegion) {
    if (!ARegion || !ARegion->HandleAllocated()) return false;
    if (FRegionStack->Count() == 0) {
        FRegionStack->Push(nullptr);
        FRegionStack->Top()->CopyFrom(ARegion);
    } else {
        FRegionStack->Top()->Intersect(ARegion);
    }
    TkwRegion* top = FRegionStack->Top();
    if (top->HandleAllocated()) {
        if (FIsIterator) {
            if (ExpClipRgn) SendRects(ExpClipRgn, top);
        } else if (AEntity) {
            SelectClipRegion(AEntity, top);
        }
    }
    return true;
}

void TkwClipOperations::SelectClipRegion(const TkwDXFEntity* AEntity, TkwRegion* ARegion) {
    (void)AEntity;
    Canvas* device = FCanvas ? FCanvas : FPickCanvas;
    if (!device || !ARegion) return;
    platform::TPoint origin;
    ARegion->Offset(*device, origin);
    TkwRegion current;
    // Changes the caller's region; from IntersectClip that is the stack's top, so later pushes
    // inherit the canvas's clip too.
    if (current.Update(*device) >= 1) ARegion->Intersect(&current);
    if (FCanvas) {
        if (ARegion->Select(*FCanvas) == platform::rtError) {
            ARegion->Assign(static_cast<const TkwRegion*>(nullptr));
            ARegion->Select(*FCanvas);
        }
        FDrawRect = FCanvas->ClipBox();
    }
    if (FPickCanvas) {
        ARegion->Select(*FPickCanvas);
        if (!FCanvas) FDrawRect = FPickCanvas->ClipBox();
    }
}

void TkwClipOperations::FillRegion(const TkwDXFEntity* AEntity, const TkwRegion* ARegion) {
    if (!ARegion || !ARegion->HandleAllocated()) return;
    if (FIsIterator) {
        if (ExpFillRgn) SendRects(ExpFillRgn, ARegion);
        return;
    }
    if (FPickCanvas && PickColor)
        FPickCanvas->FillRegion(*ARegion->Allocated(), {PickColor(AEntity), platform::bsSolid});
    if (FCanvas) ARegion->Paint(*FCanvas);
}

void TkwClipOperations::SendRects(const std::function<void(const platform::TRect*, int32_t)>& AHook,
                                  const TkwRegion* ARegion) {
    const platform::TRect* rects = nullptr;
    // The rectangles lie in the stack's scratch buffer, released once the hook returns, so a hook
    // must copy what it keeps. An empty region still reaches the hook, as nullptr and 0.
    int32_t n = FRegionStack->GetData(ARegion, rects);
    AHook(rects, n);
    FRegionStack->FinalizeData();
}

}  // namespace ravlin
