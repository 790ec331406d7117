// Table entries, control objects, dictionaries and XRecords of small R14 and R2000 files built
// here, loaded whole into a drawing database.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>

#include "CAD/base/Constants.h"
#include "CAD/base/DwgCodes.h"
#include "CAD/dwgdxf/DwgDimFields.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DwgTables.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/DimensionVariables.h"
#include "CAD/model/Layer.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/MText.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/XRecords.h"
#include "DwgEntityFiles.h"
#include "DwgObjectFiles.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

using Body = ObjectBody;

// One object of a file under test: Type is the DWG object type, and Write puts out the fields
// behind the object's common head. A table control has the even type just below that of its
// entries, such as 50 for the layer control and 51 for a layer.
struct Record {
    int32_t Type;
    uint64_t Handle;
    Body Write;
    Body EED = {};  // default: none
};

Bytes ObjectBytes(TkwDWGVersion v, const Record& r) {
    return PlainObjectRecord(v, r.Type, r.Handle, r.Write, r.EED);
}

Bytes FileOfRecords(TkwDWGVersion v, const std::vector<Record>& records) {
    return FileOfSpecs(v, records, [v](const Record& r) { return ObjectBytes(v, r); });
}

// Name and flags of a table entry before R2007.
void TableEntryHead(TkwDWGBits& b, const std::string& name) {
    // The order is name, bit, BS, bit, with the name inline in the data. The R2010 objects below
    // write a BS alone here and put the name in their string stream.
    b.WriteT(name, 1252, false);
    b.WriteBit(false);
    b.WriteBS(0);
    b.WriteBit(false);
}

// Owner, the extension dictionary and the external reference's block.
void TableEntryHandles(TkwDWGBits& b, uint64_t owner) {
    // Handles are told apart by their position, so a null one must still be written. Entries with
    // more handles of their own add them behind these three.
    b.WriteHandle(owner, 4);
    b.WriteHandle(0, 3);
    b.WriteHandle(0, 5);
}

// A control listing entries: code 2 are owned, others not.
Record Control(int32_t type, uint64_t handle, std::vector<std::pair<uint64_t, uint8_t>> entries,
               Body tail = {}) {
    // The lambda runs later, when the file is built, so entries and tail are captured by value.
    return {type, handle, [entries, tail](TkwDWGBits& b) {
                // The count stands in front of the owner and the extension dictionary, the entries
                // come behind those, and tail adds what a particular control keeps at its end.
                b.WriteBL(static_cast<int32_t>(entries.size()));
                b.WriteHandle(0, 4);
                b.WriteHandle(0, 3);
                for (const auto& [h, code] : entries) b.WriteHandle(h, code);
                if (tail) tail(b);
            }};
}

// Holds the converter next to the result, because the entities the tests look up belong to its
// drawing and may be used only while it lives.
struct TablesLoaded {
    TkwConverterRef<TkwDWGConverter> Conv = MakeConverter<TkwDWGConverter>();
    TdwgLoadResult Result;
};

std::unique_ptr<TablesLoaded> LoadTables(const Bytes& file) {
    auto l = std::make_unique<TablesLoaded>();
    // A faulty object does not throw out of here: it is reported in Warning and counted in
    // ObjectsFailed, which is why the tests compare the warning even when it should be empty.
    l->Result = LoadDwg(*l->Conv, file);
    return l;
}

TEST(DwgTables, LayersOfR14AndR2000) {
    struct Case {
        TkwDWGVersion Version;
        // Written between the head of the entry and its colour: one BS in R2000, four single bits
        // in R14.
        Body Flags;
        bool Frozen, Visible, Plotting, Locked;
        double Weight;
    };
    // The R2000 BS packs bits and an index. 0x1C1 is 14 * 32 + 1: bit 1 freezes, bit 16 for
    // plotting is clear, and index 14 in the bits from 32 up gives 0.70. 2 | 8 | 16 turns the
    // layer off, locks it and lets it plot, with index 0 for a weight of 0.0.
    const Case cases[] = {
        // frozen, line weight index 14, the plotting bit clear
        {acR2000, [](TkwDWGBits& b) { b.WriteBS(0x1C1); }, true, true, false, false, 0.70},
        // off, locked, plotting
        {acR2000, [](TkwDWGBits& b) { b.WriteBS(2 | 8 | 16); }, false, false, true, true, 0.0},
        // R14 keeps the default weight and plots
        {acR14,
         [](TkwDWGBits& b) {
             // The first two bits, set, give a frozen and invisible layer; the clear ones behind
             // them leave it unlocked.
             for (bool bit : {true, true, false, false}) b.WriteBit(bit);
         },
         true, false, true, false, -3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Version);
        const Record layer{51, 0x10, [&c](TkwDWGBits& b) {
                               TableEntryHead(b, "Walls");
                               c.Flags(b);
                               b.WriteBS(5);  // colour
                               TableEntryHandles(b, 0x2);
                               // From R2000 the plot style comes in front of the line type.
                               // Written for R14 too, it would stand where that version has the
                               // line type.
                               if (c.Version >= acR2000) b.WriteHandle(0, 5);  // plot style
                               b.WriteHandle(0, 5);                            // line type
                           }};
        // The control also lists 0x77, a handle no record has. The load must pass over it without
        // a warning and without an extra entry in the table.
        auto l =
            LoadTables(FileOfRecords(c.Version, {Control(50, 0x2, {{0x10, 2}, {0x77, 4}}), layer}));
        EXPECT_EQ(l->Result.Warning, "");
        TkwDXFEntity* layers = l->Conv->GetSection(csLayers);
        ASSERT_NE(layers, nullptr);
        ASSERT_EQ(layers->Count(), 2);  // "0" made first
        EXPECT_EQ(layers->GetEntity(0)->Name(), "0");
        auto* walls = dynamic_cast<TkwDXFLayer*>(layers->GetEntity(1));
        ASSERT_NE(walls, nullptr);
        EXPECT_EQ(walls->Name(), "Walls");
        EXPECT_EQ(walls->Frozen(), c.Frozen);
        EXPECT_EQ(walls->Visible(), c.Visible);
        EXPECT_EQ(walls->IsPlotting(), c.Plotting);
        EXPECT_EQ(walls->Locked(), c.Locked);
        EXPECT_NEAR(walls->LineWeight(), c.Weight, 1e-9);
        EXPECT_EQ(walls->ColorCAD().Color, 5u);
    }
}

// Text elements keep the byte offset of their text in the strings area as shape number.
TEST(DwgTables, EachTextElementReadsItsOwnText) {
    struct Element {
        double Dash;
        uint16_t Offset;
        uint16_t Flags;
    };
    // Offset has two meanings, chosen by ltcText. With the flag it is where the text starts in the
    // strings area: 0 is GAS, 4 is HOT, and 300 reaches no text. Without it the number is a shape
    // number, as the 7 here.
    const std::vector<Element> elements = {
        {0.5, 0, 0}, {-0.2, 0, ltcText}, {-0.2, 4, ltcText}, {0.1, 7, 0}, {-0.1, 300, ltcText}};
    const Record lineType{57, 0x12, [&elements](TkwDWGBits& b) {
                              TableEntryHead(b, "TEXTS");
                              b.WriteT("", 1252, false);
                              b.WriteBD(1.0);
                              b.WriteRC(uint8_t('A'));
                              b.WriteRC(uint8_t(elements.size()));
                              for (const Element& e : elements) {
                                  b.WriteBD(e.Dash);
                                  b.WriteBS(e.Offset);
                                  b.WriteRD(0);
                                  b.WriteRD(0);
                                  b.WriteBD(1);
                                  b.WriteBD(0);
                                  b.WriteBS(e.Flags);
                              }
                              // The area has a fixed size, however little the texts need. G is at
                              // byte 0, the NUL at 3 and H at 4; the zero fill ends HOT, which is
                              // copied without a NUL of its own.
                              uint8_t area[kLTypeStringsArea] = {};
                              std::memcpy(area, "GAS\0HOT", 7);
                              b.WriteBytes(area, sizeof area);
                              TableEntryHandles(b, 0x3);
                              // One handle for each element, with or without a text, so their
                              // number must follow the element count written above.
                              for (size_t i = 0; i < elements.size(); ++i) b.WriteHandle(0, 5);
                          }};
    // A line type control ends in two extra handles. Both are null here, and the table must open
    // with BYBLOCK and BYLAYER all the same.
    const Record control = Control(56, 0x3, {{0x12, 2}}, [](TkwDWGBits& b) {
        b.WriteHandle(0, 5);  // BYBLOCK
        b.WriteHandle(0, 5);  // BYLAYER
    });
    auto l = LoadTables(FileOfRecords(acR2000, {control, lineType}));
    EXPECT_EQ(l->Result.Warning, "");
    TkwDXFEntity* texts = l->Conv->LTypeByName("TEXTS");
    ASSERT_NE(texts, nullptr);
    const TkwLines& lines = *texts->Lines();
    ASSERT_EQ(lines.ElementsCount(), 5);
    // A text element ends up with shape number 0, whatever its offset was, and the shape element
    // keeps its 7 and has no text.
    const std::vector<std::pair<std::string, uint16_t>> want = {
        {"", 0}, {"GAS", 0}, {"HOT", 0}, {"", 7}, {"", 0}};
    for (int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines.GetElement(i)->Text, want[size_t(i)].first);
        EXPECT_EQ(lines.GetElement(i)->ShapeNumber, want[size_t(i)].second);
    }
    // The standard line types lead the table.
    const TkwDXFEntity* table = l->Conv->GetSection(csLTypes);
    // Three standard types and TEXTS make at least four, which also guards the GetEntity calls
    // below.
    ASSERT_GE(table->Count(), 4);
    EXPECT_EQ(table->GetEntity(0)->Name(), "BYBLOCK");
    EXPECT_EQ(table->GetEntity(1)->Name(), "BYLAYER");
    EXPECT_EQ(table->GetEntity(2)->Name(), "CONTINUOUS");
}

TEST(DwgTables, WideTextsOfTheStringsArea) {
    // Starts as zeros, so the unit behind the last letter ends the text.
    std::string area(kLTypeStringsAreaWide, '\0');
    const char16_t text[] = u"Über";
    for (size_t i = 0; i < 4; ++i) {
        // UTF-16 with the low byte first: U+00DC becomes DC 00 at bytes 10 and 11.
        area[10 + 2 * i] = char(text[i]);
        area[11 + 2 * i] = char(text[i] >> 8);
    }
    EXPECT_EQ(DwgLTypeElementText(area, 10, true, 0), "Über");
    // Offsets count bytes, not characters: 12 is one character on from 10.
    EXPECT_EQ(DwgLTypeElementText(area, 12, true, 0), "ber");
    EXPECT_EQ(DwgLTypeElementText(area, 511, true, 0), "");  // half a character
    EXPECT_EQ(DwgLTypeElementText(area, 512, true, 0), "");
    // An area without a single byte gives an empty text too, so even offset 0 has to be checked
    // against the size.
    EXPECT_EQ(DwgLTypeElementText({}, 0, false, 1252), "");
}

// XRecord items: each group code's value in its own width; a code without a kind reads nothing.
TEST(DwgTables, DictionaryNamesItsXRecordWithItsItems) {
    // Names and items pair by position: the one name, MYREC, goes with the one item handle, 0x31,
    // which stands behind the owner and the extension dictionary.
    const Record dictionary{42, 0x30, [](TkwDWGBits& b) {
                                b.WriteBL(1);
                                b.WriteBS(256);  // cloning flag: one more byte follows
                                b.WriteRC(uint8_t(1));
                                b.WriteRC(uint8_t(0));
                                b.WriteT("MYREC", 1252, false);
                                b.WriteHandle(0, 4);
                                b.WriteHandle(0, 3);
                                b.WriteHandle(0x31, 2);
                            }};
    // The items are built apart because the XRecord states their length in bytes ahead of them.
    TkwDWGBits run;
    // A group code is a signed RS, so -6 goes out as 0xFFFA.
    auto code = [&run](int16_t c) { run.WriteRS(uint16_t(c)); };
    code(1);
    // A text item has the form of an extended-data text: an RS count, a code page index, then the
    // bytes.
    run.WriteRS(2);
    run.WriteRC(uint8_t(30));  // code page index
    run.WriteBytes("hi", 2);
    code(10);
    run.Write3RD({1, 2, 3});
    code(40);
    run.WriteRD(2.5);
    code(70);
    run.WriteRS(7);
    code(90);
    run.WriteRL(70000);
    code(284);
    run.WriteRC(uint8_t(9));
    code(330);
    // A handle item takes eight bytes, low half first: 0x1234 and 0 read back as the Int64 0x1234.
    run.WriteRL(0x1234);
    run.WriteRL(0);
    code(-6);  // no kind: the next code follows at once
    code(310);
    // Binary data is a length byte and then that many bytes.
    run.WriteRC(uint8_t(2));
    run.WriteBytes("\x01\x02", 2);
    const Bytes items(run.Bytes().begin(), run.Bytes().end());
    const Record xrecord{79, 0x31, [&items](TkwDWGBits& b) {
                             b.WriteBL(static_cast<int32_t>(items.size()));
                             b.WriteBytes(items.data(), static_cast<uint32_t>(items.size()));
                             b.WriteBS(1);  // cloning flag
                             b.WriteHandle(0x30, 4);
                             b.WriteHandle(0, 3);
                         }};
    auto l = LoadTables(FileOfRecords(acR2000, {dictionary, xrecord}));
    EXPECT_EQ(l->Result.Warning, "");
    TkwDXFEntity* objects = l->Conv->GetSection(csObjects);
    TkwDXFEntity* dict = objects->FindEntByHandle(0x30, false, false);
    ASSERT_NE(dict, nullptr);
    // The dictionary entity is named by its kind; the name stored in it, MYREC, goes to the record
    // it lists.
    EXPECT_EQ(dict->Name(), "DICTIONARY");
    auto* record = dynamic_cast<TkwDXFXRecord*>(dict->FindEntByHandle(0x31, false, false));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Name(), "MYREC");
    const TkwCADExtendedData& data = *record->Data();
    // Nine codes were written and eight items are expected, as -6 makes none. That 310 comes out
    // right as the last item shows that no value bytes were consumed for -6.
    ASSERT_EQ(data.DataCount(), 8);
    EXPECT_EQ(data.Item(0).ECode, 1);
    EXPECT_EQ(data.Item(0).EType, edtString);
    EXPECT_EQ(data.Item(2).ECode, 40);
    EXPECT_EQ(data.Item(2).Double, 2.5);
    EXPECT_EQ(data.Item(3).Int16, 7);
    EXPECT_EQ(data.Item(4).Int, 70000);
    EXPECT_EQ(data.Item(5).EType, edtByte);
    EXPECT_EQ(data.Item(6).Int64, 0x1234);
    EXPECT_EQ(data.Item(7).ECode, 310);
}

// The "ACAD" application, so that a style's font face is found in its extended data.
std::vector<Record> AcadApplication() {
    // The control 0x3 lists the entry 0x4, the handle that AcadFaceData refers to. A file with
    // that data needs both records, or the handle would lead to no application.
    return {Control(66, 0x3, {{0x4, 2}}), {67, 0x4, [](TkwDWGBits& b) {
                                               TableEntryHead(b, "ACAD");
                                               b.WriteRC(uint8_t(0));
                                               TableEntryHandles(b, 0x3);
                                           }}};
}

// The face "Arial" and the bold bit, as "ACAD" data.
void AcadFaceData(TkwDWGBits& b) {
    // Built apart, since the size in bytes is written before the application handle and the items.
    TkwDWGBits items;
    // An item is a kind byte and its value: kind 0 is a text with its count and code page index,
    // kind 71 a 32-bit number. Bit 25 of that number means bold; no other bit is set, so the face
    // must not come out italic.
    items.WriteRC(uint8_t(0));
    items.WriteRS(5);
    items.WriteRC(uint8_t(30));
    items.WriteBytes("Arial", 5);
    items.WriteRC(uint8_t(71));
    items.WriteRL(1u << 25);
    b.WriteBS(static_cast<int32_t>(items.Size()));
    b.WriteHandle(0x4, 5);
    b.WriteBytes(items.Bytes().data(), items.Size());
    b.WriteBS(0);  // no further application
}

// The fields of a style behind its name and flags.
void StyleFields(TkwDWGBits& b, bool vertical) {
    // These fields are written alike for R14, R2000 and R2010. The texts are not, so the callers
    // write those themselves.
    b.WriteBit(false);  // shape file
    b.WriteBit(vertical);
    b.WriteBD(2.5);                 // fixed height
    b.WriteBD(0.8);                 // width factor
    // Stored in radians and read back in degrees, hence the 15 in ExpectStyle.
    b.WriteBD(0.2617993877991494);  // oblique: 15 degrees
    b.WriteRC(uint8_t(2));          // backward
    b.WriteBD(3.5);                 // last height
}

// An ASSERT that fails here leaves this function but not the test that called it, so a caller that
// goes on to use a style has to look it up and check it again.
void ExpectStyle(const TkwDXFConverter& conv, const std::string& name, const std::string& font,
                 const std::string& bigFont) {
    TkwDXFEntity* styles = conv.GetSection(csStyles);
    ASSERT_NE(styles, nullptr);
    auto* style = dynamic_cast<TkwDXFStyle*>(styles->FindEntByName(name));
    ASSERT_NE(style, nullptr) << name;
    // No record in these files holds STANDARD; it must be in the table all the same.
    EXPECT_NE(styles->FindEntByName("STANDARD"), nullptr);
    EXPECT_FLOAT_EQ(style->FixedHeight(), 2.5f);
    EXPECT_FLOAT_EQ(style->WidthFactor(), 0.8f);
    EXPECT_NEAR(style->ObliqueAngle(), 15.0, 1e-4);
    EXPECT_EQ(style->TextGenFlags(), 2);
    EXPECT_TRUE(style->Backward());
    EXPECT_FLOAT_EQ(style->LastHeightUsed(), 3.5f);
    EXPECT_EQ(style->PrimaryFont(), font);
    EXPECT_EQ(style->BigFont(), bigFont);
}

TEST(DwgTables, TextStylesOfR14AndR2000) {
    for (TkwDWGVersion v : {acR14, acR2000}) {
        SCOPED_TRACE(v);
        std::vector<Record> records = AcadApplication();
        records.push_back(Control(52, 0x5, {{0x10, 2}, {0x11, 2}}));
        records.push_back({53, 0x10, [](TkwDWGBits& b) {
                               TableEntryHead(b, "Notes");
                               StyleFields(b, true);
                               b.WriteT("romans.shx", 1252, false);
                               b.WriteT("bigfont.shx", 1252, false);
                               TableEntryHandles(b, 0x5);
                           }});
        // No font file: as a DXF file without one gives it.
        records.push_back({53, 0x11, [](TkwDWGBits& b) {
                               TableEntryHead(b, "Face");
                               StyleFields(b, false);
                               b.WriteT("", 1252, false);
                               b.WriteT("", 1252, false);
                               TableEntryHandles(b, 0x5);
                           }});
        // The face comes with the extended data, in front of the fields.
        records.back().EED = AcadFaceData;
        auto l = LoadTables(FileOfRecords(v, records));
        EXPECT_EQ(l->Result.Warning, "");
        ExpectStyle(*l->Conv, "Notes", "romans.shx", "bigfont.shx");
        // An empty font file name reads back as simplex.shx, while an empty big font stays empty.
        // The face from the extended data does not change that.
        ExpectStyle(*l->Conv, "Face", "simplex.shx", "");
        auto* notes =
            dynamic_cast<TkwDXFStyle*>(l->Conv->GetSection(csStyles)->FindEntByName("Notes"));
        auto* face =
            dynamic_cast<TkwDXFStyle*>(l->Conv->GetSection(csStyles)->FindEntByName("Face"));
        ASSERT_TRUE(notes && face);
        // Vertical is the flag the drawing model draws by.
        EXPECT_EQ(notes->Flags() & TkwDXFStyle::FlagVertical, TkwDXFStyle::FlagVertical);
        EXPECT_EQ(face->Flags(), 0);
        EXPECT_EQ(face->FontName(), "Arial");
        EXPECT_TRUE(face->FontStyle().Contains(fmBold));
        EXPECT_FALSE(face->FontStyle().Contains(fmItalic));
        EXPECT_EQ(notes->FontName(), "");
    }
}

// From R2007 the texts of an entry come from the string stream, as UTF-16.
TEST(DwgTables, TextStyleTextsOfR2010AreWide) {
    // The count is in UTF-16 units and no NUL is written: an umlaut counts as one.
    auto wide = [](TkwDWGBits& b, std::u16string_view s) {
        b.WriteBS(static_cast<int32_t>(s.size()));
        for (char16_t ch : s) b.WriteRS(ch);
    };
    // The three writers fill the data, the string stream and the handles. Unlike in the older
    // controls, no extension dictionary handle is written between the owner and the entry.
    const Bytes control = R2010Object(
        52, 0x5, [](TkwDWGBits& b) { b.WriteBL(1); }, [](TkwDWGBits&) {},
        [](TkwDWGBits& b) {
            b.WriteHandle(0, 4);
            b.WriteHandle(0x10, 2);
        });
    const Bytes style = R2010Object(
        53, 0x10,
        [](TkwDWGBits& b) {
            b.WriteBS(0);  // flags
            StyleFields(b, false);
        },
        [&wide](TkwDWGBits& b) {
            // Texts in the string stream carry no marks, so their order alone tells them apart:
            // entry name, font file, big font file.
            wide(b, u"Überschrift");
            wide(b, u"isocp.shx");
            wide(b, u"große.shx");
        },
        [](TkwDWGBits& b) {
            b.WriteHandle(0x5, 4);  // owner
            b.WriteHandle(0, 5);    // block of the external reference
        });
    // The file around the two objects is laid out as R2000, although the objects themselves are in
    // the R2010 form.
    const Bytes file = ObjectFile(acR2000, {control, style}, {0x5, 0x10});
    auto conv = MakeConverter<TkwDWGConverter>();
    // The drawing is built between BeginRead with SetLoading(true) and their counterparts, and
    // those come after the reader has been destroyed at the end of the block.
    conv->BeginRead();
    conv->SetLoading(true);
    {
        TdwgReader reader(conv.get(), file);
        reader.ReadStructure();
        // Has to stand between its neighbours: ReadStructure needs the R2000 layout the file
        // really has, and BuildDrawing must already decode the objects as R2010.
        reader.SetVersion(acR2010);
        reader.BuildDrawing();
        EXPECT_EQ(reader.StoredError(), "");
    }
    conv->SetLoading(false);
    conv->EndRead();
    ExpectStyle(*conv, "Überschrift", "isocp.shx", "große.shx");
}

// Notes the order in which entries are read.
class OrderDecoder : public TdwgObject {
public:
    // Decoders are created during the load and not by the test, so the list is static. It outlives
    // a load and has to be cleared before the next one.
    static std::vector<uint64_t>& Order() {
        static std::vector<uint64_t> order;
        return order;
    }
    void ReadData(TkwBitCursor&) override { Order().push_back(Handle()); }
};

// From R2000 a byte in front of the owner counts the hard-owned handles behind the entries.
// The control reads its entries in its own order, before the walk over the map meets them.
TEST(DwgTables, DimensionStyleControlListsItsEntriesInEachVersion) {
    // The registration holds for later loads too, so it is taken back at the end of the test: the
    // dimension style tests below need the real decoder for type 69.
    RegisterDwgObjectClass(69, DwgClassOf<OrderDecoder, TkwDXFEntity>());
    for (TkwDWGVersion v : {acR14, acR2000}) {
        SCOPED_TRACE(v);
        OrderDecoder::Order().clear();
        const Record control{68, 0x2, [v](TkwDWGBits& b) {
                                 b.WriteBL(2);
                                 // The count of 2 above leaves out the hard-owned handles, which
                                 // have this byte of their own. Written for R14, it would shift
                                 // whatever lies behind it.
                                 if (v >= acR2000) b.WriteRC(uint8_t(2));
                                 b.WriteHandle(0, 4);
                                 b.WriteHandle(0, 3);
                                 // Listed as 0x32, 0x31 while the file holds 0x31 first, so the
                                 // expected order can come only from the control.
                                 b.WriteHandle(0x32, 2);
                                 b.WriteHandle(0x31, 2);
                                 // 0x40 and 0x41 have no records. They must neither be read as
                                 // entries nor raise a warning.
                                 if (v >= acR2000)
                                     for (uint64_t h : {0x40, 0x41}) b.WriteHandle(h, 3);
                             }};
        // The bodies may be empty because OrderDecoder reads no field; it only notes the handle.
        const Body entry = [](TkwDWGBits&) {};
        auto l = LoadTables(FileOfRecords(v, {control, {69, 0x31, entry}, {69, 0x32, entry}}));
        EXPECT_EQ(l->Result.Warning, "");
        EXPECT_EQ(OrderDecoder::Order(), (std::vector<uint64_t>{0x32, 0x31}));
        TkwDXFEntity* styles = l->Conv->GetSection(csDimStyles);
        ASSERT_NE(styles, nullptr);
        EXPECT_EQ(styles->Name(), "DIMSTYLE");
    }
    UnregisterDwgObjectClass(69);
}

// Counts far beyond the object fail the object alone, before anything is allocated.
TEST(DwgTables, CountsBeyondTheObjectFailOnlyThatObject) {
    // 0x7FFFFFF0 is close to the largest int32, so 32-bit arithmetic on it soon overflows. The
    // count has to be compared with what is left of the object.
    const Body hugeDictionary = [](TkwDWGBits& b) {
        b.WriteBL(0x7FFFFFF0);
        b.WriteBS(0);
        b.WriteRC(uint8_t(0));
    };
    const Body hugeXRecord = [](TkwDWGBits& b) { b.WriteBL(0x7FFFFFF0); };
    const Body hugeControl = [](TkwDWGBits& b) {
        b.WriteBL(0x7FFFFFF0);
        b.WriteHandle(0, 4);
        b.WriteHandle(0, 3);
    };
    // The fields ahead of the preview have to be well formed, so that the huge number lands where
    // the size of the preview is read and not earlier.
    const Body hugePreview = [](TkwDWGBits& b) {
        TableEntryHead(b, "BLK");
        for (int i = 0; i < 5; ++i) b.WriteBit(false);
        b.Write3BD({0, 0, 0});
        b.WriteT("", 1252, false);
        b.WriteRC(uint8_t(0));
        b.WriteT("", 1252, false);
        b.WriteBL(0x7FFFFFF0);
    };
    for (const auto& [type, body] : std::vector<std::pair<int32_t, Body>>{
             {42, hugeDictionary}, {79, hugeXRecord}, {50, hugeControl}, {49, hugePreview}}) {
        SCOPED_TRACE(type);
        // A sound layer follows the bad object. With exactly one failure counted, the layer cannot
        // have failed along with it.
        const Record layer{51, 0x10, [](TkwDWGBits& b) {
                               TableEntryHead(b, "Kept");
                               b.WriteBS(0);
                               b.WriteBS(1);
                               TableEntryHandles(b, 0);
                               b.WriteHandle(0, 5);
                               b.WriteHandle(0, 5);
                           }};
        auto l = LoadTables(FileOfRecords(acR2000, {{type, 0x2F, body}, layer}));
        // The handle is given in hexadecimal: 2F is the object with the huge count.
        EXPECT_EQ(l->Result.Warning, "EdwgError: Entity handle = $2F.");
        EXPECT_EQ(l->Result.ObjectsFailed, 1);
    }
}

// The values a dimension style record carries in the tests below.
struct DimStyleValues {
    // A stored 0 makes the style take the overall scale of the header.
    double Scale = 2;
    double ArrowSize = 0.25;
    double TextHeight = 3.5;
    // 1 reads back as pvAbove.
    int32_t Tad = 1;
    std::array<std::string, 3> Blocks;  // R13 and R14 only
    // Hundredths of a millimetre, written from R2000 on: 25 reads back as 0.25, while the negative
    // -2 comes back unchanged.
    int32_t LwD = 25, LwE = -2;
};

// The fields of a dimension style record in the layout of version V. Texts are written in the
// data before R2007; from R2007 Text collects them for the string stream.
void WriteDimStyleFields(TkwDWGBits& b, TkwDWGVersion v, const DimStyleValues& d,
                         std::vector<std::string>& texts) {
    // From R2007 the order of these calls becomes the order of the string stream, so the caller
    // must write the collected texts out as they stand.
    const auto text = [&](const std::string& s) {
        if (v >= acR2007)
            texts.push_back(s);
        else
            b.WriteT(s, 1252, false);
    };
    // The groups from here on have the same fields in the R14 layout and the later ones but stand
    // at different places, so each is defined once and placed by the code below.
    const auto scaleGroup = [&] {
        b.WriteBD(d.Scale);
        b.WriteBD(d.ArrowSize);
        b.WriteBD(0.625);  // DIMEXO
        b.WriteBD(3.75);   // DIMDLI
        b.WriteBD(1.25);   // DIMEXE
        for (int i = 0; i < 4; ++i) b.WriteBD(0);
    };
    const auto textGroup = [&] {
        b.WriteBD(d.TextHeight);
        b.WriteBD(2.5);  // DIMCEN
        b.WriteBD(0);
        b.WriteBD(25.4);
        b.WriteBD(1);  // DIMLFAC
        b.WriteBD(0);
        b.WriteBD(1);
        b.WriteBD(0.625);  // DIMGAP
    };
    const auto flagGroup = [&] {
        // The third bit is DIMTIH and the fifth DIMSE1. The set bits stand between clear ones, so
        // a reader that is off by one bit gives other flags.
        for (bool bit : {false, false, true, false, true, false}) b.WriteBit(bit);  // TIH, SE1
    };
    const auto arrowFlags = [&] {
        for (bool bit : {false, true, false, false}) b.WriteBit(bit);  // DIMSAH
    };
    const auto decimals = [&] {
        b.WriteBS(3);  // DIMDEC
        for (int i = 0; i < 3; ++i) b.WriteBS(0);
    };
    const auto colours = [&] {
        for (int16_t c : {1, 2, 3}) {
            // Up to R2000 an index is enough; the second colour, 2, reads back as DIMCLRE and the
            // third, 3, as DIMCLRT. From R2004 a colour is a BS of 0, a BL and a flags byte that
            // announces no name, and the three indexes go unused.
            b.WriteBS(v >= acR2004 ? 0 : c);
            if (v >= acR2004) {
                b.WriteBL(0);
                b.WriteRC(uint8_t(0));
            }
        }
    };
    // R14 puts the flags first and keeps small numbers such as DIMTAD in single bytes, where later
    // versions write a BS. Its arrows are block names among the texts; from R2000 they are handles
    // behind the fields.
    if (v <= acR14) {
        flagGroup();
        b.WriteBit(true);  // DIMALT
        arrowFlags();
        b.WriteRC(uint8_t(2));
        b.WriteRC(uint8_t(0));
        for (bool bit : {false, true}) b.WriteBit(bit);  // DIMSD2
        for (int i = 0; i < 3; ++i) b.WriteRC(uint8_t(0));
        b.WriteBit(false);
        for (int i = 0; i < 3; ++i) b.WriteRC(uint8_t(0));
        b.WriteRC(uint8_t(d.Tad));
        b.WriteBS(2);
        b.WriteBS(0);
        decimals();
        scaleGroup();
        textGroup();
        text("");
        text("");
        for (const std::string& name : d.Blocks) text(name);
        colours();
        return;
    }
    text("mm");  // DIMPOST
    text("in");  // DIMAPOST
    scaleGroup();
    // R2007 inserts fields at three places: here, behind DIMTAD and in front of the R2010 fields.
    // If one were left out, whatever follows would be read from the wrong bit.
    if (v >= acR2007) {
        b.WriteBD(1);
        b.WriteBD(0.785);
        b.WriteBS(0);
        b.WriteBS(0);
        b.WriteBL(0);
        b.WriteRC(uint8_t(0));
    }
    flagGroup();
    b.WriteBS(d.Tad);
    b.WriteBS(0);
    b.WriteBS(0);
    if (v >= acR2007) b.WriteBS(0);
    textGroup();
    b.WriteBD(0);
    b.WriteBit(false);
    b.WriteBS(2);
    arrowFlags();
    colours();
    b.WriteBS(0);
    decimals();
    for (int i = 0; i < 6; ++i) b.WriteBS(0);
    for (bool bit : {false, true}) b.WriteBit(bit);
    for (int i = 0; i < 4; ++i) b.WriteBS(0);
    b.WriteBit(false);
    b.WriteBS(0);
    if (v >= acR2007) b.WriteBit(false);
    // The texts go to the string stream while the numbers stay in the data. A reader has to pass
    // both kinds here, or one of the two streams falls out of step.
    if (v >= acR2010) {
        b.WriteBit(false);
        b.WriteBD(100);
        text("cm");
        b.WriteBD(1000);
        text("m");
    }
    // The last fields of the group, so correct line weights show that what lies ahead of them was
    // read at its proper width.
    b.WriteBS(d.LwD);
    b.WriteBS(d.LwE);
}

// A reader whose header the test sets between the structure and the drawing.
class HeaderedReader : public TdwgReader {
public:
    using TdwgReader::TdwgReader;
    // Opens the header to the test, so that it can set the values a style may take from there.
    TdwgHeaderVariables& Head() { return FHeader; }
    // Files of R2004 and later are laid out as R2000 files and read as their version.
    void ReadAs(TkwDWGVersion v) {
        // Version and colour reader change together: one still made for R2000 would take a colour
        // as a single BS and leave the BL and the flags byte of the newer form in the stream.
        SetVersion(v);
        FColorReader = MakeDwgColorReader(v);
    }
};

struct LoadedStyles {
    TkwConverterRef<TkwDWGConverter> Conv = MakeConverter<TkwDWGConverter>();
    std::string Error;
    std::map<uint64_t, TkwDXFEntity*> Objects;  // of the handles asked for
    // Null when there is no dimension style table, no entry of that name, or one of another class;
    // the tests assert on the result before using it.
    TkwDXFDimensionStyle* Style(std::string_view name) const {
        TkwDXFEntity* table = Conv->GetSection(csDimStyles);
        return table ? dynamic_cast<TkwDXFDimensionStyle*>(table->FindEntByName(name)) : nullptr;
    }
};

std::unique_ptr<LoadedStyles> LoadWithHeader(const Bytes& file, TkwDWGVersion v,
                                             const std::function<void(TdwgHeaderVariables&)>& set,
                                             const std::vector<uint64_t>& keep = {}) {
    auto l = std::make_unique<LoadedStyles>();
    l->Conv->BeginRead();
    l->Conv->SetLoading(true);
    {
        HeaderedReader reader(l->Conv.get(), file);
        // The order matters: first the structure in the layout the file has, then the version to
        // decode by, then the header values, and last the objects, which use both. Header values
        // set earlier could be overwritten by those of the file.
        reader.ReadStructure();
        reader.ReadAs(v);
        set(reader.Head());
        reader.BuildDrawing();
        l->Error = reader.StoredError();
        // FindObject belongs to the reader, which ends with this block, so the objects asked for
        // are looked up now.
        for (uint64_t h : keep) l->Objects[h] = reader.FindObject(h);
    }
    l->Conv->SetLoading(false);
    l->Conv->EndRead();
    return l;
}

// Entry records before R2007 from handle 0x30 on, listed by the control 0x2; More records
// follow them.
Bytes DimStyleFileR14(TkwDWGVersion v,
                      const std::vector<std::pair<std::string, DimStyleValues>>& entries,
                      const std::vector<std::pair<uint64_t, Bytes>>& more = {}) {
    // Collects the handles while the entries are made; the control is written from it afterwards
    // and then put in front of them.
    std::vector<std::pair<uint64_t, uint8_t>> listed;
    std::vector<Record> records;
    uint64_t handle = 0x30;
    for (const auto& entry : entries) {
        listed.push_back({handle, 2});
        // The lambda runs after the loop, so name and values are copied into it. The handle is
        // listed before handle++ moves on, so list and record agree.
        records.push_back(
            {69, handle++, [v, name = entry.first, values = entry.second](TkwDWGBits& b) {
                 TableEntryHead(b, name);
                 // Stays empty: before R2007 WriteDimStyleFields writes its texts into the data.
                 std::vector<std::string> unused;
                 WriteDimStyleFields(b, v, values, unused);
                 b.WriteBit(false);
                 TableEntryHandles(b, 0x2);
                 b.WriteHandle(0, 5);  // text style
                 // From R2000 the arrow blocks are handles, null here; R14 has given them by name
                 // in the data.
                 if (v >= acR2000)
                     for (int i = 0; i < 4; ++i) b.WriteHandle(0, 5);
             }});
    }
    // From R2000 a byte counts the hard-owned handles behind the entries.
    records.insert(records.begin(), Record{68, 0x2, [v, listed](TkwDWGBits& b) {
                                               b.WriteBL(int32_t(listed.size()));
                                               if (v >= acR2000) b.WriteRC(uint8_t(0));
                                               b.WriteHandle(0, 4);
                                               b.WriteHandle(0, 3);
                                               for (const auto& [h, code] : listed)
                                                   b.WriteHandle(h, code);
                                           }});
    // Runs parallel to handles: a record and its handle have the same position in the two lists,
    // for the added records too.
    std::vector<Bytes> bytes;
    std::vector<uint64_t> handles;
    for (const Record& r : records) {
        bytes.push_back(ObjectBytes(v, r));
        handles.push_back(r.Handle);
    }
    for (const auto& [h, record] : more) {
        bytes.push_back(record);
        handles.push_back(h);
    }
    return ObjectFile(v, bytes, handles);
}

TEST(DwgTables, DimensionStylesOfR14TakeArrowsByNameAndTheHeaderForTheCurrentStyle) {
    DimStyleValues plain;
    // One arrow of each kind: a standard one written without its underscore, none at all, and a
    // block that is no standard arrow.
    plain.Blocks = {"Dot", "", "MyArrow"};
    DimStyleValues current = plain;
    current.Scale = 0;  // the header's
    current.Blocks = {"_ArchTick", "", ""};
    const Bytes file = DimStyleFileR14(acR14, {{"Plain", plain}, {"Current", current}});
    auto l = LoadWithHeader(file, acR14, [](TdwgHeaderVariables& h) {
        // The entries are numbered from 0x30, so 0x31 is the second one, Current.
        h.Handles.DIMSTYLE = 0x31;
        h.Vars.DimProps.Scale = 4;
        // Current has empty names for Blk1 and Blk2 and takes this 3 and the -1 below. Plain has
        // an empty Blk1 as well, but it is not the current style and must stay at -1.
        h.Vars.DimProps.Arrows.Blk1 = 3;
        h.Vars.DimProps.Arrows.Blk2 = -1;
        // Both records store 1.25 in this field, and that must win over the header's 9, even in
        // the current style.
        h.Vars.DimProps.Exe = 9;
    });
    EXPECT_EQ(l->Error, "");
    TkwDXFDimensionStyle* p = l->Style("Plain");
    TkwDXFDimensionStyle* c = l->Style("Current");
    ASSERT_TRUE(p && c);
    // Plain stores a scale of its own, 2; Current stores 0 and gets the header's 4.
    EXPECT_EQ(p->Scale(), 2);
    EXPECT_EQ(c->Scale(), 4);
    struct Case {
        const TkwDXFDimensionStyle* Style;
        int8_t Blk, Blk1, Blk2;
    };
    // An empty name is no arrow (-1), unless the current style takes the header's kind; a name
    // that is no standard arrow is a user arrow (19).
    for (const Case& k : {Case{p, int8_t(GetArrowTypeByName("_DOT", 0)), -1, 19},
                          Case{c, int8_t(GetArrowTypeByName("_ARCHTICK", 0)), 3, -1}}) {
        SCOPED_TRACE(k.Style->Name());
        const TkwArrows a = k.Style->DimProps().Arrows;
        EXPECT_EQ(a.Blk, k.Blk);
        EXPECT_EQ(a.Blk1, k.Blk1);
        EXPECT_EQ(a.Blk2, k.Blk2);
        // The values from here on are spread over the R14 layout, from its first flags to the
        // colours near its end, so a field read at the wrong width upsets the ones behind it.
        EXPECT_EQ(k.Style->ArrowSize(), 0.25);
        EXPECT_EQ(k.Style->TextHeight(), 3.5);
        EXPECT_EQ(k.Style->ExtLineExt(), 1.25);
        EXPECT_EQ(k.Style->TextOffset(), 0.625);
        EXPECT_EQ(k.Style->TextPosVert(), pvAbove);
        EXPECT_TRUE(k.Style->DIMTIH());
        EXPECT_TRUE(k.Style->DIMSE1());
        EXPECT_TRUE(k.Style->DIMSAH());
        EXPECT_TRUE(k.Style->DIMSD2());
        EXPECT_EQ(k.Style->DIMDEC(), 3);
        EXPECT_TRUE(k.Style->DimProps().Alt);
        EXPECT_EQ(k.Style->DIMCLRT().Color, 3u);
    }
}

TEST(DwgTables, DimensionStyleLineWeightsAndScaleOfR2000) {
    struct Case {
        int32_t Stored;
        double Weight;
    };
    DimStyleValues d;
    d.Scale = 0;
    d.LwD = 25;
    d.LwE = -2;
    const Bytes file = DimStyleFileR14(acR2000, {{"ISO", d}});
    // The test names no current style, and the stored scale of 0 is replaced by the header's 7
    // nonetheless. Unlike the arrows, the scale does not depend on DIMSTYLE.
    auto l =
        LoadWithHeader(file, acR2000, [](TdwgHeaderVariables& h) { h.Vars.DimProps.Scale = 7; });
    EXPECT_EQ(l->Error, "");
    TkwDXFDimensionStyle* s = l->Style("ISO");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Scale(), 7);
    EXPECT_DOUBLE_EQ(s->DIMLWD(), 0.25);
    EXPECT_EQ(s->DIMLWE(), -2);
    EXPECT_EQ(s->DimProps().Post, "mm");
    EXPECT_EQ(s->DimProps().APost, "in");
    EXPECT_EQ(s->TextHeight(), 3.5);
    // The second of the three colours, written as index 2.
    EXPECT_EQ(s->DIMCLRE().Color, 2u);
}

// R2010 keeps two texts among the fields it adds in front of the line weights.
TEST(DwgTables, DimensionStyleOfR2010SkipsItsNewFieldsAndFindsTheLineWeights) {
    DimStyleValues d;
    // The entry's name leads the string stream; WriteDimStyleFields then appends mm, in, cm and m
    // in the order of the fields.
    std::vector<std::string> texts{"Wide"};
    const Bytes style = R2010Object(
        69, 0x30,
        [&](TkwDWGBits& b) {
            b.WriteBS(0);  // flags
            // Fills texts, which the next writer puts into the string stream, so the data writer
            // has to run before that one.
            WriteDimStyleFields(b, acR2010, d, texts);
            b.WriteBit(false);
        },
        [&](TkwDWGBits& b) {
            for (const std::string& t : texts) {
                b.WriteBS(int32_t(t.size()));
                // Widening a char to one UTF-16 unit is enough because the texts here are ASCII.
                for (char ch : t) b.WriteRS(uint16_t(ch));
            }
        },
        [](TkwDWGBits& b) {
            b.WriteHandle(0x2, 4);  // owner
            b.WriteHandle(0, 5);    // block of the external reference
            // Eight null handles in place of the five that an R2000 style has behind its external
            // reference.
            for (int i = 0; i < 8; ++i) b.WriteHandle(0, 5);
        });
    const Bytes control = R2010Object(
        68, 0x2, [](TkwDWGBits& b) { b.WriteBL(1); }, [](TkwDWGBits&) {},
        [](TkwDWGBits& b) {
            b.WriteHandle(0, 4);
            b.WriteHandle(0x30, 2);
        });
    auto l = LoadWithHeader(ObjectFile(acR2000, {control, style}, {0x2, 0x30}), acR2010,
                            [](TdwgHeaderVariables&) {});
    EXPECT_EQ(l->Error, "");
    TkwDXFDimensionStyle* s = l->Style("Wide");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->DimProps().Post, "mm");
    EXPECT_EQ(s->TextPosVert(), pvAbove);
    EXPECT_EQ(s->TextHeight(), 3.5);
    EXPECT_TRUE(s->DIMSAH());
    EXPECT_EQ(s->DIMDEC(), 3);
    EXPECT_TRUE(s->DIMSD2());
    // The line weights lie behind the fields that R2007 and R2010 add, so they come out right only
    // if those were passed at their exact size.
    EXPECT_DOUBLE_EQ(s->DIMLWD(), 0.25);
    EXPECT_EQ(s->DIMLWE(), -2);
    EXPECT_EQ(s->Scale(), 2);
}

// An R14 tolerance stores its height and gap multiplied by the overall scale of its style; a
// scale of 0 (in the style and in the header) divides by 1.
TEST(DwgTables, R14ToleranceSizesDivideByTheScaleOfItsStyle) {
    struct Case {
        double Scale, Height, Gap;
    };
    // With a scale of 2, the stored 2.5 becomes 1.25 and 0.625 becomes 0.3125. With 0 both come
    // through unchanged.
    for (const Case& k : {Case{2, 1.25, 0.3125}, Case{0, 2.5, 0.625}}) {
        SCOPED_TRACE(k.Scale);
        DimStyleValues d;
        d.Scale = k.Scale;
        const EntitySpec tolerance{46,
                                   0x50,
                                   {},
                                   [](TkwDWGBits& b, TkwDWGVersion) {
                                       b.WriteBS(0);
                                       // The height as stored, with the gap behind it; both are
                                       // the figures before the division.
                                       b.WriteBD(2.5);
                                       b.WriteBD(0.625);
                                       b.Write3BD({1, 2, 0});
                                       b.Write3BD({1, 0, 0});
                                       b.Write3BD({0, 0, 1});
                                       b.WriteT("{\\Fgdt;j}", 1252, false);
                                   },
                                   [](TkwDWGBits& b, TkwDWGVersion) {
                                       b.WriteHandle(0, 3);
                                       b.WriteHandle(0x10, 5);
                                       b.WriteHandle(0x30, 5);  // the dimension style
                                   }};
        const Bytes file =
            DimStyleFileR14(acR14, {{"Frames", d}}, {{0x50, EntityRecord(acR14, tolerance)}});
        // The header's scale is set to 0 as well, so that nothing replaces the 0 of the style.
        // 0x50 is passed to get hold of the tolerance once the reader is gone.
        auto l = LoadWithHeader(file, acR14,
                                [](TdwgHeaderVariables& h) { h.Vars.DimProps.Scale = 0; }, {0x50});
        EXPECT_EQ(l->Error, "");
        TkwDXFDimensionStyle* style = l->Style("Frames");
        ASSERT_NE(style, nullptr);
        // Dividing by 1 concerns the tolerance alone: the style itself must go on reporting its 0.
        EXPECT_EQ(style->Scale(), k.Scale);
        auto* t = dynamic_cast<TkwDXFTolerance*>(l->Objects[0x50]);
        ASSERT_NE(t, nullptr);
        EXPECT_DOUBLE_EQ(t->Height(), k.Height);
        EXPECT_DOUBLE_EQ(t->GAP(), k.Gap);
    }
}

}  // namespace

namespace {

// A name in a DIMSTYLE field list that is not a dimension variable would be passed over in
// silence, losing the variable.
TEST(DwgTables, EveryNamedDimStyleFieldIsADimensionVariable) {
    for (const TdwgDimField& f : DwgDimStyleFields()) {
        // A field without a name stands for no variable, so there is nothing to look up.
        if (!f.Var.empty()) {
            EXPECT_NE(DimVarOfName(f.Var), nullptr) << f.Var;
        }
    }
}

}  // namespace
