/*
 * Shows a recorded report page by page in a window and prints it on demand. The print object holds
 * the page image; the form sizes that image for the chosen zoom, has the print object draw the
 * current page into it and copies the result into a label. The page buttons and keys write the
 * number edit and then go through PgNumbExit, which checks the number, while zoom changes end in
 * ZoomFactorChange. The constructor draws no page, so SetStartZoom has to follow it.
 */
#include "filemanager/report/PreviewForm.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <cmath>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/QtImages.h"
#include "platform/graphics/ScreenMetrics.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace {

QToolButton* PageButton(QWidget* parent, const char* name, Qt::ArrowType arrow, const char* hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setArrowType(arrow);
    b->setFixedSize(26, 22);
    b->setToolTip(hint);
    return b;
}

}  // namespace

TPreviewForm::TPreviewForm(TMWPrintObject* printObject, QWidget* parent)
    : QDialog(parent), FPrintObject(printObject) {
    setObjectName("PreviewForm");
    setWindowTitle("Print Preview");
    resize(620, 460);
    setMinimumWidth(480);
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(14);
    setFont(font);
    // A screen that reports no resolution counts as 96 pixels per inch; a zero here would shrink
    // the page image to a single pixel.
    FScreenResolution = platform::ScreenSettings().PixelsPerInch > 0
                            ? platform::ScreenSettings().PixelsPerInch
                            : 96;

    auto* top = new QWidget(this);
    top->setFixedHeight(34);
    auto* bar = new QHBoxLayout(top);
    bar->setContentsMargins(4, 2, 4, 2);
    auto* closeBtn = new QPushButton("&Close", top);
    closeBtn->setObjectName("CloseBtn");
    closeBtn->setToolTip("close preview");
    closeBtn->setFixedSize(113, 28);
    auto* printBtn = new QPushButton("&Print", top);
    printBtn->setObjectName("PrintBtn");
    printBtn->setToolTip("print document");
    printBtn->setFixedSize(113, 28);
    auto* zoomLabel = new QLabel("ZOOM", top);
    zoomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ZoomFactor = new QComboBox(top);
    ZoomFactor->setObjectName("ZoomFactor");
    ZoomFactor->addItems({"60 %", "70 %", "80 %", "90 %", "100 %"});
    auto* first = PageButton(top, "FirstPage", Qt::UpArrow, "first page");
    auto* prev = PageButton(top, "PrevPage", Qt::LeftArrow, "previous page");
    PgNumb = new QLineEdit("1", top);
    PgNumb->setObjectName("PgNumb");
    PgNumb->setFixedSize(43, 22);
    PgNumb->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), PgNumb));
    auto* next = PageButton(top, "NextPage", Qt::RightArrow, "next page");
    auto* last = PageButton(top, "LastPage", Qt::DownArrow, "last page");
    for (QWidget* w : std::initializer_list<QWidget*>{closeBtn, printBtn, zoomLabel, ZoomFactor,
                                                      first, prev, PgNumb, next, last})
        bar->addWidget(w);
    bar->addStretch();

    PreviewPane = new QScrollArea(this);
    PreviewPane->setObjectName("PreviewPane");
    PreviewPane->setAlignment(Qt::AlignCenter);
    PreviewPane->setBackgroundRole(QPalette::Dark);
    PreviewImage = new QLabel;
    PreviewImage->setObjectName("DisplayPage");
    // The scroll area takes ownership of the label but does not resize it, so ShowCurrentPage sets
    // the label's size itself after each drawing.
    PreviewPane->setWidget(PreviewImage);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(PreviewPane);

    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(printBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
    connect(first, &QToolButton::clicked, this, [this] { FirstPageClick(); });
    connect(prev, &QToolButton::clicked, this, [this] { PrevPageClick(); });
    connect(next, &QToolButton::clicked, this, [this] { NextPageClick(); });
    connect(last, &QToolButton::clicked, this, [this] { LastPageClick(); });
    connect(PgNumb, &QLineEdit::editingFinished, this, [this] { PgNumbExit(); });
    // This signal comes only from a choice by the user, not from setCurrentIndex, so code that
    // sets the index calls ZoomFactorChange itself.
    connect(ZoomFactor, &QComboBox::activated, this, [this] { ZoomFactorChange(); });
    // The window sees the keys before the control that has the focus.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    installEventFilter(this);
    setWindowState(Qt::WindowMaximized);
}

// The zoom value doubles as an index into the combo box, so its order must match the entries added
// in the constructor.
void TPreviewForm::SetStartZoom(Percentages start) {
    FStartZoom = start;
    FormShow();
}

// The page is set to 1 before ZoomFactorChange because that call draws FCurrentPage. The last-page
// button is found by its object name, so renaming it in the constructor would leave a null pointer
// here.
void TPreviewForm::FormShow() {
    ZoomFactor->setCurrentIndex(FStartZoom);
    FCurrentPage = 1;
    PgNumb->setText("1");
    findChild<QToolButton*>("LastPage")
        ->setToolTip(QString("last page (%1)").arg(FPrintObject->ReportPageTotal()));
    ZoomFactorChange();
}

// Sizes the page image as zoom times resolution times paper inches, with width and height swapped
// for landscape. A sheet of 8.5 by 11 inches at 96 pixels per inch and 60 % gives 489.6 by 633.6,
// rounded to 490 by 634. The lower bound of 1 keeps the image from being empty for papers whose
// table size is 0.
void TPreviewForm::ZoomFactorChange() {
    const float z = float(PreviewZoomPercents[size_t(ZoomFactor->currentIndex())]) / 100.0f;
    const TPaperSize& paper = PaperSizeTable(FPrintObject->PaperSize);
    const bool landscape = FPrintObject->Orientation == poLandscape;
    const float pw = landscape ? paper.Height : paper.Width,
                ph = landscape ? paper.Width : paper.Height;
    platform::Bitmap& image = FPrintObject->PreviewImage();
    image.SetSize(std::max(1, int32_t(std::lround(z * (float(FScreenResolution) * pw)))),
                  std::max(1, int32_t(std::lround(z * (float(FScreenResolution) * ph)))));
    // Fonts given in points follow the zoom.
    platform::Canvas& canvas = image.GetCanvas();
    platform::TFont font = canvas.Font();
    font.PixelsPerInch = int32_t(float(FScreenResolution) * z);
    canvas.SetFont(font);
    // Has to come before the drawing, as the print object turns inches into pixels with this
    // scale.
    FPrintObject->SetScale(z);
    ShowCurrentPage();
}

void TPreviewForm::ShowCurrentPage() {
    try {
        FPrintObject->ShowPage(FCurrentPage);
    } catch (const std::exception&) {
        platform::ShowMessage("There was an error displaying the page.", this);
    }
    const platform::Bitmap& image = FPrintObject->PreviewImage();
    PreviewImage->setPixmap(QPixmap::fromImage(platform::ToQImage(image)));
    PreviewImage->resize(image.Width(), image.Height());
}

// Gives 0 for an empty edit or a number too large for an integer. The previous-page step then does
// nothing, while the next-page step goes to page 1 if the report has pages.
int32_t TPreviewForm::EditNumber() const {
    bool ok = false;
    const int32_t n = PgNumb->text().toInt(&ok);
    return ok ? n : 0;
}

// Applies the number in the edit. Empty text becomes 1, and the result is held between 1 and the
// page total: with 12 pages, 0 gives 1 and 40 gives 12. The total counts as at least 1, since
// clamp needs an upper bound no lower than the lower one.
void TPreviewForm::PgNumbExit() {
    if (PgNumb->text().isEmpty()) PgNumb->setText("1");
    bool ok = false;
    int32_t n = PgNumb->text().toInt(&ok);
    if (!ok) {
        // Only digits pass the edit: a number too long for an integer.
        platform::ShowMessage("Error in page number.\n'" + PgNumb->text().toStdString() +
                                  "' is not a valid integer value",
                              this);
        return;
    }
    n = std::clamp(n, 1, std::max(1, FPrintObject->ReportPageTotal()));
    PgNumb->setText(QString::number(n));
    FCurrentPage = n;
    ShowCurrentPage();
}

void TPreviewForm::FirstPageClick() {
    PgNumb->setText("1");
    PgNumbExit();
}

void TPreviewForm::LastPageClick() {
    PgNumb->setText(QString::number(FPrintObject->ReportPageTotal()));
    PgNumbExit();
}

void TPreviewForm::PrevPageClick() {
    if (EditNumber() <= 1) return;
    PgNumb->setText(QString::number(EditNumber() - 1));
    PgNumbExit();
}

void TPreviewForm::NextPageClick() {
    if (EditNumber() >= FPrintObject->ReportPageTotal()) return;
    PgNumb->setText(QString::number(EditNumber() + 1));
    PgNumbExit();
}

// The preview's zoom must not reach the paper, so the scale is 1 while printing. The old one is
// put back after a reported failure as well, and SetScale reads the device metrics again each
// time.
void TPreviewForm::PrintBtnClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const float scale = FPrintObject->GetScale();
    FPrintObject->SetScale(1);
    try {
        FPrintObject->PrintRecordedPages();
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), this);
    }
    FPrintObject->SetScale(scale);
    QApplication::restoreOverrideCursor();
}

bool TPreviewForm::FormKeyDown(int key) {
    QScrollBar* v = PreviewPane->verticalScrollBar();
    switch (key) {
        case Qt::Key_Escape:
            reject();
            return true;
        case Qt::Key_PageUp:  // back, as everywhere else
            PrevPageClick();
            return true;
        case Qt::Key_PageDown:
            NextPageClick();
            return true;
        case Qt::Key_Up:
            // Ten pixels a step, ending exactly at the edge: from 7 the bar goes to 0. Arrow keys
            // are used up here, so with the focus in the zoom box they scroll the page and do not
            // change the entry.
            v->setValue(v->value() <= 10 ? 0 : v->value() - 10);
            return true;
        case Qt::Key_Down:
            v->setValue(std::min(v->value() + 10, v->maximum()));
            return true;
        default:
            return false;
    }
}

bool TPreviewForm::FormKeyPress(const QString& text) {
    const int i = ZoomFactor->currentIndex();
    if (text == "+") {
        if (i < ZoomFactor->count() - 1) ZoomFactor->setCurrentIndex(i + 1);
    } else if (text == "-") {
        if (i > 0) ZoomFactor->setCurrentIndex(i - 1);
    } else {
        return false;
    }
    ZoomFactorChange();
    return true;
}

// Sees the key presses of the window and of the controls hooked up in the constructor.
// FormKeyPress is asked only when FormKeyDown has left the key; digits are used by neither and go
// on to the control that has the focus.
bool TPreviewForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Used keys end here, or a key a control passes on would reach the window again.
        if (FormKeyDown(key->key()) || FormKeyPress(key->text())) return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qeldesk
