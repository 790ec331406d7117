#include "CAD/dwgdxf/DxfLoad.h"

#include <memory>
#include <span>

#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"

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
    Conv.SetSourceStream(Stream);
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
