// The construction of a dimension's "*kwDim" block: definition points, the measurement text,
// extension lines, the dimension line in two halves, arrows and ticks, and a leader to a text
// that does not fit between the extension lines.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Lines.h"
#include "CAD/model/StandardObjects.h"
#include "CAD/model/Text.h"

namespace ravlin {

namespace {

// The tolerance is absolute. The code applies it to lengths in drawing units, to a text rotation
// in degrees and to cross products alike, so it does not grow or shrink with the drawing.
constexpr double kDimEps = 1e-6;
constexpr double kDimPi = 3.14159265358979323846;
constexpr std::string_view kDimTickBlock = "kwCLOSEDFILEDLINE";

TFPoint DimAdd(const TFPoint& a, const TFPoint& b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
TFPoint DimSub(const TFPoint& a, const TFPoint& b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
TFPoint DimScaled(const TFPoint& a, double k) {
    return {a.X * k, a.Y * k, a.Z * k};
}
TFPoint DimDir(double radians) {
    return {std::cos(radians), std::sin(radians), 0};
}
// Z is ignored here and in the other measuring helpers, so two points that differ only in height
// count as coincident.
double DimDist(const TFPoint& a, const TFPoint& b) {
    return std::hypot(a.X - b.X, a.Y - b.Y);
}
bool DimSamePoint(const TFPoint& a, const TFPoint& b) {
    return std::fabs(a.X - b.X) <= 1e-9 && std::fabs(a.Y - b.Y) <= 1e-9;
}
// Radians from a towards b; 0 for coincident points.
double DimAngle(const TFPoint& a, const TFPoint& b) {
    if (DimSamePoint(a, b)) return 0;
    double angle = std::atan2(b.Y - a.Y, b.X - a.X);
    // atan2 gives -pi to pi; negative results move up a full turn. From (0,0) to (0,-1) the raw
    // -90 degrees becomes 270, the form the readable-text ranges in PlaceText expect.
    if (angle < 0) angle += 2 * kDimPi;
    return angle;
}
double DimSafeArcSin(double v) {
    // Rounding can push a ratio such as dy / length slightly past 1, where asin would return NaN;
    // the clamp prevents that.
    return std::asin(std::clamp(v, -1.0, 1.0));
}
// The foot of p on the line through a and b; a line of (nearly) one X is vertical.
TFPoint DimFoot(const TFPoint& p, const TFPoint& a, const TFPoint& b) {
    // This return also covers a and b being the same point, which would otherwise divide by zero
    // below.
    if (std::fabs(a.X - b.X) <= kDimEps) return {a.X, p.Y, p.Z};
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    // The parameter t is not limited to 0..1, so the foot may lie beyond a or b. Callers rely on
    // this to project onto extended lines.
    const double t = ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / (dx * dx + dy * dy);
    return {a.X + t * dx, a.Y + t * dy, p.Z};
}
// -1 when x lies below the line p->q (right of a vertical one), else +1.
double DimSide(const TFPoint& x, const TFPoint& p, const TFPoint& q) {
    if (std::fabs(p.X - q.X) <= kDimEps) return x.X - p.X > kDimEps ? -1 : 1;
    const double y = p.Y + (q.Y - p.Y) * (x.X - p.X) / (q.X - p.X);
    return x.Y < y - kDimEps ? -1 : 1;
}
// Positive degrees turn counterclockwise; Z is kept from p.
TFPoint DimRotated(const TFPoint& p, const TFPoint& centre, double degrees) {
    const double r = degrees * kDimPi / 180, c = std::cos(r), s = std::sin(r);
    const double x = p.X - centre.X, y = p.Y - centre.Y;
    return {centre.X + x * c - y * s, centre.Y + x * s + y * c, p.Z};
}

TkwColorCAD DimByBlock() {
    TkwColorCAD color;
    // In DXF colour 0 means ByBlock: the entity takes the colour of the insert that shows its
    // block.
    color.Color = 0;
    return color;
}
TkwColorCAD DimByLayer() {
    TkwColorCAD color;
    color.Color = 256;
    return color;
}

// The working state of one construction.
class TkwDimBlockBuilder {
public:
    TkwDimBlockBuilder(TkwDXFDimension& dim, TkwDXFConverter* conv, TkwDXFBlock* block)
        : D(dim), C(conv), B(block) {}

    // Run this once per builder: K1 and K2 start null and are never reset, and later steps read
    // them as a sign of whether a leader exists.
    void Build();

private:
    TkwDXFLine* NewLine();
    void Add(TkwDXFEntity* entity);
    void AddDefinitionPoints();
    void CreateDimensionText();
    void PlaceText();
    void BuildDimensionLines();
    void DecideFit();
    void ShiftExtensionEnds();
    void PlaceTextOutside(bool longForm);
    void PlaceTextAbove();
    void BuildArrows();
    TkwDXFInsert* AddInsert(TkwDXFBlock* block, const TFPoint& at, double angle, double scale,
                            bool visible);

    TkwDXFDimension& D;
    TkwDXFConverter* C;
    TkwDXFBlock* B;
    TkwDXFDimensionStyle* P = nullptr;
    // The text gap, the arrow size and the extension lines' offset and overshoot, already
    // multiplied by the overall scale. Build sets them before any other step runs.
    double G = 0, S = 0, EXO = 0, EXE = 0;
    int32_t Flags = 0;
    // The text's place before turning. Steps that move the text change T and then call PlaceText,
    // which applies it and measures again.
    TFPoint T{};
    // W and H are the unturned text's box size without the gap. A is the dimension line's angle in
    // degrees, or 0 once the text goes outside on a leader.
    double W = 0, H = 0, A = 0;
    // The text box's corners, widened by the gap. They are named for their places before turning,
    // so TL need not be the top left one afterwards.
    TFPoint TL{}, TR{}, BR{}, BL{};
    TkwDXFText* Text = nullptr;
    // E1 and D1 start from LinDefPoint2, E2 and D2 from LinDefPoint1, the reverse of what the
    // numbers suggest. BuildArrows therefore matches ends to definition points by distance.
    TkwDXFLine *E1 = nullptr, *E2 = nullptr, *D1 = nullptr, *D2 = nullptr;
    // The leader lines. Both stay null unless PlaceTextOutside runs, and K2 stays null when K1
    // alone is enough.
    TkwDXFLine *K1 = nullptr, *K2 = nullptr;
    // The fit: 1 splits the dimension line around the text, 2 puts the text on a leader, 3 and 4
    // put the arrows outside; 4 may also move the text onto a leader.
    int32_t M = 0;
    bool Flipped = false;
};

// The new line is not yet in the block; the caller must pass it to Add once its points are set.
TkwDXFLine* TkwDimBlockBuilder::NewLine() {
    auto* line = C->MakeObject<TkwDXFLine>();
    C->DoCreate(line);
    line->SetColorCAD(DimByBlock());
    return line;
}

void TkwDimBlockBuilder::Add(TkwDXFEntity* entity) {
    entity->LoadHooks(C);
    B->AddEntity(entity);
}

void TkwDimBlockBuilder::Build() {
    P = D.Properties();
    // In DXF, dimension type 0 is linear and 1 is aligned; 128 added to either means the user
    // placed the text.
    Flags = D.Flags();
    // Sizes follow the overall scale; a scale of 0 stands for 1.
    double scale = P->Scale();
    // The negated comparison also catches NaN, which would otherwise spread to every size below.
    if (!(std::fabs(scale) > 0) || !std::isfinite(scale)) scale = 1;
    G = std::fabs(P->TextOffset()) * scale;
    S = P->ArrowSize() * scale;
    EXO = P->ExtLineOffset() * scale;
    EXE = P->ExtLineExt() * scale;
    // The tick block is shared by name, so it is made only when the converter does not find it.
    // Its line runs from 1/3 to 1 below the origin and is inserted at scale EXE: with EXE = 3 it
    // covers 1 to 3 units from the dimension line's end.
    if (!C->BlockByName(kDimTickBlock)) {
        auto* tick = dynamic_cast<TkwDXFBlock*>(
            C->NewNamedEntity(C->FindOrAddSection(csBlocks), "TkwDXFBlock", kDimTickBlock));
        if (tick) {
            auto* line = C->MakeObject<TkwDXFLine>();
            C->DoCreate(line);
            line->SetColorCAD(DimByBlock());
            line->SetPoint({0, -1.0 / 3, 0});
            line->SetPoint1({0, -1, 0});
            line->LoadHooks(C);
            tick->AddEntity(line);
            C->Loads(tick);
        }
    }
    // The contents are in drawing coordinates, so the block's offset has to be zero, as does the
    // dimension's own point set at the end of BuildDimensionBlock.
    B->SetOffset({0, 0, 0});
    B->SetColorCAD(DimByLayer());
    AddDefinitionPoints();
    // The text comes before the lines because fitting needs W and H. The arrows come last because
    // they read the final start points and Flipped.
    CreateDimensionText();
    BuildDimensionLines();
    BuildArrows();
}

void TkwDimBlockBuilder::AddDefinitionPoints() {
    TkwHeadVarStruct* header = C->HeadVarStructPtr();
    // The header's point mode is 0 while the points are created and loaded, and the old value is
    // put back at the end; a return added in between would leave the drawing changed.
    const int32_t mode = std::exchange(header->PointDisplayMode, 0);
    TkwDXFEntity* layer = C->LayerByName("DEFPOINTS");
    if (auto* l = dynamic_cast<TkwDXFLayer*>(layer)) l->SetIsPlotting(false);
    for (const TFPoint& p : {D.LinDefPoint2(), D.LinDefPoint1()}) {
        auto* point = C->MakeObject<TkwDXFPoint>();
        C->DoCreate(point);
        point->SetPoint(p);
        point->SetColorCAD(DimByBlock());
        point->SetLayer(layer);
        Add(point);
    }
    header->PointDisplayMode = mode;
}

void TkwDimBlockBuilder::CreateDimensionText() {
    T = {};
    A = 0;
    Text = C->MakeObject<TkwDXFText>();
    C->DoCreate(Text);
    // This first text measures straight between the two definition points and gives the size for
    // the fit. BuildDimensionLines may replace it with the length along the dimension line.
    Text->SetText(D.FormatMeasurement(DimDist(D.LinDefPoint1(), D.LinDefPoint2())));
    Text->SetColorCAD(P->DIMCLRT());
    double scale = P->Scale();
    if (!(std::fabs(scale) > 0) || !std::isfinite(scale)) scale = 1;
    Text->SetHeight(P->EffectiveTextHeight() * scale);
    if (TkwDXFEntity* style = P->TextStyle()) Text->SetStyle(style);
    PlaceText();
}

// Sets the text down level at T, measures its box, and only then turns it. Since T itself is not
// altered and the rotation is reset first, it can be called as often as needed.
void TkwDimBlockBuilder::PlaceText() {
    Text->SetPoint(T);
    Text->SetRotation(0);
    Text->LoadHooks(C);
    const double given = D.TextRotation();
    double rotation = 0;
    const int32_t align = P->GetTextAlign();
    // The dimension's own rotation wins over the style's alignment.
    if (std::fabs(given) > kDimEps) {
        rotation = given;
    } else if (align > 0) {
        rotation = A;
        // Directions that would read upside down are turned by half a turn: 135 becomes 315, 200
        // becomes 20 and 270 becomes 90, while 90 stays.
        if (A > 90 && A < 180)
            rotation = A + 180;
        else if (A >= 180 && A <= 270)
            rotation = A - 180;
    }
    const TFRect box = Text->Box();
    // An empty text can give an inverted box; its size then counts as 0 and the corners gather
    // around T.
    const bool boxed = box.Right >= box.Left && box.Top >= box.Bottom;
    W = boxed ? box.Right - box.Left : 0;
    H = boxed ? box.Top - box.Bottom : 0;
    const double g = Text->WinFont() ? 0 : G;
    const double left = boxed ? box.Left : T.X, bottom = boxed ? box.Bottom : T.Y;
    TL = {left - g, bottom + H + g, 0};
    TR = {left + W + g, bottom + H + g, 0};
    BR = {left + W + g, bottom - g, 0};
    BL = {left - g, bottom - g, 0};
    if ((align == 1 || std::fabs(given) > kDimEps) && rotation != 0 && rotation != 360) {
        // T stays the unturned place: the text turns about the middle of its box.
        const TFPoint centre{(TL.X + BR.X) / 2, (TL.Y + BR.Y) / 2, 0};
        for (TFPoint* corner : {&TL, &TR, &BR, &BL})
            *corner = DimRotated(*corner, centre, rotation);
        Text->SetPoint(DimRotated(T, centre, rotation));
        Text->SetRotation(float(rotation));
        Text->LoadHooks(C);
    }
}

void TkwDimBlockBuilder::BuildDimensionLines() {
    E1 = NewLine();
    E2 = NewLine();
    D1 = NewLine();
    D2 = NewLine();
    const TFPoint l1 = D.LinDefPoint1(), l2 = D.LinDefPoint2(), dp = D.DefPoint();
    const TFPoint mp = D.MiddlePoint();
    E1->SetPoint(l2);
    E1->SetPoint1(dp);
    E2->SetPoint(l1);
    E2->SetPoint1(l1);
    // DefPoint fixes the direction of the extension lines. With l1 = (0,0), l2 = (10,0) and dp =
    // (10,5), u is 90 degrees and E2 ends at the foot (0,5). Offsets EXO = 1 and EXE = 2 then make
    // both lines run from Y 1 to Y 7, with the dimension line at Y 5.
    if (DimDist(dp, l2) > kDimEps) {
        const double u = DimAngle(l2, dp);
        const TFPoint du = DimDir(u);
        const double h = DimDist(l2, dp);
        E2->SetPoint1(DimFoot(dp, l1, DimAdd(l1, DimScaled(du, h))));
        E1->SetPoint(DimAdd(E1->Point(), DimScaled(du, EXO)));
        E2->SetPoint(DimAdd(E2->Point(), DimScaled(du, EXO)));
        // A text placed by the user pulls the dimension line with it: the line moves parallel to
        // itself until it passes through the middle point. In the example above, a middle point of
        // (4,8) moves the ends to (10,8) and (0,8).
        if (Flags >= TkwDXFDimension::FlagUserText &&
            (dp.Y > l2.Y || (dp.Y < l2.Y && mp.X < dp.X))) {
            const TFPoint a = E1->Point1(), b = E2->Point1();
            if (std::fabs(a.X - b.X) <= kDimEps) {
                E1->SetPoint1({mp.X, a.Y, a.Z});
                E2->SetPoint1({mp.X, b.Y, b.Z});
            } else {
                const TFPoint along = DimAdd(mp, DimSub(b, a));
                E1->SetPoint1(DimFoot(a, mp, along));
                E2->SetPoint1(DimFoot(b, mp, along));
            }
        }
        // The dimension line joins the extension lines' ends; they reach EXE beyond it.
        D1->SetPoint(E1->Point1());
        D2->SetPoint(E2->Point1());
        E1->SetPoint1(DimAdd(E1->Point1(), DimScaled(du, EXE)));
        E2->SetPoint1(DimAdd(E2->Point1(), DimScaled(du, EXE)));
    } else if (Flags == 129) {
        if (std::fabs(l1.X - l2.X) <= kDimEps) {
            E1->SetPoint1({mp.X, l2.Y, 0});
            E2->SetPoint1({mp.X, l1.Y, 0});
        } else {
            const TFPoint along = DimAdd(mp, DimSub(l2, l1));
            E1->SetPoint1(DimFoot(l2, mp, along));
            E2->SetPoint1(DimFoot(l1, mp, along));
        }
        T = DimSub(mp, {W / 2, H / 2, 0});
        ShiftExtensionEnds();
        // The ends are taken after the shift and before EXE is added, so the dimension line
        // follows the shift but not the overshoot.
        D1->SetPoint(E1->Point1());
        D2->SetPoint(E2->Point1());
        // The offsets run along the second extension line.
        const double m = DimDist(E2->Point(), E2->Point1());
        const double k = m <= kDimEps ? 1 : (E2->Point1().Y - E2->Point().Y) / m;
        // The arcsine keeps the rise or fall but loses the left or right sense, which sx restores
        // for each line. A second extension line without length counts as pointing straight up.
        const double phi = DimSafeArcSin(k);
        for (TkwDXFLine* e : {E1, E2}) {
            const double sx = e->Point().X <= e->Point1().X ? 1 : -1;
            e->SetPoint(DimAdd(e->Point(), {sx * std::cos(phi) * EXO, std::sin(phi) * EXO, 0}));
            e->SetPoint1(DimAdd(e->Point1(), {sx * std::cos(phi) * EXE, std::sin(phi) * EXE, 0}));
        }
    } else {
        // No length to measure across: the lines collapse onto the definition points.
        E1->SetPoint1(E1->Point());
        E2->SetPoint1(E2->Point());
        D1->SetPoint(l2);
        D2->SetPoint(l1);
    }
    // Both halves start without length; DecideFit sets their other ends according to the fit.
    D1->SetPoint1(D1->Point());
    D2->SetPoint1(D2->Point());
    DecideFit();
    if (P->TextPosVert() == pvAbove || P->TextPosVert() == pvOutSide) PlaceTextAbove();
    // These lines are added only now, when their ends are final. Leader lines were already added
    // by PlaceTextOutside.
    for (TkwDXFLine* line : {E1, E2, D1, D2}) Add(line);
    // Here the value becomes the length along the dimension line. For l1 = (0,0), l2 = (3,4) and
    // dp = (3,6) the ends are (0,6) and (3,6), so it shows 3 where the first text had 5.
    if (Flags == TkwDXFDimension::FlagUserText)
        Text->SetText(D.FormatMeasurement(DimDist(D1->Point(), D2->Point())));
    PlaceText();
    Add(Text);
}

// A text moved off an aligned dimension whose line runs through its own second origin: the
// extension ends step aside by the text's width.
void TkwDimBlockBuilder::ShiftExtensionEnds() {
    const TFPoint mp = D.MiddlePoint(), dp = D.DefPoint();
    TFPoint a = E1->Point1(), b = E2->Point1();
    // The ends lie on a line through the text's middle, so this box test tells whether the text
    // sits between them. If it does, or the definition points are level, nothing moves.
    const bool inside = mp.X >= std::min(a.X, b.X) && mp.X <= std::max(a.X, b.X) &&
                        mp.Y >= std::min(a.Y, b.Y) && mp.Y <= std::max(a.Y, b.Y);
    if (inside || W * std::fabs(E1->Point().Y - E2->Point().Y) < kDimEps) return;
    const double h2 = DimDist(E2->Point(), E2->Point1());
    // Nearly upright extension lines are left alone, because the tangent below would give a huge
    // vertical shift.
    if ((mp.X < dp.X && mp.Y < dp.Y) || h2 <= kDimEps ||
        std::fabs(E2->Point().X - E2->Point1().X) <= 0.2)
        return;
    const double slope = std::clamp((E2->Point().Y - E2->Point1().Y) / h2, -1.0, 1.0);
    // The tangent keeps the size of the step in proportion to the extension line's slope: for a
    // line from (0,0) to (3,4) and W = 3, dx is 3 and dy is 4.
    const double dx = W, dy = std::fabs(std::tan(std::asin(slope))) * W;
    const TFPoint& left = a.X < b.X ? a : b;
    const TFPoint& right = a.X < b.X ? b : a;
    const bool rightBelow = mp.X > dp.X && mp.Y < dp.Y;
    const double sx = left.Y > right.Y && !rightBelow ? dx : -dx;
    const double sy = mp.Y >= dp.Y ? dy : -dy;
    // Both ends move by the same amount, which keeps the dimension line's length and slope.
    for (TkwDXFLine* e : {E1, E2}) e->SetPoint1(DimAdd(e->Point1(), {sx, sy, 0}));
}

// Sets the lines' style, puts the text provisionally at the middle, finds how much of the
// dimension line it covers, and from that chooses M and the final ends of both halves.
void TkwDimBlockBuilder::DecideFit() {
    // A suppressed line is still built and added, only invisible, so later steps can go on reading
    // its points.
    D1->SetVisibility(!P->DIMSD1());
    D2->SetVisibility(!P->DIMSD2());
    E1->SetVisibility(!P->DIMSE1());
    E2->SetVisibility(!P->DIMSE2());
    D1->SetColorCAD(P->DIMCLRD());
    D2->SetColorCAD(P->DIMCLRD());
    E1->SetColorCAD(P->DIMCLRE());
    E2->SetColorCAD(P->DIMCLRE());
    D1->SetLineWeight(P->DIMLWD());
    D2->SetLineWeight(P->DIMLWD());
    E1->SetLineWeight(P->DIMLWE());
    E2->SetLineWeight(P->DIMLWE());

    M = 0;
    Flipped = false;
    const TFPoint d1 = D1->Point(), d2 = D2->Point();
    const bool user = Flags >= TkwDXFDimension::FlagUserText;
    T = user ? D.MiddlePoint() : TFPoint{(d1.X + d2.X) / 2, (d1.Y + d2.Y) / 2, 0};
    T.X -= W / 2;
    T.Y -= H / 2;
    // A user's text is raised off the line by the gap, and by 1.4 gaps when it does not use a
    // WinFont.
    if (user) T.Y += (1 + 0.4 * (Text->WinFont() ? 0 : 1)) * G;
    A = DimAngle(d2, d1) * 180 / kDimPi;
    PlaceText();

    // Where the dimension line crosses the text's box.
    const std::pair<TFPoint, TFPoint> edges[] = {{TL, TR}, {TR, BR}, {BR, BL}, {TL, BL}};
    // Each edge has its own decimal digit, so the sum names the edges crossed: 1010 is right and
    // left, 101 is top and bottom.
    const int32_t codes[] = {1, 10, 100, 1000};
    TFPoint cross[2]{};
    int32_t n = 0, code = 0;
    const TFPoint r = DimSub(d2, d1);
    for (int32_t e = 0; e < 4 && n < 2; ++e) {
        const TFPoint s = DimSub(edges[e].second, edges[e].first);
        // Solves d1 + t*r = first + u*s with cross products. For d1 = (10,5), d2 = (0,5) and a
        // right edge from (6,6) to (6,4), denom is 20, t is 0.4 and u is 0.5, which gives the
        // crossing (6,5). Parallel edges have a denom near 0 and are skipped.
        const double denom = r.X * s.Y - r.Y * s.X;
        if (std::fabs(denom) <= kDimEps) continue;
        const TFPoint q = DimSub(edges[e].first, d1);
        const double t = (q.X * s.Y - q.Y * s.X) / denom;
        const double u = (q.X * r.Y - q.Y * r.X) / denom;
        if (t < -kDimEps || t > 1 + kDimEps || u < -kDimEps || u > 1 + kDimEps) continue;
        cross[n++] = DimAdd(d1, DimScaled(r, t));
        code += codes[e];
    }
    TFPoint i1, i2;
    // Without two crossings the text's full width stands in for the covered length.
    double hidden = W;
    if (n >= 2) {
        i1 = cross[0];
        i2 = cross[1];
        hidden = DimDist(i1, i2);
        // The order matters only to the test for Flags 129, which measures d1 to i1 and d2 to i2;
        // the split in case 1 compares distances itself.
        if ((A > 0 && code != 1010) || (Flags == 0 && d2.X > d1.X && i1.X > i2.X))
            std::swap(i1, i2);
    } else {
        i1 = d2;
        i2 = d1;
    }
    const double length = DimDist(d1, d2);
    if (Flags == 129) {
        const double minX = std::min({E1->Point().X, E2->Point().X, d1.X, d2.X});
        const double maxX = std::max({E1->Point().X, E2->Point().X, d1.X, d2.X});
        const double minY = std::min({E1->Point().Y, E2->Point().Y, d1.Y, d2.Y});
        const double maxY = std::max({E1->Point().Y, E2->Point().Y, d1.Y, d2.Y});
        auto inside = [&](const TFPoint& p) {
            return p.X >= minX && p.X <= maxX && p.Y >= minY && p.Y <= maxY;
        };
        const double mx = D.MiddlePoint().X;
        // An aligned dimension with a user's text is judged by where the text really is. It counts
        // as between the lines only when both crossings fall within the extent of the extension
        // and dimension lines, and the arrows stay inside only with more than S free on each side.
        if (n >= 2 && inside(i1) && inside(i2))
            M = DimDist(d1, i1) > S && DimDist(d2, i2) > S ? 1 : 3;
        else if (n >= 2 || (mx > std::min(d1.X, d2.X) && mx < std::max(d1.X, d2.X)))
            M = 4;
        else
            M = length <= 3 * S ? 4 : 2;
    } else {
        M = DimensionFitMode(length, S, hidden, G);
        // The lengths may allow a fit while the user has put the text beyond the ends; it then
        // gets a leader.
        if (Flags == TkwDXFDimension::FlagUserText && M == 1 &&
            !(T.X > std::min(d1.X, d2.X) && T.X < std::max(d1.X, d2.X)))
            M = 2;
    }

    switch (M) {
        case 1:
            if (n >= 2) {
                // Each half stops at the crossing nearer to its own end, leaving the gap for the
                // text.
                const bool firstNearer = DimDist(d1, i1) < DimDist(d1, i2);
                D1->SetPoint1(firstNearer ? i1 : i2);
                D2->SetPoint1(firstNearer ? i2 : i1);
            }
            break;
        case 2:
            PlaceTextOutside(false);
            D1->SetPoint1(d2);
            D2->SetPoint1(d1);
            break;
        default:
            Flipped = true;
            // The start points change places and each half ends where it starts, so no line is
            // drawn between the extension lines. The start points still tell BuildArrows where the
            // arrows go.
            D1->SetPoint(d2);
            D2->SetPoint(d1);
            D1->SetPoint1(d2);
            D2->SetPoint1(d1);
            // The text leaves the middle when less than one gap would remain: with length 10,
            // hidden 8 and G = 1, 10 - 10 = 0 is below 1. A text of Flags 129 stays where the user
            // put it.
            if (M == 4 && length - (2 * G + hidden) < G && Flags != 129) PlaceTextOutside(true);
            break;
    }
}

// Draws the leader from the dimension line's end nearest the text, or nearest DefPoint when the
// user did not place the text, and sets T beside it. It reads the halves' start points, so those
// must be set before the call.
void TkwDimBlockBuilder::PlaceTextOutside(bool longForm) {
    A = 0;
    const TFPoint ref = Flags < TkwDXFDimension::FlagUserText ? D.DefPoint() : D.MiddlePoint();
    const bool firstNear = DimDist(D1->Point(), ref) <= DimDist(D2->Point(), ref);
    const TFPoint nPt = firstNear ? D1->Point() : D2->Point();
    const TFPoint fPt = firstNear ? D2->Point() : D1->Point();
    const bool visible = (firstNear ? D1 : D2)->Visibility();
    K1 = NewLine();
    K1->SetPoint(nPt);
    K1->SetPoint1(nPt);
    const double adx = std::fabs(fPt.X - nPt.X), ady = std::fabs(fPt.Y - nPt.Y);
    const double fn = DimDist(fPt, nPt);
    // theta is the slope without its signs, 0 to 90 degrees; sigma and tau point from the far end
    // through the near one, outwards.
    double theta = 0;
    if (adx >= kDimEps)
        theta = std::atan(ady / adx);
    else if (fn > kDimEps)
        theta = DimSafeArcSin(ady / fn);
    const double sigma = nPt.X > fPt.X ? 1 : -1;
    const double tau = nPt.Y > fPt.Y ? 1 : -1;
    const double limit = kDimPi / 12;
    if (Flags != 129) {
        const double len = longForm ? 2 * S : S;
        const TFPoint end =
            DimAdd(nPt, {len * sigma * std::cos(theta), len * tau * std::sin(theta), 0});
        K1->SetPoint1(end);
        // Up to 15 degrees the text follows K1 directly. With the near end (10,5), the far end
        // (0,5), S = 2 and G = 1, K1 ends at (12,5) and the text starts at X 13. Steeper leaders
        // get a level second line first.
        if (theta <= limit) {
            T = end;
            T.X += sigma * G;
            // On the left side the text has to end at the gap instead of starting there, so it
            // moves back by its width.
            if (end.X > T.X) T.X -= W;
        } else {
            K2 = NewLine();
            K2->SetPoint(end);
            K2->SetPoint1({end.X + sigma * S, end.Y, 0});
            T.Y = K2->Point1().Y;
            T.X = K2->Point1().X + sigma * G;
            if (K2->Point().X > T.X) T.X -= W;
            K2->SetVisibility(visible);
            Add(K2);
        }
    } else {
        const TFPoint mp = D.MiddlePoint();
        // s2 points from the text's middle towards the near end, so the leader meets the text on
        // its facing side.
        const double s2 = mp.X >= nPt.X ? -1 : 1;
        K2 = NewLine();
        const TFPoint start{mp.X + s2 * (W / 2 + G), mp.Y, 0};
        K2->SetPoint(start);
        K2->SetPoint1(start);
        if (theta >= limit) {
            TFPoint end = K2->Point1();
            // Extends the dimension line to the text's height. From (0,0) through (6,6) to height
            // 9 the joint lies at (9,9); the text keeps the user's Y, but its X then follows the
            // joint.
            if (std::fabs(nPt.Y - fPt.Y) > kDimEps)
                end.X = fPt.X + (end.Y - fPt.Y) * (nPt.X - fPt.X) / (nPt.Y - fPt.Y);
            K2->SetPoint1(end);
            K1->SetPoint1(end);
            K2->SetPoint({end.X - s2 * S, end.Y, 0});
            T = K2->Point();
            if (K2->Point().X > K2->Point1().X)
                T.X += G;
            else
                T.X -= G + W;
        } else {
            TFPoint end = mp;
            if (DimDist(nPt, end) > S + G) end.X += nPt.X > fPt.X ? -W / 2 : W / 2;
            end.Y += (nPt.Y > fPt.Y ? -1 : 1) * 2 * S * std::sin(theta);
            K1->SetPoint1(end);
            // K2 has no length here but is still created, so PlaceTextAbove takes its two-line
            // branch.
            K2->SetPoint(nPt);
            K2->SetPoint1(nPt);
            T = end;
            if (end.X > nPt.X)
                T.X -= s2 * S;
            else
                T.X -= s2 * G + W / 2;
        }
        K2->SetVisibility(visible);
        Add(K2);
    }
    K1->SetVisibility(visible);
    Add(K1);
    // Until here T.Y was the height of the leader's end; half the text's height down centres the
    // text on it.
    T.Y -= H / 2;
}

// Lifts the text clear of the line it sits on, either the dimension line or the last leader line.
// It must follow DecideFit, as it reads M and the leader.
void TkwDimBlockBuilder::PlaceTextAbove() {
    const bool above = P->TextPosVert() == pvAbove;
    auto hasLength = [](const TkwDXFLine* l) { return !DimSamePoint(l->Point(), l->Point1()); };
    auto farthest = [&](const TFPoint& a, const TFPoint& b) {
        double d = 0;
        // The farthest corner's distance is exactly the move that brings the whole box, gap
        // included, to one side of the line.
        for (const TFPoint& c : {TL, TR, BR, BL}) d = std::max(d, DimDist(c, DimFoot(c, a, b)));
        return d;
    };
    if (M == 1 || M == 3) {
        double theta = 0;
        if (hasLength(E1))
            theta = DimAngle(E1->Point(), E1->Point1());
        else if (hasLength(E2))
            theta = DimAngle(E2->Point(), E2->Point1());
        else
            theta = DimAngle(D1->Point(), D1->Point1()) - kDimPi / 2;
        TFPoint s0 = D1->Point(), s1 = D1->Point1();
        if (!hasLength(D1)) {
            s0 = D2->Point();
            s1 = D2->Point1();
            if (!hasLength(D2)) {
                s0 = E1->Point1();
                s1 = E2->Point1();
            }
        }
        double b = 1;
        if (above) {
            double d = DimDist(s0, s1);
            // Only the side on which this probe point falls matters, so a line without length can
            // use any clearly nonzero distance.
            if (d <= kDimEps) d = 1024;
            b = DimSide(DimAdd(T, DimScaled(DimDir(theta), d)), s0, s1);
        }
        PlaceText();
        const double d = DimSamePoint(s0, s1) ? 0 : farthest(s0, s1);
        // With H = 2 and G = 1 around a level line, the farthest corner is 2 away, so the text
        // moves by 2 and its lower edge ends 1 above the line, provided the corners include the
        // gap.
        T = DimAdd(T, DimScaled(DimDir(theta), b * d));
        if (M == 1) {
            // The text no longer interrupts the line, so D1 covers the whole length and D2 shrinks
            // to a point.
            D1->SetPoint1(D2->Point());
            D2->SetPoint1(D2->Point());
        }
        return;
    }
    // Fit 4 can leave the text in the middle without a leader; there is then nothing to lift it
    // from.
    if (!K1) return;
    const TkwDXFLine* last = K2 ? K2 : K1;
    // T was lowered by half the text's height, so beside a level leader it lies below and DimSide
    // gives -1; the negation makes the text go up.
    const double a = above ? -DimSide(T, last->Point(), last->Point1())
                           : DimSide(D.DefPoint(), K1->Point(), K1->Point1());
    PlaceText();
    if (K2) {
        const double d = hasLength(K2) ? farthest(K2->Point(), K2->Point1()) : 0;
        T.Y += a * (d + G);
        const bool startJoins =
            DimSamePoint(K2->Point(), K1->Point()) || DimSamePoint(K2->Point(), K1->Point1());
        TFPoint free = startJoins ? K2->Point1() : K2->Point();
        // The box still belongs to the old height, but only its X sides are used, and the move is
        // vertical.
        const TFRect box = Text->Box();
        // The free end goes to the text's farther side, so the leader runs along the whole text.
        free.X =
            std::fabs(free.X - box.Right) >= std::fabs(free.X - box.Left) ? box.Right : box.Left;
        if (startJoins)
            K2->SetPoint1(free);
        else
            K2->SetPoint(free);
        // The line joined the block earlier, so its hooks have to run again after its end has
        // moved.
        K2->LoadHooks(C);
    } else {
        const double d = hasLength(K1) ? farthest(K1->Point(), K1->Point1()) : 0;
        T.Y += a * (d + G);
        PlaceText();
        if (hasLength(K1)) {
            const TFPoint mid{(K1->Point().X + K1->Point1().X) / 2,
                              (K1->Point().Y + K1->Point1().Y) / 2, 0};
            TFPoint best = DimFoot(TL, K1->Point(), K1->Point1());
            for (const TFPoint& c : {TR, BR, BL}) {
                const TFPoint f = DimFoot(c, K1->Point(), K1->Point1());
                // Of the corners' feet on K1, the one farthest from its middle becomes the new
                // end, replacing whichever end is nearer to it.
                if (DimDist(f, mid) > DimDist(best, mid)) best = f;
            }
            if (DimDist(K1->Point(), best) < DimDist(K1->Point1(), best))
                K1->SetPoint(best);
            else
                K1->SetPoint1(best);
        }
        K1->LoadHooks(C);
    }
}

TkwDXFInsert* TkwDimBlockBuilder::AddInsert(TkwDXFBlock* block, const TFPoint& at, double angle,
                                            double scale, bool visible) {
    auto* insert = C->MakeObject<TkwDXFInsert>();
    C->DoCreate(insert);
    insert->SetBlock(block);
    insert->SetPoint(at);
    insert->SetAngle(float(angle));
    insert->SetScale({scale, scale, scale});
    // The lines of the tick block are ByBlock and take on this colour.
    insert->SetColorCAD(P->DIMCLRD());
    insert->SetLineWeight(P->DIMLWD());
    insert->SetVisibility(visible);
    Add(insert);
    return insert;
}

void TkwDimBlockBuilder::BuildArrows() {
    const TFPoint l1 = D.LinDefPoint1();
    // P1 is the end on LinDefPoint1's side. The halves may have exchanged start points, so
    // distance decides, and visibility follows the half chosen.
    const bool firstIsD1 = DimDist(D1->Point(), l1) < DimDist(D2->Point(), l1);
    const TFPoint p1 = firstIsD1 ? D1->Point() : D2->Point();
    const TFPoint p2 = firstIsD1 ? D2->Point() : D1->Point();
    const bool visible1 = firstIsD1 ? !P->DIMSD1() : !P->DIMSD2();
    const bool visible2 = firstIsD1 ? !P->DIMSD2() : !P->DIMSD1();
    const double dx = p1.X - p2.X, dy = p1.Y - p2.Y, len = DimDist(p1, p2);
    double angle = 0;
    if (std::fabs(dx) >= kDimEps)
        angle = std::atan(dy / dx);
    else if (len > kDimEps)
        angle = DimSafeArcSin(dy / len);
    // The arrow at P1 points away from P2; arrows outside the extension lines point back in,
    // whichever way the dimension runs.
    if (dx < 0) angle += kDimPi;
    if (Flipped) angle += kDimPi;
    // For p1 = (0,5) and p2 = (10,5), dx is negative and the angle becomes 180; the second arrow
    // gets 360. With Flipped set they become 0 and 180.
    const double degrees = std::fmod(angle * 180 / kDimPi, 360.0);
    AddInsert(StandardArrowBlock(C, P->ArrowKind1(), D.Layer()), p1, degrees, S, visible1);
    AddInsert(StandardArrowBlock(C, P->ArrowKind2(), D.Layer()), p2, degrees + 180, S, visible2);
    if (Flags >= TkwDXFDimension::FlagUserText) return;
    auto* tick = dynamic_cast<TkwDXFBlock*>(C->BlockByName(kDimTickBlock));
    // Both ticks use the same angle, unlike the arrows, so they stand on the same side of the
    // dimension line.
    AddInsert(tick, p1, degrees + 180, EXE, visible1);
    AddInsert(tick, p2, degrees + 180, EXE, visible2);
}

}  // namespace

int32_t DimensionFitMode(double length, double arrow, double hidden, double gap) {
    // With arrow 2, hidden 5 and gap 1 the limit is 4 + 5 + 4 = 13. Length 14 gives 1, 13 gives 3
    // as it is at least 8, 7 gives 2, and 6 gives 4.
    if (length > 2 * arrow + hidden + 4 * gap) return 1;
    if (length >= 4 * arrow && length > 1) return 3;
    return length <= 3 * arrow ? 4 : 2;
}

std::string TkwDXFDimension::FormatMeasurement(double value) {
    // An override is returned unchanged, with neither scale nor decimal comma applied.
    if (!FTextOverride.empty()) return FTextOverride;
    const int32_t decimals = std::clamp(Precision(), 0, 16);
    double v = MeasurementsScale() * value;
    if (!std::isfinite(v)) v = 0;
    // Seven significant digits at most, as the measurement is shown.
    char digits[64];
    auto [end, ec] =
        std::to_chars(digits, digits + sizeof(digits), v, std::chars_format::general, 7);
    // Reading the rounded digits back makes the second pass work on the shortened value:
    // 12345678.9 becomes 12345680 and, with two decimals, shows as 12345680,00.
    if (ec == std::errc()) v = std::strtod(std::string(digits, end).c_str(), nullptr);
    auto [fixedEnd, fixedEc] =
        std::to_chars(digits, digits + sizeof(digits), v, std::chars_format::fixed, decimals);
    // A value too long for the buffer in fixed form, such as 1e100, is shown as 0.
    std::string text = fixedEc == std::errc() ? std::string(digits, fixedEnd) : std::string("0");
    // to_chars writes a point whatever the locale, so the comma is put in here.
    for (char& c : text)
        if (c == '.') c = ',';
    return text;
}

// Rebuilds the block from the dimension's current points. Each early return comes before the block
// is touched, so existing contents then stay as they are.
void TkwDXFDimension::BuildDimensionBlock(TkwDXFConverter* converter) {
    if (!converter) return;
    if (std::fabs(FMiddlePoint.X - FDefPoint.X) <= 1e-9 &&
        std::fabs(FMiddlePoint.Y - FDefPoint.Y) <= 1e-9)
        return;
    if (FFlags != 0 && FFlags != 1 && FFlags != FlagUserText && FFlags != FlagUserText + 1) return;
    if (!MustGenerateBlock()) return;
    TkwDXFBlock* block = Block();
    // An existing block is emptied and filled again under its own name; a new one is created only
    // when the dimension has none.
    if (block) {
        block->SetIsLoaded(false);
        block->Clear(true);
    } else {
        std::string name = Name();
        if (name.empty()) name = NewDimensionBlockName(converter);
        block = dynamic_cast<TkwDXFBlock*>(
            converter->NewNamedEntity(converter->FindOrAddSection(csBlocks), "TkwDXFBlock", name));
        if (!block) return;
        SetBlock(block);
    }
    block->SetFlags(TkwDXFBlock::FlagAnonymous);
    TkwDimBlockBuilder(*this, converter, block).Build();
    converter->Loads(block);
    SetPoint({0, 0, 0});
}

}  // namespace ravlin
