#pragma once
// The makers of a file's thumbnail pictures, filled in at start by the parts of the program that
// read images and drawings; the thumbnail pass picks one by the file's kind. A maker left empty
// makes no picture, and its files keep their icons.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/graphics/Bitmap.h"

namespace qeldesk {

// One file's pictures: the small one always, the large one when asked. The maker draws into
// bitmaps of the sizes it is given.
struct TPictureRequest {
    TPictureRequest(std::string folder, std::string name, bool makeLarge, platform::Bitmap& small,
                    platform::Bitmap& large)
        : Folder(std::move(folder)),
          Name(std::move(name)),
          MakeLarge(makeLarge),
          Small(small),
          Large(large) {}

    std::string Folder;  // with "/" at its end
    std::string Name;
    bool MakeLarge = false;
    platform::Bitmap& Small;
    platform::Bitmap& Large;
    // For drawings: the "DWG thumbnail background" option, whether a DWG without a stored
    // preview is drawn by the engine, and whether the pass was told to stop since.
    bool BlackBackground = false;
    bool DrawMissingPreview = false;
    std::function<bool()> StopRequested;
    // Made on a worker of the pass: the engine draws there through its call for any thread,
    // stopped by StopRequested; else on the window's thread. The font folders handed to it are
    // copied by the window's thread.
    bool OnWorker = false;
    std::string FontPaths;
};

// False when the maker had no picture to give.
using TPictureMaker = std::function<bool(const TPictureRequest& request)>;

struct TPictureMakers {
    TPictureMaker LoadPreviewBitmap;   // raster pictures and metafiles
    TPictureMaker LoadShellThumbnail;  // the desktop's own thumbnail of any file
    TPictureMaker LoadDwgThumbnail;    // a DWG's stored preview, else drawn by the engine
    TPictureMaker RenderDwgThumbnail;  // a DWG drawn by the engine at the picture's size
    TPictureMaker RenderCadThumbnail;  // DXF and plot files drawn by the engine
    // The album's pictures, fitted on white: a picture file, and a DWG's stored preview (in
    // black and white with monochrome; the grey cross without one). False when there is none.
    std::function<bool(const std::string& folder, const std::string& name,
                       platform::Bitmap& bitmap)>
        LoadAlbumPicture;
    std::function<bool(const std::string& folder, const std::string& name, platform::Bitmap& bitmap,
                       bool monochrome)>
        DwgPreviewToBitmap;
    // The version code of a DWG file (0 unknown); false when the file cannot be opened.
    std::function<bool(const std::string& path, uint8_t& code)> ReadDwgVersionCode;
};

TPictureMakers& PictureMakers();

}  // namespace qeldesk
