/*
 * Turns a Windows metafile into CAD entities by replaying its records against an emulated device
 * context. Convert feeds the records one by one to a chain of three switches that draw, change the
 * state or fill the object table, and finishes the leftovers at the end. Drawing code reads the
 * selected pen, brush and font and the current mapping from that shared state, so records must be
 * replayed in file order. The header has to come before any drawing, because it sets the bounds
 * and the scale that the point mapping uses.
 */
#include "CAD/import/metafile/MetafileConverter.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <exception>

#include "CAD/model/Converter.h"
#include "CAD/model/Entity.h"
#include "CAD/model/GeometryRoutines.h"
#include "platform/core/Exception.h"
#include "platform/graphics/base/MetafileSizes.h"
#include "platform/graphics/base/WmfTranslator.h"

namespace ravlin {

using namespace platform;

namespace {

TkwXForm ToXForm(const EmfXForm& x) {
    return {x.M11, x.M12, x.M21, x.M22, x.Dx, x.Dy};
}

// a then b.
TkwXForm Multiply(const TkwXForm& a, const TkwXForm& b) {
    // Points are row vectors here, x' = x * M11 + y * M21 + Dx, so the first operand acts first.
    // With a doubling and b shifting by 10, x = 3 gives 6 and then 16; with the operands swapped
    // it gives 26.
    return {a.M11 * b.M11 + a.M12 * b.M21,      a.M11 * b.M12 + a.M12 * b.M22,
            a.M21 * b.M11 + a.M22 * b.M21,      a.M21 * b.M12 + a.M22 * b.M22,
            a.Dx * b.M11 + a.Dy * b.M21 + b.Dx, a.Dx * b.M12 + a.Dy * b.M22 + b.Dy};
}

// The stock objects a metafile selects by number: their colour, none for the null ones and for
// those without one.
uint32_t StockObjectColor(uint32_t stock) {
    switch (stock) {
        case 6:   // white pen
        case 18:  // DC brush
        case 19:  // DC pen
            return 0xFFFFFF;
        case 2:  // gray and dark gray brushes
        case 3:
            return 0x808080;
        case 4:  // black brush and pen
        case 7:
            return 0;
        default:
            return MetafileNoneColor;
    }
}

// The null brush, 5, counts as a brush, and so does the null pen, 8, among the pens. Selecting
// either one must still replace the current object, with the colour none.
bool IsStockBrush(uint32_t stock) {
    return stock == 2 || stock == 3 || stock == 4 || stock == 5 || stock == 18;
}
bool IsStockPen(uint32_t stock) {
    return stock == 6 || stock == 7 || stock == 8 || stock == 19;
}
bool IsStockFont(uint32_t stock) {
    return stock >= 10 && stock <= 17;
}

// Shared by the whole process and atomic, so it may be set from another thread. A converter reads
// it once, in its constructor, and a later change affects only converters built afterwards.
std::atomic<bool> gResolveSHXTexts{false};

}  // namespace

bool ResolveSHXTexts() {
    return gResolveSHXTexts.load();
}

void SetResolveSHXTexts(bool AValue) {
    gResolveSHXTexts.store(AValue);
}

// The converter must not be null: it is used at once to look up the current layer. The layer is
// fixed here, so changing the current layer later does not change FLayer.
TkwConvertMetafileToCad::TkwConvertMetafileToCad(TkwDXFConverter* converter, const TFRect& ownerBox,
                                                 TProgressEvent onProgress,
                                                 std::shared_ptr<IkwTextRectFinder> textsList,
                                                 const TkwSHXIndexFile& shxIndex)
    : FConverter(converter),
      FOnProgress(std::move(onProgress)),
      FOwnerBox(ownerBox),
      FEntitiesBox(EmptyFRect()),
      FTextsList(std::move(textsList)) {
    if (ResolveSHXTexts())
        FSHXResolver = std::make_unique<TkwSHXResolver>(FConverter, shxIndex.Name, shxIndex.Encript,
                                                        shxIndex.Decript);
    FLayer = FConverter->LayerByName(FConverter->CurrentLayerName());
    ListTargetTexts();
}

// What a failed conversion left pending stays in the database's store, which frees it.
TkwConvertMetafileToCad::~TkwConvertMetafileToCad() = default;

// Returns true only when no exception was thrown and the reader reported no error. A false result
// can still leave entities in the drawing, and the reason is in FError.
bool TkwConvertMetafileToCad::Convert(std::span<const uint8_t> metafile, TFRect* outBox) {
    FError.clear();
    // Renewed with each call, so one conversion does not run on what an earlier one left over.
    FCrossingBudget = 50'000'000;
    FCommandIndex = 1;
    FCompleted = 0;
    try {
        // Declared outside the branch because the span is pointed at this buffer below, and the
        // reader works on that span until the function ends.
        std::vector<uint8_t> translated;
        // WMF data is first rewritten as EMF, so the rest of the class has to know only one record
        // format.
        if (!IsEmfData(metafile) && IsWmfData(metafile)) {
            translated = TranslateWmf(metafile).Emf;
            metafile = translated;
        }
        const EmfReader reader(metafile);
        ResetDCState();
        const uint32_t total = reader.Header().Records;
        for (const EmfRecord& r : reader.Records()) {
            // A damaged record is skipped but still counted, so the command index and the progress
            // keep step with the position in the file.
            if (!r.Damaged()) EnumMetafileRecord(r);
            ReportProgress(FCommandIndex, total);
            ++FCommandIndex;
        }
        // A file cut short converts only in part: what was made is kept, the call fails.
        FError = reader.Error();
    } catch (const std::exception& e) {
        // This path leaves early: outBox is not written, and the closing steps below, including
        // the extents, are not run.
        FError = e.what();
        return false;
    }
    if (TkwDXFEntity* model = FConverter->GetLayout(0); model && model->Name() != "Model")
        model->SetName("Model");
    // The result is the owner box enlarged by the box of the entities, so it never shrinks below
    // the owner box.
    if (outBox) {
        *outBox = FOwnerBox;
        UnionRectWithBox(*outBox, FEntitiesBox);
    }
    // A fill may still be waiting when the records run out, so it is flushed before the unkept
    // figures are freed. The extents come last, once the steps before them are done with the
    // drawing.
    FlushPendingFill();
    FreeUnkeptFigures();
    if (FSHXResolver) ReadBackSHXTexts();
    LoadClips();
    FConverter->DoExtents();
    return FError.empty();
}

void TkwConvertMetafileToCad::ResetDCState() {
    FPenPos = {};
    FParamsDraw = {};
    // Extents of one give a scale of one and keep ExtentScale from dividing by zero before the
    // file sets its own.
    FParamsDraw.SizeViewPort = FParamsDraw.SizeWindow = {1, 1};
    // A fresh device context: opaque white background, black text, alternate filling,
    // counter-clockwise arcs.
    FParamsDraw.Rop = 13;  // R2_COPYPEN
    FParamsDraw.BkMode = OPAQUE;
    FParamsDraw.PolyFillMode = 1;  // ALTERNATE
    FParamsDraw.BkColor = 0xFFFFFF;
    FParamsDraw.ArcDirection = AD_COUNTERCLOCKWISE;
    // Minus one means that no object from the table is selected and that the default pen, brush or
    // font applies.
    FParamsDrawPen = FParamsDrawBrush = -1;
    FDefaultPen = {};
    FDefaultPen.Width = 1;
    FDefaultBrush = {BS_SOLID, 0xFFFFFF, 0};
    FDefaultFont = {};
    FParamsText = -1;
    // The sign of y: device y grows downwards and drawing y upwards, so it is normally negative.
    FKoefMapMode = -1;
    FMatrix = {};
}

// ---------------------------------------------------------------------------------------------
// Records

void TkwConvertMetafileToCad::EnumMetafileRecord(const EmfRecord& r) {
    // Handles the records that draw, build paths or clip, and passes the others to StateRecord,
    // which passes its own leftovers to DrawingRecord. A type that none of them knows is ignored
    // there, so unknown records do not stop the conversion.
    switch (r.Type) {
        case EMR_HEADER:
            return ReadHeader(ReadEmfHeader(r));
        case EMR_POLYBEZIER:
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
        case EMR_POLYBEZIER16:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16:
            return Poly(r);
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16:
            return PolyPoly(r);
        case EMR_SETPIXELV:
            return Pixel(ReadEmfPixel(r));
        case EMR_LINETO:
            return LineTo(ReadEmfPoint(r));
        case EMR_RECTANGLE:
            return Rectangle(ReadEmfRect(r));
        case EMR_ELLIPSE:
            return Ellipse(ReadEmfRect(r));
        case EMR_ARC:
        case EMR_ARCTO:
        case EMR_CHORD:
        case EMR_PIE:
            return ArcRecord(r.Type, ReadEmfArc(r));
        case EMR_ANGLEARC:
            return AngleArc(ReadEmfAngleArc(r));
        case EMR_BEGINPATH:
            return BeginPath();
        case EMR_ENDPATH:
            // Ending a path neither draws nor discards it: in GDI the finished path waits for a
            // later fill, stroke or clip record.
            FBeginPath = false;
            FIndexFirstFigure = 0;
            return;
        case EMR_CLOSEFIGURE:
            return CloseFigure();
        case EMR_FILLPATH:
        case EMR_STROKEANDFILLPATH:
        case EMR_STROKEPATH:
            return EndPathRecord(r.Type);
        case EMR_ABORTPATH:
            return AbortPath();
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_STRETCHDIBITS:
        case EMR_TRANSPARENTBLT:
            return Blit(r);
        case EMR_EXTTEXTOUTA:
        case EMR_EXTTEXTOUTW:
            return ExtTextOut(r);
        case EMR_INTERSECTCLIPRECT:
            return IntersectClipRect(ReadEmfRect(r));
        case EMR_EXTSELECTCLIPRGN:
            return SelectClipRegion(ReadEmfSelectClipRegion(r));
        case EMR_OFFSETCLIPRGN:
            return OffsetClip(ReadEmfPoint(r));
        case EMR_SELECTCLIPPATH:
            return SelectClipPath(ReadEmfValue(r));
        case EMR_FILLRGN:
        case EMR_FRAMERGN:
        case EMR_INVERTRGN:
        case EMR_PAINTRGN:
            return PaintRegion(r);
        default:
            return StateRecord(r);
    }
}

void TkwConvertMetafileToCad::StateRecord(const EmfRecord& r) {
    switch (r.Type) {
        case EMR_SETWINDOWEXTEX:
            return SetExtent(FParamsDraw.SizeWindow, ReadEmfPoint(r));
        case EMR_SETWINDOWORGEX:
            FParamsDraw.BeginWindowCoord = ReadEmfPoint(r);
            return;
        case EMR_SETVIEWPORTEXTEX:
            return SetExtent(FParamsDraw.SizeViewPort, ReadEmfPoint(r));
        case EMR_SETVIEWPORTORGEX:
            FParamsDraw.BeginViewPortCoord = ReadEmfPoint(r);
            return;
        case EMR_SETMAPMODE:
            return SetMapMode(ReadEmfValue(r));
        case EMR_SETBKMODE:
            FParamsDraw.BkMode = uint8_t(ReadEmfValue(r));
            FUseBackground = FParamsDraw.BkMode > 0;
            return;
        case EMR_SETPOLYFILLMODE:
            FParamsDraw.PolyFillMode = ReadEmfValue(r);
            return;
        case EMR_SETROP2:
            FParamsDraw.Rop = ReadEmfValue(r);
            return;
        case EMR_SETSTRETCHBLTMODE:
            FParamsDraw.StrenchBltMode = ReadEmfValue(r);
            return;
        case EMR_SETTEXTALIGN:
            FParamsDraw.TextAlign = uint8_t(ReadEmfValue(r));
            return;
        case EMR_SETTEXTCOLOR:
            FParamsDraw.TextColor = ReadEmfValue(r);
            return;
        case EMR_SETBKCOLOR:
            FParamsDraw.BkColor = ReadEmfValue(r);
            return;
        case EMR_MOVETOEX:
            FPenPos = ReadEmfPoint(r);
            return;
        case EMR_SAVEDC:
            return SaveDC();
        case EMR_RESTOREDC:
            // The value is read as unsigned, so a relative restore needs the cast: 0xFFFFFFFF
            // becomes -1, one state back.
            return RestoreDC(int32_t(ReadEmfValue(r)));
        case EMR_SETWORLDTRANSFORM:
            return SetWorldTransform(ToXForm(ReadEmfSetWorldTransform(r)));
        case EMR_MODIFYWORLDTRANSFORM:
            return ModifyWorldTransform(ReadEmfModifyWorldTransform(r));
        case EMR_SELECTOBJECT:
            return SelectObject(ReadEmfValue(r));
        case EMR_DELETEOBJECT:
            return DeleteGDIObject(ReadEmfValue(r));
        case EMR_SETARCDIRECTION:
            FParamsDraw.ArcDirection = uint8_t(ReadEmfValue(r));
            return;
        default:
            return DrawingRecord(r);
    }
}

// The object-creating records.
void TkwConvertMetafileToCad::DrawingRecord(const EmfRecord& r) {
    TGDIObject entry;
    // Remembers which record created the object, counted from 1.
    entry.index = FCommandIndex;
    switch (r.Type) {
        case EMR_CREATEPEN: {
            const EmfCreatePen p = ReadEmfCreatePen(r);
            entry.tpObject = tgPen;
            entry.iHandle = p.Index;
            entry.Pen.Style = p.Style;
            // A plain pen's width is stored as a point, of which GDI uses only X.
            entry.Pen.Width = p.Width.X;
            entry.Pen.Color = p.Color;
            return AddGDIObject(std::move(entry));
        }
        case EMR_EXTCREATEPEN: {
            const EmfExtCreatePen p = ReadEmfExtCreatePen(r);
            entry.tpObject = tgExtPen;
            entry.iHandle = p.Index;
            // The width is capped before the cast, since 0xFFFFFFFF would otherwise turn into -1.
            // The colour is copied out of the pen's brush so that Pen.Color can be read the same
            // way for both kinds of pen.
            entry.Pen = {p.Style, int32_t(std::min<uint32_t>(p.Width, INT32_MAX)), p.Brush.Color,
                         p.Brush, p.StyleEntries};
            return AddGDIObject(std::move(entry));
        }
        case EMR_CREATEBRUSHINDIRECT: {
            const EmfCreateBrush b = ReadEmfCreateBrush(r);
            entry.tpObject = tgBrush;
            entry.iHandle = b.Index;
            entry.Brush = b.Brush;
            AddGDIObject(std::move(entry));
            return FlushPendingFill();
        }
        case EMR_EXTCREATEFONTINDIRECTW: {
            EmfCreateFont f = ReadEmfCreateFont(r);
            entry.tpObject = tgFont;
            entry.iHandle = f.Index;
            entry.Font = std::move(f.Font);
            return AddGDIObject(std::move(entry));
        }
        // A palette has no effect on drawing here, but it takes its handle in the table, so an
        // older object with the same handle is replaced as usual.
        case EMR_CREATEPALETTE:
            entry.tpObject = tgPalette;
            entry.iHandle = ReadEmfPalette(r).Index;
            return AddGDIObject(std::move(entry));
        default:
            return;  // texts, clipping and the rest change nothing here
    }
}

// The drawing units the header asks for: the owner box, the scale, or the metafile's own size.
void TkwConvertMetafileToCad::ReadHeader(const EmfHeader& header) {
    // Kept because DeviceToDrawing clamps every point to these bounds.
    FMetafileBox = header.Bounds;
    const platform::TRect& b = header.Bounds;
    // Widened to double before subtracting, as the difference of two extreme 32-bit coordinates
    // would overflow an int.
    const TF2DPoint s{std::fabs(double(b.Right) - b.Left), std::fabs(double(b.Top) - b.Bottom)};
    TF2DPoint t;
    // A box without width and height gives only a position, so the size has to come from the scale
    // or from the metafile itself.
    const bool ownerPoint = std::fabs(FOwnerBox.Left - FOwnerBox.Right) < 1e-9 &&
                            std::fabs(FOwnerBox.Top - FOwnerBox.Bottom) < 1e-9;
    if (ownerPoint && FScale != 0) {
        t = {s.X * FScale, s.Y * FScale};
    } else if (ownerPoint) {
        TMetafileSizeInfo info;
        info.Bounds = header.Bounds;
        info.Frame = header.Frame;
        const platform::TRect& f = header.Frame;
        info.MMWidth =
            int32_t(std::clamp<int64_t>(int64_t(f.Right) - f.Left, INT32_MIN, INT32_MAX));
        info.MMHeight =
            int32_t(std::clamp<int64_t>(int64_t(f.Bottom) - f.Top, INT32_MIN, INT32_MAX));
        const TPointF size = GetMetafileSizeMM(info, 1000);
        t = {size.X, size.Y};
    } else {
        // With a real owner box the scale multiplies the box: a width of 400 and a scale of 0.5
        // make a target width of 200.
        const double f = FScale != 0 ? FScale : 1;
        t = {std::fabs(FOwnerBox.Right - FOwnerBox.Left) * f,
             std::fabs(FOwnerBox.Top - FOwnerBox.Bottom) * f};
    }
    // A side of zero length cannot be divided by, so it borrows the other side's factor; if both
    // are zero the factor stays 1.
    double fx = 1, fy = 1;
    if (s.X != 0) {
        fx = t.X / s.X;
        fy = s.Y != 0 ? t.Y / s.Y : fx;
    } else if (s.Y != 0) {
        fx = fy = t.Y / s.Y;
    }
    // The smaller factor keeps the proportions and fits both ways. Bounds of 200 by 100 in a 400
    // by 300 box give 2 and 3, so 2 is used and the picture becomes 400 by 200.
    FKoefScale = std::min(fx, fy);
}

void TkwConvertMetafileToCad::ReportProgress(uint32_t done, uint32_t total) {
    if (!FOnProgress || total == 0) return;
    const uint32_t p = uint32_t(std::lround(double(done) * 100 / total));
    // Reports only after an advance of at least five points, so a long file does not flood the
    // callback. With 200 records the first call comes at record 9, where 4.5 rounds to 5. The mask
    // compares the same low byte that FCompleted stores.
    if (int32_t(p & 0xFF) - FCompleted < 5) return;
    FCompleted = uint8_t(p);
    FOnProgress(FCompleted, std::to_string(done) + "/" + std::to_string(total));
}

// ---------------------------------------------------------------------------------------------
// Device-context state

void TkwConvertMetafileToCad::SetMapMode(uint32_t mode) {
    // Setting the mode already in force must change nothing, or the reset below would wipe extents
    // and origins that the file has set.
    if (mode == FParamsDraw.MapMode) return;
    FParamsDraw.MapMode = uint8_t(mode);
    // Y runs downwards in the text, isotropic and anisotropic modes and upwards in the fixed
    // metric and English ones, hence the two signs. Another value leaves the sign as it was.
    if (mode == MM_TEXT || mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC)
        FKoefMapMode = -1;
    else if (mode >= MM_LOMETRIC && mode <= MM_TWIPS)
        FKoefMapMode = 1;
    // Only these two modes work with extents from the file, so they keep the current ones; the
    // other modes start again from unit extents and zero origins.
    if (mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) return;
    FParamsDraw.SizeViewPort = FParamsDraw.SizeWindow = {1, 1};
    FParamsDraw.BeginViewPortCoord = FParamsDraw.BeginWindowCoord = {};
}

// The fixed mapping modes keep their extents; a zero extent resets both.
void TkwConvertMetafileToCad::SetExtent(platform::TSize& extent, platform::TPoint value) {
    if (FParamsDraw.MapMode >= MM_TEXT && FParamsDraw.MapMode <= MM_TWIPS) return;
    // Zero is refused because ExtentScale divides by the window extent. Negative values are
    // accepted, and in the window extent they turn the axis round.
    if (value.X != 0 && value.Y != 0) {
        extent = {value.X, value.Y};
        return;
    }
    FParamsDraw.SizeViewPort = FParamsDraw.SizeWindow = {1, 1};
}

void TkwConvertMetafileToCad::SetWorldTransform(const TkwXForm& m) {
    // Flushed while the old matrix is still in place, so anything the flush maps uses the
    // transform it was drawn under.
    FlushPendingFill();
    FMatrix = m;
}

void TkwConvertMetafileToCad::ModifyWorldTransform(const EmfModifyWorldTransform& r) {
    const TkwXForm m = ToXForm(r.Transform);
    // A left multiply applies the new transform before the current one, a right multiply after it.
    // The identity mode ignores the record's matrix, and any mode not listed simply replaces the
    // current one.
    switch (r.Mode) {
        case MWT_IDENTITY:
            return SetWorldTransform({});
        case MWT_LEFTMULTIPLY:
            return SetWorldTransform(Multiply(m, FMatrix));
        case MWT_RIGHTMULTIPLY:
            return SetWorldTransform(Multiply(FMatrix, m));
        default:
            return SetWorldTransform(m);
    }
}

// Selected objects are saved as handles, not as copies, which is why RestoreDC has to look them up
// again. The values are positional and must follow the order of the members of TkwDCStackItem.
void TkwConvertMetafileToCad::SaveDC() {
    FDCStack.push_back({FDefaultBrush, FDefaultPen, FKoefMapMode, FMatrix, FParamsDraw,
                        FParamsDrawBrush, FParamsDrawPen, FPenPos, FDefaultFont, FParamsText,
                        FClipRgn});
}

// A negative count goes back that many saved states; a positive one names the state by its depth.
void TkwConvertMetafileToCad::RestoreDC(int32_t count) {
    FlushPendingFill();
    // With nothing saved, a restore only clears the clipping; pens, mapping and the rest stay as
    // they are.
    if (FDCStack.empty()) {
        FClipRgn.Clear();
        return;
    }
    // The index of the state to restore, which is also the number of states left afterwards. With
    // three saved, -1 gives 2, the newest, and -5 is cut to -3 and gives 0, the oldest; 2 gives 1,
    // and 0 acts like -1. Negating as 64-bit keeps the lowest 32-bit value from overflowing.
    size_t keep = 0;
    if (count < 0)
        keep = FDCStack.size() - std::min<size_t>(FDCStack.size(), size_t(-int64_t(count)));
    else if (count > 0 && size_t(count) <= FDCStack.size())
        keep = size_t(count) - 1;
    else if (count > 0)
        return;  // deeper than the states saved
    else
        keep = FDCStack.size() - 1;
    // This refers into the stack, so the resize that drops the restored state and those above it
    // must remain the last step.
    const TkwDCStackItem& item = FDCStack[keep];
    FDefaultBrush = item.FDefaultBrush;
    FDefaultPen = item.FDefaultPen;
    FKoefMapMode = item.FKoefMapMode;
    FMatrix = item.FMatrix;
    FParamsDraw = item.FParamsDraw;
    // An object deleted since the state was saved leaves the default in its place.
    FParamsDrawBrush = FindObject(item.FParamsDrawBrush) ? item.FParamsDrawBrush : -1;
    FParamsDrawPen = FindObject(item.FParamsDrawPen) ? item.FParamsDrawPen : -1;
    FPenPos = item.FPenPos;
    FDefaultFont = item.FDefaultFont;
    FParamsText = FindObject(item.FParamsText) ? item.FParamsText : -1;
    FClipRgn = item.FClipRgn;
    FDCStack.resize(keep);
}

// ---------------------------------------------------------------------------------------------
// Object table

void TkwConvertMetafileToCad::AddGDIObject(TGDIObject entry) {
    // A file may reuse a handle without deleting it first. Removing the old object keeps a second
    // entry with that handle out of the table and also deselects the old one.
    DeleteGDIObject(entry.iHandle);
    FMapGDIObject.push_back(std::move(entry));
}

void TkwConvertMetafileToCad::DeleteGDIObject(uint32_t handle) {
    auto it = std::find_if(FMapGDIObject.begin(), FMapGDIObject.end(),
                           [&](const TGDIObject& o) { return o.iHandle == handle; });
    if (it == FMapGDIObject.end()) return;
    // The selection is cleared along with the object. Otherwise the next object created under this
    // handle would be in use without having been selected.
    if (FParamsDrawBrush == int64_t(handle)) FParamsDrawBrush = -1;
    if (FParamsDrawPen == int64_t(handle)) FParamsDrawPen = -1;
    if (FParamsText == int64_t(handle)) FParamsText = -1;
    FMapGDIObject.erase(it);
}

const TGDIObject* TkwConvertMetafileToCad::FindObject(int64_t handle) const {
    // Handles are passed as 64-bit so that -1 can mean "none" beside the full unsigned range. The
    // pointer returned leads into the table's vector and holds only until an object is added or
    // deleted.
    if (handle < 0) return nullptr;
    for (const TGDIObject& o : FMapGDIObject)
        if (o.iHandle == uint32_t(handle) && o.tpObject != tgStandart) return &o;
    return nullptr;
}

void TkwConvertMetafileToCad::SelectObject(uint32_t handle) {
    // The table is searched first, so an object the file created wins over a stock object with the
    // same number. Selecting a palette ends here without effect.
    if (const TGDIObject* o = FindObject(handle)) {
        if (o->tpObject == tgPen || o->tpObject == tgExtPen) FParamsDrawPen = handle;
        if (o->tpObject == tgBrush) {
            FParamsDrawBrush = handle;
            FUseBackground = false;
        }
        if (o->tpObject == tgFont) FParamsText = handle;
        return;
    }
    // A stock object, by its number with or without the stock bit.
    const uint32_t stock = handle & ~ENHMETA_STOCK_OBJECT;
    if (stock == 0) return;
    if (IsStockBrush(stock)) {
        // Deselecting the table object brings the default into use, and only its colour is
        // changed. A null brush is therefore a default brush with the colour none, not a separate
        // style.
        FParamsDrawBrush = -1;
        FDefaultBrush.Color = StockObjectColor(stock);
    } else if (IsStockPen(stock)) {
        FParamsDrawPen = -1;
        FDefaultPen.Color = StockObjectColor(stock);
    } else if (IsStockFont(stock)) {
        // The stock fonts are not told apart: all of them lead to the one default font.
        FParamsText = -1;
    }
}

// This and the two getters below return a reference into the object table or to the default
// member. Do not hold it across a record that creates, deletes or restores objects.
const TkwLogPen& TkwConvertMetafileToCad::SelectedPen() const {
    const TGDIObject* o = FindObject(FParamsDrawPen);
    return o ? o->Pen : FDefaultPen;
}

const EmfLogBrush& TkwConvertMetafileToCad::SelectedBrush() const {
    const TGDIObject* o = FindObject(FParamsDrawBrush);
    return o ? o->Brush : FDefaultBrush;
}

const EmfLogFont& TkwConvertMetafileToCad::SelectedFont() const {
    const TGDIObject* o = FindObject(FParamsText);
    return o ? o->Font : FDefaultFont;
}

// ---------------------------------------------------------------------------------------------
// Mapping: world transform, then window to viewport, then the header's scale into drawing units.

TF2DPoint TkwConvertMetafileToCad::ExtentScale() const {
    // Text mode maps one unit to one pixel, whatever the extents hold.
    if (FParamsDraw.MapMode == MM_TEXT) return {1, 1};
    const TParamsDraw& d = FParamsDraw;
    // The sign comes from the window extent alone: a viewport of 200 over a window of 1000 gives
    // 0.2, and over -1000 it gives -0.2.
    return {std::fabs(double(d.SizeViewPort.cx)) / d.SizeWindow.cx,
            std::fabs(double(d.SizeViewPort.cy)) / d.SizeWindow.cy};
}

TFPoint TkwConvertMetafileToCad::MapPoint(double px, double py) const {
    // During a path fill each mapped point also extends the path's bounds and count, although the
    // method is const. Mapping the same point twice therefore counts it twice.
    if (FPathFill) {
        TParamsPath& b = FParamsPath;
        const TkwXForm& m = FMatrix;
        const double wx = px * m.M11 + py * m.M21 + m.Dx, wy = px * m.M12 + py * m.M22 + m.Dy;
        const auto whole = [](double v) {
            // Clamped before rounding, because converting a value outside the 32-bit range would
            // not give a usable integer.
            return int32_t(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)));
        };
        const int32_t x = whole(px), y = whole(py);
        // The first point sets both boxes. Starting from zero would pull the origin into the
        // bounds of a path that lies, say, between 50 and 80.
        if (!b.IsInitRect) {
            b.IsInitRect = true;
            b.PathRect = {x, y, x, y};
            b.PathFRect = {wx, wy, 0, wx, wy, 0};
        }
        // PathRect holds the untransformed coordinates, rounded, while PathFRect holds them after
        // the world transform and unrounded. Top is the smaller y in both.
        b.PathRect = {std::min(b.PathRect.Left, x), std::min(b.PathRect.Top, y),
                      std::max(b.PathRect.Right, x), std::max(b.PathRect.Bottom, y)};
        b.PathFRect.Left = std::min(b.PathFRect.Left, wx);
        b.PathFRect.Right = std::max(b.PathFRect.Right, wx);
        b.PathFRect.Top = std::min(b.PathFRect.Top, wy);
        b.PathFRect.Bottom = std::max(b.PathFRect.Bottom, wy);
        ++b.PointCount;
    }
    const TF2DPoint d = LogicalToDevice(px, py);
    return DeviceToDrawing(d.X, d.Y);
}

TF2DPoint TkwConvertMetafileToCad::LogicalToDevice(double px, double py) const {
    const TkwXForm& m = FMatrix;
    const double wx = px * m.M11 + py * m.M21 + m.Dx;
    const double wy = px * m.M12 + py * m.M22 + m.Dy;
    const TF2DPoint k = ExtentScale();
    const TParamsDraw& d = FParamsDraw;
    // With window origin 0, a scale of 0.2 and viewport origin 10, x = 500 becomes 110. The window
    // origin is subtracted before scaling and the viewport origin added after it, as each is in
    // its own units.
    return {(wx - d.BeginWindowCoord.X) * k.X + d.BeginViewPortCoord.X,
            (wy - d.BeginWindowCoord.Y) * k.Y + d.BeginViewPortCoord.Y};
}

TFPoint TkwConvertMetafileToCad::DeviceToDrawing(double x, double y) const {
    // Drawn content lies within the bounds: a point outside lands on their nearest edge.
    const platform::TRect& b = FMetafileBox;
    // Bounds that are inverted on an axis cannot limit it, and std::clamp requires the lower limit
    // not to exceed the upper, so that axis is left alone.
    if (b.Left <= b.Right) x = std::clamp(x, double(b.Left), double(b.Right));
    if (b.Top <= b.Bottom) y = std::clamp(y, double(b.Top), double(b.Bottom));
    // The sign is applied to y before the owner's top is added, so only the picture is flipped and
    // not its position. At scale 0.5 and sign -1, y = 100 lands 50 below the top.
    return {x * FKoefScale + FOwnerBox.Left + FOffsetPoint.X,
            y * FKoefScale * FKoefMapMode + FOwnerBox.Top + FOffsetPoint.Y, 0};
}

// Sizes and offsets: the same linear mapping as points, without origins and never clamped.
TFPoint TkwConvertMetafileToCad::MapVector(double x, double y) const {
    // Equals the difference between two mapped points that were not clamped, since the origins
    // cancel out. It must follow the same factors as LogicalToDevice and DeviceToDrawing, or sizes
    // would no longer match positions.
    const TkwXForm& m = FMatrix;
    const TF2DPoint k = ExtentScale();
    return {(x * m.M11 + y * m.M21) * k.X * FKoefScale,
            (x * m.M12 + y * m.M22) * k.Y * FKoefScale * FKoefMapMode, 0};
}

bool TkwConvertMetafileToCad::Mirrors() const {
    const TF2DPoint k = ExtentScale();
    // The sign of the whole mapping's determinant: negative means that a clockwise turn comes out
    // counter-clockwise. An identity matrix in text mode already gives -1 because of the y flip,
    // while a second flip, such as M22 = -1, cancels it.
    return (FMatrix.M11 * FMatrix.M22 - FMatrix.M12 * FMatrix.M21) * k.X * k.Y * FKoefMapMode < 0;
}

}  // namespace ravlin
