// The main window's annotation side: the tool buttons under the view, the properties panel and
// its Apply, the colour picks, and the objects burnt into the picture before it is saved.
#include <QActionGroup>
#include <QHBoxLayout>
#include <QToolButton>

#include "companions/imageeditor/AnnotationLayer.h"
#include "companions/imageeditor/ImageView.h"
#include "companions/imageeditor/MainForm.h"
#include "companions/imageeditor/PropertiesPanel.h"
#include "platform/ui/Dialogs.h"

namespace rastiv {

namespace {

struct TToolButton {
    TAnnotationTool Tool;
    const char* Hint;
};

// In the panel's order; the two ellipse buttons share their hint.
const TToolButton AnnotationToolButtons[] = {
    {atArrow, "New Arrow annotation"},
    {atClosedPolygon, "Zoom Out"},
    {atFreehand, "New freehand annotation"},
    {atLine, "New line annotation"},
    {atBox, "New box annotation"},
    {atFilledBox, "New filled box annotation"},
    {atFilledEllipse, "New filled ellipse annotation"},
    {atEllipse, "New filled ellipse annotation"},
    {atHighlight, "New highlight annotation"},
    {atText, "New text annotation"},
    {atNotes, "New notes annotation"},
};

QColor FromBgr(int32_t bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int32_t ToBgr(const QColor& c) {
    return c.red() | c.green() << 8 | c.blue() << 16;
}

QToolButton* Button(QWidget* parent, const QString& hint, const QString& text) {
    auto* button = new QToolButton(parent);
    button->setToolTip(hint);
    button->setText(text);
    return button;
}

}  // namespace

QWidget* TMainForm::CreateToolPanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 2, 0, 2);
    // Stretches on both sides keep the group centred however wide the window is.
    row->addStretch(1);
    int n = 0;
    for (const TToolButton& t : AnnotationToolButtons) {
        QToolButton* button = Button(panel, t.Hint, QString::number(++n));
        connect(button, &QToolButton::clicked, this, [this, tool = t.Tool] { ChooseTool(tool); });
        FToolButtons.push_back(button);
        row->addWidget(button);
    }
    QToolButton* remove = Button(panel, "Delete annotation", "Del");
    connect(remove, &QToolButton::clicked, this, [this] { DeleteAnnotations(); });
    QToolButton* properties = Button(panel, "Set Properties", "P");
    connect(properties, &QToolButton::clicked, this,
            [this] { FProperties->setVisible(!FProperties->isVisible()); });
    FToolButtons.push_back(remove);
    FToolButtons.push_back(properties);
    row->addWidget(remove);
    row->addWidget(properties);
    row->addStretch(1);
    return panel;
}

TObjectStyle TMainForm::ObjectStyle() const {
    TObjectStyle style;
    style.PenColor = FromBgr(FStyle.PenColor);
    style.FillColor = FromBgr(FStyle.FillColor);
    style.PenWidth = FStyle.PenWidth;
    style.Font = QFont(QString::fromStdString(FStyle.FontName));
    style.Font.setPointSize(std::max(FStyle.FontSize, 1));
    style.Font.setBold(FStyle.FontStyle & 1);
    style.Font.setItalic(FStyle.FontStyle & 2);
    return style;
}

void TMainForm::ChooseTool(TAnnotationTool tool) {
    // The selection-mode buttons let go: the view's mouse belongs to the tool now.
    if (QAction* down = FModeGroup->checkedAction()) down->setChecked(false);
    FLayer->SetTool(tool, ObjectStyle());
    FView->viewport()->update();
}

void TMainForm::DeleteAnnotations() {
    FLayer->DeleteSelected();
    FView->viewport()->update();
}

void TMainForm::AnnotationPlaced(TAnnotation& object) {
    if (object.Kind != akText) return;
    std::string text;
    if (platform::InputQuery("Text annotation", "Text:", text, this))
        object.Text = QString::fromStdString(text);
}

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

void TMainForm::ShowStyleInPanel() {
    const TObjectStyle style = ObjectStyle();
    FProperties->SetPenColor(style.PenColor);
    FProperties->SetFillColor(style.FillColor);
    FProperties->SetPenWidth(FStyle.PenWidth);
    FProperties->SetLabelFont(style.Font);
}

bool TMainForm::TakeViewClick(const QPoint& at) {
    if (FPasteAtPointPending) {
        PasteAtPoint(at);
        return true;
    }
    if (!FPickPenColor && !FPickFillColor) return false;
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

void TMainForm::BurnAnnotations() {
    if (FLayer->Objects().empty() || FView->Image().isNull()) return;
    FView->SetImage(BurntIn(FView->Image(), FLayer->Objects()));
    FLayer->Clear();
}

}  // namespace rastiv
