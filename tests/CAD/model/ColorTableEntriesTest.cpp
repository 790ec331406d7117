/*
 * Checks that a custom colour entry carries its colour through a copy, through XML writing and
 * through reading back. Entry b is copied from a, b's XML text feeds the parser, and entry c must
 * end with the same indexed colour 3.
 */
#include "CAD/model/ColorTableEntries.h"

#include <gtest/gtest.h>

#include "CAD/base/Colors.h"
#include "CAD/base/XmlParser.h"

namespace ravlin {
namespace {

TEST(CustomColor, ColorIsKeptCopiedAndAlwaysWritten) {
    auto a = MakeEntity<TkwDXFCustomColor>();
    a->SetName("Walls");
    a->SetFlags(4);
    TkwColorCAD green;
    MakeColorCAD(acIndexColor, 3, green);
    a->SetColorCAD(green);
    auto b = MakeEntity<TkwDXFCustomColor>();
    b->AssignEntity(a.get());
    EXPECT_TRUE(IsEqualColorCAD(b->ColorCAD(), green));
    EXPECT_EQ(b->Flags(), 4);
    EXPECT_EQ(b->Name(), "Walls");

    TkwNode parent;
    TkwNode* n = b->ToXML(&parent, {});
    ASSERT_NE(n->GetAttributeByName("Color"), nullptr);
    // The text ToXML produced is spliced into a hand-made element below, so the test depends on
    // reader and writer agreeing and not on how a colour is spelled.
    const std::string written = n->GetAttributeByName("Color")->ValueAsStr();
    // Written even for the colour a new entry starts with.
    auto fresh = MakeEntity<TkwDXFCustomColor>();
    EXPECT_NE(fresh->ToXML(&parent, {})->GetAttributeByName("Color"), nullptr);

    TkwParser parser;
    ASSERT_TRUE(parser.LoadFromString("<dvlCustomColor Name='x' Color='" + written + "'/>"));
    auto c = MakeEntity<TkwDXFCustomColor>();
    EXPECT_EQ(c->FromXML(dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0)), nullptr), 0);
    EXPECT_TRUE(IsEqualColorCAD(c->ColorCAD(), green));
}

}  // namespace
}  // namespace ravlin
