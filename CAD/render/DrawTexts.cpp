/*
 * Draws one text entity on the canvas, the pick bitmap or an exporter's hooks. DrawText runs a
 * short-lived TextDrawing on the pass's parameters and puts them back afterwards. The drawing
 * first settles scale, angle and a provisional font, then tries pen strokes, and falls back to
 * glyph outlines or device text when there are none. The order matters: the provisional font
 * height decides whether a tiny text becomes a box or a stroke, and only then is it replaced by
 * one computed from the glyph set. Glyph sets are shared, so the container is locked for short
 * stretches around their use.
 */
#include "CAD/render/DrawTexts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "CAD/base/Boxes.h"
#include "CAD/base/Constants.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/TextGlyphs.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Converter.h"
#include "CAD/model/GeometryRoutines.h"
#include "CAD/model/Text.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/DrawEntities.h"
#include "CAD/render/DrawingPass.h"
#include "CAD/render/GlyphDrawing.h"
#include "platform/core/TextConversion.h"
#include "platform/graphics/Canvas.h"

namespace ravlin {

namespace {

using DevicePoint = platform::TPoint;

// Rounds to whole pixels and drops the sign, so a mirrored scale or negative height still gives a
// usable font size: -12.4 becomes 12. Values beyond the 32-bit range are held at its maximum,
// because converting them directly would be undefined.
int32_t RoundedPixels(double v) {
    const double r = std::fabs(std::nearbyint(v));
    return r > 2147483647.0 ? 2147483647 : int32_t(r);
}

platform::TFontStyles DeviceStyles(TmvFontStyles s) {
    platform::TFontStyles d;
    if (s.Contains(fmBold)) d.Include(platform::fsBold);
    if (s.Contains(fmItalic)) d.Include(platform::fsItalic);
    if (s.Contains(fmUnderline)) d.Include(platform::fsUnderline);
    if (s.Contains(fmStrikeOut)) d.Include(platform::fsStrikeOut);
    return d;
}

// The canvas font and pen colours of the draw mode.
void ApplyDrawModeTextColors(TkwDrawingPass& APass) {
    const TkwDXFDrawMode mode = APass.Image().DrawMode();
    // Normal mode leaves the colours already chosen for the entity; the other modes replace them
    // with one colour for font and pen alike.
    if (mode == dmNormal) return;
    const uint32_t c = mode == dmBlack ? APass.Image().GetDefaultDrawColor() : 0x808080;
    APass.Pens.SetColor(c, ctFont);
    APass.Pens.SetColor(c, ctPen);
}

// The container's lock while a set is used: sets are shared between threads, and their glyphs
// are made when first asked for.
class GlyphsInUse {
public:
    // The lock lasts as long as the object, so the enclosing scope decides how long other threads
    // wait. Early returns and exceptions release it too.
    explicit GlyphsInUse(TkwContainerOfTextGlyphs& AContainer) : FContainer(AContainer) {
        FContainer.Lock();
    }
    ~GlyphsInUse() { FContainer.Unlock(); }
    // A copy would unlock the container a second time.
    GlyphsInUse(const GlyphsInUse&) = delete;
    GlyphsInUse& operator=(const GlyphsInUse&) = delete;

private:
    TkwContainerOfTextGlyphs& FContainer;
};

// The state of drawing a single text. It works on the pass's own parameters through a reference,
// so Draw changes them for whoever uses the pass next; DrawText saves and restores them around it.
class TextDrawing {
public:
    TextDrawing(TkwDrawingPass& APass, TkwDXFText& AText)
        : FPass(APass), FImage(APass.Image()), FText(AText), FParams(APass.Params()) {}

    void Draw() {
        if (FText.Scale() == 0 || FText.GetIsEmpty()) return;
        // Must run before SizeFont, which reads the scale and angle from these parameters.
        ExtractInsertScaleAndAngle(FParams);
        if (FParams.XScale == 0) return;
        FColor = FParams.Color;
        SizeFont();
        FPass.Pens.SetFont(FFont);
        ApplyDrawModeTextColors(FPass);
        // DrawSHX is tested last because it draws as a side effect. It runs only when the
        // converter has stroke fonts enabled and the text does not ask for a Windows font; its
        // false result means nothing was drawn, so the TrueType path takes over.
        const TkwDXFConverter* converter = FImage.Converter();
        if (!converter || !converter->UseSHXFonts() || FText.WinFont() || !DrawSHX())
            DrawTrueType();
    }

private:
    // Sets the provisional font. A text of height 2.5 at YScale 4 and Scale 1 gets height 2.5 *
    // 1.6 * 4 = 16 and width 2.5 * 0.64 * 4 = 6.4, rounded to 6. Neither goes below 1.
    // DrawTrueType replaces both once it has a glyph set, but the tiny-text tests use the values
    // from here.
    void SizeFont() {
        const double h = std::fabs(FText.Height());
        FFont.Name = FText.Font().Name();
        FFont.Style = DeviceStyles(FText.Font().Style());
        FFont.Charset = FText.Font().Charset();
        FFont.Color = FColor;
        if (FPass.FCanvas) FFont.PixelsPerInch = FPass.FCanvas->Font().PixelsPerInch;
        FFont.Height = std::max(1, RoundedPixels(h * 1.6 * FParams.YScale));
        FFont.Width = std::max(1, RoundedPixels(h * 0.64 * FText.Scale() * FParams.YScale));
        // Device text turns with the text; a definition keeps its own angle.
        const double angle =
            FText.EntType() == ceAttdef ? FText.Rotation() : FText.Rotation() - FParams.Angle;
        // Escapement counts tenths of a degree, so 30 degrees is stored as 300.
        FFont.Escapement = int32_t(std::nearbyint(angle * 10));
    }

    // Draws the text as pen strokes. FDevice receives the points of all strokes end to end and
    // FCounts the number of points in each. Returns false only when there are no strokes; a text
    // made up entirely of single pixels still counts as drawn.
    bool DrawSHX() {
        TkwDXFConverter* converter = FImage.Converter();
        FDevice.clear();
        FCounts.clear();
        const TFMatrix device = FImage.DeviceMatrix();
        FText.GetSHXLinesEx(*converter->SHXFonts(), nullptr, &device, &FDevice, &FCounts,
                            converter->HeadVarStruct().CodePage, DefaultCirclePartsCount());
        if (FCounts.empty()) return false;
        FPass.Pens.SetColor(FColor, ctPen);
        std::vector<DevicePoint>& points = FPass.PointBuffer();
        points.clear();
        // A stroke that stays on one pixel is that pixel.
        size_t at = 0, keptParts = 0;
        // Compacts FCounts in place while reading it. This is sound because keptParts never passes
        // the entry being read, and n is a copy. With counts 2, 5, 2 and a first stroke on one
        // pixel, that stroke goes out as a pixel, FCounts begins 5, 2, and seven points remain for
        // the polyline call.
        for (int32_t n : FCounts) {
            const TPoint& a = FDevice[at];
            if (n == 2 && a == FDevice[at + 1]) {
                FPass.OutPixel(&FText, {a.X, a.Y}, FColor);
            } else {
                for (int32_t k = 0; k < n; ++k)
                    points.push_back({FDevice[at + k].X, FDevice[at + k].Y});
                FCounts[keptParts++] = n;
            }
            // Advances past single-pixel strokes as well, otherwise later strokes would read the
            // wrong points.
            at += size_t(n);
        }
        if (keptParts > 0)
            FPass.OutPolyPolyline(&FText, points.data(), FCounts.data(), int32_t(keptParts));
        return true;
    }

    void DrawTrueType() {
        FPass.Pens.SetColor(FColor, ctBrushClear);
        // A TrueType text's set may have made room for others since the text was laid out.
        const TmvExtFont& font = FText.Font();
        auto& container = ContainerOfTextGlyphs();
        const std::shared_ptr<TkwTextGlyph> glyphs =
            FText.WinFont() ? container.FindOrAdd(font.Name(), font.Style(), font.Charset())
                            : container.FindSet(font.Name(), font.Style());
        if (!glyphs) {
            DrawWithoutGlyphs();
            return;
        }
        // FFont.Height is still the provisional one and never below 1, so this catches texts of
        // exactly one pixel. They are drawn as a filled box, without touching glyphs.
        if (!FImage.IsIterator() && FFont.Height < 2) {
            DrawBox();
            return;
        }
        // The lambda confines the lock to this one read, so it is released before the outlines are
        // mapped below.
        const double koef = [&] {
            const GlyphsInUse hold(container);
            return glyphs->HKoef();
        }();
        // From here the height follows the glyph set's own factor, and the provisional width is
        // dropped. The font has to be handed to the pens again, as Draw gave them the earlier
        // size.
        FFont.Height = std::max(1, RoundedPixels(FText.Height() * koef * FParams.YScale));
        FFont.Width = 0;
        PickOutlines(*glyphs);
        // Only the pick bitmap is drawn in this pass.
        if (!FPass.FCanvas && !Exporting()) return;
        FPass.Pens.SetFont(FFont);
        ApplyDrawModeTextColors(FPass);
        FPass.Pens.SetColor(FColor, ctFont);
        bool outlines;
        switch (FImage.TTFMode) {
            case ttfGDI:
                outlines = false;
                break;
            case ttfAuto:
                outlines = FImage.NeedTextAsCurves(&FText, FParams.Matrix, FFont.Height);
                break;
            default:
                outlines = true;
                break;
        }
        // The polyline mode never fills; the other outline modes fill when the glyph set says so.
        if (outlines)
            DrawOutlines(*glyphs, FImage.TTFMode != ttfPolyPolyline && glyphs->FillText());
        else
            DrawDeviceText(*glyphs);
    }

    bool Exporting() const { return FPass.Exp.ExpPolyPolygon || FPass.Exp.ExpPolyPolyline; }

    // The pick bitmap takes the outlines filled whatever the canvas shows, so a click on a
    // letter, or between its strokes, finds the text.
    void PickOutlines(TkwTextGlyph& AGlyphs) {
        platform::Canvas* pick = FPass.PickCanvas();
        if (pick) DrawTextOutlines(*pick, DeviceOutlines(AGlyphs), true);
    }

    // The text's outlines on the device, mapped once for the pick bitmap and the canvas. The
    // caller's handle keeps the set, which locks itself while it loads glyphs: the container's
    // lock would make the bands of a frame take turns.
    const TTextOutlines& DeviceOutlines(TkwTextGlyph& AGlyphs) {
        // The buffer is reused by successive texts on the same thread, while FOutlinesMapped
        // belongs to one text, so each text maps its outlines afresh on first use. The returned
        // reference holds this text's outlines only until another text on the thread maps its own.
        thread_local TTextOutlines outlines;
        if (!FOutlinesMapped)
            TextOutlines(AGlyphs, FText.Font().Style(), FText.Text(), FText.UnicodeText(),
                         FMatMul(FText.GetMatrix(), FImage.DeviceMatrix()), outlines);
        FOutlinesMapped = true;
        return outlines;
    }

    // Without glyphs the canvas's own font draws the text; a pixel-high text becomes a stroke.
    void DrawWithoutGlyphs() {
        const DevicePoint start = FPass.GetPoint(FText.StartPoint());
        if (FFont.Height <= 1) {
            const TFRect& box = FText.Box();
            if (IsBadFRect(box) || FFont.Escapement == 0) return;
            const double a = FFont.Escapement / 10.0 * M_PI / 180;
            const DevicePoint a1 = FPass.GetPoint({box.Left, box.Top, 0});
            const DevicePoint a2 = FPass.GetPoint({box.Right, box.Bottom, 0});
            // The stroke follows the text's angle, with Y subtracted because device Y grows
            // downwards. From start (10, 50), at escapement 300 and a box 100 by 20 pixels, it
            // ends at (96, 40).
            const DevicePoint line[2] = {start,
                                         {int32_t(start.X + std::cos(a) * std::abs(a2.X - a1.X)),
                                          int32_t(start.Y - std::sin(a) * std::abs(a2.Y - a1.Y))}};
            FPass.OutPolyline(&FText, line, 2);
            return;
        }
        if (platform::Canvas* pick = FPass.PickCanvas()) {
            // Smoothed edges would blend into the colours of other elements.
            platform::TFont font = FFont;
            // On the pick bitmap the colour tells which element was hit, so the text takes the
            // pick pen's colour and not its own.
            font.Color = pick->Pen().Color;
            font.NoAntialias = true;
            pick->SetFont(font);
            WithBaseline(*pick, [&] { pick->TextOut(start.X, start.Y, DisplayText()); });
        }
        if (!FPass.FCanvas) return;
        FPass.Pens.SetColor(FColor, ctFont);
        WithBaseline(*FPass.FCanvas,
                     [&] { FPass.FCanvas->TextOut(start.X, start.Y, DisplayText()); });
    }

    void DrawBox() {
        const TFRect& box = FText.Box();
        if (IsBadFRect(box)) return;
        // The corners run round the box so that the polygon does not cross itself; the bottom edge
        // takes Z1 and the top edge Z2.
        const DevicePoint corners[4] = {
            FPass.GetPoint({box.Left, box.Bottom, box.Z1}),
            FPass.GetPoint({box.Right, box.Bottom, box.Z1}),
            FPass.GetPoint({box.Right, box.Top, box.Z2}),
            FPass.GetPoint({box.Left, box.Top, box.Z2}),
        };
        FPass.Pens.SetColor(FColor, ctBrush);
        FPass.OutPolygon(&FText, corners, 4);
        FPass.Pens.SetColor(FColor, ctBrushClear);
    }

    void DrawOutlines(TkwTextGlyph& AGlyphs, bool AFill) {
        FPass.Pens.SetPenWidth(0);
        FPass.Pens.SetColor(FColor, ctPen);
        FPass.Pens.SetColor(FColor, AFill ? ctBrush : ctBrushClear);
        if (FPass.FCanvas && !FPass.Exp.ExpPolyPolygon && !FPass.Exp.ExpPolyPolyline) {
            platform::Canvas& canvas = *FPass.FCanvas;
            // SmoothText only ever turns smoothing on. The canvas's earlier setting is put back so
            // that later entities are not affected.
            const bool smooth = canvas.Antialiasing();
            if (FImage.SmoothText) canvas.SetAntialiasing(true);
            DrawTextOutlines(canvas, DeviceOutlines(AGlyphs), AFill);
            canvas.SetAntialiasing(smooth);
        } else {
            const GlyphsInUse hold(ContainerOfTextGlyphs());
            OutlinesToHooks(AGlyphs, AFill);
        }
        FPass.Pens.SetColor(FColor, ctBrushClear);
    }

    // An exporter takes the outlines as device points.
    void OutlinesToHooks(TkwTextGlyph& AGlyphs, bool AFill) {
        TkwPolyPolyline lists;
        const TFMatrix& m = FText.GetMatrix();
        // The result splits the lists: those before it are glyph contours, which may be filled,
        // and those after it are lines, which never are.
        const size_t polygons = size_t(AGlyphs.GetPolyPolylineW(FText.Text(), FText.UnicodeText(),
                                                                FText.Font().Style(), &m, &lists));
        std::vector<DevicePoint>& points = FPass.PointBuffer();
        std::vector<int32_t> counts;
        auto out = [&](size_t first, size_t last, bool fill) {
            points.clear();
            counts.clear();
            for (size_t i = first; i < last; ++i) {
                // A skipped list adds neither points nor a count, which keeps the two arrays in
                // step.
                if (lists[i].size() < 2) continue;
                for (const TFPoint& p : lists[i]) points.push_back(FPass.GetPoint(p));
                counts.push_back(int32_t(lists[i].size()));
            }
            if (counts.empty()) return;
            if (fill)
                FPass.OutPolyPolygon(&FText, points.data(), counts.data(), int32_t(counts.size()));
            else
                FPass.OutPolyPolyline(&FText, points.data(), counts.data(), int32_t(counts.size()));
        };
        out(0, polygons, AFill);
        // Underline and strike-out lines.
        out(polygons, lists.size(), false);
    }

    // Draws with the canvas's font but spaces the letters by the glyph set's advances, so the text
    // keeps the length it has in the drawing.
    void DrawDeviceText(TkwTextGlyph& AGlyphs) {
        if (!FPass.FCanvas) return;
        const DevicePoint start = FPass.GetPoint(FText.StartPoint());
        const std::u16string& wide = FText.UnicodeText();
        const TFMatrix device = FMatMul(FText.GetMatrix(), FParams.Matrix);
        std::vector<double> widths;
        widths.reserve(wide.size());
        const TFPoint origin = TransformFPoint({0, 0, 0}, device);
        {
            const GlyphsInUse hold(ContainerOfTextGlyphs());
            for (char16_t c : wide) {
                const TkwGlyph* g = AGlyphs.Glyph(c);
                const double advance = g ? g->Advance() : 0;
                // The advance is mapped as a point and measured from the mapped origin, so
                // translation cancels out while rotation and scale count. An advance of 0.5 under
                // a uniform scale of 20 gives 10 pixels at any angle. A character without a glyph
                // still adds an entry, of width 0.
                const TFPoint end = TransformFPoint({advance, 0, 0}, device);
                widths.push_back(std::hypot(end.X - origin.X, end.Y - origin.Y));
            }
        }
        if (!wide.empty() && wide[0] > 0x4FFF) FPass.Pens.SetFont(FFont);
        FPass.Pens.SetColor(FColor, ctFont);
        const std::string text = DisplayText();
        WithBaseline(*FPass.FCanvas, [&] {
            // Without wide text no widths were collected, so the font's own spacing is used.
            if (wide.empty()) {
                FPass.FCanvas->TextOut(start.X, start.Y, text);
                return;
            }
            const std::vector<int32_t> advances = CarriedAdvances(widths);
            FPass.FCanvas->ExtTextOut(start.X, start.Y, 0, nullptr, text, advances.data());
        });
    }

    std::string DisplayText() const {
        return FText.UnicodeText().empty() ? FText.Text()
                                           : platform::Utf16ToUtf8(FText.UnicodeText());
    }

    // Device text stands on its start point.
    template <class F>
    static void WithBaseline(platform::Canvas& canvas, F&& AOut) {
        // Alignment and background mode belong to the canvas and outlast this call, so both are
        // saved and restored around the output.
        const uint32_t align = canvas.TextAlign();
        const platform::TBkMode bk = canvas.BkMode();
        canvas.SetTextAlign(platform::TA_LEFT | platform::TA_BASELINE);
        canvas.SetBkMode(platform::bkTransparent);
        AOut();
        canvas.SetTextAlign(align);
        canvas.SetBkMode(bk);
    }

    TkwDrawingPass& FPass;
    TkwCADImage& FImage;
    TkwDXFText& FText;
    TkwCADIterate& FParams;
    platform::TFont FFont;
    uint32_t FColor = 0;
    std::vector<TPoint> FDevice;
    std::vector<int32_t> FCounts;
    bool FOutlinesMapped = false;
};

}  // namespace

// Turns fractional widths into whole pixel advances without letting the rounding error build up
// along the line. Widths of 10.4, 10.4 and 10.4 carry 0.4, 0.8, then 1.2, and give 10, 10, 11: a
// total of 31 for 31.2, where plain truncation gives 30.
std::vector<int32_t> CarriedAdvances(const std::vector<double>& AWidths) {
    std::vector<int32_t> advances;
    advances.reserve(AWidths.size());
    double carry = 0;
    for (double a : AWidths) {
        const double whole = std::floor(a);
        int32_t advance = int32_t(whole);
        carry += a - whole;
        // The limit is slightly below 1 because fractions that should add up to a whole pixel can
        // fall just short in binary: ten widths of 5.1 carry a little under 1. The carry may then
        // go slightly negative, which the next widths absorb.
        if (carry > 0.99) {
            ++advance;
            carry -= 1;
        }
        advances.push_back(advance);
    }
    return advances;
}

void DrawText(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* text = dynamic_cast<TkwDXFText*>(AEntity);
    if (!text || !APass.Image().TextVisible()) return;
    // A full copy, because drawing rewrites the scale and angle in the pass's parameters and the
    // next entity needs them as they were.
    const TkwCADIterate saved = APass.Params();
    TextDrawing(APass, *text).Draw();
    APass.Params() = saved;
}

// Shapes take the text path, but only with a valid box. The entity must not be null here, since
// its box is read before DrawText checks the type.
void DrawShape(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    if (!IsBadFRect(AEntity->Box())) DrawText(APass, AEntity);
}

}  // namespace ravlin
