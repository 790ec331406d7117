/*
 * Wraps the Group 4 data of a CALS file in a TIFF and keeps track of the temporary folders holding
 * the results. A conversion parses the header, writes the data as one raw strip, closes the file,
 * and opens it again to decode each line as a check. Libtiff's messages are counted during both
 * steps, and a count above zero means failure. Folders of successful conversions are remembered
 * until Clear or the destructor removes them; a failed one deletes its own.
 */
#include "companions/imaging/CalsToTiff.h"

#include <tiffio.h>
#include <unistd.h>

#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <memory>

#include "companions/imaging/CalsRaster.h"
#include "platform/core/TemporaryFolder.h"

namespace imaging {

namespace {

// libtiff's messages go nowhere but into a count: any error or warning while checking the data
// (a premature end among them) makes the file damaged.
int CountMessage(TIFF*, void* count, const char*, const char*, va_list) {
    ++*static_cast<int*>(count);
    // Nonzero tells libtiff the message is dealt with, so its global handler does not print it.
    return 1;
}

struct TTiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TTiff = std::unique_ptr<TIFF, TTiffCloser>;

// The TIFF keeps the address of `messages` for as long as it is open, so the counter must outlive
// it; callers declare it first. The options are copied on opening and can be freed at once.
TTiff OpenTiff(const std::string& path, const char* mode, int& messages) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, CountMessage, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, CountMessage, &messages);
    TTiff tif(TIFFOpenExt(path.c_str(), mode, options));
    TIFFOpenOptionsFree(options);
    return tif;
}

bool WriteTiff(const TCalsHeader& header, std::span<const uint8_t> data,
               const std::string& target) {
    int messages = 0;
    TTiff tif = OpenTiff(target, "w", messages);
    if (!tif) return false;
    TIFF* t = tif.get();
    // With a strip as high as the picture, the whole data is strip 0. Group 4 codes white as 0,
    // hence MINISWHITE.
    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, header.Width) &&
              TIFFSetField(t, TIFFTAG_IMAGELENGTH, header.Height) &&
              TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1) &&
              TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1) &&
              TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4) &&
              TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) &&
              TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
              TIFFSetField(t, TIFFTAG_ORIENTATION, header.Orientation) &&
              TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, header.Height) &&
              TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (ok && header.Density > 0) {
        ok = TIFFSetField(t, TIFFTAG_XRESOLUTION, float(header.Density)) &&
             TIFFSetField(t, TIFFTAG_YRESOLUTION, float(header.Density)) &&
             TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    ok = ok && TIFFWriteRawStrip(t, 0, const_cast<uint8_t*>(data.data()), tmsize_t(data.size())) ==
                   tmsize_t(data.size());
    // Writes the directory out now, so that a failure there still counts in the result; the close
    // in the destructor comes too late for that.
    ok = ok && TIFFFlush(t) == 1;
    return ok && messages == 0;
}

// Decodes the strip line by line into one line's buffer; every line must decode cleanly.
bool DecodesCleanly(const std::string& target, uint32_t height) {
    int messages = 0;
    TTiff tif = OpenTiff(target, "r", messages);
    if (!tif || messages) return false;
    // One byte extra keeps the buffer from being empty.
    auto line = std::make_unique<uint8_t[]>(size_t(TIFFScanlineSize(tif.get())) + 1);
    // Lines are read in order, as each Group 4 line is coded against the one above it.
    for (uint32_t row = 0; row < height; ++row)
        if (TIFFReadScanline(tif.get(), line.get(), row) != 1 || messages) return false;
    return true;
}

}  // namespace

// symlink_status does not follow links, so a link pointing to nothing also counts as an existing
// target. A failure after that point removes what was written.
bool WriteCalsAsTiff(std::span<const uint8_t> file, const std::string& target) {
    TCalsHeader header;
    if (!ReadCalsHeader(file, header)) return false;
    // The target is new: an existing file is never written through.
    if (std::filesystem::exists(std::filesystem::symlink_status(target))) return false;
    // WriteTiff has closed its TIFF on return, so the check reads the finished file.
    if (WriteTiff(header, file.subspan(header.DataOffset), target) &&
        DecodesCleanly(target, header.Height))
        return true;
    ::unlink(target.c_str());
    return false;
}

TRasterConversions::~TRasterConversions() {
    Clear();
}

std::string TRasterConversions::ConvertCals(const std::string& source) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return {};
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (in.bad()) return {};
    const std::string folder = platform::MakePrivateTemporaryFolder("rastiv");
    if (folder.empty()) return {};
    const std::string target = folder + "/$$$.tif";
    // WriteCalsAsTiff leaves no file on failure, so the folder is empty and rmdir can remove it.
    // Only folders with a result enter the list.
    if (!WriteCalsAsTiff(file, target)) {
        ::rmdir(folder.c_str());
        return {};
    }
    folders_.push_back(folder);
    return target;
}

void TRasterConversions::Clear() {
    std::error_code ec;
    // Errors go into `ec` instead of being thrown, which matters as the destructor comes through
    // here. One folder that cannot be removed does not stop the others.
    for (const std::string& folder : folders_) std::filesystem::remove_all(folder, ec);
    folders_.clear();
}

}  // namespace imaging
