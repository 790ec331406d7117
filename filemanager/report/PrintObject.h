#pragma once
// The report printer: program code lays out a paginated report call by call (text, columns, a
// header and a footer of up to ten lines, page numbers, lines, shapes and pictures). Nothing is
// printed while the report is made: every call is recorded into the open page, measured on a
// page image at the screen's resolution, and the finished pages are previewed or printed.
// Positions are measured from the paper's top-left corner; bottom and right are positions too.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filemanager/report/ReportPages.h"
#include "platform/graphics/base/DrawingTools.h"

class QPrinter;
class QWidget;

namespace platform {
class Bitmap;
class Canvas;
class QtCanvas;
class TGraphic;
enum TFillStyle : uint8_t;
}  // namespace platform

namespace qeldesk {

class TPrintBarForm;

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };
enum MeasureType : int32_t { mtInches, mtMM, mtPixels };
// The preview's zoom entries "60 %" to "100 %".
enum Percentages : uint8_t { P2_Sixty, P3_Seventy, P4_Eighty, P5_Ninety, P6_Full };

enum PaperSizes : uint8_t {
    PAPER_LETTER,
    PAPER_LETTERSMALL,
    PAPER_TABLOID,
    PAPER_LEDGER,
    PAPER_LEGAL,
    PAPER_STATEMENT,
    PAPER_EXECUTIVE,
    PAPER_A3,
    PAPER_A4,
    TBA1,
    PAPER_A5,
    PAPER_B4,
    PAPER_B5,
    PAPER_FOLIO,
    PAPER_QUARTO,
    PAPER_10X14,
    PAPER_11X17,
    PAPER_NOTE,
    PAPER_ENV_9,
    PAPER_ENV_10,
    PAPER_ENV_11,
    PAPER_ENV_12,
    PAPER_ENV_14,
    TBA2,
    TBA3,
    TBA4,
    PAPER_ENV_DL,
    PAPER_ENV_C3,
    PAPER_ENV_C4,
    PAPER_ENV_C5,
    PAPER_ENV_C6,
    PAPER_ENV_C65,
    PAPER_ENV_B4,
    PAPER_ENV_B5,
    PAPER_ENV_B6,
    PAPER_ENV_ITALY,
    PAPER_ENV_MONARCH,
    PAPER_ENV_PERSONAL
};
inline constexpr int32_t PaperSizeCount = 38;

struct TPaperSize {
    int32_t Code;         // the printer's paper code
    float Width, Height;  // inches; 0 for the sizes to be announced
};
const TPaperSize& PaperSizeTable(PaperSizes paper);
// The value of a printer paper code; false when no value has it.
bool PaperOfCode(int32_t code, PaperSizes& paper);

// The zoom of each preview entry: "60 %" draws at 52 %, only "100 %" at its label.
inline constexpr std::array<int32_t, 5> PreviewZoomPercents = {52, 64, 78, 94, 100};

// The image component a report draws: its picture (the caller keeps it) and how it sizes it.
struct TMWImage {
    const platform::TGraphic* Picture = nullptr;
    bool AutoSize = false;
    bool Stretch = false;
    int32_t Width = 0, Height = 0;
};

class TMWPrintObject {
public:
    using TNotifyEvent = std::function<void(TMWPrintObject* Sender)>;

    TMWPrintObject();
    virtual ~TMWPrintObject();
    TMWPrintObject(const TMWPrintObject&) = delete;
    TMWPrintObject& operator=(const TMWPrintObject&) = delete;

    // Published properties. Setting AutomaticPaging here records nothing; SetAutomaticPaging
    // records.
    bool AutomaticPaging = false;
    std::string Title;
    bool Preview = false;
    bool ShowProgress = true;
    bool ShowPrintDialog = true;
    TPrinterOrientation Orientation = poPortrait;
    bool ShowTotalPages = true;
    bool PrintPageNumbers = false;
    uint16_t ProgressBarMax = 100;
    uint16_t ProgressBarInc = 1;
    bool Transparent = false;
    Percentages StartPercent = P6_Full;
    PaperSizes PaperSize = PAPER_LETTER;
    bool ShowCancelBtn = false;
    MeasureType Measurement = mtInches;
    platform::TColor ProgressFormColor = platform::RGBColor(255, 255, 225);
    platform::TColor ProgressTextColor = platform::clBlack;

    TNotifyEvent OnNewPage, AfterNewPage, OnCancel, BeforePrint, AfterPrint, OnLastPage,
        OnFirstPage;

    // The printer the report goes to (the system's default one, or a PDF file).
    QPrinter& Printer() { return *FPrinter; }
    // The window the progress window is placed over, and dialogs stand over.
    QWidget* MainWindow = nullptr;

    // Report bracket.
    void BeginReport();
    void EndReport();
    bool Active() const { return FActive; }
    bool Recording() const { return FRecording; }
    void AbortReport();

    void SetMeasurement(MeasureType value);
    void ReadPrinterSettings();
    void SetOrientation(TPrinterOrientation value) { Orientation = value; }
    void SetPaperSize(PaperSizes value) { PaperSize = value; }

    // Fonts and stacks.
    void SetFont(const platform::TFont& font);
    void PushFont();
    void PopFont();
    void SetFontColor(platform::TColor color);
    void SetFontAngle(int32_t angle);
    int32_t FontDepth() const { return FFontDepth; }

    // Measures and units.
    float GetLineHeight();
    int32_t GetLineHeightPixels();
    int32_t GetTextWidth(const std::string& text);
    void GetPrintableSize(uint16_t& width, uint16_t& height) const;
    float PixelsToInchesX(int32_t px) const { return float(px) / float(FResX); }
    float PixelsToInchesY(int32_t px) const { return float(px) / float(FResY); }
    float PixelsToMM(int32_t px) const { return PixelsToInchesX(px) * 25.4f; }
    int32_t InchesToPixelsX(float inches) const;
    int32_t InchesToPixelsY(float inches) const;
    int32_t MMToPixelsX(float mm) const { return InchesToPixelsX(mm / 25.4f); }
    int32_t MMToPixelsY(float mm) const { return InchesToPixelsY(mm / 25.4f); }
    static float MMToInches(float mm) { return mm / 25.4f; }
    static float InchesToMM(float inches) { return inches * 25.4f; }

    // Page flow.
    void SetMargins(float top, float bottom, float left, float right);
    void SetDetailTopBottom(float top, float bottom);
    float GetYPosition() const;
    void SetYPosition(float y);
    void TopOfPage();
    void NextLine();
    void NewPage();
    void SetAutomaticPaging(bool on);
    void PushYPosition();
    void PopYPosition();

    // Text, columns, header, footer and page numbers.
    void SetHeaderDimensions(uint8_t box, uint16_t lineWidth, float left, float top, float right,
                             float bottom, platform::TColor color);
    void SetFooterDimensions(uint8_t box, uint16_t lineWidth, float left, float top, float right,
                             float bottom, platform::TColor color);
    void SetHeaderInformation(int32_t line, const std::string& text, float y, int32_t alignment,
                              const platform::TFont& font);
    void SetFooterInformation(int32_t line, const std::string& text, float y, int32_t alignment,
                              const platform::TFont& font);
    void SetPageNumberInformation(const std::string& format, int32_t alignment, float y,
                                  bool showTotal, const platform::TFont& font);
    void SetColumn(uint16_t column, float left, float width);
    void SetTab(float inches);
    void WriteText(const std::string& text, float x, float y);
    void WriteCentered(const std::string& text, float y);
    void WriteRightAligned(const std::string& text, float y);
    void WriteInColumn(uint16_t column, const std::string& text, float y);
    void WriteInColumnRight(uint16_t column, const std::string& text, float y);

    // Lines, shapes, pictures, pen and brush.
    void DrawLine(uint16_t width, float x1, float y1, float x2, float y2);
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void Ellipse(float x1, float y1, float x2, float y2);
    void FillRect(float x1, float y1, float x2, float y2);
    void FrameRect(float x1, float y1, float x2, float y2);
    void FloodFill(platform::TColor color, platform::TFillStyle style, float x, float y);
    void Arc(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    void Pie(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    // Values alternate x and y; any number of them (an odd last one is ignored when drawn).
    void PolyLine(const std::vector<float>& values);
    void Polygon(const std::vector<float>& values);
    void DrawGraphic(const TMWImage& image, float left, float top, float width, float height);
    void SetBrushColor(platform::TColor color);
    void SetBrushStyle(platform::TBrushStyle style);
    void SetPenColor(platform::TColor color);
    void SetPenStyle(platform::TPenStyle style);
    void SetPenMode(platform::TPenMode mode);
    void SetPenWidth(uint16_t width);
    void SetLineWidth(uint16_t width);

    // Replay, preview and print.
    void PlayPage(const TMWPageList& page, int32_t pageNumber);
    void PrintRecordedPages();
    void ShowPreview();
    void SetScale(float value);
    float GetScale() const { return FScale; }
    // The page image the report is measured on and the preview shows.
    platform::Bitmap& PreviewImage() { return *FPreviewImage; }
    // The preview page at the screen's resolution, scale 1.
    int32_t PreviewWidth() const;
    int32_t PreviewHeight() const;
    // Replays page n onto the page image at the current scale.
    void ShowPage(int32_t n);

    const TMWPages* Pages() const { return FPages.get(); }
    int32_t ReportPageTotal() const { return FPageTotal; }
    int32_t FirstPageToPrint = 1, LastPageToPrint = 1;
    // The progress window while one is open.
    TPrintBarForm* ProgressForm() const { return FProgress.get(); }

    // The printer's paper code and orientation (1 portrait, 2 landscape).
    void ReadPrinterDevMode(bool save);
    void WritePrinterDevMode(bool restore);

protected:
    virtual void DoNewPage();
    virtual void DoAfterNewPage();
    virtual void ClearReportLayout();
    // Closes the preparing progress window when EndReport stops recording.
    virtual void CloseProgress();

private:
    struct TLineInfo {
        std::string Text;
        float Y = 0;
        int32_t Alignment = 0;
        platform::TFont Font;
    };
    struct TBox {
        float Left = 0, Top = 0, Right = 0, Bottom = 0;
        uint8_t Flag = 0;
        int32_t Color = 0;
        uint16_t LineWidth = 0;
    };
    struct TColumnInfo {
        float Left = 0, Width = 0;
    };

    platform::Canvas& Target() const { return *FCanvas; }
    void ReadDeviceMetrics();
    void SetPreviewTarget(bool on);
    void Record(std::unique_ptr<TMWPrintCommand> command);
    void RecordValues(uint8_t kind, std::vector<double> values);
    void RecordSimple(uint8_t kind);
    // Caller's unit to inches (horizontal or vertical) and to recording-surface pixels.
    float ToInches(float v, bool horizontal) const;
    float ToSurface(float v, bool horizontal) const;
    // Inches (or pixels) to the caller's unit.
    float FromPixelsX(int32_t px) const;
    float FromInchesX(float inches) const;
    // The page-break test of a text's Y marker: true when the page broke.
    bool BreakTest(float y);
    // Shapes: recorded values to target pixels.
    int32_t ShapeX(double v) const;
    int32_t ShapeY(double v) const;
    void RecordShape(uint8_t kind, std::vector<double> values);
    void DrawShape(uint8_t kind, const std::vector<double>& values);
    void SetInfo(uint8_t kind, std::array<TLineInfo, 10>& lines, int32_t line,
                 const std::string& text, float y, int32_t alignment, const platform::TFont& font);
    void SetDimensions(uint8_t kind, TBox& box, uint8_t flag, uint16_t lineWidth, float left,
                       float top, float right, float bottom, platform::TColor color);
    void PrintLines(const std::array<TLineInfo, 10>& lines, const TBox& box);
    void PrintBox(const TBox& box);
    void PrintHeader();
    void PrintFooter();
    void PrintPageNumber();
    void CompletePage();
    void DrawFrame(uint16_t lineWidth, float left, float top, float right, float bottom);
    void DrawFilledFrame(uint16_t lineWidth, platform::TColor color, float left, float top,
                         float right, float bottom);
    int32_t ScaledLineWidth(uint16_t width) const;
    void PlayCommand(const TMWPageList& page, size_t& i, int32_t pageNumber);
    void PlayGraphic(const TMWGraphic& g);
    void ShowColumnMessage();
    // The page range to print; false when the dialog is cancelled.
    bool RunPrintDialog();
    // Lets the progress window's Cancel arrive; true when the report is still active.
    bool PollCancel();

    std::unique_ptr<QPrinter> FPrinter;
    std::unique_ptr<platform::Bitmap> FPreviewImage;
    std::unique_ptr<platform::QtCanvas> FPrinterCanvas;
    std::unique_ptr<TMWPages> FPages;
    std::unique_ptr<TPrintBarForm> FProgress;
    platform::Canvas* FCanvas = nullptr;

    int32_t FResY = 96, FResX = 96, FPhysWidth = 0, FPhysHeight = 0;
    float FPageHeightInches = 0, FPageWidthInches = 0;
    int32_t FLeftOffset = 0, FRightUnprintable = 0, FTopOffset = 0, FBottomUnprintable = 0;
    float FCurrentY = 0, FCurrentX = 0, FTab = 0;
    int32_t FFontAngle = 0;
    std::array<platform::TFont, 10> FFontStack;
    std::array<float, 10> FYStack{};
    int32_t FFontDepth = 0, FYDepth = 0;
    std::array<TLineInfo, 10> FHeader, FFooter;
    std::array<TColumnInfo, 20> FColumns;
    float FPageNumberY = 0;
    std::string FPageNumberFormat;
    int32_t FPageNumberAlign = 0;
    platform::TFont FPageNumberFont;
    platform::TFont FStartFont;  // the page image's font when the report began
    TBox FHeaderBox, FFooterBox;
    bool FRecording = false, FPreviewTarget = true, FPrintingPhase = false, FActive = false;
    float FScale = 1;
    int32_t FSavedPaperCode = 0, FSavedOrientation = 1;
    int32_t FTopMargin = 0, FBottomMargin = 0, FLeftMargin = 0, FRightMargin = 0;
    float FDetailTop = 0, FDetailBottom = 0;
    int32_t FPageTotal = 0;
    int32_t FPageNumber = 1;  // the page being played or printed
    bool FCancelPending = false;
    friend class TPrintBarForm;
};

}  // namespace qeldesk
