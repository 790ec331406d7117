// Reader objects of DXF: the values they collect, extended data, and the name table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DxfNameTable.h"
#include "CAD/dwgdxf/DxfObject.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "platform/core/StreamErrors.h"

using namespace ravlin;

namespace {

// Checks, on small DXF texts held in memory, how reader objects take in pairs of group code and
// value. The entity tests put a TdxfReader over the text, let ReadProperties consume pairs up to
// the next group 0, then query both the entity and the pair the reader stopped on. Others cover
// the extended data kept per application, the name table that finds and renews readers, and the
// reading of nested objects. The span returned here only views the string, so the string must be a
// named object that outlives the reader.
std::span<const uint8_t> ObjectBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(DxfObject, CommonValuesAreStoredAsRead) {
    // The text opens with a value, not a type: ReadProperties fetches the first pair itself. The
    // color 16744448 is 0xFF8000, red FF, green 80 and blue 00, which with red in the lowest byte
    // becomes 0x000080FF.
    const std::string file =
        "5\n2F\n8\nWALLS\n6\nDASHED\n62\n3\n420\n16744448\n370\n35\n10\n1\n20\n2\n30\n3\n"
        "11\n4\n21\n5\n38\n7\n39\n0.5\n48\n2\n210\n0\n220\n1\n230\n0\n"
        "102\n{ACAD_REACTORS\n330\n1A\n102\n}\n330\n1F\n331\n20\n350\n21\n360\n22\n0\nLINE\n"
        "0\nEOF\n";
    TdxfReader r(ObjectBytes(file));
    TdxfEntity e;
    e.ReadProperties(r);
    EXPECT_EQ(e.Handle(), 0x2Fu);
    EXPECT_EQ(e.Text(8), "WALLS");
    EXPECT_EQ(e.Text(6), "DASHED");
    EXPECT_EQ(e.Int(62), 3);
    // Files store 0xRRGGBB; the model keeps red in the lowest byte.
    EXPECT_EQ(e.IntsRGBColor(), 0x000080FFu);
    EXPECT_EQ(e.LineWeight(), 35);
    EXPECT_EQ(e.Point(0), (TFPoint{1, 2, 3}));
    // There is no group 31 in the text, so Z of the second point stays 0. Likewise group 38 sets
    // the elevation alone and leaves Z of the first point at 3.
    EXPECT_EQ(e.Point(1), (TFPoint{4, 5, 0}));
    EXPECT_EQ(e.Elevation(), 7);
    EXPECT_EQ(e.ZThick(), 0.5);
    EXPECT_EQ(e.Float(48), 2);
    EXPECT_EQ(e.Extrusion(), (TFPoint{0, 1, 0}));
    // Group 330 has two meanings. Between the 102 pairs "{ACAD_REACTORS" and "}" it adds a
    // reactor, outside them an owner, so 1A and 1F must land in different lists. Handles are
    // hexadecimal text.
    EXPECT_EQ(e.RctrsSoftIDs(), std::vector<uint64_t>{0x1A});
    EXPECT_EQ(e.SoftOwnerIDs(), std::vector<uint64_t>{0x1F});
    EXPECT_EQ(e.PointerIDs(), std::vector<uint64_t>{0x20});
    EXPECT_EQ(e.LinkSoftIDs(), std::vector<uint64_t>{0x21});
    EXPECT_EQ(e.HardOwnerIDs(), std::vector<uint64_t>{0x22});
    // The pair that ended the object stays current for its parent.
    EXPECT_EQ(r.Code(), 0);
    EXPECT_EQ(r.Value(), "LINE");
}

TEST(DxfObject, DefaultsOfAnEntityWithoutValues) {
    // The first pair is already a group 0, so reading ends before any value is stored and only the
    // defaults remain. Color 256 is the DXF value for "by layer".
    const std::string file = "0\nLINE\n";
    TdxfReader r(ObjectBytes(file));
    TdxfEntity e;
    e.ReadProperties(r);
    EXPECT_EQ(e.Int(62), 256);
    EXPECT_EQ(e.Float(48), 1.0);
    EXPECT_EQ(e.LineWeight(), -1.0);
    EXPECT_EQ(e.Extrusion(), (TFPoint{0, 0, 1}));
    EXPECT_EQ(e.IntsRGBColor(), kNoTrueColor);
}

TEST(DxfObject, ComplexAndPaperSpaceFlags) {
    const std::string file = "66\n1\n67\n1\n0\nVERTEX\n";
    TdxfReader r(ObjectBytes(file));
    TdxfEntity e;
    e.ReadProperties(r);
    EXPECT_TRUE(e.IsComplex());
    EXPECT_EQ(e.PaperSpace(), 1);
}

TEST(DxfExtendedData, ApplicationsPointsAndValues) {
    const std::string file =
        "8\n0\n1001\nACAD\n1000\nfirst\n1010\n1\n1020\n2\n1030\n3\n1011\n4\n1021\n5\n1031\n6\n"
        "1070\n-7\n1071\n70000\n1040\n2.5\n1005\n1A\n1004\n01ABFF\n"
        "1001\nOTHER\n1002\n{\n1020\n9\n1002\n}\n0\nLINE\n0\nEOF\n";
    TdxfReader r(ObjectBytes(file));
    TdxfEntity e;
    e.ReadProperties(r);
    ASSERT_EQ(e.EEDItems().Count(), 2u);
    const TkwCADExtendedData& acad = *e.EEDItems().Item(0).second;
    EXPECT_EQ(e.ACADExtData(), &acad);
    // The nine items are the 1001 name itself, the string, two points, and the values of 1070,
    // 1071, 1040, 1005 and 1004. Each point takes three pairs but counts once, under the code of
    // its X.
    ASSERT_EQ(acad.DataCount(), 9);
    EXPECT_EQ(acad.GetDataCode(0), 1001);
    EXPECT_EQ(acad.GetDataString(0), "ACAD");
    EXPECT_EQ(acad.GetDataString(1), "first");
    EXPECT_EQ(acad.GetDataCode(2), 1010);
    EXPECT_EQ(acad.GetDataPoint(2), (TFPoint{1, 2, 3}));
    EXPECT_EQ(acad.GetDataCode(3), 1011);
    EXPECT_EQ(acad.GetDataPoint(3), (TFPoint{4, 5, 6}));
    EXPECT_EQ(acad.GetDataInt16(4), -7);
    EXPECT_EQ(acad.GetDataInt(5), 70000);
    EXPECT_EQ(acad.GetDataDouble(6), 2.5);
    EXPECT_EQ(acad.GetDataInt64(7), 0x1A);
    EXPECT_EQ(acad.GetDataCode(8), 1004);
    const TkwCADExtendedData& other = *e.EEDItems().Item(1).second;
    // A Y without an open point is dropped.
    ASSERT_EQ(other.DataCount(), 3);
    EXPECT_EQ(other.GetDataString(0), "OTHER");
    EXPECT_EQ(other.GetDataString(1), "{");
    EXPECT_EQ(other.GetDataString(2), "}");
    EXPECT_EQ(r.Value(), "LINE");
}

TEST(DxfExtendedData, BinaryChunkAndRepeatedApplication) {
    const std::string file =
        "1001\nAPP\n1004\n01ABFF\n1001\napp\n1000\nsecond\n1001\nPE_URL\n1000\nhttp://x\n0\nEOF\n";
    TdxfReader r(ObjectBytes(file));
    TdxfEntity e;
    e.ReadProperties(r);
    // The second data of one application, in whatever case, is read and dropped.
    ASSERT_EQ(e.EEDItems().Count(), 2u);
    const TkwCADExtendedData& app = *e.EEDItems().Item(0).second;
    // Still the name and one chunk: "app" matches "APP", so its string "second" was not appended
    // here.
    ASSERT_EQ(app.DataCount(), 2);
    // The first byte of a chunk is its length. The text 01ABFF gives 3, 01, AB, FF, so data starts
    // at index 1.
    const uint8_t* chunk = app.GetDataBinary(1);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk[0], 3);
    EXPECT_EQ(chunk[1], 0x01);
    EXPECT_EQ(chunk[3], 0xFF);
    ASSERT_NE(e.URLExtData(), nullptr);
    EXPECT_EQ(e.URLExtData()->GetDataString(1), "http://x");
}

TEST(DxfExtendedData, DataEndingWithTheFileEndsTheObject) {
    // There is neither a closing group 0 nor a line break after the last value. The end of the
    // input must finish the object and still keep the application's data.
    const std::string file = "1001\nAPP\n1000\nlast";
    TdxfReader r(ObjectBytes(file));
    TdxfEntity e;
    e.ReadProperties(r);
    ASSERT_EQ(e.EEDItems().Count(), 1u);
    EXPECT_TRUE(r.AtEnd());
}

TEST(DxfNameTable, LookUpIgnoresCase) {
    // The empty name has a row of its own, so a null result means an unknown name and not an empty
    // one.
    for (const char* name : {"SEQEND", "seqend", "EndSec", "HEADER", "entities", ""}) {
        SCOPED_TRACE(name);
        EXPECT_NE(FindDxfName(name), nullptr);
    }
    // Names are matched whole: a trailing space is not trimmed.
    for (const char* name :
         {"CUSTOMTHING", "SEQEND ", "ACAD_SOMETHING_WITH_A_VERY_LONG_NAME_INDEED"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FindDxfName(name), nullptr);
    }
    // A row may lack a model class and still supply a reader, as the next test shows with EOF.
    EXPECT_EQ(FindDxfName("EOF")->Model, nullptr);
    EXPECT_NE(FindDxfName("TABLES")->Model, nullptr);
}

// A reader read to its end is made new in its own place for the next object of its row; it
// keeps the room of its owner list, never what it held.
TEST(DxfNameTable, RenewedReadersStartEmpty) {
    // The first text gives two owners and the second only one, so anything left in the list after
    // renewal would show up as extra entries in the last check.
    const std::string first = "5\nA1\n330\n1F\n330\n2E\n8\nWALLS\n10\n1.5\n62\n3\n0\nNEXT\n";
    const std::string second = "330\n3C\n0\nNEXT\n";
    for (const char* name : {"LINE", "CIRCLE", "TEXT", "INSERT", "VERTEX", "MTEXT", "EOF"}) {
        SCOPED_TRACE(name);
        const TdxfNameRow* row = FindDxfName(name);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->Renew, nullptr);
        std::unique_ptr<TdxfObject> reader = row->Reader();
        TdxfReader r1(ObjectBytes(first));
        reader->ReadProperties(r1);
        EXPECT_EQ(reader->SoftOwnerIDs(), (std::vector<uint64_t>{0x1F, 0x2E}));
        // Ownership moves into Renew and back, so the address is noted beforehand to prove that
        // the same storage is used again.
        TdxfObject* place = reader.get();
        reader = row->Renew(std::move(reader));
        EXPECT_EQ(reader.get(), place);
        EXPECT_TRUE(reader->SoftOwnerIDs().empty());
        EXPECT_EQ(reader->Handle(), 0u);
        EXPECT_EQ(reader->Text(8), "");
        // Not each row need make an entity reader; points and colors are checked only where the
        // cast succeeds.
        if (auto* entity = dynamic_cast<TdxfEntity*>(reader.get())) {
            EXPECT_EQ(entity->Point(0), (TFPoint{0, 0, 0}));
            EXPECT_EQ(entity->Int(62), 256);
        }
        TdxfReader r2(ObjectBytes(second));
        reader->ReadProperties(r2);
        EXPECT_EQ(reader->SoftOwnerIDs(), std::vector<uint64_t>{0x3C});
    }
}

TEST(DxfObjectTree, UnknownObjectsAreReadAndDropped) {
    // An unknown object with children: all of it goes, the reader stands on what follows.
    const std::string file =
        "0\nCUSTOMTHING\n66\n1\n8\nA\n0\nVERTEX\n10\n1\n0\nSEQEND\n0\nENDSEC\n0\nEOF\n";
    TdxfReader r(ObjectBytes(file));
    // ReadChild expects the type pair to be current already, unlike ReadProperties, which moves to
    // its first pair itself.
    r.Next();
    TdxfObject root;
    // Group 66 with 1 announces children, so VERTEX and SEQEND are consumed along with the unknown
    // object. The false result says that nothing was kept.
    EXPECT_FALSE(root.ReadChild(r, r.UValue()));
    EXPECT_EQ(r.Value(), "ENDSEC");
}

TEST(DxfObjectTree, DeepNestingIsARefusedFile) {
    std::string file;
    // Each THING announces children, so the next one becomes its child and the depth grows by one
    // each time. The reader has to stop with an error of its own before such recursion uses up the
    // stack.
    for (int i = 0; i < 5000; ++i) file += "0\nTHING\n66\n1\n";
    TdxfReader r(ObjectBytes(file));
    r.Next();
    TdxfObject root;
    try {
        root.ReadChildren(r);
        FAIL() << "no error";
    } catch (const platform::EReadError& e) {
        EXPECT_STREQ(e.what(), "Objects nested too deeply");
    }
}

}  // namespace
