// REGION, 3DSOLID and BODY entities with their ACIS data in block form, in raw form and from the
// data-storage section; MESH vertex and face lists, ACAD_TABLE inserts and TABLESTYLE objects; on
// records built here.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CAD/dwgdxf/DwgDataStorage.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DwgProxies.h"
#include "CAD/dwgdxf/DwgSolids.h"
#include "CAD/model/AcadTable.h"
#include "CAD/model/AcisEntities.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/ProxyEntity.h"
#include "CAD/model/Solids.h"
#include "DwgDataStorageSection.h"
#include "DwgEntityFiles.h"
#include "ProxyGraphicsRecords.h"
#include "tests/CAD/acis/SabWriter.h"

using namespace ravlin;
using namespace dwgtest;
using qeltest::SabWriter;

namespace {

// A reader that can be given a data-storage section as files of R2013 and later carry it.
class SolidsReader : public EntityReader {
public:
    using EntityReader::EntityReader;
    void UseDataStorage(const std::vector<uint8_t>& section) {
        FDataStorage = std::make_unique<TkwSegmentedFile>(section);
        FDataStorage->ReadFile();
        FDataStorageRead = true;
    }
    uint64_t LayerHandleOf(uint64_t handle) {
        TkwDXFEntity* e = Object(handle);
        return e && e->Layer() ? e->Layer()->Handle() : 0;
    }
};

// The ACIS head as files store it: a clear bit (there is data), a second bit, and the data's
// version as a BS: 1 for SAT text in blocks, 2 for binary data up to its end marker.
void WriteAcisHead(TkwDWGBits& b, int32_t version, bool secondBit = true) {
    b.WriteBit(false);
    b.WriteBit(secondBit);
    b.WriteBS(version);
}

const std::string kBinaryEndMarker(
    "End\x0E\x02of\x0E\x04"
    "ACIS\x0D\x04"
    "data",
    17);

void WriteBlock(TkwDWGBits& b, const std::string& bytes) {
    b.WriteBL(int32_t(bytes.size()));
    b.WriteBytes(bytes.data(), uint32_t(bytes.size()));
}

std::string JoinedLines(const TkwDXFACISEntity& solid) {
    std::string text;
    for (const std::string& line : solid.ProprietaryData()) text += line + "|";
    return text;
}

// A MESH (class 94) with the given common data: one triangle of three vertices when it has
// faces, empty lists otherwise.
EntitySpec TriangleMesh(uint64_t handle, bool faces, const EntityCommon& common) {
    return EntitySpec{94, handle, common,
                      [faces](TkwDWGBits& b, TkwDWGVersion) {
                          b.WriteBS(2);
                          b.WriteBit(false);
                          b.WriteBL(0);
                          b.WriteBL(faces ? 3 : 0);
                          for (int i = 0; faces && i < 3; ++i)
                              b.Write3BD({double(i % 2), double(i / 2), 0});
                          const int32_t face[] = {3, 0, 1, 2};
                          b.WriteBL(faces ? 4 : 0);
                          for (const int32_t f : face)
                              if (faces) b.WriteBL(f);
                          b.WriteBL(0);
                      },
                      LayerOnlyHandles};
}

class DwgSolidsTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterModelClasses(); }
    void TearDown() override { UnregisterDwgObjectClass(84); }
};

}  // namespace

TEST_F(DwgSolidsTest, BlockFormGivesTheSatTextOfItsBlocks) {
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
        std::string expected;  // the lines, each ended by "|"
    } cases[] = {
        {"blocks of 10 and 0 bytes", {"0123456789"}, "0123456789|"},
        {"a tab becomes a blank, a caret is followed by one", {"a\tb^c"}, "a b^ c|"},
        {"blocks joined, lines split", {"ab\nc", "d\n"}, "ab|cd|"},
        {"tabs and carets of a later block", {"x^", "\t^^y\t"}, "x^  ^ ^ y |"},
        {"tabs in a row, alone and in a block after one",
         {"\t\t", "a\t\t\tb\t", "\t"},
         "  a   b  |"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EntitySpec e{38,
                     0x100,
                     {},
                     [&k](TkwDWGBits& b, TkwDWGVersion) {
                         WriteAcisHead(b, 1);
                         for (const std::string& block : k.blocks) WriteBlock(b, block);
                         b.WriteBL(0);
                     },
                     LayerOnlyHandles};
        const Bytes file = EntityFile(acR2000, {e});
        SolidsReader reader(nullptr, file);
        reader.ReadAs(acR2000);
        EXPECT_EQ(reader.StoredError(), "");
        auto* solid = reader.Object<TkwDXF3dSolid>(0x100);
        ASSERT_NE(solid, nullptr);
        EXPECT_TRUE(solid->Encoded());
        EXPECT_EQ(JoinedLines(*solid), k.expected);
        EXPECT_EQ(reader.LayerHandleOf(0x100), 0u);  // no layer object, but no fault either
    }
}

TEST_F(DwgSolidsTest, RawFormEndsAtItsMarkerOrAtTheObjectsEnd) {
    // 3000 bytes of lines of 100, then the binary end marker and bytes that are not read.
    std::string lines;
    for (int i = 0; i < 30; ++i) lines += std::string(99, char('a' + i % 26)) + "\n";
    const std::string& marker = kBinaryEndMarker;
    struct Case {
        const char* name;
        TkwDWGVersion v;
        int32_t type;
        std::string data;
        size_t lines;
    } cases[] = {
        {"binary marker 3000 bytes in, R2010 body", acR2010, 39, lines + marker + "tail", 30},
        {"text marker", acR2000, 37, lines + "End-of-ACIS-data" + std::string(2000, 'z'), 30},
        {"no marker: up to the end of the data", acR2004, 38, lines.substr(0, 500), 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EntitySpec e{k.type,
                     0x100,
                     {},
                     [&k](TkwDWGBits& b, TkwDWGVersion) {
                         WriteAcisHead(b, 2);
                         b.WriteBytes(k.data.data(), uint32_t(k.data.size()));
                     },
                     LayerOnlyHandles};
        const Bytes file = EntityFile(k.v, {e});
        SolidsReader reader(nullptr, file);
        reader.ReadAs(k.v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* solid = reader.Object<TkwDXFACISEntity>(0x100);
        ASSERT_NE(solid, nullptr);
        EXPECT_FALSE(solid->Encoded());
        ASSERT_EQ(solid->ProprietaryData().size(), k.lines);
        EXPECT_EQ(solid->ProprietaryData().back(), lines.substr((k.lines - 1) * 100, 99));
    }
}

TEST_F(DwgSolidsTest, DataOfLaterFilesComesFromTheDataStorageOnly) {
    DataStorageSection section;
    section.Entries = {{0x200, {'A', 'S', 'M', ' ', 'B'}}};
    // The object still carries a block-form head and a block; none of it is read.
    EntitySpec e{38,
                 0x100,
                 {},
                 [](TkwDWGBits& b, TkwDWGVersion) {
                     WriteAcisHead(b, 1);
                     WriteBlock(b, "not read");
                     b.WriteBL(0);
                 },
                 LayerOnlyHandles};
    for (const TkwDWGVersion v : {acR2013, acR2018}) {
        SCOPED_TRACE(int(v));
        const Bytes file = EntityFile(v, {e});
        SolidsReader reader(nullptr, file);
        reader.UseDataStorage(section.Build());
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* solid = reader.Object<TkwDXF3dSolid>(0x100);
        ASSERT_NE(solid, nullptr);
        EXPECT_TRUE(solid->ProprietaryData().empty());
    }
}

TEST_F(DwgSolidsTest, SurfacesOfEveryKindAreBodiesWithTheirSatText) {
    // Each class's data: the ACIS data as a solid's, then fields of the surface kind that are
    // not read (isoline counts and the like).
    for (int32_t number = 507; number <= 511; ++number) {
        SCOPED_TRACE(number);
        EntitySpec e{number,
                     0x100,
                     {},
                     [](TkwDWGBits& b, TkwDWGVersion) {
                         WriteAcisHead(b, 1);
                         WriteBlock(b, "body $-1 #\n");
                         b.WriteBL(0);
                         b.WriteBS(1);
                         b.WriteBS(4);
                         b.WriteBS(4);
                     },
                     LayerOnlyHandles};
        const Bytes file = EntityFile(acR2004, {e});
        SolidsReader reader(nullptr, file);
        reader.ReadAs(acR2004);
        EXPECT_EQ(reader.StoredError(), "");
        auto* surface = reader.Object<TkwDXFBody>(0x100);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(JoinedLines(*surface), "body $-1 #|");
    }
}

// The version of the data, not the bit before it, tells SAT text in blocks from binary data:
// older files' surfaces keep SAT text, later ones binary data, behind either value of the bit.
TEST_F(DwgSolidsTest, SurfacesReadTheFormTheirDataVersionNames) {
    SabWriter sab;
    sab.Body();
    const std::string binary(sab.Bytes().begin(), sab.Bytes().end());
    struct Case {
        const char* name;
        TkwDWGVersion v;
        int32_t dataVersion;
        bool secondBit;
    } cases[] = {
        {"R2004, SAT blocks, bit set", acR2004, 1, true},
        {"R2004, SAT blocks, bit clear", acR2004, 1, false},
        {"R2007, binary, bit set", acR2007, 2, true},
        {"R2010, binary, bit clear", acR2010, 2, false},
    };
    for (const Case& k : cases) {
        for (int32_t number = 507; number <= 511; ++number) {
            SCOPED_TRACE(std::string(k.name) + ", class " + std::to_string(number));
            EntitySpec e{number,
                         0x100,
                         {},
                         [&k, &binary](TkwDWGBits& b, TkwDWGVersion) {
                             WriteAcisHead(b, k.dataVersion, k.secondBit);
                             if (k.dataVersion == 1) {
                                 WriteBlock(b, "body $-1 #\n");
                                 b.WriteBL(0);
                             } else {
                                 const std::string data = binary + kBinaryEndMarker;
                                 b.WriteBytes(data.data(), uint32_t(data.size()));
                             }
                             // Fields of the surface kind that are not read: isoline counts.
                             b.WriteBS(4);
                             b.WriteBS(4);
                         },
                         LayerOnlyHandles};
            const Bytes file = EntityFile(k.v, {e});
            SolidsReader reader(nullptr, file);
            reader.ReadAs(k.v);
            EXPECT_EQ(reader.StoredError(), "");
            auto* surface = reader.Object<TkwDXFBody>(0x100);
            ASSERT_NE(surface, nullptr);
            EXPECT_EQ(surface->Encoded(), k.dataVersion == 1);
            const std::string lines = JoinedLines(*surface);
            EXPECT_NE(lines.find("body $-1"), std::string::npos) << lines;
        }
    }
}

TEST_F(DwgSolidsTest, MeshFacesAreBuiltFromItsVertexAndFaceLists) {
    auto conv = MakeConverter<TkwDWGConverter>();
    EntitySpec e{94,
                 0x100,
                 {},
                 [](TkwDWGBits& b, TkwDWGVersion) {
                     b.WriteBS(2);  // version
                     b.WriteBit(false);
                     b.WriteBL(0);
                     b.WriteBL(8);
                     for (int i = 0; i < 8; ++i)
                         b.Write3BD({double(i % 2), double(i / 2 % 2), double(i / 4)});
                     const int32_t faces[] = {4, 0, 1, 3, 2, 3, 4, 5, 7};
                     b.WriteBL(9);
                     for (const int32_t f : faces) b.WriteBL(f);
                     b.WriteBL(12);  // edges: not read
                     b.WriteBytes(uint8_t(0xEE), 40);
                 },
                 LayerOnlyHandles};
    const Bytes file = EntityFile(acR2010, {e});
    SolidsReader reader(conv.get(), file);
    reader.ReadAs(acR2010);
    EXPECT_EQ(reader.StoredError(), "");
    auto* mesh = reader.Object<TkwDXFProxy>(0x100);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->Count(), 2);
    auto* quad = dynamic_cast<TkwDXF3dFace*>(mesh->GetEntity(0));
    auto* triangle = dynamic_cast<TkwDXF3dFace*>(mesh->GetEntity(1));
    ASSERT_NE(quad, nullptr);
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(quad->Point2().X, 1);
    EXPECT_EQ(quad->Point2().Y, 1);
    EXPECT_EQ(triangle->Point().Z, 1);
    EXPECT_EQ(triangle->Point3().X, triangle->Point2().X);
    EXPECT_EQ(triangle->Point3().Y, triangle->Point2().Y);
    EXPECT_EQ(triangle->Point3().Z, triangle->Point2().Z);
}

// The stored graphics show the same mesh as its faces: faces when the file lists them, the
// graphics only in their place, never both on top of each other.
TEST_F(DwgSolidsTest, AMeshDrawsItsFacesOrElseItsGraphics) {
    for (const bool faces : {true, false}) {
        SCOPED_TRACE(faces ? "faces" : "graphics only");
        auto conv = MakeConverter<TkwDWGConverter>();
        EntityCommon common;
        common.GraphicsData = proxytest::OneLine().Bytes();
        const EntitySpec e = TriangleMesh(0x100, faces, common);
        const Bytes file = EntityFile(acR2010, {e});
        SolidsReader reader(conv.get(), file);
        reader.ReadAs(acR2010);
        EXPECT_EQ(reader.StoredError(), "");
        auto* mesh = reader.Object<TkwDXFProxy>(0x100);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->Count(), 1);
        if (faces)
            EXPECT_NE(dynamic_cast<TkwDXF3dFace*>(mesh->GetEntity(0)), nullptr);
        else
            EXPECT_NE(dynamic_cast<TkwDXFLine*>(mesh->GetEntity(0)), nullptr);
    }
}

// Each mesh keeps its own graphics until it knows whether its faces stand in for them.
TEST_F(DwgSolidsTest, MeshesWithAndWithoutFacesEachDrawTheirOwn) {
    const auto mesh = [](uint64_t handle, bool faces, double x) {
        EntityCommon common;
        proxytest::GraphicsRecords g;
        g.Record(6, proxytest::Payload(int32_t(2), 0.0, 0.0, 0.0, x, 1.0, 0.0));
        common.GraphicsData = g.Bytes();
        return TriangleMesh(handle, faces, common);
    };
    auto conv = MakeConverter<TkwDWGConverter>();
    const Bytes file =
        EntityFile(acR2010, {mesh(0x100, false, 5), mesh(0x101, true, 6), mesh(0x102, false, 7)});
    SolidsReader reader(conv.get(), file);
    reader.ReadAs(acR2010);
    EXPECT_EQ(reader.StoredError(), "");
    for (const auto& [handle, x] : {std::pair{0x100, 5.0}, {0x102, 7.0}}) {
        auto* drawn = reader.Object<TkwDXFProxy>(uint64_t(handle));
        ASSERT_NE(drawn, nullptr);
        ASSERT_EQ(drawn->Count(), 1);
        auto* line = dynamic_cast<TkwDXFLine*>(drawn->GetEntity(0));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->Point1().X, x);
    }
    auto* faced = reader.Object<TkwDXFProxy>(0x101);
    ASSERT_NE(faced, nullptr);
    ASSERT_EQ(faced->Count(), 1);
    EXPECT_NE(dynamic_cast<TkwDXF3dFace*>(faced->GetEntity(0)), nullptr);
}

// The graphics begin at whatever bit the head ends on (versions and handle sizes move it);
// their doubles read as the bit reader reads them, NaN and huge values as 0, and the entity's
// own data goes on behind them.
TEST_F(DwgSolidsTest, GraphicsReadTheSameWhereverTheyBeginAndTheDataGoesOnBehind) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    proxytest::GraphicsRecords g;
    g.Record(6, proxytest::Payload(int32_t(2), 0.5, nan, 1e200, 4.0, -1e300, 3.0));
    g.Record(6, proxytest::Payload(int32_t(2), -7.25, 1e101, 2.0, 1e-300, 6.0, -1e101));
    for (const TkwDWGVersion v : {acR2000, acR2004, acR2010})
        for (const uint64_t handle : {uint64_t(0x1), uint64_t(0x100), uint64_t(0xABCDE)}) {
            SCOPED_TRACE(testing::Message() << int(v) << " " << handle);
            auto conv = MakeConverter<TkwDWGConverter>();
            EntityCommon common;
            common.GraphicsData = g.Bytes();
            EntitySpec e{94, handle, common,
                         [](TkwDWGBits& b, TkwDWGVersion) {
                             b.WriteBS(2);
                             b.WriteBit(false);
                             for (int i = 0; i < 4; ++i) b.WriteBL(0);
                         },
                         LayerOnlyHandles};
            const Bytes file = EntityFile(v, {e});
            SolidsReader reader(conv.get(), file);
            reader.ReadAs(v);
            EXPECT_EQ(reader.StoredError(), "");
            auto* mesh = reader.Object<TkwDXFProxy>(handle);
            ASSERT_NE(mesh, nullptr);
            ASSERT_EQ(mesh->Count(), 2);
            auto* first = dynamic_cast<TkwDXFLine*>(mesh->GetEntity(0));
            auto* second = dynamic_cast<TkwDXFLine*>(mesh->GetEntity(1));
            ASSERT_NE(first, nullptr);
            ASSERT_NE(second, nullptr);
            const TFPoint expected[] = {
                {0.5, 0, 0}, {4, 0, 3}, {-7.25, 1e101, 2}, {1e-300, 6, -1e101}};
            const TFPoint read[] = {first->Point(), first->Point1(), second->Point(),
                                    second->Point1()};
            for (size_t i = 0; i < 4; ++i) {
                EXPECT_EQ(read[i].X, expected[i].X) << i;
                EXPECT_EQ(read[i].Y, expected[i].Y) << i;
                EXPECT_EQ(read[i].Z, expected[i].Z) << i;
            }
        }
}

TEST_F(DwgSolidsTest, MeshCountsBeyondTheObjectFailTheObjectOnly) {
    for (const int32_t vertices : {100000, -1}) {
        SCOPED_TRACE(vertices);
        EntitySpec e{94,
                     0x100,
                     {},
                     [vertices](TkwDWGBits& b, TkwDWGVersion) {
                         b.WriteBS(2);
                         b.WriteBit(false);
                         b.WriteBL(0);
                         b.WriteBL(vertices);
                         b.Write3BD({1, 2, 3});
                     },
                     LayerOnlyHandles};
        const Bytes file = EntityFile(acR2000, {e});
        SolidsReader reader(nullptr, file);
        reader.ReadAs(acR2000);
        EXPECT_NE(reader.StoredError(), "");
        EXPECT_EQ(reader.Object(0x100), nullptr);
    }
}

namespace {

uint64_t& SeenTableBlockRecord() {
    static uint64_t seen = 0;
    return seen;
}

class ProbeAcadTable : public TdwgAcadTable {
public:
    void Finish(TdwgReader* reader) override {
        TdwgAcadTable::Finish(reader);
        SeenTableBlockRecord() = BlockRecordHandle();
    }
};

}  // namespace

TEST_F(DwgSolidsTest, ATableIsAnInsertOfItsBlockRecord) {
    RegisterDwgObjectClass(84, DwgClassOf<ProbeAcadTable, TkwDXFInsert>());
    for (const TkwDWGVersion v : EntityVersions()) {
        SCOPED_TRACE(int(v));
        SeenTableBlockRecord() = 0;
        EntitySpec e{84,
                     0x100,
                     {},
                     [](TkwDWGBits& b, TkwDWGVersion) {
                         b.Write3BD({5, 6, 7});
                         b.WriteBytes(uint8_t(0x5A), 64);  // the table's cells: not read
                     },
                     [](TkwDWGBits& b, TkwDWGVersion v) {
                         LayerOnlyHandles(b, v);
                         b.WriteHandle(0x50, 5);  // block record
                         b.WriteHandle(0x60, 5);  // table style
                     }};
        const Bytes file = EntityFile(v, {e});
        SolidsReader reader(nullptr, file);
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* insert = reader.Object<TkwDXFInsert>(0x100);
        ASSERT_NE(insert, nullptr);
        EXPECT_EQ(insert->Point().X, 5);
        EXPECT_EQ(insert->Point().Z, 7);
        EXPECT_EQ(SeenTableBlockRecord(), 0x50u);
    }
}

TEST_F(DwgSolidsTest, TableStylesBeforeR2010KeepTheirCellStyles) {
    const Bytes record = PlainObjectRecord(acR2000, 90, 0x100, [](TkwDWGBits& b) {
        b.WriteT("Std", 1252, false);
        b.WriteBS(1);  // flow direction
        b.WriteBS(0);
        b.WriteBD(0.06);
        b.WriteBD(0.07);
        b.WriteBit(true);   // title suppressed
        b.WriteBit(false);  // header shown
        for (int cell = 0; cell < 3; ++cell) {
            b.WriteBD(0.18 + cell);
            b.WriteBS(5);
            b.WriteBS(1);  // text colour
            b.WriteBS(2);  // fill colour
            b.WriteBit(true);
            for (int border = 0; border < 6; ++border) {
                b.WriteBS(border == 0 ? -2 : 35);
                b.WriteBit(border != 3);
                b.WriteBS(3);
            }
        }
        b.WriteHandle(0, 4);  // owner
        b.WriteHandle(0, 3);  // extension dictionary
        for (int i = 0; i < 3; ++i) b.WriteHandle(0, 5);
    });
    const Bytes file = ObjectFile(acR2000, {record}, {0x100});
    SolidsReader reader(nullptr, file);
    reader.ReadAs(acR2000);
    EXPECT_EQ(reader.StoredError(), "");
    auto* style = reader.Object<TkwDXFAcadTableStyle>(0x100);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Description(), "Std");
    EXPECT_EQ(style->FlowDirection(), 1);
    EXPECT_DOUBLE_EQ(style->HorzCellMargin(), 0.06);
    EXPECT_DOUBLE_EQ(style->VertCellMargin(), 0.07);
    EXPECT_TRUE(style->TitleSuppressed());
    EXPECT_FALSE(style->HeaderSuppressed());
    const TkwAcadTableCellStyle& header = style->GetCellStyle(cttHeader);
    EXPECT_DOUBLE_EQ(header.TextHeight(), 2.18);
    EXPECT_EQ(header.CellAlignment(), 5);
    EXPECT_EQ(header.TextColor().Color, 1u);
    EXPECT_EQ(header.FillColor().Color, 2u);
    EXPECT_DOUBLE_EQ(header.GetBorderLineWeight(0), -2);
    EXPECT_DOUBLE_EQ(header.GetBorderLineWeight(1), 0.35);
    EXPECT_FALSE(header.GetBorderVisible(3));
    EXPECT_EQ(header.GetBorderColor(5).Color, 3u);
}

TEST_F(DwgSolidsTest, TableStylesFromR2010KeepTheirDefaults) {
    // The fields of the older layout, which an R2010 style does not hold in this form.
    const Bytes record = R2010Object(
        90, 0x100,
        [](TkwDWGBits& b) {
            b.WriteBS(1);  // flow direction
            b.WriteBS(3);
            b.WriteBD(0.06);
            b.WriteBD(0.07);
            b.WriteBit(true);
            b.WriteBit(true);
            for (int cell = 0; cell < 3; ++cell) {
                b.WriteBD(5.5);
                b.WriteBS(5);
                b.WriteBS(1);
                b.WriteBS(2);
                b.WriteBit(true);
            }
        },
        [](TkwDWGBits& b) {
            b.WriteBS(3);
            for (char16_t ch : std::u16string_view(u"Std")) b.WriteRS(ch);
        },
        [](TkwDWGBits& b) {
            b.WriteHandle(0, 4);  // owner
            for (int i = 0; i < 3; ++i) b.WriteHandle(0x20 + i, 5);
        });
    const Bytes file = ObjectFile(acR2000, {record}, {0x100});
    SolidsReader reader(nullptr, file);
    reader.ReadAs(acR2010);
    EXPECT_EQ(reader.StoredError(), "");
    auto* style = reader.Object<TkwDXFAcadTableStyle>(0x100);
    ASSERT_NE(style, nullptr);
    const TkwOwned<> fresh = MakeEntity<TkwDXFAcadTableStyle>();
    const auto& defaults = static_cast<const TkwDXFAcadTableStyle&>(*fresh);
    EXPECT_EQ(style->Description(), defaults.Description());
    EXPECT_EQ(style->FlowDirection(), defaults.FlowDirection());
    EXPECT_EQ(style->Flags(), defaults.Flags());
    EXPECT_EQ(style->HorzCellMargin(), defaults.HorzCellMargin());
    EXPECT_EQ(style->VertCellMargin(), defaults.VertCellMargin());
    EXPECT_EQ(style->TitleSuppressed(), defaults.TitleSuppressed());
    EXPECT_EQ(style->HeaderSuppressed(), defaults.HeaderSuppressed());
    for (const TkwAcadTableCellType type : {cttData, cttTitle, cttHeader}) {
        SCOPED_TRACE(int(type));
        const TkwAcadTableCellStyle& cell = style->GetCellStyle(type);
        const TkwAcadTableCellStyle& expected = defaults.GetCellStyle(type);
        EXPECT_EQ(cell.TextHeight(), expected.TextHeight());
        EXPECT_EQ(cell.CellAlignment(), expected.CellAlignment());
        EXPECT_EQ(cell.TextColor().Color, expected.TextColor().Color);
        EXPECT_EQ(cell.FillColor().Color, expected.FillColor().Color);
        EXPECT_EQ(cell.BkColorOn(), expected.BkColorOn());
        EXPECT_EQ(cell.TextStyle(), nullptr);
    }
}
