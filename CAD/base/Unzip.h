#pragma once
// ZIP archives and gzip files as the importers meet them (packed plot files, DWF packages,
// SVGZ). Only reading: the central directory is parsed here, member and gzip bodies go through
// zlib's raw inflate. Every output is capped, so a small input cannot unpack without bound.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/Streams.h"

namespace ravlin {

enum TkwDWFFileExt : uint8_t { feW2D, feW3D, fePNG, feXML, feUndefined };
enum TkwDWFResTypeTag : uint8_t { resThumbnail, res2dsg, resUndefined };

// One ZIP member as its central directory entry and its local header describe it.
struct TkwZIPLocalFileInfo {
    std::string FileName;  // UTF-8
    std::string Password;
    uint16_t ComprMethod = 0;
    // Where the member's data begins, from the local header's own name and extra lengths;
    // -1 when the local header is not where the directory says.
    int64_t OffsetInZip = -1;
    uint32_t CRC32 = 0;
    int64_t ComprSize = 0;
    int64_t UncomprSize = 0;
    uint32_t ExtFileAttr = 0;  // bit 16 marks a folder
    TkwDWFFileExt FileExt = feUndefined;
    TkwDWFResTypeTag ResType = resUndefined;
};

class EkwUnzipFile : public platform::Exception {
public:
    EkwUnzipFile() : platform::Exception("Cannot unpack stream") {}
};

// The most bytes one member or gzip body may unpack to, library-wide.
int64_t UnpackOutputLimit();
void SetUnpackOutputLimit(int64_t bytes);

class TkwUnzipFile {
public:
    TkwUnzipFile() = default;
    virtual ~TkwUnzipFile();
    TkwUnzipFile(const TkwUnzipFile&) = delete;
    TkwUnzipFile& operator=(const TkwUnzipFile&) = delete;

    const std::vector<std::unique_ptr<TkwZIPLocalFileInfo>>& Contents() const { return FContents; }
    // The compressed size of the member extracted last.
    int64_t CurrentSize() const { return FCurrentSize; }

    virtual void ClearContents();

    // Copies the whole of source and reads its directory. Input without a directory loads as an
    // archive without members; a damaged directory raises EkwUnzipFile.
    void LoadFromStream(platform::TStream& source);

    const std::string& GetFileName(int32_t index) const;
    uint32_t GetFileAttr(int32_t index) const;

    // Unpacks member index into target (emptied first, at position 0 after success). False for
    // an index out of range, data that cannot be read whole or unpacked, more output than the
    // member declares or the limit allows, an empty result, or a CRC that differs.
    bool ExtractFile(int32_t index, platform::TMemoryStream& target);

protected:
    virtual void EntryRead(int32_t index, TkwZIPLocalFileInfo& info);
    virtual void DirectoryRead(bool success);

private:
    void ReadDirectory();
    const TkwZIPLocalFileInfo& Member(int32_t index) const;

    platform::TMemoryStream FStream;
    std::vector<std::unique_ptr<TkwZIPLocalFileInfo>> FContents;
    int64_t FCurrentSize = 0;
};

// Unpacks the first member of a gzip file into target (emptied first) and gives the name the
// header stores (empty without one). Answers 1 on success, 0 on a bad header, an unpacking
// error, a trailer that does not match, output beyond the limit, or an empty result.
uint8_t GUnzipStream(platform::TMemoryStream& source, platform::TMemoryStream& target,
                     std::string& fileName);

// True when the next two bytes are the gzip magic; rewinds the stream to 0 either way. Fewer
// than two bytes raise EReadError.
bool GZipMagicPresent(platform::TStream& stream);

}  // namespace ravlin
