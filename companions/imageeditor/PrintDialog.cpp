/*
 * Collects print settings from widgets and draws the picture by them, on a small sheet or on a
 * printer. The widgets are the only store of the settings: Settings reads them afresh, and both
 * Redraw and PrintOn place the picture through PrintRect, which works in inches. They differ in
 * the factor from inches to pixels or dots, and in the page: the preview uses FPage, printing asks
 * the printer for its paper. Changes to the controls lead to Redraw.
 */
#include "companions/imageeditor/PrintDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace rastiv {

namespace {

// In pixels; the width of the sheet follows from the page's proportions.
constexpr double PreviewHeight = 260;

// What an edit gives when its text is no number.
constexpr std::array<double, 7> EditFallbacks = {0, 0, 0, 0, 1, 1, 1};

QGroupBox* Group(QWidget* parent, const char* title) {
    return new QGroupBox(title, parent);
}

}  // namespace

TfPrint::TfPrint(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Print");
    // In the order of TPrintEdit, like EditFallbacks, since the enum is the index into all of
    // them.
    static constexpr std::array<const char*, 7> starts = {"1", "1", "1", "1", "2", "2", "1"};
    for (size_t i = 0; i < FEdits.size(); ++i) {
        FEdits[i] = new QLineEdit(starts[i], this);
        connect(FEdits[i], &QLineEdit::textChanged, this, [this] { Redraw(); });
    }
    auto* margins = Group(this, " Margins (inches) ");
    auto* marginRows = new QFormLayout(margins);
    for (TPrintEdit e : {peTop, peLeft, peRight, peBottom})
        marginRows->addRow(PrintEditNames[e], FEdits[e]);

    auto* position = Group(this, " Position ");
    auto* grid = new QGridLayout(position);
    FPositions = new QButtonGroup(this);
    for (int i = 0; i < 9; ++i) {
        auto* button = new QPushButton(position);
        button->setCheckable(true);
        button->setFixedSize(24, 24);
        // The id encodes the place as row * 3 + column, which Settings takes apart again: id 5 is
        // row 1, column 2, the right edge at middle height.
        FPositions->addButton(button, i);
        grid->addWidget(button, i / 3, i % 3);
    }
    FPositions->button(4)->setChecked(true);
    // idClicked answers clicks only, so checking a button from code does not redraw the preview.
    connect(FPositions, &QButtonGroup::idClicked, this, [this] { Redraw(); });

    auto* size = Group(this, " Size ");
    auto* sizeRows = new QFormLayout(size);
    FSize = new QComboBox(size);
    // The order must match TPrintSize, because Settings casts the index to it.
    FSize->addItems({"Normal", "Fit to page", "Stretch to page", "Specified size"});
    FSize->setCurrentIndex(psFitToPage);
    sizeRows->addRow(FSize);
    sizeRows->addRow("Width", FEdits[peWidth]);
    sizeRows->addRow("Height", FEdits[peHeight]);
    // Connected after the index is set: Redraw uses FView, which is still null at this point.
    connect(FSize, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });

    auto* gamma = Group(this, " Gamma correction ");
    (new QFormLayout(gamma))->addRow("Value", FEdits[peGamma]);

    auto* preview = Group(this, " Preview ");
    FView = new QLabel(preview);
    FView->setMinimumSize(int(PreviewHeight), int(PreviewHeight));
    FView->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(preview))->addWidget(FView);

    auto* setup = new QPushButton("Printer Setup", this);
    connect(setup, &QPushButton::clicked, this, [this] {
        // The callback must give the page size in inches. An empty size is stored as it is, and
        // Redraw then leaves the last preview standing.
        if (OnPrinterSetup) FPage = OnPrinterSetup();
        Redraw();
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    // The element type is spelled out because the group boxes and the button have different
    // pointer types, from which none could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{margins, position, size, gamma, setup})
        left->addWidget(w);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(preview, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);
    Redraw();
}

void TfPrint::SetPicture(const QImage& image, double dpi, const QSizeF& page) {
    FImage = image;
    FDpi = dpi;
    // An empty page size keeps the page known so far, so the picture can be changed alone.
    if (!page.isEmpty()) FPage = page;
    Redraw();
}

TPrintSettings TfPrint::Settings() const {
    TPrintSettings s;
    auto value = [this](TPrintEdit e) {
        // "0,5" reads as 0.5. A cleared margin counts as 0, a cleared width, height or gamma as 1.
        return LenientNumber(FEdits[e]->text(), EditFallbacks[e]);
    };
    s.Top = value(peTop);
    s.Left = value(peLeft);
    s.Right = value(peRight);
    s.Bottom = value(peBottom);
    s.Width = value(peWidth);
    s.Height = value(peHeight);
    s.Gamma = value(peGamma);
    // checkedId is -1 when no button is checked; that is taken as 0, the top left.
    const int position = std::max(FPositions->checkedId(), 0);
    s.Column = position % 3;
    s.Row = position / 3;
    s.Size = TPrintSize(FSize->currentIndex());
    return s;
}

void TfPrint::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Redraw();
}

void TfPrint::Redraw() {
    const bool specified = FSize->currentIndex() == psSpecified;
    // Set before the early return, so the two edits follow the size mode even without a page.
    FEdits[peWidth]->setEnabled(specified);
    FEdits[peHeight]->setEnabled(specified);
    // Also keeps the height from being 0 in the division below.
    if (FPage.isEmpty()) return;
    // Pixels per inch of the sheet: a page of 8.27 x 11.69 gives about 22.24, so the sheet is 183
    // x 260.
    const double scale = PreviewHeight / FPage.height();
    FPreview = QImage(QSize(int(FPage.width() * scale), int(PreviewHeight)), QImage::Format_RGB32);
    FPreview.fill(Qt::white);
    if (!FImage.isNull()) {
        const TPrintSettings s = Settings();
        const QRectF rect = PrintRect(FPage, s, FImage.size(), FDpi);
        // The painter lives in this block so that it has finished with FPreview before the pixmap
        // is made from it. The full picture is gamma corrected anew on each redraw, so large
        // pictures cost time at every keystroke.
        QPainter painter(&FPreview);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect.topLeft() * scale, rect.size() * scale),
                          GammaCorrected(FImage, s.Gamma));
    }
    FView->setPixmap(QPixmap::fromImage(FPreview));
}

void TfPrint::PrintOn(QPrinter& printer) const {
    // Leaves before a painter is opened, so without a picture no job is started.
    if (FImage.isNull()) return;
    // Puts the origin at the corner of the paper instead of the printable area, which matches
    // paperRect and makes the margins count from the paper's edge.
    printer.setFullPage(true);
    const TPrintSettings s = Settings();
    const QRectF rect = PrintRect(printer.paperRect(QPrinter::Inch).size(), s, FImage.size(), FDpi);
    const double dpi = printer.resolution();
    QPainter painter(&printer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Inches times resolution gives dots: a left edge at 1 inch lies at dot 600 on a 600 dpi
    // printer. The painter's end on return completes the job.
    painter.drawImage(QRectF(rect.topLeft() * dpi, rect.size() * dpi),
                      GammaCorrected(FImage, s.Gamma));
}

}  // namespace rastiv

#include "moc_PrintDialog.cpp"
