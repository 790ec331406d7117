#pragma once
// The image of Computer Graphics Metafiles, binary and clear text, and its registration as the
// picture format of .cgm files. The reading is the CGM loader's (CAD/import/cgm); the image
// adds the loading protocol of a picture and how converted CGM pens draw.
#include <cstdint>
#include <memory>

#include "CAD/model/FileExtensionRegistry.h"
#include "CAD/render/FormatImageBases.h"

namespace ravlin {

class TkwCGMLoader;

class TkwCGMImage : public TkwVectorImage {
public:
    TkwCGMImage();
    ~TkwCGMImage() override;

    // Reads the stream as a CGM into the drawing. Never raises: a damaged file ends the load
    // with Error() set, and what was read stays.
    void LoadFromStream(platform::TStream& Stream) override;
    // Ends the running load before its next element.
    void StopLoading() override;
    // Pens wider than a pixel are geometric, with the entity's end caps and joins and a miter
    // limit of 10.
    void ApplyLineWeight(const TkwDXFEntity* Entity) override;

    bool Error() const { return FError; }
    // The clipboard format "Belmarsk CGM Image".
    static uint16_t ClipboardFormat();
    // The class the drawing's extension registry makes CGM images by.
    static const TkwImageClass& ImageClass();

private:
    std::unique_ptr<TkwCGMLoader> FLoader;
    bool FError = false;
};

// Registers .cgm ("CGM image") as a picture format and in the drawing's extension registry, and
// the clipboard format. Calling it again changes nothing.
void RegisterCgmImageFormat();
void UnregisterCgmImageFormat();

}  // namespace ravlin
