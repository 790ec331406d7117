#pragma once
// The filters of the file panel: the filter items of the filter menu ("name | masks" each,
// above its separator and "New filter"), the one chosen, whose masks decide which files are
// listed, and the kinds of files that get thumbnails. Kept in the settings' [Filters],
// [FilterIndex] and [Thumbfilters] sections.
#include <QList>
#include <QObject>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>

#include "filemanager/window/WildcardMasks.h"

class QAction;
class QMenu;

namespace platform {
class TIniFile;
}

namespace qeldesk {

class TFileFilters : public QObject {
    Q_OBJECT
public:
    // menu ends in a separator and the "New filter" item, which the window declares.
    TFileFilters(QMenu* menu, QObject* parent);

    // The filter items, in menu order.
    QList<QAction*> Items() const;
    void Read(const platform::TIniFile& ini);
    // The filter items and the one chosen; the thumbnail kinds are written apart.
    void Write(platform::TIniFile& ini) const;
    void WriteThumbKinds(platform::TIniFile& ini) const;

    // Checks the item of that index alone and takes its masks; an index of no item checks
    // none and keeps the masks.
    void Choose(int32_t index);
    // A new filter item, chosen.
    void AddChosen(const QString& caption);
    // Puts these captions in place of the filter items and chooses the one of index chosen.
    void Replace(const QStringList& captions, int32_t chosen);

    // The mask text of the filter chosen; empty lists every file.
    const std::string& Mask() const { return FMask; }
    // True when the chosen filter lets a file of that name be listed.
    bool Passes(std::string_view name) const { return FMasks.Matches(name); }

    // The kinds of files that get thumbnails: their tokens (".DWG .PNG "), with the switches
    // the text holds for files of other kinds ("WINDOWS"), DWGs drawn without a stored
    // picture ("DWGB") and DWGs drawn at high resolution ("DWGH").
    const std::string& ThumbKinds() const { return FThumbKinds; }
    void SetThumbKinds(const std::string& tokens);
    bool ShellThumbs() const { return FShellThumbs; }
    bool DwgDrawMissing() const { return FDwgDrawMissing; }
    bool DwgHighRes() const { return FDwgHighRes; }

signals:
    // A filter item was clicked: the folder is to be listed through its masks.
    void FilterClicked();

private:
    QAction* Add(const QString& caption);
    void TakeMask(const QString& caption);

    QMenu* FMenu;
    std::string FMask;
    TFilterMasks FMasks;
    std::string FThumbKinds;
    bool FShellThumbs = false;
    bool FDwgDrawMissing = false;
    bool FDwgHighRes = false;
};

}  // namespace qeldesk
