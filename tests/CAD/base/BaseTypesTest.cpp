/*
 * Checks that named fields, flat indexes and row and column access reach the same storage, so a
 * write through one view shows in the others. Packed ids, parameter bytes and the page header are
 * likewise compared with their byte layout, low byte first.
 */
#include "CAD/base/BaseTypes.h"
#include "CAD/base/Tolerance.h"

#include <gtest/gtest.h>

using namespace ravlin;

TEST(BaseTypes, MatrixDefaultsToIdentityAndRowsAddressFields) {
    TFMatrix m;
    EXPECT_EQ(m.M(0, 0), 1);
    EXPECT_EQ(m.M(3, 2), 0);
    m.M(3, 1) = 5;
    EXPECT_EQ(m.E0.Y, 5);
}

TEST(Tolerance, AbsoluteNearZeroRelativeForLargeValues) {
    struct Case {
        double a, b, eps;
        bool equal;
    } cases[] = {
        {1e12, 1e12 + 1, 1e-9, true},
        {0, 1e-10, 1e-9, true},
        {0, 2e-9, 1e-9, false},
        {1, 1 + 1e-8, 1e-9, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsEqualEps(c.a, c.b, c.eps), c.equal) << c.a << " " << c.b;
    EXPECT_TRUE(IsZeroEps(5e-10, 0));
    EXPECT_FALSE(IsZeroEps(2e-9, 0));
}

TEST(BaseTypes, IndexedViewsOfBoxesAndMatrices) {
    TFRect r{1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.V(i), i + 1);
    r.V(5) = 9;
    EXPECT_EQ(r.D(1), (TFPoint{4, 5, 9}));
    TF2DRect r2{1, 2, 3, 4};
    EXPECT_EQ(r2.V(3), 4);
    TFMatrix m;
    m.V(10) = 7;  // row 3 (E0), column 1
    EXPECT_EQ(m.E0.Y, 7);
    EXPECT_EQ(m.V(4), 1);  // EY.Y
    // The class takes the low byte and the sub-type the next one, so 0x0D02 splits into 0x02 and
    // 0x0D.
    EXPECT_EQ((TkwEntClass{gtSVG, {svgText}}).ID(), uint16_t(gtSVG | svgText << 8));
    EXPECT_EQ(TkwEntClass::FromID(0x0D02), (TkwEntClass{gtSVG, {svgText}}));
    TkwParametrs p{{1, 2, 3, 0x80}};
    EXPECT_EQ(p.FirstTwoParams(), 0x0201);
    EXPECT_EQ(p.Parametrs(), int32_t(0x80030201u));
}

TEST(BaseTypes, DataPageHeaderRoundTripsThroughItsBytes) {
    std::array<uint8_t, 32> raw{};
    // Counting bytes make a field's value show its offset: StartOffset has 0x11, or 17, as its
    // lowest byte, so it begins at byte 16.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i + 1);
    const auto h = TkwDWG2004DataPageHeader::FromRawData(raw);
    EXPECT_EQ(h.SectionType, 0x04030201u);
    EXPECT_EQ(h.StartOffset, int64_t(0x1817161514131211));
    EXPECT_EQ(h.Checksum2, 0x201F1E1Du);
    EXPECT_EQ(h.RawData(), raw);
}
