#pragma once
// Pictures of image files and metafiles for thumbnails, the preview panel and albums: decoded
// by extension (large JPEG files by the decoder's own reduction), then placed into bitmaps whose
// size the caller chose: unscaled and centred when they fit, else reduced into the middle.
#include <cstdint>
#include <span>
#include <string>

#include "filemanager/common/PictureMakers.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphic.h"

namespace qeldesk {

// The ground of pictures that do not fill their bitmap.
inline constexpr platform::TColor PictureGround = platform::RGBColor(128, 128, 128);

// The JPEG decoded at 1/8 of its sides when it has more than 64 times targetPixels, at 1/4
// above 16 times, at 1/2 above 4 times, else whole. Empty when it cannot be decoded.
platform::Bitmap DecodeJpegScaled(std::span<const uint8_t> bytes, int64_t targetPixels);

// Fits the picture into the bitmap, centred, on grey for a bitmap and on white for any other
// graphic, and stretches it there.
void StretchPictureInto(const platform::Bitmap& picture, platform::Bitmap& target);
void StretchPictureInto(platform::TGraphic& picture, platform::Bitmap& target);

// The picture of folder + name into the request's small bitmap and, when asked, its large one.
// True when a picture was placed; a file that cannot be read leaves the bitmaps as they were.
bool LoadPreviewBitmap(const TPictureRequest& request);
// The album's picture of a file: bitmaps that fit are centred on white.
bool LoadAlbumPicture(const std::string& folder, const std::string& name, platform::Bitmap& bitmap);

// Puts these loaders and the desktop's thumbnails among the program's picture makers, and the
// picture formats they read among the platform's.
void RegisterImagePreviews();

}  // namespace qeldesk
