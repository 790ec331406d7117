#pragma once
// The drawing routines of raster images and OLE frames: a picture drawn into the device
// parallelogram of its frame, clipped by its boundary, from a reduced copy when it is shown much
// smaller than it is; an OLE frame as its rectangle.
#include <cstdint>

#include "CAD/base/Enums.h"
#include "platform/graphics/base/GraphicsTypes.h"

namespace ravlin {

class TkwDrawingPass;
class TkwDXFEntity;
class TkwModelPicture;

void DrawRasterImage(TkwDrawingPass& APass, TkwDXFEntity* AEntity);
void DrawOle(TkwDrawingPass& APass, TkwDXFEntity* AEntity);
// An upright picture stretched into the device rectangle; a monochrome picture on black is
// inverted after. An exporter's pass hands it to the image hook instead.
void StretchImageIntoRect(TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
                          const TkwModelPicture& APicture, const platform::TRect& ARect);
// The reduction the caching mode draws a picture of ASource pixels at ADevice pixels from: 8, 4
// or 1 (none).
int32_t CachedReduction(TkwCachingRasterMode AMode, double ADeviceU, double ADeviceV,
                        double ASourceU, double ASourceV);

}  // namespace ravlin
