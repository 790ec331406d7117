#include "CAD/dwgdxf/DwgCompressor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace ravlin;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Unpack(const Bytes& packed, uint32_t destSize) {
    TkwDWG2004Compressor c;
    c.Decompress(packed.data(), nullptr, static_cast<uint32_t>(packed.size()), destSize);
    return c.Stream();
}

Bytes Pack(const Bytes& data) {
    TkwDWG2004Compressor c;
    c.Compress(data.data(), static_cast<uint32_t>(data.size()));
    return c.Stream();
}

void ExpectRoundTrip(const Bytes& data, const char* what) {
    const Bytes packed = Pack(data);
    if (data.empty()) {  // nothing to unpack into: a zero size is refused
        EXPECT_EQ(packed, (Bytes{0x11, 0x00, 0x00}));
        return;
    }
    EXPECT_EQ(Unpack(packed, static_cast<uint32_t>(data.size())), data) << what;
    // Into caller memory of exactly the block's size, with no copy left in Stream.
    Bytes out(data.size());
    TkwDWG2010Compressor c;
    {
        EXPECT_EQ(c.Decompress(packed.data(), out.data(), static_cast<uint32_t>(packed.size()),
                               static_cast<uint32_t>(out.size())),
                  static_cast<int32_t>(data.size()))
            << what;
        EXPECT_EQ(out, data) << what;
        EXPECT_TRUE(c.Stream().empty()) << what;
    }
}

void ExpectCorrupted(const Bytes& packed, uint32_t destSize,
                     const char* message = "DWG file header is corrupted") {
    // The output buffer sits inside a larger one whose guard bytes must stay untouched.
    Bytes guarded(destSize + 64, 0xEE);
    TkwDWG2004Compressor c;
    try {
        c.Decompress(packed.data(), guarded.data() + 32, static_cast<uint32_t>(packed.size()),
                     destSize);
        ADD_FAILURE() << "no error";
    } catch (const TkwDWGCompressorError& e) {
        EXPECT_STREQ(e.what(), message);
    }
    for (size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(guarded[i], 0xEE);
        EXPECT_EQ(guarded[guarded.size() - 1 - i], 0xEE);
    }
    EXPECT_LE(c.Stream().size(), destSize);
    EXPECT_THROW(TkwDWG2004Compressor().Decompress(packed.data(), nullptr,
                                                   static_cast<uint32_t>(packed.size()), destSize),
                 TkwDWGCompressorError);
}

}  // namespace

TEST(DwgCompressor, DecodesTheFormatByHand) {
    EXPECT_EQ(Unpack({0x01, 'a', 'b', 'c', 'd', 0x11, 0x00, 0x00}, 100),
              (Bytes{'a', 'b', 'c', 'd'}));

    // Length byte 0 and the extension 0x00 0x05: 18 + 255 + 5 literal bytes.
    Bytes longRun = {0x00, 0x00, 0x05};
    for (int i = 0; i < 278; ++i) longRun.push_back(static_cast<uint8_t>(i));
    longRun.insert(longRun.end(), {0x11, 0x00, 0x00});
    EXPECT_EQ(Unpack(longRun, 1000).size(), 278u);

    // Opcode 0x22 with offset bytes 0 0: four bytes from offset 1, a run of the last byte.
    EXPECT_EQ(Unpack({0x01, 'a', 'b', 'c', 'd', 0x22, 0x00, 0x00, 0x11, 0x00, 0x00}, 100),
              (Bytes{'a', 'b', 'c', 'd', 'd', 'd', 'd', 'd'}));
    // Short form 0x40..0xFF: length 3, offset 2, then one literal from the opcode's low bits.
    EXPECT_EQ(Unpack({0x01, 'a', 'b', 'c', 'd', 0x45, 0x00, 'z', 0x11, 0x00, 0x00}, 100),
              (Bytes{'a', 'b', 'c', 'd', 'c', 'd', 'c', 'z'}));
}

TEST(DwgCompressor, RoundTrips) {
    std::mt19937 rng(99);
    Bytes random(100000);
    for (auto& b : random) b = static_cast<uint8_t>(rng());
    ExpectRoundTrip(random, "random");

    Bytes text;
    const std::string words[] = {"LINE ", "CIRCLE ", "LAYER0 ", "AcDbEntity ", "\x01\x02\x03"};
    while (text.size() < 200000) {
        const auto& w = words[rng() % 5];
        text.insert(text.end(), w.begin(), w.end());
        if (rng() % 7 == 0) text.push_back(static_cast<uint8_t>(rng()));
    }
    ExpectRoundTrip(text, "repetitive");
    EXPECT_LT(Pack(text).size(), text.size() / 3);

    // Repeats far apart use the long offset forms; long runs use the length extensions.
    Bytes far(60000);
    for (auto& b : far) b = static_cast<uint8_t>(rng());
    for (size_t i = 0; i < 3000; ++i) far[50000 + i] = far[2000 + i];  // offset 48000
    for (size_t i = 0; i < 500; ++i) far[30000 + i] = far[10000 + i];  // offset 20000
    for (size_t i = 0; i < 100; ++i) far[40000 + i] = far[39000 + i];  // offset 1000
    std::fill(far.begin() + 20000, far.begin() + 21000, 0x11);
    ExpectRoundTrip(far, "far");

    for (uint32_t n = 0; n < 300; n = n ? n + 1 : 4) {  // 1 to 3 bytes come back padded
        Bytes small(n);
        for (auto& b : small) b = static_cast<uint8_t>(rng() % 3);
        ExpectRoundTrip(small, "small");
    }
}

// The copies of the unpackers against a byte-by-byte copy: back-references nearer than their
// length repeat, and neither copy writes behind its last byte.
TEST(DwgCompressor, CopiesRepeatOverlapsAndStopAtTheirEnd) {
    for (size_t offset : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 40}) {
        for (size_t n :
             {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 47, 48, 49, 100, 301}) {
            Bytes got(offset + n + 16, 0xEE), want(offset + n + 16, 0xEE);
            for (size_t i = 0; i < offset; ++i) got[i] = want[i] = static_cast<uint8_t>(i * 7 + 1);
            for (size_t i = 0; i < n; ++i) want[offset + i] = want[i];
            DwgCopyBackReference(got.data() + offset, offset, n);
            ASSERT_EQ(got, want) << "offset " << offset << ", " << n << " bytes";
        }
    }
    for (size_t n = 0; n <= 40; ++n) {
        Bytes src(n), got(n + 16, 0xEE);
        for (size_t i = 0; i < n; ++i) src[i] = static_cast<uint8_t>(i + 1);
        DwgCopyLiteral(got.data(), src.data(), n);
        Bytes want = src;
        want.resize(n + 16, 0xEE);
        ASSERT_EQ(got, want) << n << " bytes";
    }
}

// The copies that may write past their end where there is room: their bytes are those of the
// exact copies, and nothing is written past the room nor read past the source's room (a
// source whose room ends at the vector's end, which the sanitizers watch).
TEST(DwgCompressor, CopiesWithRoomStayInsideIt) {
    for (size_t offset : {1, 3, 8, 15, 16, 17, 40}) {
        for (size_t n : {1, 3, 8, 15, 16, 17, 31, 33, 100}) {
            for (size_t room : {0, 1, 7, 8, 12, 15, 16, 17, 31, 32, 40}) {
                Bytes got(offset + n + room + 16, 0xEE), want(offset + n, 0);
                for (size_t i = 0; i < offset; ++i)
                    got[i] = want[i] = static_cast<uint8_t>(i * 7 + 1);
                for (size_t i = 0; i < n; ++i) want[offset + i] = want[i];
                DwgCopyBackReferenceWithRoom(got.data() + offset, offset, n,
                                             got.data() + offset + n + room);
                const std::string at = "offset " + std::to_string(offset) + ", " +
                                       std::to_string(n) + " bytes, room " + std::to_string(room);
                ASSERT_EQ(Bytes(got.begin(), got.begin() + std::ptrdiff_t(offset + n)), want) << at;
                ASSERT_EQ(Bytes(got.end() - 16, got.end()), Bytes(16, 0xEE)) << at;
            }
        }
    }
    for (size_t n = 0; n <= 40; ++n) {
        for (size_t room : {0, 1, 7, 8, 12, 15, 16, 17}) {
            for (size_t srcRoom : {room, size_t(16)}) {
                Bytes src(n + srcRoom);
                for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i + 1);
                Bytes got(n + room + 16, 0xEE);
                DwgCopyLiteralWithRoom(got.data(), src.data(), n, got.data() + n + room,
                                       src.data() + src.size());
                const std::string at = std::to_string(n) + " bytes, room " + std::to_string(room) +
                                       ", source room " + std::to_string(srcRoom);
                ASSERT_EQ(Bytes(got.begin(), got.begin() + std::ptrdiff_t(n)),
                          Bytes(src.begin(), src.begin() + std::ptrdiff_t(n)))
                    << at;
                ASSERT_EQ(Bytes(got.end() - 16, got.end()), Bytes(16, 0xEE)) << at;
            }
        }
    }
}

TEST(DwgCompressor, RepeatsOfEveryPeriodUnpackToTheirLastByte) {
    // Runs repeating every 1 to 20 bytes pack as back-references nearer than their length; each
    // block ends inside a repeat at a different phase and unpacks into exactly its own room.
    std::mt19937 rng(17);
    for (size_t period = 1; period <= 20; ++period) {
        Bytes data(64);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        const size_t end = data.size() + 200 + period * 13 + period % 7;
        while (data.size() < end) data.push_back(data[data.size() - period]);
        ExpectRoundTrip(data, ("period " + std::to_string(period)).c_str());
    }
}

// Literal runs and references one after another, short and long, near and far, in both of the
// common forms, and then one last reference or literal run of each length, unpacked into every
// room around the output's size: with room enough the bytes come back whatever lies past them,
// with too little the block is refused, and nothing is written past the room. A last reference
// may end in literal bytes of its own, and a block may end after its last reference without
// the end mark.
TEST(DwgCompressor, RunsAndReferencesUpToTheOutputsEnd) {
    struct Last {
        bool Literal;
        size_t Length;
        size_t Padding;     // bytes behind the block's end mark, which are not read
        uint32_t Literals;  // of the last reference
        bool EndMark = true;
    };
    std::vector<Last> lasts;
    for (size_t padding : {0, 20}) {
        for (size_t n = 3; n <= 70; ++n) lasts.push_back({false, n, padding, 0});
        for (size_t n = 4; n <= 70; ++n) lasts.push_back({true, n, padding, 0});
    }
    for (size_t n : {3, 14, 15, 33, 40}) {
        for (uint32_t literals = 1; literals <= 3; ++literals)
            lasts.push_back({false, n, 0, literals});
        lasts.push_back({false, n, 0, 0, false});
    }
    for (const Last& last : lasts) {
        std::mt19937 rng(23);
        Bytes packed, want;
        auto literalRun = [&](size_t n) {  // at least four bytes
            if (n <= 18) {
                packed.push_back(static_cast<uint8_t>(n - 3));
            } else {
                packed.push_back(0);
                size_t e = n - 18;
                for (; e > 255; e -= 255) packed.push_back(0);
                packed.push_back(static_cast<uint8_t>(e));
            }
            for (size_t i = 0; i < n; ++i) {
                want.push_back(static_cast<uint8_t>(rng()));
                packed.push_back(want.back());
            }
        };
        // Opcode 0x20: a length of 3 to 33 in its low bits, or 0 and an extension for more; the
        // offset in the next two bytes, and the literals that follow in the low bits of the
        // first.
        // Opcodes 0x40 and above: a length of 3 to 14 and an offset up to 0x400, one byte after.
        auto nearReference = [&](size_t offset, size_t length, uint32_t literals) {
            packed.push_back(
                static_cast<uint8_t>(((length + 1) << 4) | (((offset - 1) & 3) << 2) | literals));
            packed.push_back(static_cast<uint8_t>((offset - 1) >> 2));
            for (size_t k = 0; k < length; ++k) want.push_back(want[want.size() - offset]);
            for (uint32_t k = 0; k < literals; ++k) {
                want.push_back(static_cast<uint8_t>(rng()));
                packed.push_back(want.back());
            }
        };
        auto reference = [&](size_t offset, size_t length, uint32_t literals) {
            if (length <= 14 && offset <= 0x400 && rng() % 2) {
                nearReference(offset, length, literals);
                return;
            }
            if (length <= 33) {
                packed.push_back(static_cast<uint8_t>(0x20 | (length - 2)));
            } else {
                packed.push_back(0x20);
                packed.push_back(static_cast<uint8_t>(length - 33));
            }
            packed.push_back(static_cast<uint8_t>((((offset - 1) & 0x3F) << 2) | literals));
            packed.push_back(static_cast<uint8_t>((offset - 1) >> 6));
            for (size_t k = 0; k < length; ++k) want.push_back(want[want.size() - offset]);
            for (uint32_t k = 0; k < literals; ++k) {
                want.push_back(static_cast<uint8_t>(rng()));
                packed.push_back(want.back());
            }
        };
        literalRun(40);
        for (int i = 0; i < 60; ++i) {
            const size_t far = rng() % 2 ? 24 : 3000;
            const size_t length = rng() % 4 ? 3 + rng() % 31 : 34 + rng() % 120;
            const uint32_t literals = rng() % 4;
            reference(1 + rng() % std::min(want.size(), far), length, literals);
            if (literals == 0 && rng() % 2) literalRun(4 + rng() % (rng() % 4 ? 20 : 150));
        }
        reference(1 + rng() % 40, 3 + rng() % 20, 0);
        if (last.Literal)
            literalRun(last.Length);
        else
            reference(last.Length % 2 ? 1 + last.Length % 7 : 16 + last.Length % 24, last.Length,
                      last.Literals);
        if (last.EndMark) packed.insert(packed.end(), {0x11, 0x00, 0x00});
        packed.resize(packed.size() + last.Padding, 0x11);
        const auto size = static_cast<uint32_t>(want.size());
        ASSERT_EQ(Unpack(packed, size), want);
        for (uint32_t room = size - 20; room <= size + 20; ++room) {
            if (room < size) {
                ExpectCorrupted(packed, room);
                continue;
            }
            Bytes guarded(room + 32, 0xEE);
            TkwDWG2004Compressor c;
            ASSERT_EQ(c.Decompress(packed.data(), guarded.data(),
                                   static_cast<uint32_t>(packed.size()), room),
                      static_cast<int32_t>(size))
                << room;
            ASSERT_EQ(Bytes(guarded.begin(), guarded.begin() + size), want) << room;
            ASSERT_EQ(Bytes(guarded.begin() + room, guarded.end()), Bytes(32, 0xEE)) << room;
        }
    }
}

TEST(DwgCompressor, RepeatedBytesPackSmall) {
    const Bytes same(64, 0x5A);
    const Bytes packed = Pack(same);
    EXPECT_LT(packed.size(), 20u);
    EXPECT_EQ(Unpack(packed, 64), same);
}

TEST(DwgCompressor, ShortBlocksAreOneLiteralRun) {
    Bytes data(23);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = 7;  // would match, but is too short to search
    const Bytes packed = Pack(data);
    ASSERT_EQ(packed.size(), 2 + 23 + 3u);
    EXPECT_EQ(packed[0], 0x00);  // 18 + the extension 5
    EXPECT_EQ(packed[1], 23 - 18);
    EXPECT_EQ(Pack(Bytes(18, 7))[0], 18 - 3);
    // 1 to 3 bytes come back zero-padded to four.
    EXPECT_EQ(Unpack(Pack({9}), 4), (Bytes{9, 0, 0, 0}));
}

TEST(DwgCompressor, RejectsDamagedInputBeforeWriting) {
    const char* unexpected = "Unexpected error has occurred while DWG file decompressing";
    struct Case {
        const char* what;
        Bytes packed;
        uint32_t destSize;
    } cases[] = {
        {"literal past the source end", {0x05, 'a', 'b'}, 100},
        {"literal past the output end", {0x01, 'a', 'b', 'c', 'd', 0x11, 0, 0}, 3},
        {"literal extension past the source end", {0x00, 0x00, 0x00}, 100000},
        {"reference before the output start",
         {0x01, 'a', 'b', 'c', 'd', 0x2F, 0x20, 0x00, 0x11, 0, 0},
         100},
        {"far reference before the output start",
         {0x01, 'a', 'b', 'c', 'd', 0x12, 0x00, 0x00, 0x11, 0, 0},
         100},
        {"copy past the output end", {0x01, 'a', 'b', 'c', 'd', 0x3F, 0x00, 0x00, 0x11, 0, 0}, 20},
        {"first opcode refers back", {0x40, 0x00}, 100},
        {"offset bytes missing", {0x01, 'a', 'b', 'c', 'd', 0x22, 0x00}, 100},
        {"near offset byte missing", {0x01, 'a', 'b', 'c', 'd', 0x45}, 100},
        {"far offset bytes missing", {0x01, 'a', 'b', 'c', 'd', 0x12, 0x00}, 100},
        {"literal bytes of a reference past the source end",
         {0x01, 'a', 'b', 'c', 'd', 0x22, 0x03, 0x00, 'x'},
         100},
        {"length extension missing", {0x01, 'a', 'b', 'c', 'd', 0x20, 0x00}, 100},
        {"opcode below 0x10 after a literal run", {0x01, 'a', 'b', 'c', 'd', 0x05}, 100},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ExpectCorrupted(k.packed, k.destSize);
    }
    ExpectCorrupted({0x01, 'a', 'b', 'c', 'd', 0x11, 0x01, 0x00}, 100, unexpected);
    ExpectCorrupted({0x01, 'a', 'b', 'c', 'd', 0x11, 0x00}, 100, unexpected);
    EXPECT_THROW(TkwDWG2004Compressor().Decompress(nullptr, nullptr, 4, 4), TkwDWGCompressorError);
    const uint8_t one = 0x11;
    EXPECT_THROW(TkwDWG2004Compressor().Decompress(&one, nullptr, 0, 4), TkwDWGCompressorError);
    EXPECT_THROW(TkwDWG2004Compressor().Decompress(&one, nullptr, 1, 0), TkwDWGCompressorError);
}

TEST(DwgCompressor, OutputStaysBoundedWhateverSizeIsClaimed) {
    // A tiny block claiming 4 GB gets room only for what its bytes can produce.
    const Bytes packed = {0x01, 'a',  'b',  'c',  'd',  0x20, 0x00,
                          0x00, 0x05, 0x00, 0x00, 0x11, 0x00, 0x00};
    TkwDWG2004Compressor c;
    const int32_t n =
        c.Decompress(packed.data(), nullptr, static_cast<uint32_t>(packed.size()), 0xFFFFFFFFu);
    EXPECT_EQ(n, 4 + 33 + 255 * 2 + 5);
    EXPECT_EQ(c.Stream().size(), static_cast<size_t>(n));
    EXPECT_LE(c.Stream().capacity(), packed.size() * 255 + 64);
}

TEST(DwgCompressor, PartialOutputStaysInStream) {
    TkwDWG2004Compressor c;
    const Bytes packed = {0x01, 'a', 'b', 'c', 'd', 0x40, 0x40};  // reference before the start
    EXPECT_THROW(c.Decompress(packed.data(), nullptr, static_cast<uint32_t>(packed.size()), 100),
                 TkwDWGCompressorError);
    EXPECT_EQ(c.Stream(), (Bytes{'a', 'b', 'c', 'd'}));
}
