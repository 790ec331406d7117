/*
 * Tests the XML form of a drawing in both directions. ToXML hangs a node tree under a parent, and
 * FromXML reads such a tree, or one parsed from text, into a converter while problems are
 * collected in an optional result node. Section elements are matched to the drawing's own
 * sections, and loose entities land in model space. The fixture gives each test a fresh drawing,
 * and the round-trip tests compare it with a second one filled from its output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "CAD/base/XmlParser.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/BoundaryCurves.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/HeaderSection.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Text.h"

namespace ravlin {
namespace {

class DrawingXml : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is shared by the whole process, so it is emptied first in case an earlier
        // test left other classes under the same names.
        FreeEntityClassRegistry();
        RegisterModelClasses();
        conv = NewDrawing();
    }
    void TearDown() override {
        // The drawing has to go before the registry does. As a fixture member it would otherwise
        // live on until after TearDown and be destroyed with the classes already unregistered.
        conv.reset();
        FreeEntityClassRegistry();
    }

    static TkwConverterRef<> NewDrawing() {
        TkwConverterRef<> c = MakeConverter();
        // The two calls belong together and in this order: the first sets up the sections, the
        // second completes them. A drawing made for reading back goes through the same pair, so
        // source and copy start from equal contents.
        c->InitializeSectionsBegin();
        c->InitializeSectionsEnd(true);
        return c;
    }

    // The "Name" of every child element, in order.
    static std::vector<std::string> SectionNames(TkwNodeSample* node) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < node->ChildNodesCount(); ++i) {
            TkwNodeSample* a = node->GetChildNode(i)->GetAttributeByName("Name");
            // A child without a name still takes a place in the list as "?", so a comparison fails
            // at the right position instead of seeing a shorter list.
            names.push_back(a ? a->ValueAsStr() : std::string("?"));
        }
        return names;
    }

    static TkwOwned<TkwDXFLine> Line(TFPoint a, TFPoint b) {
        auto line = MakeEntity<TkwDXFLine>();
        line->SetPoint(a);
        line->SetPoint1(b);
        return line;
    }

    TkwConverterRef<> conv;
};

TEST_F(DrawingXml, SectionsComeInTheirOrderAndEntitiesOnlyWhenAsked) {
    TkwNode root;
    TkwNode* plain = conv->ToXML(&root, {});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Name(), "dvlConverter");
    EXPECT_EQ(SectionNames(plain),
              (std::vector<std::string>{"HEADER", "TABLES", "BLOCKS", "OBJECTS"}));
    // The second tree goes under the same root as the first; each call returns its own node, so
    // the two are examined separately. ENTITIES appears between BLOCKS and OBJECTS, not at the
    // end.
    TkwNode* full = conv->ToXML(&root, TkwXMLModes{xmAddSectionEntities});
    EXPECT_EQ(SectionNames(full),
              (std::vector<std::string>{"HEADER", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"}));
    // The two sections of the XML form are made once and are no part of the drawing's tree.
    std::vector<TkwDXFEntity*> a, b;
    // Asking twice and comparing pointers shows that the second call hands out the same objects
    // and makes no new ones.
    conv->GetSubEntities(&a);
    conv->GetSubEntities(&b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(conv->Main()->IndexOfEntity(conv->HeaderSection()), -1);
    // A null list is allowed and simply collects nothing.
    conv->GetSubEntities(nullptr);
}

TEST_F(DrawingXml, LooseEntitiesGoIntoModelSpace) {
    TkwDXFEntity* model = conv->ModelSpaceBlock();
    ASSERT_NE(model, nullptr);
    // Model space may already hold something, so the test counts from here and does not assume an
    // empty block.
    const int32_t before = model->Count();
    TkwNode container;
    container.SetName("Drawing");
    // The line is a temporary that dies at the end of the statement. What stays in the container
    // is its XML alone, so the entities found later must have been made by the reader.
    Line({0, 0, 0}, {5, 0, 0})->ToXML(&container, {});
    Line({0, 0, 0}, {0, 7, 0})->ToXML(&container, {});
    TkwNode errors;
    TkwResultNode result(&errors);
    EXPECT_EQ(conv->FromXML(&container, &result), 0);
    ASSERT_EQ(model->Count(), before + 2);
    // The last child must be the second line written: reading keeps the order of the elements. Its
    // end point {0, 7, 0} tells it from the first, which ends at {5, 0, 0}.
    auto* second = dynamic_cast<TkwDXFLine*>(model->GetEntity(before + 1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Point1(), (TFPoint{0, 7, 0}));
}

TEST_F(DrawingXml, LooseSectionElementsAreReadAsSections) {
    // A loose container may mix a section element with entities.
    TkwParser parser;
    ASSERT_TRUE(parser.LoadFromString(
        "<Drawing><dvlSectionHeader Name='HEADER' TextSize='2.5'/></Drawing>"));
    auto* node = dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0));
    auto line = Line({1, 1, 0}, {2, 2, 0});
    // The line joins the parsed header element as a sibling, giving one container with a section
    // element followed by an entity.
    line->ToXML(node, {});
    const int32_t before = conv->ModelSpaceBlock()->Count();
    EXPECT_EQ(conv->FromXML(node, nullptr), 0);
    // The header element changes a variable and adds nothing to model space, so the count below
    // grows by one for the line and not by two.
    EXPECT_DOUBLE_EQ(conv->HeadVarStruct().TextSize, 2.5);
    EXPECT_EQ(conv->ModelSpaceBlock()->Count(), before + 1);
}

TEST_F(DrawingXml, ASectionElementThatNamesNoSectionIsAnError) {
    // A section element can fail in three ways here: a name that matches no section, neither name
    // nor handle, and a handle that leads to nothing. They must end in the same exception and not
    // in an ordinary error code.
    for (const char* text : {"<dvlConverter><dvlSectionTables Name='NOPE'/></dvlConverter>",
                             "<dvlConverter><dvlSectionTables/></dvlConverter>",
                             "<dvlConverter><dvlSectionTables Handle='$FFFF'/></dvlConverter>"}) {
        TkwParser parser;
        ASSERT_TRUE(parser.LoadFromString(text));
        try {
            conv->FromXML(parser.ROOT().GetNode(0), nullptr);
            // Reached only when FromXML returned without throwing, which is the failure this test
            // looks for.
            ADD_FAILURE() << text;
        } catch (const platform::Exception& e) {
            EXPECT_STREQ(e.what(), "Error section!") << text;
        }
    }
}

TEST_F(DrawingXml, HandleAliases) {
    auto owned = Line({0, 0, 0}, {1, 0, 0});
    // The handle 0x2A is 42 in decimal, so the alias, the decimal and the hexadecimal spelling
    // below lead to the same value.
    owned->SetHandle(0x2A);
    TkwDXFEntity* line = conv->Adopt(std::move(owned));
    conv->SaveHandleAlias("@5", line);
    conv->SaveHandleAlias("@250", line);  // no such slot: ignored
    struct Case {
        const char* text;
        // "@" marks an alias, "$" a hexadecimal number, and bare digits are decimal. An alias that
        // was never stored or is not a number gives 0, which stands for no handle.
        uint64_t handle;
    } cases[] = {{"@5", 0x2A}, {"42", 42}, {"$2A", 0x2A}, {"@250", 0}, {"@6", 0}, {"@x", 0}};
    for (const Case& c : cases) EXPECT_EQ(conv->RestoreHandle(c.text), c.handle) << c.text;
    TkwNode attr;
    attr.AddAttribNV("Handle", "@5");
    // A handle attribute is read by the same rules as the plain text, alias included, and a
    // missing attribute counts as 0.
    EXPECT_EQ(conv->HandleFromXMLNode(attr.GetAttributeByName("Handle")), 0x2Au);
    EXPECT_EQ(conv->HandleFromXMLNode(nullptr), 0u);
}

TEST_F(DrawingXml, AnEntityReadFromXmlKeepsItsAlias) {
    TkwParser parser;
    ASSERT_TRUE(parser.LoadFromString("<Drawing><dvlLine HandleSave='@7'/></Drawing>"));
    EXPECT_EQ(conv->FromXML(parser.ROOT().GetNode(0), nullptr), 0);
    TkwDXFEntity* model = conv->ModelSpaceBlock();
    // Loose entities are appended, so the one just read is the last child of model space.
    TkwDXFEntity* read = model->GetEntity(model->Count() - 1);
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read->Handle(), 0u);
    // The alias 7 is not taken as the entity's handle. The entity gets a handle in this drawing,
    // and the alias is recorded as leading to it, so later references to "@7" in the same input
    // can be resolved.
    EXPECT_EQ(conv->RestoreHandle("@7"), read->Handle());
}

TEST_F(DrawingXml, LayerAndLineTypeReferences) {
    EXPECT_EQ(conv->LineTypeFromXMLValue("$FFFF1"), conv->LTypeByName("CONTINUOUS"));
    // A layer name the drawing does not know creates the layer with the spelling given, so a
    // reference never has to wait for its table entry.
    TkwDXFEntity* made = conv->LayerFromXMLValue("NEWLAYER");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Name(), "NEWLAYER");
}

// A child whose load is refused leaves an owner that lists only what it lists: a proxy, an
// insert and a polyline go on with their next child.
TEST_F(DrawingXml, AChildWhoseLoadIsRefusedLeavesItsOwner) {
    // In each case the first child carries a negative line weight that makes its load fail, and
    // the second is sound. The kept class name identifies the survivor's type.
    const struct {
        const char* text;
        std::string kept;
    } cases[] = {
        {"<Drawing><dvlProxy Handle='$A0'><SubEntities><dvlText Handle='$A1' LineWeight='-0.02'/>"
         "<dvlText Handle='$A2' Text='kept'/></SubEntities></dvlProxy></Drawing>",
         "TkwDXFText"},
        {"<Drawing><dvlInsert Handle='$B0'><SubEntities><dvlAttrib Handle='$B1' LineWeight='-0.5'/>"
         "<dvlAttrib Handle='$B2' Tag='KEPT'/></SubEntities></dvlInsert></Drawing>",
         "TkwDXFAttrib"},
        {"<Drawing><dvlPolyline Handle='$C0'><SubEntities><dvlVertex Handle='$C1' "
         "LineWeight='-7'/><dvlVertex Handle='$C2'/></SubEntities></dvlPolyline></Drawing>",
         "TkwDXFVertex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TkwParser parser;
        ASSERT_TRUE(parser.LoadFromString(c.text));
        TkwNode errors;
        TkwResultNode result(&errors);
        // A refused child does not turn the whole read into a failure: the result stays 0 and the
        // refusal is found among the error nodes.
        EXPECT_EQ(conv->FromXML(parser.ROOT().GetNode(0), &result), 0);
        TkwDXFEntity* model = conv->ModelSpaceBlock();
        // The cases share one drawing, so model space keeps the owners of earlier rounds. The
        // newest one is always last.
        TkwDXFEntity* owner = model->GetEntity(model->Count() - 1);
        ASSERT_NE(owner, nullptr);
        ASSERT_EQ(owner->Count(), 1);
        ASSERT_NE(owner->GetEntity(0), nullptr);
        EXPECT_EQ(owner->GetEntity(0)->ClassType().ClassName, c.kept);
        // The handles are spaced so that the survivor is known by number: for owner $A0 the
        // refused child is $A1 and the kept one $A2, which is the owner's handle plus 2.
        EXPECT_EQ(owner->GetEntity(0)->Handle(), owner->Handle() + 2);
        bool reported = false;
        for (int32_t i = 0; i < errors.ChildNodesCount(); ++i)
            reported |= errors.GetChildNode(i)->Name() == "Error";
        EXPECT_TRUE(reported);
    }
}

// The classes of a group's children and how many of each.
std::map<std::string, int32_t> ClassCounts(const TkwDXFEntity* group) {
    std::map<std::string, int32_t> counts;
    // A null group yields an empty map and empty slots are skipped, so two groups can be compared
    // without checking them first.
    for (int32_t i = 0; group && i < group->Count(); ++i)
        if (const TkwDXFEntity* e = group->GetEntity(i))
            ++counts[std::string(e->ClassType().ClassName)];
    return counts;
}

template <class T>
T* FirstOf(const TkwDXFEntity* group) {
    // Returns the first child that is a T or derived from it, and null when there is none or the
    // group itself is null.
    for (int32_t i = 0; group && i < group->Count(); ++i)
        if (auto* e = dynamic_cast<T*>(group->GetEntity(i))) return e;
    return nullptr;
}

TEST_F(DrawingXml, ADrawingWrittenAndReadBackKeepsItsContent) {
    auto* walls = dynamic_cast<TkwDXFLayer*>(conv->LayerByName("WALLS"));
    ASSERT_NE(walls, nullptr);
    walls->SetColor(3);
    auto* door = dynamic_cast<TkwDXFBlock*>(
        conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", "DOOR"));
    ASSERT_NE(door, nullptr);
    // The line is listed in the block before the block's LoadHooks runs, so the hooks see the
    // finished content. The insert made below then refers to a block that is already complete.
    AddOwnedEntity(door, Line({0, 0, 0}, {1, 2, 0}));
    door->LoadHooks(conv.get());
    TkwDXFEntity* model = conv->ModelSpaceBlock();

    auto insert = MakeEntity<TkwDXFInsert>();
    insert->SetBlock(door);
    insert->SetPoint({10, 20, 0});
    insert->SetLayer(walls);
    auto text = MakeEntity<TkwDXFText>();
    text->SetText("Kitchen");
    text->SetPoint({3, 4, 0});
    auto dim = MakeEntity<TkwDXFDimension>();
    dim->SetLinDefPoint1({0, 0, 0});
    dim->SetLinDefPoint2({10, 0, 0});
    dim->SetDefPoint({10, 5, 0});
    auto hatch = MakeEntity<TkwCADHatch>();
    Tkw2DBoundaryList* path = hatch->AddBoundaryList(kBoundaryExternal);
    const TF2DPoint c[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}};
    // The index wraps with % 4, so the fourth edge runs from c[3] back to c[0] and the 6 by 6
    // square is closed.
    for (int i = 0; i < 4; ++i) path->Add(std::make_unique<Tkw2DLine>(c[i], c[(i + 1) % 4]));
    std::vector<TkwOwned<>> parts;
    parts.emplace_back(std::move(insert));
    parts.emplace_back(std::move(text));
    parts.emplace_back(std::move(dim));
    parts.emplace_back(std::move(hatch));
    for (TkwOwned<>& e : parts) {
        // The raw pointer is taken first because the move into model space empties e. LoadHooks
        // follows only after the entity is listed, when it can reach its owner.
        TkwDXFEntity* raw = e.get();
        ASSERT_GE(AddOwnedEntity(model, std::move(e)), 0);
        raw->LoadHooks(conv.get());
    }

    TkwNode root;
    TkwNode* written = conv->ToXML(&root, TkwXMLModes{xmAddSubEntities});
    ASSERT_NE(written, nullptr);

    TkwConverterRef<> copy = NewDrawing();
    TkwNode errors;
    TkwResultNode result(&errors);
    // The node tree goes straight into the second drawing without being turned into text, so this
    // covers writer and reader but not the parser.
    EXPECT_EQ(copy->FromXML(written, &result), 0);

    EXPECT_EQ(copy->GetCount(csLayers), conv->GetCount(csLayers));
    EXPECT_EQ(ClassCounts(copy->GetSection(csBlocks)), ClassCounts(conv->GetSection(csBlocks)));
    TkwDXFEntity* copyModel = copy->ModelSpaceBlock();
    EXPECT_EQ(ClassCounts(copyModel), ClassCounts(model));

    auto* copyWalls = copy->GetSection(csLayers)->FindEntByName("WALLS");
    ASSERT_NE(copyWalls, nullptr);
    EXPECT_EQ(copyWalls->Color(), 3u);
    auto* copyDoor = copy->BlockByName("DOOR");
    ASSERT_NE(copyDoor, nullptr);
    EXPECT_EQ(copyDoor->Count(), 1);
    auto* copyInsert = FirstOf<TkwDXFInsert>(copyModel);
    ASSERT_NE(copyInsert, nullptr);
    // The insert must point to the copy's own DOOR block. Comparing addresses would reveal a
    // reference left to the source drawing, which a comparison of names would miss.
    EXPECT_EQ(copyInsert->Block(), copyDoor);
    EXPECT_EQ(copyInsert->Point(), (TFPoint{10, 20, 0}));
    EXPECT_EQ(copyInsert->Layer(), copyWalls);
    auto* copyText = FirstOf<TkwDXFText>(copyModel);
    ASSERT_NE(copyText, nullptr);
    EXPECT_EQ(copyText->Text(), "Kitchen");
    EXPECT_EQ(copyText->Point(), (TFPoint{3, 4, 0}));
    auto* copyDim = FirstOf<TkwDXFDimension>(copyModel);
    ASSERT_NE(copyDim, nullptr);
    EXPECT_EQ(copyDim->DefPoint(), (TFPoint{10, 5, 0}));
    EXPECT_EQ(copyDim->LinDefPoint2(), (TFPoint{10, 0, 0}));
    auto* copyHatch = FirstOf<TkwCADHatch>(copyModel);
    ASSERT_NE(copyHatch, nullptr);
    ASSERT_EQ(copyHatch->BoundaryDataCount(), 1);
}

}  // namespace
}  // namespace ravlin

namespace ravlin {
namespace {

// The header comes before the tables: a current layer the new drawing does not have yet is
// refused with its own reason, and the variables after it are still read.
TEST_F(DrawingXml, AHeaderVariableRefusedLeavesTheOthersRead) {
    // Looking the layer up creates it in the source drawing only. The header written below
    // therefore names a layer that the copy does not have when it reads that header.
    conv->LayerByName("WALLS");
    TkwHeadVarStruct& h = *conv->HeadVarStructPtr();
    h.CLayer = "WALLS";
    h.TextSize = 7;
    h.DimProps.Dec = 5;
    TkwNode root;
    TkwNode* written = conv->ToXML(&root, TkwXMLModes{xmAddSubEntities});
    ASSERT_NE(written, nullptr);
    auto copy = MakeConverter();
    copy->InitializeSectionsBegin();
    copy->InitializeSectionsEnd(true);
    TkwNode errors;
    TkwResultNode result(&errors);
    copy->FromXML(written, &result);
    // The value 7 here and the 5 below were set after CLayer in the source, so finding them in the
    // copy shows that the refused name did not end the reading.
    EXPECT_EQ(copy->HeadVarStruct().TextSize, 7);
    EXPECT_EQ(copy->HeadVarStruct().DimProps.Dec, 5);
    std::vector<std::string> messages;
    for (int32_t i = 0; i < errors.ChildNodesCount(); ++i)
        if (TkwNodeSample* m = errors.GetChildNode(i)->GetAttributeByName("Message"))
            messages.push_back(m->ValueAsStr());
    // The message has to be the one about names. The next check rules out the line weight message,
    // so a refusal cannot be reported under another variable's reason.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Not the correct name."), messages.end());
    EXPECT_EQ(std::find(messages.begin(), messages.end(), "The lineweight value is out of range."),
              messages.end());
}

}  // namespace
}  // namespace ravlin
