#include "CAD/dwgdxf/DwgLoad.h"

#include "CAD/base/Constants.h"
#include "CAD/dwgdxf/Dwg12Reader.h"
#include "platform/core/StreamErrors.h"

namespace ravlin {

TkwDWGVersion DwgVersionFromText(std::string_view text) {
    TkwDWGVersion version = acR2000;
    switch (GetDWGVersionFromHeader(text, version)) {
        case 0:
            return version;
        case 1:
        case 2:
            throw EdwgError("Unsupported old DWG version ID: \"" + std::string(text) + "\"");
        default:
            throw EdwgError("Unsupported new DWG version ID: \"" + std::string(text) + "\"");
    }
}

uint8_t TkwDWGConverter::VersionFromString(std::string_view text) const {
    DwgVersionFromText(text);
    return 0;
}

void TkwDWGConverter::InitializeDrawing() {
    TkwDXFConverter::InitializeDrawing();
    InitializeSectionsBegin();
}

namespace {

// Ends the read on every way out: the database leaves its loading state and hears the end.
struct TdwgReadScope {
    TkwDWGConverter& Conv;
    explicit TdwgReadScope(TkwDWGConverter& conv) : Conv(conv) {
        Conv.BeginRead();
        Conv.SetLoading(true);
    }
    ~TdwgReadScope() {
        if (Conv.Status() == stLoading) Conv.SetLoading(false);
        Conv.EndRead();
    }
};

}  // namespace

TdwgLoadResult LoadDwg(TkwDWGConverter& conv, std::span<const uint8_t> file,
                       const TdwgProgressEvent& progress, bool readPreview) {
    TdwgLoadResult result;
    // A preview of an earlier load no longer stands for what the database holds.
    conv.SetPreview({});
    if (file.empty()) return result;
    if (file.size() < 6) throw platform::EReadError();
    const std::string text(file.begin(), file.begin() + 6);
    result.Version = DwgVersionFromText(text);
    conv.HeadVarStructPtr()->Version = static_cast<uint8_t>(result.Version);
    conv.ResetStopped();
    // Files before R13 have a layout of their own and a reader of their own.
    std::unique_ptr<TdwgReader> made = result.Version < acR13
                                           ? MakeDwg12Reader(&conv, file, result.Version)
                                           : std::make_unique<TdwgReader>(&conv, file);
    TdwgReader& reader = *made;
    reader.SetVersion(result.Version);
    reader.OnProgress = progress;
    reader.StopRequested = [&conv] { return conv.Stopped(); };
    reader.ReadPreviewImage = readPreview;
    {
        TdwgReadScope scope(conv);
        reader.ReadFile();
        conv.SetLoading(false);
    }
    conv.SetPreview(reader.TakePreview());
    conv.SortEntities();
    reader.SetViewportOrder();
    result.Warning = reader.StoredError();
    result.ObjectsFailed = reader.ObjectsFailed();
    result.Millimetres = reader.Structure().Measurement() == 1;
    return result;
}

}  // namespace ravlin
