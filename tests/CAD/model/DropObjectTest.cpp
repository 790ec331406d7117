// After every freeing call, nothing reachable from the database may name the dropped object.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/LooseObjects.h"
#include "CAD/model/MapEntities.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Table.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/Xref.h"
#include "DatabaseWalk.h"

namespace ravlin {
namespace {

using testing::Reachable;

struct Drawing {
    TkwDXFEntity* layer = nullptr;
    TkwDXFEntity* lineType = nullptr;
    TkwDXFBlock* block = nullptr;
    TkwDXFEntity* blockLine = nullptr;
    TkwDXFInsert* insert = nullptr;
    TkwDXFEntity* line = nullptr;
    TkwDXFEntity* dictionary = nullptr;
};

class DropObjectTest : public ::testing::Test {
protected:
    static constexpr uint64_t kKey = 7;

    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterModelClasses();
        conv = MakeConverter<>();
        conv->EnableGeneratedHandles();
        d.lineType = conv->AddStandardLineType("DASHED", false, 1, std::vector<double>{1, -1});
        d.layer = conv->LayerByName("WALLS");
        d.layer->SetLineType(d.lineType);
        d.block = dynamic_cast<TkwDXFBlock*>(
            conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", "DOOR"));
        d.blockLine = AddLine(d.block);
        d.insert = conv->MakeObject<TkwDXFInsert>();
        d.insert->SetBlock(d.block);
        conv->ModelSpaceBlock()->AddEntity(d.insert);
        d.line = AddLine(conv->ModelSpaceBlock());
        d.line->SetHandle(0x51);
        d.dictionary =
            conv->NewNamedEntity(conv->GetSection(csObjects), "TkwDXFDictionary", "EXTRA");
        conv->SetEntityDictionary(d.line, d.dictionary);
        conv->SetEEDItem(0x51, kKey, std::make_unique<TkwListObject>().release());
        // Objects still without a handle wait in the queue.
        conv->AddToGeneratedList(d.line);
        conv->AddToGeneratedList(d.insert);
    }
    void TearDown() override {
        conv.reset();
        SetBlockFactory(nullptr);
        FreeEntityClassRegistry();
    }

    TkwDXFEntity* AddLine(TkwDXFEntity* owner) {
        TkwDXFLine* line = conv->MakeObject<TkwDXFLine>();
        line->SetLayer(d.layer);
        EXPECT_GE(owner->AddEntity(line), 0);
        return line;
    }

    // Nothing the database names is one of the dropped objects.
    void ExpectGone(const std::vector<const TkwDXFEntity*>& dropped, uint64_t handle = 0) {
        const std::unordered_set<const void*> seen = Reachable(*conv);
        for (const TkwDXFEntity* e : dropped) {
            EXPECT_FALSE(seen.contains(e));
            EXPECT_FALSE(conv->Holds(e));
            EXPECT_FALSE(conv->MapEntities()->InGeneratedList(e));
        }
        if (handle != 0) {
            EXPECT_EQ(conv->GetDictionary(handle), nullptr);
            EXPECT_EQ(conv->EEDItemsCount(handle), 0);
        }
    }

    TkwConverterRef<> conv;
    Drawing d;
};

TEST_F(DropObjectTest, TheStoreHoldsWhatTheDatabaseMadeOrWasGiven) {
    EXPECT_TRUE(conv->Holds(d.line));
    EXPECT_TRUE(conv->Holds(d.layer));
    EXPECT_TRUE(conv->Holds(d.block));
    EXPECT_TRUE(conv->Holds(d.blockLine));
    EXPECT_FALSE(conv->Holds(nullptr));
    TkwDXFEntity* given = conv->Adopt(MakeEntity<TkwDXFLine>());
    EXPECT_TRUE(conv->Holds(given));
    EXPECT_EQ(given->Converter(), conv.get());
    EXPECT_EQ(conv->Adopt(nullptr), nullptr);
    // Never listed anywhere: dropping it is the only way it goes.
    conv->DropObject(given);
    EXPECT_FALSE(conv->Holds(given));
    // An object made without a database is its creator's until it is attached.
    TkwOwned<> own = MakeEntity<TkwDXFLine>();
    EXPECT_FALSE(conv->Holds(own.get()));
}

TEST_F(DropObjectTest, AReferenceResolvesToNothingOnceItsObjectIsDropped) {
    const TkwStoreRef ref = conv->RefOf(d.line);
    EXPECT_EQ(conv->Resolve(ref), d.line);
    const int32_t stored = conv->ObjectsCount();
    ASSERT_TRUE(conv->RemoveEntity(d.line, true));
    EXPECT_EQ(conv->ObjectsCount(), stored - 1);
    EXPECT_EQ(conv->Resolve(ref), nullptr);
    // The next object may take the freed place; the old reference still names nothing.
    TkwDXFEntity* next = conv->Adopt(MakeEntity<TkwDXFLine>());
    EXPECT_EQ(conv->Resolve(ref), nullptr);
    EXPECT_EQ(conv->Resolve(conv->RefOf(next)), next);
    EXPECT_EQ(conv->Resolve(TkwStoreRef{}), nullptr);
    TkwOwned<> own = MakeEntity<TkwDXFLine>();
    EXPECT_EQ(conv->Resolve(conv->RefOf(own.get())), nullptr);
}

TEST_F(DropObjectTest, AnObjectHandedOverStaysInTheStoreWhenItIsDetached) {
    // Only a drop lets it go: detached, it is still freed with the database.
    TkwDXFEntity* given = conv->Adopt(MakeEntity<TkwDXFLine>());
    given->AttachConverter(nullptr);
    EXPECT_TRUE(conv->Holds(given));
    EXPECT_EQ(given->StoreOwner(), conv.get());
    // One that only attached itself is forgotten, and stays its creator's.
    TkwOwned<> own = MakeEntity<TkwDXFLine>();
    own->AttachConverter(conv.get());
    EXPECT_TRUE(conv->Holds(own.get()));
    own->AttachConverter(nullptr);
    EXPECT_FALSE(conv->Holds(own.get()));
}

TEST_F(DropObjectTest, RemoveEntityDropsTheEntityAndItsRecords) {
    const TkwDXFEntity* line = d.line;
    ASSERT_TRUE(conv->RemoveEntity(d.line, true));
    ExpectGone({line}, 0x51);
    EXPECT_EQ(conv->ModelSpaceBlock()->IndexOfEntity(line), -1);
    // The dictionary it named stays: the objects section still lists it.
    EXPECT_TRUE(conv->Holds(d.dictionary));
}

TEST_F(DropObjectTest, FreeOfAListedEntityTakesItOutOfItsList) {
    const TkwDXFEntity* line = d.line;
    d.line->Free();
    ExpectGone({line}, 0x51);
    EXPECT_EQ(conv->ModelSpaceBlock()->Count(), 1);
}

TEST_F(DropObjectTest, DeleteBlockLeavesNoInsertNamingIt) {
    const std::vector<const TkwDXFEntity*> dropped{d.block, d.blockLine};
    ASSERT_TRUE(conv->DeleteBlock(d.block, true));
    ExpectGone(dropped);
    EXPECT_EQ(d.insert->InsertBlock(), nullptr);
}

TEST_F(DropObjectTest, ADroppedLayerOrLineTypeIsNoLongerHeld) {
    const TkwDXFEntity* layer = d.layer;
    d.layer->Free();
    ExpectGone({layer});
    EXPECT_EQ(d.line->Layer(), nullptr);
    EXPECT_EQ(d.blockLine->Layer(), nullptr);
    const TkwDXFEntity* lineType = d.lineType;
    d.lineType->Free();
    ExpectGone({lineType});
}

template <class Base>
struct Counted : Base {
    static inline int Frees = 0;
    ~Counted() override { ++Frees; }
};
using CountedStyle = Counted<TkwDXFStyle>;
using CountedLine = Counted<TkwDXFLine>;

// A text style dropped while a dimension style still names it (a damaged file's stray style)
// stays readable while held, in or out of its table, and goes at the first purge after the
// holder lets go: letting go frees nothing by itself.
TEST_F(DropObjectTest, ADroppedEntryStillHeldGoesAtThePurgeAfterItsLastHolder) {
    enum Release { kUnset, kHolderDropped };
    for (bool inTable : {false, true})
        for (Release release : {kUnset, kHolderDropped}) {
            SCOPED_TRACE(std::string(inTable ? "in its table" : "stray") +
                         (release == kUnset ? ", unset" : ", holder dropped"));
            CountedStyle::Frees = 0;
            auto* style = conv->MakeObject<CountedStyle>();
            style->SetName("NOTES");
            if (inTable) {
                ASSERT_GE(conv->FindOrAddSection(csStyles)->AddEntity(style), 0);
            }
            auto* dimStyle = conv->MakeObject<TkwDXFDimensionStyle>();
            dimStyle->SetTextStyle(style);
            style->Free();
            EXPECT_FALSE(conv->Holds(style));
            EXPECT_FALSE(Reachable(*conv).contains(style));
            EXPECT_EQ(conv->FindOrAddSection(csStyles)->IndexOfName("NOTES"), -1);
            conv->Purge();
            // Still counted: the holder reads live memory.
            EXPECT_EQ(CountedStyle::Frees, 0);
            ASSERT_EQ(dimStyle->GetTextStyle(), style);
            EXPECT_EQ(dimStyle->GetTextStyle()->Name(), "NOTES");
            if (release == kUnset) {
                dimStyle->SetTextStyle(nullptr);
                EXPECT_EQ(CountedStyle::Frees, 0);
                conv->Purge();
            } else {
                dimStyle->Free();  // the drop's own batch ends with a purge
            }
            EXPECT_EQ(CountedStyle::Frees, 1);
            if (release == kUnset) dimStyle->Free();
        }
}

// Teardown frees a dropped entry whatever still counts it; the leak checker sees the rest.
TEST_F(DropObjectTest, TeardownFreesADroppedEntryStillHeld) {
    CountedStyle::Frees = 0;
    auto* style = conv->MakeObject<CountedStyle>();
    auto* dimStyle = conv->MakeObject<TkwDXFDimensionStyle>();
    dimStyle->SetTextStyle(style);
    style->Free();
    conv->Purge();
    EXPECT_EQ(CountedStyle::Frees, 0);
    conv.reset();
    EXPECT_EQ(CountedStyle::Frees, 1);
}

// A stored entry no table owns stays while its last holder lets go, and the purge drops it
// unless something took it again first.
TEST_F(DropObjectTest, APurgeDropsAStrayEntryNothingCountsAnyMore) {
    CountedStyle::Frees = 0;
    auto* stray = conv->MakeObject<CountedStyle>();
    auto* taken = conv->MakeObject<CountedStyle>();
    auto* dimStyle = conv->MakeObject<TkwDXFDimensionStyle>();
    for (TkwDXFEntity* style : {stray, taken}) {
        dimStyle->SetTextStyle(style);
        dimStyle->SetTextStyle(nullptr);
    }
    dimStyle->SetTextStyle(taken);
    EXPECT_EQ(CountedStyle::Frees, 0);
    EXPECT_TRUE(conv->Holds(stray));
    conv->Purge();
    EXPECT_EQ(CountedStyle::Frees, 1);
    EXPECT_FALSE(conv->Holds(stray));
    EXPECT_FALSE(Reachable(*conv).contains(stray));
    EXPECT_TRUE(conv->Holds(taken));
    EXPECT_EQ(dimStyle->GetTextStyle(), taken);
    // Never counted at all: not the purge's to judge.
    auto* unused = conv->MakeObject<CountedStyle>();
    conv->Purge();
    EXPECT_TRUE(conv->Holds(unused));
}

TEST_F(DropObjectTest, ADroppedDictionaryLeavesTheRecordsThatNamedIt) {
    const TkwDXFEntity* dictionary = d.dictionary;
    d.dictionary->Free();
    ExpectGone({dictionary});
    EXPECT_EQ(conv->GetDictionary(0x51), nullptr);
    EXPECT_TRUE(conv->Holds(d.line));
}

// The whole-drawing calls: every object they drop is gone from every record.
TEST_F(DropObjectTest, ClearingCallsLeaveNothingNamingWhatTheyDropped) {
    struct Case {
        std::string name;
        std::function<void(TkwDXFConverter&)> call;
        bool dropsBlocks;
    };
    const std::vector<Case> cases{
        {"Clear", [](TkwDXFConverter& c) { c.Clear(); }, true},
        {"ClearBlocks", [](TkwDXFConverter& c) { c.ClearBlocks(); }, true},
        {"model space Clear(true)", [](TkwDXFConverter& c) { c.ModelSpaceBlock()->Clear(true); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::vector<const TkwDXFEntity*> dropped{d.line, d.insert};
        if (c.dropsBlocks) dropped.insert(dropped.end(), {d.block, d.blockLine});
        c.call(*conv);
        ExpectGone(dropped, 0x51);
        EXPECT_EQ(conv->ModelSpaceBlock() ? conv->ModelSpaceBlock()->Count() : 0, 0);
    }
}

// Clear leaves the sections and the layouts table out of the tree but in the store, so the
// next load finds them; the teardown frees them with the rest.
TEST_F(DropObjectTest, ClearKeepsTheSectionsInTheStoreUntilTheyAreListedAgain) {
    TkwDXFGroup* tables = conv->GetSection(csTables);
    TkwDXFGroup* objects = conv->GetSection(csObjects);
    TkwDXFGroup* blocks = conv->GetSection(csBlocks);
    TkwDXFGroup* layouts = conv->GetSection(csLayouts);
    conv->Clear();
    for (const TkwDXFGroup* kept : {tables, objects, blocks, layouts}) {
        EXPECT_TRUE(conv->Holds(kept));
        EXPECT_EQ(kept->Owner(), nullptr);
    }
    EXPECT_EQ(conv->Main()->Count(), 0);
    conv->FillMainSection();
    EXPECT_EQ(conv->GetSection(csTables), tables);
    EXPECT_EQ(tables->Owner(), conv->Main());
    EXPECT_EQ(layouts->Owner(), objects);
    // Cleared twice before a load: still the same objects, nothing freed twice.
    conv->Clear();
    conv->Clear();
    EXPECT_EQ(conv->GetSection(csBlocks), blocks);
    EXPECT_EQ(conv->LayoutsCount(), 2);
}

// The slots that any object may fill (the active viewport, the external reference a drawing
// sits in) forget it when it is dropped, whether it is a plain entity, a table entry or a table.
TEST_F(DropObjectTest, TheSlotsAnyObjectMayFillForgetWhatIsDropped) {
    struct Slot {
        const char* name;
        TkwDXFEntity* TkwDXFConverter::*member;
    };
    struct Kind {
        const char* name;
        std::function<TkwDXFEntity*(TkwDXFConverter&)> make;
    };
    const Slot slots[] = {{"active viewport", &TkwDXFConverter::ActiveVPort},
                          {"container", &TkwDXFConverter::ContainerXref}};
    const Kind kinds[] = {
        {"line", [](TkwDXFConverter& c) { return c.MakeObject<TkwDXFLine>(); }},
        {"viewport entry",
         [](TkwDXFConverter& c) { return c.FindOrAddTableEntry("*ACTIVE", csVPorts, true); }},
        {"dictionary",
         [](TkwDXFConverter& c) {
             return c.NewNamedEntity(c.GetSection(csObjects), "TkwDXFDictionary", "SLOT");
         }},
    };
    for (const Slot& slot : slots) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(slot.name) + ", " + kind.name);
            TearDown();
            SetUp();
            TkwDXFEntity* object = kind.make(*conv);
            ASSERT_NE(object, nullptr);
            (*conv).*slot.member = object;
            conv->DropObject(object);
            EXPECT_EQ((*conv).*slot.member, nullptr);
            ExpectGone({object});
        }
    }
}

// A detached section dropped before the next load is gone from the slots too, and the load
// makes a new one.
TEST_F(DropObjectTest, DroppingADetachedSectionEmptiesItsSlot) {
    conv->Clear();
    TkwDXFGroup* blocks = conv->GetSection(csBlocks);
    TkwDXFGroup* layouts = conv->GetSection(csLayouts);
    conv->DropObject(blocks);
    conv->DropObject(layouts);
    ExpectGone({blocks, layouts});
    EXPECT_EQ(conv->GetSection(csBlocks), nullptr);
    EXPECT_EQ(conv->GetSection(csLayouts), nullptr);
    conv->FillMainSection();
    TkwDXFGroup* made = conv->FindOrAddSection(csBlocks);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Owner(), conv->Main());
}

// Dropping a whole table or section takes the entries nobody counts with it and leaves no slot
// naming it; an entry something still counts (a layer an entity is on) stays alive for it,
// never freed under it.
TEST_F(DropObjectTest, DroppingATableOrASectionLeavesNothingNamingIt) {
    struct Case {
        std::string name;
        TConvSection section;
        TConvSection spareIn;
        std::string spareClass;
        std::function<std::vector<const TkwDXFEntity*>(const Drawing&)> held;
    };
    const std::vector<Case> cases{
        {"layers", csLayers, csLayers, "TkwDXFLayer",
         [](const Drawing& dr) { return std::vector<const TkwDXFEntity*>{dr.layer}; }},
        {"line types", csLTypes, csLTypes, "TkwDXFLineType",
         [](const Drawing& dr) { return std::vector<const TkwDXFEntity*>{dr.lineType}; }},
        {"blocks", csBlocks, csBlocks, "TkwDXFBlock",
         [](const Drawing&) { return std::vector<const TkwDXFEntity*>{}; }},
        {"objects", csObjects, csObjects, "TkwDXFDictionary",
         [](const Drawing&) { return std::vector<const TkwDXFEntity*>{}; }},
        {"tables", csTables, csLayers, "TkwDXFLayer",
         [](const Drawing& dr) {
             return std::vector<const TkwDXFEntity*>{dr.layer, dr.lineType};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TkwDXFGroup* group = conv->GetSection(c.section);
        ASSERT_NE(group, nullptr);
        TkwDXFEntity* spare =
            conv->NewNamedEntity(conv->GetSection(c.spareIn), c.spareClass, "SPARE");
        ASSERT_NE(spare, nullptr);
        conv->DropObject(group);
        ExpectGone({group, spare});
        EXPECT_EQ(conv->GetSection(c.section), nullptr);
        for (const TkwDXFEntity* held : c.held(d)) EXPECT_TRUE(conv->Holds(held));
    }
}

TEST_F(DropObjectTest, LayoutDeletionsDropTheLayoutAndItsBlock) {
    TkwDXFEntity* paper = conv->GetLayout(1);
    ASSERT_NE(paper, nullptr);
    auto* link = dynamic_cast<IkwLayoutLink*>(paper);
    ASSERT_NE(link, nullptr);
    TkwDXFEntity* paperBlock = link->PaperSpaceBlock();
    ASSERT_NE(paperBlock, nullptr);
    // A third, empty layout goes with its block when layouts are cleaned.
    TkwDXFEntity* extra = conv->NewNamedEntity(conv->GetSection(csLayouts),
                                               ConvSections[csLayouts].EntryClassName, "Extra");
    ASSERT_NE(extra, nullptr);
    TkwDXFEntity* extraBlock = dynamic_cast<IkwLayoutLink*>(extra)->PaperSpaceBlock();
    conv->CleaningLayouts(false);
    ExpectGone({extra, extraBlock});
    conv->DeletePaperLayout();
    ExpectGone({paper});
    EXPECT_EQ(conv->LayoutsCount(), 1);
    TkwDXFEntity* model = conv->GetLayout(0);
    conv->DeleteModelLayout();
    ExpectGone({model});
    EXPECT_EQ(conv->LayoutsCount(), 0);
    EXPECT_EQ(conv->ModelSpaceBlock(), nullptr);
}

// Clear keeps two layouts and drops the rest with their blocks.
TEST_F(DropObjectTest, ClearDropsTheLayoutsPastTheFirstTwo) {
    TkwDXFEntity* extra = conv->NewNamedEntity(conv->GetSection(csLayouts),
                                               ConvSections[csLayouts].EntryClassName, "Extra");
    ASSERT_NE(extra, nullptr);
    TkwDXFEntity* extraBlock = dynamic_cast<IkwLayoutLink*>(extra)->PaperSpaceBlock();
    ASSERT_NE(extraBlock, nullptr);
    conv->Clear();
    ExpectGone({extra, extraBlock});
    EXPECT_EQ(conv->LayoutsCount(), 2);
}

// A block and its record are made together. Without a database the one made first owns the
// other; the database a block or record joins takes both into its store.
TEST_F(DropObjectTest, ABlockAndItsRecordJoinTheStoreTogether) {
    struct Case {
        std::string name;
        std::function<TkwDXFBlock*(TkwDXFConverter&)> make;
    };
    const std::vector<Case> cases{
        {"block made first, adopted",
         [](TkwDXFConverter& c) { return static_cast<TkwDXFBlock*>(c.Adopt(MakeBlock())); }},
        {"block made first, kept, then listed",
         [](TkwDXFConverter& c) {
             auto* block = static_cast<TkwDXFBlock*>(c.Keep(MakeBlock()));
             EXPECT_FALSE(c.Holds(block->BlockRecord()));
             c.GetSection(csBlocks)->AddEntity(block);
             return block;
         }},
        {"record made first, adopted",
         [](TkwDXFConverter& c) {
             TkwDXFEntity* record = c.Adopt(MakeEntity<TkwDXFBlockRecord>());
             return dynamic_cast<TkwDXFBlock*>(BlockOf(record));
         }},
        {"record made through the database",
         [](TkwDXFConverter& c) {
             return dynamic_cast<TkwDXFBlock*>(BlockOf(
                 c.NewNamedEntity(c.GetSection(csBlockRecords), "TkwDXFBlockRecord", "WINDOW")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TkwDXFBlock* block = c.make(*conv);
        ASSERT_NE(block, nullptr);
        TkwDXFEntity* record = block->BlockRecord();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(BlockOf(record), block);
        EXPECT_TRUE(conv->Holds(block));
        EXPECT_TRUE(conv->Holds(record));
        // Dropping the block takes its record along, whoever was made first.
        conv->DropObject(block);
        ExpectGone({block, record});
    }
}

TEST_F(DropObjectTest, DeleteBlockTakesItsRecordAlong) {
    TkwDXFEntity* record = d.block->BlockRecord();
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(conv->DeleteBlock(d.block, true));
    ExpectGone({d.block, record});
    EXPECT_EQ(conv->BlockByName("DOOR"), nullptr);
}

// Without a database the creator's owner frees the pair. A group without a database that
// lists the block without being handed it frees nothing as it clears: the block stays its
// record's, and goes with it.
TEST_F(DropObjectTest, WithoutADatabaseTheCreatorOwnsThePair) {
    {
        TkwOwned<TkwDXFBlock> block = MakeBlock();
        ASSERT_NE(block->BlockRecord(), nullptr);
        EXPECT_EQ(block->BlockRecord()->StoreOwner(), nullptr);
    }
    {
        TkwOwned<TkwDXFBlockRecord> record = MakeEntity<TkwDXFBlockRecord>();
        TkwDXFEntity* block = record->Block();
        ASSERT_NE(block, nullptr);
        TkwOwned<TkwDXFTable> group = MakeEntity<TkwDXFTable>();
        ASSERT_GE(group->AddEntity(block), 0);
        group->Clear(true);
        EXPECT_EQ(group->Count(), 0);
        EXPECT_EQ(record->Block(), block);
        EXPECT_EQ(BlockRecordOf(block), record.get());
    }
}

// A child handed to a group goes to the store of the group's database at once; without one it
// belongs to the group's tree, whose creator frees it with the group.
TEST_F(DropObjectTest, AChildHandedToAGroupWithoutADatabaseGoesWithTheGroup) {
    auto made = MakeEntity<TkwDXFLine>();
    const TkwDXFEntity* stored = made.get();
    ASSERT_GE(AddOwnedEntity(conv->ModelSpaceBlock(), std::move(made)), 0);
    EXPECT_TRUE(conv->Holds(stored));

    TkwOwned<TkwDXFTable> group = MakeEntity<TkwDXFTable>();
    auto child = MakeEntity<TkwDXFLine>();
    const TkwDXFEntity* raw = child.get();
    ASSERT_EQ(AddOwnedEntity(group.get(), std::move(child)), 0);
    EXPECT_EQ(raw->StoreOwner(), nullptr);
    EXPECT_EQ(group->GetEntity(0), raw);
    // Nowhere to go: freed, never leaked (the sanitizer build checks both).
    EXPECT_EQ(AddOwnedEntity(nullptr, MakeEntity<TkwDXFLine>()), -1);
    group.reset();
}

// A group that lists one entity twice frees it once, in a database or without one.
TEST_F(DropObjectTest, ClearingAGroupThatListsAnEntityTwiceFreesItOnce) {
    for (bool inDatabase : {false, true}) {
        SCOPED_TRACE(inDatabase ? "in a database" : "without one");
        CountedLine::Frees = 0;
        TkwOwned<TkwDXFTable> loose = MakeEntity<TkwDXFTable>();
        TkwDXFEntity* group = inDatabase ? conv->ModelSpaceBlock() : loose.get();
        TkwOwned<CountedLine> made = MakeEntity<CountedLine>();
        TkwDXFEntity* line = made.get();
        ASSERT_GE(AddOwnedEntity(group, std::move(made)), 0);
        ASSERT_GE(group->AddEntity(line), 0);
        group->Clear(true);
        EXPECT_EQ(group->Count(), 0);
        EXPECT_EQ(CountedLine::Frees, 1);
        if (inDatabase) {
            EXPECT_FALSE(Reachable(*conv).contains(line));
        }
    }
}

// A tree built without a database owns what its groups were handed in their loose stores;
// placed in a database, all of it joins the store, and a drop frees it there.
TEST_F(DropObjectTest, ALooseTreePlacedInADatabaseJoinsItsStore) {
    CountedLine::Frees = 0;
    TkwOwned<TkwDXFTable> outer = MakeEntity<TkwDXFTable>();
    TkwOwned<TkwDXFTable> inner = MakeEntity<TkwDXFTable>();
    auto first = MakeEntity<CountedLine>();
    auto second = MakeEntity<CountedLine>();
    const std::vector<const TkwDXFEntity*> tree{outer.get(), inner.get(), first.get(),
                                                second.get()};
    ASSERT_EQ(AddOwnedEntity(inner.get(), std::move(second)), 0);
    ASSERT_EQ(AddOwnedEntity(outer.get(), std::move(first)), 0);
    ASSERT_EQ(AddOwnedEntity(outer.get(), std::move(inner)), 1);
    TkwDXFEntity* group = outer.get();
    ASSERT_GE(AddOwnedEntity(conv->ModelSpaceBlock(), std::move(outer)), 0);
    for (const TkwDXFEntity* e : tree) EXPECT_TRUE(conv->Holds(e));
    EXPECT_EQ(group->LooseObjects(false)->Holds(tree[2]), false);

    conv->ModelSpaceBlock()->RemoveEntity(group);
    group->Free();
    EXPECT_EQ(CountedLine::Frees, 2);
    ExpectGone(tree);
}

// Out of its list a child stays with the group it was handed to: a list that names it without
// owning it frees nothing as it clears, and the owner frees it once as it goes.
TEST_F(DropObjectTest, ALooseGroupKeepsWhatItWasHandedUntilItGoes) {
    CountedLine::Frees = 0;
    TkwOwned<TkwDXFTable> owner = MakeEntity<TkwDXFTable>();
    TkwOwned<TkwDXFTable> other = MakeEntity<TkwDXFTable>();
    auto made = MakeEntity<CountedLine>();
    TkwDXFEntity* line = made.get();
    ASSERT_EQ(AddOwnedEntity(owner.get(), std::move(made)), 0);
    ASSERT_TRUE(owner->RemoveEntity(line));
    ASSERT_EQ(other->AddEntity(line), 0);
    other->Clear(true);
    EXPECT_EQ(other->Count(), 0);
    EXPECT_EQ(CountedLine::Frees, 0);
    EXPECT_TRUE(owner->LooseObjects(false)->Holds(line));
    owner.reset();
    EXPECT_EQ(CountedLine::Frees, 1);
}

// Handing the store an object it owns already is refused: the second owner's hand-over drops
// the object, freed once by the store, and nothing reachable names it after.
TEST_F(DropObjectTest, TheStoreRefusesASecondOwner) {
    CountedLine::Frees = 0;
    auto made = MakeEntity<CountedLine>();
    TkwDXFEntity* line = made.get();
    ASSERT_GE(AddOwnedEntity(conv->ModelSpaceBlock(), std::move(made)), 0);
    EXPECT_EQ(conv->Keep(TkwOwned<>(line)), nullptr);
    EXPECT_EQ(CountedLine::Frees, 1);
    ExpectGone({line});
}

// A block and its record made without a database join one as a pair, whichever of them is
// attached: the store then holds both, and dropping the block takes the record along.
TEST_F(DropObjectTest, ABlockAndItsRecordJoinTheStoreAsAPair) {
    for (bool fromRecord : {false, true}) {
        SCOPED_TRACE(fromRecord ? "the record attached" : "the block attached");
        TkwOwned<TkwDXFBlock> made = MakeBlock();
        TkwDXFBlock* block = made.get();
        TkwDXFEntity* record = block->BlockRecord();
        ASSERT_NE(record, nullptr);
        (fromRecord ? record : static_cast<TkwDXFEntity*>(block))->AttachConverter(conv.get());
        EXPECT_TRUE(conv->Holds(record));
        EXPECT_EQ(block->TakeOwnedRecord(), nullptr);
        made.reset();
        ExpectGone({block, record});
    }
}

TEST_F(DropObjectTest, ABatchSweepsOnceAndFreesWhenItEnds) {
    std::vector<const TkwDXFEntity*> dropped;
    {
        TkwDropBatch batch(conv.get());
        for (int i = 0; i < 200; ++i) {
            TkwDXFEntity* line = AddLine(conv->ModelSpaceBlock());
            conv->AddToGeneratedList(line);
            dropped.push_back(line);
            ASSERT_TRUE(conv->RemoveEntity(line, true));
            // Detached at once, freed when the batch closes.
            EXPECT_FALSE(conv->Holds(line));
            EXPECT_FALSE(conv->MapEntities()->InGeneratedList(line));
        }
    }
    ExpectGone(dropped);
    EXPECT_EQ(conv->ModelSpaceBlock()->Count(), 2);
}

// The store's places come in chunks of growing size: objects on either side of every chunk's
// edge resolve to themselves, dropped ones to nothing, and places freed are taken again.
TEST_F(DropObjectTest, PlacesAcrossTheStoresChunksResolve) {
    std::vector<TkwDXFEntity*> lines;
    for (int i = 0; i < 40000; ++i) lines.push_back(conv->Adopt(MakeEntity<TkwDXFLine>()));
    std::vector<TkwStoreRef> refs;
    for (TkwDXFEntity* line : lines) refs.push_back(conv->RefOf(line));
    std::set<uint32_t> places;
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(conv->Resolve(refs[i]), lines[i]) << i;
        places.insert(refs[i].Slot);
    }
    EXPECT_EQ(places.size(), lines.size());
    {
        TkwDropBatch batch(conv.get());
        for (size_t i = 0; i < lines.size(); i += 3) conv->DropObject(lines[i]);
    }
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(conv->Resolve(refs[i]), i % 3 == 0 ? nullptr : lines[i]) << i;
    std::vector<TkwDXFEntity*> again;
    for (size_t i = 0; i < lines.size(); i += 3)
        again.push_back(conv->Adopt(MakeEntity<TkwDXFLine>()));
    for (TkwDXFEntity* line : again) {
        const TkwStoreRef ref = conv->RefOf(line);
        EXPECT_TRUE(places.contains(ref.Slot));
        ASSERT_EQ(conv->Resolve(ref), line);
    }
}

// Whatever the edits left where, the teardown frees every object the store was handed once:
// listed, moved to another block, taken out and listed nowhere, in an added layout's block,
// beside an external reference, made but never listed, and placed for another owner before the
// store was handed it.
TEST_F(DropObjectTest, TeardownFreesEveryObjectTheStoreWasHandedOnce) {
    struct Case {
        const char* name;
        std::function<void(TkwDXFConverter&, TkwDXFEntity*)> leave;
    };
    const auto block = [](TkwDXFConverter& c, const char* name) {
        return c.NewNamedEntity(c.GetSection(csBlocks), "TkwDXFBlock", name);
    };
    const Case cases[] = {
        {"listed", [](TkwDXFConverter& c, TkwDXFEntity* e) { c.ModelSpaceBlock()->AddEntity(e); }},
        {"moved to another block",
         [&](TkwDXFConverter& c, TkwDXFEntity* e) {
             TkwDXFEntity* from = block(c, "FROM");
             from->AddEntity(e);
             from->DeleteEntity(from->IndexOfEntity(e));
             block(c, "TO")->AddEntity(e);
         }},
        {"taken out",
         [](TkwDXFConverter& c, TkwDXFEntity* e) {
             TkwDXFEntity* space = c.ModelSpaceBlock();
             space->AddEntity(e);
             space->DeleteEntity(space->IndexOfEntity(e));
         }},
        {"in an added layout",
         [](TkwDXFConverter& c, TkwDXFEntity* e) {
             TkwDXFEntity* layout = c.NewNamedEntity(
                 c.GetSection(csLayouts), ConvSections[csLayouts].EntryClassName, "Extra");
             dynamic_cast<IkwLayoutLink*>(layout)->PaperSpaceBlock()->AddEntity(e);
         }},
        {"beside an external reference",
         [&](TkwDXFConverter& c, TkwDXFEntity* e) {
             TkwDXFEntity* host = block(c, "HOST");
             host->AddEntity(c.MakeObject<TkwDXFXref>());
             host->AddEntity(e);
             EXPECT_EQ(c.XRefs().size(), 1u);
         }},
        {"never listed", [](TkwDXFConverter&, TkwDXFEntity*) {}},
    };
    for (const Case& c : cases) {
        for (bool placedFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (placedFirst ? ", placed first" : ""));
            SetUp();
            CountedLine::Frees = 0;
            auto made = MakeEntity<CountedLine>();
            TkwDXFEntity* line = made.get();
            if (placedFirst) {
                conv->AdoptAttached(line);
                ASSERT_TRUE(conv->Holds(line));
            }
            ASSERT_EQ(conv->Keep(std::move(made)), line);
            // Others the store owns, on either side of it.
            for (int i = 0; i < 3; ++i) AddLine(conv->ModelSpaceBlock());
            c.leave(*conv, line);
            EXPECT_EQ(CountedLine::Frees, 0);
            conv.reset();
            EXPECT_EQ(CountedLine::Frees, 1);
        }
    }
}

}  // namespace
}  // namespace ravlin
