/*
 * Reads ZIP archives and gzip bodies held in memory, with capped output and a CRC check.
 * TkwUnzipFile::LoadFromStream copies the source, then ReadDirectory finds the end record, walks
 * the central directory and fills FContents, calling the virtual EntryRead and DirectoryRead on
 * the way. ExtractFile later cuts a member out of that copy, so loading has to come first.
 * ExtractFile and GUnzipStream share InflateRaw, which drives zlib and reports the CRC, the size
 * and the input used. Both apply the process-wide gUnpackOutputLimit as it stands at the call.
 */
#include "CAD/base/Unzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <span>

#include "CAD/base/Checksums.h"
#include "platform/core/ByteCursor.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

// Large enough for any drawing the importers read, small enough that a bomb stops early.
int64_t gUnpackOutputLimit = int64_t{1} << 30;

// ZIP numbers are little-endian, so 0x06054B50 lies in the file as "P", "K", 5, 6, the bytes the
// backward search in ReadDirectory compares.
constexpr uint32_t kEndOfDirectorySignature = 0x06054B50;
constexpr uint32_t kDirectoryEntrySignature = 0x02014B50;
constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
// These sizes cover the fixed part of each record; names, extra fields and comments follow it.
constexpr size_t kEndOfDirectorySize = 22;
constexpr size_t kDirectoryEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;
// The end record's comment is at most 65535 bytes long, so the record starts within the last
// 65535 bytes.
constexpr size_t kEndOfDirectorySearch = 65535;
constexpr size_t kInflateChunk = 16384;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

// Each bit announces an optional header field. The fields come in the order extra, name, comment,
// header CRC, which is not the order of the bits.
enum GzipFlag : uint8_t {
    gzHeaderCrc = 2,
    gzExtra = 4,
    gzName = 8,
    gzComment = 16,
};

// Consumed is set only when Ended is true. Crc and Produced cover the bytes written to the target,
// also after an early stop.
struct InflateResult {
    bool Ended = false;   // the deflate data ended properly
    size_t Consumed = 0;  // input bytes the deflate data took
    uint32_t Crc = 0;     // CRC-32 of the output
    int64_t Produced = 0;
};

// Owns one zlib inflate state and ends it on every way out of InflateRaw. A copy would end the
// same state twice, hence the deleted copy operations.
class InflateStream {
public:
    // Negative window bits select raw deflate data, without a zlib header or checksum; ZIP members
    // and gzip bodies both hold it in this form.
    InflateStream() : ok_(inflateInit2(&z_, -MAX_WBITS) == Z_OK) {}
    ~InflateStream() {
        if (ok_) inflateEnd(&z_);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    bool Ok() const { return ok_; }
    z_stream& Z() { return z_; }

private:
    // Must stay declared before ok_, whose initializer passes it to zlib. The zeroed fields select
    // zlib's default allocator and mean no input yet.
    z_stream z_{};
    bool ok_;
};

// Inflates raw deflate data into target, appending. Stops with Ended false on a data error, on
// input that ends too soon, or as soon as the output would pass cap.
InflateResult InflateRaw(std::span<const uint8_t> input, platform::TMemoryStream& target,
                         int64_t cap) {
    InflateResult result;
    InflateStream stream;
    if (!stream.Ok()) return result;
    z_stream& z = stream.Z();
    size_t fed = 0;
    uint8_t out[kInflateChunk];
    for (;;) {
        // avail_in is a uInt and may be narrower than size_t, so long input goes in by pieces, a
        // new one only when the last is used up.
        if (z.avail_in == 0 && fed < input.size()) {
            size_t piece = std::min<size_t>(input.size() - fed, std::numeric_limits<uInt>::max());
            z.next_in = const_cast<Bytef*>(input.data() + fed);
            z.avail_in = static_cast<uInt>(piece);
            fed += piece;
        }
        z.next_out = out;
        z.avail_out = sizeof out;
        int rc = inflate(&z, Z_NO_FLUSH);
        size_t have = sizeof out - z.avail_out;
        if (have > 0) {
            // Tested before writing, so the target never holds more than cap bytes. With a cap of
            // 20000, a full first chunk of 16384 is written and a second full one ends the call.
            if (result.Produced + static_cast<int64_t>(have) > cap) return result;
            target.WriteBuffer(out, static_cast<int64_t>(have));
            result.Crc = UpdateCRC32(out, result.Crc, have);
            result.Produced += static_cast<int64_t>(have);
        }
        if (rc == Z_STREAM_END) {
            result.Ended = true;
            // Bytes fed but not used do not belong to the deflate data. GUnzipStream finds the
            // gzip trailer through this count.
            result.Consumed = fed - z.avail_in;
            return result;
        }
        if (rc == Z_BUF_ERROR) {
            // No progress: the input ran out before the end of the data.
            if (z.avail_in == 0 && fed == input.size()) return result;
            continue;
        }
        if (rc != Z_OK) return result;
    }
}

// Reads the bytes up to a zero byte or the end, consuming the zero.
std::string_view ReadZeroTerminated(platform::ByteCursor& cursor) {
    std::span<const uint8_t> rest = cursor.Rest();
    auto zero = std::find(rest.begin(), rest.end(), uint8_t{0});
    size_t length = static_cast<size_t>(zero - rest.begin());
    // Without a zero byte the rest of the data is the text, and there is no terminator to skip.
    // The returned view points into the cursor's data and owns nothing.
    cursor.Skip(zero == rest.end() ? length : length + 1);
    return {reinterpret_cast<const char*>(rest.data()), length};
}

// gzip header names are ISO 8859-1: each byte one character.
std::string Latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    // The unsigned type keeps bytes above 127 from turning negative: 0xE9 is passed as 233 and
    // becomes the two bytes C3 A9.
    for (unsigned char c : bytes) platform::AppendUtf8(text, c);
    return text;
}

}  // namespace

int64_t UnpackOutputLimit() {
    return gUnpackOutputLimit;
}

void SetUnpackOutputLimit(int64_t bytes) {
    // A negative limit counts as 0, and with 0 no member or gzip body can be unpacked.
    gUnpackOutputLimit = std::max<int64_t>(bytes, 0);
}

TkwUnzipFile::~TkwUnzipFile() = default;

void TkwUnzipFile::ClearContents() {
    FContents.clear();
}

// Hook for derived classes, called once an entry is complete and stored in FContents. The entry is
// heap-allocated, so the reference stays good while the vector grows, and the override may change
// it.
void TkwUnzipFile::EntryRead(int32_t, TkwZIPLocalFileInfo&) {}

void TkwUnzipFile::DirectoryRead(bool) {}

// The old members go before the old bytes their offsets refer to. ClearContents is virtual, so a
// derived class can drop its own data at the same time.
void TkwUnzipFile::LoadFromStream(platform::TStream& source) {
    ClearContents();
    FStream.Clear();
    source.SetPosition(0);
    FStream.CopyFrom(source, 0);
    try {
        ReadDirectory();
    } catch (const std::exception&) {
        // Members of a directory read halfway would point into data that is gone.
        ClearContents();
        FStream.Clear();
        // Any standard exception, also one thrown by an override of a hook, reaches the caller as
        // EkwUnzipFile.
        throw EkwUnzipFile();
    }
}

void TkwUnzipFile::ReadDirectory() {
    try {
        const std::span<const uint8_t> bytes = FStream.Bytes();
        platform::ByteCursor cursor(bytes);

        // The end record nearest the end of the archive; position 0 means none.
        size_t endRecord = 0;
        const size_t window = std::min(bytes.size(), kEndOfDirectorySearch);
        if (window >= 4) {
            // Walks backwards from the last place where four bytes fit. The break at the window's
            // start comes before the decrement, so pos cannot wrap below 0 when the window is the
            // whole input.
            for (size_t pos = bytes.size() - 4;; --pos) {
                if (bytes[pos] == 'P' && bytes[pos + 1] == 'K' && bytes[pos + 2] == 5 &&
                    bytes[pos + 3] == 6) {
                    endRecord = pos;
                    break;
                }
                if (pos == bytes.size() - window) break;
            }
        }
        uint16_t entries = 0;
        uint32_t directoryOffset = 0;
        if (endRecord != 0) {
            cursor.Seek(endRecord);
            platform::ByteCursor record(cursor.ReadBytes(kEndOfDirectorySize));
            if (record.ReadU32() != kEndOfDirectorySignature) throw EkwUnzipFile();
            record.Seek(8);
            entries = record.ReadU16();
            record.Seek(16);
            directoryOffset = record.ReadU32();
        }

        // Without an end record both values are still 0, so the loop does not run and the load
        // succeeds with no members.
        cursor.Seek(std::min<size_t>(directoryOffset, bytes.size()));
        // Checked before reserving, so a false entry count cannot claim memory out of proportion
        // to the input: 1000 entries need at least 46000 bytes from here on.
        if (size_t{entries} * kDirectoryEntrySize > cursor.Remaining()) throw EkwUnzipFile();
        FContents.reserve(entries);
        for (int32_t i = 0; i < entries; ++i) {
            platform::ByteCursor header(cursor.ReadBytes(kDirectoryEntrySize));
            // Without its signature the entry is not where the end record says it is.
            if (header.ReadU32() != kDirectoryEntrySignature) throw EkwUnzipFile();
            auto info = std::make_unique<TkwZIPLocalFileInfo>();
            header.Seek(10);
            info->ComprMethod = header.ReadU16();
            header.Seek(16);
            // The CRC and the two sizes lie side by side from offset 16, so the reads must keep
            // this order; the three lengths then follow from offset 28.
            info->CRC32 = header.ReadU32();
            info->ComprSize = header.ReadU32();
            info->UncomprSize = header.ReadU32();
            const uint16_t nameLength = header.ReadU16();
            const uint16_t extraLength = header.ReadU16();
            const uint16_t commentLength = header.ReadU16();
            header.Seek(38);
            info->ExtFileAttr = header.ReadU32();
            const uint32_t localHeader = header.ReadU32();
            info->FileName = platform::AnsiToUtf8(cursor.ReadString(nameLength));
            info->Password = std::string(1, '\x01');
            // The name has just been read, so skipping the extra field and the comment puts the
            // cursor on the next entry.
            cursor.Skip(size_t{extraLength} + commentLength);

            // The local header carries its own name and extra lengths, and its extra field
            // often differs from the central one, so the data starts where it says.
            if (size_t{localHeader} + kLocalHeaderSize <= bytes.size()) {
                platform::ByteCursor local(bytes.subspan(localHeader, kLocalHeaderSize));
                if (local.ReadU32() == kLocalHeaderSignature) {
                    local.Seek(26);
                    const uint16_t localName = local.ReadU16();
                    const uint16_t localExtra = local.ReadU16();
                    // A local header at 100 with a name of 8 bytes and an extra field of 4 gives
                    // 100 + 30 + 8 + 4 = 142. If the header does not fit or lacks its signature,
                    // the offset stays -1 and ExtractFile refuses the member.
                    info->OffsetInZip =
                        int64_t{localHeader} + int64_t{kLocalHeaderSize} + localName + localExtra;
                }
            }
            FContents.push_back(std::move(info));
            EntryRead(i, *FContents.back());
        }
        DirectoryRead(true);
    } catch (...) {
        // An exception from DirectoryRead(true) itself also lands here, so an override may be
        // called with true and then with false.
        DirectoryRead(false);
        throw;
    }
}

// Throws for a bad index, unlike ExtractFile, which answers false.
const TkwZIPLocalFileInfo& TkwUnzipFile::Member(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= FContents.size())
        throw std::out_of_range("TkwUnzipFile member index out of range");
    return *FContents[static_cast<size_t>(index)];
}

const std::string& TkwUnzipFile::GetFileName(int32_t index) const {
    return Member(index).FileName;
}

uint32_t TkwUnzipFile::GetFileAttr(int32_t index) const {
    return Member(index).ExtFileAttr;
}

bool TkwUnzipFile::ExtractFile(int32_t index, platform::TMemoryStream& target) {
    if (index < 0 || static_cast<size_t>(index) >= FContents.size()) return false;
    const TkwZIPLocalFileInfo& info = *FContents[static_cast<size_t>(index)];
    target.Clear();
    // Set before the checks, so CurrentSize also changes when the extraction then fails.
    FCurrentSize = info.ComprSize;
    const std::span<const uint8_t> bytes = FStream.Bytes();
    // The offset is tested before it is subtracted, so the difference cannot wrap. Sizes read from
    // the directory are never negative, but EntryRead may have changed the entry.
    if (info.OffsetInZip < 0 || info.ComprSize < 0 ||
        static_cast<uint64_t>(info.OffsetInZip) > bytes.size() ||
        static_cast<uint64_t>(info.ComprSize) > bytes.size() - info.OffsetInZip)
        return false;
    const std::span<const uint8_t> data =
        bytes.subspan(static_cast<size_t>(info.OffsetInZip), static_cast<size_t>(info.ComprSize));
    // The declared size is a cap as well, so data that unpacks to more than the directory says is
    // refused even below the global limit.
    const int64_t cap = std::min(info.UncomprSize, gUnpackOutputLimit);

    uint32_t crc = 0;
    if (info.ComprMethod == kMethodStored) {
        if (info.ComprSize > cap) return false;
        target.WriteBuffer(data.data(), info.ComprSize);
        crc = UpdateCRC32(data.data(), 0, data.size());
    } else if (info.ComprMethod == kMethodDeflated) {
        InflateResult inflated = InflateRaw(data, target, cap);
        if (!inflated.Ended) return false;
        crc = inflated.Crc;
    } else {
        return false;
    }
    // A failure here or during inflating leaves the output written so far in target, so callers
    // must go by the result.
    if (target.Size() == 0 || crc != info.CRC32) return false;
    target.SetPosition(0);
    return true;
}

uint8_t GUnzipStream(platform::TMemoryStream& source, platform::TMemoryStream& target,
                     std::string& fileName) {
    target.Clear();
    fileName.clear();
    platform::ByteCursor cursor(source.Bytes());
    try {
        if (cursor.ReadU8() != 0x1F || cursor.ReadU8() != 0x8B || cursor.ReadU8() != 8) return 0;
        const uint8_t flags = cursor.ReadU8();
        // The three high bits are reserved; a header that sets one may have a layout unknown here.
        if (flags >= 32) return 0;
        cursor.Skip(6);  // time, extra flags, system
        // The extra field starts with its own 16-bit length, which is read before the skip.
        if (flags & gzExtra) cursor.Skip(cursor.ReadU16());
        if (flags & gzName) fileName = Latin1ToUtf8(ReadZeroTerminated(cursor));
        if (flags & gzComment) ReadZeroTerminated(cursor);
        if (flags & gzHeaderCrc) cursor.Skip(2);
    } catch (const platform::EReadError&) {
        return 0;
    }

    // The header may be of any length; the body starts wherever it ends.
    const std::span<const uint8_t> body = cursor.Rest();
    InflateResult inflated = InflateRaw(body, target, gUnpackOutputLimit);
    if (!inflated.Ended) return 0;
    // Eight bytes follow the deflate data: the CRC-32 of the output, then its size. Anything after
    // them is ignored.
    platform::ByteCursor trailer(body.subspan(inflated.Consumed));
    if (!trailer.CanRead(8)) return 0;
    if (trailer.ReadU32() != inflated.Crc) return 0;
    // The trailer keeps the size modulo 2^32, hence the cast of the 64-bit count.
    if (trailer.ReadU32() != static_cast<uint32_t>(inflated.Produced)) return 0;
    if (target.Size() == 0) return 0;
    target.SetPosition(0);
    return 1;
}

bool GZipMagicPresent(platform::TStream& stream) {
    uint8_t magic[2];
    // Reads from the current position, so the caller must place the stream first; if this throws,
    // the rewind below does not happen.
    stream.ReadBuffer(magic, sizeof magic);
    stream.SetPosition(0);
    return magic[0] == 0x1F && magic[1] == 0x8B;
}

}  // namespace ravlin
