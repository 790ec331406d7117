/*
 * Tests rays and xlines, which have a start and a direction but no end of their own. Until
 * ClipToView runs, both end points are the start; it then sets them to the part inside a device
 * rectangle, taken back into drawing units.
 */
#include "CAD/model/Rays.h"

#include <gtest/gtest.h>

#include "ModelFakes.h"

namespace ravlin {
namespace {

void ExpectRayNear(const TFPoint& a, const TFPoint& b, const char* what = "") {
    EXPECT_NEAR(a.X, b.X, 1e-9) << what;
    EXPECT_NEAR(a.Y, b.Y, 1e-9) << what;
}

TEST(Ray, StartPointAndBox) {
    auto ray = MakeEntity<TkwDXFRay>();
    ray->SetStartPoint({1, 2, 3});
    ray->SetDirection({1, 0, 0});
    EXPECT_EQ(ray->Point(), (TFPoint{1, 2, 3}));
    EXPECT_EQ(ray->Point1(), (TFPoint{1, 2, 3}));
    const TFRect box = ray->Box();
    EXPECT_EQ(box.Left, 1);
    EXPECT_EQ(box.Right, 1);
    EXPECT_EQ(box.Top, 2);
    // Assigning a ray to an xline carries over start and direction, but the copy keeps its own
    // entity type.
    auto copy = MakeEntity<TkwDXFXline>();
    copy->AssignEntity(ray.get());
    EXPECT_EQ(copy->StartPoint(), (TFPoint{1, 2, 3}));
    EXPECT_EQ(copy->Direction(), (TFPoint{1, 0, 0}));
    EXPECT_EQ(copy->EntType(), ceXline);
}

TEST(Ray, ClippedToTheView) {
    const TRect view{0, 0, 100, 50};  // device units, Y down
    const TFMatrix identity{};
    struct Case {
        const char* what;
        TFPoint start, direction;
        // On the diagonal from (10, 10), Y reaches 50 after 40 steps and X reaches 100 only after
        // 90, so the ray ends at (50, 50). A ray that starts outside and leads away shrinks to its
        // start.
        TFPoint end;
    } cases[] = {
        {"along X", {10, 10, 0}, {1, 0, 0}, {100, 10, 0}},
        {"backwards along X", {10, 10, 0}, {-1, 0, 0}, {0, 10, 0}},
        {"along Y", {10, 10, 0}, {0, 1, 0}, {10, 50, 0}},
        {"diagonal leaves through the bottom", {10, 10, 0}, {1, 1, 0}, {50, 50, 0}},
        {"from outside the view", {200, 10, 0}, {1, 0, 0}, {200, 10, 0}},
    };
    for (const Case& c : cases) {
        auto ray = MakeEntity<TkwDXFRay>();
        ray->SetStartPoint(c.start);
        ray->ClipToView(c.direction, view, identity);
        ExpectRayNear(ray->Point(), c.start, c.what);
        ExpectRayNear(ray->Point1(), c.end, c.what);
    }
}

TEST(Ray, XlineRunsBothWays) {
    auto xline = MakeEntity<TkwDXFXline>();
    xline->SetStartPoint({30, 20, 0});
    // The scale puts the start (30, 20) at device (60, 40). The view's X limits 0 and 100 go back
    // to 0 / 2 = 0 and 100 / 2 = 50 in drawing units.
    TFMatrix scale{};
    scale.EX = {2, 0, 0};
    scale.EY = {0, 2, 0};
    xline->ClipToView({1, 0, 0}, {0, 0, 100, 100}, scale);
    ExpectRayNear(xline->Point(), {0, 20, 0});
    ExpectRayNear(xline->Point1(), {50, 20, 0});
}

}  // namespace
}  // namespace ravlin
