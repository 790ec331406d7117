/*
 * Checks the conversions between numbers and text, for doubles, integers and hexadecimal, in both
 * directions. Fixed tables give the exact text or value for chosen inputs, and loops over
 * generated numbers compare the results with std::to_chars and std::from_chars bit by bit. The
 * generators start from constant seeds, so a failure comes back on the next run. The format table
 * is used twice, once in the ordinary locale and once in a German one, because the results must
 * not depend on the locale.
 */
#include "platform/core/NumberText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <string>
#include <system_error>
#include <vector>

using namespace platform;

namespace {

// One input with its expected text from FormatShortest, from FormatGeneral at its default
// precision, from FormatFixed with two decimals, and from FormatFixedPrecision with seven
// significant digits and four decimals.
struct FormatCase {
    double x;
    std::string shortest, general, fixed2, fixed7x4;
};

// Built at the first call and kept, so both tests that use the table see the same rows.
const std::vector<FormatCase>& FormatCases() {
    static const std::vector<FormatCase> cases = {
        {0.0, "0", "0", "0.00", "0.0000"},
        {1.5, "1.5", "1.5", "1.50", "1.5000"},
        {-2.25, "-2.25", "-2.25", "-2.25", "-2.2500"},
        {0.1, "0.1", "0.1", "0.10", "0.1000"},
        {0.125, "0.125", "0.125", "0.13", "0.1250"},  // ties round away from zero
        {2.675, "2.675", "2.675", "2.67", "2.6750"},  // the double lies below 2.675
        {1.23456789, "1.23456789", "1.23456789", "1.23", "1.2346"},
        {123456.789, "123456.789", "123456.789", "123456.79", "123456.8000"},
        {99999999.0, "99999999", "99999999", "99999999.00", "1E8"},
        {1e15, "1E15", "1E15", "1000000000000000.00", "1E15"},
        {1e14, "100000000000000", "100000000000000", "100000000000000.00", "1E14"},
        {0.0001, "0.0001", "0.0001", "0.00", "0.0001"},
        {0.00001, "1E-5", "1E-5", "0.00", "0.0000"},
        {-1.5e-7, "-1.5E-7", "-1.5E-7", "0.00", "0.0000"},
        {1.0 / 3.0, "0.3333333333333333", "0.333333333333333", "0.33", "0.3333"},
        {9.9999999999999999e22, "1E23", "1E23", "99999999999999992000000.00", "1E23"},
        {0.995, "0.995", "0.995", "1.00", "0.9950"},  // 17 digits: 0.99500000000000000
        {0.9999999999999999, "0.9999999999999999", "1", "1.00", "1.0000"},
    };
    return cases;
}

void CheckFormats() {
    for (const auto& c : FormatCases()) {
        SCOPED_TRACE(c.shortest);
        EXPECT_EQ(FormatShortest(c.x), c.shortest);
        // The default precision is 15 significant digits: a third loses its sixteenth 3, and
        // 0.9999999999999999 rounds up to 1.
        EXPECT_EQ(FormatGeneral(c.x), c.general);
        // The value goes through 17 significant digits first. 0.995 becomes 0.99500000000000000
        // and then rounds up to 1.00, although the double lies a little below. 2.675 becomes
        // 2.6749999999999998 and rounds down to 2.67.
        EXPECT_EQ(FormatFixed(c.x, 2), c.fixed2);
        // Seven significant digits come before the four decimals: 123456.789 becomes 123456.8 and
        // is then filled up to 123456.8000. A number with more than seven digits before the point
        // takes the exponent form, so 99999999 rounds to 1E8.
        EXPECT_EQ(FormatFixedPrecision(c.x, 7, 4), c.fixed7x4);
        double back = 0;
        EXPECT_TRUE(TryParseDouble(c.shortest, back));
        // Just the shortest text is read back, since the other three forms may lose digits.
        EXPECT_EQ(back, c.x);
    }
}

TEST(NumberText, Formats) {
    CheckFormats();
}

// Numbers written without an exponent take a way of their own: each must be the shortest fixed
// form that reads back, with the separator asked for, and those next to the edges of the
// exponent form (1e-4 and 1e15) must stay on their side.
TEST(NumberText, ShortestFixedFormsOfEveryLength) {
    // Picked by hand: numbers on and right beside 1e-4 and 1e15, sums and quotients that need 16
    // or 17 digits, and both signs.
    std::vector<double> values = {
        0.1 + 0.2,
        1e-4,
        0.00010000000000000002,
        9.999999999999999e-5,
        999999999999999,
        999999999999999.9,
        1e15,
        1e15 - 0.5,
        123456789012345.6,
        0.000123456789012345,
        2.5,
        -2.5,
        17.77672546982375934,
        -220.8501226607159253,
        1.0 / 3,
        4503599627370497.0,
    };
    uint64_t seed = 987654321;
    // A linear congruential generator that wraps modulo 2^64. The low bits of such a generator
    // repeat after short periods, so the lowest 11 are dropped and 53 remain.
    auto next = [&seed] {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return seed >> 11;
    };
    for (int digits = 1; digits <= 17; ++digits) {
        for (int k = 0; k <= 20; ++k) {
            for (int n = 0; n < 8; ++n) {
                uint64_t m = 0;
                for (int d = 0; d < digits; ++d) m = m * 10 + next() % 10;
                // Digits and exponent are joined as text, so 1234 with k = 2 gives "1234e-2", and
                // from_chars picks the double nearest to 12.34. Dividing by a power of ten could
                // miss it by a rounding step.
                const std::string text = std::to_string(m) + "e-" + std::to_string(k);
                double x = 0;
                std::from_chars(text.data(), text.data() + text.size(), x);
                values.push_back(n % 2 ? -x : x);
            }
        }
    }
    // Any bits, from 2^-15 to 2^96.
    for (int n = 0; n < 2000; ++n) {
        // The exponent field is biased by 1023, so 0x3F0, which is 1008, stands for 2^-15, and the
        // highest, 0x45F, for 2^96.
        const uint64_t exponent = 0x3F0 + next() % 0x70;
        // The mask keeps 52 random bits for the fraction and the sign bit stays 0, so these values
        // are positive.
        values.push_back(std::bit_cast<double>((next() & 0xFFFFFFFFFFFFFu) | exponent << 52));
    }
    for (double x : values) {
        // Digits may all be 0, and with the sign turned this gives -0.0, whose bits "0" cannot
        // bring back.
        if (x == 0) continue;  // "0", whatever its sign
        SCOPED_TRACE(std::to_string(x));
        const std::string text = FormatShortest(x);
        double back = 0;
        ASSERT_TRUE(TryParseDouble(text, back)) << text;
        // Bits are compared rather than values, so a lost sign or a last digit that is off shows
        // up.
        EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(x)) << text;
        // The checks below hold for texts without an exponent; the others have passed their test
        // by reading back.
        if (text.find('E') != std::string::npos || text.find('e') != std::string::npos) continue;
        char buf[400];
        // Called without a precision, to_chars gives the shortest fixed digits that read back as
        // the same double, which makes it the reference here.
        const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
        EXPECT_EQ(text, std::string(buf, r.ptr));
        std::string comma = text;
        std::replace(comma.begin(), comma.end(), '.', ',');
        EXPECT_EQ(FormatShortest(x, ','), comma);
    }
}

TEST(NumberText, NonFiniteAndSeparator) {
    EXPECT_EQ(FormatShortest(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FormatGeneral(-std::numeric_limits<double>::infinity()), "-INF");
    EXPECT_EQ(FormatGeneral(1.5, 15, ','), "1,5");
    // The separator changes while the digits and the zeros filled in stay the same.
    EXPECT_EQ(FormatFixed(-0.5, 3, ','), "-0,500");
    EXPECT_EQ(FormatShortest(0.25, ','), "0,25");
    EXPECT_EQ(FormatGeneral(2.5e-9, 15, ','), "2,5E-9");
    EXPECT_EQ(FormatGeneral(123.456, 4), "123.5");
    EXPECT_EQ(FormatFixed(-0.001, 2), "0.00");  // no "-0.00"
    // Every double survives the shortest form.
    for (double x :
         {5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 0.30000000000000004}) {
        // The inputs are the smallest subnormal, the smallest normal and the largest double, and
        // one number that needs 17 digits.
        double back = 0;
        ASSERT_TRUE(TryParseDouble(FormatShortest(x), back));
        EXPECT_EQ(back, x);
    }
}

TEST(NumberText, ParseDouble) {
    struct Case {
        std::string text;
        bool ok;
        double value;
    };
    // Blanks around the number are accepted but none inside it, and either side of the point may
    // lack digits but not both. Too large a number is refused, while one too small to hold counts
    // as read and gives 0. Words such as inf and nan and hexadecimal forms are refused.
    const std::vector<Case> cases = {
        {"1.5", true, 1.5},
        {"  -2.5e3 ", true, -2500},
        {"+.5", true, 0.5},
        {"5.", true, 5},
        {"1E-2", true, 0.01},
        {"1e400", false, 0},
        {"1e-400", true, 0},
        {"", false, 0},
        {"abc", false, 0},
        {"1.5x", false, 0},
        {"1,5", false, 0},
        {".", false, 0},
        {"1e", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
        {"1.2.3", false, 0},
        {"- 1", false, 0},
        // Read where they stand, and the forms next to them that are read through a copy.
        {"-0.25e-1", true, -0.025},
        {"007", true, 7},
        {"1e+5", true, 1e5},
        {"1E+5", true, 1e5},
        {".5", true, 0.5},
        {"5.e1", true, 50},
        {"1e5.", false, 0},
        {"--1", false, 0},
        {"1e+", false, 0},
        {"-", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -99;
        EXPECT_EQ(TryParseDouble(c.text, v), c.ok);
        // The value matters after a success alone; what a failed call leaves in v is left open
        // here.
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    double v = 0;
    EXPECT_TRUE(TryParseDouble("-1e-400", v));
    EXPECT_TRUE(std::signbit(v));  // an underflow keeps its sign
    // The separator passed in replaces the point and is not added to it, so "1.5" fails two lines
    // below.
    EXPECT_TRUE(TryParseDouble("1,5", v, ','));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(TryParseDouble("1.5", v, ','));
}

// Short decimals take a shorter way than long ones and those with an exponent: each must read as
// the full conversion reads it, to the bit, and so must numbers on either side of the cut.
TEST(NumberText, ShortDecimalsReadAsTheFullConversion) {
    // Among these is 9007199254740993, which is 2^53 + 1 and lies midway between two doubles, so a
    // slip in rounding would show. Others have more digits than a double keeps, or leading zeros
    // that add length but no value.
    std::vector<std::string> texts = {
        "0",
        "-0",
        "-0.0",
        "2.5",
        "-2.5",
        "0.1",
        "0.3",
        "-0.7",
        ".5",
        "-.125",
        "123456789012345",
        "999999999999999",
        "-99999999999999.9",
        "0.000000000000001",
        "1234567890123456",
        "9007199254740993",
        "0.1234567890123456789",
        "17.77672546982375934",
        "25.39999999999999858",
        "1.000000000000000036e-10",
        "000000000000000000001.5",
    };
    // Every length of digits up to past the cut, with the point at every place.
    uint64_t seed = 12345;
    for (int digits = 1; digits <= 18; ++digits) {
        for (int point = 0; point <= digits; ++point) {
            for (int k = 0; k < 20; ++k) {
                std::string t = k % 2 ? "-" : "";
                for (int d = 0; d < digits; ++d) {
                    // The point goes in before digit number point. At 0 and at digits none is
                    // written, so each length also gets whole numbers.
                    if (d == point && point > 0) t += '.';
                    seed = seed * 6364136223846793005u + 1442695040888963407u;
                    // Takes the digit from the high bits, which repeat far later than the low
                    // ones.
                    t += char('0' + (seed >> 33) % 10);
                }
                texts.push_back(t);
            }
        }
    }
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        double expected = 0;
        // The reference reads the digits behind the sign and is negated afterwards, so "-0"
        // expects -0.0, which the comparison of bits tells apart from 0.
        const char* begin = t.data() + (t[0] == '-');
        ASSERT_EQ(std::from_chars(begin, t.data() + t.size(), expected).ec, std::errc());
        if (t[0] == '-') expected = -expected;
        double v = 99;
        ASSERT_TRUE(TryParseDouble(t, v));
        EXPECT_EQ(std::bit_cast<uint64_t>(v), std::bit_cast<uint64_t>(expected));
    }
}

TEST(NumberText, ParseDoublePrefix) {
    struct Case {
        std::string text;
        size_t taken;
        double value;
    };
    // The number taken counts leading blanks, so "  7 rest" gives 3. An exponent mark without
    // digits is left in the rest, so "3e+x" takes one character. The second point in "1.5.6" ends
    // the number, and 0 means that no number was found.
    const std::vector<Case> cases = {
        {"12.5abc", 4, 12.5}, {"  7 rest", 3, 7}, {"abc", 0, 0},     {"-", 0, 0},
        {"3e", 1, 3},         {"3e+x", 1, 3},     {"1.5.6", 3, 1.5}, {"-.25;", 4, -0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double v = 0;
        EXPECT_EQ(ParseDoublePrefix(c.text, v), c.taken);
        if (c.taken) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(NumberText, Integers) {
    EXPECT_EQ(FormatInt(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(FormatUInt(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(FormatHex(255), "FF");
    EXPECT_EQ(FormatHex(255, 4), "00FF");
    EXPECT_EQ(FormatHex(0), "0");
    // The width is a minimum: 255 is filled up to 00FF, but a value with more digits than asked
    // for is not cut.
    EXPECT_EQ(FormatHex(0xDEADBEEFCAFEBABEull, 4), "DEADBEEFCAFEBABE");

    struct Case {
        std::string text;
        bool ok;
        int64_t value;
    };
    // Both "$" and "0x" introduce hexadecimal digits, a sign may stand before the prefix, and a
    // prefix alone is no number. The lowest value has a magnitude one above the highest, so it
    // cannot be read as a positive int64_t and then negated.
    const std::vector<Case> cases = {
        {"42", true, 42},
        {" -17 ", true, -17},
        {"+8", true, 8},
        {"$ff", true, 255},
        {"0x7FFFFFFFFFFFFFFF", true, std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", false, 0},
        {"-0x10", true, -16},
        {"", false, 0},
        {"1.0", false, 0},
        {"12a", false, 0},
        {"0x", false, 0},
        {"$", false, 0},
        {"--1", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t v = -99;
        EXPECT_EQ(TryParseInt(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    int32_t i32 = 0;
    EXPECT_TRUE(TryParseInt("-2147483648", i32));
    EXPECT_EQ(i32, std::numeric_limits<int32_t>::min());
    // The 32-bit form checks its own range: one above the maximum is refused and not wrapped.
    EXPECT_FALSE(TryParseInt("2147483648", i32));
    uint64_t u = 0;
    EXPECT_TRUE(TryParseUInt("18446744073709551615", u));
    EXPECT_EQ(u, std::numeric_limits<uint64_t>::max());
    EXPECT_FALSE(TryParseUInt("18446744073709551616", u));
    // A minus is refused, so -1 does not turn into the largest unsigned value.
    EXPECT_FALSE(TryParseUInt("-1", u));
    EXPECT_TRUE(TryParseHex("aBc1", u));
    EXPECT_EQ(u, 0xABC1u);
    // This function takes bare digits; the prefix that TryParseInt accepts makes it fail.
    EXPECT_FALSE(TryParseHex("0x1", u));
    // Seventeen digits need 68 bits, more than the result holds.
    EXPECT_FALSE(TryParseHex("12345678901234567", u));
    EXPECT_FALSE(TryParseHex("", u));
}

// A process whose locale writes and reads "," as decimal separator changes nothing.
TEST(NumberText, CommaLocaleChangesNothing) {
    // Systems spell the same locale in different ways, so the first name that setlocale accepts is
    // used.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
    const char* set = nullptr;
    for (const char* n : names)
        if ((set = std::setlocale(LC_ALL, n)) != nullptr) break;
    if (!set) GTEST_SKIP() << "no German locale installed (package locales-all)";
    // Setting a named C++ locale as the global one sets the C locale as well, so both libraries
    // now use the comma. The old one is kept to be put back at the end.
    std::locale saved = std::locale::global(std::locale(set));
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // Makes sure the locale took effect; with a point here the checks below would prove nothing.
    EXPECT_STREQ(probe, "1,5") << "the locale should write a comma";

    CheckFormats();
    double v = 0;
    EXPECT_TRUE(TryParseDouble("1.25", v));
    EXPECT_EQ(v, 1.25);
    EXPECT_FALSE(TryParseDouble("1,25", v));
    EXPECT_EQ(ParseDoublePrefix("3.5;", v), 3u);
    int64_t i = 0;
    EXPECT_TRUE(TryParseInt("1234567", i));
    EXPECT_EQ(FormatInt(1234567), "1234567");

    // Locales belong to the whole process, so later tests depend on this step. The checks above
    // are EXPECTs, which go on after a failure; an ASSERT in their place would return early and
    // leave the comma set.
    std::locale::global(saved);
    std::setlocale(LC_ALL, "C");
}

}  // namespace
