/*
 * Shapes the list's painting in two separate ways: a delegate adds grid lines after the style has
 * drawn a cell, and a palette function sets the colours. A selection colour too close to the
 * background gives way to a dark or light grey.
 */
#include "filemanager/window/ListViewLook.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <cstdlib>

namespace qeldesk {

namespace {

// The sum of the three channel differences, from 0 for equal colours to 765 for black against
// white.
int Distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// Below this a selected row is hard to tell from the others.
constexpr int MinSelectionDistance = 120;

}  // namespace

void TGridLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (!FGridLines) return;
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    const QRect& r = option.rect;
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}

void SetListColors(QWidget* list, const QColor& background, const QColor& text) {
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, text);
    // Taken from the application and not from the list, whose palette may hold the grey of an
    // earlier call.
    const QPalette& standard = QApplication::palette();
    QColor highlight = standard.color(QPalette::Highlight);
    QColor highlightedText = standard.color(QPalette::HighlightedText);
    if (Distance(highlight, background) < MinSelectionDistance) {
        // On white the dark grey is 3 * 191 = 573 away, on black the light one is 600 away.
        bool light = background.lightness() > 127;
        highlight = light ? QColor(64, 64, 64) : QColor(200, 200, 200);
        highlightedText = light ? QColor(Qt::white) : QColor(Qt::black);
    }
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, highlightedText);
    list->setPalette(palette);
}

}  // namespace qeldesk

#include "moc_ListViewLook.cpp"
