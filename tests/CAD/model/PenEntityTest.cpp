/*
 * Checks which line pattern an entity is drawn with and how it holds its line type. PatternEntry
 * stands in for line types and layers: it answers a pattern chosen by the test and counts its own
 * destructions. AddTo places such entries in the tables of a FakeConverter, and entities reach
 * them directly, through a link that ResolveReferences looks up, or through AfterLoad. The default
 * continuous pattern and the destruction counter outlive a single test, so a test that relies on
 * either sets it first.
 */
#include "CAD/model/PenEntity.h"

#include <gtest/gtest.h>

#include "CAD/base/XmlParser.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/LinkObject.h"
#include "ModelFakes.h"

namespace ravlin {
namespace {

using testing::FakeConverter;

// Patterns are told apart by address here.
TkwLines* Pattern(int n) {
    // Static storage keeps the addresses valid for entries of any test. Only 0 to 3 are valid for
    // n; nothing checks the range.
    static TkwLines patterns[4];
    return &patterns[n];
}

// A table record that answers a pattern, standing for line types and layers.
class PatternEntry : public TkwDXFPenTableItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Shared by all entries, including those that die with a converter's tables in other tests, so
    // it must be set to 0 before counting.
    static int Frees;
    TkwLines* FPattern = nullptr;
    TkwLines* Lines() const override { return FPattern; }
    int32_t RefCount() const { return FNamedItem.RefCount(); }
    ~PatternEntry() override { ++Frees; }
};
int PatternEntry::Frees = 0;
KW_DEFINE_OBJECT_CLASS(PatternEntry, TkwDXFPenTableItem, {})

TkwOwned<PatternEntry> MakeEntry(std::string_view name, TkwLines* pattern) {
    auto e = MakeEntity<PatternEntry>();
    e->SetName(name);
    e->FPattern = pattern;
    return e;
}

// Adds an entry that the table owns: entries without owner go with their last holder.
PatternEntry* AddTo(TkwDXFEntity* table, std::string_view name, TkwLines* pattern) {
    auto e = MakeEntry(name, pattern);
    e->SetOwner(table);
    // The plain pointer has to be taken before the move, which leaves e empty. It stays usable for
    // as long as the table keeps the entry.
    PatternEntry* raw = e.get();
    AddOwnedEntity(table, std::move(e));
    return raw;
}

TEST(PenEntity, LineTypeScaleKeepsMagnitude) {
    auto e = MakeEntity<TkwDXFPenEntity>();
    EXPECT_EQ(e->LineTypeScale(), 1.0);
    // The sign is dropped on the way in, so -2 is stored as 2 and the copy below receives the
    // magnitude.
    e->SetLineTypeScale(-2.0);
    EXPECT_EQ(e->LineTypeScale(), 2.0);
    auto copy = MakeEntity<TkwDXFPenEntity>();
    copy->AssignEntity(e.get());
    EXPECT_EQ(copy->LineTypeScale(), 2.0);
}

TEST(PenEntity, XmlLineTypeScale) {
    auto e = MakeEntity<TkwDXFPenEntity>();
    TkwNode parent;
    // A scale of 1 is the default and is left out of the XML unless xmlGetDefaultValue asks for
    // it. Other values, such as 0.5 below, are written without that option.
    EXPECT_EQ(e->ToXML(&parent, {})->GetAttributeByName("LineTypeScale"), nullptr);
    EXPECT_EQ(
        e->ToXML(&parent, {xmlGetDefaultValue})->GetAttributeByName("LineTypeScale")->ValueAsStr(),
        "1");
    e->SetLineTypeScale(0.5);
    EXPECT_EQ(e->ToXML(&parent, {})->GetAttributeByName("LineTypeScale")->ValueAsStr(), "0.5");

    TkwParser parser;
    // Reading drops the sign just as the setter does: -3 comes back as 3.
    ASSERT_TRUE(parser.LoadFromString("<dvlEntity LineTypeScale='-3' Flags='2'/>"));
    auto back = MakeEntity<TkwDXFPenEntity>();
    EXPECT_EQ(back->FromXML(dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0)), nullptr), 0);
    EXPECT_EQ(back->LineTypeScale(), 3.0);
    EXPECT_EQ(back->Flags(), 2);
}

TEST(PenEntity, EffectivePattern) {
    // Pattern 0 becomes the default, so the cases that end without line type and layer have an
    // address to be recognised by.
    SetDefaultContinuousLines(Pattern(0));
    FakeConverter conv;
    TkwDXFEntity* types = conv.LineTypes.get();
    PatternEntry* dashed = AddTo(types, "DASHED", Pattern(1));
    PatternEntry* byLayer = AddTo(types, "BYLAYER", Pattern(2));
    PatternEntry* byBlock = AddTo(types, "BYBLOCK", Pattern(3));
    PatternEntry* lookalike = AddTo(types, "ByLayer", Pattern(3));
    PatternEntry* layer = AddTo(conv.Layers.get(), "L", Pattern(1));
    // A line type answers its own pattern unless it is missing or named exactly BYLAYER; then the
    // layer's pattern counts, and without a layer the default. BYLAYER itself carries pattern 2,
    // which no case expects: on layer "L" the answer is 1, without a layer 0. The entry "ByLayer"
    // differs only in case and so keeps its own pattern 3.
    struct Case {
        const char* what;
        TkwDXFEntity* lineType;
        TkwDXFEntity* layer;
        TkwLines* expected;
    } cases[] = {
        {"own line type", dashed, nullptr, Pattern(1)},
        {"by layer on a dashed layer", byLayer, layer, Pattern(1)},
        {"by layer without layer", byLayer, nullptr, Pattern(0)},
        {"none on a dashed layer", nullptr, layer, Pattern(1)},
        {"none without layer", nullptr, nullptr, Pattern(0)},
        {"by block answers its own", byBlock, layer, Pattern(3)},
        {"only exactly BYLAYER defers", lookalike, layer, Pattern(3)},
    };
    for (const Case& c : cases) {
        auto e = MakeEntity<TkwDXFObjectEntityLineType>();
        e->SetLineType(c.lineType);
        e->SetLayer(c.layer);
        EXPECT_EQ(e->Lines(), c.expected) << c.what;
    }
    // The default is not tied to this test's objects, so it is taken away again to keep later
    // tests independent of it.
    SetDefaultContinuousLines(nullptr);
}

TEST(PenEntity, OnePixelLinesOnlyForContinuousPatterns) {
    FakeConverter conv;
    TkwLines dashed, continuous;
    // These lengths make the pattern a broken one. The other stays as constructed, without any,
    // and counts as continuous.
    dashed.Initialize({1, -0.5});
    PatternEntry* dashedType = AddTo(conv.LineTypes.get(), "DASHED", &dashed);
    PatternEntry* solidType = AddTo(conv.LineTypes.get(), "CONTINUOUS", &continuous);
    auto e = MakeEntity<TkwDXFObjectEntityLineType>();
    // An entity with neither line type nor layer has nothing that breaks its line, so the shortcut
    // is allowed.
    EXPECT_TRUE(e->IsOnePixelOptimisationValid());
    e->SetLineType(dashedType);
    EXPECT_FALSE(e->IsOnePixelOptimisationValid());
    e->SetLineType(solidType);
    EXPECT_TRUE(e->IsOnePixelOptimisationValid());
}

TEST(PenEntity, LineTypeReferencesAreCounted) {
    PatternEntry::Frees = 0;
    auto e = MakeEntity<TkwDXFObjectEntityLineType>();
    auto unowned = MakeEntry("LOOSE", nullptr);
    PatternEntry* loose = unowned.get();
    e->SetLineType(loose);
    EXPECT_EQ(loose->RefCount(), 1);

    FakeConverter conv;
    PatternEntry* dashed = AddTo(conv.LineTypes.get(), "DASHED", nullptr);
    // The table may hold references of its own, so later counts are compared with this starting
    // value and not with fixed numbers.
    const int owned = dashed->RefCount();
    e->SetLineType(dashed);
    // The last reference only counts down: the record of no database is its creator's.
    EXPECT_EQ(loose->RefCount(), 0);
    EXPECT_EQ(PatternEntry::Frees, 0);
    unowned.reset();
    EXPECT_EQ(PatternEntry::Frees, 1);
    EXPECT_EQ(dashed->RefCount(), owned + 1);

    auto copy = MakeEntity<TkwDXFObjectEntityLineType>();
    // Assignment takes a reference of its own, giving owned + 2. Destroying the copy and the
    // entity returns one each, and the record itself survives because the table owns it: Frees
    // stays at 1, from the loose entry.
    copy->AssignEntity(e.get());
    EXPECT_EQ(copy->LineType(), dashed);
    EXPECT_EQ(dashed->RefCount(), owned + 2);
    copy.reset();
    e.reset();
    EXPECT_EQ(dashed->RefCount(), owned);
    EXPECT_EQ(PatternEntry::Frees, 1);
}

TEST(PenEntity, AfterLoadTakesByLayerOnlyWhenMissing) {
    FakeConverter conv;
    auto e = MakeEntity<TkwDXFObjectEntityLineType>();
    e->AfterLoad(&conv);
    EXPECT_EQ(e->LineType(), nullptr);  // looked up, never created

    PatternEntry* byLayer = AddTo(conv.LineTypes.get(), "BYLAYER", nullptr);
    PatternEntry* dashed = AddTo(conv.LineTypes.get(), "DASHED", nullptr);
    // The same call now finds BYLAYER, as the record has been added to the table in the meantime.
    e->AfterLoad(&conv);
    EXPECT_EQ(e->LineType(), byLayer);

    auto own = MakeEntity<TkwDXFObjectEntityLineType>();
    own->SetLineType(dashed);
    // BYLAYER is available here too, but a line type that is already set must win over it.
    own->AfterLoad(&conv);
    EXPECT_EQ(own->LineType(), dashed);
}

TEST(PenEntity, ResolveReferencesReplacesLineTypeLinks) {
    FakeConverter conv;
    PatternEntry* dashed = AddTo(conv.LineTypes.get(), "DASHED", nullptr);
    // The "by handle" case below looks for this very value.
    dashed->SetHandle(0x2A);
    struct Case {
        const char* what;
        std::unique_ptr<TkwLinkObject> link;
        TkwDXFEntity* expected;
    };
    Case cases[] = {
        {"by name", std::make_unique<TkwLinkObject>("DASHED"), dashed},
        {"by handle", std::make_unique<TkwLinkObject>(uint64_t{0x2A}, lodtHandle), dashed},
        {"unknown name", std::make_unique<TkwLinkObject>("NOSUCH"), nullptr},
    };
    // The loop variable can't be const, because each case gives its link away to the entity.
    for (Case& c : cases) {
        auto e = MakeEntity<TkwDXFObjectEntityLineType>();
        e->LineTypeItem().SetLink(std::move(c.link));
        e->ResolveReferences(&conv);
        // An unknown line type name resolves to null and creates no record, unlike an unknown
        // layer name. The link is dropped all the same, and the entity is still attached to the
        // converter.
        EXPECT_EQ(e->LineType(), c.expected) << c.what;
        EXPECT_EQ(e->LineTypeItem().Link(), nullptr) << c.what;
        EXPECT_EQ(e->Converter(), &conv) << c.what;
    }
}

TEST(PenEntity, TableItemFlags) {
    auto a = MakeEntity<TkwDXFPenTableItem>();
    EXPECT_EQ(a->Flags(), 0);
    // A new item has flags 0, so finding 0x41 in b shows that the assignment carried them over
    // together with the name.
    a->SetFlags(0x41);
    a->SetName("X");
    auto b = MakeEntity<TkwDXFPenTableItem>();
    b->AssignEntity(a.get());
    EXPECT_EQ(b->Flags(), 0x41);
    EXPECT_EQ(b->Name(), "X");
}

}  // namespace
}  // namespace ravlin
