/*
 * Checks how typed lists are written into XML attributes and read back, from nodes built in memory
 * and from parsed text. Load parses a literal and hands its first node to ListFromXML; the parser
 * has to outlive that use, since the node is reached through its root.
 */
#include <gtest/gtest.h>

#include "CAD/base/TypedListXml.h"
#include "CAD/base/XmlParser.h"

using namespace ravlin;

namespace {

// A failed parse is recorded without ending the test, and the cast gives null when the first child
// of the root is not a TkwNode.
TkwNode* Load(TkwParser& p, const char* text) {
    EXPECT_TRUE(p.LoadFromString(text));
    return dynamic_cast<TkwNode*>(p.ROOT().GetNode(0));
}

TEST(TypedListXml, WritesTypeCountAndValues) {
    TkwDoubleList list;
    list.Add(1.5);
    list.Add(2);
    TkwNode node;
    node.SetName("Weights");
    ASSERT_TRUE(ListToXML(list, &node, "Other"));
    ASSERT_EQ(node.AttributeNodesCount(), 3);
    EXPECT_EQ(node.GetAttributeByName("Type")->ValueAsStr(), "Double");
    EXPECT_EQ(node.GetAttributeByName("Count")->ValueAsStr(), "2");
    EXPECT_EQ(node.GetAttributeByName("Values")->ValueAsStr(), "1.5|2");
    EXPECT_EQ(node.ChildNodesCount(), 0);

    TkwDoubleList back;
    // The 9 must be gone afterwards: reading replaces the held items.
    back.Add(9);
    ASSERT_TRUE(ListFromXML(back, &node));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back[0], 1.5);
    EXPECT_EQ(back[1], 2);
}

TEST(TypedListXml, ListsWithoutXMLForm) {
    TkwCollection collection;
    TkwNode node;
    EXPECT_FALSE(ListToXML(collection, &node));
    EXPECT_FALSE(ListFromXML(collection, &node));
    EXPECT_EQ(node.AttributeNodesCount(), 0);
    TkwDoubleList list;
    TkwNodeComment comment;
    EXPECT_FALSE(ListToXML(list, &comment));
    EXPECT_FALSE(ListFromXML(list, nullptr));
}

TEST(TypedListXml, TypeNameMustMatchIgnoringCase) {
    TkwParser p;
    TkwDoubleList list;
    EXPECT_TRUE(ListFromXML(list, Load(p, "<l Type='double' Values='3|4'/>")));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(ListFromXML(list, Load(p, "<l Type='Int' Values='5'/>")));
    EXPECT_EQ(list.Count(), 2);  // untouched
}

TEST(TypedListXml, ItemsFromChildNodes) {
    TkwParser p;
    TFPointList points;
    // The child without a v attribute adds nothing, so three children give two points, and the
    // missing third coordinate of 4,5 becomes 0.
    ASSERT_TRUE(ListFromXML(points, Load(p, "<l><i v='1,2,3'/><i/><i v='4,5'/></l>")));
    ASSERT_EQ(points.Count(), 2);
    EXPECT_EQ(points[0], (TFPoint{1, 2, 3}));
    EXPECT_EQ(points[1], (TFPoint{4, 5, 0}));

    TkwIntegerList ints;
    // Values is read first and the child nodes follow: 1 and 2, then 3 at index 2.
    ASSERT_TRUE(ListFromXML(ints, Load(p, "<l Values='1|2'><i v='3'/></l>")));
    ASSERT_EQ(ints.Count(), 3);
    EXPECT_EQ(ints[2], 3);
}

TEST(TypedListXml, HugeCountDoesNotAllocate) {
    TkwParser p;
    TkwInt64List list;
    // Count is only a claim here; the capacity must follow the one value present.
    ASSERT_TRUE(ListFromXML(list, Load(p, "<l Count='2000000000' Values='7'/>")));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_LT(list.Capacity(), 1000);
}

TEST(TypedListXml, RoundTripThroughText) {
    TF2DPointList list;
    list.Add({0.5, -1});
    list.Add({2, 3});
    TkwParser p;
    TkwNode* root = p.CreateRootNode("Points", false);
    ASSERT_TRUE(ListToXML(list, root));
    TkwParser q;
    ASSERT_TRUE(q.LoadFromBytes(p.SaveToBytes()));
    TF2DPointList back;
    ASSERT_TRUE(ListFromXML(back, q.ROOT().GetNode(0)));
    EXPECT_TRUE(back.IsEqual(&list));
}

}  // namespace
