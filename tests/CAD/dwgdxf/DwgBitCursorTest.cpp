#include "CAD/dwgdxf/DwgBitCursor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgBits.h"

using namespace ravlin;

namespace {

// Bits given as a string of '0' and '1' (spaces ignored), packed from the top of each byte.
std::vector<uint8_t> Bits(const char* s) {
    std::vector<uint8_t> out;
    int n = 0;
    for (; *s; ++s) {
        if (*s == ' ') continue;
        if (n % 8 == 0) out.push_back(0);
        if (*s == '1') out.back() |= 0x80 >> (n % 8);
        ++n;
    }
    return out;
}

}  // namespace

TEST(DwgBitCursor, BitCodedShortsLongsAndDoubles) {
    auto d = Bits("00 11111111 11111111  11  10  01 00000101");
    auto c = MakeBitCursor(d);
    EXPECT_EQ(DwgReadBS(c), -1);
    EXPECT_EQ(DwgReadBS(c), 256);
    EXPECT_EQ(DwgReadBS(c), 0);
    EXPECT_EQ(DwgReadBS(c), 5);
    EXPECT_EQ(c.Pos, 2u + 16 + 2 + 2 + 10);

    d = Bits("11 11 10 01");
    c = MakeBitCursor(d);
    EXPECT_EQ(DwgReadBL(c), 0);
    EXPECT_EQ(DwgReadBD(c), 0.0);
    EXPECT_EQ(DwgReadBD(c), 0.0);
    EXPECT_EQ(DwgReadBD(c), 1.0);
}

TEST(DwgBitCursor, RawDoublesAreSanitised) {
    struct Case {
        double stored, read;
    } cases[] = {{std::nan(""), 0}, {INFINITY, 0},  {-INFINITY, 0}, {1e102, 0},
                 {-1e102, 0},       {1e101, 1e101}, {-2.5, -2.5}};
    for (const auto& k : cases) {
        for (unsigned start = 0; start < 8; ++start) {
            std::vector<uint8_t> d(9);
            uint64_t bits = std::bit_cast<uint64_t>(k.stored);
            for (int i = 0; i < 8; ++i) {  // little-endian bytes, shifted right by start bits
                uint8_t b = static_cast<uint8_t>(bits >> (8 * i));
                d[i] |= b >> start;
                if (start) d[i + 1] |= static_cast<uint8_t>(b << (8 - start));
            }
            auto c = MakeBitCursor(d);
            c.Pos = start;
            EXPECT_EQ(DwgReadRD(c), k.read) << k.stored << " at bit " << start;
        }
    }
}

TEST(DwgBitCursor, DoubleWithDefault) {
    // BB 2: bytes 4..5 then 0..3 replaced; bytes 6 and 7 of the default 1.0 (0x3FF0...) stay.
    auto d = Bits("10 00110100 00010010 01111000 01010110 00110100 00010010");
    auto c = MakeBitCursor(d);
    EXPECT_EQ(std::bit_cast<uint64_t>(DwgReadDD(c, 1.0)), 0x3FF0123412345678ull);
    d = Bits("00");
    c = MakeBitCursor(d);
    EXPECT_EQ(DwgReadDD(c, 2.5), 2.5);
}

// Bit-coded shorts, longs and doubles of each code, at every bit of a byte and at every distance
// from the end up to past where they are read from one window: each reads what was written and
// ends where it ends, in a buffer no longer than its bits (the sanitizers see a read past it),
// and raises when its last bit is cut off.
TEST(DwgBitCursor, BitCodedValuesReadTheSameWhereverTheyStandAndEnd) {
    struct Case {
        const char* Name;
        std::function<void(TkwDWGBits&)> Write;
        std::function<double(TkwBitCursor&)> Read;
        double Expected;
    };
    const auto bs = [](int32_t v) -> Case {
        return {"BS", [v](TkwDWGBits& b) { b.WriteBS(v); },
                [](TkwBitCursor& c) { return double(DwgReadBS(c)); }, double(v)};
    };
    const auto bl = [](int32_t v) -> Case {
        return {"BL", [v](TkwDWGBits& b) { b.WriteBL(v); },
                [](TkwBitCursor& c) { return double(DwgReadBL(c)); }, double(v)};
    };
    const auto bd = [](double v, double read) -> Case {
        return {"BD", [v](TkwDWGBits& b) { b.WriteBD(v); },
                [](TkwBitCursor& c) { return DwgReadBD(c); }, read};
    };
    // The code no writer uses: a long or a double of 0.
    const auto code3 = [](const char* name, std::function<double(TkwBitCursor&)> read) -> Case {
        return {name,
                [](TkwDWGBits& b) {
                    b.WriteBit(true);
                    b.WriteBit(true);
                },
                std::move(read), 0.0};
    };
    const Case cases[] = {
        bs(0),
        bs(5),
        bs(255),
        bs(256),
        bs(1000),
        bs(-1),
        bs(-32768),
        bl(0),
        bl(7),
        bl(255),
        bl(256),
        bl(-1),
        bl(0x12345678),
        code3("BL", [](TkwBitCursor& c) { return double(DwgReadBL(c)); }),
        bd(0.0, 0.0),
        bd(1.0, 1.0),
        bd(2.5, 2.5),
        bd(-1e-300, -1e-300),
        bd(1e101, 1e101),
        bd(1e200, 0.0),
        bd(std::numeric_limits<double>::quiet_NaN(), 0.0),
        code3("BD", [](TkwBitCursor& c) { return DwgReadBD(c); }),
    };
    for (const Case& k : cases)
        for (unsigned lead = 0; lead < 8; ++lead)
            for (unsigned tail = 0; tail <= 72; ++tail) {
                SCOPED_TRACE(std::string(k.Name) + " " + std::to_string(k.Expected) + " at bit " +
                             std::to_string(lead) + ", " + std::to_string(tail) + " bits behind");
                TkwDWGBits b;
                for (unsigned i = 0; i < lead; ++i) b.WriteBit(i % 2 == 0);
                k.Write(b);
                const uint64_t valueEnd = uint64_t(b.Position());
                for (unsigned i = 0; i < tail; ++i) b.WriteBit(true);
                const std::vector<uint8_t> bytes(b.Bytes().begin(), b.Bytes().end());
                TkwBitCursor c = MakeBitCursor(bytes);
                c.Pos = lead;
                c.End = valueEnd + tail;
                EXPECT_EQ(k.Read(c), k.Expected);
                EXPECT_EQ(c.Pos, valueEnd);
                if (tail == 0) {
                    TkwBitCursor cut = MakeBitCursor(bytes);
                    cut.Pos = lead;
                    cut.End = valueEnd - 1;
                    EXPECT_THROW(k.Read(cut), EdwgError);
                }
            }
}

TEST(DwgBitCursor, ObjectTypeLineWeightAndModularValues) {
    auto d = Bits("01 00010000");
    auto c = MakeBitCursor(d);
    EXPECT_EQ(DwgReadBOT(c), 512);

    EXPECT_EQ(DwgLineWeightFromIndex(7), 0.25);
    EXPECT_EQ(DwgLineWeightFromIndex(29), -1);
    EXPECT_EQ(DwgLineWeightFromIndex(30), -2);
    EXPECT_EQ(DwgLineWeightFromIndex(31), -3);
    EXPECT_EQ(DwgLineWeightFromIndex(40), -1);

    const uint8_t mc1[] = {0x41}, mc2[] = {0x81, 0x01}, ms[] = {0x01, 0x80, 0x02, 0x00};
    const uint8_t* p = mc1;
    EXPECT_EQ(DwgReadMCBytes(p, mc1 + 1), -1);
    p = mc2;
    EXPECT_EQ(DwgReadMCBytes(p, mc2 + 2), 129);
    EXPECT_EQ(p, mc2 + 2);
    p = ms;
    EXPECT_EQ(DwgReadMSBytes(p, ms + 4), 1u + (2u << 15));
    // A value whose continuation bit runs into the end.
    p = mc2;
    EXPECT_THROW(DwgReadMCBytes(p, mc2 + 1), EdwgError);
    p = mc2;
    EXPECT_THROW(DwgReadUMCBytes(p, mc2 + 1), EdwgError);
    p = ms;
    EXPECT_THROW(DwgReadMSBytes(p, ms + 3), EdwgError);
}

// The byte-aligned readers take one- and two-byte values inline and longer ones in a loop:
// each length, at the very end of its bytes and with more behind it, reads back as written,
// and one byte short raises.
TEST(DwgBitCursor, ModularBytesOfEveryLengthReadBack) {
    struct Case {
        const char* Kind;
        int64_t Value;
        std::vector<uint8_t> Bytes;
    };
    std::vector<Case> cases;
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const int32_t mcValues[] = {0,    1,     -1,   63,    -63,     64,       -64,  127,  -128,
                                8191, -8191, 8192, -8192, 1000000, -1000000, kMax, -kMax};
    for (int32_t v : mcValues) {
        TkwDWGBits s;
        s.WriteMC(v);
        cases.push_back({"MC", v, {s.Bytes().begin(), s.Bytes().end()}});
    }
    const uint64_t umcValues[] = {0, 1, 127, 128, 16383, 16384, 1u << 21, 0x7FFFFFFFFFFFull};
    for (uint64_t v : umcValues) {
        TkwDWGBits s;
        s.WriteMCHandle(v);
        cases.push_back({"UMC", int64_t(v), {s.Bytes().begin(), s.Bytes().end()}});
    }
    const uint32_t msValues[] = {0, 1, 0x7FFF, 0x8000, 0x3FFFFFFF, 0xFFFFFFFF};
    for (uint32_t v : msValues) {
        TkwDWGBits s;
        s.WriteMS(v);
        cases.push_back({"MS", int64_t(v), {s.Bytes().begin(), s.Bytes().end()}});
    }
    // Longer forms than needed: a continued byte of nothing before the last.
    cases.push_back({"MC", 1, {0x81, 0x80, 0x00}});
    cases.push_back({"MC", -1, {0x81, 0x80, 0x40}});
    cases.push_back({"MC", 0, {0x80, 0x40}});
    cases.push_back({"UMC", 5, {0x85, 0x80, 0x00}});
    cases.push_back({"MS", 7, {0x07, 0x80, 0x00, 0x00}});

    const auto read = [](const Case& k, const uint8_t*& p, const uint8_t* end) -> int64_t {
        if (k.Kind[0] == 'U') return int64_t(DwgReadUMCBytes(p, end));
        return k.Kind[1] == 'C' ? DwgReadMCBytes(p, end) : int64_t(DwgReadMSBytes(p, end));
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.Kind) + " " + std::to_string(k.Value));
        std::vector<uint8_t> bytes = k.Bytes;
        const size_t n = bytes.size();
        const uint8_t* p = bytes.data();
        EXPECT_EQ(read(k, p, bytes.data() + n), k.Value);
        EXPECT_EQ(p, bytes.data() + n);
        // Bytes behind the value are not read, whatever they say.
        for (uint8_t behind : {uint8_t(0x00), uint8_t(0xFF)}) {
            bytes = k.Bytes;
            bytes.push_back(behind);
            bytes.push_back(behind);
            p = bytes.data();
            EXPECT_EQ(read(k, p, bytes.data() + bytes.size()), k.Value);
            EXPECT_EQ(p, bytes.data() + n);
        }
        bytes = k.Bytes;
        p = bytes.data();
        EXPECT_THROW(read(k, p, bytes.data() + n - 1), EdwgError);
    }
}

TEST(DwgBitCursor, SkipFields) {
    // RS, BS with BB 1, RC: 16 + 2 + 8 + 8 bits.
    auto d = Bits("00000000 00000000 01 00000001 00000000 1");
    auto c = MakeBitCursor(d);
    const uint8_t kinds[] = {dfkRS, dfkBS, dfkRC};
    DwgSkipFields(c, kinds);
    EXPECT_EQ(c.Pos, 34u);
    EXPECT_EQ(DwgReadB(c), 1);
}

TEST(DwgBitCursor, EveryReadStopsAtTheEnd) {
    // Each reader at a position where its value would cross the end raises and leaves the
    // buffer alone; the buffer has no spare bytes behind it.
    std::vector<uint8_t> d = {0x00, 0x00, 0x00};
    using Reader = void (*)(TkwBitCursor&);
    const Reader readers[] = {
        [](TkwBitCursor& c) { DwgReadRD(c); },
        [](TkwBitCursor& c) { DwgReadRL(c); },
        [](TkwBitCursor& c) { DwgReadBS(c); },  // BB 0 then an RS that does not fit
        [](TkwBitCursor& c) { DwgReadBD(c); },
        [](TkwBitCursor& c) { DwgReadHandleBytes(c, 4); },
        [](TkwBitCursor& c) {
            uint8_t b[4];
            DwgReadRaw(c, b, 4);
        },
        [](TkwBitCursor& c) {
            TFPoint p;
            DwgRead3BD(c, p);
        },
    };
    for (const Reader read : readers) {
        for (unsigned start = 0; start < 8; ++start) {
            auto c = MakeBitCursor(d);
            c.Pos = start + 8;
            EXPECT_THROW(read(c), EdwgError) << start;
        }
    }
    // A limited cursor ends inside its buffer.
    auto c = BitCursorLimited(MakeBitCursor(d), 9);
    EXPECT_EQ(DwgReadRC(c), 0);
    EXPECT_EQ(DwgReadB(c), 0);
    EXPECT_THROW(DwgReadB(c), EdwgError);
    EXPECT_THROW(BitCursorAdvance(c, 1), EdwgError);
    EXPECT_THROW(BitCursorBack(c, 10), EdwgError);
    TkwBitCursor other;
    EXPECT_THROW(BitCursorOffset(c, 16, other), EdwgError);
    BitCursorOffset(c, -9, other);
    EXPECT_EQ(other.Pos, 0u);
    EXPECT_TRUE(BitCursorLess(other, c));
    EXPECT_TRUE(BitCursorHasRoom(other, c, 8));
    EXPECT_FALSE(BitCursorHasRoom(other, c, 9));
    // An empty cursor reads nothing.
    TkwBitCursor empty;
    EXPECT_THROW(DwgReadB(empty), EdwgError);
    EXPECT_THROW(DwgReadRD(empty), EdwgError);
}

namespace {

// Bytes of SRC written from bit START on, in a buffer that ends with the last byte they touch.
std::vector<uint8_t> ShiftedBytes(const std::vector<uint8_t>& src, unsigned start) {
    std::vector<uint8_t> d((start + 8 * src.size() + 7) / 8, 0);
    for (size_t i = 0; i < src.size() * 8; ++i)
        if (src[i / 8] & (0x80 >> (i % 8))) d[(start + i) / 8] |= 0x80 >> ((start + i) % 8);
    return d;
}

}  // namespace

TEST(DwgBitCursor, RawBytesAtAnyBit) {
    // Runs shorter and longer than a word and a round of sixteen or thirty-two bytes (whose last
    // word or round overlaps the one before), at every bit offset, each ending at the last byte
    // of its buffer (the sanitizer build sees any read behind it).
    for (size_t n :
         {0, 1, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 47, 48, 63, 64, 65, 95, 96, 97, 255}) {
        std::vector<uint8_t> src(n);
        for (size_t i = 0; i < n; ++i) src[i] = static_cast<uint8_t>(i * 37 + 11 + n);
        for (unsigned start = 0; start < 8; ++start) {
            const std::vector<uint8_t> d = ShiftedBytes(src, start);
            auto c = MakeBitCursor(d);
            c.Pos = start;
            c.End = start + 8 * n;
            std::vector<uint8_t> got(n + 1, 0xEE);
            DwgReadRaw(c, got.data(), n);
            EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + std::ptrdiff_t(n)), src)
                << n << " bytes at bit " << start;
            EXPECT_EQ(got[n], 0xEE) << "written past the run";
            EXPECT_EQ(c.Pos, start + 8 * n);
            // One byte more than is left raises and reads nothing.
            c.Pos = start;
            EXPECT_THROW(DwgReadRaw(c, got.data(), n + 1), EdwgError);
            EXPECT_EQ(c.Pos, start);
        }
    }
}

TEST(DwgBitCursor, Utf16TextsAtAnyBit) {
    struct Case {
        std::u16string units;
        std::string text;
    } cases[] = {
        {u"", ""},
        {u"A", "A"},
        {u"Layer-0", "Layer-0"},
        {std::u16string(u"AB\0", 3), "AB"},                           // a last NUL is left out
        {std::u16string(u"A\0B", 3), std::string("A\0B", 3)},         // one inside stays
        {u"caf\u00E9", "caf\xC3\xA9"},                                // non-ASCII last
        {u"\u00E9t\u00E9 30\u00B0", "\xC3\xA9t\xC3\xA9 30\xC2\xB0"},  // and first
        {std::u16string(u"\u20AC\0", 2), "\xE2\x82\xAC"},
        {u"x\U0001F600y", "x\xF0\x9F\x98\x80y"},  // a surrogate pair
        {u"\u0100", "\xC4\x80"},                  // high byte set, low byte ASCII
        // ASCII runs four units a step, broken off anywhere in a step.
        {u"ABCDEFGHIJKLM", "ABCDEFGHIJKLM"},
        {std::u16string(u"ABCDEFG\0", 8), "ABCDEFG"},
        {u"ABCD\u00E9FGHI",
         "ABCD\xC3\xA9"
         "FGHI"},
        {u"ABCDEF\u0080H", "ABCDEF\xC2\x80H"},
        {u"ABCDEFG\u0141", "ABCDEFG\xC5\x81"},
        {u"ABCDE\u0100FGHIJKL",
         "ABCDE\xC4\x80"
         "FGHIJKL"},
        // Eight units a step, broken off in the first, second and third step, by a high byte
        // or a low byte from 0x80, and ended by a NUL.
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {u"ABC\u00FFEFGHIJKLMNOPQ",
         "ABC\xC3\xBF"
         "EFGHIJKLMNOPQ"},
        {u"ABCDEFG\u0441IJKLMNOPQ",
         "ABCDEFG\xD1\x81"
         "IJKLMNOPQ"},
        {u"ABCDEFGHIJKLMN\u00E9PQ",
         "ABCDEFGHIJKLMN\xC3\xA9"
         "PQ"},
        {u"ABCDEFGHIJKLMNOPQRSTUVW\u2019", "ABCDEFGHIJKLMNOPQRSTUVW\xE2\x80\x99"},
        {std::u16string(u"ABCDEFGHIJKLMNO\0", 16), "ABCDEFGHIJKLMNO"},
        // Short texts are read apart from long ones: both sides of the change, ASCII, with a
        // last NUL, and wide at the end.
        {std::u16string(127, u'a') + u'\0', std::string(127, 'a')},
        {std::u16string(128, u'b'), std::string(128, 'b')},
        {std::u16string(128, u'c') + u'\0', std::string(128, 'c')},
        {std::u16string(129, u'd'), std::string(129, 'd')},
        {std::u16string(127, u'e') + u'\u00E9', std::string(127, 'e') + "\xC3\xA9"},
        {std::u16string(300, u'f') + u'\u2019', std::string(300, 'f') + "\xE2\x80\x99"},
        {u'\u00E9' + std::u16string(200, u'g'), "\xC3\xA9" + std::string(200, 'g')},
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> le;
        for (char16_t u : k.units) {
            le.push_back(static_cast<uint8_t>(u & 0xFF));
            le.push_back(static_cast<uint8_t>(u >> 8));
        }
        for (unsigned start = 0; start < 8; ++start) {
            const std::vector<uint8_t> d = ShiftedBytes(le, start);
            auto c = MakeBitCursor(d);
            c.Pos = start;
            c.End = start + 8 * le.size();
            // Into a string of its own room, into one with room to spare, as a reused buffer
            // has, and into one that held a longer text, none of which may be left behind.
            std::string into[] = {"old", "old", std::string(400, 'z')};
            into[1].reserve(1000);
            for (std::string& s : into) {
                c.Pos = start;
                DwgReadUtf16(c, k.units.size(), s);
                EXPECT_EQ(s, k.text) << k.text << " at bit " << start;
                EXPECT_EQ(c.Pos, c.End);
            }
            c.Pos = start;
            std::string s = "old";
            EXPECT_THROW(DwgReadUtf16(c, k.units.size() + 1, s), EdwgError);
            EXPECT_EQ(c.Pos, start);
        }
    }
}

// The leading ASCII units narrowed, into a buffer of their own and in place: every length to
// past three of the eight-unit steps, with no wide unit or one at each place, by a high byte or
// by a low byte from 0x80. The last step of a text that does not end on a step overlaps units
// already narrowed, which in place it must not have overwritten: letters with NULs between
// narrow to bytes that read as ASCII units again.
TEST(DwgBitCursor, AsciiNarrowedUpToTheFirstWideUnit) {
    const auto letters = [](size_t i) { return char16_t('A' + i % 26); };
    const auto withNuls = [](size_t i) { return i % 2 ? u'\0' : char16_t('a' + i / 2 % 26); };
    for (const auto& filler : {std::function<char16_t(size_t)>(letters), {withNuls}})
        for (size_t n = 0; n <= 27; ++n)
            for (size_t wide = 0; wide <= n; ++wide)
                for (const char16_t unit : {u'\u0141', u'\u0080'}) {
                    std::vector<uint8_t> le;
                    std::string want;
                    for (size_t i = 0; i < n; ++i) {
                        const char16_t u = i == wide ? unit : filler(i);
                        le.push_back(uint8_t(u & 0xFF));
                        le.push_back(uint8_t(u >> 8));
                        if (i < wide) want += char(u);
                    }
                    SCOPED_TRACE(testing::Message() << n << " units, wide at " << wide);
                    std::string apart(n, '\xEE');
                    const size_t got = DwgNarrowAscii(le.data(), n, apart.data());
                    EXPECT_EQ(apart.substr(0, got), want);
                    const size_t inPlace =
                        DwgNarrowAscii(le.data(), n, reinterpret_cast<char*>(le.data()));
                    EXPECT_EQ(std::string(le.begin(), le.begin() + std::ptrdiff_t(inPlace)), want);
                }
}

TEST(DwgBitCursor, ThicknessAndExtrusionByVersion) {
    auto d = Bits("1 1 10 10 10");
    auto c = MakeBitCursor(d);
    EXPECT_EQ(DwgReadBT(c, acR2000), 0.0);
    TFPoint p;
    DwgReadBE(c, acR2018, p);
    EXPECT_EQ(p, (TFPoint{0, 0, 1}));
    DwgReadBE(c, acR14, p);  // R14: a plain 3BD
    EXPECT_EQ(c.Pos, 2u + 6);
    d = Bits("01 0 10 10 01");
    c = MakeBitCursor(d);
    EXPECT_EQ(DwgReadBT(c, acR13), 1.0);
    DwgReadBE(c, acR2000, p);  // bit 0: a 3BD follows
    EXPECT_EQ(p, (TFPoint{0, 0, 1.0}));
    EXPECT_EQ(c.Pos, 2u + 1 + 6);
}

TEST(DwgBitCursor, ColourValues) {
    struct Case {
        uint32_t value;
        TkwActiveColor active;
        uint32_t color;
    } cases[] = {
        {0xC2FF0000, acRGBColor, 0x0000FF}, {0xC2123456, acRGBColor, 0x563412},
        {0xC1000000, acIndexColor, 0},      {0xC0000000, acIndexColor, 256},
        {0xC3000005, acIndexColor, 5},      {0x12345678, acIndexColor, 256},
    };
    for (const auto& k : cases) {
        TkwColorCAD color;
        ColorFromCMCValue(k.value, color);
        EXPECT_EQ(color.Active, k.active) << std::hex << k.value;
        EXPECT_EQ(color.Color, k.color) << std::hex << k.value;
    }
}

TEST(DwgBitCursor, WideTexts) {
    // BS 3, then 'h', 'i', NUL as UTF-16LE.
    auto d = Bits("01 00000011 01101000 00000000 01101001 00000000 00000000 00000000 10");
    auto c = MakeBitCursor(d);
    std::string s;
    DwgReadTU(c, s);
    EXPECT_EQ(s, "hi");
    DwgReadTU(c, s);  // count 0: the BS alone
    EXPECT_EQ(s, "");
    EXPECT_EQ(c.Pos, 10u + 48 + 2);

    // A count beyond the data raises; the bounded form leaves the text empty instead.
    d = Bits("01 11111111 01101000 00000000");
    c = MakeBitCursor(d);
    EXPECT_THROW(DwgReadTU(c, s), EdwgError);
    c = MakeBitCursor(d);
    auto end = c;
    end.Pos = c.End;
    DwgReadTUBounded(c, end, 0, s);
    EXPECT_EQ(s, "");
    c = MakeBitCursor(d);
    DwgReadTUBounded(c, end, 100, s);  // not enough room even for the count
    EXPECT_EQ(c.Pos, 0u);
}

// Reads near the end take their window from the bytes before the end, the cursor's own and
// those before it: in buffers shorter and longer than a window (no byte behind them), at every
// position and end, widths of bits around a byte's and a handle read what a reader bit by bit
// reads, and a read that does not fit raises.
TEST(DwgBitCursor, ReadsNearTheEndTakeOnlyTheirOwnBits) {
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return uint8_t(seed >> 23);
    };
    for (size_t size : {1, 2, 5, 7, 8, 9, 12, 17}) {
        std::vector<uint8_t> d(size);
        for (uint8_t& b : d) b = next();
        // A handle's head of a count that fits the buffer now and then.
        if (size > 3) d[size - 3] = uint8_t(0x40 | (size % 3));
        const auto bit = [&d](uint64_t i) { return (d[i / 8] >> (7 - i % 8)) & 1; };
        const auto bitsAt = [&bit](uint64_t pos, unsigned n) {
            uint64_t v = 0;
            for (unsigned i = 0; i < n; ++i) v = (v << 1) | bit(pos + i);
            return v;
        };
        for (uint64_t end = 0; end <= 8 * size; ++end)
            for (uint64_t pos = 0; pos <= end; ++pos) {
                SCOPED_TRACE(std::to_string(size) + " bytes, bits " + std::to_string(pos) + " to " +
                             std::to_string(end));
                for (unsigned n : {1, 2, 7, 8, 9, 31, 57}) {
                    TkwBitCursor c = MakeBitCursor(d);
                    c.Pos = pos;
                    c.End = end;
                    if (n > end - pos) {
                        EXPECT_THROW(DwgReadBits(c, n), EdwgError);
                        continue;
                    }
                    EXPECT_EQ(DwgReadBits(c, n), bitsAt(pos, n)) << n << " bits";
                }
                TkwBitCursor c = MakeBitCursor(d);
                c.Pos = pos;
                c.End = end;
                uint8_t code = 0;
                const uint64_t count = end - pos >= 8 ? bitsAt(pos + 4, 4) : 0;
                if (end - pos < 8 || 8 + 8 * count > end - pos) {
                    EXPECT_THROW(DwgReadH(c, code), EdwgError);
                    continue;
                }
                EXPECT_EQ(DwgReadH(c, code), count ? bitsAt(pos + 8, unsigned(8 * count)) : 0);
                EXPECT_EQ(code, bitsAt(pos, 4));
                EXPECT_EQ(c.Pos, pos + 8 + 8 * count);
            }
    }
}

TEST(DwgBitCursor, HandlesAtAnyBit) {
    // A head byte (code 5, count N) and N bytes, at every bit offset, with no room behind them
    // and with a word of room (the handle read from one window or byte by byte); counts above
    // eight keep the low 64 bits. Cut one bit short, the read raises.
    for (unsigned n = 0; n < 16; ++n) {
        std::vector<uint8_t> src = {static_cast<uint8_t>(0x50 | n)};
        uint64_t want = 0;
        for (unsigned i = 0; i < n; ++i) {
            src.push_back(static_cast<uint8_t>(0x81 + 29 * i));
            want = (want << 8) | src.back();
        }
        for (unsigned start = 0; start < 8; ++start)
            for (size_t room : {0, 8, 9}) {
                std::vector<uint8_t> d = ShiftedBytes(src, start);
                d.resize(d.size() + room, 0xA5);
                auto c = MakeBitCursor(d);
                c.Pos = start;
                c.End = start + 8 * src.size() + 8 * room;
                uint8_t code = 0;
                EXPECT_EQ(DwgReadH(c, code), want) << n << " bytes at bit " << start;
                EXPECT_EQ(code, 5);
                EXPECT_EQ(c.Pos, start + 8 * src.size());
                c.Pos = start;
                c.End = start + 8 * src.size() - 1;
                EXPECT_THROW(DwgReadH(c, code), EdwgError) << n << " bytes at bit " << start;
            }
    }
}
