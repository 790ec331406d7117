#pragma once
// The drawing of a file into a thumbnail bitmap behind fDrawBmp and fDrawCad.
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/base/GraphicsTypes.h"

namespace platform {
class Bitmap;
}

namespace ravlin {

// The file (".dxf" a DXF drawing, ".plt" the plot format registered, any other a DWG) fitted
// and centred in a bitmap of the target's size, borders included; null when cancelled. A read
// failure raises.
std::unique_ptr<platform::Bitmap> DrawThumbnail(const std::string& fileName,
                                                const platform::TRect& target, bool inverse);
// The same on any thread, beside others: fonts searched for in the drawing's folder and
// fontPath, nothing shared written; null once stop answers true.
std::unique_ptr<platform::Bitmap> DrawThumbnailOnThread(const std::string& fileName,
                                                        const std::string& fontPath,
                                                        const platform::TRect& target, bool inverse,
                                                        const std::function<bool()>& stop);
// Stops the thumbnail load in progress and makes the running draw answer null.
void CancelThumbnail();

}  // namespace ravlin
