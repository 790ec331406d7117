#include "filemanager/window/ListReports.h"

#include <QTreeWidget>
#include <algorithm>
#include <span>

#include "filemanager/common/FileRecords.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "platform/core/Streams.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

std::string NameWithoutExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

namespace {

// A field as the options write it: in double quotes, the quotes inside doubled.
std::string ExportField(const std::string& text, bool quote) {
    if (!quote) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace

std::string ExportListText(const TListTable& list, const TListExport& options) {
    static constexpr char kDelimiters[] = {' ', ',', '\t'};
    const char delimiter = kDelimiters[options.Delimiter];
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
            const std::string field = c - 1 < row.Fields.size() ? row.Fields[c - 1] : "";
            text += ExportField(field, options.Quote);
            if (c != last) text += delimiter;
        }
        text += "\r\n";
    }
    return text;
}

TListReports::TListReports(Tfrv& window) : QObject(&window), FWindow(window) {}

TListReports::~TListReports() = default;

bool TListReports::Checked(const char* name, bool byDefault) const {
    return FWindow.PagesDlg ? FWindow.PagesDlg->Checked(name) : byDefault;
}

TListTable TListReports::ReadList(const std::vector<TFileObject*>* records) const {
    TListTable list;
    const QTreeWidget* view = FWindow.ListView1;
    const QTreeWidgetItem* header = view->headerItem();
    for (int c = 0; c < view->columnCount(); ++c)
        list.Captions.push_back(header->text(c).toStdString());
    auto addRow = [&list, this](QTreeWidgetItem* item, const TFileObject* record) {
        if (!item || !record) return;
        TListRow row{record->Name, record->IsFolder, {}};
        for (int c = 1; c < item->columnCount(); ++c)
            row.Fields.push_back(item->text(c).toStdString());
        list.Rows.push_back(std::move(row));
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
    options.Delimiter = TListDelimiter(std::clamp(delimiter, 0, 2));
    const std::string text = ExportListText(ReadList(), options);
    try {
        platform::WriteFileBytes(
            fileName, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), &FWindow);
    }
}

}  // namespace qeldesk
