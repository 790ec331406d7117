// The view's mouse modes driven by mouse events: rectangle, circle and magic-wand selections,
// adding with Shift, scrolling by dragging, zooming by clicks and rectangles, the popup menu,
// and the tool buttons that choose a mode.
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "tests/companions/imageeditor/ImageEditorTestSupport.h"

using namespace rastiv;
using qeltest::ImageEditorTest;
using qeltest::TMouse;

namespace {

int64_t MaskCount(const QImage& mask) {
    int64_t n = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) n += mask.constScanLine(y)[x] != 0;
    return n;
}

}  // namespace

TEST_F(ImageEditorTest, SelectionModesKeepTheirShapesInBitmapCoordinates) {
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 50; y < 70; ++y)
        for (int x = 40; x < 70; ++x) picture.setPixel(x, y, qRgb(200, 10, 10 + (x % 3)));
    TMainForm& form = Start({Picture("shapes.png", picture)});
    TImageView& view = form.View();
    view.SetZoom(200);
    view.horizontalScrollBar()->setValue(0);
    view.verticalScrollBar()->setValue(0);
    const TMouse mouse{view};
    const QPoint sep(SelectionSeparator, 0);

    form.Action(actModeSelect)->trigger();
    mouse.Drag({10, 10}, {50, 40});
    EXPECT_EQ(view.SelectionPoints(),
              (std::vector<QPoint>{{10, 10}, {50, 10}, {50, 40}, {10, 40}}));
    // Shift adds a shape behind a separator; without it a drag starts again.
    mouse.Drag({60, 5}, {70, 15}, Qt::ShiftModifier);
    EXPECT_EQ(
        view.SelectionPoints(),
        (std::vector<QPoint>{
            {10, 10}, {50, 10}, {50, 40}, {10, 40}, sep, {60, 5}, {70, 5}, {70, 15}, {60, 15}}));
    mouse.Drag({1, 1}, {3, 3});
    EXPECT_EQ(view.SelectionPoints().size(), 4u);
    // A click is no shape, and leaves no separator behind.
    mouse.Click({20, 20});
    EXPECT_TRUE(view.SelectionPoints().empty());

    form.Action(actModeCircle)->trigger();
    EXPECT_EQ(view.MouseMode(), mmSelectCircle);
    mouse.Drag({100, 100}, {140, 120});
    ASSERT_GT(view.SelectionPoints().size(), 16u);
    for (const QPoint& p : view.SelectionPoints()) {
        EXPECT_TRUE(QRect(QPoint(100, 100), QPoint(140, 120)).contains(p)) << p.x() << "," << p.y();
        // On the ellipse: (dx/a)^2 + (dy/b)^2 near 1.
        const double dx = (p.x() - 120) / 20.0, dy = (p.y() - 110) / 10.0;
        EXPECT_NEAR(dx * dx + dy * dy, 1.0, 0.25);
    }

    // The wand takes the connected pixels of near colours: the red block.
    form.Action(actModeMagicWand)->trigger();
    mouse.Click({50, 60});
    EXPECT_TRUE(view.SelectionPoints().empty());
    EXPECT_EQ(MaskCount(view.SelectionMask()), 30 * 20);
    GrabWindow("rastiv-magic-wand.png");
    view.SetMagicWandTolerance(0);
    mouse.Click({50, 60});
    EXPECT_LT(MaskCount(view.SelectionMask()), 30 * 20);

    // No button down: the selection is hidden and the mode stays.
    form.Action(actModeMagicWand)->trigger();
    EXPECT_FALSE(form.Action(actModeMagicWand)->isChecked());
    EXPECT_EQ(view.MouseMode(), mmMagicWand);
    EXPECT_FALSE(view.SelectionShown());
}

TEST_F(ImageEditorTest, HandScrollsAndZoomClicksZoom) {
    TMainForm& form = Start({Picture("big.png", qeltest::RampImage(2000, 1500))});
    TImageView& view = form.View();
    const TMouse mouse{view};
    view.SetZoom(100);
    view.horizontalScrollBar()->setValue(300);
    view.verticalScrollBar()->setValue(300);

    form.Action(actModeHand)->trigger();
    const QPointF from(200, 150);
    mouse.Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse.Send(QEvent::MouseMove, from + QPointF(-100, -40), Qt::LeftButton);
    mouse.Send(QEvent::MouseButtonRelease, from + QPointF(-100, -40), Qt::LeftButton);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 400);
    EXPECT_EQ(view.verticalScrollBar()->value(), 340);

    // Right click: the popup in every mode but zoom, where it zooms out.
    mouse.Click({500, 500}, Qt::RightButton);
    EXPECT_TRUE(form.Popup()->isVisible());
    form.Popup()->hide();

    form.Action(actModeZoom)->trigger();
    const QPoint spot(700, 520);
    const QPointF before = mouse.At(spot);
    mouse.Click(spot);
    EXPECT_DOUBLE_EQ(view.Zoom(), 150);
    // The clicked point stays under the mouse.
    EXPECT_NEAR(view.ToViewport(QPointF(spot) + QPointF(0.5, 0.5)).x(), before.x(), 1.5);
    mouse.Click(spot, Qt::RightButton);
    EXPECT_DOUBLE_EQ(view.Zoom(), 100);
    EXPECT_FALSE(form.Popup()->isVisible());
    // A dragged rectangle fills the view.
    mouse.Drag({600, 400}, {700, 450});
    EXPECT_NEAR(
        view.Zoom(),
        100.0 * std::min(view.viewport()->width() / 100.0, view.viewport()->height() / 50.0), 5);
    EXPECT_EQ(form.ZoomBox()->currentText().toStdString(),
              std::to_string(std::lround(view.Zoom())));
}

TEST_F(ImageEditorTest, DelayedFilteringShowsPlainPixelsUntilZoomingPauses) {
    // One-pixel black and white columns: shrunk to half with a filter they turn grey, drawn
    // plain they stay black or white.
    QImage stripes(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    TMainForm& form = Start({Picture("stripes.png", stripes)});
    TImageView& view = form.View();
    auto greyInMiddle = [&] {
        const QImage seen = view.viewport()->grab().toImage();
        const QPointF mid = view.ToViewport(QPointF(200, 150));
        const int grey = qGray(seen.pixel(mid.toPoint()));
        return grey > 60 && grey < 195;
    };
    view.SetZoomFilter(1);  // triangle
    view.SetZoom(50);
    EXPECT_TRUE(greyInMiddle()) << "without the delay the filter applies at once";

    view.SetDelayedFiltering(true);
    view.SetZoom(40);
    EXPECT_FALSE(greyInMiddle()) << "right after the zoom the plain pixels are shown";
    EXPECT_TRUE(QTest::qWaitFor(greyInMiddle, 3000)) << "the filtered picture follows";
}
