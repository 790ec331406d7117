// Extension dictionaries of layers, block records and inserts, and what the reading pass takes
// from them once the read is over: layer round-trip colours, draw order, insert clipping.
// Each file is loaded as a DXF file loads, as text and as binary DXF.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/SpatialFilters.h"
#include "DxfObjectsFixture.h"
#include "platform/core/StreamErrors.h"
#include "platform/core/Streams.h"

using namespace ravlin;
using namespace ravlin::dxftest;

namespace {

// Builds small DXF files from group-code pairs, loads them and checks what extension dictionaries
// bring to inserts, layers and the model space. The helper functions each give a piece of a file,
// and the pieces are tied together by handles, written as hexadecimal text such as "40" and
// checked as 0x40. Load runs the whole loading path and keeps the drawing in the fixture, so its
// pointers hold until the next Load. The later tests on text styles, fields and cut files drive a
// reader directly, since they ask the reader itself or stop it midway.
const DxfForm kExtensionForms[] = {DxfForm::Text, DxfForm::Binary};

using PairList = std::initializer_list<std::pair<int32_t, std::string>>;

class DxfExtensionDictionaries : public ::testing::Test {
protected:
    // Empties the registry before filling it, so a test works with the model classes whatever was
    // registered before it.
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterModelClasses();
    }
    void TearDown() override { FreeEntityClassRegistry(); }

    // The drawing of a file; it stays with the fixture.
    TkwDXFConverter* Load(const DxfPairs& APairs, DxfForm AForm) {
        TkwConverterParams params;
        params.CheckHandles = true;
        // Replaces the drawing of the previous Load; a test that loops over the forms must fetch
        // its entities anew each time.
        FConv = MakeConverter<TkwDXFConverter>(params);
        std::string bytes = APairs.File(AForm);
        // The bytes of File carry no sentinel, and LoadDxf gets nothing but the stream, so the
        // sentinel must stand in front for the file to be known as binary. The tests that call
        // PairsReader pass the form instead.
        if (AForm == DxfForm::Binary) bytes.insert(0, kBinaryDXFSentinel);
        platform::TMemoryStream stream;
        stream.WriteBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        // Writing leaves the position at the end; without the rewind the load would start behind
        // the last byte.
        stream.SetPosition(0);
        std::string fileInfo;
        LoadDxf(*FConv, stream, fileInfo);
        return FConv.get();
    }

    TkwConverterRef<TkwDXFConverter> FConv;
};

// A dictionary of the OBJECTS section: its owner and its entries (name, hard-owned handle).
DxfPairs Dictionary(const std::string& AHandle, const std::string& AOwner,
                    const std::vector<std::pair<std::string, std::string>>& AEntries) {
    // Without entries this is still a complete, empty dictionary, which serves as the root and for
    // owners whose dictionary holds nothing of interest.
    DxfPairs p;
    p.Add({{0, "DICTIONARY"}, {5, AHandle}, {330, AOwner}, {100, "AcDbDictionary"}, {280, "1"}});
    // The name goes before its handle: a 360 belongs to the last 3 read.
    for (const auto& [name, handle] : AEntries) p.Add({{3, name}, {360, handle}});
    return p;
}

// The group an owner carries to name its dictionary. AHandle is the handle of the dictionary, not
// of the owner; the dictionary points back through the AOwner given to Dictionary.
DxfPairs XDictionary(const std::string& AHandle) {
    DxfPairs p;
    return p.Add({{102, "{ACAD_XDICTIONARY"}, {360, AHandle}, {102, "}"}});
}

// The root dictionary, and the objects that follow it.
DxfPairs Objects(const DxfPairs& AObjects) {
    DxfPairs p;
    // The root stands first in the section, with handle C and owner 0, so AObjects must not use C
    // again.
    p.Section("OBJECTS").Append(Dictionary("C", "0", {})).Append(AObjects).EndSection();
    return p;
}

// A block "B" holding a line from (0, 0) to (10, 10), and an insert of it at the origin.
DxfPairs BlockAndInsert(const DxfPairs& AInsertExtra) {
    // Takes handles 20 to 22 for the block and 30 for the insert; TheInsert looks for 30, and
    // dictionaries meant for the insert name it as their owner.
    DxfPairs p;
    p.Section("BLOCKS")
        .Add({{0, "BLOCK"}, {5, "20"}, {8, "0"}, {2, "B"}, {70, "0"}})
        .Add({{10, "0"}, {20, "0"}, {30, "0"}})
        .Add({{0, "LINE"}, {5, "21"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}})
        .Add({{11, "10"}, {21, "10"}, {31, "0"}})
        .Add({{0, "ENDBLK"}, {5, "22"}, {8, "0"}})
        .EndSection();
    // The extra pairs follow the handle directly, ahead of the layer and the block name, where a
    // 102 group of an entity is usually written.
    p.Section("ENTITIES").Add({{0, "INSERT"}, {5, "30"}}).Append(AInsertExtra);
    p.Add({{8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {30, "0"}}).EndSection();
    return p;
}

// A spatial filter clipping to the rectangle (2, 3)-(4, 5), with identity matrices; AOn "0"
// turns the clip off.
DxfPairs SpatialFilter(const std::string& AHandle, const std::string& AOwner,
                       const std::string& AOn = "1") {
    DxfPairs p;
    p.Add({{0, "SPATIAL_FILTER"}, {5, AHandle}, {330, AOwner}, {100, "AcDbFilter"}});
    // Group 70 counts the boundary points: two of them are opposite corners of a rectangle.
    p.Add({{100, "AcDbSpatialFilter"}, {70, "2"}, {10, "2"}, {20, "3"}, {10, "4"}, {20, "5"}});
    p.Add({{210, "0"}, {220, "0"}, {230, "1"}, {11, "0"}, {21, "0"}, {31, "0"}});
    p.Add({{71, AOn}, {72, "0"}, {73, "0"}});
    // Two matrices of twelve numbers each, in three groups of four. The remainder by 5 is 0 for i
    // = 0, 5 and 10, which puts the ones on the diagonal and leaves the fourth number of each
    // group, the shift, at 0.
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 12; ++i) p.Add(40, i % 5 == 0 ? "1" : "0");
    return p;
}

// Null when there is no model space, no entity with handle 30, or one of another class. The test
// with cut files depends on this, as many of its drawings never get as far as the insert.
TkwDXFInsert* TheInsert(TkwDXFConverter& conv) {
    TkwDXFEntity* model = conv.ModelSpaceBlock();
    return model ? dynamic_cast<TkwDXFInsert*>(model->FindEntByHandle(0x30, false, false))
                 : nullptr;
}

TEST_F(DxfExtensionDictionaries, AnInsertFindsItsClippingFilterThroughItsDictionary) {
    struct Case {
        const char* On;
        // The order is left, top, Z, right, bottom, Z: {2, 5, 0, 4, 3, 0} spans X 2 to 4 and Y 3
        // to 5. This is the clip rectangle itself and not the visible piece of the diagonal line,
        // which would only run from (3, 3) to (4, 4).
        TFRect Box;  // of the insert
    } cases[] = {
        {"1", {2, 5, 0, 4, 3, 0}},    // the clipped part
        {"0", {0, 10, 0, 10, 0, 0}},  // a clip turned off: the whole block
    };
    for (const Case& c : cases) {
        DxfPairs p = BlockAndInsert(XDictionary("40"));
        // The chain to follow: insert 30 names dictionary 40, whose ACAD_FILTER is dictionary 41,
        // whose SPATIAL is filter 42. A break at any step leaves the insert without a clip.
        p.Append(Objects(Dictionary("40", "30", {{"ACAD_FILTER", "41"}})
                             .Append(Dictionary("41", "40", {{"SPATIAL", "42"}}))
                             .Append(SpatialFilter("42", "41", c.On))));
        for (DxfForm form : kExtensionForms) {
            SCOPED_TRACE(std::string("on ") + c.On + ", " + FormName(form));
            TkwDXFConverter* conv = Load(p, form);
            ASSERT_NE(conv, nullptr);
            TkwDXFInsert* insert = TheInsert(*conv);
            ASSERT_NE(insert, nullptr);
            ASSERT_NE(insert->Dictionary(), nullptr);
            EXPECT_EQ(insert->Dictionary()->Handle(), 0x40u);
            // The filter must be found in both cases; turning it off changes the box, not the
            // look-up.
            const TkwCADSpatialFilter* clip = insert->FindInsertClip();
            ASSERT_NE(clip, nullptr);
            EXPECT_EQ(clip->Handle(), 0x42u);
            EXPECT_DOUBLE_EQ(insert->Box().Left, c.Box.Left);
            EXPECT_DOUBLE_EQ(insert->Box().Right, c.Box.Right);
            EXPECT_DOUBLE_EQ(insert->Box().Bottom, c.Box.Bottom);
            EXPECT_DOUBLE_EQ(insert->Box().Top, c.Box.Top);
        }
    }
}

TEST_F(DxfExtensionDictionaries, ObjectsWithoutADictionaryOrWithANeverReadOneStayUnclipped) {
    struct Case {
        const char* Name;
        DxfPairs Insert;
        bool HasDictionary;
    };
    const Case cases[] = {
        {"no extension dictionary", DxfPairs(), false},
        // Reactors are no extension dictionary.
        {"reactors only", DxfPairs().Add({{102, "{ACAD_REACTORS"}, {330, "40"}, {102, "}"}}),
         false},
        // Named but never read: an empty dictionary stands for it.
        {"dictionary never read", XDictionary("77"), true},
    };
    for (const Case& c : cases)
        for (DxfForm form : kExtensionForms) {
            SCOPED_TRACE(std::string(c.Name) + ", " + FormName(form));
            DxfPairs p = BlockAndInsert(c.Insert);
            // The full chain down to the filter is in the file in each case, and dictionary 40
            // even names the insert as its owner. That is not enough: the link counts only when
            // the insert itself names the dictionary. The reactors case uses the same handle 40 to
            // show that the kind of the 102 group decides.
            p.Append(Objects(Dictionary("40", "30", {{"ACAD_FILTER", "41"}})
                                 .Append(Dictionary("41", "40", {{"SPATIAL", "42"}}))
                                 .Append(SpatialFilter("42", "41"))));
            TkwDXFConverter* conv = Load(p, form);
            ASSERT_NE(conv, nullptr);
            TkwDXFInsert* insert = TheInsert(*conv);
            ASSERT_NE(insert, nullptr);
            // For handle 77 a dictionary is there but has no entries, so the search for a clip
            // ends at its first step and the box stays that of the whole block.
            EXPECT_EQ(insert->Dictionary() != nullptr, c.HasDictionary);
            EXPECT_EQ(insert->FindInsertClip(), nullptr);
            EXPECT_DOUBLE_EQ(insert->Box().Right, 10);
            EXPECT_DOUBLE_EQ(insert->Box().Top, 10);
        }
}

// A LAYER table with one entry of the given extra pairs.
DxfPairs LayerTable(const std::string& AName, const std::string& AHandle, const DxfPairs& AExtra,
                    int AColor = 1) {
    // Gives the entry alone, so that several can be appended to each other; Tables puts the
    // section and the table around them. The owner 2 is the handle that Tables gives to the table.
    DxfPairs p;
    p.Add({{0, "LAYER"}, {5, AHandle}, {330, "2"}}).Append(AExtra);
    p.Add({{100, "AcDbLayerTableRecord"}, {2, AName}, {70, "0"}, {62, std::to_string(AColor)}});
    return p.Add({{6, "CONTINUOUS"}});
}

DxfPairs Tables(const DxfPairs& ALayers) {
    DxfPairs p;
    // The count in group 70 stays at 1 however many layers are passed. The colour test finds three
    // layers behind it, so the count is no limit for the load.
    p.Section("TABLES").Add({{0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {70, "1"}});
    return p.Append(ALayers).Add(0, "ENDTAB").EndSection();
}

// The round-trip record of a layer's dictionary with a true colour 0xRRGGBB.
DxfPairs RoundTrip(const std::string& AHandle, const std::string& AOwner, const std::string& ARGB) {
    // The key COLORTRUE in group 102 says what the 90 after it means. ARGB is decimal text, as
    // group 90 is a number: 0x00FF8000 is passed as "16744448".
    DxfPairs p;
    p.Add({{0, "XRECORD"}, {5, AHandle}, {330, AOwner}, {100, "AcDbXrecord"}, {280, "1"}});
    return p.Add({{102, "COLORTRUE"}, {90, ARGB}});
}

TEST_F(DxfExtensionDictionaries, LayersTakeTheirRoundTripColours) {
    // WALLS has a dictionary with a record, DOORS has no dictionary, and GLASS has a dictionary
    // without a record. Only the first may change colour; GLASS has index 3 so that it cannot be
    // mistaken for the default 1.
    DxfPairs layers = LayerTable("WALLS", "50", XDictionary("60"))
                          .Append(LayerTable("DOORS", "51", DxfPairs()))
                          // Its dictionary holds no round-trip record.
                          .Append(LayerTable("GLASS", "52", XDictionary("62"), 3));
    DxfPairs p = Tables(layers);
    p.Append(Objects(Dictionary("60", "50", {{"ACAD_XREC_ROUNDTRIP", "61"}})
                         .Append(RoundTrip("61", "60", std::to_string(0x00FF8000)))
                         .Append(Dictionary("62", "52", {}))));
    for (DxfForm form : kExtensionForms) {
        SCOPED_TRACE(FormName(form));
        TkwDXFConverter* conv = Load(p, form);
        ASSERT_NE(conv, nullptr);
        TkwDXFEntity* walls = conv->LayerByName("WALLS");
        TkwDXFEntity* doors = conv->LayerByName("DOORS");
        TkwDXFEntity* glass = conv->LayerByName("GLASS");
        ASSERT_TRUE(walls && doors && glass);
        EXPECT_EQ(walls->ColorCAD().Active, acRGBColor);
        // The file has the colour as 0xRRGGBB and the drawing keeps red in the lowest byte:
        // FF8000, with red FF, green 80 and blue 00, turns into 0080FF.
        EXPECT_EQ(walls->ColorCAD().Color, 0x000080FFu);
        EXPECT_EQ(doors->ColorCAD().Active, acIndexColor);
        EXPECT_EQ(doors->ColorCAD().Color, 1u);
        EXPECT_EQ(glass->ColorCAD().Color, 3u);
        // The fallback 0 makes a missing dictionary fail the comparison instead of ending the test
        // with a null access.
        EXPECT_EQ(walls->Dictionary() ? walls->Dictionary()->Handle() : 0, 0x60u);
        EXPECT_EQ(doors->Dictionary(), nullptr);
    }
}

TEST_F(DxfExtensionDictionaries, ARefusedLayerLeavesNoDictionaryRecordBehind) {
    // The second "0" is dropped: the first of a name wins. Its dictionary goes unclaimed.
    DxfPairs layers =
        LayerTable("0", "50", DxfPairs()).Append(LayerTable("0", "53", XDictionary("63"), 5));
    DxfPairs p = Tables(layers);
    // The record would give a true colour of 255, and the second entry has index 5, so either one
    // reaching the surviving layer would show in the colour check below.
    p.Append(Objects(Dictionary("63", "53", {{"ACAD_XREC_ROUNDTRIP", "64"}})
                         .Append(RoundTrip("64", "63", "255"))));
    for (DxfForm form : kExtensionForms) {
        SCOPED_TRACE(FormName(form));
        TkwDXFConverter* conv = Load(p, form);
        ASSERT_NE(conv, nullptr);
        // Dictionaries are looked up by the handle of their owner: 0x53 is the refused layer, not
        // the dictionary 63.
        EXPECT_EQ(conv->GetDictionary(0x53), nullptr);
        TkwDXFEntity* layer = conv->LayerByName("0");
        ASSERT_NE(layer, nullptr);
        // Handle 50 shows that the first entry survived, not merely an entry of that name.
        EXPECT_EQ(layer->Handle(), 0x50u);
        EXPECT_EQ(layer->ColorCAD().Color, 1u);
    }
}

DxfPairs BlockRecordTable(const DxfPairs& AModelRecordExtra) {
    DxfPairs p;
    p.Section("TABLES").Add({{0, "TABLE"}, {2, "BLOCK_RECORD"}, {5, "1"}, {70, "1"}});
    // Handle 1F is the model space record. The lines of ThreeLines name it as their owner, and the
    // sort table names it as the block it orders.
    p.Add({{0, "BLOCK_RECORD"}, {5, "1F"}}).Append(AModelRecordExtra);
    p.Add({{330, "1"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbBlockTableRecord"}});
    p.Add({{2, "*Model_Space"}, {0, "ENDTAB"}});
    return p.EndSection();
}

DxfPairs ThreeLines() {
    DxfPairs p;
    p.Section("ENTITIES");
    // The three lines lie on top of each other and differ only in their handles, which is what
    // ModelHandles collects.
    for (const char* handle : {"A1", "A2", "A3"})
        p.Add({{0, "LINE"}, {5, handle}, {330, "1F"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}})
            .Add({{11, "1"}, {21, "1"}, {31, "0"}});
    return p.EndSection();
}

// Handles in the order of the model space's list, which is the order the sort table is meant to
// change. Empty when the drawing has no model space.
std::vector<uint64_t> ModelHandles(TkwDXFConverter& conv) {
    std::vector<uint64_t> handles;
    if (TkwDXFEntity* model = conv.ModelSpaceBlock())
        for (int32_t i = 0; i < model->Count(); ++i)
            handles.push_back(model->GetEntity(i)->Handle());
    return handles;
}

TEST_F(DxfExtensionDictionaries, ModelSpaceTakesTheOrderOfItsRecordsSortTable) {
    struct Case {
        const char* Name;
        DxfPairs RecordExtra;
        std::vector<uint64_t> Order;
    };
    const Case cases[] = {
        {"sort table in the record's dictionary", XDictionary("70"), {0xA3, 0xA2, 0xA1}},
        {"record without a dictionary", DxfPairs(), {0xA1, 0xA2, 0xA3}},
    };
    // Sort handles reverse the order of the lines.
    DxfPairs sortTable;
    // The first group 5 is the table's own handle; each later one follows a 331 and is the sort
    // handle of that entity. A1 gets B3, A2 gets B2 and A3 gets B1, so going up by sort handle
    // gives A3, A2, A1.
    sortTable.Add({{0, "SORTENTSTABLE"}, {5, "71"}, {330, "70"}, {100, "AcDbSortentsTable"}});
    sortTable.Add({{330, "1F"}, {331, "A1"}, {5, "B3"}, {331, "A2"}, {5, "B2"}});
    sortTable.Add({{331, "A3"}, {5, "B1"}});
    for (const Case& c : cases)
        for (DxfForm form : kExtensionForms) {
            SCOPED_TRACE(std::string(c.Name) + ", " + FormName(form));
            DxfPairs p = BlockRecordTable(c.RecordExtra);
            p.Append(ThreeLines());
            // The dictionary and the sort table are in the file in both cases. Without the 102
            // group in the record nothing leads to them, and the lines keep the order of the file.
            p.Append(Objects(Dictionary("70", "1F", {{"ACAD_SORTENTS", "71"}}).Append(sortTable)));
            TkwDXFConverter* conv = Load(p, form);
            ASSERT_NE(conv, nullptr);
            EXPECT_EQ(ModelHandles(*conv), c.Order);
        }
}

// Reads a file with the reader itself, for the look-ups it offers while and after it reads.
class DxfReaderLists : public DxfExtensionDictionaries {};

DxfPairs Style(const std::string& AHandle, const std::string& AName, const std::string& AFont,
               const std::string& AFace = {}) {
    DxfPairs p;
    p.Add({{0, "STYLE"}, {5, AHandle}, {330, "3"}, {100, "AcDbSymbolTableRecord"}});
    p.Add({{100, "AcDbTextStyleTableRecord"}, {2, AName}, {70, "0"}, {40, "0"}, {41, "1"}});
    p.Add({{50, "0"}, {71, "0"}, {42, "2.5"}, {3, AFont}, {4, ""}});
    // The typeface name travels in extended data under the ACAD application, and is written only
    // when the caller gives one.
    if (!AFace.empty()) p.Add({{1001, "ACAD"}, {1000, AFace}, {1071, "34"}});
    return p;
}

TEST_F(DxfReaderLists, TextStylesAreFoundByTheirFonts) {
    DxfPairs p;
    p.Section("TABLES").Add({{0, "TABLE"}, {2, "STYLE"}, {5, "3"}, {70, "4"}});
    // A font is kept without its folder and compared without regard to case, so TITLE answers to
    // "arial.ttf" and, through its typeface, to "Arial". The look-up does not strip a folder from
    // its argument, which is why the full path finds nothing. NOTES names the same font file later
    // and never gets it.
    p.Append(Style("11", "STANDARD", "txt"))
        .Append(Style("12", "TITLE", "C:\\Fonts\\Arial.ttf", "Arial"))
        // The first style of a font keeps it.
        .Append(Style("13", "NOTES", "arial.ttf"))
        .Append(Style("14", "PLAIN", ""))
        .Add(0, "ENDTAB")
        .EndSection();
    struct Case {
        const char* Font;
        const char* Style;  // null: none
    };
    const Case cases[] = {
        {"txt", "STANDARD"},
        {"TXT", "STANDARD"},
        {"arial.ttf", "TITLE"},
        {"ARIAL.TTF", "TITLE"},
        {"Arial", "TITLE"},
        {"simplex.shx", "PLAIN"},
        {"C:\\Fonts\\Arial.ttf", nullptr},
        {"romans.shx", nullptr},
        {"", nullptr},
    };
    for (DxfForm form : kExtensionForms) {
        SCOPED_TRACE(FormName(form));
        auto conv = MakeConverter<TkwDXFConverter>();
        const std::string file = p.File(form);
        // The reader is made here rather than through Load because StyleByFont belongs to it, and
        // it has to live on after the read for the look-ups.
        const std::unique_ptr<TdxfReader> r = PairsReader(TextBytes(file), form, conv.get());
        r->Read();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Font);
            TkwDXFEntity* style = r->StyleByFont(c.Font);
            if (!c.Style) {
                EXPECT_EQ(style, nullptr);
                continue;
            }
            ASSERT_NE(style, nullptr);
            EXPECT_EQ(style->Name(), c.Style);
            // The same object as the look-up by name gives, so the reader's list points into the
            // drawing and holds no copies.
            EXPECT_EQ(style, conv->StyleByName(c.Style));
        }
    }
}

TEST_F(DxfReaderLists, FieldsByHandleWhileAndAfterTheRead) {
    DxfPairs p;
    // The root's ACAD_FIELDLIST names list D, which in turn lists the fields E and F. The list
    // comes before the field, so at that time both handles are only known by name.
    p.Section("OBJECTS").Append(Dictionary("C", "0", {{"ACAD_FIELDLIST", "D"}}));
    p.Add({{0, "FIELDLIST"}, {5, "D"}, {330, "C"}, {100, "AcDbIdSet"}, {90, "2"}});
    p.Add({{330, "E"}, {330, "F"}, {100, "AcDbFieldList"}});
    // F is listed but never read.
    p.Add({{0, "FIELD"}, {5, "E"}, {330, "D"}, {100, "AcDbField"}, {1, "AcVar"}});
    // An object after the field, so that the read goes on once E is there.
    p.Add({{0, "XRECORD"}, {5, "20"}, {330, "C"}, {100, "AcDbXrecord"}}).EndSection();
    for (DxfForm form : kExtensionForms) {
        SCOPED_TRACE(FormName(form));
        auto conv = MakeConverter<TkwDXFConverter>();
        const std::string file = p.File(form);
        const std::unique_ptr<TdxfReader> r = PairsReader(TextBytes(file), form, conv.get());
        // Seen after each object: the field E, the placeholder of F.
        std::vector<std::pair<bool, bool>> seen;
        // Runs during the read and asks the reader for both fields each time, so it catches a
        // placeholder that is handed out only for a while and gone at the end.
        conv->OnRead = [&](TkwObject*) {
            seen.emplace_back(r->GetHFields(0xE) != nullptr, r->GetHFields(0xF) != nullptr);
        };
        r->Read();
        // The handler refers to the reader and to the vector, both of which are destroyed before
        // the drawing, so it must not stay behind in it.
        conv->OnRead = nullptr;
        ASSERT_FALSE(seen.empty());
        // At the first object the field is not there yet; by the last it is, and F has still not
        // become one.
        EXPECT_EQ(seen.front(), std::make_pair(false, false));
        EXPECT_EQ(seen.back(), std::make_pair(true, false));
        for (const auto& [e, f] : seen) EXPECT_FALSE(f) << "a placeholder is no field";
        // No list was made beside the file's.
        ASSERT_NE(conv->FieldList(), nullptr);
        // Handle D is the one in the file, so the drawing uses the list that was read.
        EXPECT_EQ(conv->FieldList()->Handle(), 0xDu);
        TkwDXFEntity* field = r->GetHFields(0xE);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->Handle(), 0xEu);
        EXPECT_EQ(r->GetHFields(0xF), nullptr);
        EXPECT_EQ(r->GetHFields(0), nullptr);
    }
}

// A read broken off anywhere frees what it had not handed to the drawing yet; no dictionary
// record may name such an entity (run under the address sanitizer).
TEST_F(DxfExtensionDictionaries, AFileCutAnywhereLeavesNoRecordOfAFreedEntity) {
    DxfPairs p = BlockRecordTable(XDictionary("70"));
    // The second WALLS, with handle 53, is refused as a duplicate, so its dictionary link belongs
    // to an entity that does not survive even in a file cut much later.
    p.Append(Tables(LayerTable("WALLS", "50", XDictionary("60"))
                        .Append(LayerTable("WALLS", "53", XDictionary("63")))));
    p.Append(BlockAndInsert(XDictionary("40")));
    p.Append(Objects(Dictionary("40", "30", {{"ACAD_FILTER", "41"}})
                         .Append(Dictionary("41", "40", {{"SPATIAL", "42"}}))
                         .Append(SpatialFilter("42", "41"))
                         .Append(Dictionary("60", "50", {{"ACAD_XREC_ROUNDTRIP", "61"}}))
                         .Append(RoundTrip("61", "60", "255"))
                         .Append(Dictionary("70", "1F", {}))));
    for (DxfForm form : kExtensionForms) {
        SCOPED_TRACE(FormName(form));
        const std::string whole = p.File(form);
        // Steps of three bytes, starting with an empty file, put the cuts inside codes, values and
        // handles as well as between pairs. Each size gets its own drawing and reader.
        for (size_t size = 0; size < whole.size(); size += 3) {
            const std::string bytes = whole.substr(0, size);
            auto conv = MakeConverter<TkwDXFConverter>();
            const std::unique_ptr<TdxfReader> r = PairsReader(TextBytes(bytes), form, conv.get());
            // A cut file may end in a read error, which is accepted here; any other exception
            // fails the test. The checks below then look at whatever the drawing holds, whether or
            // not the read got to its end.
            try {
                r->Read();
            } catch (const platform::EReadError&) {
            }
            // A cut handle names another dictionary; any named one is alive.
            for (uint64_t owner : {0x1F, 0x30, 0x50})
                if (TkwDXFEntity* dictionary = conv->GetDictionary(owner)) {
                    // Reading the name touches the dictionary's memory, so a record pointing to a
                    // freed one is reported by the sanitizer even if the name happens to look
                    // filled.
                    EXPECT_FALSE(dictionary->Name().empty()) << size;
                }
            // The result is dropped on purpose: the call is made to walk from the insert through
            // its dictionaries, which would touch a freed one on the way.
            if (TkwDXFInsert* insert = TheInsert(*conv)) (void)insert->FindInsertClip();
            EXPECT_EQ(conv->GetDictionary(0x53), nullptr) << "the refused layer's, at " << size;
        }
    }
}

}  // namespace
