/*
 * Builds paged drawing files in memory and checks that the container reader gives back the same
 * sections, or raises when a header or page is damaged. PagedFile writes the data pages first,
 * then the section map that refers to them by number, then the page map that lists the pages in
 * file order, and last the header, which needs the addresses of both. Tests change a file through
 * PagedOptions and SectionDef before it is built, or patch the finished bytes. What is masked or
 * summed depends on its place and on the order of writing, so the steps can't be moved freely.
 */
#include "CAD/dwgdxf/DwgR2004Container.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CAD/base/Checksums.h"
#include "CAD/dwgdxf/DwgCompressor.h"
#include "CAD/dwgdxf/DwgFileLayout.h"
#include "DwgTestFiles.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

struct SectionDef {
    std::string Name;
    Bytes Data;
    // Plain bytes per page, before packing. Page p starts at p * PageSize in the section, however
    // much the page before it holds.
    uint32_t PageSize;
    // Decides both how the pages are written and the kind noted in the section's description; the
    // two must agree for the reader.
    bool Compressed = true;
    size_t FirstPageShort = 0;  // bytes of its share that the first page leaves out
};

struct PagedOptions {
    const char* Version = "AC1018";
    bool Gap = false;                          // a gap entry in the page map
    // The default matches no section index, so no page goes missing unless a test asks for it.
    uint32_t MissingPageOf = 0xFFFFFFFF;       // a section whose first page id is not in the list
    std::function<void(Bytes&)> DamageHeader;  // applied to the plain header block
};

Bytes SystemPage(uint32_t type, const Bytes& content, size_t padTo) {
    TkwDWG2004Compressor c;
    c.Compress(content.data(), static_cast<uint32_t>(content.size()));
    const Bytes packed = c.Stream();
    Bytes page;
    Append32(page, type);
    Append32(page, static_cast<uint32_t>(content.size()));
    Append32(page, static_cast<uint32_t>(packed.size()));
    Append32(page, 2);
    // Holds the place of the checksum, which is taken over the 20-byte head while this field is
    // still zero and then carried on over the packed bytes. Filling it in earlier would give a
    // different sum.
    Append32(page, 0);
    uint32_t sum = UpdateAdler32(page.data(), 0, 20);
    sum = UpdateAdler32(packed.data(), sum, packed.size());
    Put32(page, 16, sum);
    Append(page, packed);
    // The resize below would cut off packed bytes if the content outgrew the page, so a larger map
    // needs a larger padTo.
    EXPECT_LE(page.size(), padTo);
    page.resize(padTo, 0);
    return page;
}

Bytes DataPage(uint32_t fileOffset, uint32_t sectionId, const Bytes& chunk, bool compressed) {
    Bytes stored = chunk;
    if (compressed) {
        TkwDWG2004Compressor c;
        c.Compress(chunk.data(), static_cast<uint32_t>(chunk.size()));
        stored = c.Stream();
    }
    uint32_t words[8] = {DwgDataPageType,
                         sectionId,
                         static_cast<uint32_t>(stored.size()),
                         static_cast<uint32_t>(chunk.size()),
                         0,
                         0,
                         0,
                         0};
    // The mask depends on the page's address, so a finished page can't be moved: it has to be
    // appended at exactly the fileOffset it was built for.
    XorDWordsMask8(words, fileOffset);
    Bytes page(32);
    std::memcpy(page.data(), words, 32);
    Append(page, stored);
    // Rounds up to a multiple of 32. A stored chunk of 44 bytes gives 32 + 44 = 76, padded to 96.
    // The test that patches a page header finds it by stepping through the file in 32s.
    page.resize((page.size() + 31) / 32 * 32, 0);
    return page;
}

Bytes SummaryInfoSection() {
    TkwDWG2004Bits b;
    const char* texts[] = {"Title", "Subject", "Author", "Keys", "Comments", "Saver", "7", "base"};
    for (const char* t : texts) b.WriteSummaryInfoText(t);
    // Three pairs of day and time follow: the editing time 3 and 4000, then the creation and the
    // change, one day apart so that their order can be tested.
    b.WriteRL(3);
    b.WriteRL(4000);
    b.WriteRL(2459000);
    b.WriteRL(0);
    b.WriteRL(2459001);
    b.WriteRL(0);
    // The number of custom properties; it must match the name and value pairs written after it.
    b.WriteRS(1);
    b.WriteSummaryInfoText("Client");
    b.WriteSummaryInfoText("Someone");
    b.WriteRL(0);
    b.WriteRL(0);
    return {b.Bytes().begin(), b.Bytes().end()};
}

Bytes Objects() {
    Bytes o(300);
    // The shifted term keeps the pattern from repeating after 256 bytes. The three pages of 128
    // start with 0, 144 and 32, so swapped or repeated pages show up in a comparison.
    for (size_t i = 0; i < o.size(); ++i) o[i] = static_cast<uint8_t>(i * 7 + (i >> 3));
    return o;
}

// Tests pick sections by index, such as 3 for the objects and 6 for the data storage, and compare
// the first five with the reader's section numbers, so the order must stay. The objects' small
// page size spreads them over three pages, and the handles are stored unpacked so that one file
// has both kinds.
std::vector<SectionDef> StandardSections(TkwDWGVersion version) {
    Bytes header(std::begin(DwgHeaderSentinel), std::end(DwgHeaderSentinel));
    header.resize(40, 0x5A);
    std::vector<SectionDef> s = {
        {"AcDb:Header", header, 0x7400},
        {"AcDb:Classes", ClassesSection(version, SampleClasses()), 0x7400},
        {"AcDb:Handles", ObjectMapSection({{1, 100}, {1, 50}, {3, -60}}), 0x7400, false},
        {"AcDb:AcDbObjects", Objects(), 128},
        {"AcDb:SummaryInfo", SummaryInfoSection(), 0x7400},
        {"AcDb:Preview", Bytes(64, 1), 0x7400},
        {"AcDb:AcDsPrototype_1b", Bytes(48, 2), 0x7400},
    };
    return s;
}

// A paged file holding the sections, each split into pages of its page size.
Bytes PagedFile(const std::vector<SectionDef>& sections, const PagedOptions& opt = {}) {
    // Room for the plain file head and, at 0x80, the first copy of the masked header, which is
    // filled in at the end. Pages start at 0x100.
    Bytes file(0x100, 0);
    std::memcpy(file.data(), opt.Version, 6);
    file[0x0B] = 4;
    file[0x13] = 30;
    struct PageRef {
        int32_t Number;
        uint32_t Size;
    };
    // Entries hold a number and a size but no address. A page's place follows from the sizes
    // before it, so entries must be added in the order in which the pages are written.
    std::vector<PageRef> map;
    Bytes sectionMap;
    Append32(sectionMap, static_cast<uint32_t>(sections.size()));
    Append32(sectionMap, 2);
    Append32(sectionMap, 0x7400);
    Append32(sectionMap, 0);
    Append32(sectionMap, 0);
    int32_t number = 1;
    for (size_t si = 0; si < sections.size(); ++si) {
        const SectionDef& s = sections[si];
        Bytes desc(96, 0);
        Put64(desc, 0, s.Data.size());
        // Rounds up, so 300 bytes in pages of 128 make (300 + 127) / 128 = 3 pages.
        const uint32_t pages = static_cast<uint32_t>((s.Data.size() + s.PageSize - 1) / s.PageSize);
        Put32(desc, 8, pages);
        Put32(desc, 12, s.PageSize);
        Put32(desc, 20, s.Compressed ? 2 : 1);
        // Section ids count from 1 and must equal the id in the head of the section's data pages.
        Put32(desc, 24, static_cast<uint32_t>(si + 1));
        std::memcpy(desc.data() + 32, s.Name.data(), s.Name.size());
        for (uint32_t p = 0; p < pages; ++p) {
            const size_t from = size_t(p) * s.PageSize;
            const size_t end = from + s.PageSize - (p == 0 ? s.FirstPageShort : 0);
            // The last page stops at the end of the data: for the 300 bytes, page 2 runs from 256
            // to 300 rather than 384. A shortened first page simply loses its tail, as the next
            // page still starts at its full share.
            const Bytes chunk(s.Data.begin() + from, s.Data.begin() + std::min(s.Data.size(), end));
            const Bytes page =
                DataPage(static_cast<uint32_t>(file.size()), uint32_t(si + 1), chunk, s.Compressed);
            if (opt.Gap && si == 1 && p == 0) {
                map.push_back({-1, 0x20});  // a gap of 32 bytes in front of this page
                file.resize(file.size() + 0x20, 0);
                // The gap has moved the end of the file by 32 bytes, so the page is built again
                // with the mask for its new address.
                const Bytes moved = DataPage(static_cast<uint32_t>(file.size()), uint32_t(si + 1),
                                             chunk, s.Compressed);
                Append(file, moved);
                map.push_back({number, static_cast<uint32_t>(moved.size())});
            } else {
                Append(file, page);
                map.push_back({number, static_cast<uint32_t>(page.size())});
            }
            // The page itself is written and mapped under its real number; the description names
            // 900 instead, which the page map does not hold.
            Append32(desc, si == opt.MissingPageOf && p == 0 ? 900u : uint32_t(number));
            Append32(desc, 0);
            Append64(desc, from);
            ++number;
        }
        Append(sectionMap, desc);
    }
    // The two system pages go on with the numbering. With the standard sections the data pages
    // take 1 to 9, the section map 10 and the page map 11.
    const int32_t sectionMapId = number++;
    const Bytes sectionPage = SystemPage(DwgSectionMapType, sectionMap, 0x800);
    map.push_back({sectionMapId, static_cast<uint32_t>(sectionPage.size())});
    Append(file, sectionPage);
    const int32_t pageMapId = number++;
    const uint64_t pageMapAt = file.size();
    // The page map lists itself too. This works before it is built because its padded size is
    // fixed at 0x400.
    map.push_back({pageMapId, 0x400});
    Bytes pageMap;
    for (const auto& e : map) {
        Append32(pageMap, static_cast<uint32_t>(e.Number));
        Append32(pageMap, e.Size);
        // A gap entry carries four more words, making it 24 bytes long instead of 8; a reader that
        // skipped them wrongly would lose its place in the list.
        if (e.Number < 0)
            for (int i = 0; i < 4; ++i) Append32(pageMap, 0);
    }
    Append(file, SystemPage(DwgPageMapType, pageMap, 0x400));

    Bytes h(DwgR2004HeaderSize, 0);
    // Twelve bytes: the eleven letters and the closing zero.
    std::memcpy(h.data(), "AcFssFcAJMB", 12);
    Put32(h, 0x10, 0x6C);
    Put32(h, 0x14, 4);
    Put32(h, 0x28, static_cast<uint32_t>(pageMapId));
    // This address and the page map's count from 0x100, where the pages start, while the second
    // copy's address at 0x34 counts from the start of the file. Nothing may be appended between
    // here and the copy written at the end.
    Put64(h, 0x2C, file.size() - 0x100);
    Put64(h, 0x34, file.size());
    Put32(h, 0x44, 0x20);
    Put32(h, 0x48, 0x80);
    Put32(h, 0x4C, 0x40);
    Put64(h, 0x54, pageMapAt - 0x100);
    Put32(h, 0x5C, static_cast<uint32_t>(sectionMapId));
    Put32(h, 0x60, static_cast<uint32_t>(pageMapId));
    // Damage comes before the checksum, so the header still has a correct CRC and the reader must
    // notice the bad field itself.
    if (opt.DamageHeader) opt.DamageHeader(h);
    // The CRC is taken with its own field at zero, then stored, and the whole block is masked
    // last. The same masked bytes go to 0x80 and to the end of the file, since the reader compares
    // the copies.
    Put32(h, 0x68, 0);
    Put32(h, 0x68, UpdateCRC32(h.data(), 0, h.size()));
    XorRandomBufferSeed1(h.data(), h.size());
    std::memcpy(file.data() + 0x80, h.data(), h.size());
    Append(file, h);
    return file;
}

}  // namespace

TEST(DwgR2004Container, PagedFileDecodesBack) {
    const auto sections = StandardSections(acR2004);
    const Bytes file = PagedFile(sections);
    TdwgFileStructure s;
    s.Read(file);
    EXPECT_EQ(s.Version(), acR2004);
    EXPECT_EQ(s.Metadata().ReleaseVersion, 4);
    ASSERT_EQ(s.Records().size(), 6u);
    // The file was written as AC1018; the decoded source carries another version text, while
    // Version() still reports acR2004.
    EXPECT_EQ(std::string(s.Source().begin(), s.Source().begin() + 6), "AC1024");
    for (int i = 0; i < 5; ++i) {
        const auto data = s.Section(static_cast<uint8_t>(i));
        EXPECT_EQ(Bytes(data.begin(), data.end()), sections[i].Data) << sections[i].Name;
    }
    EXPECT_TRUE(s.Section(dsiTemplate).empty());

    ASSERT_EQ(s.Classes().Classes.size(), 3u);
    EXPECT_EQ(s.Classes().Classes[1], 84);
    // Locations count from the start of the objects section.
    const int32_t objects = s.Records()[dsiObjects].Offset;
    const TkwObjectsMap& m = s.ObjectMap();
    ASSERT_EQ(m.Count(), 2);
    // The map's entries are steps from the one before: {1, 100}, {1, 50}, {3, -60} give handles 1,
    // 2 and 5 at 100, 150 and 90.
    EXPECT_EQ(m.GetMapElement(m.IndexOfHandle(2)).Location, objects + 150);
    EXPECT_EQ(m.GetMapElement(m.IndexOfHandle(5)).Location, objects + 90);

    const TkwDWGSummaryInfo& info = s.SummaryInfo();
    EXPECT_TRUE(info.Read);
    EXPECT_EQ(info.Title, "Title");
    EXPECT_EQ(info.HyperlinkBase, "base");
    EXPECT_EQ(info.TotalEditingTime.Date, 3);
    EXPECT_EQ(info.TotalEditingTime.Time, 4000);
    EXPECT_LT(info.Created, info.Modified);
    ASSERT_EQ(info.Custom.size(), 1u);
    EXPECT_EQ(info.Custom[0].second, "Someone");
}

TEST(DwgR2004Container, DataStorageIsReadFromR2013On) {
    const auto sections = StandardSections(acR2013);
    int32_t count = 0;
    const auto dir2004 = ReadR2004Container(acR2004, PagedFile(sections), count);
    // The same seven sections are in both files; read as R2004, the data storage gets no record,
    // so the count stays at 6.
    EXPECT_EQ(count, 6);
    PagedOptions opt;
    opt.Version = "AC1027";
    const Bytes file = PagedFile(sections, opt);
    const auto dir = ReadR2004Container(acR2013, file, count);
    EXPECT_EQ(count, 7);
    uint32_t at, size;
    // A record takes 9 bytes: a number byte, a 4-byte address and a 4-byte size. Index 6 therefore
    // starts 54 bytes after the first record.
    std::memcpy(&at, dir.data() + DwgLocatorsOffset + 9 * 6 + 1, 4);
    std::memcpy(&size, dir.data() + DwgLocatorsOffset + 9 * 6 + 5, 4);
    EXPECT_EQ(dir[DwgLocatorsOffset + 9 * 6], 6);
    // Summed in 64 bits so that a bad address and size can't wrap around and pass; the range below
    // is read on the strength of this check.
    ASSERT_LE(uint64_t(at) + size, dir.size());
    EXPECT_EQ(Bytes(dir.begin() + at, dir.begin() + at + size), sections[6].Data);
}

TEST(DwgR2004Container, GapEntriesAndMissingPages) {
    const auto sections = StandardSections(acR2004);
    PagedOptions opt;
    // The gap stands before the classes' page, so reading that section correctly shows that the
    // gap's size was counted.
    opt.Gap = true;
    opt.MissingPageOf = 4;  // the summary information's page is not in the list
    TdwgFileStructure s;
    s.Read(PagedFile(sections, opt));
    const auto classes = s.Section(dsiClasses);
    EXPECT_EQ(Bytes(classes.begin(), classes.end()), sections[1].Data);
    // A page number that is not in the list leaves the section empty, with offset 0, and does not
    // stop the rest of the file from being read.
    EXPECT_TRUE(s.Section(dsiSummaryInfo).empty());
    EXPECT_EQ(s.Records()[dsiSummaryInfo].Offset, 0);
    EXPECT_FALSE(s.SummaryInfo().Read);
}

TEST(DwgR2004Container, DamagedHeadersRaise) {
    struct Case {
        const char* Name;
        std::function<void(Bytes&)> Damage;
    };
    const Case cases[] = {
        {"constant at 0x4C", [](Bytes& h) { Put32(h, 0x4C, 0x41); }},
        {"file id", [](Bytes& h) { h[3] = 'x'; }},
        {"page array size beyond the file", [](Bytes& h) { Put32(h, 0x60, 0x7FFFFFFF); }},
        {"last page id", [](Bytes& h) { Put32(h, 0x28, 2); }},
        {"page end address", [](Bytes& h) { Put64(h, 0x2C, 0x123456789ULL); }},
        {"section map id beyond the list", [](Bytes& h) { Put32(h, 0x5C, 0x10000); }},
        {"page map address beyond the file", [](Bytes& h) { Put64(h, 0x54, 1ULL << 40); }},
        {"second copy address beyond the file", [](Bytes& h) { Put64(h, 0x34, ~0ULL); }},
    };
    for (const auto& c : cases) {
        PagedOptions opt;
        opt.DamageHeader = c.Damage;
        const Bytes file = PagedFile(StandardSections(acR2004), opt);
        int32_t count = 0;
        try {
            ReadR2004Container(acR2004, file, count);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EdwgError& e) {
            // The exact text matters: it shows that the header check refused the file, not some
            // later step that tripped over the bad value.
            EXPECT_STREQ(e.what(), "DWG file header is corrupted") << c.Name;
        }
    }
}

TEST(DwgR2004Container, BadCrcAndUnequalSecondCopyRaise) {
    Bytes file = PagedFile(StandardSections(acR2004));
    int32_t count = 0;
    Bytes crc = file;
    // Changed after the checksum was taken. The intact second copy is not used as a replacement;
    // the file is refused.
    crc[0x80 + 0x30] ^= 1;  // a byte of the first copy
    EXPECT_THROW(ReadR2004Container(acR2004, crc, count), EdwgError);
    Bytes copy = file;
    // The header's second copy ends the file, so this byte lies in it, and the first copy remains
    // correct.
    copy[copy.size() - 5] ^= 1;
    EXPECT_THROW(ReadR2004Container(acR2004, copy, count), EdwgError);
}

TEST(DwgR2004Container, SystemPageChecks) {
    const Bytes content(100, 7);
    Bytes file(16, 0);
    Append(file, SystemPage(DwgPageMapType, content, 0x100));
    Bytes out;
    EXPECT_EQ(ReadSystemPage(file, DwgPageMapType, 16, out), 100);
    EXPECT_EQ(out, content);
    EXPECT_THROW(ReadSystemPage(file, DwgSectionMapType, 16, out), EdwgError);
    // Four bytes are left at this address, too few for the 20-byte head.
    EXPECT_THROW(ReadSystemPage(file, DwgPageMapType, file.size() - 4, out), EdwgError);
    struct Damage {
        size_t At;
        uint32_t Value;
    };
    // Offsets count from the start of the page: 4 is the plain size, 8 the packed size, 12 the
    // word that SystemPage sets to 2, 16 the checksum, and 24 lies past the head.
    for (const Damage d : {Damage{4, 101}, Damage{4, 0x7FFFFFFF}, Damage{8, 0x10000}, Damage{12, 1},
                           Damage{16, 0}, Damage{24, 0xFFFFFFFF}}) {
        Bytes bad = file;
        Put32(bad, 16 + d.At, d.Value);
        EXPECT_THROW(ReadSystemPage(bad, DwgPageMapType, 16, out), EdwgError) << d.At;
    }
}

TEST(DwgR2004Container, LastShortPageStillGivesTheDataSize) {
    auto sections = StandardSections(acR2004);
    // 300 bytes in pages of 128: the last page holds 44 bytes.
    const Bytes file = PagedFile(sections);
    TdwgFileStructure s;
    s.Read(file);
    // The size comes from the section's description, not from three full pages, which would make
    // 384.
    EXPECT_EQ(s.Section(dsiObjects).size(), 300u);
}

// A page that holds fewer bytes than its share of the section, stored or packed, gives them and
// zeros for the rest; the next page follows the share.
TEST(DwgR2004Container, PagesShorterThanTheirShareEndInZeros) {
    for (bool compressed : {true, false}) {
        SCOPED_TRACE(compressed);
        auto sections = StandardSections(acR2004);
        // All alike, so that no section before leaves zeros where the objects go.
        for (auto& section : sections) section.Compressed = compressed;
        sections[3].FirstPageShort = 28;  // the objects: 300 bytes in pages of 128
        TdwgFileStructure s;
        s.Read(PagedFile(sections));
        Bytes want = sections[3].Data;
        // The first page holds 128 - 28 = 100 bytes, so 100 to 127 read as zeros and byte 128 is
        // the first of the next page.
        std::fill(want.begin() + 100, want.begin() + 128, 0);
        const auto objects = s.Section(dsiObjects);
        EXPECT_EQ(Bytes(objects.begin(), objects.end()), want);
    }
}

// A stored page whose header claims fewer bytes than its share of the section gives them and
// zeros for the rest; one that claims more gives its share. The next page follows the share.
TEST(DwgR2004Container, StoredPagesShorterOrLongerThanTheirShare) {
    auto sections = StandardSections(acR2004);
    sections[3].Compressed = false;  // the objects: 300 bytes in stored pages of 128
    const Bytes data = sections[3].Data;
    for (uint32_t claimed : {100u, 0u, 200u}) {
        SCOPED_TRACE(claimed);
        Bytes file = PagedFile(sections);
        // The objects' first page: section 4, a share of 128.
        for (size_t at = 0x100; at + 32 <= file.size(); at += 32) {
            uint32_t words[8];
            UnmaskDataPageHeader(file.data() + at, static_cast<uint32_t>(at), words);
            // Unmasking at an address where no page starts gives noise, so type, section and size
            // must all fit. The size of 128 rules out the objects' last page of 44 bytes, and the
            // break keeps the second page as it was.
            if (words[0] != DwgDataPageType || words[1] != 4 || words[3] != 128) continue;
            words[2] = claimed;
            // Masked again for the same address, as the page has not moved.
            XorDWordsMask8(words, static_cast<uint32_t>(at));
            std::memcpy(file.data() + at, words, 32);
            break;
        }
        TdwgFileStructure s;
        s.Read(file);
        Bytes want = data;
        // A claim of 100 clears 100 to 127, a claim of 0 the whole first share, and 200 is capped
        // at 128, which clears nothing.
        std::fill(want.begin() + std::min(claimed, 128u), want.begin() + 128, 0);
        const auto objects = s.Section(dsiObjects);
        EXPECT_EQ(Bytes(objects.begin(), objects.end()), want);
    }
}

TEST(DwgR2004Container, DataPageMaskOfEitherKind) {
    uint8_t raw[32] = {};
    uint32_t words[8] = {DwgDataPageType, 5, 100, 200, 0, 0, 0, 0};
    // The other kind of mask joins a second constant with the address. The reader is given just
    // the bytes and the address, so it has to find out by itself which mask was used.
    for (auto& w : words) w ^= DwgForeignPageMask ^ 0x1234u;
    std::memcpy(raw, words, 32);
    uint32_t out[8];
    UnmaskDataPageHeader(raw, 0x1234, out);
    EXPECT_EQ(out[0], DwgDataPageType);
    EXPECT_EQ(out[2], 100u);
    uint32_t ours[8] = {DwgDataPageType, 5, 100, 200, 0, 0, 0, 0};
    XorDWordsMask8(ours, 0x1234);
    std::memcpy(raw, ours, 32);
    UnmaskDataPageHeader(raw, 0x1234, out);
    EXPECT_EQ(out[3], 200u);
}
