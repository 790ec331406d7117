#pragma once
// The thumbnail panel: the grid of the file panel's thumbnails with its cells, one per record
// that gets a picture in the order of the list, their selection, the sizes of the two pictures
// and how the thumbnail pass runs (its workers, the time a file may take, whether it was told
// to stop). The window fills the cells from its listing and draws them.
#include <QObject>
#include <QSize>
#include <chrono>
#include <cstdint>
#include <vector>

class QPoint;
class QWidget;

namespace qeldesk {

class TDrawThumb;
struct TFileObject;

class TThumbPanel : public QObject {
    Q_OBJECT
public:
    // Puts the grid, hidden, into views' layout.
    TThumbPanel(QWidget* views, QObject* parent);

    TDrawThumb* Grid() const { return FGrid; }

    // What the grid offers: the cells built; while a folder is listed, the entries that will
    // get one; 0 while a folder is left.
    int32_t Count() const { return FCount; }
    void SetCount(int32_t count) { FCount = count; }
    // No cells and a count of 0.
    void ClearCells();
    // The cells of the records, in display order; the count follows them.
    void SetCells(std::vector<TFileObject*> records);
    const std::vector<TFileObject*>& Cells() const { return FCells; }
    // The record of an offered cell; null for any other.
    TFileObject* Record(int32_t cell) const;
    // The record of the cell under a point of the grid's viewport; null with none.
    TFileObject* RecordAt(const QPoint& at) const;
    // Gives the grid the count's cells at the size of the large or small pictures.
    void Fit(bool large);
    void RedrawCell(int32_t cell);

    // The grid's selection into the records' Selected flags, and the flags back into the grid,
    // with focus the current cell.
    void SaveSelection();
    void ApplySelection(const TFileObject* focus);
    bool HasSelection() const;
    std::vector<TFileObject*> SelectedRecords() const;
    // The record's cell becomes the current one and selected, the only one when alone is set;
    // false when the record has no cell.
    bool SelectRecord(const TFileObject* record, bool alone);
    // Only the current cell stays selected.
    void SelectCurrentOnly();
    // Set by a wheel turn over the grid: the grid's next cell choice is not a selection.
    bool WheelScroll() const { return FWheelScroll; }
    void SetWheelScroll(bool scroll) { FWheelScroll = scroll; }

    // The two pictures of a cell.
    QSize LargeSize() const { return FLargeSize; }
    QSize SmallSize() const { return FSmallSize; }
    void SetLargeSize(QSize size) { FLargeSize = size; }
    void SetSmallSize(QSize size) { FSmallSize = size; }
    // The pass's workers (0: one a core), and how long one file may take before its cell gives
    // up and shows the file's icon.
    int32_t Workers() const { return FWorkers; }
    void SetWorkers(int32_t workers) { FWorkers = workers; }
    std::chrono::milliseconds TimeLimit() const { return FTimeLimit; }
    void SetTimeLimit(std::chrono::milliseconds limit) { FTimeLimit = limit; }
    // The pass was told to stop (the window closes); the pass is making pictures.
    bool StopAsked() const { return FStopAsked; }
    void SetStopAsked(bool stop) { FStopAsked = stop; }
    bool Thumbnailing() const { return FThumbnailing; }
    void SetThumbnailing(bool on) { FThumbnailing = on; }

private:
    TDrawThumb* FGrid;
    std::vector<TFileObject*> FCells;
    int32_t FCount = 0;
    bool FWheelScroll = false;
    QSize FLargeSize{180, 113};
    QSize FSmallSize{70, 52};
    int32_t FWorkers = 0;
    std::chrono::milliseconds FTimeLimit{20000};
    bool FStopAsked = false;
    bool FThumbnailing = false;
};

}  // namespace qeldesk
