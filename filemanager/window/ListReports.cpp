/*
 * Reads the list view into plain captions and rows, then hands that table to the text writer or
 * the report printer. The HTML path goes without the table: it copies the selected drawings with
 * their stored pictures, makes the pictures that are lacking and passes all to WriteHtmlPage.
 * Column 0 is the name and column c takes Fields[c - 1] throughout. The options dialog's check
 * boxes decide which columns are left out. Errors in writing a text file or a page end as a
 * message to the user.
 */
#include "filemanager/window/ListReports.h"

#include <QImage>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QTreeWidget>
#include <algorithm>
#include <span>

#include "filemanager/common/FileRecords.h"
#include "filemanager/report/PrintObject.h"
#include "filemanager/window/HtmlPages.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/ThumbPanel.h"
#include "filemanager/window/ThumbStore.h"
#include "platform/core/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/QtImages.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

std::string NameWithoutExtension(const std::string& name) {
    // The last dot decides: "a.b.dwg" gives "a.b", and ".dwg", whose only dot comes first, gives
    // an empty text.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

namespace {

// A field as the options write it: in double quotes, the quotes inside doubled.
std::string ExportField(const std::string& text, bool quote) {
    if (!quote) return text;
    // The text 5" pipe becomes "5"" pipe", and an empty text still gives a pair of quotes.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace

// The caption line and each file line go through the same column numbers with the same Skips test,
// so they stay aligned. With a comma, no quotes and captions Name, Size, Date, a row a.dwg with
// fields 10 and 2/3 gives "a.dwg,10,2/3"; with Size left out it gives "a.dwg,2/3".
std::string ExportListText(const TListTable& list, const TListExport& options) {
    static constexpr char kDelimiters[] = {' ', ',', '\t'};
    const char delimiter = kDelimiters[options.Delimiter];
    // Without captions last stays 0 instead of wrapping around, and the loop from column 1 does
    // not run.
    const size_t last = list.Captions.empty() ? 0 : list.Captions.size() - 1;
    std::string text;
    for (size_t c = 0; c < list.Captions.size(); ++c) {
        if (options.Columns.Skips(c)) continue;
        text += ExportField(list.Captions[c], options.Quote);
        if (c != last) text += delimiter;
    }
    text += "\r\n";
    for (const TListRow& row : list.Rows) {
        if (row.IsFolder) continue;
        // The name keeps its delimiter even when no other column is written.
        text += ExportField(options.Columns.Ext ? row.Name : NameWithoutExtension(row.Name),
                            options.Quote);
        text += delimiter;
        for (size_t c = 1; c <= last; ++c) {
            if (options.Columns.Skips(c)) continue;
            // A row with fewer fields than captions gives empty fields for the rest, so the later
            // columns keep their places.
            const std::string field = c - 1 < row.Fields.size() ? row.Fields[c - 1] : "";
            text += ExportField(field, options.Quote);
            if (c != last) text += delimiter;
        }
        text += "\r\n";
    }
    return text;
}

// Works in two passes: the first measures captions and rows to find the column widths, the second
// writes them. The 10 point font is set before the line height and the texts are measured, and the
// columns are set before the first write.
void PrintFileList(TMWPrintObject& prn, const TListTable& list, const TListColumns& columns,
                   const std::string& title, bool rightToLeft) {
    prn.BeginReport();
    prn.SetMeasurement(mtInches);
    prn.ReadPrinterSettings();
    prn.AutomaticPaging = true;
    platform::TFont font;
    font.Name = "Times New Roman";
    font.SetSize(10);
    font.Color = platform::clBlack;
    prn.SetFont(font);
    uint16_t printableWidth = 0, printableHeight = 0;
    prn.GetPrintableSize(printableWidth, printableHeight);
    const float w = prn.PixelsToInchesX(printableWidth);
    const float h = prn.PixelsToInchesY(printableHeight);
    prn.SetMargins(0.5f, h - 0.5f, 0.5f, w - 0.5f);
    const float lh = prn.GetLineHeight();
    prn.SetHeaderDimensions(1, 0, 0.5f, 0.5f, w, 1.5f * lh + 0.625f, platform::clBlack);
    prn.SetDetailTopBottom(2 * lh + 0.625f, h - 0.5f);
    prn.PushFont();
    platform::TFont titleFont = font;
    titleFont.SetSize(12);
    titleFont.Style = {platform::fsBold};
    prn.SetHeaderInformation(1, title, 0.6f, 1, titleFont);
    prn.PopFont();
    platform::TFont numberFont = font;
    numberFont.SetSize(8);
    // The number stands one line below the bottom of the detail area: with a height of 11 inches
    // and lines of 0.16, rows end at 10.5 and the number is at 10.66.
    prn.SetPageNumberInformation("Page %d", 2, lh + h - 0.5f, true, numberFont);

    std::vector<const TListRow*> rows;
    for (const TListRow& row : list.Rows)
        if (!row.IsFolder) rows.push_back(&row);
    auto nameOf = [&columns](const TListRow& row) {
        return columns.Ext ? row.Name : NameWithoutExtension(row.Name);
    };
    auto widthOf = [&prn](const std::string& text) {
        return prn.PixelsToInchesX(prn.GetTextWidth(text));
    };
    // The report keeps twenty columns.
    constexpr size_t kMaxColumns = 20;
    // widths[0] belongs to the name and widths[j + 1] to Fields[j]. The report numbers its columns
    // from 1, so widths[c] is its column c + 1.
    std::vector<float> widths;
    for (size_t c = 0; c < std::min(list.Captions.size(), kMaxColumns); ++c)
        widths.push_back(widthOf(list.Captions[c]));
    for (const TListRow* row : rows) {
        if (!widths.empty()) widths[0] = std::max(widths[0], widthOf(nameOf(*row)));
        for (size_t j = 0; j + 1 < widths.size() && j < row->Fields.size(); ++j)
            widths[j + 1] = std::max(widths[j + 1], widthOf(row->Fields[j]));
    }
    float x = 0.5f;
    // A column left out keeps its number but gets no width and does not move x, so later columns
    // close up. With a name 2.0 wide, Size left out and a date 1.0 wide, the name stands at 0.5
    // and the date at 2.7 inches.
    for (size_t c = 0; c < widths.size(); ++c) {
        if (columns.Skips(c)) widths[c] = 0;
        prn.SetColumn(uint16_t(c + 1), x, widths[c]);
        if (widths[c] > 0) x += widths[c] + 0.2f;
    }
    auto write = [&prn](size_t column, const std::string& text, float y, bool right) {
        if (right)
            prn.WriteInColumnRight(uint16_t(column), text, y);
        else
            prn.WriteInColumn(uint16_t(column), text, y);
    };
    prn.NextLine();
    float y = prn.GetYPosition();
    for (size_t c = 0; c < widths.size(); ++c)
        if (widths[c] > 0) write(c + 1, list.Captions[c], y, rightToLeft);
    prn.NextLine();
    prn.NextLine();
    for (const TListRow* row : rows) {
        // Read anew for each row, as the line step may have gone on to a new page.
        y = prn.GetYPosition();
        prn.WriteInColumn(1, nameOf(*row), y);
        // Size and date stand left; the description fields follow the text's direction.
        for (size_t j = 0; j + 1 < widths.size() && j < row->Fields.size(); ++j)
            if (widths[j + 1] > 0) write(j + 2, row->Fields[j], y, j >= 2 && rightToLeft);
        prn.NextLine();
    }
    prn.EndReport();
}

TListReports::TListReports(Tfrv& window)
    : QObject(&window), FWindow(window), FPrn(std::make_unique<TMWPrintObject>()) {
    FPrn->MainWindow = &window;
    FPrn->Preview = true;
    FPrn->ShowProgress = false;
    FPrn->ShowPrintDialog = false;
    FPrn->ShowTotalPages = false;
    FPrn->PrintPageNumbers = true;
    FPrn->PaperSize = PAPER_A4;
}

// Defaulted here, where TMWPrintObject is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
TListReports::~TListReports() = default;

// Answers byDefault while the window has no options dialog: columns are then written and quotes
// are not.
bool TListReports::Checked(const char* name, bool byDefault) const {
    return FWindow.PagesDlg ? FWindow.PagesDlg->Checked(name) : byDefault;
}

bool TListReports::RightToLeftText() const {
    return FWindow.Descriptions() && FWindow.Descriptions()->RightToLeftText();
}

namespace {

// The texts of a list item's columns after the name.
std::vector<std::string> ItemFields(const QTreeWidgetItem& item) {
    std::vector<std::string> fields;
    for (int c = 1; c < item.columnCount(); ++c) fields.push_back(item.text(c).toStdString());
    return fields;
}

}  // namespace

// The captions cover every column of the view; leaving some out is up to the writers. Names come
// from the records, the other texts from the items as shown. With records given, rows follow the
// order of that vector, otherwise the top-level order of the view.
TListTable TListReports::ReadList(const std::vector<TFileObject*>* records) const {
    TListTable list;
    const QTreeWidget* view = FWindow.ListView1;
    const QTreeWidgetItem* header = view->headerItem();
    for (int c = 0; c < view->columnCount(); ++c)
        list.Captions.push_back(header->text(c).toStdString());
    auto addRow = [&list](const QTreeWidgetItem* item, const TFileObject* record) {
        if (item && record)
            list.Rows.push_back({record->Name, record->IsFolder, ItemFields(*item)});
    };
    if (records) {
        for (const TFileObject* record : *records) addRow(FWindow.ItemOfRecord(record), record);
    } else {
        for (int i = 0; i < view->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = view->topLevelItem(i);
            addRow(item, FWindow.RecordOfItem(item));
        }
    }
    return list;
}

// A cancelled dialog or an empty name ends it without writing. A dot counts as an extension only
// after the last slash, so "/a.b/list" is written as "/a.b/list.txt" while "/a.b/list.csv" stays.
void TListReports::Exporttofile1Click() {
    std::string fileName;
    if (!platform::SaveFileDialog(&FWindow, "Save report as",
                                  "Txt (*.txt)|*.txt|CSV (*.csv)|*.csv|All|*.*", fileName) ||
        fileName.empty())
        return;
    // The dialog's default extension.
    if (fileName.find('.', fileName.rfind('/') + 1) == std::string::npos) fileName += ".txt";
    TListExport options;
    options.Columns = {Checked("cbxExExt"), Checked("cbxExSize"), Checked("cbxExDate")};
    options.Quote = Checked("cbxQuote", false);
    const int32_t delimiter = FWindow.PagesDlg ? FWindow.PagesDlg->ItemIndex("rgDelimiter") : 0;
    // The value becomes an index into kDelimiters, so a number outside 0 to 2, such as -1, must
    // not get through.
    options.Delimiter = TListDelimiter(std::clamp(delimiter, 0, 2));
    const std::string text = ExportListText(ReadList(), options);
    try {
        platform::WriteFileBytes(
            fileName, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), &FWindow);
    }
}

void TListReports::Print1Click() {
    QPrinter& printer = FPrn->Printer();
    QPrintDialog dialog(&printer, &FWindow);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    if (platform::ExecDialog(dialog) != QDialog::Accepted) return;
    // Read before the range is reset below, which would lose the choice.
    const bool selection = printer.printRange() == QPrinter::Selection;
    // The range is the list's: the report prints its pages whole.
    printer.setPrintRange(QPrinter::AllPages);
    if (selection && !FWindow.HasSelection()) return;
    FPrn->Orientation =
        printer.pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
    std::vector<TFileObject*> records;
    if (selection) records = FWindow.SelectedRecords();
    // A null pointer asks for the whole list; an empty vector would give the captions alone.
    const TListTable list = ReadList(selection ? &records : nullptr);
    std::string title = FWindow.Panel3->text().toStdString();
    if (title.empty()) title = FWindow.CurrentFolder();
    PrintFileList(*FPrn, list, {Checked("cbxExt"), Checked("cbxSize"), Checked("cbxDate")}, title,
                  RightToLeftText());
}

void TListReports::CreateHTML1Click() {
    WriteHtml(false);
}

void TListReports::DetailedHtml1Click() {
    WriteHtml(true);
}

// The drawings are copied first, then the folder is asked for, then lacking pictures are made, and
// only then is anything written. An empty selection, one without drawings or a cancelled dialog
// ends it with the selection left as it was.
void TListReports::WriteHtml(bool detailed) {
    if (!FWindow.HasSelection()) return;
    // Copies: a drawing's load lets a new listing free the records.
    struct TDrawing {
        TFileObject Record;
        std::vector<std::string> Fields;
        QImage Picture;
    };
    std::vector<TDrawing> drawings;
    for (const TFileObject* record : FWindow.SelectedRecords()) {
        const QTreeWidgetItem* item = FWindow.ItemOfRecord(record);
        if (record->IsFolder || UpperExtension(record->Name) != ".DWG") continue;
        drawings.push_back({*record, item ? ItemFields(*item) : std::vector<std::string>{},
                            FWindow.ThumbStore().StoredPicture(*record, true)});
    }
    if (drawings.empty()) return;
    const size_t columns = size_t(FWindow.ListView1->columnCount());
    // The dialog changes folder, while source must keep naming the folder the drawings are loaded
    // from.
    const std::string source = FWindow.CurrentFolder();
    std::string folder = source;
    if (!platform::SelectDirectory(&FWindow, "Select a folder for DWGs.htm", folder) ||
        folder.empty())
        return;
    if (folder.back() != '/') folder += '/';
    // A list made without thumbnails has no pictures: they are made now.
    const QSize size = FWindow.ThumbPanel().LargeSize();
    std::vector<THtmlDrawing> entries;
    for (TDrawing& d : drawings) {
        if (d.Picture.isNull()) {
            platform::Bitmap bitmap(size.width(), size.height());
            if (FWindow.MakeThumbnail(source, d.Record.Name, 0, &bitmap, d.Record.Kind,
                                      d.Record.WriteTime, -1))
                d.Picture = platform::ToQImage(bitmap);
        }
        // A drawing whose picture could not be made is still listed, with no JPEG bytes. The
        // detailed page asks for quality 100, the simple one for 90.
        entries.push_back(
            {d.Record.Name, std::move(d.Fields), EncodeJpeg(d.Picture, detailed ? 100 : 90)});
    }
    THtmlPage page;
    page.Detailed = detailed;
    page.Columns = {true, Checked("cbxExSize"), Checked("cbxExDate")};
    page.RightToLeft = RightToLeftText();
    // The test keeps a view without columns from wrapping the count around to a huge number.
    page.FieldCount = columns > 0 ? columns - 1 : 0;
    try {
        WriteHtmlPage(folder, entries, page, &FWindow);
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), &FWindow);
    }
    FWindow.SelectFocusedOnly();
}

}  // namespace qeldesk
