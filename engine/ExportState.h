#pragma once
// What the quick view and the thumbnail exports share: the font folders the host gave last and
// the SHX search path a load of a drawing starts from.
#include <string>

#include "platform/graphics/base/GraphicsTypes.h"

namespace ravlin {

// ";"-separated folders, last given to fshowcad, showcad, fDrawCad or a non-empty fDrawBmp.
std::string& EngineFontPath();
// The host program's folder, with a final separator.
std::string HostProgramFolder();
// The drawing's folder, the engine font path and the host's fonts folder become the SHX search
// path of the databases made from now on, with SHX fonts on.
void SetSearchPathFor(const std::string& fileName);
// That path for fontPath in place of the engine font path.
std::string SearchPathFor(const std::string& fileName, const std::string& fontPath);
// The extension of a file name in lower case, with its dot.
std::string LowerExtension(const std::string& fileName);

// Where a picture of Width x Height lands, fitted and centred, in a target whose last column
// and row are w and h (a target of w + 1 x h + 1 pixels); the rectangle's edges are pixels of it.
platform::TRect FitDrawingRect(int32_t Width, int32_t Height, int32_t w, int32_t h);

}  // namespace ravlin
