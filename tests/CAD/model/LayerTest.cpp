/*
 * Checks the drawing layer alone and inside a converter: defaults, name rules, flag bits, line
 * type reference, effect on entities and XML form. Most cases drive a loose layer from MakeEntity
 * through its setters; those that need table lookups make a converter and take entries from it by
 * name. The line type reference has an order to keep: the layer counts a line type while it uses
 * it, and AfterLoad may swap it for another. The name check has a default outside the layer, so
 * the case that changes it puts it back.
 */
#include "CAD/model/Layer.h"

#include <gtest/gtest.h>

#include <string>

#include "CAD/base/XmlParser.h"
#include "CAD/model/Converter.h"
#include "CAD/model/LineType.h"
#include "CAD/model/PenEntity.h"
#include "TableRecordFixtures.h"

namespace ravlin {
namespace {

class Layer : public testing::TableRecordsTest {};

// Makes the entry when the table has none, so a test can ask a new converter for a line type. An
// entry of another class would come back as null.
TkwDXFLineType* LineTypeOf(TkwDXFConverter& conv, std::string_view name) {
    return dynamic_cast<TkwDXFLineType*>(conv.FindOrAddTableEntry(name, csLTypes, true));
}

// A line type that counts how often one is destroyed.
class CountedLineType : public TkwDXFLineType {
public:
    // Shared by all instances, so a test sets it to zero before it makes one.
    static int Frees;
    ~CountedLineType() override { ++Frees; }
};
int CountedLineType::Frees = 0;

TEST_F(Layer, StartsVisiblePlottingWhiteAndContinuous) {
    auto layer = MakeEntity<TkwDXFLayer>();
    EXPECT_TRUE(layer->Visible());
    EXPECT_TRUE(layer->IsPlotting());
    EXPECT_FALSE(layer->IsFrozenByViewPort());
    EXPECT_TRUE(layer->IsCheckName());
    EXPECT_EQ(layer->LineWeight(), -3.0);
    EXPECT_EQ(layer->ColorCAD().Active, acIndexColor);
    EXPECT_EQ(layer->ColorCAD().Color, 7u);
    // A layer that was given no line type still answers with the continuous lines.
    EXPECT_EQ(layer->Lines(), DefaultContinuousLines());
}

TEST_F(Layer, NameRules) {
    // "a<b" appears twice to show that the check flag alone decides: refused with it on, stored
    // with it off. '*' and '|' pass even a checked name.
    const struct {
        const char* name;
        bool check;
        bool accepted;
    } cases[] = {
        {"Walls", true, true}, {"A*B", true, true}, {"X|Y", true, true}, {"a<b", true, false},
        {"a<b", false, true},  {"", true, false},   {"q?", true, false}, {"Ä-Wand", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = MakeEntity<TkwDXFLayer>();
        // A known earlier name makes it visible that a refused SetName leaves the layer as it was.
        layer->SetName("before");
        layer->SetIsCheckName(c.check);
        if (c.accepted) {
            EXPECT_NO_THROW(layer->SetName(c.name));
            EXPECT_EQ(layer->Name(), c.name);
        } else {
            // Caught by hand because the message text is compared too, not just the exception
            // type.
            try {
                layer->SetName(c.name);
                ADD_FAILURE() << "accepted";
            } catch (const EkwIncorrectNameLayer& e) {
                EXPECT_STREQ(e.what(), "Incorrect Layer Name");
            }
            EXPECT_EQ(layer->Name(), "before");
        }
    }
    auto layer = MakeEntity<TkwDXFLayer>();
    // The longest name the check lets through has 255 letters; one more throws.
    EXPECT_THROW(layer->SetName(std::string(256, 'a')), EkwIncorrectNameLayer);
    EXPECT_NO_THROW(layer->SetName(std::string(255, 'a')));
}

TEST_F(Layer, NameCheckDefaultIsTakenAtCreation) {
    SetLayerNameCheckDefault(false);
    auto unchecked = MakeEntity<TkwDXFLayer>();
    // Restored before the checks, since the default outlives this test and later layers would be
    // created unchecked. The layer made above keeps the value it took.
    SetLayerNameCheckDefault(true);
    EXPECT_FALSE(unchecked->IsCheckName());
    EXPECT_NO_THROW(unchecked->SetName("a<b"));
    EXPECT_TRUE(MakeEntity<TkwDXFLayer>()->IsCheckName());
}

TEST_F(Layer, ConstraintsLayerIsFrozen) {
    auto layer = MakeEntity<TkwDXFLayer>();
    layer->SetName("*ADSK_CONSTRAINTS");
    EXPECT_TRUE(layer->Frozen());
    // Clearing the flag does not last: AfterLoad looks at the name and freezes the layer again,
    // even without a converter.
    layer->SetFrozen(false);
    layer->AfterLoad(nullptr);
    EXPECT_TRUE(layer->Frozen());

    auto other = MakeEntity<TkwDXFLayer>();
    other->SetName("*adsk_constraints");
    other->AfterLoad(nullptr);
    EXPECT_FALSE(other->Frozen()) << "only the exact name";
}

TEST_F(Layer, DefpointsIsNeverPlotted) {
    // Three spellings show that case is ignored here, unlike the name of the constraints layer.
    for (const char* name : {"DEFPOINTS", "defpoints", "DefPoints"}) {
        auto layer = MakeEntity<TkwDXFLayer>();
        layer->SetName(name);
        layer->SetIsPlotting(true);
        EXPECT_FALSE(layer->IsPlotting()) << name;

        // A copy stores the flag as read.
        auto copy = MakeEntity<TkwDXFLayer>();
        copy->AssignEntity(layer.get());
        // The source was told true but answers false because of its name. Once the copy is renamed
        // the name rule no longer applies to it, so a false must come from its own stored flag.
        copy->SetName("Plain");
        EXPECT_FALSE(copy->IsPlotting()) << name;
    }
}

TEST_F(Layer, FlagPropertiesOwnTheirBits) {
    const struct {
        const char* what;
        void (TkwDXFLayer::*set)(bool);
        bool (TkwDXFLayer::*get)() const;
        // The bits the setter switches together. XrefLink writes both of its bits, so its flags go
        // from 64 to 64 + 48 = 112 and back.
        int32_t bits;
    } cases[] = {
        {"Frozen", &TkwDXFLayer::SetFrozen, &TkwDXFLayer::Frozen, 1},
        {"FrozenByNewViewPort", &TkwDXFLayer::SetIsFrozenByNewViewPort,
         &TkwDXFLayer::IsFrozenByNewViewPort, 2},
        {"Locked", &TkwDXFLayer::SetLocked, &TkwDXFLayer::Locked, 4},
        {"XrefLink", &TkwDXFLayer::SetXrefLink, &TkwDXFLayer::XrefLink, 16 | 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto layer = MakeEntity<TkwDXFLayer>();
        // Bit 64 belongs to none of the four properties, so it shows that a setter leaves foreign
        // bits alone: Locked goes 64, 68, 64.
        layer->SetFlags(64);
        (layer.get()->*c.set)(true);
        EXPECT_EQ(layer->Flags(), 64 | c.bits);
        EXPECT_TRUE((layer.get()->*c.get)());
        (layer.get()->*c.set)(false);
        EXPECT_EQ(layer->Flags(), 64);
        EXPECT_FALSE((layer.get()->*c.get)());
    }
    auto layer = MakeEntity<TkwDXFLayer>();
    layer->SetFlags(16);
    EXPECT_TRUE(layer->XrefLink()) << "read from bit 16 alone";
}

TEST_F(Layer, AfterLoadSwitchesOffANegativeColourAndDropsByLayerLineTypes) {
    auto conv = MakeConverter();
    TkwDXFLineType* continuous = LineTypeOf(*conv, "CONTINUOUS");
    TkwDXFLineType* bylayer = LineTypeOf(*conv, "BYLAYER");
    TkwDXFLineType* byblock = LineTypeOf(*conv, "BYBLOCK");
    TkwDXFLineType* dashed = LineTypeOf(*conv, "Dashed");

    auto layer = MakeEntity<TkwDXFLayer>();
    // DXF marks a layer that is off with a negative colour number. The -5 is held unsigned as
    // 4294967291; AfterLoad turns it into 5 and makes the layer invisible.
    layer->SetColorCAD({acIndexColor, uint32_t(-5), {}});
    layer->SetLineType(bylayer);
    layer->AfterLoad(conv.get());
    EXPECT_EQ(layer->ColorCAD().Color, 5u);
    EXPECT_FALSE(layer->Visible());
    EXPECT_EQ(layer->LineType(), continuous);

    layer->SetLineType(byblock);
    // The colour is positive by now, so a second load leaves it at 5.
    layer->AfterLoad(conv.get());
    EXPECT_EQ(layer->LineType(), continuous);
    EXPECT_EQ(layer->ColorCAD().Color, 5u);

    // An ordinary line type of the table is kept; only the by-layer and by-block ones are swapped,
    // as a layer cannot take its line type from itself.
    layer->SetLineType(dashed);
    layer->AfterLoad(conv.get());
    EXPECT_EQ(layer->LineType(), dashed);

    // Without CONTINUOUS in the table the layer is left without a line type: continuous.
    auto bare = MakeConverter();
    // The case rests on this: if a new converter brought CONTINUOUS along, AfterLoad would find it
    // and the null below could not come about.
    ASSERT_EQ(bare->LTypeByName("CONTINUOUS"), nullptr);
    // The mixed-case spelling is dropped just as BYLAYER is above.
    layer->SetLineType(LineTypeOf(*bare, "ByLayer"));
    layer->AfterLoad(bare.get());
    EXPECT_EQ(layer->LineType(), nullptr);
    EXPECT_EQ(layer->Lines(), DefaultContinuousLines());
}

TEST_F(Layer, LinesComeFromTheLineType) {
    auto dashed = MakeEntity<TkwDXFLineType>();
    dashed->GetOwneredItem()->ObjAddRef();  // held by the test as a table would
    auto layer = MakeEntity<TkwDXFLayer>();
    layer->SetLineType(dashed.get());
    EXPECT_EQ(layer->Lines(), dashed->Lines());
    // The layer lets go first, so the test's own reference is the last one and the count ends at
    // zero.
    layer->SetLineType(nullptr);
    dashed->GetOwneredItem()->ObjRelease();
}

// The layer counts the line type it uses and lets go of it when it takes another or goes; a
// line type of no database is its creator's to free all the same.
TEST_F(Layer, ReplacingOrFreeingReleasesAnUnownedLineType) {
    CountedLineType::Frees = 0;
    auto layer = MakeEntity<TkwDXFLayer>();
    auto first = MakeEntity<CountedLineType>();
    layer->SetLineType(first.get());
    EXPECT_EQ(first->GetOwneredItem()->RefCount(), 1);
    auto kept = MakeEntity<TkwDXFLineType>();
    kept->GetOwneredItem()->ObjAddRef();
    layer->SetLineType(kept.get());
    EXPECT_EQ(first->GetOwneredItem()->RefCount(), 0) << "the only holder let it go";

    auto second = MakeEntity<CountedLineType>();
    layer->SetLineType(second.get());
    layer.reset();
    EXPECT_EQ(second->GetOwneredItem()->RefCount(), 0) << "freeing the layer releases it";
    // If the layer destroyed a line type at count zero, this would already be above zero and the
    // resets below would free the same objects again.
    EXPECT_EQ(CountedLineType::Frees, 0);
    first.reset();
    second.reset();
    EXPECT_EQ(CountedLineType::Frees, 2);
    // The count of kept rose to 2 when the layer took it and fell to 1 when second replaced it, so
    // this release of the test's own reference returns 0.
    EXPECT_EQ(kept->GetOwneredItem()->ObjRelease(), 0);
}

TEST_F(Layer, UsedWhileAHolderRefersToIt) {
    auto conv = MakeConverter();
    // The table makes the layer on demand and keeps it, so the plain pointer is good as long as
    // conv lives.
    auto* layer = dynamic_cast<TkwDXFLayer*>(conv->LayerByName("Walls"));
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->Used()) << "the table's own reference does not count";
    {
        // Lives only in this scope: its end must release the layer for Used to turn false again.
        auto entity = MakeEntity<TkwDXFObjectEntity>();
        entity->SetLayer(layer);
        EXPECT_TRUE(layer->Used());
    }
    EXPECT_FALSE(layer->Used());
}

TEST_F(Layer, LinkedLineTypeIsResolvedFromTheLineTypes) {
    auto conv = MakeConverter();
    TkwDXFLineType* dashed = LineTypeOf(*conv, "DASHED");
    auto layer = MakeEntity<TkwDXFLayer>();
    // The link holds a name in place of a pointer. ResolveReferences looks it up without regard to
    // case, so "dashed" finds "DASHED", and then clears the link.
    layer->LineTypeItem().SetLink(std::make_unique<TkwLinkObject>("dashed"));
    layer->ResolveReferences(conv.get());
    EXPECT_EQ(layer->LineType(), dashed);
    EXPECT_EQ(layer->LineTypeItem().Link(), nullptr);
}

TEST_F(Layer, AssignCopiesTheLayerState) {
    auto conv = MakeConverter();
    TkwDXFLineType* dashed = LineTypeOf(*conv, "DASHED");
    auto source = MakeEntity<TkwDXFLayer>();
    source->SetName("Walls");
    // Colour 3, invisible and not plotting all differ from a new layer's 7, true and true, so a
    // field that AssignEntity skipped would show on the copy.
    source->SetColorCAD({acIndexColor, 3, {}});
    source->SetLocked(true);
    source->SetVisible(false);
    source->SetIsPlotting(false);
    source->SetLineType(dashed);
    auto copy = MakeEntity<TkwDXFLayer>();
    copy->AssignEntity(source.get());
    EXPECT_EQ(copy->Name(), "Walls");
    EXPECT_EQ(copy->ColorCAD().Color, 3u);
    EXPECT_TRUE(copy->Locked());
    EXPECT_FALSE(copy->Visible());
    EXPECT_FALSE(copy->IsPlotting());
    // The line type is shared and not duplicated: both layers point to the same table entry.
    EXPECT_EQ(copy->LineType(), dashed);
}

TEST_F(Layer, VisibilityOfEntitiesFollowsTheLayer) {
    auto layer = MakeEntity<TkwDXFLayer>();
    // Held by the test, so the count does not reach zero when the entity lets go of the layer.
    layer->GetOwneredItem()->ObjAddRef();
    auto entity = MakeEntity<TkwDXFObjectEntity>();
    entity->SetLayer(layer.get());
    EXPECT_TRUE(entity->Visible());
    // Frozen and off each hide the entity by themselves, so one is undone before the other is
    // tried.
    layer->SetFrozen(true);
    EXPECT_FALSE(entity->Visible());
    layer->SetFrozen(false);
    layer->SetVisible(false);
    EXPECT_FALSE(entity->Visible());
    layer->SetVisible(true);
    layer->SetLocked(true);
    EXPECT_TRUE(entity->Visible()) << "a locked layer is still drawn";
    entity.reset();
    layer->GetOwneredItem()->ObjRelease();
}

// --- XML ------------------------------------------------------------------------------------

struct ParsedLayers {
    // The node below points into the tree this parser holds, so the two are kept together and node
    // must not be used after the parser is gone.
    TkwParser parser;
    TkwNode* node = nullptr;
    explicit ParsedLayers(const std::string& text) {
        EXPECT_TRUE(parser.LoadFromString(text));
        node = dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0));
    }
};

TEST_F(Layer, XmlWritesTheStateAlwaysInItsOrder) {
    auto layer = MakeEntity<TkwDXFLayer>();
    // This name alone makes IsPlotting come out as "false" below; nothing here sets the flag.
    layer->SetName("defpoints");
    layer->SetLocked(true);
    layer->SetXrefLink(true);
    TkwNode parent;
    TkwNode* n = layer->ToXML(&parent, {});
    std::vector<std::string> names;
    for (int32_t i = 0; i < n->AttributeNodesCount(); ++i)
        names.push_back(n->GetAttributeNode(i)->GetName());
    const std::vector<std::string> tail = {"Visible",  "Locked",    "Frozen", "FrozenByNewViewPort",
                                           "XrefLink", "IsPlotting"};
    // Guards the step back of six from the end, which would be undefined on a shorter list. What
    // comes before those six is not compared.
    ASSERT_GE(names.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - 6, names.end()), tail);
    EXPECT_EQ(n->GetAttributeByName("Locked")->ValueAsStr(), "true");
    EXPECT_EQ(n->GetAttributeByName("Frozen")->ValueAsStr(), "false");
    EXPECT_EQ(n->GetAttributeByName("XrefLink")->ValueAsStr(), "true");
    EXPECT_EQ(n->GetAttributeByName("IsPlotting")->ValueAsStr(), "false");
}

TEST_F(Layer, XmlReadsTheStateAndReportsBadNames) {
    // The check flag decides whether a bad name is stored, but it is reported either way. "a&lt;b"
    // reaches the layer as "a<b": checked, the old "0" stays; unchecked, it is stored; both return
    // 1.
    const struct {
        const char* name;
        bool check;
        // Both the return value of FromXML and the number of error nodes expected.
        int32_t result;
        const char* stored;
    } cases[] = {
        {"Walls", true, 0, "Walls"},
        {"A*B", true, 1, "A*B"},   // stored, but reported by the strict rule
        {"a&lt;b", true, 1, "0"},  // refused and reported, not raised
        {"a&lt;b", false, 1, "a<b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name comes last: a reported error ends the reading.
        ParsedLayers doc(
            std::string("<dvlLayer Visible='false' Locked='true' Frozen='true'"
                        " FrozenByNewViewPort='true' XrefLink='true' IsPlotting='false'"
                        " Name='") +
            c.name + "'/>");
        auto layer = MakeEntity<TkwDXFLayer>();
        // The name that stays when the one in the document is refused.
        layer->SetName("0");
        layer->SetIsCheckName(c.check);
        TkwNode errors;
        TkwResultNode result(&errors);
        EXPECT_EQ(layer->FromXML(doc.node, &result), c.result);
        EXPECT_EQ(errors.ChildNodesCount(), c.result);
        EXPECT_EQ(layer->Name(), c.stored);
        EXPECT_FALSE(layer->Visible());
        EXPECT_TRUE(layer->Locked());
        EXPECT_TRUE(layer->Frozen());
        EXPECT_TRUE(layer->IsFrozenByNewViewPort());
        // One XML attribute sets both link bits, 16 + 32 = 48, as SetXrefLink does.
        EXPECT_EQ(layer->Flags() & 48, 48);
        EXPECT_FALSE(layer->IsPlotting());
    }
}

}  // namespace
}  // namespace ravlin
