// The pick bitmap of a navigator's drawing: a frame into the back buffer draws the picture only
// and leaves the bitmap out of date; whatever reads it first has it drawn for the view as it then
// stands, exactly as drawing it with the frame would have.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CAD/render/SelectionMatrix.h"
#include "NavigatorFixtures.h"
#include "engine/SelectionManager.h"
#include "engine/SnapControl.h"
#include "engine/Tracers.h"

using namespace navtest;

namespace {

// Nine upright lines 10 units apart, 50 high, and a crossing one, in a 300 x 200 back-buffered
// navigator that picks.
class PickBitmapTest : public NavigatorTest {
protected:
    void SetUp() override {
        NavigatorTest::SetUp();
        std::vector<std::pair<TFPoint, TFPoint>> lines;
        for (int i = 1; i <= 9; ++i) lines.push_back({{10.0 * i, 0, 0}, {10.0 * i, 50, 0}});
        lines.push_back({{0, 5, 0}, {100, 45, 0}});
        auto drawing = LinesDrawing(lines);
        image = drawing.get();
        image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
        image->SetMatrixMode(1);
        nav->SetDoubleBuffered(true);
        nav->Picture().SetGraphic(std::move(drawing));
        nav->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));
        nav->FitToSize();
        nav->Repaint();
    }
    TkwDXFEntity* Upright(int i) const { return image->GetLayout(0)->GetEntity(i); }
    // The pixel of the middle of an upright line.
    QPoint Middle(int i) const {
        const TPoint p = image->GetPoint({10.0 * (i + 1), 25, 0});
        return {p.X, p.Y};
    }

    TkwCADImage* image = nullptr;
};

// What the pick bitmap holds: its pixels, the element each pixel gives and the length of its
// list.
struct PickContents {
    int32_t Width = 0, Height = 0, Colors = 0;
    std::vector<uint32_t> Pixels;
    std::vector<TkwDXFEntity*> Elements;
    bool operator==(const PickContents&) const = default;
};

PickContents ContentsOf(TkwSelectionMatrix& APick) {
    PickContents c;
    const platform::Bitmap& b = APick.Bitmap();
    c.Width = b.Width(), c.Height = b.Height(), c.Colors = APick.CurrColor();
    const int32_t precision = APick.Precision();
    APick.SetPrecision(0);
    for (int32_t y = 0; y < b.Height(); ++y)
        for (int32_t x = 0; x < b.Width(); ++x) {
            c.Pixels.push_back(b.Pixel(x, y));
            c.Elements.push_back(APick.GetElementInMatrix(x, y).Entity);
        }
    APick.SetPrecision(precision);
    return c;
}

bool Empty(const TkwSelectionMatrix& APick) {
    const platform::Bitmap& b = APick.Bitmap();
    for (int32_t y = 0; y < b.Height(); ++y)
        for (int32_t x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != TkwSelectionMatrix::EmptyColor) return false;
    return APick.CurrColor() == 0;
}

struct ViewChange {
    const char* Name;
    std::function<void(TkwDrawingNavigator&, TkwCADImage&)> Apply;
};

}  // namespace

// Every kind of frame: none draws into the pick bitmap, each leaves it out of date, and the
// first read draws it.
TEST_F(PickBitmapTest, AFrameNoReaderFollowedDrawsNoPickBitmap) {
    const ViewChange frames[] = {
        {"repaint", [](TkwDrawingNavigator&, TkwCADImage&) {}},
        {"zoom step",
         [](TkwDrawingNavigator& n, TkwCADImage&) {
             n.AlterScale(n.ZoomInChange(), false, {170, 90});
         }},
        {"pan step", [](TkwDrawingNavigator& n, TkwCADImage&) { n.MovePictureRect(-16, 9); }},
        {"resize", [](TkwDrawingNavigator& n, TkwCADImage&) { n.resize(260, 170); }},
        {"background", [](TkwDrawingNavigator&, TkwCADImage& i) { i.SetBackgroundColor(0); }},
        {"another layout and back",
         [](TkwDrawingNavigator& n, TkwCADImage& i) {
             i.SetCurrentLayout(i.GetLayout(1));
             n.Repaint();
             i.SetCurrentLayout(i.GetLayout(0));
         }},
    };
    for (const ViewChange& f : frames) {
        SCOPED_TRACE(f.Name);
        TkwSelectionMatrix* held = image->SelectionMatrix();
        ASSERT_FALSE(image->PickOutOfDate());
        held->ClearFull();
        nav->Repaint();
        f.Apply(*nav, *image);
        nav->repaint();
        QCoreApplication::processEvents();
        EXPECT_TRUE(image->PickOutOfDate());
        EXPECT_TRUE(Empty(*held));
        EXPECT_FALSE(Empty(*image->SelectionMatrix()));
        EXPECT_FALSE(image->PickOutOfDate());
    }
}

// The bitmap drawn for its first reader against the one a frame draws with the picture (a
// navigator without a back buffer draws it so), view after view.
TEST_F(PickBitmapTest, DrawnWhenFirstReadItIsTheOneTheFrameWouldHaveDrawn) {
    const ViewChange views[] = {
        {"fitted", [](TkwDrawingNavigator&, TkwCADImage&) {}},
        {"zoomed in",
         [](TkwDrawingNavigator& n, TkwCADImage&) {
             n.AlterScale(2, false, {80, 60});
         }},
        {"zoomed in again",
         [](TkwDrawingNavigator& n, TkwCADImage&) {
             n.AlterScale(3, false, {200, 150});
         }},
        {"moved", [](TkwDrawingNavigator& n, TkwCADImage&) { n.MovePictureRect(-37, 21); }},
        {"resized", [](TkwDrawingNavigator& n, TkwCADImage&) { n.resize(260, 170); }},
        {"zoomed out",
         [](TkwDrawingNavigator& n, TkwCADImage&) {
             n.AlterScale(0.4, false, {100, 100});
         }},
    };
    for (const ViewChange& v : views) {
        SCOPED_TRACE(v.Name);
        nav->SetDoubleBuffered(true);
        v.Apply(*nav, *image);
        nav->Repaint();
        ASSERT_TRUE(image->PickOutOfDate());
        const PickContents deferred = ContentsOf(*image->SelectionMatrix());
        nav->SetDoubleBuffered(false);
        nav->Repaint();
        ASSERT_FALSE(image->PickOutOfDate());
        const PickContents withFrame = ContentsOf(*image->SelectionMatrix());
        EXPECT_GT(withFrame.Colors, 0);
        EXPECT_TRUE(deferred == withFrame);
    }
}

// After a zoom step or a pan, each reader meets the view now drawn: a click and a snap find the
// line now under the mouse, not the one the last view showed there, a rectangle takes the line
// now inside it, and the tracking lines start from the bitmap of this view.
TEST_F(PickBitmapTest, EachReaderMeetsTheViewNowDrawn) {
    const ViewChange changes[] = {
        {"zoom step",
         [](TkwDrawingNavigator& n, TkwCADImage&) {
             n.AlterScale(n.ZoomInChange(), false, {170, 90});
         }},
        {"pan, bitmap out of date",
         [](TkwDrawingNavigator& n, TkwCADImage&) { n.MovePictureRect(-16, 9); }},
        {"pan, bitmap current",
         [](TkwDrawingNavigator& n, TkwCADImage& i) {
             i.SelectionMatrix();
             n.MovePictureRect(-16, 9);
         }},
        // Read by one who hears of the move before it shows: drawn for the new view already
        // when the pan's strips are drawn.
        {"pan, bitmap read before the pan shows",
         [](TkwDrawingNavigator& n, TkwCADImage& i) {
             n.OnPictureMove = [&i](TkwDrawingNavigator*) { i.SelectionMatrix(); };
             n.MovePictureRect(-16, 9);
             n.OnPictureMove = nullptr;
         }},
    };
    enum Reader { rdClick, rdRectangle, rdSnap, rdTracers };
    const struct {
        const char* Name;
        Reader Kind;
    } readers[] = {
        {"click", rdClick}, {"rectangle", rdRectangle}, {"snap", rdSnap}, {"tracers", rdTracers}};
    for (const auto& r : readers)
        for (const ViewChange& c : changes) {
            SCOPED_TRACE(std::string(r.Name) + ", " + c.Name);
            nav->FitToSize();
            TkwSelectionManager manager;
            manager.SetDNavigator(nav.get());
            if (r.Kind == rdRectangle) manager.SetMode(mmMultiSelect);
            nav->SnapControl().SetSnapMask(r.Kind == rdSnap ? TObjectSnapState{osNearest}
                                                            : TObjectSnapState{osDisabled});
            nav->Repaint();
            std::vector<int32_t> before;
            for (int i = 0; i < 9; ++i) before.push_back(Middle(i).x());
            c.Apply(*nav, *image);
            nav->repaint();
            // A line whose pixel lay beyond the snap's reach of every line the last view drew,
            // and off the crossing line.
            int line = -1;
            for (int i = 0; i < 9 && line < 0; ++i) {
                if (i == 4) continue;
                bool clear = true;
                for (int32_t x : before) clear = clear && std::abs(Middle(i).x() - x) > 12;
                if (clear) line = i;
            }
            ASSERT_GE(line, 0);
            const QPoint at = Middle(line);
            switch (r.Kind) {
                case rdClick:
                    QTest::mouseClick(nav.get(), Qt::LeftButton, Qt::NoModifier, at);
                    EXPECT_EQ(manager.Entities(), std::vector<TkwDXFEntity*>{Upright(line)});
                    break;
                case rdRectangle: {
                    const TPoint a = image->GetPoint({10.0 * (line + 1) - 3, 53, 0});
                    const TPoint b = image->GetPoint({10.0 * (line + 1) + 3, -3, 0});
                    QTest::mousePress(nav.get(), Qt::LeftButton, Qt::NoModifier, {a.X, a.Y});
                    QTest::mouseMove(nav.get(), {b.X, b.Y});
                    QTest::mouseRelease(nav.get(), Qt::LeftButton, Qt::NoModifier, {b.X, b.Y});
                    EXPECT_EQ(manager.Entities(), std::vector<TkwDXFEntity*>{Upright(line)});
                    break;
                }
                case rdSnap: {
                    TFPoint ucs;
                    EXPECT_EQ(nav->SnapControl().GetMouseCoordUCS(at.x(), at.y(), ucs).Entity,
                              Upright(line));
                    break;
                }
                case rdTracers: {
                    TkwTracers& tracers = nav->SnapControl().Tracers();
                    tracers.Regen();
                    EXPECT_EQ(tracers.TracersMatrix().GetElementInMatrix(at.x(), at.y()).Entity,
                              Upright(line));
                    break;
                }
            }
            manager.SetDNavigator(nullptr);
        }
}
