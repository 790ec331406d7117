// Painting through the back buffer, the scroll bars and the messages clients hear.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CAD/render/SelectionMatrix.h"
#include "NavigatorFixtures.h"

using namespace navtest;

namespace {

// A client that records what it hears and may answer or fail.
class RecordingClient : public TkwNavigatorClient {
public:
    void Dispatch(TkwNavigatorMessage& m) override {
        Heard.push_back(m.Msg);
        if (m.Msg == nmPictureChanged) Previous.push_back(m.PreviousGraphic);
        if (Throws) throw std::runtime_error("client fault");
        m.Result = Answer;
    }
    int Count(TkwNavigatorMessageId id) const {
        return int(std::count(Heard.begin(), Heard.end(), id));
    }
    std::vector<TkwNavigatorMessageId> Heard;
    std::vector<platform::TGraphic*> Previous;
    int64_t Answer = 0;
    bool Throws = false;
};

QImage Grab(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Corner(const QImage& image, int side) {
    return image.copy(image.width() - side, image.height() - side, side, side);
}

TEST_F(NavigatorTest, ClientThatAnswersThePaintSuppressesOnPaint) {
    ShowPlain(100, 50);
    RecordingClient first, second;
    const int32_t at = nav->AddClient(&first);
    EXPECT_EQ(nav->AddClient(&second), at + 1);
    EXPECT_EQ(nav->AddClient(&first), at);  // no duplicates
    int paints = 0;
    nav->OnPaint = [&](TkwDrawingNavigator*) { ++paints; };
    Grab(*nav);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(second.Count(nmPaint), 1);
    first.Answer = 1;
    Grab(*nav);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(first.Count(nmPaint), 2);
    EXPECT_EQ(second.Count(nmPaint), 1);  // the answer ended the broadcast
    nav->RemoveClient(&first);
    nav->RemoveClient(&second);
}

TEST_F(NavigatorTest, FaultyClientDoesNotStopTheOthers) {
    ShowPlain(100, 50);
    RecordingClient faulty, next;
    faulty.Throws = true;
    nav->AddClient(&faulty);
    nav->AddClient(&next);
    int moves = 0;
    nav->OnPictureMove = [&](TkwDrawingNavigator*) { ++moves; };
    ASSERT_TRUE(nav->MovePictureRect(5, 5));
    EXPECT_EQ(faulty.Count(nmPictureMoved), 1);
    EXPECT_EQ(next.Count(nmPictureMoved), 1);
    EXPECT_EQ(moves, 1);
    nav->RemoveClient(&faulty);
    nav->RemoveClient(&next);
}

TEST_F(NavigatorTest, NotificationsReachTheClientsBeforeTheEvents) {
    RecordingClient client;
    nav->AddClient(&client);
    std::vector<std::string> order;
    nav->OnPictureChange = [&](TkwDrawingNavigator*) {
        order.push_back("event " + std::to_string(client.Count(nmPictureChanged)));
    };
    nav->OnChangeScale = [&](TkwDrawingNavigator*) {
        order.push_back("scale " + std::to_string(client.Count(nmScaleChanged)));
    };
    ShowPlain(100, 50);
    platform::TGraphic* first = nav->Graphic();
    ShowPlain(60, 60);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "event 1");
    EXPECT_NE(std::find(order.begin(), order.end(), "scale 1"), order.end());
    // The second change names the graphic shown before it.
    ASSERT_EQ(client.Previous.size(), 2u);
    EXPECT_EQ(client.Previous[0], nullptr);
    EXPECT_EQ(client.Previous[1], first);
    nav->RemoveClient(&client);
}

TEST_F(NavigatorTest, ValidBufferRepaintsAsOneCopy) {
    nav->SetDoubleBuffered(true);
    CountingGraphic* g = ShowPlain(100, 50);
    Grab(*nav);
    EXPECT_EQ(g->Draws, 1);
    const QImage again = Grab(*nav);
    EXPECT_EQ(g->Draws, 1);
    EXPECT_EQ(again.pixel(150, 100), qRgb(255, 0, 0));
    // A change of the picture draws in full once.
    nav->Repaint();
    Grab(*nav);
    EXPECT_EQ(g->Draws, 2);
    // So does a new rectangle.
    nav->MovePictureRect(4, 0);
    Grab(*nav);
    EXPECT_EQ(g->Draws, 3);
    // Without double buffering every paint draws.
    nav->SetDoubleBuffered(false);
    Grab(*nav);
    Grab(*nav);
    EXPECT_EQ(g->Draws, 5);
}

TEST_F(NavigatorTest, SmallerSizeKeepsTheBufferLargerRebuildsIt) {
    nav->SetDoubleBuffered(true);
    CountingGraphic* g = ShowPlain(100, 50);
    Grab(*nav);
    ASSERT_EQ(g->Draws, 1);
    nav->resize(250, 150);
    const QImage small = Grab(*nav);
    EXPECT_EQ(g->Draws, 1);
    EXPECT_EQ(small.pixel(125, 100), qRgb(255, 0, 0));
    nav->resize(400, 300);
    Grab(*nav);
    EXPECT_EQ(g->Draws, 2);
    const std::unique_ptr<platform::Bitmap> copy = nav->GetBufferBitmap();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Width(), 400);
    EXPECT_EQ(g->Draws, 2);
}

TEST_F(NavigatorTest, ScrollBarsFollowAKnownPictureRectangle) {
    ShowPlain(100, 50);
    nav->SetPictureRect2D({-100, -50, 500, 250});
    QScrollBar* h = nav->HorzScrollBar();
    QScrollBar* v = nav->VertScrollBar();
    ASSERT_TRUE(h->isVisibleTo(nav.get()));
    ASSERT_TRUE(v->isVisibleTo(nav.get()));
    EXPECT_EQ(h->minimum(), 0);
    EXPECT_EQ(h->maximum(), 300);  // 600 wide over a client of 300
    EXPECT_EQ(h->value(), 100);
    EXPECT_EQ(v->maximum(), 100);
    EXPECT_EQ(v->value(), 50);
    const int t = v->width();
    // Each bar stops short of the other.
    EXPECT_EQ(h->width(), 300 - t);
    EXPECT_EQ(v->height(), 200 - t);
    const int largeH = std::clamp(300 - t - 48, 48, 32767);
    EXPECT_EQ(nav->HorzLargeChange(), largeH);
    EXPECT_EQ(nav->HorzSmallChange(), largeH / 48);
    EXPECT_EQ(nav->VertLargeChange(), std::clamp(200 - t - 48, 48, 32767));
    EXPECT_EQ(h->pageStep(), largeH);
    // A line to the right moves the picture left by the small change.
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(nav->PictureRect().Left, -100 - largeH / 48);
    // Dragging the thumb to the start shows the picture's left edge.
    h->setSliderPosition(0);
    EXPECT_EQ(nav->PictureRect().Left, 0);
    // A picture inside the client needs no bars.
    nav->SetPictureRect2D({10, 10, 110, 60});
    EXPECT_FALSE(h->isVisibleTo(nav.get()));
    EXPECT_FALSE(v->isVisibleTo(nav.get()));
}

TEST_F(NavigatorTest, MoveWithBothBarsKeepsTheSizeGrip) {
    nav->SetDoubleBuffered(true);
    ShowPlain(100, 50);
    ASSERT_TRUE(nav->AlterScale(3, false, nav->Center()));
    ASSERT_TRUE(nav->HorzScrollBar()->isVisibleTo(nav.get()));
    ASSERT_TRUE(nav->VertScrollBar()->isVisibleTo(nav.get()));
    const int t = nav->VertScrollBar()->width();
    const QImage before = Corner(Grab(*nav), t);
    ASSERT_TRUE(nav->MovePictureRect(-7, -5));
    const QImage after = Corner(Grab(*nav), t);
    EXPECT_EQ(before, after);
    // The corner is the grip's, not the picture's.
    int red = 0;
    for (int y = 0; y < t; ++y)
        for (int x = 0; x < t; ++x) red += after.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_EQ(red, 0);
}

TEST_F(NavigatorTest, NothingIsDrawnInsideAnUpdateBracket) {
    CountingGraphic* g = ShowPlain(100, 50);
    nav->BeginUpdate();
    Grab(*nav);
    EXPECT_EQ(g->Draws, 0);
    nav->EndUpdate();
    nav->EndUpdate();  // one too many is forgotten
    EXPECT_EQ(nav->UpdateCount(), 0);
    Grab(*nav);
    EXPECT_EQ(g->Draws, 1);
}

}  // namespace

namespace {

TEST_F(NavigatorTest, EachStepOfAShownNavigatorDrawsOnce) {
    nav->SetDoubleBuffered(true);
    nav->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));
    for (const bool drawing : {false, true}) {
        SCOPED_TRACE(drawing ? "drawing" : "plain picture");
        int draws = 0;
        nav->OnPaint = [&](TkwDrawingNavigator*) { ++draws; };
        Show(drawing);
        QCoreApplication::processEvents();
        draws = 0;
        ASSERT_TRUE(nav->AlterScale(1.25, false, {100, 100}));
        EXPECT_EQ(draws, 1);
        ASSERT_TRUE(nav->MovePictureRect(10, 5));
        EXPECT_EQ(draws, 2);
        nav->FitToSize();
        EXPECT_EQ(draws, 3);
        QCoreApplication::processEvents();
        EXPECT_EQ(draws, 3);
    }
}

}  // namespace

namespace {

// Forty lines crossing a 100 x 50 box in every direction.
std::unique_ptr<TkwCADImage> CrossingLines() {
    std::vector<std::pair<TFPoint, TFPoint>> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back({{double(i * 37 % 101), double(i * 13 % 51), 0},
                         {double(100 - i * 23 % 97), double(50 - i * 29 % 47), 0}});
    return LinesDrawing(lines);
}

}  // namespace

// A pan by whole pixels moves the back buffer and draws only the strips it uncovers: the
// picture is the one a whole redraw gives (but for the odd pixel where a line cut by another
// edge steps elsewhere), a current pick bitmap moves with it, and the pass adds the entities
// of the strips to the pick list instead of starting it again.
TEST_F(NavigatorTest, APanMovesTheBackBufferAndDrawsOnlyTheUncoveredStrips) {
    nav->SetDoubleBuffered(true);
    nav->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));
    auto owned = CrossingLines();
    TkwCADImage* image = owned.get();
    image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
    image->SetSelectionMode(smEnabled);
    nav->Picture().SetGraphic(std::move(owned));
    ASSERT_TRUE(nav->AlterScale(3, false, {150, 100}));
    Grab(*nav);
    const struct { int32_t dx, dy; } moves[] = {{24, 12}, {-30, 0}, {0, -17}, {7, -9}};
    for (const auto& m : moves) {
        SCOPED_TRACE(std::to_string(m.dx) + "," + std::to_string(m.dy));
        // Read since the last frame, so current: the pan moves it.
        image->SelectionMatrix();
        ASSERT_TRUE(nav->MovePictureRect(m.dx, m.dy));
        const QImage shifted = Grab(*nav);
        const int32_t afterPan = image->SelectionMatrix()->CurrColor();
        const platform::Bitmap pickAfterPan = image->SelectionMatrix()->Bitmap();
        nav->Repaint();
        const QImage whole = Grab(*nav);
        EXPECT_GT(afterPan, image->SelectionMatrix()->CurrColor());
        int32_t inked = 0, differ = 0;
        for (int32_t y = 0; y < whole.height(); ++y)
            for (int32_t x = 0; x < whole.width(); ++x) {
                inked += whole.pixel(x, y) != qRgb(255, 255, 255);
                differ += whole.pixel(x, y) != shifted.pixel(x, y);
            }
        EXPECT_LT(differ * 50, inked);
        // Wherever the whole pass left an entity in the pick bitmap, the pan did too.
        const platform::Bitmap& pick = image->SelectionMatrix()->Bitmap();
        int32_t picked = 0, missed = 0;
        for (int32_t y = 0; y < pick.Height(); ++y)
            for (int32_t x = 0; x < pick.Width(); ++x) {
                const bool full = pick.Pixel(x, y) != TkwSelectionMatrix::EmptyColor;
                picked += full;
                missed += full != (pickAfterPan.Pixel(x, y) != TkwSelectionMatrix::EmptyColor);
            }
        EXPECT_LT(missed * 50, picked);
    }
}

// A fitted drawing shows every side of its frame inside the view, for views of every shape.
TEST_F(NavigatorTest, AFittedFrameShowsEverySideInsideTheView) {
    nav->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));
    const struct {
        double W, H;
        int32_t Width, Height;
    } cases[] = {{100, 50, 300, 200}, {100, 100, 300, 200}, {50, 100, 200, 300}, {100, 1, 250, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        nav->resize(c.Width, c.Height);
        ShowBox(c.W, c.H);
        nav->FitToSize();
        const QImage shown = Grab(*nav);
        const QRgb paper = shown.pixel(0, 0);
        int32_t left = shown.width(), right = -1, top = shown.height(), bottom = -1;
        for (int32_t y = 0; y < shown.height(); ++y)
            for (int32_t x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != paper) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "nothing drawn";
        EXPECT_GE(left, 0);
        EXPECT_LT(right, c.Width);
        EXPECT_LT(bottom, c.Height);
        int32_t inRight = 0, inBottom = 0;
        for (int32_t y = top; y <= bottom; ++y) inRight += shown.pixel(right, y) != paper;
        for (int32_t x = left; x <= right; ++x) inBottom += shown.pixel(x, bottom) != paper;
        // The extreme ink on the right and at the bottom is a side of the frame.
        EXPECT_GT(inRight * 2, bottom - top);
        EXPECT_GT(inBottom * 2, right - left);
    }
}

// A frame of 512 rows or more is drawn into the back buffer in bands on threads when nothing
// of the image forbids it, and shows and picks what one pass shows and picks: fitted, zoomed in
// past the view's edges (the pick bitmap then leaves out the scroll bars' rows) and moved partly
// off it. The snap grid keeps the frame to one pass.
TEST_F(NavigatorTest, AFrameInBandsShowsWhatOnePassShows) {
    nav->resize(640, 600);
    nav->SetDoubleBuffered(true);
    nav->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));
    std::vector<std::pair<TFPoint, TFPoint>> lines;
    for (int i = 0; i < 600; ++i)
        lines.push_back({{double(i * 37 % 401), double(i * 13 % 251), 0},
                         {double(400 - i * 23 % 397), double(250 - i * 29 % 247), 0}});
    auto owned = LinesDrawing(lines);
    TkwCADImage* image = owned.get();
    image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
    image->SetSelectionMode(smEnabled);
    // Read after each frame, which draws it for the view.
    const auto pick = [image]() -> TkwSelectionMatrix& { return *image->SelectionMatrix(); };
    nav->Picture().SetGraphic(std::move(owned));
    nav->FitToSize();
    const std::function<void()> views[] = {
        [] {},
        [this] {
            ASSERT_TRUE(nav->AlterScale(3, false, {500, 100}));
        },
        [this] { ASSERT_TRUE(nav->MovePictureRect(-333, 170)); }};
    for (size_t v = 0; v < std::size(views); ++v) {
        SCOPED_TRACE("view " + std::to_string(v));
        views[v]();
        image->SetObjectSnapMask(TObjectSnapState{});
        nav->Repaint();
        const QImage banded = Grab(*nav);
        const platform::Bitmap bandedPick = pick().Bitmap();
        const int32_t bandedColors = pick().CurrColor();
        image->SetObjectSnapMask(TObjectSnapState{osEndPt});
        nav->Repaint();
        const QImage onePass = Grab(*nav);
        EXPECT_GT(pick().CurrColor(), 0);
        EXPECT_EQ(bandedColors, pick().CurrColor());
        const platform::Bitmap& onePassPick = pick().Bitmap();
        const QRgb paper = onePass.pixel(0, 0);
        int32_t inked = 0, differ = 0, pickDiffer = 0;
        for (int32_t y = 0; y < onePass.height(); ++y)
            for (int32_t x = 0; x < onePass.width(); ++x) {
                inked += onePass.pixel(x, y) != paper;
                differ += banded.pixel(x, y) != onePass.pixel(x, y);
                pickDiffer += bandedPick.Pixel(x, y) != onePassPick.Pixel(x, y);
            }
        EXPECT_GT(inked, 1000);
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(pickDiffer, 0);
        if (v == 1) {
            EXPECT_LT(pick().Bitmap().Height(), nav->height());
        }
    }
}
