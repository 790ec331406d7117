#pragma once
// The interpreter of HP-GL and HP-GL/2 plot files. It takes the bytes of one file (plain, the
// first member of a ZIP archive, or UTF-16 text narrowed to the library's code page), runs its
// two-letter instructions and fills a drawing database with millimetres: one layout a page,
// one layer a pen, solid lines merged into flat polylines and fills into flat hatches.
//
// Coordinates: plotter units, 40 to the millimetre; user units under SC scaling between P1
// and P2; the page turned by RO and moved along by FR.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/model/Entity.h"
#include "platform/core/Streams.h"

namespace ravlin {

class TkwCADClipInsert;
class TkwDXFConverter;
class TkwDXFImageEnt;
class TkwDXFPlotSettings;
class TkwDXFLayer;
class TkwDXFLayout;
class TkwDXFLineType;
class TkwDXFText;
class TkwFlatHatch;
class TkwFlatPoly;
class TkwDropBatch;
class TkwNode;
class TkwParser;
class TpclReader;

// Progress of a read: the stage (starting 0, running 1, ending 2), the byte reached and the
// bytes in all.
using TkwHPGLProgressEvent = std::function<void(uint8_t Stage, int64_t Done, int64_t Count)>;
enum TkwPlotProgressStage : uint8_t { ppsStarting, ppsRunning, ppsEnding };

// A selectable line type: the entry of the database's line-type table and the length of the
// pattern a UL instruction gave (0 for the built-in types).
struct TkwHPLineType {
    int32_t Index = 0;
    double Length = 0;
};

// Where the current label line began, and the pen after the last label.
struct TkwTextPos {
    TFPoint Point;
    TFPoint PenPos;
};

// Colour in $00BBGGRR form (kHPNoColor: none of its own), width in millimetres.
struct TkwHPPen {
    uint32_t Color = 0;
    double Width = 0;
};

inline constexpr uint32_t kHPNoColor = 0x1FFFFFFF;
inline constexpr int32_t kHPPenCount = 257;
inline constexpr int32_t kHPLineTypeKeys = 17;  // LT -8 .. 8

class TkwHPGLReader {
public:
    TkwHPGLReader(TkwDXFConverter* Conv, platform::TStream* S);
    ~TkwHPGLReader();
    TkwHPGLReader(const TkwHPGLReader&) = delete;
    TkwHPGLReader& operator=(const TkwHPGLReader&) = delete;

    // Reads the whole stream from its position into the database; nothing without a stream.
    // A malformed number ends only its instruction; other faults reach the caller.
    void ReadFile();
    // The command loop ends after the instruction in progress.
    void StopReading() { FPos = FLimit; }

    TkwHPGLProgressEvent OnProgress;
    bool UsePSInstruction() const { return FUsePSInstr; }
    void SetUsePSInstruction(bool Value) { FUsePSInstr = Value; }

    // What a load leaves for its picture and for tests.
    const TFPoint& Page() const { return FPage; }
    const TFPoint& P1() const { return FRealP1; }
    const TFPoint& P2() const { return FRealP2; }
    const TFPoint& PenPos() const { return FPenPos; }
    bool PenDown() const { return FPenDown; }
    bool Error() const { return FError; }
    int32_t Rotation() const { return FRotation; }
    int32_t CurrentPen() const { return FCurPenNum; }
    const TkwHPPen& Pen(int32_t N) const { return FHPPens[size_t(N)]; }
    float Shading() const { return FShading; }
    double LineTypeScale() const { return FLtypeScale; }
    TkwDXFLineType* CurrentLineType() const { return FLType; }
    int32_t LayoutNum() const { return FLayoutNum; }
    uint8_t LabelTerminator() const { return FLblTerm; }
    // Raster operation of MC, kept for the raster reader.
    int32_t RasterOperation() const { return FRasterOp; }
    int32_t RasterResolution() const { return FRTLRes; }
    // A job's PJL declared the PCL language.
    bool IsPCL() const { return FIsPCL; }
    const TpclReader& PclReader() const { return *FPCLReader; }
    // A PJL setting of the job ("NAME=value"), empty when it gave none.
    std::string PjlSetting(std::string_view Name) const;
    // The plot settings every page takes, made once from the job's PJL settings; null while
    // there are none.
    const TkwDXFPlotSettings* BuildPlotSettings();

private:
    friend class TpclReader;

    // ----- reading primitives
    uint8_t NextByte() { return FPos < FLimit ? *FPos++ : 0; }
    uint8_t NextCommandByte();
    bool AtEnd() const { return FPos >= FLimit; }
    // Fills FCommandParameters; a malformed number raises EConvertError after its token.
    void ReadParameters(bool Scaled);
    size_t ParamCount() const { return FCommandParameters.size(); }
    double Param(size_t I) const { return FCommandParameters[I]; }
    TFPoint GetParamPoint(size_t I) const { return {Param(I), Param(I + 1), 0}; }
    TFPoint PlotToDrawing(bool Relative, const TFPoint& P, TFPoint& PenPos) const;
    // The plotter point of a drawing point: PlotToDrawing taken back.
    TFPoint DrawingToPlot(const TFPoint& P) const;
    void ReportProgress(TkwPlotProgressStage Stage);

    // ----- intake (the file's bytes as the interpreter sees them)
    void TakeZipMember();
    bool IsUtf16() const;
    void NarrowUtf16(size_t Skip, bool BigEndian);
    void SkipPrologue();

    // ----- the interpreter and the coordinate systems
    void ReadCommands();
    void ExecuteCommand(uint16_t Mnemonic);
    void SkipUnknown();
    void SetDefaults();
    void ComputeScale(TFPoint& Target) const;
    void DoIP();
    void DoSC();
    void DoRO();
    void DoPS();
    void DoFR();
    void DoBP();
    void DoCO();
    void DoPG();
    void NewPage();

    // ----- labels
    void DoDT();
    void DoLB();
    void DoSI();
    void DoSR();
    void DoSL();
    void DoDI();
    void DoLO();
    void DoCP();
    // One piece of a label line as a text at the pen, the pen moved behind it.
    void EmitLabel(std::string_view Piece);
    // A text in the label style at the origin, loaded for its box; the caller drops it.
    TkwDXFText* LabelText(std::string_view Text, double Height, double Scale);
    double TextHeight() const;
    double TextWidth() const;
    // The width factor of labels: the absolute width, or a "W" measured against the relative one.
    double TextScale();

    // ----- printer jobs: PJL lines and escape sequences
    // Reads up to and with the first byte of the set (answered, 0 at the end of the data).
    uint8_t SkipTo(std::string_view Stops);
    // Steps back onto the byte just read when it is one of the set, so that it is read again;
    // only after a skip that stopped on one (else the escape before it would be read forever).
    void BackUpTo(std::string_view Stops);
    void EscapeSequence();
    void PercentSequence();
    void AtSequence();
    void PjlLine(std::string_view Line);
    TkwNode* PjlNode();

    // ----- pens, line types and the entity route
    uint32_t PenColor(bool Shaded) const;
    TkwDXFEntity* PenLayer(int32_t N);
    void SelectPen(int32_t N);
    void EndFlatHatch();
    void ForgetFlat() { FFlat = nullptr; }
    // Every drawing instruction ends here; the entity is the database's from then on.
    void AddEntity(TkwDXFEntity* E);
    bool MergeSolid(TkwDXFEntity* E);
    bool MergeFill(TkwDXFEntity* E);
    bool AddToClipWindow(TkwDXFEntity* E);
    void FinishClipWindow();
    void DropEntity(TkwDXFEntity* E);
    void DoSP();
    void DoPC();
    void DoPW();
    void DoFT();
    void DoMC();
    void DoLT();
    void DoUL();
    void DoIW();

    // ----- drawing instructions
    // PA, PR, PD and PU: the pen state and plotting mode they set, then the points.
    void DoLine(bool PenDown, bool Relative);
    void DoCI();
    void DoArc(bool Relative);
    void DoAT();
    void ArcFromCenter(bool Relative, const TFPoint& C, double Sweep);
    void DoRect(bool Relative, bool Fill);
    void DoPM();
    void CloseLastFigure();
    void DoFP();
    void DoEP();
    void DoBezier(bool Relative);
    void MakeBezierSpline(const std::vector<TFPoint>& Points);
    void DoPE();
    void ClearPolyBuffer();
    TkwDXFEntity* NewPolyline(bool Closed);
    void AddVertex(TkwDXFEntity* Polyline, const TFPoint& P);

    std::array<TkwHPLineType, kHPLineTypeKeys> FUserLineType;
    std::vector<double> FCommandParameters;
    TkwDXFConverter* FDXFConverter;
    int32_t FCurPenNum = 1;
    TkwDXFLineType* FLType = nullptr;
    double FLtypeScale = 1;
    bool FDoScaling = false;
    bool FError = false;
    uint16_t FHPGLCmd = 0;
    uint8_t FLblTerm = 3;
    const uint8_t* FMem = nullptr;
    TFPoint FPage{8128, 10160, 0};
    TFPoint FPenPos{};
    TFPoint FPenPos0{};
    TkwTextPos FTextPos;
    bool FPenDown = false;
    // Entities made in polygon mode and sub-polygon markers (null), in order; kept by the
    // database until the buffer is emptied.
    std::vector<TkwDXFEntity*> FPolyBuffer;
    bool FPolyMode = false;
    bool FScaling = false;
    TFPoint FScale{1, 1, 1};
    const uint8_t* FPos = nullptr;
    const uint8_t* FLimit = nullptr;
    const uint8_t* FStart = nullptr;
    bool FRelative = false;
    int32_t FRotation = 0;
    int32_t FRTLRes = 300;
    int32_t FRasterOp = 252;
    TFPoint FRealP1{}, FRealP2{};
    platform::TStream* FStream;
    TFPoint FUserP1{}, FUserP2{};
    TFPoint FArcStart{}, FArcEnd{};
    TkwDXFLayout* FLayout = nullptr;
    int32_t FLayoutNum = 0;
    bool FNextPointUp = false;
    int32_t FHatchIndex = 0;
    float FShading = 1;
    float FTextWidth = 0.4f, FTextHeight = 4.057f;
    float FTextRotation = 0;
    float FFrame = 0;
    float FSlant = 0;
    double FMeasure = 1016;
    TkwFlatPoly* FFlat = nullptr;
    TkwFlatHatch* FHatch = nullptr;
    TkwCADClipInsert* FInsert = nullptr;
    uint32_t FClipBlocks = 0;
    std::array<TkwHPPen, kHPPenCount> FHPPens;
    std::array<TkwDXFEntity*, kHPPenCount> FLayers{};
    bool FUsePSInstr = false;
    bool FEmpty = true;
    bool FIsSR = false;
    uint8_t FHAlign = 0;
    // Drops of merged entities share one sweep of the database's records per batch.
    std::unique_ptr<TkwDropBatch> FDrops;
    int32_t FDropsInBatch = 0;
    // The caller's bytes when they are in memory already: the data, read in place.
    std::unique_ptr<platform::TMemoryViewStream> FInPlace;
    std::unique_ptr<TpclReader> FPCLReader;
    TkwDXFImageEnt* FImgEnt = nullptr;
    bool FIsPCL = false;
    // One node "PJL" whose attributes are the job's settings; made with the first.
    std::unique_ptr<TkwParser> FXMLParser;
    TkwOwned<TkwDXFPlotSettings> FPlotSttings;
};

}  // namespace ravlin
