// The main window's annotation side: the tool buttons under the view, the properties panel and
// its Apply, the colour picks, and the objects burnt into the picture before it is saved.
#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QToolButton>
#include <utility>

#include "companions/imageeditor/AnnotationLayer.h"
#include "companions/imageeditor/ImageView.h"
#include "companions/imageeditor/MainForm.h"
#include "companions/imageeditor/PropertiesPanel.h"
#include "platform/ui/Dialogs.h"

namespace rastiv {

namespace {

// Each button's picture, drawn on a 24 x 24 pixel square.
using TDrawIcon = void (*)(QPainter&);

// One row of the button table. Draw is a plain function pointer, so the lambdas in the table must
// stay without captures.
struct TToolButton {
    TAnnotationTool Tool;
    const char* Hint;
    TDrawIcon Draw;
};

const QColor kInk(30, 30, 30);
const QColor kFill(90, 140, 220);

// In the panel's order; the two ellipse buttons share their hint.
const TToolButton AnnotationToolButtons[] = {
    {atArrow, "New Arrow annotation",
     [](QPainter& p) {
         // The shaft stops at (17, 7), inside the filled head, so its end does not blunt the tip
         // at (20, 4).
         p.drawLine(4, 20, 17, 7);
         p.setBrush(kInk);
         p.drawPolygon(QPolygon({QPoint(20, 4), QPoint(12, 7), QPoint(17, 12)}));
     }},
    {atClosedPolygon, "Zoom Out",
     [](QPainter& p) {
         p.drawPolygon(QPolygon({QPoint(4, 19), QPoint(8, 5), QPoint(19, 8), QPoint(16, 20)}));
     }},
    {atFreehand, "New freehand annotation",
     [](QPainter& p) {
         QPainterPath path(QPointF(3, 16));
         path.cubicTo(8, 2, 12, 24, 20, 7);
         p.drawPath(path);
     }},
    {atLine, "New line annotation", [](QPainter& p) { p.drawLine(4, 20, 20, 4); }},
    {atBox, "New box annotation", [](QPainter& p) { p.drawRect(4, 6, 16, 12); }},
    {atFilledBox, "New filled box annotation",
     [](QPainter& p) {
         p.setBrush(kFill);
         p.drawRect(4, 6, 16, 12);
     }},
    {atFilledEllipse, "New filled ellipse annotation",
     [](QPainter& p) {
         p.setBrush(kFill);
         p.drawEllipse(3, 6, 18, 12);
     }},
    {atEllipse, "New filled ellipse annotation", [](QPainter& p) { p.drawEllipse(3, 6, 18, 12); }},
    {atHighlight, "New highlight annotation",
     [](QPainter& p) {
         p.fillRect(3, 8, 18, 9, QColor(255, 230, 0));
         p.drawLine(5, 12, 19, 12);
     }},
    {atText, "New text annotation",
     [](QPainter& p) {
         p.drawLine(6, 20, 12, 4);
         p.drawLine(12, 4, 18, 20);
         p.drawLine(8, 14, 16, 14);
     }},
    {atNotes, "New notes annotation",
     [](QPainter& p) {
         p.setBrush(QColor(255, 245, 160));
         p.drawRect(4, 3, 16, 18);
         for (int y = 8; y <= 16; y += 4) p.drawLine(7, y, 17, y);
     }},
};

void DrawDelete(QPainter& p) {
    p.setPen(QPen(QColor(190, 30, 30), 2.5));
    p.drawLine(6, 6, 18, 18);
    p.drawLine(18, 6, 6, 18);
}

void DrawProperties(QPainter& p) {
    const QColor colors[] = {QColor(220, 50, 50), QColor(60, 170, 60), QColor(60, 90, 220)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colors[i]);
        // The centres come out as (7, 16), (12, 7) and (17, 16): three discs of radius 5 set in a
        // triangle.
        p.drawEllipse(QPoint(i == 1 ? 12 : 7 + i * 5, i == 1 ? 7 : 16), 5, 5);
    }
}

// Prepares the pen and antialiasing before calling draw, so a callback sets only what differs. The
// transparent fill is needed because a new QPixmap has undefined content.
QIcon ToolIcon(TDrawIcon draw) {
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kInk, 1.6));
    draw(painter);
    return QIcon(picture);
}

// A text typed where it shows: a frameless editor over the text box. Leaving it or Ctrl+Enter
// keeps what was typed, Escape drops it.
class TInPlaceText : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Runs at most once per assignment, through Done. keep tells whether the typed text is to be
    // stored or dropped.
    std::function<void(bool keep)> OnDone;

protected:
    // Enter without Ctrl goes to the base class and starts a new line, so a text can have several
    // lines.
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (event->key() == Qt::Key_Escape) return Done(false);
        if (enter && (event->modifiers() & Qt::ControlModifier)) return Done(true);
        QPlainTextEdit::keyPressEvent(event);
        // Keys it has no use for stop here instead of reaching the window's own keys.
        event->accept();
    }
    void keyReleaseEvent(QKeyEvent* event) override { event->accept(); }
    // This also runs when the editor is hidden while it has the focus, which happens during Done
    // itself; OnDone is empty by then and the second call does nothing.
    void focusOutEvent(QFocusEvent* event) override {
        QPlainTextEdit::focusOutEvent(event);
        Done(true);
    }

private:
    void Done(bool keep) {
        // OnDone is emptied before the call because the callback hides the editor, and the lost
        // focus comes back here as Done(true). Without the exchange, Escape would end up keeping
        // the text.
        if (auto done = std::exchange(OnDone, nullptr)) done(keep);
    }
};

// Red is in the lowest byte: 0x0000FF gives pure red and 0xFF0000 pure blue. Bits above the low 24
// are ignored.
QColor FromBgr(int32_t bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The inverse of FromBgr: red 30, green 144, blue 255 give 0xFF901E. Alpha is not stored, so a
// see-through colour comes back opaque.
int32_t ToBgr(const QColor& c) {
    return c.red() | c.green() << 8 | c.blue() << 16;
}

QToolButton* Button(QWidget* parent, const QString& hint, TDrawIcon draw) {
    auto* button = new QToolButton(parent);
    button->setToolTip(hint);
    button->setIcon(ToolIcon(draw));
    button->setIconSize(QSize(24, 24));
    return button;
}

}  // namespace

// Fills FToolButtons in the order the buttons are shown: the table's tools, then delete, then
// properties. The buttons are children of the panel, so Qt deletes them with it.
QWidget* TMainForm::CreateToolPanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 2, 0, 2);
    // Stretches on both sides keep the group centred however wide the window is.
    row->addStretch(1);
    for (const TToolButton& t : AnnotationToolButtons) {
        QToolButton* button = Button(panel, t.Hint, t.Draw);
        connect(button, &QToolButton::clicked, this, [this, tool = t.Tool] { ChooseTool(tool); });
        FToolButtons.push_back(button);
        row->addWidget(button);
    }
    QToolButton* remove = Button(panel, "Delete annotation", DrawDelete);
    connect(remove, &QToolButton::clicked, this, [this] { DeleteAnnotations(); });
    QToolButton* properties = Button(panel, "Set Properties", DrawProperties);
    // FProperties is read when the button is clicked, not here, so the properties panel may be
    // created after this row.
    connect(properties, &QToolButton::clicked, this,
            [this] { FProperties->setVisible(!FProperties->isVisible()); });
    FToolButtons.push_back(remove);
    FToolButtons.push_back(properties);
    row->addWidget(remove);
    row->addWidget(properties);
    row->addStretch(1);
    return panel;
}

// Translates the stored settings in FStyle into Qt types for the layer and the properties panel.
// In FontStyle, bit 1 is bold and bit 2 italic, so a value of 3 gives both.
TObjectStyle TMainForm::ObjectStyle() const {
    TObjectStyle style;
    style.PenColor = FromBgr(FStyle.PenColor);
    style.FillColor = FromBgr(FStyle.FillColor);
    style.PenWidth = FStyle.PenWidth;
    style.Font = QFont(QString::fromStdString(FStyle.FontName));
    // QFont accepts only point sizes above zero, so a stored size of 0 or less becomes 1.
    style.Font.setPointSize(std::max(FStyle.FontSize, 1));
    style.Font.setBold(FStyle.FontStyle & 1);
    style.Font.setItalic(FStyle.FontStyle & 2);
    return style;
}

void TMainForm::ChooseTool(TAnnotationTool tool) {
    // The selection-mode buttons let go: the view's mouse belongs to the tool now.
    if (QAction* down = FModeGroup->checkedAction()) down->setChecked(false);
    FLayer->SetTool(tool, ObjectStyle());
    // SetTool may finish or drop an object that was still being placed, and the repaint shows the
    // result.
    FView->viewport()->update();
}

void TMainForm::DeleteAnnotations() {
    FLayer->DeleteSelected();
    FView->viewport()->update();
}

// Opens an editor over a text or notes object that was just placed; other kinds need no typing and
// return at once. The object must be an element of the layer's own list, since its index is worked
// out from its address.
void TMainForm::AnnotationPlaced(TAnnotation& object) {
    if (object.Kind != akText || object.Points.size() < 2) return;
    // By place, not by reference: the objects may move while the editor is open.
    const size_t index = size_t(&object - FLayer->Objects().data());
    // The two points are in drag order, so a drag up or to the left needs normalising before the
    // corners can serve as top left and bottom right.
    const QRectF box = QRectF(object.Points[0], object.Points[1]).normalized();
    auto* editor = new TInPlaceText(FView->viewport());
    editor->setFrameShape(QFrame::NoFrame);
    QFont font = object.Font;
    // Zoom is a percentage: a 12 point font at 200 is edited at 24 points, to match the enlarged
    // picture. A font sized in pixels reports -1 here and is left alone.
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * FView->Zoom() / 100.0);
    editor->setFont(font);
    editor->setPlainText(object.Text);
    editor->setGeometry(
        QRectF(FView->ToViewport(box.topLeft()), FView->ToViewport(box.bottomRight())).toRect());
    // The bounds check covers a list that has shrunk while the editor was open: if the index no
    // longer exists, the typed text is dropped.
    editor->OnDone = [this, editor, index](bool keep) {
        std::vector<TAnnotation>& objects = FLayer->Objects();
        if (keep && index < objects.size()) objects[index].Text = editor->toPlainText();
        editor->hide();
        // The callback runs inside one of the editor's own event handlers, so the deletion has to
        // wait until control is back in the event loop.
        editor->deleteLater();
        FView->viewport()->update();
    };
    editor->show();
    editor->setFocus();
}

// Carries the panel's values to FStyle, to the settings of the next object, to the selected
// objects and to the view's wand. The font is read first because LabelFont may throw; the message
// is then shown and nothing has been changed.
void TMainForm::ApplyProperties() {
    QFont font;
    try {
        font = FProperties->LabelFont();
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), this);
        return;
    }
    FStyle.PenColor = ToBgr(FProperties->PenColor());
    FStyle.FillColor = ToBgr(FProperties->FillColor());
    FStyle.PenWidth = FProperties->PenWidth();
    FStyle.FontName = font.family().toStdString();
    FStyle.FontSize = font.pointSize();
    // The labels show bold and italic only; underline and strike-out stay as they were.
    FStyle.FontStyle = (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (FStyle.FontStyle & 12);
    TAnnotation& next = FLayer->NextObjectSettings();
    next.PenColor = FProperties->PenColor();
    next.PenWidth = FStyle.PenWidth;
    next.BrushColor = FProperties->PenColor();
    next.Font = font;
    for (TAnnotation& o : FLayer->Objects()) {
        if (!o.Selected) continue;
        o.PenColor = FProperties->PenColor();
        // An arrow keeps its own pen width, which NextObject fixes at 5. Its brush fills the head,
        // so it follows the pen colour and not the fill colour.
        if (o.Kind == akLine && o.ArrowEnd) {
            o.BrushColor = FProperties->PenColor();
            continue;
        }
        o.PenWidth = FStyle.PenWidth;
        o.BrushColor = FProperties->FillColor();
        if (o.Kind != akLine) o.Font = font;
    }
    // At start no tool is chosen yet: the selection modes keep the mouse.
    if (FLayer->Tool() != atNone) FLayer->SelectObjects();
    FView->SetMagicWandMode(FProperties->WandMode());
    FView->SetMagicWandTolerance(FProperties->WandTolerance());
    FView->viewport()->update();
}

// The opposite direction to ApplyProperties. Going through ObjectStyle means the panel gets
// decoded colours and a font size of at least 1.
void TMainForm::ShowStyleInPanel() {
    const TObjectStyle style = ObjectStyle();
    FProperties->SetPenColor(style.PenColor);
    FProperties->SetFillColor(style.FillColor);
    FProperties->SetPenWidth(FStyle.PenWidth);
    FProperties->SetLabelFont(style.Font);
}

// Offers a click, in bitmap coordinates, to an action waiting for one, and returns true if it was
// used up. A pending paste goes before a colour pick, and the pen pick goes before the fill pick
// if both flags are set.
bool TMainForm::TakeViewClick(const QPoint& at) {
    if (FPasteAtPointPending) {
        PasteAtPoint(at);
        return true;
    }
    if (!FPickPenColor && !FPickFillColor) return false;
    // A click outside the picture has no pixel to read. It changes no colour but still ends the
    // pick below and counts as taken.
    if (FView->Image().rect().contains(at)) {
        const QColor color = FView->Image().pixelColor(at);
        if (FPickPenColor)
            FProperties->SetPenColor(color);
        else
            FProperties->SetFillColor(color);
    }
    FPickPenColor = FPickFillColor = false;
    return true;
}

// Replaces the picture with one that has the objects drawn in, after which they can no longer be
// selected or changed. The early return also spares a picture without objects the conversion to
// RGB32 that BurntIn makes.
void TMainForm::BurnAnnotations() {
    if (FLayer->Objects().empty() || FView->Image().isNull()) return;
    FView->SetImage(BurntIn(FView->Image(), FLayer->Objects()));
    // The objects are now part of the pixels; left in the list, they would be drawn a second time
    // on top.
    FLayer->Clear();
}

}  // namespace rastiv
