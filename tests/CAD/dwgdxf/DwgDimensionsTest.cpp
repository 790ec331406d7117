// The seven dimension entities of R13 to R2018 on records built here: the common data in each
// version, each kind's points and type bits, and the overrides of the "ACAD" data.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "CAD/dwgdxf/DwgDimensions.h"
#include "CAD/model/Dimension.h"
#include "DwgEntityFiles.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

constexpr double kDimPi = std::numbers::pi;

struct DimRecord {
    int32_t Type = 21;
    uint8_t Flags = 1;  // bit 0: text at its default place; bit 1: a block of its own
    std::string Text;
    uint8_t OrdinateFlags = 0;
};

// The common data of a dimension in version V, then the points of its kind.
void WriteDimension(TkwDWGBits& b, TkwDWGVersion v, const DimRecord& r) {
    if (v >= acR2010) b.WriteRC(uint8_t(0));
    b.Write3BD({0, 0, 1});
    b.WriteRD(4);  // text middle point
    b.WriteRD(6);
    b.WriteBD(0);
    b.WriteRC(r.Flags);
    if (v < acR2007) {
        b.WriteBS(int32_t(r.Text.size()));
        for (char ch : r.Text) b.WriteRC(uint8_t(ch));
    }
    b.WriteBD(0);
    b.WriteBD(0);
    b.Write3BD({1, 1, 1});
    b.WriteBD(kDimPi / 2);  // insertion rotation
    if (v >= acR2000) {
        b.WriteBS(5);
        b.WriteBS(1);
        b.WriteBD(1);
        b.WriteBD(10);
    }
    if (v >= acR2007)
        for (bool bit : {true, true, true}) b.WriteBit(bit);
    b.WriteRD(7);  // insertion point
    b.WriteRD(8);
    const auto point = [&](double x) { b.Write3BD({x, x + 1, 0}); };
    switch (r.Type) {
        case 20:
            point(10);
            point(13);
            point(14);
            b.WriteRC(r.OrdinateFlags);
            break;
        case 21:
        case 22:
            point(13);
            point(14);
            point(10);
            b.WriteBD(kDimPi / 4);  // extension-line rotation
            if (r.Type == 21) b.WriteBD(kDimPi / 6);
            break;
        case 23:
            point(10);
            point(13);
            point(14);
            point(15);
            break;
        case 24:
            b.WriteRD(16);
            b.WriteRD(17);
            point(13);
            point(14);
            point(15);
            point(10);
            break;
        case 25:
            point(10);
            point(15);
            b.WriteBD(3);  // leader length
            break;
        default:
            // A diameter stores its far arc point first.
            point(15);
            point(10);
            b.WriteBD(3);
            break;
    }
}

// Before R2004 an extension-dictionary handle; then the layer, the style and the block record.
void DimensionHandles(TkwDWGBits& b, TkwDWGVersion v) {
    if (v < acR2004) b.WriteHandle(0, 3);
    b.WriteHandle(0x10, 5);
    b.WriteHandle(0x20, 5);
    b.WriteHandle(0x21, 5);
}

EntitySpec DimensionSpec(uint64_t handle, const DimRecord& r,
                         std::function<void(TkwDWGBits&)> eed = {}) {
    return EntitySpec{r.Type,
                      handle,
                      {},
                      [r](TkwDWGBits& b, TkwDWGVersion v) { WriteDimension(b, v, r); },
                      DimensionHandles,
                      std::move(eed),
                      [r](TkwDWGBits& b, TkwDWGVersion) {
                          b.WriteBS(int32_t(r.Text.size()));
                          for (char ch : r.Text) b.WriteRS(uint16_t(ch));
                      }};
}

class DimensionReader : public EntityReader {
public:
    using EntityReader::EntityReader;
    void UseACAD(uint64_t handle) { SetACADAppID(handle); }
};

TEST(DwgDimensions, LinearDimensionInEachVersion) {
    for (TkwDWGVersion v : EntityVersions()) {
        SCOPED_TRACE(int(v));
        DimRecord r;
        r.Flags = 0;
        r.Text = "<> mm";
        const Bytes file = EntityFile(v, {DimensionSpec(0x100, r)});
        EntityReader reader(nullptr, file);
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* d = reader.Object<TkwDXFDimension>(0x100);
        ASSERT_NE(d, nullptr);
        // The dimension rotation, not the extension-line rotation read before it.
        EXPECT_NEAR(d->Dimangle, 30, 1e-9);
        EXPECT_EQ(d->Flags(), 128);
        EXPECT_EQ(d->TextOverride(), "<> mm");
        EXPECT_EQ(d->MiddlePoint(), (TFPoint{4, 6, 0}));
        EXPECT_EQ(d->Point(), (TFPoint{7, 8, 0}));
        EXPECT_NEAR(d->Angle(), 90, 1e-5);
        EXPECT_EQ(d->LinDefPoint1(), (TFPoint{13, 14, 0}));
        EXPECT_EQ(d->LinDefPoint2(), (TFPoint{14, 15, 0}));
        EXPECT_EQ(d->DefPoint(), (TFPoint{10, 11, 0}));
    }
}

TEST(DwgDimensions, EachKindGetsItsPointsAndTypeBits) {
    struct Case {
        int32_t Type;
        uint8_t Flags, OrdinateFlags;
        int32_t ModelFlags;
    };
    const Case cases[] = {
        {21, 1, 0, 0}, {21, 3, 0, 32}, {21, 2, 0, 128 | 32}, {20, 1, 1, 6 | 0x40}, {20, 1, 0, 6},
        {22, 1, 0, 1}, {23, 1, 0, 5},  {24, 1, 0, 2},        {25, 1, 0, 4},        {26, 1, 0, 3},
    };
    for (TkwDWGVersion v : {acR14, acR2010}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message()
                         << int(v) << " type " << k.Type << " flags " << int(k.Flags));
            DimRecord r;
            r.Type = k.Type;
            r.Flags = k.Flags;
            r.OrdinateFlags = k.OrdinateFlags;
            const Bytes file = EntityFile(v, {DimensionSpec(0x100, r)});
            EntityReader reader(nullptr, file);
            reader.ReadAs(v);
            EXPECT_EQ(reader.StoredError(), "");
            auto* d = reader.Object<TkwDXFDimension>(0x100);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->Flags(), k.ModelFlags);
            EXPECT_EQ(d->DefPoint(), (TFPoint{10, 11, 0}));
            if (k.Type == 24) {
                EXPECT_EQ(d->ArcDefPoint(), (TFPoint{16, 17, 0}));
            }
            if (k.Type >= 23) {
                EXPECT_EQ(d->RadDefPoint(), (TFPoint{15, 16, 0}));
            }
        }
    }
}

// "ACAD" data {DSTYLE {41 2.5}}: the dimension's own arrow size.
void ArrowSizeOverride(TkwDWGBits& b) {
    TkwDWGBits items;
    items.WriteRC(uint8_t(0));
    items.WriteRS(6);
    items.WriteRC(uint8_t(30));
    items.WriteBytes("DSTYLE", 6);
    items.WriteRC(uint8_t(2));
    items.WriteRC(uint8_t(0));
    items.WriteRC(uint8_t(70));
    items.WriteRS(41);
    items.WriteRC(uint8_t(40));
    items.WriteRD(2.5);
    items.WriteRC(uint8_t(2));
    items.WriteRC(uint8_t(1));
    b.WriteBS(static_cast<int32_t>(items.Size()));
    b.WriteHandle(0x12, 5);
    b.WriteBytes(items.Bytes().data(), items.Size());
    b.WriteBS(0);
}

TEST(DwgDimensions, AcadDataBecomesTheDimensionsOverrides) {
    for (bool acad : {true, false}) {
        SCOPED_TRACE(acad);
        const Bytes file = EntityFile(acR2000, {DimensionSpec(0x100, {}, ArrowSizeOverride)});
        DimensionReader reader(nullptr, file);
        if (acad) reader.UseACAD(0x12);
        reader.ReadAs(acR2000);
        EXPECT_EQ(reader.StoredError(), "");
        auto* d = reader.Object<TkwDXFDimension>(0x100);
        ASSERT_NE(d, nullptr);
        if (acad) {
            EXPECT_EQ(d->ArrowSize(), 2.5);
            EXPECT_EQ(reader.ExtendedData(0x100), nullptr);
        } else {
            // Another application's data stays with the reader.
            EXPECT_NE(d->ArrowSize(), 2.5);
            EXPECT_NE(reader.ExtendedData(0x100), nullptr);
        }
    }
}

}  // namespace
