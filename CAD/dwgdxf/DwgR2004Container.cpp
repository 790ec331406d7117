/*
 * Rebuilds the section directory of a paged DWG file from its raw bytes. Control runs through a
 * chain in which each link locates the next: the header block gives the page map's address, the
 * page map gives each page's file offset, and the section map names the pages of each section. A
 * page reader then appends the wanted sections one after another to the directory builder's single
 * buffer, under a shared unpacking budget. A fault in the header or in either map ends the whole
 * read, while a fault inside one section only drops that section.
 */
#include "CAD/dwgdxf/DwgR2004Container.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "CAD/base/Checksums.h"
#include "CAD/dwgdxf/DwgFileLayout.h"

namespace ravlin {

namespace {

// Eleven characters and the terminating zero, which takes part in the twelve-byte comparison.
constexpr char FileId[12] = "AcFssFcAJMB";
// 32 bytes of numeric fields followed by the 64-byte name.
constexpr size_t SectionDescriptionSize = 96;
constexpr size_t StreamPageSize = 16;

// The unscrambled 108-byte header block at Offset, checked.
std::vector<uint8_t> ReadHeaderBlock(std::span<const uint8_t> source, uint64_t offset) {
    // The block check takes a signed offset, so a stored value above INT64_MAX is clamped rather
    // than turned negative by the cast.
    const auto raw = DwgCheckedBlock(
        source, static_cast<int64_t>(std::min<uint64_t>(offset, uint64_t(INT64_MAX))),
        DwgR2004HeaderSize);
    std::vector<uint8_t> block(raw.begin(), raw.end());
    XorRandomBufferSeed1(block.data(), block.size());
    return block;
}

}  // namespace

// Raw must hold at least 32 bytes. The file offset is part of both masks, so a header unmasks only
// with the offset it was read from. The second attempt starts from raw again because the first
// overwrote the words, and its result is not tested here: callers must check words[0] themselves.
void UnmaskDataPageHeader(const uint8_t* raw, uint32_t fileOffset, uint32_t (&words)[8]) {
    std::memcpy(words, raw, 32);
    XorDWordsMask8(words, fileOffset);
    if (words[0] == DwgDataPageType) return;
    // Files saved by CAD applications mask with this value in place of ours.
    std::memcpy(words, raw, 32);
    for (auto& w : words) w ^= DwgForeignPageMask ^ fileOffset;
}

int32_t ReadSystemPage(std::span<const uint8_t> source, uint32_t expectedType, uint64_t fileOffset,
                       std::vector<uint8_t>& buffer) {
    // Bounding the offset by the file's size first keeps the signed cast and the later addition of
    // 20 from overflowing.
    if (fileOffset > source.size()) DwgRaiseCorrupted();
    const auto head = DwgCheckedBlock(source, static_cast<int64_t>(fileOffset), 20);
    uint8_t header[20];
    std::memcpy(header, head.data(), 20);
    const uint32_t type = DwgLoadLE<uint32_t>(header);
    const uint32_t unpacked = DwgLoadLE<uint32_t>(header + 4);
    const uint32_t packed = DwgLoadLE<uint32_t>(header + 8);
    const uint32_t method = DwgLoadLE<uint32_t>(header + 12);
    const uint32_t checksum = DwgLoadLE<uint32_t>(header + 16);
    // The two sizes must be nonzero, and only method 2 is accepted.
    if (type != expectedType || method != 2 || packed == 0 || unpacked == 0) DwgRaiseCorrupted();
    const auto data = DwgCheckedBlock(source, static_cast<int64_t>(fileOffset) + 20, packed);
    // A packed byte unpacks to at most 255 bytes.
    if (unpacked > uint64_t(packed) * 255 + 64 || unpacked > MaxDWGDecompressedSize)
        DwgRaiseCorrupted();
    // The checksum was taken with its own field as zero, so that field is cleared in the local
    // copy after its value has been saved. The sum runs over the 20 header bytes first and
    // continues over the packed data; the order matters.
    std::memset(header + 16, 0, 4);
    uint32_t sum = UpdateAdler32(header, 0, 20);
    sum = UpdateAdler32(data.data(), sum, data.size());
    if (sum != checksum) DwgRaiseCorrupted();
    buffer.assign(unpacked, 0);
    TkwDWG2010Compressor decompressor;
    int32_t produced = -1;
    try {
        produced = decompressor.Decompress(data.data(), buffer.data(), packed, unpacked);
    } catch (const platform::Exception&) {
        DwgRaiseCorrupted();
    }
    // A system page must unpack to exactly the size it announces, since the maps are parsed up to
    // the buffer's end.
    if (produced != static_cast<int32_t>(unpacked)) DwgRaiseCorrupted();
    return produced;
}

// The section starts wherever the shared buffer ends now, so a new reader is needed for each
// section. Between pages FData.size() equals FStart + FPos, which is what lets Read simply append.
TR24UpPageReader::TR24UpPageReader(std::span<const uint8_t> source, TdwgRebuiltBytes& data)
    : FSource(source), FData(data), FStart(data.size()) {}

void TR24UpPageReader::Read(uint64_t fileOffset, uint32_t dataSize, uint32_t outputSize) {
    const auto stored = DwgCheckedBlock(FSource, static_cast<int64_t>(fileOffset), dataSize);
    // With 100 stored bytes and an output of 128, 100 are copied and the resize adds 28 zeros;
    // with 200 stored, only the first 128 are taken.
    const size_t n = std::min<size_t>(stored.size(), outputSize);
    // Appended as they are, not over zeros written first; a short page is made up with zeros.
    FData.insert(FData.end(), stored.begin(), stored.begin() + std::ptrdiff_t(n));
    FData.resize(FStart + FPos + outputSize, 0);
}

void TR24UpCompressedPageReader::Read(uint64_t fileOffset, uint32_t dataSize, uint32_t outputSize) {
    const auto stored = DwgCheckedBlock(FSource, static_cast<int64_t>(fileOffset), dataSize);
    if (stored.empty() || outputSize == 0) DwgRaiseCorrupted();
    // Unpacked over bytes as they come; what the page does not fill is made up with zeros.
    FData.resize(FStart + FPos + outputSize);
    // Taken after the resize, which may move the buffer.
    uint8_t* const out = FData.data() + FStart + FPos;
    int32_t produced = 0;
    try {
        produced = FDecompressor.Decompress(stored.data(), out, dataSize, outputSize);
    } catch (const platform::Exception&) {
        DwgRaiseCorrupted();
    }
    std::memset(out + produced, 0, outputSize - static_cast<uint32_t>(produced));
}

// Each page but the last yields the distance to the next page's data offset, and the last yields a
// whole PageSize. With a page size of 29696 and a data size of 70000, three full pages give 89088
// bytes, which the final resize cuts to 70000.
void TR24UpPageReader::ReadPages(const std::vector<TkwDWGR18PageEntry>& pages,
                                 const TkwDWGR18Section& section, uint64_t budget) {
    if (section.DataSize > budget) DwgRaiseCorrupted();
    const size_t count = section.Pages.size();
    bool read = false;
    for (size_t i = 0; i < count; ++i) {
        const TkwDWGR18StreamPage& page = section.Pages[i];
        uint64_t output = section.PageSize;
        if (i + 1 < count) {
            // Offsets of the pages in the section's data grow by at most a page.
            const uint64_t next = section.Pages[i + 1].DataOffset;
            if (next < page.DataOffset || next - page.DataOffset > section.PageSize)
                DwgRaiseCorrupted();
            output = next - page.DataOffset;
        }
        // Stays 0 when the page id is out of range or its entry is empty. No listed page can start
        // there, as page addresses begin at 0x100.
        int64_t fileOffset = 0;
        if (page.PageId < pages.size()) {
            const TkwDWGR18PageEntry& e = pages[page.PageId];
            if (e.Size != 0) fileOffset = e.FileOffset;
        }
        if (fileOffset <= 0) continue;
        // Compared by subtraction, after output is known to fit the budget, so that the sum cannot
        // wrap.
        if (output > budget || FPos > budget - output) DwgRaiseCorrupted();
        const auto raw = DwgCheckedBlock(FSource, fileOffset, 32);
        uint32_t words[8];
        UnmaskDataPageHeader(raw.data(), static_cast<uint32_t>(fileOffset), words);
        // words[2] is the stored size of the page's data, which follows the 32-byte header.
        if (words[0] != DwgDataPageType || words[2] > DwgMaxStoredPage) DwgRaiseCorrupted();
        Read(uint64_t(fileOffset) + 32, words[2], static_cast<uint32_t>(output));
        FPos += output;
        read = true;
    }
    // A section none of whose pages could be found stays empty.
    if (read) FData.resize(FStart + static_cast<size_t>(section.DataSize), 0);
}

// The version serves only to decide which section names are wanted and in which slot. Count stays
// 0 if the read raises.
TdwgRebuiltBytes ReadR2004Container(TkwDWGVersion version, std::span<const uint8_t> source,
                                    int32_t& count) {
    count = 0;
    // The header block and its checks.
    const std::vector<uint8_t> block = ReadHeaderBlock(source, 0x80);
    const uint8_t* h = block.data();
    std::vector<uint8_t> zeroed = block;
    // The CRC covers the block with its own field zeroed. This is done on a copy because the
    // untouched block is compared with the second header below.
    std::memset(zeroed.data() + 0x68, 0, 4);
    if (UpdateCRC32(zeroed.data(), 0, zeroed.size()) != DwgLoadLE<uint32_t>(h + 0x68) ||
        std::memcmp(h, FileId, 12) != 0 || DwgLoadLE<uint32_t>(h + 0x0C) != 0 ||
        DwgLoadLE<uint32_t>(h + 0x10) != 0x6C || DwgLoadLE<uint32_t>(h + 0x14) != 4 ||
        DwgLoadLE<uint32_t>(h + 0x44) != 0x20 || DwgLoadLE<uint32_t>(h + 0x48) != 0x80 ||
        DwgLoadLE<uint32_t>(h + 0x4C) != 0x40)
        DwgRaiseCorrupted();
    // The file holds a second copy of the header at the offset stored at 0x34; after unscrambling,
    // both must match byte for byte.
    if (ReadHeaderBlock(source, DwgLoadLE<uint64_t>(h + 0x34)) != block) DwgRaiseCorrupted();

    const int32_t lastPageId = DwgLoadLE<int32_t>(h + 0x28);
    const uint64_t lastPageEnd = DwgLoadLE<uint64_t>(h + 0x2C);
    const uint64_t pageMapAddress = DwgLoadLE<uint64_t>(h + 0x54);
    const uint32_t sectionMapId = DwgLoadLE<uint32_t>(h + 0x5C);
    const uint32_t arraySize = DwgLoadLE<uint32_t>(h + 0x60);
    // Every page takes at least its 32-byte header in the file.
    if (arraySize > source.size() / 32 + 16 || pageMapAddress > source.size()) DwgRaiseCorrupted();

    // Indexed directly by page number; numbers from 0 to arraySize are accepted below, and entries
    // never listed keep a size of 0.
    std::vector<TkwDWGR18PageEntry> pages(size_t(arraySize) + 2);
    std::vector<uint8_t> map;
    ReadSystemPage(source, DwgPageMapType, pageMapAddress + 0x100, map);
    // The map stores sizes but no offsets: pages lie back to back from 0x100, so each offset is
    // the sum of the sizes before it. Sizes 0x7400 and 0x200 put the pages at 0x100 and 0x7500,
    // and the next at 0x7700.
    uint64_t address = 0x100;
    int64_t lastNumber = 0;
    for (size_t at = 0; at + 8 <= map.size();) {
        const int32_t number = DwgLoadLE<int32_t>(map.data() + at);
        const uint32_t size = DwgLoadLE<uint32_t>(map.data() + at + 4);
        at += 8;
        // A negative number marks a gap. It gets no entry, but its size still moves the address
        // on, or every later page would be misplaced.
        if (number >= 0) {
            if (uint32_t(number) > arraySize) DwgRaiseCorrupted();
            pages[number] = {number, size, static_cast<int64_t>(address)};
        } else {
            at += 16;  // the gap's links
        }
        lastNumber = number;
        address += size;
    }
    // The walk must end on the page number and the address that the header announces, which
    // catches a map that is cut short or has a wrong size in it.
    if (lastNumber != lastPageId || (lastPageEnd >> 32) != 0 || address != lastPageEnd + 0x100 ||
        sectionMapId >= pages.size() || pages[sectionMapId].Size == 0)
        DwgRaiseCorrupted();

    std::vector<uint8_t> sections;
    ReadSystemPage(source, DwgSectionMapType, static_cast<uint64_t>(pages[sectionMapId].FileOffset),
                   sections);
    if (sections.size() < 20 || DwgLoadLE<uint32_t>(sections.data() + 4) != 2 ||
        DwgLoadLE<uint32_t>(sections.data() + 8) != 0x7400 ||
        DwgLoadLE<uint32_t>(sections.data() + 12) != 0)
        DwgRaiseCorrupted();

    uint64_t budget = DwgUnpackBudget(source.size());
    // The sections wanted, each once: the first that reads stands.
    TdwgWantedSections<TkwDWGR18Section> wanted;
    for (size_t at = 20; at + SectionDescriptionSize <= sections.size();) {
        const uint8_t* d = sections.data() + at;
        TkwDWGR18Section s;
        s.DataSize = DwgLoadLE<uint64_t>(d);
        s.PagesAmount = DwgLoadLE<uint32_t>(d + 8);
        s.PageSize = DwgLoadLE<uint32_t>(d + 12);
        s.Unknown = DwgLoadLE<uint32_t>(d + 16);
        s.Compressed = DwgLoadLE<uint32_t>(d + 20);
        s.SectID = DwgLoadLE<uint32_t>(d + 24);
        s.Encrypted = DwgLoadLE<uint32_t>(d + 28);
        std::memcpy(s.SecName.data(), d + 32, 64);
        // A name may fill all 64 bytes, so the last one is forced to zero before it is read as a
        // string.
        s.SecName[63] = '\0';
        const uint64_t pagesBytes = uint64_t(s.PagesAmount) * StreamPageSize;
        // The loop condition keeps this subtraction from going below zero. A page list running
        // past the map ends the walk, because the next description starts behind that list.
        if (pagesBytes > sections.size() - at - SectionDescriptionSize) break;
        const size_t next = at + SectionDescriptionSize + static_cast<size_t>(pagesBytes);
        const int slot = DwgSectionSlot(s.SecName.data(), version);
        // Sections without a slot in this version are passed over, yet the walk still steps across
        // their page lists.
        if (s.PagesAmount != 0 && s.PagesAmount <= uint64_t(arraySize) + 1 && slot >= 0) {
            for (uint32_t i = 0; i < s.PagesAmount; ++i) {
                const uint8_t* p = d + SectionDescriptionSize + StreamPageSize * i;
                s.Pages.push_back({DwgLoadLE<uint32_t>(p), DwgLoadLE<uint32_t>(p + 4),
                                   DwgLoadLE<uint64_t>(p + 8)});
            }
            // Room for a whole last page too: it is unpacked whole before the section is cut
            // to its size, and would otherwise move everything read so far.
            const uint64_t announced = std::min<uint64_t>(s.DataSize, budget) + s.PageSize;
            wanted.Add(slot, std::move(s), announced);
        }
        at = next;
    }
    TdwgDirectoryBuilder directory("AC1024", 7,
                                   ExpectedDirectorySize(wanted.Announced, source.size()));
    TdwgRebuiltBytes& data = directory.Buffer();
    directory.Fill(wanted, [&](const TkwDWGR18Section& s, size_t start) {
        try {
            // Value 2 means packed pages; with any other value the stored bytes are copied as they
            // are.
            if (s.Compressed == 2) {
                TR24UpCompressedPageReader reader(source, data);
                reader.ReadPages(pages, s, budget);
            } else {
                TR24UpPageReader reader(source, data);
                reader.ReadPages(pages, s, budget);
            }
        } catch (const platform::Exception&) {
            directory.Drop(start);  // a damaged section stays missing
        }
        // The growth of the buffer is charged against the budget of the sections still to come,
        // clamped so that the unsigned value stops at 0.
        budget -= std::min<uint64_t>(budget, data.size() - start);
    });
    // The seventh record is counted only when its slot was filled.
    count = directory.Filled(6) ? 7 : 6;
    return directory.Finish(size_t(count));
}

}  // namespace ravlin
