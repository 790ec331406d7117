/*
 * Decodes a counted stream of size-and-type records into drawable entities, with a parallel list
 * holding the properties in force when each was emitted. Run dispatches the records: attribute
 * records change running state, matrix records push or pop a stack, and geometry records read
 * their points through the top matrix and hand the result to Emit. State lasts until a later
 * record changes it, so the order of records decides how an entity looks. Separately,
 * BuildMeshFaces turns a point list and a face list into 3D faces added to an existing mesh.
 */
#include "CAD/model/ProxyGraphics.h"

#include <cmath>
#include <numbers>
#include <string>

#include "CAD/base/Colors.h"
#include "CAD/base/Constants.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/TypedLists.h"
#include "CAD/base/VectorMath.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/GeometryRoutines.h"
#include "CAD/model/Lines.h"
#include "CAD/model/PolyPolygons.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Text.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

// Record types of the stream.
enum TkwProxyRecord : int32_t {
    prCircle = 2,
    prCircle3P = 3,
    prArc = 4,
    prArc3P = 5,
    prPolyline = 6,
    prPolygon = 7,
    prMesh = 8,
    prShell = 9,
    prText = 11,
    prColor = 14,
    prLayer = 16,
    prLineType = 18,
    prMarker = 19,
    prFill = 20,
    prTrueColor = 22,
    prLineWeight = 23,
    prLTScale = 24,
    prPlotStyle = 26,
    prPushMatrix = 29,
    prPopMatrix = 31,
    prPolylineNormal = 32,
    prUnicodeText = 36,
    prUnicodeTextStyle = 38,
};

// Three doubles of eight bytes. Counts are checked against this size before any points are read.
constexpr int64_t kProxyPointSize = 24;

// The top byte of a true colour record says how to read the rest.
constexpr uint32_t kProxyColorByLayer = 0xC0;
constexpr uint32_t kProxyColorByBlock = 0xC1;
constexpr uint32_t kProxyColorRGB = 0xC2;
constexpr uint32_t kProxyColorIndex = 0xC3;

// Degrees in [0, 360) counter-clockwise from +X; a zero vector points down.
double ProxyPolarAngle(double dx, double dy) {
    if (dx == 0 && dy == 0) return 270.0;
    double a = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    // atan2 gives (-180, 180], so straight down comes out as -90 and becomes 270. A tiny negative
    // angle plus 360 can round to exactly 360, which the next test brings back to 0.
    if (a < 0) a += 360.0;
    if (a >= 360.0) a -= 360.0;
    return a;
}

// Holds the state of one pass over one stream. The lists and the reader are borrowed by reference
// and must outlive it; entities emitted before an exception stay in the caller's lists.
class TkwProxyParser {
public:
    TkwProxyParser(std::vector<TkwOwned<>>& entities, std::vector<TkwProxyProps>& props,
                   TkwDXFConverter* converter, TCustomAlignedDataReader& reader)
        : FEntities(entities), FProps(props), FConverter(converter), FReader(reader) {}

    void Run();

private:
    int64_t Left() const { return int64_t(FReader.Size()) - int64_t(FReader.Position()); }
    // A count of items of itemSize bytes each that the data left can hold.
    int32_t ReadCount(int64_t itemSize);
    TFPoint ReadRawPoint();
    TFPoint ReadPoint();
    void Emit(TkwOwned<> entity);
    void Realign(int64_t size);

    void EmitCurve(const TFPoint& c, double r, const TFPoint& u, const TFPoint& v, double sweep);
    void ReadCircle();
    void ReadArc();
    void ReadThreePointCurve(bool arc);
    void ReadPolyline(bool closed);
    void ReadPolygon();
    void ReadMesh();
    void ReadShell();
    void ReadText();
    void ReadUnicodeText(bool styled);
    std::string ReadWideZ();
    void ReadTrueColor();
    void PushMatrix();
    void PopMatrix();
    // Text heights are plain numbers that ReadPoint never sees, so the matrix scale is applied
    // here: a height of 3 under a YScale of 2 gives 6.
    double ScaledHeight(double h) const { return FStack.empty() ? h : h * FStack.back().YScale; }

    std::vector<TkwOwned<>>& FEntities;
    std::vector<TkwProxyProps>& FProps;
    TkwDXFConverter* FConverter;
    TCustomAlignedDataReader& FReader;
    TkwProxyProps FCurrent;
    // Kept apart from FCurrent because it is not copied to the entities: it only decides which
    // kind of entity ReadPolygon makes.
    bool FFill = false;
    // Each entry holds the product of all the matrices open at that depth, so readers apply the
    // last one alone.
    std::vector<TkwCADIterate> FStack;
};

int32_t TkwProxyParser::ReadCount(int64_t itemSize) {
    const int32_t n = FReader.ReadInt32();
    // The product is taken in 64 bits so that a huge count cannot wrap and pass the test. With 100
    // bytes left, 4 points (96 bytes) are accepted and 5 (120) raise, before anything is allocated
    // for them.
    if (n < 0 || int64_t(n) * itemSize > Left()) throw EAlignedDataError();
    return n;
}

// Reads three doubles with no matrix applied. Normals and directions are read this way because the
// origin part of a matrix would shift them as if they were positions.
TFPoint TkwProxyParser::ReadRawPoint() {
    TFPoint p;
    p.X = FReader.ReadDouble();
    p.Y = FReader.ReadDouble();
    p.Z = FReader.ReadDouble();
    return p;
}

TFPoint TkwProxyParser::ReadPoint() {
    const TFPoint p = ReadRawPoint();
    return FStack.empty() ? p : TransformFPoint(p, FStack.back().Matrix);
}

// Both lists grow together, so entry i of the properties belongs to entity i; a null entity adds
// to neither. The properties are copied, so later attribute records do not alter entities already
// emitted.
void TkwProxyParser::Emit(TkwOwned<> entity) {
    if (!entity) return;
    FEntities.push_back(std::move(entity));
    FProps.push_back(FCurrent);
}

// Goes back to the position saved just after the record's header and steps over the whole body, so
// the next record is found however much of this one was read. A record of size 40 has a body of 32
// bytes.
void TkwProxyParser::Realign(int64_t size) {
    FReader.RestorePosition();
    FReader.Skip(size);
}

// Approximates the curve by k chords through k + 1 points c + r(cos t * u + sin t * v). The
// vectors u and v must be perpendicular unit vectors; the curve starts at u and turns towards v.
// With k = 4 and a whole turn, t is 0, 90, 180, 270 and 360 degrees.
void TkwProxyParser::EmitCurve(const TFPoint& c, double r, const TFPoint& u, const TFPoint& v,
                               double sweep) {
    // At least one part, since k divides the sweep below.
    const int32_t k = std::max(1, DefaultCirclePartsCount());
    TkwOwned<TkwDXFPolyline> poly = MakeEntity<TkwDXFPolyline>();
    poly->SetPolyline3D(true);
    // The exact comparison works because full circles pass this same expression as their sweep.
    // The last point is then copied from the first, as the computed sine of a whole turn is not
    // exactly zero.
    const bool full = sweep == 2 * std::numbers::pi;
    TFPoint first{};
    for (int32_t i = 0; i <= k; ++i) {
        const double t = sweep * i / k;
        TFPoint p{c.X + r * (std::cos(t) * u.X + std::sin(t) * v.X),
                  c.Y + r * (std::cos(t) * u.Y + std::sin(t) * v.Y),
                  c.Z + r * (std::cos(t) * u.Z + std::sin(t) * v.Z)};
        if (i == 0) first = p;
        // A whole turn ends exactly where it began.
        if (full && i == k) p = first;
        TkwOwned<TkwDXFVertex> vertex = MakeEntity<TkwDXFVertex>();
        vertex->SetIs3DVertex(true);
        vertex->SetPoint(p);
        AddOwnedEntity(poly.get(), std::move(vertex));
    }
    Emit(std::move(poly));
}

void TkwProxyParser::ReadCircle() {
    const TFPoint c = ReadPoint();
    const double r = FReader.ReadDouble();
    const TFPoint n = ReadRawPoint();
    // Any direction not parallel to the normal will do to span the circle's plane. Y serves unless
    // the normal lies along it, where the cross product would vanish, and then X is used. For a
    // normal of +Z, u is -X and v is -Y, so the circle starts at its left.
    TFPoint a{0, 1, 0};
    if (std::abs(std::abs(n.Y) - 1) <= 1e-9 || n.X > 1.000001) a = {1, 0, 0};
    const TFPoint u = NormalizeFPoint(CrossFPoint(n, a));
    const TFPoint v = NormalizeFPoint(CrossFPoint(n, u));
    EmitCurve(c, r, u, v, 2 * std::numbers::pi);
}

void TkwProxyParser::ReadArc() {
    const TFPoint c = ReadPoint();
    const double r = FReader.ReadDouble();
    const TFPoint n = ReadRawPoint();
    const TFPoint u = NormalizeFPoint(ReadRawPoint());
    const double sweep = FReader.ReadDouble();
    FReader.Skip(4);
    // The cross product puts v a quarter turn counter-clockwise from u about the normal. With
    // normal +Z and start +X, v is +Y, and a sweep of pi / 2 ends straight above the centre.
    const TFPoint v = NormalizeFPoint(CrossFPoint(n, u));
    EmitCurve(c, r, u, v, sweep);
}

void TkwProxyParser::ReadThreePointCurve(bool arc) {
    const TFPoint p1 = ReadPoint();
    const TFPoint p2 = ReadPoint();
    const TFPoint p3 = ReadPoint();
    // Passed before the collinear test, so that a record which draws nothing still leaves the
    // reader at its end; Run does not realign this type.
    if (arc) FReader.Skip(4);
    const TFPoint a = SubFPoint(p2, p1);
    const TFPoint b = SubFPoint(p3, p1);
    const TFPoint n = CrossFPoint(a, b);
    // Squared length of the normal, which is zero when the points lie on one line. It also divides
    // the centre formula, and the negated comparison turns away NaN as well.
    const double nn = DotFPoint(n, n);
    // Collinear points draw nothing.
    if (!(nn > 1e-30)) return;
    // The centre where the perpendicular bisectors of both chords meet in the plane.
    const TFPoint w =
        SubFPoint(MultiplyFPoint(b, DotFPoint(a, a)), MultiplyFPoint(a, DotFPoint(b, b)));
    // For (0,0), (2,0) and (0,2): a = (2,0), b = (0,2), n = (0,0,4), nn = 16 and w = (-8,8). The
    // cross product of w and n is (32,32), and dividing by 32 gives the centre (1,1) with radius
    // sqrt(2).
    const TFPoint c = AddFPoint(p1, MultiplyFPoint(CrossFPoint(w, n), 1.0 / (2.0 * nn)));
    const double r = FPointLength(SubFPoint(p1, c));
    const TFPoint normal = NormalizeFPoint(n);
    const TFPoint u = NormalizeFPoint(SubFPoint(p1, c));
    const TFPoint v = NormalizeFPoint(CrossFPoint(normal, u));
    double sweep = 2 * std::numbers::pi;
    if (arc) sweep = ArcCosine(DotFPoint(u, NormalizeFPoint(SubFPoint(p3, c))));
    EmitCurve(c, r, u, v, sweep);
}

// Exactly two points make a plain line, whether or not closed was asked for; other counts make a
// 3D polyline, with no vertices at all for a count of zero.
void TkwProxyParser::ReadPolyline(bool closed) {
    const int32_t n = ReadCount(kProxyPointSize);
    if (n == 2) {
        TkwOwned<TkwDXFLine> line = MakeEntity<TkwDXFLine>();
        line->SetPoint(ReadPoint());
        line->SetPoint1(ReadPoint());
        Emit(std::move(line));
        return;
    }
    TkwOwned<TkwDXFPolyline> poly = MakeEntity<TkwDXFPolyline>();
    poly->SetPolyline3D(true);
    if (closed) poly->SetClosed(true);
    for (int32_t i = 0; i < n; ++i) {
        TkwOwned<TkwDXFVertex> vertex = MakeEntity<TkwDXFVertex>();
        vertex->SetIs3DVertex(true);
        vertex->SetPoint(ReadPoint());
        AddOwnedEntity(poly.get(), std::move(vertex));
    }
    Emit(std::move(poly));
}

void TkwProxyParser::ReadPolygon() {
    // The choice is made before anything is read, because ReadPolyline reads the count itself.
    if (!FFill) return ReadPolyline(true);
    const int32_t n = ReadCount(kProxyPointSize);
    auto boundary = std::make_unique<TF2DPointList>();
    for (int32_t i = 0; i < n; ++i) {
        const TFPoint p = ReadPoint();
        // The filled form has a flat boundary, so Z is dropped once the matrix has been applied.
        boundary->Add(TF2DPoint{p.X, p.Y});
    }
    TkwOwned<TkwCADPolyPolygon> polygon = MakeEntity<TkwCADPolyPolygon>();
    polygon->Boundaries().push_back(std::move(boundary));
    Emit(std::move(polygon));
}

void TkwProxyParser::ReadMesh() {
    const int32_t rows = FReader.ReadInt32();
    const int32_t cols = FReader.ReadInt32();
    // The room is divided by the point size instead of multiplying the product by it: two 32-bit
    // counts multiplied fit in 64 bits, but 24 times that might not.
    if (rows < 0 || cols < 0 || int64_t(rows) * cols > Left() / kProxyPointSize)
        throw EAlignedDataError();
    TkwOwned<TkwDXFPolyline> poly = MakeEntity<TkwDXFPolyline>();
    poly->SetFlags(TkwDXFPolyline::FlagMesh);
    poly->SetMeshM(rows);
    poly->SetMeshN(cols);
    for (int64_t i = 0, n = int64_t(rows) * cols; i < n; ++i) {
        TkwOwned<TkwDXFVertex> vertex = MakeEntity<TkwDXFVertex>();
        vertex->SetPoint(ReadPoint());
        AddOwnedEntity(poly.get(), std::move(vertex));
    }
    Emit(std::move(poly));
}

// Builds a polyface: all the vertices first, then one record per usable face that refers to them
// by number. What follows the face list in the record is left unread, and Run realigns past it.
void TkwProxyParser::ReadShell() {
    const int32_t nv = ReadCount(kProxyPointSize);
    TkwOwned<TkwDXFPolyline> poly = MakeEntity<TkwDXFPolyline>();
    poly->SetFlags(TkwDXFPolyline::FlagPolyFace);
    poly->SetMeshM(nv);
    poly->SetMeshN(1);
    for (int32_t i = 0; i < nv; ++i) {
        TkwOwned<TkwDXFVertex> vertex = MakeEntity<TkwDXFVertex>();
        vertex->SetPoint(ReadPoint());
        AddOwnedEntity(poly.get(), std::move(vertex));
    }
    // This counts the integers in the list, not the faces. Each face is its vertex count followed
    // by that many indices: 4 0 1 2 3 3 0 2 4 has a count of 9 and holds a quad and a triangle,
    // with the walk at positions 0, 5 and 9.
    const int32_t nf = ReadCount(4);
    std::vector<int32_t> faces(size_t(nf), 0);
    for (int32_t& value : faces) value = FReader.ReadInt32();
    for (int64_t pos = 0; pos < nf;) {
        const int64_t k = faces[size_t(pos)];
        // A face of no vertices would never move the walk on; one past the list is damage.
        if (k <= 0 || pos + 1 + k > nf) break;
        // A bad index costs only its own face. The vertex count is still sound, so the walk can
        // step over it to the next one.
        bool inside = true;
        for (int64_t j = 0; j < k; ++j) {
            const int32_t index = faces[size_t(pos + 1 + j)];
            if (index < 0 || index >= nv) inside = false;
        }
        if (inside) {
            TkwOwned<TkwDXFVertex> face = MakeEntity<TkwDXFVertex>();
            face->SetFlags(TkwDXFVertex::FlagPolyFaceRecord);
            // Indices in the stream start at 0 and those in a face record at 1, so 0 1 2 3 is
            // stored as 1 2 3 4. At most four corners fit in a record.
            for (int64_t j = 0; j < k && j < 4; ++j)
                face->SetPolyFaceVertexIndex(int(j + 1), faces[size_t(pos + 1 + j)] + 1);
            AddOwnedEntity(poly.get(), std::move(face));
        }
        pos += k + 1;
    }
    Emit(std::move(poly));
}

void TkwProxyParser::ReadText() {
    TkwOwned<TkwDXFText> text = MakeEntity<TkwDXFText>();
    text->SetPoint(ReadPoint());
    text->SetExtrusion(ReadRawPoint());
    const TFPoint dir = ReadRawPoint();
    text->SetRotation(float(ProxyPolarAngle(dir.X, dir.Y)));
    std::string bytes = FReader.ReadPaddedAnsi();
    const int32_t length = FReader.ReadInt32();
    // The stored length can only shorten the string. A negative one, or one beyond the bytes read,
    // keeps all of it.
    if (length >= 0 && size_t(length) < bytes.size()) bytes.resize(size_t(length));
    // The drawing's code page decodes both the text and the font name; without a converter, or
    // with a code page of 0, the system's ANSI page is used.
    const int32_t codePage = FConverter ? FConverter->HeadVarStruct().CodePage : 0;
    text->SetText(platform::CodePageToUtf8(bytes, codePage ? codePage : platform::CP_ACP));
    FReader.Skip(4);
    text->SetHeight(ScaledHeight(FReader.ReadDouble()));
    text->SetScale(FReader.ReadDouble());
    text->SetObliqueAngle(FReader.ReadDouble() * 180.0 / std::numbers::pi);
    // Tracking and the text's flags: they do not turn it.
    FReader.Skip(3 * 8);
    FReader.Skip(4);
    FReader.ReadPaddedAnsi();
    FReader.Skip(4);
    const std::string font = FReader.ReadPaddedAnsi();
    text->SetFontFromName(platform::CodePageToUtf8(font, codePage ? codePage : platform::CP_ACP));
    Emit(std::move(text));
}

std::string TkwProxyParser::ReadWideZ() {
    std::u16string units;
    for (;;) {
        const uint16_t c = FReader.ReadWord();
        if (c == 0) break;
        units.push_back(char16_t(c));
    }
    // Padded to four bytes, the zero counted.
    if ((units.size() + 1) % 2 != 0) FReader.Skip(2);
    return platform::Utf16ToUtf8(units);
}

void TkwProxyParser::ReadUnicodeText(bool styled) {
    TkwOwned<TkwDXFText> text = MakeEntity<TkwDXFText>();
    text->SetPoint(ReadPoint());
    text->SetExtrusion(ReadRawPoint());
    const TFPoint dir = ReadRawPoint();
    text->SetRotation(float(ProxyPolarAngle(dir.X, dir.Y)));
    // The two layouts differ in order: the plain one has height, scale and slant before the
    // string, the styled one has the string first and the font name near its end.
    if (!styled) {
        text->SetHeight(ScaledHeight(FReader.ReadDouble()));
        text->SetScale(FReader.ReadDouble());
        text->SetObliqueAngle(FReader.ReadDouble() * 180.0 / std::numbers::pi);
        text->SetText(ReadWideZ());
        Emit(std::move(text));
        return;
    }
    text->SetText(ReadWideZ());
    FReader.Skip(8);
    text->SetHeight(ScaledHeight(FReader.ReadDouble()));
    text->SetScale(FReader.ReadDouble());
    text->SetObliqueAngle(FReader.ReadDouble() * 180.0 / std::numbers::pi);
    // Tracking and the text's flags: they do not turn it.
    FReader.Skip(3 * 8);
    FReader.Skip(24);
    std::string font;
    for (;;) {
        const uint16_t c = FReader.ReadWord();
        if ((c & 0xFF) == 0) break;
        font.push_back(char(c & 0xFF));
    }
    text->SetFontFromName(platform::CodePageToUtf8(font, platform::CP_ACP));
    Emit(std::move(text));
}

void TkwProxyParser::ReadTrueColor() {
    // The method in the top byte; an index colour in the low byte, or red, green and blue from
    // the high byte down.
    const uint32_t value = uint32_t(FReader.ReadInt32());
    switch (value >> 24) {
        // A true colour leaves the index in Color as it was and sets the flag beside it. The bytes
        // are swapped to put red lowest: 0xC2FF8000 is stored as 0x0080FF.
        case kProxyColorRGB:
            FCurrent.HasTrueColor = true;
            FCurrent.TrueColor = SwapRedBlue(value & 0xFFFFFF);
            return;
        case kProxyColorByLayer:
            FCurrent.Color = 256;
            break;
        case kProxyColorByBlock:
            FCurrent.Color = 0;
            break;
        case kProxyColorIndex:
        // An unknown method byte is read as an index too, so 0xC3000005 gives colour 5 and so does
        // 0x00000005.
        default:
            FCurrent.Color = int32_t(value & 0xFF);
            break;
    }
    FCurrent.HasTrueColor = false;
}

void TkwProxyParser::PushMatrix() {
    TkwCADIterate record{};
    TFMatrix m;
    // Three rows of four: row i, column j is component i of axis j (X, Y, Z, origin).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) m.M(j, i) = FReader.ReadDouble();
    // Twelve doubles have been read, 96 bytes; these 32 complete the space of a four by four
    // matrix.
    FReader.Skip(32);
    // The new matrix is combined with the enclosing one here, once, so that popping needs no
    // inverse: it merely uncovers the product that was in force before.
    record.Matrix = FStack.empty() ? m : FMatMul(m, FStack.back().Matrix);
    record.XScale = record.YScale = record.Angle = 0;
    ExtractInsertScaleAndAngle(record);
    FStack.push_back(record);
}

void TkwProxyParser::PopMatrix() {
    // A pop without a matching push is ignored.
    if (!FStack.empty()) FStack.pop_back();
}

void TkwProxyParser::Run() {
    FReader.Skip(4);
    const int32_t count = FReader.ReadInt32();
    // Each record takes at least its size and type.
    if (count < 0 || int64_t(count) * 8 > Left()) throw EAlignedDataError();
    for (int32_t i = 0; i < count; ++i) {
        // The stored size counts the eight bytes of the size and type fields, so what remains is
        // the body.
        const int64_t size = int64_t(FReader.ReadInt32()) - 8;
        const int32_t type = FReader.ReadInt32();
        // Must follow the two header reads, since Realign measures the body from here. Types that
        // do not call Realign have to read their body exactly, or the next header is taken from
        // the wrong place.
        FReader.SavePosition();
        switch (type) {
            case prCircle:
                ReadCircle();
                break;
            case prCircle3P:
                ReadThreePointCurve(false);
                break;
            case prArc:
                ReadArc();
                break;
            case prArc3P:
                ReadThreePointCurve(true);
                break;
            case prPolyline:
                ReadPolyline(false);
                break;
            case prPolygon:
                ReadPolygon();
                break;
            case prMesh:
                ReadMesh();
                Realign(size);
                break;
            case prShell:
                ReadShell();
                Realign(size);
                break;
            case prText:
                ReadText();
                Realign(size);
                break;
            case prColor:
                FCurrent.Color = FReader.ReadInt32();
                // Clears the flag so that an index colour replaces a true colour set by an earlier
                // record.
                FCurrent.HasTrueColor = false;
                break;
            case prLayer:
                FCurrent.Layer = FReader.ReadInt32();
                break;
            case prLineType: {
                const int32_t value = FReader.ReadInt32();
                // Two reserved values are moved to negative numbers, which keeps them apart from
                // the ordinary indices passed through unchanged.
                FCurrent.LineType = value == 32767 ? -1 : (value == 32766 ? -2 : value);
                break;
            }
            case prMarker:
                FCurrent.Marker = FReader.ReadInt32();
                break;
            case prFill:
                FFill = FReader.ReadInt32() == 1;
                break;
            case prTrueColor:
                ReadTrueColor();
                break;
            case prLineWeight:
                FCurrent.LineWeight = FReader.ReadInt32();
                break;
            case prLTScale:
                FCurrent.LTScale = FReader.ReadDouble();
                break;
            case prPlotStyle:
                FCurrent.PlotStyleIndex = FReader.ReadInt32();
                FCurrent.PlotStyleId = FReader.ReadInt32();
                break;
            case prPushMatrix:
                PushMatrix();
                break;
            case prPopMatrix:
                PopMatrix();
                break;
            case prPolylineNormal:
                ReadPolyline(false);
                // The body is that of a polyline with one more point, the normal, which is passed
                // over.
                FReader.Skip(kProxyPointSize);
                break;
            case prUnicodeText:
                ReadUnicodeText(false);
                Realign(size);
                break;
            case prUnicodeTextStyle:
                ReadUnicodeText(true);
                Realign(size);
                break;
            default:
                Realign(size);
                break;
        }
    }
}

}  // namespace

void ParseProxyGraphics(std::vector<TkwOwned<>>& AEntities, std::vector<TkwProxyProps>& AProps,
                        TkwDXFConverter* AConverter, TCustomAlignedDataReader& AReader) {
    TkwProxyParser(AEntities, AProps, AConverter, AReader).Run();
}

// Walks the same count-then-indices list as ReadShell, but copies the corner points into separate
// faces, so each face stands without the point list. A count that is not positive or runs past the
// end stops the walk; a bad index drops only that face.
void BuildMeshFaces(TkwDXFEntity* AMesh, const TFPointList& APoints, const TkwIntegerList& AFaces) {
    if (!AMesh) return;
    const int64_t count = AFaces.Count();
    for (int64_t pos = 0; pos < count;) {
        const int64_t k = AFaces[int32_t(pos)];
        if (k <= 0 || pos + 1 + k > count) break;
        bool inside = true;
        for (int64_t j = 0; j < k; ++j) {
            const int32_t index = AFaces[int32_t(pos + 1 + j)];
            if (index < 0 || index >= APoints.Count()) inside = false;
        }
        if (inside) {
            TkwOwned<TkwDXF3dFace> face = MakeEntity<TkwDXF3dFace>();
            face->SetFlags(16);
            TFPoint corners[4]{};
            for (int64_t j = 0; j < k && j < 4; ++j)
                corners[j] = APoints[AFaces[int32_t(pos + 1 + j)]];
            // A triangle is stored as a four-cornered face whose last two corners coincide.
            if (k == 3) corners[3] = corners[2];
            face->SetPoint(corners[0]);
            face->SetPoint1(corners[1]);
            face->SetPoint2(corners[2]);
            face->SetPoint3(corners[3]);
            // The faces are entities of their own, so they are given the mesh's colour, line type
            // and layer to look like it.
            face->SetColorCAD(AMesh->ColorCAD());
            face->SetLineType(AMesh->LineType());
            face->SetLayer(AMesh->Layer());
            AddOwnedEntity(AMesh, std::move(face));
        }
        pos += k + 1;
    }
}

}  // namespace ravlin
