#pragma once
// Turns an enhanced metafile into entities of a drawing database. The records are walked in file
// order over a model of the device context (mapping, world transform, pen, brush, colours,
// current position, saved states); every drawing record becomes lines, polylines, splines,
// circles, arcs, ellipses and fills whose points are the record's logical points carried through
// that model into drawing units, texts into TEXT entities. Nothing is drawn.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"
#include "CAD/import/metafile/SHXResolver.h"
#include "platform/graphics/base/EmfReader.h"

namespace ravlin {

class TkwCADSpatialFilter;
class TkwDXFBlock;
class TkwDXFConverter;
class TkwDXFEntity;
class TkwDXFInsert;
class TkwDXFStyle;
class TkwDXFText;

// A font as a text of the drawing takes it.
struct TkwFontFace {
    double Height = 0;       // drawing units
    bool FontFound = false;  // a known font: fitting a text into its box takes one step at most
    std::string FontName;    // TrueType face
    TmvFontStyles FontStyle;
    int32_t Orientation = 0;  // tenths of a degree
    double Rotation = 0;      // degrees
    std::string SHXFont;      // the SHX font file; empty for a TrueType face
    double ObliqueAngle = 0;  // degrees
};

// The face of a logical font: bold above weight 400, the face name, the height's size and the
// escapement as the rotation.
TkwFontFace FontFaceFromLogFont(const platform::EmfLogFont& lf);

// Names the text a glyph path draws, from the bounds of the path; the caller of the conversion
// supplies it (the system has none of its own).
class IkwTextRectFinder {
public:
    struct TextItem {
        TkwFontFace Face;
        std::string Text;
    };
    virtual ~IkwTextRectFinder() = default;
    // Nothing when no known text lies there; `partial` tells a match of part of the text.
    virtual std::optional<TextItem> FindTextRect(const TFRect& pathBounds, bool& partial) = 0;
};

// The colour of no pen and no paint.
inline constexpr uint32_t MetafileNoneColor = 0x1FFFFFFF;

// Kinds of the objects a metafile creates and selects.
enum TypeGDIObject : uint8_t { tgStandart, tgPen, tgExtPen, tgBrush, tgPalette, tgFont };

struct TkwLogPen {
    uint32_t Style = 0;
    int32_t Width = 0;
    uint32_t Color = 0;
    platform::EmfLogBrush Brush;   // an extended pen's brush
    std::vector<uint32_t> Styles;  // an extended pen's dash lengths; empty for a cosmetic pen
};

// One created object: the record that made it, its kind and the metafile's index for it.
struct TGDIObject {
    uint32_t index = 0;
    TypeGDIObject tpObject = tgStandart;
    uint32_t iHandle = 0;
    TkwLogPen Pen;
    platform::EmfLogBrush Brush;
    platform::EmfLogFont Font;
};

struct TParamsDraw {
    uint8_t ArcDirection = 0;
    platform::TPoint BeginViewPortCoord;
    platform::TPoint BeginWindowCoord;
    uint8_t BkMode = 0;
    uint32_t BkColor = 0;
    uint8_t MapMode = 0;
    uint32_t PolyFillMode = 0;
    uint32_t Rop = 0;
    uint32_t StrenchBltMode = 0;
    platform::TSize SizeViewPort{1, 1};
    platform::TSize SizeWindow{1, 1};
    uint8_t TextAlign = 0;
    uint32_t TextColor = 0;
};

// The staging record every entity is made from.
struct TdxfExportData {
    uint8_t SelfType = 0;  // arcs: 0 circle, 1 arc, 2 ellipse
    TkwColorCAD Color;     // pen
    TkwColorCAD ColorCAD;  // fill
    uint32_t RGBColor = 0;
    uint32_t HatchStyle = 0;
    std::vector<TkwDXFEntity*> Boundary;
    TkwFillStyle FillStyle = fsSolid;
    bool Closed = false;
    std::vector<TFPoint> Points;
    double Ratio = 0, Radius = 0, StartAngle = 0, EndAngle = 0;
    double Thickness = 0;
    TkwDXFEntity* LineType = nullptr;
    std::string Text;  // the line type's name
    TFPoint Point, Point1, Point2, Point3;
};

// A 2-D affine transform as the records keep it: x' = x*M11 + y*M21 + Dx, y' = x*M12 + y*M22 + Dy.
struct TkwXForm {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
};

// Whether conversions made from now on turn SHX stroke texts back into texts. Off by default,
// and nothing in the system turns it on.
bool ResolveSHXTexts();
void SetResolveSHXTexts(bool AValue);

// The SHX glyph index a conversion reads or builds: its file (none for an empty name) and the
// caller's ciphers of the file's text (null: plain XML).
struct TkwSHXIndexFile {
    std::string Name;
    TkwCriptMethod Encript, Decript;
};

class TkwConvertMetafileToCad {
public:
    // Reports the percentage reached and "n/total"; called when it grows by 5 or more.
    using TProgressEvent = std::function<void(uint8_t percent, const std::string& message)>;

    // Entities go into the model space of the database. An owner box of two equal corners asks
    // for the metafile's own size; any other box is the place it is fitted into.
    // The texts already in the model space are listed, so that the same text is not made again.
    // While ResolveSHXTexts is on, the SHX index is opened here.
    TkwConvertMetafileToCad(TkwDXFConverter* converter, const TFRect& ownerBox,
                            TProgressEvent onProgress = {},
                            std::shared_ptr<IkwTextRectFinder> textsList = {},
                            const TkwSHXIndexFile& shxIndex = {});
    TkwConvertMetafileToCad(const TkwConvertMetafileToCad&) = delete;
    TkwConvertMetafileToCad& operator=(const TkwConvertMetafileToCad&) = delete;
    ~TkwConvertMetafileToCad();

    // Converts an enhanced metafile (a Windows metafile is translated first). False when the
    // data is no metafile, the conversion failed on the way or the records end before the
    // metafile's last one (a file cut short); what was made stays. The box
    // given receives the owner box extended by the entities made.
    bool Convert(std::span<const uint8_t> metafile, TFRect* outBox = nullptr);

    const TF2DPoint& OffsetPoint() const { return FOffsetPoint; }
    void SetOffsetPoint(const TF2DPoint& value) { FOffsetPoint = value; }
    bool AlternateBlack() const { return FAlternateBlack; }
    void SetAlternateBlack(bool value) { FAlternateBlack = value; }
    bool FillingEntity() const { return FFillingEntity; }
    void SetFillingEntity(bool value) { FFillingEntity = value; }
    double LineWeightScale() const { return FKoefPenSize; }
    void SetLineWeightScale(double value) { FKoefPenSize = value; }
    // Drawing units per metafile unit; 0 derives it from the header.
    double Scale() const { return FScale; }
    void SetScale(double value) { FScale = value; }
    bool Use01MM() const { return FUse01MM; }
    void SetUse01MM(bool value) { FUse01MM = value; }
    // A new text equal to one listed (same text, about the same box) is dropped.
    bool SkipDuplicateTexts() const { return FSkipDuplicateTexts; }
    void SetSkipDuplicateTexts(bool value) { FSkipDuplicateTexts = value; }
    // Glyph-path texts the finder names are confirmed by drawing both and comparing.
    bool CheckGlyphTextsByRaster() const { return FCheckGlyphTextsByRaster; }
    void SetCheckGlyphTextsByRaster(bool value) { FCheckGlyphTextsByRaster = value; }
    bool AcceptPartialTextRects() const { return FAcceptPartialTextRects; }
    void SetAcceptPartialTextRects(bool value) { FAcceptPartialTextRects = value; }
    // The text style of a face: "<face><style number>" for TrueType, "<SHX file><oblique>" for
    // SHX; made and loaded when the drawing has none of that name.
    TkwDXFStyle* StyleForFace(const TkwFontFace& face);
    // Why the last conversion failed; empty when it did not.
    const std::string& Error() const { return FError; }

private:
    // A clip of the metafile: a reference of a block, at the origin and unscaled, whose spatial
    // filter is the clip's outline (or the two corners of a rectangle).
    struct TkwRegionClip {
        uint32_t FClipMode = 5;  // RGN_AND 1 ... RGN_COPY 5
        TkwCADSpatialFilter* FFilter = nullptr;
        TkwDXFInsert* FInsert = nullptr;
        TkwRegionClip* FOwner = nullptr;  // the enclosing clip; null at the top
        TFRect Box() const;
    };
    // The clip of the device context, copied by SaveDC: the current clip and, when it is a union
    // of rectangles, those rectangles in device units.
    struct TkwRegion {
        TkwRegionClip* FClip = nullptr;
        bool FIsClipping = false;
        bool FHasRects = false;
        std::vector<platform::TRect> FRects;
        void Clear() {
            FIsClipping = false;
            FHasRects = false;
            FRects.clear();
        }
    };

    // A saved device-context state.
    struct TkwDCStackItem {
        platform::EmfLogBrush FDefaultBrush;
        TkwLogPen FDefaultPen;
        double FKoefMapMode = -1;
        TkwXForm FMatrix;
        TParamsDraw FParamsDraw;
        int64_t FParamsDrawBrush = -1, FParamsDrawPen = -1;
        platform::TPoint FPenPos;
        platform::EmfLogFont FDefaultFont;
        int64_t FParamsText = -1;
        TkwRegion FClipRgn;
    };

    // The bounds of the points mapped while the fill flag is set: the glyph-text check's place.
    struct TParamsPath {
        bool IsInitRect = false;
        TFRect PathFRect;          // through the world transform, logical units
        platform::TRect PathRect;  // the raw logical points
        uint32_t PointCount = 0;
    };

    // A text of the target with its box, so that the same text is not made twice.
    struct TkwMetafileTextListItem {
        TFRect FRect;
        std::string FText;
        TkwDXFText* FTextObject = nullptr;  // not owned
        bool IsEqual(const TFRect& rect, std::string_view text) const;
    };

    // ----- the record loop (MetafileConverter.cpp)
    void ResetDCState();
    void EnumMetafileRecord(const platform::EmfRecord& r);
    void DrawingRecord(const platform::EmfRecord& r);
    void StateRecord(const platform::EmfRecord& r);
    void ReadHeader(const platform::EmfHeader& header);
    void ReportProgress(uint32_t done, uint32_t total);
    void SetMapMode(uint32_t mode);
    void SetExtent(platform::TSize& extent, platform::TPoint value);
    void SetWorldTransform(const TkwXForm& m);
    void ModifyWorldTransform(const platform::EmfModifyWorldTransform& r);
    void SaveDC();
    void RestoreDC(int32_t count);
    void AddGDIObject(TGDIObject entry);
    void DeleteGDIObject(uint32_t handle);
    void SelectObject(uint32_t handle);
    const TGDIObject* FindObject(int64_t handle) const;
    const TkwLogPen& SelectedPen() const;
    const platform::EmfLogBrush& SelectedBrush() const;
    const platform::EmfLogFont& SelectedFont() const;

    // ----- mapping
    TFPoint MapPoint(platform::TPoint p) const { return MapPoint(p.X, p.Y); }
    TFPoint MapPoint(double x, double y) const;
    // Logical units to device units (world transform, window and viewport) and device units on.
    TF2DPoint LogicalToDevice(double x, double y) const;
    TFPoint DeviceToDrawing(double x, double y) const;
    TFPoint MapVector(double x, double y) const;
    // Drawing units per logical unit along each axis, and whether the mapping mirrors.
    TF2DPoint ExtentScale() const;
    bool Mirrors() const;

    // ----- entities (MetafileShapes.cpp)
    void ApplyPen();
    void SetFillParams(uint32_t color, uint32_t hatch, bool fillFlag, uint32_t brushStyle);
    TkwColorCAD MapColor(uint32_t c, uint8_t kind) const;
    void SetLineTypeByStyle(uint32_t style);
    template <class T>
    TkwDXFEntity* MakeEntity(bool fillCheck, bool placeFlag);
    void ApplyExportData(TkwDXFEntity* e);
    void PlaceEntity(TkwDXFEntity* e, bool placeFlag, bool visibleFill);
    // Onto the converter's layer in model space.
    void AddToDrawing(TkwDXFEntity* e);
    void FlushPendingFill();
    void MakeFill(const std::vector<TkwDXFEntity*>& list);
    void Drop(TkwDXFEntity* e);
    void DropAll(std::vector<TkwDXFEntity*>& list);

    void Poly(const platform::EmfRecord& r);
    void PolyPoly(const platform::EmfRecord& r);
    void MakePolyline(bool closed, bool fill, bool placeFlag);
    void LineTo(platform::TPoint p);
    void Pixel(const platform::EmfPixel& r);
    void Rectangle(const platform::TRect& box);
    void Ellipse(const platform::TRect& box);
    void ArcRecord(uint32_t type, const platform::EmfArc& r);
    bool MakeArc(const platform::EmfArc& r, bool fillCheck, bool placeFlag);
    void EllipseFromBox(const platform::TRect& box);
    void AngleArc(const platform::EmfAngleArc& r);

    // ----- raster records (MetafileRasters.cpp)
    void Blit(const platform::EmfRecord& r);
    bool BlitPixels(const platform::EmfBlit& b, platform::TSize src, uint32_t rop,
                    uint32_t brushColor, std::vector<uint32_t>& pixels) const;

    // ----- texts (MetafileTexts.cpp)
    void ListTargetTexts();
    const TkwMetafileTextListItem* FindText(const TFRect& rect, std::string_view text) const;
    void ExtTextOut(const platform::EmfRecord& r);
    double WorldTextAngle() const;
    double TextHeightFromFont(const platform::EmfLogFont& lf) const;
    TkwDXFText* MakeTextChecked(const std::string& text, bool fit, const TkwColorCAD& color,
                                const TkwFontFace& face, const platform::TRect& box);
    TkwDXFText* MakeText(const std::string& text, bool fit, const TkwColorCAD& color,
                         const TkwFontFace& face, const TFRect& box);
    // True when the finder names the text a fill's boundary group draws and drawing that text
    // looks like the group: the text is made in the group's place.
    bool TextFromGlyphPath(const std::vector<TkwDXFEntity*>& group);
    bool ConfirmGlyphText(const IkwTextRectFinder::TextItem& item,
                          const std::vector<TkwDXFEntity*>& group, std::string& text);
    void ResetPathBounds();
    // The words of SHX strokes as texts in the model space; their strokes leave the drawing.
    void ReadBackSHXTexts();

    // ----- regions and clipping (MetafileClips.cpp)
    void IntersectClipRect(const platform::TRect& r);
    void SelectClipRegion(const platform::EmfSelectClipRegion& r);
    void OffsetClip(platform::TPoint offset);
    void SelectClipPath(uint32_t mode);
    void InitFromData(const std::vector<platform::TRect>& rects, uint32_t mode,
                      TkwRegionClip* parent);
    void MakeClip(std::vector<TFPoint> outline, uint32_t mode, TkwDXFBlock* block,
                  TkwRegionClip* parent);
    void MakeClip(TFRect rect, uint32_t mode, TkwRegionClip* parent);
    TkwRegionClip* FindClip(const TFRect& box) const;
    void UseClip(TkwRegionClip* clip);
    TkwRegionClip* NewClip(uint32_t mode, TkwRegionClip* parent, TkwDXFBlock* block);
    void MoveToTop(TkwRegionClip* clip);
    void LoadClips();
    void LoadClip(TkwRegionClip* clip);
    uint32_t CurClipMode() const;
    // The block entities go to while the region clips; the model space otherwise.
    TkwDXFEntity* TargetBlock() const;
    void PaintRegion(const platform::EmfRecord& r);

    void BeginPath();
    void CloseFigure();
    void EndPathRecord(uint32_t type);
    void AbortPath();
    void FreeUnkeptFigures();

    TkwDXFConverter* FConverter;
    TkwDXFEntity* FLayer = nullptr;
    TProgressEvent FOnProgress;
    std::string FError;

    bool FBeginPath = false;
    uint32_t FCommandIndex = 0;
    uint8_t FCompleted = 0;
    TdxfExportData FData;
    platform::EmfLogBrush FDefaultBrush;
    TkwLogPen FDefaultPen;
    bool FFillingEntity = true;
    bool FAlternateBlack = false;
    TF2DPoint FOffsetPoint;
    TFRect FOwnerBox;
    TFRect FEntitiesBox;
    std::vector<TkwDCStackItem> FDCStack;
    bool FDrawedPath = false;
    platform::TPoint FPenPos;
    TkwXForm FMatrix;
    platform::TRect FMetafileBox;
    platform::TRect FMetafileFrame;
    TParamsDraw FParamsDraw;
    // The selected brush and pen by object index; -1 for the default ones.
    int64_t FParamsDrawBrush = -1, FParamsDrawPen = -1;
    bool FPathFill = false;  // the fill flag of the figure being drawn
    mutable TParamsPath FParamsPath;
    std::vector<TkwDXFEntity*> FListEnts;
    double FKoefMapMode = -1;
    double FKoefPenSize = 1;
    double FKoefScale = 1;
    std::vector<TkwDXFEntity*> FListFiguresInPath;
    std::vector<TkwDXFEntity*> FHatchInPath;
    size_t FIndexFirstFigure = 0;
    std::vector<TGDIObject> FMapGDIObject;
    double FScale = 0;
    bool FUse01MM = true;
    bool FUseBackground = false;
    platform::EmfLogFont FDefaultFont;
    int64_t FParamsText = -1;  // the selected font by object index; -1 for the default one
    std::vector<TkwMetafileTextListItem> FExtractedTexts;
    std::shared_ptr<IkwTextRectFinder> FTextsList;
    std::unique_ptr<TkwSHXResolver> FSHXResolver;
    bool FSkipDuplicateTexts = true;
    bool FCheckGlyphTextsByRaster = true;
    bool FAcceptPartialTextRects = false;
    TkwRegion FClipRgn;
    std::vector<std::unique_ptr<TkwRegionClip>> FLoadStack;
    uint32_t FClipBlocks = 0;
    // Edge pairs the clip outlines may still test for crossings; hostile paths stop here.
    int64_t FCrossingBudget = 0;
};

}  // namespace ravlin
