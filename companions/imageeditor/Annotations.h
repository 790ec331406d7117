#pragma once
// Annotation objects over the picture: what the annotation tools place (lines and arrows,
// polylines, boxes, ellipses, highlights, texts and notes), in bitmap coordinates, with their
// pens and brushes; drawn over the view and burnt into the picture when it is saved.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>
#include <cstdint>
#include <vector>

class QPainter;

namespace rastiv {

enum TAnnotationKind : uint8_t { akLine, akPolyline, akBox, akEllipse, akText };

// The annotation tools of the panel under the view, and the object-selection tool.
enum TAnnotationTool : uint8_t {
    atNone,
    atArrow,
    atClosedPolygon,
    atFreehand,
    atLine,
    atBox,
    atFilledBox,
    atFilledEllipse,
    atEllipse,
    atHighlight,
    atText,
    atNotes,
    atSelectObject,
};

struct TAnnotation {
    TAnnotationKind Kind = akLine;
    std::vector<QPointF> Points;  // lines and boxes: two corners; polylines: every point
    QColor PenColor = Qt::red;
    int32_t PenWidth = 1;
    bool BrushSolid = false;
    QColor BrushColor = Qt::yellow;
    bool Highlight = false;  // the brush lays a see-through tint
    bool ArrowEnd = false;   // a line ends in an arrow head
    int32_t ArrowWidth = 15, ArrowLength = 20;
    bool Closed = false;
    bool BorderSolid = true;  // texts: a framed box
    QString Text;
    QFont Font;
    bool Selected = false;
};

// What the next object of a tool is like, from the style the properties panel applied.
struct TObjectStyle {
    QColor PenColor = Qt::red;
    QColor FillColor = Qt::yellow;
    int32_t PenWidth = 2;
    QFont Font;
};
TAnnotation NextObject(TAnnotationTool tool, const TObjectStyle& style);

// What the tool's object is drawn as while it is placed; akText for the text tools.
bool PlacesObject(TAnnotationTool tool);

void DrawAnnotation(QPainter& painter, const TAnnotation& object);
// The picture with every object drawn into it.
QImage BurntIn(const QImage& image, const std::vector<TAnnotation>& objects);
// Whether a click at the bitmap point hits the object (its bounds, a few pixels around lines).
bool HitsAnnotation(const TAnnotation& object, const QPointF& at);

}  // namespace rastiv
