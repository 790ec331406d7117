#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "CAD/model/ConverterFonts.h"
#include "CAD/model/EntityClassRegistry.h"
#include "DatabaseFixtures.h"

namespace ravlin {
namespace {

std::vector<std::string> ChildNames(const TkwDXFEntity* group) {
    std::vector<std::string> names;
    // A null group gives an empty list, so a missing section shows up as a failed comparison and
    // not as a crash.
    for (int32_t i = 0; group && i < group->Count(); ++i)
        names.push_back(group->GetEntity(i)->Name());
    return names;
}

class Database : public ::testing::Test {
protected:
    // As a fixture member it is built before the test body and destroyed after the body's locals,
    // so converters made in a test are gone before the class registry is emptied.
    testing::StubEntries stubs;
};

TEST_F(Database, NewDatabaseHasTheSectionTree) {
    auto conv = MakeConverter();
    EXPECT_EQ(conv->Main()->Name(), "SECTIONS");
    EXPECT_EQ(ChildNames(conv->Main()), (std::vector<std::string>{"TABLES", "OBJECTS", "BLOCKS"}));
    EXPECT_EQ(ChildNames(conv->GetSection(csObjects)),
              (std::vector<std::string>{"MLINESTYLES", "LAYOUTS", "IMAGEDEFS"}));
    EXPECT_EQ(ChildNames(conv->GetSection(csLayouts)),
              (std::vector<std::string>{"Model", "Layout1"}));
    EXPECT_EQ(conv->Count(), 1);
    EXPECT_EQ(conv->Pos(), 0);
    // MakeConverter hands out the database with one reference already counted, which belongs to
    // the returned holder.
    EXPECT_EQ(conv->RefCount(), 1);
    // A number with no section behind it is answered with null, so callers may probe without a
    // range check of their own.
    EXPECT_EQ(conv->GetSection(static_cast<TConvSection>(15)), nullptr);
    // The model space is the model layout's block, never a container of its own.
    EXPECT_EQ(conv->GetSection(csEntities), conv->ModelSpaceBlock());
    ASSERT_NE(conv->ModelSpaceBlock(), nullptr);
    EXPECT_EQ(conv->ModelSpaceBlock()->Name(), "*MODEL_SPACE");
}

// A reader's entity: an object entity counted by the test.
class Thing : public TkwDXFObjectEntityColor {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Constructions minus destructions across the whole process. Tests that read it set it to 0
    // first, since the count is shared between tests.
    static inline int Alive = 0;
    Thing() { ++Alive; }
    ~Thing() override { --Alive; }
};
KW_DEFINE_OBJECT_CLASS(Thing, TkwDXFObjectEntityColor, {})

// An object that needs no handle.
class Plain : public TkwDXFGroup {
    KW_DECLARE_OBJECT_CLASS()
public:
    bool NeedsHandle() const override { return false; }
};
KW_DEFINE_OBJECT_CLASS(Plain, TkwDXFGroup, {})

TkwDXFEntity* AddEntry(TkwDXFConverter& conv, TkwDXFEntity* table, std::string_view name,
                       uint64_t handle) {
    // The raw pointer is kept because the move gives the entry to the table. Listing comes before
    // Loads, so the entry already has its place when it is registered. A handle of 0 leaves the
    // numbering to the database.
    auto entry = MakeEntity<testing::StubEntry>();
    entry->SetName(name);
    entry->SetHandle(handle);
    TkwDXFEntity* raw = entry.get();
    AddOwnedEntity(table, std::move(entry));
    conv.Loads(raw);
    return raw;
}

TkwDXFEntity* AddThing(TkwDXFConverter& conv, TkwDXFEntity* group, uint64_t handle) {
    // Follows the same order as AddEntry, but with an entity whose lifetime is counted, so tests
    // can see whether a list freed it.
    auto thing = MakeEntity<Thing>();
    thing->SetHandle(handle);
    TkwDXFEntity* raw = thing.get();
    AddOwnedEntity(group, std::move(thing));
    conv.Loads(raw);
    return raw;
}

// A database made from a file name holds nothing until a reader builds it; asked for parts it
// lacks it answers none, and the first section a reader asks for brings the tree with it.
TEST_F(Database, DatabaseFromAFileNameIsBuiltByItsReader) {
    // An empty name and a path in a folder that does not exist work as well as a plain one: the
    // name is only stored here, and nothing has to be opened.
    for (const char* name : {"plan.dxf", "", "/no/such/folder/plan.dwg"}) {
        SCOPED_TRACE(name);
        TkwConverterRef<> conv = TkwDXFConverter::CreateFromFile(name);
        ASSERT_NE(conv, nullptr);
        EXPECT_EQ(conv->FileName(), name);
        EXPECT_EQ(conv->RefCount(), 1);
        EXPECT_EQ(conv->Main(), nullptr);
        EXPECT_EQ(conv->ObjectsCount(), 0);
        EXPECT_EQ(conv->LayoutsCount(), 0);
        for (int i = csTables; i <= csObjects; ++i)
            EXPECT_EQ(conv->GetSection(TConvSection(i)), nullptr) << i;
        EXPECT_EQ(conv->ModelSpaceBlock(), nullptr);
        EXPECT_EQ(conv->GetEntity(0), nullptr);
        EXPECT_EQ(conv->GetBlock(0), nullptr);
        EXPECT_EQ(conv->BlockByName("A"), nullptr);
        EXPECT_EQ(conv->LTypeByName("CONTINUOUS"), nullptr);
        auto loose = MakeEntity<Thing>();
        // An entity the database never listed is refused with false. The test still owns it and
        // frees it at the end of the round.
        EXPECT_FALSE(conv->RemoveEntity(loose.get(), false));
        EXPECT_FALSE(conv->DeleteBlock(loose.get(), false));
        // Clearing a database without a tree must not build one as a side effect, which the null
        // Main below confirms.
        conv->Clear();
        conv->ClearBlocks();
        EXPECT_EQ(conv->Main(), nullptr);
    }

    TkwConverterRef<> conv = TkwDXFConverter::CreateFromFile("plan.dxf");
    // Loading is switched on before the sections are begun, as a reader would do it, so the layer
    // looked up below is made in the middle of a load.
    conv->SetLoading(true);
    conv->InitializeSectionsBegin();
    ASSERT_NE(conv->Main(), nullptr);
    EXPECT_EQ(ChildNames(conv->Main()), (std::vector<std::string>{"TABLES", "OBJECTS", "BLOCKS"}));
    TkwDXFEntity* walls = conv->LayerByName("WALLS");
    conv->SetLoading(false);
    ASSERT_NE(walls, nullptr);
    // The tables sit in the tree, so what walks the tree finds what the reader made.
    EXPECT_GE(conv->GetSection(csTables)->IndexOfEntity(conv->GetSection(csLayers)), 0);
    EXPECT_EQ(conv->GetSection(csLayers)->FindEntByName("WALLS"), walls);
    for (const char* type : {"BYLAYER", "BYBLOCK", "CONTINUOUS"})
        EXPECT_NE(conv->LTypeByName(type), nullptr) << type;
    EXPECT_NE(conv->GetSection(csAppID)->FindEntByName(TkwDXFConverter::AppID), nullptr);
    EXPECT_EQ(conv->LayoutsCount(), 0) << "the reader makes the layouts it has";
    EXPECT_EQ(conv->FileName(), "plan.dxf");

    // A section asked for before any other also comes inside the tree.
    TkwConverterRef<> other = TkwDXFConverter::CreateFromFile("other.dxf");
    // The styles asked for further down end inside TABLES, not directly under Main:
    // FindOrAddSection places each section at its own level of the tree.
    TkwDXFGroup* blocks = other->FindOrAddSection(csBlocks);
    ASSERT_NE(blocks, nullptr);
    EXPECT_GE(other->Main()->IndexOfEntity(blocks), 0);
    EXPECT_GE(other->GetSection(csTables)->IndexOfEntity(other->FindOrAddSection(csStyles)), 0);
}

TEST_F(Database, SyntheticLoadIsFinishedByTheEndOfLoading) {
    auto conv = MakeConverter(TkwConverterParams{true, "synthetic.dxf"});
    // Clear removes the default content and FillMainSection lists the main sections again, so the
    // load starts from the bare tree and not from the entries a new database has.
    conv->Clear();
    conv->SetLoading(true);
    conv->FillMainSection();
    // The table's name alone puts it into the layers slot, as the next check shows. Without that
    // link the layer lookups after the load would not see its entries.
    TkwDXFTable* layers = conv->NewNamedTable("LAYER");
    ASSERT_EQ(conv->GetSection(csLayers), layers);
    layers->SetHandle(0x02);
    AddEntry(*conv, layers, "0", 0x10);
    AddEntry(*conv, layers, "WALLS", 0x11);
    TkwDXFEntity* model = conv->ModelSpaceBlock();
    ASSERT_NE(model, nullptr);
    // Adds three entities with the handles 0x20, 0x30 and 0x40. The last is the highest handle of
    // the supposed file, and the checks after the load build on it.
    for (uint64_t h = 0x20; h <= 0x40; h += 0x10) AddThing(*conv, model, h);
    TkwDXFEntity* late = AddThing(*conv, model, 0);  // made by the library while reading
    // No number is given yet, because a higher handle may still be read from the file. The
    // numbering waits until loading ends.
    EXPECT_EQ(late->Handle(), 0u);
    conv->SetLoading(false);

    for (const char* name : {"BYLAYER", "BYBLOCK", "CONTINUOUS"})
        EXPECT_NE(conv->LTypeByName(name), nullptr) << name;
    EXPECT_NE(conv->GetSection(csStyles)->FindEntByName("STANDARD"), nullptr);
    EXPECT_NE(conv->GetSection(csDimStyles)->FindEntByName("STANDARD"), nullptr);
    EXPECT_NE(conv->GetSection(csAppID)->FindEntByName(TkwDXFConverter::AppID), nullptr);
    for (int i = csTables; i <= csVPorts; ++i) {
        if (i != csEntities) {
            EXPECT_NE(conv->GetSection(TConvSection(i)), nullptr) << i;
        }
    }
    // Every layer has a line type; the dimension style got its text style.
    EXPECT_EQ(conv->GetLayer(0)->LineType(), conv->LTypeByName("CONTINUOUS"));
    EXPECT_NE(conv->GetSection(csDimStyles)->FindEntByName("STANDARD")->GetTextStyle(), nullptr);
    // The file's handles stay; what the library made is numbered after them, once each.
    EXPECT_EQ(conv->GetLayer(1)->Handle(), 0x11u);
    EXPECT_GT(late->Handle(), 0x40u);
    std::set<uint64_t> seen;
    // Visits the tree depth first and checks that each object needing a handle, sections aside,
    // has one that was not seen before: insert(...).second is false for a repeat. It is a
    // std::function so that the lambda can call itself.
    std::function<void(TkwDXFEntity*)> walk = [&](TkwDXFEntity* e) {
        if (!e) return;
        if (e->NeedsHandle() && !dynamic_cast<TkwDXFSection*>(e)) {
            EXPECT_NE(e->Handle(), 0u) << e->ClassType().ClassName << " " << e->Name();
            EXPECT_TRUE(seen.insert(e->Handle()).second) << e->Name();
        }
        for (int32_t i = 0; i < e->Count(); ++i) walk(e->GetEntity(i));
    };
    walk(conv->Main());
    // The file's highest handle is 0x40, and at least two objects were numbered after it, so the
    // maximum has reached 0x42 or more.
    EXPECT_GE(conv->MaxHandle(), 0x42u);
    // The empty first paper layout is gone.
    EXPECT_EQ(ChildNames(conv->GetSection(csLayouts)), (std::vector<std::string>{"Model"}));
    EXPECT_EQ(conv->Status(), stDefault);
}

TEST_F(Database, StartingALoadResetsHandlesOnce) {
    auto conv = MakeConverter(TkwConverterParams{true, {}});
    TkwDXFTable* layers = conv->NewNamedTable("LAYER");
    TkwDXFEntity* zero = AddEntry(*conv, layers, "0", 0x55);
    // Going from idle to loading sets the handles already given back to 0, so old numbers cannot
    // clash with those of the file.
    conv->SetLoading(true);
    EXPECT_EQ(zero->Handle(), 0u);
    // The 7 serves as a marker: if the second SetLoading(true) reset the handles again, it would
    // read 0 afterwards.
    zero->SetHandle(0x7);
    conv->SetLoading(true);  // already loading: nothing is reset
    EXPECT_EQ(zero->Handle(), 0x7u);
    conv->SetLoading(false);
}

TEST_F(Database, ProvideHandleCases) {
    // A given 0 asks for the next free number, max + 1; the first row checks that this carries
    // past 32 bits. A given handle is kept and lifts the maximum only when it is larger. The last
    // row needs an unsigned comparison, since 0x8000000000000000 read as signed would be negative
    // and seem smaller.
    struct Case {
        uint64_t max, given, expectMax, expectHandle;
        bool provided;
    } cases[] = {
        {0xFFFFFFFF, 0, 0x100000000, 0x100000000, true},
        {0x80, 0x7F, 0x80, 0x7F, false},
        {0x80, 0x90, 0x90, 0x90, false},
        {0x7FFFFFFFFFFFFFFF, 0x8000000000000000, 0x8000000000000000, 0x8000000000000000, false},
    };
    auto conv = MakeConverter();
    for (const Case& c : cases) {
        // The maximum is set outright and may also go down, here from 0x100000000 to 0x80, so the
        // rows do not influence each other.
        conv->SetMaxHandle(c.max);
        uint64_t h = c.given;
        EXPECT_EQ(conv->ProvideHandle(h), c.provided) << std::hex << c.max << " " << c.given;
        EXPECT_EQ(h, c.expectHandle);
        EXPECT_EQ(conv->MaxHandle(), c.expectMax);
    }
}

TEST_F(Database, RegisteringHandles) {
    auto conv = MakeConverter(TkwConverterParams{true, {}});
    // Outside loading every object registered without a handle gets one, needed or not.
    auto plain = MakeEntity<Plain>();
    // With the maximum at 0x20 the next number is known to be 0x21. Plain says it needs no handle
    // and receives one all the same.
    conv->SetMaxHandle(0x20);
    conv->RegisterHandle(plain.get());
    EXPECT_EQ(plain->Handle(), 0x21u);

    // In the generated-list mode a bulk group whose first child has a handle queues none.
    conv->SetLoading(true);
    auto group = MakeEntity<TkwDXFGroup>();
    auto first = MakeEntity<Thing>();
    first->SetHandle(0x90);
    AddOwnedEntity(group.get(), std::move(first));
    auto madeSecond = MakeEntity<Thing>();
    Thing* second = madeSecond.get();
    AddOwnedEntity(group.get(), std::move(madeSecond));
    // LoadsGroup judges the group by its first child. That one brings 0x90, so the maximum rises
    // to 0x90, while the second child keeps no handle and is not queued for one either.
    conv->LoadsGroup(group.get());
    EXPECT_EQ(conv->MaxHandle(), 0x90u);
    // False means that the second child was not in the list, which is how the test sees that it
    // was never queued.
    EXPECT_FALSE(conv->RemoveFromGeneratedList(second));
    group->Clear(true);
    conv->SetLoading(false);
}

TEST_F(Database, HandlesSortUnsigned) {
    auto group = MakeEntity<TkwDXFGroup>();
    // The handles are added in falling order, so the sort has real work to do. A signed comparison
    // would put 0x8000000000000000 first, as the smallest number.
    for (uint64_t h : {0x8000000000000000ull, 0x7FFFFFFFFFFFFFFFull, 1ull}) {
        auto t = MakeEntity<Thing>();
        t->SetHandle(h);
        AddOwnedEntity(group.get(), std::move(t));
    }
    group->SortChildrenByHandle();
    EXPECT_EQ(group->GetEntity(0)->Handle(), 1u);
    EXPECT_EQ(group->GetEntity(1)->Handle(), 0x7FFFFFFFFFFFFFFFull);
    EXPECT_EQ(group->GetEntity(2)->Handle(), 0x8000000000000000ull);
    group->Clear(true);
}

// Counts how often a database is torn down.
class CountedConverter : public TkwDXFConverter {
public:
    // Static, because the count has to be read after the object that raised it is gone.
    static inline int Destroyed = 0;
    void BeforeDestroy() override { ++Destroyed; }
};

TEST_F(Database, ReleaseFreesOnceAlsoDuringALoad) {
    CountedConverter::Destroyed = 0;
    // release() takes the pointer out of its holder together with its one reference, so from here
    // on the test has to balance the count by hand.
    auto* conv = MakeConverter<CountedConverter>().release();
    // The count goes from 1 to 2, then the first Release brings it back to 1 and the second to 0,
    // which frees the database.
    conv->Reference();
    conv->Release();
    EXPECT_EQ(CountedConverter::Destroyed, 0);
    conv->Release();
    EXPECT_EQ(CountedConverter::Destroyed, 1);

    // The last reference goes while loading: the load stops, the object lives until it unwinds.
    CountedConverter::Destroyed = 0;
    conv = MakeConverter<CountedConverter>().release();
    conv->SetLoading(true);
    // The count drops to 0 in the middle of a load. The object must stay valid, because the
    // loading code further up the call chain is still using it; the reads of its state below rely
    // on that too.
    conv->Release();
    EXPECT_EQ(CountedConverter::Destroyed, 0);
    EXPECT_EQ(conv->Status(), stLoading);
    conv->SetLoading(false);  // frees it
    EXPECT_EQ(CountedConverter::Destroyed, 1);
}

TEST_F(Database, ReferenceTakenAgainDuringALoadKeepsTheDatabase) {
    CountedConverter::Destroyed = 0;
    auto* conv = MakeConverter<CountedConverter>().release();
    conv->SetLoading(true);
    conv->Release();
    // Taking a reference before the load ends cancels the pending destruction. SetLoading(false)
    // then leaves the object alone, and the last Release frees it in the ordinary way.
    conv->Reference();
    conv->SetLoading(false);
    EXPECT_EQ(CountedConverter::Destroyed, 0);
    conv->Release();
    EXPECT_EQ(CountedConverter::Destroyed, 1);
}

TEST_F(Database, ClearKeepsTheDetachedSectionsAndTwoLayouts) {
    auto conv = MakeConverter();
    auto extra = NewEntityOfClass("TkwDXFLayout");
    extra->SetName("A");
    // The index is 2 because a new database already lists Model and Layout1. Adopt turns the owned
    // entry into a raw pointer that the database looks after.
    ASSERT_EQ(conv->AddLayout(conv->Adopt(std::move(extra))), 2);
    conv->NewNamedTable("LAYER");
    TkwDXFGroup* tables = conv->GetSection(csTables);
    conv->Clear();
    // TABLES is the same object as before but is emptied and no longer listed under Main. Pointers
    // to it stay good, while a walk of the tree does not find it until FillMainSection runs.
    EXPECT_EQ(conv->GetSection(csTables), tables);
    EXPECT_EQ(tables->Count(), 0);
    EXPECT_EQ(conv->Main()->Count(), 0);
    EXPECT_EQ(conv->GetSection(csLayers), nullptr);
    // The added layout A is dropped and the first two stay, so a cleared database still has its
    // model space and one paper layout.
    EXPECT_EQ(ChildNames(conv->GetSection(csLayouts)),
              (std::vector<std::string>{"Model", "Layout1"}));
    conv->FillMainSection();
    // The rebuilt order differs from that of a new database, which lists OBJECTS before BLOCKS.
    // OBJECTS comes back with LAYOUTS alone; the style and image groups are not made again.
    EXPECT_EQ(ChildNames(conv->Main()), (std::vector<std::string>{"TABLES", "BLOCKS", "OBJECTS"}));
    EXPECT_EQ(ChildNames(conv->GetSection(csObjects)), (std::vector<std::string>{"LAYOUTS"}));
}

TEST_F(Database, ClearingACountedTableFreesWhatNobodyHolds) {
    auto conv = MakeConverter();
    TkwDXFTable* layers = conv->NewNamedTable("LAYER");
    EXPECT_TRUE(layers->GetInternalFlags() & TkwDXFGroup::FlagCountedEntries);
    TkwDXFEntity* used = AddEntry(*conv, layers, "USED", 0);
    // The counter is reset here so that it covers the two Things made below: the one given to the
    // table and the holder.
    Thing::Alive = 0;
    AddOwnedEntity(layers, MakeEntity<Thing>());  // no ownership record
    auto holder = MakeEntity<Thing>();
    // Setting the layer makes the holder count as a user of it. That is what keeps the layer alive
    // when the table is cleared two lines on.
    holder->SetLayer(used);
    layers->Clear(true);
    EXPECT_EQ(Thing::Alive, 1);  // only the holder itself
    EXPECT_EQ(holder->Layer(), used);
    // The layer has left its table but not its holder: it no longer has an owner, while the
    // holder's Layer() still gives the same object.
    EXPECT_EQ(used->Owner(), nullptr);
    holder.reset();  // the last holder frees the layer
    EXPECT_EQ(Thing::Alive, 0);
}

TEST_F(Database, NameLookups) {
    auto conv = MakeConverter();
    auto group = MakeEntity<TkwDXFTable>();
    for (const char* name : {"a", "B", "A"}) AddEntry(*conv, group.get(), name, 0);
    // IndexOfName compares exactly: among "a", "B" and "A" it picks position 2, where a search
    // ignoring case would stop at 0. FindEntByName, used elsewhere in these tests, does ignore
    // case.
    EXPECT_EQ(group->IndexOfName("A"), 2);
    EXPECT_EQ(group->IndexOfName("c"), -1);

    EXPECT_EQ(conv->StyleByName("")->Name(), "STANDARD");
    // Styles are made on request with their name in upper case, and an empty name means STANDARD.
    // Layers are made on request too, but "Doors" below keeps its spelling although lookups ignore
    // case.
    EXPECT_EQ(conv->StyleByName("Romans")->Name(), "ROMANS");
    EXPECT_EQ(conv->StyleByName("romans"), conv->StyleByName("ROMANS"));

    TkwDXFEntity* walls = conv->LayerByName("WALLS");
    EXPECT_EQ(conv->LayerByName("Walls"), walls);
    TkwDXFEntity* doors = conv->LayerByName("Doors");
    EXPECT_EQ(doors->Name(), "Doors");
    EXPECT_NE(doors->Handle(), 0u);

    // Line types are not made on request, unlike layers and styles. The count is compared because
    // a lookup could return null and still leave an entry behind.
    const int32_t lineTypes = conv->GetCount(csLTypes);
    EXPECT_EQ(conv->LTypeByName("DASHED"), nullptr);
    EXPECT_EQ(conv->GetCount(csLTypes), lineTypes);

    int created = 0;
    conv->OnCreate = [&](TkwObject*) { ++created; };
    // An existing entry with the same name, ignoring case, is returned and nothing is made, so
    // OnCreate stays silent. A class name that is not registered gives null.
    EXPECT_EQ(conv->NewNamedEntity(conv->GetSection(csLayers), "TkwDXFLayer", "walls"), walls);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(conv->NewNamedEntity(conv->GetSection(csLayers), "NoSuchClass", "x"), nullptr);

    EXPECT_EQ(conv->GetLayout(-1), nullptr);
    EXPECT_EQ(conv->GetLayout(conv->LayoutsCount()), nullptr);
    EXPECT_EQ(conv->LayoutByName("layout1"), conv->GetLayout(1));

    std::string name = "ByLayer";
    // The result tells whether the name is one of the special line types. Such a name is rewritten
    // in upper case, while another one is left untouched.
    EXPECT_TRUE(NormalizeLineTypeName(name));
    EXPECT_EQ(name, "BYLAYER");
    name = "Dashed";
    EXPECT_FALSE(NormalizeLineTypeName(name));
    EXPECT_EQ(name, "Dashed");
    group->Clear(true);
}

TEST_F(Database, StandardLineTypeKeepsAnExistingPattern) {
    auto conv = MakeConverter();
    const double dashes[] = {0.5, -0.25, 0.1};
    auto* made =
        dynamic_cast<testing::StubLineType*>(conv->AddStandardLineType("DASHED", true, 1, dashes));
    ASSERT_NE(made, nullptr);
    // The third argument is the last index to use, not a count: 1 takes elements 0 and 1 of the
    // three dashes. For the same reason -1 gives an empty pattern in the last case.
    EXPECT_EQ(made->Parts, (std::vector<double>{0.5, -0.25}));
    EXPECT_TRUE(made->Uniform);
    const double other[] = {1.0};
    // The name is already taken when case is ignored, so the existing entry comes back and the new
    // pattern is dropped: it still has 2 parts, not 1.
    EXPECT_EQ(conv->AddStandardLineType("dashed", false, 0, other), made);
    EXPECT_EQ(made->Parts.size(), 2u);
    auto* empty =
        dynamic_cast<testing::StubLineType*>(conv->AddStandardLineType("SOLID", false, -1, dashes));
    EXPECT_TRUE(empty->Parts.empty());
}

TEST_F(Database, CleaningLayoutsDropsEmptyOnesWithTheirBlocks) {
    auto conv = MakeConverter();
    for (const char* name : {"A", "B", "C"}) {
        auto layout = NewEntityOfClass("TkwDXFLayout");
        layout->SetName(name);
        conv->AddLayout(layout.release());
    }
    std::vector<std::string> blocks;
    // Layouts 2 to 4 are A, B and C. Asking for each block creates it, and the names are noted now
    // because the blocks of A and C are freed later.
    for (int32_t i = 2; i < 5; ++i) {
        auto* link = dynamic_cast<IkwLayoutLink*>(conv->GetLayout(i));
        blocks.push_back(link->PaperSpaceBlock()->Name());
    }
    TkwDXFEntity* b = conv->LayoutByName("B");
    // B's block gets the only entity, which makes B the one added layout that does not count as
    // empty.
    AddOwnedEntity(dynamic_cast<IkwLayoutLink*>(b)->PaperSpaceBlock(), MakeEntity<Thing>());
    conv->CleaningLayouts(false);
    // Layout1 has no content either and still stays after this call. At the end of a load, by
    // contrast, an empty first paper layout is removed too.
    EXPECT_EQ(ChildNames(conv->GetSection(csLayouts)),
              (std::vector<std::string>{"Model", "Layout1", "B"}));
    EXPECT_EQ(conv->BlockByName(blocks[0]), nullptr);
    EXPECT_NE(conv->BlockByName(blocks[1]), nullptr);
    EXPECT_EQ(conv->BlockByName(blocks[2]), nullptr);
}

TEST_F(Database, WellKnownGroupsFollowTheTree) {
    auto conv = MakeConverter();
    TkwDXFGroup* objects = conv->GetSection(csObjects);
    TkwDXFGroup* old = conv->GetSection(csLayouts);
    // The name ACAD_LAYOUT under OBJECTS is enough to make this dictionary the layouts section, in
    // place of the group that held the slot.
    auto dict = MakeEntity<TkwDXFDictionary>();
    dict->SetName("ACAD_LAYOUT");
    TkwDXFDictionary* raw = dict.get();
    AddOwnedEntity(objects, std::move(dict));
    EXPECT_EQ(conv->GetSection(csLayouts), raw);
    objects->RemoveEntity(raw);
    // Once the dictionary is taken out the slot is empty. It does not return to the earlier group,
    // although the test never removed that one from OBJECTS.
    EXPECT_EQ(conv->GetSection(csLayouts), nullptr);
    // RemoveEntity only unlists the dictionary, so the test takes ownership again to have it freed
    // at the end.
    TkwOwned<> drop(raw);
    EXPECT_NE(old, nullptr);

    // A renamed table stays findable under its new name.
    TkwDXFTable* table = conv->NewNamedTable("ONE");
    table->SetName("TWO");
    EXPECT_EQ(conv->GetSection(csTables)->FindEntByName("two"), table);
    EXPECT_EQ(conv->GetSection(csTables)->FindEntByName("ONE"), nullptr);

    // Only the right classes go into the section slots.
    auto group = MakeEntity<TkwDXFGroup>();
    // A plain group is not a table, and a table is not a fit for the TABLES slot, so both calls
    // throw and do not store a pointer of the wrong class.
    EXPECT_THROW(conv->SetSection(csLayers, group.get()), EInvalidCast);
    EXPECT_THROW(conv->SetSection(csTables, table), EInvalidCast);
    TkwDXFGroup* styles = conv->GetSection(csMLineStyles);
    // These two slots ignore the assignment without an exception: the styles section stays the
    // same. Null, tried next on the layers slot, is accepted and empties it.
    conv->SetSection(csMLineStyles, table);
    conv->SetSection(csEntities, table);
    EXPECT_EQ(conv->GetSection(csMLineStyles), styles);
    conv->SetSection(csLayers, nullptr);
    EXPECT_EQ(conv->GetSection(csLayers), nullptr);
}

TEST_F(Database, ADictionaryLeavingObjectsIsNoLongerALayersDictionary) {
    auto conv = MakeConverter();
    TkwDXFGroup* objects = conv->GetSection(csObjects);
    TkwDXFEntity* layers = conv->FindOrAddSection(csLayers);
    TkwDXFEntity* leaving = conv->NewNamedEntity(objects, "TkwDXFDictionary", "EXT1");
    TkwDXFEntity* staying = conv->NewNamedEntity(objects, "TkwDXFDictionary", "EXT2");
    TkwDXFEntity* first = AddEntry(*conv, layers, "L1", 0x41);
    TkwDXFEntity* second = AddEntry(*conv, layers, "L2", 0x42);
    first->SetDictionary(leaving);
    second->SetDictionary(staying);
    ASSERT_EQ(first->Dictionary(), leaving);
    // Taking the dictionary out of OBJECTS also clears the reference that the first layer has to
    // it. The second layer refers to another dictionary and must not be touched.
    objects->RemoveEntity(leaving);
    EXPECT_EQ(first->Dictionary(), nullptr);
    EXPECT_EQ(second->Dictionary(), staying);
}

TEST_F(Database, PerHandleRecords) {
    auto conv = MakeConverter();
    TkwDXFEntity* model = conv->ModelSpaceBlock();
    // With 0 given outside a load the entity gets a handle at once. The calls below need it, since
    // dictionary and records are stored under the handle.
    TkwDXFEntity* thing = AddThing(*conv, model, 0);
    auto* dict = dynamic_cast<TkwDXFDictionary*>(
        conv->NewNamedEntity(conv->GetSection(csObjects), "TkwDXFDictionary", "EXT"));
    EXPECT_LT(conv->SetEntityDictionary(thing, nullptr), 0);
    EXPECT_GE(conv->SetEntityDictionary(thing, dict), 0);
    EXPECT_EQ(thing->Dictionary(), dict);
    // Leaving its list takes the dictionary away.
    model->RemoveEntity(thing);
    EXPECT_EQ(conv->GetDictionary(thing->Handle()), nullptr);

    // Adds one to the test's counter when it is destroyed, so the test can tell the moment the
    // database frees a record.
    struct Marker : TkwObject {
        int* frees;
        explicit Marker(int* f) : frees(f) {}
        ~Marker() override { ++*frees; }
        bool IsSameValue(const TkwObject*) const override { return false; }
    };
    int frees = 0;
    const uint64_t h = thing->Handle();
    // The result is 1 when an item was stored, also when it replaced another, 0 when null took one
    // out, and -1 when the entity has no handle.
    EXPECT_EQ(conv->SetEntityEEDItem(thing, std::make_unique<Marker>(&frees), 1), 1);
    EXPECT_EQ(conv->SetEntityEEDItem(thing, std::make_unique<Marker>(&frees), 2), 1);
    EXPECT_EQ(conv->SetEntityEEDItem(thing, std::make_unique<Marker>(&frees), 1),
              1);  // replaces the first
    // The count grows at four points: 1 for the replaced item of key 1, 2 for key 2 taken out with
    // null, 3 for the item refused for lack of a handle, and 4 for the remaining item, freed with
    // its entity.
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(conv->EEDItemsCount(h), 2);
    EXPECT_EQ(conv->SetEntityEEDItem(thing, nullptr, 2), 0);
    EXPECT_EQ(frees, 2);
    // Without a handle there is no record to keep it in: it goes at once.
    auto unnumbered = MakeEntity<TkwDXFEntity>();
    EXPECT_EQ(conv->SetEntityEEDItem(unnumbered.get(), std::make_unique<Marker>(&frees), 1), -1);
    EXPECT_EQ(frees, 3);
    // The entity goes back into its list first, because RemoveEntity has to find it in the
    // database before it can free it.
    model->AddEntity(thing);
    EXPECT_TRUE(conv->RemoveEntity(thing, true));  // freeing the entity drops its records
    EXPECT_EQ(frees, 4);
    EXPECT_EQ(conv->EEDItemsCount(h), 0);
}

// Records of neighbouring handles, and keys at both ends of their range, never mix: each step
// leaves the keys every handle is expected to hold.
TEST_F(Database, PerHandleRecordsOfNeighbours) {
    // The highest possible handle and key. A search for one handle's records that used handle + 1
    // as its upper end would wrap to 0 here and find the wrong range.
    constexpr uint64_t kLast = UINT64_MAX;
    using Keys = std::vector<uint64_t>;
    // One change to the database and the keys that the four handles must hold after it. The steps
    // build on each other, so each row describes the state left by the rows before it.
    struct Step {
        const char* what;
        std::function<void(TkwDXFConverter&)> run;
        Keys at9, at10, at11, atLast;
    };
    const Step steps[] = {
        {"stored",
         [](TkwDXFConverter&) {},
         {0, 5, kLast},
         {0, 5, kLast},
         {0, 5, kLast},
         {0, 5, kLast}},
        {"one key of one handle taken out",
         [](TkwDXFConverter& c) { c.SetEEDItem(10, 5, nullptr); },
         {0, 5, kLast},
         {0, kLast},
         {0, 5, kLast},
         {0, 5, kLast}},
        {"a key nobody holds asked to go",
         [](TkwDXFConverter& c) { c.SetEEDItem(10, 7, nullptr); },
         {0, 5, kLast},
         {0, kLast},
         {0, 5, kLast},
         {0, 5, kLast}},
        {"a key of every handle",
         [](TkwDXFConverter& c) { c.DropEEDItemsOfKey(kLast); },
         {0, 5},
         {0},
         {0, 5},
         {0, 5}},
        {"the last handle's records",
         [](TkwDXFConverter& c) { c.DropEEDItems(kLast); },
         {0, 5},
         {0},
         {0, 5},
         {}},
        {"the middle handle's records",
         [](TkwDXFConverter& c) { c.DropEEDItems(10); },
         {0, 5},
         {},
         {0, 5},
         {}},
        {"a key given back",
         [](TkwDXFConverter& c) {
             // SetEEDItem takes a raw pointer and keeps the object, hence the release(). Handle 10
             // lost its records in the step before, and this shows that a dropped handle can be
             // filled again.
             c.SetEEDItem(10, 3, std::make_unique<TkwListObject>().release());
         },
         {0, 5},
         {3},
         {0, 5},
         {}},
    };
    auto conv = MakeConverter();
    // Stores twelve records: four handles with the keys 0, 5 and the largest value. The handles 9,
    // 10 and 11 are neighbours, so a range reaching one too far would hit a foreign record.
    for (uint64_t handle : {uint64_t(9), uint64_t(10), uint64_t(11), kLast})
        for (uint64_t key : {uint64_t(0), uint64_t(5), kLast})
            ASSERT_EQ(conv->SetEEDItem(handle, key, std::make_unique<TkwListObject>().release()),
                      1);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run(*conv);
        const std::pair<uint64_t, const Keys*> expected[] = {
            {9, &step.at9}, {10, &step.at10}, {11, &step.at11}, {kLast, &step.atLast}};
        for (const auto& [handle, keys] : expected) {
            // The vectors are compared in order, so the keys have to come back in ascending order.
            // Untouched handles are checked as well, which catches a step that removed too much.
            EXPECT_EQ(conv->EEDItemKeys(handle), *keys) << "handle " << handle;
            EXPECT_EQ(conv->EEDItemsCount(handle), int32_t(keys->size())) << "handle " << handle;
            for (uint64_t key : *keys) EXPECT_NE(conv->GetEEDItem(handle, key), nullptr);
        }
    }
}

TEST_F(Database, SourceStreamIsCopiedWithATail) {
    std::vector<uint8_t> bytes(100);
    // Each byte holds its own index, so the first byte of the copy tells where copying began: 10
    // after the seek to position 10, with 90 of the 100 bytes left.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
    platform::TMemoryViewStream stream(bytes);
    stream.Seek(10, platform::soBeginning);
    auto conv = MakeConverter();
    conv->SetSourceStream(stream);
    ASSERT_NE(conv->Source(), nullptr);
    EXPECT_EQ(conv->Source()->Size(), 90);
    EXPECT_EQ(conv->Source()->Memory()[0], 10);
    const uint8_t* limit = conv->Limit();
    EXPECT_EQ(limit - conv->Source()->Memory(), 90);
    // Four extra bytes follow the data, a line end and two zeros. They are not part of Size(), but
    // reading a little past the limit stays within the buffer.
    EXPECT_EQ((std::vector<uint8_t>(limit, limit + 4)), (std::vector<uint8_t>{0x0D, 0x0A, 0, 0}));
    // Given the start of the memory, the converter takes the remaining length as its Count, 90
    // bytes up to the limit, and Pos begins at 1.
    conv->SetLoading(true, conv->Source()->Memory());
    EXPECT_EQ(conv->Count(), 90);
    EXPECT_EQ(conv->Pos(), 1);
    conv->SetLoading(false);
}

TEST_F(Database, GroupsRefuseSequenceEndsAndCopyChildren) {
    RegisterEntityClass("TestSeqend", 0, [] { return TkwOwned<>(MakeEntity<TkwDXFSeqend>()); });
    auto conv = MakeConverter();
    auto group = MakeEntity<TkwDXFGroup>();
    auto seqend = MakeEntity<TkwDXFSeqend>();
    // A refused entity stays with the caller: both calls leave the sequence end in the test's
    // hands and the group empty.
    EXPECT_FALSE(group->InsertEntity(0, seqend.get()));
    EXPECT_EQ(group->AddEntity(seqend.get()), -1);
    // The database frees what the owner refuses.
    EXPECT_EQ(conv->NewNamedEntity(group.get(), "TestSeqend", "end"), nullptr);
    EXPECT_EQ(group->Count(), 0);

    Thing::Alive = 0;
    for (int i = 0; i < 2; ++i) AddOwnedEntity(group.get(), MakeEntity<Thing>());
    auto copy = MakeEntity<TkwDXFGroup>();
    copy->CopyChildrenFrom(group.get(), conv.get());
    ASSERT_EQ(copy->Count(), 2);
    // Two originals and two copies are alive. The copies are objects of their own, so each group
    // can free its children when it goes, and the count ends at 0.
    EXPECT_EQ(Thing::Alive, 4);
    EXPECT_NE(copy->GetEntity(0), group->GetEntity(0));
    EXPECT_NE(copy->GetEntity(1)->Handle(), 0u);  // loaded into the database
    copy.reset();
    group.reset();
    EXPECT_EQ(Thing::Alive, 0);
}

TEST_F(Database, GroupsRefuseToListThemselvesOrTheirOwners) {
    auto conv = MakeConverter();
    TkwDXFGroup* objects = conv->GetSection(csObjects);
    TkwDXFGroup* layouts = conv->GetSection(csLayouts);
    ASSERT_EQ(layouts->Owner(), objects);
    const int32_t before = layouts->Count();
    // Tries the group itself, its owner and the root. Accepting one of them would close a loop in
    // the tree, and a recursive walk through it would not end.
    for (TkwDXFEntity* ancestor :
         std::initializer_list<TkwDXFEntity*>{layouts, objects, conv->Main()}) {
        SCOPED_TRACE(ancestor->Name());
        EXPECT_EQ(layouts->AddEntity(ancestor), -1);
        EXPECT_FALSE(layouts->InsertEntity(0, ancestor));
    }
    EXPECT_EQ(layouts->Count(), before);
    // A refused call must leave no trace: the owner and the converter are checked because listing
    // an entity normally changes such links.
    EXPECT_EQ(layouts->Owner(), objects);
    EXPECT_EQ(layouts->Converter(), conv.get());
}

// A child that knows its owner.
class ListedEntry : public TkwDXFOwneredItem {};

// A group that writes down every notice its list sends it, and still does what a group does.
class NoticedGroup : public TkwDXFGroup {
public:
    // Maps children to letters so that the notices read as short text. A pointer that was not
    // entered gets a zero character.
    std::map<const TkwDXFEntity*, char> Tags;
    std::string Log;
    void ChildListNotify(TkwDXFEntity* entity, TListNotification action) override {
        Log += Tags[entity];
        // The action is used as an index into "+xd": 0 added, 1 extracted, 2 deleted. Adding child
        // a thus writes "a+".
        Log += "+xd"[action];
        // Passing the notice on is necessary: the owner is set and cleared through it, as the part
        // without a handler below shows.
        TkwDXFGroup::ChildListNotify(entity, action);
    }
};

// Children added at the end, in front and in between, taken out and put over one another are
// each told once and keep their order and owner; a group let go of its handler hears nothing.
TEST_F(Database, AGroupHearsOfEveryChildInItsPlace) {
    auto group = MakeEntity<NoticedGroup>();
    // These holders own the children; the group merely lists them.
    std::vector<TkwOwned<ListedEntry>> made;
    for (const char tag : std::string("abcde")) {
        made.push_back(MakeEntity<ListedEntry>());
        group->Tags[made.back().get()] = tag;
    }
    auto child = [&](char tag) { return made[size_t(tag - 'a')].get(); };
    auto order = [&] {
        std::string tags;
        for (int32_t i = 0; i < group->Count(); ++i) tags += group->Tags[group->GetEntity(i)];
        return tags;
    };
    // The steps run on one list and depend on each other. Inserting at 5 with four children is
    // refused without a notice. SetEntity on position 3 reports the old child leaving before the
    // new one comes: "bd", then "e+". DeleteEntity and Extract are told apart in the log, "dd"
    // against "cx".
    struct Step {
        std::function<void()> Do;
        const char* Log;    // the notices the step sends
        const char* Order;  // the children after it
    } steps[] = {
        {[&] { group->AddEntity(child('a')); }, "a+", "a"},
        {[&] { group->InsertEntity(1, child('b')); }, "b+", "ab"},
        {[&] { group->InsertEntity(0, child('c')); }, "c+", "cab"},
        {[&] { group->InsertEntity(1, child('d')); }, "d+", "cdab"},
        {[&] { EXPECT_FALSE(group->InsertEntity(5, child('e'))); }, "", "cdab"},
        {[&] { group->SetEntity(3, child('e')); }, "bde+", "cdae"},
        {[&] { EXPECT_EQ(group->DeleteEntity(1), child('d')); }, "dd", "cae"},
        {[&] { group->EntitiesList()->Extract(child('c')); }, "cx", "ae"},
    };
    for (const Step& step : steps) {
        group->Log.clear();
        step.Do();
        EXPECT_EQ(group->Log, step.Log) << step.Order;
        EXPECT_EQ(order(), step.Order);
    }
    for (const char tag : std::string("ae")) EXPECT_EQ(child(tag)->Owner(), group.get()) << tag;
    for (const char tag : std::string("bcd")) EXPECT_EQ(child(tag)->Owner(), nullptr) << tag;
    // The children are taken out by hand, last one first, because their holders are declared after
    // the group and destroyed before it. A child still listed then would leave the group with a
    // dangling pointer.
    group->DeleteEntity(1);
    group->DeleteEntity(0);

    group->DetachListHandler();
    group->Log.clear();
    group->AddEntity(child('b'));
    group->InsertEntity(0, child('c'));
    EXPECT_EQ(order(), "cb");
    // Without the handler the list still works and keeps its order, but no one sets the owner.
    EXPECT_EQ(child('b')->Owner(), nullptr);
    group->DeleteEntity(0);
    group->DeleteEntity(0);
    EXPECT_EQ(group->Log, "");
}

// A block with a block record, as the block class gives it.
class RecordedBlock : public TkwDXFTable, public IkwBlockLink {
public:
    // Set by the test and not owned here; the record belongs to the block records table.
    TkwDXFEntity* Record = nullptr;
    TkwDXFEntity* BlockRecord() const override { return Record; }
};

TEST_F(Database, ClearingBlocksKeepsTheLayoutBlocks) {
    auto conv = MakeConverter();
    TkwDXFEntity* model = conv->ModelSpaceBlock();
    AddThing(*conv, model, 0);
    TkwDXFGroup* blocks = conv->GetSection(csBlocks);
    auto other = MakeEntity<RecordedBlock>();
    other->SetName("B1");
    // The block record loses its dictionary when the block leaves BLOCKS.
    TkwDXFEntity* record = AddEntry(*conv, conv->FindOrAddSection(csBlockRecords), "B1", 0);
    auto* dict = conv->NewNamedEntity(conv->GetSection(csObjects), "TkwDXFDictionary", "EXT");
    // The dictionary is stored under the record's handle, so the test can ask for it by that
    // number even if the record itself were no longer reachable through a block.
    record->SetDictionary(dict);
    ASSERT_EQ(conv->GetDictionary(record->Handle()), dict);
    other->Record = record;
    AddOwnedEntity(blocks, std::move(other));
    ASSERT_EQ(blocks->Count(), 2);
    conv->ClearBlocks();
    // The model space block stays as the same object but loses its entities, while B1, which
    // belongs to no layout, is removed.
    EXPECT_EQ(ChildNames(blocks), (std::vector<std::string>{"*MODEL_SPACE"}));
    EXPECT_EQ(model->Count(), 0);
    EXPECT_EQ(conv->BlockByName("*model_space"), model);
    EXPECT_EQ(conv->GetDictionary(record->Handle()), nullptr);
}

TEST_F(Database, HeaderStyleNamesAreValidated) {
    struct Case {
        const char* name;
        bool finalizing;
        const char* expect;
    } cases[] = {
        {"MISSING", true, "STANDARD"},
        {"MISSING", false, "MISSING"},
        {"a*b", false, "STANDARD"},
        {"", false, "STANDARD"},
    };
    for (const Case& c : cases) {
        // A new database for each case, so a style made in one round cannot make the name known in
        // the next.
        auto conv = MakeConverter();
        conv->HeadVarStructPtr()->TextStyle = c.name;
        conv->InitializeSectionsEnd(c.finalizing);
        EXPECT_EQ(conv->HeadVarStruct().TextStyle, c.expect) << c.name;
        EXPECT_NE(conv->GetSection(csStyles)->FindEntByName(c.expect), nullptr) << c.name;
    }
}

}  // namespace
}  // namespace ravlin

namespace ravlin {
namespace {

// The folders come first, then the pieces of the path. Empty pieces are dropped and each remaining
// entry ends with ";", so ";;;a;;;b" becomes "a;b;", and folders "/x" and "" with ";;/y;" give
// "/x;/y;". With no entries the result is empty, without a lone separator.
TEST(SHXSearchPath, ComposedWithoutEmptyEntries) {
    struct Case {
        std::vector<std::string> folders;
        const char* path;
        const char* expect;
    } cases[] = {
        {{}, "", ""},
        {{}, ";", ""},
        {{}, ";;;a;;;b", "a;b;"},
        {{"/cad/support"}, "", "/cad/support;"},
        {{"/x", ""}, ";;/y;", "/x;/y;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeSHXSearchPath(c.folders, c.path), c.expect) << c.path;
}

}  // namespace
}  // namespace ravlin
