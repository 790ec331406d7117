#pragma once
// The paged file of R2004: each section cut into data pages (stored or compressed), a section
// map and a page map as compressed system pages, and the scrambled header block that points at
// them. The section attribute table says for each section name its page size, compression,
// encryption and its place in the section map.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/dwgdxf/DwgCompressor.h"

namespace ravlin {

// The attribute value of a section name: page size in bits 0 to 15, compression in 16 and 17
// (1 stored, 2 compressed), encryption in 18 and 19, map order in 26 to 29. False for a name
// the table does not hold.
bool DWGSectionData(std::string_view ASectionName, uint32_t& AData);

inline constexpr uint32_t DWGPageHeaderSize = 32;
inline constexpr uint32_t DWGSysPageHeaderSize = 20;

// Cuts one section into pages appended to the file being built.
class TkwDWGR18PageBuilder {
public:
    using TPageAddEvent = std::function<void(uint32_t ANumber, uint32_t ASize)>;

    // The section may be null (listed without pages); the name must be in the table.
    TkwDWGR18PageBuilder(const std::vector<uint8_t>* ASectionStream, std::vector<uint8_t>& ADest,
                         std::string_view ASectionName);
    virtual ~TkwDWGR18PageBuilder() = default;
    TkwDWGR18PageBuilder(const TkwDWGR18PageBuilder&) = delete;
    TkwDWGR18PageBuilder& operator=(const TkwDWGR18PageBuilder&) = delete;

    void Build();

    uint32_t Encrypted() const { return (FSectionData >> 18) & 3; }
    uint32_t Compressed() const { return (FSectionData >> 16) & 3; }
    uint32_t PageSize() const { return FPageSize; }
    uint32_t MapOrderID() const { return (FSectionData >> 26) & 15; }
    const std::string& SectionName() const { return FSectionName; }
    uint64_t DataSize() const { return FDataSize; }
    const std::vector<TkwDWGR18StreamPage>& Pages() const { return FPages; }
    // File offset of the first page's header (valid once built with a page).
    uint64_t DestStartPos() const { return FDestStartPos; }
    uint32_t SectionID() const { return FSectionID; }
    void SetSectionID(uint32_t AValue) { FSectionID = AValue; }
    void SetPrevPageID(uint32_t AValue) { FPrevPageID = AValue; }
    TPageAddEvent OnPageAdd;

    // Recomputes both checksums of the data page whose header lies at AOffset, after its data
    // changed.
    static void UpdatePageChecksums(std::vector<uint8_t>& ADest, uint64_t AOffset);

protected:
    // Fills the page buffer from the section; answers the size the page's data takes.
    virtual uint32_t ReadPage();
    virtual const uint8_t* PageData() const { return FSrcPageBuff.data(); }

    std::vector<uint8_t> FSrcPageBuff;

private:
    void AddPage(uint32_t AStoredSize, uint32_t ADiskSize);

    const std::vector<uint8_t>* FSectionStream;
    uint32_t FSectionData = 0;
    uint32_t FPageSize = 0;
    std::vector<uint8_t>& FDest;
    std::string FSectionName;
    uint64_t FDataSize = 0;
    std::vector<TkwDWGR18StreamPage> FPages;
    uint32_t FPrevPageID = 0;
    uint64_t FDestStartPos = 0;
    uint64_t FStartOffset = 0;
    uint64_t FReadPos = 0;
    uint32_t FSectionID = 0;
};

class TkwDWGR18PageBuilderCompressed : public TkwDWGR18PageBuilder {
public:
    using TkwDWGR18PageBuilder::TkwDWGR18PageBuilder;

protected:
    uint32_t ReadPage() override;
    const uint8_t* PageData() const override { return FCompressor.Stream().data(); }

private:
    TkwDWG2004Compressor FCompressor;
};

// Numbers the sections, builds their pages and writes the section map and the page map.
class TdwgR18SectionMapBuilder {
public:
    explicit TdwgR18SectionMapBuilder(std::vector<uint8_t>& ADest) : FDest(ADest) {}

    // Raises "Unknown section name" for a name the table does not hold.
    int32_t Add(const std::vector<uint8_t>* ASectionStream, std::string_view ASectionName);
    void Build();
    // The builder of a section by name; null when it was not added.
    TkwDWGR18PageBuilder* Find(std::string_view ASectionName) const;

    const std::vector<TkwDWGR18SysPageItem>& PageItems() const { return FPageItems; }
    uint32_t SectionMapID() const { return FSectionMapID; }
    uint32_t SectionPageMapID() const { return FSectionPageMapID; }
    uint64_t SectionPagesMapOffset() const { return FSectionPagesMapOffset; }
    uint64_t LastPageEndOffset() const { return FLastPageEndOffset; }

private:
    void MakeSysSections();
    // Compresses the data and appends it as a system page of the type, padded to at least
    // AMinSize bytes; answers the size the page takes.
    uint32_t WriteSystemPage(uint32_t AType, const std::vector<uint8_t>& AData, uint32_t AMinSize);

    std::vector<uint8_t>& FDest;
    std::vector<std::unique_ptr<TkwDWGR18PageBuilder>> FSections;
    std::vector<TkwDWGR18SysPageItem> FPageItems;
    uint64_t FSectionMapOffset = 0;
    uint64_t FSectionPagesMapOffset = 0;
    uint64_t FLastPageEndOffset = 0;
    uint32_t FSectionMapID = 0;
    uint32_t FSectionPageMapID = 0;
};

}  // namespace ravlin
