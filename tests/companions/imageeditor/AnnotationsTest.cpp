// Annotation objects placed through the tool buttons under the view: seen in a grab of the
// view, burnt into the picture Save As writes, and restyled by the properties panel's Apply.
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "companions/imageeditor/AnnotationLayer.h"
#include "companions/imageeditor/ImageFiles.h"
#include "companions/imageeditor/PropertiesPanel.h"
#include "tests/companions/imageeditor/ImageEditorTestSupport.h"

using namespace rastiv;
using qeltest::ImageEditorTest;
using qeltest::TMouse;

namespace {

QImage White(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Counts only the buttons whose hint matches, since nth goes down only after the tooltip compared
// equal: nth 0 is the first match, 1 the second. Two buttons can share a hint, as the ellipse
// tools do. With too few matches the result is nullptr, so a caller that clicks straight away
// relies on the hint being there.
QToolButton* ToolButton(TMainForm& form, const QString& hint, int nth = 0) {
    for (QWidget* w : form.ToolButtons())
        if (w->toolTip() == hint && nth-- == 0) return static_cast<QToolButton*>(w);
    return nullptr;
}

// Each channel may be off by up to 39, so a pixel softened by smoothing still counts, while red
// and yellow, 255 apart in green, can't be confused. Alpha isn't compared.
bool IsColor(QRgb c, QColor expected) {
    return std::abs(qRed(c) - expected.red()) < 40 && std::abs(qGreen(c) - expected.green()) < 40 &&
           std::abs(qBlue(c) - expected.blue()) < 40;
}

}  // namespace

TEST_F(ImageEditorTest, AnnotationsAppearInTheViewAndInTheSavedPicture) {
    TMainForm& form = Start({Picture("white.png", White(200, 150))});
    TImageView& view = form.View();
    // At zoom 100 one picture pixel covers one viewport pixel, so the distances dragged below are
    // picture distances too.
    view.SetZoom(100);
    const TMouse mouse{view};
    // Hints are matched letter for letter. "Zoom Out" belongs in this list: it is the hint on the
    // closed polygon tool, as the polygon test below shows.
    for (const char* hint :
         {"New Arrow annotation", "Zoom Out", "New freehand annotation", "New line annotation",
          "New box annotation", "New filled box annotation", "New filled ellipse annotation",
          "New highlight annotation", "New text annotation", "New notes annotation",
          "Delete annotation", "Set Properties"})
        EXPECT_NE(ToolButton(form, hint), nullptr) << hint;
    ASSERT_NE(ToolButton(form, "New filled ellipse annotation", 1), nullptr) << "outline ellipse";

    // The style at start: red pen two wide, yellow fill.
    ToolButton(form, "New filled box annotation")->click();
    EXPECT_FALSE(form.Action(actModeSelect)->isChecked()) << "the tool takes the mouse";
    // The box spans 20 to 60 across and 20 to 50 down, so (40, 35), sampled later, is in its
    // middle and (20, 35) is on its left edge.
    mouse.Drag(QPoint(20, 20), QPoint(60, 50));
    EXPECT_EQ(form.Annotations().Tool(), atSelectObject) << "placed, then selecting objects";
    ToolButton(form, "New line annotation")->click();
    // A level line, so its middle (140, 100) is sure to lie on the pen.
    mouse.Drag(QPoint(100, 100), QPoint(180, 100));
    ASSERT_EQ(form.Annotations().Objects().size(), 2u);
    EXPECT_TRUE(view.Image().pixel(40, 35) == qRgb(255, 255, 255)) << "not yet in the picture";
    // The grab is in viewport coordinates. Picture points go through ToViewport before a pixel is
    // read from it.
    const QImage grab = view.viewport()->grab().toImage();
    GrabWindow("rastiv-annotations.png");
    const QPointF inside = view.ToViewport(QPointF(40, 35));
    EXPECT_TRUE(IsColor(grab.pixel(inside.toPoint()), Qt::yellow));
    const QPointF onLine = view.ToViewport(QPointF(140, 100));
    EXPECT_TRUE(IsColor(grab.pixel(onLine.toPoint()), Qt::red));

    const std::string target = (Dir() / "annotated.png").string();
    // Stands in for the file dialog: result 1 accepts, and the filter index picks PNG, which loses
    // nothing, so the exact white compared below survives the file. The lambda refers to target,
    // which must live until SaveAs returns.
    Answer = [&](const platform::TDialogRequest&) {
        platform::TDialogAnswer a{1, target};
        a.FilterIndex = sfPng;
        return a;
    };
    form.SaveAs();
    QImage saved;
    TImageInfo info;
    std::string error;
    // Read back from the file, so the checks below see what was written and not what the view
    // holds.
    ASSERT_TRUE(ReadImageFile(target, saved, info, error)) << error;
    EXPECT_TRUE(IsColor(saved.pixel(40, 35), Qt::yellow));
    EXPECT_TRUE(IsColor(saved.pixel(20, 35), Qt::red)) << "the box's pen";
    EXPECT_TRUE(IsColor(saved.pixel(140, 100), Qt::red));
    // Right of the box and 40 rows above the line, so neither may have touched it and white is
    // compared exactly.
    EXPECT_EQ(saved.pixel(100, 60), qRgb(255, 255, 255));
    EXPECT_TRUE(form.Annotations().Objects().empty()) << "now part of the picture";
}

TEST_F(ImageEditorTest, ApplyRestylesTheSelectedObjects) {
    TMainForm& form = Start({Picture("white.png", White(200, 150))});
    TImageView& view = form.View();
    view.SetZoom(100);
    const TMouse mouse{view};
    ToolButton(form, "New Arrow annotation")->click();
    mouse.Drag(QPoint(10, 10), QPoint(90, 10));
    ToolButton(form, "New box annotation")->click();
    mouse.Drag(QPoint(20, 60), QPoint(80, 120));
    // A reference to the layer's own list: later checks see restyling and deletion without
    // fetching it again. Objects stand in the order they were placed, the arrow at 0 and the box
    // at 1.
    const auto& objects = form.Annotations().Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_TRUE(objects[0].ArrowEnd);
    // The arrow tool brings its own width instead of the style's two.
    EXPECT_EQ(objects[0].PenWidth, 5);
    EXPECT_FALSE(objects[1].BrushSolid);

    TPropertiesPanel& panel = form.Properties();
    EXPECT_FALSE(panel.isVisible()) << "hidden at start";
    ToolButton(form, "Set Properties")->click();
    EXPECT_TRUE(panel.isVisible());
    panel.SetPenColor(Qt::blue);
    panel.SetFillColor(Qt::green);
    panel.WidthEdit()->setValue(7);
    // The arrow selected: its heads take the pen colour, its width stays.
    mouse.Click(QPoint(50, 10));
    // The click on the middle of the arrow must have selected it alone, or the colours checked
    // after Apply would say nothing about which objects Apply reaches.
    ASSERT_TRUE(objects[0].Selected);
    ASSERT_FALSE(objects[1].Selected);
    panel.ApplyButton()->click();
    EXPECT_EQ(objects[0].PenColor, QColor(Qt::blue));
    EXPECT_EQ(objects[0].BrushColor, QColor(Qt::blue));
    EXPECT_EQ(objects[0].PenWidth, 5);
    EXPECT_EQ(objects[1].PenColor, QColor(Qt::red)) << "not selected";
    // The box selected: pen, width and fill.
    mouse.Click(QPoint(50, 90));
    // (50, 90) is the middle of the box, so an unfilled box can be picked by its inside as well as
    // by its outline.
    ASSERT_TRUE(objects[1].Selected);
    // The panel isn't set again before this second Apply. It still holds blue, green and 7, so
    // selecting an object doesn't load that object's style into the panel.
    panel.ApplyButton()->click();
    EXPECT_EQ(objects[1].PenColor, QColor(Qt::blue));
    EXPECT_EQ(objects[1].PenWidth, 7);
    EXPECT_EQ(objects[1].BrushColor, QColor(Qt::green));
    // Apply changes the form's style along with the selected objects.
    EXPECT_EQ(form.AnnotationStyle().PenColor, 0xFF0000) << "blue as 0x00BBGGRR";
    EXPECT_EQ(form.AnnotationStyle().PenWidth, 7);
    // Delete removes the selected object only.
    ToolButton(form, "Delete annotation")->click();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_TRUE(objects[0].ArrowEnd);
    // A size label that is no number: Apply reports it and changes nothing.
    panel.SizeLabel()->setText("big");
    // A new pen colour makes a half-done Apply visible: the style would turn to 0 instead of
    // staying 0xFF0000.
    panel.SetPenColor(Qt::black);
    panel.ApplyButton()->click();
    EXPECT_EQ(form.AnnotationStyle().PenColor, 0xFF0000);
    ASSERT_FALSE(RequestsOf(platform::TDialogKind::MessageBox).empty());
}

TEST_F(ImageEditorTest, PickTakesTheColourUnderTheMouse) {
    QImage picture = White(100, 100);
    // The right half, from x = 50, gets a colour with three different channels, so swapped
    // channels would show.
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 100; ++x) picture.setPixel(x, y, qRgb(10, 130, 250));
    TMainForm& form = Start({Picture("two.png", picture)});
    form.View().SetZoom(100);
    const TMouse mouse{form.View()};
    form.Properties().show();
    // Emitting the panel's signal arms the pick, and the next click in the view reads the pixel
    // instead of starting a selection.
    emit form.Properties().PickPenColor();
    mouse.Click(QPoint(70, 20));
    EXPECT_EQ(form.Properties().PenColor(), QColor(10, 130, 250));
    EXPECT_TRUE(form.View().SelectionPoints().empty());
    emit form.Properties().PickFillColor();
    mouse.Click(QPoint(10, 20));
    EXPECT_EQ(form.Properties().FillColor(), QColor(Qt::white));
}

TEST_F(ImageEditorTest, PolygonToolPopupAndFontButton) {
    TMainForm& form = Start({Picture("white.png", White(120, 90))});
    TImageView& view = form.View();
    view.SetZoom(100);
    const TMouse mouse{view};
    QStringList entries;
    for (const QAction* a : form.Popup()->actions())
        if (!a->isSeparator()) entries << a->text();
    EXPECT_EQ(entries, QStringList({"&Copy", "&Paste", "P&aste Rect", "&Unselect",
                                    "Select Annotation &Object", "P&roperties",
                                    "&Add Selected Polygons to Buffer", "C&lear Poligon Buffer"}));
    // The closed polygon takes a point a click and ends at the double click.
    ToolButton(form, "Zoom Out")->click();
    for (QPoint p : {QPoint(10, 10), QPoint(60, 10), QPoint(60, 50)}) mouse.Click(p);
    // Sent on the third point again. The count of 3 below shows that the double click closes the
    // polygon without adding a fourth point.
    mouse.Send(QEvent::MouseButtonDblClick, mouse.At(QPoint(60, 50)), Qt::LeftButton);
    ASSERT_EQ(form.Annotations().Objects().size(), 1u);
    // Refers into the list, so it holds only while no object is added or removed.
    const TAnnotation& polygon = form.Annotations().Objects()[0];
    EXPECT_EQ(polygon.Kind, akPolyline);
    EXPECT_TRUE(polygon.Closed);
    EXPECT_EQ(polygon.Points.size(), 3u);
    EXPECT_EQ(form.Annotations().Tool(), atSelectObject);

    // The font dialog starts from the labels and writes its choice back into them.
    TPropertiesPanel& panel = form.Properties();
    QFont chosen("DejaVu Sans");
    chosen.setPointSize(15);
    chosen.setBold(true);
    chosen.setItalic(true);
    int shown = 0;
    // Runs in place of a blocking font dialog. Any other dialog is rejected, and shown counts only
    // font dialogs. Both returns are cast to int32_t because a lambda's returns must agree on one
    // type.
    const platform::TDialogRunner old = platform::SetDialogRunner([&](QDialog& d) {
        auto* fonts = dynamic_cast<QFontDialog*>(&d);
        if (!fonts) return int32_t(QDialog::Rejected);
        ++shown;
        EXPECT_EQ(fonts->currentFont().pointSize(), 12);
        fonts->setCurrentFont(chosen);
        return int32_t(QDialog::Accepted);
    });
    panel.FontButton()->click();
    EXPECT_EQ(panel.StyleLabel()->text(), "Bold,Italic");
    EXPECT_EQ(panel.SizeLabel()->text(), "15");
    panel.SizeLabel()->setText("x");
    panel.FontButton()->click();
    platform::SetDialogRunner(old);
    EXPECT_EQ(shown, 1) << "a size that is no number stops the Font button";
    EXPECT_FALSE(RequestsOf(platform::TDialogKind::MessageBox).empty());
}

TEST_F(ImageEditorTest, TextsAreTypedWhereTheyShow) {
    TMainForm& form = Start({Picture("white.png", White(300, 200))});
    TImageView& view = form.View();
    view.SetZoom(100);
    const TMouse mouse{view};
    const auto& objects = form.Annotations().Objects();
    enum TEnd { CtrlEnter, Escape, FocusLeaves };
    const struct {
        const char* Name;
        const char* Hint;
        TEnd End;
        QString Kept;
    } cases[] = {
        {"Ctrl+Enter keeps the text", "New text annotation", CtrlEnter, "two\nlines"},
        {"Escape drops what was typed", "New notes annotation", Escape, ""},
        {"leaving the editor keeps the text", "New text annotation", FocusLeaves, "two\nlines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Objects pile up from case to case, so the count is taken anew each time.
        const size_t before = objects.size();
        ToolButton(form, c.Hint)->click();
        mouse.Drag(QPoint(20, 30), QPoint(160, 90));
        ASSERT_EQ(objects.size(), before + 1);
        auto* editor = view.viewport()->findChild<QPlainTextEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_NEAR(editor->geometry().left(), view.ToViewport(QPointF(20, 30)).x(), 1);
        // The drag from 20 to 160 makes the editor 140 wide at zoom 100.
        EXPECT_NEAR(editor->geometry().width(), 140, 2);
        // Keys the window takes for itself elsewhere (Home fits, arrows scroll) edit here.
        QTest::keyClicks(editor, "lines");
        // The order of keys proves Home reaches the editor: "lines", Home, "two", Return gives
        // "two", a break, "lines". If Home were lost, the text would be "linestwo" and a break.
        QTest::keyClick(editor, Qt::Key_Home);
        QTest::keyClicks(editor, "two");
        QTest::keyClick(editor, Qt::Key_Return);
        if (c.End == CtrlEnter) QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        if (c.End == Escape) QTest::keyClick(editor, Qt::Key_Escape);
        if (c.End == FocusLeaves) {
            // The event is sent by hand, so the case doesn't depend on the window system really
            // moving the focus.
            QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
            QApplication::sendEvent(editor, &out);
        }
        // Escape empties the text but keeps the object. If it were removed, back() would be the
        // first case's object, with its two lines.
        EXPECT_EQ(objects.back().Text, c.Kept);
        EXPECT_FALSE(editor->isVisible());
        EXPECT_TRUE(form.isVisible()) << "Escape ends the typing, not the program";
        EXPECT_EQ(view.Zoom(), 100) << "Home moved the cursor, it did not fit the picture";
        // An object given to deleteLater goes only when its DeferredDelete event is delivered.
        // Delivering it here lets the next case find its own editor and not this one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(view.viewport()->findChild<QPlainTextEdit*>(), nullptr);
    }
}
