// Multiline styles, multilines and paper-space viewports of R14 to R2013 records built here.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DwgMLines.h"
#include "CAD/dwgdxf/DwgTables.h"
#include "CAD/dwgdxf/DwgViewports.h"
#include "CAD/model/Converter.h"
#include "CAD/model/MLines.h"
#include "CAD/model/Viewport.h"
#include "DwgEntityFiles.h"
#include "DwgObjectFiles.h"
#include "platform/core/TextCase.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

// A line type without elements, owned by the control 0x5.
Bytes MLineLType(TkwDWGVersion v, uint64_t handle, const std::string& name) {
    // The name is captured by value because the body is handed on as a callable and must not refer
    // to the caller's string. The fields have to be written in the order the reader takes them,
    // with the handles last and the owning control 0x5 first among them.
    return PlainObjectRecord(v, 57, handle, [name](TkwDWGBits& b) {
        b.WriteT(name, 1252, false);
        b.WriteBit(false);
        b.WriteBS(0);
        b.WriteBit(false);
        b.WriteT("", 1252, false);
        b.WriteBD(0);
        b.WriteRC(uint8_t('A'));
        b.WriteRC(uint8_t(0));
        // The strings area is written at its full size although the line type has no dashes. The
        // versions used with this record, R14 and R2000, store it in any case, and without it the
        // reader would take the handles for part of the area.
        b.WriteBytes(uint8_t(0), uint32_t(kLTypeStringsArea));
        b.WriteHandle(0x5, 4);
        b.WriteHandle(0, 3);
        b.WriteHandle(0, 5);
    });
}

// The line-type control with CONTINUOUS (0x8), DASHED (0x9), BYBLOCK (0x6) and BYLAYER (0x7):
// the last two lead the table, the others follow by handle.
std::vector<Bytes> MLineLineTypes(TkwDWGVersion v) {
    return {PlainObjectRecord(v, 56, 0x5,
                              [](TkwDWGBits& b) {
                                  // The count covers just the two ordinary entries, 0x8 and 0x9.
                                  // The handles of BYBLOCK and BYLAYER follow outside it, so
                                  // adding an ordinary line type means raising this number as
                                  // well.
                                  b.WriteBL(2);
                                  b.WriteHandle(0, 4);
                                  b.WriteHandle(0, 3);
                                  b.WriteHandle(0x8, 2);
                                  b.WriteHandle(0x9, 2);
                                  b.WriteHandle(0x6, 3);
                                  b.WriteHandle(0x7, 3);
                              }),
            MLineLType(v, 0x6, "ByBlock"), MLineLType(v, 0x7, "ByLayer"),
            MLineLType(v, 0x8, "Continuous"), MLineLType(v, 0x9, "DASHED")};
}

// A style "TRIPLE" with these stored flags and one element per line-type index.
Bytes MLineStyleRecord(TkwDWGVersion v, uint64_t handle, int32_t flags,
                       const std::vector<int32_t>& lineTypes) {
    return PlainObjectRecord(v, 73, handle, [=](TkwDWGBits& b) {
        b.WriteT("TRIPLE", 1252, false);
        b.WriteT("three lines", 1252, false);
        b.WriteBS(flags);
        b.WriteBS(4);  // fill colour
        b.WriteBD(std::numbers::pi / 2);
        b.WriteBD(std::numbers::pi / 2);
        // The element count is a single byte, so lineTypes may hold at most 255 entries. Offset
        // and colour are derived from the position: the third element, with i = 2, gets offset -1
        // and colour 3, which lets the test check each element without a table.
        b.WriteRC(uint8_t(lineTypes.size()));
        for (size_t i = 0; i < lineTypes.size(); ++i) {
            b.WriteBD(1.0 - double(i));
            b.WriteBS(int32_t(i + 1));
            b.WriteBS(lineTypes[i]);
        }
        b.WriteHandle(0, 4);
        b.WriteHandle(0, 3);
    });
}

TEST(DwgMLines, StyleFlagsTradeTheirBitPairs) {
    const struct {
        // The bits trade places in the pairs 0x1 and 0x2, 0x20 and 0x40, 0x200 and 0x400. So
        // 0x0422, which is 0x400 + 0x20 + 0x2, becomes 0x200 + 0x40 + 0x1 = 0x0241, and the second
        // row shows that the same trade leads back. Bit 0x10 belongs to no pair and stays.
        int32_t stored, model;
    } cases[] = {{0x0422, 0x0241}, {0x0241, 0x0422}, {0x0001 | 0x0010, 0x0002 | 0x0010}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(DwgMLineStyleFlags(c.stored), c.model) << c.stored;
}

TEST(DwgMLines, StyleElementsTakeTheirLineTypesByIndex) {
    for (TkwDWGVersion v : {acR14, acR2000}) {
        SCOPED_TRACE(int(v));
        std::vector<Bytes> records = MLineLineTypes(v);
        // The indexes 32767 and 32766 stand for BYLAYER and BYBLOCK, while 0 and 1 count through
        // the control's ordinary entries, CONTINUOUS and DASHED. The -1 matches no entry and must
        // fall back to BYLAYER instead of leaving the element without a line type.
        records.push_back(MLineStyleRecord(v, 0x20, 0x0422, {32767, 32766, 0, 1, -1}));
        const Bytes file = ObjectFile(v, records, {0x5, 0x6, 0x7, 0x8, 0x9, 0x20});
        auto conv = MakeConverter<TkwDWGConverter>();
        const TdwgLoadResult result = LoadDwg(*conv, file);
        EXPECT_EQ(result.Warning, "");
        TkwDXFEntity* styles = conv->GetSection(csMLineStyles);
        ASSERT_NE(styles, nullptr);
        auto* style = dynamic_cast<TkwMLineStyle*>(styles->FindEntByName("TRIPLE"));
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->Flags(), 0x0241);
        EXPECT_TRUE(style->Filled());
        EXPECT_EQ(style->ColorCAD().Color, 4u);
        ASSERT_EQ(style->Count(), 5);
        const char* expected[] = {"BYLAYER", "BYBLOCK", "CONTINUOUS", "DASHED", "BYLAYER"};
        for (int32_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const TkwMLineEntry* entry = style->GetEntry(i);
            EXPECT_EQ(entry->Offset(), 1.0 - i);
            EXPECT_EQ(entry->ColorCAD().Color, uint32_t(i + 1));
            ASSERT_NE(entry->LineType(), nullptr);
            // The records spell the names as "ByLayer" or "Continuous" while the expected ones are
            // in capitals, so the comparison has to ignore case.
            EXPECT_TRUE(platform::SameText(entry->LineType()->Name(), expected[i]))
                << entry->LineType()->Name();
        }
    }
}

TEST(DwgMLines, AStyleWithMoreElementsThanItsDataIsDropped) {
    const ObjectBody body = [](TkwDWGBits& b) {
        b.WriteT("X", 1252, false);
        b.WriteT("", 1252, false);
        b.WriteBS(0);
        b.WriteBS(1);
        b.WriteBD(0);
        b.WriteBD(0);
        // The record announces 250 elements and then ends its data. The style must count as one
        // failed object and must not appear in the section half filled.
        b.WriteRC(uint8_t(250));
    };
    const Bytes file = ObjectFile(acR2000, {PlainObjectRecord(acR2000, 73, 0x20, body)}, {0x20});
    auto conv = MakeConverter<TkwDWGConverter>();
    const TdwgLoadResult result = LoadDwg(*conv, file);
    EXPECT_EQ(result.ObjectsFailed, 1);
    TkwDXFEntity* styles = conv->GetSection(csMLineStyles);
    // With its one style dropped the section may not exist at all, so a null section is accepted
    // as well as one without the name.
    EXPECT_TRUE(!styles || !styles->FindEntByName("X"));
}

// One vertex as the test writes it. The record stores no number of lists per vertex, so Lists must
// have exactly as many entries as the multiline has lines; otherwise everything behind it shifts.
struct MLineVertexBits {
    TFPoint Point;
    std::vector<std::vector<double>> Lists;  // segment parameters per line
};

// Builds a multiline whose vertices all share the same directions. A storedCount of zero or more
// is written in place of the real number of vertices, which lets a test announce more than the
// record holds; the default -1 writes the real number.
EntitySpec MLineEntity(uint64_t handle, int32_t lines, const std::vector<MLineVertexBits>& vs,
                       int32_t storedCount = -1) {
    return EntitySpec{47,
                      handle,
                      {},
                      [=](TkwDWGBits& b, TkwDWGVersion) {
                          b.WriteBD(2.5);
                          b.WriteRC(uint8_t(1));
                          b.Write3BD({1, 2, 0});
                          b.Write3BD({0, 0, 1});
                          b.WriteBS(3);
                          b.WriteRC(uint8_t(lines));
                          b.WriteBS(storedCount >= 0 ? storedCount : int32_t(vs.size()));
                          for (const MLineVertexBits& v : vs) {
                              b.Write3BD(v.Point);
                              b.Write3BD({1, 0, 0});
                              b.Write3BD({0, 1, 0});
                              for (const auto& list : v.Lists) {
                                  b.WriteBS(int32_t(list.size()));
                                  for (double p : list) b.WriteBD(p);
                                  // The reader has to step over this count and its value to find
                                  // the next line's list. If it did not, the 1 and the 9 would be
                                  // taken for the start of the following data.
                                  b.WriteBS(1);  // one area-fill parameter, skipped
                                  b.WriteBD(9);
                              }
                          }
                      },
                      [](TkwDWGBits& b, TkwDWGVersion v) {
                          LayerOnlyHandles(b, v);
                          // Since no object has the handle 0x77, the multiline must load with a
                          // null style and without a stored error.
                          b.WriteHandle(0x77, 5);  // the style, not in the file
                      }};
}

TEST(DwgMLines, VerticesReadTheirListsForEachLine) {
    // The list lengths cover the interesting cases for two lines: longer than two, exactly two, a
    // single value and none at all.
    const std::vector<MLineVertexBits> vertices = {{{1, 2, 0}, {{0.5, 0, 2, 3}, {-0.5}}},
                                                   {{6, 2, 0}, {{0.5, 0}, {-0.5, 0}}},
                                                   {{9, 2, 0}, {{0.5}, {}}}};
    for (TkwDWGVersion v : EntityVersions()) {
        SCOPED_TRACE(int(v));
        const Bytes file = EntityFile(v, {MLineEntity(0x100, 2, vertices)});
        EntityReader reader(nullptr, file);
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* mline = reader.Object<TkwCADMLine>(0x100);
        ASSERT_NE(mline, nullptr);
        EXPECT_EQ(mline->ScaleFactor(), 2.5);
        EXPECT_EQ(mline->Justify(), 1);
        EXPECT_EQ(mline->StartPoint().Y, 2);
        EXPECT_EQ(mline->Flags(), 3);
        EXPECT_EQ(mline->Style(), nullptr);
        ASSERT_EQ(mline->ItemsCount(), 3);
        for (int32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const TkwMVertex* vertex = mline->GetItem(i);
            EXPECT_EQ(vertex->Point().X, vertices[size_t(i)].Point.X);
            EXPECT_EQ(vertex->Miter().Y, 1);
            ASSERT_EQ(vertex->ParamsCount(), 2);
            for (int32_t k = 0; k < 2; ++k) {
                const auto& list = vertices[size_t(i)].Lists[size_t(k)];
                // A line has room for at least two parameters even when fewer are stored: lists of
                // 4, 1 and 0 values give counts of 4, 2 and 2. The loop below compares just the
                // stored values, narrowed to float as the model returns them.
                EXPECT_EQ(vertex->GetPCount(k), std::max<int32_t>(2, int32_t(list.size())));
                for (size_t n = 0; n < list.size(); ++n)
                    EXPECT_EQ(vertex->GetParam(k, int32_t(n)), float(list[n]));
            }
        }
    }
}

TEST(DwgMLines, AVertexCountBeyondTheObjectDropsIt) {
    // One vertex is written but 30000 are announced. The reader must give up the whole entity and
    // keep the reason as its stored error; nothing is thrown out of ReadAs here.
    const Bytes file = EntityFile(acR2000, {MLineEntity(0x100, 1, {{{0, 0, 0}, {{0, 0}}}}, 30000)});
    EntityReader reader(nullptr, file);
    reader.ReadAs(acR2000);
    EXPECT_NE(reader.StoredError(), "");
    EXPECT_EQ(reader.Object<TkwCADMLine>(0x100), nullptr);
}

// ----- viewports

constexpr uint64_t kViewportAcadApp = 0x12;

// One "ACAD" block of MVIEW data: the view target and direction, then the reals twist, height,
// centre X and Y, an unused one, front and back clip, and two frozen layers by handle.
void ViewportAcadData(TkwDWGBits& b) {
    // The items go to a stream of their own because the block's size comes before its content.
    // Every item is made of whole bytes: two points of 25, eight reals of 9 and two layers of 9
    // make 140 bytes.
    TkwDWGBits items;
    const auto point = [&items](const TFPoint& p) {
        items.WriteRC(uint8_t(10));
        items.Write3RD(p);
    };
    const auto real = [&items](double d) {
        items.WriteRC(uint8_t(40));
        items.WriteRD(d);
    };
    const auto layer = [&items](uint64_t h) {
        items.WriteRC(uint8_t(3));
        // The eight bytes of a layer handle go out with the highest first, so 0x31 is written as
        // seven zero bytes followed by 0x31.
        for (int i = 7; i >= 0; --i) items.WriteRC(uint8_t(h >> (8 * i)));
    };
    point({1, 2, 3});
    point({0, 0, 1});
    // The reals carry no names and are told apart by their order alone, so one left out would move
    // all that follow. The values 99 and 123 belong to no field that the test checks; they take up
    // places in the sequence.
    for (double d : {std::numbers::pi / 2, 50.0, 7.0, 8.0, 99.0, 4.0, -4.0, 123.0}) real(d);
    layer(0x31);
    layer(0x32);
    b.WriteBS(int32_t(items.Size()));
    b.WriteHandle(kViewportAcadApp, 5);
    AppendBits(b, items);
    // A size of zero ends the list of application blocks; the entity's own data follows it.
    b.WriteBS(0);
}

// Centre, width and height on the sheet, the part of the viewport that R14 and the later versions
// store alike.
void ViewportSheet(TkwDWGBits& b) {
    b.Write3BD({100, 50, 0});
    b.WriteBD(80);
    b.WriteBD(40);
}

TEST(DwgViewports, AnR14ViewportTakesItsViewFromTheAcadData) {
    for (bool withData : {true, false}) {
        SCOPED_TRACE(withData);
        EntitySpec e{34,
                     0x100,
                     {},
                     [](TkwDWGBits& b, TkwDWGVersion) { ViewportSheet(b); },
                     [](TkwDWGBits& b, TkwDWGVersion v) {
                         LayerOnlyHandles(b, v);
                         b.WriteHandle(0x40, 5);  // viewport entity header
                     }};
        if (withData) e.EED = ViewportAcadData;
        const Bytes file = EntityFile(acR14, {e});
        EntityReader reader(nullptr, file);
        // This is the handle the data block is written under, and it has to be known before
        // ReadAs, which is when the block is recognised as the one to take the view from.
        reader.SetACADAppID(kViewportAcadApp);
        reader.ReadAs(acR14);
        EXPECT_EQ(reader.StoredError(), "");
        auto* viewport = reader.Object<TkwDXFViewport>(0x100);
        ASSERT_NE(viewport, nullptr);
        EXPECT_EQ(viewport->PSpaceCenter().X, 100);
        EXPECT_EQ(viewport->PSpaceWidth(), 80);
        EXPECT_EQ(viewport->PSpaceHeight(), 40);
        if (!withData) {
            // Without the block nothing in the record describes the view, so the fields are
            // compared with those of a newly built viewport and not with literal numbers. The
            // sheet fields checked above do not depend on the block.
            const TkwDXFViewport defaults;
            EXPECT_EQ(viewport->ViewTarget().X, defaults.ViewTarget().X);
            EXPECT_EQ(viewport->ViewDirection().Z, defaults.ViewDirection().Z);
            EXPECT_EQ(viewport->ViewTwistAngle(), defaults.ViewTwistAngle());
            EXPECT_EQ(viewport->MSpaceHeight(), defaults.MSpaceHeight());
            EXPECT_EQ(viewport->FrozenLayers().Count(), 0);
            continue;
        }
        EXPECT_EQ(viewport->ViewTarget().Z, 3);
        EXPECT_EQ(viewport->ViewDirection().Z, 1);
        // The twist is stored in radians and held in degrees, so pi / 2 comes back as 90. The
        // tolerance absorbs the rounding of the conversion.
        EXPECT_NEAR(viewport->ViewTwistAngle(), 90, 1e-5);
        EXPECT_EQ(viewport->MSpaceHeight(), 50);
        EXPECT_EQ(viewport->MSpaceCenter().X, 7);
        EXPECT_EQ(viewport->MSpaceCenter().Y, 8);
        EXPECT_EQ(viewport->FrontClipPlane(), 4);
        EXPECT_EQ(viewport->BackClipPlane(), -4);
        ASSERT_EQ(viewport->FrozenLayers().Count(), 2);
        EXPECT_EQ(viewport->FrozenLayers()[1], 0x32);
    }
}

// The view fields of R2000 and later, 3 frozen layers and a clipping boundary handle.
void ViewportFields(TkwDWGBits& b, TkwDWGVersion v) {
    ViewportSheet(b);
    b.Write3BD({5, 6, 7});
    b.Write3BD({0, 1, 0});
    b.WriteBD(std::numbers::pi);
    b.WriteBD(25);
    b.WriteBD(50);  // lens
    b.WriteBD(2);
    b.WriteBD(-2);
    b.WriteBD(0);  // snap angle
    b.Write2RD(TF2DPoint{11, 12});
    for (int i = 0; i < 3; ++i) b.Write2RD(TF2DPoint{1, 1});
    b.WriteBS(0);  // circle zoom
    if (v >= acR2007) b.WriteBS(5);
    // The number of frozen layers. It must agree with the three layer handles the test writes,
    // because the boundary handle comes straight after them and would otherwise be taken for a
    // layer, or a layer for the boundary.
    b.WriteBL(3);
    b.WriteBL(0x8000);
    // Before R2007 this text sits among the data. From R2007 on it is left out here and comes from
    // the Strings callback that the test sets on the entity.
    if (v < acR2007) b.WriteT("", 1252, false);
    b.WriteRC(uint8_t(0));
    b.WriteBB(0);
    b.Write3BD({0, 0, 0});
    b.Write3BD({1, 0, 0});
    b.Write3BD({0, 1, 0});
    b.WriteBD(0);
    b.WriteBS(0);
    if (v >= acR2004) b.WriteBB(0);
}

TEST(DwgViewports, LaterViewportsListTheirFrozenLayersAndBoundary) {
    for (TkwDWGVersion v : EntityVersions()) {
        // R14 and earlier take their view from the "ACAD" data, which the previous test covers.
        if (v < acR2000) continue;
        for (uint64_t boundary : {uint64_t(0), uint64_t(0x101)}) {
            SCOPED_TRACE(std::to_string(int(v)) + " boundary " + std::to_string(boundary));
            EntitySpec viewport{
                34, 0x100, {}, ViewportFields, [boundary](TkwDWGBits& b, TkwDWGVersion v) {
                    LayerOnlyHandles(b, v);
                    for (uint64_t h : {0x31, 0x32, 0x33}) b.WriteHandle(h, 5);
                    b.WriteHandle(boundary, 5);
                }};
            viewport.Strings = [](TkwDWGBits& b, TkwDWGVersion) { b.WriteT("", 1252, true); };
            // The line is in the file for both boundary values, so the two files differ in the
            // boundary handle alone.
            const EntitySpec line = UnitLineEntity(0x101);
            const Bytes file = EntityFile(v, {viewport, line});
            EntityReader reader(nullptr, file);
            reader.ReadAs(v);
            EXPECT_EQ(reader.StoredError(), "");
            auto* read = reader.Object<TkwDXFViewport>(0x100);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->ViewTarget().Z, 7);
            EXPECT_EQ(read->ViewDirection().Y, 1);
            EXPECT_NEAR(read->ViewTwistAngle(), 180, 1e-4);
            EXPECT_EQ(read->MSpaceHeight(), 25);
            EXPECT_EQ(read->FrontClipPlane(), 2);
            EXPECT_EQ(read->BackClipPlane(), -2);
            EXPECT_EQ(read->MSpaceCenter().X, 11);
            EXPECT_EQ(read->MSpaceCenter().Y, 12);
            ASSERT_EQ(read->FrozenLayers().Count(), 3);
            EXPECT_EQ(read->FrozenLayers()[2], 0x33);
            EXPECT_EQ(read->ClippingBoundaryHandle(), boundary);
            // The handle 0x101 must lead to the line entity itself, and a zero handle to no
            // boundary. The data fields are identical in both cases, so the clipping bit checked
            // below can come just from the handle.
            EXPECT_EQ(read->GetBoundary(nullptr), boundary ? reader.Object(0x101) : nullptr);
            EXPECT_EQ((read->Flags() & TkwDXFViewport::FlagNonRectangularClipping) != 0,
                      boundary != 0);
        }
    }
}

}  // namespace
