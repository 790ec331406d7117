/*
 * Edits the file filters and the thumbnail kinds held by a TFileFilters, which is borrowed by
 * reference and must outlive the dialog. Execute loads both pages through FormShow, then runs the
 * dialog or hands it to OnExecute. The two pages are stored by different routes: Button1Click
 * turns the table rows into captions for Replace, while FormClose gathers the checked boxes into
 * one token string. Boxes is parallel to ThumbKinds(), so an index into one is used for the other
 * throughout.
 */
#include "filemanager/window/FilterDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "filemanager/window/FileFilters.h"

namespace qeldesk {

const std::vector<TThumbKind>& ThumbKinds() {
    // Each token ends in a space because FormClose joins tokens without a separator: BMP and JPG
    // checked give ".BMP .JPG ". The order here is also the order of the boxes on the page and of
    // the tokens in the stored text.
    static const std::vector<TThumbKind> kinds = {
        {"cbxDWG", "Autocad Drawings (DWG) ", ".DWG ", "DWG", true},
        {"cbxBMP", "BMP", ".BMP ", "BMP", true},
        {"cbxJPG", "JPG", ".JPG ", "JPG", true},
        {"cbxGif", "Gif", ".GIF ", "GIF", true},
        {"cbxWMF", "WMF", ".WMF ", "WMF", true},
        {"cbxEMF", "EMF", ".EMF ", "EMF", true},
        {"cbxPCX", "PCX", ".PCX ", "PCX", true},
        {"cbxDatacad", "DC5", ".DC5 ", "DC5", true},
        {"cbxPNG", "PNG", ".PNG ", "PNG", true},
        {"cbxTGA", "TGA", ".TGA ", "TGA", true},
        {"cbxPCD", "PCD", ".PCD ", "PCD", true},
        {"cbxPSD", "PSD", ".PSD ", "PSD", true},
        {"cbxEPS", "EPS", ".EPS ", "EPS", true},
        {"cbxICO", "ICO", ".ICO ", "ICO", true},
        {"cbxTif", "TIFF", ".TIF ", "TIF", true},
        {"cbxECW", "ECW", ".ECW ", nullptr, false},
        {"cbxPDF", "PDF", ".PDF ", "PDF", true},
        {"cbxDXF", "DXF", ".DXF ", "DXF", false},
        {"cbxPLT", "PLT", ".PLT ", "PLT", false},
        {"cbxWin", "Windows (ME, 2000, XP) ", ".WINDOWS ", "WINDOWS", true},
        {"cbxDWGB", "DWG (without tumb)", ".DWGB ", "DWGB", false},
        {"cbxDWGH", "DWG (High Resolution)", ".DWGH ", "DWGH", false},
    };
    return kinds;
}

namespace {

QPushButton* MakeButton(QWidget* parent, QBoxLayout* layout, const char* name,
                        const char* caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default otherwise, and Enter pressed while working in the
    // table could then trigger one of them.
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

}  // namespace

TfFilter::TfFilter(TFileFilters& filters, QWidget* parent) : QDialog(parent), FFilters(filters) {
    setObjectName("fFilter");
    setWindowTitle("Filters");
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    layout->addWidget(PageControl1);

    auto* files = new QWidget(PageControl1);
    files->setObjectName("tsFiles");
    auto* filesLayout = new QVBoxLayout(files);
    gr = new QTableWidget(1, 2, files);
    gr->setObjectName("gr");
    gr->horizontalHeader()->hide();
    gr->verticalHeader()->hide();
    gr->horizontalHeader()->setStretchLastSection(true);
    gr->setColumnWidth(0, 180);
    filesLayout->addWidget(gr);
    auto* fileButtons = new QHBoxLayout;
    btnDelete = MakeButton(files, fileButtons, "btnDelete", "&Delete Row");
    fileButtons->addStretch();
    Button1 = MakeButton(files, fileButtons, "Button1", "OK");
    Button2 = MakeButton(files, fileButtons, "Button2", "Cancel");
    filesLayout->addLayout(fileButtons);
    PageControl1->addTab(files, "&Files");

    auto* thumbs = new QWidget(PageControl1);
    thumbs->setObjectName("tsThumbnails");
    auto* thumbsLayout = new QVBoxLayout(thumbs);
    auto* grid = new QGridLayout;
    // Rounded up so that an odd number of kinds still fits two columns. The 22 kinds give 11 rows,
    // filled downwards: index 10 is the last of the left column, index 12 lands in row 1 of the
    // right one.
    const int rows = static_cast<int>((ThumbKinds().size() + 1) / 2);
    for (size_t i = 0; i < ThumbKinds().size(); ++i) {
        const TThumbKind& kind = ThumbKinds()[i];
        auto* box = new QCheckBox(kind.Caption, thumbs);
        box->setObjectName(kind.Name);
        grid->addWidget(box, static_cast<int>(i) % rows, static_cast<int>(i) / rows);
        Boxes.push_back(box);
    }
    thumbsLayout->addLayout(grid);
    auto* thumbButtons = new QHBoxLayout;
    Button4 = MakeButton(thumbs, thumbButtons, "Button4", "&Enable All");
    Button5 = MakeButton(thumbs, thumbButtons, "Button5", "&Disable All");
    thumbButtons->addStretch();
    Button3 = MakeButton(thumbs, thumbButtons, "Button3", "OK");
    thumbsLayout->addLayout(thumbButtons);
    PageControl1->addTab(thumbs, "&Thumbnails");

    connect(btnDelete, &QPushButton::clicked, this, &TfFilter::btnDeleteClick);
    connect(Button1, &QPushButton::clicked, this, &TfFilter::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // This OK leaves the table of the first page unsaved; accept and reject both pass through
    // done, which stores the check boxes.
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button4, &QPushButton::clicked, this, &TfFilter::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TfFilter::Button5Click);
    resize(460, 380);
}

QCheckBox* TfFilter::Box(const char* name) const {
    for (QCheckBox* box : Boxes)
        if (box->objectName() == QLatin1String(name)) return box;
    return nullptr;
}

int TfFilter::Execute() {
    FormShow();
    // With a handler no modal loop runs, so FormClose is called here by hand. If the handler has
    // already closed the dialog, FClosed turns this second call into nothing.
    if (OnExecute) {
        int result = OnExecute(*this);
        FormClose();
        return result;
    }
    return exec();
}

void TfFilter::FormShow() {
    FClosed = false;
    QList<QAction*> items = FFilters.Items();
    gr->clearContents();
    // The header row, the filters and two empty rows for new ones.
    gr->setRowCount(static_cast<int>(items.size()) + 3);
    gr->setItem(0, 0, new QTableWidgetItem("Filter Name"));
    gr->setItem(0, 1, new QTableWidgetItem("Type (e.g. *.bak;b*.dwg)"));
    for (int i = 0; i < items.size(); ++i) {
        QString caption = items[i]->text();
        // The first bar divides name from mask: "Backup |*.bak" gives "Backup" and "*.bak". Later
        // bars stay in the mask, and a caption without a bar is shown as a mask with an empty
        // name.
        const bool named = caption.contains('|');
        gr->setItem(i + 1, 0,
                    new QTableWidgetItem(named ? caption.section('|', 0, 0).trimmed() : QString()));
        gr->setItem(
            i + 1, 1,
            new QTableWidgetItem(named ? caption.section('|', 1).trimmed() : caption.trimmed()));
    }
    gr->setCurrentCell(1, 0);
    const QString filter = QString::fromStdString(FFilters.ThumbKinds());
    for (size_t i = 0; i < ThumbKinds().size(); ++i) {
        const TThumbKind& kind = ThumbKinds()[i];
        // The null test must come first, as a kind without Test has no text to look for. The
        // search is a case-sensitive substring test.
        Boxes[i]->setChecked(!kind.Test || filter.contains(kind.Test));
    }
}

void TfFilter::btnDeleteClick() {
    const int current = gr->currentRow();
    if (current < 0) return;
    // The texts below move up one row and the last row becomes blank, so the row count stays the
    // same. Fresh items are made because a table item can belong to one cell only; setItem deletes
    // the item it replaces. A cell that was never filled has no item and counts as empty text.
    for (int r = current; r + 1 < gr->rowCount(); ++r)
        for (int c = 0; c < 2; ++c) {
            QTableWidgetItem* below = gr->item(r + 1, c);
            gr->setItem(r, c, new QTableWidgetItem(below ? below->text() : QString()));
        }
    for (int c = 0; c < 2; ++c) gr->setItem(gr->rowCount() - 1, c, new QTableWidgetItem());
}

void TfFilter::Button1Click() {
    QStringList captions;
    for (int r = 1; r < gr->rowCount(); ++r) {
        QString name = gr->item(r, 0) ? gr->item(r, 0)->text() : QString();
        QString mask = gr->item(r, 1) ? gr->item(r, 1)->text() : QString();
        // A row without a mask is no filter.
        if (mask.trimmed().isEmpty()) continue;
        // Joined in the form that FormShow splits again. A row without a name becomes " |*.bak"
        // and comes back with an empty name.
        captions << name + " |" + mask;
    }
    const int current = gr->currentRow();
    // Table row 1 is filter 0, because row 0 holds the headings. With the heading row or no row
    // current, -1 is passed.
    FFilters.Replace(captions, current >= 1 ? current - 1 : -1);
    accept();
}

void TfFilter::Button4Click() {
    for (size_t i = 0; i < ThumbKinds().size(); ++i)
        if (ThumbKinds()[i].Bulk) Boxes[i]->setChecked(true);
}

void TfFilter::Button5Click() {
    for (size_t i = 0; i < ThumbKinds().size(); ++i)
        if (ThumbKinds()[i].Bulk) Boxes[i]->setChecked(false);
}

void TfFilter::FormClose() {
    // Guards against storing twice in one showing; FormShow opens the guard again.
    if (FClosed) return;
    FClosed = true;
    std::string filter;
    for (size_t i = 0; i < ThumbKinds().size(); ++i)
        if (Boxes[i]->isChecked()) filter += ThumbKinds()[i].Token;
    FFilters.SetThumbKinds(filter);
}

void TfFilter::done(int result) {
    // Stored before the base class hides the dialog and lets exec return, so the caller of Execute
    // finds the new thumbnail filter in place.
    FormClose();
    QDialog::done(result);
}

}  // namespace qeldesk

#include "moc_FilterDialog.cpp"
