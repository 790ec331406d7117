#include "CAD/acis/SatBinToText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/NumberText.h"
#include "tests/CAD/acis/SabWriter.h"

namespace {

using qeltest::SabWriter;
using ravlin::TkwSATBinToTxtConv;

// Returns the lines even when the conversion fails, so a test can also check that a failure leaves
// none. Pass ok to see the result itself.
std::vector<std::string> Convert(const SabWriter& w, bool* ok = nullptr) {
    TkwSATBinToTxtConv conv(w.Bytes().data(), w.Bytes().size());
    const bool converted = conv.Convert(' ', '#');
    if (ok) *ok = converted;
    return conv.SatStrings();
}

TEST(SatBinToText, RecordsBecomeLinesAfterAFileHeaderLine) {
    SabWriter w("ASM BinaryFile");
    // Tag 14 gives a leading part of a compound name and tag 13 its last part, joined by a dash.
    // Tag 12 becomes a $ reference, and tag 17 writes the end mark and closes the line.
    w.Body().Ident(14, "straight").Ident(13, "curve").Tag(12).Int(5).Tag(17);
    bool ok = false;
    const auto lines = Convert(w, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "ACIS File Header");
    EXPECT_EQ(lines[1], "body $-1 $1 # ");
    EXPECT_EQ(lines[2], "straight-curve $5 # ");
}

TEST(SatBinToText, EveryTagWritesItsToken) {
    struct Case {
        const char* name;
        std::function<void(SabWriter&)> record;
        const char* line;
    };
    // The line of a case leaves out the closing "# ", which the loop adds. Multi-byte values are
    // little-endian: bytes 1 and 1 after tag 3 give 1 + 256 = 257, and 0x3FC00000 after tag 5 is
    // the float 1.5. Only tag 7 writes the length before its string. Value 0 of tag 21 is "full"
    // after intcurve and "open" elsewhere.
    const std::vector<Case> cases = {
        {"byte, word, long",
         [](SabWriter& w) { w.Tag(2).Byte(200).Tag(3).Byte(1).Byte(1).Tag(4).Int(-7); },
         "200 257 -7 "},
        {"float and double", [](SabWriter& w) { w.Tag(5).Int(0x3FC00000).Tag(6).Double(-0.25); },
         "1.5 -0.25 "},
        {"counted string keeps its length", [](SabWriter& w) { w.Tag(7).Byte(3).Raw("abc"); },
         "3 abc "},
        {"longer strings",
         [](SabWriter& w) { w.Tag(8).Byte(2).Byte(0).Raw("xy").Tag(9).Int(1).Raw("z"); }, "xy z "},
        {"senses and braces", [](SabWriter& w) { w.Tag(10).Tag(11).Tag(15).Tag(16); },
         "reversed forward { } "},
        {"position and vector",
         [](SabWriter& w) {
             w.Tag(19).Double(1).Double(2).Double(3).Tag(20).Double(0).Double(0).Double(1);
         },
         "1 2 3 0 0 1 "},
        {"enumeration after intcurve",
         [](SabWriter& w) { w.Ident(14, "intcurve").Ident(13, "curve").Tag(21).Int(0); },
         "intcurve-curve full "},
        {"enumeration elsewhere", [](SabWriter& w) { w.Tag(21).Int(0).Tag(21).Int(2); },
         "open periodic "},
        // Once written as nothing, which shifted every later token.
        {"closed and unnamed values",
         [](SabWriter& w) { w.Tag(21).Int(1).Tag(21).Int(7).Tag(4).Int(9); }, "closed 7 9 "},
        {"unknown tag skips one byte", [](SabWriter& w) { w.Tag(99).Byte(12).Tag(4).Int(3); },
         "3 "},
        {"references and the ends of each range",
         [](SabWriter& w) {
             // The lowest int32_t is written as a difference because 2147483648 does not fit an
             // int literal.
             w.Tag(12).Int(-1).Tag(12).Int(12).Tag(4).Int(-2147483647 - 1).Tag(4).Int(2147483647);
             // An empty counted string still writes its length and then an empty token, hence the
             // two spaces that end the expected line.
             w.Tag(3).Byte(255).Byte(255).Tag(2).Byte(0).Tag(7).Byte(0);
         },
         "$-1 $12 -2147483648 2147483647 65535 0 0  "},
    };
    for (const auto& c : cases) {
        SabWriter w;
        w.Body();
        c.record(w);
        w.Tag(17);
        const auto lines = Convert(w);
        // Stops the test here, since lines[2] below would be out of range.
        ASSERT_EQ(lines.size(), 3u) << c.name;
        EXPECT_EQ(lines[2], std::string(c.line) + "# ") << c.name;
    }
}

TEST(SatBinToText, NumbersAreWrittenAsTheirShortestText) {
    // Both sides of where the fixed form ends, signs, zeros, whole numbers and their neighbours,
    // the ends of the range, and the values that have no digits.
    const double values[] = {0.0,
                             -0.0,
                             1e-4,
                             std::nextafter(1e-4, 0.0),
                             -1e-4,
                             1e15,
                             std::nextafter(1e15, 0.0),
                             -1e15,
                             0.1,
                             1.0,
                             -1.0,
                             std::nextafter(1.0, 2.0),
                             std::nextafter(-1.0, 0.0),
                             7.0,
                             -2048.0,
                             123456789012345.0,
                             999999999999999.0,
                             std::nextafter(999999999999999.0, 1e15),
                             -1.0 / 3,
                             123456.78901234567,
                             2.5e-5,
                             5e-324,
                             1.7976931348623157e308,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (double x : values) {
        // A double past the floats' range has no float: the largest float stands for it.
        const float f =
            std::fabs(x) > std::numeric_limits<float>::max() && std::isfinite(x)
                ? std::copysign(std::numeric_limits<float>::max(), float(x > 0 ? 1 : -1))
                : static_cast<float>(x);
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        SabWriter w;
        // The same number goes through the paths for a double, a position and a float. The middle
        // coordinate is negated, so a value that lands in its neighbour's place shows up.
        w.Body().Tag(6).Double(x).Tag(19).Double(x).Double(-x).Double(x).Tag(5).Int(int32_t(bits));
        w.Tag(17);
        const std::string t = platform::FormatShortest(x), minus = platform::FormatShortest(-x);
        // The float is widened before formatting, so the text expected is that of the float's own
        // value, not that of x.
        const std::string single = platform::FormatShortest(double(f));
        EXPECT_EQ(Convert(w).at(2), t + " " + t + " " + minus + " " + t + " " + single + " # ")
            << x;
    }
}

TEST(SatBinToText, RepeatedNumbersAreWrittenAsTheirShortestTextEachTime) {
    // Numbers drawn again and again from a pool larger than what is kept of them, so that
    // they meet in the same places and push each other out; texts of every length, and
    // doubles that differ in their last bit.
    std::vector<double> pool;
    for (int i = 0; i < 300; ++i) {
        const double x = (i - 150) / 7.0 * std::pow(10.0, i % 50 - 25);
        // Every fifth entry is the next double above the entry before it: pool[5] differs from
        // pool[4] by one step. The first entry has none before it and starts from 1.0.
        pool.push_back(i % 5 == 0 ? std::nextafter(pool.empty() ? 1.0 : pool.back(), 1e300) : x);
    }
    SabWriter w;
    w.Body();
    std::string expected;
    uint64_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        // A linear congruential step that wraps modulo 2^64. The seed is fixed, so each run draws
        // the same numbers. The index comes from the high bits because the low bits of such a
        // generator repeat after short periods.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const double x = pool[(seed >> 33) % pool.size()];
        w.Tag(6).Double(x);
        expected += platform::FormatShortest(x) + " ";
    }
    w.Tag(17);
    EXPECT_EQ(Convert(w).at(2), expected + "# ");
}

TEST(SatBinToText, LongRecordsAndShortOnesAfterThemKeepEveryToken) {
    // Records longer than any before them, a short one after each, and strings of every size
    // class.
    SabWriter w;
    w.Body();
    std::string numbers, shortLine = "$7 # ";
    for (int i = 0; i < 300; ++i) {
        const double x = (i - 150) / 7.0 * std::pow(10.0, i % 40 - 20);
        w.Tag(6).Double(x);
        numbers += platform::FormatShortest(x) + " ";
    }
    // The short record follows 300 numbers, so anything left over from the long line would appear
    // in it.
    w.Tag(17).Tag(12).Int(7).Tag(17);
    const std::string big(5000, 'q');
    // 5000 needs more than one length byte, so the string uses tag 9 with its four-byte length.
    // The tag 7 string after it shows that reading resumes at the right byte.
    w.Tag(9).Int(int32_t(big.size())).Raw(big).Tag(7).Byte(2).Raw("ab").Tag(17);
    w.Tag(12).Int(7).Tag(17);
    const auto lines = Convert(w);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], numbers + "# ");
    EXPECT_EQ(lines[3], shortLine);
    EXPECT_EQ(lines[4], big + " 2 ab # ");
    EXPECT_EQ(lines[5], shortLine);
}

TEST(SatBinToText, DelimiterAndEndMarkAreTheCallers) {
    SabWriter w;
    w.Body();
    TkwSATBinToTxtConv conv(w.Bytes().data(), w.Bytes().size());
    ASSERT_TRUE(conv.Convert(';', '|'));
    // The delimiter follows each token, the end mark included, which is why the line ends in
    // ";|;".
    EXPECT_EQ(conv.SatStrings()[1], "body;$-1;$1;|;");
    // SatText joins the lines with line feeds and puts none after the last.
    EXPECT_EQ(conv.SatText(), "ACIS File Header\nbody;$-1;$1;|;");
}

TEST(SatBinToText, TruncatedDataEndsTheLastRecordWithZeros) {
    SabWriter w;
    w.Body().Tag(6).Byte(0).Tag(9).Int(1000).Raw("ab");
    const auto lines = Convert(w);
    ASSERT_EQ(lines.size(), 3u);
    // The double runs into the string tag; the string is cut to what is left.
    EXPECT_EQ(lines[1], "body $-1 $1 # ");
    // The double takes whatever bytes follow its tag, so the test asks only that something was
    // written.
    EXPECT_FALSE(lines[2].empty());
    SabWriter cut;
    // Only the lowest of the four bytes is there. The other three count as zero, which gives 5,
    // and the line has no end mark because none was read.
    cut.Body().Tag(4).Byte(5);
    EXPECT_EQ(Convert(cut)[2], "5 ");
}

TEST(SatBinToText, DataThatIsNotBinaryOrHasNoBodyConvertsToNothing) {
    // SAT text has no binary signature, so it is refused before any line is made.
    const std::string text = "700 0 1 0\nbody $-1 -1 $-1 $1 $-1 $2 #\n";
    TkwSATBinToTxtConv conv(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_FALSE(conv.Convert(' ', '#'));
    EXPECT_EQ(conv.SatStringCount(), 0);
    SabWriter noBody;
    noBody.Ident(13, "lump").Tag(17);
    // Starts as true so that the check below proves the conversion set it to false.
    bool ok = true;
    EXPECT_TRUE(Convert(noBody, &ok).empty());
    EXPECT_FALSE(ok);
    // A converter made without data must fail in the same way and not read anything.
    TkwSATBinToTxtConv empty;
    EXPECT_FALSE(empty.Convert(' ', '#'));
    EXPECT_EQ(empty.SatText(), "");
}

}  // namespace
