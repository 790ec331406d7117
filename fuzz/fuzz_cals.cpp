// CALS and GP4 raster files over arbitrary bytes: the header reader and the conversion to TIFF
// (its check decodes the Group 4 data) never crash, and a failed conversion leaves no file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "companions/imaging/CalsRaster.h"
#include "companions/imaging/CalsToTiff.h"
#include "platform/core/TemporaryFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = platform::MakePrivateTemporaryFolder("fuzz-cals");
    if (folder.empty()) std::abort();
    const std::string target = folder + "/$$$.tif";
    std::span<const uint8_t> file(data, size);
    imaging::TCalsHeader header;
    const bool readable = imaging::ReadCalsHeader(file, header);
    if (readable && (header.Width == 0 || header.Height == 0 || header.Orientation == 0 ||
                     header.Orientation > 8 || header.DataOffset >= size))
        std::abort();
    const bool converted = imaging::WriteCalsAsTiff(file, target);
    if (converted && !readable) std::abort();
    if (::access(target.c_str(), F_OK) == 0) {
        if (!converted) std::abort();
        ::unlink(target.c_str());
    }
    return 0;
}
