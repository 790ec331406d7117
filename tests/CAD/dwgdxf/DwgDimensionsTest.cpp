// The seven dimension entities and the leader of R13 to R2018 on records built here: the common
// data in each version, each kind's points and type bits, and the overrides of the "ACAD" data.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgDimensions.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/Leader.h"
#include "DwgEntityFiles.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

constexpr double kDimPi = std::numbers::pi;

// The defaults make a linear dimension (type 21) with its text at the default place. Type picks
// both the entity type of the record and the layout of its points, so the two cannot disagree.
struct DimRecord {
    int32_t Type = 21;
    uint8_t Flags = 1;  // bit 0: text at its default place; bit 1: a block of its own
    std::string Text;
    uint8_t OrdinateFlags = 0;
};

// The common data of a dimension in version V, then the points of its kind.
void WriteDimension(TkwDWGBits& b, TkwDWGVersion v, const DimRecord& r) {
    // The bit stream carries no field names: a field left out or written in the wrong version
    // shifts everything after it. The version tests here therefore have to match the reader's
    // exactly.
    if (v >= acR2010) b.WriteRC(uint8_t(0));
    b.Write3BD({0, 0, 1});
    // The middle point is stored as a raw X and Y, with its Z apart as the bit double after it;
    // the reader is expected to give (4, 6, 0).
    b.WriteRD(4);  // text middle point
    b.WriteRD(6);
    b.WriteBD(0);
    b.WriteRC(r.Flags);
    // From R2007 on the text is not among these fields; the last function of DimensionSpec writes
    // it instead.
    if (v < acR2007) {
        b.WriteBS(int32_t(r.Text.size()));
        for (char ch : r.Text) b.WriteRC(uint8_t(ch));
    }
    b.WriteBD(0);
    b.WriteBD(0);
    b.Write3BD({1, 1, 1});
    b.WriteBD(kDimPi / 2);  // insertion rotation
    // R2000 added these four values. The tests do not look at them, but without them the insertion
    // point would be read from the wrong bits.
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
    // Each point is recognizable by its X: point(13) writes (13, 14, 0). The value 10 marks the
    // definition point, 13 and 14 the linear points and 15 the radial point, so a reader that
    // swaps two of them fails by name.
    const auto point = [&](double x) { b.Write3BD({x, x + 1, 0}); };
    switch (r.Type) {
        case 20:
            point(10);
            point(13);
            point(14);
            b.WriteRC(r.OrdinateFlags);
            break;
        // The two kinds share a layout except for its end: only type 21 stores a rotation of its
        // own. The extension-line rotation is 45 degrees and the dimension rotation 30, which
        // tells apart a reader that takes the first for the second.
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
        // The arc point of this kind is a raw X and Y without Z, unlike the others, and is
        // expected back as (16, 17, 0).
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

// The functions capture the record by copy, since they run only when the file is built and a
// caller may pass a temporary. The last one writes the text as a length and 16-bit characters, the
// form needed where WriteDimension leaves the text out.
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

// Gives the tests access to SetACADAppID, so that a handle can be declared the "ACAD" application
// without a table naming it. UseACAD has to come before ReadAs, which decides during reading whose
// extended data is taken as overrides.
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
        // Bit 0 of the stored flags is clear, so the text is not at its default place: the model
        // says so with 128. A rotated dimension adds no type bits, its type being 0.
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
    // The low bits of ModelFlags are the kind, the rest comes from the stored flags: bit 0 clear
    // adds 128, bit 1 set adds 32. So type 21 with flags 2 gives 128 | 32, and with flags 3 only
    // 32. For an ordinate (type 20, kind 6) bit 0 of OrdinateFlags adds 0x40.
    const Case cases[] = {
        {21, 1, 0, 0}, {21, 3, 0, 32}, {21, 2, 0, 128 | 32}, {20, 1, 1, 6 | 0x40}, {20, 1, 0, 6},
        {22, 1, 0, 1}, {23, 1, 0, 5},  {24, 1, 0, 2},        {25, 1, 0, 4},        {26, 1, 0, 3},
    };
    // These two versions take opposite sides of every version test in WriteDimension: R14 has none
    // of the later fields and the text inline, R2010 has all of them and the text elsewhere.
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
            // Every kind stores this point, though in different places: first in types 20, 23 and
            // 25, last in 24 and 26.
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
    // The items go to a buffer of their own because their size in bytes is written before them. An
    // item is a type byte, the group code less 1000, and its value: 0 a string, 2 a brace (0
    // opens, 1 closes), 70 a 16-bit integer, 40 a real. Here that makes 10 + 2 + 3 + 9 + 2 = 26
    // bytes.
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
    // A size of 0 ends the list of extended data; without it the reader would take the entity's
    // next bits for another block.
    b.WriteBS(0);
}

TEST(DwgDimensions, AcadDataBecomesTheDimensionsOverrides) {
    // The file is the same in both rounds. Only whether the reader knows handle 0x12 as "ACAD"
    // differs, so it is the handle and not the DSTYLE text that decides.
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
            // Data turned into overrides is no longer kept as extended data, so it is not held
            // twice.
            EXPECT_EQ(reader.ExtendedData(0x100), nullptr);
        } else {
            // Another application's data stays with the reader.
            EXPECT_NE(d->ArrowSize(), 2.5);
            EXPECT_NE(reader.ExtendedData(0x100), nullptr);
        }
    }
}

// ---- LEADER ----

struct LeaderRecord {
    // 3 is a leader without annotation, 0 one with an MTEXT; only the annotated one gets a hook
    // line.
    int32_t AnnotationType = 3;
    std::vector<TFPoint> Vertices = {{0, 5, 0}, {10, 0, 0}};
    int32_t Count = -1;  // -1: as many as the vertices
    uint64_t Annotation = 0;
    double BoxWidth = 4;
};

void WriteLeader(TkwDWGBits& b, TkwDWGVersion v, const LeaderRecord& r) {
    b.WriteBit(false);
    b.WriteBS(r.AnnotationType);
    b.WriteBS(0);  // straight
    // The count is written on its own, so a record can claim more vertices than follow it.
    b.WriteBL(r.Count < 0 ? int32_t(r.Vertices.size()) : r.Count);
    for (const TFPoint& p : r.Vertices) b.Write3BD(p);
    b.Write3BD({0, 0, 0});  // origin
    b.Write3BD({0, 0, 1});
    b.Write3BD({1, 0, 0});  // X direction
    b.Write3BD({0, 0, 0});  // offset to the block
    // R14 meets both this condition and the next: it has the second offset of the later versions
    // and still the DIMGAP of R13.
    if (v >= acR14) b.Write3BD({0, 0, 0});
    if (v <= acR14) b.WriteBD(0.5);  // DIMGAP
    // From R2010 on the size of the annotation's box is gone from the record, which is why such a
    // leader needs its MTEXT to know the width.
    if (v < acR2010) {
        b.WriteBD(2);
        b.WriteBD(r.BoxWidth);
    }
    b.WriteBit(true);  // hook line on the X-direction side
    b.WriteBit(true);  // arrowhead
    if (v <= acR14) {
        b.WriteBS(0);
        b.WriteBD(0.25);  // DIMASZ
        b.WriteBit(false);
        b.WriteBit(false);
        b.WriteBS(0);
    }
    b.WriteBS(0);
    b.WriteBit(false);
    b.WriteBit(false);
}

// "ACAD" data {DSTYLE { code value ... }} of 1070 codes followed by 1040 or 1070 values.
// From R2007 on the string is UTF-16 without a code page.
std::function<void(TkwDWGBits&)> LeaderOverrides(std::vector<std::pair<int16_t, double>> pairs,
                                                 bool integers = false, bool wide = false) {
    // The pairs are captured by copy, as the function runs after the call that made it has
    // returned.
    return [pairs, integers, wide](TkwDWGBits& b) {
        TkwDWGBits items;
        items.WriteRC(uint8_t(0));
        items.WriteRS(6);
        // The length before the string counts characters, 6 in both forms, though the wide one
        // takes 12 bytes. The size written at the end counts bytes and so comes out right for
        // either.
        if (wide) {
            for (char ch : std::string_view("DSTYLE")) items.WriteRS(uint16_t(ch));
        } else {
            items.WriteRC(uint8_t(30));
            items.WriteBytes("DSTYLE", 6);
        }
        items.WriteRC(uint8_t(2));
        items.WriteRC(uint8_t(0));
        for (const auto& [code, value] : pairs) {
            items.WriteRC(uint8_t(70));
            items.WriteRS(uint16_t(code));
            // The type byte has to suit the value: code 77 takes an integer, codes 40 and 41 take
            // reals. The 40 written below is an item type and has nothing to do with an override
            // code of 40.
            if (integers) {
                items.WriteRC(uint8_t(70));
                items.WriteRS(uint16_t(value));
            } else {
                items.WriteRC(uint8_t(40));
                items.WriteRD(value);
            }
        }
        items.WriteRC(uint8_t(2));
        items.WriteRC(uint8_t(1));
        b.WriteBS(static_cast<int32_t>(items.Size()));
        b.WriteHandle(0x12, 5);
        b.WriteBytes(items.Bytes().data(), items.Size());
        b.WriteBS(0);
    };
}

EntitySpec LeaderSpec(uint64_t handle, const LeaderRecord& r,
                      std::function<void(TkwDWGBits&)> eed = {}) {
    return EntitySpec{45,
                      handle,
                      {},
                      [r](TkwDWGBits& b, TkwDWGVersion v) { WriteLeader(b, v, r); },
                      [r](TkwDWGBits& b, TkwDWGVersion v) {
                          if (v < acR2004) b.WriteHandle(0, 3);
                          b.WriteHandle(0x10, 5);
                          b.WriteHandle(r.Annotation, 5);
                          b.WriteHandle(0, 5);  // no style: STANDARD
                      },
                      std::move(eed)};
}

// An R2007-or-later MTEXT of extents width 17.5, with reactors when it annotates a leader.
EntitySpec LeaderMTextSpec(uint64_t handle, int32_t reactors) {
    EntityCommon common;
    // This count must equal the number of reactor handles written further down; otherwise the
    // reader would take a reactor for the layer or the layer for a reactor.
    common.Reactors = reactors;
    return EntitySpec{44,
                      handle,
                      common,
                      [](TkwDWGBits& b, TkwDWGVersion) {
                          b.Write3BD({1, 2, 0});
                          b.Write3BD({0, 0, 1});
                          b.Write3BD({1, 0, 0});
                          // 40, 9 and 3 all differ from the extents width of 17.5, so a leader
                          // that picked up another of these sizes would miss its expected hook
                          // end.
                          b.WriteBD(40);
                          b.WriteBD(9);
                          b.WriteBD(2.5);
                          b.WriteBS(1);
                          b.WriteBS(1);
                          b.WriteBD(3);
                          b.WriteBD(17.5);  // extents width
                          b.WriteBS(1);
                          b.WriteBD(1);
                          b.WriteBit(false);
                          b.WriteBL(0);  // no background
                      },
                      [reactors](TkwDWGBits& b, TkwDWGVersion) {
                          for (int32_t i = 0; i < reactors; ++i) b.WriteHandle(0x300, 4);
                          b.WriteHandle(0x10, 5);
                          b.WriteHandle(0, 5);
                      },
                      {},
                      [](TkwDWGBits& b, TkwDWGVersion) { WriteWide(b, u"note"); }};
}

std::vector<TFPoint> LeaderVertices(const TkwDXFLeader& l) {
    std::vector<TFPoint> v;
    for (int32_t i = 0; i < l.ControlCount(); ++i) v.push_back(l.GetControlPoint(i));
    return v;
}

TEST(DwgLeaders, VerticesAndArrowInEachVersion) {
    for (TkwDWGVersion v : EntityVersions()) {
        SCOPED_TRACE(int(v));
        const Bytes file = EntityFile(v, {LeaderSpec(0x100, {})});
        // A database, so that the missing style can be made.
        auto conv = MakeConverter<TkwDWGConverter>();
        // The converter has to be put in its loading state before the reader uses it. The tests
        // that pass no converter do not ask for the style.
        conv->BeginRead();
        conv->SetLoading(true);
        EntityReader reader(conv.get(), file);
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* l = reader.Object<TkwDXFLeader>(0x100);
        ASSERT_NE(l, nullptr);
        // Without an annotation there is no hook line.
        EXPECT_EQ(LeaderVertices(*l), (std::vector<TFPoint>{{0, 5, 0}, {10, 0, 0}}));
        EXPECT_TRUE(l->Arrowhead());
        ASSERT_NE(l->DimStyle(), nullptr);
        EXPECT_EQ(l->DimStyle()->Name(), "STANDARD");
        // R14 keeps its arrow size in the entity.
        EXPECT_DOUBLE_EQ(l->ArrowSize(), v <= acR14 ? 0.25 : 0.18);
    }
}

TEST(DwgLeaders, AVertexCountBeyondTheRecordIsRefused) {
    LeaderRecord r;
    // Two vertices follow a count of 2147483647. The reader may drop the leader or keep it without
    // points, but it must neither reserve room for the count nor read that far.
    r.Count = 0x7FFFFFFF;
    const Bytes file = EntityFile(acR2000, {LeaderSpec(0x100, r)});
    EntityReader reader(nullptr, file);
    reader.ReadAs(acR2000);
    auto* l = reader.Object<TkwDXFLeader>(0x100);
    EXPECT_TRUE(!l || l->ControlCount() == 0);
}

TEST(DwgLeaders, AnAnnotatedLeaderGetsItsHookOfOneArrowSize) {
    LeaderRecord r;
    r.AnnotationType = 0;
    const Bytes file = EntityFile(acR2000, {LeaderSpec(0x100, r)});
    EntityReader reader(nullptr, file);
    reader.ReadAs(acR2000);
    auto* l = reader.Object<TkwDXFLeader>(0x100);
    ASSERT_NE(l, nullptr);
    const auto v = LeaderVertices(*l);
    ASSERT_EQ(v.size(), 3u);
    // The hook adds one vertex before the last, one arrow size along the X direction: 10 + 0.18.
    // The box width of 4 has no effect here, as no override puts the text above the line.
    EXPECT_NEAR(v[1].X, 10.18, 1e-9);
    EXPECT_EQ(v[2], (TFPoint{10, 0, 0}));
}

TEST(DwgLeaders, AcadDataSetArrowSizeAndScale) {
    struct Case {
        const char* Name;
        std::vector<std::pair<int16_t, double>> Pairs;
        double Size, Scale;
    };
    // Code 41 sets the arrow size and 40 the scale, and the two stay apart: 2.5 with scale 3
    // remains 2.5, not 7.5. A scale of 0 is taken as 1, and a size not given stays 0.18.
    const Case cases[] = {
        {"size", {{41, 2.5}}, 2.5, 1},
        {"size and scale", {{40, 3}, {41, 2.5}}, 2.5, 3},
        {"scale 0", {{40, 0}}, 0.18, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = EntityFile(acR2000, {LeaderSpec(0x100, {}, LeaderOverrides(c.Pairs))});
        DimensionReader reader(nullptr, file);
        reader.UseACAD(0x12);
        reader.ReadAs(acR2000);
        EXPECT_EQ(reader.StoredError(), "");
        auto* l = reader.Object<TkwDXFLeader>(0x100);
        ASSERT_NE(l, nullptr);
        EXPECT_DOUBLE_EQ(l->ArrowSize(), c.Size);
        EXPECT_DOUBLE_EQ(l->ArrowScale(), c.Scale);
        EXPECT_EQ(reader.ExtendedData(0x100), nullptr) << "the overrides are taken";
    }
}

// With its text above the line (DIMTAD 1) the hook runs back over the annotation's width, which
// an R2010 leader takes from the MTEXT it annotates.
TEST(DwgLeaders, AnR2010LeaderTakesTheWidthOfItsMText) {
    // The width is taken only from an MTEXT that has reactors. With one, the hook ends at 10 -
    // 17.5 = -7.5; without, the width counts as 0 and it ends at the last vertex, 10.
    for (int32_t reactors : {1, 0}) {
        SCOPED_TRACE(reactors);
        LeaderRecord r;
        r.AnnotationType = 0;
        r.Annotation = 0x200;
        // The overrides are written as an integer and with a 16-bit string, as code 77 and an
        // R2010 file need.
        const Bytes file =
            EntityFile(acR2010, {LeaderSpec(0x100, r, LeaderOverrides({{77, 1}}, true, true)),
                                 LeaderMTextSpec(0x200, reactors)});
        DimensionReader reader(nullptr, file);
        reader.UseACAD(0x12);
        reader.ReadAs(acR2010);
        EXPECT_EQ(reader.StoredError(), "");
        auto* l = reader.Object<TkwDXFLeader>(0x100);
        ASSERT_NE(l, nullptr);
        const auto v = LeaderVertices(*l);
        ASSERT_EQ(v.size(), 3u);
        EXPECT_NEAR(v[2].X, reactors ? 10 - 17.5 : 10, 1e-9);
    }
}

}  // namespace
