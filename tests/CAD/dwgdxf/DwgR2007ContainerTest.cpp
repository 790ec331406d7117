#include "CAD/dwgdxf/DwgR2007Container.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgFileLayout.h"
#include "DwgTestFiles.h"
#include "platform/core/TextConversion.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

// ---- a Reed-Solomon encoder of the test's own: field arithmetic by shift and add, parity
// bytes from the syndrome equations.

struct Field {
    uint32_t Poly;
    uint8_t Mul(uint8_t a, uint8_t b) const {
        uint32_t r = 0, x = a;
        for (int i = 0; i < 8; ++i) {
            if (b & (1 << i)) r ^= x;
            x <<= 1;
            if (x & 0x100) x ^= Poly;
        }
        return static_cast<uint8_t>(r);
    }
    uint8_t Pow(uint8_t a, int e) const {
        uint8_t r = 1;
        for (int i = 0; i < e; ++i) r = Mul(r, a);
        return r;
    }
    uint8_t Inv(uint8_t a) const { return Pow(a, 254); }
};

// A block: Data (255 - 2t bytes) first, then 2t check bytes making r(alpha^i) = 0, i = 1..2t.
Bytes EncodeBlock(const Bytes& data, int t, uint32_t poly) {
    const Field f{poly};
    const int k = 255 - 2 * t, n = 2 * t;
    Bytes block(data);
    block.resize(255, 0);
    // Rows i = 1..2t: sum over parity m of p_m alpha^(i(k+m)) = sum over data j of d_j alpha^(ij).
    std::vector<Bytes> a(n, Bytes(n + 1, 0));
    for (int i = 0; i < n; ++i) {
        const uint8_t x = f.Pow(2, i + 1);
        for (int m = 0; m < n; ++m) a[i][m] = f.Pow(x, k + m);
        uint8_t rhs = 0, xj = 1;
        for (int j = 0; j < k; ++j, xj = f.Mul(xj, x)) rhs ^= f.Mul(block[j], xj);
        a[i][n] = rhs;
    }
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        while (a[pivot][col] == 0) ++pivot;
        std::swap(a[pivot], a[col]);
        const uint8_t inv = f.Inv(a[col][col]);
        for (auto& v : a[col]) v = f.Mul(v, inv);
        for (int r = 0; r < n; ++r)
            if (r != col && a[r][col]) {
                const uint8_t factor = a[r][col];
                for (int c = 0; c <= n; ++c) a[r][c] ^= f.Mul(factor, a[col][c]);
            }
    }
    for (int m = 0; m < n; ++m) block[k + m] = a[m][n];
    return block;
}

// Data split into blocks of 255 - 2t bytes, coded and interleaved byte by byte.
Bytes EncodeInterleaved(const Bytes& data, size_t blocks, int t, uint32_t poly) {
    const size_t k = 255 - 2 * t;
    Bytes out(blocks * 255, 0);
    for (size_t b = 0; b < blocks; ++b) {
        Bytes chunk;
        for (size_t i = 0; i < k && b * k + i < data.size(); ++i) chunk.push_back(data[b * k + i]);
        const Bytes block = EncodeBlock(chunk, t, poly);
        for (size_t i = 0; i < 255; ++i) out[b + i * blocks] = block[i];
    }
    return out;
}

// ---- a packer of the test's own: literal runs and runs of zeros as back-references.

// Where each output byte of a literal of N bytes comes from, found by unpacking literals of
// numbered bytes.
std::vector<size_t> LiteralSources(size_t n) {
    std::vector<size_t> src(n);
    for (int pass = 0; pass < 2; ++pass) {
        Bytes packed;
        if (n <= 22) {
            packed.push_back(static_cast<uint8_t>(n - 8));
        } else {
            packed.push_back(0x0F);
            const size_t ext = n - 23;
            if (ext < 0xFF) {
                packed.push_back(static_cast<uint8_t>(ext));
            } else {
                packed.push_back(0xFF);
                size_t rest = ext - 0xFF;
                while (rest >= 0xFFFF) {
                    packed.push_back(0xFF);
                    packed.push_back(0xFF);
                    rest -= 0xFFFF;
                }
                packed.push_back(static_cast<uint8_t>(rest));
                packed.push_back(static_cast<uint8_t>(rest >> 8));
            }
        }
        for (size_t i = 0; i < n; ++i) packed.push_back(static_cast<uint8_t>(pass ? i >> 8 : i));
        Bytes out(n);
        TkwDWG2007Decompressor d;
        EXPECT_EQ(d.Decompress(packed.data(), packed.size(), out.data(), n), n);
        for (size_t i = 0; i < n; ++i) src[i] |= pass ? size_t(out[i]) << 8 : out[i];
    }
    return src;
}

void PutLiteral(Bytes& out, const uint8_t* data, size_t n) {
    if (n <= 22) {
        out.push_back(static_cast<uint8_t>(n - 8));
    } else {
        out.push_back(0x0F);
        const size_t ext = n - 23;
        if (ext < 0xFF) {
            out.push_back(static_cast<uint8_t>(ext));
        } else {
            out.push_back(0xFF);
            size_t rest = ext - 0xFF;
            while (rest >= 0xFFFF) {
                out.push_back(0xFF);
                out.push_back(0xFF);
                rest -= 0xFFFF;
            }
            out.push_back(static_cast<uint8_t>(rest));
            out.push_back(static_cast<uint8_t>(rest >> 8));
        }
    }
    const auto src = LiteralSources(n);
    Bytes stored(n);
    for (size_t i = 0; i < n; ++i) stored[src[i]] = data[i];
    Append(out, stored);
}

Bytes Pack2007(const Bytes& data) {
    EXPECT_GE(data.size(), 8u);
    Bytes out;
    size_t lit = 0, j = 8;
    auto runAt = [&](size_t at) {
        size_t e = at;
        while (e < data.size() && data[e] == 0) ++e;
        return e - at;
    };
    while (j < data.size()) {
        const size_t run = data[j - 1] == 0 ? runAt(j) : 0;
        if (run < 16) {
            ++j;
            continue;
        }
        PutLiteral(out, data.data() + lit, j - lit);
        size_t left = run;
        const size_t after = j + run;
        // Keep at least eight bytes for the literal that follows, if anything follows.
        if (after < data.size() && data.size() - after < 8) left -= 8 - (data.size() - after);
        const size_t nextLit = j + left;
        while (left) {
            const size_t c = std::min<size_t>(left, 255);
            out.push_back(static_cast<uint8_t>(0x20 | (c & 7)));
            out.push_back(1);
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(c & 0xF8));
            left -= c;
        }
        lit = nextLit;
        j = std::max(nextLit + 8, after + 1);
    }
    if (lit < data.size()) PutLiteral(out, data.data() + lit, data.size() - lit);
    return out;
}

// ---- the file builder

struct Section2007 {
    std::string Name;
    Bytes Data;
    size_t PageSize;
    bool Encoded;
    bool Packed;
    size_t ClaimsMore = 0;      // bytes each packed page claims to unpack to beyond its own
    bool FarReference = false;  // the first page's packed bytes refer to before their start
};

struct File2007 {
    Bytes Pages;                                   // from file offset 0x480
    std::vector<std::pair<int64_t, int64_t>> Map;  // size, id
    int64_t NextId = 1;

    int64_t Add(const Bytes& stored) {
        Bytes page = stored;
        page.resize((page.size() + 255) & ~size_t(255), 0);
        const int64_t id = NextId++;
        Map.push_back({static_cast<int64_t>(page.size()), id});
        Append(Pages, page);
        return id;
    }
    // A system page: packed, padded to eight bytes and Reed-Solomon coded with t = 8.
    int64_t AddSystem(const Bytes& content, int64_t& packedSize) {
        const Bytes packed = Pack2007(content);
        packedSize = static_cast<int64_t>(packed.size());
        const size_t blocks = (((packed.size() + 7) & ~size_t(7)) + 238) / 239;
        return Add(EncodeInterleaved(packed, blocks, 8, 0x169));
    }
};

Bytes SummaryInfo2007() {
    TkwDWG2007Bits b;
    const char16_t* texts[] = {u"Titel", u"", u"Autor", u"", u"", u"", u"", u""};
    for (const char16_t* t : texts) {
        const std::u16string s(t);
        b.WriteRS(static_cast<uint16_t>(s.size() + 1));
        for (char16_t ch : s) b.WriteRS(static_cast<uint16_t>(ch));
        b.WriteRS(0);
    }
    for (int i = 0; i < 6; ++i) b.WriteRL(0);
    b.WriteRS(0);
    b.WriteRL(0);
    b.WriteRL(0);
    return {b.Bytes().begin(), b.Bytes().end()};
}

std::vector<Section2007> Sections2007() {
    Bytes header(std::begin(DwgHeaderSentinel), std::end(DwgHeaderSentinel));
    header.resize(200, 0);
    header[100] = 9;
    Bytes objects(400);
    for (size_t i = 0; i < objects.size(); ++i) objects[i] = static_cast<uint8_t>(i * 13 + 1);
    Bytes classes(300, 0);  // pages of 128: three, the last one short
    for (size_t i = 0; i < 64; ++i) classes[i] = static_cast<uint8_t>(i + 1);
    for (size_t i = 200; i < 220; ++i) classes[i] = static_cast<uint8_t>(i);
    const Bytes templ = {0, 0, 1, 0};
    return {
        {"AcDb:Header", header, 0x7400, true, true},
        {"AcDb:Classes", classes, 128, true, true},
        {"AcDb:Handles", ObjectMapSection({{1, 100}, {1, 50}, {3, -60}}), 0x7400, false, false},
        {"AcDb:AcDbObjects", objects, 0x7400, true, false},
        {"AcDb:SummaryInfo", SummaryInfo2007(), 0x7400, false, false},
        {"AcDb:Preview", Bytes(64, 3), 32, false, false},
        {"AcDb:Template", templ, 0x7400, false, false},
    };
}

Bytes BuildR2007(const std::vector<Section2007>& sections, int32_t headerPackedOverride = 0,
                 bool lostHeaderPage = false) {
    File2007 f;
    Bytes sectionMap;
    // A record without name or pages is passed over.
    sectionMap.resize(64, 0);
    for (const auto& s : sections) {
        std::vector<Bytes> pageRecords;
        for (size_t from = 0; from < s.Data.size(); from += s.PageSize) {
            const Bytes chunk(s.Data.begin() + from,
                              s.Data.begin() + std::min(s.Data.size(), from + s.PageSize));
            Bytes packed = s.Packed && chunk.size() >= 8 ? Pack2007(chunk) : chunk;
            // Eight literal bytes, then eight bytes from 255 back.
            if (s.FarReference && from == 0)
                packed = {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x20, 0xFF, 0, 8};
            Bytes stored = packed;
            if (s.Encoded) {
                const size_t blocks = (((packed.size() + 7) & ~size_t(7)) + 250) / 251;
                stored = EncodeInterleaved(packed, blocks, 2, 0x11D);
            }
            const int64_t id = f.Add(stored);
            Bytes rec;
            Append64(rec, from);
            Append64(rec, f.Map.back().first);
            Append64(rec, lostHeaderPage && &s == &sections[0] ? 9999 : id);
            Append64(rec, chunk.size() + (packed != chunk ? s.ClaimsMore : 0));
            Append64(rec, packed.size());
            Append64(rec, 0);
            Append64(rec, 0);
            pageRecords.push_back(rec);
        }
        const std::string name16 = platform::Utf8ToUtf16LE(s.Name) + std::string(2, '\0');
        Append64(sectionMap, s.Data.size());
        Append64(sectionMap, s.PageSize);
        Append64(sectionMap, 0);
        Append64(sectionMap, 0);
        Append64(sectionMap, name16.size());
        Append64(sectionMap, 0);
        Append64(sectionMap, s.Encoded ? 4 : 1);
        Append64(sectionMap, pageRecords.size());
        sectionMap.insert(sectionMap.end(), name16.begin(), name16.end());
        for (const auto& r : pageRecords) Append(sectionMap, r);
    }
    int64_t sectionMapPacked = 0, pageMapPacked = 0;
    const int64_t sectionMapId = f.AddSystem(sectionMap, sectionMapPacked);
    // The page map lists itself: its size does not depend on the values in it.
    const int64_t pageMapId = f.NextId;
    const int64_t pageMapOffset = static_cast<int64_t>(f.Pages.size());
    Bytes pageMap;
    for (const auto& [size, id] : f.Map) {
        Append64(pageMap, size);
        Append64(pageMap, id);
    }
    Append64(pageMap, 0x200);  // its own size; nothing lies behind it
    Append64(pageMap, pageMapId);
    Append64(pageMap, 0x100);  // a page id beyond the largest is passed over
    Append64(pageMap, 5000);
    EXPECT_EQ(f.AddSystem(pageMap, pageMapPacked), pageMapId);

    Bytes header(0x110, 0);
    Put64(header, 0x18, 1);
    Put64(header, 0x38, pageMapOffset);
    Put64(header, 0x50, pageMapPacked);
    Put64(header, 0x58, pageMap.size());
    Put64(header, 0x68, pageMapId);
    Put64(header, 0xB0, sectionMapPacked);
    Put64(header, 0xC0, sectionMapId);
    Put64(header, 0xC8, sectionMap.size());
    Put64(header, 0xD8, 1);
    const Bytes packedHeader = Pack2007(header);
    EXPECT_LE(packedHeader.size(), 0x110u);
    Bytes plain(32, 0);
    Put32(plain, 24,
          headerPackedOverride ? headerPackedOverride : static_cast<int32_t>(packedHeader.size()));
    Append(plain, packedHeader);
    Bytes file(0x80, 0);
    std::memcpy(file.data(), "AC1021", 6);
    file[0x13] = 30;
    Append(file, EncodeInterleaved(plain, 3, 8, 0x169));
    file.resize(0x480, 0);
    Append(file, f.Pages);
    return file;
}

// Where each reference (Literal false) or literal run ends in the unpacked bytes.
struct UnpackedItem {
    size_t End;
    bool Literal;
};

// Unpacks into every room from firstRoom to 20 past the wanted bytes' end: a reference is cut
// at the room's end, a literal run that does not fit ends the output before it, the rest of the
// room is zeros and nothing is written past it.
void ExpectUnpackedIntoEveryRoom(const Bytes& packed, const Bytes& want,
                                 const std::vector<UnpackedItem>& items, size_t firstRoom) {
    TkwDWG2007Decompressor d;
    for (size_t room = firstRoom; room <= want.size() + 20; ++room) {
        size_t produced = 0;
        for (const UnpackedItem& item : items) {
            if (item.End > room) {
                if (!item.Literal) produced = room;
                break;
            }
            produced = item.End;
        }
        Bytes out(room + 16, 0xEE);
        ASSERT_EQ(d.Decompress(packed.data(), packed.size(), out.data(), room), produced) << room;
        Bytes expect(want.begin(), want.begin() + std::ptrdiff_t(produced));
        expect.resize(room, 0);
        expect.resize(room + 16, 0xEE);
        ASSERT_EQ(out, expect) << room;
    }
}

}  // namespace

TEST(DwgR2007ReedSolomon, CorrectsUpToItsLimit) {
    std::mt19937 rng(7);
    struct Code {
        int T;
        uint32_t Poly;
        const TkwRSCoder& Coder;
    };
    for (const Code& code : {Code{8, 0x169, DwgSystemCoder()}, Code{2, 0x11D, DwgPageCoder()}}) {
        SCOPED_TRACE(code.T);
        EXPECT_EQ(code.Coder.DSize(), 255 - 2 * code.T);
        for (int round = 0; round < 40; ++round) {
            Bytes data(255 - 2 * code.T);
            for (auto& b : data) b = static_cast<uint8_t>(rng());
            const Bytes good = EncodeBlock(data, code.T, code.Poly);
            Bytes copy = good;
            EXPECT_EQ(code.Coder.Decode(copy.data()), 0);
            // Up to t bytes anywhere, data or check bytes.
            const int errors = 1 + round % code.T;
            std::set<int> where;
            while (static_cast<int>(where.size()) < errors) where.insert(rng() % 255);
            Bytes bad = good;
            for (int p : where) bad[p] ^= static_cast<uint8_t>(1 + rng() % 255);
            EXPECT_EQ(code.Coder.Decode(bad.data()), errors);
            EXPECT_EQ(bad, good);
            // One more than t: an error or a block that differs from the one sent.
            where.clear();
            while (static_cast<int>(where.size()) < code.T + 1) where.insert(rng() % 255);
            Bytes worse = good;
            for (int p : where) worse[p] ^= static_cast<uint8_t>(1 + rng() % 255);
            const int32_t r = code.Coder.Decode(worse.data());
            EXPECT_TRUE(r < 0 || worse != good);
        }
    }
}

TEST(DwgR2007ReedSolomon, DeinterleaveRaisesOnABlockBeyondRepair) {
    Bytes data(239 * 2);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    Bytes coded = EncodeInterleaved(data, 2, 8, 0x169);
    for (int i = 0; i < 3; ++i) coded[1 + 2 * i] ^= 0x55;  // three errors in block 1
    TdwgRebuiltBytes out;
    Deinterleave(out, coded, 400, DwgSystemCoder(), 2);
    EXPECT_EQ(Bytes(out.begin(), out.end()), Bytes(data.begin(), data.begin() + 400));
    for (int i = 3; i < 12; ++i) coded[1 + 2 * i] ^= 0x55;
    out.clear();
    try {
        Deinterleave(out, coded, 400, DwgSystemCoder(), 2);
        FAIL() << "no error";
    } catch (const EkwRSCoderError& e) {
        EXPECT_STREQ(e.what(), "RS decoder error. DWG file is corrupted!");
    }
}

// A block taken as it is must be one Decode leaves unchanged: a change of any one byte, data or
// check byte, is seen and mended, in blocks wholly in the source and in a last one cut short.
TEST(DwgR2007ReedSolomon, DeinterleaveMendsWhatItDoesNotCopy) {
    std::mt19937 rng(11);
    for (const auto& [t, poly] : {std::pair{2, 0x11DU}, std::pair{8, 0x169U}}) {
        SCOPED_TRACE(t);
        const TkwRSCoder& coder = t == 2 ? DwgPageCoder() : DwgSystemCoder();
        const size_t blocks = 3, dsize = size_t(255 - 2 * t);
        Bytes data(dsize * blocks);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        const Bytes coded = EncodeInterleaved(data, blocks, t, poly);
        TdwgRebuiltBytes out;
        Deinterleave(out, coded, data.size(), coder, blocks);
        EXPECT_EQ(Bytes(out.begin(), out.end()), data);
        for (size_t at = 0; at < coded.size(); at += 11) {
            Bytes bad = coded;
            bad[at] ^= static_cast<uint8_t>(1 + rng() % 255);
            out.clear();
            Deinterleave(out, bad, data.size(), coder, blocks);
            ASSERT_EQ(Bytes(out.begin(), out.end()), data) << at;
        }
        // The last block's check bytes lie beyond the source: it is read as zeros and mended.
        const Bytes cut(coded.begin(), coded.end() - 1);
        out.clear();
        Deinterleave(out, cut, data.size(), coder, blocks);
        EXPECT_EQ(Bytes(out.begin(), out.end()), data);
    }
}

// Pages of sixteen blocks or more are checked sixteen or thirty-two blocks at a time and turned
// into place sixteen rows at a time, the last blocks and rows overlapping the ones before: every
// block's data lands in its place, a damaged block anywhere (in the overlap too, where it is
// turned twice) is mended, a block beyond repair raises only when its data is wanted, and
// nothing past the bytes asked for is kept.
TEST(DwgR2007ReedSolomon, DeinterleaveSixteenBlocksAtATime) {
    std::mt19937 rng(13);
    struct Case {
        size_t Blocks, Wanted;
        std::vector<size_t> Damaged;  // blocks with two bytes changed
        size_t Ruined;                // a block beyond repair, or none (SIZE_MAX)
        bool Raises;
    };
    const size_t none = SIZE_MAX, dsize = 251;
    const Case cases[] = {
        {16, 16 * dsize, {0, 15}, none, false},
        {23, 23 * dsize, {2, 7, 9, 15, 22}, none, false},  // two groups of sixteen, 7..15 in both
        {23, 20 * dsize + 3, {8, 19}, none, false},
        {37, 37 * dsize, {3, 20, 21, 31, 36}, none, false},  // 21..31 lie in the overlap
        {37, 30 * dsize + 7, {29, 30}, none, false},         // the last wanted block cut short
        {40, 40 * dsize, {}, 25, true},
        {40, 25 * dsize, {}, 25, false},  // the ruined block's data is not wanted
        {40, 25 * dsize + 1, {}, 25, true},
        {119, 119 * dsize - 100, {0, 50, 103, 104, 118}, none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Blocks << " blocks, " << c.Wanted << " bytes");
        Bytes data(dsize * c.Blocks);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        Bytes coded = EncodeInterleaved(data, c.Blocks, 2, 0x11D);
        coded.resize(coded.size() + 9, 0xAB);  // a page's stored size may run past its blocks
        auto hit = [&](size_t block, int bytes) {
            std::set<size_t> rows;
            while (rows.size() < size_t(bytes)) rows.insert(rng() % 255);
            for (size_t row : rows)
                coded[block + row * c.Blocks] ^= static_cast<uint8_t>(1 + rng() % 255);
        };
        for (size_t k : c.Damaged) hit(k, 2);
        // Three changes may also make another code word: changed until the decoder gives up.
        auto gather = [&](size_t k) {
            Bytes block(255);
            for (size_t i = 0; i < 255; ++i) block[i] = coded[k + i * c.Blocks];
            return block;
        };
        const Bytes before = coded;
        while (c.Ruined != none && DwgPageCoder().Decode(gather(c.Ruined).data()) >= 0) {
            coded = before;
            hit(c.Ruined, 3);
        }
        TdwgRebuiltBytes out{0x77};  // appended to what is there
        if (c.Raises) {
            EXPECT_THROW(Deinterleave(out, coded, c.Wanted + 1, DwgPageCoder(), c.Blocks),
                         EkwRSCoderError);
            continue;
        }
        Deinterleave(out, coded, c.Wanted + 1, DwgPageCoder(), c.Blocks);
        ASSERT_EQ(out.size(), c.Wanted + 1);
        EXPECT_EQ(out[0], 0x77);
        EXPECT_TRUE(std::equal(out.begin() + 1, out.end(), data.begin()));
    }
}

// The lanes check names exactly the blocks changed, whatever byte of them changed (data or
// check byte, first or last row), as sixteen lanes and as thirty-two (one AVX2 pass where the
// processor has it, by byte affine transforms where it also has GFNI and by byte look-ups where
// not, as under valgrind; two passes of sixteen without AVX2).
TEST(DwgR2007ReedSolomon, DirtyLanesNameTheChangedBlocks) {
    std::mt19937 rng(19);
    const size_t blocks = 32;
    Bytes data(251 * blocks);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    const Bytes coded = EncodeInterleaved(data, blocks, 2, 0x11D);
    const TkwRSCoder& coder = DwgPageCoder();
    EXPECT_EQ(coder.DirtyLanes(coded.data(), blocks, 32), 0u);
    struct Change {
        size_t Block, Row;
    };
    const std::vector<std::vector<Change>> cases = {
        {{0, 0}},
        {{31, 254}},
        {{15, 100}, {16, 100}},
        {{3, 251}, {20, 7}, {20, 9}, {30, 200}},  // a check byte; a block changed twice
    };
    for (const auto& changes : cases) {
        Bytes bad = coded;
        uint32_t want = 0;
        for (const Change& c : changes) {
            bad[c.Block + c.Row * blocks] ^= static_cast<uint8_t>(1 + rng() % 255);
            want |= uint32_t(1) << c.Block;
        }
        EXPECT_EQ(coder.DirtyLanes(bad.data(), blocks, 32), want);
        EXPECT_EQ(coder.DirtyLanes(bad.data(), blocks, 16), want & 0xFFFF);
        EXPECT_EQ(coder.DirtyLanes(bad.data() + 16, blocks, 16), want >> 16);
    }
    // A change of any row, to any value, names its lane alone.
    for (size_t row = 0; row < 255; ++row) {
        Bytes bad = coded;
        const size_t lane = row * 7 % blocks;
        bad[lane + row * blocks] ^= static_cast<uint8_t>(1 + row % 255);
        ASSERT_EQ(coder.DirtyLanes(bad.data(), blocks, 32), uint32_t(1) << lane) << row;
        ASSERT_EQ(coder.DirtyLanes(bad.data() + lane / 16 * 16, blocks, 16), uint32_t(1)
                                                                                 << (lane % 16))
            << row;
    }
}

// The check of a block taken as it is: a change of any byte is seen, and only the bytes asked
// for are copied, whatever their number. The page code's check reads four bytes a round and
// the last three alone, the system code's sixteen-byte remainder two bytes a step after the first.
TEST(DwgR2007ReedSolomon, CopyIfCleanSeesAChangeAnywhere) {
    std::mt19937 rng(5);
    for (const auto& [t, poly] : {std::pair{2, 0x11DU}, std::pair{8, 0x169U}}) {
        SCOPED_TRACE(t);
        const TkwRSCoder& coder = t == 2 ? DwgPageCoder() : DwgSystemCoder();
        const size_t dsize = size_t(255 - 2 * t);
        Bytes data(dsize);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        const Bytes good = EncodeBlock(data, t, poly);
        // The block interleaved with two others, as in a page: byte i at 3 * i + 1.
        Bytes page(3 * 255);
        for (size_t i = 0; i < 255; ++i) page[3 * i + 1] = good[i];
        for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(5), dsize - 1, dsize}) {
            SCOPED_TRACE(n);
            Bytes out(n + 4, 0xEE);
            EXPECT_TRUE(coder.CopyIfClean(page.data() + 1, 3, out.data(), n));
            EXPECT_EQ(Bytes(out.begin(), out.begin() + std::ptrdiff_t(n)),
                      Bytes(good.begin(), good.begin() + std::ptrdiff_t(n)));
            EXPECT_EQ(Bytes(out.begin() + std::ptrdiff_t(n), out.end()), Bytes(4, 0xEE));
            for (size_t at = 0; at < 255; ++at) {
                Bytes bad = page;
                bad[3 * at + 1] ^= static_cast<uint8_t>(1 + rng() % 255);
                ASSERT_FALSE(coder.CopyIfClean(bad.data() + 1, 3, out.data(), n)) << at;
            }
        }
    }
}

// The system code's blocks two at a time: each block's change is named by its own bit, both
// blocks' bytes asked for are copied and nothing past them; Deinterleave keeps a pair only when
// both are code words, whichever block of an odd count or of a pair is damaged.
TEST(DwgR2007ReedSolomon, PairsOfBlocksCheckedSideBySide) {
    std::mt19937 rng(17);
    const TkwRSCoder& coder = DwgSystemCoder();
    ASSERT_TRUE(coder.PairsBlocks());
    const size_t dsize = 239;
    Bytes data(2 * dsize);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    const Bytes first = EncodeBlock(Bytes(data.begin(), data.begin() + dsize), 8, 0x169);
    const Bytes second = EncodeBlock(Bytes(data.begin() + dsize, data.end()), 8, 0x169);
    // The two blocks interleaved with a third, as in a page: bytes i at 3 * i + 1 and 3 * i + 2.
    Bytes page(3 * 255);
    for (size_t i = 0; i < 255; ++i) {
        page[3 * i + 1] = first[i];
        page[3 * i + 2] = second[i];
    }
    for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(3), dsize - 1, dsize}) {
        SCOPED_TRACE(n);
        Bytes out(2 * n + 4, 0xEE);
        EXPECT_EQ(coder.CopyPairIfClean(page.data() + 1, 3, out.data(), n), 3u);
        Bytes want(first.begin(), first.begin() + std::ptrdiff_t(n));
        want.insert(want.end(), second.begin(), second.begin() + std::ptrdiff_t(n));
        want.resize(2 * n + 4, 0xEE);
        EXPECT_EQ(out, want);
        for (size_t at = 0; at < 255; at += 7)
            for (uint32_t block : {0u, 1u}) {
                Bytes bad = page;
                bad[3 * at + 1 + block] ^= static_cast<uint8_t>(1 + rng() % 255);
                ASSERT_EQ(coder.CopyPairIfClean(bad.data() + 1, 3, out.data(), n), 2u >> block)
                    << at << ", block " << block;
            }
    }
    for (size_t blocks : {2, 3, 5}) {
        Bytes all(dsize * blocks);
        for (auto& b : all) b = static_cast<uint8_t>(rng());
        const Bytes coded = EncodeInterleaved(all, blocks, 8, 0x169);
        for (size_t wanted : {all.size(), all.size() - dsize, all.size() - 1, dsize + 1})
            for (size_t damaged = 0; damaged < blocks; ++damaged) {
                Bytes bad = coded;
                bad[blocks * (rng() % 255) + damaged] ^= static_cast<uint8_t>(1 + rng() % 255);
                TdwgRebuiltBytes out;
                Deinterleave(out, bad, wanted, coder, blocks);
                ASSERT_EQ(Bytes(out.begin(), out.end()),
                          Bytes(all.begin(), all.begin() + std::ptrdiff_t(wanted)))
                    << blocks << " blocks, " << wanted << " wanted, block " << damaged;
            }
    }
}

// Where each byte of the one to seven literals a reference asks for comes from.
const std::vector<size_t> ShortLiteralOrders[8] = {{},
                                                   {0},
                                                   {1, 0},
                                                   {2, 1, 0},
                                                   {0, 1, 2, 3},
                                                   {4, 0, 1, 2, 3},
                                                   {5, 1, 2, 3, 4, 0},
                                                   {6, 5, 1, 2, 3, 4, 0}};

// The five forms of a back-reference, by the range of their lengths and offsets.
enum class ReferenceForm { Low, Short, TwoByte, Long, OneByte };
struct ReferenceRange {
    ReferenceForm Form;
    uint32_t MinLength, MaxLength, MinOffset, MaxOffset;
};
constexpr ReferenceRange ReferenceRanges[] = {
    {ReferenceForm::Low, 19, 50, 1, 4096},      {ReferenceForm::Short, 3, 18, 1, 8192},
    {ReferenceForm::TwoByte, 0, 255, 0, 65535}, {ReferenceForm::Long, 256, 3000, 1, 65536},
    {ReferenceForm::OneByte, 3, 15, 1, 512},
};

// A back-reference in Form asking for Literals (0 to 7) after it. After a reference that asks for
// none, the opcodes under 0x10 are literal runs and those of 0xF0 or more stand for them.
Bytes PutReference(ReferenceForm form, uint32_t offset, uint32_t length, uint32_t literals,
                   bool afterLiterals) {
    const uint32_t far = offset - 1;
    switch (form) {
        case ReferenceForm::Low: {
            const auto first = static_cast<uint8_t>((length - 19) & 0x0F);
            return {static_cast<uint8_t>(afterLiterals ? first : first | 0xF0),
                    static_cast<uint8_t>(far),
                    static_cast<uint8_t>((far >> 8) << 3 | (length >= 35 ? 0x80 : 0) | literals)};
        }
        case ReferenceForm::Short:
            return {static_cast<uint8_t>(0x10 | (length - 3)), static_cast<uint8_t>(far),
                    static_cast<uint8_t>((far >> 8) << 3 | literals)};
        case ReferenceForm::TwoByte:
            return {static_cast<uint8_t>(0x20 | (length & 7)), static_cast<uint8_t>(offset),
                    static_cast<uint8_t>(offset >> 8),
                    static_cast<uint8_t>((length & 0xF8) | literals)};
        case ReferenceForm::Long: {
            const uint32_t over = length - 256;
            return {static_cast<uint8_t>(0x28 | (over & 7)), static_cast<uint8_t>(far),
                    static_cast<uint8_t>(far >> 8), static_cast<uint8_t>(over >> 3),
                    static_cast<uint8_t>((over >> 11) << 3 | literals)};
        }
        case ReferenceForm::OneByte:
            return {static_cast<uint8_t>(length << 4 | (far & 0x0F)),
                    static_cast<uint8_t>((far >> 4) << 3 | literals)};
    }
    return {};
}

// Literal runs shorter than 32 bytes come out in their own orders, taken a run of source
// bytes at a time, and nothing is written behind them.
TEST(DwgR2007Decompressor, ShortLiteralsInTheirOrder) {
    const std::pair<size_t, std::vector<size_t>> cases[] = {
        {3, {2, 1, 0}},
        {9, {8, 0, 1, 2, 3, 4, 5, 6, 7}},
        {14, {13, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 0}},
        {19, {18, 17, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7}},
        {31, {30, 26, 27, 28, 29, 18, 19, 20, 21, 22, 23, 24, 25, 10, 11, 12,
              13, 14, 15, 16, 17, 2,  3,  4,  5,  6,  7,  8,  9,  1,  0}},
    };
    TkwDWG2007Decompressor d;
    for (const auto& [n, order] : cases) {
        // Eight literal bytes, a reference of one byte whose last opcode asks for N literals
        // (a run of up to seven so), or N - 8 as the opcode of a first literal run.
        Bytes packed;
        if (n >= 8) {
            packed.push_back(static_cast<uint8_t>(n - 8));
            if (n - 8 == 15) packed.push_back(static_cast<uint8_t>(n - 23));
        } else {
            packed = {0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x21, 0x01, 0x00, static_cast<uint8_t>(n)};
        }
        const size_t before = n >= 8 ? 0 : 9;
        for (size_t i = 0; i < n; ++i) packed.push_back(static_cast<uint8_t>(100 + i));
        Bytes out(before + n + 8, 0xEE);
        ASSERT_EQ(d.Decompress(packed.data(), packed.size(), out.data(), before + n), before + n);
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(out[before + i], 100 + order[i]) << n << ", " << i;
        EXPECT_EQ(Bytes(out.end() - 8, out.end()), Bytes(8, 0xEE)) << n;
    }
}

// Literals with room past them in the source and the output (copied a group and a remainder at a
// time where the processor allows, writing past their end) come out as those without: a first
// literal of every length to 100 and some longer, then a reference whose last opcode asks for one
// to seven more, a second reference in each of its forms and a last literal. The source is cut
// and the room set at every length near the end: what does not fit is not produced, the rest of
// the room is zeros, and nothing is written past it.
TEST(DwgR2007Decompressor, LiteralsWithRoomPastThemKeepTheirOrder) {
    const auto& shortOrders = ShortLiteralOrders;
    std::mt19937 rng(29);
    auto randomBytes = [&](size_t n) {
        Bytes b(n);
        for (auto& v : b) v = static_cast<uint8_t>(rng());
        return b;
    };
    // A reference of Length bytes from Offset back whose last opcode asks for Next literals.
    auto putReference = [](Bytes& packed, Bytes& want, size_t offset, size_t length, size_t next) {
        packed.push_back(static_cast<uint8_t>(0x20 | (length & 7)));
        packed.push_back(static_cast<uint8_t>(offset));
        packed.push_back(0);
        packed.push_back(static_cast<uint8_t>((length & 0xF8) | next));
        for (size_t k = 0; k < length; ++k) want.push_back(want[want.size() - offset]);
    };
    // The second reference, 20 bytes back, in the forms an opcode after literals may take: a
    // two-byte offset, an opcode under 0x10 and one of 0xF0 or more (which, after a reference
    // that asks for no literals, would be a literal run and another form).
    struct Form {
        Bytes Code;
        size_t Length;
    };
    const Form forms[] = {{{0x21, 20, 0, 0x10}, 17}, {{0x01, 19, 0x00}, 20}, {{0xF3, 0x08}, 15}};
    TkwDWG2007Decompressor d;
    std::vector<size_t> lengths;
    for (size_t n = 8; n <= 100; ++n) lengths.push_back(n);
    for (size_t n : {255, 256, 1000, 1001}) lengths.push_back(n);
    for (const Form& form : forms)
        for (size_t n : lengths) {
            const size_t next = 1 + n % 7;
            // Where each item ends in the source and in the output.
            Bytes packed, want = randomBytes(n);
            PutLiteral(packed, want.data(), n);
            const size_t firstIn = packed.size(), firstOut = want.size();
            putReference(packed, want, 3, 40, next);
            const size_t referenceIn = packed.size(), referenceOut = want.size();
            const Bytes second = randomBytes(next);
            Bytes stored(next);
            for (size_t i = 0; i < next; ++i) stored[shortOrders[next][i]] = second[i];
            Append(packed, stored);
            Append(want, second);
            const size_t secondIn = packed.size(), secondOut = want.size();
            Append(packed, form.Code);
            for (size_t k = 0; k < form.Length; ++k) want.push_back(want[want.size() - 20]);
            const size_t lastReferenceIn = packed.size(), lastReferenceOut = want.size();
            const Bytes last = randomBytes(40);
            PutLiteral(packed, last.data(), last.size());
            Append(want, last);
            for (size_t cut = firstIn - 1; cut <= packed.size(); ++cut) {
                // A cut item is not produced.
                const size_t whole = cut == packed.size()     ? want.size()
                                     : cut >= lastReferenceIn ? lastReferenceOut
                                     : cut >= secondIn        ? secondOut
                                     : cut >= referenceIn     ? referenceOut
                                     : cut >= firstIn         ? firstOut
                                                              : 0;
                for (size_t room : {firstOut, firstOut + 31, secondOut, want.size() - 20,
                                    want.size(), want.size() + 33}) {
                    // A reference is cut at the room's end; a literal that does not fit is left
                    // out.
                    const size_t fits = room >= want.size()        ? want.size()
                                        : room >= lastReferenceOut ? lastReferenceOut
                                        : room >= secondOut        ? room
                                        : room >= referenceOut     ? referenceOut
                                                                   : room;
                    const size_t produced = std::min(whole, fits);
                    Bytes out(room + 16, 0xEE);
                    ASSERT_EQ(d.Decompress(packed.data(), cut, out.data(), room), produced)
                        << n << " bytes, cut " << cut << ", room " << room << ", form "
                        << int(form.Code[0]);
                    Bytes expect(want.begin(), want.begin() + std::ptrdiff_t(produced));
                    expect.resize(room, 0);
                    expect.resize(room + 16, 0xEE);
                    ASSERT_EQ(out, expect) << n << " bytes, cut " << cut << ", room " << room;
                }
            }
        }
}

// References of every form one after another, near and far back, each asking for zero to seven
// literals or followed by a literal run: where the output has room the short forms are read
// from a table and their literals copied whatever their count, the rest one by one. Every byte
// comes out as a byte-at-a-time copy makes it, into every room near the output's end (a
// reference is cut there, a literal that does not fit ends the output before it).
TEST(DwgR2007Decompressor, ReferencesOfEveryFormOneAfterAnother) {
    std::mt19937 rng(41);
    auto pick = [&](uint32_t lo, uint32_t hi) { return lo + rng() % (hi - lo + 1); };
    Bytes packed, want(600);
    for (auto& b : want) b = static_cast<uint8_t>(rng());
    PutLiteral(packed, want.data(), want.size());
    std::vector<UnpackedItem> items{{want.size(), true}};
    bool afterLiterals = true;
    for (int i = 0; i < 1500; ++i) {
        const ReferenceRange& r = ReferenceRanges[i % std::size(ReferenceRanges)];
        uint32_t length = pick(r.MinLength, r.MaxLength);
        // A one-byte form of 0xF0 or more is not one after a reference without literals.
        if (r.Form == ReferenceForm::OneByte && !afterLiterals) length = std::min(length, 14u);
        const uint32_t most = std::min<uint32_t>(r.MaxOffset, uint32_t(want.size()));
        const uint32_t offset = i % 4 == 0 ? pick(1, 15) : pick(16, most);
        const uint32_t literals = pick(0, 7);
        Append(packed, PutReference(r.Form, offset, length, literals, afterLiterals));
        for (uint32_t k = 0; k < length; ++k) want.push_back(want[want.size() - offset]);
        items.push_back({want.size(), false});
        Bytes lit(literals == 0 && rng() % 2 ? pick(8, 60) : literals);
        for (auto& b : lit) b = static_cast<uint8_t>(rng());
        if (lit.size() >= 8) {
            PutLiteral(packed, lit.data(), lit.size());
        } else {
            Bytes stored(lit.size());
            for (size_t k = 0; k < lit.size(); ++k)
                stored[ShortLiteralOrders[lit.size()][k]] = lit[k];
            Append(packed, stored);
        }
        Append(want, lit);
        if (!lit.empty()) items.push_back({want.size(), true});
        afterLiterals = !lit.empty();
    }
    // The longest short form at every room near the end.
    for (int i = 0; i < 6; ++i) {
        Append(packed, PutReference(ReferenceForm::TwoByte, 300, 255, 0, afterLiterals));
        for (uint32_t k = 0; k < 255; ++k) want.push_back(want[want.size() - 300]);
        items.push_back({want.size(), false});
        afterLiterals = false;
    }
    // A last literal run, so that the source has room past them.
    const Bytes last(40, 0x5A);
    PutLiteral(packed, last.data(), last.size());
    Append(want, last);
    items.push_back({want.size(), true});
    ExpectUnpackedIntoEveryRoom(packed, want, items, want.size() - 400);
}

// A reference of each form reaching exactly to the output's start is read, with room past it in
// the source and the output; one byte further back (or no way back) raises.
TEST(DwgR2007Decompressor, ReferencesBeforeTheStartRaiseInEveryForm) {
    Bytes literal(500, 7);
    Bytes head;
    PutLiteral(head, literal.data(), literal.size());
    TkwDWG2007Decompressor d;
    for (const ReferenceRange& r : ReferenceRanges) {
        for (uint32_t offset : {r.MinOffset, 500u, 501u}) {
            Bytes packed = head;
            Append(packed, PutReference(r.Form, offset, r.MinLength, 0, true));
            // A literal run after it, so that the source has room past the reference.
            PutLiteral(packed, literal.data(), 40);
            Bytes out(2000);
            if (offset == 0 || offset > 500)
                EXPECT_THROW(d.Decompress(packed.data(), packed.size(), out.data(), out.size()),
                             EdwgError)
                    << int(packed[head.size()]) << ", " << offset;
            else
                EXPECT_EQ(d.Decompress(packed.data(), packed.size(), out.data(), out.size()),
                          540 + r.MinLength)
                    << int(packed[head.size()]) << ", " << offset;
        }
    }
}

TEST(DwgR2007Decompressor, LiteralOrderAndLengths) {
    // 32 bytes 0..31 come out as 24..31, 16..23, 8..15, 0..7.
    Bytes packed = {0x0F, 32 - 23};
    for (int i = 0; i < 32; ++i) packed.push_back(static_cast<uint8_t>(i));
    Bytes out(32);
    TkwDWG2007Decompressor d;
    ASSERT_EQ(d.Decompress(packed.data(), packed.size(), out.data(), out.size()), 32u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(out[i], (3 - i / 8) * 8 + i % 8) << i;
    // 0x0F 0x05: 28 bytes.
    Bytes p28 = {0x0F, 0x05};
    p28.resize(2 + 28, 1);
    Bytes o28(40);
    EXPECT_EQ(d.Decompress(p28.data(), p28.size(), o28.data(), o28.size()), 28u);
    // Every remainder is a permutation of its bytes.
    for (size_t n = 8; n < 64; ++n) {
        auto src = LiteralSources(n);
        std::sort(src.begin(), src.end());
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(src[i], i) << n;
    }
}

TEST(DwgR2007Decompressor, ThreeByteLiteralComesOutReversed) {
    // Eight zeros, a run of one more from offset 1 whose last byte asks for three literals.
    const Bytes packed = {0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x21, 0x01, 0x00, 0x03, 'a', 'b', 'c'};
    Bytes out(12);
    TkwDWG2007Decompressor d;
    ASSERT_EQ(d.Decompress(packed.data(), packed.size(), out.data(), out.size()), 12u);
    EXPECT_EQ(std::string(out.begin() + 9, out.end()), "cba");
}

TEST(DwgR2007Decompressor, BackReferencesAndDamage) {
    std::mt19937 rng(3);
    Bytes data(3000, 0);
    for (size_t i = 0; i < data.size(); ++i)
        if ((i / 100) % 3 == 0) data[i] = static_cast<uint8_t>(rng());
    const Bytes packed = Pack2007(data);
    EXPECT_LT(packed.size(), data.size());
    Bytes out(data.size());
    TkwDWG2007Decompressor d;
    EXPECT_EQ(d.Decompress(packed.data(), packed.size(), out.data(), out.size()), data.size());
    EXPECT_EQ(out, data);
    // Never past the output end, whatever is asked.
    for (size_t room : {5u, 100u, 350u, 2999u}) {
        Bytes guarded(room + 16, 0xEE);
        EXPECT_LE(d.Decompress(packed.data(), packed.size(), guarded.data(), room), room);
        EXPECT_EQ(Bytes(guarded.begin() + room, guarded.end()), Bytes(16, 0xEE)) << room;
    }
    // A reference before the output start.
    const Bytes early = {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x21, 0x40, 0x00, 0x00};
    Bytes o(64);
    EXPECT_THROW(d.Decompress(early.data(), early.size(), o.data(), o.size()), EdwgError);
}

TEST(DwgR2007Decompressor, BackReferencesNearerThanTheirLength) {
    // A literal of 120 bytes, then one reference of Length bytes from Offset back: as byte by
    // byte, the last Offset bytes repeat. Into exactly its room, into less, where it stops, and
    // into more, where the rest is zeros; nothing is written past the room.
    Bytes literal(120);
    for (size_t i = 0; i < literal.size(); ++i) literal[i] = static_cast<uint8_t>(i * 7 + 1);
    Bytes head;
    PutLiteral(head, literal.data(), literal.size());
    TkwDWG2007Decompressor d;
    const uint32_t offsets[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,  11, 12,
                                13, 14, 15, 16, 17, 24, 31, 32, 33, 100, 120};
    const uint32_t lengths[] = {1, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100, 255};
    for (uint32_t offset : offsets) {
        for (uint32_t length : lengths) {
            Bytes packed = head;
            packed.push_back(static_cast<uint8_t>(0x20 | (length & 7)));
            packed.push_back(static_cast<uint8_t>(offset));
            packed.push_back(0);
            packed.push_back(static_cast<uint8_t>(length & 0xF8));
            Bytes want = literal;
            while (want.size() < literal.size() + length)
                want.push_back(want[want.size() - offset]);
            for (size_t room :
                 {want.size(), literal.size() + length / 2, want.size() + 1, want.size() + 8,
                  want.size() + 15, want.size() + 16, want.size() + 40}) {
                Bytes out(room + 16, 0xEE);
                const size_t produced = std::min(room, want.size());
                ASSERT_EQ(d.Decompress(packed.data(), packed.size(), out.data(), room), produced);
                Bytes expect(want.begin(), want.begin() + std::ptrdiff_t(produced));
                expect.resize(room, 0);
                expect.resize(room + 16, 0xEE);
                ASSERT_EQ(out, expect)
                    << "offset " << offset << ", length " << length << ", room " << room;
            }
        }
    }
}

// References and literals one after another, each reference's last opcode asking for the next
// literal, into every room near the output's end: a reference is cut at the end, a literal that
// does not fit ends the output before it, and the rest of the room is zeros.
TEST(DwgR2007Decompressor, ChainsOfReferencesUpToTheOutputsEnd) {
    std::mt19937 rng(11);
    Bytes packed, want(64);
    for (auto& b : want) b = static_cast<uint8_t>(rng());
    PutLiteral(packed, want.data(), want.size());
    std::vector<UnpackedItem> items{{want.size(), true}};
    for (int i = 0; i < 200; ++i) {
        const uint32_t offset = 1 + rng() % 60, length = 3 + rng() % 16, next = rng() % 8;
        // Opcode 0x1L: a length of 3..18, an offset of up to 0x2000 in the next two bytes, and
        // the literal count in the low bits of the second.
        packed.push_back(static_cast<uint8_t>(0x10 | (length - 3)));
        packed.push_back(static_cast<uint8_t>((offset - 1) & 0xFF));
        packed.push_back(static_cast<uint8_t>((((offset - 1) >> 8) << 3) | next));
        for (uint32_t k = 0; k < length; ++k) want.push_back(want[want.size() - offset]);
        items.push_back({want.size(), false});
        // The literal's bytes alike, so that their order does not matter here.
        const Bytes lit(next, static_cast<uint8_t>(rng()));
        Append(packed, lit);
        Append(want, lit);
        if (next) items.push_back({want.size(), true});
    }
    ExpectUnpackedIntoEveryRoom(packed, want, items, want.size() - 300);
}

TEST(DwgR2007Container, FileDecodesBack) {
    const auto sections = Sections2007();
    const Bytes file = BuildR2007(sections);
    int32_t count = 0;
    const auto dir = ReadR2007Container(file, count);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(std::string(dir.begin(), dir.begin() + 6), "AC1021");

    TdwgFileStructure s;
    s.Read(file);
    EXPECT_EQ(s.Version(), acR2007);
    const int order[] = {0, 1, 2, 3, 4};  // records 0..4 from the sections of the same index
    for (int i : order) {
        const auto data = s.Section(static_cast<uint8_t>(i));
        EXPECT_EQ(Bytes(data.begin(), data.end()), sections[i].Data) << sections[i].Name;
    }
    const auto templ = s.Section(dsiTemplate);
    EXPECT_EQ(Bytes(templ.begin(), templ.end()), sections[6].Data);
    EXPECT_EQ(s.Measurement(), 1);
    EXPECT_EQ(s.SummaryInfo().Title, "Titel");
    EXPECT_EQ(s.SummaryInfo().Author, "Autor");
    const TkwObjectsMap& m = s.ObjectMap();
    ASSERT_EQ(m.Count(), 2);
    EXPECT_EQ(m.GetMapElement(m.IndexOfHandle(5)).Location, s.Records()[dsiObjects].Offset + 90);
}

TEST(DwgR2007Container, CorruptedBytesInTheHeaderAreCorrected) {
    Bytes file = BuildR2007(Sections2007());
    // Eight bytes of each interleaved block of the header.
    for (int i = 0; i < 24; ++i) file[0x80 + 7 * i] ^= 0xA5;
    int32_t count = 0;
    const auto dir = ReadR2007Container(file, count);
    EXPECT_EQ(count, 6);
    // Beyond repair.
    for (int i = 0; i < 60; ++i) file[0x80 + 3 * i] ^= 0x5A;
    EXPECT_THROW(ReadR2007Container(file, count), EdwgError);
}

TEST(DwgR2007Container, DamagedFilesRaise) {
    const auto sections = Sections2007();
    int32_t count = 0;
    try {
        ReadR2007Container(BuildR2007(sections, 273), count);
        FAIL() << "no error";
    } catch (const EdwgError& e) {
        EXPECT_STREQ(e.what(), "Error in DWG 2007 header");
    }
    Bytes cut = BuildR2007(sections);
    cut.resize(0x400);
    EXPECT_THROW(ReadR2007Container(cut, count), EdwgError);
    Bytes noPages = BuildR2007(sections);
    noPages.resize(0x480 + 0x100);
    EXPECT_THROW(ReadR2007Container(noPages, count), EdwgError);
}

// A packed page that unpacks to fewer bytes than its record claims ends in zeros.
TEST(DwgR2007Container, PagesUnpackingShortEndInZeros) {
    auto sections = Sections2007();
    sections[1].ClaimsMore = 20;  // the classes: three packed pages of up to 128 bytes
    TdwgFileStructure s;
    s.Read(BuildR2007(sections));
    const Bytes& data = sections[1].Data;
    Bytes want;
    for (size_t from = 0; from < data.size(); from += 128) {
        want.insert(want.end(), data.begin() + std::ptrdiff_t(from),
                    data.begin() + std::ptrdiff_t(std::min(data.size(), from + 128)));
        want.resize(want.size() + 20, 0);
    }
    const auto classes = s.Section(dsiClasses);
    EXPECT_EQ(Bytes(classes.begin(), classes.end()), want);
}

// A page the unpacker refuses is left out, not kept with what it unpacked before it stopped.
TEST(DwgR2007Container, PageTheUnpackerRefusesIsLeftOut) {
    auto sections = Sections2007();
    sections[1].FarReference = true;  // the classes: three packed pages of up to 128 bytes
    TdwgFileStructure s;
    s.Read(BuildR2007(sections));
    const Bytes& data = sections[1].Data;
    const auto classes = s.Section(dsiClasses);
    EXPECT_EQ(Bytes(classes.begin(), classes.end()), Bytes(data.begin() + 128, data.end()));
}

TEST(DwgR2007Container, DamagedSectionPageIsLeftOut) {
    const auto sections = Sections2007();
    // The header section's page is not in the page list.
    const Bytes file = BuildR2007(sections, 0, true);
    TdwgFileStructure s;
    s.Read(file);
    EXPECT_TRUE(s.Section(dsiHeader).empty());
    const auto objects = s.Section(dsiObjects);
    EXPECT_EQ(Bytes(objects.begin(), objects.end()), sections[3].Data);
}
