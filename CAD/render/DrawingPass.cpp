/*
 * Draws the current layout of a drawing onto a canvas, or hands its primitives to export
 * callbacks, one entity at a time. Draw and DrawRectInt set up the view, the pens and the clip,
 * then IterateLayout walks the layout through DoDrawEntity, which culls, measures and colours an
 * entity and dispatches it by kind to functions that can output through the Out methods. With
 * DrawsPanStrip set, a walk records device boxes, so that after a pan by whole pixels a later pass
 * visits just what meets the strip. Band passes share a TkwBandSort made by StartBandSort, Measure
 * and SetBands, in that order. The measured box, the layer memos and the pens' remembered state
 * pass between the methods as members, so the order of steps in DoDrawEntity matters.
 */
#include "CAD/render/DrawingPass.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "CAD/base/Boxes.h"
#include "CAD/base/Colors.h"
#include "CAD/base/Matrices.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EffectiveProperties.h"
#include "CAD/model/FlatCurve.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Rays.h"
#include "CAD/model/Viewport.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/ColorResolution.h"
#include "CAD/render/DrawEntities.h"
#include "CAD/render/DrawFills.h"
#include "CAD/render/DrawPoints.h"
#include "CAD/render/DrawRasterImages.h"
#include "CAD/render/DrawSolids.h"
#include "CAD/render/DrawTexts.h"
#include "CAD/render/LineWeights.h"
#include "CAD/render/PlotSheet.h"
#include "CAD/render/SelectionMatrix.h"

namespace ravlin {

namespace {

// Point buffers keep at most this capacity between passes.
constexpr size_t kKeptBufferCapacity = 1000000;

// The sides count as part of both rectangles: 0..10 and 10..20 meet. A doubtful entity is
// therefore drawn rather than left out.
bool RectsMeet(const platform::TRect& a, const platform::TRect& b) {
    return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

// One more device unit, saturated: points of far-off geometry sit at the ends of the range.
int32_t Grown(int32_t v, int32_t by) {
    // The sum is made in 64 bits and then clamped, so INT_MAX grown by 1 stays INT_MAX instead of
    // wrapping to the far side of the range.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(v) + by, INT_MIN, INT_MAX));
}

// A matrix that keeps boxes upright: two corners of a box give its device box.
bool KeepsBoxesUpright(const TFMatrix& m) {
    // Device x may depend on world x alone and device y on world y alone. Scaling, moving and
    // mirroring pass; a quarter turn does not, though its boxes stay upright too, because x and y
    // trade places and PlainDeviceSpan reads only EX.X and EY.Y.
    return m.EX.Y == 0 && m.EY.X == 0 && m.EZ.X == 0 && m.EZ.Y == 0;
}

// The box of an entity the walk must always judge.
constexpr platform::TRect kEverywhere{INT_MIN, INT_MIN, INT_MAX, INT_MAX};

// Clamped while still a double, since casting a value outside the int range is undefined. With
// CeilToInt for the far sides, the whole-number box holds the real one: -0.5..10.2 becomes -1..11.
int32_t FloorToInt(double v) {
    return static_cast<int32_t>(std::clamp(std::floor(v), double(INT_MIN), double(INT_MAX)));
}

int32_t CeilToInt(double v) {
    return static_cast<int32_t>(std::clamp(std::ceil(v), double(INT_MIN), double(INT_MAX)));
}

// Whether a box moved by (ADx, ADy) meets the rectangle, with room for the unit either way that
// rounding a moved point again may give and for the unit BoxIsInView grows a box by.
bool MovedBoxMeets(const platform::TRect& ABox, int64_t ADx, int64_t ADy,
                   const platform::TRect& r) {
    // A box that starts at INT_MIN is kEverywhere or has its left side saturated; its numbers
    // cannot be moved meaningfully, so it counts as meeting any rectangle.
    if (ABox.Left == INT_MIN) return true;
    // Worked in 64 bits because the offset is. With Right at 10, ADx at -5 and the rectangle
    // starting at 8, the test is 8 <= 10 - 5 + 3, which just holds; with Right at 9 the entity is
    // left out.
    return ABox.Left + ADx - 2 <= r.Right && r.Left <= ABox.Right + ADx + 3 &&
           ABox.Top + ADy - 2 <= r.Bottom && r.Top <= ABox.Bottom + ADy + 3;
}

// A line's or a circle's box in the world's x and y, without the entity's callback: a line's
// ends, a circle's centre and radius. Only for flat figures whose points lie in it.
bool PlainWorldBox(const TkwDXFEntity* AEntity, TF2DRect& ABox) {
    // The kind first: comparing the types of two different classes compares their names.
    switch (AEntity->EntType()) {
        case ceLine: {
            // The exact class is asked for, not a base: a class derived from the line, as a ray
            // is, may draw beyond the two points this box is made of.
            if (typeid(*AEntity) != typeid(TkwDXFLine)) return false;
            const auto* line = static_cast<const TkwDXFLine*>(AEntity);
            if (line->ZThick() != 0) return false;
            const TFPoint a = line->Point(), b = line->Point1();
            ABox = {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
            return true;
        }
        case ceCircle: {
            if (typeid(*AEntity) != typeid(TkwDXFCircle)) return false;
            const auto* circle = static_cast<const TkwDXFCircle*>(AEntity);
            // An extruded circle may lie in a tilted plane with coordinates of its own, so centre
            // plus and minus radius would not be its box in the world.
            if (circle->ZThick() != 0 || circle->HasExtrusion()) return false;
            const TFPoint c = circle->Point();
            // A negative radius would swap the sides of the box. Centre 5 with radius -2 gives
            // 3..7, just as radius 2 does.
            const double r = std::fabs(circle->Radius());
            ABox = {c.X - r, c.Y - r, c.X + r, c.Y + r};
            return true;
        }
        default:
            return false;
    }
}

// That test of a rectangle, its sides worked out once for many spans.
class TClearOf {
public:
    // The sides are widened by two units as doubles, so a rectangle at the end of the int range
    // cannot overflow here.
    explicit TClearOf(const platform::TRect& r)
        : FLeft(r.Left - 2.0),
          FTop(r.Top - 2.0),
          FRight(r.Right + 2.0),
          FBottom(r.Bottom + 2.0),
          // MeasureEntity widens its box toward this range, so a rectangle reaching out of it is
          // left to the device test.
          FNever(r.Left <= -kFar || r.Top <= -kFar || r.Right >= kFar || r.Bottom >= kFar) {}
    // The comparisons are strict, so a span that touches the widened rectangle is not clear of it.
    // For a rectangle ending at 100 a span starting at 102 is kept and one starting at 102.5 is
    // clear.
    bool Holds(const TDeviceSpan& s) const {
        return !FNever &&
               (s.Right < FLeft || s.Left > FRight || s.Bottom < FTop || s.Top > FBottom);
    }

private:
    // Must stay equal to the bound MeasureEntity starts its box from outside an iterator. Were
    // this one larger, the cull in world coordinates could drop an entity whose measured box,
    // stretched to that bound, still meets the rectangle.
    static constexpr int32_t kFar = 32767;
    double FLeft, FTop, FRight, FBottom;
    bool FNever;
};

// A top-level line's or circle's unrounded device box under a view matrix that keeps boxes
// upright, where a device x follows the world x alone and y the world y.
bool PlainDeviceSpan(const TkwDXFEntity* AEntity, const TFMatrix& m, TDeviceSpan& ASpan) {
    TF2DRect box;
    if (!PlainWorldBox(AEntity, box)) return false;
    // Z is left out because KeepsBoxesUpright has made sure it adds nothing to x or y. The later
    // min and max are needed as a factor may be negative: with EY.Y at -2 and E0.Y at 100, world y
    // 10..20 becomes 80..60 and is stored as 60..80.
    const double ax = box.Left * m.EX.X + m.E0.X, bx = box.Right * m.EX.X + m.E0.X;
    const double ay = box.Top * m.EY.Y + m.E0.Y, by = box.Bottom * m.EY.Y + m.E0.Y;
    ASpan = {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    return true;
}

platform::TRect GrownRect(const platform::TRect& r, int32_t by) {
    return {Grown(r.Left, -by), Grown(r.Top, -by), Grown(r.Right, by), Grown(r.Bottom, by)};
}

// Whether a band's pass may leave out, unjudged, what spans this: its pen cannot carry it into
// the band's rectangle grown by the pen's reach, and it is too large to be drawn as one pixel
// (the pixel last drawn so decides whether the next is, so every band judges those).
bool SpanOffBand(const TDeviceSpan& ASpan, const TClearOf& AReach) {
    // CanDrawAsPixel takes boxes less than 2 units wide and high after rounding. Rounding both
    // ends changes an extent by at most 1, so a real extent of 3 or more still measures at least 2
    // and can never become a pixel; only then may a band skip the entity without judging it.
    if (ASpan.Right - ASpan.Left < 3 && ASpan.Bottom - ASpan.Top < 3) return false;
    return AReach.Holds(ASpan);
}

// Puts the pass's own changes back when the pass ends, also by an exception.
struct PassRestore {
    TkwCADImage& image;
    Canvas& canvas;
    TkwDXFConverter* converter;
    int32_t savedDC;
    double lineWeightScale;
    std::function<void()> extra;
    // The extra step runs first, while the canvas is still in the state of the pass. EndBatch
    // comes before RestoreDC, so lines held back are sent before the caller's clip and pen return.
    ~PassRestore() {
        if (extra) extra();
        image.SetLineWeightScale(lineWeightScale);
        if (converter) converter->SetParams(nullptr);
        canvas.EndBatch();
        canvas.RestoreDC(savedDC);
    }
};

}  // namespace

bool TDeviceSpan::IsClearOf(const platform::TRect& r) const {
    return TClearOf(r).Holds(*this);
}

namespace {

// Whether the sort leaves the entity at AIndex to the band whose reach this is.
bool SortedIntoBand(const TkwBandSort& ASort, size_t AIndex, const TClearOf& AReach) {
    // sortNone lies off the whole frame and no band wants it. A sortSpan entity is compared with
    // this band's reach, and sortEvery is left for DoDrawEntity to judge.
    switch (ASort.Sorted[AIndex]) {
        case TkwBandSort::sortNone:
            return false;
        case TkwBandSort::sortSpan:
            return !SpanOffBand(ASort.Spans[AIndex], AReach);
        default:
            return true;
    }
}

}  // namespace

TkwDrawingPass::TkwDrawingPass(TkwCADImage& AImage) : FImage(AImage) {}
TkwDrawingPass::~TkwDrawingPass() = default;

// ----- the pass

void TkwDrawingPass::Draw(Canvas& ACanvas, const platform::TRect& ARect) {
    // Without a layout, or when the view cannot be fitted, the canvas is left untouched. From
    // there the order is fixed: save the state, reset the pens, fill the background, select the
    // clip, read the rectangle to draw into, and only then walk the entities.
    if (!FImage.CurrentLayout()) return;
    platform::TRect deviceRect;
    if (!PrepareCanvas(ACanvas, ARect, deviceRect)) return;
    TkwDXFConverter* converter = FImage.Converter();
    // A band's pass walks beside the others: the drawing's own walk state is left alone.
    const bool band = FrameRect.has_value();
    TkwThreadWalk walk;
    walk.Converter = converter;
    walk.Params = &Params();
    // Declared before restore and so destroyed after it: the cleanup of a band's pass still runs
    // within this thread's own walk.
    std::optional<TkwThreadWalkScope> ownWalk;
    if (band) ownWalk.emplace(walk);
    // SaveDC is called here, before the pass touches pens, brush or clip, so that RestoreDC brings
    // back just what the caller had. A band passes a null converter and therefore leaves the
    // shared converter's parameters alone at the end.
    PassRestore restore{
        FImage, ACanvas, band ? nullptr : converter, ACanvas.SaveDC(), FImage.LineWeightScale(),
        nullptr};
    // Lines of one pen reach the device together, not one call each.
    ACanvas.BeginBatch();
    const bool wasConverting = FConverting;
    // Drops each pointer into this call's canvas, pick matrix and entities, as none of them may be
    // used once the pass is over. The pick canvas outlives the pass, so its batch is ended and its
    // clip removed here.
    restore.extra = [this, wasConverting] {
        FConverting = wasConverting;
        FViewPortCanvasParams.reset();
        Inserts.Reset();
        FRegionStack = std::make_unique<TkwRegionStack>();
        FCanvas = nullptr;
        Pens.FCanvas = nullptr;
        if (FPickCanvas) {
            FPickCanvas->EndBatch();
            FPickCanvas->SelectClipRegion(nullptr);
        }
        FPickCanvas = nullptr;
        FPick = nullptr;
        FPickPending = nullptr;
        FCutRay = nullptr;
        FSortedEntity = nullptr;
        FLayersHeld = false;
        ShrinkBuffers();
    };

    FCanvas = &ACanvas;
    Pens.FCanvas = &ACanvas;
    FMmToPixelX = ACanvas.MillimetresPerPixelX();
    FConverting = ACanvas.IsMetafile();
    FHasPixel = false;
    Pens.DefaultDrawColor = FImage.GetDefaultDrawColor();
    Pens.BackgroundDrawColor = FImage.GetBackgroundDrawColor();
    // The remembered colours start apart from the default, so the first sets reach the canvas.
    Pens.FColorPen = Pens.FColorBrush = Pens.FColorFont = ~Pens.DefaultDrawColor;
    // A width different from the 0 set below, so that call cannot be taken for a repeat of the
    // width already in the pen.
    Pens.FPenWidth = -1;
    Params().Color = ColorValueForeground;
    Pens.SetColor(ColorValueForeground, ctPen);
    Pens.SetColor(ColorValueForeground, ctFont);
    Pens.SetPenWidth(0);
    ACanvas.SetPenStyle(platform::psSolid);

    const bool sheet = !FImage.Transparent() && FImage.ShowPlotSetting && !FImage.IsIterator();
    if (!FImage.Transparent()) {
        // Around a sheet of paper lies the grey of the desk.
        const uint32_t around =
            FImage.IsCurLayoutShowPlot() ? 0xC0C0C0 : FImage.GetBackgroundDrawColor();
        ACanvas.SetBrush({around, platform::bsSolid});
        // Filled before SelectWorkingClip narrows the canvas to the drawing's box, so the
        // background also covers the part of ARect that lies outside the drawing.
        if (FImage.IsShowBackground && !Exp.ExpPolyline) ACanvas.FillRect(ARect);
    }
    if (converter && !band) {
        converter->AutoInsert = false;
        converter->SetParams(&Params());
    }
    TkwRegion working;
    SelectWorkingClip(ACanvas, ARect, working);
    // Must follow SelectWorkingClip, because the canvas's clip box is the result of that clip. A
    // metafile uses the fitted rectangle instead. WorthCullingInWorld below in turn depends on
    // this value.
    FDrawRect = FConverting ? deviceRect : ACanvas.ClipBox();
    FCullInWorld = !FConverting && WorthCullingInWorld(JudgedRect());
    ClearPickAndSnap(ACanvas);
    StartPick(ACanvas);
    FImage.FSnapLastPoint = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                             0};
    FImage.FSnapIterationReady = true;
    ResetRegionStack();
    Inserts.Reset();
    IntersectClip(nullptr, &working);
    if (sheet) DrawPlotSheet(*this);
    IterateLayout();
    if (FPick && FPick->IsOverflow()) RunPickOnlyPass();
    if (FImage.IsDraw3DAxes) DrawAxes3D(*this);
}

// Takes the same first steps as Draw, so the rectangle returned is the one Draw would take from
// this canvas when it is no metafile. The canvas gets its own clip back, but the view stays fitted
// to ARect. On false AFrameRect is not written.
bool TkwDrawingPass::FitFrame(Canvas& ACanvas, const platform::TRect& ARect,
                              platform::TRect& AFrameRect) {
    platform::TRect deviceRect;
    if (!FImage.CurrentLayout() || !PrepareCanvas(ACanvas, ARect, deviceRect)) return false;
    const int32_t saved = ACanvas.SaveDC();
    TkwRegion working;
    SelectWorkingClip(ACanvas, ARect, working);
    AFrameRect = ACanvas.ClipBox();
    ACanvas.RestoreDC(saved);
    return true;
}

// Needs a view that is already fitted, as the matrix is copied here. A null Block is the sign that
// there is no sort: Measure and SetBands then do nothing, and IterateSorted gives every entity to
// every band. Reach has to be emptied because SetBands appends to it.
void TkwDrawingPass::StartBandSort(const platform::TRect& AFrameRect, TkwBandSort& ASort) const {
    ASort.Block = nullptr;
    ASort.Rects.clear();
    ASort.Reach.clear();
    const auto* layout = dynamic_cast<const TkwDXFLayout*>(FImage.CurrentLayout());
    const TkwDXFEntity* block = layout ? layout->AssignedPaperSpaceBlock() : nullptr;
    const TkwCADIterate& params = Params();
    // Where LiesClearOfView would never leave an entity out, nothing is sorted out.
    if (!block || (FImage.FUsePrecision && FImage.FPrecision != 0) || params.Additional != 0 ||
        !KeepsBoxesUpright(params.Matrix))
        return;
    ASort.Block = block;
    ASort.Matrix = params.Matrix;
    ASort.CullInWorld = WorthCullingInWorld(AFrameRect);
    ASort.Frame = AFrameRect;
    const size_t count = size_t(std::max(block->Count(), 0));
    // Resizing keeps old entries from an earlier sort. Measure has to cover the whole range from 0
    // to count before a band reads these arrays.
    ASort.Spans.resize(count);
    ASort.Sorted.resize(count);
}

// Handles the entities from AFirst up to but not including ALast, cut to the entries there are. It
// writes just the entries of that range and the caller's ALoad, so separate ranges with separate
// loads share nothing they write.
void TkwBandSort::Measure(int32_t AFirst, int32_t ALast, TBandLoad& ALoad) {
    if (!Block) return;
    const TClearOf frame(Frame);
    const double top = Frame.Top, bottom = Frame.Bottom;
    for (int32_t i = std::max(AFirst, 0), n = std::min<int32_t>(ALast, int32_t(Sorted.size()));
         i < n; ++i) {
        const TkwDXFEntity* e = Block->GetEntity(i);
        TDeviceSpan& span = Spans[size_t(i)];
        TSorted& sorted = Sorted[size_t(i)];
        // The fallback for an empty place in the block and for whatever has no plain span: each
        // band looks at it for itself.
        sorted = sortEvery;
        if (e && PlainDeviceSpan(e, Matrix, span)) {
            // Dropped for the whole frame only when the passes cull in the world as well, so the
            // sort leaves out no more than DoDrawEntity would. Nothing is added to the load, since
            // no band will spend time on it.
            if (CullInWorld && frame.Holds(span)) {
                sorted = sortNone;
                continue;
            }
            sorted = sortSpan;
            // What may shrink to one pixel is judged by every band.
            if (span.Right - span.Left < 3 && span.Bottom - span.Top < 3)
                ALoad.AddEntity(top, bottom);
            else
                ALoad.AddEntity(span.Top, span.Bottom);
            continue;
        }
        ALoad.AddEntity(top, bottom);
        // A text is judged by every band and drawn by those its box meets.
        if (!e || e->EntType() != ceText) continue;
        const TFRect box = e->Box();
        if (IsBadFRect(box)) continue;
        const double y1 = box.Top * Matrix.EY.Y + Matrix.E0.Y;
        const double y2 = box.Bottom * Matrix.EY.Y + Matrix.E0.Y;
        ALoad.AddText(std::min(y1, y2), std::max(y1, y2));
    }
}

// A negative reach or an empty list of bands gives up the sort by clearing Block. Otherwise Reach
// runs parallel to Rects, and a pass finds its entry in both by BandIndex. As entries are
// appended, one call belongs to one StartBandSort.
void TkwBandSort::SetBands(const std::vector<platform::TRect>& ABandRects, int32_t AReach) {
    if (AReach < 0 || ABandRects.empty()) Block = nullptr;
    if (!Block) return;
    Rects = ABandRects;
    for (const platform::TRect& r : ABandRects) Reach.push_back(GrownRect(r, AReach));
}

// Draws without a canvas: FCanvas is null during the walk, so primitives leave only through the
// export callbacks. When there is no layout or the view cannot be fitted it returns before
// changing the pass's own state.
void TkwDrawingPass::DrawRectInt(const platform::TRect& ARect, double APrecision) {
    if (!FImage.CurrentLayout()) return;
    const TRect r = FImage.ClippedDrawRect({ARect.Left, ARect.Top, ARect.Right, ARect.Bottom});
    try {
        FImage.FitToRect(r.Left, r.Top, r.Right, r.Bottom);
    } catch (const std::exception&) {
        return;
    }
    FDrawRect = ARect;
    FCullInWorld = false;
    if (APrecision != -1) {
        FImage.SetPrecision(APrecision, true);
        FImage.SetDrawMatrix(IdentityMatrix());
        // Under the identity matrix coordinates no longer relate to ARect, so the rectangle is
        // opened to nearly the whole int range and stops limiting what is drawn.
        FDrawRect = {-2147483647, -2147483647, 2147483647, 2147483647};
    }
    TkwDXFConverter* converter = FImage.Converter();
    // Declared once the view is set and before the walk begins, so an exception thrown by a
    // callback also leaves the converter without parameters and the region stack, inserts and
    // buffers empty.
    struct Restore {
        TkwDrawingPass& pass;
        TkwDXFConverter* converter;
        ~Restore() {
            if (converter) converter->SetParams(nullptr);
            pass.FRegionStack = std::make_unique<TkwRegionStack>();
            pass.FViewPortCanvasParams.reset();
            pass.Inserts.Reset();
            pass.FLayersHeld = false;
            pass.ShrinkBuffers();
        }
    } restore{*this, converter};
    FCanvas = nullptr;
    Pens.FCanvas = nullptr;
    FHasPixel = false;
    // Zero means that there is no device scale: PenWidthOf then takes a weight mapped from a
    // colour in millimetres as it stands instead of dividing by this.
    FMmToPixelX = 0;
    Pens.DefaultDrawColor = FImage.GetDefaultDrawColor();
    Pens.BackgroundDrawColor = FImage.GetBackgroundDrawColor();
    // The exporter hears black for both pen and brush at the start.
    Pens.FColorPen = Pens.FColorBrush = 0xFFFFFF;
    Pens.SetColor(0, ctPen);
    Pens.SetColor(0, ctBrush);
    if (converter) {
        converter->AutoInsert = false;
        converter->SetParams(&Params());
    }
    ResetRegionStack();
    Inserts.Reset();
    TkwRegion clip;
    platform::TRect plot;
    if (FImage.ClippingRect()) {
        if (ARect.Right > ARect.Left && ARect.Bottom > ARect.Top) clip.SetClipRect(ARect);
    } else if (FImage.UsePlotSetting() && PlotClipRect(*this, plot)) {
        clip.SetClipRect(plot);
    }
    IntersectClip(nullptr, &clip);
    IterateLayout();
}

// Returns the clipped rectangle through ADeviceRect and, when CustomDraw() holds, fits the view to
// it; otherwise the view is used as it stands. It has to come before any GetPoint of the pass,
// since those points depend on the fitted view.
bool TkwDrawingPass::PrepareCanvas(Canvas& ACanvas, const platform::TRect& ARect,
                                   platform::TRect& ADeviceRect) {
    const TRect r = FImage.ClippedDrawRect({ARect.Left, ARect.Top, ARect.Right, ARect.Bottom});
    ADeviceRect = {r.Left, r.Top, r.Right, r.Bottom};
    if (!FImage.CustomDraw()) return true;
    // A view that cannot be fitted draws nothing.
    try {
        FImage.FitToRect(ADeviceRect.Left, ADeviceRect.Top, ADeviceRect.Right, ADeviceRect.Bottom);
    } catch (const std::exception&) {
        return false;
    }
    (void)ACanvas;
    return true;
}

void TkwDrawingPass::SelectWorkingClip(Canvas& ACanvas, const platform::TRect& ARect,
                                       TkwRegion& AWorking) {
    AWorking.Update(ACanvas);
    // A clip the caller set (the strip a moved view uncovers) narrows the drawing's box.
    const bool callerClip = AWorking.HandleAllocated();
    // An empty rectangle means no limit. It stays so when the drawing's box is not valid, and the
    // test for width and height below then leaves the region as it was read.
    platform::TRect r{0, 0, 0, 0};
    const TFRect& box = FImage.DrawingBox();
    if (!IsBadFRect(box)) {
        r = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        EmitBoxCorners(
            box,
            [&](const TFPoint& p) {
                const platform::TPoint d = GetPoint(p);
                r = {std::min(r.Left, d.X), std::min(r.Top, d.Y), std::max(r.Right, d.X),
                     std::max(r.Bottom, d.Y)};
            },
            true);
        // One unit of room on each side, so lines lying exactly on the edge of the drawing are not
        // cut: corners at 10 and 200 give 9..201.
        r = {Grown(r.Left, -1), Grown(r.Top, -1), Grown(r.Right, 1), Grown(r.Bottom, 1)};
    }
    platform::TRect plot;
    if (FImage.ClippingRect()) {
        ACanvas.IntersectClipRect(ARect);
        AWorking.Update(ACanvas);
    } else if (FImage.UsePlotSetting() && PlotClipRect(*this, plot)) {
        // A plot area replaces the drawing's box instead of being intersected with it.
        r = plot;
    }
    if (r.Right > r.Left && r.Bottom > r.Top) {
        if (callerClip) {
            TkwRegion box;
            box.SetClipRect(r);
            AWorking.Intersect(&box);
        } else {
            AWorking.SetClipRect(r);
        }
    }
    if (AWorking.HandleAllocated()) AWorking.Select(ACanvas);
}

// Chooses one of four walks: by a band sort, over the entities recorded for a pan strip, from the
// front, or plainly in the order of the layout. A walk from the front that returns false falls
// back to the plain one.
void TkwDrawingPass::IterateLayout() {
    auto* layout = dynamic_cast<TkwDXFLayout*>(FImage.CurrentLayout());
    TkwDXFConverter* converter = FImage.Converter();
    if (!layout || !converter) return;
    // The memos are keyed by address and hold values read from layers and line types, which may
    // have been edited or freed since the last walk, so they are emptied before the first entity.
    ForgetLayers();
    const auto draw = [this](TkwDXFEntity* e) { return DoDrawEntity(e); };
    const auto finish = [this](TkwDXFEntity* e) {
        FImage.FinishEntityByType(e);
        return 0;
    };
    if (BandSort) {
        IterateSorted(*layout);
        return;
    }
    // Returns without touching FRecordValid, so one record serves several strips in a row, each
    // compared with the matrix of the recording walk and not with that of the previous strip.
    if (DrawsPanStrip && PickStripEntities(*layout)) {
        layout->IterateEntities(converter, FStripEntities, draw, finish);
        return;
    }
    // Invalid until IterateRecording has finished and counted; a walk broken off by an exception
    // leaves no half-filled record in use.
    FRecordValid = false;
    if (DrawsPanStrip)
        IterateRecording(*layout);
    else if (!DrawFrontFirst(*layout))
        layout->Iterate(converter, draw, finish);
}

// Draws as a plain walk does and notes beside it the box each of the block's own entities was
// judged by, in block order, so that record i belongs to entity i.
void TkwDrawingPass::IterateRecording(TkwDXFLayout& ALayout) {
    auto* block = dynamic_cast<TkwDXFGroup*>(ALayout.AssignedPaperSpaceBlock());
    if (!block) return;
    FRecorded.clear();
    FRecordedMatrix = Params().Matrix;
    // The walk meets the block's own entities in their order, the entities of blocks and
    // composite entities between them.
    const int32_t count = block->Count();
    int32_t next = 0;
    ALayout.Iterate(
        FImage.Converter(),
        [&](TkwDXFEntity* e) {
            // Some entities return from DoDrawEntity before they are measured, viewports among
            // them. Their record then says everywhere, and every strip visits them.
            FJudgedBox = kEverywhere;
            const int32_t result = DoDrawEntity(e);
            // With A, an insert B and C in the block, the walk may bring A, B, the parts of B and
            // C; the parts do not match the awaited C and are drawn without a record. If the walk
            // skips an entity, next stays on it, nothing later matches, and the final count fails.
            if (next < count && e == block->GetEntity(next)) {
                FRecorded.push_back({e, FJudgedBox});
                ++next;
            }
            return result;
        },
        [this](TkwDXFEntity* e) {
            FImage.FinishEntityByType(e);
            return 0;
        });
    // An entity the walk passed by (or a list changed meanwhile) leaves no record to trust.
    FRecordValid = next == count && int32_t(FRecorded.size()) == count;
    FRecordedBlock = block;
}

void TkwDrawingPass::IterateSorted(TkwDXFLayout& ALayout) {
    const TkwBandSort& sort = *BandSort;
    TkwDXFConverter* converter = FImage.Converter();
    const auto draw = [this](TkwDXFEntity* e) { return DoDrawEntity(e); };
    const auto finish = [this](TkwDXFEntity* e) {
        FImage.FinishEntityByType(e);
        return 0;
    };
    ALayout.WalkBlock(converter, [&](TkwDXFGroup& ABlock) {
        // The sort holds for the block and view it was made of, judged as this pass judges.
        const int32_t count = ABlock.Count();
        const size_t band = BandIndex;
        // The sort is used only if block, count, band rectangle, matrix, cull setting and frame
        // are still those it was made with. When one differs every entity is walked and judged in
        // full, which costs time but leaves nothing out.
        const bool holds = sort.Block == &ABlock && size_t(count) == sort.Sorted.size() &&
                           band < sort.Rects.size() && sort.Rects[band] == FDrawRect &&
                           Params().Matrix == sort.Matrix && Params().Additional == 0 &&
                           FCullInWorld == sort.CullInWorld && FrameRect == sort.Frame;
        const TClearOf reach(holds ? sort.Reach[band] : FDrawRect);
        for (int32_t i = 0; i < count; ++i) {
            if (holds && !SortedIntoBand(sort, size_t(i), reach)) continue;
            TkwDXFEntity* e = ABlock.GetEntity(i);
            if (!e) continue;
            // DoDrawEntity adds one for a top-level entity, so entity 7 gets step 8 however many
            // before it were skipped. Otherwise the steps would differ from band to band.
            FPickStep = uint32_t(i);
            // Tells DoDrawEntity that the sort has already judged this entity, so it does not work
            // out the same span again in LiesClearOfView.
            FSortedEntity = holds ? e : nullptr;
            e->IterateFiltered(converter, draw, finish);
        }
        FSortedEntity = nullptr;
        return 0;
    });
}

// Fills FStripEntities with the recorded entities that may touch the strip, in their old order,
// which keeps the overlaps right. On false the caller makes a full walk, which records anew. A
// zoom or turn since the recording is refused, as only the offset in x and y may differ.
bool TkwDrawingPass::PickStripEntities(const TkwDXFLayout& ALayout) {
    if (!FRecordValid || ALayout.AssignedPaperSpaceBlock() != FRecordedBlock) return false;
    const TFMatrix& m = Params().Matrix;
    const TFMatrix& r = FRecordedMatrix;
    if (!(m.EX == r.EX && m.EY == r.EY && m.EZ == r.EZ && m.E0.Z == r.E0.Z)) return false;
    const double dx = m.E0.X - r.E0.X, dy = m.E0.Y - r.E0.Y;
    // An offset of 12.0000001 counts as 12, while 12.5 is refused because neighbouring points
    // could round differently. The limit of 1e9 also refuses NaN and infinity and keeps the cast
    // to int64_t in range.
    const double wx = std::nearbyint(dx), wy = std::nearbyint(dy);
    // Only a move by whole pixels moves every device point by as much, give or take a unit.
    if (!(std::fabs(dx - wx) < 1e-6 && std::fabs(dy - wy) < 1e-6 && std::fabs(wx) < 1e9 &&
          std::fabs(wy) < 1e9))
        return false;
    // An entity added, removed or put in another's place since leaves the record untrusted.
    const TkwDXFEntity* block = FRecordedBlock;
    // Assigns and returns false at once: the record is given up and IterateLayout goes on to a new
    // one.
    if (block->Count() != int32_t(FRecorded.size())) return FRecordValid = false;
    FStripEntities.clear();
    for (size_t i = 0; i < FRecorded.size(); ++i) {
        const TRecordedBox& b = FRecorded[i];
        if (!MovedBoxMeets(b.Box, int64_t(wx), int64_t(wy), FDrawRect)) continue;
        if (block->GetEntity(int32_t(i)) != b.Entity) return FRecordValid = false;
        FStripEntities.push_back(b.Entity);
    }
    return true;
}

// A band's pass runs beside others on the same entities, so the ends of a ray cut to the view are
// kept in the pass and found by the ray's address. Outside bands ClipToView has put the cut on the
// ray itself, and its own points are read.
std::array<TFPoint, 2> TkwDrawingPass::LineEnds(const TkwDXFLine& ALine) const {
    if (&ALine == FCutRay) return FCutRayEnds;
    return {ALine.Point(), ALine.Point1()};
}

// clear keeps the memory for the next pass. Only a buffer that grew beyond the limit is asked to
// give it back, and that works because it is already empty.
void TkwDrawingPass::ShrinkBuffers() {
    FPoly.clear();
    FCounts.clear();
    FFrontRun.clear();
    if (FPoly.capacity() > kKeptBufferCapacity) FPoly.shrink_to_fit();
    if (FCounts.capacity() > kKeptBufferCapacity) FCounts.shrink_to_fit();
    if (FFrontRun.capacity() > kKeptBufferCapacity) FFrontRun.shrink_to_fit();
}

// ----- the pick bitmap

void TkwDrawingPass::StartPick(const Canvas&) {
    // When selection is off, in an iterator, or with the colours used up, FPick and FPickCanvas
    // stay null. PickCanvas then returns null, and the Out methods leave out their pick half.
    TkwSelectionMatrix* pick = FImage.FSelectionMatrix.get();
    if (!pick || FImage.SelectionMode() == smDisabled || FImage.IsIterator() || pick->IsOverflow())
        return;
    FPick = pick;
    FPickStep = 0;
    FPickCanvas = &pick->GetCanvas();
    // Each element's lines in its own colour, held back with the others as on the picture.
    FPickCanvas->BeginBatch();
    // PickCanvas is called for its side effect: it enters a waiting entity in the list, so the
    // colour read afterwards belongs to this entity and not to the one before.
    PickColor = [this](const TkwDXFEntity*) {
        PickCanvas();
        return FPick ? FPick->ElementColor() : TkwSelectionMatrix::EmptyColor;
    };
}

// An entity is entered in the pick list at its first output, not when the walk meets it, so
// whatever is culled or hidden uses up no colour. Call this before reading ElementColor.
Canvas* TkwDrawingPass::PickCanvas() {
    if (!FPickCanvas) return nullptr;
    // A new element puts its colour on the canvas itself.
    const bool added = FPickPending;
    if (FPickPending) {
        FPick->AddEntity(const_cast<TkwDXFEntity*>(FPickPending), FPickStep);
        FPickPending = nullptr;
    }
    // Out of colours: the pass ends with a pick-only pass that starts the list again.
    if (FPick->IsOverflow()) return nullptr;
    if (!added) FPick->Changed();
    return FPickCanvas;
}

// ----- judging one entity

int32_t TkwDrawingPass::DoDrawEntity(TkwDXFEntity* AEntity) {
    // Takes one entity from the cheap tests to the costly ones: kind, rough position, measured
    // box, layer, size and only then the drawing. It returns 0 when nothing is drawn, and
    // otherwise the result of DrawEntityByType.
    FLayerEntity = nullptr;
    if (FImage.FSnapOnlyIterate) return SnapOnlyEntity(AEntity);
    // Only a top-level entity waits for a pick colour. The parts of an insert or a complex entity
    // draw in the colour of what holds them, so picking a part finds the whole.
    if (FPick && !Params().Insert && !Inserts.OnComplexEntity()) {
        FPickPending = AEntity;
        ++FPickStep;
    }
    if (FImage.IsIterator() && Exp.ExpProgress) Exp.ExpProgress();
    const TkwCADEntities kind = AEntity->EntType();
    if (kind == ceViewport) {
        FEntityLines = EntityLinesOf(AEntity);
        return DrawViewportEntity(AEntity);
    }
    // The kind filter has to run first: for a ray it also works out the part inside the view,
    // which MeasureEntity reads through LineEnds.
    if (!PassesKindFilter(AEntity, kind) || ((FCullInWorld || BandPenReach >= 0) &&
                                             AEntity != FSortedEntity && LiesClearOfView(AEntity)))
        return 0;
    // The box decides first: an entity out of view costs no more than its corners.
    const bool measured = MeasureEntity(AEntity);
    // A ray's box is its part in this view; an entity without box points is never in view.
    FJudgedBox = measured ? FIRect : kEverywhere;
    // What the measure learnt of the entity holds while it is judged and drawn, no longer.
    struct ForgetMeasure {
        TkwDrawingPass& pass;
        ~ForgetMeasure() {
            pass.FMeasuredLine = pass.FGoodBox = nullptr;
            pass.FLayerEntity = nullptr;
        }
    } forget{*this};
    const bool inView = BoxIsInView();
    // A metafile also takes entities outside the view; they still have to pass the tests below.
    if (!(inView || FConverting)) return 0;
    if (FFrontFirst && HiddenFromFront(AEntity)) return 0;
    if (!IsEntityShown(AEntity)) return 0;
    // This call also sets FEntityLines and FReady, which LiesOffBand reads later, so it cannot be
    // moved behind that test.
    if (ShrinksToPixel(AEntity, measured)) {
        // Of what shrinks to one pixel only a point keeps its snap point.
        if ((kind & 0x7F) == cePoint) CollectSnapPoints(AEntity);
        DrawAsPixel(AEntity);
        return 0;
    }
    CollectSnapPoints(AEntity);
    // The colour goes to the pen before the line weight is applied, because PenWidthOf may look
    // the weight up by the pen's current colour.
    Params().Color = FImage.GetEntityColor(AEntity);
    Pens.SetColor(Params().Color, ctPen);
    FImage.ApplyLineWeight(AEntity);
    // Asked only after ApplyLineWeight, since the margin is counted from the width the pen now
    // has.
    if (FrameRect && LiesOffBand(AEntity, measured)) return 0;
    return FImage.DrawEntityByType(AEntity);
}

// True only when the entity surely draws nothing in this band; what cannot be bounded answers
// false and is drawn. With a pen 3 wide a line's margin is 7, so a box of 0..10 is tested as
// -7..17. A text measuring 40 by 10 with pen 0 gets 2 * 40 + 4 = 84.
bool TkwDrawingPass::LiesOffBand(const TkwDXFEntity* AEntity, bool AMeasured) const {
    int64_t margin;
    const TkwCADEntities kind = AEntity->EntType();
    if (FGoodBox == AEntity && FReady) {
        // A flat line's or a round curve's measured box holds all it draws but for its pen; a
        // pattern may carry shapes off the line.
        margin = int64_t(Pens.FPenWidth) + 4;
    } else if (AMeasured && (kind == ceText || kind == ceAttdef || kind == ceAttrib)) {
        // A text's glyphs, turned and slanted as they may be, stay within its length of where
        // its box lies.
        const int64_t w = int64_t(FIRect.Right) - FIRect.Left;
        const int64_t h = int64_t(FIRect.Bottom) - FIRect.Top;
        margin = 2 * std::max(w, h) + int64_t(Pens.FPenWidth) + 4;
    } else {
        return false;
    }
    // Beyond this the margin may no longer fit an int32_t, so the entity is drawn without being
    // judged.
    if (margin > INT_MAX / 2) return false;
    const int32_t by = int32_t(margin);
    const platform::TRect box{Grown(FIRect.Left, -by), Grown(FIRect.Top, -by),
                              Grown(FIRect.Right, by), Grown(FIRect.Bottom, by)};
    return !RectsMeet(box, FDrawRect);
}

bool TkwDrawingPass::PassesKindFilter(TkwDXFEntity* AEntity, TkwCADEntities AKind) {
    switch (AKind) {
        case ce3dFace:
            // The low four flags are the DXF marks for the invisible edges of a face. With all
            // four set there is no edge left to draw.
            return (AEntity->Flags() & 15) != 15;
        case ceRay:
        case ceXline: {
            auto* ray = dynamic_cast<TkwDXFRay*>(AEntity);
            if (!ray) return false;
            const platform::TRect& r = JudgedRect();
            const TRect view{r.Left, r.Top, r.Right, r.Bottom};
            if (FrameRect) {
                FCutRay = ray;
                FCutRayEnds = ray->ViewEnds(ray->Direction(), view, Params().Matrix);
            } else {
                ray->ClipToView(ray->Direction(), view, Params().Matrix);
            }
            const std::array<TFPoint, 2> ends = LineEnds(*ray);
            // Equal ends mean that no part of the ray is left in the view.
            return ends[0] != ends[1];
        }
        case ceAttdef:
        case ceAttrib: {
            const TkwDXFConverter* converter = FImage.Converter();
            return converter && converter->HeadVarStruct().AttMode != attDisable;
        }
        default:
            return true;
    }
}

bool TkwDrawingPass::MeasureEntity(const TkwDXFEntity* AEntity) {
    // The box starts inverted at this bound. A figure wholly beyond it is stretched back to it: x
    // 40000..50000 measures as 32767..50000. If no point comes, Left stays at 32767 and Right at
    // -32767, and the box meets no ordinary rectangle.
    const int32_t far = FImage.IsIterator() ? 134217727 : 32767;
    FIPointCount = 0;
    FMeasuredLine = FGoodBox = nullptr;
    // A flat line's box points are its ends: asked for directly, as most entities of a large
    // drawing are lines and the callback cost more than the points.
    if (typeid(*AEntity) == typeid(TkwDXFLine)) {
        const auto* line = static_cast<const TkwDXFLine*>(AEntity);
        if (line->ZThick() == 0) {
            const TFPoint a = line->Point(), b = line->Point1();
            const platform::TPoint da = GetPoint(a), db = GetPoint(b);
            FIRect = {std::min({far, da.X, db.X}), std::min({far, da.Y, db.Y}),
                      std::max({-far, da.X, db.X}), std::max({-far, da.Y, db.Y})};
            FIPoints[0] = da;
            FIPoints[1] = db;
            FIPointCount = 2;
            FMeasuredLine = line;
            // Its box is the box of these ends: valid unless both ends lack the same coordinate,
            // so it need not be worked out again to check.
            const auto either = [](double u, double v) { return !std::isnan(u) || !std::isnan(v); };
            if (either(a.X, b.X) && either(a.Y, b.Y) && either(a.Z, b.Z)) FGoodBox = line;
            return true;
        }
    }
    FIRect = {far, far, -far, -far};
    const TkwCADIterate& params = Params();
    // Two opposite corners are enough only for an upright view. Turn a unit square by 45 degrees
    // and the corners (0, 0) and (1, 1) both land on x 0, a box without width, while the square is
    // about 1.41 wide; then all the corners are needed.
    const bool full = params.Additional != 0 || !KeepsBoxesUpright(params.Matrix);
    bool produced = false;
    const TkwCADEntities kind = AEntity->EntType();
    if (kind == ceRay || kind == ceXline) {
        // The box of a ray is its start alone; what is drawn is the part cut to the view.
        const auto* ray = static_cast<const TkwDXFLine*>(AEntity);
        for (const TFPoint& p : LineEnds(*ray)) {
            const platform::TPoint d = GetPoint(p);
            FIRect = {std::min(FIRect.Left, d.X), std::min(FIRect.Top, d.Y),
                      std::max(FIRect.Right, d.X), std::max(FIRect.Bottom, d.Y)};
        }
        // False although FIRect is set: the box is good for the view test, but the ray never
        // shrinks to a pixel, and a pan strip visits it again because its cut depends on the view.
        return false;
    }
    const auto add = [&](const TFPoint& p) {
        const platform::TPoint d = GetPoint(p);
        FIRect = {std::min(FIRect.Left, d.X), std::min(FIRect.Top, d.Y),
                  std::max(FIRect.Right, d.X), std::max(FIRect.Bottom, d.Y)};
        // Room for the eight corners of a box. Further points widen FIRect but are not kept.
        if (FIPointCount < 8) FIPoints[FIPointCount++] = d;
        produced = true;
    };
    // A circle's box points are its box's two corners: taken from the box directly, which is
    // then known valid (a circle works its box out from its radius each time it is asked).
    const std::type_info& type = typeid(*AEntity);
    if (!full && (type == typeid(TkwDXFCircle) || type == typeid(TkwDXFArc) ||
                  type == typeid(TkwDXFEllipse))) {
        const TFRect box = AEntity->Box();
        if (IsBadFRect(box)) return false;
        add({box.Left, box.Top, box.Z1});
        add({box.Right, box.Bottom, box.Z2});
        FGoodBox = AEntity;
        return true;
    }
    AEntity->GetBoxPoints(add, full);
    // The model's answer says nothing; whether points came does.
    return produced;
}

bool TkwDrawingPass::BoxIsInView() const {
    // Only right and bottom grow, so a box ending at 9 still meets a rectangle starting at 10.
    const platform::TRect box{FIRect.Left, FIRect.Top, Grown(FIRect.Right, 1),
                              Grown(FIRect.Bottom, 1)};
    if (!RectsMeet(box, JudgedRect())) return false;
    // A band's clip holds only its rows; the frame's rectangle lies within the frame's clip.
    if (FrameRect) return true;
    // No stack, or a region without a handle, means no clip. Only the clip's bounding box is
    // compared, so an entity beside an irregular clip may pass here and be cut by the canvas.
    const TkwRegion* top = FRegionStack ? FRegionStack->Top() : nullptr;
    const Region* clip = top ? top->Allocated() : nullptr;
    return !clip || RectsMeet(box, clip->Box());
}

// Leaves out plain lines and circles by arithmetic alone, without measuring them point by point.
// Wherever the simple span might not match what is drawn the answer is false, which merely sends
// the entity on to the full test.
bool TkwDrawingPass::LiesClearOfView(const TkwDXFEntity* AEntity) {
    if (FConverting || (FImage.FUsePrecision && FImage.FPrecision != 0)) return false;
    const TkwCADIterate& params = Params();
    if (params.Additional != 0 || !KeepsBoxesUpright(params.Matrix)) return false;
    TDeviceSpan span;
    if (!PlainDeviceSpan(AEntity, params.Matrix, span)) return false;
    // The rectangle drawn into alone: the clip region's box costs more to find than it culls.
    if (FCullInWorld && span.IsClearOf(JudgedRect())) {
        // Noted for the pan record, rounded outwards. Without it the entity would be recorded as
        // lying everywhere, and each strip would visit it for nothing.
        FJudgedBox = {FloorToInt(span.Left), FloorToInt(span.Top), CeilToInt(span.Right),
                      CeilToInt(span.Bottom)};
        return true;
    }
    return BandPenReach >= 0 && SpanOffBand(span, TClearOf(GrownRect(FDrawRect, BandPenReach)));
}

bool TkwDrawingPass::WorthCullingInWorld(const platform::TRect& r) const {
    // A guess from the extents: it decides how fast, never what is drawn.
    const TFRect& box = FImage.Extents();
    if (IsBadFRect(box)) return false;
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    EmitBoxCorners(
        box,
        [&](const TFPoint& p) {
            const platform::TPoint d = GetPoint(p);
            left = std::min(left, double(d.X)), top = std::min(top, double(d.Y));
            right = std::max(right, double(d.X)), bottom = std::max(bottom, double(d.Y));
        },
        true);
    const double area = (right - left) * (bottom - top);
    const double seenWidth = std::min(right, double(r.Right)) - std::max(left, double(r.Left));
    const double seenHeight = std::min(bottom, double(r.Bottom)) - std::max(top, double(r.Top));
    const double seen = std::max(seenWidth, 0.0) * std::max(seenHeight, 0.0);
    // If the extents measure 1000 by 1000 on the device and the view shows 800 by 800 of them,
    // 640000 is below 750000 and culling is on; at 900 by 900 it is off. Extents without area on
    // the device answer false, and extents wholly off the view count as seen 0.
    return area > 0 && seen < 0.75 * area;
}

bool TkwDrawingPass::IsEntityShown(const TkwDXFEntity* AEntity) const {
    // FGoodBox names an entity whose box MeasureEntity has already found valid, which saves asking
    // for that box again.
    if (!AEntity->Visibility() || (FGoodBox != AEntity && IsBadFRect(AEntity->Box()))) return false;
    TLayerMemo& layer = LayerOf(AEntity);
    FLayerEntity = AEntity;
    FEntityLayer = &layer;
    // An insert on an invisible layer still goes on, since its parts may lie on other, visible
    // layers. A hidden layer, frozen or barred from plotting, stops the insert as well.
    if (layer.Hidden || (layer.Invisible && !AEntity->IsInsert())) return false;
    if (layer.Real && layer.Real->IsFrozenByViewPort()) return false;
    if (AEntity->EntType() == cePoint) {
        const TkwDXFConverter* converter = FImage.Converter();
        // In this point mode DXF points have no visible mark.
        if (converter && converter->PointDisplayMode() == 1) return false;
    }
    return true;
}

TkwDrawingPass::TLayerMemo& TkwDrawingPass::FindLayer(const TkwDXFEntity* AEntity) const {
    const TkwDXFEntity* own = AEntity->Layer();
    const TkwCADIterate& params = Params();
    const TkwDXFEntity* insert = params.Insert;
    const uint64_t visit = insert ? params.InsertVisit : 0;
    // Addresses are mostly multiples of 16, so the low four bits are dropped: 0x1230 without an
    // insert gives key 0x123. Entries that share a slot overwrite each other, so the reference
    // returned holds only until another lookup takes that slot. The visit keeps two passes through
    // the same insert apart.
    const auto key =
        ((reinterpret_cast<uintptr_t>(own) ^ reinterpret_cast<uintptr_t>(insert)) >> 4) + visit;
    TLayerMemo& m = FLayerMemo[key % FLayerMemo.size()];
    if (m.Known && m.Own == own && m.Insert == insert && m.Visit == visit) return m;
    LearnLayer(m, AEntity);
    return m;
}

void TkwDrawingPass::LearnLayer(TLayerMemo& m, const TkwDXFEntity* AEntity) const {
    // The slot about to be rewritten may be the one remembered for the current entity, so that
    // link is cut first.
    FLayerEntity = nullptr;
    const TkwDXFEntity* insert = Params().Insert;
    // Sets the key and resets all other fields, among them ColorKnown and WeightKnown, so no
    // colour or weight of the slot's former layer remains.
    m = {AEntity->Layer(), insert, insert ? Params().InsertVisit : 0, true};
    m.Layer = ResolveEntityLayer(AEntity, insert);
    if (!m.Layer) return;
    m.Real = AsLayer(m.Layer);
    m.Invisible = !m.Layer->Visible();
    m.Hidden = (m.Layer->Flags() & TkwDXFLayer::FlagFrozen) != 0 ||
               (m.Real && FImage.IsPlotting && !m.Real->IsPlotting());
    m.Lines = m.Layer->Lines();
}

TkwLines* TkwDrawingPass::EntityLinesOf(const TkwDXFEntity* AEntity) const {
    // An entity without a line type uses its own lines. Otherwise the rule of the line type says
    // whether they come from the insert, the layer or the type itself. A null result at the end
    // becomes the continuous lines.
    const TkwDXFEntity* lineType = AEntity->LineType();
    TkwLines* lines = nullptr;
    if (!lineType) {
        lines = AEntity->Lines();
    } else {
        TLineTypeMemo& m =
            FLineTypeMemo[(reinterpret_cast<uintptr_t>(lineType) >> 4) % FLineTypeMemo.size()];
        // lineType is not null here, so an emptied slot never passes for a match.
        if (m.LineType != lineType) {
            const TkwLineTypeRule rule = LineTypeRule(lineType);
            m = {lineType, static_cast<uint8_t>(rule),
                 rule == TkwLineTypeRule::Own ? lineType->Lines() : nullptr};
        }
        switch (static_cast<TkwLineTypeRule>(m.Rule)) {
            case TkwLineTypeRule::ByBlock:
                lines = Params().LType;
                break;
            case TkwLineTypeRule::ByLayer:
                lines = LayerOf(AEntity).Lines;
                break;
            case TkwLineTypeRule::Own:
                lines = m.Lines;
                break;
        }
    }
    return lines ? lines : DefaultContinuousLines();
}

void TkwDrawingPass::ForgetLayers() {
    FLayerMemo.fill({});
    FLineTypeMemo.fill({});
    FWeightMemo = {};
    // Allows ResolvedColor and EntityLineWeight to use the memos. The end of the pass clears it,
    // and calls made outside a walk resolve from the entity each time.
    FLayersHeld = true;
}

uint32_t TkwDrawingPass::ResolvedColor(const TkwDXFEntity* AEntity) const {
    if (!FLayersHeld) return ResolveEntityColor(AEntity, Params().Insert);
    const uint32_t own = AEntity->Color();
    TLayerMemo& m = LayerOf(AEntity);
    // A layer's memo keeps the result for one own colour, the last asked for. Entities of one
    // layer and one colour in a row resolve once; another colour replaces it.
    if (!(m.ColorKnown && m.OwnColor == own)) {
        m.Color = ResolveColorWithin(own, AEntity->Layer(), m.Insert);
        m.OwnColor = own;
        m.ColorKnown = true;
    }
    return m.Color;
}

double TkwDrawingPass::EntityLineWeight(const TkwDXFEntity* AEntity) const {
    // Zero or more is a weight set on the entity itself. A negative value asks for one from the
    // layer or insert, and it is part of the memo's key because different negative values may
    // resolve differently.
    const double own = OwnLineWeight(AEntity);
    if (own >= 0) return own;
    if (!FLayersHeld) return LineWeightWithin(own, AEntity->Layer(), Params().Insert);
    TLayerMemo& m = LayerOf(AEntity);
    if (!(m.WeightKnown && m.OwnWeight == own)) {
        m.Weight = LineWeightWithin(own, AEntity->Layer(), m.Insert);
        m.OwnWeight = own;
        m.WeightKnown = true;
    }
    return m.Weight;
}

bool TkwDrawingPass::CanDrawAsPixel(const TkwDXFEntity* AEntity) const {
    // In 64 bits, since corners saturated at opposite ends of the range are farther apart than an
    // int32_t can hold. A box of 0..1 has width 1 and passes; 0..2 does not.
    const int64_t width = int64_t(FIRect.Right) - FIRect.Left;
    const int64_t height = int64_t(FIRect.Bottom) - FIRect.Top;
    if (width >= 2 || height >= 2) return false;
    if (!AEntity->IsOnePixelOptimisationValid()) return false;
    const platform::TPenMode mode = FCanvas ? FCanvas->Pen().Mode : platform::pmCopy;
    // Under an exclusive-or pen a second drawing must erase the first, and a pixel set directly
    // would not do that. A pixel callback takes the pixel instead of the canvas, so there it is
    // allowed.
    const bool exclusive = mode == platform::pmXor || mode == platform::pmNotXor;
    return !exclusive || static_cast<bool>(Exp.ExpPixel);
}

bool TkwDrawingPass::ShrinksToPixel(TkwDXFEntity* AEntity, bool AMeasured) {
    FEntityLines = EntityLinesOf(AEntity);
    FReady = AMeasured && (!FEntityLines || FEntityLines->IsSolid());
    return FReady && CanDrawAsPixel(AEntity);
}

void TkwDrawingPass::DrawAsPixel(TkwDXFEntity* AEntity) {
    uint32_t color = FImage.GetEntityColor(AEntity);
    if (color == ColorValueForeground || FImage.DrawMode() == dmBlack)
        color = FImage.GetDefaultDrawColor();
    const platform::TPoint p{FIRect.Left, FIRect.Top};
    if (FFrontFirst) return DrawPixelFromFront(p, color);
    // In a dense cluster many entities fall on the same pixel in a row; those after the first are
    // skipped if the colour is the same too. Such an entity is not entered in the pick list
    // either, as it outputs nothing.
    if (FHasPixel && p.X == FPixel.X && p.Y == FPixel.Y && color == FPixelColor) return;
    OutPixel(AEntity, p, color);
    FPixel = p;
    FPixelColor = color;
    FHasPixel = true;
}

// ----- dispatch by kind

TkwDrawingPass::TNesting TkwDrawingPass::NestingOf(int kind) {
    // Names the kinds that open a scope around other entities. DrawEntityByType enters by this
    // answer and FinishEntityByType leaves by it, so a nested kind added here has to be handled in
    // both, or its clip and insert state will not balance.
    switch (kind) {
        case ceInsert:
        case ceTolerance:
        case ceMText:
        case ceACADTable:
        case ceMLine:
            return TNesting::Insert;
        case ceDimension:
            return TNesting::Dimension;
        case ceXRef:
            return TNesting::XRef;
        case ceProxy:
        case ceRegion:
        case ceBody:
        case ce3DSolid:
        case ceIges:
        case ceStep:
        case ceBrep:
            return TNesting::Complex;
        case ceViewport:
            return TNesting::Viewport;
        default:
            return TNesting::None;
    }
}

int32_t TkwDrawingPass::DrawEntityByType(TkwDXFEntity* AEntity) {
    // Only the low seven bits choose the case, so kinds that differ just in higher bits are drawn
    // alike. What EnterInsert or EnterDimension returns goes back to the walk; the other kinds
    // answer 0.
    const int kind = AEntity->EntType() & 0x7F;
    switch (NestingOf(kind)) {
        case TNesting::Insert:
            return Inserts.EnterInsert(AEntity);
        case TNesting::Dimension:
            return Inserts.EnterDimension(AEntity);
        case TNesting::XRef:
            Inserts.EnterXRef(AEntity);
            return 0;
        case TNesting::Complex:
            Inserts.EnterComplexEntity(AEntity);
            return 0;
        case TNesting::Viewport:
            if (auto* viewport = dynamic_cast<TkwDXFViewport*>(AEntity)) DrawViewport(viewport);
            return 0;
        case TNesting::None:
            break;
    }
    switch (kind) {
        case cePoint:
            DrawPoint(*this, AEntity);
            return 0;
        case ceLine:
        case ceRay:
        case ceXline:
            DrawLine(*this, AEntity);
            return 0;
        case ceSolid:
        case ceTrace:
            DrawSolid(*this, AEntity);
            return 0;
        case ce3dFace:
            Draw3DFace(*this, AEntity);
            return 0;
        case ceText:
        case ceAttdef:
        case ceAttrib:
            DrawText(*this, AEntity);
            return 0;
        case ceShape:
            DrawShape(*this, AEntity);
            return 0;
        case ceCircle:
        case ceArc:
        case ceEllipse:
        case cePolyline:
        case ceLWPolyline:
        case ceSpline:
        case ceHelix:
        case ceLeader:
            DrawCurve(*this, AEntity);
            return 0;
        case cePolyPolygon:
        case ceGradientPolygon:
        case ceCurvePolygon:
        case ceHatch:
            DrawFill(*this, AEntity);
            return 0;
        case ceMPolygon:
            DrawMPolygon(*this, AEntity);
            return 0;
        case ceFlatHatch:
            DrawFlatHatch(*this, AEntity);
            return 0;
        case ceFlatPoly:
        case ceFlatPoly3D:
            DrawFlatPoly(*this, AEntity);
            return 0;
        case ceWipeOut:
            DrawWipeOut(*this, AEntity);
            return 0;
        case ceImageEnt:
            DrawRasterImage(*this, AEntity);
            return 0;
        case ceOle2Frame:
            DrawOle(*this, AEntity);
            return 0;
        default:
            return 0;
    }
}

void TkwDrawingPass::FinishEntityByType(TkwDXFEntity* AEntity) {
    switch (NestingOf(AEntity->EntType() & 0x7F)) {
        // A dimension enters as an insert and leaves as one, so no clip it pushed stays behind.
        case TNesting::Insert:
        case TNesting::Dimension:
            Inserts.LeaveInsert(AEntity);
            break;
        case TNesting::XRef:
            Inserts.LeaveXRef(AEntity);
            break;
        case TNesting::Complex:
            Inserts.LeaveComplexEntity(AEntity);
            break;
        case TNesting::Viewport:
            if (auto* viewport = dynamic_cast<TkwDXFViewport*>(AEntity)) LeaveViewport(viewport);
            break;
        case TNesting::None:
            break;
    }
}

// ----- viewports

int32_t TkwDrawingPass::DrawViewportEntity(TkwDXFEntity* AEntity) {
    auto* viewport = dynamic_cast<TkwDXFViewport*>(AEntity);
    if (!viewport) return 0;
    // The frame follows the layer rules of any entity, never in model space; the view inside is
    // drawn while the viewport is on. The file's own frame flag is left as it was read.
    FViewportFrame = IsEntityShown(AEntity) && !viewport->InModelSpace();
    // A visible frame is enough to enter a viewport that is switched off. If this is false,
    // DrawViewport returns before it saves anything, and LeaveViewport later finds no clip of this
    // viewport to pop.
    FViewportDrawn = FViewportFrame || !viewport->ViewportIsOff();
    Params().Color = FImage.GetEntityColor(AEntity);
    Pens.SetColor(Params().Color, ctPen);
    Pens.SetPenWidth(1);
    return FImage.DrawEntityByType(AEntity);
}

void TkwDrawingPass::DrawViewport(TkwDXFViewport* AViewport) {
    if (!FViewportDrawn) return;
    // Saved before the frame and the clip change anything, so LeaveViewport can bring back the
    // state outside the viewport.
    SaveViewPortCanvasParams(AViewport);
    if (FIsIterator || !FCanvas)
        FViewPortRegion.Assign(static_cast<const TkwRegion*>(nullptr));
    else
        FViewPortRegion.Update(*FCanvas);
    const TFRect& r = AViewport->Rect();
    // The first corner is repeated as a fifth point, so that the polyline drawn as the frame
    // closes.
    FPoly = {GetPoint({r.Left, r.Top, 0}), GetPoint({r.Right, r.Top, 0}),
             GetPoint({r.Right, r.Bottom, 0}), GetPoint({r.Left, r.Bottom, 0}),
             GetPoint({r.Left, r.Top, 0})};
    TkwDXFEntity* boundary = AViewport->GetValidBoundary(FImage.Converter());
    if (boundary && boundary->EntType() == ceRegion) {
        ClipToRegionLoops(*boundary);
    } else if (auto* curve = dynamic_cast<TkwCADBasePolyline*>(boundary)) {
        FPoly.clear();
        for (const TFPoint& p : curve->PolyPoints()) FPoly.push_back(GetPoint(p));
        if (Exp.ExpPolyline) Exp.ExpPolyline(FPoly.data(), static_cast<int32_t>(FPoly.size()));
        FViewPortRegion.SetPolygon(FPoly.data(), static_cast<int32_t>(FPoly.size()), 1);
    } else {
        if (FViewportFrame) OutFrame(FPoly);
        FViewPortRegion.SetPolygon(FPoly.data(), static_cast<int32_t>(FPoly.size()), 1);
    }
    // Comes last: the frame is drawn under the outer clip, and only what follows is cut to the
    // viewport.
    IntersectClip(AViewport, &FViewPortRegion);
}

void TkwDrawingPass::OutFrame(const std::vector<platform::TPoint>& APoints) {
    if (Exp.ExpPolyline) {
        Exp.ExpPolyline(APoints.data(), static_cast<int32_t>(APoints.size()));
        return;
    }
    if (FCanvas) {
        Pens.SetColor(0, ctBrushClear);
        FCanvas->Polyline(APoints.data(), APoints.size());
    }
    if (Canvas* pick = PickCanvas()) pick->Polyline(APoints.data(), APoints.size());
}

void TkwDrawingPass::ClipToRegionLoops(const TkwDXFEntity& ARegion) {
    // Loops combine by exclusive or, so an inner loop cuts a hole in the outer one.
    FViewPortRegion.Assign(static_cast<const TkwRegion*>(nullptr));
    std::vector<platform::TPoint> loop;
    auto closeLoop = [&] {
        // Two points or fewer enclose no area and are dropped. The first point is repeated only
        // after the area has been made, for the frame alone.
        if (loop.size() > 2) {
            TkwRegion area;
            area.SetPolygon(loop.data(), static_cast<int32_t>(loop.size()), 1);
            FViewPortRegion.Exclude(&area);
            if (FViewportFrame) {
                loop.push_back(loop.front());
                OutFrame(loop);
            }
        }
        loop.clear();
    };
    for (int32_t i = 0, n = ARegion.Count(); i < n; ++i) {
        const TkwDXFEntity* part = ARegion.GetEntity(i);
        if (!part) continue;
        if (part->EntType() == ceEntity) {
            closeLoop();
        } else if (auto* line = dynamic_cast<const TkwDXFLine*>(part)) {
            loop.push_back(GetPoint(line->Point()));
            loop.push_back(GetPoint(line->Point1()));
        } else if (auto* chain = dynamic_cast<const TkwCADBasePolyline*>(part)) {
            const size_t start = loop.size();
            for (const TFPoint& p : chain->PolyPoints()) loop.push_back(GetPoint(p));
            // A chain with flag 256 adds its points backwards. Only its own are turned: with a, b
            // in the loop, a chain d, c adds c, d and leaves a, b in place.
            if ((chain->Flags() & 256) != 0) std::reverse(loop.begin() + long(start), loop.end());
        }
    }
    // No separator needs to follow the last loop, so it is closed here.
    closeLoop();
}

void TkwDrawingPass::SaveViewPortCanvasParams(const TkwDXFViewport* AViewport) {
    auto params = std::make_unique<TkwViewPortCanvasParams>();
    params->Viewport = AViewport;
    params->SavedDC = PushClip(AViewport);
    // Without a canvas the colours the pens last remembered stand for the state, so an export gets
    // its colours back as well.
    params->PenColor = FCanvas ? FCanvas->Pen().Color : Pens.FColorPen;
    params->BrushColor = FCanvas ? FCanvas->Brush().Color : Pens.FColorBrush;
    params->FontColor = FCanvas ? FCanvas->Font().Color : Pens.FColorFont;
    params->BrushClear = FCanvas && FCanvas->Brush().Style == platform::bsClear;
    if (FCanvas) params->Clip.Update(*FCanvas);
    FViewPortCanvasParams = std::move(params);
}

void TkwDrawingPass::LeaveViewport(TkwDXFViewport* AViewport) {
    // Only the viewport whose clip was pushed pops it: one skipped by its walk comes here too.
    if (!FViewPortCanvasParams || FViewPortCanvasParams->Viewport != AViewport) return;
    // Moved out before the clip is popped, so a second call for the same viewport finds nothing
    // and cannot pop twice.
    const std::unique_ptr<TkwViewPortCanvasParams> saved = std::move(FViewPortCanvasParams);
    PopClip(AViewport, saved->SavedDC);
    // Set back through the pens, so what they remember is the canvas's state again.
    Pens.SetColor(saved->PenColor, ctPen);
    Pens.SetColor(saved->BrushColor, saved->BrushClear ? ctBrushClear : ctBrush);
    Pens.SetColor(saved->FontColor, ctFont);
    Pens.SetPenWidth(1);
    if (FCanvas && !FImage.IsIterator()) saved->Clip.Select(*FCanvas);
}

// ----- line weights

double TkwDrawingPass::LineWeightInPixels(const TkwDXFEntity* AEntity) const {
    const double mm = EntityLineWeight(AEntity);
    const bool scaled = AEntity->HasPenLineType();
    // Most entities of a drawing share a few weights: the last one is remembered.
    TWeightMemo& m = FWeightMemo;
    // The key holds everything here that changes the result besides the weight: whether it is
    // scaled, the device's millimetres per pixel and the null width, so a pass for another canvas
    // works it out again.
    if (!(m.Known && m.Millimetres == mm && m.Scaled == scaled && m.MmToPixel == FMmToPixelX &&
          m.NullWidth == FImage.NullWidth)) {
        m = {true,
             mm,
             scaled,
             FMmToPixelX,
             FImage.NullWidth,
             LineWeightPixels(scaled ? FImage.ScaleLineWeight(mm) : mm, FMmToPixelX,
                              FImage.NullWidth)};
    }
    return m.Pixels;
}

void TkwDrawingPass::ApplyLineWeight(const TkwDXFEntity* AEntity) {
    Pens.SetPenWidth(PenWidthOf(AEntity));
}

double TkwDrawingPass::PenWidthOf(const TkwDXFEntity* AEntity) const {
    // Starts from the null width when plotting and from 0 otherwise. Shown line weights replace
    // it, and a weight mapped to the pen's colour replaces that in turn, so the pen's colour must
    // already be set.
    double width = FImage.IsPlotting ? FImage.NullWidth : 0;
    if (FImage.IsShowLineWeight()) {
        width = FImage.LineWeightScale() * LineWeightInPixels(AEntity);
        if (!FImage.ColorToLineWeight().empty() && !FImage.IsIterator()) {
            const uint32_t pen = FCanvas ? FCanvas->Pen().Color : Pens.FColorPen;
            const std::optional<double> mapped = MappedLineWeight(
                ParseColorToLineWeight(FImage.ColorToLineWeight()), pen, Pens.DefaultDrawColor);
            if (mapped) {
                const double pixels = FMmToPixelX != 0 ? *mapped / FMmToPixelX : *mapped;
                // Rounded to whole pixels before scaling: 0.3 mm at 0.25 mm a pixel is 1.2,
                // rounded to 1, and with a scale of 1.5 the width is 1.5.
                width = std::round(pixels) * FImage.LineWeightScale();
            }
        }
    }
    return width;
}

// ----- primitive output

void TkwDrawingPass::OutPixel(const TkwDXFEntity*, platform::TPoint P, uint32_t AColor) {
    if (AColor == ColorValueForeground) AColor = FImage.GetDefaultDrawColor();
    // A callback takes the primitive in place of both canvas and pick bitmap. The other Out
    // methods follow the same rule for their own callbacks.
    if (Exp.ExpPixel) {
        Exp.ExpPixel(P, AColor);
        return;
    }
    if (!FCanvas) return;
    if (FImage.IsPlotting) {
        // A plotted pixel is a line one unit long, so it is drawn with the pen and its width
        // instead of as a single dot of the device.
        Pens.SetColor(AColor, ctPen);
        FCanvas->MoveTo(P.X, P.Y);
        FCanvas->LineTo(P.X, Grown(P.Y, 1));
    } else {
        FCanvas->SetPixel(P.X, P.Y, AColor);
    }
    if (Canvas* pick = PickCanvas()) pick->SetPixel(P.X, P.Y, FPick->ElementColor());
}

void TkwDrawingPass::OutPolyline(const TkwDXFEntity*, const platform::TPoint* APoints,
                                 int32_t ACount) {
    if (ACount <= 0) return;
    if (Exp.ExpPolyline) {
        Exp.ExpPolyline(APoints, ACount);
        return;
    }
    if (FCanvas) FCanvas->Polyline(APoints, static_cast<size_t>(ACount));
    if (Canvas* pick = PickCanvas()) pick->Polyline(APoints, static_cast<size_t>(ACount));
}

void TkwDrawingPass::OutClosedPolyline(const TkwDXFEntity* AEntity, const platform::TPoint* APoints,
                                       int32_t ACount) {
    // The points come with the first one repeated at the end. The canvas closes the figure itself
    // and gets one point less, 4 of the 5 of a square, while the pick bitmap gets them all.
    // Exporters, iterators and figures too short to close use the open polyline.
    if (Exp.ExpPolyline || !FCanvas || FImage.IsIterator() || ACount < 3) {
        OutPolyline(AEntity, APoints, ACount);
        if (Exp.ExpCloseFigure && ACount > 0) Exp.ExpCloseFigure();
        return;
    }
    FCanvas->ClosedPolyline(APoints, static_cast<size_t>(ACount - 1));
    if (Canvas* pick = PickCanvas()) pick->Polyline(APoints, static_cast<size_t>(ACount));
}

void TkwDrawingPass::OutPolyPolyline(const TkwDXFEntity*, const platform::TPoint* APoints,
                                     const int32_t* ACounts, int32_t ACount) {
    if (ACount <= 0) return;
    if (Exp.ExpPolyPolyline) {
        Exp.ExpPolyPolyline(APoints, ACounts, ACount);
        return;
    }
    // The pick bitmap comes first, because the loop at the end moves APoints along and it would no
    // longer point to the first part.
    if (Canvas* pick = PickCanvas()) pick->PolyPolyline(APoints, ACounts, size_t(ACount));
    if (!FCanvas) return;
    int64_t total = 0;
    for (int32_t i = 0; i < ACount; ++i) total += ACounts[i];
    if (total < PartByPartPoints) {
        FCanvas->PolyPolyline(APoints, ACounts, static_cast<size_t>(ACount));
        return;
    }
    // The comma makes the order matter: APoints moves on by the count of the part just drawn
    // before i goes up.
    for (int32_t i = 0; i < ACount; APoints += ACounts[i], ++i)
        FCanvas->Polyline(APoints, static_cast<size_t>(ACounts[i]));
}

void TkwDrawingPass::OutPolygon(const TkwDXFEntity*, const platform::TPoint* APoints,
                                int32_t ACount) {
    if (ACount <= 0) return;
    if (Exp.ExpPolygon) {
        Exp.ExpPolygon(APoints, ACount);
        return;
    }
    if (FCanvas) FCanvas->Polygon(APoints, static_cast<size_t>(ACount));
    if (Canvas* pick = PickCanvas()) pick->Polygon(APoints, static_cast<size_t>(ACount));
}

void TkwDrawingPass::OutPolyPolygon(const TkwDXFEntity*, const platform::TPoint* APoints,
                                    const int32_t* ACounts, int32_t ACount) {
    if (ACount <= 0) return;
    if (Exp.ExpPolyPolygon) {
        Exp.ExpPolyPolygon(APoints, ACounts, ACount);
        return;
    }
    if (Canvas* pick = PickCanvas()) pick->PolyPolygon(APoints, ACounts, size_t(ACount));
    if (!FCanvas) return;
    // The width also stays for whatever is drawn next; DoDrawEntity sets it anew through
    // ApplyLineWeight for each entity it draws.
    Pens.SetPenWidth(1);
    FCanvas->PolyPolygon(APoints, ACounts, static_cast<size_t>(ACount));
}

void TkwDrawingPass::OutArc(const TkwDXFEntity*, const std::array<int32_t, 8>& c) {
    if (Exp.ExpArc) {
        Exp.ExpArc(c);
        return;
    }
    if (FCanvas) FCanvas->Arc(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    if (Canvas* pick = PickCanvas()) pick->Arc(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
}

}  // namespace ravlin
