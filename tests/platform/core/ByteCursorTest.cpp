/*
 * Drives ByteCursor over small byte arrays whose values are known by hand and checks both what a
 * read returns and where the cursor stands afterwards. The tests share one contract: a read that
 * fits moves the position by its width, and one that does not fit raises EReadError without
 * moving. The rest covers the edges of that contract, such as empty data, counts near SIZE_MAX,
 * strings without a terminator and a sub-cursor that ends before its parent does.
 */
#include "platform/core/ByteCursor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace platform;

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(static_cast<uint8_t>(b));
    return v;
}

TEST(ByteCursor, ReadsLittleEndianValues) {
    // The 21 bytes hold, in order, an 8-, 16-, 32- and 64-bit integer, another 16-bit one and a
    // float, so the wider values start at odd offsets (1, 3, 7, 15, 17, and 21 for the double
    // added below). The reads must keep this order, as each starts where the last ended.
    std::vector<uint8_t> data =
        Bytes({0xFE, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x88, 0x77, 0x66, 0x55,
               0x44, 0x33, 0x22, 0x11, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F});
    const double d = -2.5;
    // The double is appended in the host's byte order, so the expected -2.5 relies on a
    // little-endian host.
    const uint8_t* dp = reinterpret_cast<const uint8_t*>(&d);
    data.insert(data.end(), dp, dp + 8);
    ByteCursor c(data);
    EXPECT_EQ(c.ReadI8(), -2);
    EXPECT_EQ(c.ReadU16(), 0x1234);
    EXPECT_EQ(c.ReadU32(), 0x12345678u);
    EXPECT_EQ(c.ReadU64(), 0x1122334455667788ull);
    EXPECT_EQ(c.ReadI16(), -1);
    EXPECT_EQ(c.ReadFloat(), 1.5f);
    EXPECT_EQ(c.ReadDouble(), -2.5);
    EXPECT_TRUE(c.AtEnd());
    EXPECT_EQ(c.Remaining(), 0u);
}

TEST(ByteCursor, ReadsBigEndianValues) {
    const auto data = Bytes({0x12, 0x34, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04});
    ByteCursor c(data);
    EXPECT_EQ(c.ReadU16BE(), 0x1234);
    EXPECT_EQ(c.ReadI16BE(), -2);
    EXPECT_EQ(c.ReadU32BE(), 0x01020304u);
}

// At each width, a read that does not fit raises and leaves the position where it was.
TEST(ByteCursor, OverrunRaisesAtEveryWidth) {
    const std::vector<std::pair<size_t, std::function<void(ByteCursor&)>>> reads = {
        {1, [](ByteCursor& c) { c.ReadU8(); }},
        {1, [](ByteCursor& c) { c.ReadI8(); }},
        {2, [](ByteCursor& c) { c.ReadU16(); }},
        {2, [](ByteCursor& c) { c.ReadI16(); }},
        {4, [](ByteCursor& c) { c.ReadU32(); }},
        {4, [](ByteCursor& c) { c.ReadI32(); }},
        {8, [](ByteCursor& c) { c.ReadU64(); }},
        {8, [](ByteCursor& c) { c.ReadI64(); }},
        {4, [](ByteCursor& c) { c.ReadFloat(); }},
        {8, [](ByteCursor& c) { c.ReadDouble(); }},
        {2, [](ByteCursor& c) { c.ReadU16BE(); }},
        {4, [](ByteCursor& c) { c.ReadU32BE(); }},
        {5, [](ByteCursor& c) { c.ReadBytes(5); }},
        {5, [](ByteCursor& c) { c.ReadString(5); }},
        {5, [](ByteCursor& c) { c.Skip(5); }},
        {5, [](ByteCursor& c) { c.ReadFixedString(5); }},
        {1, [](ByteCursor& c) { c.PeekU8(); }},
    };
    const std::vector<uint8_t> data(16, 0xAB);
    for (const auto& [width, read] : reads) {
        SCOPED_TRACE(width);
        // With width 4 over 16 bytes the cursor starts at 16, 15, 14 and 13, so 0 to 3 bytes are
        // left and each read must fail.
        for (size_t left = 0; left < width; ++left) {
            ByteCursor c(data);
            c.Seek(data.size() - left);
            EXPECT_THROW(read(c), EReadError);
            EXPECT_EQ(c.Position(), data.size() - left);
        }
        // Exactly width bytes left is the other side of the edge: the read must succeed.
        ByteCursor fits(data);
        fits.Seek(data.size() - width);
        EXPECT_NO_THROW(read(fits));
    }
}

TEST(ByteCursor, HugeCountsDoNotWrap) {
    const std::vector<uint8_t> data(8, 0);
    ByteCursor c(data);
    c.Skip(3);
    // From position 3, adding SIZE_MAX wraps round to 2, which a check of position plus count
    // against the size would let through.
    EXPECT_THROW(c.Skip(SIZE_MAX), EReadError);
    EXPECT_THROW(c.ReadBytes(SIZE_MAX - 1), EReadError);
    EXPECT_THROW(c.Sub(4, SIZE_MAX), EReadError);
    EXPECT_THROW(c.Sub(SIZE_MAX, 0), EReadError);
    EXPECT_THROW(c.Seek(9), EReadError);
    // The end itself, 8 of 8 bytes, is a position one may seek to; just 9 is out of range.
    EXPECT_NO_THROW(c.Seek(8));
    EXPECT_TRUE(c.AtEnd());
}

TEST(ByteCursor, EmptyData) {
    ByteCursor c;
    EXPECT_TRUE(c.AtEnd());
    EXPECT_THROW(c.ReadU8(), EReadError);
    EXPECT_THROW(c.ReadZString(), EReadError);
    EXPECT_THROW(c.ReadZString16(), EReadError);
    EXPECT_EQ(c.ReadBytes(0).size(), 0u);
    EXPECT_EQ(c.ReadFixedString(0), "");
}

TEST(ByteCursor, Strings) {
    // The length 21 counts the literal's own closing zero. Bytes 0 to 6 are a zero-ended name, 7
    // to 11 a field of five, 12 to 17 two 16-bit letters with their terminator, and 18 to 20 three
    // zeros.
    const std::string data("AC1015\0ab\0\0\0x\0y\0\0\0\0\0", 21);
    ByteCursor c(data);
    EXPECT_EQ(c.ReadZString(), "AC1015");
    // The field is used up whole, to position 12, though its text stops at the first zero.
    EXPECT_EQ(c.ReadFixedString(5), "ab");
    EXPECT_EQ(c.Position(), 12u);
    EXPECT_EQ(c.ReadZString16(), u"xy");
    EXPECT_EQ(c.Position(), 18u);
    EXPECT_EQ(c.ReadString(3), std::string(3, '\0'));

    // Without a terminator the read raises and does not move.
    ByteCursor open(std::string_view("abc"));
    EXPECT_THROW(open.ReadZString(), EReadError);
    EXPECT_EQ(open.Position(), 0u);
    // Three bytes make one 16-bit unit and a leftover, so no 16-bit terminator can be found.
    ByteCursor odd(std::string_view("a\0b", 3));
    EXPECT_THROW(odd.ReadZString16(), EReadError);
    EXPECT_EQ(odd.Position(), 0u);
}

TEST(ByteCursor, SubCursorIsConfinedToItsRange) {
    const auto data = Bytes({1, 2, 3, 4, 5, 6});
    ByteCursor c(data);
    ByteCursor sub = c.Sub(2, 3);
    EXPECT_EQ(sub.Size(), 3u);
    EXPECT_EQ(sub.ReadU8(), 3);
    EXPECT_EQ(sub.ReadU16(), 0x0504);
    // The parent still holds the byte 6 behind the range, but the sub-cursor must not reach it.
    EXPECT_THROW(sub.ReadU8(), EReadError);
    EXPECT_EQ(c.Position(), 0u);
    EXPECT_EQ(c.Rest().size(), 6u);
}

TEST(ByteCursor, ErrorIsAPlatformException) {
    ByteCursor c;
    try {
        c.ReadU32();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Read beyond the end of the data");
    }
}

}  // namespace
