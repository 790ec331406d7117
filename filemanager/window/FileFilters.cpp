/*
 * Keeps the list of filters as checkable menu items and the masks of the chosen one beside them.
 * The menu is the only store of the list: Read fills it through Add, and Write collects the
 * captions from it again. Choosing, by click or by call, ends in TakeMask, which sets the mask
 * text and the compiled masks together so that they agree.
 */
#include "filemanager/window/FileFilters.h"

#include <QAction>
#include <QMenu>
#include <iterator>
#include <vector>

#include "filemanager/window/MenuItems.h"
#include "platform/core/IniFile.h"

namespace qeldesk {

namespace {

constexpr const char* kDefaultThumbKinds =
    ".DWG .BMP .JPG .GIF .WMF .EMF .PCX .DC5 .PNG .TGA .PCD .PSD .EPS .ICO .TIF .PDF";
constexpr const char* kDefaultFilters[] = {"All |*.*", "Autocad Drawing |*.dwg",
                                           "All Graphics |*.dwg;*.bmp;*.jpg;*.gif;*.wmf;*.emf",
                                           "Raster |*.bmp;*.jpg;*.gif;*.wmf;*.emf"};

// The mask text of a caption "name | masks": behind the first "|", else the whole caption.
QString MaskOf(const QString& caption) {
    // "All |*.*" gives "*.*"; a further "|" stays in the masks, as section runs to the end.
    return (caption.contains('|') ? caption.section('|', 1) : caption).trimmed();
}

}  // namespace

TFileFilters::TFileFilters(QMenu* menu, QObject* parent) : QObject(parent), FMenu(menu) {}

QList<QAction*> TFileFilters::Items() const {
    return ItemsAboveSeparator(FMenu);
}

// Inserts above the first separator; without one the null pointer makes insertAction append. The
// object name carries the position in the menu, so a third filter is "pFilter2".
QAction* TFileFilters::Add(const QString& caption) {
    QAction* separator = nullptr;
    for (QAction* item : FMenu->actions())
        if (item->isSeparator()) {
            separator = item;
            break;
        }
    auto* item = new QAction(caption, FMenu);
    item->setCheckable(true);
    FMenu->insertAction(separator, item);
    item->setObjectName("pFilter" + QString::number(FMenu->actions().indexOf(item)));
    // The index is looked up at the click, not captured, because Replace can change it. A click on
    // the checked item would uncheck it; Choose checks it again. setChecked does not emit
    // triggered, so choosing by code sends no FilterClicked.
    connect(item, &QAction::triggered, this, [this, item] {
        Choose(static_cast<int32_t>(Items().indexOf(item)));
        emit FilterClicked();
    });
    return item;
}

void TFileFilters::TakeMask(const QString& caption) {
    FMask = MaskOf(caption).toStdString();
    FMasks = TFilterMasks(FMask);
}

void TFileFilters::Read(const platform::TIniFile& ini) {
    SetThumbKinds(ini.ReadString("Thumbfilters", "s", kDefaultThumbKinds));
    std::vector<std::string> filters;
    for (const std::string& item : ini.ReadList("Filters"))
        if (!QString::fromStdString(item).trimmed().isEmpty()) filters.push_back(item);
    // Blank entries were dropped above, so a list of nothing but blanks also falls back to the
    // defaults.
    if (filters.empty()) filters.assign(std::begin(kDefaultFilters), std::end(kDefaultFilters));
    for (const std::string& filter : filters) Add(QString::fromStdString(filter));
    int32_t index = ini.ReadInteger("FilterIndex", "I", 0);
    // An index beyond the list, say 7 with 4 filters, chooses nothing and leaves the masks as they
    // were.
    if (index < static_cast<int32_t>(filters.size())) Choose(index);
}

void TFileFilters::Write(platform::TIniFile& ini) const {
    const QList<QAction*> items = Items();
    int32_t checked = 0;
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked()) {
            checked = i;
            break;
        }
    // With no item checked this writes 0, the first filter.
    ini.WriteInteger("FilterIndex", "I", checked);
    // An empty menu leaves the stored list untouched.
    if (items.empty()) return;
    std::vector<std::string> captions;
    for (QAction* item : items) captions.push_back(item->text().toStdString());
    ini.WriteList("Filters", captions);
}

void TFileFilters::WriteThumbKinds(platform::TIniFile& ini) const {
    ini.WriteString("Thumbfilters", "s", FThumbKinds);
}

void TFileFilters::Choose(int32_t index) {
    const QList<QAction*> items = Items();
    for (int i = 0; i < items.size(); ++i) items[i]->setChecked(i == index);
    if (index >= 0 && index < items.size()) TakeMask(items[index]->text());
}

void TFileFilters::AddChosen(const QString& caption) {
    for (QAction* item : Items()) item->setChecked(false);
    QAction* item = Add(caption);
    item->setChecked(true);
    TakeMask(caption);
}

void TFileFilters::Replace(const QStringList& captions, int32_t chosen) {
    for (QAction* item : Items()) {
        FMenu->removeAction(item);
        // removeAction takes the item out at once, so Add numbers from a clean list; the object
        // itself lives until the event loop, in case one of its signals is still being delivered.
        item->deleteLater();
    }
    for (const QString& caption : captions) Add(caption);
    if (chosen >= 0 && chosen < captions.size()) Choose(chosen);
}

// The switches are found as substrings in either case, anywhere in the text; ".DWG" alone sets
// neither DWG switch.
void TFileFilters::SetThumbKinds(const std::string& tokens) {
    FThumbKinds = tokens;
    const QString text = QString::fromStdString(tokens);
    FShellThumbs = text.contains("WINDOWS", Qt::CaseInsensitive);
    FDwgDrawMissing = text.contains("DWGB", Qt::CaseInsensitive);
    FDwgHighRes = text.contains("DWGH", Qt::CaseInsensitive);
}

}  // namespace qeldesk

#include "moc_FileFilters.cpp"
