/*
 * Runs a report: calls that set fonts, margins and positions act on a page image at screen
 * resolution and are recorded, page by page, for the preview or the printer. BeginReport and
 * EndReport bracket the work; outside them FActive is false and many methods return at once. The
 * current position is kept in inches and the margins in scaled pixels. Page breaks go through
 * NewPage, which finishes the page, starts the next and looks for a pending cancel. EndReport
 * completes the last page, stops recording, shows or prints the pages and restores the printer's
 * paper.
 */
#include "filemanager/report/PrintObject.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <algorithm>

#include "filemanager/report/PrintBarForm.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/QtCanvas.h"
#include "platform/graphics/ScreenMetrics.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace {

// Each row has a paper code, then width and height in inches. The row number, counted from 0, is
// the PaperSizes value, so rows must not be sorted by code: row 27 has code 29 and row 29 has code
// 28. Some rows have size 0.
constexpr TPaperSize kPapers[PaperSizeCount] = {
    {1, 8.5f, 11},     {2, 8.5f, 11},    {3, 11, 17},       {4, 17, 11},        {5, 8.5f, 14},
    {6, 5.5f, 8.5f},   {7, 7.5f, 10.5f}, {8, 11.7f, 16.5f}, {9, 8.3f, 11.7f},   {10, 0, 0},
    {11, 5.9f, 8.3f},  {12, 9.9f, 14},   {13, 7.2f, 10.1f}, {14, 8.5f, 13},     {15, 8.5f, 10.8f},
    {16, 10, 14},      {17, 11, 17},     {18, 8.5f, 11},    {19, 3.875f, 8.9f}, {20, 4.1f, 9.5f},
    {21, 4.5f, 10.4f}, {22, 4.1f, 9.5f}, {23, 5, 11.5f},    {24, 0, 0},         {25, 0, 0},
    {26, 0, 0},        {27, 4.3f, 8.7f}, {29, 12.8f, 18},   {30, 9, 12},        {28, 6.4f, 9},
    {31, 4.5f, 6.4f},  {32, 4.5f, 9},    {33, 9.8f, 14},    {34, 7, 9.8f},      {35, 7, 5},
    {36, 4.3f, 9.1f},  {37, 3.9f, 7.5f}, {38, 3.6f, 6.5f}};

int32_t ScreenResolution() {
    const int32_t ppi = platform::ScreenSettings().PixelsPerInch;
    return ppi > 0 ? ppi : 96;
}

}  // namespace

const TPaperSize& PaperSizeTable(PaperSizes paper) {
    return kPapers[std::min<int32_t>(paper, PaperSizeCount - 1)];
}

bool PaperOfCode(int32_t code, PaperSizes& paper) {
    for (int32_t i = 0; i < PaperSizeCount; ++i)
        if (kPapers[i].Code == code) {
            paper = PaperSizes(i);
            return true;
        }
    return false;
}

TMWPrintObject::TMWPrintObject() : FPrinter(std::make_unique<QPrinter>()) {
    FPreviewImage = std::make_unique<platform::Bitmap>(1, 1);
    FCanvas = &FPreviewImage->GetCanvas();
}

TMWPrintObject::~TMWPrintObject() = default;

// ---- units ----

int32_t TMWPrintObject::InchesToPixelsX(float inches) const {
    return int32_t(float(FResX) * inches * FScale);
}

int32_t TMWPrintObject::InchesToPixelsY(float inches) const {
    return int32_t(float(FResY) * inches * FScale);
}

// Turns a value in the report's unit into inches; 50.8 mm give 2. Pixels are cut to whole ones
// first, and the direction matters only for them.
float TMWPrintObject::ToInches(float v, bool horizontal) const {
    switch (Measurement) {
        case mtMM:
            return v / 25.4f;
        case mtPixels:
            return horizontal ? PixelsToInchesX(int32_t(v)) : PixelsToInchesY(int32_t(v));
        default:
            return v;
    }
}

float TMWPrintObject::ToSurface(float v, bool horizontal) const {
    if (Measurement == mtPixels) return v;
    const float inches = Measurement == mtMM ? v / 25.4f : v;
    return float(horizontal ? InchesToPixelsX(inches) : InchesToPixelsY(inches));
}

float TMWPrintObject::FromPixelsX(int32_t px) const {
    switch (Measurement) {
        case mtMM:
            return PixelsToMM(px);
        case mtPixels:
            return float(px);
        default:
            return PixelsToInchesX(px);
    }
}

float TMWPrintObject::FromInchesX(float inches) const {
    switch (Measurement) {
        case mtMM:
            return InchesToMM(inches);
        case mtPixels:
            return float(InchesToPixelsX(inches));
        default:
            return inches;
    }
}

float TMWPrintObject::GetYPosition() const {
    switch (Measurement) {
        case mtInches:
            return FCurrentY;
        case mtMM:
            return FCurrentY * 25.4f;
        case mtPixels:
            return float(InchesToPixelsY(FCurrentY));
    }
    return 0;
}

// Takes the unprintable borders off the sheet. The results are 16 bits wide, so a side must stay
// below 65536 pixels.
void TMWPrintObject::GetPrintableSize(uint16_t& width, uint16_t& height) const {
    width = uint16_t(FPhysWidth - FLeftOffset - FRightUnprintable);
    height = uint16_t(FPhysHeight - FTopOffset - FBottomUnprintable);
}

// Leaves FScale out: at 96 pixels per inch a sheet of 8.5 by 11 inches stays 816 wide at every
// zoom, or 1056 in landscape.
int32_t TMWPrintObject::PreviewWidth() const {
    const TPaperSize& p = PaperSizeTable(PaperSize);
    return int32_t(float(ScreenResolution()) * (Orientation == poLandscape ? p.Height : p.Width));
}

int32_t TMWPrintObject::PreviewHeight() const {
    const TPaperSize& p = PaperSizeTable(PaperSize);
    return int32_t(float(ScreenResolution()) * (Orientation == poLandscape ? p.Width : p.Height));
}

// ---- recording ----

void TMWPrintObject::Record(std::unique_ptr<TMWPrintCommand> command) {
    if (FRecording && FPages) FPages->AddCommand(std::move(command));
}

void TMWPrintObject::RecordValues(uint8_t kind, std::vector<double> values) {
    if (FRecording && FPages) FPages->AddValues(kind, std::move(values));
}

void TMWPrintObject::RecordSimple(uint8_t kind) {
    if (FRecording && FPages) FPages->AddSimple(kind);
}

// ---- device ----

void TMWPrintObject::ReadDeviceMetrics() {
    // While the preview is the target, or no printer canvas exists, the page is measured as a
    // sheet on the screen with no unprintable border.
    if (FPreviewTarget || !FPrinterCanvas) {
        FResX = FResY = ScreenResolution();
        FLeftOffset = FTopOffset = FRightUnprintable = FBottomUnprintable = 0;
        FPhysWidth = PreviewWidth();
        FPhysHeight = PreviewHeight();
    } else {
        const int32_t res = FPrinter->resolution() > 0 ? FPrinter->resolution() : 300;
        FResX = FResY = res;
        const QPageLayout layout = FPrinter->pageLayout();
        const QRect full = layout.fullRectPixels(res), paint = layout.paintRectPixels(res);
        FLeftOffset = paint.left() - full.left();
        FTopOffset = paint.top() - full.top();
        FPhysWidth = full.width();
        FPhysHeight = full.height();
        FRightUnprintable = FPhysWidth - FLeftOffset - paint.width();
        FBottomUnprintable = FPhysHeight - FTopOffset - paint.height();
    }
    FPageWidthInches = float(FPhysWidth) / float(FResX);
    FPageHeightInches = float(FPhysHeight) / float(FResY);
    // Bottom and right margins are positions from the top and left edges, hence the minimum. This
    // step only tightens margins; SetMargins sets them anew.
    FTopMargin = std::max(FTopMargin, FTopOffset);
    FBottomMargin = std::min(FBottomMargin, FPhysHeight - FBottomUnprintable);
    FLeftMargin = std::max(FLeftMargin, FLeftOffset);
    FRightMargin = std::min(FRightMargin, FPhysWidth - FRightUnprintable);
}

void TMWPrintObject::SetPreviewTarget(bool on) {
    if (!FActive) return;
    if (on) FCanvas = &FPreviewImage->GetCanvas();
    FPreviewTarget = on;
}

void TMWPrintObject::SetScale(float value) {
    FScale = value;
    ReadDeviceMetrics();
}

// With save, keeps the printer's paper code and orientation (2 for landscape, 1 for portrait) for
// EndReport to restore. Otherwise takes them over into the report; an unknown paper code leaves
// PaperSize as it is.
void TMWPrintObject::ReadPrinterDevMode(bool save) {
    if (!FActive) return;
    const QPageLayout layout = FPrinter->pageLayout();
    const int32_t code = layout.pageSize().windowsId();
    const int32_t orientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
    if (save) {
        FSavedPaperCode = code;
        FSavedOrientation = orientation;
        return;
    }
    PaperSizes paper;
    if (PaperOfCode(code, paper)) PaperSize = paper;
    Orientation = orientation == 2 ? poLandscape : poPortrait;
}

// Restoring works without an active report because EndReport calls it after clearing FActive. A
// code that Qt knows no page size for leaves the printer's size alone; the orientation is set in
// either case.
void TMWPrintObject::WritePrinterDevMode(bool restore) {
    if (!restore && !FActive) return;
    const int32_t code = restore ? FSavedPaperCode : PaperSizeTable(PaperSize).Code;
    const int32_t orientation = restore ? FSavedOrientation : (Orientation == poLandscape ? 2 : 1);
    const QPageSize::PageSizeId id = QPageSize::id(code);
    if (code > 0 && id != QPageSize::Custom) FPrinter->setPageSize(QPageSize(id));
    FPrinter->setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TMWPrintObject::ReadPrinterSettings() {
    const bool active = FActive;
    FActive = true;
    ReadPrinterDevMode(false);
    FActive = active;
}

// ---- the report bracket ----

void TMWPrintObject::BeginReport() {
    // Set first, because several methods called below return at once while FActive is false.
    FActive = true;
    FCancelPending = false;
    // Must run before the next line, which puts the report's paper on the printer; otherwise
    // EndReport would restore that paper and not the earlier one.
    ReadPrinterDevMode(true);
    WritePrinterDevMode(false);
    // The page image the report is measured on, at the screen's resolution.
    FPreviewImage = std::make_unique<platform::Bitmap>(std::max(1, PreviewWidth()),
                                                       std::max(1, PreviewHeight()));
    FPrinterCanvas.reset();
    // Replacing the image left FCanvas on the old one, so it is set anew before Target() is used.
    SetPreviewTarget(true);
    platform::TFont font = Target().Font();
    const int32_t points = font.Size();
    font.PixelsPerInch = ScreenResolution();
    font.SetSize(points);
    Target().SetFont(font);
    FStartFont = font;
    FPages = std::make_unique<TMWPages>();
    FPages->NewPage();
    FirstPageToPrint = LastPageToPrint = 1;
    FRecording = true;
    FPageTotal = 1;
    FScale = 1;
    if (ShowProgress) {
        FProgress = std::make_unique<TPrintBarForm>(this, false);
        FProgress->SetCaption("Preparing Report.......");
    }
    FPrintingPhase = false;
    ReadDeviceMetrics();
    FPageNumberFormat.clear();
    FTopMargin = 0;
    FLeftMargin = 0;
    FBottomMargin = FPhysHeight;
    FRightMargin = FPhysWidth;
    const float bottom = FPageHeightInches - PixelsToInchesY(FBottomUnprintable);
    const float right = FPageWidthInches - PixelsToInchesX(FRightUnprintable);
    // SetMargins takes values in the report's unit, so the inches are converted first: 11 inches
    // go in as 279.4 in a millimetre report and are turned back into 11 there.
    auto unitY = [this](float inches) {
        return Measurement == mtMM       ? inches * 25.4f
               : Measurement == mtPixels ? float(InchesToPixelsY(inches))
                                         : inches;
    };
    SetMargins(unitY(PixelsToInchesY(FTopOffset)), unitY(bottom),
               FromInchesX(PixelsToInchesX(FLeftOffset)), FromInchesX(right));
    for (auto* lines : {&FHeader, &FFooter})
        for (TLineInfo& l : *lines) l.Text.clear();
    FHeaderBox.Flag = FFooterBox.Flag = 0;
    FHeaderBox.Color = FFooterBox.Color = 0;
    FTab = 0;
    FCurrentY = 0;
    FCurrentX = 0;
    SetAutomaticPaging(AutomaticPaging);
}

void TMWPrintObject::CloseProgress() {
    FProgress.reset();
}

void TMWPrintObject::EndReport() {
    // A click still waiting is answered first: a confirmed abort clears FActive, and nothing is
    // shown or printed.
    PollCancel();
    // Each step is guarded alone, so a failure gives its own message and the steps after it still
    // run, the cleanup included.
    auto guarded = [this](const char* message, auto&& step) {
        try {
            step();
        } catch (const std::exception&) {
            platform::ShowMessage(message, MainWindow);
        }
    };
    if (FActive) {
        // No NewPage follows the last page, so its header, footer and page number are added here,
        // while recording is still on.
        guarded("Error in completing last page.", [this] { CompletePage(); });
        guarded("Error preparing final report.", [this] {
            FRecording = false;
            if (ShowProgress) CloseProgress();
            FirstPageToPrint = 1;
            LastPageToPrint = FPages ? FPages->PageCount() : 0;
        });
        // Recorded margins and positions are in inches and already split into pages, so unit and
        // paging are switched for showing or printing and put back afterwards.
        const bool paging = AutomaticPaging;
        const MeasureType measure = Measurement;
        AutomaticPaging = false;
        SetFontAngle(0);
        Measurement = mtInches;
        guarded("Error showing/printing final report.", [this] {
            if (Preview)
                ShowPreview();
            else
                PrintRecordedPages();
        });
        Measurement = measure;
        AutomaticPaging = paging;
    } else if (ShowProgress) {
        guarded("Error preparing final report.", [this] { CloseProgress(); });
    }
    FRecording = false;
    guarded("Error cleaning up report pages.", [this] {
        ClearReportLayout();
        FPages.reset();
    });
    FPages.reset();
    FProgress.reset();
    FActive = false;
    FPrintingPhase = false;
    FPreviewTarget = true;
    FCanvas = &FPreviewImage->GetCanvas();
    WritePrinterDevMode(true);
}

void TMWPrintObject::ClearReportLayout() {
    for (auto* lines : {&FHeader, &FFooter})
        for (TLineInfo& l : *lines) l = TLineInfo{};
    FColumns = {};
    FPageNumberFormat.clear();
    FPageNumberFont = {};
    SetTab(0);
}

void TMWPrintObject::SetMeasurement(MeasureType value) {
    Measurement = value;
    RecordValues(ckMeasure, {float(value)});
}

// ---- fonts and stacks ----

void TMWPrintObject::SetFont(const platform::TFont& font) {
    if (!FActive) return;
    const int32_t size = font.Size();
    if (FRecording)
        Record(std::make_unique<TMWFont>(
            FPages->FindFont(font.Name, size, uint8_t(font.Style.Bits()), font.Color)));
    // Only name, style, colour and size are taken over; the target keeps its own resolution, to
    // which the points are then applied.
    platform::TFont f = Target().Font();
    f.Name = font.Name;
    f.Style = font.Style;
    f.Color = font.Color;
    f.SetSize(size);
    Target().SetFont(f);
    ReadDeviceMetrics();
}

void TMWPrintObject::PushFont() {
    if (!FActive) return;
    if (FFontDepth++ < 10) FFontStack[size_t(FFontDepth - 1)] = Target().Font();
}

void TMWPrintObject::PopFont() {
    if (!FActive || FFontDepth < 1 || FFontDepth > 10) return;
    SetFont(FFontStack[size_t(FFontDepth - 1)]);
    --FFontDepth;
}

void TMWPrintObject::SetFontColor(platform::TColor color) {
    Target().SetFontColor(color);
    RecordValues(ckFontColor, {double(color)});
}

void TMWPrintObject::SetFontAngle(int32_t angle) {
    if (!FActive) return;
    FFontAngle = angle;
    RecordValues(ckFontAngle, {float(angle)});
}

// Divided by the scale, so that a zoomed preview measures as full size does: an extent of 16 at
// scale 0.8 gives 20.
int32_t TMWPrintObject::GetLineHeightPixels() {
    return int32_t(float(Target().TextExtent("A").cy) / FScale);
}

float TMWPrintObject::GetLineHeight() {
    return float(GetLineHeightPixels()) / float(FResY);
}

int32_t TMWPrintObject::GetTextWidth(const std::string& text) {
    return int32_t(float(Target().TextExtent(text).cx) / FScale);
}

// Ten positions are held, though deeper pushes are counted: the eleventh stores nothing, its pop
// leaves FCurrentY alone and the next pop gets the tenth back.
void TMWPrintObject::PushYPosition() {
    if (FYDepth++ < 10) FYStack[size_t(FYDepth - 1)] = FCurrentY;
    RecordSimple(ckPushY);
}

void TMWPrintObject::PopYPosition() {
    if (FYDepth >= 1 && FYDepth <= 10) FCurrentY = FYStack[size_t(FYDepth - 1)];
    RecordSimple(ckPopY);
    if (FYDepth > 0) --FYDepth;
}

// ---- page flow ----

void TMWPrintObject::SetMargins(float top, float bottom, float left, float right) {
    if (!FActive) return;
    float t = ToInches(top, false), b = ToInches(bottom, false);
    float l = ToInches(left, true), r = ToInches(right, true);
    RecordValues(ckMargins, {t, b, l, r});
    const float leftEdge = PixelsToInchesX(FLeftOffset),
                rightEdge = FPageWidthInches - PixelsToInchesX(FRightUnprintable);
    const float topEdge = PixelsToInchesY(FTopOffset),
                bottomEdge = FPageHeightInches - PixelsToInchesY(FBottomUnprintable);
    if (l + r > FPageWidthInches) {
        r = rightEdge;
        l = leftEdge;
    }
    // A margin of zero or less stands for the printable edge.
    if (l <= 0) l = leftEdge;
    if (r <= 0) r = rightEdge;
    if (t + b >= FPageHeightInches) {
        b = bottomEdge;
        t = topEdge;
    }
    if (t <= 0) t = topEdge;
    if (b <= 0) b = bottomEdge;
    // Once scaled, so that a zoomed preview puts margin-bound texts where the print does.
    FTopMargin = std::max(InchesToPixelsY(t), FTopOffset);
    FBottomMargin = std::min(InchesToPixelsY(b), FPhysHeight - FBottomUnprintable);
    FLeftMargin = std::max(InchesToPixelsX(l), FLeftOffset);
    FRightMargin = std::min(InchesToPixelsX(r), FPhysWidth - FRightUnprintable);
}

void TMWPrintObject::SetDetailTopBottom(float top, float bottom) {
    if (!FActive) return;
    const float t = ToInches(top, false), b = ToInches(bottom, false);
    RecordValues(ckDetail, {t, b});
    FDetailTop = t;
    FDetailBottom = b;
    // One line above the top, so that the first NextLine lands on it: top 1 and line height 0.2
    // give 0.8, then 1.
    FCurrentY = t - GetLineHeight();
}

void TMWPrintObject::SetYPosition(float y) {
    if (!FActive) return;
    FCurrentY = ToInches(y, false);
    RecordValues(ckSetY, {FCurrentY});
}

void TMWPrintObject::TopOfPage() {
    if (!FActive) return;
    FCurrentY = FDetailTop;
    FCurrentX = PixelsToInchesX(FLeftMargin);
    RecordSimple(ckTopOfPage);
}

void TMWPrintObject::NextLine() {
    if (!FActive) return;
    const float lh = GetLineHeight();
    FCurrentY += lh;
    // After the step FCurrentY is the top of the line to come, and the page breaks if that line
    // would end below the detail area. With bottom 10 and height 0.2, a step from 9.7 to 9.9 would
    // end at 10.1 and breaks. NewPage records its own commands, so the plain step is recorded only
    // without a break.
    if (FRecording && AutomaticPaging && FDetailBottom / FScale < FCurrentY + lh)
        NewPage();
    else
        RecordSimple(ckNextLine);
    FCurrentX = PixelsToInchesX(FLeftMargin);
}

// Breaks the page if a line would not fit and tells whether it did. For y of -1 the line measured
// is the one after the current; for any other y it is the current one, and y itself is not used. A
// line ending exactly at the bottom fits.
bool TMWPrintObject::BreakTest(float y) {
    if (!FRecording || !AutomaticPaging) return false;
    // Where the line written ends: the next line's, or the current one's.
    const float lh = GetLineHeight();
    const float end = (y == -1 ? FCurrentY + lh : FCurrentY) + lh;
    if (!(FDetailBottom / FScale < end)) return false;
    NewPage();
    return true;
}

// The OnNewPage handler runs last but before the page changes, so what it draws lands on the
// finished page.
void TMWPrintObject::CompletePage() {
    PrintHeader();
    PrintFooter();
    PrintPageNumber();
    DoNewPage();
}

// The font is saved around the whole change, because header, footer and the two handlers may set
// others.
void TMWPrintObject::NewPage() {
    if (!FActive) return;
    PushFont();
    CompletePage();
    if (FRecording) {
        FPages->NewPage();
        ++FPageTotal;
    } else if (!FPreviewTarget && FPrinterCanvas) {
        FPrinterCanvas->Painter();  // draws what the canvas still holds back
        FPrinter->newPage();
    }
    // The AfterNewPage handler starts one line above the detail area, so its first NextLine meets
    // the top; TopOfPage then puts the position at the top itself.
    FCurrentY = FDetailTop - GetLineHeight();
    FCurrentX = PixelsToInchesX(FLeftMargin);
    DoAfterNewPage();
    TopOfPage();
    PopFont();
    // Asked only once the new page is set up, so that an abort finds no half-changed page.
    if (FRecording) PollCancel();
}

void TMWPrintObject::SetAutomaticPaging(bool on) {
    AutomaticPaging = on;
    RecordSimple(on ? ckPagingOn : ckPagingOff);
}

void TMWPrintObject::DoNewPage() {
    const bool paging = AutomaticPaging;
    // Paging is off while the handler runs: a line it writes at the bottom would otherwise start
    // another page and call it again.
    SetAutomaticPaging(false);
    if (OnNewPage) OnNewPage(this);
    SetAutomaticPaging(paging);
}

void TMWPrintObject::DoAfterNewPage() {
    const bool paging = AutomaticPaging;
    SetAutomaticPaging(false);
    if (AfterNewPage) AfterNewPage(this);
    SetAutomaticPaging(paging);
}

// ---- cancel ----

bool TMWPrintObject::PollCancel() {
    if (FProgress) FProgress->ProcessMessages();
    if (FCancelPending) {
        FCancelPending = false;
        AbortReport();
    }
    return FActive;
}

void TMWPrintObject::AbortReport() {
    if (FProgress) FProgress->hide();
    if (platform::MessageDlg("Abort printing?", platform::mtConfirmation,
                             {platform::mbYes, platform::mbNo}, MainWindow) == platform::mrYes) {
        // NewPage, NextLine and others now return at once; EndReport still does the cleanup.
        // OnCancel is called only while the report is being prepared, not in the printing phase.
        FActive = false;
        if (!FPrintingPhase && OnCancel) OnCancel(this);
    }
    // Tested again because a handler that calls EndReport has destroyed the window.
    if (FProgress) FProgress->show();
}

}  // namespace qeldesk
