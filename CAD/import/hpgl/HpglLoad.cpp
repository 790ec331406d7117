/*
 * Runs a plot reader over a stream and returns the page size it found. The stream is first tested
 * for gzip; the reader gets the unpacked copy if there is one, and otherwise the stream itself,
 * set back to where it stood.
 */
#include "CAD/import/hpgl/HpglLoad.h"

#include <memory>
#include <string>

#include "CAD/base/Unzip.h"
#include "CAD/model/Converter.h"

namespace ravlin {

namespace {

// The unpacked bytes of gzip data, null for data that is not gzip or does not unpack.
std::unique_ptr<platform::TMemoryStream> Gunzipped(platform::TStream& S) {
    const int64_t start = S.Position();
    uint8_t magic[2] = {0, 0};
    if (S.Size() - start < 2 || S.Read(magic, 2) != 2 || magic[0] != 0x1F || magic[1] != 0x8B) {
        S.SetPosition(start);
        return nullptr;
    }
    S.SetPosition(start);
    platform::TMemoryStream packed;
    packed.CopyFrom(S, S.Size() - start);
    packed.SetPosition(0);
    auto unpacked = std::make_unique<platform::TMemoryStream>();
    std::string name;
    // Set back before unpacking, so that a failed attempt leaves the stream ready to be read as it
    // is.
    S.SetPosition(start);
    if (!GUnzipStream(packed, *unpacked, name)) return nullptr;
    unpacked->SetPosition(0);
    return unpacked;
}

}  // namespace

TFPoint ReadPlotData(TkwDXFConverter& Conv, platform::TStream& S,
                     const TkwPlotReadOptions& Options) {
    std::unique_ptr<platform::TMemoryStream> unpacked = Gunzipped(S);
    TFPoint page;
    {
        // The inner scope destroys the reader before the source is cleared, and unpacked outlives
        // the reader that reads from it.
        TkwHPGLReader reader(&Conv, unpacked ? unpacked.get() : &S);
        reader.SetUsePSInstruction(Options.UsePSInstruction);
        reader.OnProgress = Options.OnProgress;
        reader.ReadFile();
        page = reader.Page();
    }
    Conv.SetSource(nullptr);
    return page;
}

}  // namespace ravlin
