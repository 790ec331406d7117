/*
 * Checks the bit-level DWG writer TkwDWGBits by reading its output back and by comparing it with
 * bytes worked out by hand. The table from Codes() pairs a random write with a checker that knows
 * the value written; the round-trip test writes a run of values, then lets the checkers consume
 * one shared cursor. Nothing in the stream marks where a value begins, so checkers must run in the
 * order of the writes. The remaining tests pin down exact layouts, positions, clamping, patches,
 * checksums, sentinels, texts, colours and the choice of writer by version.
 */
#include "CAD/dwgdxf/DwgBits.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include "CAD/base/Checksums.h"
#include "CAD/dwgdxf/DwgBitCursor.h"

using namespace ravlin;

namespace {

// Copies the bytes out, so a comparison or a cursor works on the state at the call. The last byte
// is included even if it is only partly filled.
std::vector<uint8_t> Content(const TkwDWGBits& s) {
    return {s.Bytes().begin(), s.Bytes().end()};
}

// Random values that favour the short forms of each code.
struct Values {
    // The fixed seed makes runs repeatable; the round-trip test reseeds it for each code and start
    // bit.
    std::mt19937_64 rng{12345};
    uint64_t U64() { return rng(); }
    // Zero and 256 are drawn often because the bit short has a two-bit form for each. The range of
    // about ±70000 crosses the 16-bit limits, and the default case covers the full 32 bits.
    int32_t Int() {
        switch (rng() % 6) {
            case 0:
                return 0;
            case 1:
                return 256;
            case 2:
                return static_cast<int32_t>(rng() % 256);
            case 3:
                return -static_cast<int32_t>(rng() % 70000);
            case 4:
                return static_cast<int32_t>(rng() % 70000);
            default:
                return static_cast<int32_t>(rng());
        }
    }
    // Mixes 0.0 and 1.0 with exact eighths from -125 to 125 and with random bit patterns. NaN must
    // be filtered out because it never equals itself and would fail the comparison; infinities and
    // magnitudes above 1e100 are replaced by a plain number as well.
    double Double() {
        switch (rng() % 5) {
            case 0:
                return 0.0;
            case 1:
                return 1.0;
            case 2:
                return static_cast<double>(static_cast<int64_t>(rng() % 2001) - 1000) / 8;
            default: {
                double x = std::bit_cast<double>(rng());
                return (std::isfinite(x) && std::fabs(x) <= 1e100)
                           ? x
                           : static_cast<double>(rng()) / 1e10;
            }
        }
    }
    TFPoint Point() { return {Double(), Double(), Double()}; }
};

struct Code {
    const char* name;
    // Writes one random value and answers a checker that reads it back.
    std::function<std::function<void(TkwBitCursor&)>(TkwDWGBits&, Values&)> write;
};

std::vector<Code> Codes() {
    return {
        {"B",
         [](TkwDWGBits& s, Values& v) {
             bool b = v.U64() & 1;
             s.WriteBit(b);
             return [b](TkwBitCursor& c) { EXPECT_EQ(DwgReadB(c), b ? 1 : 0); };
         }},
        {"BB",
         [](TkwDWGBits& s, Values& v) {
             uint8_t b = v.U64() & 3;
             s.WriteBB(b);
             return [b](TkwBitCursor& c) { EXPECT_EQ(DwgReadBB(c), b); };
         }},
        {"RC",
         [](TkwDWGBits& s, Values& v) {
             uint8_t b = static_cast<uint8_t>(v.U64());
             s.WriteRC(b);
             return [b](TkwBitCursor& c) { EXPECT_EQ(DwgReadRC(c), b); };
         }},
        {"RS",
         [](TkwDWGBits& s, Values& v) {
             int16_t x = static_cast<int16_t>(v.U64());
             // Written as unsigned but compared as signed, so a value with the top bit set must
             // come back negative.
             s.WriteRS(static_cast<uint16_t>(x));
             return [x](TkwBitCursor& c) { EXPECT_EQ(DwgReadRS(c), x); };
         }},
        {"RL",
         [](TkwDWGBits& s, Values& v) {
             int32_t x = static_cast<int32_t>(v.U64());
             s.WriteRL(static_cast<uint32_t>(x));
             return [x](TkwBitCursor& c) { EXPECT_EQ(DwgReadRL(c), x); };
         }},
        {"RD",
         [](TkwDWGBits& s, Values& v) {
             double x = v.Double();
             s.WriteRD(x);
             return [x](TkwBitCursor& c) { EXPECT_EQ(DwgReadRD(c), x); };
         }},
        {"BS",
         [](TkwDWGBits& s, Values& v) {
             // Narrowing keeps the low 16 bits, so a draw of 69999 is tested as 4463.
             int16_t x = static_cast<int16_t>(v.Int());
             // Raises the share of 256, which has its own two-bit form.
             if (v.U64() % 4 == 0) x = 256;
             s.WriteBS(x);
             return [x](TkwBitCursor& c) { EXPECT_EQ(DwgReadBS(c), x); };
         }},
        {"BL",
         [](TkwDWGBits& s, Values& v) {
             int32_t x = v.Int();
             s.WriteBL(x);
             return [x](TkwBitCursor& c) { EXPECT_EQ(DwgReadBL(c), x); };
         }},
        {"BD",
         [](TkwDWGBits& s, Values& v) {
             double x = v.Double();
             s.WriteBD(x);
             return [x](TkwBitCursor& c) { EXPECT_EQ(DwgReadBD(c), x); };
         }},
        {"2RD",
         [](TkwDWGBits& s, Values& v) {
             TF2DPoint p{v.Double(), v.Double()};
             s.Write2RD(p);
             return [p](TkwBitCursor& c) {
                 TF2DPoint q;
                 DwgRead2RD(c, q);
                 EXPECT_EQ(q, p);
             };
         }},
        {"3RD",
         [](TkwDWGBits& s, Values& v) {
             TFPoint p = v.Point();
             s.Write3RD(p);
             return [p](TkwBitCursor& c) {
                 TFPoint q;
                 DwgRead3RD(c, q);
                 EXPECT_EQ(q, p);
             };
         }},
        {"2BD",
         [](TkwDWGBits& s, Values& v) {
             TFPoint p = v.Point();
             // Only X and Y are stored, so Z is cleared to let the whole-point comparison hold.
             p.Z = 0;
             s.Write2BD(p);
             return [p](TkwBitCursor& c) {
                 TFPoint q;
                 DwgRead2BD(c, q);
                 EXPECT_EQ(q, p);
             };
         }},
        {"3BD",
         [](TkwDWGBits& s, Values& v) {
             TFPoint p = v.Point();
             s.Write3BD(p);
             return [p](TkwBitCursor& c) {
                 TFPoint q;
                 DwgRead3BD(c, q);
                 EXPECT_EQ(q, p);
             };
         }},
        {"DD",
         [](TkwDWGBits& s, Values& v) {
             double def = v.Double();
             uint64_t bits = std::bit_cast<uint64_t>(def);
             double x;
             // The cases aim at the different DD forms: the default itself, a change confined to
             // the low four bytes, a change confined to the low six bytes, and an unrelated value.
             // Sign and exponent sit in the top two bytes, so a finite default still gives a
             // finite value in the two middle cases.
             switch (v.U64() % 4) {
                 case 0:
                     x = def;
                     break;
                 case 1:
                     x = std::bit_cast<double>(bits ^ (v.U64() & 0xFFFFFFFFull) ^ 0x80000000ull);
                     break;
                 case 2:
                     x = std::bit_cast<double>(bits ^ (v.U64() & 0xFFFFFFFFFFFFull) ^
                                               0x800000000000ull);
                     break;
                 default:
                     x = v.Double();
                     break;
             }
             // The writer stores the default for anything this close, so the expected value must
             // snap to it too. With a default of 0.0, changing only the low bytes gives a tiny
             // number that ends up here.
             if (std::fabs(x - def) <= 1e-9) x = def;
             s.WriteDD(x, def);
             return [x, def](TkwBitCursor& c) { EXPECT_EQ(DwgReadDD(c, def), x); };
         }},
        {"3DD",
         [](TkwDWGBits& s, Values& v) {
             TFPoint p = v.Point(), def = v.Point();
             // Half of the points share Y with the default, which mixes a two-bit form with longer
             // ones inside one point.
             if (v.U64() & 1) p.Y = def.Y;
             // Within 1e-9 of the default the writer stores the default itself.
             for (int i = 0; i < 3; ++i)
                 if (std::fabs(p.V(i) - def.V(i)) <= 1e-9) p.V(i) = def.V(i);
             s.Write3DD(p, def);
             return [p, def](TkwBitCursor& c) {
                 // A 3DD is three DD values in X, Y, Z order, each measured against its own
                 // default coordinate.
                 EXPECT_EQ(DwgReadDD(c, def.X), p.X);
                 EXPECT_EQ(DwgReadDD(c, def.Y), p.Y);
                 EXPECT_EQ(DwgReadDD(c, def.Z), p.Z);
             };
         }},
        {"BE",
         [](TkwDWGBits& s, Values& v) {
             TFPoint p = (v.U64() & 1) ? TFPoint{0, 0, 1} : v.Point();
             // Mirrors the writer's tolerance: a direction this close to (0, 0, 1) is stored as
             // the single default bit and reads back as exactly that.
             if (std::fabs(p.X) <= 1e-9 && std::fabs(p.Y) <= 1e-9 && std::fabs(p.Z - 1) <= 1e-9)
                 p = {0, 0, 1};
             s.WriteBE(p);
             return [p](TkwBitCursor& c) {
                 TFPoint q{0, 0, 1};
                 // A set bit means that no coordinates follow, so q keeps its starting value (0,
                 // 0, 1).
                 if (!DwgReadB(c)) DwgRead3BD(c, q);
                 EXPECT_EQ(q, p);
             };
         }},
        {"BT",
         [](TkwDWGBits& s, Values& v) {
             double t = (v.U64() & 1) ? 0.0 : v.Double();
             // Thickness-style zero has a one-bit form, and values within 1e-12 of zero are
             // expected to use it.
             if (std::fabs(t) <= 1e-12) t = 0;
             s.WriteBT(t);
             return [t](TkwBitCursor& c) { EXPECT_EQ(DwgReadB(c) ? 0.0 : DwgReadBD(c), t); };
         }},
        {"MC",
         [](TkwDWGBits& s, Values& v) {
             // Half of the draws favour short encodings, the rest spread over the 32-bit range.
             // The remainder is at most 0x7FFFFFFE, so changing its sign cannot overflow.
             int32_t x = (v.U64() & 1) ? v.Int()
                                       : static_cast<int32_t>(v.U64() % 0x7FFFFFFF) *
                                             ((v.U64() & 1) ? -1 : 1);
             s.WriteMC(x);
             return [x](TkwBitCursor& c) { EXPECT_EQ(DwgReadMC(c), x); };
         }},
        {"UMC",
         [](TkwDWGBits& s, Values& v) {
             // The shift of 0 to 63 bits varies the magnitude, so short and long encodings both
             // occur.
             uint64_t x = v.U64() >> (v.U64() % 64);
             s.WriteMCHandle(x);
             return [x](TkwBitCursor& c) { EXPECT_EQ(DwgReadUMC(c), x); };
         }},
        {"MS",
         [](TkwDWGBits& s, Values& v) {
             // Shifting by at least 32 leaves a value that fits the 32-bit result without loss.
             uint32_t x = static_cast<uint32_t>(v.U64() >> (32 + v.U64() % 32));
             s.WriteMS(x);
             return [x](TkwBitCursor& c) { EXPECT_EQ(DwgReadMS(c), x); };
         }},
        {"H",
         [](TkwDWGBits& s, Values& v) {
             uint64_t h = v.U64() >> (v.U64() % 64);
             uint8_t code = v.U64() % 16;
             s.WriteHandle(h, code);
             return [h, code](TkwBitCursor& c) {
                 // The first byte holds the code in its high four bits and the number of handle
                 // bytes in its low four. For example, 0x52 means code 5 with two bytes to follow.
                 uint8_t head = DwgReadRC(c);
                 EXPECT_EQ(head >> 4, code);
                 EXPECT_EQ(DwgReadHandleBytes(c, head & 15), h);
             };
         }},
        {"OT",
         [](TkwDWGBits& s, Values& v) {
             int16_t x = static_cast<int16_t>(v.Int());
             s.WriteOT(x);
             return [x](TkwBitCursor& c) { EXPECT_EQ(DwgReadBS(c), x); };
         }},
        {"bytes",
         [](TkwDWGBits& s, Values& v) {
             // Lengths run from 0 to 19, so empty blocks are covered too.
             std::vector<uint8_t> b(v.U64() % 20);
             for (auto& x : b) x = static_cast<uint8_t>(v.U64());
             bool back = v.U64() & 1;
             s.WriteBytes(b.data(), static_cast<uint32_t>(b.size()), back);
             // With the flag set the writer emits the block last byte first, so the expected bytes
             // are reversed to match.
             if (back) std::reverse(b.begin(), b.end());
             return [b](TkwBitCursor& c) {
                 std::vector<uint8_t> got(b.size());
                 DwgReadRaw(c, got.data(), got.size());
                 EXPECT_EQ(got, b);
             };
         }},
    };
}

}  // namespace

// Writes 200 values back to back from each of the eight bit offsets, so values also straddle byte
// borders. The values are checked first, then the cursor position against the writer's size; the
// second check catches a writer and reader that disagree on a length.
TEST(DwgBits, EveryCodeReadsBackThroughTheCursorAtEachStartBit) {
    const auto codes = Codes();
    for (const Code& code : codes) {
        for (unsigned start = 0; start < 8; ++start) {
            TkwDWGBits s;
            Values v;
            // Codes with the same first letter share a seed, but each turns the random numbers
            // into its own kind of value.
            v.rng.seed(start * 977 + code.name[0]);
            // These filler bits shift the data off the byte border; the cursor skips the same
            // number below.
            for (unsigned i = 0; i < start; ++i) s.WriteBit(true);
            std::vector<std::function<void(TkwBitCursor&)>> checks;
            for (int i = 0; i < 200; ++i) checks.push_back(code.write(s, v));
            const auto bytes = Content(s);
            auto c = MakeBitCursor(bytes);
            c.Pos = start;
            for (auto& check : checks) check(c);
            EXPECT_EQ(int64_t(c.Pos), s.BitSize()) << code.name << " at bit " << start;
            // Once one value is misread the cursor may be out of step, so the test stops here and
            // names the code and offset.
            if (testing::Test::HasFailure()) FAIL() << code.name << " at bit " << start;
        }
    }
}

// Two selector bits come first, and unused bits of the last byte are zero. The value 1 is 01 then
// 00000001, giving 0x40 0x40 in 10 bits; 257 is 00 then both bytes, low byte first, in 18 bits.
// Zero and 256 need the selector alone.
TEST(DwgBits, ShortestFormsOfBitShorts) {
    struct Case {
        int32_t value;
        std::vector<uint8_t> bytes;  // written at bit 0
        int64_t bits;
    } cases[] = {
        {0, {0x80}, 2},   {1, {0x40, 0x40}, 10},         {255, {0x7F, 0xC0}, 10},
        {256, {0xC0}, 2}, {257, {0x00, 0x40, 0x40}, 18},
    };
    for (const auto& k : cases) {
        TkwDWGBits s;
        EXPECT_EQ(s.WriteBS(k.value), k.bits);
        EXPECT_EQ(Content(s), k.bytes) << k.value;
    }
}

// 0xAB is 10101011. After three bits, its first five bits 10101 (0x15) fill the first byte and the
// remaining 011 opens the second as 0x60.
TEST(DwgBits, RawCharAtBitThree) {
    TkwDWGBits s;
    s.WriteBB(0);
    s.WriteBit(false);
    s.WriteRC(uint8_t(0xAB));
    auto b = Content(s);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0] & 0x1F, 0x15);
    EXPECT_EQ(b[1] & 0xE0, 0x60);
}

// Each byte carries seven bits, lowest group first, with 0x80 meaning that more follow. In the
// last byte 0x40 is the sign, leaving six bits for the value: 63 fits in 0x3F, while 64 needs 0xC0
// 0x00. Zero is expected in a five-byte form that still decodes to 0.
TEST(DwgBits, ModularChars) {
    struct Case {
        int32_t value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {-1, {0x41}}, {64, {0xC0, 0x00}},  {0, {0x80, 0x80, 0x80, 0x80, 0x00}},
        {63, {0x3F}}, {-64, {0xC0, 0x40}}, {129, {0x81, 0x01}},
    };
    for (const auto& k : cases) {
        TkwDWGBits s;
        s.WriteMC(k.value);
        EXPECT_EQ(Content(s), k.bytes) << k.value;
        const uint8_t* p = k.bytes.data();
        EXPECT_EQ(DwgReadMCBytes(p, p + k.bytes.size()), k.value);
    }
    TkwDWGBits s;
    s.WriteMCHandle(0);
    s.WriteMS(0);
    // An unsigned handle offset of zero takes one byte, and a modular short of zero takes two.
    EXPECT_EQ(Content(s), (std::vector<uint8_t>{0x00, 0x00, 0x00}));
}

TEST(DwgBits, DoubleWithDefaultForms) {
    // Returns the two-bit selector, which sits at the top of the first byte, together with the bit
    // count reported by the writer.
    auto bb = [](double value, double def) {
        TkwDWGBits s;
        uint32_t bits = s.WriteDD(value, def);
        return std::pair<int, uint32_t>(Content(s)[0] >> 6, bits);
    };
    EXPECT_EQ(bb(1.5, 1.5), std::make_pair(0, 2u));
    EXPECT_EQ(bb(1.5, 1.25), std::make_pair(3, 66u));
    // Adding 2^-20 to 2.0 changes only bit 31 of the pattern, so the low four bytes suffice: 2 +
    // 32 = 34 bits.
    EXPECT_EQ(bb(2.0 + std::ldexp(1.0, -20), 2.0), std::make_pair(1, 34u));
    EXPECT_EQ(bb(1.0 + 5e-10, 1.0), std::make_pair(0, 2u));
    // Top two bytes equal, bytes 4..5 differ: BB 2.
    EXPECT_EQ(bb(std::bit_cast<double>(0x4000123400000000ull), 2.0).first, 2);
}

// Handles are resolved against the base 0x100. Code 6 adds one and code 8 subtracts one whatever
// the data byte says; codes 10 and 12 add and subtract the stored 5. Code 5 takes the stored value
// as it is.
TEST(DwgBits, HandleReferences) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint8_t code;
        uint64_t handle;
    } cases[] = {
        {{0x61, 0x05}, 6, 0x101}, {{0xA1, 0x05}, 10, 0x105},       {{0x81, 0x05}, 8, 0xFF},
        {{0xC1, 0x05}, 12, 0xFB}, {{0x52, 0x12, 0x34}, 5, 0x1234}, {{0x40}, 4, 0},
    };
    for (const auto& k : cases) {
        TkwDWGBits s;
        s.CreateFromMemory(k.bytes.data(), static_cast<uint32_t>(k.bytes.size()));
        uint8_t code = 0;
        EXPECT_EQ(s.ReadHandle(code, 0x100), k.handle);
        EXPECT_EQ(code, k.code);
    }
    // The packed form joins code and length in one byte. The record form gives length and code a
    // byte each, and a zero handle shrinks to the single length byte 0.
    TkwDWGBits w;
    w.WriteHandle(0x1234, 5);
    w.WriteHandle(0, 3);
    w.WriteHandleRecord(0x1234, 5);
    w.WriteHandleRecord(0, 5);
    EXPECT_EQ(Content(w),
              (std::vector<uint8_t>{0x52, 0x12, 0x34, 0x30, 0x02, 0x05, 0x12, 0x34, 0x00}));
}

// Bits beyond the data read as zero and the position stops at the last bit. From bit 7 the pair is
// 1 then 0, giving 2; from bit 3 the five bits 00001 are padded to 00001000, giving 0x08.
TEST(DwgBits, ReadsStayOnTheLastByte) {
    const uint8_t one[] = {0x01};
    TkwDWGBits s;
    s.CreateFromMemory(one, 1);
    s.SetPosition(7);
    EXPECT_EQ(s.ReadBB(), 2);
    EXPECT_EQ(s.CurByte(), 0u);
    EXPECT_EQ(s.CurBit(), 7);
    s.SetPosition(3);
    EXPECT_EQ(s.ReadRC(), 0x08);
    EXPECT_EQ(s.Position(), 7);
    // Texts longer than the data are refused instead of read from zeros.
    const uint8_t text[] = {0xFF, 0x7F, 'a'};
    // The length is stored low byte first, so these bytes announce 32767 characters while one is
    // left.
    s.CreateFromMemory(text, 3);
    EXPECT_THROW(s.ReadSummaryInfoText(), EDWGBitsError);
}

TEST(DwgBits, PatchingAndInserting) {
    TkwDWGBits s;
    s.WriteRL(0);
    s.WriteRC(uint8_t(7));
    s.UpdateRL(0, 0x11223344);
    EXPECT_EQ(s.BitSize(), 40);
    EXPECT_EQ(s.Position(), 40);
    s.UpdateRL(8, 0xAABBCCDD);  // runs past the end: the content keeps its size
    EXPECT_EQ(s.BitSize(), 40);
    // The second patch covers bits 8 to 39, so it replaces the byte 7 as well and ends exactly at
    // the last bit.
    EXPECT_EQ(Content(s), (std::vector<uint8_t>{0x44, 0xDD, 0xCC, 0xBB, 0xAA}));
    s.InsertMS(0, 5);
    EXPECT_EQ(Content(s), (std::vector<uint8_t>{0x05, 0x00, 0x44, 0xDD, 0xCC, 0xBB, 0xAA}));
    // Inserting two bytes at the front moves the position along with the content, from 40 to 56.
    EXPECT_EQ(s.Position(), 56);
    s.SetAllocBlock(100);
    // A block size below 250 is raised to 250; larger ones are kept.
    EXPECT_EQ(s.AllocBlock(), 250u);
    s.SetAllocBlock(1000);
    EXPECT_EQ(s.AllocBlock(), 1000u);
}

// Offsets are in bits, so 0xAB patched at bit 4 spreads over two bytes as 0A B0. Each patch
// returns its full width even when only part of it fits.
TEST(DwgBits, EveryPatchWidthWritesInPlaceAndComesBack) {
    struct Case {
        const char* name;
        int64_t offset;
        uint32_t (*patch)(TkwDWGBits&, int64_t);
        uint32_t bits;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"RC",
         4,
         [](TkwDWGBits& s, int64_t at) { return s.UpdateRC(at, 0xAB); },
         8,
         {0x0A, 0xB0, 0x00, 0x00, 0x07}},
        {"RS",
         8,
         [](TkwDWGBits& s, int64_t at) { return s.UpdateRS(at, 0x1234); },
         16,
         {0x00, 0x34, 0x12, 0x00, 0x07}},
        {"RL",
         0,
         [](TkwDWGBits& s, int64_t at) { return s.UpdateRL(at, 0x11223344); },
         32,
         {0x44, 0x33, 0x22, 0x11, 0x07}},
        // Past the end: what fits is written and the content keeps its size.
        {"RS past the end",
         32,
         [](TkwDWGBits& s, int64_t at) { return s.UpdateRS(at, 0xBBAA); },
         16,
         {0x00, 0x00, 0x00, 0x00, 0xAA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TkwDWGBits s;
        s.WriteRL(0);
        s.WriteRC(uint8_t(7));
        // A position in the middle, away from the patched offsets and the end, shows that patching
        // puts it back.
        s.SetPosition(12);
        EXPECT_EQ(c.patch(s, c.offset), c.bits);
        EXPECT_EQ(s.Position(), 12);
        EXPECT_EQ(s.BitSize(), 40);
        EXPECT_EQ(Content(s), c.bytes);
    }
}

// Positions are in bits and clamp to 0 and 32 when seeking from the start or the current place.
// From the end, 8 gives 24 just as -8 does, instead of clamping at 32.
TEST(DwgBits, SeekingStaysInsideTheContent) {
    TkwDWGBits s;
    s.WriteRL(0);
    s.Seek(-100, soCurrent);
    EXPECT_EQ(s.Position(), 0);
    s.Seek(100, soCurrent);
    EXPECT_EQ(s.Position(), 32);
    s.Seek(40, soBeginning);
    EXPECT_EQ(s.Position(), 32);
    s.Seek(-8, soEnd);
    EXPECT_EQ(s.Position(), 24);
    s.Seek(8, soEnd);
    EXPECT_EQ(s.Position(), 24);
}

// A record is a two-byte size, the data and a two-byte checksum: 2 + 3 + 2 = 7 bytes. The checksum
// starts from 0xC0C1 and covers size and data, and loading leaves the position at bit 16, just
// after the size.
TEST(DwgBits, ObjectRecordWithCrc) {
    TkwDWGBits body;
    body.WriteMS(3);
    body.WriteRC(uint8_t(1));
    body.WriteRC(uint8_t(2));
    body.WriteRC(uint8_t(3));
    body.WriteCRC8(0xC0C1, false);
    auto rec = Content(body);
    ASSERT_EQ(rec.size(), 7u);
    rec.push_back(0xEE);  // bytes after the record are not part of it

    TkwDWGBits s;
    s.CreateFromDWGObjectData(rec);
    EXPECT_EQ(s.Size(), 7u);
    EXPECT_EQ(s.Position(), 16);
    EXPECT_EQ(s.ReadRC(), 1);
    EXPECT_EQ(s.ReadCRC8(true, false), UpdateCRC16(rec.data(), 0xC0C1, 5));

    // One flipped data bit must make the stored checksum fail.
    rec[3] ^= 1;
    EXPECT_THROW(s.CreateFromDWGObjectData(rec), EDWGBitsError);
    rec[0] = 0x40;  // a size beyond the memory given
    EXPECT_THROW(s.CreateFromDWGObjectData(rec), EDWGBitsError);
    // A single byte is too short to hold even the size.
    EXPECT_THROW(s.CreateFromDWGObjectData(std::span<const uint8_t>(rec.data(), 1)), EDWGBitsError);
}

TEST(DwgBits, Sentinels) {
    const uint8_t mem[] = {9, 1, 2, 3, 10, 11, 4, 5, 4, 5};
    const uint8_t begin[] = {1, 2, 3}, end[] = {4, 5}, missing[] = {7};
    TkwDWGBits s;
    // The content lies between the begin marker and the first end marker after it; the second 4, 5
    // pair plays no part.
    s.CreateFromMemoryAndSentinel(mem, sizeof mem, begin, end);
    EXPECT_EQ(Content(s), (std::vector<uint8_t>{10, 11}));
    EXPECT_EQ(s.BeginSentinel().size(), 3u);
    // Without an end marker the content runs to the end of the memory.
    s.CreateFromMemoryAndSentinel(mem, sizeof mem, begin, {});
    EXPECT_EQ(s.Size(), 6u);
    s.WriteSentinel(end);  // writing copies caller memory first
    EXPECT_EQ(mem[1], 1);
    // An empty begin marker, one that does not occur, and an end marker beyond the given five
    // bytes are all refused.
    EXPECT_THROW(s.CreateFromMemoryAndSentinel(mem, sizeof mem, {}, end), EDWGBitsError);
    EXPECT_THROW(s.CreateFromMemoryAndSentinel(mem, sizeof mem, missing, end), EDWGBitsError);
    EXPECT_THROW(s.CreateFromMemoryAndSentinel(mem, 5, begin, end), EDWGBitsError);
}

// Each text and date form has its own layout, so the reads repeat the order of the writes after
// rewinding.
TEST(DwgBits, TextsAndDates) {
    TkwDWGBits s;
    s.WriteT("ab", 1252, true);
    s.WriteT("", 1252, true);
    s.WriteAppInfoText("x");
    s.WriteSummaryInfoText("");
    s.WriteFileDepListText("dep");
    // These two UTF-8 bytes are one letter that code page 1252 holds as a single byte, so the
    // conversion must work both ways.
    s.WriteXRecordText("\xC3\xA9", 1252, false, false);
    s.WriteXRecordText("z", 1252, true, false);
    // The half day checks that the time of day survives along with the day number.
    s.WriteJulianDateInt(TDateTime(36526.5), true, true);
    s.WriteJulianDateInt(TTimeStamp{5, 2451545}, false, true);
    s.GotoFirstBit();
    EXPECT_EQ(s.ReadT(1252, false), "ab");
    EXPECT_EQ(s.ReadT(1252, false), "");
    EXPECT_EQ(s.ReadAppInfoText(), "x");
    EXPECT_EQ(s.ReadSummaryInfoText(), "");
    EXPECT_EQ(s.ReadFileDepListText(), "dep");
    EXPECT_EQ(s.ReadXRecordText(false, false), "\xC3\xA9");
    EXPECT_EQ(s.ReadXRecordText(true, false), "z");
    EXPECT_EQ(s.ReadJulianDateIntAsDateTime(true, true), 36526.5);
    EXPECT_EQ(s.ReadJulianDateIntAsTimeStamp(true, false), (TTimeStamp{5, 2451545}));
}

// Reading all 1000 values back shows that earlier data survives the later writes that enlarge the
// content.
TEST(DwgBits, GrowsInSteps) {
    TkwDWGBits s;
    for (int i = 0; i < 1000; ++i) s.WriteRL(static_cast<uint32_t>(i));
    EXPECT_EQ(s.Size(), 4000u);
    std::ostringstream out;
    EXPECT_EQ(s.SaveToStream(out), 4000u);
    EXPECT_EQ(out.str().size(), 4000u);
    auto c = MakeBitCursor(s.Bytes());
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(DwgReadRL(c), i);
}

TEST(DwgBits, ColoursByVersion) {
    TkwColorCAD red{acRGBColor, 0x0000FF, ""}, index5{acIndexColor, 5, ""},
        byLayer{acIndexColor, 256, ""};

    TkwDWGBits r2000;
    r2000.WriteCMC(index5);
    r2000.WriteENC(byLayer);
    auto b = Content(r2000);
    auto c = MakeBitCursor(b);
    // The plain writer stores both colours as bare index shorts, with 256 for by-layer.
    EXPECT_EQ(DwgReadBS(c), 5);
    EXPECT_EQ(DwgReadBS(c), 256);

    TkwDWG2004Bits r2004;
    r2004.WriteCMC(red);
    r2004.WriteENC(index5);
    // The flag word itself is not written by this call. With 0xA000 a transparency long follows
    // the colour, whereas the entity colour above, flagged 0x8000, has none.
    r2004.WriteColorValue(0xA000, byLayer);
    b = Content(r2004);
    // The cursor must be rebuilt because b now holds other bytes.
    c = MakeBitCursor(b);
    EXPECT_EQ(DwgReadBS(c), 0);
    TkwColorCAD got;
    DwgReadCMCValue(c, got);
    EXPECT_EQ(got, red);
    EXPECT_EQ(DwgReadRC(c), 0);
    EXPECT_EQ(DwgReadBS(c), int16_t(0x8000));
    DwgReadCMCValue(c, got);
    EXPECT_EQ(got, index5);
    DwgReadCMCValue(c, got);
    EXPECT_EQ(got, byLayer);
    EXPECT_EQ(DwgReadBL(c), 0);  // transparency
    EXPECT_EQ(int64_t(c.Pos), r2004.BitSize());

    TkwDWGBits idx;
    idx.WriteBS(7);
    idx.GotoFirstBit();
    EXPECT_EQ(idx.ReadCMC(), (TkwColorCAD{acIndexColor, 7, ""}));
}

// Versions outside the supported range give null rather than an exception. R2007 to R2013 share
// the R2004 family and report acR2004.
TEST(DwgBits, FamilyByVersion) {
    struct Case {
        TkwDWGVersion version;
        bool exists;
        TkwDWGVersion reported;
    } cases[] = {{acR14, false, acR14},    {acR2000, true, acR2000}, {acR2004, true, acR2004},
                 {acR2007, true, acR2004}, {acR2010, true, acR2004}, {acR2013, true, acR2004},
                 {acR2018, false, acR2018}};
    for (const auto& k : cases) {
        auto bits = CreateDWGBitsForVersion(k.version, 4, true);
        EXPECT_EQ(bits != nullptr, k.exists) << int(k.version);
        if (bits) {
            EXPECT_EQ(bits->Version(), k.reported);
            EXPECT_EQ(bits->Size(), 4u);
        }
    }
    // The UTF-16 summary texts of R2007 and later.
    const uint8_t wide[] = {0x03, 0x00, 'o', 0, 'k', 0, 0, 0};
    auto r2007 = CreateDWGBitsFromMemory(acR2007, wide, sizeof wide);
    EXPECT_EQ(r2007->ReadSummaryInfoText(), "ok");
    const uint8_t narrow[] = {0x03, 0x00, 'o', 'k', 0};
    EXPECT_EQ(CreateDWGBitsFromMemory(acR2004, narrow, sizeof narrow)->ReadSummaryInfoText(), "ok");

    const uint8_t mem[] = {1, 2, 3, 4, 5};
    const uint8_t begin[] = {2};
    auto s = CreateDWGBitsEx(acR2000, mem, sizeof mem, begin);
    EXPECT_EQ(Content(*s), (std::vector<uint8_t>{3, 4, 5}));
    // Null memory gives a null result, even with a size and a marker supplied.
    EXPECT_EQ(CreateDWGBitsEx(acR2000, nullptr, 5, begin), nullptr);
}

// The euro sign exists in code page 1252 and survives directly. The CJK character is stored as the
// escape \U+4E2D, which the reader leaves as text or turns back into the character depending on
// its second argument.
TEST(DwgBits, TextsKeepWhatTheCodePageLacks) {
    TkwDWGBits s;
    s.WriteT("a\xE2\x82\xAC\xE4\xB8\xAD", 1252,
             false);  // euro sign in 1252, a CJK character escaped
    s.GotoFirstBit();
    EXPECT_EQ(s.ReadT(1252, false), "a\xE2\x82\xAC\\U+4E2D");
    s.GotoFirstBit();
    EXPECT_EQ(s.ReadT(1252, true), "a\xE2\x82\xAC\xE4\xB8\xAD");
}

TEST(DwgBits, DirectionsAndPointsInWorldCoordinates) {
    // Extrusion (0, 0, -1): the object X axis is world -X.
    const TFPoint down{0, 0, -1};
    TkwDWGBits s;
    s.Write3BDPreExtruded({2, 3, 4}, down);
    s.Write3BDPreExtruded({2, 3, 4}, {0, 0, 1});
    // With false the given vector is ignored and the world X axis is written; with true the vector
    // itself is used.
    s.WriteXDirection(false, {5, 5, 5});
    s.WriteXDirection(true, {0, 1, 0});
    // An angle of zero gives world +X even for the downward extrusion, unlike the points above,
    // whose X is mirrored.
    s.WriteXDirection(0.0, down);
    s.WriteXDirection(M_PI / 2, {0, 0, 1});
    const auto b = Content(s);
    auto c = MakeBitCursor(b);
    TFPoint p;
    const TFPoint expected[] = {{-2, 3, -4}, {2, 3, 4}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}};
    for (const auto& e : expected) {
        DwgRead3BD(c, p);
        // A tolerance is needed because the cosine of the floating-point M_PI / 2 is not exactly
        // zero.
        EXPECT_NEAR(p.X, e.X, 1e-12);
        EXPECT_NEAR(p.Y, e.Y, 1e-12);
        EXPECT_NEAR(p.Z, e.Z, 1e-12);
    }
}
