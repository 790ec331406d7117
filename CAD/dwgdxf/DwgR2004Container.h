#pragma once
// The paged container of R2004, R2010, R2013 and R2018 files: a scrambled file header, a page
// map and a section map (compressed system pages), and sections kept in compressed data pages.
// The reader turns the sections it needs into the rebuilt directory of DwgFileLayout.h.
#include <cstdint>
#include <span>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"
#include "CAD/dwgdxf/DwgCompressor.h"
#include "CAD/dwgdxf/DwgFileLayout.h"

namespace ravlin {

inline constexpr uint32_t DwgPageMapType = 0x41630E3B;
inline constexpr uint32_t DwgSectionMapType = 0x4163003B;
inline constexpr uint32_t DwgDataPageType = 0x4163043B;
inline constexpr size_t DwgR2004HeaderSize = 0x6C;
// The largest stored page: what one page buffer holds.
inline constexpr uint32_t DwgMaxStoredPage = 32768;

// The data-page header mask of files from CAD applications; our writer's mask is
// XorDWordsMask8's.
inline constexpr uint32_t DwgForeignPageMask = 0x4164536B;
// The eight words of a data-page header at FileOffset, unmasked with whichever of the two masks
// gives a data page (the other's result when neither does).
void UnmaskDataPageHeader(const uint8_t* raw, uint32_t fileOffset, uint32_t (&words)[8]);

// One entry of the page list: a page number, its size and where it starts in the file.
struct TkwDWGR18PageEntry {
    int64_t Id = 0;
    int64_t Size = 0;
    int64_t FileOffset = 0;
};

// Reads a system page of the expected type at FileOffset and unpacks it into Buffer; answers
// the unpacked size. Raises "DWG file header is corrupted" on any fault.
int32_t ReadSystemPage(std::span<const uint8_t> source, uint32_t expectedType, uint64_t fileOffset,
                       std::vector<uint8_t>& buffer);

// Appends the pages of one section to a buffer: stored pages are copied, compressed ones
// unpacked. Budget is the most the section may grow to.
class TR24UpPageReader {
public:
    TR24UpPageReader(std::span<const uint8_t> source, TdwgRebuiltBytes& data);
    virtual ~TR24UpPageReader() = default;
    // Reads the section's pages; raises "DWG file header is corrupted" for a damaged page.
    void ReadPages(const std::vector<TkwDWGR18PageEntry>& pages, const TkwDWGR18Section& section,
                   uint64_t budget);

protected:
    // Appends the OutputSize bytes at FPos, the end of the data so far, from DataSize stored
    // bytes at FileOffset.
    virtual void Read(uint64_t fileOffset, uint32_t dataSize, uint32_t outputSize);

    std::span<const uint8_t> FSource;
    TdwgRebuiltBytes& FData;
    size_t FStart;  // where the section begins in FData
    size_t FPos = 0;
};

class TR24UpCompressedPageReader : public TR24UpPageReader {
public:
    using TR24UpPageReader::TR24UpPageReader;

protected:
    void Read(uint64_t fileOffset, uint32_t dataSize, uint32_t outputSize) override;

private:
    TkwDWG2010Compressor FDecompressor;
};

// Reads the container and answers the rebuilt directory; Count receives its record count
// (6, or 7 with the data-storage section of R2013 and later).
TdwgRebuiltBytes ReadR2004Container(TkwDWGVersion version, std::span<const uint8_t> source,
                                    int32_t& count);

}  // namespace ravlin
