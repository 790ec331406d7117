/*
 * Finds the parts of a package by measuring the ELF image at its head and reading on from there.
 * The image size is the furthest end among the header, the two header tables and the contents they
 * describe. The text block must begin at exactly that byte, and what follows its closing line is
 * returned as a view into the caller's bytes, which must outlive the payload.
 */
#include "platform/archive/SelfExtractor.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/archive/ArchiveReader.h"

namespace platform {

namespace {

template <typename T>
bool ReadAt(std::span<const uint8_t> file, uint64_t offset, T& out) {
    // Subtracting after the first test cannot wrap, whereas offset + sizeof(T) could for an offset
    // near the 64-bit limit.
    if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

// End of a table of `count` entries of `size` bytes at `offset`, or 0 when it overflows.
uint64_t TableEnd(uint64_t offset, uint64_t count, uint64_t size) {
    if (size != 0 && count > (UINT64_MAX - offset) / size) return 0;
    return offset + count * size;
}

constexpr std::string_view kBlockMark = "!!\r\n";

}  // namespace

uint64_t ElfImageSize(std::span<const uint8_t> file) {
    Elf64_Ehdr head;
    if (!ReadAt(file, 0, head) || std::memcmp(head.e_ident, ELFMAG, SELFMAG) != 0 ||
        head.e_ident[EI_CLASS] != ELFCLASS64 || head.e_ident[EI_DATA] != ELFDATA2LSB)
        return 0;
    uint64_t end = sizeof head;
    const uint64_t segments = TableEnd(head.e_phoff, head.e_phnum, sizeof(Elf64_Phdr));
    const uint64_t sections = TableEnd(head.e_shoff, head.e_shnum, sizeof(Elf64_Shdr));
    // A zero end counts as overflow only if the table has entries; an absent table at offset 0
    // also ends at 0.
    if ((head.e_phnum && !segments) || (head.e_shnum && !sections)) return 0;
    end = std::max({end, segments, sections});
    for (uint64_t i = 0; i < head.e_phnum; ++i) {
        Elf64_Phdr p;
        if (!ReadAt(file, head.e_phoff + i * sizeof p, p)) return 0;
        end = std::max(end, TableEnd(p.p_offset, 1, p.p_filesz));
    }
    for (uint64_t i = 0; i < head.e_shnum; ++i) {
        Elf64_Shdr s;
        if (!ReadAt(file, head.e_shoff + i * sizeof s, s)) return 0;
        // A SHT_NOBITS section such as .bss has a size but takes no bytes in the file, so counting
        // it would put the end too far.
        if (s.sh_type != SHT_NOBITS) end = std::max(end, TableEnd(s.sh_offset, 1, s.sh_size));
    }
    return end <= file.size() ? end : 0;
}

TSelfExtractPayload FindSelfExtractPayload(std::span<const uint8_t> file) {
    const uint64_t image = ElfImageSize(file);
    if (image == 0) throw EArchiveError("The package does not start with the extractor program");
    const std::string_view rest(reinterpret_cast<const char*>(file.data()) + image,
                                file.size() - image);
    if (!rest.starts_with(kBlockMark))
        throw EArchiveError("The package holds no archive after the extractor program");
    TSelfExtractPayload payload;
    // After "!!\r\nA\r\nB\r\n!!\r\n" the lines are A and B and `at` is 14, so with an image of
    // 1000 bytes the ZIP begins at 1014.
    size_t at = kBlockMark.size();
    for (;;) {
        const size_t end = rest.find("\r\n", at);
        if (end == std::string_view::npos)
            throw EArchiveError("The package's text block has no end");
        const std::string_view line = rest.substr(at, end - at);
        at = end + 2;
        if (line == "!!") break;
        payload.Lines.emplace_back(line);
    }
    payload.Zip = file.subspan(image + at);
    return payload;
}

}  // namespace platform
