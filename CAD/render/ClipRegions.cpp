/*
 * Wraps one optional device region per object and stacks such objects for nested clips. Having no
 * region differs from having an empty one: the first sets no limit, the second lets nothing
 * through. Copying, intersecting and exclusive-or all run through Combine, which settles the cases
 * where either side has no region. The stack owns its items and lends out one rectangle buffer,
 * filled by GetData and freed by FinalizeData.
 */
#include "CAD/render/ClipRegions.h"

#include <limits>

namespace ravlin {

Region* TRegion::Handle() {
    if (!FHandle) FHandle = std::make_unique<Region>();
    return FHandle.get();
}

void TRegion::SetHandle(std::unique_ptr<Region> AHandle) {
    FHandle = std::move(AHandle);
    Changed();
}

platform::TRect TRegion::ClipRect() const {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // Inverted so that growing it by minimum and maximum gives just the other box: the smaller of
    // kMax and 5 is 5.
    if (!FHandle) return {kMax, kMax, -kMax, -kMax};
    return FHandle->Box();
}

void TRegion::SetClipRect(const platform::TRect& ARect) {
    *Handle() = Region(ARect);
    Changed();
}

int32_t TkwRegion::GetState() const {
    return FHandle ? FHandle->Type() : 0;
}

int32_t TkwRegion::Select(Canvas& ACanvas) const {
    return ACanvas.SelectClipRegion(FHandle.get());
}

void TkwRegion::SetPolygon(const platform::TPoint* APoints, int32_t ACount, int32_t AFillMode) {
    FHandle = std::make_unique<Region>(
        APoints, size_t(std::max(ACount, 0)),
        AFillMode == platform::pfmWinding ? platform::pfmWinding : platform::pfmAlternate);
    Changed();
}

int32_t TkwRegion::Update(Canvas& ACanvas) {
    Region clip;
    int32_t result = ACanvas.GetClipRegion(clip);
    if (result < 1) {
        FHandle.reset();
    } else {
        *Handle() = std::move(clip);
        Changed();
    }
    return result;
}

int32_t TkwRegion::Combine(const TkwRegion* ARegion, platform::TCombineMode AMode) {
    // An operand without a region changes nothing, so CopyFrom cannot be used to clear this one;
    // Assign(nullptr) does that.
    if (!ARegion || !ARegion->FHandle) return GetState();
    if (AMode == platform::RGN_COPY || !FHandle) {
        // Combining into no region yet gives a copy of the other.
        *Handle() = *ARegion->FHandle;
        Changed();
        return GetState();
    }
    // Intersecting (0,0,10,10) with (5,5,20,20) leaves (5,5,10,10), while two rectangles that do
    // not meet leave an empty region that is still allocated.
    int32_t result = FHandle->CombineWith(*ARegion->FHandle, AMode);
    if (result == platform::rtError)
        FHandle.reset();
    else
        Changed();
    return result;
}

void TkwRegion::Assign(const TkwRegion* Source) {
    if (!Source) {
        FHandle.reset();
        Changed();
        return;
    }
    CopyFrom(Source);
}

void TkwRegion::Offset(const Canvas& ACanvas, platform::TPoint& P) {
    P = ACanvas.ViewportOrg();
    if ((P.X != 0 || P.Y != 0) && FHandle) {
        FHandle->Offset(P.X, P.Y);
        Changed();
    }
}

int32_t TkwRegion::Paint(Canvas& ACanvas) const {
    if (!FHandle) return 0;
    ACanvas.FillRegion(*FHandle);
    return 1;
}

TkwRegionStack::~TkwRegionStack() {
    // Must run here: in the base destructor the virtual Notify no longer reaches this class's
    // override, which frees the regions.
    Clear();
}

void TkwRegionStack::Notify(void* Ptr, TListNotification Action) {
    // The stack owns its regions: one that leaves is freed.
    if (Action != lnAdded) std::unique_ptr<TkwRegion>(static_cast<TkwRegion*>(Ptr));
}

int32_t TkwRegionStack::Push(const TkwRegion* ARegion) {
    auto item = std::make_unique<TkwRegion>();
    if (Count() > 0) item->CopyFrom(ARegion);
    return Add(item.release());
}

int32_t TkwRegionStack::Pop() {
    int32_t index = Count() - 1;
    if (index >= 0) Delete(index);
    return index;
}

TkwRegion* TkwRegionStack::Top() const {
    return Count() > 0 ? Items(Count() - 1) : nullptr;
}

Region* TkwRegionStack::Handle() const {
    TkwRegion* top = Top();
    // Tested first because TRegion::Handle would make a region where there was none.
    return top && top->HandleAllocated() ? top->Handle() : nullptr;
}

int32_t TkwRegionStack::GetData(const TkwRegion* ARegion, const platform::TRect*& ARects) {
    ARects = nullptr;
    if (!ARegion || ARegion->GetState() <= platform::rtNull) {
        FinalizeData();
        return 0;
    }
    FData = ARegion->Allocated()->Rects();
    ARects = FData.data();
    return int32_t(FData.size());
}

void TkwRegionStack::FinalizeData() {
    // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
    // Pointers from GetData end here.
    std::vector<platform::TRect>().swap(FData);
}

}  // namespace ravlin
