// The common data and handles of entities in every version, the fields of the simple entities,
// polylines, splines and inserts, and counts that do not fit their object; on records built here.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "CAD/dwgdxf/DwgEntities.h"
#include "CAD/dwgdxf/DwgInserts.h"
#include "CAD/dwgdxf/DwgPolylines.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Rays.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Splines.h"
#include "DwgEntityFiles.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

// Angles go into the records in radians while the model hands them back in degrees, so kPi / 2
// written for an arc is expected as 90.
constexpr double kPi = 3.14159265358979323846;

// What an insert decoder saw of its common handles; the block-record handle behind them shows
// that exactly the common handles were read.
struct HandlesSeen {
    // The order of these members matters: both the probe and the expected values of the cases fill
    // the struct by position. A member put in the middle would shift the handles behind it without
    // a compile error, as they share one type.
    uint8_t Mode = 0;
    // Zero means that no such handle was read. Sibling has a value even when the record stores no
    // links: it is then the entity's own handle plus one, 0x101 for 0x100.
    uint64_t Owner = 0, Layer = 0, LType = 0, Sibling = 0, XDict = 0, BlockRecord = 0;
    std::vector<uint64_t> Reactors;
};
// The reader creates the probes itself, so a test cannot pass them a place for their results; this
// map is the way back. It lives as long as the program, so a test has to clear it before a read or
// it may see the results of an earlier one.
std::map<uint64_t, HandlesSeen>& SeenHandles() {
    static std::map<uint64_t, HandlesSeen> seen;
    return seen;
}

// Stands in for the insert decoder of type 7 once a test has registered it. It decodes exactly as
// its base does and adds nothing but the snapshot.
class ProbeInsert : public TdwgInsert {
public:
    void Finish(TdwgReader* reader) override {
        // The snapshot is taken before the base class finishes the insert, so it shows the handles
        // as they were decoded. The reactors are copied into a vector of their own because the map
        // outlives the reader.
        HandlesSeen s{
            Mode(),    Owner(), LayerHandle(),       LTypeHandle(),
            Sibling(), XDict(), BlockRecordHandle(), {Reactors().begin(), Reactors().end()}};
        TdwgInsert::Finish(reader);
        // Stored after the base call: if that throws, the map gets no entry and the test sees that
        // the insert was not finished.
        SeenHandles()[Handle()] = s;
    }
};

// The type's own data for an insert at (1, 2, 3) with scale 1, angle 0 and the default extrusion.
// It must match the fields TdwgInsert reads, as the probe adds none.
void WriteInsertFields(TkwDWGBits& b, TkwDWGVersion v) {
    b.Write3BD({1, 2, 3});
    if (v <= acR14) {
        b.Write3BD({1, 1, 1});
    } else {
        // From R2000 two bits say how much of the scale is stored. With 3 nothing follows, whereas
        // R14 takes three full numbers.
        b.WriteBB(3);  // scale 1, 1, 1
    }
    b.WriteBD(0);
    b.Write3BD({0, 0, 1});
    // With this bit clear the records hold no attribute handles, so the block record is the last
    // handle the tests write.
    b.WriteBit(false);  // no attributes
}

// R14 stores the thickness as a number in full. Later versions put a bit in front: set means 0
// with nothing behind it, clear means that the number follows.
void WriteDefaultThickness(TkwDWGBits& b, TkwDWGVersion v) {
    if (v <= acR14)
        b.WriteBD(0);
    else
        b.WriteBit(true);
}

// Same scheme as the thickness: three numbers up to R14, later one set bit that stands for (0, 0,
// 1).
void WriteDefaultExtrusion(TkwDWGBits& b, TkwDWGVersion v) {
    if (v <= acR14)
        b.Write3BD({0, 0, 1});
    else
        b.WriteBit(true);
}

class DwgEntityTest : public ::testing::Test {
protected:
    // The registration is shared by the whole program, so a probe left behind would decode the
    // inserts of later tests. TearDown runs even when an ASSERT leaves the test early, and also
    // after tests that registered nothing.
    void TearDown() override { UnregisterDwgObjectClass(7); }
};

}  // namespace

// Each case writes one insert whose common data promises certain handles, then exactly those
// handles in file order. The stream does not say what a handle is for, so the decoder must work
// out the order from the flags and the version; one handle too many or too few shifts the rest.
TEST_F(DwgEntityTest, CommonDataAndHandlesOfEachVersion) {
    RegisterDwgObjectClass(7, DwgClassOf<ProbeInsert, TkwDXFInsert>());
    using H = std::vector<std::pair<uint8_t, uint64_t>>;  // code, handle
    // The pair holds the code first, while WriteHandle takes the handle first; the loop that
    // writes them swaps the two.
    struct Case {
        const char* name;
        TkwDWGVersion v;
        EntityCommon common;
        H handles;  // before the block record 0x50
        HandlesSeen expected;
    };
    // Starts from the default common data and applies the change, so a case names just the fields
    // in which it differs.
    const auto common = [](auto change) {
        EntityCommon c;
        change(c);
        return c;
    };
    const Case cases[] = {
        {"R14 owner, line type and both links",
         acR14,
         common([](EntityCommon& c) {
             // Mode 0 puts the owner handle, 0x30, in front of all others. The cases with mode 1
             // or 2 write no such handle and expect an owner of 0.
             c.Mode = 0;
             // With this bit clear in R14, a line type handle, 0x14, follows the layer.
             c.ByLayerLT = false;
             // Stores two links, 0x40 and 0x42; the second is the one expected as Sibling. In R14
             // they stand behind the layer and line type, in R2000 in front of the layer.
             c.NoLinks = false;
         }),
         {{4, 0x30}, {3, 0}, {5, 0x10}, {5, 0x14}, {4, 0x40}, {4, 0x42}},
         {0, 0x30, 0x10, 0x14, 0x42, 0, 0x50, {}}},
        {"R14 by layer without links",
         acR14,
         EntityCommon{},
         {{3, 0}, {5, 0x10}},
         {2, 0, 0x10, 0, 0x101, 0, 0x50, {}}},
        {"R2000 continuous, both links, plot style",
         acR2000,
         common([](EntityCommon& c) {
             // The value 2 names a line type without a handle, so LType stays 0 and the layer is
             // followed directly by the plot style. The value 3 in the next cases does bring a
             // handle.
             c.LTFlags = 2;
             c.NoLinks = false;
             // Adds the handle 0x60 behind the layer. The probe does not record it, but the
             // decoder has to step over it or it would take 0x60 for the block record.
             c.PlotStyleFlags = 3;
         }),
         {{3, 0}, {4, 0x40}, {4, 0x42}, {5, 0x10}, {5, 0x60}},
         {2, 0, 0x10, 0, 0x42, 0, 0x50, {}}},
        {"R2004 reactors, extension dictionary, line type, no links",
         acR2004,
         common([](EntityCommon& c) {
             // Two reactor handles come before the extension dictionary, and their order must be
             // kept: 0x70, then 0x71.
             c.Reactors = 2;
             // From R2004 the dictionary handle is there only when the data says so. The R14 and
             // R2000 cases have no such bit and write a null handle, {3, 0}, in its place.
             c.XDict = true;
             c.LTFlags = 3;
         }),
         {{4, 0x70}, {4, 0x71}, {3, 0x72}, {5, 0x10}, {5, 0x14}},
         {2, 0, 0x10, 0x14, 0x101, 0x72, 0x50, {0x70, 0x71}}},
        {"R2007 material and plot style",
         acR2007,
         common([](EntityCommon& c) {
             c.Mode = 1;
             c.LTFlags = 3;
             // Material and plot style flags of 3 add one handle each behind the line type, 0x60
             // and 0x61. Neither is recorded, so a missed one shows up as a wrong block record.
             c.MaterialFlags = 3;
             c.PlotStyleFlags = 3;
         }),
         {{5, 0x10}, {5, 0x14}, {5, 0x60}, {5, 0x61}},
         {1, 0, 0x10, 0x14, 0x101, 0, 0x50, {}}},
        {"R2010 graphics and a face visual style",
         acR2010,
         common([](EntityCommon& c) {
             // Five filler bytes stand between the count and the mode. If the decoder skipped a
             // wrong number of them, it would read the mode and all later flags from the wrong
             // bits.
             c.GraphicsBytes = 5;
             // Of the three visual style bits only the middle one is set, so a single handle,
             // 0x62, follows the layer. One handle is due for each set bit.
             c.VisualStyles = 2;
         }),
         {{5, 0x10}, {5, 0x62}},
         {2, 0, 0x10, 0, 0x101, 0, 0x50, {}}},
        {"R2013 colour-book colour",
         acR2013,
         common([](EntityCommon& c) {
             c.Mode = 0;
             c.XDict = true;
             // The bit 0x4000 in the colour brings a handle of its own, 0x63. It stands behind the
             // extension dictionary, 0x64, and in front of the layer, so a decoder that missed it
             // would report 0x63 as the layer.
             c.ColorFlags = 0x4005;
             c.GraphicsBytes = 3;
         }),
         {{4, 0x30}, {3, 0x64}, {5, 0x63}, {5, 0x10}},
         {0, 0x30, 0x10, 0, 0x101, 0x64, 0x50, {}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // All cases use the handle 0x100, so an entry left from the case before would hide an
        // insert that was not read at all.
        SeenHandles().clear();
        EntitySpec e{7, 0x100, k.common, WriteInsertFields, [&](TkwDWGBits& b, TkwDWGVersion) {
                         // The writer keeps references to the case; that is sound because
                         // EntityFile runs it within this pass of the loop.
                         for (const auto& [code, h] : k.handles) b.WriteHandle(h, code);
                         b.WriteHandle(0x50, 5);
                     }};
        const Bytes file = EntityFile(k.v, {e});
        EntityReader reader(nullptr, file);
        reader.ReadAs(k.v);
        EXPECT_EQ(reader.StoredError(), "");
        // Must come before the lookup below: operator[] would add an empty entry for a missing
        // insert, and the checks would then compare zeros instead of telling that nothing was
        // read.
        ASSERT_EQ(SeenHandles().count(0x100), 1u);
        const HandlesSeen& s = SeenHandles()[0x100];
        EXPECT_EQ(s.Mode, k.expected.Mode);
        EXPECT_EQ(s.Owner, k.expected.Owner);
        EXPECT_EQ(s.Layer, k.expected.Layer);
        EXPECT_EQ(s.LType, k.expected.LType);
        EXPECT_EQ(s.Sibling, k.expected.Sibling);
        EXPECT_EQ(s.XDict, k.expected.XDict);
        EXPECT_EQ(s.Reactors, k.expected.Reactors);
        EXPECT_EQ(s.BlockRecord, 0x50u);
    }
}

// The decoder has to find the handles from the size stored in the record, not from the place where
// its own fields ended. Otherwise the extra bits written here would be taken for the first
// handles.
TEST_F(DwgEntityTest, HandlesStartWhereTheObjectSizePutsThem) {
    // Fields the decoder does not know of, between its own and the handles.
    RegisterDwgObjectClass(7, DwgClassOf<ProbeInsert, TkwDXFInsert>());
    for (TkwDWGVersion v : {acR14, acR2000, acR2004}) {
        SCOPED_TRACE(int(v));
        SeenHandles().clear();
        EntitySpec e{7,
                     0x100,
                     {},
                     [](TkwDWGBits& b, TkwDWGVersion v) {
                         WriteInsertFields(b, v);
                         // Thirteen bits are one byte and five bits, so the start of the handles
                         // also moves by a part of a byte.
                         for (int i = 0; i < 13; ++i) b.WriteBit(true);
                     },
                     [](TkwDWGBits& b, TkwDWGVersion v) {
                         LayerOnlyHandles(b, v);
                         b.WriteHandle(0x50, 5);
                     }};
        const Bytes file = EntityFile(v, {e});
        EntityReader reader(nullptr, file);
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        // Should the insert not have been finished, the lookup adds an entry full of zeros and
        // this check fails, so no separate count is needed.
        EXPECT_EQ(SeenHandles()[0x100].Layer, 0x10u);
        EXPECT_EQ(SeenHandles()[0x100].BlockRecord, 0x50u);
    }
}

TEST_F(DwgEntityTest, VisibilityColourAndLineWeight) {
    struct Case {
        // The value 1 hides the entity and 2 does not, so it is not enough for the decoder to test
        // for non-zero.
        int32_t invisible;
        // An index and not a width: 5 gives 0.18, while 29, 30 and 31 give the special values -1,
        // -2 and -3.
        uint8_t lineWeight;
        bool visible;
        double weight;
    } cases[] = {{0, 5, true, 0.18}, {1, 30, false, -2}, {2, 31, true, -3}, {0, 29, true, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.invisible);
        EntitySpec e{19,
                     0x100,
                     {},
                     [](TkwDWGBits& b, TkwDWGVersion) {
                         b.WriteBit(true);
                         b.WriteRD(1);
                         // A DD is written against a default that the reader must know too, here
                         // the start coordinate of the same axis. The axes are interleaved: X of
                         // start and end (1 and 2), then Y of start and end (3 and 4).
                         b.WriteDD(2, 1);
                         b.WriteRD(3);
                         b.WriteDD(4, 3);
                         b.WriteBit(true);
                         b.WriteBit(true);
                     },
                     LayerOnlyHandles};
        e.Common.Invisible = k.invisible;
        e.Common.LineWeight = k.lineWeight;
        // A plain colour number without flag bits, so it brings no handle and LayerOnlyHandles
        // still fits the record.
        e.Common.ColorFlags = 3;
        const Bytes file = EntityFile(acR2000, {e});
        EntityReader reader(nullptr, file);
        reader.ReadAs(acR2000);
        auto* line = reader.Object<TkwDXFLine>(0x100);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->Visibility(), k.visible);
        EXPECT_DOUBLE_EQ(line->LineWeight(), k.weight);
        EXPECT_EQ(line->ColorCAD().Color, 3u);
    }
}

TEST_F(DwgEntityTest, LinesOfEachVersion) {
    for (TkwDWGVersion v : EntityVersions()) {
        SCOPED_TRACE(int(v));
        // Gives two lines: from (1, 2, 3) to (4, 5, 6), and with zeroZ one from (1, 2, 0) to
        // itself. In the second, both DD values equal their defaults, which tests the form that
        // stores no number at all.
        const auto line = [](uint64_t handle, bool zeroZ) {
            return EntitySpec{
                19,
                handle,
                {},
                [zeroZ](TkwDWGBits& b, TkwDWGVersion v) {
                    if (v <= acR14) {
                        b.Write3BD({1, 2, zeroZ ? 0.0 : 3.0});
                        b.Write3BD({zeroZ ? 1.0 : 4.0, zeroZ ? 2.0 : 5.0, zeroZ ? 0.0 : 6.0});
                        b.WriteBD(0);
                        b.Write3BD({0, 0, 1});
                        return;
                    }
                    b.WriteBit(zeroZ);
                    b.WriteRD(1);
                    b.WriteDD(zeroZ ? 1 : 4, 1);
                    b.WriteRD(2);
                    b.WriteDD(zeroZ ? 2 : 5, 2);
                    // The Z pair is there only when the first bit was clear. A reader that looked
                    // for it in the flat line would take the thickness bits for a coordinate.
                    if (!zeroZ) {
                        b.WriteRD(3);
                        b.WriteDD(6, 3);
                    }
                    b.WriteBit(false);  // thickness follows
                    b.WriteBD(7);
                    b.WriteBit(true);  // extrusion 0, 0, 1
                },
                LayerOnlyHandles};
        };
        const Bytes file = EntityFile(v, {line(0x100, false), line(0x101, true)});
        EntityReader reader(nullptr, file);
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* full = reader.Object<TkwDXFLine>(0x100);
        auto* flat = reader.Object<TkwDXFLine>(0x101);
        ASSERT_TRUE(full && flat);
        EXPECT_EQ(full->Point().Z, 3.0);
        EXPECT_EQ(full->Point1().X, 4.0);
        EXPECT_EQ(full->Point1().Z, 6.0);
        // The R14 record above stores a thickness of 0, so 7 can be expected only from the later
        // layouts.
        if (v > acR14) {
            EXPECT_EQ(full->ZThick(), 7.0);
        }
        // Zero length at the start point, Z 0.
        EXPECT_EQ(flat->Point1().X, 1.0);
        EXPECT_EQ(flat->Point1().Y, 2.0);
        EXPECT_EQ(flat->Point1().Z, 0.0);
    }
}

// One record of each type in a single R2004 file. Each writes distinct values, so a field read in
// the wrong place shows as a wrong number in the checks below.
TEST_F(DwgEntityTest, CurvesSolidsFacesAndRays) {
    const TkwDWGVersion v = acR2004;
    std::vector<EntitySpec> entities = {
        {27,
         0x100,
         {},
         [](TkwDWGBits& b, TkwDWGVersion) {
             b.Write3BD({1, 2, 3});
             b.WriteBit(true);  // thickness 0
             b.WriteBit(true);  // extrusion 0, 0, 1
             b.WriteBD(0.5);
         },
         LayerOnlyHandles},
        {17,
         0x101,
         {},
         [](TkwDWGBits& b, TkwDWGVersion) {
             b.Write3BD({1, 1, 0});
             b.WriteBD(2);
             // The bits for thickness and extrusion stand between the radius and the angles, not
             // at the end of the record.
             b.WriteBit(true);
             b.WriteBit(true);
             b.WriteBD(kPi / 2);
             b.WriteBD(kPi);
         },
         LayerOnlyHandles},
        {35,
         0x102,
         {},
         [](TkwDWGBits& b, TkwDWGVersion) {
             b.Write3BD({5, 5, 0});
             b.Write3BD({3, 0, 0});
             // The ellipse stores its extrusion as three full numbers even in R2004, without the
             // leading bit that the arc has.
             b.Write3BD({0, 0, 1});
             b.WriteBD(0.5);
             b.WriteBD(kPi);
             b.WriteBD(2 * kPi);
         },
         LayerOnlyHandles},
        {31,
         0x103,
         {},
         [](TkwDWGBits& b, TkwDWGVersion) {
             b.WriteBit(true);  // thickness 0
             // Stored once for all four corners, which hold only X and Y. The reader has to copy
             // it to each of them, hence the check that every corner has Z 5.
             b.WriteBD(5);      // elevation
             // The corners are (0, 10), (1, 11), (2, 12) and (3, 13), so the Y of 13 below proves
             // that the fourth corner was read last.
             for (double x : {0.0, 1.0, 2.0, 3.0}) b.Write2RD(TF2DPoint{x, 10 + x});
             b.WriteBit(true);
         },
         LayerOnlyHandles},
        {28,
         0x104,
         {},
         [](TkwDWGBits& b, TkwDWGVersion) {
             // A clear bit announces the flags, but they come last in the record, after all
             // corners: the 5 written at the end.
             b.WriteBit(false);  // flags stored
             b.WriteBit(false);  // Z stored
             b.WriteRD(1);
             b.WriteRD(2);
             b.WriteRD(3);
             b.WriteDD(4, 1);
             b.WriteDD(2, 2);
             b.WriteDD(3, 3);
             // A BB of 0 is a DD that takes its default. Six of them cover X, Y and Z of two
             // corners, and the default is the corner before, so Point3 repeats (4, 2, 3) and not
             // the first corner.
             for (int i = 0; i < 6; ++i) b.WriteBB(0);  // third and fourth as the second
             b.WriteBS(5);
         },
         LayerOnlyHandles},
        {28,
         0x105,
         {},
         [](TkwDWGBits& b, TkwDWGVersion) {
             b.WriteBit(true);  // no flags
             b.WriteBit(true);  // Z 0
             b.WriteRD(7);
             b.WriteRD(8);
             // The Z bit saves only the Z of the first corner. The other three still have three DD
             // values each, which makes nine, and all of them fall back to (7, 8, 0).
             for (int i = 0; i < 9; ++i) b.WriteBB(0);
         },
         LayerOnlyHandles},
        {41,
         0x106,
         {},
         [](TkwDWGBits& b, TkwDWGVersion) {
             b.Write3BD({1, 2, 0});
             b.Write3BD({0, 1, 0});
         },
         LayerOnlyHandles},
    };
    const Bytes file = EntityFile(v, entities);
    EntityReader reader(nullptr, file);
    reader.ReadAs(v);
    EXPECT_EQ(reader.StoredError(), "");
    auto* point = reader.Object<TkwDXFPoint>(0x100);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->ZThick(), 0.0);
    EXPECT_EQ(point->Extrusion().Z, 1.0);
    EXPECT_EQ(point->Point().Z, 3.0);
    auto* arc = reader.Object<TkwDXFArc>(0x101);
    ASSERT_NE(arc, nullptr);
    EXPECT_DOUBLE_EQ(arc->StartAngle(), 90.0);
    EXPECT_DOUBLE_EQ(arc->EndAngle(), 180.0);
    EXPECT_EQ(arc->Radius(), 2.0);
    auto* ellipse = reader.Object<TkwDXFEllipse>(0x102);
    ASSERT_NE(ellipse, nullptr);
    EXPECT_DOUBLE_EQ(ellipse->StartAngle(), 180.0);
    EXPECT_DOUBLE_EQ(ellipse->EndAngle(), 360.0);
    EXPECT_EQ(ellipse->RadPt().X, 3.0);
    EXPECT_EQ(ellipse->Ratio(), 0.5);
    auto* solid = reader.Object<TkwDXFSolid>(0x103);
    ASSERT_NE(solid, nullptr);
    for (const TFPoint& p : {solid->Point(), solid->Point1(), solid->Point2(), solid->Point3()})
        EXPECT_EQ(p.Z, 5.0);
    EXPECT_EQ(solid->Point3().Y, 13.0);
    auto* face = reader.Object<TkwDXF3dFace>(0x104);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->Flags(), 5);
    EXPECT_EQ(face->Point3().X, 4.0);
    EXPECT_EQ(face->Point3().Z, 3.0);
    auto* flatFace = reader.Object<TkwDXF3dFace>(0x105);
    ASSERT_NE(flatFace, nullptr);
    EXPECT_EQ(flatFace->Flags(), 0);
    EXPECT_EQ(flatFace->Point3().X, 7.0);
    EXPECT_EQ(flatFace->Point3().Y, 8.0);
    auto* xline = reader.Object<TkwDXFXline>(0x106);
    ASSERT_NE(xline, nullptr);
    EXPECT_EQ(xline->StartPoint().Y, 2.0);
    EXPECT_EQ(xline->Direction().Y, 1.0);
}

TEST_F(DwgEntityTest, LightweightPolylines) {
    for (TkwDWGVersion v : {acR14, acR2000, acR2010}) {
        SCOPED_TRACE(int(v));
        EntitySpec e{77,
                     0x100,
                     {},
                     [](TkwDWGBits& b, TkwDWGVersion v) {
                         const bool ids = v >= acR2010;
                         // 512 is closed and 256 the line type generation. 8, 16 and 32 announce
                         // elevation, bulges and widths; 1024 announces vertex identifiers, which
                         // are written from R2010 on.
                         b.WriteBS(512 | 256 | 16 | 32 | 8 | (ids ? 1024 : 0));
                         b.WriteBD(2.5);  // elevation
                         b.WriteBL(3);
                         // The counts all stand before the arrays: points, bulges, identifiers,
                         // widths. The surplus bulge, 9.0, belongs to no vertex but must still be
                         // read past, or the identifiers and widths behind it would be read from
                         // the wrong place.
                         b.WriteBL(4);  // one bulge more than points
                         if (ids) b.WriteBL(3);
                         // Two width pairs for three points: the last vertex gets none and is
                         // expected to have width 0.
                         b.WriteBL(2);
                         b.WriteRD(1);
                         b.WriteRD(2);
                         for (double x : {3.0, 5.0}) {
                             if (v <= acR14) {
                                 b.WriteRD(x);
                                 b.WriteRD(2);
                             } else {
                                 // The default is the same coordinate of the point before. The X
                                 // values run 1, 3, 5, so it is x - 2; Y stays 2. R14 stores each
                                 // point in full instead.
                                 b.WriteDD(x, x - 2);
                                 b.WriteDD(2, 2);
                             }
                         }
                         for (double bulge : {0.5, 0.0, -1.0, 9.0}) b.WriteBD(bulge);
                         if (ids)
                             for (int i = 0; i < 3; ++i) b.WriteBL(i + 1);
                         // Pairs of start and end width: 0.1 and 0.2 for vertex 0, 0.3 and 0.4 for
                         // vertex 1.
                         for (double w : {0.1, 0.2, 0.3, 0.4}) b.WriteBD(w);
                     },
                     LayerOnlyHandles};
        const Bytes file = EntityFile(v, {e});
        EntityReader reader(nullptr, file);
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* poly = reader.Object<TkwDXFLWPolyline>(0x100);
        ASSERT_NE(poly, nullptr);
        EXPECT_TRUE(poly->Closed());
        EXPECT_TRUE(poly->IsPLinegen());
        EXPECT_EQ(poly->Elevation(), 2.5);
        ASSERT_EQ(poly->VertexCount(), 3);
        EXPECT_EQ(poly->GetVertex(2)->Point().X, 5.0);
        EXPECT_EQ(poly->GetVertex(2)->Point().Y, 2.0);
        EXPECT_EQ(poly->GetVertex(2)->Bulge(), -1.0);
        EXPECT_EQ(poly->GetVertex(0)->Bulge(), 0.5);
        EXPECT_EQ(poly->GetVertex(1)->StartWidth(), 0.3);
        EXPECT_EQ(poly->GetVertex(1)->EndWidth(), 0.4);
        EXPECT_EQ(poly->GetVertex(2)->StartWidth(), 0.0);
    }
}

TEST_F(DwgEntityTest, SplinesOfEachScenario) {
    struct Case {
        const char* name;
        TkwDWGVersion v;
        // The last two are written from R2013 on, where they can overrule the stored scenario; for
        // older versions the cases leave them 0.
        int32_t scenario, splineFlags, knotParameter;
        bool rational, closed, periodic, weighted;
        // The counts are what the record stores and need not make a proper curve: 5 knots with 2
        // control points of degree 3 must read back unchanged. In the expected flags periodic
        // alone gives 1, rational and closed together 5.
        int32_t knots, controls, fits, flags;
    } cases[] = {
        {"control points", acR2000, 1, 0, 0, false, false, true, false, 8, 4, 0, 1},
        {"weighted, rational, closed", acR2004, 1, 0, 0, true, true, false, true, 5, 2, 0, 5},
        {"fit points", acR2000, 2, 0, 0, false, false, false, false, 0, 0, 3, 0},
        {"R2013 custom knots", acR2013, 1, 0, 15, false, false, false, false, 4, 2, 0, 0},
        {"R2013 made from fit points", acR2013, 1, 9, 2, false, false, false, false, 0, 0, 2, 0},
        {"R2013 fit scenario with custom knots", acR2013, 2, 1, 15, false, false, false, false, 8,
         4, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EntitySpec e{36,
                     0x100,
                     {},
                     [&k](TkwDWGBits& b, TkwDWGVersion v) {
                         b.WriteBS(k.scenario);
                         int32_t s = k.scenario;
                         if (v >= acR2013) {
                             b.WriteBL(k.splineFlags);
                             b.WriteBL(k.knotParameter);
                             // Works out which layout follows, as the decoder has to. The order of
                             // the two tests matters: with scenario 2, flags 1 and parameter 15
                             // the second wins and control points follow. With flags 9 and
                             // parameter 2 the stored scenario 1 turns into fit points.
                             if (k.splineFlags & 1) s = 2;
                             if (k.knotParameter == 15) s = 1;
                         }
                         b.WriteBS(3);
                         if (s & 2) {
                             b.WriteBD(0.001);
                             b.Write3BD({1, 0, 0});
                             b.Write3BD({0, 1, 0});
                             b.WriteBL(k.fits);
                         }
                         if (s & 1) {
                             b.WriteBit(k.rational);
                             b.WriteBit(k.closed);
                             b.WriteBit(k.periodic);
                             b.WriteBD(1e-7);
                             b.WriteBD(1e-7);
                             b.WriteBL(k.knots);
                             b.WriteBL(k.controls);
                             b.WriteBit(k.weighted);
                         }
                         // The arrays come after all the counts. A case gives 0 for the counts its
                         // layout does not store, so those loops write nothing.
                         for (int i = 0; i < k.knots; ++i) b.WriteBD(i);
                         for (int i = 0; i < k.controls; ++i) {
                             b.Write3BD({double(i), 1, 0});
                             // A weight follows its own control point directly; there is no
                             // separate array of weights.
                             if (k.weighted) b.WriteBD(0.5);
                         }
                         for (int i = 0; i < k.fits; ++i) b.Write3BD({double(i), 2, 0});
                     },
                     LayerOnlyHandles};
        const Bytes file = EntityFile(k.v, {e});
        EntityReader reader(nullptr, file);
        reader.ReadAs(k.v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* spline = reader.Object<TkwDXFSpline>(0x100);
        ASSERT_NE(spline, nullptr);
        EXPECT_EQ(spline->Degree(), 3);
        EXPECT_EQ(spline->KnotCount(), k.knots);
        EXPECT_EQ(spline->ControlCount(), k.controls);
        EXPECT_EQ(spline->FitCount(), k.fits);
        EXPECT_EQ(spline->WeightCount(), k.weighted ? k.controls : 0);
        EXPECT_EQ(spline->Flags(), k.flags);
        // Keeps the index from becoming -1 in the cases that have no control points.
        if (k.controls > 0) {
            EXPECT_EQ(spline->GetControlPoint(k.controls - 1).X, k.controls - 1);
        }
        if (k.fits > 0) {
            EXPECT_EQ(spline->GetFitPoint(k.fits - 1).Y, 2.0);
        }
    }
}

TEST_F(DwgEntityTest, InsertScalesAndArrays) {
    struct Case {
        // Two bits: 3 stores nothing (1, 1, 1), 2 stores X for all three axes, 1 leaves X at 1 and
        // stores Y and Z, 0 stores all three.
        uint8_t flags;
        std::vector<double> stored;  // RD X, then DD Y and Z as written
        TFPoint expected;
    } cases[] = {
        {3, {}, {1, 1, 1}}, {2, {4}, {4, 4, 4}}, {1, {2, 3}, {1, 2, 3}}, {0, {5, 6, 7}, {5, 6, 7}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.flags));
        EntitySpec e{8,
                     0x100,
                     {},
                     [&k](TkwDWGBits& b, TkwDWGVersion) {
                         b.Write3BD({10, 20, 0});
                         b.WriteBB(k.flags);
                         size_t i = 0;
                         if (!(k.flags & 1)) b.WriteRD(k.stored[i++]);
                         // Y and Z are written against X. For flags 1 no X is stored, so the
                         // default is 1 and stored[0] is already the Y, 2.
                         const double x = (k.flags & 1) ? 1.0 : k.stored[0];
                         if (k.flags < 2) {
                             b.WriteDD(k.stored[i++], x);
                             b.WriteDD(k.stored[i++], x);
                         }
                         b.WriteBD(kPi);
                         b.Write3BD({0, 0, 1});
                         b.WriteBit(false);
                         // Type 8 adds the array behind the fields of a plain insert: 3 columns, 2
                         // rows, then the column spacing 1.5 and the row spacing 2.5.
                         b.WriteBS(3);  // columns
                         b.WriteBS(2);  // rows
                         b.WriteBD(1.5);
                         b.WriteBD(2.5);
                     },
                     [](TkwDWGBits& b, TkwDWGVersion v) {
                         LayerOnlyHandles(b, v);
                         b.WriteHandle(0x50, 5);
                     }};
        const Bytes file = EntityFile(acR2000, {e});
        EntityReader reader(nullptr, file);
        reader.ReadAs(acR2000);
        EXPECT_EQ(reader.StoredError(), "");
        auto* array = reader.Object<TkwCADMInsert>(0x100);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->Scale().X, k.expected.X);
        EXPECT_EQ(array->Scale().Y, k.expected.Y);
        EXPECT_EQ(array->Scale().Z, k.expected.Z);
        EXPECT_FLOAT_EQ(array->Angle(), 180.0f);
        EXPECT_EQ(array->NumCols(), 3);
        EXPECT_EQ(array->NumRows(), 2);
        EXPECT_EQ(array->RowSpacing(), 2.5);
    }
}

namespace {

// A 2-D polyline with its vertices and the end of its sequence. Before R2004 the polyline names
// its first and last vertex and each vertex links to the next; from R2004 it lists them.
std::vector<EntitySpec> Polyline2D(uint64_t h, const std::vector<double>& widths) {
    // One polyline takes n + 2 handles in a row: h for itself, h + 1 to h + n for the vertices and
    // h + n + 1 for the end. They must not have gaps: the vertices store no links, so before R2004
    // the next one is taken to be the handle plus one.
    const int32_t n = static_cast<int32_t>(widths.size());
    std::vector<EntitySpec> out;
    EntitySpec poly{15,
                    h,
                    {},
                    [n](TkwDWGBits& b, TkwDWGVersion v) {
                        b.WriteBS(1);  // closed
                        b.WriteBS(0);
                        b.WriteBD(0);
                        b.WriteBD(0);
                        WriteDefaultThickness(b, v);
                        b.WriteBD(0);
                        WriteDefaultExtrusion(b, v);
                        if (v >= acR2004) b.WriteBL(n);
                    },
                    [h, n](TkwDWGBits& b, TkwDWGVersion v) {
                        LayerOnlyHandles(b, v);
                        if (v >= acR2004) {
                            for (int32_t i = 1; i <= n; ++i) b.WriteHandle(h + i, 4);
                        } else {
                            // With a single vertex the first and the last handle are the same,
                            // which is how a reader knows that the chain ends there.
                            b.WriteHandle(h + 1, 4);
                            b.WriteHandle(h + n, 4);
                        }
                        b.WriteHandle(h + n + 1, 3);  // the end of the sequence
                    }};
    out.push_back(poly);
    for (int32_t i = 1; i <= n; ++i) {
        const double w = widths[size_t(i - 1)];
        EntitySpec vertex{10,
                          h + i,
                          {},
                          [i, w](TkwDWGBits& b, TkwDWGVersion v) {
                              b.WriteRC(uint8_t(0));
                              b.Write3BD({double(i), 0, 0});
                              b.WriteBD(w);
                              // A negative width stands for both ends and saves the second number:
                              // -0.5 reads as 0.5 and 0.5. Otherwise the end width follows, here w
                              // + 1, so 2 gives 2 and 3.
                              if (w >= 0) b.WriteBD(w + 1);
                              b.WriteBD(0.25);
                              if (v >= acR2010) b.WriteBL(i);
                              b.WriteBD(0);
                          },
                          [h](TkwDWGBits& b, TkwDWGVersion v) {
                              b.WriteHandle(h, 4);
                              LayerOnlyHandles(b, v);
                          }};
        // Mode 0 matches the owner handle that the vertex writes first. With the default mode the
        // decoder would not expect it and would take the polyline's handle for a later one.
        vertex.Common.Mode = 0;
        out.push_back(vertex);
    }
    EntitySpec seqend{6, h + n + 1, {}, {}, {}};
    out.push_back(seqend);
    return out;
}

}  // namespace

// Going through all layouts covers both ways to find the vertices: the chain up to R2000 and the
// list from R2004 on.
TEST_F(DwgEntityTest, PolylinesOwnTheirVertices) {
    for (TkwDWGVersion v : EntityVersions()) {
        SCOPED_TRACE(int(v));
        std::vector<EntitySpec> entities = Polyline2D(0x100, {-0.5, 1.0, 2.0});
        const Bytes file = EntityFile(v, entities);
        EntityReader reader(nullptr, file);
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* poly = reader.Object<TkwDXFPolyline>(0x100);
        ASSERT_NE(poly, nullptr);
        EXPECT_TRUE(poly->Closed());
        ASSERT_EQ(poly->VertexCount(), 3);
        const TkwDXFVertex* first = poly->GetVertex(0);
        EXPECT_EQ(first->StartWidth(), 0.5);
        EXPECT_EQ(first->EndWidth(), 0.5);
        EXPECT_EQ(first->Bulge(), 0.25);
        EXPECT_EQ(poly->GetVertex(2)->Point().X, 3.0);
        EXPECT_EQ(poly->GetVertex(2)->EndWidth(), 3.0);
    }
}

TEST_F(DwgEntityTest, ChainsOfVerticesEndAtTheLastVertex) {
    // Each chain used to run on past the end of its sequence into the following polylines, one
    // nested read per polyline; this many would exhaust the stack.
    std::vector<EntitySpec> entities;
    const int32_t polylines = 20000;
    for (int32_t i = 0; i < polylines; ++i) {
        // The step of 3 leaves room for polyline, vertex and end. So the handles run on without a
        // gap from one polyline to the next, which is what would let a chain that missed its end
        // reach the following polyline.
        auto one = Polyline2D(0x100 + uint64_t(i) * 3, {1.0});
        entities.insert(entities.end(), one.begin(), one.end());
    }
    const Bytes file = EntityFile(acR2000, entities);
    EntityReader reader(nullptr, file);
    reader.ReadAs(acR2000);
    EXPECT_EQ(reader.StoredError(), "");
    auto* last = reader.Object<TkwDXFPolyline>(0x100 + uint64_t(polylines - 1) * 3);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->VertexCount(), 1);
}

TEST_F(DwgEntityTest, MeshAndPolyFaceHeaders) {
    EntitySpec mesh{30,
                    0x100,
                    {},
                    [](TkwDWGBits& b, TkwDWGVersion) {
                        b.WriteBS(16 | 1);
                        b.WriteBS(0);
                        b.WriteBS(4);  // M
                        b.WriteBS(6);  // N
                        b.WriteBS(0);  // M density: keeps M
                        b.WriteBS(5);  // N density replaces N
                        // No owned vertices: R2004 stores their number, and with 0 no vertex
                        // handles stand behind the layer.
                        b.WriteBL(0);
                    },
                    LayerOnlyHandles};
    EntitySpec pface{29,
                     0x101,
                     {},
                     [](TkwDWGBits& b, TkwDWGVersion) {
                         b.WriteBS(8);
                         b.WriteBS(3);
                         b.WriteBL(0);
                     },
                     LayerOnlyHandles};
    EntitySpec face{14,
                    0x102,
                    {},
                    [](TkwDWGBits& b, TkwDWGVersion) {
                        // Four signed vertex indices. The sign must survive the read, and
                        // PolyFaceVertexIndex counts from 1, so index 2 gives the -2.
                        for (int32_t i : {1, -2, 3, 0}) b.WriteBS(i);
                    },
                    LayerOnlyHandles};
    const Bytes file = EntityFile(acR2004, {mesh, pface, face});
    EntityReader reader(nullptr, file);
    reader.ReadAs(acR2004);
    EXPECT_EQ(reader.StoredError(), "");
    auto* m = reader.Object<TkwDXFPolyline>(0x100);
    auto* p = reader.Object<TkwDXFPolyline>(0x101);
    auto* f = reader.Object<TkwDXFVertex>(0x102);
    ASSERT_TRUE(m && p && f);
    EXPECT_TRUE(m->IsMesh());
    EXPECT_TRUE(m->Closed());
    EXPECT_EQ(m->MeshM(), 4);
    EXPECT_EQ(m->MeshN(), 5);
    // Neither this record nor the face stores any flags; the decoder sets them from the object
    // type.
    EXPECT_EQ(p->Flags(), TkwDXFPolyline::FlagPolyFace);
    EXPECT_EQ(p->MeshM(), 8);
    EXPECT_EQ(p->MeshN(), 3);
    EXPECT_EQ(f->Flags(), TkwDXFVertex::FlagPolyFaceRecord);
    EXPECT_EQ(f->PolyFaceVertexIndex(2), -2);
}

// Each broken entity claims far more data than its record holds. The count has to be checked
// against the object before it is used for memory or a loop, and the failure must stay with that
// one object.
TEST_F(DwgEntityTest, CountsBeyondTheirObjectFailTheObjectOnly) {
    struct Case {
        const char* name;
        EntitySpec entity;
    } cases[] = {
        {"lightweight polyline points",
         {77,
          0x100,
          {},
          [](TkwDWGBits& b, TkwDWGVersion) {
              b.WriteBS(0);
              b.WriteBL(0x7FFFFFFF);
          },
          LayerOnlyHandles}},
        {"lightweight polyline widths",
         {77,
          0x100,
          {},
          [](TkwDWGBits& b, TkwDWGVersion) {
              b.WriteBS(32);
              b.WriteBL(1);
              // The one point is a valid count, so a reader that checks just the number of points
              // would pass this by.
              b.WriteBL(100000000);
          },
          LayerOnlyHandles}},
        {"spline knots",
         {36,
          0x100,
          {},
          [](TkwDWGBits& b, TkwDWGVersion) {
              b.WriteBS(1);
              b.WriteBS(3);
              b.WriteBit(false);
              b.WriteBit(false);
              b.WriteBit(false);
              b.WriteBD(0);
              b.WriteBD(0);
              // At 8 bytes a number, 0x40000000 knots make 2^33 bytes, which wraps to 0 in 32
              // bits; a size check in that width would let it through.
              b.WriteBL(0x40000000);
              b.WriteBL(4);
              b.WriteBit(false);
          },
          LayerOnlyHandles}},
        {"polyline vertices",
         {16,
          0x100,
          {},
          [](TkwDWGBits& b, TkwDWGVersion) {
              b.WriteRC(uint8_t(0));
              b.WriteRC(uint8_t(0));
              // From R2004 this is the number of vertex handles that should follow, but the record
              // holds none beyond the layer.
              b.WriteBL(50000000);
          },
          LayerOnlyHandles}},
        {"graphics",
         {19,
          0x100,
          [] {
              EntityCommon c;
              c.GraphicsBytes = 100000;
              // The record says 100000 bytes of graphics and holds 4, so skipping by the count
              // would leave the object before its common data is read.
              c.GraphicsStored = 4;
              return c;
          }(),
          {},
          {}}},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Placed after the broken entity, so it can be read only if the reader goes on after the
        // failure.
        EntitySpec good{19,
                        0x101,
                        {},
                        [](TkwDWGBits& b, TkwDWGVersion) {
                            b.WriteBit(true);
                            b.WriteRD(1);
                            b.WriteDD(1, 1);
                            b.WriteRD(1);
                            b.WriteDD(1, 1);
                            b.WriteBit(true);
                            b.WriteBit(true);
                        },
                        LayerOnlyHandles};
        const Bytes file = EntityFile(acR2004, {k.entity, good});
        EntityReader reader(nullptr, file);
        reader.ReadAs(acR2004);
        // The whole text is compared, so the error must name the broken object, with its handle in
        // hexadecimal, and there must be no second error for the good line.
        EXPECT_EQ(reader.StoredError(), "EdwgError: Entity handle = $100.");
        EXPECT_EQ(reader.Object(0x100), nullptr);
        EXPECT_NE(reader.Object<TkwDXFLine>(0x101), nullptr);
    }
}

// A damaged map sends every other entry into the middle of the record before it (at each byte
// of its first few): those entries fail alone, every line they were meant to name and every
// other line still reads, and the read ends.
TEST_F(DwgEntityTest, MapEntriesInsideOtherObjectsFailThoseObjectsOnly) {
    for (TkwDWGVersion v : {acR2000, acR2013}) {
        SCOPED_TRACE(int(v));
        std::vector<EntitySpec> lines;
        for (uint64_t h = 0x100; h < 0x100 + 200; ++h) lines.push_back(UnitLineEntity(h));
        const auto record = [v](const EntitySpec& e) { return EntityRecord(v, e); };
        // Calls FileOfSpecs directly because EntityFile has no way to pass changed locations. The
        // layout is that of R2000 for both versions, and ReadAs then switches to the real one.
        const Bytes sound = FileOfSpecs(acR2000, lines, record);
        // The sound file is read once just to learn where its records lie; the damaged map is
        // worked out from these locations.
        EntityReader probe(nullptr, sound);
        probe.ReadAs(v);
        std::map<uint64_t, int32_t> inside;
        for (size_t i = 1; i < lines.size(); i += 2) {
            const int32_t before =
                probe.ObjMap()
                    .GetMapElement(probe.ObjMap().IndexOfHandle(lines[i - 1].Handle))
                    .Location;
            // The offset runs from 1 to 6: i = 1 gives 1, i = 11 gives 6 and i = 13 starts again
            // at 1. It is at least 1, since 0 would name the start of the record before, a sound
            // object.
            inside[lines[i].Handle] = before + 1 + int32_t(i / 2 % 6);
        }
        const Bytes damaged = FileOfSpecs(acR2000, lines, record, inside);
        EntityReader reader(nullptr, damaged);
        reader.ReadAs(v);
        for (const EntitySpec& e : lines) {
            // Lines whose own map entry was changed are left out; the others must read although a
            // false entry points into many of their records.
            if (!inside.count(e.Handle)) {
                EXPECT_NE(reader.Object<TkwDXFLine>(e.Handle), nullptr);
            }
        }
        EXPECT_GT(reader.ObjectsFailed(), 0);
        // An upper limit and not an exact number, since bits from the middle of a record may
        // happen to decode. More than the 100 changed entries would mean that a sound object
        // failed too.
        EXPECT_LE(reader.ObjectsFailed(), int32_t(inside.size()));
    }
}
