/*
 * Checks how model objects get their names, how they are written to XML nodes and read back, and
 * how classes are registered and looked up. FromXML passes attributes to LoadXMLAttribute, whose
 * result steers the reading: 0 means taken, -1 is reported as unsupported and skipped, 1 ends the
 * element. Errors become child nodes of the node that TkwResultNode wraps, and the tests read
 * their messages there. Reload comes at the end of a successful load, so its counter tells whether
 * that end was reached.
 */
#include <gtest/gtest.h>

#include "CAD/base/ObjectRoot.h"
#include "CAD/base/XmlParser.h"

using namespace ravlin;

namespace {

// Small model classes standing in for the drawing model's.
class TkwDXFLine : public TkwListObject {
    KW_DECLARE_OBJECT_CLASS()
public:
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override {
        // The base class is asked first, and any answer other than -1 is final. Only an attribute
        // unknown to it goes on to the ids of this class.
        int32_t r = TkwListObject::LoadXMLAttribute(id, node, result, isChild);
        if (r != -1) return r;
        if (id.Id == 2) {  // Flags
            std::string v = node->ValueAsStr();
            // Only plain digits get through, so "-5" and "12a" are refused. The check has to come
            // before std::stoi, which throws on an empty string and would quietly read "12a" as
            // 12.
            if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) {
                // A load may run without a result object, and then the error has no node to go to.
                // AddXMLError accepts the null and reports nothing.
                AddXMLError(this, result ? result->GetResultNode() : nullptr, 0, 4, node);
                return 1;
            }
            Flags = std::stoi(v);
            return 0;
        }
        return -1;
    }
    // Counts instead of reloading, so a test can tell a finished load (1) from one that broke off
    // (0).
    void Reload() override { ++Reloads; }
    int32_t Flags = 0;
    int Reloads = 0;
};
KW_DEFINE_OBJECT_CLASS(TkwDXFLine, TkwListObject, {})

class TkwDXFArc : public TkwListObject {
    KW_DECLARE_OBJECT_CLASS()
};
KW_DEFINE_OBJECT_CLASS(TkwDXFArc, TkwListObject, {})

class TkwDXFConverter : public TkwListObject {
    KW_DECLARE_OBJECT_CLASS()
};
KW_DEFINE_OBJECT_CLASS(TkwDXFConverter, TkwListObject, "Converter")

TEST(ObjectRoot, PropertyAndXMLNames) {
    // A "TkwDXF" or "TkwCAD" prefix is dropped whole and a bare "Tkw" loses just those three
    // letters, while "Tkw2D" leaves an "h" in its place. The last two cases show that a name
    // without the exact prefix, letter case included, stays as it is.
    const std::pair<const char*, const char*> cases[] = {{"TkwDXFLWPolyline", "LWPolyline"},
                                                         {"TkwCADWipeout", "Wipeout"},
                                                         {"Tkw2DBoundaryList", "hBoundaryList"},
                                                         {"TkwListObject", "ListObject"},
                                                         {"TOther", "TOther"},
                                                         {"tkwDXFLine", "tkwDXFLine"}};
    for (auto [cls, name] : cases) EXPECT_EQ(PropertyNameOfClassName(cls), name) << cls;
    TkwDXFLine line;
    EXPECT_EQ(line.GetPropertyName(), "Line");
    EXPECT_EQ(line.GetXMLName(), "dvlLine");
    EXPECT_EQ(line.GetStrValue(), "Line");
    EXPECT_EQ(TkwListObject::ClassInfo().GetXMLName(), "dvlListObject");
    EXPECT_EQ(TkwDXFConverter::ClassInfo().GetXMLName(), "dvlConverter");
    // The article follows the first letter of the property name: "an Arc", but "a Line".
    EXPECT_EQ(TkwDXFArc().XMLDescription(), "Represents an Arc in a Drawing Database.");
    EXPECT_EQ(line.XMLDescription(), "Represents a Line in a Drawing Database.");
    EXPECT_TRUE(TkwDXFLine::ClassInfo().InheritsFrom(TkwObject::ClassInfo()));
}

TEST(ObjectRoot, ObjectsAreSameOnlyAsThemselves) {
    TkwDXFLine a, b;
    EXPECT_TRUE(a.IsSameValue(&a));
    EXPECT_FALSE(a.IsSameValue(&b));
    EXPECT_FALSE(a.SetStrValue("x"));
    EXPECT_FALSE(a.IsLikeGroup());
    EXPECT_EQ(a.EnumType(), opObject);
}

TEST(ObjectRoot, ToXMLLinksTheNode) {
    TkwNode parent;
    TkwDXFLine line;
    // The new node hangs under the given parent and points back to the object through Entity. Its
    // own value stays undefined, as an object has no single value to write.
    TkwNode* n = line.ToXML(&parent, {});
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Name(), "dvlLine");
    EXPECT_EQ(n->Entity(), &line);
    EXPECT_EQ(n->ValueData()->ValueType(), dtUndefined);
    EXPECT_EQ(parent.ChildNodesCount(), 1);
}

// Parses a text and keeps the parser next to the node, since the node belongs to the tree under
// the parser's root. Keep the Loaded object alive for as long as its node is used. The cast gives
// null if the first node is not a TkwNode.
struct Loaded {
    TkwParser parser;
    TkwNode* node = nullptr;
    explicit Loaded(const char* text) {
        parser.SetDebugInfo(true);
        EXPECT_TRUE(parser.LoadFromString(text));
        node = dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0));
    }
};

TEST(ObjectRoot, UnknownAttributeIsReportedAndSkipped) {
    Loaded doc("<dvlLine Foo='1' Flags='5'/>");
    TkwNode errors;
    TkwResultNode result(&errors);
    TkwDXFLine line;
    EXPECT_EQ(line.FromXML(doc.node, &result), 0);
    EXPECT_EQ(line.Flags, 5);
    EXPECT_EQ(line.Reloads, 1);
    ASSERT_EQ(errors.ChildNodesCount(), 1);
    TkwNodeSample* e = errors.GetChildNode(0);
    EXPECT_EQ(e->Name(), "Error");
    EXPECT_EQ(e->GetAttributeByName("Message")->ValueAsStr(), "Unsupported Attribute Foo");
    EXPECT_EQ(e->GetAttributeByName("Position")->ValueAsStr(), "10,1");

    TkwDXFLine quiet;
    EXPECT_EQ(quiet.FromXML(doc.node, nullptr), 0);  // nothing reported without a result
    EXPECT_EQ(quiet.Reloads, 1);
}

TEST(ObjectRoot, ChildrenAndSubEntities) {
    Loaded doc("<dvlLine SubEntities='x'><SubEntities/><dvlArc/><Bar/></dvlLine>");
    TkwNode errors;
    TkwResultNode result(&errors);
    TkwDXFLine line;
    // Unsupported names are reported but do not fail the load, so the result is still 0.
    EXPECT_EQ(line.FromXML(doc.node, &result), 0);
    std::vector<std::string> messages;
    for (int32_t i = 0; i < errors.ChildNodesCount(); ++i)
        messages.push_back(errors.GetChildNode(i)->GetAttributeByName("Message")->ValueAsStr());
    // The attribute SubEntities is unsupported; the child goes to LoadXMLChildren; the line
    // takes no dvlArc child; Bar is unknown.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Unsupported Attribute SubEntities");
    EXPECT_EQ(messages[1], "Unsupported Child dvlArc");
    EXPECT_EQ(messages[2], "Unsupported Child Bar");
}

// The bad Flags value makes LoadXMLAttribute return 1, which FromXML passes on at once. Foo comes
// after it and is never reached, hence a single error and no Reload.
TEST(ObjectRoot, ValueErrorStopsTheElement) {
    Loaded doc("<dvlLine Flags='x' Foo='1'/>");
    TkwNode errors;
    TkwResultNode result(&errors);
    TkwDXFLine line;
    EXPECT_EQ(line.FromXML(doc.node, &result), 1);
    EXPECT_EQ(line.Reloads, 0);
    ASSERT_EQ(errors.ChildNodesCount(), 1);
    EXPECT_EQ(errors.GetChildNode(0)->GetAttributeByName("Message")->ValueAsStr(), "value error");
}

TEST(ObjectRoot, ErrorMessagesByCode) {
    TkwNode source;
    source.SetName("Src");
    const std::pair<uint8_t, const char*> cases[] = {
        {1, "The lineweight value is out of range."},
        {6, "Not the correct name."},
        {197, "The globalwidth value is out of range."},
        {9, "Color"},
        {4, "value error"}};
    for (auto [code, text] : cases) {
        TkwNode errors;
        AddXMLError(nullptr, &errors, 1, code, &source);
        ASSERT_EQ(errors.ChildNodesCount(), 1);
        EXPECT_EQ(errors.GetChildNode(0)->GetAttributeByName("Message")->ValueAsStr(), text);
        // The source node was built by hand rather than parsed, so the error carries no Position.
        EXPECT_EQ(errors.GetChildNode(0)->GetAttributeByName("Position"), nullptr);
    }
    TkwNode errors;
    TkwNodeComment comment;
    AddXMLError(nullptr, &errors, 0, 0, &comment);  // neither element nor attribute
    AddXMLError(nullptr, nullptr, 0, 0, &source);
    EXPECT_EQ(errors.ChildNodesCount(), 0);
}

TEST(ObjectRoot, Registries) {
    TkwGlobalkwTypes types;
    types.AddClass(TkwDXFLine::ClassInfo());
    types.AddClass(TkwDXFArc::ClassInfo());
    types.AddClass(TkwDXFLine::ClassInfo());  // a second time: the XML name is kept once
    types.Sort();
    // Look-ups ignore letter case but want the full XML name with its "dvl" prefix. The bare
    // "Line" is therefore not found here, while GetClassByPropertyName takes exactly that short
    // form.
    EXPECT_EQ(types.GetClassByName("DVLLINE"), &TkwDXFLine::ClassInfo());
    EXPECT_EQ(types.GetClassByName("dvlArc"), &TkwDXFArc::ClassInfo());
    EXPECT_EQ(types.GetClassByName("Line"), nullptr);
    EXPECT_EQ(types.GetClassByPropertyName("ARC"), &TkwDXFArc::ClassInfo());

    TkwGlobalkwObjectsInfo info;
    EXPECT_EQ(info.GetInfo(&TkwDXFLine::ClassInfo()), nullptr);
    // The arc goes in first, so finding opHeight for the line shows that the entry is matched by
    // its class and not by its place.
    info.Add({&TkwDXFArc::ClassInfo(), opWidth});
    info.Add({&TkwDXFLine::ClassInfo(), opHeight});
    ASSERT_NE(info.GetInfo(&TkwDXFLine::ClassInfo()), nullptr);
    EXPECT_EQ(info.GetInfo(&TkwDXFLine::ClassInfo())->ObjType, opHeight);

    TkwGlobalkwObjects owned;
    owned.Add(std::make_unique<TkwDXFLine>());
    owned.Add(std::make_unique<TkwDXFArc>());
    owned.ClearFull();
    EXPECT_EQ(owned.Count(), 0);
}

TEST(ObjectRoot, ResolvingNames) {
    // This registry is shared by the whole process, so the class stays registered for tests that
    // run later.
    GlobalkwTypes().AddClass(TkwDXFArc::ClassInfo());
    TkwXMLNodeId arc = ResolveXMLName("dvlArc");
    EXPECT_EQ(arc.Id, kXMLIdRegisteredClass);
    EXPECT_EQ(arc.Class, &TkwDXFArc::ClassInfo());
    EXPECT_EQ(ResolveXMLName("SubEntities").Id, kXMLIdSubEntities);
    // Built-in names have fixed ids and are matched in any letter case. An unknown name gives 0.
    EXPECT_EQ(ResolveXMLName("LINEWEIGHT").Id, 1);
    EXPECT_EQ(ResolveXMLName("nothing").Id, 0);
    auto made = TkwDXFArc::ClassInfo().Create();
    EXPECT_EQ(made->GetXMLName(), "dvlArc");
}

}  // namespace
