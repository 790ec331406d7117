// The TABLES section read into the drawing database's tables: layers, line types, text styles,
// viewports, application ids and block records.
#include <gtest/gtest.h>

#include <string>

#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Layer.h"
#include "CAD/model/LineType.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/VPortRecord.h"
#include "platform/core/StreamErrors.h"

using namespace ravlin;

namespace {

// Builds small DXF files as strings, runs them through TdxfReader into a TkwDXFConverter and
// checks what the tables become there. Read() joins an optional header, the tables and optional
// entities in file order, Table() wraps entries as one TABLE, and Entry() fetches a result by name
// with its concrete type. Tests that expect an error, need another file layout or read twice into
// one database drive the reader themselves. The entity class registry is global state, so it is
// set up before a test's first read and freed after its last.
class DxfTables : public ::testing::Test {
protected:
    // Freeing first drops whatever was registered before, so the classes are not registered on top
    // of an older set.
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterModelClasses();
    }
    // Runs after the test body has returned, so converters held in the test's local variables are
    // gone before the registry is.
    void TearDown() override { FreeEntityClassRegistry(); }

    // Reads a file of the given tables (each "0\nTABLE\n2\nNAME\n...0\nENDTAB\n").
    TkwConverterRef<> Read(const std::string& tables, const std::string& entities = {},
                           const std::string& header = {}) {
        // A second Read() in the same test replaces the text of the first, so no reader may still
        // be working on it.
        text.clear();
        // An empty header or entities argument leaves that section out altogether instead of
        // writing an empty one. TABLES is written in either case.
        if (!header.empty()) text = "0\nSECTION\n2\nHEADER\n" + header + "0\nENDSEC\n";
        text += "0\nSECTION\n2\nTABLES\n" + tables + "0\nENDSEC\n";
        if (!entities.empty()) text += "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n";
        text += "0\nEOF\n";
        // The reader gets only a raw pointer to the converter. Declaring conv first makes the
        // database outlive the reader.
        auto conv = MakeConverter<TkwDXFConverter>();
        TdxfReader r({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, conv.get());
        r.Read();
        return conv;
    }

    // Null can mean three things: the section does not exist, no entry has that name, or the entry
    // is not a T. A test for non-null therefore checks the class of the entry along with its
    // presence. The result is a plain pointer into conv, so use it only while the converter lives.
    template <class T>
    static T* Entry(TkwDXFConverter& conv, TConvSection section, std::string_view name) {
        TkwDXFGroup* table = conv.GetSection(section);
        return table ? dynamic_cast<T*>(table->FindEntByName(name)) : nullptr;
    }

    // The reader is handed the address and length of this string, so it must not be changed or
    // destroyed while a read is running.
    std::string text;
};

// The 70 value stays 1 however many entries follow, so tests with several entries also show that
// reading goes on to ENDTAB. The entries must be empty or end with a newline, because the code of
// ENDTAB is appended directly.
std::string Table(const std::string& name, const std::string& entries) {
    return "0\nTABLE\n2\n" + name + "\n70\n1\n" + entries + "0\nENDTAB\n";
}

// The LTYPE table comes after the LAYER table, so DASHED is still unknown when layer 0 asks for it
// and the link has to be made later. Each of the other entries tests one rule about colour, flags,
// weight or name.
TEST_F(DxfTables, LayersWithTheirStateAndTheFirstOfANameWinning) {
    auto conv = Read(Table("LAYER",
                           "0\nLAYER\n2\n0\n70\n0\n62\n3\n6\nDASHED\n"
                           "0\nLAYER\n2\n0\n62\n5\n"
                           "0\nLAYER\n2\nOff\n62\n-7\n370\n50\n"
                           "0\nLAYER\n2\n*ADSK_CONSTRAINTS\n62\n1\n"
                           "0\nLAYER\n2\nNoPlot\n62\n2\n290\n0\n70\n5\n"
                           "0\nLAYER\n2\nodd<name>\n") +
                     Table("LTYPE", "0\nLTYPE\n2\nDASHED\n49\n1.0\n49\n-0.5\n"));
    TkwDXFGroup* layers = conv->GetSection(csLayers);
    ASSERT_NE(layers, nullptr);
    // Six entries give five layers: 0, Off, *ADSK_CONSTRAINTS, NoPlot and odd<name>.
    EXPECT_EQ(layers->Count(), 5);

    auto* zero = Entry<TkwDXFLayer>(*conv, csLayers, "0");
    ASSERT_NE(zero, nullptr);
    // 3 is the colour of the first entry named 0; the repeated one has 5.
    EXPECT_EQ(zero->ColorCAD().Color, 3u) << "the second layer 0 is dropped";
    ASSERT_NE(zero->LineType(), nullptr) << "a line type read after the layer is linked by name";
    EXPECT_EQ(zero->LineType()->Name(), "DASHED");

    // The file spells it Off, so this lookup also shows that names match whatever their case.
    auto* off = Entry<TkwDXFLayer>(*conv, csLayers, "OFF");
    ASSERT_NE(off, nullptr);
    // A negative colour number switches the layer off. From -7 come both the hidden state and the
    // colour 7.
    EXPECT_FALSE(off->Visible());
    EXPECT_EQ(off->ColorCAD().Color, 7u);
    // Code 370 counts hundredths of a millimetre: 50 becomes 0.5.
    EXPECT_DOUBLE_EQ(off->LineWeight(), 0.5);

    auto* constraints = Entry<TkwDXFLayer>(*conv, csLayers, "*ADSK_CONSTRAINTS");
    ASSERT_NE(constraints, nullptr);
    // This entry has a name and a colour but no code 70, so the frozen state does not come from a
    // flag in the file.
    EXPECT_TRUE(constraints->Frozen());

    auto* noPlot = Entry<TkwDXFLayer>(*conv, csLayers, "NoPlot");
    ASSERT_NE(noPlot, nullptr);
    // Code 290 with 0 turns plotting off. The 70 value 5 is 1 + 4, the frozen bit and the locked
    // bit.
    EXPECT_FALSE(noPlot->IsPlotting());
    EXPECT_TRUE(noPlot->Frozen());
    EXPECT_TRUE(noPlot->Locked());
    EXPECT_DOUBLE_EQ(noPlot->LineWeight(), -3.0) << "without 370 the drawing's default";

    EXPECT_NE(Entry<TkwDXFLayer>(*conv, csLayers, "odd<name>"), nullptr)
        << "a name the check refuses still reads";
}

// Neither file has a TABLES section, so the layer can only come from where it is mentioned: code 8
// of a LINE in one, the $CLAYER header variable in the other.
TEST_F(DxfTables, ALayerNamedOnlyOutsideTheTableTakesTheFilesName) {
    // Names the check refuses: the layer is made as named instead of failing the whole load.
    struct Case {
        std::string file, layer;
    };
    const Case cases[] = {
        {"0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nodd<name>\n11\n1\n0\nENDSEC\n", "odd<name>"},
        {"0\nSECTION\n2\nHEADER\n9\n$CLAYER\n8\nC:\\P3\n0\nENDSEC\n", "C:\\P3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case brings its own sections, so Read(), which adds a TABLES section, is not used.
        text = c.file + "0\nEOF\n";
        auto conv = MakeConverter<TkwDXFConverter>();
        TdxfReader r({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, conv.get());
        ASSERT_NO_THROW(r.Read());
        EXPECT_NE(Entry<TkwDXFLayer>(*conv, csLayers, c.layer), nullptr);
    }
    // Outside a load the check still applies.
    auto conv = MakeConverter<TkwDXFConverter>();
    // This converter has read nothing. The same name that the first case accepts during a load
    // makes LayerByName throw here.
    EXPECT_THROW(conv->LayerByName("odd<name>"), EkwIncorrectNameLayer);
}

// Two orders are tested. The standard line types stand last in the file but must lead the table,
// and the STYLE table follows the line type whose code 340 refers to handle 11.
TEST_F(DxfTables, LineTypeElementsAndTheStandardOrder) {
    auto conv =
        Read(Table("LTYPE",
                   "0\nLTYPE\n5\n30\n2\nZIGZAG\n3\nzig\n72\n65\n73\n3\n40\n2.0\n"
                   "74\n0\n"  // before the first dash: an element of its own
                   "49\n0.5\n74\n2\n75\n0\n340\n11\n46\n0.1\n50\n30\n44\n-0.1\n45\n0.05\n9\nGAS\n"
                   "49\n-0.25\n49\n0.75\n"
                   "0\nLTYPE\n5\n14\n2\nContinuous\n"
                   "0\nLTYPE\n5\n15\n2\nByLayer\n"
                   "0\nLTYPE\n5\n16\n2\nBYBLOCK\n") +
             Table("STYLE", "0\nSTYLE\n5\n11\n2\nGasText\n3\nromans.shx\n"));
    TkwDXFGroup* lineTypes = conv->GetSection(csLTypes);
    ASSERT_NE(lineTypes, nullptr);
    ASSERT_EQ(lineTypes->Count(), 4);
    // The file has ZIGZAG, Continuous, ByLayer, ByBlock. The three standard types move to fixed
    // places and take capital names, and the remaining type comes after them.
    EXPECT_EQ(lineTypes->GetEntity(0)->Name(), "BYBLOCK");
    EXPECT_EQ(lineTypes->GetEntity(1)->Name(), "BYLAYER");
    EXPECT_EQ(lineTypes->GetEntity(2)->Name(), "CONTINUOUS");
    EXPECT_EQ(lineTypes->GetEntity(3)->Name(), "ZIGZAG");

    TkwLines* lines = lineTypes->GetEntity(3)->Lines();
    ASSERT_NE(lines, nullptr);
    // Each 49 opens an element, and the codes up to the next 49 belong to it. The 74 ahead of the
    // first 49 has no element to join and opens one with dash 0, so three dashes give four
    // elements although code 73 says 3.
    ASSERT_EQ(lines->ElementsCount(), 4);
    EXPECT_DOUBLE_EQ(lines->GetElement(0)->Dash, 0);
    // This local hides the fixture's text string until the end of the test.
    const TkwLTypeElement* text = lines->GetElement(1);
    EXPECT_DOUBLE_EQ(text->Dash, 0.5);
    EXPECT_EQ(text->ComplexType, 2);
    EXPECT_EQ(text->Text, "GAS");
    EXPECT_DOUBLE_EQ(text->Scale, 0.1);
    EXPECT_DOUBLE_EQ(text->Rotation, 30);
    EXPECT_DOUBLE_EQ(text->XOffset, -0.1);
    EXPECT_DOUBLE_EQ(text->YOffset, 0.05);
    ASSERT_NE(text->Style, nullptr) << "the style after the line type is found by its handle";
    EXPECT_EQ(text->Style->Name(), "GasText");
    EXPECT_DOUBLE_EQ(lines->GetElement(2)->Dash, -0.25);
    EXPECT_DOUBLE_EQ(lines->GetElement(3)->Dash, 0.75);
}

// The styles show three sources for a font: no file at all, SHX files under codes 3 and 4, and a
// TrueType face named in the ACAD extended data.
TEST_F(DxfTables, TextStylesWithTheirFontsAndTrueTypeFaces) {
    auto conv = Read(Table("STYLE",
                           "0\nSTYLE\n2\nPlain\n70\n0\n"
                           "0\nSTYLE\n2\nNotes\n70\n4\n40\n2.5\n41\n0.8\n42\n3.5\n50\n15\n71\n2\n"
                           "3\n  romans.shx \n4\nbigfont.shx\n"
                           "0\nSTYLE\n5\n40\n2\nFace\n3\narial.ttf\n"
                           "1001\nACAD\n1000\n Arial \n1071\n50331648\n"));
    auto* plain = Entry<TkwDXFStyle>(*conv, csStyles, "PLAIN");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->PrimaryFont(), "simplex.shx") << "no font file: the default SHX font";
    EXPECT_FLOAT_EQ(plain->WidthFactor(), 1.0f);
    // Plain has neither 41 nor 42, so the width factor 1 and the last height 2.5 are defaults.
    EXPECT_FLOAT_EQ(plain->LastHeightUsed(), 2.5f);
    EXPECT_NE(plain->SHXStyle(), nullptr) << "loaded styles register with the font list";

    auto* notes = Entry<TkwDXFStyle>(*conv, csStyles, "Notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->Flags(), 4);
    EXPECT_FLOAT_EQ(notes->FixedHeight(), 2.5f);
    EXPECT_FLOAT_EQ(notes->WidthFactor(), 0.8f);
    EXPECT_FLOAT_EQ(notes->LastHeightUsed(), 3.5f);
    EXPECT_FLOAT_EQ(notes->ObliqueAngle(), 15);
    // Code 71 is a set of bits, and 2 is the one for backward text.
    EXPECT_TRUE(notes->Backward());
    // The file has blanks around the name; they must be trimmed or the font file would not be
    // found under it.
    EXPECT_EQ(notes->PrimaryFont(), "romans.shx");
    EXPECT_EQ(notes->BigFont(), "bigfont.shx");

    auto* face = Entry<TkwDXFStyle>(*conv, csStyles, "Face");
    ASSERT_NE(face, nullptr);
    // The face name comes from the 1000 string, trimmed, and not from the arial.ttf of code 3.
    EXPECT_EQ(face->FontName(), "Arial");
    // 50331648 is 0x3000000, a value with two bits set, and the style comes out both bold and
    // italic.
    EXPECT_TRUE(face->FontStyle().Contains(fmBold));
    EXPECT_TRUE(face->FontStyle().Contains(fmItalic));
    EXPECT_EQ(conv->EEDItemsCount(face->Handle()), 0) << "the face data is taken, not kept";

    // No entry in the file is named STANDARD, so the style exists without one.
    EXPECT_NE(Entry<TkwDXFStyle>(*conv, csStyles, "STANDARD"), nullptr);
}

// $DIMSTYLE names Mine, which decides where values missing from an entry come from: Mine starts
// from the header and Other from the defaults. The STYLE table stands before DIMSTYLE and
// BLOCK_RECORD after it, so handles have to be resolved in both directions.
TEST_F(DxfTables, DimensionStylesWithTheirVariablesArrowsAndTextStyle) {
    const std::string header = "9\n$DIMSTYLE\n2\nMine\n9\n$DIMASZ\n40\n2.5\n9\n$DIMTXT\n40\n1.5\n";
    auto conv = Read(Table("STYLE", "0\nSTYLE\n5\n11\n2\nNotes\n3\nromans.shx\n") +
                         Table("DIMSTYLE",
                               "0\nDIMSTYLE\n105\n30\n2\nMine\n41\n0\n140\n2\n"
                               "0\nDIMSTYLE\n105\n31\n2\nOther\n70\n0\n40\n2\n42\n0.5\n"
                               "44\n0.7\n73\n0\n77\n1\n140\n3.5\n147\n0.25\n176\n1\n"
                               "271\n2\n281\n1\n340\n11\n342\n1F\n371\n35\n372\n-2\n") +
                         Table("BLOCK_RECORD", "0\nBLOCK_RECORD\n5\n1F\n2\n_DOT\n"),
                     {}, header);
    auto* mine = Entry<TkwDXFDimensionStyle>(*conv, csDimStyles, "Mine");
    ASSERT_NE(mine, nullptr);
    // A DIMSTYLE entry carries its handle under 105 instead of 5, and the digits are hexadecimal.
    EXPECT_EQ(mine->Handle(), 0x30u);
    // The header's current style starts from the header's variables; 41 = 0 keeps them.
    EXPECT_DOUBLE_EQ(mine->ArrowSize(), 2.5);
    // The entry's own 140 replaces the 1.5 that the header gives in $DIMTXT.
    EXPECT_DOUBLE_EQ(mine->TextHeight(), 2);

    auto* other = Entry<TkwDXFDimensionStyle>(*conv, csDimStyles, "Other");
    ASSERT_NE(other, nullptr);
    EXPECT_DOUBLE_EQ(other->ArrowSize(), 0.18) << "any other style starts from the defaults";
    EXPECT_DOUBLE_EQ(other->Scale(), 2);
    EXPECT_DOUBLE_EQ(other->ExtLineOffset(), 0.5);
    EXPECT_DOUBLE_EQ(other->ExtLineExt(), 0.7);
    EXPECT_FALSE(other->DIMTIH());
    EXPECT_EQ(other->TextPosVert(), pvAbove);
    EXPECT_DOUBLE_EQ(other->TextHeight(), 3.5);
    EXPECT_DOUBLE_EQ(other->TextOffset(), 0.25);
    EXPECT_EQ(other->DIMCLRD().Color, 1u);
    EXPECT_EQ(other->DIMDEC(), 2);
    EXPECT_TRUE(other->DIMSD1());
    // Line weights are stored in hundredths of a millimetre, so 35 becomes 0.35. Negative values
    // are markers and not widths, so the -2 below must pass through undivided.
    EXPECT_DOUBLE_EQ(other->DIMLWD(), 0.35);
    EXPECT_DOUBLE_EQ(other->DIMLWE(), -2);
    // Comparing pointers shows that handle 11 leads to the very object in the style table and not
    // to a copy.
    EXPECT_EQ(other->TextStyle(), Entry<TkwDXFStyle>(*conv, csStyles, "Notes"));
    // The arrow's record follows the style in the file; it is found once the read is over.
    ASSERT_NE(other->DIMBLK(), nullptr);
    EXPECT_EQ(other->DIMBLK()->Name(), "_DOT");
    // The entry has no code for the kind of arrow; it follows from the block that handle 1F leads
    // to.
    EXPECT_EQ(other->ArrowType(), 3);
    // Slots without a block keep their kind and make no block of their own.
    EXPECT_EQ(other->GetArrowBlock(TkwDXFDimensionStyle::SlotLeader), nullptr);
    // The file has no such block. Finding one would mean that a default arrow had been turned into
    // a block of the drawing.
    EXPECT_EQ(conv->BlockByName("_CLOSEDFILLED"), nullptr);
}

// Each group code of a DIMSTYLE entry, with the values that show how it is taken.
TEST_F(DxfTables, EveryDimensionStyleCodeReachesItsVariable) {
    // The entry mixes zeros, negative numbers and values too large for the field they end in, so a
    // changed conversion shows up in the result.
    auto conv = Read(Table("DIMSTYLE",
                           "0\nDIMSTYLE\n105\n30\n2\nAll\n70\n0\n40\n0\n41\n0\n42\n-0.5\n"
                           "44\n0.6\n73\n2\n74\n1\n75\n1\n76\n1\n77\n259\n140\n-1\n141\n0.09\n"
                           "144\n-2\n147\n0.3\n173\n1\n174\n-3\n176\n65537\n177\n7\n"
                           "178\n256\n271\n4\n281\n1\n282\n1\n371\n-1\n372\n200\n"));
    auto* s = Entry<TkwDXFDimensionStyle>(*conv, csDimStyles, "All");
    ASSERT_NE(s, nullptr);
    // No header names this style as current, so the expected values begin as the defaults and the
    // lines below change what the entry sets. Since whole structures are compared at the end, a
    // code that lands in the wrong variable fails as well. A new code in the entry needs its line
    // here.
    TkwDimStyle e = DefaultHeadVarStruct().DimProps;
    // Scale and arrow size of 0 keep what the style had.
    e.Exo = -0.5;
    e.Exe = 0.6;
    e.Tih = false;  // true only at 1
    e.Toh = e.SE1 = e.SE2 = true;
    // The file has 77 = 259, which is 256 + 3, so 3 is left in the low byte.
    e.Tad = 3;  // a byte
    e.Txt = -1;
    e.Cen = 0.09;
    e.LFac = -2;
    e.Gap = 0.3;
    e.Sah = true;
    e.Tix = -3;
    // The file has 176 = 65537, which is 65536 + 1, so 1 remains. The 256 of code 178 fits into 16
    // bits and stays whole.
    e.ClrD.Color = 1;  // an entry keeps the low 16 bits
    e.ClrE.Color = 7;
    e.ClrT.Color = 256;
    e.Dec = 4;
    e.SD1 = e.SD2 = true;
    // 371 = -1 is a marker and is kept, while 372 = 200 is a width and is divided by 100 to give
    // 2.
    e.LwD = -1;
    e.LwE = 2;
    EXPECT_EQ(s->DimProps(), e);
}

// The coordinates of a point come under codes ten apart: 17, 27 and 37 make the target, 110, 120
// and 130 the UCS origin. The two UCS axes start at 111 and 112 in the same way.
TEST_F(DxfTables, TheActiveViewport) {
    auto conv = Read(Table("VPORT",
                           "0\nVPORT\n2\n*ACTIVE\n12\n10\n22\n20\n40\n50\n41\n1.5\n51\n30\n72\n"
                           "500\n17\n1\n27\n2\n37\n3\n65\n1\n110\n4\n120\n5\n130\n6\n"
                           "111\n0\n121\n1\n131\n0\n112\n-1\n122\n0\n132\n0\n"));
    auto* vport = Entry<TkwDXFVport>(*conv, csVPorts, "*ACTIVE");
    ASSERT_NE(vport, nullptr);
    // The entry called *ACTIVE stays in its table and is also the converter's active viewport: one
    // object reached in two ways.
    EXPECT_EQ(conv->ActiveVPort, vport);
    EXPECT_TRUE(conv->IsHaveActiveVPort);
    // The centre has codes 12 and 22 only, so its Z is 0.
    EXPECT_EQ(vport->ViewCenterPoint(), (TFPoint{10, 20, 0}));
    EXPECT_DOUBLE_EQ(vport->ViewHeight(), 50);
    EXPECT_DOUBLE_EQ(vport->ViewAspectRatio(), 1.5);
    EXPECT_DOUBLE_EQ(vport->ViewTwistAngle(), 30);
    EXPECT_EQ(vport->CircleZoomPercent(), 500);
    EXPECT_EQ(vport->ViewTarget(), (TFPoint{1, 2, 3}));
    EXPECT_EQ(vport->ViewDirection(), (TFPoint{0, 0, 1})) << "without 16/26/36: straight down";
    EXPECT_TRUE(vport->UCSVP());
    EXPECT_EQ(vport->UCSOrigin(), (TFPoint{4, 5, 6}));
    EXPECT_EQ(vport->UCSXDir(), (TFPoint{0, 1, 0}));
    EXPECT_EQ(vport->UCSYDir(), (TFPoint{-1, 0, 0}));
}

// The file has no BLOCKS section, so the blocks found here come from the records alone. Two
// records lack a usable name, one empty and one just *D, and get theirs made up during the read.
TEST_F(DxfTables, BlockRecordsNamedAndTheirBlocksKnown) {
    auto conv = Read(Table("BLOCK_RECORD",
                           "0\nBLOCK_RECORD\n5\n1A\n2\n*Model_Space\n"
                           "0\nBLOCK_RECORD\n5\n1B\n2\n*Paper_Space\n"
                           "0\nBLOCK_RECORD\n5\n1C\n2\nDoor\n70\n2\n"
                           "0\nBLOCK_RECORD\n5\n1F\n2\n\n"
                           "0\nBLOCK_RECORD\n5\n20\n2\n*D\n"));
    EXPECT_NE(dynamic_cast<TkwDXFBlockRecords*>(conv->GetSection(csBlockRecords)), nullptr);
    EXPECT_NE(conv->BlockByName("*Model_Space"), nullptr);
    const TkwDXFEntity* door = conv->BlockByName("Door");
    ASSERT_NE(door, nullptr);
    ASSERT_NE(BlockRecordOf(door), nullptr);
    // Flags and handle are kept by the record, which is reached from the block through
    // BlockRecordOf.
    EXPECT_EQ(BlockRecordOf(door)->Flags(), 2);
    EXPECT_EQ(BlockRecordOf(door)->Handle(), 0x1Cu);
    // The made-up name is *U$ followed by the record's handle, 1F, in hexadecimal.
    EXPECT_NE(conv->BlockByName("*U$1F"), nullptr) << "a record without a name";
    // Four records come before this one, with handles 1A, 1B, 1C and 1F, so *D is completed to
    // *D4.
    EXPECT_NE(conv->BlockByName("*D4"), nullptr) << "numbered by the blocks before it";
    // The model layout draws the block of the *Model_Space record.
    EXPECT_GE(conv->LayoutsCount(), 1);
}

// The stray record 1C uses the name *Paper_Space, which record 1B already has. It sits under an
// unknown entity whose 66 = 1 opens a list of children that runs to SEQEND.
TEST_F(DxfTables, AStrayRecordLeavesNoLayoutBlockBehind) {
    // A record where nobody keeps it goes with its block, and no layout may keep that block.
    auto conv = Read(Table("BLOCK_RECORD",
                           "0\nBLOCK_RECORD\n5\n1A\n2\n*Model_Space\n"
                           "0\nBLOCK_RECORD\n5\n1B\n2\n*Paper_Space\n"),
                     "0\nNOSUCHENTITY\n66\n1\n0\nBLOCK_RECORD\n5\n1C\n2\n*Paper_Space\n"
                     "0\nSEQEND\n");
    const TkwDXFEntity* paper = conv->BlockByName("*Paper_Space");
    ASSERT_NE(paper, nullptr);
    ASSERT_NE(BlockRecordOf(paper), nullptr);
    // 1C here would mean that the stray record had taken the place of the one from the table.
    EXPECT_EQ(BlockRecordOf(paper)->Handle(), 0x1Bu);
    for (int32_t i = 0; i < conv->LayoutsCount(); ++i) {
        auto* link = dynamic_cast<IkwLayoutLink*>(conv->GetLayout(i));
        ASSERT_NE(link, nullptr);
        // A layout may have no block. If it has one, it must be the same object that the drawing
        // finds under that name, which the stray record's block would not be.
        if (TkwDXFEntity* block = link->AssignedPaperSpaceBlock()) {
            EXPECT_EQ(conv->BlockByName(block->Name()), block);
        }
    }
}

TEST_F(DxfTables, ApplicationIdsAndTablesWithoutAReader) {
    auto conv =
        Read(Table("APPID", "0\nAPPID\n2\nMYAPP\n70\n0\n0\nAPPID\n2\nACAD\n") +
             Table("VIEW", "0\nVIEW\n2\nFront\n40\n10\n") + Table("UCS", "0\nUCS\n2\nTilted\n"));
    // The lookups ask for the base class, so they show that the entries exist and say nothing
    // about their concrete type.
    EXPECT_NE(Entry<TkwDXFEntity>(*conv, csAppID, "MYAPP"), nullptr);
    EXPECT_NE(Entry<TkwDXFEntity>(*conv, csAppID, "ACAD"), nullptr);
    TkwDXFGroup* tables = conv->GetSection(csTables);
    ASSERT_NE(tables, nullptr);
    TkwDXFEntity* view = tables->FindEntByName("VIEW");
    ASSERT_NE(view, nullptr) << "a table of another name stays in TABLES";
    EXPECT_EQ(view->Count(), 0) << "its entries are dropped";
}

TEST_F(DxfTables, AReadFailingAmongTheEntriesLeavesTheTablesWhole) {
    // Entries nested deeper than any drawing nests end the read with an error.
    std::string nested;
    // 66 = 1 announces children, so each STYLE becomes the child of the one before it and the
    // depth grows by one per entry, up to 80.
    for (int i = 0; i < 80; ++i) nested += "0\nSTYLE\n2\nS" + std::to_string(i) + "\n66\n1\n";
    text = "0\nSECTION\n2\nTABLES\n" + Table("STYLE", "0\nSTYLE\n2\nFirst\n" + nested);
    auto conv = MakeConverter<TkwDXFConverter>();
    TdxfReader r({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, conv.get());
    EXPECT_THROW(r.Read(), platform::EReadError);
    // First was complete before the nesting began, so the error must not take it away.
    EXPECT_NE(Entry<TkwDXFStyle>(*conv, csStyles, "First"), nullptr);
    // No entry is named STANDARD. Finding it shows that the tables are completed even when the
    // read throws.
    EXPECT_NE(dynamic_cast<TkwDXFStyle*>(conv->StyleByName("STANDARD")), nullptr);
    // The status must return to its normal value on the error path too, or the converter would
    // still count as loading.
    EXPECT_EQ(conv->Status(), stDefault);
}

TEST_F(DxfTables, ATableOutsideTheTablesSectionIsNoneOfTheDrawings) {
    // Among the entities, and inside a TABLES object nested in another section (which holds
    // a section of its own: a records' table there would be the drawing's twice).
    struct Place {
        std::string section, opener;
    };
    // In ENTITIES the tables stand directly in the section, so the opener is empty. The other case
    // first opens an object called TABLES inside a section of a different name.
    const Place places[] = {{"ENTITIES", ""}, {"XYZ", "0\nTABLES\n"}};
    for (const Place& p : places) {
        SCOPED_TRACE(p.section);
        // This first read gives the converter its own tables. The second file goes into the same
        // converter, so its stray tables meet ones that already exist.
        auto conv = Read(Table("LAYER", "0\nLAYER\n2\nKept\n"));
        text = "0\nSECTION\n2\n" + p.section + "\n" + p.opener +
               Table("LAYER", "0\nLAYER\n2\nStray\n") + Table("BLOCK_RECORD", "") +
               "0\nENDSEC\n0\nEOF\n";
        TdxfReader r({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, conv.get());
        r.Read();
        EXPECT_EQ(Entry<TkwDXFLayer>(*conv, csLayers, "Stray"), nullptr);
        // Neither file has an entry for layer 0, yet it must be available after the second read.
        EXPECT_NE(conv->LayerByName("0"), nullptr);
    }
}

// A block read inside a table inside a table (a damaged file) goes with its reader objects or is
// the drawing's, whole: the leak check of the sanitizer build sees everything freed.
TEST_F(DxfTables, ABlockInATableInATableIsFreedOrKeptWhole) {
    // The record has handle 1E and the name B1. The blocks below use the same name, and those with
    // an owner point back to 1E through code 330.
    const std::string record =
        "0\nBLOCK_RECORD\n5\n1E\n330\n1\n100\nAcDbSymbolTableRecord\n"
        "100\nAcDbBlockTableRecord\n2\nB1\n70\n0\n";
    // An empty owner leaves out code 330 entirely, so that block names no record at all.
    const auto block = [](const std::string& handle, const std::string& owner) {
        return "0\nBLOCK\n5\n" + handle + "\n" + (owner.empty() ? "" : "330\n" + owner + "\n") +
               "8\n0\n2\nB1\n70\n0\n10\n0\n20\n0\n30\n0\n3\nB1\n"
               "0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDBLK\n5\n2B\n";
    };
    // The opening text stops after code 2, so each case must append the table's name as the next
    // line.
    const std::string open = "0\nTABLE\n2\n", end = "0\nENDTAB\n";
    const struct {
        const char* name;
        std::string tables;
    } cases[] = {
        {"in layers in layers", open + "LAYER\n" + open + "LAYER\n" + block("1F", "") + end + end},
        {"with its record in records in layers",
         open + "LAYER\n" + open + "BLOCK_RECORD\n" + record + block("1F", "1E") + end + end},
        {"in records in records", open + "BLOCK_RECORD\n" + open + "BLOCK_RECORD\n" + record +
                                      block("1F", "1E") + end + end},
        {"in layers in the drawing's records",
         open + "BLOCK_RECORD\n" + record + open + "LAYER\n" + block("1F", "1E") + end + end},
        {"owned by the drawing's record, two tables down", open + "BLOCK_RECORD\n" + record + end +
                                                               open + "LAYER\n" + open + "LAYER\n" +
                                                               block("1F", "1E") + end + end},
        {"without ends", open + "LAYER\n" + open + "LAYER\n" + open + "BLOCK_RECORD\n" + record +
                             block("1F", "1E")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto conv = MakeConverter<TkwDXFConverter>();
        // One case has no ENDTAB, so its three tables are still open when ENDSEC arrives.
        text = "0\nSECTION\n2\nTABLES\n" + c.tables + "0\nENDSEC\n0\nEOF\n";
        TdxfReader r({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, conv.get());
        // A damaged file may end in a read error, and the checks below then run on what was read
        // so far. An exception of another type still fails the test.
        try {
            r.Read();
        } catch (const platform::EReadError&) {
        }
        // A block the drawing keeps has its record among the drawing's records.
        if (const TkwDXFEntity* b1 = conv->BlockByName("B1")) {
            const TkwDXFEntity* rec = BlockRecordOf(b1);
            ASSERT_NE(rec, nullptr);
            // Both routes must lead to one object: from the block to its record, and from the
            // record table by name. A block whose record lies in a stray table fails here.
            EXPECT_EQ(Entry<TkwDXFEntity>(*conv, csBlockRecords, "B1"), rec);
        }
    }
}

// A layer entry in a damaged line-type table that names its own name as its line type is no
// line type: it must not hold itself (it would never be freed).
TEST_F(DxfTables, ALayerInTheLineTypeTableIsNotItsOwnLineType) {
    // The names are a usual layer name, an arbitrary one and that of a standard line type.
    for (const std::string lineType : {"0", "A", "CONTINUOUS"}) {
        SCOPED_TRACE(lineType);
        auto conv = Read(Table("LTYPE", "0\nLAYER\n2\n" + lineType + "\n6\n" + lineType + "\n"));
        // The entry is found among the line types although it is a layer, so a lookup there by its
        // own code 6 name can hit the layer itself.
        auto* stray = Entry<TkwDXFLayer>(*conv, csLTypes, lineType);
        ASSERT_NE(stray, nullptr);
        EXPECT_NE(stray->LineType(), stray);
        EXPECT_EQ(dynamic_cast<TkwDXFLineType*>(stray), nullptr);
    }
}

}  // namespace
