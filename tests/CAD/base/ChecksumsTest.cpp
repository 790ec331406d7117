/*
 * Checks the checksums and XOR masks against fixed values and against themselves. An Update
 * function takes the data, the running value and the length, and returns the value to pass on for
 * the next piece; here the CRCs start from 0 and Adler-32 from 1. The masks only XOR, so applying
 * one a second time restores the data.
 */
#include "CAD/base/Checksums.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/core/Exception.h"

using namespace ravlin;

namespace {
const uint8_t kAbc[] = {'a', 'b', 'c'};
}

TEST(Checksums, StandardValuesOfAbc) {
    EXPECT_EQ(UpdateCRC32(kAbc, 0, 3), 0x352441C2u);
    EXPECT_EQ(UpdateCRC16(kAbc, 0, 3), 0x9738);
    EXPECT_EQ(UpdateAdler32(kAbc, 1, 3), 0x024D0127u);
    EXPECT_EQ(UpdateCRC32("123456789", 0, 9), 0xCBF43926u);
    EXPECT_EQ(UpdateCRC16("123456789", 0, 9), 0xBB3D);
}

TEST(Checksums, ContinueFromAPreviousResult) {
    EXPECT_EQ(UpdateCRC32(kAbc + 1, UpdateCRC32(kAbc, 0, 1), 2), 0x352441C2u);
    EXPECT_EQ(UpdateCRC16(kAbc + 1, UpdateCRC16(kAbc, 0, 1), 2), 0x9738);
    EXPECT_EQ(UpdateAdler32(kAbc + 2, UpdateAdler32(kAbc, 1, 2), 1), 0x024D0127u);

    // Long input summed in uneven pieces: crosses the word-at-a-time path and the Adler reduction.
    std::vector<uint8_t> data(20000);
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    data[100] = 0xFF;
    // High bytes grow the Adler sums fastest, and 6000 of them exceed the 5552 that 32-bit sums
    // can hold before a modulo is due.
    std::fill(data.begin() + 6000, data.begin() + 12000, 0xFF);
    uint32_t whole32 = UpdateCRC32(data.data(), 0, data.size());
    uint32_t wholeAdler = UpdateAdler32(data.data(), 1, data.size());
    uint16_t whole16 = UpdateCRC16(data.data(), 0xC0C1, data.size());
    uint32_t c32 = 0, adler = 1;
    uint16_t c16 = 0xC0C1;
    // Steps of 1, 4, 13, 40 and so on put the piece borders at 1, 5, 18 and 58, so later pieces
    // begin at unaligned addresses.
    for (size_t pos = 0, step = 1; pos < data.size(); pos += step, step = step * 3 + 1) {
        size_t n = std::min(step, data.size() - pos);
        c32 = UpdateCRC32(data.data() + pos, c32, n);
        adler = UpdateAdler32(data.data() + pos, adler, n);
        c16 = UpdateCRC16(data.data() + pos, c16, n);
    }
    EXPECT_EQ(c32, whole32);
    EXPECT_EQ(adler, wholeAdler);
    EXPECT_EQ(c16, whole16);

    // Adler-32 bytewise by definition, against the reducing implementation.
    uint64_t a = 1, b = 0;
    for (uint8_t v : data) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(wholeAdler, uint32_t(b << 16 | a));
}

TEST(Checksums, ScramblingIsItsOwnInverse) {
    uint8_t zero[108] = {};
    XorRandomBufferSeed1(zero, sizeof zero);
    // XOR over zeros leaves the mask itself in the buffer. The stream variant then clears it,
    // which proves that both produce the same 108 bytes.
    EXPECT_EQ(zero[0], 0x29);
    XorRandomStreamSeed1(zero, sizeof zero);
    for (uint8_t b : zero) EXPECT_EQ(b, 0);

    uint8_t two[2] = {};
    uint32_t last = XorRandomStream(two, 2, 1);
    // The state advances once per byte, and the returned value is the state after the last byte,
    // ready for a following call.
    EXPECT_EQ(last, (1u * 214013 + 2531011) * 214013 + 2531011);
}

TEST(Checksums, PageHeaderMask) {
    uint32_t words[8] = {0, 1, 2, 3, 4, 5, 6, 0x1417288D};
    XorDWordsMask8(words, 0x100);
    // The mask is 0x100 ^ 0x1417288D = 0x1417298D, so the zero word shows it directly and the last
    // word is reduced to 0x100.
    EXPECT_EQ(words[0], 0x1417298Du);
    EXPECT_EQ(words[7], 0x100u);
    XorDWordsMask8(words, 0x100);
    EXPECT_EQ(words[5], 5u);
}

TEST(Checksums, AlignPadding) {
    struct Case {
        uint32_t size, align, padding;
    } cases[] = {{32, 32, 0}, {33, 32, 31}, {1, 32, 31}, {31, 32, 1}, {0x7400, 0x20, 0}, {5, 1, 0}};
    for (const auto& c : cases) EXPECT_EQ(GetAlignPadding(c.size, c.align), c.padding) << c.size;
    EXPECT_THROW(GetAlignPadding(0, 32), platform::Exception);
    EXPECT_THROW(GetAlignPadding(32, 0), platform::Exception);
    try {
        GetAlignPadding(0, 32);
    } catch (const platform::Exception& e) {
        EXPECT_STREQ(e.what(), "DWG is corrupted");
    }
}

TEST(Checksums, DataPageHeaderMaskIsItsOwnInverse) {
    TkwDWG2004DataPageHeader h;
    h.SectionType = 0x4163043B;
    h.StartOffset = 0x1122334455667788;
    XorDWordsWithMask(h, 0x480);
    EXPECT_EQ(h.SectionType, 0x4163043Bu ^ 0x480u ^ 0x1417288Du);
    // SectionId was left at zero, so it shows the mask. The header is changed in place, and the
    // call also returns one.
    EXPECT_EQ(h.SectionId, 0x480u ^ 0x1417288Du);
    EXPECT_EQ(XorDWordsWithMask(h, 0x480).StartOffset, 0x1122334455667788);
}
