#pragma once
// The desktop's own thumbnails: the freedesktop thumbnail cache in the user's cache folder,
// PNG files named by the MD5 of the file's URI, in a folder per size. They count only while
// their stored modification time is the file's; no thumbnailer is started.
#include <QImage>
#include <QSize>
#include <string>

#include "filemanager/common/PictureMakers.h"

namespace qeldesk {

// The file's URI as the thumbnail cache names it: "file://" and the path with every byte
// outside the URI's plain characters written as %XX.
std::string ThumbnailUri(const std::string& path);
// The cached thumbnail of a file for a picture of that size (normal up to 128 pixels, large up
// to 256); null when there is none or it is stale.
QImage FindDesktopThumbnail(const std::string& path, QSize wanted);
// The small bitmap becomes the thumbnail fitted into its size; the large one, when asked, gets
// it stretched on grey. False when the desktop has none.
bool LoadShellThumbnail(const TPictureRequest& request);

}  // namespace qeldesk
