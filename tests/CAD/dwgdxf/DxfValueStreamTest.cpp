// The pair streams of text and binary DXF.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CAD/base/Enums.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "platform/core/Streams.h"

using namespace ravlin;

namespace {

std::span<const uint8_t> StreamBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

struct Pair {
    int32_t Code;
    std::string Value;
};

// Every pair up to the end of the data (the closing SEQEND excluded).
std::vector<Pair> ReadAll(TdxfReader& r) {
    std::vector<Pair> pairs;
    for (;;) {
        r.Next();
        if (r.Code() == 0 && r.Value() == "SEQEND" && r.AtEnd()) break;
        pairs.push_back({r.Code(), std::string(r.Value())});
    }
    return pairs;
}

// ---- text: numbers ----

struct RealCase {
    const char* Text;
    double Expected;
};

// Digits are taken eight at a time: the last rows put a byte just outside the digits at places
// within such a run.
TEST(DxfTextReader, RealValuesFollowTheLooseRules) {
    const RealCase cases[] = {
        {"1.5E+003", 1500},
        {"-1.#IND", -1},
        {"1.#INF", 1},
        {"2,5", 2.5},
        {"1.5x", 0},
        {"  7.25  ", 7.25},
        {"+3", 3},
        {"-0.5e-2", -0.005},
        {"0.1", 0.1},
        {"123.456", 123.456},
        {"1e", 1},
        {"abc", 0},
        {"12.5E2z", 0},
        {".5", 0.5},
        {"1. 5", 1.5},
        {"1.  ", 1},
        {"1.e2", 100},
        {"-.5", -0.5},
        {"7 ", 7},
        {"2.5e+", 2.5},
        {"-", 0},
        {".", 0},
        {"", 0},
        {"1e5x", 0},
        {"1234567:", 0},
        {"123456/8", 0},
        {"1234567\xC0", 0},
        {"12345678.87654321", 12345678.87654321},
        {"1234567812345678.5 ", 1234567812345678.5},
    };
    for (const RealCase& c : cases) {
        const std::string file =
            std::string(" 10\r\n") + c.Text + "\r\n 20\r\n4.0\r\n  0\r\nEOF\r\n";
        TdxfReader r(StreamBytes(file));
        r.Next();
        EXPECT_EQ(r.Code(), 10) << c.Text;
        EXPECT_DOUBLE_EQ(r.FloatValue(), c.Expected) << c.Text;
        // A malformed value loses its own line only.
        r.Next();
        EXPECT_EQ(r.Code(), 20) << c.Text;
        EXPECT_EQ(r.FloatValue(), 4.0) << c.Text;
    }
}

TEST(DxfTextReader, PlainDecimalsReadBackExactly) {
    const std::string file = "10\n0.30000000000000004\n20\n-2.2250738585072014e-308\n0\nEOF\n";
    TdxfReader r(StreamBytes(file));
    r.Next();
    EXPECT_EQ(r.FloatValue(), 0.30000000000000004);
    r.Next();
    EXPECT_EQ(r.FloatValue(), -2.2250738585072014e-308);
}

// Short decimals take a quicker way than long ones; both must give the correctly rounded double,
// to the last bit, as the library's conversion does.
TEST(DxfTextReader, DecimalsOfEveryLengthRoundAsTheLibrary) {
    uint64_t seed = 7;
    auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed;
    };
    std::string file;
    std::vector<std::string> texts;
    for (int32_t i = 0; i < 4000; ++i) {
        const int32_t digits = 1 + int32_t(next() % 22);
        std::string t = next() % 4 == 0 ? "-" : "";
        std::string run;
        for (int32_t d = 0; d < digits; ++d) run += char('0' + next() % 10);
        const size_t point = size_t(next() % (size_t(digits) + 1));
        t += run.substr(0, point) + "." + run.substr(point);
        if (next() % 3 == 0) t += "e" + std::to_string(int32_t(next() % 61) - 30);
        texts.push_back(t);
        file += "10\n" + t + "\n";
    }
    for (const char* t :
         {"0.0", "-0.0", "1e22", "9e22", "1e23", "999999999999999e-22", "1.e5", "0.000000000000001",
          "123456789012345.6", "4503599627370497.0", "9007199254740992", "9007199254740993",
          "9007199254740995.0", "9999999999999999999", "18446744073709551617",
          "00000000000000000000000000.5", "123.45678901234567e-5"}) {
        texts.push_back(t);
        file += std::string("10\n") + t + "\n";
    }
    file += "0\nEOF\n";
    TdxfReader r(StreamBytes(file));
    for (const std::string& t : texts) {
        r.Next();
        ASSERT_EQ(r.Code(), 10) << t;
        const char* first = t.data() + (t[0] == '-' ? 1 : 0);
        double expected = 0;
        std::from_chars(first, t.data() + t.size(), expected);
        if (t[0] == '-') expected = -expected;
        const double got = r.FloatValue();
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
            << t << " read as " << got << ", not " << expected;
    }
}

// Numbers of every length of digits before and after the point, followed by each kind of line
// end or by a byte that ends the number wrongly, with a pair behind them or near the end of the
// data: the digits are taken a word at a time where a word of data is left, one at a time near
// the end.
TEST(DxfTextReader, NumbersOfEveryLengthEndWhereTheirDigitsEnd) {
    const std::string digits = "31415926535897932";
    for (size_t whole = 0; whole <= 9; ++whole)
        for (size_t fraction = 0; fraction + whole <= digits.size(); ++fraction) {
            std::string text = digits.substr(0, whole);
            if (fraction > 0) text += "." + digits.substr(whole, fraction);
            if (text.empty()) continue;
            double expected = 0;
            std::from_chars(text.data(), text.data() + text.size(), expected);
            for (const std::string after : {"\n", "\r\n", "\r", " \n", "x\n", "/\n", ":\n"})
                for (const char* behind : {"0\n", "20\n4.0\n0\nEOF\n"}) {
                    // A blank stays in the value; a wrong byte makes it 0 and stays too.
                    const bool malformed = after[0] != ' ' && after[0] != '\r' && after[0] != '\n';
                    const std::string kept = after[0] == ' ' || malformed ? after.substr(0, 1) : "";
                    const std::string file = "10\n" + text + after + behind;
                    TdxfReader r(StreamBytes(file));
                    r.Next();
                    const std::string trace =
                        text + " then " + std::to_string(int(after[0])) + " then " + behind;
                    ASSERT_EQ(r.Code(), 10) << trace;
                    EXPECT_EQ(r.FloatValue(), malformed ? 0.0 : expected) << trace;
                    EXPECT_EQ(r.Value(), text + kept) << trace;
                    r.Next();
                    if (behind[0] == '0') {
                        EXPECT_TRUE(r.AtEnd()) << trace;
                        continue;
                    }
                    EXPECT_EQ(r.Code(), 20) << trace;
                    EXPECT_EQ(r.FloatValue(), 4.0) << trace;
                }
        }
}

// String values of every length up to a few words and past the word scan, with each kind of line
// end, at the end of the data, and with bytes next to CR and LF in value (0x0B, 0x0C, 0x0E, and
// those with the top bit set) in every place of the word.
TEST(DxfTextReader, TextValuesEndAtTheirLineEnd) {
    const std::string bytes =
        "\x0B\x0C\x0E\x8A\x8D\x09"
        "abcdefghijklmnopqrstuvwxyz0123456789";
    for (size_t length = 0; length <= 70; ++length)
        for (size_t shift = 0; shift < 8; ++shift) {
            std::string value;
            for (size_t i = 0; i < length; ++i) value += bytes[(i + shift * 3) % bytes.size()];
            for (const char* eol : {"\n", "\r\n", "\r", "\n\n\r\n", ""}) {
                // The code line's blanks put the value at each place of a word.
                const std::string file =
                    std::string(shift, ' ') + "1\n" + value + eol + (*eol ? "  0\nEOF\n" : "");
                TdxfReader r(StreamBytes(file));
                r.Next();
                const std::string trace = std::to_string(length) + " bytes, shift " +
                                          std::to_string(shift) + ", eol " +
                                          std::to_string(std::strlen(eol));
                if (!*eol) {
                    // The data ends in the value: the pair reads as (0, "SEQEND").
                    EXPECT_TRUE(r.AtEnd()) << trace;
                    continue;
                }
                ASSERT_EQ(r.Code(), 1) << trace;
                EXPECT_EQ(r.Value(), value) << trace;
                r.Next();
                EXPECT_EQ(r.Code(), 0) << trace;
                EXPECT_TRUE(r.AtEnd()) << trace;
            }
        }
}

struct IntCase {
    int32_t Code;
    const char* Text;
    int64_t Expected;  // compared with IntValue or HandleValue by the code's kind
};

TEST(DxfTextReader, IntegersAndHandles) {
    const IntCase cases[] = {
        {70, "  42", 42},
        {70, "-7", -7},
        {70, "+5 ", 5},
        {70, "4x", 0},
        {90, "2147483647", 2147483647},
        {5, "1A2b", 0x1A2B},
        {5, "FFFFFFFFFFFFFFFF", -1},
        {5, "12G", 0},
        {330, " 0 ", 0},
    };
    for (const IntCase& c : cases) {
        const std::string file = std::to_string(c.Code) + "\n" + c.Text + "\n0\nEOF\n";
        TdxfReader r(StreamBytes(file));
        r.Next();
        ASSERT_EQ(r.Code(), c.Code) << c.Text;
        if (c.Code == 5 || c.Code == 330)
            EXPECT_EQ(r.HandleValue(), uint64_t(c.Expected)) << c.Text;
        else
            EXPECT_EQ(r.IntValue(), c.Expected) << c.Text;
        r.Next();
        EXPECT_EQ(r.Code(), 0) << c.Text;
        EXPECT_TRUE(r.AtEnd()) << c.Text;
    }
}

TEST(DxfTextReader, NumbersAskedOfOtherKindsConvertTheText) {
    const std::string file = "1\n 12.75 \n2\n  33\n3\n1F\n8\n3.5abc\n0\nEOF\n";
    TdxfReader r(StreamBytes(file));
    r.Next();
    EXPECT_EQ(r.FloatValue(), 12.75);
    r.Next();
    EXPECT_EQ(r.IntValue(), 33);
    r.Next();
    EXPECT_EQ(r.HandleValue(), 0x1Fu);
    r.Next();
    EXPECT_EQ(r.FloatValue(), 3.5);
    EXPECT_EQ(r.IntValue(), 0);
}

TEST(DxfTextReader, NonNumericGroupCodeReadsAsZero) {
    const std::string file = "XY\nSECTION\n8\nLayer\n0\nEOF\n";
    TdxfReader r(StreamBytes(file));
    r.Next();
    EXPECT_EQ(r.Code(), 0);
    EXPECT_EQ(r.Value(), "SECTION");
    r.Next();
    EXPECT_EQ(r.Code(), 8);
}

struct CodeCase {
    const char* Line;
    int32_t Code;
};

// Codes right-aligned to three places take a quicker way than the others; every form must read
// as the rules say: blanks, an optional sign, digits, then the line end or blanks, else 0.
TEST(DxfTextReader, CodeLinesOfEveryFormReadAlike) {
    const CodeCase cases[] = {
        {"  0", 0},  {" 10", 10},  {"330", 330}, {"0", 0},     {"10", 10},   {"1001", 1001},
        {"   5", 5}, {"  -1", -1}, {" +7", 7},   {"-10", -10}, {" 1 ", 1},   {"  x", 0},
        {" x1", 0},  {" x7", 0},   {"1x0", 0},   {"x10", 0},   {" 9x", 0},   {"   ", 0},
        {"", 0},     {" 0 ", 0},   {"007", 7},   {" 1\t", 0},  {"1\x80", 0}, {"99999", 99999},
    };
    for (const CodeCase& c : cases)
        for (const char* eol : {"\n", "\r\n", "\r"}) {
            const std::string file = std::string(c.Line) + eol + "VALUE" + eol + "  8" + eol +
                                     "Layer" + eol + "  0" + eol + "EOF" + eol;
            TdxfReader r(StreamBytes(file));
            r.Next();
            const std::string trace =
                std::string("'") + c.Line + "' eol " + std::to_string(int(eol[0]));
            EXPECT_EQ(r.Code(), c.Code) << trace;
            r.Next();
            EXPECT_EQ(r.Code(), 8) << trace;
            EXPECT_EQ(r.Value(), "Layer") << trace;
        }
}

// ---- text: lines ----

TEST(DxfTextReader, LineEndsOfEveryKindReadAlike) {
    const std::string lines[] = {"0",  "SECTION", "2", "HEADER", "9", "$LTSCALE",
                                 "40", "2.5",     "0", "ENDSEC", "0", "EOF"};
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        std::string file;
        for (const std::string& l : lines) file += l + eol;
        TdxfReader r(StreamBytes(file));
        const auto pairs = ReadAll(r);
        // The last pair of the data comes as (0, "SEQEND"), with AtEnd true.
        ASSERT_EQ(pairs.size(), 5u) << "eol " << int(eol[0]) << int(eol[1]);
        EXPECT_EQ(pairs[1].Value, "HEADER");
        EXPECT_EQ(pairs[2].Value, "$LTSCALE");
        EXPECT_EQ(pairs[3].Code, 40);
        EXPECT_EQ(pairs[4].Value, "ENDSEC");
        EXPECT_EQ(r.Line(), 12);
    }
}

TEST(DxfTextReader, EmptyLinesAndBlanks) {
    // An empty value line is an empty value; empty lines between pairs are passed over and do
    // not count; string values keep their blanks.
    const std::string file = "1\n\n\n\n8\n  Lay 1  \n0\nEOF\n";
    TdxfReader r(StreamBytes(file));
    r.Next();
    EXPECT_EQ(r.Code(), 1);
    EXPECT_EQ(r.Value(), "");
    r.Next();
    EXPECT_EQ(r.Code(), 8);
    EXPECT_EQ(r.StrValue(), "  Lay 1  ");
    EXPECT_EQ(r.Line(), 4);
    r.Next();
    EXPECT_TRUE(r.AtEnd());
}

TEST(DxfTextReader, EndOfDataAndEof) {
    {
        // " EOF" is not the end marker, but the end of the data still ends the read.
        const std::string file = "0\n EOF\n";
        TdxfReader r(StreamBytes(file));
        r.Next();
        EXPECT_EQ(r.Code(), 0);
        EXPECT_EQ(r.Value(), "SEQEND");
        EXPECT_TRUE(r.AtEnd());
    }
    {
        const std::string file = "0\nEOF\n999\nafter\n";
        TdxfReader r(StreamBytes(file));
        r.Next();
        EXPECT_EQ(r.Value(), "EOF");
        EXPECT_TRUE(r.AtEnd());
    }
    {
        // Truncated in the middle of a pair, and again and again at the end.
        const std::string file = "0\nLINE\n10";
        TdxfReader r(StreamBytes(file));
        r.Next();
        EXPECT_FALSE(r.AtEnd());
        r.Next();
        EXPECT_EQ(r.Code(), 10);
        EXPECT_EQ(r.Value(), "");
        EXPECT_TRUE(r.AtEnd());
        for (int i = 0; i < 3; ++i) {
            r.Next();
            EXPECT_EQ(r.Code(), 0);
            EXPECT_EQ(r.Value(), "SEQEND");
        }
    }
    {
        TdxfReader r(std::span<const uint8_t>{});
        r.Next();
        EXPECT_EQ(r.Value(), "SEQEND");
        EXPECT_TRUE(r.AtEnd());
    }
}

TEST(DxfTextReader, StopRequestEndsAfterThePair) {
    const std::string file = "0\nLINE\n8\n0\n0\nCIRCLE\n0\nEOF\n";
    std::atomic<bool> stop{false};
    TdxfReader r(StreamBytes(file));
    r.SetStopRequest(&stop);
    r.Next();
    EXPECT_EQ(r.Value(), "LINE");
    stop = true;
    r.Next();
    EXPECT_EQ(r.Value(), "SEQEND");
    EXPECT_TRUE(r.AtEnd());
}

// ---- text: strings ----

TEST(DxfTextReader, TextDecodingFollowsVersionAndCodePage) {
    const std::string name = "\xC3\xA9t\xC3\xA9";  // UTF-8
    const std::string ansi = "\xE9t\xE9";          // the same in code page 1252
    {
        const std::string file = "2\n" + name + "\n0\nEOF\n";
        TdxfReader r(StreamBytes(file));
        r.SetVersion(acR2007);
        r.Next();
        EXPECT_EQ(r.StrValue(), name);
    }
    {
        const std::string file = "2\n" + ansi + "\n0\nEOF\n";
        TdxfReader r(StreamBytes(file));
        r.SetVersion(acR2000);
        r.SetCodePage(1252);
        r.Next();
        EXPECT_EQ(r.StrValue(), name);
    }
}

TEST(DxfTextReader, UValueDecodesEscapes) {
    const std::string file = "1\nA\\U+00E9B\n0\nEOF\n";
    TdxfReader r(StreamBytes(file));
    r.Next();
    EXPECT_EQ(r.StrValue(), "A\\U+00E9B");
    EXPECT_EQ(r.UValue(),
              "A\xC3\xA9"
              "B");
}

TEST(DxfTextReader, CommentsAndTheCyrillicMarker) {
    const std::string file = "999\nmade by hand\n999\nexported by DozarIrid\n1\n\xC4\xE0\n0\nEOF\n";
    TdxfReader r(StreamBytes(file));
    EXPECT_EQ(r.FileInfo(), "");
    r.Next();
    r.AddComment();
    EXPECT_EQ(r.FileInfo(), "MADE BY HAND");
    EXPECT_EQ(r.CodePage(), 0);
    r.Next();
    r.AddComment();
    EXPECT_EQ(r.CodePage(), 1251);
    EXPECT_EQ(r.FileInfoList().size(), 2u);
    r.Next();
    EXPECT_EQ(r.StrValue(), "\xD0\x94\xD0\xB0");  // "Da" in Cyrillic
}

// ---- binary ----

struct BinWriter {
    int32_t CodeSize;
    std::string Data;

    // One-byte codes write the larger codes behind an escape byte 255.
    void Code(int32_t c) {
        if (CodeSize == 1 && c >= 255) {
            Data += char(255);
            Data += char(c & 0xFF);
            Data += char((c >> 8) & 0xFF);
        } else {
            Data += char(c & 0xFF);
            if (CodeSize == 2) Data += char((c >> 8) & 0xFF);
        }
    }
    void Str(int32_t c, const std::string& s) {
        Code(c);
        Data += s;
        Data += '\0';
    }
    void Real(int32_t c, double d) {
        Code(c);
        Data.append(reinterpret_cast<const char*>(&d), 8);
    }
    void I16(int32_t c, int16_t v) {
        Code(c);
        Data.append(reinterpret_cast<const char*>(&v), 2);
    }
    void I32(int32_t c, int32_t v) {
        Code(c);
        Data.append(reinterpret_cast<const char*>(&v), 4);
    }
    void Byte(int32_t c, uint8_t v) {
        Code(c);
        Data += char(v);
    }
    void Chunk(int32_t c, const std::string& bytes) {
        Code(c);
        Data += char(bytes.size());
        Data += bytes;
    }
    std::string File() const { return std::string(kBinaryDXFSentinel) + Data; }
};

TEST(DxfBinaryReader, ReadsEveryEncodingWithBothCodeWidths) {
    for (int32_t width : {1, 2}) {
        BinWriter w{width, {}};
        w.Str(0, "SECTION");
        w.Str(5, "2F");
        w.Real(10, 1.25);
        w.Real(20, std::numeric_limits<double>::quiet_NaN());
        w.I16(70, -3);
        w.I32(90, -100000);
        w.Byte(290, 200);
        w.Chunk(310, std::string("\x01\xAB\xFF", 3));
        w.I32(1071, 77);
        w.Str(1000, "xdata");
        w.Str(0, "EOF");
        const std::string file = w.File();
        int32_t size = 0;
        ASSERT_TRUE(IsBinaryDXF(StreamBytes(file), size));
        ASSERT_EQ(size, width);
        TdxfBinReader r(StreamBytes(file).subspan(kBinaryDXFSentinel.size()), size);
        r.Next();
        EXPECT_EQ(r.Code(), 0);
        EXPECT_EQ(r.Value(), "SECTION");
        r.Next();
        EXPECT_EQ(r.HandleValue(), 0x2Fu);
        r.Next();
        EXPECT_EQ(r.FloatValue(), 1.25);
        r.Next();
        EXPECT_EQ(r.FloatValue(), 0.0);
        r.Next();
        EXPECT_EQ(r.IntValue(), -3);
        r.Next();
        EXPECT_EQ(r.IntValue(), -100000);
        r.Next();
        EXPECT_EQ(r.Code(), 290);
        EXPECT_EQ(r.IntValue(), 200);
        r.Next();
        EXPECT_EQ(r.Code(), 310);
        EXPECT_EQ(r.Value(), "01ABFF");
        EXPECT_EQ(r.IntValue(), 3);
        r.Next();
        EXPECT_EQ(r.Code(), 1071);
        EXPECT_EQ(r.IntValue(), 77);
        r.Next();
        EXPECT_EQ(r.Code(), 1000);
        EXPECT_EQ(r.StrValue(), "xdata");
        r.Next();
        EXPECT_TRUE(r.AtEnd());
        r.Next();
        EXPECT_EQ(r.Code(), 0);
        EXPECT_EQ(r.Value(), "SEQEND");
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(r.Line(), 0);
    }
}

TEST(DxfBinaryReader, Group999IsIllegal) {
    BinWriter w{2, {}};
    w.Str(0, "SECTION");
    w.Str(999, "comment");
    const std::string file = w.File();
    TdxfBinReader r(StreamBytes(file).subspan(kBinaryDXFSentinel.size()), 2);
    r.Next();
    try {
        r.Next();
        FAIL() << "no error";
    } catch (const platform::EReadError& e) {
        // Behind the code: 22 + 10 + 2 bytes into the file, less 2.
        EXPECT_STREQ(e.what(), "Illegal group code 999 at 00000020");
    }
}

TEST(DxfBinaryReader, EveryTruncatedValueRaisesTheReadError) {
    BinWriter w{2, {}};
    w.Real(10, 1.0);
    w.I16(70, 1);
    w.I32(90, 1);
    w.Byte(290, 1);
    w.Chunk(310, "abcd");
    // Cut the data inside each value (and inside a group code): every cut is an error, never a
    // read past the end.
    const std::string full = w.Data;
    const size_t ends[] = {10, 14, 20, 23, 30};
    size_t begin = 0;
    for (size_t end : ends) {
        for (size_t cut = begin + 1; cut < end; ++cut) {
            std::vector<uint8_t> data(full.begin(), full.begin() + cut);  // exact-size buffer
            TdxfBinReader r(data, 2);
            EXPECT_THROW(
                {
                    for (int i = 0; i < 6; ++i) r.Next();
                },
                platform::EReadError)
                << "cut at " << cut;
        }
        begin = end;
    }
}

TEST(DxfBinaryReader, UnterminatedStringEndsWithTheData) {
    const std::string data = std::string("\x08\x00", 2) + "Lay";
    TdxfBinReader r(StreamBytes(data), 2);
    r.Next();
    EXPECT_EQ(r.Code(), 8);
    EXPECT_EQ(r.Value(), "Lay");
    EXPECT_TRUE(r.AtEnd());
}

TEST(DxfBinaryReader, SentinelTestOnStreams) {
    const std::string binary = std::string(kBinaryDXFSentinel) + std::string("\0\0", 2);
    const std::string oneByte = std::string(kBinaryDXFSentinel) + std::string("\0S", 2);
    const std::string text = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n";
    int32_t size = 0;
    {
        platform::TMemoryStream s;
        s.Write(binary.data(), int64_t(binary.size()));
        s.SetPosition(0);
        EXPECT_TRUE(IsBinaryDXF(s, size));
        EXPECT_EQ(size, 2);
        EXPECT_EQ(s.Position(), 22);
    }
    {
        platform::TMemoryStream s;
        s.Write(oneByte.data(), int64_t(oneByte.size()));
        s.SetPosition(0);
        EXPECT_TRUE(IsBinaryDXF(s, size));
        EXPECT_EQ(size, 1);
    }
    {
        platform::TMemoryStream s;
        s.Write(text.data(), int64_t(text.size()));
        s.SetPosition(3);
        EXPECT_FALSE(IsBinaryDXF(s, size));
        EXPECT_EQ(s.Position(), 3);
        EXPECT_FALSE(IsBinaryDXF(StreamBytes(text), size));
    }
}

}  // namespace
