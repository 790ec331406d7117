/*
 * Copies the fields of simple geometric entities into their drawing objects. TdwgEntity::ReadData
 * calls each ReadEntityData between the common data and the handles. The reader fills a plain data
 * struct through ReadFields and then passes it on through setters, turning angles from radians
 * into degrees. EntityAs raises if the drawing object is of another kind.
 */
#include "CAD/dwgdxf/DwgEntities.h"

#include "CAD/base/Angles.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Rays.h"
#include "CAD/model/Solids.h"

namespace ravlin {

namespace {

void SetThicknessAndExtrusion(TkwDXFPenLine& e, double thickness, const TFPoint& extrusion) {
    e.SetZThick(thickness);
    e.SetExtrusion(extrusion);
}

}  // namespace

// For the application's block a line answers true only if an item behind the first has code 1071.
// Nothing is stored.
bool TdwgLine::CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) {
    if (TdwgEntity::CheckAnnotativeEED(data, appHandle)) return true;
    if (!FReader || !FReader->IsACADAppID(appHandle)) return false;
    for (int32_t i = 1; i < data.DataCount(); ++i)
        if (data.Item(i).ECode == 1071) return true;
    return false;
}

void TdwgLine::ReadEntityData(TkwBitCursor& c) {
    auto& line = EntityAs<TkwDXFLine>();
    TdwgLineData d;
    ReadFields(c, d);
    line.SetPoint(d.Start);
    line.SetPoint1(d.End);
    SetThicknessAndExtrusion(line, d.Thickness, d.Extrusion);
}

void TdwgPoint::ReadEntityData(TkwBitCursor& c) {
    auto& point = EntityAs<TkwDXFPoint>();
    TdwgPointData d;
    ReadFields(c, d);
    point.SetPoint(d.Point);
    SetThicknessAndExtrusion(point, d.Thickness, d.Extrusion);
}

// Shared by circles and arcs. It takes data already read, so an arc can read its whole record once
// and still set its circle part here.
void TdwgCircle::SetCircle(const TdwgCircleData& d) {
    auto& circle = EntityAs<TkwDXFCircle>();
    circle.SetPoint(d.Center);
    circle.SetRadius(d.Radius);
    SetThicknessAndExtrusion(circle, d.Thickness, d.Extrusion);
}

void TdwgCircle::ReadEntityData(TkwBitCursor& c) {
    TdwgCircleData d;
    ReadFields(c, d);
    SetCircle(d);
}

void TdwgArc::ReadEntityData(TkwBitCursor& c) {
    TdwgArcData d;
    ReadFields(c, d);
    SetCircle(d);
    auto& arc = EntityAs<TkwDXFArc>();
    // Angles are stored in degrees, so pi/2 in the file becomes 90.
    arc.SetStartAngle(RadiansToDegrees(d.StartAngle));
    arc.SetEndAngle(RadiansToDegrees(d.EndAngle));
}

void TdwgEllipse::ReadEntityData(TkwBitCursor& c) {
    auto& ellipse = EntityAs<TkwDXFEllipse>();
    TdwgEllipseData d;
    ReadFields(c, d);
    ellipse.SetPoint(d.Center);
    ellipse.SetRadPt(d.MajorAxis);
    ellipse.SetExtrusion(d.Extrusion);
    ellipse.SetRatio(d.Ratio);
    ellipse.SetStartAngle(RadiansToDegrees(d.StartAngle));
    ellipse.SetEndAngle(RadiansToDegrees(d.EndAngle));
}

void TdwgSolid::ReadEntityData(TkwBitCursor& c) {
    auto& solid = EntityAs<TkwDXFSolid>();
    TdwgSolidData d;
    ReadFields(c, d);
    solid.SetZThick(d.Thickness);
    // The record has one elevation for all corners, which must reach them before the setters run.
    // An elevation of 5 gives every corner Z = 5. Traces inherit this.
    for (TFPoint& p : d.Corners) p.Z = d.Elevation;
    solid.SetPoint(d.Corners[0]);
    solid.SetPoint1(d.Corners[1]);
    solid.SetPoint2(d.Corners[2]);
    solid.SetPoint3(d.Corners[3]);
    solid.SetExtrusion(d.Extrusion);
}

// Unlike a solid, a face has no common elevation or extrusion here, so each corner keeps the Z it
// was read with.
void Tdwg3DFace::ReadEntityData(TkwBitCursor& c) {
    auto& face = EntityAs<TkwDXF3dFace>();
    TdwgFaceData d;
    ReadFields(c, d);
    face.SetPoint(d.Corners[0]);
    face.SetPoint1(d.Corners[1]);
    face.SetPoint2(d.Corners[2]);
    face.SetPoint3(d.Corners[3]);
    face.SetFlags(d.Flags);
}

// TdwgXLine inherits this reader, so its drawing object must also be a TkwDXFRay.
void TdwgRay::ReadEntityData(TkwBitCursor& c) {
    auto& ray = EntityAs<TkwDXFRay>();
    TdwgRayData d;
    ReadFields(c, d);
    ray.SetStartPoint(d.Point);
    ray.SetDirection(d.Vector);
}

}  // namespace ravlin
