#pragma once
// What the file manager reads of a DWG file itself, without loading the drawing: the version
// string at its start and the preview picture stored in R13 and later files.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/DwgStamp.h"

namespace qeldesk {

// The version string: the first seven bytes up to the first zero; empty when the seventh byte
// is not zero or the file is shorter.
std::string DwgVersionText(std::span<const uint8_t> head);
// 0 unknown, 1 AC1004/AC1006, 2 AC1009/AC1012, 3 AC1013/AC1014, 4 AC1015, 5 AC1018, 6 AC1021,
// 7 AC1024, 8 AC1027, 9 AC1032.
uint8_t DwgVersionCode(std::string_view versionText);
// "R12", "R13", "R14", "R2000" ... "R2018"; empty for unknown and the oldest versions. The
// string, not the code, tells R12 from R13.
std::string DwgVersionLabel(std::string_view versionText);
// The version string of a file; empty when it cannot be read.
std::string ReadDwgVersionText(const std::string& path);
// The version code of a file; 0 when it cannot be read.
uint8_t DwgFileVersionCode(const std::string& path);
// Whether the file starts with "AC".
bool HasDwgSignature(const std::string& path);

struct TDwgPreview {
    // A complete BMP file; empty when the file stores no readable preview.
    std::vector<uint8_t> Bmp;
    bool R13OrLater = false, R2000 = false, R2004 = false, R2007 = false, R2010 = false;
    bool PngGeneration = false;  // AC1027 and AC1032 store PNG previews
};

using TDwgReadAt = ravlin::TkwDwgReadAt;

// The stored preview: only BMP and PNG entries, each bounded by the file's size; a DIB gets a
// file header whose pixels follow its colour table. With blackBackground, an 8-bit preview
// whose first colour is white has its greys inverted; else with monochrome every colour but
// white turns black.
TDwgPreview ExtractDwgPreview(const TDwgReadAt& readAt, uint64_t fileSize, bool blackBackground,
                              bool monochrome);
TDwgPreview ExtractDwgPreview(std::span<const uint8_t> file, bool blackBackground, bool monochrome);
TDwgPreview ExtractDwgPreview(const std::string& path, bool blackBackground, bool monochrome);

}  // namespace qeldesk
