#include "CAD/dwgdxf/DwgEntities.h"

#include "CAD/base/Angles.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Rays.h"
#include "CAD/model/Solids.h"

namespace ravlin {

namespace {

TFPoint Read3BD(TkwBitCursor& c) {
    TFPoint p;
    DwgRead3BD(c, p);
    return p;
}

TFPoint ReadBE(TkwBitCursor& c, TkwDWGVersion v) {
    TFPoint p;
    DwgReadBE(c, v, p);
    return p;
}

// A point stored as three DD against the previous one.
TFPoint ReadDDPoint(TkwBitCursor& c, const TFPoint& previous) {
    TFPoint p;
    p.X = DwgReadDD(c, previous.X);
    p.Y = DwgReadDD(c, previous.Y);
    p.Z = DwgReadDD(c, previous.Z);
    return p;
}

void ReadThicknessAndExtrusion(TkwBitCursor& c, TkwDWGVersion v, TkwDXFPenLine& e) {
    e.SetZThick(DwgReadBT(c, v));
    e.SetExtrusion(ReadBE(c, v));
}

}  // namespace

bool TdwgLine::CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) {
    if (TdwgEntity::CheckAnnotativeEED(data, appHandle)) return true;
    if (!FReader || !FReader->IsACADAppID(appHandle)) return false;
    for (int32_t i = 1; i < data.DataCount(); ++i)
        if (data.Item(i).ECode == 1071) return true;
    return false;
}

void TdwgLine::ReadEntityData(TkwBitCursor& c) {
    const TkwDWGVersion v = Version();
    auto& line = EntityAs<TkwDXFLine>();
    TFPoint start, end;
    if (v <= acR14) {
        DwgRead3BD(c, start);
        DwgRead3BD(c, end);
    } else {
        const bool zeroZ = DwgReadB(c);
        start.X = DwgReadRD(c);
        end.X = DwgReadDD(c, start.X);
        start.Y = DwgReadRD(c);
        end.Y = DwgReadDD(c, start.Y);
        if (!zeroZ) {
            start.Z = DwgReadRD(c);
            end.Z = DwgReadDD(c, start.Z);
        }
    }
    line.SetPoint(start);
    line.SetPoint1(end);
    ReadThicknessAndExtrusion(c, v, line);
}

void TdwgPoint::ReadEntityData(TkwBitCursor& c) {
    auto& point = EntityAs<TkwDXFPoint>();
    point.SetPoint(Read3BD(c));
    ReadThicknessAndExtrusion(c, Version(), point);
    DwgReadBD(c);  // angle of the X axis: not kept
}

void TdwgCircle::ReadEntityData(TkwBitCursor& c) {
    auto& circle = EntityAs<TkwDXFCircle>();
    circle.SetPoint(Read3BD(c));
    circle.SetRadius(DwgReadBD(c));
    ReadThicknessAndExtrusion(c, Version(), circle);
}

void TdwgArc::ReadEntityData(TkwBitCursor& c) {
    TdwgCircle::ReadEntityData(c);
    auto& arc = EntityAs<TkwDXFArc>();
    arc.SetStartAngle(RadiansToDegrees(DwgReadBD(c)));
    arc.SetEndAngle(RadiansToDegrees(DwgReadBD(c)));
}

void TdwgEllipse::ReadEntityData(TkwBitCursor& c) {
    auto& ellipse = EntityAs<TkwDXFEllipse>();
    ellipse.SetPoint(Read3BD(c));
    ellipse.SetRadPt(Read3BD(c));
    ellipse.SetExtrusion(Read3BD(c));  // always three doubles here
    ellipse.SetRatio(DwgReadBD(c));
    ellipse.SetStartAngle(RadiansToDegrees(DwgReadBD(c)));
    ellipse.SetEndAngle(RadiansToDegrees(DwgReadBD(c)));
}

void TdwgSolid::ReadEntityData(TkwBitCursor& c) {
    const TkwDWGVersion v = Version();
    auto& solid = EntityAs<TkwDXFSolid>();
    solid.SetZThick(DwgReadBT(c, v));
    const double elevation = DwgReadBD(c);
    TFPoint corners[4];
    for (TFPoint& p : corners) DwgRead2RDWithZ(c, p, elevation);
    solid.SetPoint(corners[0]);
    solid.SetPoint1(corners[1]);
    solid.SetPoint2(corners[2]);
    solid.SetPoint3(corners[3]);
    solid.SetExtrusion(ReadBE(c, v));
}

void Tdwg3DFace::ReadEntityData(TkwBitCursor& c) {
    auto& face = EntityAs<TkwDXF3dFace>();
    TFPoint corners[4];
    bool flagsStored = true;
    if (Version() <= acR14) {
        for (TFPoint& p : corners) DwgRead3BD(c, p);
    } else {
        flagsStored = !DwgReadB(c);
        const bool zeroZ = DwgReadB(c);
        corners[0].X = DwgReadRD(c);
        corners[0].Y = DwgReadRD(c);
        if (!zeroZ) corners[0].Z = DwgReadRD(c);
        for (int i = 1; i < 4; ++i) corners[i] = ReadDDPoint(c, corners[i - 1]);
    }
    face.SetPoint(corners[0]);
    face.SetPoint1(corners[1]);
    face.SetPoint2(corners[2]);
    face.SetPoint3(corners[3]);
    if (flagsStored) face.SetFlags(DwgReadBS(c));
}

void TdwgRay::ReadEntityData(TkwBitCursor& c) {
    auto& ray = EntityAs<TkwDXFRay>();
    ray.SetStartPoint(Read3BD(c));
    ray.SetDirection(Read3BD(c));
}

}  // namespace ravlin
