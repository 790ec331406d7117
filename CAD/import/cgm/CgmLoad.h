#pragma once
// The load of a Computer Graphics Metafile into a drawing database: the choice of the
// encoding (binary when the data starts, after no-op elements, with BEGIN METAFILE; clear text
// otherwise), the element loop with its table of handlers, progress and stopping. A load never
// raises: it ends with the error flag set and keeps what it made.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CAD/import/cgm/CgmReader.h"
#include "CAD/model/Converter.h"

namespace platform {
class TStream;
}

namespace ravlin {

class TkwCADCurvePolygon;
class TkwCADHatch;
class TkwDXFEntity;
class TkwDXFInsert;
class TkwDXFStyle;
class TkwDXFText;
class TkwDecompressor;
class TkwSism;
struct TkwCgmTileArray;
enum TProgressStage : uint8_t;

// The kind of the primitive being converted.
enum TkwCgmTypeEntity : uint8_t {
    cgmNone,
    cgmArc3Point,
    cgmArc3PointClose,
    cgmCircle,
    cgmCircularArcCenter,
    cgmCircularArcCenterReversed,
    cgmCircularArcCenterClose,
    cgmEllipse,
    cgmEllipticalArc,
    cgmEllipticalArcClose,
    cgmPolygone,
    cgmPolyline,
    cgmRectangle,
    cgmText,
    cgmRestrictedText,
    cgmAppendText,
    cgmPolyBezier,
    cgmDisjtPolyline,
    cgmMarker,
    cgmConnectingEdge,
    cgmHyperbolicArc,
    cgmParabolicArc,
    cgmNonUniformBSpline,
    cgmNonUniformRationalBSpline,
    cgmPolyMarker,
    cgmPolygonSet
};

// A hatch style a HATCH STYLE DEFINITION gives a negative hatch index.
struct TkwCgmHatchStyle {
    int32_t Index = 0;
    int32_t Indicator = 0;
    TFPoint BasePoint;
    TFPoint OffsetPoint;
    double Length = 0;
    std::vector<int64_t> GapWidths;
    std::vector<int64_t> LineTypes;
};

// The open figure: where its region started and where its last primitive began and ended.
struct TkwCgmRegion {
    TFPoint ConnectionPoint;
    TFPoint FirstPointElement;
    bool IsCloseRegion = false;
    bool IsConnectionEdge = false;
    bool IsInitStartPoint = false;
    TFPoint LastPointElement;
    TFPoint StartPointRegion;
};

// The attributes a kind takes: lines, markers, edges (the closed kinds and connecting edges) or
// texts.
TkwCgmGroupElements CgmGroupOfKind(TkwCgmTypeEntity AKind);

using TkwCgmProgressEvent = std::function<void(TProgressStage Stage, int64_t Done, int64_t Count)>;

// The reader that serves the bytes: binary when, after no-op elements, the first element is
// BEGIN METAFILE; clear text otherwise. Positioned at 0, state reset.
std::unique_ptr<TkwCGMReader> MakeCgmReader(std::vector<uint8_t> ABytes);

class TkwCGMLoader {
    // The seismic interpreter draws with the loader's reader, database and active block.
    friend class TkwSism;

public:
    // Defaults replacements nested deeper than this are passed over: each would otherwise
    // start one more nested reader.
    static constexpr int32_t kMaxDefaultsDepth = 4;

    explicit TkwCGMLoader(TkwDXFConverter& AConverter);
    ~TkwCGMLoader();
    TkwCGMLoader(const TkwCGMLoader&) = delete;
    TkwCGMLoader& operator=(const TkwCGMLoader&) = delete;

    // The database settings a CGM drawing starts from: its tables, TrueType text, Arial as
    // the standard style's font.
    static void PrepareDrawing(TkwDXFConverter& AConverter);

    // Reads the stream from its position (binary) or from its start (clear text) into the
    // database, the loading protocol around it. Never raises.
    void LoadFromStream(platform::TStream& AStream);
    // Ends the element loop before the next element; may be called from the loading thread
    // while it runs (through message processing) or from another thread.
    void StopLoading() { FStopLoading = true; }

    bool Error() const { return FError; }
    const std::string& MetaFileName() const { return FMetaFileName; }
    int32_t MetafileVersion() const { return FMetafileVersion; }
    const std::string& ProfileId() const { return FProfileId; }
    TkwCgmElementsList MetafileElementListSet() const { return FMetafileElementListSet; }
    // The running load's reader; null outside a load.
    TkwCGMReader* Reader() const { return FReader.get(); }
    // The layout of the last picture; the model when the file has none.
    TkwDXFEntity* CurrentLayout() const { return FCurrentLayout; }

    TkwCgmProgressEvent OnProgress;
    // Heard before each element is handled, with its table index (tests trace the loop).
    std::function<void(int32_t AIndex, TkwCGMReader& AReader)> OnElement;

private:
    using THandler = void (TkwCGMLoader::*)();
    static const THandler* HandlerOf(int32_t AIndex);

    void RunLoop();
    void Report(TProgressStage AStage, int64_t ADone, int64_t ACount);
    // The block new entities go to.
    TkwDXFEntity* ActiveBlock() const;
    // Gives each finished entity of the primitive its attributes, then hands it to the
    // database and the active block; the kind returns to none.
    void Emit(std::span<TkwDXFEntity* const> AEntities);
    void Emit(TkwDXFEntity* AEntity) { Emit(std::span<TkwDXFEntity* const>(&AEntity, 1)); }
    // Colour, line weight, visibility, pen style and line type from the attributes of the
    // primitive's kind; loads the entity.
    void ApplyAttributes(TkwDXFEntity* AEntity);
    // 297 times the VDC extent's longer side over the default integer extent's.
    double PatternScale() const;
    // A new entity the reader keeps until it is emitted or dropped.
    template <class T>
    T* Make() {
        return static_cast<T*>(FConverter.Keep(MakeEntity<T>()));
    }

    // ----- handlers
    void DoBeginMetafile();
    void DoMetafileVersion();
    void DoMetafileDescription();
    void DoVDCType();
    void DoIntegerPrecision();
    void DoRealPrecision();
    void DoIndexPrecision();
    void DoColourPrecision();
    void DoColourIndexPrecision();
    void DoMaximumColourIndex();
    void DoColourValueExtent();
    void DoMetafileElementList();
    void DoDefaultsReplacement();
    void DoCharacterSetList();
    void DoCharacterCoding();
    void DoNamePrecision();
    void DoColourModel();
    void DoScalingMode();
    void DoColourSelectionMode();
    void DoLineWidthMode();
    void DoMarkerSizeMode();
    void DoEdgeWidthMode();
    void DoVDCExtent();
    void DoBackgroundColour();
    void DoVDCIntegerPrecision();
    void DoVDCRealPrecision();
    void DoPolyline();
    void DoPolygon();
    void DoDisjointPolyline();
    void DoPolymarker();
    void DoRectangle();
    void DoCircle();
    void DoArc3Point();
    void DoArc3PointClose();
    void DoArcCentre();
    void DoArcCentreClose();
    void ReadPolyline(bool AClosed);
    void DoPolygonSet();
    void DoPolyBezier();
    // ELLIPSE and the elliptical arcs from their conjugate diameters.
    void DoEllipse();

    // ----- texts
    void DoFontList();
    void DoText();
    void DoRestrictedText();
    void DoAppendText();
    void DoTextFontIndex();
    void DoTextPrecision();
    void DoCharacterExpansion();
    void DoTextColour();
    void DoCharacterHeight();
    void DoCharacterOrientation();
    void DoTextPath();
    void DoTextAlignment();
    void DoCharacterSetIndex();
    void DoAltCharacterSetIndex();
    // The text style of a font index; none without a font list or for index 0.
    TkwDXFStyle* StyleOfFont(int64_t AIndex) const;
    // The character height, or a hundredth of the VDC extent's longer side when it is 0.
    double TextHeight() const;
    // The multiline-text codes that set font, height and colour before a piece.
    static std::string PieceFormat(const TkwDXFStyle* AStyle, double AHeight,
                                   const TkwColorCAD& AColour);
    // Adds a piece to the waiting text, which becomes a multiline text at the first piece.
    void AppendToWaitingText(const std::string& APiece);
    void EmitWaitingText(TkwCgmTypeEntity AKind);
    // Rotation, upside-down and path of a final text.
    void OrientText(TkwDXFText* AText) const;
    // How far a restricted text's box moves its insertion point for the alignment and path.
    TFPoint RestrictedTextOffset() const;
    // An arc of the circle through centre and radius from one direction to another (degrees),
    // with its closing lines for the close forms (-1: open, 0: pie, 1: chord).
    void EmitArc(const TFPoint& ACentre, double ARadius, double AStart, double AEnd, int32_t AClose,
                 TkwCgmTypeEntity AKind);

    // ----- fill areas
    // A solid curve polygon, or a hatch for the hatch interior, in the active block; with an
    // origin the hatch takes its lines from the hatch index at once.
    void StartFill(const TFPoint* AOrigin);
    // Loads the open fill area; a hatch still without lines takes the hatch index here.
    void FinishFill(const TFPoint* AOrigin);
    // The entities' outlines as edges of the open fill area's last loop, or of a fill area of
    // their own.
    void AddBoundaries(std::span<TkwDXFEntity* const> AEntities);
    void ApplyHatchIndex(TkwCADHatch* AHatch, const TFPoint& AOrigin);
    // Hatches left without lines go on the frozen layer "clearhatches" with one wide line.
    void ClearHatches();

    // ----- figures
    void DoBeginFigure();
    void DoEndFigure();
    void DoNewRegion();
    void DoConnectingEdge();
    // The kind of the primitive being converted; a closed one inside a figure ends the region
    // before it and takes a loop of its own.
    void SetKind(TkwCgmTypeEntity AKind);
    // The first and last point of the primitive's outline, for the open figure.
    void RecordRegion(const TFPoint& AFirst, const TFPoint& ALast);
    // Joins the region's end to its start (drawn when a connecting edge is pending) and, with
    // ANewLoop, starts a new loop of the fill area.
    void CloseRegion(bool ANewLoop);
    void EmitConnectingEdge(const TFPoint& AFrom, const TFPoint& ATo);

    // ----- pictures and clipping
    void DoBeginPicture();
    void DoBeginPictureBody();
    void DoClipRectangle();
    void DoClipIndicator();
    // A clipping insert of a new block, scaled, clipped to the rectangle, in the active block.
    TkwDXFInsert* OpenInsert(const TFPoint& AScale, const TFRect& ARect);
    // Loads the clipping insert and, with APictureBody, the picture-body insert, and forgets them.
    void CloseInserts(bool APictureBody);

    // ----- raster elements
    void DoCellArray();
    void DoBeginTileArray();
    void DoBitonalTile();
    void DoTile();
    void DoEndTileArray();
    // One cell's colour in the current colour precision, read as bits of the cell data.
    uint32_t ReadCellColour();
    // The coding and the row padding a tile starts with.
    void ReadTileCoding();
    // The tile's place in the open array's bitmap; false for a tile beyond the array.
    bool NextTileOffset(TPoint& AOffset);
    // The decoded bitmap as an image of one pixel a U and a V step from its lower left corner.
    void PlaceImage(const TkwDecompressor& ABitmap, const TFPoint& APoint, const TFPoint& AU,
                    const TFPoint& AV);

    // Seismic traces: the display set-up (-4) and one trace (-5).
    void DoGeneralizedDrawingPrimitive();

    // ----- attributes
    void DoLineType();
    void DoLineWidth();
    void DoLineColour();
    void DoMarkerType();
    void DoMarkerColour();
    void DoInteriorStyle();
    void DoFillColour();
    void DoHatchIndex();
    void DoEdgeType();
    void DoEdgeWidth();
    void DoEdgeColour();
    void DoEdgeVisibility();
    void DoColourTable();
    void DoLineCap();
    void DoLineJoin();
    void DoLineEdgeTypeDefinition();
    void DoHatchStyleDefinition();

    TkwDXFConverter& FConverter;
    std::unique_ptr<TkwCGMReader> FReader;
    bool FError = false;
    std::atomic<bool> FStopLoading = false;
    int32_t FIndexFunction = -1;
    int32_t FDefaultsDepth = 0;
    int64_t FKnownElements = 0;
    TkwCgmTypeEntity FTypeEntity = cgmNone;
    TkwCgmElementsList FMetafileElementListSet = elDrawing;
    std::string FMetaFileName;
    int32_t FMetafileVersion = 0;
    std::string FProfileId;
    TkwDXFEntity* FCurrentLayout = nullptr;
    TkwDXFInsert* FInsertVDC = nullptr;
    TkwDXFInsert* FInsertClip = nullptr;
    uint32_t FBlockNumber = 0;
    // Item k: the text style of font index k; item 0 stays empty.
    std::vector<TkwDXFStyle*> FFontStyles;
    TkwCADCurvePolygon* FCADCurvePolygon = nullptr;
    TFRect FBoxByCurvePolygon;
    std::vector<TkwCADHatch*> FClearHatches;
    std::vector<TkwCgmHatchStyle> FHatchStyles;
    std::optional<TkwCgmRegion> FRegion;
    std::unique_ptr<TkwCgmTileArray> FTileArray;
    std::unique_ptr<TkwSism> FSism;
    // A text whose last piece has not come yet.
    TkwDXFEntity* FRestText = nullptr;
    double FDeltaWidth = 0;
    double FDeltaHeight = 0;
    int64_t FUpdateProgress = 0;
    int64_t FUpdateProgressCount = 0;
};

}  // namespace ravlin
