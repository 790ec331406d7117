#pragma once
// Clip regions of the renderer and the stack that nested inserts, viewports and fills push and
// pop while a drawing is drawn.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "CAD/base/ObjectLists.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Region.h"

namespace ravlin {

using platform::Canvas;
using platform::Region;

// A graphics object holding one device region, or none.
class TRegion {
public:
    TRegion() = default;
    TRegion(const TRegion&) = delete;
    TRegion& operator=(const TRegion&) = delete;
    virtual ~TRegion() = default;

    // Makes an empty region on first use.
    Region* Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    // The region when there is one; never makes one.
    const Region* Allocated() const { return FHandle.get(); }
    // The previous region is deleted; nullptr leaves no region.
    void SetHandle(std::unique_ptr<Region> AHandle);
    // The bounding box; the inverted empty box (MaxInt, MaxInt, -MaxInt, -MaxInt) without a region.
    platform::TRect ClipRect() const;
    void SetClipRect(const platform::TRect& ARect);

    std::function<void(TRegion*)> OnChange;

protected:
    void Changed() {
        if (OnChange) OnChange(this);
    }
    std::unique_ptr<Region> FHandle;
};

class TkwRegion : public TRegion {
public:
    // 0 without a region, else the region's type (1 empty, 2 one rectangle, 3 more).
    int32_t GetState() const;
    // Makes the region the canvas's clip; without a region the clip is removed.
    int32_t Select(Canvas& ACanvas) const;
    // The polygon of the points, fill mode 1 (alternate) or 2 (winding).
    void SetPolygon(const platform::TPoint* APoints, int32_t ACount, int32_t AFillMode);
    // Takes the canvas's clip region; a canvas without one leaves no region.
    int32_t Update(Canvas& ACanvas);
    int32_t CopyFrom(const TkwRegion* ARegion) { return Combine(ARegion, platform::RGN_COPY); }
    // Exclusive or: nested loops alternate between inside and outside.
    int32_t Exclude(const TkwRegion* ARegion) { return Combine(ARegion, platform::RGN_XOR); }
    int32_t Intersect(const TkwRegion* ARegion) { return Combine(ARegion, platform::RGN_AND); }
    // A region source is copied; nullptr leaves no region.
    void Assign(const TkwRegion* Source);
    void Assign(Canvas& Source) { Update(Source); }
    // Moves the region by the device position of the canvas's logical origin, returned in P.
    void Offset(const Canvas& ACanvas, platform::TPoint& P);
    // Fills the region with the canvas's brush; 0 without a region.
    int32_t Paint(Canvas& ACanvas) const;

private:
    int32_t Combine(const TkwRegion* ARegion, platform::TCombineMode AMode);
};

// The clip regions of nested clipping entities; the stack owns them.
class TkwRegionStack : public TkwNotificationList {
public:
    ~TkwRegionStack() override;

    // A new region on top: a copy of ARegion, except that the first one starts without a region.
    // Answers its index.
    int32_t Push(const TkwRegion* ARegion);
    // Frees the top region; answers the index it had, -1 on an empty stack.
    int32_t Pop();
    TkwRegion* Top() const;
    Region* Handle() const;
    TkwRegion* Items(int32_t Index) const { return static_cast<TkwRegion*>(Get(Index)); }
    // The region's rectangles, in the stack's scratch buffer; 0 and nullptr for an empty region
    // or none (the buffer is then released).
    int32_t GetData(const TkwRegion* ARegion, const platform::TRect*& ARects);
    void FinalizeData();

protected:
    void Notify(void* Ptr, TListNotification Action) override;

private:
    std::vector<platform::TRect> FData;
};

}  // namespace ravlin
