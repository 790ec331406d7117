/*
 * Checks the node tree that the parser fills and the writer reads, partly on trees built by hand
 * and partly on parsed text. Names live in a shared table and nodes refer to them by index, which
 * look-up, renaming and the optional name index of a list all depend on. Parents own their
 * children: adding sets the owner, removing hands the node back to the caller, and copying builds
 * separate nodes. The later tests search the tree by attribute, either directly or through an
 * iterator with a pluggable condition.
 */
#include <gtest/gtest.h>

#include "CAD/base/XmlParser.h"

using namespace ravlin;

namespace {

TEST(XmlDocument, AddChildAndAttribute) {
    TkwNode n;
    n.SetName("n");
    EXPECT_EQ(n.AddChildNV("", "v"), nullptr);
    EXPECT_EQ(n.AddAttribNV("", "v"), nullptr);
    // The refused calls above left no trace: the child list is still null and appears with the
    // first accepted child.
    EXPECT_EQ(n.Childs(), nullptr);
    TkwNode* c = n.AddChildNV("c", "");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Owner(), &n);
    EXPECT_EQ(c->ValueData()->ValueType(), dtUndefined);
    TkwNodeAttrib* a = n.AddAttribNV("a", "");
    // An attribute is typed as a string from the start, whereas the child made the same way stays
    // undefined.
    EXPECT_EQ(a->ValueData()->ValueType(), dtString);
    EXPECT_EQ(n.GetAttributeByName("a"), a);
    EXPECT_EQ(n.GetChildByName("c"), c);
}

TEST(XmlDocument, FullNameSplitsAtTheFirstColon) {
    struct Case {
        const char* full;
        const char* prefix;
        const char* name;
    };
    const Case cases[] = {
        {"svg:rect", "svg", "rect"}, {"a:b:c", "a", "b:c"}, {"plain", "", "plain"}, {"", "", ""}};
    for (const auto& c : cases) {
        TkwNode n;
        // Giving the node a prefix first shows that a later name without a colon clears it rather
        // than keeping "old".
        n.SetFullName("old:name");
        n.SetFullName(c.full);
        EXPECT_EQ(n.Prefix(), c.prefix) << c.full;
        EXPECT_EQ(n.Name(), c.name) << c.full;
        EXPECT_EQ(n.FullName(), c.full) << c.full;
    }
}

// The table is case-sensitive, so "Width" and "width" get different indexes. Look-ups that ignore
// case therefore cannot rely on comparing one index.
TEST(XmlDocument, NamesAreInternedPerSpelling) {
    TkwNode a, b, c;
    a.SetName("Width");
    b.SetName("width");
    c.SetName("Width");
    EXPECT_NE(a.GetNameIndex(), b.GetNameIndex());
    EXPECT_EQ(a.GetNameIndex(), c.GetNameIndex());
    EXPECT_EQ(&a.Name(), &c.Name());  // one shared string
    EXPECT_EQ(TkwXMLNameTable::NameOf(a.GetNameIndex()), "Width");
}

// A list holding "Width" first and "width" later, padded to the given size.
std::unique_ptr<TkwNode> ListWithWidths(int count, bool caseSensitive) {
    auto n = std::make_unique<TkwNode>();
    n->AddAttribNV("Width", "upper");
    // Starts at 2 because the two width attributes count towards the total: for 40 the loop adds
    // 38 pads, and for 2 it adds none.
    for (int i = 2; i < count; ++i)
        n->AddAttribNV(std::string("pad").append(std::to_string(i)), "");
    n->AddAttribNV("width", "lower");
    n->Attributes()->SetCaseSensitivity(caseSensitive);
    return n;
}

TEST(XmlDocument, LookUpHonoursTheCaseRuleAtEverySize) {
    // The answers must be the same for short and long lists, whatever way of searching a given
    // size leads to.
    for (int count : {2, 8, 9, 40}) {
        auto insensitive = ListWithWidths(count, false);
        // Without case sensitivity the first match in list order wins, even though a later
        // attribute has exactly the requested spelling.
        EXPECT_EQ(insensitive->GetAttributeByName("width")->ValueAsStr(), "upper") << count;
        EXPECT_EQ(insensitive->GetAttributeByName("WIDTH")->ValueAsStr(), "upper") << count;
        auto sensitive = ListWithWidths(count, true);
        EXPECT_EQ(sensitive->GetAttributeByName("width")->ValueAsStr(), "lower") << count;
        EXPECT_EQ(sensitive->GetAttributeByName("Width")->ValueAsStr(), "upper") << count;
        EXPECT_EQ(sensitive->GetAttributeByName("WIDTH"), nullptr) << count;
        EXPECT_EQ(sensitive->GetAttributeByName("never-interned-name"), nullptr) << count;
    }
}

TEST(XmlDocument, NameIndexFollowsRenames) {
    TkwNode n;
    for (int i = 0; i < 20; ++i) n.AddChildNV(std::string("c").append(std::to_string(i)), "");
    // Switched on after the children exist, so the index has to take in nodes that are already in
    // the list.
    n.Childs()->SetQwickFind(true);
    TkwNodeSample* c5 = n.GetChildByName("c5");
    ASSERT_NE(c5, nullptr);
    // The rename goes through the node, not the list, yet the list's index has to drop "c5" and
    // learn "renamed".
    c5->SetName("renamed");
    EXPECT_EQ(n.GetChildByName("renamed"), c5);
    EXPECT_EQ(n.GetChildByName("c5"), nullptr);
    // Holding the removed node in a variable keeps it alive, so the null result below comes from
    // the index forgetting it and not from its destruction.
    auto taken = n.RemoveChild(c5);
    ASSERT_TRUE(taken);
    EXPECT_EQ(n.GetChildByName("renamed"), nullptr);  // no stale entry
    // The case rule changes while the index is on; entries made under the old rule must not hide
    // "c7" from a search for "C7".
    n.Childs()->SetCaseSensitivity(false);
    EXPECT_EQ(n.GetChildByName("C7")->Name(), "c7");
    n.Childs()->SetQwickFind(false);
    EXPECT_EQ(n.GetChildByName("C7")->Name(), "c7");
}

TEST(XmlDocument, RemoveOnlyOwnNodes) {
    TkwNode a, b;
    TkwNode* c = b.AddChildNV("c", "");
    // A node that belongs to another parent is refused with an empty pointer and stays where it
    // is.
    EXPECT_FALSE(a.RemoveChild(c));
    EXPECT_EQ(b.ChildNodesCount(), 1);
    auto taken = b.RemoveChild(c);
    EXPECT_TRUE(taken);
    // The caller now owns the node, so its link to the former parent has to be cleared.
    EXPECT_EQ(taken->Owner(), nullptr);
    EXPECT_EQ(b.ChildNodesCount(), 0);
    b.AddAttribNV("x", "1");
    EXPECT_FALSE(b.RemoveAttributeByName("y", true));
    EXPECT_TRUE(b.RemoveAttributeByName("x", true));
    EXPECT_EQ(b.AttributeNodesCount(), 0);
}

TEST(XmlDocument, CompareIgnoresText) {
    TkwNode a, b;
    a.SetName("e");
    b.SetName("E");
    a.SetTextAsStr("one");
    b.SetTextAsStr("two");
    // Neither the texts "one" and "two" nor the case of the names make a difference.
    EXPECT_EQ(a.Compare(&b, true), 0);
    a.AddAttribNV("x", "1");
    b.AddAttribNV("x", "1");
    b.AddAttribNV("y", "2");
    // One attribute against two orders the node with fewer first.
    EXPECT_EQ(a.Compare(&b, false), -1);
    TkwNodeComment comment;
    EXPECT_EQ(a.Compare(&comment, false), 1);
    TkwNode c, d;
    c.SetName("e");
    d.SetName("e");
    c.AddChildNV("k", "1");
    d.AddChildNV("k", "2");
    // The flag decides whether children are compared: the values 1 and 2 of "k" go unnoticed
    // without it and count with it.
    EXPECT_EQ(c.Compare(&d, false), 0);
    EXPECT_NE(c.Compare(&d, true), 0);
}

TEST(XmlDocument, AssignCopiesDeeply) {
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString("<r a='1'>text<c NodeValue='v'><d/></c></r>"));
    auto* src = dynamic_cast<TkwNode*>(p.ROOT().GetNode(0));
    src->Childs()->SetQwickFind(true);
    TkwNode copy;
    copy.Assign(*src);
    EXPECT_EQ(copy.Compare(src, true), 0);
    EXPECT_EQ(copy.TextAsStr(), "text");
    EXPECT_TRUE(copy.Childs()->QwickFind());
    // Copied children must point to the copy; an owner still naming the source would dangle once
    // the source is gone.
    EXPECT_EQ(copy.GetChildNode(0)->Owner(), &copy);
    EXPECT_EQ(copy.GetChildByName("c")->ValueAsStr(), "v");
    // Changing the source afterwards proves that the copy shares no nodes with it.
    src->GetChildNode(0)->SetValueAsStr("changed");
    EXPECT_EQ(copy.GetChildNode(0)->ValueAsStr(), "v");
}

TEST(XmlDocument, TypedAccessOnKindsWithoutData) {
    TkwNodeSample sample;
    EXPECT_EQ(sample.ValueAsInt(), 0);
    EXPECT_EQ(sample.ValueAsStr(), "");
    EXPECT_EQ(sample.TextAsFPoint(), TFPoint{});
    // The number and string getters fall back to a default, but there is none for a boolean, so
    // this one throws.
    EXPECT_THROW(sample.ValueAsBool(), EkwConvertError);
    sample.SetValueAsInt(5);  // ignored
    EXPECT_EQ(sample.UnitsOfMeasurements(), umUndefined);
    TkwNode n;
    n.SetValueAsStr("12px");
    // The unit is split from the number, so the same string yields both umPX and 12.
    EXPECT_EQ(n.UnitsOfMeasurements(), umPX);
    EXPECT_EQ(n.ValueAsDouble(), 12);
    n.SetTextAsDouble(2.5);
    EXPECT_EQ(n.TextAsStr(), "2.5");
}

TEST(XmlDocument, NamesOfNodeKinds) {
    EXPECT_EQ(TkwNodeComment().Name(), "Comment");
    EXPECT_EQ(TkwNodeCDATA().Name(), "CDATA");
    EXPECT_EQ(TkwNodeDocType().Name(), "DOCTYPE");
    TkwNodeEntity e;
    e.SetName("entity");
    // The keyword itself comes back in upper case; any other name, such as "amp2" below, keeps its
    // spelling.
    EXPECT_EQ(e.Name(), "ENTITY");
    e.SetName("amp2");
    EXPECT_EQ(e.Name(), "amp2");
    EXPECT_EQ(TkwNodeDocument().NodeType(), ntDocument);
    EXPECT_TRUE(TkwNodeDocument().IsSelfClosed());
    EXPECT_EQ(TkwNodeHTML().ClassID(), 2u);
}

TEST(XmlDocument, AttributeByTag) {
    TkwNode n;
    n.AddAttribNV("stroke-width", "2");
    // The tag constant stands for the attribute name "stroke-width", so no string is needed to
    // look it up.
    EXPECT_EQ(n.GetAttributeByTagID(idStrokeWidth)->ValueAsInt(), 2);
    EXPECT_EQ(n.GetAttributeByTagID(idFill), nullptr);
}

TEST(XmlDocument, Enumeration) {
    TkwNode n;
    auto none = GetChildsEnumerable(n);
    // A node without a child list can be enumerated; it simply ends at once.
    EXPECT_FALSE(none.MoveNext());
    n.AddChildNV("a", "");
    n.AddChildNV("b", "");
    auto e = GetChildsEnumerable(n);
    std::string names;
    while (e.MoveNext()) names += e.GetCurrent()->Name();
    // Reset goes back to before the first child, so the next MoveNext yields "a" again.
    e.Reset();
    while (e.MoveNext()) names += e.GetCurrent()->Name();
    EXPECT_EQ(names, "abab");
}

TEST(XmlDocument, NodeByAttributeValue) {
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString("<r><a id='X'/><b id='x'/><a/><a id='x'/></r>"));
    auto* r = dynamic_cast<TkwNode*>(p.ROOT().GetNode(0));
    // Both the element name and the value must fit: with case sensitivity child 0 fails on "X",
    // child 1 on its name and child 2 has no id, which leaves child 3.
    EXPECT_EQ(r->GetNodeByAttribValue("a", "id", "x", true), r->GetChildNode(3));
    EXPECT_EQ(r->GetNodeByAttribValue("a", "id", "x", false), r->GetChildNode(0));
    EXPECT_EQ(r->GetNodeByAttribValue("", "id", "x", true), r->GetChildNode(1));
    EXPECT_EQ(r->GetNodeByAttribValue("c", "id", "x", true), nullptr);
}

TEST(XmlDocument, FindDepthFirstBelowTheRoots) {
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString(
        "<r id='m'><a><b id='m'><c id='m'/></b></a><d><e id='m'/></d></r><s id='m'/>"));
    std::vector<TkwNodeSample*> found;
    TkwNodeSample* first = TkwParser::FindNodeByAttrib("id", "m", &p.ROOT(), &found, false, -1);
    // Matches come in document order, a parent before its descendants, and the search goes on
    // below a match: "c" is found inside "b".
    ASSERT_EQ(found.size(), 3u);  // the roots r and s are not tested themselves
    EXPECT_EQ(found[0]->Name(), "b");
    EXPECT_EQ(found[1]->Name(), "c");
    EXPECT_EQ(found[2]->Name(), "e");
    EXPECT_EQ(first, found[0]);
    EXPECT_EQ(TkwParser::FindNode("m", &p.ROOT())->Name(), "b");
    EXPECT_EQ(TkwParser::FindNode("none", &p.ROOT()), nullptr);

    TkwNodeIterator it(&p.ROOT(), std::make_unique<TkwFindByAttribute>("id", "M", false, false));
    // Stops at the first match. FindTree then holds the ancestors of that match from the outside
    // in, here "r" and "a" for the found "b", without the match itself.
    it.SetFindNotAll(true);
    EXPECT_EQ(it.Find(-1), 1);
    ASSERT_EQ(it.FindTree().size(), 2u);
    EXPECT_EQ(it.FindTree()[0]->Name(), "r");
    EXPECT_EQ(it.FindTree()[1]->Name(), "a");

    TkwNodeIterator limited(&p.ROOT(), std::make_unique<TkwFindByAttribute>("id", "", true, true));
    // A positive argument caps the number of matches, whereas -1 sets no cap.
    EXPECT_EQ(limited.Find(2), 2);
}

}  // namespace
