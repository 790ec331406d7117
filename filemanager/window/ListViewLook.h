#pragma once
// How the detail list looks: grid lines drawn beside the rows' own painting, and colours that
// keep a selected row visible whatever background and text colours the user chose.
#include <QColor>
#include <QStyledItemDelegate>

class QWidget;

namespace qeldesk {

// Draws each cell as the style does, then its right and bottom grid line when they are on.
class TGridLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void SetGridLines(bool on) { FGridLines = on; }
    bool GridLines() const { return FGridLines; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    bool FGridLines = false;
};

// Gives the list its background and text colour, and a selection colour that stands apart
// from the background (the style's own when it does).
void SetListColors(QWidget* list, const QColor& background, const QColor& text);

}  // namespace qeldesk
