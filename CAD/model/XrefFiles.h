#pragma once
// Whether a file named by a drawing may be opened as an external reference.
#include <functional>
#include <string>
#include <string_view>

namespace ravlin {

// False for a network path (two leading slashes or backslashes: the file system is not asked)
// and for anything but a regular file, so a FIFO or a device named by a drawing cannot hang a
// load.
bool IsLocalExistingFile(std::string_view fileName);

// True when the named file exists. A name without extension tries ".dwg", then ".dxf", each
// only when a reader is registered for it; the first found is appended to the name.
bool ResolveXrefFileName(std::string& fileName,
                         const std::function<bool(std::string_view ext)>& isRegistered);

// Whether the DWG reader reads a file's stored preview image in place of its drawing. While an
// external reference loads on this thread it answers false: a referenced drawing is read whole.
bool ReadDwgPreviewImages();
void SetReadDwgPreviewImages(bool value);

// Holds the preview reading off on this thread while it lives, also when the load throws.
class TkwXrefLoadScope {
public:
    TkwXrefLoadScope();
    ~TkwXrefLoadScope();
    TkwXrefLoadScope(const TkwXrefLoadScope&) = delete;
    TkwXrefLoadScope& operator=(const TkwXrefLoadScope&) = delete;
};

}  // namespace ravlin
