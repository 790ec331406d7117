/*
 * Turns an image's file name or web address into a decoded graphic. Both routes fetch the bytes
 * first and then choose the decoder by extension: that of the path found on disk, or that of the
 * file name the download reports. Only the disk route turns a stream error into a null graphic.
 */
#include "CAD/render/ImagePictures.h"

#include <vector>

#include "CAD/base/Download.h"
#include "CAD/model/ImageFiles.h"
#include "platform/core/FileNames.h"
#include "platform/core/StreamErrors.h"
#include "platform/core/Streams.h"
#include "platform/graphics/GraphicConversions.h"

namespace ravlin {

std::unique_ptr<platform::TGraphic> LoadImageFileGraphic(
    std::string_view fileName, std::string_view drawingFolder,
    std::span<const std::string> searchFolders) {
    const std::string path = FindImageFile(fileName, drawingFolder, searchFolders);
    if (path.empty()) return nullptr;
    // The catch covers reading and decoding alike, but only for stream errors; another kind of
    // exception reaches the caller.
    try {
        const std::vector<uint8_t> bytes = platform::ReadFileBytes(path);
        return platform::LoadGraphicFromMemory(bytes, platform::ExtractFileExt(path));
    } catch (const platform::EStreamError&) {
        return nullptr;
    }
}

bool LoadImageFilePicture(platform::TPicture& picture, std::string_view fileName,
                          std::string_view drawingFolder,
                          std::span<const std::string> searchFolders) {
    picture.SetGraphic(LoadImageFileGraphic(fileName, drawingFolder, searchFolders));
    return picture.Graphic() != nullptr;
}

void LoadPictureFromURL(platform::TPicture& picture, std::string_view url) {
    platform::TMemoryStream bytes;
    std::string fileName;
    if (!DownloadURLToStream(url, bytes, fileName)) return;
    picture.SetGraphic(platform::LoadGraphicFromStream(bytes, platform::ExtractFileExt(fileName)));
}

}  // namespace ravlin
