// The common data of entities and objects serves reading and writing alike: written through its
// description and read back in every version, with the fields a version lacks at their defaults;
// and read from data laid out field by field as each version stores it, so that a field placed in
// the wrong versions on both sides shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAD/base/ExtendedData.h"
#include "CAD/dwgdxf/DwgCommonFields.h"
#include "tests/CAD/dwgdxf/DwgFieldsRoundTrip.h"

using namespace ravlin;
using namespace ravlin::dwgfields;

namespace {

constexpr int32_t kGraphicsBytes = 5;

// The entity's common data with stored graphics of kGraphicsBytes bytes when it says so.
const auto kVisitEntity = [](auto& io, TdwgEntityCommon& d) {
    DwgFields(io, d, [&] {
        std::string graphics(kGraphicsBytes, 'g');
        io.RB(graphics, kGraphicsBytes);
        EXPECT_EQ(graphics, std::string(kGraphicsBytes, 'g'));
    });
};

const auto kVisitObject = [](auto& io, TdwgObjectCommon& d) { DwgFields(io, d); };

// D as read back in V: the fields V lacks at their defaults, the colour flags as V stores them.
TdwgEntityCommon EntityReadBack(TdwgEntityCommon d, TkwDWGVersion v) {
    const TdwgEntityCommon none;
    if (v > acR14) {
        d.BitSize = none.BitSize;
        d.ByLayerLType = none.ByLayerLType;
    }
    if (v < acR2004) {
        d.NoXDict = none.NoXDict;
        d.ColorFlags = static_cast<uint16_t>(d.Color.Color);  // the index is the whole value
    } else {
        d.NoLinks = none.NoLinks;
        if (d.ColorFlags == 0) d.ColorFlags = 0x8000;  // the writer's true colour
    }
    if (v < acR2013) d.HasBinaryData = none.HasBinaryData;
    if (v < acR2000) {
        d.LTypeFlags = none.LTypeFlags;
        d.PlotStyleFlags = none.PlotStyleFlags;
        d.LineWeight = none.LineWeight;
    }
    if (v < acR2007) {
        d.MaterialFlags = none.MaterialFlags;
        d.ShadowFlags = none.ShadowFlags;
    }
    if (v < acR2010) d.FullVisualStyle = d.FaceVisualStyle = d.EdgeVisualStyle = false;
    return d;
}

struct TEntityCase {
    const char* Name;
    TdwgEntityCommon Data;
};

std::vector<TEntityCase> EntityCases() {
    std::vector<TEntityCase> cases;
    TdwgEntityCommon d;
    d.Mode = 0;
    d.ReactorCount = 2;
    d.Color = IndexColor(256);
    d.LTypeFlags = dltHandle;
    d.Invisibility = 1;
    d.LineWeight = 5;
    cases.push_back({"owned by a block, own line type, invisible", d});

    d = {};
    d.HasGraphics = true;
    d.BitSize = 0x12345;
    d.Mode = 1;
    d.NoXDict = true;
    d.HasBinaryData = true;
    d.ByLayerLType = true;
    d.NoLinks = false;
    d.Color = IndexColor(1);
    d.LineTypeScale = 2.5;
    d.LTypeFlags = dltByBlock;
    d.MaterialFlags = dltHandle;
    d.ShadowFlags = 2;
    d.PlotStyleFlags = dltHandle;
    d.FullVisualStyle = d.FaceVisualStyle = d.EdgeVisualStyle = true;
    d.LineWeight = 29;
    cases.push_back({"paper space with graphics, every flag set", d});

    // From R2004 a colour-book colour flags a handle and stores no value of its own.
    d = {};
    d.Mode = 2;
    d.Color = IndexColor(5);
    d.ColorFlags = 0xC005;
    d.LTypeFlags = dltContinuous;
    d.FaceVisualStyle = true;
    d.LineWeight = 31;
    cases.push_back({"model space, colour-book colour, one visual style", d});

    d = {};
    d.Mode = 2;
    d.Color = IndexColor(0);
    d.NoXDict = true;
    d.MaterialFlags = 1;
    d.PlotStyleFlags = 1;
    d.EdgeVisualStyle = true;
    cases.push_back({"by block colour, by-block material and plot style", d});
    return cases;
}

TEST(DwgCommonFields, EntityDataReadsBackInEveryVersion) {
    for (const TEntityCase& c : EntityCases()) {
        SCOPED_TRACE(c.Name);
        for (TkwDWGVersion v : kVersions) {
            SCOPED_TRACE(int(v));
            EXPECT_EQ(RoundTrip(v, c.Data, kVisitEntity), EntityReadBack(c.Data, v));
        }
    }
}

TEST(DwgCommonFields, EntityTrueColourAndTransparencyFromR2004) {
    TdwgEntityCommon d;
    d.Color = {acRGBColor, 0x123456, {}};
    for (uint16_t flags : {uint16_t(0), uint16_t(0x8000), uint16_t(0xA000)}) {
        d.ColorFlags = flags;
        for (TkwDWGVersion v : kVersions) {
            if (v < acR2004) continue;
            const TdwgEntityCommon back = RoundTrip(v, d, kVisitEntity);
            EXPECT_EQ(back.Color, d.Color) << "version " << int(v) << " flags " << flags;
            EXPECT_EQ(back.ColorFlags, flags == 0 ? 0x8000 : flags);
        }
    }
}

// The common data of an entity of mode 1, reactor count 3, colour index 7, line-type scale 1,
// line-type, plot-style and material flags 3, line weight 4, each field where V stores it.
std::vector<uint8_t> EntityAsStored(TkwDWGVersion v) {
    auto bits = BitsOf(v);
    TkwDWGBits& b = *bits;
    b.WriteBit(false);  // no graphics
    if (v <= acR14) b.WriteRL(1000);
    b.WriteBB(1);
    b.WriteBL(3);
    if (v >= acR2004) b.WriteBit(true);  // no extension dictionary
    if (v >= acR2013) b.WriteBit(false);
    if (v <= acR14) b.WriteBit(true);    // by-layer line type
    if (v <= acR2000) b.WriteBit(true);  // no links
    b.WriteBS(7);                        // an index colour: from R2004 flags that hold the index
    b.WriteBD(1.0);
    if (v >= acR2000) b.WriteBB(3);
    if (v >= acR2007) {
        b.WriteBB(3);
        b.WriteRC(uint8_t(1));  // shadows
    }
    if (v >= acR2000) b.WriteBB(3);
    if (v >= acR2010) {
        b.WriteBit(true);
        b.WriteBit(false);
        b.WriteBit(true);
    }
    b.WriteBS(0);
    if (v >= acR2000) b.WriteRC(uint8_t(4));
    const auto bytes = b.Bytes();
    return {bytes.begin(), bytes.end()};
}

TEST(DwgCommonFields, EntityDataIsReadWhereEachVersionStoresIt) {
    for (TkwDWGVersion v : kVersions) {
        SCOPED_TRACE(int(v));
        TdwgEntityCommon want;
        want.BitSize = 1000;
        want.Mode = 1;
        want.ReactorCount = 3;
        want.NoXDict = true;
        want.ByLayerLType = true;
        want.Color = IndexColor(7);
        want.ColorFlags = 7;
        want.LTypeFlags = want.MaterialFlags = want.PlotStyleFlags = dltHandle;
        want.ShadowFlags = 1;
        want.FullVisualStyle = want.EdgeVisualStyle = true;
        want.LineWeight = 4;
        want = EntityReadBack(want, v);
        const std::vector<uint8_t> file = EntityAsStored(v);
        EXPECT_EQ(ReadFields<TdwgEntityCommon>(v, file, kVisitEntity), want);
        EXPECT_EQ(WriteFields(v, want, kVisitEntity), file);
    }
}

// The handle references of D as the writer lists them, in the order and codes of V's stream.
TkwDWGHandleArray ListHandles(TkwDWGVersion v, TdwgEntityHandles d,
                              const TdwgEntityCommon& common) {
    TkwDWGHandleArray handles;
    TdwgHandleOut out(handles, v);
    DwgFields(out, d, common);
    return handles;
}

// D's handles written as the writer writes them and read back.
TdwgEntityHandles HandlesReadBack(TkwDWGVersion v, const TdwgEntityHandles& d,
                                  const TdwgEntityCommon& common) {
    auto bits = BitsOf(v);
    for (const TkwDWGHandle& h : ListHandles(v, d, common)) bits->WriteHandle(h.Handle, h.Code);
    const auto bytes = bits->Bytes();
    uint64_t pos = 0;
    const auto back = ReadFields<TdwgEntityHandles>(
        v, {bytes.begin(), bytes.end()},
        [&](auto& io, TdwgEntityHandles& data) { DwgFields(io, data, common); }, &pos);
    EXPECT_EQ(int64_t(pos), bits->Position());
    return back;
}

TEST(DwgCommonFields, EntityHandlesAreThoseTheCommonDataAsksFor) {
    const TdwgEntityHandles all{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A};
    for (const TEntityCase& c : EntityCases()) {
        SCOPED_TRACE(c.Name);
        for (TkwDWGVersion v : kVersions) {
            SCOPED_TRACE(int(v));
            const TdwgEntityCommon f = EntityReadBack(c.Data, v);
            TdwgEntityHandles want;
            want.Layer = all.Layer;
            if (v <= acR14 ? !f.ByLayerLType : f.LTypeFlags == dltHandle) want.LType = all.LType;
            if (v < acR2004 && !f.NoLinks) {
                want.Prev = all.Prev;
                want.Next = all.Next;
            }
            if (v >= acR2004 && f.ColorFlags >= 0xC000) want.ColorBook = all.ColorBook;
            if (f.PlotStyleFlags == dltHandle) want.PlotStyle = all.PlotStyle;
            if (f.MaterialFlags == dltHandle) want.Material = all.Material;
            if (f.FullVisualStyle) want.FullVisualStyle = all.FullVisualStyle;
            if (f.FaceVisualStyle) want.FaceVisualStyle = all.FaceVisualStyle;
            if (f.EdgeVisualStyle) want.EdgeVisualStyle = all.EdgeVisualStyle;
            EXPECT_EQ(HandlesReadBack(v, all, f), want);
        }
    }
}

TEST(DwgCommonFields, EntityHandlesStandInTheOrderOfEachVersion) {
    TdwgEntityCommon common;
    common.NoLinks = false;
    common.ColorFlags = 0xC001;
    common.LTypeFlags = common.PlotStyleFlags = common.MaterialFlags = dltHandle;
    common.FaceVisualStyle = true;
    const TdwgEntityHandles d{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const auto listed = [&](TkwDWGVersion v) {
        std::vector<uint64_t> handles;
        for (const TkwDWGHandle& h : ListHandles(v, d, common)) handles.push_back(h.Handle);
        return handles;
    };
    // R13 and R14: the layer and line type come first; no neighbours from R2004.
    EXPECT_EQ(listed(acR14), (std::vector<uint64_t>{4, 5, 1, 2}));
    EXPECT_EQ(listed(acR2000), (std::vector<uint64_t>{1, 2, 4, 5, 6}));
    EXPECT_EQ(listed(acR2004), (std::vector<uint64_t>{3, 4, 5, 6}));
    EXPECT_EQ(listed(acR2007), (std::vector<uint64_t>{3, 4, 5, 6, 7}));
    EXPECT_EQ(listed(acR2010), (std::vector<uint64_t>{3, 4, 5, 6, 7, 9}));
    // The neighbours are soft pointers, the others hard ones.
    for (const TkwDWGHandle& h : ListHandles(acR2000, d, common))
        EXPECT_EQ(h.Code, h.Handle <= 2 ? 4 : 5) << h.Handle;
}

TEST(DwgCommonFields, ObjectHeadHoldsItsSizeFromR2000ToR2007) {
    const TdwgObjectHead d{0x1234, 0x2A5};
    const auto visit = [](auto& io, TdwgObjectHead& data) { DwgFields(io, data); };
    for (TkwDWGVersion v : kVersions) {
        SCOPED_TRACE(int(v));
        auto bits = BitsOf(v);
        if (v >= acR2000 && v <= acR2007) bits->WriteRL(0x1234);
        bits->WriteHandle(0x2A5, 0);
        const auto bytes = bits->Bytes();
        const std::vector<uint8_t> file(bytes.begin(), bytes.end());
        TdwgObjectHead want = d;
        if (v < acR2000 || v > acR2007) want.BitSize = 0;
        EXPECT_EQ(ReadFields<TdwgObjectHead>(v, file, visit), want);
        EXPECT_EQ(WriteFields(v, d, visit), file);
        EXPECT_EQ(RoundTrip(v, d, visit), want);
    }
}

TEST(DwgCommonFields, ObjectDataReadsBackAsEachVersionStoresIt) {
    const TdwgObjectCommon d{0x2345, 4, true, true};
    for (TkwDWGVersion v : kVersions) {
        SCOPED_TRACE(int(v));
        auto bits = BitsOf(v);
        if (v <= acR14) bits->WriteRL(0x2345);
        bits->WriteBL(4);
        if (v >= acR2004) bits->WriteBit(true);
        if (v >= acR2013) bits->WriteBit(true);
        const auto bytes = bits->Bytes();
        const std::vector<uint8_t> file(bytes.begin(), bytes.end());
        TdwgObjectCommon want = d;
        if (v > acR14) want.BitSize = 0;
        if (v < acR2004) want.NoXDict = false;
        if (v < acR2013) want.HasBinaryData = false;
        EXPECT_EQ(ReadFields<TdwgObjectCommon>(v, file, kVisitObject), want);
        EXPECT_EQ(WriteFields(v, d, kVisitObject), file);
        EXPECT_EQ(RoundTrip(v, d, kVisitObject), want);
    }
}

// ----- extended data items

const auto kVisitEED = [](auto& io, TdwgEEDValue& d) { DwgFields(io, d); };

// The kind each code of extended data holds; every other code holds no value.
TdwgEEDKind ExpectedEEDKind(uint8_t code) {
    struct TRange {
        uint8_t First, Last;
        TdwgEEDKind Kind;
    };
    static constexpr TRange kRanges[] = {{0, 0, deeText},   {2, 2, deeByte},    {3, 3, deeHandle},
                                         {4, 4, deeBinary}, {5, 5, deeHandle},  {10, 13, deePoint},
                                         {40, 42, deeReal}, {60, 70, deeShort}, {71, 71, deeLong}};
    for (const TRange& r : kRanges)
        if (code >= r.First && code <= r.Last) return r.Kind;
    return deeNone;
}

// An item of CODE with a value of its kind that no default matches.
TdwgEEDValue EEDValueOfCode(uint8_t code) {
    TdwgEEDValue d{.Code = code};
    switch (ExpectedEEDKind(code)) {
        case deeText:
            d.Text =
                "Stra\xC3\x9F"
                "e 7";
            break;
        case deeByte:
            d.Byte = 1;
            break;
        case deeHandle:
            d.Handle = 0x8877665544332211u;
            break;
        case deeBinary:
            d.Text = std::string("\0\x01\xFF", 3);
            break;
        case deePoint:
            d.Point = {1.5, -2.25, 1e10};
            break;
        case deeReal:
            d.Real = -0.125;
            break;
        case deeShort:
            d.Short = -2;
            break;
        case deeLong:
            d.Long = -70000;
            break;
        case deeNone:
            break;
    }
    return d;
}

TEST(DwgCommonFields, ExtendedDataItemsReadBackByTheirCodeInEveryVersion) {
    for (const TkwDWGVersion v : kVersions)
        for (int code = 0; code < 256; ++code) {
            SCOPED_TRACE(testing::Message() << "version " << int(v) << " code " << code);
            const TdwgEEDValue d = EEDValueOfCode(uint8_t(code));
            EXPECT_EQ(DwgEEDKind(d.Code), ExpectedEEDKind(d.Code));
            const TdwgEEDValue back = RoundTrip(v, d, kVisitEED);
            EXPECT_EQ(back.Code, d.Code);
            EXPECT_EQ(back.Byte, d.Byte);
            EXPECT_EQ(back.Short, d.Short);
            EXPECT_EQ(back.Long, d.Long);
            EXPECT_EQ(back.Handle, d.Handle);
            EXPECT_EQ(back.Real, d.Real);
            EXPECT_EQ(back.Point, d.Point);
            EXPECT_EQ(back.Text, d.Text);
        }
}

TEST(DwgCommonFields, ExtendedDataItemsAsTheirBytesStand) {
    using TBytes = std::vector<uint8_t>;
    // 8-bit text: its length with the NUL, code page 1252's number, the bytes, the NUL.
    EXPECT_EQ(WriteFields(acR2004, TdwgEEDValue{.Text = "A\xC3\x9F"}, kVisitEED),
              (TBytes{0, 3, 0, 30, 'A', 0xDF, 0}));
    // From R2007 its UTF-16 units behind their count.
    EXPECT_EQ(WriteFields(acR2007, TdwgEEDValue{.Text = "A\xC3\x9F"}, kVisitEED),
              (TBytes{0, 2, 0, 'A', 0, 0xDF, 0}));
    EXPECT_EQ(
        WriteFields(acR2000, TdwgEEDValue{.Code = 5, .Handle = 0x0102030405060708u}, kVisitEED),
        (TBytes{5, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(WriteFields(acR2000, TdwgEEDValue{.Code = 4, .Text = "ab"}, kVisitEED),
              (TBytes{4, 2, 'a', 'b'}));
    // A long 8-bit text is cut to what a one-byte length holds with the NUL.
    const TdwgEEDValue longText{.Text = std::string(300, 'x')};
    EXPECT_EQ(RoundTrip(acR2000, longText, kVisitEED).Text, std::string(254, 'x'));
    EXPECT_EQ(RoundTrip(acR2018, longText, kVisitEED).Text, longText.Text);
}

TEST(DwgCommonFields, ExtendedDataBlockSkipsCodesWithoutValueAndKeepsItemsBeforeADamagedOne) {
    // Code 1 holds nothing: the next byte is the code of a short; then a short cut off.
    const std::vector<uint8_t> block = {1, 70, 0x34, 0x12, 2, 1, 0, 1, 0, 30, 0, 70, 0x34};
    TkwBitCursor c = MakeBitCursor(block);
    TFieldsObject object(&c, acR2000);
    TkwCADExtendedData data;
    EXPECT_THROW(object.ReadEEDItems(c, data, 0x2A), EdwgError);
    // The application's item leads.
    ASSERT_EQ(data.DataCount(), 4);
    EXPECT_EQ(data.Item(0).ECode, 1001);
    EXPECT_EQ(data.Item(0).Int64, 0x2A);
    EXPECT_EQ(data.Item(1).ECode, 1070);
    EXPECT_EQ(data.Item(1).Int16, 0x1234);
    EXPECT_EQ(data.Item(2).ECode, 1002);
    EXPECT_EQ(data.Item(2).Byte, 1);
    EXPECT_EQ(data.Item(3).ECode, 1000);
    EXPECT_EQ(data.Item(3).Bytes, "");
}

}  // namespace
