#include "CAD/dwgdxf/DxfEntities.h"

#include <numbers>

#include "CAD/base/Angles.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Rays.h"
#include "CAD/model/Solids.h"

namespace ravlin {

namespace {

// Radii this small are refused by the model: such a curve is drawn with radius 1.
constexpr double kMinRadius = 1e-9;

// The base point, extrusion and thickness that lines and points share.
void ApplyPenLineValues(const TdxfEntity& AReader, TkwDXFEntity* AEnt) {
    auto* e = dynamic_cast<TkwDXFPenLine*>(AEnt);
    if (!e) return;
    e->SetPoint(AReader.Point(0));
    e->SetExtrusion(AReader.Extrusion());
    e->SetZThick(AReader.ZThick());
}

}  // namespace

void TdxfPenLine::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    ApplyPenLineValues(*this, FEnt);
}

void TdxfLine::Apply(TdxfReader& AReader) {
    TdxfPenLine::Apply(AReader);
    if (auto* e = dynamic_cast<TkwDXFLine*>(FEnt)) e->SetPoint1(Point(1));
}

void TdxfSolid::Apply(TdxfReader& AReader) {
    TdxfLine::Apply(AReader);
    auto* e = dynamic_cast<TkwDXFSolid*>(FEnt);
    if (!e) return;
    e->SetPoint2(Point(2));
    e->SetPoint3(Point(3));
}

void TdxfFace::Apply(TdxfReader& AReader) {
    TdxfSolid::Apply(AReader);
    if (FEnt) FEnt->SetFlags(Int(70));
}

void TdxfPoint::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    ApplyPenLineValues(*this, FEnt);
}

void TdxfBasePolyLine::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    auto* e = dynamic_cast<TkwCADBasePolyline*>(FEnt);
    if (!e) return;
    e->SetExtrusion(FExtrusion);
    e->SetZThick(FZThick);
    e->SetFlags(Int(70));
    e->SetClosed((Int(70) & 1) != 0);
}

void TdxfCircle::Apply(TdxfReader& AReader) {
    TdxfBasePolyLine::Apply(AReader);
    auto* e = dynamic_cast<TkwDXFCircle*>(FEnt);
    if (!e) return;
    e->SetPoint(Point(0));
    e->SetRadius(Float(40) > kMinRadius ? Float(40) : 1.0);
}

void TdxfArc::Apply(TdxfReader& AReader) {
    TdxfCircle::Apply(AReader);
    auto* e = dynamic_cast<TkwDXFArc*>(FEnt);
    if (!e) return;
    e->SetStartAngle(Float(50));
    e->SetEndAngle(Float(51));
}

TdxfEllipse::TdxfEllipse() {
    FFloats[42 - 40] = 2 * std::numbers::pi;
}

void TdxfEllipse::Apply(TdxfReader& AReader) {
    FFloats[50 - 40] = RadiansToDegrees(Float(41));
    FFloats[51 - 40] = RadiansToDegrees(Float(42));
    TdxfArc::Apply(AReader);
    auto* e = dynamic_cast<TkwDXFEllipse*>(FEnt);
    if (!e) return;
    e->SetRadPt(Point(1));
    e->SetRatio(Float(40));
}

void TdxfRay::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    auto* e = dynamic_cast<TkwDXFRay*>(FEnt);
    if (!e) return;
    e->SetStartPoint(Point(0));
    e->SetDirection(Point(1));
}

}  // namespace ravlin
