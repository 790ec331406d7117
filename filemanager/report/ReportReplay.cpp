// Replaying recorded pages onto the page image or the printer, and printing them.
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <cmath>

#include "filemanager/report/PreviewForm.h"
#include "filemanager/report/PrintBarForm.h"
#include "filemanager/report/PrintObject.h"
#include "filemanager/report/ReportText.h"
#include "platform/core/Exception.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/QtCanvas.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace {

struct TPlayStep {
    uint8_t Kind;
    const char* Message;
};

// The message each replayed command shows when it fails.
constexpr TPlayStep kPlaySteps[] = {
    {ckLine, "Error in Line Drawing command."},
    {ckNextLine, "Error in Next Line command."},
    {ckGraphic, "Error in Graphics Drawing routine."},
    {ckPageNumberMark, "Error writing page number information."},
    {ckDetail, "Error in Setting Detail Top/Bottom settings."},
    {ckFont, "Error in Changing Font information"},
    {ckFooterDim, "Error in Setting Footer Dimensions."},
    {ckFooterInf, "Error in Setting Footer Information."},
    {ckHeaderDim, "Error in Setting Header Dimensions."},
    {ckHeaderInf, "Error in Setting Header Information."},
    {ckLineWidth, "Error in Setting Line Width."},
    {ckMargins, "Error in Setting Margins."},
    {ckOrient, "Error in Setting Page Orientation."},
    {ckPageNumber, "Error Setting Page Number Information."},
    {ckTab, "Error Setting Tab."},
    {ckTopOfPage, "Error Setting Top of Page."},
    {ckSetY, "Error Setting Vertical Position."},
    {ckText, "Error Writing Line of Text."},
    {ckColumn, "Error Creating Column Setting."},
    {ckFontColor, "Error in Font Color change."},
    {ckBrushColor, "Error in Brush Color change."},
    {ckPenColor, "Error in Pen Color change."},
    {ckMoveTo, "Error in MoveTo command."},
    {ckLineTo, "Error in LineTo command."},
    {ckEllipse, "Error in Ellipse command."},
    {ckBrushStyle, "Error Setting Brush Style."},
    {ckFloodFill, "Error in FloodFill command."},
    {ckFillRect, "Error in FillRect command."},
    {ckFrameRect, "Error in FrameRect command."},
    {ckArc, "Error in Arc command."},
    {ckPie, "Error in Pie command."},
    {ckPolyLine, "Error in PolyLine command."},
    {ckPolygon, "Error in Polygon command."},
    {ckPenStyle, "Error setting pen style."},
    {ckPenMode, "Error setting pen mode."},
    {ckFontAngle, "Error setting font angle."},
};

// Kinds without a row in the table, such as ckPushY, ckPopY and the two paging switches, give
// null, and PlayPage then passes their exception on instead of showing a message.
const char* PlayMessage(uint8_t kind) {
    for (const TPlayStep& s : kPlaySteps)
        if (s.Kind == kind) return s.Message;
    return nullptr;
}

platform::TFont FontOf(const fontrec& rec) {
    platform::TFont f;
    f.Name = rec.Name;
    f.PixelsPerInch = 72;
    f.SetSize(rec.Size);
    f.Style = platform::TFontStyles::FromBits(rec.Style);
    f.Color = platform::TColor(rec.Color);
    return f;
}

}  // namespace

// Runs the command at i on the current target. The index comes by reference because a page-number
// mark can use up the commands after it; i is then left on the last one used and PlayPage's loop
// steps past it. The static casts rely on Kind alone, so a kind with its own struct, such as
// ckFont or ckHeaderInf, must be recorded as that struct.
void TMWPrintObject::PlayCommand(const TMWPageList& page, size_t& i, int32_t pageNumber) {
    const TMWPrintCommand& cmd = *page[i];
    const auto* v = dynamic_cast<const TMWValues*>(&cmd);
    // Both helpers give 0 for a value that was not recorded, and for a command that is no
    // TMWValues.
    auto at = [v](size_t n) { return v ? v->At(n) : 0.0f; };
    auto whole = [v](size_t n) { return v ? v->Int(n) : 0u; };
    switch (cmd.Kind) {
        case ckLine:
            DrawLine(uint16_t(whole(4)), at(0), at(1), at(2), at(3));
            break;
        case ckNextLine:
            NextLine();
            break;
        case ckGraphic:
            PlayGraphic(static_cast<const TMWGraphic&>(cmd));
            break;
        case ckPageNumberMark: {
            // The page number written while recording was provisional: the text that follows
            // (after an optional tab, unit and position) gets this page's number and the total.
            size_t j = i + 1;
            // Gives the command at j if it has the wanted kind, else null, also at the end of the
            // page. With the mark at 4, a tab at 5, a position at 6 and the text at 7, j moves
            // from 5 to 7.
            auto next = [&](uint8_t kind) {
                return j < page.size() && page[j]->Kind == kind ? page[j].get() : nullptr;
            };
            if (const auto* tab = dynamic_cast<const TMWValues*>(next(ckTab))) {
                SetTab(tab->At(0));
                ++j;
            }
            // A unit can stand before the position, after it, or both, so ckMeasure is tried on
            // either side; a kind that is not next is passed over.
            for (uint8_t kind : {ckMeasure, ckSetY, ckMeasure}) {
                const auto* c = dynamic_cast<const TMWValues*>(next(kind));
                if (!c) continue;
                if (kind == ckMeasure)
                    SetMeasurement(MeasureType(c->Int(0)));
                else
                    SetYPosition(c->At(0));
                ++j;
            }
            const auto* text = dynamic_cast<const TMWText*>(next(ckText));
            // Without a text, or with a format that FormatPageNumber refuses, i stays on the mark.
            // The loop then plays the following commands as recorded, provisional number included.
            if (!text) break;
            std::string number;
            if (!FormatPageNumber(FPageNumberFormat, pageNumber, number)) break;
            if (ShowTotalPages) number += " of " + std::to_string(FPageTotal);
            WriteText(number, text->X, text->Y);
            // Skips the recorded text, which would otherwise be written as well. With the text at
            // 7 the loop goes on at 8.
            i = j;
            break;
        }
        case ckDetail:
            SetDetailTopBottom(at(0), at(1));
            break;
        case ckFont:
            SetFont(FontOf(*static_cast<const TMWFont&>(cmd).Font));
            break;
        case ckFooterDim:
        case ckHeaderDim: {
            auto set = cmd.Kind == ckHeaderDim ? &TMWPrintObject::SetHeaderDimensions
                                               : &TMWPrintObject::SetFooterDimensions;
            (this->*set)(uint8_t(whole(4)), uint16_t(whole(5)), at(0), at(1), at(2), at(3),
                         whole(6));
            break;
        }
        case ckFooterInf:
        case ckHeaderInf: {
            const auto& c = static_cast<const TMWLineInf&>(cmd);
            if (cmd.Kind == ckHeaderInf)
                SetHeaderInformation(c.Line, c.Text, c.Y, c.Alignment, c.Font);
            else
                SetFooterInformation(c.Line, c.Text, c.Y, c.Alignment, c.Font);
            break;
        }
        case ckLineWidth:
            SetLineWidth(uint16_t(whole(0)));
            break;
        case ckMargins:
            SetMargins(at(0), at(1), at(2), at(3));
            break;
        case ckOrient:
            Orientation = TPrinterOrientation(whole(0));
            break;
        case ckPageNumber: {
            const auto& c = static_cast<const TMWLineInf&>(cmd);
            SetPageNumberInformation(c.Text, c.Alignment, c.Y, c.ShowTotal, c.Font);
            break;
        }
        case ckTab:
            SetTab(at(0));
            break;
        case ckTopOfPage:
            TopOfPage();
            break;
        case ckSetY:
            SetYPosition(at(0));
            break;
        case ckText: {
            const auto& c = static_cast<const TMWText&>(cmd);
            // The recorded brush colour holds for this text only; the earlier one is put back so
            // that later commands do not pick it up.
            const platform::TColor brush = Target().Brush().Color;
            Target().SetBrushColor(c.BrushColor);
            WriteText(c.Text, c.X, c.Y);
            Target().SetBrushColor(brush);
            break;
        }
        case ckColumn:
            SetColumn(uint16_t(whole(0)), at(1), at(2));
            break;
        case ckPagingOn:
        case ckPagingOff:
            SetAutomaticPaging(cmd.Kind == ckPagingOn);
            break;
        case ckPushY:
            PushYPosition();
            break;
        case ckPopY:
            PopYPosition();
            break;
        case ckFontColor:
            SetFontColor(whole(0));
            break;
        case ckBrushColor:
            SetBrushColor(whole(0));
            break;
        case ckPenColor:
            SetPenColor(whole(0));
            break;
        case ckBrushStyle:
            SetBrushStyle(platform::TBrushStyle(whole(0)));
            break;
        case ckFloodFill:
            Target().FloodFill(ShapeX(v->Values[0]), ShapeY(v->Values[1]), whole(2),
                               platform::TFillStyle(whole(3)));
            break;
        case ckMoveTo:
        case ckLineTo:
        case ckEllipse:
        case ckFillRect:
        case ckFrameRect:
        case ckArc:
        case ckPie:
        case ckPolyLine:
        case ckPolygon:
            if (v) DrawShape(cmd.Kind, v->Values);
            break;
        case ckPenStyle:
            SetPenStyle(platform::TPenStyle(whole(0)));
            break;
        case ckPenMode:
            SetPenMode(platform::TPenMode(whole(0)));
            break;
        case ckFontAngle:
            // Int returns unsigned values, and the cast brings the sign back: -45 arrives as
            // 4294967251 and becomes -45 again.
            SetFontAngle(int32_t(whole(0)));
            break;
        default:
            break;
    }
}

// Plays one page on whichever target ShowPage or PrintRecordedPages has set. When a command fails
// and its kind has a message, the message is shown and the rest of the page is still played; other
// failures end the page.
void TMWPrintObject::PlayPage(const TMWPageList& page, int32_t pageNumber) {
    FPageNumber = pageNumber;
    // Every page starts from the font the report started with.
    platform::TFont font = FStartFont;
    // The target's resolution goes in first and the size in points is set again afterwards, so
    // that the size is worked out for this target.
    font.PixelsPerInch = Target().Font().PixelsPerInch;
    font.SetSize(FStartFont.Size());
    Target().SetFont(font);
    TopOfPage();
    for (size_t i = 0; i < page.size(); ++i) {
        // Looked up before the call, since PlayCommand can move i.
        const char* message = PlayMessage(page[i]->Kind);
        try {
            PlayCommand(page, i, pageNumber);
        } catch (const std::exception&) {
            if (!message) throw;
            platform::ShowMessage(message, MainWindow);
        }
    }
}

// Draws page n into the preview image. The image is cleared first, so a number outside the
// recorded pages, for which GetPage gives null, leaves it white.
void TMWPrintObject::ShowPage(int32_t n) {
    FCanvas = &FPreviewImage->GetCanvas();
    FPreviewImage->Fill(platform::clWhite);
    if (const TMWPageList* page = FPages ? FPages->GetPage(n) : nullptr) PlayPage(*page, n);
    if (auto* qt = dynamic_cast<platform::QtCanvas*>(FCanvas)) qt->Flush();
}

// Lets the user choose the printer settings and the pages. On cancel it returns false with the
// page range and Orientation as they were.
bool TMWPrintObject::RunPrintDialog() {
    QPrintDialog dialog(FPrinter.get(), MainWindow);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, FPageTotal);
    FPrinter->setFromTo(1, FPageTotal);
    FPrinter->setPrintRange(QPrinter::AllPages);
    if (platform::ExecDialog(dialog) != QDialog::Accepted) return false;
    int32_t from = 1, to = FPageTotal;
    if (FPrinter->printRange() == QPrinter::PageRange && FPrinter->fromPage() > 0) {
        from = FPrinter->fromPage();
        to = FPrinter->toPage() > 0 ? FPrinter->toPage() : FPageTotal;
    }
    const int32_t count = FPages ? FPages->PageCount() : 0;
    // The first result is the lower bound of the second clamp, so the order matters. With 5 pages,
    // 4 to 9 becomes 4 to 5, and 7 to 9 becomes 5 to 5. With no pages both become 1, which keeps
    // the bounds valid for std::clamp.
    FirstPageToPrint = std::clamp(from, 1, std::max(1, count));
    LastPageToPrint = std::clamp(to, FirstPageToPrint, std::max(1, count));
    Orientation =
        FPrinter->pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
    WritePrinterDevMode(false);
    return true;
}

// Replays the chosen pages on a printer canvas. The handlers run in the order BeforePrint,
// OnFirstPage, OnLastPage, AfterPrint. Cancelling the dialog returns before the target is
// switched, so nothing has to be put back.
void TMWPrintObject::PrintRecordedPages() {
    AutomaticPaging = false;
    WritePrinterDevMode(false);
    if (ShowPrintDialog && !RunPrintDialog()) return;
    if (!FPages) return;
    FPreviewTarget = false;
    const int32_t first = FirstPageToPrint, last = std::min(LastPageToPrint, FPages->PageCount());
    // The max avoids a division by zero for an empty range. For three pages the step is 33.33 and
    // the bar shows 33, 67 and 100.
    const float step = 100.0f / float(std::max(1, last - first + 1));
    float progress = 0;
    if (ShowProgress) {
        FProgress = std::make_unique<TPrintBarForm>(this, true);
        FPrintingPhase = true;
        FProgress->SetCaption("Printing Report.......");
        FProgress->SetPosition(0);
    }
    platform::Canvas* remembered = FCanvas;
    // Whatever happens, the page image is the target again and the progress window goes.
    struct TRestore {
        TMWPrintObject& P;
        platform::Canvas* Canvas;
        // Runs on each way out from here on, including the exception thrown when Begin fails.
        // FPreviewTarget and FCanvas are put back before ReadDeviceMetrics, so that the metrics
        // match the page image again.
        ~TRestore() {
            P.FPrinterCanvas.reset();
            P.FPreviewTarget = true;
            P.FCanvas = Canvas;
            P.FProgress.reset();
            P.FPrintingPhase = false;
            P.ReadDeviceMetrics();
        }
    } restore{*this, remembered};
    if (BeforePrint) BeforePrint(this);
    FPrinter->setDocName(QString::fromStdString(Title));
    FPrinterCanvas = std::make_unique<platform::QtCanvas>(FPrinter.get());
    if (!FPrinterCanvas->Begin()) throw platform::Exception("The printer cannot be used.");
    FCanvas = FPrinterCanvas.get();
    // Fonts given in points take the printer's resolution.
    platform::TFont font = FPrinterCanvas->Font();
    // PlayPage takes the resolution from the target's current font, so setting it here carries
    // over to the pages. At 600 dots per inch a 12-point font is 100 pixels high; 300 stands in
    // when the printer reports no resolution.
    font.PixelsPerInch = FPrinter->resolution() > 0 ? FPrinter->resolution() : 300;
    FPrinterCanvas->SetFont(font);
    ReadDeviceMetrics();
    if (OnFirstPage) OnFirstPage(this);
    for (int32_t i = first; i <= last; ++i) {
        PlayPage(*FPages->GetPage(i), i);
        // A new sheet is started between pages only, not after the last one.
        if (i != last) {
            FPrinterCanvas->Painter();  // draws what the canvas still holds back
            FPrinter->newPage();
            TopOfPage();
        }
        progress += step;
        if (FProgress) FProgress->SetPosition(int32_t(std::lround(progress)));
        // Asked once after each page, so a cancel takes effect between pages. The steps after the
        // loop, OnLastPage and AfterPrint among them, still run.
        if (!PollCancel()) break;
    }
    if (OnLastPage) OnLastPage(this);
    if (FProgress) FProgress->SetPosition(100);
    SetFontAngle(0);
    FPrinterCanvas.reset();  // ends the job, also after a cancel: the pages sent are printed
    if (AfterPrint) AfterPrint(this);
}

// Runs the preview dialog until it is closed. While PrintRecordedPages has the printer as target,
// FPreviewTarget is false and the call does nothing.
void TMWPrintObject::ShowPreview() {
    if (!FPreviewTarget) return;
    TPreviewForm form(this, MainWindow);
    form.SetStartZoom(StartPercent);
    platform::ExecDialog(form);
}

}  // namespace qeldesk
