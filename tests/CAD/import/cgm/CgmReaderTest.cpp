// The two encodings read element by element: headers, partitions, padding, values of each
// precision and strings (binary); tokens, keywords, comments and precision ranges (clear text).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CAD/import/cgm/CgmElements.h"
#include "CAD/import/cgm/CgmReaderBin.h"
#include "CAD/import/cgm/CgmReaderStr.h"
#include "CgmFiles.h"
#include "platform/core/StreamErrors.h"

namespace ravlin {
namespace {

using cgmtest::Bytes;
using cgmtest::Params;
using cgmtest::Writer;

// The reader starts at the first byte with no element open, so a test has to call ReadTagHeader
// before it reads any value. The bytes need not form a whole metafile: most tests hold just the
// elements they exercise.
std::unique_ptr<TkwCGMReaderBin> BinReader(const Bytes& bytes) {
    auto r = std::make_unique<TkwCGMReaderBin>();
    r->InitInternalParams(bytes);
    return r;
}

// The text counterpart of BinReader. One ReadTagHeader call takes in a complete element up to its
// semicolon, and the typed reads then consume its tokens in order.
std::unique_ptr<TkwCGMReaderStr> TextReader(std::string_view text) {
    auto r = std::make_unique<TkwCGMReaderStr>();
    r->InitInternalParams(Bytes(text.begin(), text.end()));
    return r;
}

// Both encodings must resolve to one table index, since the other tests compare ReadTagHeader
// results from either reader with CgmElementByCode.
TEST(CgmElementTable, CodesAndKeywordsFindTheSameElements) {
    EXPECT_EQ(CgmElementByCode(0, 0), kCgmNoOpElement);
    EXPECT_EQ(CgmElementByCode(0, 1), 1);
    EXPECT_EQ(CgmElementByCode(0, 10), kCgmUnknownElement);
    // Class 9, id 1 is the last row, so this ties the count constant to the real end of the table.
    EXPECT_EQ(CgmElementByCode(9, 1), kCgmElementCount);
    // Indices are 1-based. Each row must lead back to itself by code and by keyword; two rows
    // sharing either would fail here, because a lookup can return just one index.
    for (int32_t i = 1; i <= kCgmElementCount; ++i) {
        const TkwCgmElementEntry& e = CgmElement(i);
        EXPECT_EQ(CgmElementByCode(e.Class, e.Id), i) << e.Keyword;
        EXPECT_EQ(CgmElementByKeyword(e.Keyword), i) << e.Keyword;
    }
    EXPECT_EQ(CgmElementByKeyword("line"), CgmElementByCode(4, 1));
    // A keyword has to match as a whole: LINE being a prefix of LINES is not enough.
    EXPECT_EQ(CgmElementByKeyword("LINES"), kCgmUnknownElement);
}

TEST(CgmBinaryReader, OddShortElementIsFollowedByOnePadByte) {
    Writer w;
    w.BeginMetafile("ab").EndMetafile();
    // Two header bytes, then three of data (a length byte and two characters), one pad byte, and
    // the two-byte header of the closing element.
    ASSERT_EQ(w.bytes.size(), 2u + 3 + 1 + 2);
    auto r = BinReader(w.bytes);
    EXPECT_EQ(r->ReadTagHeader(), 1);
    // The end counts the pad byte: 2 + 3 + 1 = 6. Were it 5, the next header would be read from
    // the pad and every later element would be misaligned.
    EXPECT_EQ(r->GetTagEnd(), 6);
    EXPECT_EQ(r->ReadSF(), "ab");
    r->DoNextTag();
    EXPECT_EQ(r->ReadTagHeader(), 2);
}

TEST(CgmBinaryReader, ValuesStraddlingPartitionsReadWhole) {
    // Two points cut after 3 bytes (inside the second coordinate) and after 7 (inside the
    // fourth); an element after them shows the end was found.
    const Params points = Params{}.Point(1000, -2).Point(300, 4);
    // Four 16-bit coordinates make 8 bytes, and each list of sizes adds up to that. With {3, 5}
    // the value -2 (FF FE) has its high byte in the first partition and its low byte in the
    // second, so a reader has to step over the partition header in the middle of a number.
    for (const std::vector<size_t>& sizes :
         {std::vector<size_t>{8}, {3, 5}, {1, 6, 1}, {3, 4, 1}}) {
        Writer w;
        w.Partitioned(4, 1, points, sizes).EndMetafile();
        auto r = BinReader(w.bytes);
        ASSERT_EQ(r->ReadTagHeader(), CgmElementByCode(4, 1));
        EXPECT_EQ(r->Locations().size(), sizes.size());
        const TFPoint a = r->ReadP();
        const TFPoint b = r->ReadP();
        EXPECT_EQ(a.X, 1000);
        EXPECT_EQ(a.Y, -2);
        EXPECT_EQ(b.X, 300);
        EXPECT_EQ(b.Y, 4);
        // Both points together use up the last partition exactly, so the end of the element must
        // be reported now and not after a further read.
        EXPECT_TRUE(r->IsTagEOF());
        r->DoNextTag();
        EXPECT_EQ(r->ReadTagHeader(), 2) << sizes.size() << " partitions";
    }
}

TEST(CgmBinaryReader, LongAndContinuedStringsReadWhole) {
    const std::string long300(300, 'x');
    Writer w;
    // 300 characters do not fit a one-byte length, so the string takes the long form, in which 255
    // announces a 16-bit length word.
    w.Element(1, 2, Params{}.Str(long300));
    // Two chunks: 255 and a length word with the continuation bit, then the second chunk.
    Params chunks;
    // The first length word is 0x8003: the top bit says another chunk follows and the low 15 bits
    // give 3 characters. The second chunk repeats the 255 marker, and its clear top bit ends the
    // string. Taking the flag as part of the length would ask for 32771 characters.
    chunks.U8(255).I16(0x8000 | 3).Raw({'a', 'b', 'c'}).U8(255).I16(2).Raw({'d', 'e'});
    w.Element(1, 2, chunks).EndMetafile();
    auto r = BinReader(w.bytes);
    ASSERT_EQ(r->ReadTagHeader(), CgmElementByCode(1, 2));
    EXPECT_EQ(r->ReadSF(), long300);
    r->DoNextTag();
    ASSERT_EQ(r->ReadTagHeader(), CgmElementByCode(1, 2));
    EXPECT_EQ(r->ReadSF(), "abcde");
    r->DoNextTag();
    EXPECT_EQ(r->ReadTagHeader(), 2);
}

// Each case writes a precision element and then raw value bytes, so the value is decoded by state
// the reader carries from one element to the next. In 16.16 fixed point FF FF 80 00 is a signed
// whole part of -1 plus 32768/65536, giving -0.5; in the 24-bit case 01 00 02 is 65536 + 2.
TEST(CgmBinaryReader, ValuesDecodeByTheirPrecision) {
    struct Case {
        const char* Name;
        uint32_t PrecisionId;  // element of class 1 that sets the precision
        Params Precision;
        Bytes Value;
        std::function<double(TkwCGMReader&)> Read;
        double Expected;
    };
    const auto readI = [](TkwCGMReader& r) { return static_cast<double>(r.ReadI()); };
    const auto readR = [](TkwCGMReader& r) { return r.ReadR(); };
    const Case cases[] = {
        {"8-bit integers are unsigned", 4, Params{}.I16(8), {0xFF}, readI, 255},
        {"16-bit integers are signed", 4, Params{}.I16(16), {0xFF, 0xFE}, readI, -2},
        {"24-bit integers", 4, Params{}.I16(24), {0x01, 0x00, 0x02}, readI, 65538},
        {"32-bit integers", 4, Params{}.I16(32), {0xFF, 0xFF, 0xFF, 0xFD}, readI, -3},
        {"64-bit reals",
         5,
         Params{}.I16(0).I16(12).I16(52),
         {0x3F, 0xF8, 0, 0, 0, 0, 0, 0},
         readR,
         1.5},
        {"32-bit reals", 5, Params{}.I16(0).I16(9).I16(23), {0xC0, 0x20, 0, 0}, readR, -2.5},
        {"16.16 fixed point",
         5,
         Params{}.I16(1).I16(16).I16(16),
         {0xFF, 0xFF, 0x80, 0x00},
         readR,
         -0.5},
        {"32.32 fixed point",
         5,
         Params{}.I16(1).I16(32).I16(32),
         {0, 0, 0, 2, 0x40, 0, 0, 0},
         readR,
         2.25},
    };
    for (const Case& c : cases) {
        Writer w;
        w.Element(1, c.PrecisionId, c.Precision);
        Params value;
        // The bytes go in directly, bypassing the Params helpers, so the test fixes the exact
        // encoding. The element that carries them is just a container: c.Read picks the decoding.
        value.b = c.Value;
        w.Element(1, 1, value);
        auto r = BinReader(w.bytes);
        r->ReadTagHeader();
        // Reading the header does not apply the precision; the matching call has to run while that
        // element is current, before DoNextTag leaves it.
        if (c.PrecisionId == 4)
            r->ReadI_Precision();
        else
            r->ReadR_Precision();
        r->DoNextTag();
        r->ReadTagHeader();
        EXPECT_DOUBLE_EQ(c.Read(*r), c.Expected) << c.Name;
    }
}

TEST(CgmBinaryReader, AValueAfterTheElementEndsTakesNothingOfTheNext) {
    Writer w;
    w.Line({{7, 8}}).EndMetafile();
    auto r = BinReader(w.bytes);
    r->ReadTagHeader();
    r->ReadP();
    EXPECT_TRUE(r->IsTagEOF());
    r->ReadP();  // past the data: stale values, no move
    EXPECT_EQ(r->Position(), r->GetTagEnd());
    r->DoNextTag();
    EXPECT_EQ(r->ReadTagHeader(), 2);
}

TEST(CgmBinaryReader, TruncatedHeaderRaisesTheReadError) {
    // A header word needs two bytes and there is just one.
    auto r = BinReader({0x00});
    EXPECT_THROW(r->ReadTagHeader(), platform::EReadError);
    // A long form whose partition runs past the data: the end lies beyond it.
    auto r2 = BinReader({0x80, 0x3F, 0x00, 0x40, 0x01});
    // The length word is 0x0040, so the end lies at 4 + 64 = 68 while the data holds 5 bytes. The
    // header alone reads without an error, and comparing the end with Size reveals the shortfall.
    EXPECT_NO_THROW(r2->ReadTagHeader());
    EXPECT_GT(r2->GetTagEnd(), r2->Size());
}

// ----- clear text

std::vector<std::string> TokensOf(std::string_view text) {
    auto r = TextReader(text);
    // Splitting happens here, and the keyword stays in the list as its first token.
    r->ReadTagHeader();
    return r->Tokens();
}

TEST(CgmClearTextReader, TokensOfOneElement) {
    using V = std::vector<std::string>;
    // Brackets, commas and blanks all separate tokens, while _ and $ vanish inside one, so 1$0
    // becomes 10. A semicolon within a comment or a quoted string does not end the element.
    const std::pair<const char*, V> cases[] = {
        {"LINE (0,0) (10,5);", {"LINE", "0", "0", "10", "5"}},
        {"LINE ( 1, 2 ) (3,4);", {"LINE", "1", "2", "3", "4"}},
        {"LINE (1,2)(3,4);", {"LINE", "1", "2", "3", "4"}},
        {"LINE 1 %a comment; here% 2;", {"LINE", "1", "2"}},
        {"LI_NE 1$0 2_5;", {"LINE", "10", "25"}},
        {"BEGMF 'ab''cd';", {"BEGMF", "ab", "cd"}},
        {"BEGMF \"A B;C\";", {"BEGMF", "A B;C"}},
        {"  \n\tENDMF  ;", {"ENDMF"}},
    };
    for (const auto& [text, tokens] : cases) EXPECT_EQ(TokensOf(text), tokens) << text;
}

TEST(CgmClearTextReader, KeywordsInAnyCaseAndNumbers) {
    // No DoNextTag is needed between text elements. The integer read of 3x keeps the leading
    // digits and gives 3.
    auto r = TextReader("line 1,2; Line +3 -4.5e1; mfversion 3x;");
    EXPECT_EQ(r->ReadTagHeader(), CgmElementByCode(4, 1));
    EXPECT_EQ(r->ReadI(), 1);
    EXPECT_EQ(r->ReadI(), 2);
    EXPECT_EQ(r->ReadI(), 0);  // past the last token
    EXPECT_EQ(r->ReadTagHeader(), CgmElementByCode(4, 1));
    EXPECT_EQ(r->ReadI(), 3);
    EXPECT_DOUBLE_EQ(r->ReadR(), -45);
    EXPECT_EQ(r->ReadTagHeader(), CgmElementByCode(1, 1));
    EXPECT_EQ(r->ReadI(), 3);
    EXPECT_EQ(r->ReadTagHeader(), kCgmUnknownElement);  // the end: no tokens
}

TEST(CgmClearTextReader, StateElementsByKeyword) {
    struct Case {
        const char* Text;
        std::function<bool(TkwCGMReaderStr&)> Check;
    };
    const auto model = [](TkwCgmColorModel m) {
        return [m](TkwCGMReaderStr& r) { return r.Precision().ColourModel() == m; };
    };
    // Clear text states the largest colour value, and the reader turns it into a bit count: 255
    // gives 8 and 65535 gives 16. A limit of 100 would fit in 7 bits but still yields 8.
    const auto bits = [](int32_t n) {
        return [n](TkwCGMReaderStr& r) { return r.Precision().ColourPrecision() == n; };
    };
    const Case cases[] = {
        {"COLRMODEL RGB;", model(cmlRGB)},
        {"colrmodel cmyk;", model(cmlCMYK)},
        {"COLRMODEL lab;", model(cmlReserved)},
        {"COLRPREC 255;", bits(8)},
        {"COLRPREC 65535;", bits(16)},
        {"COLRPREC 100;", bits(8)},
        {"VDCTYPE real;", [](TkwCGMReaderStr& r) { return r.Precision().VDCType() == vdcReal; }},
        {"INTEGERPREC -128 127;",
         [](TkwCGMReaderStr& r) { return r.Precision().IntegerPrecision() == ipShortInt; }},
        {"CHARSETLIST STD96 'A' std94 \"B\";",
         [](TkwCGMReaderStr& r) {
             const auto& list = r.Precision().CharacterSetList();
             return list.size() == 2 && list[0].CodePage == 28591 && list[1].CodePage == 20127;
         }},
    };
    for (const Case& c : cases) {
        auto r = TextReader(c.Text);
        const int32_t index = r->ReadTagHeader();
        // Class and id are folded into one number, so 119 is class 1, id 19. As with the binary
        // reader, the state changes when the matching Read call runs, not at the header.
        switch (CgmElement(index).Class * 100 + CgmElement(index).Id) {
            case 119:
                r->ReadColorModel();
                break;
            case 107:
                r->ReadCCO_Precision();
                break;
            case 103:
                r->ReadVDC_Type();
                break;
            case 104:
                r->ReadI_Precision();
                break;
            case 114:
                r->ReadCharacterSetList();
                break;
            default:
                FAIL() << c.Text;
        }
        EXPECT_TRUE(c.Check(*r)) << c.Text;
    }
}

TEST(CgmClearTextReader, CapsAndJoinsAsIndicesOrKeywords) {
    // Keywords count from 1 as the binary indices do; writers also give the index itself.
    auto r = TextReader("LINECAP 2 3; EDGECAP butt MATCH; LINEJOIN mitre; LINEJOIN 4; LINECAP x;");
    r->ReadTagHeader();
    // The two cap reads take successive tokens, line cap first, so swapping them would exchange
    // the values.
    EXPECT_EQ(r->ReadLineCap(), 2);
    EXPECT_EQ(r->ReadDashCap(), 3);
    r->ReadTagHeader();
    EXPECT_EQ(r->ReadLineCap(), 2);
    EXPECT_EQ(r->ReadDashCap(), 3);
    r->ReadTagHeader();
    EXPECT_EQ(r->ReadLineJoin(), 2);
    r->ReadTagHeader();
    EXPECT_EQ(r->ReadLineJoin(), 4);
    r->ReadTagHeader();
    // A word that is neither a number nor a known keyword gives 0, which no keyword uses as they
    // count from 1.
    EXPECT_EQ(r->ReadLineCap(), 0);
}

TEST(CgmClearTextReader, HexadecimalRunsReadAsBits) {
    auto r = TextReader("CELLARRAY 0FF0 A5;");
    r->ReadTagHeader();
    // Has to follow the header and precede the first ReadBits. Each hex digit supplies four bits,
    // high digit first: 0FF0 splits into 0, FF and 0 for widths 4, 8 and 4, and the next read
    // carries on into the token A5.
    r->BeginReadBits();
    EXPECT_EQ(r->ReadBits(4), 0x0u);
    EXPECT_EQ(r->ReadBits(8), 0xFFu);
    EXPECT_EQ(r->ReadBits(4), 0x0u);
    EXPECT_EQ(r->ReadBits(8), 0xA5u);
    auto empty = TextReader("CELLARRAY;");
    empty->ReadTagHeader();
    // With no token after the keyword there is nothing to take bits from, so the error comes at
    // the start and not at the first ReadBits.
    EXPECT_THROW(empty->BeginReadBits(), platform::EReadError);
}

}  // namespace
}  // namespace ravlin
