#pragma once
// The SPATIAL_FILTER object that clips an insert: the clip boundary (two points stand for a
// rectangle by its corners), its transforms, the front and back clip planes, and whether the
// clip is on at all (a clip turned off keeps its boundary and cuts nothing).
#include <memory>

#include "CAD/base/TypedLists.h"
#include "CAD/model/OwneredItem.h"

namespace ravlin {

class TkwCADSpatialFilter : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwCADSpatialFilter() : FBounds(std::make_unique<TFPointList>()) {}

    TFPoint Extrusion() const override { return FExtrusion; }
    void SetExtrusion(const TFPoint& value) override { FExtrusion = value; }

    const TFMatrix& InvBlkTransform() const { return FInvBlkTransform; }
    void SetInvBlkTransform(const TFMatrix& value) { FInvBlkTransform = value; }
    const TFMatrix& Clip() const { return FClip; }
    void SetClip(const TFMatrix& value) { FClip = value; }
    TFPointList* Bounds() const { return FBounds.get(); }
    bool BackClip() const { return FBackClip; }
    void SetBackClip(bool value) { FBackClip = value; }
    double BackDist() const { return FBackDist; }
    void SetBackDist(double value) { FBackDist = value; }
    const TFPoint& Clipbdorg() const { return FClipbdorg; }
    void SetClipbdorg(const TFPoint& value) { FClipbdorg = value; }
    bool DisplayBounds() const { return FDisplayBounds; }
    void SetDisplayBounds(bool value) { FDisplayBounds = value; }
    bool ClipEnabled() const { return FClipEnabled; }
    void SetClipEnabled(bool value) { FClipEnabled = value; }
    bool FrontClip() const { return FFrontClip; }
    void SetFrontClip(bool value) { FFrontClip = value; }
    double FrontDist() const { return FFrontDist; }
    void SetFrontDist(double value) { FFrontDist = value; }

private:
    TFMatrix FInvBlkTransform;
    TFMatrix FClip;
    std::unique_ptr<TFPointList> FBounds;
    TFPoint FExtrusion{0, 0, 1};
    bool FBackClip = false;
    double FBackDist = 0;
    TFPoint FClipbdorg{0, 0, 0};
    bool FDisplayBounds = false;
    bool FClipEnabled = true;
    bool FFrontClip = false;
    double FFrontDist = 0;
};

// The spatial clip kept under an entity (an insert's extension dictionary): its child
// "ACAD_FILTER" and that one's child "SPATIAL"; null when either is missing.
TkwCADSpatialFilter* FindSpatialClipInsert(const TkwDXFEntity* entity);

}  // namespace ravlin
