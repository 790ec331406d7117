#pragma once
// The drawing database of DWG files and the load that fills it: the version check, the choice
// of reader and the steps around the read. A fault in one object leaves the drawing without
// that object; the load then answers a warning that names the object's handle.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/Enums.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/Converter.h"

namespace ravlin {

// The version of a DWG version text; raises EdwgError "Unsupported old DWG version ID:" or
// "Unsupported new DWG version ID:" with the text quoted.
TkwDWGVersion DwgVersionFromText(std::string_view text);

class TkwDWGConverter : public TkwDXFConverter {
public:
    using TkwDXFConverter::TkwDXFConverter;

    // 0 for a supported DWG version text; raises otherwise.
    uint8_t VersionFromString(std::string_view text) const override;
    // Every new DWG drawing starts with its tables in place.
    void InitializeDrawing() override;
    void StopLoading() override { FStopped = true; }
    bool Stopped() const { return FStopped; }
    // A load starts unstopped, whatever an earlier load was told.
    void ResetStopped() { FStopped = false; }
    // The file's own preview as a BMP file when a load read it in place of the drawing; empty
    // otherwise. It stays bytes: only what draws it decodes it.
    const std::vector<uint8_t>& Preview() const { return FPreview; }
    void SetPreview(std::vector<uint8_t> bmp) { FPreview = std::move(bmp); }

private:
    bool FStopped = false;
    std::vector<uint8_t> FPreview;
};

struct TdwgLoadResult {
    TkwDWGVersion Version = acR2000;
    // Empty, or "EdwgError: Entity handle = $2F." for the first object that could not be read.
    std::string Warning;
    int32_t ObjectsFailed = 0;
    bool Millimetres = false;  // the drawing's MEASUREMENT is metric
};

// Reads a whole DWG file into the database. An empty file reads nothing; a file shorter than
// its version text raises the stream's read error; structural faults raise EdwgError. With
// readPreview, a file that stores a preview gives only that (the database's Preview) and its
// drawing is not read.
TdwgLoadResult LoadDwg(TkwDWGConverter& conv, std::span<const uint8_t> file,
                       const TdwgProgressEvent& progress = {}, bool readPreview = false);

}  // namespace ravlin
