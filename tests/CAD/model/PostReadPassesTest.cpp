/*
 * Checks the passes that tidy a drawing once its objects have been read: moving standard
 * dictionaries out of the root, loading the trees, taking layer colours from round-trip records
 * and ordering the entities of blocks. A test builds a small tree by hand, runs a pass on the
 * converter and compares names, handles, pointers or counts, because the passes move, replace and
 * reorder objects in place. The entity class registry is filled before the converter is made and
 * freed after it is gone.
 */
#include "CAD/model/PostReadPasses.h"

#include <gtest/gtest.h>

#include <functional>

#include "CAD/base/ExtendedData.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/ImageVariables.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/SortEntsTable.h"
#include "CAD/model/Table.h"
#include "CAD/model/XRecords.h"

namespace ravlin {
namespace {

// Handle of the dictionary that the tests set up as root. The pass is told this number and looks
// the root up by it, so passing RootHandle + 1 stands for a file whose root cannot be found.
constexpr uint64_t RootHandle = 0x0C;

// Gives the names in list order, so a comparison checks positions as well. A null group gives an
// empty list, since the loop tests the pointer before asking for the count.
std::vector<std::string> PassChildNames(const TkwDXFEntity* group) {
    std::vector<std::string> names;
    for (int32_t i = 0; group && i < group->Count(); ++i)
        names.push_back(group->GetEntity(i)->Name());
    return names;
}

// Makes an entity, hands it to owner and returns a plain pointer, which stays usable as long as
// owner holds the entity. A handle of 0 means none is set.
template <class T = TkwDXFDictionary>
T* AddNamed(TkwDXFEntity* owner, std::string_view name, uint64_t handle = 0) {
    auto made = MakeEntity<T>();
    made->SetName(name);
    if (handle) made->SetHandle(handle);
    T* raw = made.get();
    EXPECT_GE(AddOwnedEntity(owner, std::move(made)), 0);
    return raw;
}

class PostReadPassesBase : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterModelClasses();
        Conv = MakeConverter();
        Objects = Conv->GetSection(csObjects);
    }
    void TearDown() override {
        Conv.reset();
        FreeEntityClassRegistry();
    }
    TkwConverterRef<> Conv;
    TkwDXFGroup* Objects = nullptr;
};

class PostReadPasses : public PostReadPassesBase {};

TEST_F(PostReadPasses, StandardDictionariesLeaveTheRootUnderTheirShortNames) {
    TkwDXFEntity* root = AddNamed(Objects, "", RootHandle);
    TkwDXFEntity* plot = AddNamed(root, "ACAD_PLOTSETTINGS");
    AddNamed(plot, "A4 sheet");
    TkwDXFEntity* fileLayouts = AddNamed(root, "ACAD_LAYOUT");
    TkwDXFEntity* raster = AddNamed<TkwCADRasterVariables>(root, "ACAD_IMAGE_VARS");
    AddNamed(root, "MY_OWN_DICTIONARY");
    TkwDXFGroup* ownLayouts = Conv->GetSection(csLayouts);

    LoadStandardDictionaries(Conv.get(), RootHandle);

    // The database's own layouts dictionary stays; the file's stays in the root.
    EXPECT_EQ(Conv->GetSection(csLayouts), ownLayouts);
    // ACAD_LAYOUT stays under its old name because OBJECTS already had a LAYOUTS, and a name
    // outside the standard set is not touched.
    EXPECT_EQ(PassChildNames(root), (std::vector<std::string>{"ACAD_LAYOUT", "MY_OWN_DICTIONARY"}));
    EXPECT_EQ(root->GetEntity(0), fileLayouts);
    // The entries before the nameless root were there before the pass, the ones behind it were
    // added by it. Of these, PLOTSETTINGS and RASTERVARIABLES are the file's objects; the others,
    // such as COLORS, had no counterpart in the root and were made new.
    EXPECT_EQ(PassChildNames(Objects),
              (std::vector<std::string>{"MLINESTYLES", "LAYOUTS", "IMAGEDEFS", "", "TABLESTYLES",
                                        "PLOTSETTINGS", "RASTERVARIABLES", "WIPEOUTVARIABLES",
                                        "AcDbVariableDictionary", "COLORS", "SCALELIST",
                                        "MATERIALS", "FIELDLIST"}));
    EXPECT_EQ(Objects->FindEntByName("PLOTSETTINGS"), plot);
    EXPECT_EQ(PassChildNames(plot), (std::vector<std::string>{"A4 sheet"}));
    EXPECT_EQ(Objects->FindEntByName("RASTERVARIABLES"), raster);
    // The root had no wipeout dictionary, so this one was made by the pass, and it must be of its
    // own class and not a plain dictionary.
    EXPECT_NE(dynamic_cast<TkwCADWipeoutVariables*>(Objects->FindEntByName("WIPEOUTVARIABLES")),
              nullptr);
    EXPECT_EQ(Conv->GetSection(csTableStyles), Objects->FindEntByName("TABLESTYLES"));
    EXPECT_EQ(Conv->FieldList(), Objects->FindEntByName("FIELDLIST"));
}

TEST_F(PostReadPasses, ADatabaseWithoutItsOwnDictionariesTakesTheFilesOnes) {
    // As after a reader dropped the database's defaults.
    TkwDXFEntity* mlines = Objects->FindEntByName("MLINESTYLES");
    TkwDXFEntity* images = Objects->FindEntByName("IMAGEDEFS");
    TkwOwned<> drop1(Objects->DeleteEntity(Objects->IndexOfEntity(mlines)));
    TkwOwned<> drop2(Objects->DeleteEntity(Objects->IndexOfEntity(images)));
    // If the lookup still found the old dictionary, the pass would keep that one and leave the
    // file's in the root, as happens with the layouts above.
    ASSERT_EQ(Conv->GetSection(csImageDefs), nullptr);
    TkwDXFEntity* root = AddNamed(Objects, "", RootHandle);
    TkwDXFEntity* fileImages = AddNamed(root, "ACAD_IMAGE_DICT");

    LoadStandardDictionaries(Conv.get(), RootHandle);

    EXPECT_EQ(Conv->GetSection(csImageDefs), fileImages);
    EXPECT_EQ(fileImages->Name(), "IMAGEDEFS");
    // The root offers no multiline styles, so here the pass makes the dictionary itself.
    ASSERT_NE(Conv->GetSection(csMLineStyles), nullptr);
    EXPECT_EQ(Conv->GetSection(csMLineStyles)->Name(), "MLINESTYLES");
    EXPECT_EQ(root->Count(), 0);
}

TEST_F(PostReadPasses, EmptyObjectsGetALayoutsDictionary) {
    Objects->Clear(true);
    ASSERT_EQ(Conv->GetSection(csLayouts), nullptr);

    LoadStandardDictionaries(Conv.get(), RootHandle);

    // Once OBJECTS holds it, the other rows look for the root, which such a file lacks.
    EXPECT_EQ(PassChildNames(Objects), (std::vector<std::string>{"LAYOUTS"}));
    ASSERT_NE(Conv->GetSection(csLayouts), nullptr);
    EXPECT_EQ(Conv->GetSection(csLayouts), Objects->GetEntity(0));
}

// Each walk of the load loads what its tree holds once, however often a group lists it, also
// when the walk of a block that an insert draws runs in the middle of it; an object that two
// trees hold is loaded by the walk of each.
TEST_F(PostReadPasses, EachWalkLoadsWhatItsTreeHoldsOnce) {
    // Blocks: OUTER with a line and an insert of INNER (and the line listed again behind the
    // insert); objects: FIRST listing a record twice, SECOND listing it once.
    const auto loads = [](bool blocks, bool listedAgain, bool objects) {
        auto conv = MakeConverter();
        if (blocks) {
            TkwDXFGroup* section = conv->GetSection(csBlocks);
            const auto addBlock = [section](const char* name) {
                TkwOwned<TkwDXFBlock> made = MakeBlock();
                made->SetName(name);
                TkwDXFBlock* raw = made.get();
                EXPECT_GE(AddOwnedEntity(section, std::move(made)), 0);
                return raw;
            };
            TkwDXFBlock* outer = addBlock("OUTER");
            TkwDXFBlock* inner = addBlock("INNER");
            AddNamed<TkwDXFLine>(inner, "");
            TkwDXFLine* line = AddNamed<TkwDXFLine>(outer, "");
            // The walk of OUTER enters INNER here and then goes on in OUTER. If the inner walk
            // reset the marks of what was loaded, the line listed again behind the insert would
            // load twice.
            AddNamed<TkwDXFInsert>(outer, "")->SetBlock(inner);
            if (listedAgain) outer->AddEntity(line);
        }
        if (objects) {
            TkwDXFGroup* section = conv->GetSection(csObjects);
            TkwDXFEntity* first = AddNamed(section, "FIRST");
            TkwDXFEntity* record = AddNamed<TkwDXFXRecord>(first, "SHARED");
            first->AddEntity(record);
            AddNamed(section, "SECOND")->AddEntity(record);
        }
        LoadReadDrawing(conv.get());
        return conv->LoadedCount();
    };
    const int32_t none = loads(false, false, false);
    EXPECT_GT(loads(true, false, false), none);
    EXPECT_EQ(loads(true, true, false), loads(true, false, false));
    // FIRST and SECOND, and the record with each.
    EXPECT_EQ(loads(false, false, true) - none, 4);
}

TEST_F(PostReadPasses, AnUnknownRootMovesNothing) {
    TkwDXFEntity* root = AddNamed(Objects, "", RootHandle);
    AddNamed(root, "ACAD_PLOTSETTINGS");
    // OBJECTS still has its LAYOUTS here, so unlike with an emptied OBJECTS nothing has to be made
    // and the list must stay as it was.
    const auto before = PassChildNames(Objects);

    LoadStandardDictionaries(Conv.get(), RootHandle + 1);

    EXPECT_EQ(PassChildNames(Objects), before);
    EXPECT_EQ(PassChildNames(root), (std::vector<std::string>{"ACAD_PLOTSETTINGS"}));
}

}  // namespace
}  // namespace ravlin

namespace ravlin {
namespace {

class RoundTripColors : public PostReadPassesBase {};

// A layer whose extension dictionary (in OBJECTS) holds a round-trip record of these items.
TkwDXFEntity* LayerWithRoundTrip(TkwDXFConverter* conv, std::string_view name, uint64_t dictHandle,
                                 const std::function<void(TkwCADExtendedData&)>& fill) {
    TkwDXFEntity* layer = conv->LayerByName(name);
    // Each layer needs a dictionary handle of its own, since the pass matches a layer's dictionary
    // with those in OBJECTS by handle.
    TkwDXFEntity* dict = AddNamed(conv->GetSection(csObjects), "", dictHandle);
    auto* xrec = AddNamed<TkwDXFXRecord>(dict, "ACAD_XREC_ROUNDTRIP");
    fill(*xrec->Data());
    EXPECT_GE(conv->SetEntityDictionary(layer, dict), 0);
    return layer;
}

TEST_F(RoundTripColors, LayersTakeTheirTrueAndIndexColours) {
    TkwDXFEntity* trueColor = LayerWithRoundTrip(Conv.get(), "TRUE", 0x500, [](auto& d) {
        d.AddString(102, "COLORTRUE");
        d.AddInt(90, 0x00FF8000);
    });
    TkwDXFEntity* indexColor = LayerWithRoundTrip(Conv.get(), "INDEX", 0x501, [](auto& d) {
        d.AddString(102, "COLORACI");
        d.AddInt16(70, 0x105);
    });
    // A value is taken only right after its tag, and the tag must match exactly.
    TkwDXFEntity* untouched = LayerWithRoundTrip(Conv.get(), "UNTOUCHED", 0x502, [](auto& d) {
        d.AddString(102, "colortrue");
        d.AddInt(90, 0x123456);
        // These two tags are spelled right but followed by each other's value code, 70 after
        // COLORTRUE and 90 after COLORACI, so neither value is taken.
        d.AddString(102, "COLORTRUE");
        d.AddInt16(70, 3);
        d.AddString(102, "COLORACI");
        d.AddInt(90, 0x654321);
    });
    const TkwColorCAD before = untouched->ColorCAD();

    Conv->ApplyLayerColorRoundTrip();

    EXPECT_EQ(trueColor->ColorCAD().Active, acRGBColor);
    // The record keeps red in the high byte and the colour keeps it in the low one: 0x00FF8000 is
    // red FF, green 80, blue 00 and becomes 0x000080FF.
    EXPECT_EQ(trueColor->ColorCAD().Color, 0x000080FFu);
    EXPECT_EQ(indexColor->ColorCAD().Active, acIndexColor);
    // Just the low byte of the index counts: 0x105 gives 5.
    EXPECT_EQ(indexColor->ColorCAD().Color, 5u);
    EXPECT_EQ(untouched->ColorCAD(), before);
}

TEST_F(RoundTripColors, RecordsWhoseDictionaryIsMissingGo) {
    TkwDXFEntity* kept = LayerWithRoundTrip(Conv.get(), "KEPT", 0x600, [](auto& d) {
        d.AddString(102, "COLORACI");
        d.AddInt16(70, 7);
    });
    // Two in a row whose dictionaries are not among the objects: held only by their records.
    std::vector<TkwDXFEntity*> lost;
    // A loop that steps on after removing a record would pass over the next one, which a single
    // lost layer would not reveal.
    for (std::string_view name : {"LOST1", "LOST2"}) {
        TkwDXFEntity* layer = Conv->LayerByName(name);
        auto orphan = MakeEntity<TkwDXFDictionary>();
        orphan->SetHandle(0x700 + lost.size());
        // The dictionary is alive and attached but not listed in OBJECTS, which is what makes it
        // count as missing.
        ASSERT_GE(Conv->SetEntityDictionary(layer, Conv->Keep(std::move(orphan))), 0);
        lost.push_back(layer);
    }
    // A placeholder with the handle of a dictionary that is there is replaced by it.
    TkwDXFEntity* placeheld = Conv->LayerByName("PLACEHELD");
    TkwDXFEntity* real = AddNamed(Objects, "", 0x800);
    auto placeholder = MakeEntity<TkwDXFDictionary>();
    placeholder->SetHandle(0x800);
    ASSERT_GE(Conv->SetEntityDictionary(placeheld, Conv->Keep(std::move(placeholder))), 0);

    Conv->ApplyLayerColorRoundTrip();

    EXPECT_EQ(kept->ColorCAD().Color, 7u);
    EXPECT_NE(Conv->GetDictionary(kept->Handle()), nullptr);
    for (TkwDXFEntity* layer : lost)
        EXPECT_EQ(Conv->GetDictionary(layer->Handle()), nullptr) << layer->Name();
    // Compares pointers, as both dictionaries have handle 0x800 and the handle would not tell them
    // apart.
    EXPECT_EQ(Conv->GetDictionary(placeheld->Handle()), real);
}

class SortTables : public PostReadPassesBase {
protected:
    // Model space lines with handles 0x10, 0x11, 0x12 in this order.
    TkwDXFEntity* ModelSpaceLines() {
        TkwDXFEntity* ms = Conv->ModelSpaceBlock();
        for (uint64_t h : {0x10, 0x11, 0x12}) {
            auto line = MakeEntity<TkwDXFLine>();
            line->SetHandle(h);
            line->SetLine({{double(h), 0, 0}, {double(h), 1, 0}});
            EXPECT_GE(AddOwnedEntity(ms, std::move(line)), 0);
        }
        return ms;
    }
    static std::vector<uint64_t> Handles(const TkwDXFEntity* block) {
        std::vector<uint64_t> r;
        for (int32_t i = 0; i < block->Count(); ++i) r.push_back(block->GetEntity(i)->Handle());
        return r;
    }
};

TEST_F(SortTables, BlocksFollowTheirSortTables) {
    TkwDXFEntity* ms = ModelSpaceLines();
    TkwDXFGroup* records = Conv->FindOrAddSection(csBlockRecords);
    ASSERT_NE(records, nullptr);
    auto* record = dynamic_cast<TkwDXFBlockRecord*>(dynamic_cast<IkwBlockLink*>(ms)->BlockRecord());
    ASSERT_NE(record, nullptr);
    ASSERT_GE(records->IndexOfEntity(record), 0);
    // Dictionaries are looked up by the handle of their owner, so a record with handle 0 gets one
    // that differs from those of the lines.
    if (record->Handle() == 0) record->SetHandle(0x1F);
    struct Case {
        const char* what;
        TkwDXFEntity* sortObject;
    } cases[] = {{"no block named: the record's", nullptr}, {"the record named", record}};
    uint64_t dictHandle = 0x900;
    for (const Case& c : cases) {
        TkwDXFEntity* dict = AddNamed(Objects, "", ++dictHandle);
        auto* table = AddNamed<TkwDXFSortEntsTable>(dict, "ACAD_SORTENTS");
        table->SetSortObject(c.sortObject);
        // A pair gives an entity and the handle to sort it by. 0x10 sorts as 0x13, 0x12 as 0x05
        // and 0x11, which has no pair, as itself; the keys 0x05, 0x11, 0x13 give the order 0x12,
        // 0x11, 0x10.
        table->AddPair(0x10, 0x13);
        table->AddPair(0x12, 0x05);
        ASSERT_GE(Conv->SetEntityDictionary(record, dict), 0);

        Conv->SortEntities();

        EXPECT_EQ(Handles(ms), (std::vector<uint64_t>{0x12, 0x11, 0x10})) << c.what;
        // Back to the file's order for the next case.
        ms->Clear(true);
        ModelSpaceLines();
    }
}

TEST_F(SortTables, WithoutBlockRecordsModelSpaceIsOrderedByHeight) {
    TkwDXFEntity* ms = Conv->ModelSpaceBlock();
    for (double z : {5.0, 1.0, 3.0}) {
        auto line = MakeEntity<TkwDXFLine>();
        // The handle repeats the height, so the handles read afterwards show the order by Z.
        line->SetHandle(uint64_t(z));
        line->SetLine({{0, 0, z}, {1, 0, z}});
        AddOwnedEntity(ms, std::move(line));
    }
    // Without this section there is no record to lead to a sort table, which sends the pass to the
    // ordering by height.
    Conv->SetSection(csBlockRecords, nullptr);

    Conv->SortEntities();

    EXPECT_EQ(Handles(ms), (std::vector<uint64_t>{1, 3, 5}));
}

}  // namespace
}  // namespace ravlin
