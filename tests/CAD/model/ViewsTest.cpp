/*
 * Checks that a view's rectangles behave as a bounded stack whose first entry, the base, popping
 * cannot remove. Rectangles go in by push, the top can be overwritten in place, and a pop hands
 * the current top back, so the tests push known values and read them back. The last two tests also
 * cover the draw matrix, which is cleared and copied together with the stack.
 */
#include "CAD/model/Views.h"

#include <gtest/gtest.h>

namespace ravlin {
namespace {

// Four consecutive numbers from i, so R(10) is {10, 11, 12, 13} and different seeds never compare
// equal.
TRect R(int32_t i) {
    return {i, i + 1, i + 2, i + 3};
}

TEST(View, StartsWithoutStackOrMatrix) {
    auto v = MakeEntity<TkwView>();
    EXPECT_FALSE(v->HasBaseView());
    EXPECT_FALSE(v->HasView());
    EXPECT_FALSE(v->HasDrawMatrix());
    EXPECT_EQ(v->PopView(), TRect{});
    EXPECT_EQ(v->ActiveView(), TRect{});
    v->SetActiveView(R(5));  // nothing to write into
    EXPECT_FALSE(v->HasBaseView());
}

TEST(View, PushAndPopKeepTheBaseView) {
    auto v = MakeEntity<TkwView>();
    v->PushView(R(0));
    EXPECT_TRUE(v->HasBaseView());
    // HasView asks for a view above the base, so one push is not enough.
    EXPECT_FALSE(v->HasView());
    v->PushView(R(10));
    EXPECT_TRUE(v->HasView());
    EXPECT_EQ(v->ActiveView(), R(10));
    v->SetActiveView(R(20));
    EXPECT_EQ(v->PopView(), R(20));
    // Only the base is left: it is returned and stays.
    EXPECT_EQ(v->PopView(), R(0));
    EXPECT_EQ(v->PopView(), R(0));
    EXPECT_TRUE(v->HasBaseView());
    EXPECT_EQ(v->ViewCount(), 1u);
}

TEST(View, FullStackKeepsTheBaseAndTheNewest256Views) {
    auto v = MakeEntity<TkwView>();
    for (int32_t i = 0; i < 257; ++i) v->PushView(R(i * 10));
    EXPECT_EQ(v->ViewCount(), 257u);
    // At four integers a view, 257 views make 1028. R(10) is dropped here, so the pops give
    // R(2570) down to R(20).
    v->PushView(R(2570));  // onto more than 1024 integers: the oldest above the base goes
    EXPECT_EQ(v->ViewCount(), 257u);
    EXPECT_EQ(v->ActiveView(), R(2570));
    std::vector<TRect> popped;
    while (v->HasView()) popped.push_back(v->PopView());
    EXPECT_EQ(v->ActiveView(), R(0));  // the base survives
    ASSERT_EQ(popped.size(), 256u);
    EXPECT_EQ(popped.back(), R(20));  // the view pushed second is gone
}

TEST(View, DrawMatrixAndClear) {
    auto v = MakeEntity<TkwView>();
    TFMatrix m;
    m.E0 = {1, 2, 3};
    v->SetDrawMatrix(m);
    v->PushView(R(1));
    EXPECT_TRUE(v->HasDrawMatrix());
    EXPECT_EQ(v->DrawMatrix().E0.Y, 2);
    v->Clear(false);
    EXPECT_FALSE(v->HasDrawMatrix());
    EXPECT_FALSE(v->HasBaseView());
    EXPECT_EQ(v->DrawMatrix().E0.Y, 0);
}

TEST(View, AssignCopiesTheStack) {
    auto a = MakeEntity<TkwView>();
    a->PushView(R(1));
    a->PushView(R(2));
    TFMatrix m;
    m.E0 = {4, 0, 0};
    a->SetDrawMatrix(m);
    auto b = MakeEntity<TkwView>();
    b->AssignEntity(a.get());
    EXPECT_TRUE(b->HasDrawMatrix());
    EXPECT_EQ(b->ViewCount(), 2u);
    a->PopView();
    EXPECT_EQ(b->ActiveView(), R(2));  // a copy, not shared
}

}  // namespace
}  // namespace ravlin
