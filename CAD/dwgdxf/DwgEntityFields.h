#pragma once
// The fields of the entities of R13 to R2018 files, each entity's written once, in file order
// and with the versions that have them, between the common entity data and the handles. The
// reader visits a description to read an entity (TdwgFieldIn, DwgEntity.h) and the DWG writer
// visits the same one to write it (TdwgFieldOut, CAD/export/DwgEntityWriter.h). The values are
// the file's (angles in radians, points as stored); each side turns them into the drawing
// object's.
//
// A visitor has Version() and a call for each code: B, BB, RC, RS, RL, BS, BL, RD, BD, DD
// (against a default), BT and BE (a thickness and an extrusion: from R2000 a bit stands for the
// default), RD2 (X and Y), BD2, BD3, RD3, DD3 (against a point), CMC (a colour), ENC (an entity
// colour with its flags), H (a handle in the data stream), RH (a handle as eight bytes), HRef (a
// reference in the handle stream, with the code the writer gives it), T (a text), TZ (a text
// ended by a NUL, which the writer adds and the reader drops), XT (a text of extended data,
// always in the data stream), XTZ (XT ended by a NUL before R2007) and RB (raw bytes, as many as
// a count visited before says).
// A list is its count, visited as any field, then Items: the writer visits every item it holds,
// the reader makes as many as the count says once it knows the data can hold that many items of
// the fewest bits one takes. Run is a list behind the count of its bytes instead: the reader
// reads items until the run ends. Groups are group codes, each a BS and the value it says, kept
// in their order; Skip passes over bits nobody reads. Where the file flags which fields it
// holds, the description works the flags out from the values before visiting them: the writer
// writes them, the reader reads over them.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"
#include "CAD/base/InlineVector.h"

namespace ravlin {

// LINE. R13 and R14 store the points as 3BD; later files store the end against the start and
// leave the Zs out when both are 0.
struct TdwgLineData {
    TFPoint Start, End;
    double Thickness = 0;
    TFPoint Extrusion{0, 0, 1};

    bool operator==(const TdwgLineData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgLineData& d) {
    if (io.Version() <= acR14) {
        io.BD3(d.Start);
        io.BD3(d.End);
    } else {
        bool zeroZ = d.Start.Z == 0 && d.End.Z == 0;
        io.B(zeroZ);
        io.RD(d.Start.X);
        io.DD(d.End.X, d.Start.X);
        io.RD(d.Start.Y);
        io.DD(d.End.Y, d.Start.Y);
        if (!zeroZ) {
            io.RD(d.Start.Z);
            io.DD(d.End.Z, d.Start.Z);
        }
    }
    io.BT(d.Thickness);
    io.BE(d.Extrusion);
}

// POINT.
struct TdwgPointData {
    TFPoint Point;
    double Thickness = 0;
    TFPoint Extrusion{0, 0, 1};
    double XAxisAngle = 0;  // not kept

    bool operator==(const TdwgPointData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgPointData& d) {
    io.BD3(d.Point);
    io.BT(d.Thickness);
    io.BE(d.Extrusion);
    io.BD(d.XAxisAngle);
}

// CIRCLE, and ARC with its angles behind.
struct TdwgCircleData {
    TFPoint Center;
    double Radius = 0;
    double Thickness = 0;
    TFPoint Extrusion{0, 0, 1};

    bool operator==(const TdwgCircleData&) const = default;
};

struct TdwgArcData : TdwgCircleData {
    double StartAngle = 0, EndAngle = 0;

    bool operator==(const TdwgArcData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgCircleData& d) {
    io.BD3(d.Center);
    io.BD(d.Radius);
    io.BT(d.Thickness);
    io.BE(d.Extrusion);
}

template <class IO>
void DwgFields(IO& io, TdwgArcData& d) {
    DwgFields(io, static_cast<TdwgCircleData&>(d));
    io.BD(d.StartAngle);
    io.BD(d.EndAngle);
}

// ELLIPSE: the extrusion is always three doubles.
struct TdwgEllipseData {
    TFPoint Center, MajorAxis;
    TFPoint Extrusion{0, 0, 1};
    double Ratio = 0, StartAngle = 0, EndAngle = 0;

    bool operator==(const TdwgEllipseData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgEllipseData& d) {
    io.BD3(d.Center);
    io.BD3(d.MajorAxis);
    io.BD3(d.Extrusion);
    io.BD(d.Ratio);
    io.BD(d.StartAngle);
    io.BD(d.EndAngle);
}

// SOLID and TRACE: four corners in the plane of one elevation.
struct TdwgSolidData {
    double Thickness = 0, Elevation = 0;
    TFPoint Corners[4];  // X and Y
    TFPoint Extrusion{0, 0, 1};

    bool operator==(const TdwgSolidData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgSolidData& d) {
    io.BT(d.Thickness);
    io.BD(d.Elevation);
    for (TFPoint& p : d.Corners) io.RD2(p);
    io.BE(d.Extrusion);
}

// 3DFACE. R13 and R14 store the corners as 3BD and always the edge flags; later files store
// each corner against the one before, leave the first Z out when it is 0 and the flags when they
// are 0.
struct TdwgFaceData {
    TFPoint Corners[4];
    int32_t Flags = 0;  // the invisible edges

    bool operator==(const TdwgFaceData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgFaceData& d) {
    if (io.Version() <= acR14) {
        for (TFPoint& p : d.Corners) io.BD3(p);
        io.BS(d.Flags);
        return;
    }
    bool noFlags = d.Flags == 0;
    io.B(noFlags);
    TFPoint& first = d.Corners[0];
    bool zeroZ = first.Z == 0;
    io.B(zeroZ);
    io.RD(first.X);
    io.RD(first.Y);
    if (!zeroZ) io.RD(first.Z);
    for (int i = 1; i < 4; ++i) io.DD3(d.Corners[i], d.Corners[i - 1]);
    if (!noFlags) io.BS(d.Flags);
}

// RAY and XLINE.
struct TdwgRayData {
    TFPoint Point, Vector;

    bool operator==(const TdwgRayData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgRayData& d) {
    io.BD3(d.Point);
    io.BD3(d.Vector);
}

// The data flags of a TEXT of R2000 and later: a set bit means the field is stored (the file
// holds them inverted).
enum TdwgTextField : uint8_t {
    dtfElevation = 1,
    dtfAlignment = 2,
    dtfOblique = 4,
    dtfRotation = 8,
    dtfWidth = 16,
    dtfGeneration = 32,
    dtfHAlign = 64,
    dtfVAlign = 128,
};

// POLYLINE_2D, the count of its vertices and SEQEND from R2004.
struct TdwgPolylineData {
    int32_t Flags = 0, CurveType = 0;
    double StartWidth = 0, EndWidth = 0;
    double Thickness = 0, Elevation = 0;
    TFPoint Extrusion{0, 0, 1};
    int32_t OwnedCount = 0;

    bool operator==(const TdwgPolylineData&) const = default;
};

template <class IO>
void DwgOwnedCountField(IO& io, int32_t& count) {
    if (io.Version() >= acR2004) io.BL(count);
}

template <class IO>
void DwgFields(IO& io, TdwgPolylineData& d) {
    io.BS(d.Flags);
    io.BS(d.CurveType);
    io.BD(d.StartWidth);
    io.BD(d.EndWidth);
    io.BT(d.Thickness);
    io.BD(d.Elevation);
    io.BE(d.Extrusion);
    DwgOwnedCountField(io, d.OwnedCount);
}

// POLYLINE_3D.
struct TdwgPolyline3DData {
    uint8_t CurveType = 0, Flags = 0;
    int32_t OwnedCount = 0;

    bool operator==(const TdwgPolyline3DData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgPolyline3DData& d) {
    io.RC(d.CurveType);
    io.RC(d.Flags);
    DwgOwnedCountField(io, d.OwnedCount);
}

// POLYLINE_PFACE: the counts of its vertices and faces.
struct TdwgPFaceData {
    int32_t Vertices = 0, Faces = 0;
    int32_t OwnedCount = 0;

    bool operator==(const TdwgPFaceData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgPFaceData& d) {
    io.BS(d.Vertices);
    io.BS(d.Faces);
    DwgOwnedCountField(io, d.OwnedCount);
}

// POLYLINE_MESH.
struct TdwgMeshData {
    int32_t Flags = 0, CurveType = 0;
    int32_t M = 0, N = 0, DensityM = 0, DensityN = 0;
    int32_t OwnedCount = 0;

    bool operator==(const TdwgMeshData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgMeshData& d) {
    io.BS(d.Flags);
    io.BS(d.CurveType);
    io.BS(d.M);
    io.BS(d.N);
    io.BS(d.DensityM);
    io.BS(d.DensityN);
    DwgOwnedCountField(io, d.OwnedCount);
}

// VERTEX_3D, VERTEX_MESH and VERTEX_PFACE; VERTEX_2D with its widths, bulge and tangent behind.
// A negative start width stands for both widths, and the end width is left out.
struct TdwgVertexData {
    uint8_t Flags = 0;
    TFPoint Point;

    bool operator==(const TdwgVertexData&) const = default;
};

struct TdwgVertex2DData : TdwgVertexData {
    double StartWidth = 0, EndWidth = 0, Bulge = 0;
    int32_t Id = 0;  // from R2010
    double Tangent = 0;

    bool operator==(const TdwgVertex2DData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgVertexData& d) {
    io.RC(d.Flags);
    io.BD3(d.Point);
}

template <class IO>
void DwgFields(IO& io, TdwgVertex2DData& d) {
    DwgFields(io, static_cast<TdwgVertexData&>(d));
    io.BD(d.StartWidth);
    if (d.StartWidth >= 0) io.BD(d.EndWidth);
    io.BD(d.Bulge);
    if (io.Version() >= acR2010) io.BL(d.Id);
    io.BD(d.Tangent);
}

// VERTEX_PFACE_FACE: the indexes of its corners.
struct TdwgFaceRecordData {
    int32_t Corners[4] = {};

    bool operator==(const TdwgFaceRecordData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgFaceRecordData& d) {
    for (int32_t& corner : d.Corners) io.BS(corner);
}

// The count a list is stored with, taken from the list.
template <class T>
int32_t DwgCount(const std::vector<T>& items) {
    return static_cast<int32_t>(items.size());
}

// The fewest bits a BS, a BD, a BL and a 3BD take, for the reader's check of a list's count.
constexpr uint64_t kDwgMinBitsBS = 2, kDwgMinBitsBD = 2, kDwgMinBitsBL = 2, kDwgMinBits3BD = 6;

// The flags of a LWPOLYLINE: the fields it stores and the closed and linetype-generation bits.
enum : int32_t {
    dlwExtrusion = 1,
    dlwThickness = 2,
    dlwConstWidth = 4,
    dlwElevation = 8,
    dlwBulges = 16,
    dlwWidths = 32,
    dlwPlinegen = 256,
    dlwClosed = 512,
    dlwIds = 1024,
};

// LWPOLYLINE: the flags, the fields they name, the counts and then the vertices' lists. R13
// and R14 store every point as 2RD, later files each after the first against the one before.
struct TdwgLWPolylineWidth {
    double Start = 0, End = 0;

    bool operator==(const TdwgLWPolylineWidth&) const = default;
};

struct TdwgLWPolylineData {
    int32_t Flags = 0;  // as stored; the bits of the stored fields follow the values
    double ConstWidth = 0, Elevation = 0, Thickness = 0;
    TFPoint Extrusion{0, 0, 1};
    std::vector<TFPoint> Points;  // X and Y
    std::vector<double> Bulges;
    std::vector<int32_t> Ids;
    std::vector<TdwgLWPolylineWidth> Widths;

    bool operator==(const TdwgLWPolylineData&) const = default;
};

// The flags of D with the bits of its stored fields worked out from its values.
inline int32_t DwgLWPolylineFlags(const TdwgLWPolylineData& d) {
    constexpr int32_t stored =
        dlwExtrusion | dlwThickness | dlwConstWidth | dlwElevation | dlwBulges | dlwWidths | dlwIds;
    int32_t flags = d.Flags & ~stored;
    if (d.Extrusion != TFPoint{0, 0, 1}) flags |= dlwExtrusion;
    if (d.Thickness != 0) flags |= dlwThickness;
    if (d.ConstWidth != 0) flags |= dlwConstWidth;
    if (d.Elevation != 0) flags |= dlwElevation;
    if (!d.Bulges.empty()) flags |= dlwBulges;
    if (!d.Widths.empty()) flags |= dlwWidths;
    if (!d.Ids.empty()) flags |= dlwIds;
    return flags;
}

template <class IO>
void DwgFields(IO& io, TdwgLWPolylineData& d) {
    // Vertex identifiers are stored from R2010 on; an earlier file's bit means nothing.
    const bool ids = io.Version() >= acR2010;
    d.Flags = DwgLWPolylineFlags(d);
    if (!ids) d.Flags &= ~dlwIds;
    io.BS(d.Flags);
    const int32_t f = ids ? d.Flags : d.Flags & ~dlwIds;
    if (f & dlwConstWidth) io.BD(d.ConstWidth);
    if (f & dlwElevation) io.BD(d.Elevation);
    if (f & dlwThickness) io.BD(d.Thickness);
    if (f & dlwExtrusion) io.BD3(d.Extrusion);
    int32_t points = DwgCount(d.Points), bulges = DwgCount(d.Bulges);
    int32_t widths = DwgCount(d.Widths), idCount = DwgCount(d.Ids);
    io.BL(points);
    if (f & dlwBulges) io.BL(bulges);
    if (f & dlwIds) io.BL(idCount);
    if (f & dlwWidths) io.BL(widths);
    // Every point after the first takes at least two DD codes.
    const bool relative = io.Version() >= acR2000;
    const TFPoint* previous = nullptr;
    io.Items(d.Points, points, 4, [&](TFPoint& p) {
        if (previous && relative) {
            io.DD(p.X, previous->X);
            io.DD(p.Y, previous->Y);
        } else {
            io.RD2(p);
        }
        previous = &p;
    });
    if (f & dlwBulges) io.Items(d.Bulges, bulges, kDwgMinBitsBD, [&](double& b) { io.BD(b); });
    // One identifier per vertex sits between the bulges and the widths.
    if (f & dlwIds) io.Items(d.Ids, idCount, kDwgMinBitsBL, [&](int32_t& id) { io.BL(id); });
    if (f & dlwWidths)
        io.Items(d.Widths, widths, 2 * kDwgMinBitsBD, [&](TdwgLWPolylineWidth& w) {
            io.BD(w.Start);
            io.BD(w.End);
        });
}

// SPLINE. The scenario names the data stored: 1 the control data, 2 the fit data; from R2013
// the spline flags and the knot parameter decide (DwgSplineScenario). The knots and the control
// points follow the control data, the fit points the fit data.
struct TdwgSplineControl {
    TFPoint Point;
    double Weight = 0;  // when weighted

    bool operator==(const TdwgSplineControl&) const = default;
};

struct TdwgSplineData {
    int32_t Scenario = 1;
    int32_t SplineFlags = 0, KnotParameter = 0;  // from R2013
    int32_t Degree = 0;
    double FitTolerance = 0;
    TFPoint BeginTangent, EndTangent;
    bool Rational = false, Closed = false, Periodic = false;
    double KnotTolerance = 0, ControlTolerance = 0;
    bool Weighted = false;
    std::vector<double> Knots;
    std::vector<TdwgSplineControl> Controls;
    std::vector<TFPoint> Fits;

    bool operator==(const TdwgSplineData&) const = default;
};

// The data a spline of that version stores: from R2013 a spline made from fit points stores
// only those, and custom knots (15) mean control points, whatever the scenario says.
inline int32_t DwgSplineScenario(TkwDWGVersion v, const TdwgSplineData& d) {
    int32_t scenario = d.Scenario;
    if (v < acR2013) return scenario;
    if (d.SplineFlags & 1) scenario = 2;
    if (d.KnotParameter == 15) scenario = 1;
    return scenario;
}

template <class IO>
void DwgFields(IO& io, TdwgSplineData& d) {
    io.BS(d.Scenario);
    if (io.Version() >= acR2013) {
        io.BL(d.SplineFlags);
        io.BL(d.KnotParameter);
    }
    const int32_t scenario = DwgSplineScenario(io.Version(), d);
    io.BS(d.Degree);
    int32_t fits = DwgCount(d.Fits), knots = DwgCount(d.Knots), controls = DwgCount(d.Controls);
    if (scenario & 2) {
        io.BD(d.FitTolerance);
        io.BD3(d.BeginTangent);
        io.BD3(d.EndTangent);
        io.BL(fits);
    }
    if (scenario & 1) {
        io.B(d.Rational);
        io.B(d.Closed);
        io.B(d.Periodic);
        io.BD(d.KnotTolerance);
        io.BD(d.ControlTolerance);
        io.BL(knots);
        io.BL(controls);
        io.B(d.Weighted);
        io.Items(d.Knots, knots, kDwgMinBitsBD, [&](double& k) { io.BD(k); });
        const uint64_t controlBits = kDwgMinBits3BD + (d.Weighted ? kDwgMinBitsBD : 0);
        io.Items(d.Controls, controls, controlBits, [&](TdwgSplineControl& c) {
            io.BD3(c.Point);
            if (d.Weighted) io.BD(c.Weight);
        });
    }
    if (scenario & 2) io.Items(d.Fits, fits, kDwgMinBits3BD, [&](TFPoint& p) { io.BD3(p); });
}

// LEADER. R13 and R14 store the gap and the arrowhead's kind and size, R14 and later the end
// point's projection; from R2010 the annotation's box is left out.
struct TdwgLeaderData {
    bool Unknown = false;
    int32_t AnnotationType = 3;  // 3: none
    int32_t PathType = 0;        // 1: a spline
    std::vector<TFPoint> Points;
    TFPoint Origin;
    TFPoint Extrusion{0, 0, 1};
    TFPoint XDirection{1, 0, 0};
    TFPoint BlockOffset;                 // to the annotation block's insertion point
    TFPoint EndProjection;               // from R14
    double Gap = 0;                      // R13 and R14
    double BoxHeight = 0, BoxWidth = 0;  // before R2010
    bool HooklineOnXDirection = false;
    bool Arrowhead = false;
    int32_t ArrowheadType = 0;  // R13 and R14, as the arrow size and three unknowns
    double ArrowSize = 0;
    bool OldUnknowns[2] = {};
    int32_t OldUnknown = 0;
    int32_t ByBlockColor = 0;
    bool TailUnknowns[2] = {};

    bool operator==(const TdwgLeaderData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgLeaderData& d) {
    const TkwDWGVersion v = io.Version();
    io.B(d.Unknown);
    io.BS(d.AnnotationType);
    io.BS(d.PathType);
    int32_t points = DwgCount(d.Points);
    io.BL(points);
    io.Items(d.Points, points, kDwgMinBits3BD, [&](TFPoint& p) { io.BD3(p); });
    io.BD3(d.Origin);
    io.BD3(d.Extrusion);
    io.BD3(d.XDirection);
    io.BD3(d.BlockOffset);
    if (v >= acR14) io.BD3(d.EndProjection);
    if (v <= acR14) io.BD(d.Gap);
    if (v < acR2010) {
        io.BD(d.BoxHeight);
        io.BD(d.BoxWidth);
    }
    io.B(d.HooklineOnXDirection);
    io.B(d.Arrowhead);
    if (v <= acR14) {
        io.BS(d.ArrowheadType);
        io.BD(d.ArrowSize);
        for (bool& b : d.OldUnknowns) io.B(b);
        io.BS(d.OldUnknown);
    }
    io.BS(d.ByBlockColor);
    for (bool& b : d.TailUnknowns) io.B(b);
}

// MLINE: its vertices, each with a list of segment parameters and one of fill parameters for
// every line of the style; the count of those lines is stored once, before the vertices.
struct TdwgMLineLine {
    std::vector<double> Parameters, Fills;

    bool operator==(const TdwgMLineLine&) const = default;
};

struct TdwgMLineVertex {
    TFPoint Point, Direction, Miter;
    std::vector<TdwgMLineLine> Lines;  // as many as the multiline's Lines

    bool operator==(const TdwgMLineVertex&) const = default;
};

struct TdwgMLineData {
    double Scale = 1;
    uint8_t Justification = 0;
    TFPoint Base;
    TFPoint Extrusion{0, 0, 1};
    int32_t Flags = 0;  // open or closed
    uint8_t Lines = 0;
    std::vector<TdwgMLineVertex> Vertices;

    bool operator==(const TdwgMLineData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgMLineData& d) {
    io.BD(d.Scale);
    io.RC(d.Justification);
    io.BD3(d.Base);
    io.BD3(d.Extrusion);
    io.BS(d.Flags);
    io.RC(d.Lines);
    int32_t vertices = DwgCount(d.Vertices);
    io.BS(vertices);
    const auto reals = [&](std::vector<double>& values) {
        int32_t count = DwgCount(values);
        io.BS(count);
        io.Items(values, count, kDwgMinBitsBD, [&](double& value) { io.BD(value); });
    };
    // Three points, then two counts a line.
    const uint64_t lineBits = 2 * kDwgMinBitsBS;
    io.Items(d.Vertices, vertices, 3 * kDwgMinBits3BD + lineBits * d.Lines,
             [&](TdwgMLineVertex& vertex) {
                 io.BD3(vertex.Point);
                 io.BD3(vertex.Direction);
                 io.BD3(vertex.Miter);
                 io.Items(vertex.Lines, d.Lines, lineBits, [&](TdwgMLineLine& line) {
                     reals(line.Parameters);
                     reals(line.Fills);
                 });
             });
}

// TEXT, and the text part of ATTRIB and ATTDEF. R13 and R14 store every field; later files the
// same fields, those the data flags name, with the reals as RD and the alignment point against
// the insertion point: the same fields in two encodings.
struct TdwgTextData {
    uint8_t Stored = 0xFF;  // TdwgTextField bits; every field before R2000
    double Elevation = 0;
    TFPoint Point, Alignment;  // X and Y
    TFPoint Extrusion{0, 0, 1};
    double Thickness = 0;
    double Oblique = 0, Rotation = 0;
    double Height = 0, Width = 1;
    std::string Text;
    int32_t Generation = 0, HAlign = 0, VAlign = 0;

    bool operator==(const TdwgTextData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgTextData& d) {
    const bool every = io.Version() <= acR14;
    if (every) {
        d.Stored = 0xFF;
    } else {
        uint8_t absent = uint8_t(~d.Stored);
        io.RC(absent);
        d.Stored = uint8_t(~absent);
    }
    const auto real = [&](bool stored, double& value) {
        if (every)
            io.BD(value);
        else if (stored)
            io.RD(value);
    };
    real(d.Stored & dtfElevation, d.Elevation);
    io.RD2(d.Point);
    if (every) {
        io.RD2(d.Alignment);
    } else if (d.Stored & dtfAlignment) {
        io.DD(d.Alignment.X, d.Point.X);
        io.DD(d.Alignment.Y, d.Point.Y);
    }
    io.BE(d.Extrusion);
    io.BT(d.Thickness);
    real(d.Stored & dtfOblique, d.Oblique);
    real(d.Stored & dtfRotation, d.Rotation);
    real(true, d.Height);
    real(d.Stored & dtfWidth, d.Width);
    io.T(d.Text);
    if (d.Stored & dtfGeneration) io.BS(d.Generation);
    if (d.Stored & dtfHAlign) io.BS(d.HAlign);
    if (d.Stored & dtfVAlign) io.BS(d.VAlign);
}

// ATTRIB: the text, then the attribute's own fields.
struct TdwgAttribData : TdwgTextData {
    uint8_t ClassVersion = 0;  // from R2010
    uint8_t MTextKind = 0;     // from R2018; a multi-line attribute's own data is not read
    std::string Tag;
    int32_t FieldLength = 0;
    uint8_t Flags = 0;
    bool LockPosition = false;  // from R2007

    bool operator==(const TdwgAttribData&) const = default;
};

// ATTDEF: an attribute with its prompt.
struct TdwgAttdefData : TdwgAttribData {
    uint8_t PromptVersion = 0;  // from R2010
    std::string Prompt;         // not kept

    bool operator==(const TdwgAttdefData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgAttribData& d) {
    DwgFields(io, static_cast<TdwgTextData&>(d));
    const TkwDWGVersion v = io.Version();
    if (v >= acR2010) io.RC(d.ClassVersion);
    if (v >= acR2018) io.RC(d.MTextKind);
    io.T(d.Tag);
    io.BS(d.FieldLength);
    io.RC(d.Flags);
    if (v >= acR2007) io.B(d.LockPosition);
}

template <class IO>
void DwgFields(IO& io, TdwgAttdefData& d) {
    DwgFields(io, static_cast<TdwgAttribData&>(d));
    if (io.Version() >= acR2010) io.RC(d.PromptVersion);
    io.T(d.Prompt);
}

// SHAPE.
struct TdwgShapeData {
    TFPoint Point;
    double Height = 0, Rotation = 0, Width = 0, Oblique = 0;
    double Thickness = 0;  // not kept
    int32_t Number = 0;
    TFPoint Extrusion{0, 0, 1};

    bool operator==(const TdwgShapeData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgShapeData& d) {
    io.BD3(d.Point);
    io.BD(d.Height);
    io.BD(d.Rotation);
    io.BD(d.Width);
    io.BD(d.Oblique);
    io.BD(d.Thickness);
    io.BS(d.Number);
    io.BD3(d.Extrusion);
}

// MTEXT. The fields not kept are read past and written as a plain text has them.
struct TdwgMTextData {
    TFPoint Point;
    TFPoint Extrusion{0, 0, 1};
    TFPoint XDirection{1, 0, 0};
    double RectWidth = 0;
    double RectHeight = 0;  // from R2007
    double Height = 0;
    int32_t Attachment = 0;
    int32_t Direction = 1;
    double ExtentsHeight = 0, ExtentsWidth = 0;
    std::string Text;
    int32_t LineSpacingStyle = 0;  // from R2000
    double LineSpacingFactor = 0;
    bool Unknown = false;
    int32_t Background = 0;  // from R2004: bit 0 a fill, whose fields follow
    double BackgroundScale = 0;
    TkwColorCAD BackgroundColor;
    int32_t BackgroundTransparency = 0;

    bool operator==(const TdwgMTextData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgMTextData& d) {
    const TkwDWGVersion v = io.Version();
    io.BD3(d.Point);
    io.BD3(d.Extrusion);
    io.BD3(d.XDirection);
    io.BD(d.RectWidth);
    if (v >= acR2007) io.BD(d.RectHeight);
    io.BD(d.Height);
    io.BS(d.Attachment);
    io.BS(d.Direction);
    io.BD(d.ExtentsHeight);
    io.BD(d.ExtentsWidth);
    io.TZ(d.Text);
    if (v >= acR2000) {
        io.BS(d.LineSpacingStyle);
        io.BD(d.LineSpacingFactor);
        io.B(d.Unknown);
    }
    if (v < acR2004) return;
    io.BL(d.Background);
    if (!(d.Background & 1)) return;
    io.BD(d.BackgroundScale);
    io.CMC(d.BackgroundColor);
    io.BL(d.BackgroundTransparency);
}

// TOLERANCE. R13 and R14 store a height and a gap before the points.
struct TdwgToleranceData {
    int32_t Unknown = 0;
    double Height = 0, Gap = 0;  // R13 and R14
    TFPoint Point;
    TFPoint XDirection{1, 0, 0};
    TFPoint Extrusion{0, 0, 1};
    std::string Text;

    bool operator==(const TdwgToleranceData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgToleranceData& d) {
    if (io.Version() <= acR14) {
        io.BS(d.Unknown);
        io.BD(d.Height);
        io.BD(d.Gap);
    }
    io.BD3(d.Point);
    io.BD3(d.XDirection);
    io.BD3(d.Extrusion);
    io.TZ(d.Text);
}

// DIMENSION: the fields every kind shares, then those of its kind (its own description). The
// text's placement fields a drawing keeps elsewhere are read past and written as a plain text
// has them.
struct TdwgDimensionData {
    uint8_t ClassVersion = 0;  // from R2010
    TFPoint Extrusion{0, 0, 1};
    TFPoint TextMiddle;  // X and Y
    double Elevation = 0;
    uint8_t Flags = 0;  // 1: the text where the dimension puts it; 2: the block is its own
    std::string Text;
    double TextRotation = 0, HorizontalDirection = 0;
    TFPoint Scale{1, 1, 1};
    double Rotation = 0;
    int32_t Attachment = 5, LineSpacingStyle = 1;  // from R2000
    double LineSpacingFactor = 1, Measurement = -1;
    bool Flips[3] = {};      // from R2007
    TFPoint InsertionPoint;  // X and Y

    bool operator==(const TdwgDimensionData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgDimensionData& d) {
    const TkwDWGVersion v = io.Version();
    if (v >= acR2010) io.RC(d.ClassVersion);
    io.BD3(d.Extrusion);
    io.RD2(d.TextMiddle);
    io.BD(d.Elevation);
    io.RC(d.Flags);
    io.T(d.Text);
    io.BD(d.TextRotation);
    io.BD(d.HorizontalDirection);
    io.BD3(d.Scale);
    io.BD(d.Rotation);
    if (v >= acR2000) {
        io.BS(d.Attachment);
        io.BS(d.LineSpacingStyle);
        io.BD(d.LineSpacingFactor);
        io.BD(d.Measurement);
    }
    if (v >= acR2007)
        for (bool& flip : d.Flips) io.B(flip);
    io.RD2(d.InsertionPoint);
}

// The points of the dimension kinds, by the group codes the model names them after: 10
// DefPoint, 13 and 14 LinDefPoint1 and 2, 15 RadDefPoint, 16 ArcDefPoint.
struct TdwgDimAlignedData {
    TFPoint LinDef1, LinDef2, Def;
    double ExtensionRotation = 0;

    bool operator==(const TdwgDimAlignedData&) const = default;
};

struct TdwgDimLinearData : TdwgDimAlignedData {
    double Rotation = 0;

    bool operator==(const TdwgDimLinearData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgDimAlignedData& d) {
    io.BD3(d.LinDef1);
    io.BD3(d.LinDef2);
    io.BD3(d.Def);
    io.BD(d.ExtensionRotation);
}

template <class IO>
void DwgFields(IO& io, TdwgDimLinearData& d) {
    DwgFields(io, static_cast<TdwgDimAlignedData&>(d));
    io.BD(d.Rotation);
}

struct TdwgDimOrdinateData {
    TFPoint Def, LinDef1, LinDef2;
    uint8_t Flags = 0;  // 1: an X ordinate

    bool operator==(const TdwgDimOrdinateData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgDimOrdinateData& d) {
    io.BD3(d.Def);
    io.BD3(d.LinDef1);
    io.BD3(d.LinDef2);
    io.RC(d.Flags);
}

struct TdwgDimAngular3PData {
    TFPoint Def, LinDef1, LinDef2, RadDef;

    bool operator==(const TdwgDimAngular3PData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgDimAngular3PData& d) {
    io.BD3(d.Def);
    io.BD3(d.LinDef1);
    io.BD3(d.LinDef2);
    io.BD3(d.RadDef);
}

struct TdwgDimAngular2LData {
    TFPoint ArcDef;  // X and Y
    TFPoint LinDef1, LinDef2, RadDef, Def;

    bool operator==(const TdwgDimAngular2LData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgDimAngular2LData& d) {
    io.RD2(d.ArcDef);
    io.BD3(d.LinDef1);
    io.BD3(d.LinDef2);
    io.BD3(d.RadDef);
    io.BD3(d.Def);
}

// A radius names the centre first, a diameter the far point of the chord.
struct TdwgDimRadialData {
    TFPoint First, Second;
    double LeaderLength = 0;

    bool operator==(const TdwgDimRadialData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgDimRadialData& d) {
    io.BD3(d.First);
    io.BD3(d.Second);
    io.BD(d.LeaderLength);
}

// INSERT, and MINSERT with its grid behind. R13 and R14 store the scale as 3BD; later files
// flag a scale of 1 in X and the same scale in every axis, and store Y and Z against X.
struct TdwgInsertData {
    TFPoint Point;
    TFPoint Scale{1, 1, 1};
    double Rotation = 0;
    TFPoint Extrusion{0, 0, 1};
    bool HasAttribs = false;
    int32_t OwnedCount = 0;  // from R2004, with attributes

    bool operator==(const TdwgInsertData&) const = default;
};

struct TdwgMInsertData : TdwgInsertData {
    int32_t Columns = 0, Rows = 0;
    double ColumnSpacing = 0, RowSpacing = 0;

    bool operator==(const TdwgMInsertData&) const = default;
};

// The scale flags of R2000 and later.
enum : uint8_t { dsfXIsOne = 1, dsfUniform = 2 };

// The flags a scale is written with: a scale within 1e-9 of 1 in every axis counts as 1.
inline uint8_t DwgScaleFlags(const TFPoint& s) {
    const auto one = [](double v) { return std::fabs(v - 1) <= 1e-9; };
    if (one(s.X) && one(s.Y) && one(s.Z)) return dsfXIsOne | dsfUniform;
    if (s.X == s.Y && s.X == s.Z) return dsfUniform;
    return s.X == 1 ? dsfXIsOne : 0;
}

template <class IO>
void DwgFields(IO& io, TdwgInsertData& d) {
    io.BD3(d.Point);
    if (io.Version() <= acR14) {
        io.BD3(d.Scale);
    } else {
        TFPoint& s = d.Scale;
        uint8_t flags = DwgScaleFlags(s);
        io.BB(flags);
        if (flags & dsfXIsOne)
            s.X = 1;
        else
            io.RD(s.X);
        if (flags & dsfUniform) {
            s.Y = s.Z = s.X;
        } else {
            io.DD(s.Y, s.X);
            io.DD(s.Z, s.X);
        }
    }
    io.BD(d.Rotation);
    io.BD3(d.Extrusion);
    io.B(d.HasAttribs);
    if (d.HasAttribs && io.Version() >= acR2004) io.BL(d.OwnedCount);
}

template <class IO>
void DwgFields(IO& io, TdwgMInsertData& d) {
    DwgFields(io, static_cast<TdwgInsertData&>(d));
    io.BS(d.Columns);
    io.BS(d.Rows);
    io.BD(d.ColumnSpacing);
    io.BD(d.RowSpacing);
}

// The fewest bits a point of two RD takes, for the reader's check of a list's count.
constexpr uint64_t kDwgMinBitsRD2 = 128;

// VIEWPORT. R13 and R14 keep the view in the entity's extended data; from R2000 the fields
// follow the size. The handles of the frozen layers the count announces lie among the handles.
// The lighting fields of R2007 and later behind the shade plot mode are not read.
struct TdwgViewportData {
    TFPoint Center;
    double Width = 0, Height = 0;
    TFPoint ViewTarget;
    TFPoint ViewDirection{0, 0, 1};
    double TwistAngle = 0, ViewHeight = 0, LensLength = 50;
    double FrontClip = 0, BackClip = 0, SnapAngle = 0;
    TFPoint ViewCenter, SnapBase;  // X and Y
    TFPoint SnapSpacing{0.5, 0.5, 0}, GridSpacing;
    int32_t CircleZoom = 100;
    int32_t GridMajor = 0;  // from R2007
    int32_t FrozenLayerCount = 0;
    int32_t Flags = 0;
    std::string StyleSheet;
    uint8_t RenderMode = 0;
    bool UcsAtOrigin = false, UcsPerViewport = true;
    TFPoint UcsOrigin;
    TFPoint UcsXAxis{1, 0, 0}, UcsYAxis{0, 1, 0};
    double UcsElevation = 0;
    int32_t OrthographicType = 0;
    int32_t ShadePlotMode = 0;  // from R2004

    bool operator==(const TdwgViewportData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgViewportData& d) {
    const TkwDWGVersion v = io.Version();
    io.BD3(d.Center);
    io.BD(d.Width);
    io.BD(d.Height);
    if (v < acR2000) return;
    io.BD3(d.ViewTarget);
    io.BD3(d.ViewDirection);
    io.BD(d.TwistAngle);
    io.BD(d.ViewHeight);
    io.BD(d.LensLength);
    io.BD(d.FrontClip);
    io.BD(d.BackClip);
    io.BD(d.SnapAngle);
    io.RD2(d.ViewCenter);
    io.RD2(d.SnapBase);
    io.RD2(d.SnapSpacing);
    io.RD2(d.GridSpacing);
    io.BS(d.CircleZoom);
    if (v >= acR2007) io.BS(d.GridMajor);
    io.BL(d.FrozenLayerCount);
    io.BL(d.Flags);
    io.T(d.StyleSheet);
    io.RC(d.RenderMode);
    io.B(d.UcsAtOrigin);
    io.B(d.UcsPerViewport);
    io.BD3(d.UcsOrigin);
    io.BD3(d.UcsXAxis);
    io.BD3(d.UcsYAxis);
    io.BD(d.UcsElevation);
    io.BS(d.OrthographicType);
    if (v >= acR2004) io.BS(d.ShadePlotMode);
}

// IMAGE and WIPEOUT. A rectangular clip boundary is its two corners, a polygon its count and
// points. Some writers store a class number in place of the class version and the frame as
// group codes behind it: the reader's business, not described here.
struct TdwgImageData {
    int32_t ClassVersion = 0;
    TFPoint Point, UVector, VVector;
    TFPoint Size;  // X and Y, in pixels
    int32_t Flags = 0;
    bool Clipping = false;
    uint8_t Brightness = 50, Contrast = 50, Fade = 0;
    bool ClipMode = false;            // from R2010
    int32_t BoundaryType = 0;         // 1 a rectangle, 2 a polygon
    std::vector<TFPoint> ClipPoints;  // X and Y

    bool operator==(const TdwgImageData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgImageData& d) {
    io.BL(d.ClassVersion);
    io.BD3(d.Point);
    io.BD3(d.UVector);
    io.BD3(d.VVector);
    io.RD2(d.Size);
    io.BS(d.Flags);
    io.B(d.Clipping);
    io.RC(d.Brightness);
    io.RC(d.Contrast);
    io.RC(d.Fade);
    if (io.Version() >= acR2010) io.B(d.ClipMode);
    io.BS(d.BoundaryType);
    int32_t count = 0;
    if (d.BoundaryType == 1) {
        count = 2;
    } else if (d.BoundaryType == 2) {
        count = int32_t(d.ClipPoints.size());
        io.BL(count);
    }
    if (d.BoundaryType == 1 || d.BoundaryType == 2)
        io.Items(d.ClipPoints, count, kDwgMinBitsRD2, [&](TFPoint& p) { io.RD2(p); });
}

// OLE2FRAME: the length of the frame's bytes, then the bytes (a header of 128 and the object).
// A reader takes a frame no longer than its header for damaged and stops at the length, so the
// fields are described in two parts.
struct TdwgOle2FrameData {
    int32_t Flags = 0;
    int32_t Mode = 0;  // from R2000
    int32_t Length = 0;
    std::string Bytes;
    uint8_t Unknown = 1;  // from R2000

    bool operator==(const TdwgOle2FrameData&) const = default;
};

template <class IO>
void DwgOle2FrameHead(IO& io, TdwgOle2FrameData& d) {
    io.BS(d.Flags);
    if (io.Version() >= acR2000) io.BS(d.Mode);
    io.BL(d.Length);
}

template <class IO>
void DwgOle2FrameBytes(IO& io, TdwgOle2FrameData& d) {
    io.RB(d.Bytes, d.Length);
    if (io.Version() >= acR2000) io.RC(d.Unknown);
}

template <class IO>
void DwgFields(IO& io, TdwgOle2FrameData& d) {
    DwgOle2FrameHead(io, d);
    DwgOle2FrameBytes(io, d);
}

// HATCH and MPOLYGON. From R2004 a gradient comes first. A HATCH's path is flagged (2 a
// polyline, 4 derived) and is one polyline or a list of edges; an MPOLYGON's path is always a
// polyline, with its two bits the other way round. The pattern follows when the fill is not
// solid, a HATCH's pixel size when any path is derived, and an MPOLYGON's fill colour and
// offset before the seed points. The handles of a path's source objects lie among the handles.
struct TdwgGradientColorData {
    double Value = 0;
    TkwColorCAD Color;

    bool operator==(const TdwgGradientColorData&) const = default;
};

struct TdwgGradientData {
    int32_t IsGradient = 0, Reserved = 0;
    double Angle = 0, Shift = 0;
    int32_t SingleColor = 0;
    double Tint = 0;
    std::vector<TdwgGradientColorData> Colors;
    std::string Name;

    bool operator==(const TdwgGradientData&) const = default;
};

// A polyline's vertex with its bulge, or a spline's control point with its weight.
struct TdwgHatchVertexData {
    TFPoint Point;  // X and Y
    double Bulge = 0;

    bool operator==(const TdwgHatchVertexData&) const = default;
};

struct TdwgHatchPolylineData {
    bool Bulges = false, Closed = false;
    std::vector<TdwgHatchVertexData> Vertices;

    bool operator==(const TdwgHatchPolylineData&) const = default;
};

enum : uint8_t { dheLine = 1, dheArc = 2, dheEllipse = 3, dheSpline = 4 };

// An edge of a path: a line from Start to End; an arc or an elliptic arc about Start (an
// ellipse's major axis ends at End, from the centre, and its radius is the axis ratio); a
// spline. An edge of another type has no fields.
struct TdwgHatchEdgeData {
    uint8_t Type = dheLine;
    TFPoint Start, End;  // X and Y
    double Radius = 0, StartAngle = 0, EndAngle = 0;
    bool CounterClockwise = false;
    int32_t Degree = 0;
    bool Rational = false, Periodic = false;
    std::vector<double> Knots;
    std::vector<TdwgHatchVertexData> Controls;  // weighted when rational
    std::vector<TFPoint> FitPoints;             // from R2010, with the tangents
    TFPoint StartTangent, EndTangent;

    bool operator==(const TdwgHatchEdgeData&) const = default;
};

struct TdwgHatchPathData {
    int32_t Flags = 0;
    TdwgHatchPolylineData Polyline;
    std::vector<TdwgHatchEdgeData> Edges;
    int32_t SourceCount = 0;

    bool operator==(const TdwgHatchPathData&) const = default;
};

struct TdwgPatternLineData {
    double Angle = 0;
    TFPoint Base, Offset;  // X and Y
    TkwDashLengths Dashes;

    bool operator==(const TdwgPatternLineData&) const = default;
};

struct TdwgHatchData {
    TdwgGradientData Gradient;  // from R2004
    double Elevation = 0;
    TFPoint Extrusion{0, 0, 1};
    std::string Name;
    bool Solid = false;
    bool Associative = false;  // HATCH
    std::vector<TdwgHatchPathData> Paths;
    int32_t Style = 0;  // HATCH
    int32_t PatternType = 1;
    double PatternAngle = 0, PatternScale = 1;
    bool PatternDouble = false;
    std::vector<TdwgPatternLineData> Lines;
    double PixelSize = 0;
    std::vector<TFPoint> Seeds;  // X and Y

    bool operator==(const TdwgHatchData&) const = default;
};

struct TdwgMPolygonData : TdwgHatchData {
    int32_t ClassVersion = 0;
    TkwColorCAD FillColor;
    TFPoint Offset;  // X and Y

    bool operator==(const TdwgMPolygonData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgGradientData& d) {
    io.BL(d.IsGradient);
    io.BL(d.Reserved);
    io.BD(d.Angle);
    io.BD(d.Shift);
    io.BL(d.SingleColor);
    io.BD(d.Tint);
    int32_t count = int32_t(d.Colors.size());
    io.BL(count);
    // A BD and a colour of a BS at the least.
    io.Items(d.Colors, count, kDwgMinBitsBD + 2, [&](TdwgGradientColorData& c) {
        io.BD(c.Value);
        io.CMC(c.Color);
    });
    io.T(d.Name);
}

template <class IO>
void DwgHatchPolylineFields(IO& io, TdwgHatchPolylineData& p, bool closedFirst) {
    if (closedFirst) {
        io.B(p.Closed);
        io.B(p.Bulges);
    } else {
        io.B(p.Bulges);
        io.B(p.Closed);
    }
    int32_t count = int32_t(p.Vertices.size());
    io.BL(count);
    const uint64_t minBits = kDwgMinBitsRD2 + (p.Bulges ? kDwgMinBitsBD : 0);
    io.Items(p.Vertices, count, minBits, [&](TdwgHatchVertexData& v) {
        io.RD2(v.Point);
        if (p.Bulges) io.BD(v.Bulge);
    });
}

template <class IO>
void DwgHatchSplineFields(IO& io, TdwgHatchEdgeData& e) {
    io.BL(e.Degree);
    io.B(e.Rational);
    io.B(e.Periodic);
    int32_t knots = int32_t(e.Knots.size()), controls = int32_t(e.Controls.size());
    io.BL(knots);
    io.BL(controls);
    io.Items(e.Knots, knots, kDwgMinBitsBD, [&](double& k) { io.BD(k); });
    const uint64_t minBits = kDwgMinBitsRD2 + (e.Rational ? kDwgMinBitsBD : 0);
    io.Items(e.Controls, controls, minBits, [&](TdwgHatchVertexData& v) {
        io.RD2(v.Point);
        if (e.Rational) io.BD(v.Bulge);
    });
    if (io.Version() < acR2010) return;
    int32_t fits = int32_t(e.FitPoints.size());
    io.BL(fits);
    if (fits <= 0) return;
    io.Items(e.FitPoints, fits, kDwgMinBitsRD2, [&](TFPoint& p) { io.RD2(p); });
    io.RD2(e.StartTangent);
    io.RD2(e.EndTangent);
}

template <class IO>
void DwgFields(IO& io, TdwgHatchEdgeData& e) {
    io.RC(e.Type);
    switch (e.Type) {
        case dheLine:
            io.RD2(e.Start);
            io.RD2(e.End);
            break;
        case dheArc:
        case dheEllipse:
            io.RD2(e.Start);
            if (e.Type == dheEllipse) io.RD2(e.End);
            io.BD(e.Radius);
            io.BD(e.StartAngle);
            io.BD(e.EndAngle);
            io.B(e.CounterClockwise);
            break;
        case dheSpline:
            DwgHatchSplineFields(io, e);
            break;
        default:
            break;
    }
}

template <class IO>
void DwgFields(IO& io, TdwgHatchPathData& p) {
    io.BL(p.Flags);
    if (p.Flags & 2) {
        DwgHatchPolylineFields(io, p.Polyline, false);
    } else {
        int32_t count = int32_t(p.Edges.size());
        io.BL(count);
        // The type byte at the least.
        io.Items(p.Edges, count, 8, [&](TdwgHatchEdgeData& e) { DwgFields(io, e); });
    }
    io.BL(p.SourceCount);
}

template <class IO>
void DwgPatternFields(IO& io, TdwgHatchData& d) {
    io.BD(d.PatternAngle);
    io.BD(d.PatternScale);
    io.B(d.PatternDouble);
    int32_t count = int32_t(d.Lines.size());
    io.BS(count);
    // Angle, base point, offset and dash count.
    io.Items(d.Lines, count, 6 * kDwgMinBitsBD, [&](TdwgPatternLineData& line) {
        io.BD(line.Angle);
        io.BD2(line.Base);
        io.BD2(line.Offset);
        int32_t dashes = int32_t(line.Dashes.size());
        io.BS(dashes);
        io.Items(line.Dashes, dashes, kDwgMinBitsBD, [&](double& dash) { io.BD(dash); });
    });
}

// The fields of a HATCH, or of an MPOLYGON when M is its data.
template <class IO>
void DwgHatchFields(IO& io, TdwgHatchData& d, TdwgMPolygonData* m) {
    if (io.Version() >= acR2004) DwgFields(io, d.Gradient);
    io.BD(d.Elevation);
    io.BD3(d.Extrusion);
    io.T(d.Name);
    io.B(d.Solid);
    if (!m) io.B(d.Associative);
    int32_t count = int32_t(d.Paths.size());
    io.BL(count);
    // A HATCH's path: flags, count and source count; an MPOLYGON's: two bits and a count.
    io.Items(d.Paths, count, m ? 4 : 6, [&](TdwgHatchPathData& p) {
        if (m)
            DwgHatchPolylineFields(io, p.Polyline, true);
        else
            DwgFields(io, p);
    });
    if (!m) io.BS(d.Style);
    io.BS(d.PatternType);
    if (!d.Solid) DwgPatternFields(io, d);
    bool derived = false;
    for (const TdwgHatchPathData& p : d.Paths) derived = derived || (p.Flags & 4);
    if (!m && derived) io.BD(d.PixelSize);
    if (m) {
        io.CMC(m->FillColor);
        io.RD2(m->Offset);
    }
    int32_t seeds = int32_t(d.Seeds.size());
    io.BL(seeds);
    io.Items(d.Seeds, seeds, kDwgMinBitsRD2, [&](TFPoint& p) { io.RD2(p); });
}

template <class IO>
void DwgFields(IO& io, TdwgHatchData& d) {
    DwgHatchFields(io, d, nullptr);
}

template <class IO>
void DwgFields(IO& io, TdwgMPolygonData& d) {
    io.BL(d.ClassVersion);
    DwgHatchFields(io, d, &d);
}

// BLOCK: the block's name.
struct TdwgBlockData {
    std::string Name;

    bool operator==(const TdwgBlockData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgBlockData& d) {
    io.T(d.Name);
}

// MESH (the subdivision mesh) up to its faces: each face is its corner count followed by as many
// vertex indices. Edges, creases and overrides follow and are not described.
struct TdwgSubdMeshData {
    int32_t Version = 0;
    bool BlendCrease = false;
    int32_t Subdivision = 0;
    std::vector<TFPoint> Vertices;
    std::vector<int32_t> Faces;

    bool operator==(const TdwgSubdMeshData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgSubdMeshData& d) {
    io.BS(d.Version);
    io.B(d.BlendCrease);
    io.BL(d.Subdivision);
    int32_t vertices = int32_t(d.Vertices.size());
    io.BL(vertices);
    io.Items(d.Vertices, vertices, kDwgMinBits3BD, [&](TFPoint& p) { io.BD3(p); });
    int32_t faces = int32_t(d.Faces.size());
    io.BL(faces);
    io.Items(d.Faces, faces, kDwgMinBitsBL, [&](int32_t& v) { io.BL(v); });
}

// REGION, 3DSOLID and BODY (and the surfaces) up to their ACIS data. The file holds a clear bit,
// a second bit and the data's version as a BS, 1 or 2 in its one-byte form; they are taken as
// Flags (the two bits), VersionHead (the BS's code and the version's high bits: 64 when a
// version below 4 follows in one byte) and Form (the version's last two bits taken as a BD's
// code: 1.0 for version 1, SAT text in blocks; 0.0 for version 2, binary data up to its end
// marker, which the caller reads). From R2013 a file with a data-storage section keeps the data
// there and nothing follows the bits. Each block is a BL size and its bytes, a size of 0 ends
// them; the reader also ends them at a block AFits says the object cannot hold.
inline constexpr uint8_t kDwgAcisVersionHead = 64;

struct TdwgAcisData {
    uint8_t Flags = 0;
    uint8_t VersionHead = kDwgAcisVersionHead;
    double Form = 1.0;
    std::vector<std::string> Blocks;

    bool InBlocks() const { return VersionHead == kDwgAcisVersionHead && Form == 1.0; }
    bool operator==(const TdwgAcisData&) const = default;
};

template <class IO, class TFits>
void DwgFields(IO& io, TdwgAcisData& d, bool AHasDataStorage, TFits AFits) {
    io.BB(d.Flags);
    if (io.Version() >= acR2013 && AHasDataStorage) return;
    io.RC(d.VersionHead);
    if (d.VersionHead != kDwgAcisVersionHead) return;
    io.BD(d.Form);
    if (!d.InBlocks()) return;
    for (size_t i = 0;; ++i) {
        int32_t size = i < d.Blocks.size() ? int32_t(d.Blocks[i].size()) : 0;
        io.BL(size);
        if (size == 0 || !AFits(size)) break;
        if (i == d.Blocks.size()) d.Blocks.emplace_back();
        io.RB(d.Blocks[i], size);
    }
}

// The stored graphics of an entity whose graphics flag is set: their size in bytes, an RL before
// R2010 and a BLL from R2010; the bytes follow, for the caller to decode or pass over.
struct TdwgGraphicsHead {
    uint64_t Size = 0;

    bool operator==(const TdwgGraphicsHead&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgGraphicsHead& d) {
    if (io.Version() >= acR2010) {
        io.BLL(d.Size);
        return;
    }
    auto size = static_cast<int32_t>(static_cast<uint32_t>(d.Size));
    io.RL(size);
    d.Size = static_cast<uint32_t>(size);
}

}  // namespace ravlin
