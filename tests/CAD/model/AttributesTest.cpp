/*
 * Tests attribute definitions, the attributes held by inserts and the way an insert chooses
 * between them when it is drawn. The first tests work on single entities: text, flags, copying,
 * XML and extended data. The fixture tests need a drawing with blocks, and follow attributes as
 * they are added to an insert, moved, turned and scaled with it, copied and iterated. Definition
 * and attribute meet through the tag, and the HasChanging mark carries the result of that match to
 * the definition.
 */
#include "CAD/model/Attributes.h"

#include <gtest/gtest.h>

#include <vector>

#include "CAD/base/ExtendedData.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Lines.h"
#include "tests/CAD/model/ModelDrawingFixture.h"

namespace ravlin {
namespace {

void ExpectNear(const TFPoint& a, const TFPoint& b) {
    EXPECT_NEAR(a.X, b.X, 1e-6);
    EXPECT_NEAR(a.Y, b.Y, 1e-6);
    EXPECT_NEAR(a.Z, b.Z, 1e-6);
}

// In the flags, 2 marks a constant definition and 1 an invisible one; the tests below pass these
// bits as plain numbers.
TkwOwned<TkwDXFAttdef> MakeAttdef(std::string_view tag, int32_t flags,
                                  std::string_view value = "v") {
    auto d = MakeEntity<TkwDXFAttdef>();
    d->SetTag(tag);
    d->SetValue(value);
    d->SetFlags(flags);
    return d;
}

// The value is built from the tag, so attribute A shows "value of A" and cannot be mistaken for
// the text of a definition.
TkwOwned<TkwDXFAttrib> MakeAttrib(std::string_view tag, int32_t flags = 0,
                                  const TFPoint& point = {}) {
    auto a = MakeEntity<TkwDXFAttrib>();
    a->SetTag(tag);
    a->SetValue("value of " + std::string(tag));
    a->SetFlags(flags);
    a->SetPoint(point);
    return a;
}

TEST(Attdef, ShowsItsTagAndAttribItsValue) {
    auto d = MakeAttdef("A", 0, "1");
    EXPECT_EQ(d->Text(), "A");
    EXPECT_EQ(d->Value(), "1");
    EXPECT_EQ(d->GetStrValue(), "1");
    // The part after the equals sign is the tag again, not the value 1.
    EXPECT_EQ(d->EntName(), "ATTDEF A = A");
    EXPECT_EQ(d->EntType(), ceAttdef);

    auto a = MakeEntity<TkwDXFAttrib>();
    a->SetTag("T");
    a->SetValue("42");
    EXPECT_EQ(a->Text(), "42");
    EXPECT_EQ(a->Tag(), "T");
    EXPECT_EQ(a->EntType(), ceAttrib);
}

TEST(Attdef, EachFlagSetterKeepsTheOtherBits) {
    // Bit 16 belongs to none of the four setters, so it shows whether one of them overwrites the
    // whole field. With all four on the flags are 31; clearing the constant bit takes off 2 and
    // leaves 29.
    auto d = MakeAttdef("A", 16);
    d->SetNotAppear(true);
    d->SetConstant(true);
    d->SetControlled(true);
    d->SetPreset(true);
    EXPECT_EQ(d->Flags(), 16 | 1 | 2 | 4 | 8);
    d->SetConstant(false);
    EXPECT_EQ(d->Flags(), 16 | 1 | 4 | 8);
    EXPECT_TRUE(d->NotAppear());
    EXPECT_FALSE(d->Constant());
}

TEST(Attdef, AssignCopiesTagValueFlagsAndClearsTheMark) {
    auto src = MakeAttdef("TAG", 2, "val");
    src->SetLockPosition(true);
    // The mark is a note for the next drawing of this one definition, so the copy starts without
    // it, while the lock is copied.
    src->SetHasChanging(true);
    auto copy = MakeEntity<TkwDXFAttrib>();
    copy->AssignEntity(src.get());
    EXPECT_EQ(copy->Tag(), "TAG");
    EXPECT_EQ(copy->Value(), "val");
    EXPECT_EQ(copy->Text(), "val");  // an attribute shows its value
    EXPECT_EQ(copy->Flags(), 2);
    EXPECT_TRUE(copy->LockPosition());
    EXPECT_FALSE(copy->HasChanging());
}

TEST(Attdef, XmlCarriesTagAndValueAndNotTheText) {
    auto src = MakeAttdef("TAG", 2, "val");
    TkwNode parent;
    TkwNode* n = src->ToXML(&parent, {});
    // The text follows from the tag or the value, so loading those two is enough to bring it back,
    // as the last check shows.
    EXPECT_EQ(n->GetAttributeByName("Text"), nullptr);
    ASSERT_NE(n->GetAttributeByName("Tag"), nullptr);
    ASSERT_NE(n->GetAttributeByName("Value"), nullptr);
    auto back = MakeEntity<TkwDXFAttrib>();
    // Here 29 goes with the tag and 30 with the value, and each call must return 0.
    EXPECT_EQ(back->LoadXMLAttribute({29, nullptr}, n->GetAttributeByName("Tag"), nullptr, false),
              0);
    EXPECT_EQ(back->LoadXMLAttribute({30, nullptr}, n->GetAttributeByName("Value"), nullptr, false),
              0);
    EXPECT_EQ(back->Tag(), "TAG");
    EXPECT_EQ(back->Value(), "val");
    EXPECT_EQ(back->Text(), "val");
}

TEST(Attdef, LockPositionTravelsAsAttributeExtendedData) {
    for (bool locked : {false, true}) {
        auto src = MakeAttdef("T", 0);
        src->SetLockPosition(locked);
        TkwCADExtendedData data;
        ASSERT_TRUE(src->GetExtData(data, "AcDbAttr"));
        // Three items are written: the application name, then a pair of 16-bit integers, the key 0
        // and the lock as 0 or 1.
        ASSERT_EQ(data.DataCount(), 3);
        EXPECT_EQ(data.Item(0).ECode, 1001);
        EXPECT_EQ(data.Item(0).Bytes, "AcDbAttr");
        EXPECT_EQ(data.Item(1).ECode, 1070);
        EXPECT_EQ(data.Item(1).Int16, 0);
        EXPECT_EQ(data.Item(2).ECode, 1070);
        EXPECT_EQ(data.Item(2).Int16, locked ? 1 : 0);
        auto back = MakeEntity<TkwDXFAttrib>();
        // Starting from the opposite state makes the last check fail if SetExtData leaves the flag
        // alone.
        back->SetLockPosition(!locked);
        back->SetExtData(data);
        EXPECT_EQ(back->LockPosition(), locked);
    }
    // Any other application is the entity's own business.
    TkwCADExtendedData other;
    EXPECT_FALSE(MakeAttdef("T", 0)->GetExtData(other, "ACAD"));
    EXPECT_EQ(other.DataCount(), 0);
}

TEST(Attdef, OnlyTheLockPositionKeyOfAttributeDataSetsTheFlag) {
    // The items after the name are read as pairs of key and value: 3, 9, 0, 1 is key 3 with 9,
    // then key 0 with 1, which locks. The items 3, 1 hold no key 0, and a lone 0 has no value, so
    // both leave the flag off.
    struct Case {
        const char* what;
        const char* app;
        std::vector<std::pair<int16_t, int16_t>> items;  // code, value
        bool expected;
    } cases[] = {
        {"key 0 then 1", "AcDbAttr", {{1070, 0}, {1070, 1}}, true},
        {"any non-zero value", "acdbattr", {{1070, 0}, {1070, 7}}, true},
        {"key 0 then 0", "AcDbAttr", {{1070, 0}, {1070, 0}}, false},
        {"another key's value", "AcDbAttr", {{1070, 3}, {1070, 1}}, false},
        {"after another pair", "AcDbAttr", {{1070, 3}, {1070, 9}, {1070, 0}, {1070, 1}}, true},
        {"a key without a value", "AcDbAttr", {{1070, 0}}, false},
        {"a key must be a 1070 item", "AcDbAttr", {{1071, 0}, {1070, 1}}, false},
        {"another application", "ACAD", {{1070, 0}, {1070, 1}}, false},
    };
    for (const Case& c : cases) {
        TkwCADExtendedData data;
        // The application name comes first, as a 1001 item. The "acdbattr" case shows that it is
        // compared without regard to upper and lower case.
        data.AddString(1001, c.app);
        for (auto [code, value] : c.items) {
            // Code 1071 carries a wider integer than 1070 and needs the other call. Its case
            // checks that a 0 stored that way does not count as a key.
            if (code == 1071)
                data.AddInt(code, value);
            else
                data.AddInt16(code, value);
        }
        auto a = MakeEntity<TkwDXFAttrib>();
        a->SetExtData(data);
        EXPECT_EQ(a->LockPosition(), c.expected) << c.what;
    }
}

class AttributesTest : public testing::BlockDrawingTest {
protected:
    void RegisterMoreClasses() override { RegisterTextClasses(); }

    // Hands the entity to the owner and returns a plain pointer, valid while the owner keeps the
    // entity. A negative index would mean that the owner refused it.
    template <class T>
    static T* Add(TkwDXFEntity* owner, TkwOwned<T> e) {
        T* raw = e.get();
        EXPECT_GE(AddOwnedEntity(owner, std::move(e)), 0);
        return raw;
    }
    static std::string BlockName(int n) {
        std::string name = "B";
        name += std::to_string(n);
        return name;
    }
    static bool Saw(const std::vector<TkwDXFEntity*>& seen, const TkwDXFEntity* e) {
        return std::find(seen.begin(), seen.end(), e) != seen.end();
    }
};

TEST_F(AttributesTest, BlockFlagTwoOnlyWithoutAConstantDefinition) {
    struct Row {
        std::vector<int32_t> defFlags;
        bool flag2;
    };
    // The flag needs at least one definition and none with bit 2. The rows {0, 2} and {2, 0} both
    // expect false, so the order of adding makes no difference; {1, 8} expects true, as neither
    // number contains 2.
    const Row rows[] = {
        {{}, false}, {{0}, true}, {{2}, false}, {{0, 2}, false}, {{2, 0}, false}, {{1, 8}, true},
    };
    int n = 0;
    for (const Row& row : rows) {
        TkwDXFBlock* block = NewBlock(BlockName(n++));
        // In the first row this line is the block's only entity, and it must not set the flag.
        Add(block, MakeEntity<TkwDXFLine>());
        for (int32_t f : row.defFlags) Add(block, MakeAttdef("T", f));
        // The block name used n++, so the row just tested is n - 1.
        EXPECT_EQ((block->Flags() & TkwDXFBlock::FlagNonConstAttribs) != 0, row.flag2)
            << "row " << n - 1;
    }
}

TEST_F(AttributesTest, RemovingTheConstantDefinitionSetsFlagTwo) {
    TkwDXFBlock* block = NewBlock("B");
    Add(block, MakeAttdef("A", 0));
    TkwDXFAttdef* constant = Add(block, MakeAttdef("C", 2));
    EXPECT_EQ(block->Flags() & TkwDXFBlock::FlagNonConstAttribs, 0);
    // DeleteEntity hands the definition back, so it has to be owned here. The flag then follows
    // from what remains in the block, the non-constant A.
    TkwOwned<> gone(block->DeleteEntity(block->IndexOfEntity(constant)));
    EXPECT_NE(block->Flags() & TkwDXFBlock::FlagNonConstAttribs, 0);
}

TEST_F(AttributesTest, InsertTakesOnlyAttributesAsChildren) {
    auto insert = MakeEntity<TkwDXFInsert>();
    EXPECT_FALSE(insert->HasAttribs());
    // A refused child stays with the caller, so def keeps owning the definition through both
    // calls.
    TkwOwned<> def = MakeAttdef("A", 0);
    EXPECT_EQ(insert->AddEntity(def.get()), -1);
    EXPECT_FALSE(insert->InsertEntity(0, def.get()));
    TkwDXFAttrib* a = Add(insert.get(), MakeAttrib("A"));
    EXPECT_EQ(insert->Count(), 1);
    EXPECT_TRUE(insert->HasAttribs());
    EXPECT_EQ(insert->GetEntity(0), a);
    EXPECT_EQ(a->Owner(), insert.get());
}

TEST_F(AttributesTest, MovingTheInsertMovesItsAttributes) {
    auto insert = MakeEntity<TkwDXFInsert>();
    insert->SetPoint({1, 1, 0});
    TkwDXFAttrib* plain = Add(insert.get(), MakeAttrib("A", 0, {2, 3, 0}));
    // X and Y at UnsetCoordinate mean that there is no second point. Shifting them would turn that
    // sign into an ordinary coordinate.
    plain->SetPoint1({TkwDXFText::UnsetCoordinate, TkwDXFText::UnsetCoordinate, 0});
    TkwDXFAttrib* aligned = Add(insert.get(), MakeAttrib("B", 0, {0, 0, 0}));
    aligned->SetPoint1({5, 5, 0});

    // The insert goes from (1, 1, 0) to (11, -1, 1), a shift of (10, -2, 1) that each set point
    // receives: (2, 3, 0) becomes (12, 1, 1).
    insert->SetPoint({11, -1, 1});
    ExpectNear(plain->Point(), {12, 1, 1});
    EXPECT_FALSE(plain->HasPoint1());  // an unset second point stays unset
    ExpectNear(aligned->Point(), {10, -2, 1});
    ExpectNear(aligned->Point1(), {15, 3, 1});
}

TEST_F(AttributesTest, TurningTheInsertTurnsItsAttributesAboutTheInsertionPoint) {
    auto insert = MakeEntity<TkwDXFInsert>();
    insert->SetPoint({10, 0, 0});
    insert->SetAngle(30);
    TkwDXFAttrib* a = Add(insert.get(), MakeAttrib("A", 0, {12, 0, 0}));
    a->SetRotation(30);
    // The attributes turn by the difference, 120 - 30 = 90 degrees. This one lies (2, 0) from the
    // insertion point, which turns into (0, 2), so it ends at (10, 2).
    insert->SetAngle(120);
    ExpectNear(a->Point(), {10, 2, 0});
    EXPECT_NEAR(a->Rotation(), 120, 1e-4);
    insert->SetAngle(-330);  // whole turns off, keeping the sign: -330 is already reduced
    EXPECT_NEAR(insert->Angle(), -330, 1e-4);
    // The difference is now -330 - 120 = -450 degrees, which takes the rotation from 120 to -330.
    EXPECT_NEAR(a->Rotation(), -330, 1e-3);
}

TEST_F(AttributesTest, ScalingTheInsertScalesItsAttributes) {
    auto insert = MakeEntity<TkwDXFInsert>();
    insert->SetPoint({1, 1, 0});
    TkwDXFAttrib* a = Add(insert.get(), MakeAttrib("A", 0, {3, 2, 0}));
    a->SetHeight(2);
    a->SetScale(1);
    // The attribute lies (2, 1) from the insertion point. The factors 4 and 2 make that (8, 2),
    // which puts it at (9, 3). The height follows the Y factor: 2 * 2 = 4.
    insert->SetScale({4, 2, 1});
    ExpectNear(a->Point(), {9, 3, 0});
    EXPECT_NEAR(a->Height(), 4, 1e-6);
    EXPECT_NEAR(a->Scale(), 2, 1e-6);  // X over Y
    EXPECT_EQ(insert->Scale(), (TFPoint{4, 2, 1}));
}

TEST_F(AttributesTest, AZeroInTheOldScaleKeepsTheAttributes) {
    auto insert = MakeEntity<TkwDXFInsert>();
    insert->SetScale({0, 1, 1});
    TkwDXFAttrib* a = Add(insert.get(), MakeAttrib("A", 0, {3, 2, 0}));
    a->SetHeight(2);
    // The factor is the new scale over the old one, and 5 / 0 in X has no value. The whole change
    // is then kept from the attributes, in Y as well, where 5 / 1 would have been possible.
    insert->SetScale({5, 5, 5});
    ExpectNear(a->Point(), {3, 2, 0});
    EXPECT_NEAR(a->Height(), 2, 1e-6);
    EXPECT_NEAR(a->Scale(), 1, 1e-6);
}

TEST_F(AttributesTest, AssignCopiesAttributesOfTheirOwnClass) {
    auto src = MakeEntity<TkwDXFInsert>();
    Add(src.get(), MakeAttrib("A"));
    Add(src.get(), MakeAttrib("B"));
    auto dest = MakeEntity<TkwDXFInsert>();
    // This child must go: assigning replaces the children instead of adding to them, hence a count
    // of 2 and not 3.
    Add(dest.get(), MakeAttrib("OLD"));
    dest->AssignEntity(src.get());
    ASSERT_EQ(dest->Count(), 2);
    auto* first = dynamic_cast<TkwDXFAttrib*>(dest->GetEntity(0));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, src->GetEntity(0));
    EXPECT_EQ(first->Tag(), "A");
    EXPECT_EQ(first->Owner(), dest.get());
    // The copied attributes are not loaded yet; the flag leaves that to the next load of the
    // insert.
    EXPECT_NE(dest->GetInternalFlags() & TkwDXFInsert::FlagAttribsToLoad, 0);
}

// Which of a block's definitions and an insert's attributes an insert draws.
TEST_F(AttributesTest, InsertMatchesAttributesWithDefinitionsByTag) {
    // A defFlags of -1 stands for a block without a definition of the tag. defMarked is the state
    // of the definition's mark after the visit.
    struct Row {
        int32_t defFlags;
        bool hasAttrib;
        int32_t attribFlags;
        bool defDrawn, attribDrawn, defMarked;
    };
    const Row rows[] = {
        // a constant definition shows by itself and beside an attribute of its tag
        {2, false, 0, true, false, false},
        {2, true, 0, true, true, false},
        // a non-constant one never shows inside an insert; its attribute takes its place
        {0, false, 0, false, false, false},
        {0, true, 0, false, true, true},
        // a definition with other flags is hidden once by the mark, which it then drops
        {16, true, 0, false, true, false},
        // an invisible attribute stays hidden, matched or not
        {0, true, 1, false, false, true},
        {-1, true, 1, false, false, false},
        {-1, true, 0, false, true, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE("row " + std::to_string(n));
        TkwDXFBlock* block = NewBlock(BlockName(n++));
        TkwDXFLine* line = Add(block, MakeEntity<TkwDXFLine>());
        TkwDXFAttdef* def =
            row.defFlags >= 0 ? Add(block, MakeAttdef("TAG", row.defFlags, "default")) : nullptr;
        auto insert = MakeEntity<TkwDXFInsert>();
        insert->SetBlock(block);
        TkwDXFAttrib* attrib =
            row.hasAttrib ? Add(insert.get(), MakeAttrib("TAG", row.attribFlags)) : nullptr;

        // With flags 0 the definition is hidden whether it is marked or not, and the mark is still
        // there afterwards. With flags 16 it is the mark that hides it, and once used it is gone.
        const auto seen = Visit(insert.get());
        EXPECT_TRUE(Saw(seen, line));
        if (def) {
            EXPECT_EQ(Saw(seen, def), row.defDrawn);
            EXPECT_EQ(def->HasChanging(), row.defMarked);
            if (row.defDrawn) {
                EXPECT_EQ(def->Text(), "default");  // its value, not its tag
            }
        }
        if (attrib) {
            EXPECT_EQ(Saw(seen, attrib), row.attribDrawn);
        }
    }
}

TEST_F(AttributesTest, AMarkedDefinitionStaysHiddenOnceOutsideInserts) {
    TkwDXFBlock* block = NewBlock("B");
    TkwDXFAttdef* def = Add(block, MakeAttdef("TAG", 0));
    // Sets by hand what an insert sets when the tags match. The first visit uses up the mark and
    // shows nothing; the second shows the definition.
    def->SetHasChanging(true);
    EXPECT_TRUE(Visit(def).empty());
    EXPECT_FALSE(def->HasChanging());
    EXPECT_EQ(Visit(def).size(), 1u);
    EXPECT_EQ(def->Text(), "TAG");  // outside an insert a definition shows its tag
}

TEST_F(AttributesTest, LoadingAnInsertLoadsCopiedAttributes) {
    TkwDXFBlock* block = NewBlock("B");
    Add(block, MakeEntity<TkwDXFLine>());
    auto src = MakeEntity<TkwDXFInsert>();
    Add(src.get(), MakeAttrib("A"));
    auto insert = MakeEntity<TkwDXFInsert>();
    // The copy sets FlagAttribsToLoad, and LoadHooks loads the attributes and clears it. The
    // source belongs to no drawing, so the converter found on the copied attribute cannot come
    // from there.
    insert->AssignEntity(src.get());
    insert->SetBlock(block);
    insert->LoadHooks(conv.get());
    EXPECT_EQ(insert->GetInternalFlags() & TkwDXFInsert::FlagAttribsToLoad, 0);
    EXPECT_EQ(insert->GetEntity(0)->Converter(), conv.get());
}

}  // namespace
}  // namespace ravlin
