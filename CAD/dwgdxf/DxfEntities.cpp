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
void ApplyPenLineValues(const TdxfEntity& AReader, TkwDXFPenLine* AEnt) {
    AEnt->SetPoint(AReader.Point(0));
    AEnt->SetExtrusion(AReader.Extrusion());
    AEnt->SetZThick(AReader.ZThick());
}

// Extrusion, thickness and the flags of curves and polylines.
void ApplyBasePolylineValues(const TdxfEntity& AReader, TkwCADBasePolyline* AEnt) {
    AEnt->SetExtrusion(AReader.Extrusion());
    AEnt->SetZThick(AReader.ZThick());
    AEnt->SetFlags(AReader.Int(70));
    AEnt->SetClosed((AReader.Int(70) & 1) != 0);
}

}  // namespace

void TdxfPenLine::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    if (auto* e = dynamic_cast<TkwDXFPenLine*>(FEnt)) ApplyPenLineValues(*this, e);
}

void TdxfLine::Apply(TdxfReader& AReader) {
    // A cast to the exact class is the quick one, and a line is a pen line: one cast for both.
    TdxfEntity::Apply(AReader);
    if (auto* e = dynamic_cast<TkwDXFLine*>(FEnt)) {
        ApplyPenLineValues(*this, e);
        e->SetPoint1(Point(1));
    } else if (auto* pen = dynamic_cast<TkwDXFPenLine*>(FEnt)) {
        ApplyPenLineValues(*this, pen);
    }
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
    if (auto* e = dynamic_cast<TkwDXFPenLine*>(FEnt)) ApplyPenLineValues(*this, e);
}

void TdxfBasePolyLine::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    if (auto* e = dynamic_cast<TkwCADBasePolyline*>(FEnt)) ApplyBasePolylineValues(*this, e);
}

void TdxfCircle::Apply(TdxfReader& AReader) {
    // As for lines: the exact class first, which is a polyline too.
    TdxfEntity::Apply(AReader);
    auto* e = dynamic_cast<TkwDXFCircle*>(FEnt);
    if (!e) {
        if (auto* polyline = dynamic_cast<TkwCADBasePolyline*>(FEnt))
            ApplyBasePolylineValues(*this, polyline);
        return;
    }
    ApplyBasePolylineValues(*this, e);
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
