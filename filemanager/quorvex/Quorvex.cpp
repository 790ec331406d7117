/*
 * Converts a drawing file to a DWG or DXF file of a chosen version, behind two exported C
 * functions. Convert checks its arguments and the version code, reads the source into memory,
 * loads it with the DWG or DXF reader and gives the result to the matching writer. Reading,
 * loading and writing each catch every exception and turn it into a result code, so these errors
 * do not cross the C boundary.
 */
#include "filemanager/quorvex/Quorvex.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "CAD/base/Constants.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/export/CADtoDXF.h"
#include "CAD/export/DwgExport.h"
#include "CAD/model/ConverterOwner.h"
#include "CAD/model/ModelClasses.h"
#include "platform/core/Streams.h"

namespace quorvex {

using namespace ravlin;

namespace {

// The drawing a conversion read, handed to a writer.
class TSourceDrawing : public TkwConverterOwner {
public:
    explicit TSourceDrawing(TkwConverterRef<> AConv) : FConv(std::move(AConv)) {}
    TkwDXFConverter* Converter() const override { return FConv.get(); }

private:
    TkwConverterRef<> FConv;
};

bool IsDwf(std::span<const uint8_t> file) {
    static constexpr char kDwf[] = "(DWF V";
    return file.size() >= 6 && std::memcmp(file.data(), kDwf, 6) == 0;
}

// A DWG file by its version text, anything else as DXF (text or binary); the readers' errors
// reach the caller.
TkwConverterRef<> ReadDrawing(std::span<const uint8_t> file) {
    TkwDWGVersion version = acR2000;
    const std::string_view head(reinterpret_cast<const char*>(file.data()),
                                std::min<size_t>(file.size(), 6));
    // Only the answer 1 leads to the DXF reader; any other goes to the DWG reader, which may still
    // refuse the version.
    if (GetDWGVersionFromHeader(head, version) != 1) {
        auto dwg = MakeConverter<TkwDWGConverter>();
        LoadDwg(*dwg, file);
        return TkwConverterRef<>(dwg.release());
    }
    TkwConverterRef<> dxf = MakeConverter<TkwDXFConverter>();
    platform::TMemoryViewStream stream(file);
    std::string info;
    LoadDxf(*dxf, stream, info);
    return dxf;
}

// The engine version a code writes; false for a code this library cannot write.
bool WritableVersion(int32_t code, TTargetFormat& format, TkwDWGVersion& version) {
    const TVersionCode* row = FindVersionCode(code);
    if (!row || row->Format == TTargetFormat::Dwf) return false;
    if (GetDWGVersionFromHeader(row->FileVersion, version) != 0) return false;
    format = row->Format;
    // DWG can be written in two versions only, while DXF takes acR12 and whatever compares
    // greater.
    if (format == TTargetFormat::Dwg) return version == acR2000 || version == acR2004;
    return version >= acR12;
}

int32_t Convert(const char* source, const char* target, int32_t code) {
    if (!source || !*source || !target || !*target) return crBadArguments;
    TTargetFormat format = TTargetFormat::Dwg;
    TkwDWGVersion version = acR2000;
    // Checked before the source is opened, so a wrong code is reported even when the source does
    // not exist.
    if (!WritableVersion(code, format, version)) return crUnsupportedVersion;
    std::vector<uint8_t> bytes;
    try {
        bytes = platform::ReadFileBytes(source);
    } catch (...) {
        return crReadFailed;
    }
    if (bytes.empty() || IsDwf(bytes)) return crUnsupportedSource;
    RegisterModelClasses();
    // Declared outside the try block so that it outlives the writer, which gets only a raw pointer
    // to it.
    std::unique_ptr<TSourceDrawing> drawing;
    try {
        drawing = std::make_unique<TSourceDrawing>(ReadDrawing(bytes));
    } catch (...) {
        // Damaged, or of a version the readers refuse.
        return crUnsupportedSource;
    }
    try {
        std::unique_ptr<TkwCADDirectExport> writer;
        if (format == TTargetFormat::Dwg)
            writer = std::make_unique<TkwCADtoDWG>(drawing.get());
        else
            writer = std::make_unique<TkwCADtoDXF>(drawing.get());
        writer->SetVersion(version);
        writer->SaveToFile(std::filesystem::path(target));
    } catch (...) {
        return crWriteFailed;
    }
    return crConverted;
}

}  // namespace
}  // namespace quorvex

extern "C" {

// The version code, not the function's name, decides between DWG and DXF output, and the source
// may be DXF too.
__attribute__((visibility("default"))) int32_t DWG2DWG(const char* source, const char* target,
                                                       int32_t version) {
    return quorvex::Convert(source, target, version);
}

// Opens no file: with a source name and a known code the answer is crUnsupportedSource, whatever
// the target.
__attribute__((visibility("default"))) int32_t DWF2DWG(const char* source, const char* target,
                                                       int32_t version) {
    (void)target;
    if (!source || !*source) return quorvex::crBadArguments;
    if (!quorvex::FindVersionCode(version)) return quorvex::crUnsupportedVersion;
    return quorvex::crUnsupportedSource;
}
}
