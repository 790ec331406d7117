// The field descriptions serve reading and writing alike: values written through a description
// read back through it, in every version the descriptions know, with and without the fields the
// file leaves out at their defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgEntityFields.h"
#include "CAD/dwgdxf/DwgError.h"
#include "CAD/dwgdxf/DwgPlotSettingsFields.h"
#include "tests/CAD/dwgdxf/DwgFieldsRoundTrip.h"

using namespace ravlin;
using namespace ravlin::dwgfields;

namespace {

// For data that every version stores whole: what comes back must equal what went in, with no
// allowance for the version. TData needs an operator== that covers its fields, or a lost field
// would go unnoticed.
template <class TData>
void ExpectFieldsRoundTrip(const TData& d) {
    // The io parameter is generic because the same visitor runs once with the writer and once with
    // the reader.
    const auto visit = [](auto& io, TData& data) { DwgFields(io, data); };
    for (TkwDWGVersion v : kVersions) EXPECT_EQ(RoundTrip(v, d, visit), d) << "version " << int(v);
}

TEST(DwgEntityFields, GeometricEntitiesReadBackInEveryVersion) {
    // Both z values, the thickness and the extrusion are at plain values here and all differ from
    // them in the next line, so the short and the full form of the fields are both taken.
    ExpectFieldsRoundTrip(TdwgLineData{{1, 2, 0}, {3, 4, 0}, 0, {0, 0, 1}});
    ExpectFieldsRoundTrip(TdwgLineData{{1, 2, 3}, {1, -4, 5.5}, 2.5, {0, 1, 0}});
    ExpectFieldsRoundTrip(TdwgPointData{{7, 8, 9}, 1, {1, 0, 0}, 0.25});
    ExpectFieldsRoundTrip(TdwgCircleData{{1, 2, 3}, 4, 0, {0, 0, -1}});
    ExpectFieldsRoundTrip(TdwgArcData{{{1, 2, 3}, 4, 5, {0, 0, 1}}, 0.5, 2.5});
    ExpectFieldsRoundTrip(TdwgEllipseData{{1, 2, 3}, {4, 0, 0}, {0, 0, 1}, 0.5, 0.1, 6});
    ExpectFieldsRoundTrip(TdwgSolidData{1, 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0, 0, 1}});
    ExpectFieldsRoundTrip(TdwgRayData{{1, 2, 3}, {0, 0.6, 0.8}});
    ExpectFieldsRoundTrip(TdwgShapeData{{1, 2, 3}, 4, 0.5, 1.5, 0.25, 0, 132, {0, 0, 1}});
}

TEST(DwgEntityFields, PolylinesAndVertices) {
    // The count of owned objects is stored from R2004 only.
    const auto owned = [](auto d, TkwDWGVersion v) {
        if (v < acR2004) d.OwnedCount = 0;
        return d;
    };
    const auto visit = [](auto& io, auto& d) { DwgFields(io, d); };
    // Each of the four kinds carries an owned count other than 0 as its last value, so the loss of
    // it before R2004 can be seen.
    const TdwgPolylineData flat{1, 0, 0.5, 1.5, 2, 3, {0, 0, -1}, 7};
    const TdwgPolyline3DData spatial{0, 1, 4};
    const TdwgPFaceData faces{8, 6, 14};
    const TdwgMeshData mesh{17, 0, 3, 4, 0, 0, 12};
    for (TkwDWGVersion v : kVersions) {
        SCOPED_TRACE(int(v));
        EXPECT_EQ(RoundTrip(v, flat, visit), owned(flat, v));
        EXPECT_EQ(RoundTrip(v, spatial, visit), owned(spatial, v));
        EXPECT_EQ(RoundTrip(v, faces, visit), owned(faces, v));
        EXPECT_EQ(RoundTrip(v, mesh, visit), owned(mesh, v));
    }
    // Vertices and face records own nothing, so they must come back whole in every version.
    ExpectFieldsRoundTrip(TdwgVertexData{32, {1, 2, 3}});
    ExpectFieldsRoundTrip(TdwgFaceRecordData{{1, -2, 3, 0}});
    TdwgVertex2DData vertex;
    vertex.Point = {1, 2, 0};
    vertex.StartWidth = 0.5;
    vertex.EndWidth = 1.5;
    vertex.Bulge = 0.25;
    ExpectFieldsRoundTrip(vertex);
    // Both widths as one negative start width: the end width is not stored.
    vertex.StartWidth = -2;
    // EndWidth still holds 1.5 from above when the vertex is written, so the 0 that comes back
    // shows that it was left out. The comparison is by that field because the vertex as a whole no
    // longer matches.
    for (TkwDWGVersion v : kVersions)
        EXPECT_EQ(RoundTrip(v, vertex, visit).EndWidth, 0) << "version " << int(v);
}

TEST(DwgEntityFields, FaceCornersAndEdgeFlags) {
    // The first face lies at z 0 with no edge flag set; the second has heights and the flags 5,
    // that is bits 1 and 4, so neither can be left out.
    ExpectFieldsRoundTrip(TdwgFaceData{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0});
    ExpectFieldsRoundTrip(TdwgFaceData{{{0, 0, 2}, {1, 0, 2}, {1, 1, 3}, {0, 1, 3}}, 5});
}

TEST(DwgEntityFields, InsertScalesOfEveryForm) {
    // One scale for each case the stored form may tell apart: all 1, all equal but not 1, x alone
    // at 1, all different, and a mirrored x with y and z at 1.
    const TFPoint scales[] = {{1, 1, 1}, {2, 2, 2}, {1, 2, 3}, {2, 3, 4}, {-1, 1, 1}};
    for (const TFPoint& s : scales) {
        SCOPED_TRACE(testing::Message() << s.X << " " << s.Y << " " << s.Z);
        // Without attributes and with an owned count of 0 the plain insert has nothing that
        // depends on the version, unlike the array below.
        ExpectFieldsRoundTrip(TdwgInsertData{{1, 2, 3}, s, 0.5, {0, 0, 1}, false, 0});
        TdwgMInsertData array;
        array.Scale = s;
        array.HasAttribs = true;
        array.OwnedCount = 3;
        array.Columns = 2;
        array.Rows = 4;
        array.ColumnSpacing = 10;
        array.RowSpacing = 20;
        // The count of owned objects is stored from R2004 only.
        for (TkwDWGVersion v : kVersions) {
            TdwgMInsertData expected = array;
            if (v < acR2004) expected.OwnedCount = 0;
            EXPECT_EQ(RoundTrip(v, array, [](auto& io, auto& d) { DwgFields(io, d); }), expected)
                << "version " << int(v);
        }
    }
}

TEST(DwgEntityFields, TextsWithEveryFieldAndWithNone) {
    TdwgAttdefData all;
    // Every bit is set, so from R2000 on each optional field is written. The values below differ
    // from plain defaults so that a field dropped on the way shows.
    all.Stored = 0xFF;
    all.Elevation = 2;
    all.Point = {1, 2};
    all.Alignment = {3, 4};
    all.Extrusion = {0, 1, 0};
    all.Thickness = 0.5;
    all.Oblique = 0.1;
    all.Rotation = 0.2;
    all.Height = 2.5;
    all.Width = 0.8;
    all.Text = "value";
    all.Generation = 2;
    all.HAlign = 1;
    all.VAlign = 3;
    all.ClassVersion = 0;
    all.Tag = "TAG";
    all.Flags = 8;
    all.Prompt = "prompt";
    // From R2000 a field left out reads as its default.
    TdwgAttdefData none = all;
    // The copy keeps all the values and only says that none of them is stored, so the writer has
    // to go by Stored and not by the values.
    none.Stored = 0;
    TdwgAttdefData noneBack = none;
    // Assigning through the base resets the text part alone; the members the derived types add,
    // such as the tag and the prompt, keep their values. The lines after it put back the text
    // fields that are stored whatever Stored says.
    static_cast<TdwgTextData&>(noneBack) = TdwgTextData{};
    noneBack.Stored = 0;
    noneBack.Point = none.Point;
    noneBack.Extrusion = none.Extrusion;
    noneBack.Thickness = none.Thickness;
    noneBack.Height = none.Height;
    noneBack.Text = none.Text;
    const auto visit = [](auto& io, TdwgAttdefData& d) { DwgFields(io, d); };
    for (TkwDWGVersion v : kVersions) {
        SCOPED_TRACE(int(v));
        EXPECT_EQ(RoundTrip(v, all, visit), all);
        // Before R2000 every field is stored.
        EXPECT_EQ(RoundTrip(v, none, visit), v <= acR14 ? all : noneBack);
    }
}

TEST(DwgEntityFields, NulEndedTextsComeBackWithoutTheirEnd) {
    TdwgMTextData text;
    text.Point = {1, 2, 3};
    text.RectWidth = 10;
    text.RectHeight = 5;
    text.Height = 2;
    text.Attachment = 5;
    text.Text = "two\\Plines";
    text.LineSpacingStyle = 1;
    text.LineSpacingFactor = 1.5;
    TdwgToleranceData frame;
    frame.Unknown = 1;
    frame.Height = 2;
    frame.Gap = 0.5;
    frame.Point = {4, 5, 6};
    frame.Text = "{\\Fgdt;j}%%v";
    for (TkwDWGVersion v : kVersions) {
        SCOPED_TRACE(int(v));
        TdwgMTextData expected = text;
        // The height of the rectangle is stored from R2007 and the line spacing from R2000, so an
        // R2004 file loses only the former and an R14 file loses both.
        if (v < acR2007) expected.RectHeight = 0;
        if (v < acR2000) expected.LineSpacingStyle = 0, expected.LineSpacingFactor = 0;
        EXPECT_EQ(RoundTrip(v, text, [](auto& io, auto& d) { DwgFields(io, d); }), expected);
        TdwgToleranceData frameBack = frame;
        // These three fields go the other way: they are stored up to R14 and read as 0 from R2000
        // on.
        if (v > acR14) frameBack.Unknown = 0, frameBack.Height = frameBack.Gap = 0;
        EXPECT_EQ(RoundTrip(v, frame, [](auto& io, auto& d) { DwgFields(io, d); }), frameBack);
    }
}

TEST(DwgEntityFields, DimensionsOfEveryKind) {
    TdwgDimensionData common;
    common.Extrusion = {0, 0, -1};
    common.TextMiddle = {5, 6};
    common.Elevation = 2;
    common.Flags = 9;
    common.Text = "<> mm";
    common.TextRotation = 0.5;
    common.Scale = {2, 2, 1};
    common.Rotation = 0.25;
    common.InsertionPoint = {7, 8};
    const auto visit = [](auto& io, TdwgDimensionData& d) { DwgFields(io, d); };
    for (TkwDWGVersion v : kVersions) {
        SCOPED_TRACE(int(v));
        // Only the flip at index 1 is set, so one written or read at another index would also make
        // the comparison fail.
        TdwgDimensionData withFlips = common;
        withFlips.Flips[1] = true;
        TdwgDimensionData expected = withFlips;
        if (v < acR2007) expected.Flips[1] = false;
        EXPECT_EQ(RoundTrip(v, withFlips, visit), expected);
    }
    // The kinds are tested by their own fields alone; the common part has been through the loop
    // above. The linear data nests the aligned data and adds a rotation, hence the inner braces.
    ExpectFieldsRoundTrip(TdwgDimLinearData{{{1, 2, 0}, {3, 4, 0}, {5, 6, 0}, 0.1}, 0.2});
    ExpectFieldsRoundTrip(TdwgDimAlignedData{{1, 2, 0}, {3, 4, 0}, {5, 6, 0}, 0});
    ExpectFieldsRoundTrip(TdwgDimOrdinateData{{1, 2, 0}, {3, 4, 0}, {5, 6, 0}, 1});
    ExpectFieldsRoundTrip(TdwgDimAngular3PData{{1, 2, 0}, {3, 4, 0}, {5, 6, 0}, {7, 8, 0}});
    ExpectFieldsRoundTrip(TdwgDimAngular2LData{{9, 9}, {1, 2, 0}, {3, 4, 0}, {5, 6, 0}, {7, 8, 0}});
    ExpectFieldsRoundTrip(TdwgDimRadialData{{1, 2, 3}, {4, 5, 6}, 2.5});
}

// The fields a version lacks read back as their defaults.
template <class TData>
void ExpectVersionedRoundTrip(const TData& d, void (*lacks)(TData&, TkwDWGVersion)) {
    for (TkwDWGVersion v : kVersions) {
        // Only the expected copy loses the fields; d is written with all its values. A version
        // that wrote a field it does not have would shift all that is read behind it.
        TData expected = d;
        lacks(expected, v);
        EXPECT_EQ(RoundTrip(v, d, [](auto& io, TData& data) { DwgFields(io, data); }), expected)
            << "version " << int(v);
    }
}

TEST(DwgEntityFields, ViewportsWithTheFieldsOfTheVersion) {
    TdwgViewportData d;
    d.Center = {1, 2, 3};
    d.Width = 40;
    d.Height = 30;
    d.ViewTarget = {4, 5, 6};
    d.ViewDirection = {0, 1, 0};
    d.TwistAngle = 0.5;
    d.ViewHeight = 20;
    d.FrontClip = 1;
    d.BackClip = -1;
    d.SnapAngle = 0.25;
    d.ViewCenter = {7, 8};
    d.SnapBase = {1, 1};
    d.GridSpacing = {10, 10};
    d.CircleZoom = 1000;
    d.GridMajor = 5;
    d.FrozenLayerCount = 3;
    d.Flags = 0x8000;
    d.StyleSheet = "mono.ctb";
    d.RenderMode = 2;
    d.UcsAtOrigin = true;
    d.UcsOrigin = {0, 0, 1};
    d.UcsElevation = 2;
    d.OrthographicType = 1;
    d.ShadePlotMode = 3;
    // The type is named because a lambda does not deduce the function pointer parameter; it
    // converts to one only once TData is known. For the same reason the lambda may capture
    // nothing.
    ExpectVersionedRoundTrip<TdwgViewportData>(d, [](TdwgViewportData& e, TkwDWGVersion v) {
        // Before R2000 only the centre and the size are stored, so it is shorter to start from a
        // fresh object and copy these three than to reset every other field.
        if (v < acR2000) {
            TdwgViewportData size;
            size.Center = e.Center;
            size.Width = e.Width;
            size.Height = e.Height;
            e = size;
        }
        // The two fields arrive in different versions: R2004 already has the shade plot mode but
        // not yet the grid major value, and R2007 has both.
        if (v < acR2007) e.GridMajor = 0;
        if (v < acR2004) e.ShadePlotMode = 0;
    });
}

TEST(DwgEntityFields, ImagesWithEveryClipBoundary) {
    struct Case {
        const char* name;
        int32_t boundary;
        std::vector<TFPoint> points;
    };
    // A rectangle is given by two opposite corners, while a polygon lists all its points, here
    // with the first repeated at the end. The empty polygon covers a count of 0.
    const Case cases[] = {
        {"no clip", 0, {}},
        {"a rectangle", 1, {{0, 0}, {64, 32}}},
        {"a polygon", 2, {{0, 0}, {64, 0}, {32, 32}, {0, 0}}},
        {"an empty polygon", 2, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TdwgImageData d;
        d.Point = {1, 2, 3};
        d.UVector = {0.5, 0, 0};
        d.VVector = {0, 0.5, 0};
        d.Size = {64, 32};
        d.Flags = 7;
        d.Clipping = true;
        d.Brightness = 60;
        d.ClipMode = true;
        d.BoundaryType = k.boundary;
        d.ClipPoints = k.points;
        // The clip mode is set to true above, so its default of false before R2010 is a visible
        // change.
        ExpectVersionedRoundTrip<TdwgImageData>(d, [](TdwgImageData& e, TkwDWGVersion v) {
            if (v < acR2010) e.ClipMode = false;
        });
    }
}

TEST(DwgEntityFields, OleFramesKeepTheirBytes) {
    TdwgOle2FrameData d;
    d.Flags = 2;
    d.Mode = 1;
    // A length of 130 with a NUL as the last byte shows that the data is taken by its count and
    // not as text that ends at a NUL.
    d.Bytes.assign(130, '\x5A');
    d.Bytes[129] = '\0';
    // The length is a field of its own and has to agree with the bytes, so it is taken from them.
    d.Length = int32_t(d.Bytes.size());
    d.Unknown = 0;
    ExpectVersionedRoundTrip<TdwgOle2FrameData>(d, [](TdwgOle2FrameData& e, TkwDWGVersion v) {
        // Unknown reads as 1 and not as 0 before R2000, so the 0 written above tells a stored
        // value from the default.
        if (v < acR2000) e.Mode = 0, e.Unknown = 1;
    });
}

// A hatch edge of that type with the fields of its type.
TdwgHatchEdgeData HatchEdge(uint8_t type) {
    // Only the fields that the type stores are set: any other would be lost on writing and break
    // the comparison. A type that matches none of the tests, such as the 9 used below, keeps its
    // type alone.
    TdwgHatchEdgeData e;
    e.Type = type;
    if (type == dheLine || type == dheArc || type == dheEllipse) e.Start = {1, 2};
    if (type == dheLine || type == dheEllipse) e.End = {3, 4};
    if (type == dheArc || type == dheEllipse) {
        e.Radius = 0.5;
        e.StartAngle = 0.25;
        e.EndAngle = 3;
        e.CounterClockwise = true;
    }
    if (type == dheSpline) {
        e.Degree = 3;
        e.Rational = true;
        // Eight knots fit four control points of degree 3: 4 + 3 + 1. The weights other than 1
        // need Rational to be set.
        e.Knots = {0, 0, 0, 0, 1, 1, 1, 1};
        e.Controls = {{{0, 0}, 1}, {{1, 2}, 0.5}, {{3, 2}, 0.5}, {{4, 0}, 1}};
        e.FitPoints = {{0, 0}, {4, 0}};
        e.StartTangent = {1, 1};
        e.EndTangent = {1, -1};
    }
    return e;
}

// Without bulges the vertices have to hold 0, as their values are then not stored. The flags come
// from the caller, who sets bit 2 to mark the path as a polyline.
TdwgHatchPathData PolylinePath(int32_t flags, bool bulges) {
    TdwgHatchPathData p;
    p.Flags = flags;
    p.Polyline.Bulges = bulges;
    p.Polyline.Closed = true;
    p.Polyline.Vertices = {
        {{0, 0}, bulges ? 0.5 : 0.0}, {{10, 0}, 0}, {{10, 10}, bulges ? -1.0 : 0.0}};
    return p;
}

// The fields a version lacks, and those an MPOLYGON does not store, as a read gives them.
void HatchAsRead(TdwgHatchData& d, TkwDWGVersion v, bool mpolygon) {
    if (v < acR2004) d.Gradient = {};
    for (TdwgHatchPathData& p : d.Paths) {
        // An MPOLYGON stores nothing of a path but its polyline. The polyline is copied out by
        // value first, since the reset of p would wipe it; the edges go with the reset, so the
        // loop below finds none.
        if (mpolygon) {
            const TdwgHatchPolylineData polyline = p.Polyline;
            p = {};
            p.Polyline = polyline;
        }
        for (TdwgHatchEdgeData& e : p.Edges) {
            // Fit points and tangents of spline edges are stored from R2010 on. Clearing them on
            // every edge is harmless, as other types have none.
            if (v >= acR2010) continue;
            e.FitPoints.clear();
            e.StartTangent = e.EndTangent = {};
        }
    }
    if (!mpolygon) return;
    d.Associative = false;
    d.Style = 0;
    d.PixelSize = 0;
}

TEST(DwgEntityFields, HatchesAndMPolygonsOfEveryPathAndEdge) {
    TdwgHatchData patterned;
    patterned.Gradient.IsGradient = 1;
    patterned.Gradient.Angle = 0.5;
    patterned.Gradient.Shift = 1;
    patterned.Gradient.Tint = 1;
    patterned.Gradient.Colors = {
        {0, {acIndexColor, 1, {}}}, {0.5, {acIndexColor, 3, {}}}, {1, {acIndexColor, 5, {}}}};
    patterned.Gradient.Name = "LINEAR";
    patterned.Elevation = 2;
    patterned.Extrusion = {0, 0, -1};
    patterned.Name = "ANSI31";
    patterned.Associative = true;
    TdwgHatchPathData edges;
    edges.Flags = 1;
    // All four known edge types and the unknown type 9 share one path, so an edge read too long or
    // too short spoils those behind it. The casts give the list one element type, which its
    // deduction needs.
    for (uint8_t type :
         {uint8_t(dheLine), uint8_t(dheArc), uint8_t(dheEllipse), uint8_t(dheSpline), uint8_t(9)})
        edges.Edges.push_back(HatchEdge(type));
    edges.SourceCount = 2;
    // Three kinds of path: one of edges, a polyline with bulges and one without. Bit 4 on the last
    // marks a derived path, so the pixel size set below is stored.
    patterned.Paths = {edges, PolylinePath(2, true), PolylinePath(2 | 4, false)};
    patterned.Style = 1;
    patterned.PatternAngle = 0.75;
    patterned.PatternScale = 2;
    patterned.PatternDouble = true;
    // The first pattern line has no dashes and the second has two, which covers an empty and a
    // filled dash list.
    patterned.Lines = {{0.785, {0, 0}, {-2.245, 2.245}, {}}, {0, {1, 1}, {0, 3}, {2.5, -1.25}}};
    patterned.PixelSize = 0.01;
    patterned.Seeds = {{5, 5}, {6, 6}};
    // A solid fill stores no pattern; without a derived path no pixel size.
    TdwgHatchData solid;
    solid.Name = "SOLID";
    solid.Solid = true;
    solid.Paths = {PolylinePath(2, false)};
    struct Case {
        const char* name;
        TdwgHatchData hatch;
    };
    const Case cases[] = {{"patterned", patterned}, {"solid", solid}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto visit = [](auto& io, auto& data) { DwgFields(io, data); };
        for (TkwDWGVersion v : kVersions) {
            SCOPED_TRACE(int(v));
            TdwgHatchData hatch = k.hatch;
            HatchAsRead(hatch, v, false);
            EXPECT_EQ(RoundTrip(v, k.hatch, visit), hatch);
            TdwgMPolygonData polygon;
            // Assigning through the base fills the hatch part only; the three fields after it are
            // those of the MPOLYGON itself. HatchAsRead also works on the base, so these three
            // must come back unchanged in every version.
            static_cast<TdwgHatchData&>(polygon) = k.hatch;
            polygon.ClassVersion = 1;
            polygon.FillColor = {acIndexColor, 4, {}};
            polygon.Offset = {7, 8};
            TdwgMPolygonData polygonBack = polygon;
            HatchAsRead(polygonBack, v, true);
            EXPECT_EQ(RoundTrip(v, polygon, visit), polygonBack);
        }
    }
}

// The reader takes no count the data cannot hold, before it makes a single item.
TEST(DwgEntityFields, ListCountsBeyondTheDataRaise) {
    const std::vector<uint8_t> bytes(320, 0);  // 20 points of two RD
    // Each call reads from a new cursor at the start of the bytes and tells whether the read ended
    // exactly at their end.
    const auto reading = [&](auto read) {
        TkwBitCursor c = MakeBitCursor(bytes);
        TFieldsObject object(&c, acR2004);
        TdwgFieldIn in(c, acR2004, object);
        read(in);
        return c.Pos == c.End;
    };
    const auto points = [](int32_t count) {
        return [count](TdwgFieldIn& in) {
            std::vector<TFPoint> items;
            // Items gets the least number of bits one point can take, so it can weigh the count
            // against the bits left before the vector grows.
            in.Items(items, count, kDwgMinBitsRD2, [&](TFPoint& p) { in.RD2(p); });
        };
    };
    const auto raw = [](int32_t count) {
        return [count](TdwgFieldIn& in) {
            std::string s;
            in.RB(s, count);
        };
    };
    // The counts are a negative one, one more than fits and the largest 32-bit value, whose
    // product with the bits of an item no longer fits 32 bits. Raw bytes take one byte each, so
    // their limit is 320.
    for (int32_t count : {-1, 21, 0x7FFFFFFF}) EXPECT_THROW(reading(points(count)), EdwgError);
    for (int32_t count : {-1, 321, 0x7FFFFFFF}) EXPECT_THROW(reading(raw(count)), EdwgError);
    // A count that uses up the data exactly must still be taken, which keeps the check from being
    // one too strict.
    EXPECT_TRUE(reading(points(20)));
    EXPECT_TRUE(reading(raw(320)));
}

TEST(DwgEntityFields, LightweightPolylinesWithTheirListsAndStoredFields) {
    // The flags name the fields stored, worked out from the values whatever the flags said.
    TdwgLWPolylineData bare;
    // The flags stay 0 as no optional field is set. The last two points are equal, so the step
    // between them is zero in x and in y.
    bare.Points = {{1, 2}, {3, -4}, {3, -4}};
    TdwgLWPolylineData every;
    every.Flags = dlwClosed | dlwPlinegen | dlwConstWidth | dlwElevation | dlwThickness |
                  dlwExtrusion | dlwBulges | dlwIds | dlwWidths;
    every.ConstWidth = 0.5;
    every.Elevation = 2;
    every.Thickness = -1;
    every.Extrusion = {0, 0, -1};
    every.Points = {{0, 0}, {10, 0}, {10, 5}};
    every.Bulges = {0, 1, -0.5};
    every.Ids = {7, 8, 9};
    every.Widths = {{0, 1}, {1, 0}, {2, 2}};
    // More bulges than points: a list keeps its own count.
    TdwgLWPolylineData extra = bare;
    extra.Flags = dlwBulges;
    extra.Bulges = {0.5, 0.25, 0, 1};
    for (const TdwgLWPolylineData& d : {bare, extra}) {
        SCOPED_TRACE(d.Flags);
        ExpectFieldsRoundTrip(d);
    }
    // Vertex identifiers are stored from R2010 on.
    const auto visit = [](auto& io, TdwgLWPolylineData& data) { DwgFields(io, data); };
    for (TkwDWGVersion v : kVersions) {
        TdwgLWPolylineData want = every;
        // The identifiers and their flag go together: the flags are worked out from the fields
        // stored, so a version without the list reads back without the bit.
        if (v < acR2010) {
            want.Ids.clear();
            want.Flags &= ~dlwIds;
        }
        EXPECT_EQ(RoundTrip(v, every, visit), want) << "version " << int(v);
    }
}

// The counts stand in the order of their lists: bulges, identifiers, widths.
TEST(DwgEntityFields, LightweightPolylineCountsStandInTheOrderOfTheirLists) {
    // The fields are written one by one and not through DwgFields, because a wrong order in the
    // description would be the same on both sides of a round trip and cancel out. The 0 is a
    // placeholder for the data, which the lambda ignores.
    const std::vector<uint8_t> file = WriteFields(acR2010, 0, [](TdwgFieldOut& out, int) {
        out.BS(dlwBulges | dlwIds | dlwWidths);
        // Bulges and identifiers have different counts, 1 and 3, so a reader that swapped them
        // would give lists of the wrong length.
        for (int32_t count : {2, 1, 3, 1}) out.BL(count);  // points, bulges, ids, widths
        out.RD2({1, 2});
        // The second point is stored against the first as its default: x 4 against 1 and y 6
        // against 2. The reader must use the same defaults to get 4,6 back.
        out.DD(4, 1);
        out.DD(6, 2);
        out.BD(0.5);
        for (int32_t id : {7, 8, 9}) out.BL(id);
        out.BD(0.25);
        out.BD(0.75);
    });
    const auto back = ReadFields<TdwgLWPolylineData>(
        acR2010, file, [](TdwgFieldIn& in, TdwgLWPolylineData& d) { DwgFields(in, d); });
    EXPECT_EQ(back.Points, (std::vector<TFPoint>{{1, 2}, {4, 6}}));
    EXPECT_EQ(back.Bulges, std::vector<double>{0.5});
    EXPECT_EQ(back.Ids, (std::vector<int32_t>{7, 8, 9}));
    EXPECT_EQ(back.Widths, (std::vector<TdwgLWPolylineWidth>{{0.25, 0.75}}));
}

TEST(DwgEntityFields, SplinesByControlPointsAndByFitPoints) {
    TdwgSplineData control;
    control.Degree = 3;
    control.Rational = control.Periodic = true;
    control.KnotTolerance = control.ControlTolerance = 1e-7;
    control.Knots = {0, 0, 0, 0, 1, 1, 1, 1};
    // The weights are left at their default here, as they are stored only when Weighted is set;
    // the next spline sets them to 1, 2, 3 and 4.
    control.Controls = {{{0, 0, 0}}, {{1, 2, 0}}, {{3, 2, 1}}, {{4, 0, 0}}};
    control.KnotParameter = 15;  // custom knots: control points from R2013
    TdwgSplineData weighted = control;
    weighted.Weighted = true;
    weighted.Closed = true;
    for (size_t i = 0; i < weighted.Controls.size(); ++i) weighted.Controls[i].Weight = 1.0 + i;
    TdwgSplineData fit;
    // This spline takes the other scenario, where fit points and tangents stand in place of knots
    // and control points.
    fit.Scenario = 2;
    fit.SplineFlags = 1;  // made from fit points: fit data only from R2013
    fit.Degree = 3;
    fit.FitTolerance = 1e-10;
    fit.BeginTangent = {1, 0, 0};
    fit.EndTangent = {0, 1, 0};
    fit.Fits = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    for (const TdwgSplineData& d : {control, weighted, fit}) {
        SCOPED_TRACE(d.Scenario);
        ExpectVersionedRoundTrip<TdwgSplineData>(d, [](TdwgSplineData& e, TkwDWGVersion v) {
            // Before R2013 neither field is stored. The scenario itself still has to come back, as
            // it decides which of the lists follow.
            if (v < acR2013) e.SplineFlags = e.KnotParameter = 0;
        });
    }
}

TEST(DwgEntityFields, LeadersWithTheFieldsOfTheirVersion) {
    TdwgLeaderData d;
    d.Unknown = true;
    d.AnnotationType = 1;
    d.PathType = 1;
    d.Points = {{0, 0, 0}, {5, 5, 0}, {10, 5, 0}};
    d.Origin = {0, 0, 0};
    d.Extrusion = {0, 0, -1};
    d.XDirection = {0, 1, 0};
    d.BlockOffset = {1, 2, 0};
    d.EndProjection = {3, 4, 0};
    d.Gap = 0.625;
    d.BoxHeight = 2;
    d.BoxWidth = 8;
    d.HooklineOnXDirection = d.Arrowhead = true;
    d.ArrowheadType = 2;
    d.ArrowSize = 0.18;
    d.OldUnknowns[1] = true;
    d.OldUnknown = 3;
    d.ByBlockColor = 8;
    d.TailUnknowns[0] = true;
    ExpectVersionedRoundTrip<TdwgLeaderData>(d, [](TdwgLeaderData& e, TkwDWGVersion v) {
        // R14 alone keeps both the end projection, which starts there, and the old fields, which
        // end there. The box size is stored until R2007 and gone from R2010 on.
        if (v < acR14) e.EndProjection = {};
        if (v > acR14) {
            e.Gap = e.ArrowSize = 0;
            e.ArrowheadType = e.OldUnknown = 0;
            e.OldUnknowns[1] = false;
        }
        if (v >= acR2010) e.BoxHeight = e.BoxWidth = 0;
    });
}

// Each face in the face list of the mesh begins with its number of corners, so 3, 0, 1, 2, 3, 0,
// 2, 3 is the triangles 0-1-2 and 0-2-3. The empty block name and the empty mesh cover lists and
// texts of length 0.
TEST(DwgEntityFields, BlocksAndMeshes) {
    ExpectFieldsRoundTrip(TdwgBlockData{"*U12"});
    ExpectFieldsRoundTrip(TdwgBlockData{});
    // Two triangles over four vertices.
    ExpectFieldsRoundTrip(TdwgSubdMeshData{
        2, true, 3, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5}, {0, 1, 0}}, {3, 0, 1, 2, 3, 0, 2, 3}});
    ExpectFieldsRoundTrip(TdwgSubdMeshData{});
}

// The head of the ACIS data in every version: the blocks of SAT text read back as written, the
// binary form and an unknown version stop after their head, a file with a data-storage section
// keeps nothing behind the two bits from R2013, and a block the object cannot hold ends the
// blocks.
TEST(DwgEntityFields, AcisDataHeadsOfEveryForm) {
    // The description asks this predicate whether the object can hold a block of the given size;
    // here every block fits.
    const auto fitsAll = [](int32_t) { return true; };
    struct Case {
        const char* Name;
        TdwgAcisData Data;
        bool Storage;
    } cases[] = {
        {"SAT blocks", {1, kDwgAcisVersionHead, 1.0, {"400 0 1 0\n", "body $-1 #\n"}}, false},
        {"no blocks", {1, kDwgAcisVersionHead, 1.0, {}}, false},
        {"binary", {3, kDwgAcisVersionHead, 0.0, {}}, false},
        {"unknown version head", {2, 65, 1.0, {}}, false},
        {"in the data storage", {1, kDwgAcisVersionHead, 1.0, {"body $-1 #\n"}}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        const auto visit = [&](auto& io, TdwgAcisData& d) { DwgFields(io, d, k.Storage, fitsAll); };
        for (TkwDWGVersion v : kVersions) {
            TdwgAcisData want = k.Data;
            // The storage section matters from R2013 on only: then just the flags come back and
            // the rest reads as default. In older versions the same case keeps its blocks.
            if (k.Storage && v >= acR2013) {
                want = TdwgAcisData{};
                want.Flags = k.Data.Flags;
            }
            EXPECT_EQ(RoundTrip(v, k.Data, visit), want) << "version " << int(v);
        }
    }
    // The reader takes the blocks before the first it cannot hold and stops behind its size.
    const TdwgAcisData three{1, kDwgAcisVersionHead, 1.0, {"ab", "cdefgh", "ij"}};
    const auto visitWrite = [](auto& io, TdwgAcisData& d) {
        DwgFields(io, d, false, [](int32_t) { return true; });
    };
    // Writing and reading are done apart here because their predicates differ. The blocks have 2,
    // 6 and 2 bytes: the reader takes "ab", refuses "cdefgh" and must not go on to "ij", though
    // that one would fit.
    for (TkwDWGVersion v : kVersions) {
        const std::vector<uint8_t> file = WriteFields(v, three, visitWrite);
        const auto visitRead = [](auto& io, TdwgAcisData& d) {
            DwgFields(io, d, false, [](int32_t size) { return size < 5; });
        };
        const TdwgAcisData back = ReadFields<TdwgAcisData>(v, file, visitRead);
        EXPECT_EQ(back.Blocks, std::vector<std::string>{"ab"}) << "version " << int(v);
    }
}

TEST(DwgEntityFields, GraphicsSizesOfEveryWidth) {
    // These sizes fit 32 bits and so suit every version; the last is the largest that does.
    for (uint64_t size : {uint64_t(0), uint64_t(1), uint64_t(300), uint64_t(0xFFFFFFFF)})
        ExpectFieldsRoundTrip(TdwgGraphicsHead{size});
    // From R2010 a size is as wide as its bytes need.
    const auto visit = [](auto& io, TdwgGraphicsHead& d) { DwgFields(io, d); };
    for (TkwDWGVersion v : {acR2010, acR2013, acR2018}) {
        // This size needs five bytes, so a reader or writer limited to 32 bits would cut it to
        // 0x3456789A.
        const TdwgGraphicsHead large{0x123456789AULL};
        EXPECT_EQ(RoundTrip(v, large, visit), large) << "version " << int(v);
    }
}

TEST(DwgEntityFields, MultilinesWithTheListsOfEveryLine) {
    TdwgMLineData d;
    d.Scale = 20;
    d.Justification = 2;
    d.Base = {1, 2, 0};
    d.Flags = 3;
    // The number of lines must equal the number of entries in each vertex below, since a vertex is
    // read without a count of its own.
    d.Lines = 2;
    // Each line of a vertex has two lists of numbers. Their lengths run from 0 to 3 over the two
    // vertices, so each list has to be read by its own count.
    TdwgMLineVertex first{{1, 2, 0}, {1, 0, 0}, {0, 1, 0}, {{{0, 5}, {}}, {{-0.5}, {0.25, 1}}}};
    TdwgMLineVertex second{{9, 2, 0}, {0, 1, 0}, {-1, 0, 0}, {{{}, {}}, {{1, 2, 3}, {}}}};
    d.Vertices = {first, second};
    ExpectFieldsRoundTrip(d);
    ExpectFieldsRoundTrip(TdwgMLineData{});
}

TEST(DwgPlotSettingsFields, ReadBackWithTheFieldsOfTheVersion) {
    TkwPlotSettingsData d;
    d.PageSetupName = "A3";
    d.PrintOrConfigName = "plotter.pc3";
    d.PlotLayoutFlags = TkwPlotLayoutFlags::FromBits(688);
    d.UnprintableMargin = {1, 2, 3, 4};
    d.PlotPaperSize = {420, 297};
    d.PaperSize = "ISO_A3";
    d.PlotOrigin = {5, 6};
    d.PlotPaperUnits = ppuMM;
    d.PlotRotation = pr90DegreesCW;
    d.PlotType = ptLayoutInformation;
    d.PlotWindowAreaMax = {100, 50};
    d.PlotViewName = "VIEW1";
    d.NumeratorOfCustomPrintScale = 1;
    d.DenominatorOfCustomPrintScale = 50;
    d.CurrentStyleSheet = "mono.ctb";
    d.StandardScaleType = 16;
    d.FloatingPointScaleFactor = 0.02;
    d.PaperImageOrigin = {7, 8};
    d.ShadePlotMode = 2;
    d.ShadePlotResolutionLevel = 3;
    d.ShadePlotCustomDPI = 300;
    const auto visit = [](auto& io, TkwPlotSettingsData& data) { DwgPlotSettingsFields(io, data); };
    // The versions stand on both sides of the change at R2004: the view name is stored only before
    // it and the three shade plot fields only from it on, so no version returns all of d.
    for (TkwDWGVersion v : {acR2000, acR2004, acR2018}) {
        SCOPED_TRACE(int(v));
        TkwPlotSettingsData expected = d;
        if (v >= acR2004) expected.PlotViewName.clear();
        if (v < acR2004)
            expected.ShadePlotMode = expected.ShadePlotResolutionLevel =
                expected.ShadePlotCustomDPI = 0;
        EXPECT_EQ(RoundTrip(v, d, visit), expected);
    }
    // A kind past the last reads as the first.
    TkwPlotSettingsData odd = d;
    // The value is forced past the last enumerator and written as it is; the reader has to bring
    // it back into range.
    odd.PlotRotation = static_cast<TkwPlotRotation>(9);
    EXPECT_EQ(RoundTrip(acR2000, odd, visit).PlotRotation, TkwPlotRotation(0));
}

}  // namespace
