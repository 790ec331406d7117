// The XML form of a class, written from its field table and read back through the same table,
// gives the object again: written anew, it is the same text. The child elements (a spline's
// lists, a hatch's pattern records and boundary paths with their edges, a dimension's overrides)
// are written as they always were.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <type_traits>

#include "CAD/base/XmlDocument.h"
#include "CAD/base/XmlParser.h"
#include "CAD/base/XmlWriter.h"
#include "CAD/model/BoundaryCurves.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Helix.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Leader.h"
#include "CAD/model/Lines.h"
#include "CAD/model/MText.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Splines.h"
#include "CAD/model/Text.h"
#include "CAD/model/Vertices.h"
#include "CAD/model/XmlAttributes.h"
#include "tests/CAD/model/ModelDrawingFixture.h"

namespace ravlin {
namespace {

std::string XmlText(const TkwNodeSample& node) {
    std::string out;
    TkwXMLWriter(out).Write(node);
    return out;
}

// One class in the round trip. make is called twice per case, for the original and for the copy,
// while set is applied to the original alone, so the copy can get its values only from the XML.
struct RoundTripCase {
    const char* what;
    std::function<TkwOwned<>()> make;        // a fresh object of the class
    std::function<void(TkwDXFEntity&)> set;  // values away from the defaults
};

// T is named at each call because a lambda gives nothing to deduce it from. make hands the object
// out as the base type and set casts it back, which is valid because a case's set only receives
// what its own make created.
template <class T>
RoundTripCase Case(const char* what, std::function<void(T&)> set) {
    return {what, [] { return TkwOwned<>(MakeEntity<T>().release()); },
            [set](TkwDXFEntity& e) { set(static_cast<T&>(e)); }};
}

// Values every entity here takes: a line weight, flags, a colour and a line-type scale.
void SetCommon(TkwDXFEntity& e) {
    // These differ from what an untouched entity writes, such as LineWeight -1, Flags 0 and
    // LineTypeScale 1 in the pinned texts. If one were written but not read, the copy would show
    // the default and the texts would differ.
    e.SetLineWeight(0.35);
    e.SetFlags(4);
    e.SetHandle(0x2A);
    e.SetColorCAD({acIndexColor, 5, {}});
    e.SetLineTypeScale(2.5);
}

// A new class joins by adding a case whose setter moves its fields off their defaults; a field
// left at its default would compare equal even if reading skipped it.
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
                               // 0.1 and 0.2 have no exact binary form, so this case also needs
                               // such values to come out as the same text after a read.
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
                                  // Made without a converter here, so the whole text of the copy
                                  // can be compared, which the pinned test below does not do for
                                  // dimensions and leaders.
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
        // Ends the whole test, later cases included, because the pointer is dereferenced below.
        ASSERT_NE(written, nullptr);

        TkwOwned<> copy = c.make();
        // Problems met while reading are filed as children of errors, so a full read means a
        // return value of 0 and no children.
        TkwNode errors;
        TkwResultNode result(&errors);
        EXPECT_EQ(copy->FromXML(written, &result), 0);
        EXPECT_EQ(errors.ChildNodesCount(), 0) << XmlText(errors);
        TkwNode again;
        // Whole texts are compared, so the order of attributes and child elements counts as well.
        // Both come from the same writer, so carriage returns need no removal here as they do in
        // LinesOf.
        EXPECT_EQ(XmlText(*copy->ToXML(&again, {})), XmlText(*written));
    }
}

// A list element naming another type than the list's: a spline's load stops and names the
// element; a boundary spline passes it over, as it always did.
TEST(XmlFields, AListOfAnotherTypeStopsASplineAndNamesTheElement) {
    // read builds a new object and lets it go once FromXML returns, so a case is judged by the
    // return value and the reported errors alone. A null error means that nothing may be reported.
    struct {
        const char* what;
        std::function<int32_t(TkwNodeSample*, IkwResultNode*)> read;  // a new object from it
        const char* text;
        int32_t answer;
        const char* error;
    } const cases[] = {
        {"spline",
         [](TkwNodeSample* n, IkwResultNode* r) {
             return MakeEntity<TkwDXFSpline>()->FromXML(n, r);
         },
         R"(<dvlSpline Degree="2"><ControlPoints Type="Single" Count="1" Values="1"/></dvlSpline>)",
         1, "ControlPoints"},
        {"boundary spline",
         [](TkwNodeSample* n, IkwResultNode* r) { return Tkw2DSpline().FromXML(n, r); },
         R"(<dvlhSpline Degree="2"><KnotsPoints Type="FPoint" Count="1" Values="1,1,1"/></dvlhSpline>)",
         0, nullptr},
    };
    // The pinned texts give ControlPoints the type FPoint and KnotsPoints the type Single; the
    // cases swap these. The spline then returns 1 with one error, the boundary spline 0 with none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TkwParser parser;
        ASSERT_TRUE(parser.LoadFromString(c.text));
        TkwNode errors;
        TkwResultNode result(&errors);
        EXPECT_EQ(c.read(parser.ROOT().GetNode(0), &result), c.answer);
        // Leaves before the message check, since there is no child to read and a string must not
        // be compared with a null pointer.
        if (!c.error) {
            EXPECT_EQ(errors.ChildNodesCount(), 0) << XmlText(errors);
            continue;
        }
        ASSERT_EQ(errors.ChildNodesCount(), 1) << XmlText(errors);
        EXPECT_EQ(errors.GetChildNode(0)->GetAttributeByName("Message")->ValueAsStr(), c.error);
    }
}

// The text with its lines ended by a line feed alone, as the pinned texts below are.
std::string LinesOf(const TkwNodeSample& node) {
    // The raw string literals hold plain line feeds, whatever line ending the writer puts out.
    // Every carriage return goes, one inside a value included.
    std::string text = XmlText(node);
    std::erase(text, '\r');
    return text;
}

// One object pinned in three modes. Unlike in RoundTripCase, make goes through the drawing's
// converter and yields a plain pointer, which the test does not delete.
struct PinnedCase {
    const char* what;
    std::function<TkwDXFEntity*(TkwDXFConverter&)> make;  // a fresh object of the class
    std::function<void(TkwDXFEntity&)> set;               // values and children to write
    const char* saved;                                    // its text, and with these modes:
    const char* help;                                     // xmCallHelp
    const char* defaults;                                 // xmlGetDefaultValue
    bool styled = false;                                  // a dimension or a leader
};

// The overload with five arguments; the round trip above uses the one with two. styled is worked
// out from T, and since is_base_of also holds for derived classes, a subclass of the leader would
// count as styled without further marking.
template <class T>
PinnedCase Case(const char* what, std::function<void(T&)> set, const char* saved, const char* help,
                const char* defaults) {
    return {what,
            [](TkwDXFConverter& c) -> TkwDXFEntity* { return c.MakeObject<T>(); },
            [set](TkwDXFEntity& e) { set(static_cast<T&>(e)); },
            saved,
            help,
            defaults,
            std::is_base_of_v<TkwDXFDimension, T> || std::is_base_of_v<TkwDXFLeader, T>};
}

// Builds a hatch that reaches the nested elements: pattern records with and without dashes, and
// two boundary paths, one holding a polyline, the other a line and a spline. The numbers here and
// in the three hatch texts have to change together.
void SetHatch(TkwCADHatch& h) {
    h.SetHandle(0x40);
    TkwHatchPatternData& dashed = h.AddPatternData({1, 2, 0}, 45, 1);
    // IsDash comes out as the attribute IsSolid, and the two entries of Lines, 1 and -0.5, as Dash
    // elements.
    dashed.Offset = {-1, 1, 0};
    dashed.Lines = {1, -0.5};
    dashed.IsDash = true;
    dashed.DashNum = 2;
    // No dashes, so the record is written without a Lines element and with Count 0. Its offset is
    // the one AddPatternData gives it, 1,-1 in the text.
    h.AddPatternData({0, 0, 0}, 90, -1);
    h.SetHatchName("DASHED45");
    // The two flags combine to the 3 in the text; kBoundaryOutermost below gives 16.
    Tkw2DBoundaryList* outer = h.AddBoundaryList(kBoundaryExternal | kBoundaryPolyline);
    auto poly = std::make_unique<Tkw2DPolyline>();
    for (TF2DPoint v : {TF2DPoint{0, 0}, TF2DPoint{4, 0}, TF2DPoint{4, 4}}) poly->AddVertex(v);
    // A bulge goes to the vertex added last, here 4,4. Called one vertex earlier it would land on
    // 4,0.
    poly->AddBulge(0.5f);
    poly->SetClosed(true);
    outer->Add(std::move(poly));
    Tkw2DBoundaryList* inner = h.AddBoundaryList(kBoundaryOutermost);
    inner->Add(std::make_unique<Tkw2DLine>(TF2DPoint{1, 1}, TF2DPoint{2, 1}));
    auto spline = std::make_unique<Tkw2DSpline>();
    spline->SetDegree(2);
    spline->SetRational(true);
    // Degree 2 with three control points takes 3 + 2 + 1 = 6 knots, and a rational spline one
    // weight per control point. 0.5 and 2.5 are exact in binary, so the float values print without
    // stray digits.
    for (TF2DPoint p : {TF2DPoint{2, 1}, TF2DPoint{2.5, 2}, TF2DPoint{1, 1}}) spline->AddControl(p);
    for (float k : {0.f, 0.f, 0.f, 1.f, 1.f, 1.f}) spline->AddKnot(k);
    for (float w : {1.f, 0.5f, 1.f}) spline->AddWeight(w);
    // Ownership passes to the boundary list and the local pointer is empty afterwards, so the
    // spline has to be complete by now.
    inner->Add(std::move(spline));
}

// Fills all four lists, because an empty one is left out of the saved text, as the leader shows.
// Only the beginning tangent is set; the end tangent stays 0,0 and is written all the same.
void SetSpline(TkwDXFSpline& s) {
    s.SetHandle(0x41);
    s.SetDegree(2);
    for (TFPoint p : {TFPoint{0, 0, 0}, TFPoint{1, 1, 0}, TFPoint{2, 0, 0}}) s.AddControl(p);
    for (double k : {0., 0., 0., 1., 1., 1.}) s.AddKnot(k);
    for (double w : {1., 0.75, 1.}) s.AddWeight(w);
    s.AddFit({0, 0, 0});
    s.AddFit({2, 0, 0});
    s.SetBeginningTangent({1, 0, 0});
}

// The texts the classes wrote before their children were fields of their tables (each begins
// after its first line feed).
constexpr const char* kHatchXml = R"(
  <dvlHatch Handle="$40" HatchName="DASHED45" SolidFill="false" Elevation="0,0" Extrusion="0,0,1" Offset="0,0" PatternAngle="0" PatternScale="1">
    <Boundaries>
      <Boundary Flags="3">
        <dvlhPolyline Closed="true">
          <Vertexes Count="3">
            <Vertex Point="0,0"/>
            <Vertex Point="4,0"/>
            <Vertex Point="4,4" Bulge="0.5"/>
          </Vertexes>
        </dvlhPolyline>
      </Boundary>
      <Boundary Flags="16">
        <dvlhLine StartPoint="1,1" EndPoint="2,1"/>
        <dvlhSpline Degree="2" Periodic="false" Rational="true">
          <ControlPoints Type="F2DPoint" Count="3" Values="2,1,0|2.5,2,0|1,1,0"/>
          <KnotsPoints Type="Single" Count="6" Values="0|0|0|1|1|1"/>
          <Weights Type="Single" Count="3" Values="1|0.5|1"/>
        </dvlhSpline>
      </Boundary>
    </Boundaries>
    <Pattrens Name="DASHED45" Angle="0" Scale="1">
      <Pattren LineAngle="45" BasePoint="1,2" Offset="-1,1" IsSolid="true" Count="2">
        <Lines Count="2">
          <Dash Value="1"/>
          <Dash Value="-0.5"/>
        </Lines>
      </Pattren>
      <Pattren LineAngle="90" BasePoint="0,0" Offset="1,-1" IsSolid="false" Count="0"/>
    </Pattrens>
  </dvlHatch>
)";

// Help mode lists attribute names with empty values, among them LineType and Layer, which the
// other two hatch texts lack. The two boundaries shrink to one empty element, while the pattern
// records still appear with their values, so this text also depends on SetHatch.
constexpr const char* kHatchHelpXml = R"(
  <dvlHatch LineWeight="" Handle="" Flags="" LineType="" Layer="" Color="" LineTypeScale="" HatchName="" SolidFill="" Elevation="" Extrusion="" Offset="" PatternAngle="" PatternScale="">
    <Boundaries>
      <Boundary/>
    </Boundaries>
    <Pattrens Name="DASHED45" Angle="0" Scale="1">
      <Pattren LineAngle="45" BasePoint="1,2" Offset="-1,1" IsSolid="true" Count="2">
        <Lines Count="2">
          <Dash Value="1"/>
          <Dash Value="-0.5"/>
        </Lines>
      </Pattren>
      <Pattren LineAngle="90" BasePoint="0,0" Offset="1,-1" IsSolid="false" Count="0"/>
    </Pattrens>
  </dvlHatch>
)";

// Adds what the saved text leaves out: line weight, flags, colour and line-type scale on the
// hatch, and Bulge 0 on the first two vertices. The rest equals kHatchXml.
constexpr const char* kHatchDefaultsXml = R"(
  <dvlHatch LineWeight="-1" Handle="$40" Flags="0" Color="0;256;" LineTypeScale="1" HatchName="DASHED45" SolidFill="false" Elevation="0,0" Extrusion="0,0,1" Offset="0,0" PatternAngle="0" PatternScale="1">
    <Boundaries>
      <Boundary Flags="3">
        <dvlhPolyline Closed="true">
          <Vertexes Count="3">
            <Vertex Point="0,0" Bulge="0"/>
            <Vertex Point="4,0" Bulge="0"/>
            <Vertex Point="4,4" Bulge="0.5"/>
          </Vertexes>
        </dvlhPolyline>
      </Boundary>
      <Boundary Flags="16">
        <dvlhLine StartPoint="1,1" EndPoint="2,1"/>
        <dvlhSpline Degree="2" Periodic="false" Rational="true">
          <ControlPoints Type="F2DPoint" Count="3" Values="2,1,0|2.5,2,0|1,1,0"/>
          <KnotsPoints Type="Single" Count="6" Values="0|0|0|1|1|1"/>
          <Weights Type="Single" Count="3" Values="1|0.5|1"/>
        </dvlhSpline>
      </Boundary>
    </Boundaries>
    <Pattrens Name="DASHED45" Angle="0" Scale="1">
      <Pattren LineAngle="45" BasePoint="1,2" Offset="-1,1" IsSolid="true" Count="2">
        <Lines Count="2">
          <Dash Value="1"/>
          <Dash Value="-0.5"/>
        </Lines>
      </Pattren>
      <Pattren LineAngle="90" BasePoint="0,0" Offset="1,-1" IsSolid="false" Count="0"/>
    </Pattrens>
  </dvlHatch>
)";

// In the lists a bar separates items and a comma coordinates, and a zero third coordinate is kept,
// as in 1,1,0. The point attributes drop it, so the tangent {1, 0, 0} reads 1,0.
constexpr const char* kSplineXml = R"(
  <dvlSpline Handle="$41" Point="0,0" Degree="2" StartTangentVector="1,0" EndTangentVector="0,0">
    <ControlPoints Type="FPoint" Count="3" Values="0,0,0|1,1,0|2,0,0"/>
    <FitPoints Type="FPoint" Count="2" Values="0,0,0|2,0,0"/>
    <KnotsPoints Type="Single" Count="6" Values="0|0|0|1|1|1"/>
    <Weights Type="Single" Count="3" Values="1|0.75|1"/>
  </dvlSpline>
)";

constexpr const char* kSplineHelpXml = R"(
  <dvlSpline LineWeight="" Handle="" Flags="" LineType="" Layer="" Color="" LineTypeScale="" Point="" Thickness="" Extrusion="" Degree="" StartTangentVector="" EndTangentVector="">
    <ControlPoints/>
    <FitPoints/>
    <KnotsPoints/>
    <Weights/>
  </dvlSpline>
)";

// Thickness and Extrusion appear here but not in kSplineXml, whereas the hatch and the dimension
// have their extrusion in the saved text too.
constexpr const char* kSplineDefaultsXml = R"(
  <dvlSpline LineWeight="-1" Handle="$41" Flags="0" Color="0;256;" LineTypeScale="1" Point="0,0" Thickness="0" Extrusion="0,0,1" Degree="2" StartTangentVector="1,0" EndTangentVector="0,0">
    <ControlPoints Type="FPoint" Count="3" Values="0,0,0|1,1,0|2,0,0"/>
    <FitPoints Type="FPoint" Count="2" Values="0,0,0|2,0,0"/>
    <KnotsPoints Type="Single" Count="6" Values="0|0|0|1|1|1"/>
    <Weights Type="Single" Count="3" Values="1|0.75|1"/>
  </dvlSpline>
)";

// The text height of 7 shows up as DimTxt in the Properties child. The arrow size stands in two
// places, as ArrowSize and as DimAsz, 0.18 in each.
constexpr const char* kDimensionXml = R"(
  <dvlDimension Handle="$42" Point="0,0" BlockName="" Extrusion="0,0,1" Angle="0" PScale="1,1,1" DefPoint="3,4" LinDefPoint1="0,0" LinDefPoint2="0,0" MiddlePoint="0,0" ArrowType="0" ArrowSize="0.18">
    <Properties DimBlk="" DimBlk1="" DimBlk2="" DimRBlk="" DimAlt="false" DimAltF="1" DimAPost="" DimAsz="0.18" DimSah="false" DimCen="0.09" DimClrD="0;0;" DimClrE="0;0;" DimClrT="0;0;" DimSD1="false" DimSD2="false" DimSE1="false" DimSE2="false" DimDec="4" DimExe="0.18" DimExo="0.0625" DimGap="0.0625" DimLFac="1" DimLwD="-1" DimLwE="-1" DimPost="" DimScale="1" DimTad="0" DimTih="true" DimTix="0" DimToh="true" DimTxt="7"/>
  </dvlDimension>
)";

// DimStyle, ArcDefPoint and RadDefPoint are named only here; the other two texts of this dimension
// lack them.
constexpr const char* kDimensionHelpXml = R"(
  <dvlDimension LineWeight="" Handle="" Flags="" LineType="" Layer="" Color="" LineTypeScale="" Point="" BlockName="" Extrusion="" Angle="" PScale="" DimStyle="" DefPoint="" LinDefPoint1="" LinDefPoint2="" MiddlePoint="" ArcDefPoint="" RadDefPoint="" ArrowType="" ArrowSize="">
    <Properties/>
  </dvlDimension>
)";

// The mode reaches into the child: Properties gains LineWeight and Flags, though no handle, colour
// or line-type scale.
constexpr const char* kDimensionDefaultsXml = R"(
  <dvlDimension LineWeight="-1" Handle="$42" Flags="0" Color="0;256;" LineTypeScale="1" Point="0,0" BlockName="" Extrusion="0,0,1" Angle="0" PScale="1,1,1" DefPoint="3,4" LinDefPoint1="0,0" LinDefPoint2="0,0" MiddlePoint="0,0" ArrowType="0" ArrowSize="0.18">
    <Properties LineWeight="-1" Flags="0" DimBlk="" DimBlk1="" DimBlk2="" DimRBlk="" DimAlt="false" DimAltF="1" DimAPost="" DimAsz="0.18" DimSah="false" DimCen="0.09" DimClrD="0;0;" DimClrE="0;0;" DimClrT="0;0;" DimSD1="false" DimSD2="false" DimSE1="false" DimSE2="false" DimDec="4" DimExe="0.18" DimExo="0.0625" DimGap="0.0625" DimLFac="1" DimLwD="-1" DimLwE="-1" DimPost="" DimScale="1" DimTad="0" DimTih="true" DimTix="0" DimToh="true" DimTxt="7"/>
  </dvlDimension>
)";

// Only ControlPoints appears, since the leader has no fit points, knots or weights. The arrow size
// of 0.5 is in ArrowSize and DimAsz alike, while DimTxt stays at 0.18 because no text height is
// set.
constexpr const char* kLeaderXml = R"(
  <dvlLeader Handle="$43" Point="0,0" Degree="3" StartTangentVector="0,0" EndTangentVector="0,0" Arrowhead="true" DimStyle="" LeaderPathType="0" ArrowType="0" ArrowSize="0.5">
    <ControlPoints Type="FPoint" Count="2" Values="0,0,0|5,5,0"/>
    <Properties DimBlk="" DimBlk1="" DimBlk2="" DimRBlk="" DimAlt="false" DimAltF="1" DimAPost="" DimAsz="0.5" DimSah="false" DimCen="0.09" DimClrD="0;0;" DimClrE="0;0;" DimClrT="0;0;" DimSD1="false" DimSD2="false" DimSE1="false" DimSE2="false" DimDec="4" DimExe="0.18" DimExo="0.0625" DimGap="0.0625" DimLFac="1" DimLwD="-1" DimLwE="-1" DimPost="" DimScale="1" DimTad="0" DimTih="true" DimTix="0" DimToh="true" DimTxt="0.18"/>
  </dvlLeader>
)";

constexpr const char* kLeaderHelpXml = R"(
  <dvlLeader LineWeight="" Handle="" Flags="" LineType="" Layer="" Color="" LineTypeScale="" Point="" Thickness="" Extrusion="" Degree="" StartTangentVector="" EndTangentVector="" Arrowhead="" DimStyle="" LeaderPathType="" ArrowType="" ArrowSize="">
    <ControlPoints/>
    <FitPoints/>
    <KnotsPoints/>
    <Weights/>
    <Properties/>
  </dvlLeader>
)";

// Empty lists stay out in this mode too: defaults are filled in for attributes, not for child
// lists. Help, by contrast, names all four.
constexpr const char* kLeaderDefaultsXml = R"(
  <dvlLeader LineWeight="-1" Handle="$43" Flags="0" Color="0;256;" LineTypeScale="1" Point="0,0" Thickness="0" Extrusion="0,0,1" Degree="3" StartTangentVector="0,0" EndTangentVector="0,0" Arrowhead="true" DimStyle="" LeaderPathType="0" ArrowType="0" ArrowSize="0.5">
    <ControlPoints Type="FPoint" Count="2" Values="0,0,0|5,5,0"/>
    <Properties LineWeight="-1" Flags="0" DimBlk="" DimBlk1="" DimBlk2="" DimRBlk="" DimAlt="false" DimAltF="1" DimAPost="" DimAsz="0.5" DimSah="false" DimCen="0.09" DimClrD="0;0;" DimClrE="0;0;" DimClrT="0;0;" DimSD1="false" DimSD2="false" DimSE1="false" DimSE2="false" DimDec="4" DimExe="0.18" DimExo="0.0625" DimGap="0.0625" DimLFac="1" DimLwD="-1" DimLwE="-1" DimPost="" DimScale="1" DimTad="0" DimTih="true" DimTix="0" DimToh="true" DimTxt="0.18"/>
  </dvlLeader>
)";

class XmlChildElements : public testing::ModelDrawingTest {};

// Pins the text in three modes, then reads the saved form into a second object. The pinned texts
// catch a change that writing and reading share, such as a renamed attribute, which a round trip
// alone would let pass.
TEST_F(XmlChildElements, AreWrittenAsBeforeAndReadBack) {
    const PinnedCase cases[] = {
        Case<TkwCADHatch>("hatch", SetHatch, kHatchXml, kHatchHelpXml, kHatchDefaultsXml),
        Case<TkwDXFSpline>("spline", SetSpline, kSplineXml, kSplineHelpXml, kSplineDefaultsXml),
        Case<TkwDXFDimension>(
            "dimension",
            [](TkwDXFDimension& d) {
                d.SetHandle(0x42);
                d.SetDefPoint({3, 4, 0});
                d.SetTextHeight(7);
            },
            kDimensionXml, kDimensionHelpXml, kDimensionDefaultsXml),
        Case<TkwDXFLeader>(
            "leader",
            [](TkwDXFLeader& l) {
                l.SetHandle(0x43);
                l.AddControl({0, 0, 0});
                l.AddControl({5, 5, 0});
                l.SetArrowSize(0.5);
            },
            kLeaderXml, kLeaderHelpXml, kLeaderDefaultsXml),
    };
    for (const PinnedCase& c : cases) {
        SCOPED_TRACE(c.what);
        TkwDXFEntity* original = c.make(*conv);
        c.set(*original);
        // The empty mode set is plain saving. The same object is written in all three modes and
        // once more below, so writing must leave it as it was.
        const std::pair<TkwXMLModes, const char*> modes[] = {
            {{}, c.saved}, {{xmCallHelp}, c.help}, {{xmlGetDefaultValue}, c.defaults}};
        for (const auto& [mode, expected] : modes) {
            TkwNode parent;
            // The + 1 steps over the line feed that opens the raw string. The two leading spaces
            // and the closing line feed stay and are compared.
            EXPECT_EQ(LinesOf(*original->ToXML(&parent, mode)), expected + 1);
        }

        TkwNode parent;
        TkwNode* written = original->ToXML(&parent, {});
        // The handle is read back as well, so the hatch and spline copies must write $40 and $41
        // again.
        TkwDXFEntity* copy = c.make(*conv);
        TkwNode errors;
        TkwResultNode result(&errors);
        EXPECT_EQ(copy->FromXML(written, &result), 0);
        EXPECT_EQ(errors.ChildNodesCount(), 0) << XmlText(errors);
        // A dimension or leader read back takes the drawing's current style, and its overrides
        // become an object of the drawing.
        if (!c.styled) {
            TkwNode again;
            EXPECT_EQ(LinesOf(*copy->ToXML(&again, {})), c.saved + 1);
        }
    }
}

// Bulge is written only where it is not zero, so two of the three vertices have a Point alone.
constexpr const char* kPolylineXml = R"(
  <dvlhPolyline Closed="true">
    <Vertexes Count="3">
      <Vertex Point="0,0"/>
      <Vertex Point="4,0" Bulge="-0.25"/>
      <Vertex Point="4,4"/>
    </Vertexes>
  </dvlhPolyline>
)";

constexpr const char* kPolylineDefaultsXml = R"(
  <dvlhPolyline Closed="true">
    <Vertexes Count="3">
      <Vertex Point="0,0" Bulge="0"/>
      <Vertex Point="4,0" Bulge="-0.25"/>
      <Vertex Point="4,4" Bulge="0"/>
    </Vertexes>
  </dvlhPolyline>
)";

// Count gives the true number of vertices, 0, although one sample Vertex follows it. Unlike
// Closed, the sample shows values instead of empty quotes.
constexpr const char* kPolylineHelpXml = R"(
  <dvlhPolyline Closed="">
    <Vertexes Count="0">
      <Vertex Point="0,0" Bulge="0"/>
    </Vertexes>
  </dvlhPolyline>
)";

// A boundary polyline's vertices, written as they always were in each mode (help shows one
// sample vertex) and read back into the same text.
TEST(XmlFields, BoundaryPolylineVertexesAreWrittenAsBefore) {
    Tkw2DPolyline poly;
    poly.AddVertex({0, 0});
    poly.AddVertex({4, 0});
    // Follows the second vertex, so -0.25 belongs to 4,0. With a plain vertex after it, the last
    // comparison shows that reading does not carry the bulge on to 4,4, which has no Bulge
    // attribute.
    poly.AddBulge(-0.25f);
    poly.AddVertex({4, 4});
    poly.SetClosed(true);
    Tkw2DPolyline empty;
    const std::tuple<Tkw2DPolyline*, TkwXMLModes, const char*> cases[] = {
        {&poly, {}, kPolylineXml},
        {&poly, {xmlGetDefaultValue}, kPolylineDefaultsXml},
        {&empty, {xmCallHelp}, kPolylineHelpXml}};
    for (const auto& [p, mode, expected] : cases) {
        TkwNode parent;
        EXPECT_EQ(LinesOf(*p->ToXML(&parent, mode)), expected + 1);
    }
    TkwNode parent;
    Tkw2DPolyline read;
    // Null stands in place of a result node, so this read is judged by its return value and the
    // text below.
    EXPECT_EQ(read.FromXML(poly.ToXML(&parent, {}), nullptr), 0);
    TkwNode again;
    EXPECT_EQ(LinesOf(*read.ToXML(&again, {})), kPolylineXml + 1);
}

}  // namespace
}  // namespace ravlin
