/*
 * Arranges thumbnails with their file names in rows and columns and draws them on a printer or
 * into a PDF. The two menu functions at the end show the dialog, gather the entries from the main
 * list or a list file, and pass them back to the same dialog, which still holds the title, the
 * columns and the printer. Both outputs take their measures from AlbumLayout, in printer pixels or
 * in points, and walk the entries page by page with one running index. The settings are read when
 * the dialog is built and written when it is accepted.
 */
#include "filemanager/window/ThumbnailAlbum.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "filemanager/common/CadClient.h"
#include "filemanager/common/MainIni.h"
#include "filemanager/common/PictureMakers.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/QtText.h"
#include "filemanager/window/WaitCursor.h"
#include "platform/core/Exception.h"
#include "platform/core/StreamErrors.h"
#include "platform/core/Streams.h"
#include "platform/core/TextCase.h"
#include "platform/graphics/QtCanvas.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace fs = std::filesystem;

namespace {

// The thumbnail picture every entry gets before it is fitted into its box.
constexpr int32_t ThumbWidth = 180, ThumbHeight = 113;
// The PDF page in points, its margins and the caption font's size f.
constexpr int32_t PdfPageWidth = 596, PdfPageHeight = 842;
// PdfFont is the unit of the PDF's spacing; the fonts drawn are chosen on their own in
// WritePdfAlbum, with 8 and 12 points.
constexpr int32_t PdfMarginX = 36, PdfMarginY = 48, PdfFont = 10;
// The printed page's margin in printer pixels.
constexpr int32_t PrintMargin = 150;
constexpr const char* AlbumSection = "dlgAlbum";

// Halves go to the even neighbour, as the column width is rounded.
int32_t RoundHalfEven(double value) {
    // 174.5 has an even whole part and gives 174, while 175.5 gives 176; 174.67 is past the half
    // and gives 175.
    const double down = std::floor(value);
    const double rest = value - down;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(down, 2.0) != 0.0)) return int32_t(down) + 1;
    return int32_t(down);
}

// Works from the column width down to the rows, cutting fractions off after the first step. A PDF
// with 3 columns has 524 by 734 points: columns of 524 / 3, rounded to 175, pictures 157 wide
// (nine tenths) and 98 high, rows of 98 * 1.2 + 10, cut to 127, and (734 - 50) / 127 = 5 rows. The
// five font heights taken off are the room for the page's heading; PrintAlbum starts its first row
// that far down, so the two belong together.
TAlbumLayout AlbumLayout(int32_t usableWidth, int32_t usableHeight, int32_t fontHeight,
                         int32_t columns) {
    TAlbumLayout layout;
    // A column count of 0 would divide by it.
    layout.Columns = std::max(1, columns);
    layout.ColumnWidth = RoundHalfEven(double(usableWidth) / layout.Columns);
    layout.PictureWidth = int32_t(layout.ColumnWidth * 0.9);
    // Multiplied before dividing, since 113 / 180 in whole numbers would be 0.
    layout.PictureHeight = layout.PictureWidth * ThumbHeight / ThumbWidth;
    layout.RowHeight = int32_t(layout.PictureHeight * 1.2 + fontHeight);
    // A page shows at least one row, however small it is.
    if (layout.RowHeight > 0)
        layout.Rows = std::max(1, (usableHeight - 5 * fontHeight) / layout.RowHeight);
    return layout;
}

// The picture's box fitted into the box, centred, its proportions kept.
platform::TRect FitInto(const platform::TRect& box, int32_t width, int32_t height) {
    const int32_t boxW = box.Right - box.Left, boxH = box.Bottom - box.Top;
    // Nothing can be fitted with a side of zero or less, and a width of 0 would be divided by; the
    // result is an empty rectangle at the box's top left.
    if (width <= 0 || height <= 0 || boxW <= 0 || boxH <= 0)
        return {box.Left, box.Top, box.Left, box.Top};
    // The full width is tried first, and the height limits it if the result is too tall. A picture
    // of 180 by 113 in a box of 100 by 50 would be 62 high, so it becomes 79 by 50 and starts 10
    // from the left. The products are taken in 64 bits, as two large sides could overflow 32.
    int32_t w = boxW, h = int32_t(int64_t(height) * boxW / width);
    if (h > boxH) {
        h = boxH;
        w = int32_t(int64_t(width) * boxH / height);
    }
    const int32_t left = box.Left + (boxW - w) / 2, top = box.Top + (boxH - h) / 2;
    return {left, top, left + w, top + h};
}

platform::TFont AlbumFont(int32_t pixelsPerInch, int32_t points, bool bold = false) {
    platform::TFont font;
    font.Name = "Arial";
    // The resolution makes device pixels of the points: 8 points are about 33 pixels at 300 to the
    // inch, and 8 at 72.
    font.PixelsPerInch = pixelsPerInch;
    font.SetSize(points);
    font.Color = platform::clBlack;
    if (bold) font.Style = {platform::fsBold};
    return font;
}

std::string AlbumPageText(int32_t page) {
    return "pg.  " + std::to_string(page) + ".";
}

// Only the last extension is exchanged: "plan.v2.plt" with ".PNG" becomes "plan.v2.PNG".
std::string WithExtension(const std::string& name, const char* ext) {
    return fs::path(name).replace_extension(ext).native();
}

// The entries of the main list: all its rows in list order, or the selected files.
std::vector<tprec> ListedEntries(Tfrv& window, bool all) {
    std::vector<tprec> entries;
    const std::string folder = window.CurrentFolder();
    // Both ways of gathering go through this filter, which drops rows without a record, folders
    // and kinds that have no album picture. The result can therefore be empty although rows are
    // selected, and the callers test for that.
    auto add = [&](const TFileObject* record) {
        if (record && IsAlbumFile(*record)) entries.push_back({folder, record->Name, record->Kind});
    };
    if (all) {
        for (int i = 0; i < window.ListView1->topLevelItemCount(); ++i)
            add(window.RecordOfItem(window.ListView1->topLevelItem(i)));
    } else {
        for (const TFileObject* record : window.SelectedRecords()) add(record);
    }
    return entries;
}

}  // namespace

TAlbumLayout PrintedAlbumLayout(int32_t pageWidth, int32_t pageHeight, int32_t fontHeight,
                                int32_t columns) {
    return AlbumLayout(pageWidth - 2 * PrintMargin, pageHeight - 2 * PrintMargin, fontHeight,
                       columns);
}

// Besides the margins, the header line takes 10 * 12 / 10 = 12 points off the height.
// WritePdfAlbum puts its first row the same 12 points under the margin, so a change here needs one
// there.
TAlbumLayout PdfAlbumLayout(int32_t columns) {
    return AlbumLayout(PdfPageWidth - 2 * PdfMarginX,
                       PdfPageHeight - 2 * PdfMarginY - PdfFont * 12 / 10, PdfFont, columns);
}

// Decides for entries taken from the main list; ReadAlbumList goes by its own table of extensions
// instead.
bool IsAlbumFile(const TFileObject& record) {
    if (record.IsFolder) return false;
    switch (record.Kind) {
        case fkDwg:
        case fkRaster:
        case fkDataCad:
        case fkPlot:
        case fkEcw:
            return true;
        default:
            return false;
    }
}

std::vector<tprec> ReadAlbumList(const std::string& listFile) {
    struct TListKind {
        const char* Ext;
        TFileKind Kind;
    };
    static constexpr TListKind kinds[] = {{".plt", fkPlot}, {".dxf", fkDxf}, {".dwg", fkDwg}};
    std::vector<tprec> entries;
    std::ifstream in(listFile, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // The first dot of the line counts, and the four characters from it are the extension.
        // What follows is cut off, so "/work/a.dwg  2" gives "/work/a.dwg", and the carriage
        // return that binary reading leaves at a line's end does no harm. Lines with no dot or
        // fewer than three characters after it are skipped.
        const size_t dot = line.find('.');
        if (dot == std::string::npos || line.size() < dot + 4) continue;
        const std::string ext = line.substr(dot, 4);
        for (const TListKind& kind : kinds) {
            if (!platform::SameText(ext, kind.Ext)) continue;
            const fs::path path(line.substr(0, dot + 4));
            std::error_code ec;
            // With an error code exists does not throw; a path that cannot be examined counts as
            // missing, and the line is passed over without a message.
            if (fs::exists(path, ec))
                entries.push_back(
                    {path.parent_path().native() + "/", path.filename().native(), kind.Kind});
            break;
        }
    }
    return entries;
}

bool LoadAlbumThumbnail(const tprec& entry, bool monochrome, platform::Bitmap& bitmap) {
    platform::Canvas& canvas = bitmap.GetCanvas();
    // The callers use one bitmap for entry after entry and ignore the result, so it is painted
    // white first: an entry that cannot be loaded then shows an empty picture, not the one before
    // it.
    canvas.SetBrushColor(platform::clWhite);
    canvas.FillRect({0, 0, bitmap.Width(), bitmap.Height()});
    const TPictureMakers& makers = PictureMakers();
    // The makers are callbacks that may be unset, which counts as a picture that failed. Only this
    // branch passes monochrome on; the other kinds are loaded as they are.
    if (entry.Kind == fkDwg)
        return makers.DwgPreviewToBitmap &&
               makers.DwgPreviewToBitmap(entry.Folder, entry.Name, bitmap, monochrome);
    if (!makers.LoadAlbumPicture) return false;
    // A plot's picture is a PNG of the same name in the folder's "thumbs/" subfolder, and a
    // fkDataCad file has a BMP beside it. The remaining kinds are loaded from the file itself.
    switch (entry.Kind) {
        case fkPlot:
            return makers.LoadAlbumPicture(entry.Folder + "thumbs/",
                                           WithExtension(entry.Name, ".PNG"), bitmap);
        case fkDataCad:
            return makers.LoadAlbumPicture(entry.Folder, WithExtension(entry.Name, ".BMP"), bitmap);
        default:
            return makers.LoadAlbumPicture(entry.Folder, entry.Name, bitmap);
    }
}

TdlgAlbum::TdlgAlbum(QWidget* owner, const QString& caption, bool withPrinter)
    : QDialog(owner), FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    // The controls come first, because the settings are read straight into them.
    CreateControls(withPrinter);
    setWindowTitle(caption);
    ReadSettings();
    ShowPrinterName();
    // Called directly, because a stored choice equal to the button already checked sends no
    // toggled signal, and the list file's row would stay visible.
    rdselectClick();
}

TdlgAlbum::~TdlgAlbum() = default;

void TdlgAlbum::CreateControls(bool withPrinter) {
    setObjectName("dlgAlbum");
    resize(635, 223);
    auto* layout = new QVBoxLayout(this);

    auto* printerRow = new QHBoxLayout;
    Label1 = new QLabel;
    Label1->setObjectName("Label1");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    printerRow->addWidget(Label1, 1);
    SpeedButton1 = new QToolButton;
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setText("...");
    SpeedButton1->setToolTip("Printer Setup");
    printerRow->addWidget(SpeedButton1);
    layout->addLayout(printerRow);
    Label1->setVisible(withPrinter);
    SpeedButton1->setVisible(withPrinter);
    // A label has no click signal, so eventFilter watches it and opens the printer setup when the
    // mouse is released on it.
    if (withPrinter) Label1->installEventFilter(this);
    connect(SpeedButton1, &QToolButton::clicked, this, &TdlgAlbum::SpeedButton1Click);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel("Album Title"));
    Edit1 = new QLineEdit;
    Edit1->setObjectName("Edit1");
    titleRow->addWidget(Edit1, 1);
    titleRow->addWidget(new QLabel("Columns"));
    SpinEdit1 = new QSpinBox;
    SpinEdit1->setObjectName("SpinEdit1");
    // At least one column: the layout divides the page's width by the count.
    SpinEdit1->setRange(1, 20);
    SpinEdit1->setValue(3);
    titleRow->addWidget(SpinEdit1);
    layout->addLayout(titleRow);

    auto* choices = new QHBoxLayout;
    auto* rdselect = new QGroupBox;
    rdselect->setObjectName("rdselect");
    auto* selectBox = new QVBoxLayout(rdselect);
    const char* selectCaptions[] = {"Print &Selected", "Print &All", "Print from list"};
    for (int i = 0; i < 3; ++i) {
        FSelect[i] = new QRadioButton(selectCaptions[i]);
        selectBox->addWidget(FSelect[i]);
    }
    FSelect[0]->setChecked(true);
    choices->addWidget(rdselect);
    cbxB_w = new QCheckBox("Black/White");
    cbxB_w->setObjectName("cbxB_w");
    choices->addWidget(cbxB_w);
    auto* rbxThumb = new QGroupBox;
    rbxThumb->setObjectName("rbxThumb");
    auto* thumbBox = new QVBoxLayout(rbxThumb);
    FBitmapThumb = new QRadioButton("Bitmap Thumbnail");
    FVectorThumb = new QRadioButton("Vector Thumbnail");
    FBitmapThumb->setChecked(true);
    thumbBox->addWidget(FBitmapThumb);
    thumbBox->addWidget(FVectorThumb);
    choices->addWidget(rbxThumb);
    layout->addLayout(choices);

    FListRow = new QWidget;
    auto* listRow = new QHBoxLayout(FListRow);
    listRow->setContentsMargins(0, 0, 0, 0);
    FilenameEdit1 = new QLineEdit;
    FilenameEdit1->setObjectName("FilenameEdit1");
    listRow->addWidget(FilenameEdit1, 1);
    auto* browse = new QToolButton;
    browse->setText("...");
    listRow->addWidget(browse);
    connect(browse, &QToolButton::clicked, this, &TdlgAlbum::ListFileButtonClick);
    layout->addWidget(FListRow);
    // A change of choice is reported by both the button going off and the one going on. The
    // handler reads the buttons' state instead of an argument, so the double call does no harm.
    for (QRadioButton* choice : FSelect)
        connect(choice, &QRadioButton::toggled, this, &TdlgAlbum::rdselectClick);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool TdlgAlbum::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease) {
        SpeedButton1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TdlgAlbum::ReadSettings() {
    OpenMainIni();
    const platform::TIniFile& ini = *MainIni;
    cbxB_w->setChecked(ini.ReadBool(AlbumSection, "cbxB_w", false));
    // The range set on the box also limits what the file holds: a stored 0 becomes 1 and a stored
    // 50 becomes 20, so the layout gets a usable count.
    SpinEdit1->setValue(ini.ReadInteger(AlbumSection, "SpinEdit1", 3));
    FPdfFolder = ini.ReadString(AlbumSection, "PdfFolder", "");
    (ini.ReadInteger(AlbumSection, "rbxThumb", 0) == 1 ? FVectorThumb : FBitmapThumb)
        ->setChecked(true);
    const int32_t selection = ini.ReadInteger(AlbumSection, "rdselect", 0);
    // A stored number outside the three buttons falls back to the first, as it would otherwise
    // index past FSelect.
    FSelect[selection >= 0 && selection < 3 ? selection : 0]->setChecked(true);
    FilenameEdit1->setText(Q(ini.ReadString(AlbumSection, "FilenameEdit1", "")));
    // ini refers to the object behind MainIni and must not be used after this call.
    FreeMainIni();
}

// The keys and the numbers for the choices have to match those in ReadSettings. The album title is
// not stored, so it starts empty in each new dialog.
void TdlgAlbum::WriteSettings() {
    OpenMainIni();
    platform::TIniFile& ini = *MainIni;
    ini.WriteBool(AlbumSection, "cbxB_w", cbxB_w->isChecked());
    ini.WriteInteger(AlbumSection, "SpinEdit1", SpinEdit1->value());
    ini.WriteString(AlbumSection, "PdfFolder", FPdfFolder);
    ini.WriteInteger(AlbumSection, "rbxThumb", FVectorThumb->isChecked() ? 1 : 0);
    ini.WriteInteger(AlbumSection, "rdselect", Selection());
    ini.WriteString(AlbumSection, "FilenameEdit1", ListFile());
    FreeMainIni();
}

// Accepting and rejecting both end here, so one test is enough to write the settings on OK and
// leave them alone on Cancel.
void TdlgAlbum::done(int result) {
    if (result == QDialog::Accepted) WriteSettings();
    QDialog::done(result);
}

std::string TdlgAlbum::Title() const {
    return S(Edit1->text());
}

int32_t TdlgAlbum::Columns() const {
    return SpinEdit1->value();
}

TdlgAlbum::TSelection TdlgAlbum::Selection() const {
    // The first button is not asked: if neither of the other two is checked, the answer is
    // asSelected.
    return FSelect[2]->isChecked() ? asList : FSelect[1]->isChecked() ? asAll : asSelected;
}

bool TdlgAlbum::BlackWhite() const {
    return cbxB_w->isChecked();
}

bool TdlgAlbum::VectorThumbnails() const {
    return FVectorThumb->isChecked();
}

std::string TdlgAlbum::ListFile() const {
    return S(FilenameEdit1->text());
}

void TdlgAlbum::ShowPrinterName() {
    // An output file name is set when printing goes to a file, and then it is shown in place of
    // the printer.
    const QString name =
        FPrinter->outputFileName().isEmpty() ? FPrinter->printerName() : FPrinter->outputFileName();
    Label1->setText(name.isEmpty() ? QString("(no printer)") : name);
}

void TdlgAlbum::SpeedButton1Click() {
    if (platform::PrintDialog(this, *FPrinter)) ShowPrinterName();
}

void TdlgAlbum::rdselectClick() {
    FListRow->setVisible(Selection() == asList);
}

void TdlgAlbum::ListFileButtonClick() {
    std::string name = ListFile();
    if (platform::OpenFileDialog(this, "", "All files (*.*)|*.*|Text files (*.Txt)|*.txt", name))
        FilenameEdit1->setText(Q(name));
}

void TdlgAlbum::PrintBitmapAlbum(const std::vector<tprec>& entries) {
    PrintAlbum(entries, false);
}

void TdlgAlbum::PrintVectorAlbum(const std::vector<tprec>& entries) {
    PrintAlbum(entries, true);
}

// Draws the pages on the chosen printer. The outer loop runs once a page and the inner one once a
// cell, both moving the same index next; the layout's minimum of one row and one column gives each
// page room for an entry, so the loop comes to an end.
void TdlgAlbum::PrintAlbum(const std::vector<tprec>& entries, bool vector) {
    // Left before Begin, so an empty list starts no print job.
    if (entries.empty()) return;
    TWaitCursor hourglass;
    QPrinter& printer = *FPrinter;
    // The document's name and the full page mode belong to the job and are set before Begin starts
    // it.
    printer.setDocName(Q(Title()));
    // Pixels count from the paper's edge.
    printer.setFullPage(true);
    platform::QtCanvas canvas(&printer);
    if (!canvas.Begin()) throw platform::Exception("The printer cannot be used.");
    // A printer that reports no resolution is taken to have 300 pixels to the inch, so that the
    // font gets a usable height.
    const platform::TFont font =
        AlbumFont(printer.resolution() > 0 ? printer.resolution() : 300, 8);
    canvas.SetFont(font);
    canvas.SetBrushStyle(platform::bsClear);
    canvas.SetPenColor(platform::clBlack);
    canvas.SetPenWidth(2);
    // A font's height may be given as a negative number, and the spacing needs its amount.
    const int32_t h = std::abs(font.Height);
    const int32_t pageWidth = printer.width();
    const TAlbumLayout layout = PrintedAlbumLayout(pageWidth, printer.height(), h, Columns());
    // The five font heights are the ones AlbumLayout takes off the usable height; with another
    // number here the last row could run off the page.
    const int32_t y0 = 5 * h + PrintMargin;
    std::string folder = entries.front().Folder;
    platform::Bitmap thumb(ThumbWidth, ThumbHeight, platform::pf24bit);
    size_t next = 0;
    for (int32_t page = 1; next < entries.size(); ++page) {
        if (page > 1) {
            canvas.Painter();  // draws what the canvas still holds back
            printer.newPage();
        }
        // A vector album keeps each folder's drawings together, under that folder.
        if (vector) folder = entries[next].Folder;
        canvas.TextOut(PrintMargin, PrintMargin, folder);
        canvas.TextOut(PrintMargin + canvas.TextExtent(folder).cx + 15 * h, PrintMargin, Title());
        const std::string number = AlbumPageText(page);
        canvas.TextOut(pageWidth - canvas.TextExtent(number).cx - 450, PrintMargin, number);
        for (int32_t cell = 0; cell < layout.PerPage() && next < entries.size(); ++cell, ++next) {
            const tprec& entry = entries[next];
            // next is not advanced by this break, so the entry of the other folder opens the next
            // page. That page takes its folder from the same entry, which is why its first cell
            // cannot break again. Entries of one folder share pages only if they follow one
            // another.
            if (vector && entry.Folder != folder) break;
            // Cells fill a row from left to right before the next one begins: with 3 columns, cell
            // 4 stands in the second column of the second row.
            const int32_t x = (cell % layout.Columns) * layout.ColumnWidth + PrintMargin;
            const int32_t y = (cell / layout.Columns) * layout.RowHeight + y0;
            const platform::TRect box{x, y, x + layout.PictureWidth, y + layout.PictureHeight};
            if (vector) {
                // The drawing is made at the exact size of its box, so it needs no fitting. If it
                // fails the place stays empty, but the name is still printed under it.
                platform::Bitmap drawn(layout.PictureWidth, layout.PictureHeight,
                                       platform::pf24bit);
                if (CadDrawBitmap(entry.Folder + entry.Name, ViewerFontPaths, drawn, false,
                                  {0, 0, layout.PictureWidth, layout.PictureHeight}))
                    canvas.StretchDraw(box, drawn);
            } else {
                LoadAlbumThumbnail(entry, BlackWhite(), thumb);
                canvas.StretchDraw(FitInto(box, ThumbWidth, ThumbHeight), thumb);
                // The frame goes one pixel outside the box and not around the fitted picture, so
                // the frames are of equal size. The clear brush set above keeps the rectangle from
                // covering the picture.
                canvas.Rectangle({x - 1, y - 1, box.Right + 1, box.Bottom + 1});
            }
            canvas.TextOut(x, y + layout.PictureHeight + h, entry.Name);
        }
    }
}

bool TdlgAlbum::WritePdfAlbum(const std::vector<tprec>& entries) {
    std::string fileName = FPdfFolder.empty() ? std::string() : FPdfFolder + "/";
    if (!platform::SaveFileDialog(this, "", "PDF files|*.pdf", fileName)) return false;
    // "plan" is saved as "plan.pdf"; a name that already has an extension is kept as typed.
    if (fs::path(fileName).extension().empty()) fileName += ".pdf";
    FPdfFolder = fs::path(fileName).parent_path().native();
    // Written separately, because accepting the dialog has already stored the settings by the time
    // the file is chosen.
    OpenMainIni();
    MainIni->WriteString(AlbumSection, "PdfFolder", FPdfFolder);
    FreeMainIni();
    WritePdfAlbum(entries, fileName);
    return true;
}

void TdlgAlbum::WritePdfAlbum(const std::vector<tprec>& entries, const std::string& fileName) {
    TWaitCursor hourglass;
    // The whole PDF is built in memory and written at the end, so an exception while drawing
    // leaves a file of that name as it was.
    QByteArray bytes;
    {
        // The inner block has a purpose: at its end the canvas, the writer and the buffer go, in
        // that order, and a PDF is complete only once painting on it has ended. Reading bytes
        // inside the block would give an unfinished document.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // One device pixel a point, from the page's top left.
        writer.setResolution(72);
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(PdfPageWidth, PdfPageHeight), QPageSize::Point, QString(),
                                  QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setTitle(Q(Title()));
        writer.setCreator("QELdesk");
        platform::QtCanvas canvas(&writer);
        if (!canvas.Begin())
            throw platform::EFCreateError("Cannot create file \"" + fileName + "\".");
        // With baseline alignment the y given to TextOut is the line the letters stand on. The
        // title at 48 is therefore drawn above that height, clear of the pictures that start at
        // 60.
        canvas.SetTextAlign(platform::TA_BASELINE);
        canvas.SetBrushStyle(platform::bsClear);
        canvas.SetPenColor(platform::clBlack);
        canvas.SetPenWidth(1);
        const platform::TFont caption = AlbumFont(72, 8);
        const platform::TFont heading = AlbumFont(72, 12, true);
        const TAlbumLayout layout = PdfAlbumLayout(Columns());
        const int32_t usableWidth = PdfPageWidth - 2 * PdfMarginX;
        // The first row's top edge, under the header line.
        const int32_t top = PdfMarginY + PdfFont * 12 / 10;
        platform::Bitmap thumb(ThumbWidth, ThumbHeight, platform::pf24bit);
        size_t next = 0;
        for (int32_t page = 1; next < entries.size(); ++page) {
            if (page > 1) {
                canvas.Painter();
                writer.newPage();
            }
            canvas.SetFont(heading);
            canvas.TextOut(5 * PdfFont + PdfMarginX, PdfMarginY, Title());
            canvas.SetFont(caption);
            const std::string number = AlbumPageText(page);
            // The text's own width is subtracted, so the numbers end at the same place, 524 - 50 =
            // 474 points from the left, however many digits they have.
            canvas.TextOut(usableWidth - 5 * PdfFont - canvas.TextExtent(number).cx, PdfMarginY,
                           number);
            for (int32_t cell = 0; cell < layout.PerPage() && next < entries.size();
                 ++cell, ++next) {
                // Lets the windows repaint during a long album. Clicks and keys are held back, so
                // the user cannot start another command while this one is still drawing.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                const tprec& entry = entries[next];
                // With 3 columns, cell 4 is in column 1 and row 1, counted from 0: x is 175 + 36 =
                // 211 and y is 127 + 60 = 187.
                const int32_t x = (cell % layout.Columns) * layout.ColumnWidth + PdfMarginX;
                const int32_t y = (cell / layout.Columns) * layout.RowHeight + top;
                const platform::TRect box{x, y, x + layout.PictureWidth, y + layout.PictureHeight};
                LoadAlbumThumbnail(entry, BlackWhite(), thumb);
                canvas.StretchDraw(FitInto(box, ThumbWidth, ThumbHeight), thumb);
                // The first corner is repeated as the fifth point, as a polyline does not close
                // itself.
                const platform::TPoint frame[] = {{box.Left, box.Top},
                                                  {box.Right, box.Top},
                                                  {box.Right, box.Bottom},
                                                  {box.Left, box.Bottom},
                                                  {box.Left, box.Top}};
                canvas.Polyline(frame, std::size(frame));
                canvas.TextOut(x + 3 * PdfFont, box.Bottom + PdfFont * 3 / 2, entry.Name);
            }
        }
    }
    platform::WriteFileBytes(
        fileName, {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())});
}

void mnAlbumClick(Tfrv& window) {
    // The menu text serves as the window's title; the '&' in it only marks the shortcut letter and
    // would show up there.
    TdlgAlbum dialog(&window, window.Action(MainAction::mnAlbum)->text().remove('&'), true);
    if (platform::ExecDialog(dialog) != QDialog::Accepted) return;
    std::vector<tprec> entries;
    if (dialog.Selection() == TdlgAlbum::asList) {
        std::error_code ec;
        // A list file that is missing ends the command silently, while one without usable lines
        // reaches the message below.
        if (!fs::exists(dialog.ListFile(), ec)) return;
        entries = ReadAlbumList(dialog.ListFile());
    } else {
        entries = ListedEntries(window, dialog.Selection() == TdlgAlbum::asAll);
    }
    if (entries.empty()) {
        platform::ShowMessage("Nothing to print!", &window);
        return;
    }
    // Failures such as a printer that cannot be used are shown here, because Qt does not support
    // exceptions passing through its event handling.
    try {
        if (dialog.VectorThumbnails())
            dialog.PrintVectorAlbum(entries);
        else
            dialog.PrintBitmapAlbum(entries);
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), &window);
    }
}

void mmPdfClick(Tfrv& window) {
    // Built without the printer's row, as the target is asked for later in a save dialog.
    TdlgAlbum dialog(&window, window.Action(MainAction::mmPdf)->text().remove('&'), false);
    if (platform::ExecDialog(dialog) != QDialog::Accepted) return;
    const std::vector<tprec> entries =
        ListedEntries(window, dialog.Selection() == TdlgAlbum::asAll);
    if (entries.empty()) {
        platform::ShowMessage("Nothing to print!", &window);
        return;
    }
    try {
        // The result is not needed: false means that the user cancelled the save dialog, and then
        // nothing was written.
        dialog.WritePdfAlbum(entries);
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), &window);
    }
}

}  // namespace qeldesk

#include "moc_ThumbnailAlbum.cpp"
