// Reads arbitrary bytes as a CGM: element by element through each encoding's reader, asking
// every element for points, strings and colours whatever it is, then whole, as a CGM loads,
// into a drawing database, its raster cells handed over as pixels. A read error may end a walk;
// the load itself never raises.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/import/cgm/CgmReaderBin.h"
#include "CAD/import/cgm/CgmReaderStr.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/ModelPicture.h"
#include "platform/core/StreamErrors.h"
#include "platform/core/Streams.h"

namespace {

using namespace ravlin;

void WalkElements(TkwCGMReader& r, const std::vector<uint8_t>& bytes) {
    r.InitInternalParams(bytes);
    try {
        // Every element moves the reader on, so the walk ends within size elements.
        size_t elements = 0;
        while (r.Position() < r.Size() - 1) {
            if (++elements > bytes.size() + 2) abort();
            const int32_t index = r.ReadTagHeader();
            const int64_t end = r.GetTagEnd();
            switch (index & 3) {
                case 0:
                    while (!r.IsTagEOF()) r.ReadP();
                    break;
                case 1:
                    (void)r.Read_nSF();
                    break;
                case 2:
                    r.ReadColorValuesExtent();
                    (void)r.ColorToColorCAD(r.ReadCgmColor());
                    r.ReadCharacterSetList();
                    break;
                default:
                    r.ReadColorModel();
                    r.ReadCCO_Precision();
                    r.ReadCI_Precision();
                    r.ReadVDC_Type();
                    r.ReadI_Precision();
                    r.ReadR_Precision();
                    r.ReadVDC_R_Precision();
                    r.ReadScalingMode();
                    (void)r.ReadR();
                    (void)r.ReadCD();
                    break;
            }
            r.SetPosition(end);
        }
    } catch (const platform::EReadError&) {
    }
}

void LoadDrawing(const std::vector<uint8_t>& bytes) {
    auto conv = MakeConverter<TkwDXFConverter>();
    TkwCGMLoader::PrepareDrawing(*conv);
    TkwCGMLoader loader(*conv);
    platform::TMemoryViewStream stream(bytes);
    loader.LoadFromStream(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that the sanitizer sees any read behind the data.
    const std::vector<uint8_t> bytes(data, data + size);
    static const bool registered = [] {
        RegisterModelClasses();
        // Decoded cells reach the picture side whole: one pixel for each cell of the bitmap.
        PictureServices().FromPixels = [](int32_t AWidth, int32_t AHeight,
                                          std::span<const uint32_t> APixels) {
            if (AWidth <= 0 || AHeight <= 0 ||
                APixels.size() != static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight))
                abort();
            return std::unique_ptr<TkwModelPicture>();
        };
        return true;
    }();
    (void)registered;
    TkwCGMReaderBin bin;
    WalkElements(bin, bytes);
    TkwCGMReaderStr text;
    WalkElements(text, bytes);
    LoadDrawing(bytes);
    return 0;
}
