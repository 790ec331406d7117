// Picking with the selection manager: clicks, Shift, the rectangle, the handlers it hooks and
// the marks it draws.
#include "engine/SelectionManager.h"

#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTest>
#include <vector>

#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Text.h"
#include "CAD/model/Viewport.h"
#include "CAD/render/SelectionMatrix.h"
#include "NavigatorFixtures.h"
#include "engine/TextDialogs.h"

using namespace navtest;

namespace {

// Shows a 100 x 50 box with two diagonals in a navigator, binds the selection manager to it and
// notes the selection at each OnSelect. Tests give drawing points, PixelOf turns them into pixels
// of the current view, and QTest sends real mouse events there. The events are handled before the
// QTest call returns, so the results can be read on the next line. The drawing is moved into the
// navigator's picture, while image and the two line pointers go on pointing into it. Plain tests
// of SelectionMarks need none of this and build their entities alone.
class SelectionManagerTest : public NavigatorTest {
protected:
    void SetUp() override {
        NavigatorTest::SetUp();
        auto drawing = BoxDrawing(100, 50);
        image = drawing.get();
        TkwDXFLayout* model = dynamic_cast<TkwDXFLayout*>(image->GetLayout(0));
        // Inside the box: a short diagonal and a long one that reaches the box's corner.
        shortLine = AddLine(model, {20, 10, 0}, {40, 30, 0});
        longLine = AddLine(model, {60, 10, 0}, {100, 50, 0});
        // Measured after both lines are in the layout and before the drawing is shown.
        image->GetExtents();
        image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
        image->SetMatrixMode(1);
        image->SelectionMatrix()->SetPrecision(2);
        nav->SetDoubleBuffered(true);
        nav->Picture().SetGraphic(std::move(drawing));
        nav->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));
        // Comes after SetGraphic, because binding is when the manager takes the navigator's image.
        manager.SetDNavigator(nav.get());
        manager.OnSelect = [this](TkwSelectionManager* sender) {
            // The manager passes null as the sender, so a handler has to reach the manager by its
            // own capture, as the ones here do.
            EXPECT_EQ(sender, nullptr);
            selections.push_back(manager.Entities());
        };
        nav->repaint();
    }
    TkwDXFLine* AddLine(TkwDXFLayout* layout, TFPoint a, TFPoint b) {
        auto line = MakeEntity<TkwDXFLine>();
        line->SetLine({a, b});
        line->SetLayer(image->Converter()->LayerByName("0"));
        // Taken before the move, which leaves line empty; from then on the layout keeps the
        // entity.
        TkwDXFLine* raw = line.get();
        AddOwnedEntity(layout, std::move(line));
        image->Converter()->Loads(raw);
        return raw;
    }
    // Holds only for the view at the time of the call; after a zoom or new extents the pixel has
    // to be asked for again.
    QPoint PixelOf(TFPoint p) const {
        const TPoint d = image->GetPoint(p);
        return {d.X, d.Y};
    }
    void Click(TFPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(nav.get(), Qt::LeftButton, modifiers, PixelOf(p));
    }

    TkwCADImage* image = nullptr;
    TkwDXFLine *shortLine = nullptr, *longLine = nullptr;
    TkwSelectionManager manager;
    // One entry for each OnSelect call, copied at that moment, so its size also counts the calls.
    std::vector<std::vector<TkwDXFEntity*>> selections;
};

using Selection = std::vector<TkwDXFEntity*>;

// A text and an insert with a box of their own, as laid-out ones have.
constexpr TFRect kBox{0, 10, 0, 20, 0, 0};
class BoxedText : public TkwDXFText {
public:
    // Takes the place of a box worked out from a font. The fields of kBox run left 0, top 10, near
    // 0, right 20, bottom 0, far 0, so the box is 20 wide and 10 high.
    TFRect Box() const override { return kBox; }
};
class BoxedInsert : public TkwDXFInsert {
public:
    TFRect Box() const override { return kBox; }
};
class BoxedViewport : public TkwDXFViewport {
public:
    TFRect Box() const override { return kBox; }
};

TEST_F(SelectionManagerTest, ClickTakesTheEntityAndShiftToggles) {
    EXPECT_FALSE(nav->RectZooming());
    Click({30, 20, 0});
    EXPECT_EQ(manager.Entities(), Selection{shortLine});
    // Shift on an entity that is not selected puts it at the end, so the list keeps the order of
    // the clicks.
    Click({80, 30, 0}, Qt::ShiftModifier);
    EXPECT_EQ(manager.Entities(), (Selection{shortLine, longLine}));
    // Shift on an entity already selected takes it out and leaves the others.
    Click({30, 20, 0}, Qt::ShiftModifier);
    EXPECT_EQ(manager.Entities(), Selection{longLine});
    // A click without Shift starts again.
    Click({30, 20, 0});
    EXPECT_EQ(manager.Entities(), Selection{shortLine});
    KeepGrab(*nav, "navigator-selection");
    // On empty space the selection empties, and the owner hears of it.
    Click({50, 40, 0});
    EXPECT_TRUE(manager.Entities().empty());
    // Five clicks, five calls: two toggles with Shift, two plain clicks on the short line and the
    // one on empty space all count.
    ASSERT_EQ(selections.size(), 5u);
    EXPECT_TRUE(selections.back().empty());
}

TEST_F(SelectionManagerTest, MarksShowAfterEveryPaint) {
    Click({80, 30, 0});
    ASSERT_EQ(manager.Entities(), Selection{longLine});
    const QImage shown = nav->grab().toImage();
    // A square of 8 pixels around the line's start.
    const QPoint start = PixelOf({60, 10, 0});
    int dark = 0;
    // The row four pixels above the start is the top edge of the mark, nine pixels from x - 4 to x
    // + 4, and eight must be dark. The line itself runs up to the right at 45 degrees and crosses
    // this row only near its right end, so it cannot pass the check alone.
    for (int x = start.x() - 4; x <= start.x() + 4; ++x)
        dark += qGray(shown.pixel(x, start.y() - 4)) < 64;
    EXPECT_GE(dark, 8);
    manager.Cancel();
    EXPECT_TRUE(manager.Entities().empty());
    const QImage after = nav->grab().toImage();
    // A pixel of the former top edge, left of the start, where the line does not run; only a mark
    // left behind could darken it.
    EXPECT_GT(qGray(after.pixel(start.x() - 2, start.y() - 4)), 200);
}

TEST_F(SelectionManagerTest, RightClickDoesNotReachTheEarlierHandlers) {
    // The handlers have to be set while nothing is bound: binding puts the manager's own handlers
    // in and keeps the ones it finds, so handlers assigned later would replace the manager's.
    manager.SetDNavigator(nullptr);
    int downs = 0, ups = 0;
    nav->OnMouseDown = [&](TkwDrawingNavigator*, TMouseButton, TShiftState, int32_t, int32_t) {
        ++downs;
    };
    nav->OnMouseUp = [&](TkwDrawingNavigator*, TMouseButton, TShiftState, int32_t, int32_t) {
        ++ups;
    };
    manager.SetDNavigator(nav.get());
    // Were the handlers hooked again here, the manager would take its own for the earlier ones.
    // The single count after the left click below shows that it does not.
    manager.SetDNavigator(nav.get());  // a second bind takes the image again, nothing more
    EXPECT_EQ(manager.Img(), image);
    QTest::mouseClick(nav.get(), Qt::RightButton, Qt::NoModifier, {100, 100});
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(ups, 0);
    Click({30, 20, 0});
    // A left click selects and is passed on as well, once for the press and once for the release.
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    // Unbinding gives the navigator its handlers back.
    manager.SetDNavigator(nullptr);
    QTest::mouseClick(nav.get(), Qt::RightButton, Qt::NoModifier, {100, 100});
    // One from the left click while bound and one from this right click, which now arrives because
    // the manager no longer stands between.
    EXPECT_EQ(downs, 2);
}

TEST_F(SelectionManagerTest, RectangleTakesOnlyWhatLiesInside) {
    manager.SetMode(mmMultiSelect);
    // Around the short line and part of the long one.
    const QPoint a = PixelOf({15, 35, 0}), b = PixelOf({90, 5, 0});
    // The rectangle spans 15 to 90 across and 5 to 35 up. The short line, 20,10 to 40,30, lies
    // inside; the long one starts inside but ends at 100,50, so it is left out.
    QTest::mousePress(nav.get(), Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(nav.get(), b);
    QTest::mouseRelease(nav.get(), Qt::LeftButton, Qt::NoModifier, b);
    EXPECT_EQ(manager.Entities(), Selection{shortLine});
    // With Shift a second rectangle adds.
    const QPoint c = PixelOf({55, 55, 0}), d = PixelOf({105, 5, 0});
    // This one spans 55 to 105 and 5 to 55 and holds all of the long line. The right side of the
    // box starts at y 0 and its top at x 0, both outside, so neither is taken. The short line ends
    // at x 40 and stays selected only through Shift.
    QTest::mousePress(nav.get(), Qt::LeftButton, Qt::ShiftModifier, c);
    QTest::mouseMove(nav.get(), d);
    QTest::mouseRelease(nav.get(), Qt::LeftButton, Qt::ShiftModifier, d);
    EXPECT_EQ(manager.Entities(), (Selection{shortLine, longLine}));
    // The selected entities belong to the layout being left, so the selection is emptied as the
    // image changes its current layout.
    manager.SetLayouts(1);
    EXPECT_TRUE(manager.Entities().empty());
    EXPECT_EQ(image->CurrentLayout(), image->GetLayout(1));
}

TEST(SelectionMarks, EachKindIsMarkedByItsPoints) {
    App();
    auto point = MakeEntity<TkwDXFPoint>();
    point->SetPoint({1, 2, 0});
    EXPECT_EQ(SelectionMarks(*point).Points, (std::vector<TFPoint>{{1, 2, 0}}));

    auto line = MakeEntity<TkwDXFLine>();
    line->SetLine({{0, 0, 0}, {3, 4, 0}});
    EXPECT_EQ(SelectionMarks(*line).Points, (std::vector<TFPoint>{{0, 0, 0}, {3, 4, 0}}));

    auto solid = MakeEntity<TkwDXFSolid>();
    solid->SetLine({{0, 0, 0}, {1, 0, 0}});
    solid->SetPoint2({0, 1, 0});
    solid->SetPoint3({1, 1, 0});
    EXPECT_EQ(SelectionMarks(*solid).Points.size(), 4u);
    // The marks follow the stored order of the points: the two of the line, then Point2, then
    // Point3.
    EXPECT_EQ(SelectionMarks(*solid).Points[3], (TFPoint{1, 1, 0}));

    auto circle = MakeEntity<TkwDXFCircle>();
    circle->SetPoint({0, 0, 0});
    circle->SetRadius(5);
    // Needed before the marks are asked for, since they are compared with the circle's built
    // points.
    circle->BuildPoints();
    const TkwSelectionMarks c = SelectionMarks(*circle);
    EXPECT_EQ(int32_t(c.Points.size()), circle->PointCount());
    EXPECT_FALSE(c.Outline);

    // A text: the corners and the middles of the edges of its box, around it.
    auto text = MakeEntity<BoxedText>();
    // Starts at the upper left and goes round clockwise, a corner and a middle in turn: the top
    // edge from 0 to 20 has its middle at 10, the right edge from 10 down to 0 has it at 5.
    EXPECT_EQ(SelectionMarks(*text).Points, (std::vector<TFPoint>{{0, 10, 0},
                                                                  {10, 10, 0},
                                                                  {20, 10, 0},
                                                                  {20, 5, 0},
                                                                  {20, 0, 0},
                                                                  {10, 0, 0},
                                                                  {0, 0, 0},
                                                                  {0, 5, 0}}));

    // An insert: the outline of its box.
    auto insert = MakeEntity<BoxedInsert>();
    const TkwSelectionMarks i = SelectionMarks(*insert);
    // An insert is marked by Box and Outline alone, so code that draws marks cannot rely on Points
    // having entries.
    EXPECT_TRUE(i.Points.empty());
    EXPECT_TRUE(i.Outline);
    EXPECT_EQ(i.Box, kBox);

    // A viewport: the four corners of its box.
    auto viewport = MakeEntity<BoxedViewport>();
    // The same corners in the same order as for the text, but without the middles.
    EXPECT_EQ(SelectionMarks(*viewport).Points,
              (std::vector<TFPoint>{{0, 10, 0}, {20, 10, 0}, {20, 0, 0}, {0, 0, 0}}));
}

}  // namespace

namespace {

TEST_F(SelectionManagerTest, ClickOnABlocksLinePicksItsReferenceAndItsAttributesShow) {
    TkwDXFConverter* conv = image->Converter();
    auto* block = dynamic_cast<TkwDXFBlock*>(
        conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", "DOOR"));
    ASSERT_NE(block, nullptr);
    auto stroke = MakeEntity<TkwDXFLine>();
    // In the block's own coordinates. With the insert at 50,15 the stroke shows from 50,15 to
    // 50,35, between the short line, which ends at x 40, and the long one, which starts at x 60.
    stroke->SetLine({{0, 0, 0}, {0, 20, 0}});
    stroke->SetLayer(conv->LayerByName("0"));
    TkwDXFLine* raw = stroke.get();
    AddOwnedEntity(block, std::move(stroke));
    // The block's content is loaded before the insert that refers to it is loaded further down.
    conv->Loads(raw);
    auto insert = MakeEntity<TkwDXFInsert>();
    // The insert is in no layout yet, so it is given the converter by hand.
    insert->AttachConverter(conv);
    insert->SetBlock(block);
    insert->SetPoint({50, 15, 0});
    insert->SetLayer(conv->LayerByName("0"));
    for (const char* tag : {"WIDTH", "MAKER"}) {
        auto a = MakeEntity<TkwDXFAttrib>();
        a->SetTag(tag);
        a->SetText("x");
        ASSERT_GE(AddOwnedEntity(insert.get(), std::move(a)), 0);
    }
    // The attributes are added before this, while the smart pointer still holds the insert;
    // afterwards only the raw pointer is used and the layout has the entity.
    TkwDXFInsert* door = insert.release();
    dynamic_cast<TkwDXFLayout*>(image->GetLayout(0))->AddEntity(door);
    conv->Loads(door);
    // Extents and repaint come before the click, because its pixel is worked out from the view as
    // it then is, and the new stroke has to be drawn to be picked.
    image->GetExtents();
    nav->Repaint();
    std::vector<QString> tags;
    // Replaces the fixture's handler, so selections gets no entry in this test. If SetBlock
    // refuses the entity, tags stays empty and the last check fails.
    manager.OnSelect = [&](TkwSelectionManager*) {
        TfrmGrid grid;
        if (!grid.SetBlock(manager.Entities().at(0))) return;
        EXPECT_EQ(grid.windowTitle(), " Block:   DOOR");
        for (int r = 0; r < grid.Grid()->rowCount(); ++r)
            tags.push_back(grid.Grid()->item(r, 0)->text());
    };
    Click({50, 25, 0});
    // The stroke in the block is what lies under the mouse, yet the reference is what gets
    // selected.
    ASSERT_EQ(manager.Entities(), Selection{door});
    EXPECT_EQ(tags, (std::vector<QString>{"WIDTH", "MAKER"}));
}

}  // namespace
