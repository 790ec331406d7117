#pragma once
// The registry of picture formats: file extension to the graphic class that reads it. Readers
// register when the library starts; a viewer asks it for the class of a file.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Graphic.h"

namespace platform {

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

struct TPictureFormat {
    std::string Extension;  // lower case, without the dot
    std::string Description;
    TGraphicFactory Factory;
    const void* ClassId;  // tells apart the classes when unregistering
};

class TPicture {
public:
    // Registers (or replaces) the format of an extension; the extension is taken without a leading
    // dot and without regard to case. ClassId identifies the graphic class for
    // UnregisterGraphicClass.
    static void RegisterFileFormat(const std::string& AExtension, const std::string& ADescription,
                                   TGraphicFactory AFactory, const void* AClassId = nullptr);
    static void UnregisterGraphicClass(const void* AClassId);
    // The format of a file name's extension (or a bare extension), if one is registered.
    static std::optional<TPictureFormat> FindFormat(const std::string& AFileNameOrExtension);
    // A new graphic for the file's extension, nullptr when none is registered.
    static std::unique_ptr<TGraphic> CreateGraphic(const std::string& AFileNameOrExtension);
    static std::vector<TPictureFormat> FileFormats();
    // A filter text "Description (*.ext)|*.ext|..." of every format, for file dialogs.
    static std::string GraphicFilter();
};

}  // namespace platform
