/*
 * Finds the full name of a font by walking its big-endian tables with a cursor. FindNameTable
 * locates the name table, ReadFullName goes through its records and keeps the one Prefer ranks
 * best, and DecodeName turns that record's bytes into UTF-8. The public functions wrap this: one
 * turns read errors into an empty name, the other maps a file into memory and passes the bytes on.
 */
#include "CAD/base/TrueTypeNames.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/core/ByteCursor.h"
#include "platform/core/StreamErrors.h"
#include "platform/core/TextConversion.h"

namespace ravlin {
namespace {

constexpr uint16_t FullNameId = 4;
constexpr uint16_t LanguageUsEnglish = 1033;

struct NameRecord {
    uint16_t Platform = 0, Encoding = 0, Language = 0, NameId = 0, Length = 0, Offset = 0;
};

bool TagIsName(std::span<const uint8_t> tag) {
    static constexpr char want[] = "name";
    // Setting bit 0x20 folds upper case to lower, so 'N' (0x4E) becomes 'n' (0x6E) and "NAME" is
    // accepted too.
    for (size_t i = 0; i < 4; ++i)
        if ((tag[i] | 0x20) != want[i]) return false;
    return true;
}

// Offset of the name table, if the offset table lists one.
std::optional<uint32_t> FindNameTable(platform::ByteCursor& c) {
    if (c.ReadU32BE() != 0x00010000) return std::nullopt;
    const uint16_t numTables = c.ReadU16BE();
    c.Skip(6);
    for (uint16_t i = 0; i < numTables; ++i) {
        std::span<const uint8_t> tag = c.ReadBytes(4);
        c.Skip(4);  // checksum
        const uint32_t offset = c.ReadU32BE();
        c.Skip(4);  // length
        if (TagIsName(tag)) return offset;
    }
    return std::nullopt;
}

// US English wins over other languages, language 0 over any other.
bool Prefer(const NameRecord& candidate, const NameRecord& kept) {
    // Two records of the same language do not displace each other, so the first one read stays.
    return (candidate.Language == LanguageUsEnglish && kept.Language != LanguageUsEnglish) ||
           (candidate.Language == 0 && kept.Language != 0);
}

std::string DecodeName(const NameRecord& r, std::span<const uint8_t> bytes) {
    if (r.Platform == 0 || (r.Platform == 3 && (r.Encoding == 0 || r.Encoding == 1))) {
        std::u16string text;
        text.reserve(bytes.size() / 2);
        // Each pair is one big-endian UTF-16 unit, 0x00 0x41 giving 'A'; an odd last byte is
        // dropped.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(char16_t((bytes[i] << 8) | bytes[i + 1]));
        return platform::Utf16ToUtf8(text);
    }
    if ((r.Platform == 1 || r.Platform == 2) && r.Encoding == 0)
        return platform::CodePageToUtf8(bytes, 10000);
    return {};
}

std::string ReadFullName(std::span<const uint8_t> file) {
    platform::ByteCursor c(file);
    const std::optional<uint32_t> table = FindNameTable(c);
    if (!table) return {};
    c.Seek(*table);
    if (c.ReadU16BE() != 0) return {};
    const uint16_t count = c.ReadU16BE();
    const uint16_t stringOffset = c.ReadU16BE();
    std::optional<NameRecord> kept;
    for (uint16_t i = 0; i < count; ++i) {
        // Braces evaluate their items from left to right, which these reads need because each one
        // moves the cursor.
        NameRecord r{c.ReadU16BE(), c.ReadU16BE(), c.ReadU16BE(),
                     c.ReadU16BE(), c.ReadU16BE(), c.ReadU16BE()};
        if (r.NameId != FullNameId || r.Length == 0) continue;
        if (!kept || Prefer(r, *kept)) kept = r;
    }
    if (!kept) return {};
    // String offsets count from the string area, and that from the table: 1000 + 150 + 20 seeks to
    // 1170.
    c.Seek(size_t(*table) + stringOffset + kept->Offset);
    return DecodeName(*kept, c.ReadBytes(kept->Length));
}

}  // namespace

std::string ReadTrueTypeFullName(std::span<const uint8_t> file) {
    try {
        return ReadFullName(file);
    } catch (const platform::EReadError&) {
        return {};
    }
}

std::string ReadTrueTypeFullNameFromFile(const std::string& path) {
    // Mapped, not read: of a file of megabytes only the table directory and the name table are
    // wanted, and only the pages they lie in are touched.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    void* mapped = MAP_FAILED;
    // A mapping of length 0 fails, and directories or devices have no font bytes to map.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        mapped = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping outlives the descriptor, so it can be closed on success and failure alike.
    close(fd);
    if (mapped == MAP_FAILED) return {};
    std::string name =
        ReadTrueTypeFullName({static_cast<const uint8_t*>(mapped), size_t(st.st_size)});
    // The name is a string of its own by now and does not point into the mapping.
    munmap(mapped, size_t(st.st_size));
    return name;
}

}  // namespace ravlin
