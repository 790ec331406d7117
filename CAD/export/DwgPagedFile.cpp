/*
 * Lays out an R2004 drawing in one byte buffer, as a header followed by pages, and writes it to a
 * stream. WriteR2004File reserves the header and registers the sections; the map builder then
 * numbers them, has the page builders append their pages to the shared buffer, and ends with the
 * section map and the page map. Finished data pages report their number and disk size through
 * OnPageAdd, and that list numbers the pages that follow and becomes the page map. The header is
 * filled in last because it needs the offsets and numbers found on the way. Positions in the
 * buffer are file offsets throughout.
 */
#include "CAD/export/DwgPagedFile.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "CAD/base/Checksums.h"
#include "CAD/export/DwgExport.h"
#include "CAD/export/DwgRawBytes.h"

namespace ravlin {

using namespace dwgraw;

namespace {

constexpr uint32_t kDataPageType = 0x4163043B, kSectionMapType = 0x4163003B,
                   kPageMapType = 0x41630E3B;
// The two compression values fit the two bits DWGSectionData gives them, and kLargePage (29696)
// fits the 15 bits the page builder masks out for the page size.
constexpr uint32_t kStored = 1, kPacked = 2, kLargePage = 0x7400;

// A row's position is data too: DWGSectionData uses it as the section's map order, so inserting or
// moving a row changes the order of the map and the section numbers.
struct TSectionRow {
    const char* Name;
    uint32_t Compression;
    uint32_t Encryption;
    uint32_t PageSize;
};

// In map order.
constexpr TSectionRow kSectionRows[] = {
    {"", kPacked, 0, kLargePage},
    {"AcDb:Security", kStored, 0, 1024},
    {"AcDb:FileDepList", kStored, 2, 128},
    {"AcDb:VBAProject", kStored, 0, 128},
    {"AcDb:AppInfo", kStored, 0, 128},
    {"AcDb:Preview", kStored, 0, 128},
    {"AcDb:SummaryInfo", kStored, 0, 256},
    {"AcDb:RevHistory", kPacked, 0, kLargePage},
    {"AcDb:AcDbObjects", kPacked, 0, kLargePage},
    {"AcDb:ObjFreeSpace", kPacked, 0, kLargePage},
    {"AcDb:Template", kPacked, 0, kLargePage},
    {"AcDb:Handles", kPacked, 0, kLargePage},
    {"AcDb:Classes", kPacked, 0, kLargePage},
    {"AcDb:AuxHeader", kPacked, 0, kLargePage},
    {"AcDb:Header", kPacked, 0, kLargePage},
    {"AcDb:Signature", kPacked, 0, kLargePage},
};

// Rounds up to a multiple of 32: 33 becomes 64, while 32 and 0 stay as they are.
constexpr uint32_t Align32(uint32_t ASize) {
    return (ASize + 31) / 32 * 32;
}

// Padding is the format's random sequence, begun anew for each page.
void FillPadding(uint8_t* AAt, size_t ACount) {
    // The sequence is XORed onto the bytes, so they must be zero first for the padding to be the
    // sequence itself.
    std::memset(AAt, 0, ACount);
    XorRandomStreamSeed1(AAt, ACount);
}

}  // namespace

// Looks a section up by its exact name. An unknown name returns false and leaves AData untouched.
bool DWGSectionData(std::string_view ASectionName, uint32_t& AData) {
    for (uint32_t order = 0; order < std::size(kSectionRows); ++order) {
        const TSectionRow& row = kSectionRows[order];
        if (ASectionName != row.Name) continue;
        // Packs the row into one number: page size from bit 0, compression from bit 16, encryption
        // from bit 18 and map order from bit 26. AcDb:FileDepList, at position 2 with page size
        // 128, stored and encryption 2, gives 0x08090080. Six bits remain for the order, so the
        // table can hold 64 rows.
        AData = row.PageSize | (row.Compression << 16) | (row.Encryption << 18) | (order << 26);
        return true;
    }
    return false;
}

TkwDWGR18PageBuilder::TkwDWGR18PageBuilder(const std::vector<uint8_t>* ASectionStream,
                                           std::vector<uint8_t>& ADest,
                                           std::string_view ASectionName)
    : FSectionStream(ASectionStream), FDest(ADest), FSectionName(ASectionName) {
    DWGSectionData(ASectionName, FSectionData);
    FPageSize = FSectionData & 0x7FFF;
    // Application information and the preview each take one page: readers follow the file
    // offsets the preview holds to its bitmap, which page headers inside it would cut.
    if ((FSectionName == "AcDb:AppInfo" || FSectionName == "AcDb:Preview") && FSectionStream &&
        Compressed() == kStored)
        FPageSize = std::max<uint32_t>(128, (uint32_t(FSectionStream->size()) + 127) / 128 * 128);
}

// Copies the next piece of the section into a zeroed buffer and returns the full page size even
// for a short last piece. A 300-byte section with 256-byte pages fills its second page with 44
// bytes and 212 zeros. FReadPos must not be past the end, or the unsigned subtraction would wrap.
uint32_t TkwDWGR18PageBuilder::ReadPage() {
    FSrcPageBuff.assign(FPageSize, 0);
    const uint64_t n = std::min<uint64_t>(FPageSize, FSectionStream->size() - FReadPos);
    std::memcpy(FSrcPageBuff.data(), FSectionStream->data() + FReadPos, size_t(n));
    FReadPos += n;
    return FPageSize;
}

// The base method fills the buffer and moves the read position; its result is dropped because the
// page now takes the compressed size. The zeros after a short last piece are compressed too, so
// the page unpacks to the full page size.
uint32_t TkwDWGR18PageBuilderCompressed::ReadPage() {
    TkwDWGR18PageBuilder::ReadPage();
    return static_cast<uint32_t>(
        FCompressor.Compress(FSrcPageBuff.data(), static_cast<uint32_t>(FSrcPageBuff.size())));
}

// Expects a page whose header is already masked for AOffset. The same XOR removes the mask and
// puts it back, so the method can be run again after the page's data changes.
void TkwDWGR18PageBuilder::UpdatePageChecksums(std::vector<uint8_t>& ADest, uint64_t AOffset) {
    uint32_t words[8];
    std::memcpy(words, ADest.data() + AOffset, 32);
    XorDWordsMask8(words, static_cast<uint32_t>(AOffset));
    words[6] = 0;
    // The data sum covers the stored bytes counted in word 2, without the padding. It then seeds
    // the header sum, which must be taken with word 6 at zero and word 7 in place.
    words[7] = UpdateAdler32(ADest.data() + AOffset + 32, 0, words[2]);
    words[6] = UpdateAdler32(words, words[7], 32);
    XorDWordsMask8(words, static_cast<uint32_t>(AOffset));
    std::memcpy(ADest.data() + AOffset, words, 32);
}

// Appends the section's pages to the shared buffer. A section without data adds none but still
// records its start position, so callers must check Pages before they use that position.
void TkwDWGR18PageBuilder::Build() {
    FDestStartPos = FDest.size();
    // This section is registered without a stream, so its size in the section map is set here,
    // before the early return.
    if (FSectionName == "AcDb:RevHistory") FDataSize = 12;
    if (!FSectionStream || FSectionStream->empty()) return;
    FDataSize = FSectionStream->size();
    FReadPos = 0;
    while (FReadPos < FSectionStream->size()) {
        FStartOffset = FReadPos;
        const uint32_t stored = ReadPage();
        const uint32_t disk = DWGPageHeaderSize + Align32(stored);
        const uint64_t at = FDest.size();
        // Growing the buffer can move it, so the page pointer is taken after the resize and the
        // page is otherwise known by its offset.
        FDest.resize(at + disk);
        uint8_t* page = FDest.data() + at;
        const uint32_t words[8] = {kDataPageType,
                                   FSectionID,
                                   stored,
                                   disk,
                                   static_cast<uint32_t>(FStartOffset),
                                   static_cast<uint32_t>(FStartOffset >> 32),
                                   0,
                                   0};
        std::memcpy(page, words, 32);
        std::memcpy(page + DWGPageHeaderSize, PageData(), stored);
        FillPadding(page + DWGPageHeaderSize + stored, disk - DWGPageHeaderSize - stored);
        // The mask goes on before the checksums because UpdatePageChecksums starts by taking it
        // off.
        XorDWordsMask8(*reinterpret_cast<uint32_t(*)[8]>(page), static_cast<uint32_t>(at));
        UpdatePageChecksums(FDest, at);
        AddPage(stored, disk);
    }
}

// Page numbers start at 1 and run on through all sections: with 5 pages before this section and 2
// already in it, the next is 8.
void TkwDWGR18PageBuilder::AddPage(uint32_t AStoredSize, uint32_t ADiskSize) {
    const uint32_t number = static_cast<uint32_t>(FPages.size()) + FPrevPageID + 1;
    FPages.push_back({number, AStoredSize, FStartOffset});
    if (OnPageAdd) OnPageAdd(number, ADiskSize);
}

// Registers a section without writing anything; a name missing from the table throws. The order of
// the calls is the order of the pages in the file, while the map follows the table.
int32_t TdwgR18SectionMapBuilder::Add(const std::vector<uint8_t>* ASectionStream,
                                      std::string_view ASectionName) {
    uint32_t data = 0;
    if (!DWGSectionData(ASectionName, data))
        throw EDWGExportError("Unknown section name \"" + std::string(ASectionName) + "\"");
    std::unique_ptr<TkwDWGR18PageBuilder> builder;
    if (((data >> 16) & 3) == kPacked)
        builder =
            std::make_unique<TkwDWGR18PageBuilderCompressed>(ASectionStream, FDest, ASectionName);
    else
        builder = std::make_unique<TkwDWGR18PageBuilder>(ASectionStream, FDest, ASectionName);
    // The callback keeps a pointer to this map builder, so the builder must stay at its address
    // until Build is done.
    builder->OnPageAdd = [this](uint32_t ANumber, uint32_t ASize) {
        FPageItems.push_back({ANumber, ASize});
    };
    FSections.push_back(std::move(builder));
    return static_cast<int32_t>(FSections.size()) - 1;
}

TkwDWGR18PageBuilder* TdwgR18SectionMapBuilder::Find(std::string_view ASectionName) const {
    for (const auto& s : FSections)
        if (s->SectionName() == ASectionName) return s.get();
    return nullptr;
}

// Numbers the sections before any page is built, because the page headers carry the number.
void TdwgR18SectionMapBuilder::Build() {
    const uint32_t n = static_cast<uint32_t>(FSections.size());
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [this](uint32_t A, uint32_t B) {
        return FSections[A]->MapOrderID() < FSections[B]->MapOrderID();
    });
    // The first section in map order gets 0 and the others count down to 1. With 13 sections, the
    // second gets 12 and the last gets 1.
    for (uint32_t a = 0; a < n; ++a) FSections[order[a]]->SetSectionID((n - a) % n);
    for (const auto& section : FSections) {
        // Taken before the section's own pages join the list, so AddPage does not count them
        // twice.
        section->SetPrevPageID(static_cast<uint32_t>(FPageItems.size()));
        section->Build();
    }
    FSectionMapOffset = FDest.size();
    MakeSysSections();
}

// Appends one compressed page for a map and returns its size on disk, which is at least AMinSize.
// Unlike data pages, its header is not masked.
uint32_t TdwgR18SectionMapBuilder::WriteSystemPage(uint32_t AType,
                                                   const std::vector<uint8_t>& AData,
                                                   uint32_t AMinSize) {
    TkwDWG2004Compressor compressor;
    compressor.Compress(AData.data(), static_cast<uint32_t>(AData.size()));
    const std::vector<uint8_t>& packed = compressor.Stream();
    uint8_t header[DWGSysPageHeaderSize];
    Put32(header, AType);
    Put32(header + 4, static_cast<uint32_t>(AData.size()));
    Put32(header + 8, static_cast<uint32_t>(packed.size()));
    Put32(header + 12, 2);
    Put32(header + 16, 0);
    // The header is summed while its checksum field is zero, and the result seeds the sum over the
    // packed data, so one value covers both.
    uint32_t sum = UpdateAdler32(header, 0, sizeof header);
    Put32(header + 16, UpdateAdler32(packed.data(), sum, packed.size()));
    const uint32_t used = DWGSysPageHeaderSize + static_cast<uint32_t>(packed.size());
    const uint32_t size = std::max(Align32(used), AMinSize);
    const size_t at = FDest.size();
    FDest.resize(at + size);
    std::memcpy(FDest.data() + at, header, sizeof header);
    std::memcpy(FDest.data() + at + DWGSysPageHeaderSize, packed.data(), packed.size());
    FillPadding(FDest.data() + at + used, size - used);
    return size;
}

void TdwgR18SectionMapBuilder::MakeSysSections() {
    std::vector<const TkwDWGR18PageBuilder*> byOrder;
    for (const auto& s : FSections) byOrder.push_back(s.get());
    std::stable_sort(byOrder.begin(), byOrder.end(), [](const auto* A, const auto* B) {
        return A->MapOrderID() < B->MapOrderID();
    });
    std::vector<uint8_t> map(DWGSysPageHeaderSize, 0);
    const uint32_t count = static_cast<uint32_t>(FSections.size());
    // The map opens with five numbers of four bytes, low byte first; the section count stands
    // first and last.
    for (const uint32_t v : {count, 2u, kLargePage, 0u, count})
        for (int shift = 0; shift < 32; shift += 8) map.push_back(static_cast<uint8_t>(v >> shift));
    map.erase(map.begin(), map.begin() + DWGSysPageHeaderSize);
    for (const TkwDWGR18PageBuilder* s : byOrder) {
        uint8_t desc[96] = {};
        Put64(desc, s->DataSize());
        Put32(desc + 8, static_cast<uint32_t>(s->Pages().size()));
        Put32(desc + 12, s->PageSize());
        Put32(desc + 16, 1);
        Put32(desc + 20, s->Compressed());
        Put32(desc + 24, s->SectionID());
        Put32(desc + 28, s->Encrypted());
        // Copying at most 63 bytes leaves a zero at the end of the 64-byte name field, which fills
        // the 96-byte descriptor.
        std::memcpy(desc + 32, s->SectionName().data(),
                    std::min<size_t>(63, s->SectionName().size()));
        map.insert(map.end(), desc, desc + sizeof desc);
        for (const TkwDWGR18StreamPage& p : s->Pages()) {
            uint8_t entry[16];
            Put32(entry, p.PageId);
            Put32(entry + 4, p.ComprSize);
            Put64(entry + 8, p.DataOffset);
            map.insert(map.end(), entry, entry + sizeof entry);
        }
    }
    const uint32_t mapSize = WriteSystemPage(kSectionMapType, map, 0);
    FSectionPagesMapOffset = FDest.size();
    // The two map pages take the numbers after the data pages: with 20 data pages, the section map
    // is 21 and the page map 22.
    FSectionMapID = static_cast<uint32_t>(FPageItems.size()) + 1;
    FPageItems.push_back({FSectionMapID, mapSize});
    FSectionPageMapID = FSectionMapID + 1;
    // The page map's entry must stay last, since the loop below reaches it through back(). Its
    // size of 0 makes the first round set a real one.
    FPageItems.push_back({FSectionPageMapID, 0});
    // The page map lists its own size: packed again until the size it lists is the size it
    // takes (a larger page is padded to the size listed).
    auto pageMap = [this] {
        std::vector<uint8_t> out(FPageItems.size() * 8);
        for (size_t i = 0; i < FPageItems.size(); ++i) {
            Put32(out.data() + 8 * i, FPageItems[i].Number);
            Put32(out.data() + 8 * i + 4, FPageItems[i].Size);
        }
        return out;
    };
    for (int round = 0; round < 8; ++round) {
        TkwDWG2004Compressor probe;
        const std::vector<uint8_t> data = pageMap();
        probe.Compress(data.data(), static_cast<uint32_t>(data.size()));
        const uint32_t need = Align32(DWGSysPageHeaderSize + uint32_t(probe.Stream().size()));
        // The listed size only grows. Changing it changes the data to pack, so another round
        // checks that the result still fits.
        if (need <= FPageItems.back().Size) break;
        FPageItems.back().Size = need;
    }
    WriteSystemPage(kPageMapType, pageMap(), FPageItems.back().Size);
    FLastPageEndOffset = FDest.size();
}

// ----- the writer's paged file

void TkwCADtoDWG::WriteR2004File(platform::TStream& S) {
    // The first 0x100 bytes are kept for the header, which lets the pages be placed at their final
    // offsets from the start.
    std::vector<uint8_t> file(0x100, 0);
    TdwgR18SectionMapBuilder map(file);
    const std::pair<const char*, int32_t> sections[] = {
        {"", -1},
        {"AcDb:SummaryInfo", dsbSummaryInfo},
        {"AcDb:Preview", dsbPreview},
        {"AcDb:AppInfo", dsbAppInfo},
        {"AcDb:FileDepList", dsbFileDepList},
        {"AcDb:RevHistory", -1},
        {"AcDb:AcDbObjects", dsbObjects},
        {"AcDb:ObjFreeSpace", dsbObjFreeSpace},
        {"AcDb:Template", dsbTemplate},
        {"AcDb:Handles", dsbObjectMap},
        {"AcDb:Classes", dsbClasses},
        {"AcDb:AuxHeader", dsbAuxHeader},
        {"AcDb:Header", dsbHeaderVars},
    };
    // An index of -1 registers a section with no stream, which gets an entry in the map but no
    // pages.
    for (const auto& [name, index] : sections) map.Add(index < 0 ? nullptr : &Buffer(index), name);
    map.Build();

    // Gives the file offset of a section's first data byte, just behind the page header, or 0 for
    // a section without pages.
    auto firstPageData = [&](const char* AName) -> uint32_t {
        const TkwDWGR18PageBuilder* s = map.Find(AName);
        return s && !s->Pages().empty()
                   ? static_cast<uint32_t>(s->DestStartPos() + DWGPageHeaderSize)
                   : 0;
    };
    const uint32_t preview = firstPageData("AcDb:Preview");
    if (preview != 0) {
        // The preview's addresses become file offsets now that its page has a place; the page's
        // checksums follow its changed data.
        const uint32_t addresses[2][2] = {{22, FPreviewHeaderAt}, {31, FPreviewBitmapAt}};
        // Patching the bytes in place works because the preview is stored uncompressed and in a
        // single page. Each address is the preview's data start plus the offset inside the
        // preview.
        for (const auto& [at, relative] : addresses)
            Put32(file.data() + preview + at, preview + relative);
        TkwDWGR18PageBuilder::UpdatePageChecksums(file, preview - DWGPageHeaderSize);
    }

    // This pointer stays valid because the buffer does not grow after Build.
    uint8_t* h = file.data();
    std::memcpy(h, "AC1018", 6);
    h[0x0B] = FMaintenanceVersion;
    h[0x0C] = 3;
    Put32(h + 0x0D, preview);
    h[0x11] = FOrigFileSavedVer;
    h[0x12] = FOrigFileSavedReleaseVer;
    h[0x13] = static_cast<uint8_t>(FDWGCodePage);
    h[0x14] = static_cast<uint8_t>(FDWGCodePage >> 8);
    h[0x16] = h[0x11];
    h[0x17] = h[0x12];
    Put32(h + 0x20, firstPageData("AcDb:SummaryInfo"));
    Put32(h + 0x28, 0x80);

    uint8_t block[0x6C] = {};
    std::memcpy(block, "AcFssFcAJMB", 12);
    const uint64_t end = map.LastPageEndOffset();
    Put32(block + 0x10, 0x6C);
    Put32(block + 0x14, 4);
    Put32(block + 0x24, 1);
    Put32(block + 0x28, map.SectionPageMapID());
    // Two addresses in this block count from the end of the 0x100-byte header: an end at 0x5100 is
    // written as 0x5000 here and as 0x5100 in the next field.
    Put64(block + 0x2C, end - 0x100);
    Put64(block + 0x34, end);
    Put32(block + 0x40, static_cast<uint32_t>(map.PageItems().size()));
    Put32(block + 0x44, 0x20);
    Put32(block + 0x48, 0x80);
    Put32(block + 0x4C, 0x40);
    Put32(block + 0x50, map.SectionPageMapID());
    Put64(block + 0x54, map.SectionPagesMapOffset() - 0x100);
    Put32(block + 0x5C, map.SectionMapID());
    Put32(block + 0x60, map.SectionPageMapID());
    // The checksum must follow the other fields and be taken while its own field is zero; the
    // scrambling comes after it, so it covers the plain block.
    Put32(block + 0x68, UpdateCRC32(block, 0, sizeof block));
    XorRandomStreamSeed1(block, sizeof block);
    std::memcpy(h + 0x80, block, sizeof block);
    // The last 20 bytes of the header are the sequence's bytes 236 to 255.
    uint8_t sequence[256] = {};
    XorRandomStreamSeed1(sequence, sizeof sequence);
    // The block ends at 0x80 + 0x6C = 0xEC, so these 20 bytes fill the header exactly up to 0x100.
    std::memcpy(h + 0xEC, sequence + 236, 20);

    S.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
    // A second copy of the scrambled block follows the last page, at the offset written in the
    // block's field 0x34.
    S.WriteBuffer(block, sizeof block);
}

}  // namespace ravlin
