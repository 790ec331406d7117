/*
 * Holds display settings as plain values behind getters and setters, with no checks on what is
 * set. The raster class derives from the wipeout class, so it shares the frame flag and a cast to
 * the wipeout class also accepts raster settings.
 */
#pragma once
// The WIPEOUTVARIABLES and RASTERVARIABLES objects: drawing-wide display settings of wipeouts
// and raster images.
#include <cstdint>

#include "CAD/model/OwneredItem.h"

namespace ravlin {

class TkwCADWipeoutVariables : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwCADWipeoutVariables() { SetName("WIPEOUTVARIABLES"); }

    bool DisplayImageFrame() const { return FDisplayImageFrame; }
    void SetDisplayImageFrame(bool value) { FDisplayImageFrame = value; }

private:
    bool FDisplayImageFrame = true;
};

class TkwCADRasterVariables : public TkwCADWipeoutVariables {
    KW_DECLARE_OBJECT_CLASS()
public:
    // The base constructor has already set its own name; this call replaces it.
    TkwCADRasterVariables() { SetName("RASTERVARIABLES"); }

    bool ImageDisplayQuality() const { return FImageDisplayQuality; }
    void SetImageDisplayQuality(bool value) { FImageDisplayQuality = value; }
    int32_t UnitsForInsertingImages() const { return FUnitsForInsertingImages; }
    void SetUnitsForInsertingImages(int32_t value) { FUnitsForInsertingImages = value; }

private:
    bool FImageDisplayQuality = false;
    int32_t FUnitsForInsertingImages = 0;
};

}  // namespace ravlin
