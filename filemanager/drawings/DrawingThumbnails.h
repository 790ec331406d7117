#pragma once
// Thumbnails of drawings: a DWG's stored preview, framed by its version, and pictures that the
// engine draws for DWGs without one, for high-resolution DWG thumbnails, and for DXF and plot
// files. The pass of the file panel asks for them through the program's picture makers.
#include <string>

#include "filemanager/common/PictureMakers.h"
#include "platform/graphics/Bitmap.h"

namespace qeldesk {

// Grey with a black line from corner to corner each way: the file has no preview.
void DrawNoPreviewMark(platform::Bitmap& bitmap);

// The stored preview fitted on the background of the request and framed: red, 1 pixel, before
// R2000; blue, 1 pixel, for R2000; blue, 3 pixels, from R2004. Without one, the engine draws
// DWGs older than R2007 when the request allows; any other gets the grey cross.
bool LoadDwgThumbnail(const TPictureRequest& request);
// The engine's picture of the DWG on the background of the request, without frame; grey when
// the engine gives none.
bool RenderDwgThumbnail(const TPictureRequest& request);
// The same for DXF and plot files, always black on white.
bool RenderCadThumbnail(const TPictureRequest& request);

// The stored preview fitted into target on white, centred, without frame; every colour but white
// black with monochrome. Without one the grey cross, and false.
bool DwgPreviewToBitmap(const std::string& folder, const std::string& name,
                        platform::Bitmap& target, bool monochrome);

// Puts these and the DWG version probe among the program's picture makers.
void RegisterDrawingThumbnails();

}  // namespace qeldesk
