#pragma once
// The registry of picture formats: file extension to the graphic class that reads it. Readers
// register when the library starts; a viewer asks it for the class of a file. A picture object
// holds one graphic, reads files into the class their extension names and tells its owner of
// every change of the graphic.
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
    TPicture() = default;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;
    virtual ~TPicture();

    TGraphic* Graphic() const { return FGraphic.get(); }
    // Takes the graphic (null empties the picture) and tells of the change.
    void SetGraphic(std::unique_ptr<TGraphic> Value);
    // A copy: a new graphic of the class of Value that takes it (Assign); null empties the
    // picture. Raises EInvalidGraphic for a class no format registered.
    void AssignGraphic(const TGraphic* Value);
    // Reads the file into a new graphic of the class registered for its extension (any letter
    // case). An extension nobody registered raises EInvalidGraphic; a failed read reaches the
    // caller and leaves the picture as it was.
    void LoadFromFile(const std::string& FileName);
    int32_t Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int32_t Height() const { return FGraphic ? FGraphic->Height() : 0; }

    std::function<void(TPicture* Sender)> OnChange;
    TGraphic::TProgressEvent OnProgress;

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
    // A new graphic of the class of AGraphic, made by the factory registered for that class;
    // nullptr when no format makes graphics of that class.
    static std::unique_ptr<TGraphic> CreateGraphicLike(const TGraphic& AGraphic);

protected:
    virtual void Changed();

private:
    TGraphic::TProgressEvent ProgressRelay();
    void Hook(TGraphic& G);

    std::unique_ptr<TGraphic> FGraphic;
};

// A new graphic of Source's class that took Source (Assign). Raises EInvalidGraphic for a class
// no format registered.
std::unique_ptr<TGraphic> CopyGraphic(const TGraphic& Source);

}  // namespace platform
