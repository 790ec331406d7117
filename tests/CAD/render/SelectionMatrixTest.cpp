#include "CAD/render/SelectionMatrix.h"

#include <gtest/gtest.h>

#include <vector>

#include "CAD/model/Lines.h"
#include "platform/graphics/Canvas.h"

namespace ravlin {
namespace {

class SelectionMatrixTest : public ::testing::Test {
protected:
    void SetUp() override {
        m.SetSize(40, 30);
        for (auto& e : entities) e = MakeEntity<TkwDXFLine>();
    }
    // A filled rectangle in the colour of a new element.
    void Fill(TkwDXFEntity* e, const platform::TRect& r) {
        m.AddEntity(e);
        m.Changed();
        m.GetCanvas().FillRect(r);
    }
    // Paints single pixels in the colour of element `index`, which must already exist.
    void Dots(int32_t index, std::initializer_list<platform::TPoint> points) {
        for (const platform::TPoint p : points) m.GetCanvas().SetPixel(p.X, p.Y, uint32_t(index));
    }

    TkwSelectionMatrix m;
    TkwOwned<TkwDXFLine> entities[3];
};

TEST_F(SelectionMatrixTest, ElementsPickAsTheirIndexColours) {
    for (int i = 0; i < 3; ++i) Fill(entities[i].get(), {i * 10, 0, i * 10 + 5, 5});
    EXPECT_EQ(m.CurrColor(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.Bitmap().Pixel(i * 10 + 2, 2), platform::TColor(i));
        m.SetPrecision(0);
        EXPECT_EQ(m.GetElementInMatrix(i * 10 + 2, 2).Entity, entities[i].get());
    }
    EXPECT_EQ(m.Bitmap().Pixel(35, 20), TkwSelectionMatrix::EmptyColor);
    EXPECT_TRUE(m.GetElementInMatrix(35, 20).Empty());
    EXPECT_TRUE(m.GetElementInMatrix(-5, 500).Empty());
    EXPECT_EQ(m.PointByEntity(), (TPoint{0, 0}));
    EXPECT_FALSE(m.IsOverflow());
}

TEST_F(SelectionMatrixTest, VotePicksTheRunnerUpOfTheLargestCount) {
    m.SetPrecision(3);  // a 7 x 7 window
    m.AddEntity(entities[0].get());
    m.AddEntity(entities[1].get());
    m.AddEntity(entities[2].get());
    // Counts 20, 5 and 3 in the order the column-by-column scan meets them.
    for (int i = 0; i < 20; ++i) Dots(0, {{i / 7, i % 7}});
    Dots(1, {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}});
    Dots(2, {{5, 0}, {5, 1}, {5, 2}});
    EXPECT_EQ(m.GetElementInMatrix(3, 3).Entity, entities[1].get());
    EXPECT_EQ(m.PointByEntity(), (TPoint{4, 3}));  // the spiral from (3, 3) meets it first
    // With a precision below 2 the pixel under the point decides alone.
    m.SetPrecision(1);
    EXPECT_TRUE(m.GetElementInMatrix(3, 3).Empty());
    EXPECT_EQ(m.GetElementInMatrix(1, 3).Entity, entities[0].get());
    m.SetPrecision(-4);
    EXPECT_EQ(m.Precision(), TkwSelectionMatrix::DefaultPrecision);
}

TEST_F(SelectionMatrixTest, SnailFindsTheNearestElementAroundThePoint) {
    m.SetSearchMode(smSnail);
    m.SetPrecision(3);
    Fill(entities[0].get(), {22, 20, 23, 21});
    EXPECT_EQ(m.GetElementInMatrix(20, 20).Entity, entities[0].get());
    EXPECT_EQ(m.PointByEntity(), (TPoint{22, 20}));
    // Beyond the precision the search gives up.
    EXPECT_TRUE(m.GetElementInMatrix(10, 10).Empty());
    m.SetSearchMode(smPoint);
    EXPECT_TRUE(m.GetElementInMatrix(20, 20).Empty());
    EXPECT_EQ(m.GetElementInMatrix(22, 20).Entity, entities[0].get());
}

TEST_F(SelectionMatrixTest, MarkersTakeTheirOwnSlots) {
    TkwPickMarker marker;
    Fill(entities[0].get(), {0, 0, 2, 2});
    Fill(entities[1].get(), {5, 0, 7, 2});
    m.AddMarker(&marker);
    m.Changed();
    m.GetCanvas().FillRect({10, 0, 12, 2});
    m.SetPrecision(0);
    EXPECT_EQ(m.GetElementInMatrix(11, 1), (TkwPickedElement{nullptr, &marker}));
    EXPECT_EQ(m.GetElementInMatrix(6, 1).Entity, entities[1].get());
    // A null element keeps drawing in the colour of the last one.
    m.AddEntity(nullptr);
    EXPECT_EQ(m.CurrColor(), 3);
}

TEST_F(SelectionMatrixTest, GetElementsListsTheWindowOnceEachWhenAsked) {
    m.SetPrecision(2);
    Fill(entities[0].get(), {0, 0, 3, 5});
    Fill(entities[1].get(), {3, 0, 5, 5});
    std::vector<TkwPickedElement> all, uniq;
    m.GetElements(2, 2, all, false);
    m.GetElements(2, 2, uniq, true);
    EXPECT_EQ(all.size(), 25u);
    ASSERT_EQ(uniq.size(), 2u);
    EXPECT_EQ(uniq[0].Entity, entities[0].get());
    EXPECT_EQ(uniq[1].Entity, entities[1].get());
}

TEST_F(SelectionMatrixTest, AssignCopiesAndClearEmpties) {
    Fill(entities[0].get(), {0, 0, 40, 30});
    m.SetSearchMode(smSnail);
    TkwSelectionMatrix copy;
    copy.Assign(m);
    EXPECT_EQ(copy.Bitmap().Width(), 40);
    EXPECT_EQ(copy.CurrColor(), 1);
    EXPECT_EQ(copy.SearchMode(), smSnail);
    EXPECT_EQ(copy.GetElementInMatrix(5, 5).Entity, entities[0].get());
    m.ClearFull();
    EXPECT_EQ(m.CurrColor(), 0);
    EXPECT_EQ(m.Bitmap().Pixel(5, 5), TkwSelectionMatrix::EmptyColor);
    EXPECT_EQ(copy.GetElementInMatrix(5, 5).Entity, entities[0].get());  // a copy, not shared
    // A size of 0 or less leaves that side alone.
    m.SetSize(0, 12);
    EXPECT_EQ(m.Bitmap().Width(), 40);
    EXPECT_EQ(m.Bitmap().Height(), 12);
}

}  // namespace
}  // namespace ravlin
