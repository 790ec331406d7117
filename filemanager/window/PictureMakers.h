#pragma once
// The makers of a file's thumbnail pictures, filled in at start by the parts of the program that
// read images and drawings; the thumbnail pass picks one by the file's kind. A maker left empty
// makes no picture, and its files keep their icons.
#include <functional>
#include <string>

#include "platform/graphics/Bitmap.h"

namespace qeldesk {

// One file's pictures: the small one always, the large one when asked. The maker draws into
// bitmaps of the sizes it is given.
struct TPictureRequest {
    std::string Folder;  // with "/" at its end
    std::string Name;
    bool MakeLarge = false;
    platform::Bitmap& Small;
    platform::Bitmap& Large;
};

// False when the maker had no picture to give.
using TPictureMaker = std::function<bool(const TPictureRequest& request)>;

struct TPictureMakers {
    TPictureMaker LoadPreviewBitmap;   // raster pictures and metafiles
    TPictureMaker LoadShellThumbnail;  // the desktop's own thumbnail of any file
};

TPictureMakers& PictureMakers();

}  // namespace qeldesk
