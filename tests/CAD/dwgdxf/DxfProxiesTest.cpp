// ACAD_PROXY_ENTITY and MESH entities of a DXF file, read as text and as binary DXF: their
// stored graphics become the proxy's children with the layer, colour and text style they name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAD/model/Lines.h"
#include "CAD/model/ProxyEntity.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "DxfEntityFiles.h"
#include "ProxyGraphicsRecords.h"

using namespace ravlin;
using namespace ravlin::dxftest;
using namespace proxytest;

namespace {

// Builds the group pairs of entities that carry stored graphics, reads them as a whole drawing and
// checks the proxy that comes out. ReadWithTables puts the header and the tables in front of the
// entities, so that layer and style names are known by the time the graphics refer to them. The
// tests then fetch entities by their place in the drawing and cast the proxy's children to the
// types expected. A plain LINE after the entity under test shows that the reader found its end and
// went on.
class DxfProxies : public DxfModelSpaceTest {
protected:
    // Layers 0 and WALLS, and a style whose font is txt.shx.
    TkwConverterRef<> ReadWithTables(const std::string& pairs) {
        // The order of the two layers matters: stored graphics name a layer by its place in the
        // table, so 1 means WALLS.
        const std::string tables =
            "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1018\n0\nENDSEC\n"
            "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n70\n0\n62\n7\n"
            "0\nLAYER\n2\nWALLS\n70\n0\n62\n1\n0\nENDTAB\n"
            "0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nNOTES\n70\n0\n3\ntxt.shx\n0\nENDTAB\n0\nENDSEC\n";
        return ReadText(tables + EntitiesFile(pairs));
    }
};

TEST_P(DxfProxies, ProxyGraphicsBecomeChildrenWithTheirProperties) {
    GraphicsRecords g;
    // Layer 1 and colour 3 are set ahead of the line's record and hold for the records that
    // follow. The line has two points, (0, 0, 0) and (4, 3, 0).
    g.Record(16, Payload(int32_t(1)));
    g.Record(14, Payload(int32_t(3)));
    g.Record(6, Payload(int32_t(2), 0.0, 0.0, 0.0, 4.0, 3.0, 0.0));
    // Without this reset the text would take over WALLS and colour 3 from the line. The strings in
    // the text's record are packed into 32-bit integers, low byte first: 0x6241 gives the bytes 41
    // 62 00 00, the two letters followed by zeros up to four bytes.
    g.Record(16, Payload(int32_t(-1)));
    g.Record(14, Payload(int32_t(0)));
    // "Ab", cut to its length, in txt.shx.
    g.Record(11,
             Payload(1.0, 2.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, int32_t(0x6241), int32_t(-1),
                     int32_t(0), 2.5, 1.0, 0.0, 0.0, 0.0, 0.0, int32_t(0), int32_t(0), int32_t(0)) +
                 Payload(int32_t(0x2E747874), int32_t(0x00786873)));
    // The count of 100 is below the size of the records, whose payloads alone take 220 bytes, yet
    // both children are expected: the count must not cut the chunks short.
    auto conv = ReadWithTables(Pairs({{0, "ACAD_PROXY_ENTITY"}, {8, "0"}, {62, "5"}, {92, "100"}}) +
                               g.Chunks() + Pairs({{0, "LINE"}}));
    auto* proxy = Entity<TkwDXFProxy>(0);
    ASSERT_NE(proxy, nullptr);
    ASSERT_EQ(proxy->Count(), 2);
    auto* line = dynamic_cast<TkwDXFLine*>(proxy->GetEntity(0));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->Layer(), nullptr);
    EXPECT_EQ(line->Layer()->Name(), "WALLS");
    EXPECT_EQ(line->ColorCAD().Color, 3u);
    auto* text = dynamic_cast<TkwDXFText*>(proxy->GetEntity(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "Ab");
    // Colour 0 and layer -1 leave the proxy's own.
    EXPECT_EQ(text->ColorCAD().Color, 5u);
    EXPECT_EQ(text->Layer()->Name(), "0");
    ASSERT_NE(text->Style(), nullptr);
    EXPECT_EQ(text->Style()->Name(), "NOTES");
    // The left edge is exact, as the line starts at 0 and the text at 1. The right edge has only a
    // lower bound: the line ends at 4, but the text may reach further.
    EXPECT_DOUBLE_EQ(proxy->Box().Left, 0);
    EXPECT_GE(proxy->Box().Right, 4);
    EXPECT_NE(Entity<TkwDXFLine>(1), nullptr);
}

TEST_P(DxfProxies, DamagedGraphicsLeaveTheProxyEmpty) {
    GraphicsRecords g;
    // The record announces 2147483647 points and holds none. That must cost only the graphics, not
    // the read: the proxy stays without children and the LINE keeps index 1.
    g.Record(6, Payload(int32_t(0x7FFFFFFF)));
    auto conv = ReadWithTables(Pairs({{0, "ACAD_PROXY_ENTITY"}, {8, "0"}}) + g.Chunks() +
                               Pairs({{0, "LINE"}}));
    auto* proxy = Entity<TkwDXFProxy>(0);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->Count(), 0);
    EXPECT_NE(Entity<TkwDXFLine>(1), nullptr);
}

TEST_P(DxfProxies, MeshFacesBecomeThreeDFaces) {
    std::string pairs = Pairs({{0, "MESH"}, {8, "0"}, {100, "AcDbSubDMesh"}, {92, "8"}});
    // The bits of i are the coordinates of a unit cube's corner: 5 gives (1, 0, 1). The surplus
    // vertex, i = 8, is (0, 0, 2).
    for (int i = 0; i < 9; ++i)  // one vertex more than announced
        pairs += Pairs({{10, std::to_string(i % 2)},
                        {20, std::to_string(i / 2 % 2)},
                        {30, std::to_string(i / 4)}});
    // Group 93 counts the values of the face list, not the faces: six faces of one size and four
    // indices make 30, and the 31st is the 3 added after the loop.
    pairs += Pairs({{93, "31"}});
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        pairs += Pairs({{90, "4"}});
        for (int v : f) pairs += Pairs({{90, std::to_string(v)}});
    }
    // The 3 opens a triangle just as the list ends, so that face has no corners and is left out.
    // The 0 and 1 after group 94 describe an edge and must not be taken for the missing corners.
    pairs += Pairs({{90, "3"}, {94, "1"}, {90, "0"}, {90, "1"}, {0, "LINE"}});
    auto conv = ReadWithTables(pairs);
    auto* mesh = Entity<TkwDXFProxy>(0);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->Count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_NE(dynamic_cast<TkwDXF3dFace*>(mesh->GetEntity(i)), nullptr);
    // A top of 2 would mean that the surplus vertex had been used.
    EXPECT_DOUBLE_EQ(mesh->Box().Z2, 1);
}

// An entity of a class the reader has no reader for is shown by the graphics behind its byte
// count (92, or 160 from R2010); without such graphics it is dropped.
TEST_P(DxfProxies, EntitiesOfUnknownClassesShowTheirGraphics) {
    const std::string line = OneLine().Chunks();
    struct Case {
        const char* name;
        std::string pairs;
        bool shown;
    };
    // In the first case the 92 after AcDbMLeader is a value of the class itself; it must not be
    // taken for a second byte count.
    const Case cases[] = {
        {"MULTILEADER",
         Pairs({{0, "MULTILEADER"}, {8, "WALLS"}, {100, "AcDbEntity"}, {160, "48"}}) + line +
             Pairs({{100, "AcDbMLeader"}, {92, "-1056964608"}, {292, "0"}}),
         true},
        {"PDFUNDERLAY", Pairs({{0, "PDFUNDERLAY"}, {8, "WALLS"}, {92, "48"}}) + line, true},
        {"no graphics", Pairs({{0, "CUSTOMTHING"}, {8, "WALLS"}, {10, "1"}}), false},
        // Chunks of the class's own data, not behind a byte count.
        {"own data", Pairs({{0, "CUSTOMTHING"}, {8, "WALLS"}, {100, "AcDbCustom"}}) + line, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto conv = ReadWithTables(c.pairs + Pairs({{0, "LINE"}}));
        auto* proxy = Entity<TkwDXFProxy>(0);
        // A dropped entity takes no place in the drawing, so the LINE moves up to index 0.
        if (!c.shown) {
            EXPECT_EQ(proxy, nullptr);
            EXPECT_NE(Entity<TkwDXFLine>(0), nullptr);
            continue;
        }
        ASSERT_NE(proxy, nullptr);
        ASSERT_EQ(proxy->Count(), 1);
        auto* child = dynamic_cast<TkwDXFLine*>(proxy->GetEntity(0));
        ASSERT_NE(child, nullptr);
        ASSERT_NE(child->Layer(), nullptr);
        EXPECT_EQ(child->Layer()->Name(), "WALLS");
        EXPECT_DOUBLE_EQ(proxy->Box().Right, 4);
        EXPECT_DOUBLE_EQ(proxy->Box().Top, 3);
        EXPECT_NE(Entity<TkwDXFLine>(1), nullptr);
    }
}

// A mesh's stored graphics show the same mesh as its faces: the faces are drawn when the file
// lists them, the graphics only in their place.
TEST_P(DxfProxies, AMeshDrawsItsFacesOrElseItsGraphics) {
    // Both rounds expect a single child: the count shows that faces and graphics are not drawn
    // together, and the child's type shows which of them was used.
    for (const bool faces : {true, false}) {
        SCOPED_TRACE(faces ? "faces" : "graphics only");
        std::string pairs = Pairs({{0, "MESH"}, {8, "0"}, {100, "AcDbEntity"}, {160, "48"}}) +
                            OneLine().Chunks() + Pairs({{100, "AcDbSubDMesh"}});
        if (faces) {
            pairs += Pairs({{92, "3"}});
            for (int i = 0; i < 3; ++i)
                pairs +=
                    Pairs({{10, std::to_string(i % 2)}, {20, std::to_string(i / 2)}, {30, "0"}});
            // Four values: the size 3 and the indices 0, 1 and 2, for the corners (0, 0), (1, 0)
            // and (0, 1).
            pairs += Pairs({{93, "4"}, {90, "3"}, {90, "0"}, {90, "1"}, {90, "2"}});
        }
        auto conv = ReadWithTables(pairs + Pairs({{0, "LINE"}}));
        auto* mesh = Entity<TkwDXFProxy>(0);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->Count(), 1);
        if (faces)
            EXPECT_NE(dynamic_cast<TkwDXF3dFace*>(mesh->GetEntity(0)), nullptr);
        else
            EXPECT_NE(dynamic_cast<TkwDXFLine*>(mesh->GetEntity(0)), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, DxfProxies, ::testing::Bool());

}  // namespace
