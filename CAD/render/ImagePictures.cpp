#include "CAD/render/ImagePictures.h"

#include <vector>

#include "CAD/base/Download.h"
#include "CAD/model/ImageFiles.h"
#include "platform/core/FileNames.h"
#include "platform/core/StreamErrors.h"
#include "platform/core/Streams.h"
#include "platform/graphics/GraphicConversions.h"

namespace ravlin {

bool LoadImageFilePicture(std::unique_ptr<platform::TGraphic>& picture, std::string_view fileName,
                          std::string_view drawingFolder,
                          std::span<const std::string> searchFolders) {
    picture.reset();
    const std::string path = FindImageFile(fileName, drawingFolder, searchFolders);
    if (path.empty()) return false;
    try {
        const std::vector<uint8_t> bytes = platform::ReadFileBytes(path);
        picture = platform::LoadGraphicFromMemory(bytes, platform::ExtractFileExt(path));
    } catch (const platform::EStreamError&) {
        picture.reset();
    }
    return picture != nullptr;
}

void LoadPictureFromURL(std::unique_ptr<platform::TGraphic>& picture, std::string_view url) {
    platform::TMemoryStream bytes;
    std::string fileName;
    if (!DownloadURLToStream(url, bytes, fileName)) return;
    picture = platform::LoadGraphicFromStream(bytes, platform::ExtractFileExt(fileName));
}

}  // namespace ravlin
