/*
 * Feeds hand-built byte streams to ParseProxyGraphics and checks the entities and properties it
 * returns, then tests mesh faces and the proxy entity separately. ProxyStream writes records of
 * size, type and data behind a header, small helpers add the common shapes, and Parse runs the
 * parser over the bytes. A record can draw something or change a state, such as colour, fill or
 * matrix, that holds for the records after it, so their order in a stream matters. The parser
 * fills two lists in step: the properties at an index belong to the entity at that index.
 */
#include "CAD/model/ProxyGraphics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CAD/base/Colors.h"
#include "CAD/base/Tolerance.h"
#include "CAD/base/TypedLists.h"
#include "CAD/base/VectorMath.h"
#include "CAD/model/Lines.h"
#include "CAD/model/PolyPolygons.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/ProxyEntity.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Text.h"

namespace ravlin {
namespace {

// Builds a proxy graphics stream record by record.
class ProxyStream {
public:
    ProxyStream& Int(int32_t v) { return Raw(&v, 4); }
    ProxyStream& Dbl(double v) { return Raw(&v, 8); }
    ProxyStream& Pt(double x, double y, double z = 0) { return Dbl(x).Dbl(y).Dbl(z); }
    // Writes the text with its closing zero and pads it to a multiple of 4 bytes. "Ab" makes 3
    // units or 6 bytes, so one more zero unit brings it to 8; "A" already fills 4 with its zero.
    ProxyStream& Wide(const std::u16string& s) {
        for (char16_t c : s) Raw(&c, 2);
        const char16_t zero = 0;
        Raw(&zero, 2);
        if ((s.size() + 1) % 2) Raw(&zero, 2);
        return *this;
    }
    // Ends the record begun by the last Begin.
    ProxyStream& Begin(int32_t type) {
        // Kept as an offset, because appending may move the bytes of the vector and leave a
        // pointer stale. With one field for it, records cannot be nested.
        FRecordStart = FBody.size();
        Int(0).Int(type);
        ++FCount;
        return *this;
    }
    ProxyStream& End() {
        // The size covers its own 4 bytes and those of the type, so a record with one integer has
        // size 12.
        const int32_t size = int32_t(FBody.size() - FRecordStart);
        std::memcpy(&FBody[FRecordStart], &size, 4);
        return *this;
    }
    ProxyStream& Record(int32_t type, int32_t value) { return Begin(type).Int(value).End(); }
    // The stream with its header; claimed stands in for the record count when given.
    std::vector<uint8_t> Bytes(std::optional<int32_t> claimed = {}) const {
        // The size in the header includes the header's own 8 bytes. The count can be overridden so
        // that a test can make the header disagree with the records that follow.
        const int32_t header[2] = {int32_t(FBody.size() + 8), claimed.value_or(FCount)};
        std::vector<uint8_t> out(FBody.size() + 8);
        std::memcpy(out.data(), header, 8);
        if (!FBody.empty()) std::memcpy(out.data() + 8, FBody.data(), FBody.size());
        return out;
    }

private:
    ProxyStream& Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        FBody.insert(FBody.end(), b, b + n);
        return *this;
    }
    std::vector<uint8_t> FBody;
    size_t FRecordStart = 0;
    int32_t FCount = 0;
};

struct Parsed {
    std::vector<TkwOwned<>> Entities;
    std::vector<TkwProxyProps> Props;
};

// If parsing raises, the lists built so far are lost with this function's result, so tests that
// look at them after an error call the parser directly.
Parsed Parse(const std::vector<uint8_t>& bytes) {
    Parsed out;
    TCustomAlignedDataReader reader(bytes, acR2010);
    ParseProxyGraphics(out.Entities, out.Props, nullptr, reader);
    return out;
}

// The points lie on a parabola, (0, 0), (1, 1), (2, 4), (3, 9), so no three are in line and Y
// tells them apart.
ProxyStream& Polyline(ProxyStream& s, int32_t type, int n) {
    s.Begin(type).Int(n);
    for (int i = 0; i < n; ++i) s.Pt(i, i * i);
    return s.End();
}

ProxyStream& Circle(ProxyStream& s) {
    return s.Begin(2).Pt(5, 5).Dbl(2).Pt(0, 0, 1).End();
}

// The 12 matrix values, row by row, and the unused fourth row.
ProxyStream& PushScale(ProxyStream& s, double f, double dx = 0) {
    // Type 29 pushes a matrix that holds until a record of type 31 pops it.
    s.Begin(29);
    const double rows[3][4] = {{f, 0, 0, dx}, {0, f, 0, 0}, {0, 0, f, 0}};
    for (const auto& row : rows)
        for (double v : row) s.Dbl(v);
    for (int i = 0; i < 4; ++i) s.Dbl(i == 3 ? 1 : 0);
    return s.End();
}

ProxyStream& UnicodeText(ProxyStream& s, double x, double height) {
    return s.Begin(36).Pt(x, 0).Pt(0, 0, 1).Pt(1, 0).Dbl(height).Dbl(1).Dbl(0).Wide(u"Ab").End();
}

ProxyStream& Shell(ProxyStream& s, int nv, const std::vector<int32_t>& faces) {
    s.Begin(9).Int(nv);
    for (int i = 0; i < nv; ++i) s.Pt(i, i % 2);
    // This counts the integers of the list and not the faces: one triangle, {3, 0, 1, 2}, writes
    // 4.
    s.Int(int32_t(faces.size()));
    for (int32_t f : faces) s.Int(f);
    return s.End();
}

TEST(ProxyGraphics, EachEntityKeepsThePropertiesCurrentWhenItWasDrawn) {
    ProxyStream s;
    s.Record(14, 1);
    Circle(s);
    // Comes between the two drawings: the circle must keep line type -1, which stands when no
    // record has set one, and the polyline gets -2 while colour 1 still holds.
    s.Record(18, 32766);
    Polyline(s, 6, 3);
    Parsed p = Parse(s.Bytes());
    ASSERT_EQ(p.Entities.size(), 2u);
    ASSERT_EQ(p.Props.size(), 2u);
    EXPECT_EQ(p.Props[0].Color, 1);
    EXPECT_EQ(p.Props[0].LineType, -1);
    EXPECT_EQ(p.Props[1].Color, 1);
    EXPECT_EQ(p.Props[1].LineType, -2);
    EXPECT_EQ(p.Props[0].Layer, -1);
    EXPECT_EQ(p.Props[0].LineWeight, -2);
}

TEST(ProxyGraphics, LineTypeRecordMapsTheSpecialValues) {
    const struct { int32_t Value, Expected; } cases[] = {{32767, -1}, {32766, -2}, {5, 5}};
    for (const auto& c : cases) {
        ProxyStream s;
        s.Record(18, c.Value);
        Circle(s);
        EXPECT_EQ(Parse(s.Bytes()).Props.at(0).LineType, c.Expected) << c.Value;
    }
}

TEST(ProxyGraphics, PolylineRecordsGiveLinesPolylinesAndPolygons) {
    ProxyStream s;
    Polyline(s, 6, 2);
    Polyline(s, 6, 3);
    Polyline(s, 7, 4);  // fill off: a closed polyline
    s.Record(20, 1);
    Polyline(s, 7, 4);  // fill on: a poly-polygon
    s.Begin(32).Int(3).Pt(0, 0).Pt(1, 1).Pt(2, 0).Pt(0, 0, 1).End();
    Parsed p = Parse(s.Bytes());
    ASSERT_EQ(p.Entities.size(), 5u);
    // Type 6 with two points gives a line, with three an open polyline.
    auto* line = dynamic_cast<TkwDXFLine*>(p.Entities[0].get());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->EntType(), ceLine);
    EXPECT_EQ(line->Point1().X, 1);

    auto* open = dynamic_cast<TkwDXFPolyline*>(p.Entities[1].get());
    ASSERT_TRUE(open);
    EXPECT_EQ(open->VertexCount(), 3);
    EXPECT_FALSE(open->Closed());
    EXPECT_TRUE(open->Polyline3D());

    auto* closed = dynamic_cast<TkwDXFPolyline*>(p.Entities[2].get());
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->Closed());

    auto* polygon = dynamic_cast<TkwCADPolyPolygon*>(p.Entities[3].get());
    ASSERT_TRUE(polygon);
    ASSERT_EQ(polygon->Boundaries().size(), 1u);
    EXPECT_EQ(polygon->Boundaries()[0]->Count(), 4);
    EXPECT_EQ((*polygon->Boundaries()[0])[3].Y, 9);

    // The polyline with a normal reads its normal after the points.
    auto* withNormal = dynamic_cast<TkwDXFPolyline*>(p.Entities[4].get());
    ASSERT_TRUE(withNormal);
    EXPECT_EQ(withNormal->VertexCount(), 3);
}

TEST(ProxyGraphics, FullCircleHasOneVertexMoreThanItsSegmentsAndCloses) {
    ProxyStream s;
    Circle(s);
    Parsed p = Parse(s.Bytes());
    auto* poly = dynamic_cast<TkwDXFPolyline*>(p.Entities.at(0).get());
    ASSERT_TRUE(poly);
    ASSERT_EQ(poly->VertexCount(), 49);
    EXPECT_EQ(poly->GetVertex(0)->Point(), poly->GetVertex(48)->Point());
    // Steps of 12 are quarters of the 48 segments, so vertices 0, 12, 24, 36 and 48 are measured
    // against the centre (5, 5) and radius 2.
    for (int i = 0; i < 49; i += 12) {
        const TFPoint q = poly->GetVertex(i)->Point();
        EXPECT_NEAR(std::hypot(q.X - 5, q.Y - 5), 2, 1e-9);
    }
}

TEST(ProxyGraphics, CircleAndArcThroughThreePoints) {
    ProxyStream s;
    s.Begin(3).Pt(1, 0).Pt(0, 1).Pt(-1, 0).End();
    s.Begin(5).Pt(1, 0).Pt(0, 1).Pt(-1, 0).Int(0).End();
    s.Begin(3).Pt(0, 0).Pt(1, 1).Pt(2, 2).End();  // collinear: nothing
    Parsed p = Parse(s.Bytes());
    // Two, because the collinear points have no circle through them and that record adds nothing,
    // without raising.
    ASSERT_EQ(p.Entities.size(), 2u);
    auto* circle = dynamic_cast<TkwDXFPolyline*>(p.Entities[0].get());
    auto* arc = dynamic_cast<TkwDXFPolyline*>(p.Entities[1].get());
    ASSERT_TRUE(circle && arc);
    for (int i = 0; i < circle->VertexCount(); ++i)
        EXPECT_NEAR(FPointLength(circle->GetVertex(i)->Point()), 1, 1e-9);
    // The arc ends in the third of its points instead of closing.
    const TFPoint end = arc->GetVertex(arc->VertexCount() - 1)->Point();
    EXPECT_NEAR(end.X, -1, 1e-9);
    EXPECT_NEAR(end.Y, 0, 1e-9);
}

TEST(ProxyGraphics, MatrixStackScalesTextsAndEndsWithItsPop) {
    ProxyStream s;
    PushScale(s, 2, 10);
    UnicodeText(s, 1, 3);
    s.Begin(31).End();
    UnicodeText(s, 1, 3);
    s.Begin(31).End();  // a pop on an empty stack changes nothing
    UnicodeText(s, 1, 3);
    Parsed p = Parse(s.Bytes());
    ASSERT_EQ(p.Entities.size(), 3u);
    auto* scaled = dynamic_cast<TkwDXFText*>(p.Entities[0].get());
    auto* plain = dynamic_cast<TkwDXFText*>(p.Entities[1].get());
    ASSERT_TRUE(scaled && plain);
    // The matrix scales by 2 and then shifts by 10, so the height is 2 * 3 = 6 and X is 2 * 1 + 10
    // = 12.
    EXPECT_DOUBLE_EQ(scaled->Height(), 6);
    EXPECT_DOUBLE_EQ(scaled->Point().X, 12);
    EXPECT_EQ(scaled->Text(), "Ab");
    EXPECT_DOUBLE_EQ(plain->Height(), 3);
    EXPECT_DOUBLE_EQ(plain->Point().X, 1);
    EXPECT_DOUBLE_EQ(dynamic_cast<TkwDXFText*>(p.Entities[2].get())->Height(), 3);
}

TEST(ProxyGraphics, AnsiTextIsCutToItsLengthAndTakesItsFont) {
    ProxyStream s;
    s.Begin(11).Pt(1, 2).Pt(0, 0, 1).Pt(0, 1);
    // The lowest byte is stored first, so the integers spell the letters in reading order; the
    // zeros of the second one end the text and fill it to 8 bytes. The 2 is the length that
    // counts.
    s.Int(0x44434241).Int(0x45).Int(2);  // "ABCDE" padded, cut to 2
    s.Int(0).Dbl(2.5).Dbl(0.8).Dbl(0).Pt(1, 0).Int(0);
    s.Int(0x74787400).Int(0);           // empty font file
    s.Int(0x2E747874).Int(0x00786873);  // "txt.shx"
    s.End();
    Parsed p = Parse(s.Bytes());
    auto* text = dynamic_cast<TkwDXFText*>(p.Entities.at(0).get());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text(), "AB");
    EXPECT_FLOAT_EQ(text->Rotation(), 90);
    EXPECT_DOUBLE_EQ(text->Height(), 2.5);
    EXPECT_TRUE(text->IsSHXFont());
}

TEST(ProxyGraphics, ShellFaceListGivesOneBasedIndexes) {
    ProxyStream s;
    Shell(s, 3, {3, 0, 1, 2});
    Parsed p = Parse(s.Bytes());
    auto* poly = dynamic_cast<TkwDXFPolyline*>(p.Entities.at(0).get());
    ASSERT_TRUE(poly);
    EXPECT_EQ(poly->Flags(), TkwDXFPolyline::FlagPolyFace);
    ASSERT_EQ(poly->VertexCount(), 4);
    const TkwDXFVertex* face = poly->GetVertex(3);
    EXPECT_TRUE(face->IsPolyfaceMeshVertex());
    // Indexes in the stream start at 0 and those of the polyline at 1, which leaves 0 free to mark
    // the fourth corner that a triangle lacks.
    EXPECT_EQ(face->PolyFaceVertexIndex(1), 1);
    EXPECT_EQ(face->PolyFaceVertexIndex(2), 2);
    EXPECT_EQ(face->PolyFaceVertexIndex(3), 3);
    EXPECT_EQ(face->PolyFaceVertexIndex(4), 0);
}

TEST(ProxyGraphics, MeshRecordHoldsItsGrid) {
    ProxyStream s;
    // The record gives rows and columns but no number of points; the parser has to multiply them,
    // 2 * 3 = 6.
    s.Begin(8).Int(2).Int(3);
    for (int i = 0; i < 6; ++i) s.Pt(i, 0);
    s.End();
    Parsed p = Parse(s.Bytes());
    auto* mesh = dynamic_cast<TkwDXFPolyline*>(p.Entities.at(0).get());
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->MeshM(), 2);
    EXPECT_EQ(mesh->MeshN(), 3);
    EXPECT_EQ(mesh->VertexCount(), 6);
}

TEST(ProxyGraphics, TrueColorIsDecodedByItsMethodByte) {
    const struct {
        uint32_t Value;
        int32_t Color;
        bool HasTrue;
        uint32_t TrueColor;
    } cases[] = {
        {0xC3000007u, 7, false, 0},         // an index colour
        {0xC0000000u, 256, false, 0},       // by layer
        {0xC1000000u, 0, false, 0},         // by block
        {0xC2112233u, -1, true, 0x332211},  // red 0x11, green 0x22, blue 0x33
    };
    for (const auto& c : cases) {
        ProxyStream s;
        s.Record(22, int32_t(c.Value));
        Circle(s);
        const TkwProxyProps props = Parse(s.Bytes()).Props.at(0);
        EXPECT_EQ(props.Color, c.Color) << std::hex << c.Value;
        EXPECT_EQ(props.HasTrueColor, c.HasTrue) << std::hex << c.Value;
        // With a true colour, red goes from the high end of the three bytes to the low one,
        // 0x112233 to 0x332211, and Color is -1. The TrueColor of the other rows is not compared.
        if (c.HasTrue) {
            EXPECT_EQ(props.TrueColor, c.TrueColor);
            EXPECT_EQ(props.TrueColor & 0xFF, 0x11u);
        }
    }
}

TEST(ProxyGraphics, UnknownRecordsAreSkippedBySize) {
    ProxyStream s;
    // Size 20: 8 for size and type and 12 of data. Skipping by another amount would put the parser
    // inside a record, and it would miss the polyline.
    s.Begin(51).Int(1).Int(2).Int(3).End();
    s.Begin(1000).Dbl(7).End();
    Polyline(s, 6, 2);
    EXPECT_EQ(Parse(s.Bytes()).Entities.size(), 1u);
}

// Damaged streams raise, without reads outside the data, allocations beyond it or hangs.
TEST(ProxyGraphics, DamagedStreamsRaise) {
    const int32_t huge = 0x7FFFFFFF;
    std::vector<uint8_t> truncated = ProxyStream().Begin(6).Int(2).Pt(1, 2).Pt(3, 4).End().Bytes();
    // Takes 5 of the 8 bytes of the last Z, while the header still gives the full size.
    truncated.resize(truncated.size() - 5);
    // Two grids are chosen for what their product does in 32 bits: 65536 * 65536 wraps to 0 and -1
    // * -1 gives 1, so a check of the product alone would accept both.
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"record count beyond the data", ProxyStream().Record(14, 1).Bytes(huge)},
        {"negative record count", ProxyStream().Bytes(-5)},
        {"point count beyond the data", ProxyStream().Begin(6).Int(huge).End().Bytes()},
        {"negative point count", ProxyStream().Begin(6).Int(-3).End().Bytes()},
        {"mesh grid beyond the data", ProxyStream().Begin(8).Int(65536).Int(65536).End().Bytes()},
        {"mesh grid overflowing", ProxyStream().Begin(8).Int(huge).Int(huge).End().Bytes()},
        {"negative mesh rows", ProxyStream().Begin(8).Int(-1).Int(-1).End().Bytes()},
        {"shell vertices beyond the data", ProxyStream().Begin(9).Int(huge).End().Bytes()},
        {"shell faces beyond the data", ProxyStream().Begin(9).Int(0).Int(huge).End().Bytes()},
        {"truncated point", truncated},
        {"unterminated wide text",
         ProxyStream().Begin(36).Pt(0, 0).Pt(0, 0, 1).Pt(1, 0).Dbl(1).Dbl(1).Dbl(0).End().Bytes()},
    };
    for (const auto& c : cases) {
        Parsed out;
        TCustomAlignedDataReader reader(c.Bytes, acR2010);
        EXPECT_THROW(ParseProxyGraphics(out.Entities, out.Props, nullptr, reader),
                     EAlignedDataError)
            << c.Name;
        // Even when the parser stops halfway, an entity must have its properties, or the two lists
        // would no longer match by index.
        EXPECT_EQ(out.Entities.size(), out.Props.size()) << c.Name;
    }
}

TEST(ProxyGraphics, NegativeRecordSizeOfASkippedRecordRaises) {
    ProxyStream s;
    s.Begin(51).End();
    std::vector<uint8_t> bytes = s.Bytes();
    const int32_t size = 4;  // less than its own size and type
    // Offset 8 is the size of the first record, right behind the header. With 4, the data left to
    // skip would be 4 - 8 = -4 bytes, a step backwards.
    std::memcpy(bytes.data() + 8, &size, 4);
    TCustomAlignedDataReader reader(bytes, acR2010);
    Parsed out;
    EXPECT_THROW(ParseProxyGraphics(out.Entities, out.Props, nullptr, reader), EAlignedDataError);
}

TEST(ProxyGraphics, ShellWalkStopsOnBadFacesAndSkipsFacesOutsideTheVertices) {
    // A bad size ends the walk, since the start of the next face is then unknown. A bad index
    // drops just its face: in {3, 0, 1, 7, 3, 0, 1, 2} the 7 lies beyond the 3 vertices, and the
    // second face is still built. The polyline is made even when no face is left.
    const struct {
        const char* Name;
        std::vector<int32_t> Faces;
        int32_t FaceRecords;
    } cases[] = {
        {"face size 0", {0, 3, 0, 1, 2}, 0},
        {"negative face size", {3, 0, 1, 2, -4, 0, 1, 2, 3}, 1},
        {"face running past the list", {3, 0, 1, 2, 5, 0, 1}, 1},
        {"index beyond the vertices", {3, 0, 1, 7, 3, 0, 1, 2}, 1},
        {"negative index", {3, -1, 1, 2, 3, 2, 1, 0}, 1},
        {"face of five keeps four", {5, 0, 1, 2, 0, 1}, 1},
    };
    for (const auto& c : cases) {
        ProxyStream s;
        Shell(s, 3, c.Faces);
        Parsed p = Parse(s.Bytes());
        auto* poly = dynamic_cast<TkwDXFPolyline*>(p.Entities.at(0).get());
        ASSERT_TRUE(poly) << c.Name;
        EXPECT_EQ(poly->VertexCount() - 3, c.FaceRecords) << c.Name;
    }
}

class MeshFaces : public ::testing::Test {
protected:
    void SetUp() override {
        // Point i is (i, 2i), so a corner shows which index it came from.
        for (int i = 0; i < 4; ++i) points.Add(TFPoint{double(i), double(i * 2), 0});
        mesh->SetColorCAD(TkwColorCAD{acIndexColor, 3, {}});
    }
    // Appends to the list and then builds from the whole of it, so a second call has to clear
    // faces first.
    void Build(std::initializer_list<int32_t> values) {
        for (int32_t v : values) faces.Add(v);
        BuildMeshFaces(mesh.get(), points, faces);
    }
    TkwDXF3dFace* Face(int i) const { return dynamic_cast<TkwDXF3dFace*>(mesh->GetEntity(i)); }

    TkwOwned<TkwDXFProxy> mesh = MakeEntity<TkwDXFProxy>();
    TFPointList points;
    TkwIntegerList faces;
};

TEST_F(MeshFaces, TrianglesRepeatTheirThirdCornerAndTakeTheMeshColour) {
    Build({3, 0, 1, 2, 4, 3, 2, 1, 0});
    ASSERT_EQ(mesh->Count(), 2);
    ASSERT_TRUE(Face(0) && Face(1));
    EXPECT_EQ(Face(0)->Point3(), Face(0)->Point2());
    EXPECT_EQ(Face(0)->Point1(), (TFPoint{1, 2, 0}));
    EXPECT_EQ(Face(0)->Flags(), 16);
    EXPECT_EQ(Face(0)->ColorCAD().Color, 3u);
    EXPECT_EQ(Face(1)->Point(), (TFPoint{3, 6, 0}));
    EXPECT_EQ(Face(1)->Point3(), (TFPoint{0, 0, 0}));
}

TEST_F(MeshFaces, BadFacesAreLeftOutAndBadSizesEndTheWalk) {
    // Index 9 drops the first face, the second is built, and the size 0 ends the walk before the
    // last, which would have been valid.
    Build({3, 0, 1, 9, 3, 0, 1, 2, 0, 3, 0, 1, 2});
    EXPECT_EQ(mesh->Count(), 1);
}

TEST_F(MeshFaces, NegativeSizeAndOverrunEndTheWalk) {
    Build({-2, 3, 0, 1, 2});
    EXPECT_EQ(mesh->Count(), 0);
    // Without this the walk would meet the -2 again and stop at once.
    faces.Clear();
    // The second face announces 4 indexes but 2 are left.
    Build({3, 0, 1, 2, 4, 0, 1});
    EXPECT_EQ(mesh->Count(), 1);
}

TEST(ProxyEntity, WithoutChildrenItHasTheEmptyBox) {
    TkwOwned<TkwDXFProxy> proxy = MakeEntity<TkwDXFProxy>();
    proxy->AfterLoad(nullptr);
    EXPECT_EQ(proxy->Box(), EmptyFRect());
    EXPECT_EQ(proxy->Count(), 0);
    EXPECT_EQ(proxy->EntType(), ceProxy);
}

TEST(ProxyEntity, InvisibleChildrenAreIteratedButNotBoxed) {
    TkwOwned<TkwDXFProxy> proxy = MakeEntity<TkwDXFProxy>();
    TkwOwned<TkwDXFLine> shown = MakeEntity<TkwDXFLine>();
    shown->SetPoint({0, 0, 0});
    shown->SetPoint1({1, 1, 0});
    TkwOwned<TkwDXFLine> hidden = MakeEntity<TkwDXFLine>();
    hidden->SetPoint({50, 50, 0});
    hidden->SetPoint1({60, 60, 0});
    hidden->SetVisibility(false);
    ASSERT_EQ(AddOwnedEntity(proxy.get(), std::move(shown)), 0);
    ASSERT_EQ(AddOwnedEntity(proxy.get(), std::move(hidden)), 1);
    proxy->AfterLoad(nullptr);
    // The hidden line would stretch the box to 60.
    EXPECT_DOUBLE_EQ(proxy->Box().Right, 1);
    EXPECT_DOUBLE_EQ(proxy->Box().Top, 1);

    std::vector<TkwDXFEntity*> seen;
    int finished = 0;
    proxy->IterateFiltered(
        nullptr,
        [&](TkwDXFEntity* e) {
            seen.push_back(e);
            return 0;
        },
        [&](TkwDXFEntity*) { return ++finished; });
    // The proxy itself comes first, then both lines, the hidden one included.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], proxy.get());
    // The finish procedure runs once for the whole walk, not once per entity.
    EXPECT_EQ(finished, 1);
}

TEST(ProxyEntity, FinishProcedureRunsWhenAChildRaises) {
    TkwOwned<TkwDXFProxy> proxy = MakeEntity<TkwDXFProxy>();
    AddOwnedEntity(proxy.get(), MakeEntity<TkwDXFLine>());
    int finished = 0;
    EXPECT_THROW(proxy->IterateFiltered(
                     nullptr,
                     [&](TkwDXFEntity* e) -> int32_t {
                         // The proxy is visited first and let through, so the exception starts
                         // inside the walk of the children.
                         if (e != proxy.get()) throw std::runtime_error("child");
                         return 0;
                     },
                     [&](TkwDXFEntity*) { return ++finished; }),
                 std::runtime_error);
    EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace ravlin
