// The XML form of a class, written from its field table and read back through the same table,
// gives the object again: written anew, it is the same text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CAD/base/XmlDocument.h"
#include "CAD/base/XmlWriter.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/Helix.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Leader.h"
#include "CAD/model/Lines.h"
#include "CAD/model/MText.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Text.h"
#include "CAD/model/Vertices.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {
namespace {

std::string XmlText(const TkwNodeSample& node) {
    std::string out;
    TkwXMLWriter(out).Write(node);
    return out;
}

struct RoundTripCase {
    const char* what;
    std::function<TkwOwned<>()> make;        // a fresh object of the class
    std::function<void(TkwDXFEntity&)> set;  // values away from the defaults
};

template <class T>
RoundTripCase Case(const char* what, std::function<void(T&)> set) {
    return {what, [] { return TkwOwned<>(MakeEntity<T>().release()); },
            [set](TkwDXFEntity& e) { set(static_cast<T&>(e)); }};
}

// Values every entity here takes: a line weight, flags, a colour and a line-type scale.
void SetCommon(TkwDXFEntity& e) {
    e.SetLineWeight(0.35);
    e.SetFlags(4);
    e.SetHandle(0x2A);
    e.SetColorCAD({acIndexColor, 5, {}});
    e.SetLineTypeScale(2.5);
}

TEST(XmlFields, EachClassReadsBackWhatItWrote) {
    const RoundTripCase cases[] = {
        Case<TkwDXFLine>("line",
                         [](TkwDXFLine& l) {
                             l.SetPoint({1, 2, 3});
                             l.SetPoint1({4, 6, 3});
                             l.SetZThick(1.5);
                             l.SetExtrusion({0, 1, 0});
                         }),
        Case<TkwDXFSolid>("solid",
                          [](TkwDXFSolid& s) {
                              s.SetPoint({0, 0, 0});
                              s.SetPoint1({1, 0, 0});
                              s.SetPoint2({1, 1, 0});
                              s.SetPoint3({0, 2, 0});
                          }),
        Case<TkwDXFCircle>("circle",
                           [](TkwDXFCircle& c) {
                               c.SetPoint({5, 5, 0});
                               c.SetRadius(2.25);
                           }),
        Case<TkwDXFArc>("arc",
                        [](TkwDXFArc& a) {
                            a.SetRadius(3);
                            a.SetStartAngle(10);
                            a.SetEndAngle(200);
                        }),
        Case<TkwDXFEllipse>("ellipse",
                            [](TkwDXFEllipse& e) {
                                e.SetRadPt({4, 1, 0});
                                e.SetRatio(0.5);
                                e.SetStartAngle(0.25);
                                e.SetEndAngle(3);
                            }),
        Case<TkwDXFVertex>("vertex",
                           [](TkwDXFVertex& v) {
                               v.SetPoint({1, 1, 0});
                               v.SetBulge(0.5);
                               v.SetStartWidth(0.1);
                               v.SetEndWidth(0.2);
                           }),
        Case<TkwDXFText>("text",
                         [](TkwDXFText& t) {
                             t.SetText("Kitchen");
                             t.SetHeight(2.5);
                             t.SetRotation(30);
                             t.SetXScale(0.75f);
                             t.SetObliqueAngle(15);
                         }),
        Case<TkwDXFMText>("multiline text",
                          [](TkwDXFMText& t) {
                              t.SetText("two\\Plines");
                              t.SetHeight(3.5);
                              t.SetRectWidth(40);
                              t.SetAngle(45);
                          }),
        Case<TkwDXFTolerance>("tolerance",
                              [](TkwDXFTolerance& t) {
                                  t.SetDimScaleOverall(2);
                                  t.SetGAP(0.625);
                              }),
        Case<TkwCADMInsert>("multiple insert",
                            [](TkwCADMInsert& m) {
                                m.SetPoint({7, 8, 0});
                                m.SetScale({2, 3, 1});
                                m.SetAngle(90);
                                m.SetNumCols(3);
                                m.SetNumRows(4);
                                m.SetColSpacing(10);
                                m.SetRowSpacing(12.5);
                            }),
        Case<TkwDXFDimension>("dimension",
                              [](TkwDXFDimension& d) {
                                  d.SetDefPoint({10, 5, 0});
                                  d.SetLinDefPoint1({0, 0, 0});
                                  d.SetLinDefPoint2({10, 0, 0});
                                  d.SetMiddlePoint({5, 5, 0});
                                  d.SetArrowSize(0.25);
                                  d.SetArrowType(3);
                              }),
        Case<TkwDXFLeader>("leader",
                           [](TkwDXFLeader& l) {
                               l.SetIsSpline(true);
                               l.SetArrowSize(0.5);
                               l.SetArrowType(5);
                           }),
        Case<TkwCADHelix>("helix",
                          [](TkwCADHelix& h) {
                              h.SetStart({1, 0, 0});
                              h.SetRadius(2);
                              h.SetTurns(3);
                              h.SetTurnHeight(0.5);
                              h.SetClockwise(true);
                          }),
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.what);
        TkwOwned<> original = c.make();
        SetCommon(*original);
        c.set(*original);
        TkwNode parent;
        TkwNode* written = original->ToXML(&parent, {});
        ASSERT_NE(written, nullptr);

        TkwOwned<> copy = c.make();
        TkwNode errors;
        TkwResultNode result(&errors);
        EXPECT_EQ(copy->FromXML(written, &result), 0);
        EXPECT_EQ(errors.ChildNodesCount(), 0) << XmlText(errors);
        TkwNode again;
        EXPECT_EQ(XmlText(*copy->ToXML(&again, {})), XmlText(*written));
    }
}

}  // namespace
}  // namespace ravlin
