/*
 * Checks four-cornered solids, traces and 3D faces: how stored corners turn into drawn points,
 * boxes, matrices and orientation flags. MakeSolid fills the four corners in order, and most tests
 * then read them back through GetPoints, whose two switches add the thickness and the extrusion.
 * Corners are stored in object coordinates, so the tests compare the stored form with the extruded
 * form, first directly and then through the matrix that an iteration sets up. The remaining tests
 * cover the flags worked out after loading, the entity kinds, copying and XML output.
 */
#include "CAD/model/Solids.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "CAD/base/Matrices.h"
#include "CAD/model/CADIterate.h"
#include "ModelFakes.h"

namespace ravlin {
namespace {

// Corners go in as stored, in object coordinates, and in the order given; no merging or
// orientation happens here. An empty list leaves all four at the origin, which is enough for tests
// that look at the extrusion alone.
TkwOwned<TkwDXFSolid> MakeSolid(const TkwPoints4& c) {
    auto s = MakeEntity<TkwDXFSolid>();
    s->SetPoint(c[0]);
    s->SetPoint1(c[1]);
    s->SetPoint2(c[2]);
    s->SetPoint3(c[3]);
    return s;
}

// GetPoints returns the number of corners to use, while the array still has four entries. With
// corners 2 and 3 equal, the input A, B, B, C gives count 3 and A, B, C, B: the distinct corners
// close up and the repeated one ends in the spare slot. Equal corners 3 and 4 are the usual way to
// store a triangle and still count as 4, so a caller must not take a count of 4 to mean four
// distinct points.
TEST(Solid, CornersMerged) {
    struct Case {
        const char* what;
        TkwPoints4 corners;
        int32_t count;
        TkwPoints4 result;
    } cases[] = {
        {"four distinct",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
         4,
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}}},
        {"corners 3 and 4 equal stay",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}}},
         4,
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}}}},
        {"corners 2 and 3 equal",
         {{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
         3,
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}}}},
        {"corners 1 and 4 equal",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}},
         3,
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}}},
        {"all equal",
         {{{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}}},
         1,
         {{{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}}}},
    };
    for (const Case& c : cases) {
        TkwPoints4 points;
        EXPECT_EQ(MakeSolid(c.corners)->GetPoints(points, false, false), c.count) << c.what;
        EXPECT_EQ(points, c.result) << c.what;
    }
}

// Thickness is applied along the object's own Z before the extrusion turns the result. Corner 2 at
// (1, 0, 0) with thickness 2 becomes (1, 0, 2); the extrusion (0, 0, -1) has X axis (-1, 0, 0), so
// the same corner ends at (-1, 0, -2).
TEST(Solid, ThicknessAndExtrusionOfCorners) {
    auto s = MakeSolid({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}});
    s->SetZThick(2);
    s->SetExtrusion({0, 0, -1});
    TkwPoints4 p;
    s->GetPoints(p, true, false);
    EXPECT_EQ(p[1], (TFPoint{1, 0, 2}));
    s->GetPoints(p, true, true);
    EXPECT_EQ(p[1], (TFPoint{-1, 0, -2}));
    // The box is in world coordinates and spans both the base and the raised corners, hence Z from
    // -2 to 0 although the thickness is positive.
    const TFRect box = s->Box();
    EXPECT_EQ(box.Left, -1);
    EXPECT_EQ(box.Right, 0);
    EXPECT_EQ(box.Z1, -2);
    EXPECT_EQ(box.Z2, 0);
    // The box points stay in object coordinates.
    std::vector<TFPoint> corners;
    EXPECT_TRUE(s->GetBoxPoints([&](const TFPoint& q) { corners.push_back(q); }, false));
    // Two opposite corners describe the box: left, top and low Z first, then right, bottom and
    // high Z. With the extrusion applied, X would run from -1 to 0 instead of 0 to 1.
    EXPECT_EQ(corners, (std::vector<TFPoint>{{0, 1, 0}, {1, 0, 2}}));
}

// The matrix has to follow each change of the extrusion, even when it was already read for an
// earlier value. An implementation that caches it must drop the cached matrix both in the setter
// and in AssignEntity.
TEST(Solid, ExtrusionMatrixFollowsTheExtrusion) {
    auto s = MakeSolid({});
    EXPECT_EQ(s->GetExtrusionMatrix().EX, (TFPoint{1, 0, 0}));
    s->SetExtrusion({0, 0, -1});
    EXPECT_EQ(s->GetExtrusionMatrix().EX, (TFPoint{-1, 0, 0}));
    s->SetExtrusion({1, 0, 0});
    EXPECT_EQ(s->GetExtrusionMatrix().EZ, (TFPoint{1, 0, 0}));
    auto copy = MakeEntity<TkwDXFSolid>();
    copy->SetExtrusion({0, 1, 0});
    // Reading the matrix before the assignment matters: a matrix kept from (0, 1, 0) would show up
    // in the check after AssignEntity.
    EXPECT_EQ(copy->GetExtrusionMatrix().EZ, (TFPoint{0, 1, 0}));
    copy->AssignEntity(s.get());
    EXPECT_EQ(copy->GetExtrusionMatrix().EZ, (TFPoint{1, 0, 0}));
}

// While the callback runs, the iteration's matrix maps the stored corners to where the extruded
// corners lie under the matrix outside; afterwards it is the outer matrix again.
TEST(Solid, IterationTakesTheExtrusionIntoTheMatrix) {
    const TFMatrix outer = TranslateMatrix(UniformScaleMatrix(2), {10, 20, 0});
    const struct Case {
        const char* what;
        TFPoint extrusion;
        bool stored;
    } cases[] = {{"none", {0, 0, 1}, false},
                 {"upside down", {0, 0, -1}, true},
                 {"along X", {1, 0, 0}, true},
                 {"slanted", {0.3, -0.4, 0.8}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::FakeConverter conv;
        TkwCADIterate params{};
        params.Matrix = outer;
        conv.SetParams(&params);
        auto s = MakeSolid({{{1, 2, 3}, {4, 0, 0}, {0, 5, 0}, {2, 2, 2}}});
        if (c.stored) s->SetExtrusion(c.extrusion);
        // Counted because the checks inside the callback would pass unnoticed if it did not run at
        // all.
        int32_t calls = 0;
        s->IterateFiltered(&conv,
                           [&](TkwDXFEntity* e) {
                               ++calls;
                               // For the upside-down case, stored corner (1, 2, 3) is extruded to
                               // (-1, 2, -3). Sending the stored corner through the iteration's
                               // matrix must land where the outer matrix sends the extruded one,
                               // so the extrusion is applied first and the outer matrix after it.
                               TkwPoints4 stored, extruded;
                               s->GetPoints(stored, false, false);
                               s->GetPoints(extruded, false, true);
                               for (size_t i = 0; i < 4; ++i) {
                                   const TFPoint a =
                                       TransformFPoint(stored[i], conv.Params()->Matrix);
                                   const TFPoint b = TransformFPoint(extruded[i], outer);
                                   EXPECT_NEAR(a.X, b.X, 1e-9) << i;
                                   EXPECT_NEAR(a.Y, b.Y, 1e-9) << i;
                                   EXPECT_NEAR(a.Z, b.Z, 1e-9) << i;
                               }
                               EXPECT_EQ(e, s.get());
                               return 1;
                           },
                           {});
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(params.Matrix, outer);
        if (c.stored) {
            EXPECT_THROW(
                s->IterateFiltered(
                    &conv, [](TkwDXFEntity*) -> int32_t { throw std::runtime_error("x"); }, {}),
                std::runtime_error);
            EXPECT_EQ(params.Matrix, outer) << "restored when the callback raises";
        }
        // The parameters are declared after the converter and are destroyed before it, so the
        // pointer is taken back while both still exist.
        conv.SetParams(nullptr);
    }
}

// AfterLoad judges the two triangles of the face separately. Corners here run round the outline,
// unlike the crosswise order used in the tests above. A triangle stored with corners 3 and 4 equal
// has a second half without area, and four points on one line leave both halves without area.
TEST(Solid, FaceOrientation) {
    constexpr uint8_t kDown = TkwDXFSolid::FlagFirstDown | TkwDXFSolid::FlagSecondDown;
    struct Case {
        const char* what;
        TkwPoints4 corners;
        uint8_t flags;
    } cases[] = {
        {"counter-clockwise", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, 0},
        {"clockwise", {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}}, kDown},
        {"triangle",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}}},
         TkwDXFSolid::FlagSecondDegenerate},
        {"a line",
         {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
         TkwDXFSolid::FlagFirstDegenerate | TkwDXFSolid::FlagSecondDegenerate},
    };
    for (const Case& c : cases) {
        auto s = MakeSolid(c.corners);
        // Starting with both down flags set shows that AfterLoad replaces the orientation instead
        // of adding to it: the counter-clockwise case must end with just 2.
        s->SetInternalFlags(2 | kDown);  // bit 2 is not ours; stale orientation goes
        s->AfterLoad(nullptr);
        EXPECT_EQ(s->GetInternalFlags(), 2 | c.flags) << c.what;
        EXPECT_EQ(s->Layer(), nullptr) << c.what;
    }
}

TEST(Solid, KindsAndCopies) {
    EXPECT_EQ(MakeEntity<TkwDXFSolid>()->EntType(), ceSolid);
    EXPECT_EQ(MakeEntity<TkwDXFTrace>()->EntType(), ceTrace);
    auto face = MakeEntity<TkwDXF3dFace>();
    EXPECT_EQ(face->EntType(), ce3dFace);
    face->SetFlags(0x0F);
    face->SetPoint3({1, 2, 3});
    auto copy = MakeEntity<TkwDXF3dFace>();
    copy->AssignEntity(face.get());
    EXPECT_EQ(copy->Flags(), 0x0F);
    EXPECT_EQ(copy->Point3(), (TFPoint{1, 2, 3}));
    TkwNode parent;
    TkwNode* n = face->ToXML(&parent, {});
    EXPECT_NE(n->GetAttributeByName("Point3"), nullptr);
    // Point1 was not set on this face, yet its attribute is expected, so corners at their default
    // value are written too.
    EXPECT_NE(n->GetAttributeByName("Point1"), nullptr);
}

}  // namespace
}  // namespace ravlin
