// One complete read of a DXF file into a drawing database.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DxfObject.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/ExtendedDataItem.h"
#include "CAD/model/Group.h"
#include "CAD/model/ObjectEntity.h"
#include "DxfModelStubs.h"

using namespace ravlin;

namespace {

// Feeds small DXF texts to the reader and checks the database it leaves behind: standard entries,
// header values, handles, extended data and the model layout, also after an error or a stop
// request. A test makes a fresh database, reads into it through a TdxfReader or TdxfBinReader and
// then queries the database. The later tests call the reader's lookups and entity helpers
// directly, without a full read. The bytes handed to a reader are a view of the string, not a
// copy, so the string must outlive the reader; that is why the tests keep their input in named
// variables.
std::span<const uint8_t> PassBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TkwConverterRef<> NewDatabase() {
    dxftest::RegisterStubClasses();
    return MakeConverter<TkwDXFConverter>();
}

TkwConverterRef<> ReadText(const std::string& text) {
    auto conv = NewDatabase();
    TdxfReader r(PassBytes(text), conv.get());
    r.Read();
    return conv;
}

// Gives an empty name when the layout has no link or no block, so a comparison with the expected
// block name fails instead of dereferencing null.
std::string BlockNameOfLayout(TkwDXFConverter& conv, int32_t index) {
    auto* link = dynamic_cast<IkwLayoutLink*>(conv.GetLayout(index));
    if (!link || !link->AssignedPaperSpaceBlock()) return {};
    return link->AssignedPaperSpaceBlock()->Name();
}

// Only read errors are caught; any other exception goes on to the test and fails it. A read that
// succeeds returns a text that matches none of the expected messages.
std::string ReadError(TkwDXFConverter& conv, TdxfReader& r) {
    try {
        r.Read();
    } catch (const platform::EReadError& e) {
        EXPECT_EQ(conv.Status(), stDefault) << "loading ends also on an error";
        return e.what();
    }
    return "no error";
}

TEST(DxfReadingPass, DrawingsWithoutBlocksGetTheirModelLayout) {
    // None of these has a BLOCKS section, and the first has no bytes at all, so the model layout
    // and its block must come from the reading pass itself.
    const char* files[] = {
        "",
        "0\nEOF\n",
        "999\nonly a comment\n0\nEOF\n",
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nEOF\n",
        "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        auto conv = ReadText(file);
        ASSERT_GE(conv->LayoutsCount(), 1);
        EXPECT_EQ(conv->GetLayout(0)->Name(), "Model");
        EXPECT_EQ(BlockNameOfLayout(*conv, 0), "*MODEL_SPACE");
        EXPECT_NE(conv->BlockByName("*MODEL_SPACE"), nullptr);
        EXPECT_EQ(conv->Status(), stDefault);
    }
}

TEST(DxfReadingPass, StandardEntriesComeFirst) {
    // The file holds nothing but its end, so the entries found here do not come from it. Their
    // indices are checked as well as their names, since entries read from a file must come after
    // them.
    auto conv = ReadText("0\nEOF\n");
    TkwDXFGroup* lineTypes = conv->GetSection(csLTypes);
    ASSERT_NE(lineTypes, nullptr);
    ASSERT_GE(lineTypes->Count(), 3);
    EXPECT_EQ(lineTypes->GetEntity(0)->Name(), "BYBLOCK");
    EXPECT_EQ(lineTypes->GetEntity(1)->Name(), "BYLAYER");
    EXPECT_EQ(lineTypes->GetEntity(2)->Name(), "CONTINUOUS");
    TkwDXFGroup* layers = conv->GetSection(csLayers);
    ASSERT_NE(layers, nullptr);
    ASSERT_GE(layers->Count(), 1);
    EXPECT_EQ(layers->GetEntity(0)->Name(), "0");
    EXPECT_NE(conv->FindOrAddTableEntry("STANDARD", csStyles, false), nullptr);
}

TEST(DxfReadingPass, HeaderReachesTheDatabase) {
    auto conv = ReadText(
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\n2A0\n9\n$LTSCALE\n40\n0\n"
        "9\n$CELWEIGHT\n370\n25\n9\n$DWGCODEPAGE\n3\nANSI_1252\n0\nENDSEC\n0\nEOF\n");
    const TkwHeadVarStruct& h = conv->HeadVarStruct();
    EXPECT_EQ(h.Version, acR2000);
    // The file gives a scale of 0, which is not kept: the database ends up with 1.
    EXPECT_EQ(h.LTScale, 1);
    // Group 370 holds hundredths of a millimetre, so 25 becomes 0.25.
    EXPECT_EQ(h.CELWeight, 0.25);
    EXPECT_EQ(h.CodePage, 1252);
    // Objects the library adds are numbered above the file's handle seed.
    EXPECT_GT(conv->MaxHandle(), 0x2A0u);
    EXPECT_GT(conv->GetLayout(0)->Handle(), 0x2A0u);
}

TEST(DxfReadingPass, LargerObjectHandleRaisesTheSeed) {
    // The section object carries handle 3FF (1023), above the announced seed 2A0 (672). New
    // handles must start above the larger of the two, or an added object could share a handle with
    // one that was read.
    auto conv = ReadText(
        "0\nSECTION\n2\nHEADER\n9\n$HANDSEED\n5\n2A0\n0\nENDSEC\n"
        "0\nSECTION\n2\nCLASSES\n5\n3FF\n0\nENDSEC\n0\nEOF\n");
    EXPECT_GT(conv->MaxHandle(), 0x3FFu);
}

TEST(DxfReadingPass, ErrorsNameTheLineAndTheLastValue) {
    // Objects nested deeper than any drawing does: the error comes while the pair
    // (0, THING) after the 64th nested object is current, its 129th pair.
    std::string nested;
    // Group 66 with value 1 says that further objects belong to this one, so each THING is nested
    // in the one before it.
    for (int i = 0; i < 100; ++i) nested += "0\nTHING\n66\n1\n";
    auto conv = NewDatabase();
    TdxfReader r(PassBytes(nested), conv.get());
    EXPECT_EQ(ReadError(*conv, r),
              "DXF read error on line 258: THING\r\nObjects nested too deeply");
    // The layout is there even though the read broke off.
    EXPECT_GE(conv->LayoutsCount(), 1);
}

TEST(DxfReadingPass, AnErrorDropsTheDataOfWhatItFrees) {
    // The error comes while the section still holds the line: both go as it passes, and the
    // line's extended data must go with them, not reach the finished drawing.
    std::string file = "0\nSECTION\n2\nXYZ\n0\nLINE\n5\n2A\n1001\nAPP\n1000\nx\n";
    for (int i = 0; i < 100; ++i) file += "0\nTHING\n66\n1\n";
    auto conv = NewDatabase();
    TdxfReader r(PassBytes(file), conv.get());
    EXPECT_NE(ReadError(*conv, r).find("Objects nested too deeply"), std::string::npos);
    // Either outcome is fine for the application's entry; if it was registered, nothing may be
    // stored for the freed line's handle 2A.
    TkwDXFEntity* app = conv->FindOrAddTableEntry("APP", csAppID, false);
    if (app) {
        EXPECT_EQ(conv->GetEEDItem(0x2A, app->Handle()), nullptr);
    }
}

TEST(DxfReadingPass, BinaryErrorsCountNoLines) {
    std::string file(kBinaryDXFSentinel);
    // Group codes are written in two bytes, low byte first: 999 is 03E7 in hexadecimal and becomes
    // E7 03. The string lengths below count the closing zero, so SECTION takes 8 bytes.
    const auto code = [&](uint16_t c) { file += char(c & 0xFF), file += char(c >> 8); };
    code(0);
    file += std::string("SECTION", 8);
    code(2);
    file += std::string("HEADER", 7);
    code(999);
    file += std::string("comment", 8);
    const std::span<const uint8_t> all = PassBytes(file);
    int32_t width = 0;
    // Besides recognising the file, this call finds the width that the reader is given below, so
    // the test cannot go on without it.
    ASSERT_TRUE(IsBinaryDXF(all, width));
    auto conv = NewDatabase();
    TdxfBinReader r(all.subspan(kBinaryDXFSentinel.size()), width, conv.get());
    // The offset counts from the start of the file, although the reader gets only the bytes after
    // the sentinel: 22 for the sentinel, 2 + 8 for the first pair and 2 + 7 for the second make
    // 41, hexadecimal 29. HEADER is still the last value, as the bad code stops the read before
    // its comment.
    EXPECT_EQ(ReadError(*conv, r),
              "DXF read error on line 0: HEADER\r\nIllegal group code 999 at 00000029");
}

TEST(DxfReadingPass, ExtendedDataOfObjectsWithoutHandlesStaysApart) {
    // Files without handles (R12 style): each object keeps its own data.
    auto conv = ReadText(
        "0\nSECTION\n2\nCLASSES\n1001\nAPP\n1000\nfirst\n0\nENDSEC\n"
        "0\nSECTION\n2\nTHUMBNAILIMAGE\n1001\nAPP\n1000\nsecond\n1001\nOTHER\n1070\n5\n"
        "0\nENDSEC\n0\nEOF\n");
    TkwDXFEntity* first = conv->Main()->FindEntByName("CLASSES");
    TkwDXFEntity* second = conv->Main()->FindEntByName("THUMBNAILIMAGE");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Extended data is found by the handles of the object and of the application. Objects that
    // come without a handle must therefore get different ones, or the data of the second would
    // land on the first.
    ASSERT_NE(first->Handle(), 0u);
    ASSERT_NE(second->Handle(), first->Handle());
    TkwDXFEntity* app = conv->FindOrAddTableEntry("APP", csAppID, false);
    TkwDXFEntity* other = conv->FindOrAddTableEntry("OTHER", csAppID, false);
    ASSERT_NE(app, nullptr) << "the application is registered";
    ASSERT_NE(other, nullptr);
    // Item 0 of the data is the application's name, so the values read from the file begin at 1.
    auto text = [&](TkwDXFEntity* e, TkwDXFEntity* appID) -> std::string {
        auto* item =
            dynamic_cast<TkwExtendedDataItem*>(conv->GetEEDItem(e->Handle(), appID->Handle()));
        return item ? item->Data().GetDataString(1) : "(none)";
    };
    EXPECT_EQ(text(first, app), "first");
    EXPECT_EQ(text(second, app), "second");
    auto* otherItem =
        dynamic_cast<TkwExtendedDataItem*>(conv->GetEEDItem(second->Handle(), other->Handle()));
    ASSERT_NE(otherItem, nullptr);
    EXPECT_EQ(otherItem->Data().GetDataString(0), "OTHER");
    EXPECT_EQ(otherItem->Data().GetDataInt16(1), 5);
    // OTHER was given only to the second object and must not turn up on the first.
    EXPECT_EQ(conv->GetEEDItem(first->Handle(), other->Handle()), nullptr);
}

TEST(DxfReadingPass, UnknownObjectsAndLooseTablesAreReadThrough) {
    // The unknown object announces members and ends with SEQEND, and the unknown section holds an
    // unknown object. The header comes after both, so its TILEMODE arrives only if the reader
    // passed over them without losing its place. The last table stands outside any section.
    auto conv = ReadText(
        "0\nCUSTOMTHING\n66\n1\n8\nX\n0\nSEQEND\n"
        "0\nSECTION\n2\nUNKNOWNSECTION\n0\nWHATEVER\n0\nENDSEC\n"
        "0\nSECTION\n2\nHEADER\n9\n$TILEMODE\n70\n1\n0\nENDSEC\n"
        "0\nTABLE\n2\nLAYER\n70\n1\n0\nENDTAB\n0\nEOF\n");
    EXPECT_EQ(conv->HeadVarStruct().TileMode, 1);
    // An unknown section keeps its own section object under the root.
    EXPECT_NE(conv->Main()->FindEntByName("UNKNOWNSECTION"), nullptr);
    EXPECT_EQ(BlockNameOfLayout(*conv, 0), "*MODEL_SPACE");
}

TEST(DxfReadingPass, StopRequestEndsTheReadWithAFinishedDrawing) {
    const std::string file =
        "0\nSECTION\n2\nHEADER\n9\n$LTSCALE\n40\n3\n9\n$PDMODE\n70\n4\n0\nENDSEC\n0\nEOF\n";
    auto conv = NewDatabase();
    TdxfReader r(PassBytes(file), conv.get());
    // The flag is up before the read begins, so the header's PDMODE of 4 must not arrive. The
    // reader holds a pointer to the flag, which has to live until the read is over.
    std::atomic<bool> stop{true};
    r.SetStopRequest(&stop);
    r.Read();
    EXPECT_NE(conv->HeadVarStruct().PointDisplayMode, 4);
    // A stopped read still runs its closing steps: the status is back to default and the model
    // layout has its block.
    EXPECT_EQ(conv->Status(), stDefault);
    EXPECT_EQ(BlockNameOfLayout(*conv, 0), "*MODEL_SPACE");
}

TEST(DxfReadingPass, ReadTwiceIntoOneDatabase) {
    auto conv = NewDatabase();
    const std::string file = "0\nSECTION\n2\nHEADER\n9\n$PDMODE\n70\n3\n0\nENDSEC\n0\nEOF\n";
    for (int i = 0; i < 2; ++i) {
        TdxfReader r(PassBytes(file), conv.get());
        r.Read();
    }
    EXPECT_EQ(conv->HeadVarStruct().PointDisplayMode, 3);
    EXPECT_EQ(BlockNameOfLayout(*conv, 0), "*MODEL_SPACE");
    TkwDXFGroup* blocks = conv->GetSection(csBlocks);
    ASSERT_NE(blocks, nullptr);
    // The second read must take up the block made by the first; a second one of the same name
    // would leave the layout and the entities with two candidates.
    int modelBlocks = 0;
    for (int32_t i = 0; i < blocks->Count(); ++i)
        modelBlocks += blocks->GetEntity(i)->Name() == "*MODEL_SPACE";
    EXPECT_EQ(modelBlocks, 1);
}

}  // namespace

namespace {

TEST(DxfReaderLookups, EntriesByNameAndHandle) {
    auto conv = NewDatabase();
    // Nothing has been read yet, so this call itself adds the layer.
    TkwDXFEntity* walls = conv->LayerByName("WALLS");
    ASSERT_NE(walls, nullptr);
    const std::string none;
    TdxfReader r(PassBytes(none), conv.get());
    // Names are matched without regard to case. An unknown name gives null and an empty one gives
    // layer 0.
    EXPECT_EQ(r.GetLayers("walls"), walls);
    EXPECT_EQ(r.GetLayers("DOORS"), nullptr);
    EXPECT_EQ(r.GetLayers(""), conv->FindOrAddTableEntry("0", csLayers, false));
    EXPECT_EQ(r.GetHBlockRecords(0), nullptr);
    EXPECT_EQ(r.GetHStyles(walls->Handle()), nullptr) << "a layer is no text style";
}

TEST(DxfReaderLookups, AFreedTreeForgetsTheDataOfAllItHoldsWhenEverItWasRead) {
    // A layout block gets the ENTITIES section's entities, read before the block may be
    // dropped: their data must go with it as well as the data read after it.
    auto conv = NewDatabase();
    const std::string none;
    TdxfReader r(PassBytes(none), conv.get());
    // Makes new items for every call, since AddExtendedData takes them over.
    auto items = [] {
        TdxfEEDItems i;
        i.Add("APP", std::make_unique<TkwCADExtendedData>());
        return i;
    };
    // Data is added for one entity before the group and for one after it, while neither is in the
    // group yet. Forgetting by the order of adding would miss the earlier one; only the tree as it
    // stands at the end tells what belongs to it.
    auto earlier = MakeEntity<TkwDXFObjectEntityColor>();
    auto other = MakeEntity<TkwDXFObjectEntityColor>();
    r.AddExtendedData(earlier.get(), items());
    r.AddExtendedData(other.get(), items());
    auto group = MakeEntity<TkwDXFGroup>();
    r.AddExtendedData(group.get(), items());
    auto later = MakeEntity<TkwDXFObjectEntityColor>();
    r.AddExtendedData(later.get(), items());
    // The group owns the entities from here on, and the local pointers are empty.
    ASSERT_GE(AddOwnedEntity(group.get(), std::move(earlier)), 0);
    ASSERT_GE(AddOwnedEntity(group.get(), std::move(later)), 0);
    r.ForgetTree(group.get());
    // Four entries were added; the group, earlier and later take three with them, which leaves the
    // one of other.
    EXPECT_EQ(r.PendingExtendedData(), 1u) << "only the entity outside the tree keeps its data";
}

TEST(DxfReaderLookups, EntityValuesApplyToTheModel) {
    auto conv = NewDatabase();
    TkwDXFEntity* walls = conv->LayerByName("WALLS");
    const std::string file =
        "8\nwalls\n62\n3\n60\n1\n370\n50\n0\nLINE\n8\nDOORS\n420\n255\n370\n-2\n0\nEOF\n";
    TdxfReader r(PassBytes(file), conv.get());
    TdxfEntity known, unknown;
    known.SetEnt(r, MakeEntity<TkwDXFObjectEntityColor>());
    unknown.SetEnt(r, MakeEntity<TkwDXFObjectEntityColor>());
    // Both entities read from the same stream, so the order of the calls decides who gets what:
    // the first takes the values up to the LINE pair, the second those after it.
    known.ReadProperties(r);
    known.Apply(r);
    unknown.ReadProperties(r);
    unknown.Apply(r);

    auto* e = static_cast<TkwDXFObjectEntityColor*>(known.Ent());
    // The file writes the name in small letters and still reaches the existing layer.
    EXPECT_EQ(e->Layer(), walls);
    EXPECT_EQ(e->ColorCAD().Active, acIndexColor);
    EXPECT_EQ(e->ColorCAD().Color, 3u);
    EXPECT_FALSE(e->Visibility());
    // A layer not read yet is held as a link by name, resolved after the read.
    auto* u = static_cast<TkwDXFObjectEntityColor*>(unknown.Ent());
    EXPECT_EQ(u->Layer(), nullptr);
    ASSERT_NE(u->LayerItem().Link(), nullptr);
    EXPECT_EQ(u->LayerItem().Link()->Name(), "DOORS");
    EXPECT_EQ(u->ColorCAD().Active, acRGBColor);
    // Group 420 has red in the high byte, the model has it in the low one: 255, which is 0000FF
    // and pure blue, becomes FF0000.
    EXPECT_EQ(u->ColorCAD().Color, 0x00FF0000u);
    // No group 60 was given, so the entity stays visible, unlike the first one with its value of
    // 1.
    EXPECT_TRUE(u->Visibility());
}

}  // namespace
