#pragma once
// The image editor's conversion of CALS and GP4 raster files into TIFF files it can open: the
// Group 4 data is copied into a TIFF strip as it stands, with the size, orientation and density
// of the CALS header; it is decoded once only to check it, so a damaged file converts to nothing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace imaging {

// The message a failed conversion shows, followed by nothing (the text ends in a blank).
inline constexpr char kFileNotReadable[] = "File not readable: ";

// Writes the TIFF for the CALS file held in `file` to `target`, which must not exist yet; false,
// with no file left at `target`, when the CALS file is damaged or the TIFF cannot be written.
bool WriteCalsAsTiff(std::span<const uint8_t> file, const std::string& target);

// The conversions of one editor process. Each goes to "$$$.tif" in a private temporary folder of
// its own, so two editors or two conversions never share a file, and a failed one never leaves
// an earlier result behind under its name.
class TRasterConversions {
public:
    TRasterConversions() = default;
    ~TRasterConversions();
    TRasterConversions(const TRasterConversions&) = delete;
    TRasterConversions& operator=(const TRasterConversions&) = delete;

    // The TIFF made from the CALS or GP4 file `source`; "" when it is not readable.
    std::string ConvertCals(const std::string& source);
    // Removes every TIFF made so far with its folder (the editor's clean-up at exit).
    void Clear();

private:
    std::vector<std::string> folders_;
};

}  // namespace imaging
