#pragma once
// Loading the picture of an image definition from its file or its web address.
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/graphics/PictureFormats.h"

namespace ravlin {

// The graphic of the file FindImageFile gives, decoded from memory; null when there is no such
// file or it cannot be read.
std::unique_ptr<platform::TGraphic> LoadImageFileGraphic(
    std::string_view fileName, std::string_view drawingFolder,
    std::span<const std::string> searchFolders);

// The picture of the file FindImageFile gives, decoded from memory; the picture is left empty
// when there is no such file or it cannot be read. Answers whether it holds a graphic.
bool LoadImageFilePicture(platform::TPicture& picture, std::string_view fileName,
                          std::string_view drawingFolder,
                          std::span<const std::string> searchFolders);

// Downloads the address (when downloads are allowed) and decodes it by the extension of its
// file name. A failed download leaves the picture as it was; bytes that do not decode empty it.
void LoadPictureFromURL(platform::TPicture& picture, std::string_view url);

}  // namespace ravlin
