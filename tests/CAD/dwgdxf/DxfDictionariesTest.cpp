// Dictionaries of the OBJECTS section, and the XRECORD, DICTIONARYVAR, FIELD and FIELDLIST
// objects that live in them, read from text and binary files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DxfDictionaries.h"
#include "CAD/model/DictionaryVariables.h"
#include "CAD/model/Field.h"
#include "CAD/model/Table.h"
#include "CAD/model/XRecords.h"
#include "DxfObjectsFixture.h"

using namespace ravlin;
using namespace ravlin::dxftest;

namespace {

// ReadEachForm goes through these in order, so a test written with it covers both file forms with
// one set of checks. Tests that call ReadPairs or a reader directly choose their form themselves
// and do not follow a change here.
const DxfForm kForms[] = {DxfForm::Text, DxfForm::Binary};

// Both lookups by handle and placeholder counts start from this section. The pointer leads into
// the converter's own tree, so it is used only while that converter is alive, which is why the
// checks run inside the callbacks.
TkwDXFEntity* Objects(TkwDXFConverter& conv) {
    return conv.GetSection(csObjects);
}

// The root dictionary: the file's first DICTIONARY, kept under the name it gets when unnamed.
TkwDXFEntity* Root(TkwDXFConverter& conv) {
    return Objects(conv)->FindEntByName("DICTIONARY");
}

// Every placeholder is gone once the read ends, whatever was never read.
int32_t CountPlaceholders(const TkwDXFEntity* e) {
    // Counts the entity itself when it is a TkwCADItem, the type that stands in for an entry not
    // read yet, then adds its children's counts. The recursion ends only if the tree has no cycle,
    // so a count that returns also shows that no entity lies below itself.
    int32_t n = dynamic_cast<const TkwCADItem*>(e) ? 1 : 0;
    for (int32_t i = 0; i < e->Count(); ++i) n += CountPlaceholders(e->GetEntity(i));
    return n;
}

// Root dictionary 1 listing two entries.
DxfPairs RootListing(std::initializer_list<std::pair<std::string, std::string>> entries) {
    DxfPairs p;
    // The root has handle C and owner 0. The section is left open on purpose, so that callers can
    // append further objects and close it themselves, or leave it unclosed as the damaged files
    // do.
    p.Section("OBJECTS").Object("DICTIONARY", "C", "0", "AcDbDictionary");
    // Each entry becomes a name in group 3 followed by its handle in group 350: {"MYREC", "E"}
    // gives 3/MYREC, 350/E. Handles are hexadecimal text, so "10" means 16.
    for (const auto& [name, handle] : entries) p.Add({{3, name}, {350, handle}});
    return p;
}

// Joins the payloads of the binary items stored under one group code, skipping other codes and
// other item types. Each item is a length byte followed by its data, so one item holds at most 255
// bytes and a longer value can only be compared after joining. The checks are EXPECTs because a
// function that returns a value cannot use ASSERT.
std::vector<uint8_t> BinaryBytes(const TkwCADExtendedData& data, int16_t code) {
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < data.DataCount(); ++i) {
        if (data.GetDataCode(i) != code || data.Item(i).EType != edtBinary) continue;
        const std::span<const uint8_t> b = data.BinaryOf(data.Item(i));
        EXPECT_FALSE(b.empty()) << "item " << i;
        // EXPECT does not stop the function, so an empty item has to be passed over here before
        // b[0] is read.
        if (b.empty()) continue;
        // The length byte does not count itself: 127 bytes of data make a span of 128 whose first
        // byte is 127.
        EXPECT_EQ(size_t(b[0]), b.size() - 1) << "length byte of item " << i;
        bytes.insert(bytes.end(), b.begin() + 1, b.end());
    }
    return bytes;
}

// The expected side of data written with HexRun and the same arguments. Values wrap after 255:
// with first = 3, index 252 holds 255 and index 253 holds 0, so runs longer than 256 bytes still
// have a defined content.
std::vector<uint8_t> ByteRun(size_t n, uint8_t first = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(first + i);
    return v;
}

// Reads the pairs as a text and as a binary file and checks each database read.
void ReadEachForm(const DxfPairs& pairs, const std::function<void(TkwDXFConverter&)>& check) {
    for (DxfForm form : kForms) {
        // A failed ASSERT inside the callback leaves only the callback, so the other form is still
        // read; the trace tells which form a failure belongs to.
        SCOPED_TRACE(FormName(form));
        auto conv = ReadPairs(pairs, form);
        check(*conv);
    }
}

// The root is read first, when neither D nor E is known. The record E then arrives before D,
// against the order of the listing, so each object has to find its entry by handle and not by
// position.
TEST(DxfDictionaries, EntriesReadLaterReplaceTheirPlaceholders) {
    DxfPairs p = RootListing({{"ACAD_GROUP", "D"}, {"MYREC", "E"}});
    p.Object("XRECORD", "E", "C", "AcDbXrecord").Add({{1, "kept"}});
    p.Object("DICTIONARY", "D", "C", "AcDbDictionary");
    p.EndSection();
    ReadEachForm(p, [](TkwDXFConverter& conv) {
        TkwDXFEntity* root = Root(conv);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->Handle(), 0xCu);
        auto* group = dynamic_cast<TkwDXFDictionary*>(root->FindEntByName("ACAD_GROUP"));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->Handle(), 0xDu);
        // The real dictionary must sit where its placeholder was: under the root, with the name
        // from the root's group 3.
        EXPECT_EQ(group->Owner(), root);
        auto* record = dynamic_cast<TkwDXFXRecord*>(root->FindEntByName("MYREC"));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Data()->GetDataString(0), "kept");
        EXPECT_EQ(CountPlaceholders(Objects(conv)), 0);
    });
}

TEST(DxfDictionaries, AnObjectBeforeItsDictionaryMeetsItThere) {
    DxfPairs p = RootListing({{"MINE", "D"}});
    // The record names its owner D before D is read; D then lists the record.
    p.Object("XRECORD", "E", "D", "AcDbXrecord").Add({{70, "5"}});
    p.Object("DICTIONARY", "D", "C", "AcDbDictionary").Add({{3, "REC"}, {350, "E"}});
    p.EndSection();
    ReadEachForm(p, [](TkwDXFConverter& conv) {
        TkwDXFEntity* root = Root(conv);
        ASSERT_NE(root, nullptr);
        // D is referred to twice before it is read, by the root's entry and by the record's owner
        // handle. Both references and the later object must end as one child.
        ASSERT_EQ(root->Count(), 1) << "one dictionary D, made early and then filled";
        TkwDXFEntity* mine = root->FindEntByName("MINE");
        ASSERT_NE(dynamic_cast<TkwDXFDictionary*>(mine), nullptr);
        EXPECT_EQ(mine->Handle(), 0xDu);
        ASSERT_EQ(mine->Count(), 1);
        // The record was read before any entry named it, so REC can only come from the list in D,
        // which is read last.
        EXPECT_EQ(mine->GetEntity(0)->Name(), "REC");
        EXPECT_NE(dynamic_cast<TkwDXFXRecord*>(mine->GetEntity(0)), nullptr);
        EXPECT_EQ(CountPlaceholders(Objects(conv)), 0);
    });
}

TEST(DxfDictionaries, HardOwnerDictionariesNameTheirOwnedHandles) {
    DxfPairs p = RootListing({{"HARD", "D"}});
    // The entries pair their names with group 360 instead of 350, and must take the names in the
    // same way.
    p.Object("DICTIONARY", "D", "C", "AcDbDictionary")
        .Add({{280, "1"}, {281, "1"}, {3, "A"}, {360, "E"}, {3, "B"}, {360, "F"}});
    p.Object("XRECORD", "E", "D", "AcDbXrecord");
    p.Object("XRECORD", "F", "D", "AcDbXrecord");
    p.EndSection();
    ReadEachForm(p, [](TkwDXFConverter& conv) {
        TkwDXFEntity* hard = Root(conv)->FindEntByName("HARD");
        ASSERT_NE(hard, nullptr);
        EXPECT_EQ(hard->Flags(), 1);
        ASSERT_NE(hard->FindEntByName("A"), nullptr);
        EXPECT_EQ(hard->FindEntByName("A")->Handle(), 0xEu);
        ASSERT_NE(hard->FindEntByName("B"), nullptr);
        EXPECT_EQ(hard->FindEntByName("B")->Handle(), 0xFu);
    });
}

TEST(DxfDictionaries, DictionaryVariablesTakeTheirEntryNameAndValue) {
    DxfPairs p = RootListing({{"AcDbVariableDictionary", "D"}});
    // The variable object holds a value but no name of its own: DIMASSOC stands only in this
    // entry, while "2" comes from the object's group 1.
    p.Object("DICTIONARY", "D", "C", "AcDbDictionary").Add({{3, "DIMASSOC"}, {350, "E"}});
    p.Object("DICTIONARYVAR", "E", "D", "DictionaryVariables").Add({{280, "0"}, {1, "2"}});
    p.EndSection();
    ReadEachForm(p, [](TkwDXFConverter& conv) {
        // D lies under the root, so the lookup by handle has to reach below the section's direct
        // entries.
        TkwDXFEntity* vars = Objects(conv)->FindEntByHandle(0xD, true, false);
        ASSERT_NE(vars, nullptr);
        auto* var = dynamic_cast<TkwDXFDictionaryVar*>(vars->FindEntByName("DIMASSOC"));
        ASSERT_NE(var, nullptr);
        EXPECT_EQ(var->Value(), "2");
    });
}

// Damaged links: whatever they say, the read ends with a sound tree.
TEST(DxfDictionaries, SelfReferencesAndRepeatedHandlesKeepTheTreeSound) {
    // Built once by a lambda called on the spot, which lets the list be const. Each file starts
    // from the usual root C and breaks one or two links; none of them closes its OBJECTS section.
    const std::vector<DxfPairs> files = [] {
        std::vector<DxfPairs> v;
        // A dictionary listing itself and owned by itself.
        v.push_back(RootListing({{"SELF", "C"}})
                        .Add({{0, "DICTIONARY"}, {5, "D"}, {330, "D"}, {3, "ME"}, {350, "D"}}));
        // Two dictionaries of one handle, each listing the other's entries.
        v.push_back(RootListing({{"TWIN", "D"}})
                        .Add({{0, "DICTIONARY"}, {5, "D"}, {330, "C"}, {3, "X"}, {350, "E"}})
                        .Add({{0, "DICTIONARY"}, {5, "D"}, {330, "C"}, {3, "Y"}, {350, "E"}})
                        .Add({{0, "XRECORD"}, {5, "E"}, {330, "D"}}));
        // A cycle of two dictionaries and entries of handle 0.
        v.push_back(RootListing({{"A", "D"}, {"NULL", "0"}})
                        .Add({{0, "DICTIONARY"}, {5, "D"}, {330, "E"}, {3, "B"}, {350, "E"}})
                        .Add({{0, "DICTIONARY"}, {5, "E"}, {330, "D"}, {3, "A"}, {350, "D"}}));
        // A dictionary outside OBJECTS, and an object naming a placeholder as its owner.
        DxfPairs stray;
        // Dictionary 9 lists handle C before the root with that handle is read. In the part
        // appended below, the root lists D but no object D follows, so the FIELD's owner is still
        // a placeholder when the reading ends.
        stray.Section("ENTITIES").Add({{0, "DICTIONARY"}, {5, "9"}, {3, "X"}, {350, "C"}});
        stray.EndSection();
        stray.Append(RootListing({{"P", "D"}}).Add({{0, "FIELD"}, {5, "F"}, {330, "D"}}));
        v.push_back(stray);
        return v;
    }();
    for (const DxfPairs& file : files) {
        // The whole text of the file goes into the trace, as the files have no names to tell them
        // apart.
        SCOPED_TRACE(file.Text());
        // No particular tree is expected of damaged links. What counts is that the read returns,
        // that the walk over the tree ends, and that no placeholder is left in it.
        ReadEachForm(file,
                     [](TkwDXFConverter& conv) { EXPECT_EQ(CountPlaceholders(Objects(conv)), 0); });
    }
}

// A dictionary listing the root that lists it: moving the root inside it would make it refuse
// its own place and take the root down with it.
TEST(DxfDictionaries, ADictionaryListingItsOwnOwnerLeavesTheRootInPlace) {
    // D is owned by C and lists C as BACK. Its second entry, E, names a handle that no object has,
    // so an ordinary unresolved entry follows the impossible one.
    const DxfPairs p = RootListing({{"STYLES", "D"}})
                           .Add({{0, "DICTIONARY"},
                                 {5, "D"},
                                 {330, "C"},
                                 {3, "BACK"},
                                 {350, "C"},
                                 {3, "E"},
                                 {350, "E"}});
    ReadEachForm(p, [](TkwDXFConverter& conv) {
        TkwDXFEntity* root = Root(conv);
        ASSERT_NE(root, nullptr);
        // The root must still hang directly from the section; a root moved under STYLES would have
        // D as its owner.
        EXPECT_EQ(root->Owner(), Objects(conv));
        EXPECT_EQ(root->Handle(), 0xCu);
        TkwDXFEntity* styles = root->FindEntByName("STYLES");
        ASSERT_NE(styles, nullptr);
        EXPECT_EQ(styles->Handle(), 0xDu);
        // The BACK entry must not have made the root a child of the dictionary it owns.
        EXPECT_EQ(styles->IndexOfEntity(root), -1);
    });
}

TEST(DxfDictionaries, ReadErrorsAmongDictionariesLeaveNothingDangling) {
    // Binary data cut inside a later object: the dictionaries read so far stay sound.
    DxfPairs p = RootListing({{"D1", "D"}, {"D2", "E"}});
    // No object has handle F or 10, so both dictionaries add entries that can never be resolved,
    // and their placeholders have to be removed after an aborted read too.
    p.Add({{0, "DICTIONARY"}, {5, "D"}, {330, "C"}, {3, "R"}, {350, "F"}});
    p.Add({{0, "DICTIONARY"}, {5, "E"}, {330, "C"}, {3, "S"}, {350, "10"}});
    const std::string whole = p.Binary();
    // This test drives the binary reader itself instead of going through ReadPairs, so the classes
    // are registered here, once, before the first converter is made.
    RegisterModelClasses();
    // Steps of 7 bytes (20, 27, 34 and so on) let the cuts fall at different places within the
    // pairs. The bound stays below the full size, so each input is truncated.
    for (size_t cut = 20; cut < whole.size(); cut += 7) {
        // A new converter for each cut keeps one aborted read from affecting the next. It is
        // declared before the reader, which holds a plain pointer to it, and so outlives it.
        auto conv = MakeConverter<TkwDXFConverter>();
        TdxfBinReader r(TextBytes(whole).first(cut), 2, conv.get());
        // A read error is an allowed outcome of a cut, and so is a read that ends without one. An
        // exception of another type escapes and fails the test.
        try {
            r.Read();
        } catch (const platform::EReadError&) {
        }
        EXPECT_EQ(CountPlaceholders(Objects(*conv)), 0) << "cut at " << cut;
    }
}

TEST(DxfXRecord, DataItemsByTheKindOfTheirCodes) {
    DxfPairs p = RootListing({{"R", "D"}});
    // Group 280 appears twice: directly after the marker, where it is no data, and again later
    // with 9, where it is an item. Ten pairs therefore give nine items.
    p.Object("XRECORD", "D", "C", "AcDbXrecord")
        .Add({{280, "1"},
              {1, "text"},
              {10, "1.5"},
              {20, "2.5"},
              {30, "3.5"},
              {70, "-7"},
              {90, "70000"},
              {280, "9"},
              {340, "1F"},
              {290, "1"}});
    p.EndSection();
    ReadEachForm(p, [](TkwDXFConverter& conv) {
        auto* record = dynamic_cast<TkwDXFXRecord*>(Root(conv)->FindEntByName("R"));
        ASSERT_NE(record, nullptr);
        const TkwCADExtendedData& d = *record->Data();
        struct Expected {
            int16_t Code;
            TkwExtDataType Type;
        };
        const Expected expected[] = {{1, edtString},  {10, edtDouble}, {20, edtDouble},
                                     {30, edtDouble}, {70, edtInt16},  {90, edtInt},
                                     {280, edtByte},  {340, edtInt64}, {290, edtByte}};
        // This has to be an ASSERT: the loop below indexes expected with the record's own count,
        // and a larger count would run past the array.
        ASSERT_EQ(d.DataCount(), int32_t(std::size(expected)))
            << "the cloning flag right after the marker is no item";
        for (int32_t i = 0; i < d.DataCount(); ++i) {
            EXPECT_EQ(d.GetDataCode(i), expected[i].Code) << i;
            EXPECT_EQ(d.Item(i).EType, expected[i].Type) << i;
        }
        EXPECT_EQ(d.Item(0).Bytes, "text");
        // Groups 10, 20 and 30 stay three separate doubles and are not joined to a point, so item
        // 3 is the z value alone.
        EXPECT_EQ(d.Item(3).Double, 3.5);
        EXPECT_EQ(d.Item(4).Int16, -7);
        // 70000 does not fit in 16 bits, so it would come back changed if group 90 were stored
        // like group 70.
        EXPECT_EQ(d.Item(5).Int, 70000);
        EXPECT_EQ(d.Item(6).Byte, 9);
        // The handle is stored as a number read from hexadecimal text: "1F" is 31.
        EXPECT_EQ(d.Item(7).Int64, 0x1F);
    });
}

TEST(DxfXRecord, BinaryChunksKeepEveryByte) {
    // A chunk longer than one binary item holds is kept whole, over several items.
    for (size_t n : {1u, 127u, 255u, 256u, 300u, 600u}) {
        // 255 and 256 lie on either side of what a single length byte can count; 300 and 600 need
        // at least two and three items.
        SCOPED_TRACE(n);
        DxfPairs p = RootListing({{"R", "D"}});
        p.Object("XRECORD", "D", "C", "AcDbXrecord").Add({{310, HexRun(n, 3)}});
        p.EndSection();
        // Only the text form is read, because a chunk in a binary file has a one-byte length
        // itself and could not carry 256 bytes or more in one pair.
        auto conv = ReadPairs(p, DxfForm::Text);
        auto* record = dynamic_cast<TkwDXFXRecord*>(Root(*conv)->FindEntByName("R"));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(BinaryBytes(*record->Data(), 310), ByteRun(n, 3));
    }
}

TEST(DxfField, CachedBinaryValueOverSeveralChunksIsOneValue) {
    DxfPairs p = RootListing({{"ACAD_FIELDLIST", "D"}});
    // The list names its field by handle in group 330 and is read before it, so the field has to
    // replace a placeholder, as in a dictionary.
    p.Object("FIELDLIST", "D", "C", "AcDbIdSet")
        .Add({{90, "1"}, {330, "E"}, {100, "AcDbFieldList"}});
    p.Object("FIELD", "E", "D", "AcDbField")
        .Add({{1, "AcVar"},
              {2, "  \\AcVar Filename  "},
              {90, "0"},
              {97, "0"},
              {331, "2A"},
              {331, "2B"},
              {93, "1"},
              {6, "ACFD_FIELD_VALUE"},
              {90, "4"},
              {7, "ACFD_FIELD_VALUE"},
              {93, "0"},
              {90, "8"},
              {140, "2.5"},
              {92, "300"},
              {310, HexRun(120)},
              {310, HexRun(120, 120)},
              {310, HexRun(60, 240)},
              {301, "shown"}});
    p.EndSection();
    ReadEachForm(p, [](TkwDXFConverter& conv) {
        TkwDXFEntity* list = Objects(conv)->FindEntByHandle(0xD, true, false);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Count(), 1);
        auto* field = dynamic_cast<TkwDXFField*>(list->GetEntity(0));
        ASSERT_NE(field, nullptr);
        // The list gives its entries no names, so the field keeps the name of its object type.
        EXPECT_EQ(field->Name(), "FIELD");
        EXPECT_EQ(field->EvaluatorID(), "AcVar");
        EXPECT_EQ(field->ObjectIDs(), (std::vector<int64_t>{0x2A, 0x2B}));
        EXPECT_EQ(field->DataSet().GetDataString(0), "ACFD_FIELD_VALUE");
        // Group 90 occurs several times in the field. The 4 is the one after group 6 and belongs
        // to the data set; the 8 after group 7 belongs to the cached value.
        EXPECT_EQ(field->DataSet().GetDataInt(1), 4);
        // The chunks of 120, 120 and 60 bytes start at 0, 120 and 240, so joined in order they
        // form one run of 300 bytes. The last one wraps from 255 to 0 and ends at 43. A lost or
        // swapped chunk would break the run.
        EXPECT_EQ(BinaryBytes(field->Cache(), 310), ByteRun(300));
        EXPECT_EQ(field->Cache().GetDataString(field->Cache().DataCount() - 1), "shown");
    });
}

TEST(DxfField, FieldListEntriesBecomeTheFieldsReadLater) {
    DxfPairs p = RootListing({{"ACAD_FIELDLIST", "D"}});
    p.Object("FIELDLIST", "D", "C", "AcDbIdSet")
        .Add({{90, "5"},
              {330, "E"},
              {330, "F"},
              {330, "10"},
              {330, "11"},
              {330, "12"},
              {100, "AcDbFieldList"}});
    // Handle 12 is listed above but left out here, so one of the five entries never gets its
    // object.
    for (const char* handle : {"E", "F", "10", "11"})
        p.Add({{0, "FIELD"}, {5, handle}, {330, "D"}, {100, "AcDbField"}, {1, "AcVar"}});
    p.EndSection();
    ReadEachForm(p, [](TkwDXFConverter& conv) {
        TkwDXFEntity* list = Objects(conv)->FindEntByHandle(0xD, true, false);
        // The cast gives null for a null pointer as well, so this one check covers both a list
        // that is not found and an object of the wrong type.
        ASSERT_NE(dynamic_cast<TkwDXFFieldList*>(list), nullptr);
        ASSERT_EQ(list->Count(), 4) << "the fifth entry never read leaves nothing";
        for (int32_t i = 0; i < list->Count(); ++i) {
            EXPECT_NE(dynamic_cast<TkwDXFField*>(list->GetEntity(i)), nullptr);
            EXPECT_EQ(list->GetEntity(i)->Name(), "FIELD");
        }
    });
}

}  // namespace
