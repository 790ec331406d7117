/*
 * Checks the viewport table record: its defaults, the replacement of a zero view direction, and
 * its way through XML, assignment and table loading. Most tests work on a lone record from
 * MakeEntity; the last one builds a drawing, because the flag it checks belongs to the converter.
 * A zero direction ends up differently when it comes through the setter than when FromXML reads
 * it, and both results are pinned.
 */
#include "CAD/model/VPortRecord.h"

#include <gtest/gtest.h>

#include "CAD/base/XmlParser.h"
#include "LayoutFixtures.h"

namespace ravlin {
namespace {

// The returned node belongs to the parser's tree, so the caller supplies the parser and must keep
// it alive, without loading other text, while the node is in use.
TkwNode* FirstVPortNode(TkwParser& parser, const std::string& text) {
    EXPECT_TRUE(parser.LoadFromString(text));
    return dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0));
}

TEST(VPort, Defaults) {
    auto v = MakeEntity<TkwDXFVport>();
    EXPECT_EQ(v->CircleZoomPercent(), 100);
    EXPECT_DOUBLE_EQ(v->ViewAspectRatio(), 1.0);
    EXPECT_EQ(v->ViewDirection(), (TFPoint{0, 0, 1}));
    EXPECT_EQ(v->UCSOrigin(), (TFPoint{0, 0, 1}));
    EXPECT_EQ(v->UCSXDir(), (TFPoint{1, 0, 0}));
    EXPECT_EQ(v->UCSYDir(), (TFPoint{0, 1, 0}));
    EXPECT_FALSE(v->UCSVP());
}

TEST(VPort, ZeroViewDirectionBecomesUp) {
    struct Case {
        // Only a vector without length is replaced. (0,0,-1) keeps its sign, and (1,2,3) is stored
        // as given, not normalised.
        TFPoint given, stored;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}},
        {{0, 0, -1}, {0, 0, -1}},
        {{1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        auto v = MakeEntity<TkwDXFVport>();
        v->SetViewDirection(c.given);
        EXPECT_EQ(v->ViewDirection(), c.stored);
    }
}

TEST(VPort, XmlRoundTripAndAssign) {
    auto v = MakeEntity<TkwDXFVport>();
    // Every value that the Defaults test pins is changed here, so a field lost on the way would
    // show up as its default.
    v->SetName("*ACTIVE");
    v->SetCircleZoomPercent(250);
    v->SetViewCenterPoint({1, 2, 0});
    v->SetViewHeight(42.5);
    v->SetViewTwistAngle(30);
    v->SetViewTarget({3, 4, 5});
    v->SetViewDirection({0, -1, 1});
    v->SetViewAspectRatio(1.5);
    v->SetUCSOrigin({7, 8, 9});
    v->SetUCSXDir({0, 1, 0});
    v->SetUCSYDir({-1, 0, 0});
    v->SetUCSVP(true);
    TkwNode parent;
    TkwNode* n = v->ToXML(&parent, {});
    // The element is rebuilt from the attribute strings ToXML produced, so FromXML has to
    // understand exactly what was written. A missing attribute stops the test by name before its
    // pointer is used.
    std::string text = "<dvlVport";
    for (const char* name : {"Name", "CircleZoomPercent", "UCSOrigin", "UCSXDir", "UCSYDir",
                             "UCSVP", "ViewAspectRatio", "ViewCenterPoint", "ViewDirection",
                             "ViewTarget", "ViewHeight", "ViewTwistAngle"}) {
        ASSERT_NE(n->GetAttributeByName(name), nullptr) << name;
        text += std::string(" ") + name + "='" + n->GetAttributeByName(name)->ValueAsStr() + "'";
    }
    text += "/>";
    TkwParser parser;
    auto w = MakeEntity<TkwDXFVport>();
    EXPECT_EQ(w->FromXML(FirstVPortNode(parser, text), nullptr), 0);
    auto copy = MakeEntity<TkwDXFVport>();
    copy->AssignEntity(v.get());
    for (const TkwDXFVport* r : {w.get(), copy.get()}) {
        EXPECT_EQ(r->Name(), "*ACTIVE");
        EXPECT_EQ(r->CircleZoomPercent(), 250);
        EXPECT_EQ(r->ViewCenterPoint(), (TFPoint{1, 2, 0}));
        EXPECT_DOUBLE_EQ(r->ViewHeight(), 42.5);
        EXPECT_DOUBLE_EQ(r->ViewTwistAngle(), 30);
        EXPECT_EQ(r->ViewTarget(), (TFPoint{3, 4, 5}));
        EXPECT_EQ(r->ViewDirection(), (TFPoint{0, -1, 1}));
        EXPECT_DOUBLE_EQ(r->ViewAspectRatio(), 1.5);
        EXPECT_EQ(r->UCSOrigin(), (TFPoint{7, 8, 9}));
        EXPECT_EQ(r->UCSXDir(), (TFPoint{0, 1, 0}));
        EXPECT_EQ(r->UCSYDir(), (TFPoint{-1, 0, 0}));
        EXPECT_TRUE(r->UCSVP());
    }
    // Read from a file, a zero direction is kept as given.
    auto z = MakeEntity<TkwDXFVport>();
    EXPECT_EQ(z->FromXML(FirstVPortNode(parser, "<dvlVport ViewDirection='0,0,0'/>"), nullptr), 0);
    EXPECT_EQ(z->ViewDirection(), (TFPoint{0, 0, 0}));
}

TEST(VPort, LoadingMarksTheDrawingAsHavingAnActiveViewport) {
    testing::RegisterLayoutTestClasses();
    {
        TkwConverterRef<> conv = testing::MakeTestDrawing();
        EXPECT_FALSE(conv->IsHaveActiveVPort);
        // Without permission to create, a missing record gives null.
        TkwDXFEntity* vport = conv->FindOrAddTableEntry("*ACTIVE", csVPorts, false);
        EXPECT_EQ(vport, nullptr);
        vport = conv->FindOrAddTableEntry("*ACTIVE", csVPorts, true);  // made and loaded
        ASSERT_NE(dynamic_cast<TkwDXFVport*>(vport), nullptr);
        EXPECT_TRUE(conv->IsHaveActiveVPort);
    }
    testing::ResetLayoutTestClasses();
}

}  // namespace
}  // namespace ravlin
