#pragma once
// One drawing pass of an image: the current layout is walked, every entity is judged (culled by
// its device box, hidden by its layer, drawn as one pixel when it is that small) and drawn by
// the routine of its kind through the few primitive outputs below. Each output goes to an
// exporter's hook (CAD/model/ExportHooks.h) instead of the canvas when the hook is set.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/model/ExportHooks.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/ClipOperations.h"
#include "CAD/render/DrawInserts.h"
#include "CAD/render/Pens.h"

namespace ravlin {

class TkwDXFEntity;
class TkwDXFLayer;
class TkwDXFLayout;
class TkwDXFLine;
class TkwDXFViewport;
class TkwLines;
class TkwModelPicture;
class TkwSelectionMatrix;
struct TkwCADIterate;

// A line's or a circle's unrounded device box.
struct TDeviceSpan {
    double Left, Top, Right, Bottom;
    // Clear of the rectangle only when its rounded box, grown by the one unit of BoxIsInView,
    // could not meet it either: two units spare cover the rounding. A NaN meets everything.
    bool IsClearOf(const platform::TRect& r) const;
};

// Which bands of a frame each entity of the layout's own block may set pixels in: measured once
// a frame, before the rows are shared, so that the shares follow where the entities lie and each
// band's pass walks only its own. An entity is left out of a band exactly where that band's pass
// would leave it out unjudged.
struct TkwBandSort {
    // Null when nothing is sorted out: every band walks every entity.
    const TkwDXFEntity* Block = nullptr;
    // What the sort was made under; a band's pass that finds another walks every entity.
    TFMatrix Matrix;
    bool CullInWorld = false;
    platform::TRect Frame{};
    // Each band's rectangle drawn into, and that rectangle grown by the pens' reach.
    std::vector<platform::TRect> Rects, Reach;
    // Each entity's device span, and whether it goes to every band, to none (culled with the
    // frame) or to those its span may reach.
    enum TSorted : uint8_t { sortEvery, sortNone, sortSpan };
    std::vector<TDeviceSpan> Spans;
    std::vector<TSorted> Sorted;

    // Measures the entities at [AFirst, ALast) of the block and adds what each band meeting them
    // will pay to ALoad; parts apart may go on threads apart.
    void Measure(int32_t AFirst, int32_t ALast, TBandLoad& ALoad);
    // The bands' rectangles, as FitFrame answers each band's canvas, and their pens' reach: -1
    // leaves every entity to every band.
    void SetBands(const std::vector<platform::TRect>& ABandRects, int32_t AReach);
};

class TkwDrawingPass : public TkwClipOperations {
public:
    // Poly-polylines of this many points or more go out part by part.
    static constexpr int32_t PartByPartPoints = 2000;

    explicit TkwDrawingPass(TkwCADImage& AImage);
    ~TkwDrawingPass() override;

    TkwExportHooks Exp;
    TkwPens Pens;
    // Entering and leaving inserts, external references and composite entities.
    TkwDrawInserts Inserts{*this};
    // Thin lines get one more pixel at their end, so the end shows.
    bool AddOnePixel = true;
    // Set while the strips a pan uncovered in a back buffer are drawn: a strip's pass records
    // where each entity of the layout's own block lies on the device, and the next ones, under
    // the same view moved by whole pixels, walk only the entities whose box, moved alike, meets
    // their strip. A pass drawing anything else forgets the record.
    bool DrawsPanStrip = false;
    // Set on the pass of one band of a frame, drawn on a thread of its own beside the other
    // bands: the rectangle the frame's own pass draws into. Such a pass walks the drawing through
    // a walk of its thread's own, cuts rays to this rectangle into points of its own, and writes
    // nothing into the drawing.
    std::optional<platform::TRect> FrameRect;
    // For a band's pass: how far past a flat line's or a circle's box its pen may set pixels, at
    // most; -1 when that is not known. The pass then leaves out such entities that cannot reach
    // its rows before judging them.
    int32_t BandPenReach = -1;
    // For a band's pass: the frame's sort and the band's place in it.
    const TkwBandSort* BandSort = nullptr;
    size_t BandIndex = 0;
    // The sort of the frames this pass's image draws in bands, kept for its buffers.
    TkwBandSort FrameSort;

    // Draws the current layout into the rectangle of the canvas; the canvas's state is put back
    // afterwards, also when an entity throws.
    void Draw(Canvas& ACanvas, const platform::TRect& ARect);

    // What a pan's strips recorded no longer holds: the frame was drawn by other passes.
    void ForgetStripRecord() { FRecordValid = false; }
    // Empties the pick bitmap and the snap grid as Draw would for a frame drawn into AFrameRect
    // (as FitFrame answers it), which bands of the frame then draw into.
    void ClearPickForFrame(const Canvas& ACanvas, const platform::TRect& AFrameRect);
    // Fits the view to the rectangle as Draw does and answers the rectangle its walk draws into,
    // which the bands of the frame cut rays to; false when the view cannot be fitted.
    bool FitFrame(Canvas& ACanvas, const platform::TRect& ARect, platform::TRect& AFrameRect);
    // Readies the sort of a frame fitted by FitFrame into AFrameRect, to be measured by
    // TkwBandSort::Measure. Nothing is sorted out where the bands' passes would judge every
    // entity.
    void StartBandSort(const platform::TRect& AFrameRect, TkwBandSort& ASort) const;

    // The exporters' pass: no canvas, everything through the hooks. With a precision other than
    // -1 points come out in drawing units divided by it and nothing is culled.
    void DrawRectInt(const platform::TRect& ARect, double APrecision);

    // The procedure of the layout walk: its answer tells the walk whether to enter the entity's
    // block.
    int32_t DoDrawEntity(TkwDXFEntity* AEntity);
    // The routine of the entity's kind; only inserts answer non-zero.
    int32_t DrawEntityByType(TkwDXFEntity* AEntity);
    void FinishEntityByType(TkwDXFEntity* AEntity);

    // Whether the entity, on its layer and in the current viewport, is to be drawn at all.
    bool IsEntityShown(const TkwDXFEntity* AEntity) const;

    // Primitive output.
    void OutPixel(const TkwDXFEntity* AEntity, platform::TPoint P, uint32_t AColor);
    void OutPolyline(const TkwDXFEntity* AEntity, const platform::TPoint* APoints, int32_t ACount);
    // A closed chain whose last point repeats the first: on a canvas one stroked closed figure,
    // so every corner joins; to the polyline hook as it is.
    void OutClosedPolyline(const TkwDXFEntity* AEntity, const platform::TPoint* APoints,
                           int32_t ACount);
    void OutPolyPolyline(const TkwDXFEntity* AEntity, const platform::TPoint* APoints,
                         const int32_t* ACounts, int32_t ACount);
    void OutPolygon(const TkwDXFEntity* AEntity, const platform::TPoint* APoints, int32_t ACount);
    void OutPolyPolygon(const TkwDXFEntity* AEntity, const platform::TPoint* APoints,
                        const int32_t* ACounts, int32_t ACount);
    void OutArc(const TkwDXFEntity* AEntity, const std::array<int32_t, 8>& ACoords);

    // The pen width of the entity's line weight, or of the host's colour map (which maps the
    // canvas's pen colour: set the entity's first).
    void ApplyLineWeight(const TkwDXFEntity* AEntity);
    double PenWidthOf(const TkwDXFEntity* AEntity) const;
    double LineWeightInPixels(const TkwDXFEntity* AEntity) const;
    // The entity's colour as the model resolves it (ResolveEntityColor) and its line weight in
    // millimetres (ContainerLineWeight): while a walk knows its layers, the last answer on the
    // entity's layer serves an entity that gives the same value of its own.
    uint32_t ResolvedColor(const TkwDXFEntity* AEntity) const;
    double EntityLineWeight(const TkwDXFEntity* AEntity) const;

    TkwCADImage& Image() const { return FImage; }
    TkwCADIterate& Params() const { return FImage.DrawParams(); }
    // Inline: every point drawn is mapped here.
    platform::TPoint GetPoint(const TFPoint& P) const {
        const TPoint d = FImage.GetPoint(P);
        return {d.X, d.Y};
    }
    // Metafile output: nothing is culled against the device.
    bool Converting() const { return FConverting; }
    // Millimetres per device pixel of the pass's canvas.
    double MmToPixelX() const { return FMmToPixelX; }
    // The dash pattern of the entity being drawn.
    TkwLines* EntityLines() const { return FEntityLines; }
    // The device ends of the flat line being drawn, as its box measured them, so that they are
    // not mapped twice; null for any other entity.
    const platform::TPoint* MeasuredEnds(const TkwDXFEntity* AEntity) const {
        return FMeasuredLine == AEntity ? FIPoints.data() : nullptr;
    }
    // The ends a line is drawn between: a ray's as a band's pass cut it to the view.
    std::array<TFPoint, 2> LineEnds(const TkwDXFLine& ALine) const;
    // Reused point buffer of the drawing routines.
    std::vector<platform::TPoint>& PointBuffer() { return FPoly; }
    // The pick bitmap's canvas, ready in the colour of the entity being drawn (registered on
    // its first output), while the pass draws one; else nullptr.
    Canvas* PickCanvas();

    // The entity's characteristic points into the image's snap grid; nothing while snapping
    // is off, asked inline as every entity drawn asks.
    void CollectSnapPoints(TkwDXFEntity* AEntity) {
        if (!FImage.SnapDisabled()) CollectSnapPointsOf(AEntity);
    }
    void CollectSnapPointsOf(TkwDXFEntity* AEntity);
    // Walks the current layout again only to fill the snap grid: nothing reaches any canvas,
    // so the canvas of an earlier pass need not exist any more.
    void SnapOnlyIterate();

private:
    // What a kind opens on the way in and closes on the way out; drawing, leaving and snapping
    // ask it alike, so no kind is entered without being left.
    enum class TNesting : uint8_t { None, Insert, Dimension, XRef, Complex, Viewport };
    static TNesting NestingOf(int kind);

    bool PrepareCanvas(Canvas& ACanvas, const platform::TRect& ARect, platform::TRect& ADeviceRect);
    void SelectWorkingClip(Canvas& ACanvas, const platform::TRect& ARect, TkwRegion& AWorking);
    void IterateLayout();
    // The whole walk, recording the device box that judging each top-level entity found.
    void IterateRecording(TkwDXFLayout& ALayout);
    // A band's walk: the entities of the layout's block its sort gives the band, each at the
    // pick step of its place in the block, as every band of the frame numbers them.
    void IterateSorted(TkwDXFLayout& ALayout);
    // The recorded entities whose box, moved as the view moved since, meets the rectangle drawn
    // into, into FStripEntities; false when the record does not hold for this view.
    bool PickStripEntities(const TkwDXFLayout& ALayout);
    // Rays and construction lines are cut to the view here.
    bool PassesKindFilter(TkwDXFEntity* AEntity, TkwCADEntities AKind);
    // The device box of the entity into FIRect; false without box points.
    bool MeasureEntity(const TkwDXFEntity* AEntity);
    bool BoxIsInView() const;
    // The rectangle entities are judged against: a band's pass judges them as its frame's pass
    // does, and leaves out only what cannot reach its rows.
    const platform::TRect& JudgedRect() const { return FrameRect ? *FrameRect : FDrawRect; }
    // Whether an entity judged to be drawn sets no pixel of the band: its measured box, grown by
    // its pen, misses the band's rows.
    bool LiesOffBand(const TkwDXFEntity* AEntity, bool AMeasured) const;
    // Whether a line's or a circle's world box, mapped by a view matrix that keeps boxes
    // upright, lies clear of the view: the device box would be culled too, so its points need
    // not be mapped. False whenever that cannot be told so cheaply.
    bool LiesClearOfView(const TkwDXFEntity* AEntity);
    // Whether that test pays in this pass: it costs about a third of what it spares an entity
    // out of view, so only a view that leaves a good part of the drawing's box out asks it.
    bool WorthCullingInWorld(const platform::TRect& AJudged) const;
    bool CanDrawAsPixel(const TkwDXFEntity* AEntity) const;
    // Resolves the entity's line pattern and whether it is drawn as one pixel; AMeasured is
    // what MeasureEntity returned.
    bool ShrinksToPixel(TkwDXFEntity* AEntity, bool AMeasured);
    void DrawAsPixel(TkwDXFEntity* AEntity);
    int32_t DrawViewportEntity(TkwDXFEntity* AEntity);
    void DrawViewport(TkwDXFViewport* AViewport);
    void LeaveViewport(TkwDXFViewport* AViewport);
    // The clip pushed and the canvas's colours and clip kept for LeaveViewport.
    void SaveViewPortCanvasParams(const TkwDXFViewport* AViewport);
    // The viewport's frame with a clear brush, or to the polyline hook.
    void OutFrame(const std::vector<platform::TPoint>& APoints);
    // The clip of a region boundary: its parts joined into loops, a part of kind ceEntity
    // ending a loop.
    void ClipToRegionLoops(const TkwDXFEntity& ARegion);
    void ShrinkBuffers();
    // Drawing from the front (FrontFirst.cpp): a layout that begins with a long run of plain
    // lines and circles over a small canvas has that run walked from its last entity to its
    // first, the canvas keeping each pixel's first colour, so that an entity whose pixels are
    // all set already is passed over once measured; the rest follows in its order. False when
    // the layout or the pass does not allow it, or when the canvas failed to draw so (nothing
    // drawn then).
    bool DrawFrontFirst(TkwDXFLayout& ALayout);
    bool FrontFirstApplies() const;
    // Whether every pixel the measured entity could set, with its line type and the pen of its
    // line weight, is set already.
    bool HiddenFromFront(const TkwDXFEntity* AEntity) const;
    // Whether the entity is drawn solid with a thin pen; the second keeps the answer for the
    // entity's layer, line type and own weight.
    bool DrawnPlain(const TkwDXFEntity* AEntity) const;
    bool DrawnPlainOnLayer(const TkwDXFEntity* AEntity) const;
    // An entity drawn as one pixel, met from the front: whether it is left out (it repeats the
    // pixel entity before it in the walk's order) is known only when that one is met.
    void DrawPixelFromFront(platform::TPoint P, uint32_t AColor);
    void SettleFrontPixel(bool ARepeated);
    // Attaches the image's pick bitmap for the pass when picking is on, sized to the visible
    // area.
    void StartPick(const Canvas& ACanvas);
    // Empties the pick bitmap and the snap grid, whole or inside the drawn rectangle.
    void ClearPickAndSnap(const Canvas& ACanvas);
    // The pick bitmap ran out of colours: it is emptied and drawn again alone, whole.
    void RunPickOnlyPass();
    // The walk of the snap-only pass: points collected, blocks entered, nothing drawn.
    int32_t SnapOnlyEntity(TkwDXFEntity* AEntity);

    // What a walk knows of the layer of an entity, found once for each pair of the entity's own
    // layer and the insert it stands in, and of each line type: every entity asks, and finding
    // a layer compares names. Forgotten when a walk starts, so a change between walks shows.
    // A viewport freezes layers while its view is walked: that flag is read from the layer.
    struct TLayerMemo {
        const TkwDXFEntity* Own = nullptr;
        const TkwDXFEntity* Insert = nullptr;
        // The visit of the insert (TkwCADIterate::InsertVisit), 0 without one.
        uint64_t Visit = 0;
        bool Known = false;
        // The last colour and line weight an entity gave of its own here, and what each came to.
        bool ColorKnown = false, WeightKnown = false;
        uint32_t OwnColor = 0, Color = 0;
        double OwnWeight = 0, Weight = 0;
        TkwDXFEntity* Layer = nullptr;
        const TkwDXFLayer* Real = nullptr;
        // Hides everything but inserts; hides everything.
        bool Invisible = false, Hidden = false;
        TkwLines* Lines = nullptr;
        // Whether an entity here of the line type and own line weight last asked about is drawn
        // solid with a thin pen (DrawnPlain).
        bool PlainKnown = false, PlainScaled = false, Plain = false;
        const TkwDXFEntity* PlainLineType = nullptr;
        double PlainOwnWeight = 0;
    };
    struct TLineTypeMemo {
        const TkwDXFEntity* LineType = nullptr;
        uint8_t Rule = 0;
        TkwLines* Lines = nullptr;
    };
    TLayerMemo& LayerOf(const TkwDXFEntity* AEntity) const {
        return AEntity == FLayerEntity ? *FEntityLayer : FindLayer(AEntity);
    }
    TLayerMemo& FindLayer(const TkwDXFEntity* AEntity) const;
    // The memo's slot filled for the entity; apart, so that a hit costs no more than the test.
    [[gnu::noinline]] void LearnLayer(TLayerMemo& m, const TkwDXFEntity* AEntity) const;
    // The entity's dash pattern, as ResolveEntityLines finds it.
    TkwLines* EntityLinesOf(const TkwDXFEntity* AEntity) const;
    void ForgetLayers();

    TkwCADImage& FImage;
    // The ray last cut to the view by a band's pass, with its cut ends.
    const TkwDXFEntity* FCutRay = nullptr;
    std::array<TFPoint, 2> FCutRayEnds{};
    TkwSelectionMatrix* FPick = nullptr;
    // The entity of the layout walk not yet given its pick colour; the parts of an insert or of
    // a composite entity take the colour of the entity around them.
    const TkwDXFEntity* FPickPending = nullptr;
    // The walk step of the entity met last: how many the layout walk has met, or in a band's
    // walk the entity's place in the block; each band's the same.
    uint32_t FPickStep = 0;
    // The entity a band's sort already judged off the band's rows or not.
    const TkwDXFEntity* FSortedEntity = nullptr;
    bool FConverting = false;
    bool FCullInWorld = false;
    // What a recording pass knew of its layout's block: each entity with the device box its
    // judging found (everywhere when it was not judged by a box), under the matrix of the pass.
    struct TRecordedBox {
        TkwDXFEntity* Entity;
        platform::TRect Box;
    };
    std::vector<TRecordedBox> FRecorded;
    std::vector<TkwDXFEntity*> FStripEntities;
    TFMatrix FRecordedMatrix;
    const TkwDXFEntity* FRecordedBlock = nullptr;
    bool FRecordValid = false;
    platform::TRect FJudgedBox{};
    platform::TRect FIRect;
    std::array<platform::TPoint, 8> FIPoints{};
    int32_t FIPointCount = 0;
    // The flat line whose ends FIPoints holds, from its measure until it is drawn.
    const TkwDXFEntity* FMeasuredLine = nullptr;
    // The entity whose box the measure found valid, from its measure until it is drawn.
    const TkwDXFEntity* FGoodBox = nullptr;
    bool FReady = false;
    // Set while a run is walked from the front.
    bool FFrontFirst = false;
    // The pixel entity met last from the front, whose fate waits for the one before it.
    struct TFrontPixel {
        bool Waits = false;
        platform::TPoint P{};
        uint32_t Color = 0;
        // Its pixel was set by an entity after it in the walk's order.
        bool Under = false;
    } FFrontPixel;
    // The run walked from the front, last entity first.
    std::vector<TkwDXFEntity*> FFrontRun;
    // The block whose run last failed to be drawn from the front, with its count of entities: not
    // tried again while it holds as many.
    const TkwDXFEntity* FFrontFailedBlock = nullptr;
    int32_t FFrontFailedCount = -1;
    platform::TPoint FPixel{};
    uint32_t FPixelColor = 0;
    bool FHasPixel = false;
    TkwLines* FEntityLines = nullptr;
    double FMmToPixelX = 0;
    bool FViewportFrame = false, FViewportDrawn = false;
    // What a viewport changes on the canvas, kept from its entry to its leaving.
    struct TkwViewPortCanvasParams {
        const TkwDXFViewport* Viewport = nullptr;
        int32_t SavedDC = 0;
        uint32_t PenColor = 0, BrushColor = 0, FontColor = 0;
        bool BrushClear = false;
        TkwRegion Clip;
    };
    std::unique_ptr<TkwViewPortCanvasParams> FViewPortCanvasParams;
    TkwRegion FViewPortRegion;
    std::vector<platform::TPoint> FPoly;
    std::vector<int32_t> FCounts;
    mutable std::array<TLayerMemo, 64> FLayerMemo{};
    // Set from ForgetLayers until the walk ends: the memo holds for this walk only.
    bool FLayersHeld = false;
    // The slot of the entity being judged, from IsEntityShown until it is drawn or a slot is
    // learnt, so that its colour, weight and dash pattern find it without a search.
    mutable const TkwDXFEntity* FLayerEntity = nullptr;
    mutable TLayerMemo* FEntityLayer = nullptr;
    mutable std::array<TLineTypeMemo, 16> FLineTypeMemo{};
    // The pixels of the line weight last converted, with what the conversion read.
    struct TWeightMemo {
        bool Known = false;
        double Millimetres = 0;
        bool Scaled = false;
        double MmToPixel = 0, NullWidth = 0, Pixels = 0;
    };
    mutable TWeightMemo FWeightMemo;
};

}  // namespace ravlin
