/*
 * Prepares, paints and hit-tests annotation objects using only the fields of TAnnotation, with no
 * state kept between calls. NextObject turns a tool and a style into an object without points,
 * which the placing code then fills in. DrawAnnotation chooses the shape by Kind and takes the
 * first and last points as line ends or opposite corners, except for polylines, which use every
 * point. BurntIn paints through the same function, so the saved picture matches what is shown.
 */
#include "companions/imageeditor/Annotations.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace rastiv {

namespace {

// Out of 255, so a highlight covers about 39 percent and the picture shows through.
constexpr int HighlightAlpha = 100;
constexpr double HitSlack = 4;

// The box around the points alone, without the pen's width. A horizontal line gives a height of
// zero, so both callers widen the result.
QRectF Bounds(const TAnnotation& object) {
    QPolygonF points(object.Points.begin(), object.Points.end());
    return points.boundingRect();
}

// Highlight has an effect only together with BrushSolid; without a solid brush the shape stays
// hollow.
QBrush BrushOf(const TAnnotation& object) {
    if (!object.BrushSolid) return Qt::NoBrush;
    QColor color = object.BrushColor;
    if (object.Highlight) color.setAlpha(HighlightAlpha);
    return color;
}

// Builds the head from a unit vector pointing back along the line and its perpendicular. From (0,
// 0) to (100, 0) with length 20 and width 15, the corners are (100, 0), (80, -7.5) and (80, 7.5).
// A line of zero length has no direction and gets no head.
void DrawArrowHead(QPainter& painter, const TAnnotation& object, QPointF from, QPointF to) {
    const QLineF line(to, from);
    if (line.length() <= 0) return;
    const QPointF back = line.unitVector().p2() - to;
    const QPointF side(-back.y(), back.x());
    const QPolygonF head{to, to + back * object.ArrowLength + side * (object.ArrowWidth / 2.0),
                         to + back * object.ArrowLength - side * (object.ArrowWidth / 2.0)};
    painter.setBrush(object.BrushSolid ? QBrush(object.BrushColor) : QBrush(object.PenColor));
    painter.drawPolygon(head);
}

void DrawText(QPainter& painter, const TAnnotation& object, const QRectF& box) {
    painter.setPen(object.BorderSolid ? QPen(object.PenColor, object.PenWidth) : Qt::NoPen);
    painter.setBrush(BrushOf(object));
    painter.drawRect(box);
    // The frame may have been drawn with no pen, which would leave the text invisible, so the pen
    // is set again.
    painter.setPen(object.PenColor);
    painter.setFont(object.Font);
    painter.drawText(box.adjusted(2, 2, -2, -2), Qt::TextWordWrap, object.Text);
}

}  // namespace

// Copies the style first and then lets the tool override it. atLine has no case of its own: the
// defaults of TAnnotation already describe a plain line.
TAnnotation NextObject(TAnnotationTool tool, const TObjectStyle& style) {
    TAnnotation o;
    o.PenColor = style.PenColor;
    o.PenWidth = style.PenWidth;
    o.BrushColor = style.FillColor;
    o.Font = style.Font;
    switch (tool) {
        case atArrow:
            // An arrow ignores the style's pen width, and its brush takes the pen colour so that
            // head and shaft match.
            o.PenWidth = 5;
            o.BrushSolid = true;
            o.BrushColor = style.PenColor;
            o.ArrowEnd = true;
            break;
        case atClosedPolygon:
        case atFreehand:
            o.Kind = akPolyline;
            o.Closed = tool == atClosedPolygon;
            break;
        case atBox:
        case atFilledBox:
            o.Kind = akBox;
            o.BrushSolid = tool == atFilledBox;
            break;
        case atFilledEllipse:
        case atEllipse:
            o.Kind = akEllipse;
            o.BrushSolid = tool == atFilledEllipse;
            break;
        case atHighlight:
            o.Kind = akBox;
            o.Highlight = true;
            o.BrushSolid = true;
            // A width of 0 makes DrawAnnotation use no pen, which leaves a tint without an
            // outline.
            o.PenWidth = 0;
            break;
        case atText:
            o.Kind = akText;
            o.BorderSolid = false;
            break;
        case atNotes:
            o.Kind = akText;
            o.BrushSolid = true;
            break;
        default:
            break;
    }
    return o;
}

bool PlacesObject(TAnnotationTool tool) {
    return tool != atNone && tool != atSelectObject;
}

void DrawAnnotation(QPainter& painter, const TAnnotation& object) {
    if (object.Points.empty()) return;
    // Saving and restoring the painter keeps one object's pen, brush and font from leaking into
    // the next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // In Qt a pen of width 0 still draws a line one pixel wide, so a missing outline has to be
    // NoPen.
    painter.setPen(object.PenWidth > 0 ? QPen(object.PenColor, object.PenWidth) : Qt::NoPen);
    painter.setBrush(BrushOf(object));
    const QPointF a = object.Points.front(), b = object.Points.back();
    const QRectF box = QRectF(a, b).normalized();
    switch (object.Kind) {
        case akLine:
            painter.drawLine(a, b);
            if (object.ArrowEnd) DrawArrowHead(painter, object, a, b);
            break;
        case akPolyline: {
            const QPolygonF polygon(object.Points.begin(), object.Points.end());
            if (object.Closed)
                painter.drawPolygon(polygon);
            else
                painter.drawPolyline(polygon);
            break;
        }
        case akBox:
            painter.drawRect(box);
            break;
        case akEllipse:
            painter.drawEllipse(box);
            break;
        case akText:
            DrawText(painter, object, box);
            break;
    }
    if (object.Selected) {
        // Here width 0 is wanted: the frame stays one pixel wide at any zoom. The brush is cleared
        // below so the frame does not cover the object.
        painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(Bounds(object).adjusted(-2, -2, 2, 2));
    }
    painter.restore();
}

// Paints on a converted copy and leaves the given image as it was. RGB32 has no alpha channel, so
// the result is opaque.
QImage BurntIn(const QImage& image, const std::vector<TAnnotation>& objects) {
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&out);
    // Each object is copied so that Selected can be cleared, which keeps the dotted frame out of
    // the picture without changing the caller's selection.
    for (TAnnotation object : objects) {
        object.Selected = false;
        DrawAnnotation(painter, object);
    }
    return out;
}

bool HitsAnnotation(const TAnnotation& object, const QPointF& at) {
    // Half the pen's width lies outside the points: a width of 5 gives 4 + 2.5 = 6.5 on each side.
    // The test uses the whole box, so a click inside a hollow shape or beside a slanted line also
    // hits.
    const double slack = HitSlack + object.PenWidth / 2.0;
    return Bounds(object).adjusted(-slack, -slack, slack, slack).contains(at);
}

}  // namespace rastiv
