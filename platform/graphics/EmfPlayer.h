#pragma once
// Drawing enhanced metafiles: the records of a file (read, or translated from a WMF) played onto
// a Canvas with the device context they assume: mapping mode, window and viewport, world
// transform, object table with the stock objects, colours and modes, current position, clip,
// saved states and paths. Damaged records are passed over; so are records that draw nothing
// here (escapes, colour management, OpenGL, comments).
#include "platform/graphics/base/EmfReader.h"

namespace platform {

class Canvas;
class Region;

// Region data as the platform's region: its rectangles, normalised, within the coordinate range
// the player draws in.
Region ToRegion(const EmfRegionData& data);

// Plays the records onto the canvas: the top-left of the picture box (EmfPictureBox) lands on the
// canvas's logical origin, one device unit of the metafile to a logical unit of the canvas. The
// canvas's transform and clip apply to everything drawn; its state is as before afterwards.
void PlayEmf(const EmfReader& emf, Canvas& target);

}  // namespace platform
