// The layout calls of the report printer: texts, columns, header, footer, page numbers, lines,
// shapes, pictures, pen and brush. Each records its command while the report is made and draws
// when the pages are replayed.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "filemanager/report/PrintObject.h"
#include "filemanager/report/ReportText.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/ScreenMetrics.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace {

// The limit given to Utf8Prefix for header and footer lines and for the page number format. Text
// passed straight to WriteText is not cut.
constexpr size_t kMaxText = 240;
// In inches. It insets a text from the left edge of its column in WriteInColumn and from the right
// edge in WriteInColumnRight, so texts of neighbouring columns do not touch. At 96 pixels per inch
// it is just under 2 pixels.
constexpr float kColumnGap = 0.02f;

// The points of a pie: the arc of the ellipse in the box from the direction of the start
// point to that of the end point, counter-clockwise, closed through the centre.
std::vector<platform::TPoint> PiePoints(const platform::TRect& box, platform::TPoint start,
                                        platform::TPoint end) {
    // Kept as doubles so that a box with an odd width or height has its centre on the half pixel;
    // rounding waits until the points are made.
    const double cx = (box.Left + box.Right) / 2.0, cy = (box.Top + box.Bottom) / 2.0;
    const double rx = std::abs(box.Right - box.Left) / 2.0,
                 ry = std::abs(box.Bottom - box.Top) / 2.0;
    // Pixel y grows downward, so y is subtracted from the centre to make angles grow
    // counter-clockwise. A start point straight above the centre gives pi/2.
    const double a0 = std::atan2(cy - start.Y, start.X - cx);
    double a1 = std::atan2(cy - end.Y, end.X - cx);
    // The sweep must run forward from the start. With a start at pi/2 and an end at 0, the end
    // becomes 2 pi and the sweep three quarters of a turn. Equal directions give the whole
    // ellipse.
    if (a1 <= a0) a1 += 2 * std::numbers::pi;
    // 32 segments per radian, and at least 8 for a narrow slice: a quarter turn gets 50, a full
    // turn 201.
    const int32_t steps = std::max(8, int32_t((a1 - a0) * 32));
    std::vector<platform::TPoint> points{{int32_t(std::lround(cx)), int32_t(std::lround(cy))}};
    // The end angle is included, so the arc has steps + 1 points. The centre went in first, and
    // the polygon closes back to it.
    for (int32_t i = 0; i <= steps; ++i) {
        const double a = a0 + (a1 - a0) * i / steps;
        points.push_back({int32_t(std::lround(cx + rx * std::cos(a))),
                          int32_t(std::lround(cy - ry * std::sin(a)))});
    }
    return points;
}

}  // namespace

// The column calls return right after this message, so a column number out of range changes no
// column and records nothing.
void TMWPrintObject::ShowColumnMessage() {
    platform::ShowMessage("Column value must be between 1 and 20.", MainWindow);
}

// ---- text ----

void TMWPrintObject::WriteText(const std::string& text, float x, float y) {
    // Negative positions are markers. For x, -1 continues where the last text ended and other
    // negative values mean the left margin. For y, -1 is the next line and -2 the current one. The
    // path below resolves them to pixels, updates the current position, then records or draws.
    if (!FActive) return;
    // Only a call made while recording carries the caller's unit; otherwise the values are taken
    // as inches already. The markers stay below -0.01 and must pass unconverted, or the tests
    // further down would miss them.
    if (FRecording) {
        if (x > -0.01f) x = ToInches(x, true);
        if (y > -0.01f) y = ToInches(y, false);
    }
    int32_t px = x >= 0 ? InchesToPixelsX(x) : x == -1 ? InchesToPixelsX(FCurrentX) : FLeftMargin;
    px = std::max(px, FLeftOffset);
    // Added after the clamp and for every form of x, which is why the centred and right-aligned
    // writers set the tab to 0 first.
    if (FTab > 0) px += InchesToPixelsX(FTab);
    int32_t py = 0;
    if (y > -0.01f) {
        // Held on the page: a line below the printable bottom ends there, over the others.
        const int32_t bottom =
            FPhysHeight - FBottomUnprintable - int32_t(float(GetLineHeightPixels()) * FScale);
        // The top offset is applied last, so it wins when the two limits conflict, and the
        // subtraction of FTopOffset at drawing cannot go below 0 here.
        py = std::max(std::min(InchesToPixelsY(y), bottom), FTopOffset);
        // Keeps the position asked for, not the clamped one; a following -1 line counts from here.
        FCurrentY = y;
    } else if (y == -1) {
        // The next line of a new page is its first, at the detail top.
        if (BreakTest(-1)) FCurrentY = FDetailTop - GetLineHeight();
        py = InchesToPixelsY(FCurrentY + GetLineHeight());
        FCurrentY += GetLineHeight();
    } else if (y == -2) {
        // The result is not needed: the text goes wherever FCurrentY stands after the test,
        // without a step of one line.
        BreakTest(-2);
        py = InchesToPixelsY(FCurrentY);
    }
    platform::Canvas& c = Target();
    // Saved for two uses: its colour goes into the recorded text, and the whole brush is put back
    // at the end. The style is set on the canvas directly, so this temporary change adds no
    // command to the page.
    const platform::TBrush brush = c.Brush();
    c.SetBrushStyle(Transparent ? platform::bsClear : platform::bsSolid);
    // Recorded ahead of the text, after the y marker has been resolved, so it holds the line's own
    // position.
    RecordValues(ckSetY, {FCurrentY});
    const platform::TFont font = c.Font();
    // Escapement counts tenths of a degree, so an angle of 45 becomes 450. The original font goes
    // back after the output, and the device metrics are read again after both font changes.
    if (FFontAngle != 0) {
        platform::TFont angled = font;
        angled.Escapement = FFontAngle * 10;
        angled.Height = int32_t(float(GetLineHeightPixels()) * FScale);
        angled.Width = 0;
        c.SetFont(angled);
        ReadDeviceMetrics();
    } else {
        // The pixel position carries the zoom and the text width does not, so the zoom is divided
        // out first. At scale 1.5 and 96 pixels per inch, a text 50 wide at 150 ends at 50 + 100 =
        // 150, or 1.5625 inches. Rotated text leaves FCurrentX alone.
        FCurrentX = PixelsToInchesX(GetTextWidth(text) + int32_t(float(px) / FScale));
    }
    // The command keeps x as it is, marker included, but takes the resolved FCurrentY in place of
    // y, so a -1 line is stored with a fixed position.
    if (FRecording)
        Record(std::make_unique<TMWText>(x, FCurrentY, text, brush.Color));
    else
        c.TextOut(px - FLeftOffset, py - FTopOffset, text);
    if (FFontAngle != 0) {
        c.SetFont(font);
        ReadDeviceMetrics();
    }
    c.SetBrush(brush);
}

// Centres between the margins, both of them positions from the left paper edge. With margins at 96
// and 720 and a text 100 wide, it starts at 96 + (624 - 100) / 2 = 358. The tab would shift that,
// so it is set to 0 for the call and then restored.
void TMWPrintObject::WriteCentered(const std::string& text, float y) {
    if (!FActive) return;
    const int32_t w = Target().TextExtent(text).cx;
    const float tab = FTab;
    SetTab(0);
    WriteText(text, FromPixelsX(FLeftMargin + (FRightMargin - FLeftMargin - w) / 2), y);
    SetTab(tab);
}

// The text ends at the right margin: with the margin at 720 and a width of 100 it starts at 620.
// The tab is suspended as in WriteCentered.
void TMWPrintObject::WriteRightAligned(const std::string& text, float y) {
    if (!FActive) return;
    const int32_t w = Target().TextExtent(text).cx;
    const float tab = FTab;
    SetTab(0);
    WriteText(text, FromPixelsX(int16_t(FRightMargin) - w), y);
    SetTab(tab);
}

// Columns are numbered from 1 and stored from 0. The position is turned back into the caller's
// unit because WriteText converts it again while recording. A tab in force still shifts the text,
// unlike in WriteInColumnRight.
void TMWPrintObject::WriteInColumn(uint16_t column, const std::string& text, float y) {
    if (!FActive) return;
    if (column < 1 || column > FColumns.size()) return ShowColumnMessage();
    WriteText(text, FromInchesX(FColumns[column - 1].Left + kColumnGap), y);
}

// Works back from the column's right edge. A column at 1 inch, 2 wide, ends at pixel 288 at 96 per
// inch; a text 60 wide starts at 228, which is 2.375 inches, less the gap 2.355.
void TMWPrintObject::WriteInColumnRight(uint16_t column, const std::string& text, float y) {
    if (!FActive) return;
    if (column < 1 || column > FColumns.size()) return ShowColumnMessage();
    const TColumnInfo& col = FColumns[column - 1];
    const int32_t r = InchesToPixelsX(col.Left + col.Width);
    const int32_t x = int16_t(r - Target().TextExtent(text).cx);
    const float tab = FTab;
    SetTab(0);
    WriteText(text, FromInchesX(PixelsToInchesX(x) - kColumnGap), y);
    SetTab(tab);
}

// Columns are held in inches whatever the unit in force, so a later change of Measurement does not
// move them.
void TMWPrintObject::SetColumn(uint16_t column, float left, float width) {
    if (!FActive) return;
    if (column < 1 || column > FColumns.size()) return ShowColumnMessage();
    TColumnInfo& col = FColumns[column - 1];
    col.Left = ToInches(left, true);
    col.Width = ToInches(width, true);
    RecordValues(ckColumn, {float(column), col.Left, col.Width});
}

// The value is always inches; Measurement is not applied. It stays in force until the next call,
// and 0 or less adds nothing in WriteText.
void TMWPrintObject::SetTab(float inches) {
    if (!FActive) return;
    FTab = inches;
    RecordValues(ckTab, {inches});
}

// ---- header, footer, page numbers ----

void TMWPrintObject::SetDimensions(uint8_t kind, TBox& box, uint8_t flag, uint16_t lineWidth,
                                   float left, float top, float right, float bottom,
                                   platform::TColor color) {
    // The box keeps the caller's unit, in which PrintBox and PrintLines work, while the command
    // gets inches. Keep the two apart when changing either.
    if (!FActive) return;
    box = {left, top, right, bottom, flag, int32_t(color), lineWidth};
    RecordValues(kind, {ToInches(left, true), ToInches(top, false), ToInches(right, true),
                        ToInches(bottom, false), float(flag), float(lineWidth), double(color)});
}

void TMWPrintObject::SetHeaderDimensions(uint8_t box, uint16_t lineWidth, float left, float top,
                                         float right, float bottom, platform::TColor color) {
    SetDimensions(ckHeaderDim, FHeaderBox, box, lineWidth, left, top, right, bottom, color);
}

void TMWPrintObject::SetFooterDimensions(uint8_t box, uint16_t lineWidth, float left, float top,
                                         float right, float bottom, platform::TColor color) {
    SetDimensions(ckFooterDim, FFooterBox, box, lineWidth, left, top, right, bottom, color);
}

void TMWPrintObject::SetInfo(uint8_t kind, std::array<TLineInfo, 10>& lines, int32_t line,
                             const std::string& text, float y, int32_t alignment,
                             const platform::TFont& font) {
    // A line outside 1 to 10 is ignored without a message. Setting a line again replaces it, and
    // an empty text removes it from the output because PrintLines skips it.
    if (!FActive || line < 1 || line > int32_t(lines.size())) return;
    TLineInfo& l = lines[size_t(line - 1)];
    l = {Utf8Prefix(text, kMaxText), y, alignment, font};
    Record(std::make_unique<TMWLineInf>(kind, line, ToInches(y, false), l.Text, alignment, font));
}

void TMWPrintObject::SetHeaderInformation(int32_t line, const std::string& text, float y,
                                          int32_t alignment, const platform::TFont& font) {
    SetInfo(ckHeaderInf, FHeader, line, text, y, alignment, font);
}

void TMWPrintObject::SetFooterInformation(int32_t line, const std::string& text, float y,
                                          int32_t alignment, const platform::TFont& font) {
    SetInfo(ckFooterInf, FFooter, line, text, y, alignment, font);
}

void TMWPrintObject::SetPageNumberInformation(const std::string& format, int32_t alignment, float y,
                                              bool showTotal, const platform::TFont& font) {
    if (!FActive) return;
    FPageNumberFormat = Utf8Prefix(format, kMaxText);
    FPageNumberY = y;
    FPageNumberAlign = alignment;
    FPageNumberFont = font;
    // This overwrites the published property. PrintPageNumbers is a separate switch and must also
    // be on for a number to appear.
    ShowTotalPages = showTotal;
    Record(std::make_unique<TMWLineInf>(ckPageNumber, 0, ToInches(y, false), FPageNumberFormat,
                                        alignment, font, showTotal));
}

void TMWPrintObject::DrawFrame(uint16_t lineWidth, float left, float top, float right,
                               float bottom) {
    // FrameRect outlines with the brush, so the brush has to be black for the frame. The changes
    // go through the setters, not the canvas, so that they and their undoing are recorded around
    // the shape.
    const platform::TPen pen = Target().Pen();
    const platform::TColor brush = Target().Brush().Color;
    SetBrushColor(platform::clBlack);
    SetPenWidth(lineWidth);
    FrameRect(left, top, right, bottom);
    SetPenWidth(uint16_t(pen.Width));
    SetBrushColor(brush);
}

void TMWPrintObject::DrawFilledFrame(uint16_t lineWidth, platform::TColor color, float left,
                                     float top, float right, float bottom) {
    const platform::TPen pen = Target().Pen();
    const platform::TColor brush = Target().Brush().Color;
    SetPenWidth(lineWidth);
    SetBrushColor(color);
    // The fill comes first; in the other order it would cover the outline.
    FillRect(left, top, right, bottom);
    SetBrushColor(platform::clBlack);
    FrameRect(left, top, right, bottom);
    SetPenWidth(uint16_t(pen.Width));
    SetBrushColor(brush);
}

void TMWPrintObject::PrintBox(const TBox& box) {
    if (box.Flag != 1) return;
    // The colour is compared as a signed number, so 0, which is black, and negative values mean an
    // outline without a fill.
    if (box.Color < 1)
        DrawFrame(box.LineWidth, box.Left, box.Top, box.Right, box.Bottom);
    else
        DrawFilledFrame(box.LineWidth, platform::TColor(box.Color), box.Left, box.Top, box.Right,
                        box.Bottom);
}

// The box supplies the left and right limits: alignment 1 centres, 2 sets right, anything else
// starts at the left. Fonts are changed line by line and not restored here, so callers wrap this
// in PushFont and PopFont.
void TMWPrintObject::PrintLines(const std::array<TLineInfo, 10>& lines, const TBox& box) {
    for (const TLineInfo& l : lines) {
        if (l.Text.empty()) continue;
        SetFont(l.Font);
        const int32_t w = GetTextWidth(l.Text);
        float x = box.Left;
        // Pixels are halved as whole numbers: limits 10 and 201 with a text 50 wide give 105 - 25
        // = 80. Other units keep the fraction.
        if (l.Alignment == 1)
            x = Measurement == mtPixels
                    ? float(int32_t((box.Left + box.Right) / 2) - w / 2)
                    : box.Left + (box.Right - box.Left) / 2 - FromPixelsX(w) / 2;
        else if (l.Alignment == 2)
            x = box.Right - FromPixelsX(w);
        WriteText(l.Text, x, l.Y);
    }
}

void TMWPrintObject::PrintHeader() {
    if (!FActive) return;
    // The box goes before the lines, since a filled one would cover them.
    PrintBox(FHeaderBox);
    PushFont();
    PrintLines(FHeader, FHeaderBox);
    PopFont();
}

void TMWPrintObject::PrintFooter() {
    if (!FActive) return;
    PushFont();
    PrintBox(FFooterBox);
    const bool paging = AutomaticPaging;
    // Footer lines are written while paging is off. The field is assigned directly so that nothing
    // is recorded; the old value returns once the lines are out.
    AutomaticPaging = false;
    PrintLines(FFooter, FFooterBox);
    PopFont();
    AutomaticPaging = paging;
}

void TMWPrintObject::PrintPageNumber() {
    if (!FActive || !PrintPageNumbers || FPageNumberFormat.empty()) return;
    std::string text;
    // While recording, the number 1 stands in for the real one. A format that fails is reported
    // before any font or paging change, so the early return has nothing to undo.
    if (!FormatPageNumber(FPageNumberFormat, FRecording ? 1 : FPageNumber, text)) {
        platform::ShowMessage("Error in page number formatting.", MainWindow);
        return;
    }
    if (ShowTotalPages) text += " of " + std::to_string(FPageTotal);
    PushFont();
    SetFont(FPageNumberFont);
    const bool paging = AutomaticPaging;
    SetAutomaticPaging(false);
    // The mark must come directly before the commands of the number's text, and after the font and
    // paging commands.
    RecordSimple(ckPageNumberMark);
    if (FPageNumberAlign == 1)
        WriteCentered(text, FPageNumberY);
    else if (FPageNumberAlign == 2)
        WriteRightAligned(text, FPageNumberY);
    else
        WriteText(text, FromPixelsX(FLeftMargin), FPageNumberY);
    SetAutomaticPaging(paging);
    PopFont();
}

// ---- lines, shapes and pictures ----

int32_t TMWPrintObject::ScaledLineWidth(uint16_t width) const {
    // Converts a width in printer pixels to the target surface, taking 300 per inch if the printer
    // gives no resolution. A width of 3 on a target 816 wide, with 2400 printable printer pixels,
    // gives 1.02 at scale 1, truncated to 1.
    const int32_t res = FPrinter->resolution() > 0 ? FPrinter->resolution() : 300;
    const int32_t printable = FPrinter->pageLayout().paintRectPixels(res).width();
    if (printable <= 0) return width;
    return int32_t(float(width) * float(FPhysWidth) / float(printable) * FScale);
}

void TMWPrintObject::DrawLine(uint16_t width, float x1, float y1, float x2, float y2) {
    if (!FActive) return;
    // Recording stores inches in the caller's place, and the drawing part below expects inches.
    if (FRecording) {
        RecordValues(ckLine, {ToInches(x1, true), ToInches(y1, false), ToInches(x2, true),
                              ToInches(y2, false), float(width)});
        return;  // the recording surface keeps no drawing
    }
    platform::Canvas& c = Target();
    const int32_t penWidth = c.Pen().Width;
    c.SetPenWidth(ScaledLineWidth(width));
    c.MoveTo(InchesToPixelsX(x1) - FLeftOffset, InchesToPixelsY(y1) - FTopOffset);
    c.LineTo(InchesToPixelsX(x2) - FLeftOffset, InchesToPixelsY(y2) - FTopOffset);
    c.SetPenWidth(penWidth);
}

// Shapes are recorded in screen-resolution pixels and scaled here to the target. With a screen of
// 96 and a target of 600 the factor is 6.25, so 96 becomes 600, less the unprintable offset.
int32_t TMWPrintObject::ShapeX(double v) const {
    const float f = float(std::max(FResX, FResY)) / float(platform::ScreenSettings().PixelsPerInch);
    return int32_t(float(v) * f * FScale) - FLeftOffset;
}

int32_t TMWPrintObject::ShapeY(double v) const {
    const float f = float(std::max(FResX, FResY)) / float(platform::ScreenSettings().PixelsPerInch);
    return int32_t(float(v) * f * FScale) - FTopOffset;
}

// Even places are x and odd ones y, so callers must pass pure coordinate pairs; any other value
// would be scaled as a position.
void TMWPrintObject::RecordShape(uint8_t kind, std::vector<double> values) {
    for (size_t i = 0; i < values.size(); ++i) values[i] = ToSurface(float(values[i]), i % 2 == 0);
    if (FRecording)
        RecordValues(kind, std::move(values));
    else
        DrawShape(kind, values);
}

// Values come in the order the shape calls list them. Moves need 2, boxes 4, arcs and pies 8: the
// box, then the start and end points. The helpers index without checking the count.
void TMWPrintObject::DrawShape(uint8_t kind, const std::vector<double>& v) {
    platform::Canvas& c = Target();
    auto at = [&](size_t i) { return platform::TPoint{ShapeX(v[i]), ShapeY(v[i + 1])}; };
    auto box = [&](size_t i) {
        return platform::TRect{ShapeX(v[i]), ShapeY(v[i + 1]), ShapeX(v[i + 2]), ShapeY(v[i + 3])};
    };
    switch (kind) {
        case ckMoveTo:
            c.MoveTo(at(0).X, at(0).Y);
            break;
        case ckLineTo:
            c.LineTo(at(0).X, at(0).Y);
            break;
        case ckEllipse:
            c.Ellipse(box(0));
            break;
        case ckFillRect:
            c.FillRect(box(0));
            break;
        case ckFrameRect: {
            // Outlined with the brush, one pixel wide.
            const platform::TRect r = platform::NormalizeRect(box(0));
            // The frame is the box less its inside: 10,10 to 50,30 loses 11,11 to 49,29. A box 2
            // pixels wide or less has no inside and is filled whole. The corners are normalized
            // first because the inset assumes left before right.
            platform::Region frame(r);
            const platform::TRect inner{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
            if (!inner.IsEmpty()) frame.CombineWith(platform::Region(inner), platform::RGN_DIFF);
            c.FillRegion(frame);
            break;
        }
        case ckArc:
            c.Arc(box(0).Left, box(0).Top, box(0).Right, box(0).Bottom, at(4).X, at(4).Y, at(6).X,
                  at(6).Y);
            break;
        case ckPie:
            c.Polygon(PiePoints(box(0), at(4), at(6)));
            break;
        case ckPolyLine:
        case ckPolygon: {
            std::vector<platform::TPoint> points;
            for (size_t i = 0; i + 1 < v.size(); i += 2) points.push_back(at(i));
            if (kind == ckPolyLine)
                c.Polyline(points);
            else
                c.Polygon(points);
            break;
        }
        default:
            break;
    }
}

void TMWPrintObject::MoveTo(float x, float y) {
    RecordShape(ckMoveTo, {x, y});
}
void TMWPrintObject::LineTo(float x, float y) {
    RecordShape(ckLineTo, {x, y});
}
void TMWPrintObject::Ellipse(float x1, float y1, float x2, float y2) {
    RecordShape(ckEllipse, {x1, y1, x2, y2});
}
void TMWPrintObject::FillRect(float x1, float y1, float x2, float y2) {
    RecordShape(ckFillRect, {x1, y1, x2, y2});
}
void TMWPrintObject::FrameRect(float x1, float y1, float x2, float y2) {
    RecordShape(ckFrameRect, {x1, y1, x2, y2});
}
void TMWPrintObject::Arc(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                         float y4) {
    RecordShape(ckArc, {x1, y1, x2, y2, x3, y3, x4, y4});
}
void TMWPrintObject::Pie(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                         float y4) {
    RecordShape(ckPie, {x1, y1, x2, y2, x3, y3, x4, y4});
}
void TMWPrintObject::PolyLine(const std::vector<float>& values) {
    RecordShape(ckPolyLine, {values.begin(), values.end()});
}
void TMWPrintObject::Polygon(const std::vector<float>& values) {
    RecordShape(ckPolygon, {values.begin(), values.end()});
}

void TMWPrintObject::FloodFill(platform::TColor color, platform::TFillStyle style, float x,
                               float y) {
    // Does not go through RecordShape, which would scale the colour and style as coordinates.
    const double sx = ToSurface(x, true), sy = ToSurface(y, false);
    if (FRecording)
        RecordValues(ckFloodFill, {sx, sy, double(color), double(style)});
    else
        Target().FloodFill(ShapeX(sx), ShapeY(sy), color, style);
}

void TMWPrintObject::DrawGraphic(const TMWImage& image, float left, float top, float width,
                                 float height) {
    if (!FActive || !FRecording) return;
    // -1 means "not given" and PlayGraphic compares with it exactly, so it must not be converted;
    // in millimetres it would turn into about -0.04.
    auto inches = [this](float v, bool horizontal) {
        return v == -1 ? v : ToInches(v, horizontal);
    };
    auto g = std::make_unique<TMWGraphic>(inches(left, true), inches(top, false),
                                          inches(width, true), inches(height, false));
    g->AutoSize = image.AutoSize;
    g->Stretch = image.Stretch;
    g->ImageWidth = image.Width;
    g->ImageHeight = image.Height;
    try {
        // Other picture kinds, and no picture at all, leave the command without one; it is still
        // recorded, and PlayGraphic draws nothing for it.
        if (const auto* bitmap = dynamic_cast<const platform::TkwBitmap*>(image.Picture)) {
            g->Picture = std::make_unique<platform::TkwBitmap>();
            g->Picture->Assign(bitmap);
        }
    } catch (const std::exception& e) {
        // Drops a bitmap that was only partly set up, so the recorded command has no picture to
        // draw.
        g->Picture.reset();
        platform::ShowMessage(std::string("Error in TMWGrphic: ") + e.what(), MainWindow);
    }
    Record(std::move(g));
}

void TMWPrintObject::PlayGraphic(const TMWGraphic& g) {
    if (!FActive) return;
    const float f = float(std::max(FResX, FResY)) / float(platform::ScreenSettings().PixelsPerInch);
    // A size of -1 takes the image's own pixels, scaled from screen to target resolution: 200
    // pixels at 96 become 1250 at 600. Given sizes are inches.
    const int32_t w =
        g.Width == -1 ? int32_t(float(g.ImageWidth) * f * FScale) : InchesToPixelsX(g.Width);
    const int32_t h =
        g.Height == -1 ? int32_t(float(g.ImageHeight) * f * FScale) : InchesToPixelsY(g.Height);
    // A picture without a position is centred on the paper, not on what is left of it right of
    // the printable offset.
    int32_t left = InchesToPixelsX(g.Left) - FLeftOffset;
    // On paper 5100 wide with an offset of 100, a picture 1250 wide starts at 1925 - 100 = 1825 at
    // scale 1. One at least as wide as the paper starts at 0.
    if (g.Left == -1)
        left = w < FPhysWidth ? (int32_t(float(FPhysWidth) * FScale) - w) / 2 - FLeftOffset : 0;
    int32_t top = InchesToPixelsY(g.Top) - FTopOffset;
    if (g.Top == -1)
        top = h < FPhysHeight ? (int32_t(float(FPhysHeight) * FScale) - h) / 2 - FTopOffset : 0;
    if (g.Picture && !g.Picture->Empty()) g.Picture->Draw(Target(), {left, top, left + w, top + h});
}

// ---- pen and brush ----

void TMWPrintObject::SetBrushColor(platform::TColor color) {
    // The canvas is changed at once as well as recorded, because WriteText and the frame calls
    // read the current pen and brush back from it.
    Target().SetBrushColor(color);
    RecordValues(ckBrushColor, {double(color)});
}

void TMWPrintObject::SetBrushStyle(platform::TBrushStyle style) {
    Target().SetBrushStyle(style);
    RecordValues(ckBrushStyle, {float(style)});
}

void TMWPrintObject::SetPenColor(platform::TColor color) {
    Target().SetPenColor(color);
    RecordValues(ckPenColor, {double(color)});
}

void TMWPrintObject::SetPenStyle(platform::TPenStyle style) {
    Target().SetPenStyle(style);
    RecordValues(ckPenStyle, {float(style)});
}

void TMWPrintObject::SetPenMode(platform::TPenMode mode) {
    Target().SetPenMode(mode);
    RecordValues(ckPenMode, {float(mode)});
}

void TMWPrintObject::SetPenWidth(uint16_t width) {
    Target().SetPenWidth(width);
    RecordValues(ckLineWidth, {float(width)});
}

void TMWPrintObject::SetLineWidth(uint16_t width) {
    // The canvas gets the converted width, but the command keeps the caller's number, under the
    // same kind that SetPenWidth records.
    Target().SetPenWidth(ScaledLineWidth(width));
    RecordValues(ckLineWidth, {float(width)});
}

}  // namespace qeldesk
