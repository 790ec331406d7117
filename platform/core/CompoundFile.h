#pragma once
// A compound file (structured storage) read from bytes in memory: its directory and the bytes of
// its streams. OLE objects keep their data in one; the frames of drawings carry it whole.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/StreamErrors.h"

namespace platform {

class ECompoundFileError : public EReadError {
public:
    using EReadError::EReadError;
};

class CompoundFile {
public:
    // The eight bytes every compound file begins with.
    static constexpr uint8_t Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    static bool HasSignature(std::span<const uint8_t> data);

    enum EntryType : uint8_t { etEmpty = 0, etStorage = 1, etStream = 2, etRoot = 5 };
    struct Entry {
        std::string Name;  // UTF-8
        EntryType Type = etEmpty;
        uint32_t Left = 0, Right = 0, Child = 0;
        uint32_t Start = 0;
        uint64_t Size = 0;
    };

    // Reads the header, the allocation tables and the directory. Raises ECompoundFileError for
    // bytes that are no compound file or whose structure is damaged; the data must outlive the
    // object.
    explicit CompoundFile(std::span<const uint8_t> data);

    const std::vector<Entry>& Entries() const { return FEntries; }
    // The entries directly under the root storage, in the directory's order of names.
    std::vector<const Entry*> RootChildren() const;
    // The bytes of a stream directly under the root, by name (ignoring the case of ASCII letters,
    // as storages do); none when there is no such stream.
    std::optional<std::vector<uint8_t>> ReadRootStream(std::string_view name) const;
    // The bytes of a stream entry.
    std::vector<uint8_t> ReadStream(const Entry& entry) const;

private:
    std::span<const uint8_t> Sector(uint32_t index) const;
    // The sectors of a chain of the table, at most `limit` of them.
    std::vector<uint32_t> Chain(const std::vector<uint32_t>& table, uint32_t start,
                                size_t limit) const;
    std::vector<uint8_t> ReadChain(uint32_t start, uint64_t size) const;
    std::vector<uint8_t> ReadMiniChain(uint32_t start, uint64_t size) const;

    std::span<const uint8_t> FData;
    uint32_t FSectorSize = 512;
    uint32_t FMiniSectorSize = 64;
    uint32_t FMiniCutoff = 4096;
    std::vector<uint32_t> FFat;
    std::vector<uint32_t> FMiniFat;
    std::vector<uint8_t> FMiniStream;
    std::vector<Entry> FEntries;
};

}  // namespace platform
