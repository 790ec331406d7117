// Seismic traces: wiggle lines, variable-area fills and variable-density bars by display mode.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CAD/model/FlatEntities.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layouts.h"
#include "tests/CAD/import/cgm/CgmDrawing.h"
#include "tests/CAD/import/cgm/CgmFiles.h"

namespace ravlin {
namespace {

using cgmtest::Params;
using cgmtest::Writer;

// A real of the binary default precision: 16 bits whole, 16 bits fraction.
void Fixed(Params& p, double v) {
    const double whole = std::floor(v);
    p.I16(int32_t(whole)).I16(int32_t((v - whole) * 65536));
}

struct TraceSetup {
    int32_t Mode = 1;
    int32_t SampleType = 0;
    int32_t Samples = 4;
    int32_t AmpX = 32767;  // with sample type 0 a sample's value is its offset
    double PositiveClip = 1000, NegativeClip = -1000;
    // Samples 10 units apart from (0, 0), traces 100 apart.
    Params Element() const {
        Params p;
        p.I16(-4).Point(0, 0).Point(0, 10).Point(AmpX, 0).Point(100, 0).I16(0);
        for (double r : {1.0, 1.0, 1.0, 0.0, PositiveClip, NegativeClip}) Fixed(p, r);
        p.I16(Mode).I16(SampleType).I16(Samples);
        Fixed(p, 0.25);
        Fixed(p, -0.25);
        return p.I16(0).I16(0).I16(1);
    }
};

// A trace of 16-bit samples.
Params Trace(std::initializer_list<int32_t> samples) {
    Params p;
    p.I16(-5);
    for (int32_t s : samples) p.I16(s);
    return p;
}

class CgmSeismic : public CgmDrawingTest {
protected:
    std::vector<TkwDXFEntity*> Draw(const TraceSetup& setup, std::vector<Params> traces) {
        Writer w;
        w.BeginMetafile();
        w.Element(5, 34, Params{}.U8(0).Raw({255, 0, 0, 0, 0, 255, 0, 255, 0}));
        w.Element(4, 10, setup.Element());
        for (const Params& t : traces) w.Element(4, 10, t);
        w.EndMetafile();
        return LoadBytes(w.bytes);
    }
};

std::string ShapeKinds(const std::vector<TkwDXFEntity*>& made) {
    std::string s;
    for (TkwDXFEntity* e : made) s += dynamic_cast<TkwFlatPoly*>(e) ? 'P' : 'H';
    return s;
}

std::vector<TFPoint> PointsOf(const TkwDXFEntity* e) {
    std::vector<TFPoint> points;
    const auto* flat = dynamic_cast<const TkwFlatEntity*>(e);
    for (int32_t i = 0; flat && i < flat->PCount(); ++i) points.push_back(flat->GetPointAt(i));
    return points;
}

TEST_F(CgmSeismic, EachDisplayBitDrawsItsShapesHighestFirst) {
    // Samples 10, 50, -50, 20: the wiggle takes the first three; a fill covers each interval
    // with a part right of the baseline (a quadrangle, then two triangles).
    struct Case {
        int32_t Mode;
        const char* Kinds;
    };
    const Case cases[] = {{1, "P"}, {2, "HHH"}, {3, "HHHP"}, {6, "HHHHHH"}, {7, "HHHHHHP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mode);
        TraceSetup s;
        s.Mode = c.Mode;
        const std::vector<TkwDXFEntity*> made = Draw(s, {Trace({10, 50, -50, 20})});
        EXPECT_EQ(ShapeKinds(made), c.Kinds);
        if (c.Mode & 1) {
            EXPECT_EQ(PointsOf(made.back()),
                      (std::vector<TFPoint>{{10, 0, 0}, {50, 10, 0}, {-50, 20, 0}}));
        }
        if (c.Mode & 2) {
            EXPECT_EQ(PointsOf(made[0]),
                      (std::vector<TFPoint>{{0, 0, 0}, {10, 0, 0}, {50, 10, 0}, {0, 10, 0}}));
            EXPECT_EQ(PointsOf(made[1]),
                      (std::vector<TFPoint>{{0, 10, 0}, {50, 10, 0}, {0, 15, 0}}));
            EXPECT_EQ(PointsOf(made[2]),
                      (std::vector<TFPoint>{
                          {0, double(float(20 + 50.0 / 7)), 0}, {20, 30, 0}, {0, 30, 0}}))
                << "the points are kept as singles";
        }
    }
}

TEST_F(CgmSeismic, SamplesBeyondTheClipAddNoWiggleAndFillTheWholeBand) {
    TraceSetup s;
    s.Mode = 3;
    s.Samples = 3;
    s.PositiveClip = 100;
    s.NegativeClip = -100;
    const std::vector<TkwDXFEntity*> made = Draw(s, {Trace({200, 300, 250})});
    ASSERT_EQ(ShapeKinds(made), "HH");
    EXPECT_EQ(PointsOf(made[0]),
              (std::vector<TFPoint>{{0, 0, 0}, {100, 0, 0}, {100, 10, 0}, {0, 10, 0}}));
    EXPECT_EQ(PointsOf(made[1]),
              (std::vector<TFPoint>{{0, 10, 0}, {100, 10, 0}, {100, 20, 0}, {0, 20, 0}}));
    // Crossing in and out of the band gives the crossing points.
    s.Mode = 1;
    EXPECT_EQ(PointsOf(Draw(s, {Trace({200, 0, -200})}).back()),
              (std::vector<TFPoint>{{100, 5, 0}, {0, 10, 0}, {-100, 15, 0}}));
}

TEST_F(CgmSeismic, TracesFollowOneTraceStepApartAndANewSetupStartsAgain) {
    TraceSetup s;
    s.Samples = 2;
    const auto wiggle = [](double x) { return std::vector<TFPoint>{{x + 10, 0, 0}}; };
    std::vector<TkwDXFEntity*> made = Draw(s, {Trace({10, 20}), Trace({10, 20})});
    ASSERT_EQ(ShapeKinds(made), "P");
    std::vector<TFPoint> both = wiggle(0);
    both.push_back(wiggle(100)[0]);
    EXPECT_EQ(PointsOf(made[0]), both);
    const auto* poly = dynamic_cast<const TkwFlatPoly*>(made[0]);
    EXPECT_EQ(poly->Counts().Count(), 2) << "a part for each trace";

    // A set-up in the body of a picture draws there, its first trace on the baseline.
    Writer w;
    w.BeginMetafile();
    w.Element(4, 10, s.Element()).Element(4, 10, Trace({10, 20})).Element(4, 10, Trace({10, 20}));
    w.Element(0, 3, Params{}.Str("p")).Element(0, 4);
    w.Element(4, 10, s.Element()).Element(4, 10, Trace({10, 20}));
    w.Element(0, 5).EndMetafile();
    LoadBytes(w.bytes);
    auto* layout = dynamic_cast<TkwDXFLayout*>(Conv->GetLayout(Conv->LayoutsCount() - 1));
    TkwDXFEntity* body = nullptr;
    for (int32_t i = 0; i < layout->PaperSpaceBlock()->Count(); ++i)
        if (auto* insert = dynamic_cast<TkwDXFInsert*>(layout->PaperSpaceBlock()->GetEntity(i)))
            body = insert->Block();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->Count(), 2) << "the background and the wiggle";
    EXPECT_EQ(PointsOf(body->GetEntity(1)), wiggle(0));
}

TEST_F(CgmSeismic, ColoursComeFromTheSamplesThatCarryThem) {
    // Bars and colour fills of samples without colours take the default colour.
    TraceSetup plain;
    plain.Mode = 2;
    const TkwColorCAD standard = Draw(plain, {Trace({10, 50, -50, 20})})[0]->ColorCAD();
    for (int32_t mode : {8, 32, 64}) {
        SCOPED_TRACE(mode);
        TraceSetup s;
        s.Mode = mode;
        const std::vector<TkwDXFEntity*> made = Draw(s, {Trace({10, 50, -50, 20})});
        ASSERT_FALSE(made.empty());
        for (TkwDXFEntity* e : made) EXPECT_EQ(e->ColorCAD(), standard);
    }
    // Unsigned bytes each followed by a colour index: red, blue, green.
    TraceSetup s;
    s.Mode = 8;
    s.SampleType = 5;
    s.Samples = 3;
    s.AmpX = 127;
    Params trace;
    trace.I16(-5).Raw({10, 0, 20, 1, 30, 2});
    const std::vector<TkwDXFEntity*> bars = Draw(s, {trace});
    ASSERT_EQ(ShapeKinds(bars), "HHH");
    // Drawing colours hold red in the low byte.
    EXPECT_EQ(bars[0]->ColorCAD(), (TkwColorCAD{acRGBColor, 0x0000FF, {}}));
    EXPECT_EQ(bars[1]->ColorCAD(), (TkwColorCAD{acRGBColor, 0xFF0000, {}}));
    EXPECT_EQ(bars[2]->ColorCAD(), (TkwColorCAD{acRGBColor, 0x00FF00, {}}));
    // A bar spans the back-fill boundaries across its sample's interval.
    EXPECT_EQ(
        PointsOf(bars[1]),
        (std::vector<TFPoint>{{31.75, 10, 0}, {-31.75, 10, 0}, {-31.75, 20, 0}, {31.75, 20, 0}}));
}

TEST_F(CgmSeismic, TracesWithoutSetupOrSamplesDrawNothing) {
    Writer w;
    w.BeginMetafile().Element(4, 10, Trace({10, 20, 30})).EndMetafile();
    EXPECT_TRUE(LoadBytes(w.bytes).empty());
    // A set-up that promises far more samples than the trace holds reads those it holds.
    Writer huge;
    huge.BeginMetafile().Element(1, 4, Params{}.I16(32));
    Params p;
    p.I16(-1).I16(-4).Point(0, 0).Point(0, 10).Point(32767, 0).Point(100, 0).I16(0);
    for (double r : {1.0, 1.0, 1.0, 0.0, 1000.0, -1000.0}) Fixed(p, r);
    p.I16(0).I16(1).I16(0).I16(0).I16(0x7FFF).I16(0xFFFF);
    Fixed(p, 0);
    Fixed(p, 0);
    p.I16(0).I16(0).I16(0).I16(0).I16(0).I16(1);
    huge.Element(4, 10, p);
    huge.Element(4, 10, Params{}.I16(-1).I16(-5).I16(10).I16(20).I16(30));
    const std::vector<TkwDXFEntity*> made = LoadBytes(huge.EndMetafile().bytes);
    ASSERT_EQ(ShapeKinds(made), "P");
    EXPECT_EQ(PointsOf(made[0]), (std::vector<TFPoint>{{10, 0, 0}, {20, 10, 0}}));
}

}  // namespace
}  // namespace ravlin
