#include "CAD/dwgdxf/DxfLoad.h"

#include <algorithm>
#include <memory>
#include <span>

#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "platform/core/Streams.h"

namespace ravlin {

namespace {

// The database hears the end of the read, the caller gets the file's comment and the copy of
// the bytes goes, also when the read raised.
class TdxfReadEnd {
public:
    TdxfReadEnd(TkwDXFConverter& AConv, const TdxfReader& AReader, std::string& AFileInfo)
        : FConv(AConv), FReader(AReader), FFileInfo(AFileInfo) {}
    ~TdxfReadEnd() {
        FConv.ReleaseSource();
        FConv.EndRead();
        FFileInfo = FReader.FileInfo();
    }
    TdxfReadEnd(const TdxfReadEnd&) = delete;
    TdxfReadEnd& operator=(const TdxfReadEnd&) = delete;

private:
    TkwDXFConverter& FConv;
    const TdxfReader& FReader;
    std::string& FFileInfo;
};

}  // namespace

void LoadDxf(TkwDXFConverter& Conv, platform::TStream& Stream, std::string& FileInfo,
             const std::function<void()>& AfterRead) {
    int32_t groupCodeSize = 0;
    const bool binary = IsBinaryDXF(Stream, groupCodeSize);
    // Bytes in memory already are read where they are, for the span of the read: a drawing is
    // never held twice.
    if (auto* memory = dynamic_cast<platform::TCustomMemoryStream*>(&Stream)) {
        const int64_t at = std::clamp<int64_t>(Stream.Position(), 0, Stream.Size());
        Conv.SetOwnedSource(std::make_unique<platform::TMemoryViewStream>(
            memory->Bytes().subspan(static_cast<size_t>(at))));
        Stream.Seek(0, platform::soEnd);
    } else {
        Conv.SetSourceStream(Stream);
    }
    const std::span<const uint8_t> data = Conv.Source()->Bytes();
    std::unique_ptr<TdxfReader> reader =
        binary ? std::make_unique<TdxfBinReader>(data, groupCodeSize, &Conv)
               : std::make_unique<TdxfReader>(data, &Conv);
    Conv.BeginRead();
    TdxfReadEnd end(Conv, *reader, FileInfo);
    reader->Read();
    if (AfterRead) AfterRead();
}

}  // namespace ravlin
