/*
 * Replays the drawing layout by layout and passes what is drawn to virtual slots that a derived
 * exporter fills in. ExportToStream adjusts the image's settings, picks the layouts, counts their
 * entities and calls ExportLayout for each; that begins a page, replays the image through the
 * hooks of a TkwExportAdapter and ends the page. The hooks lead to the Exp methods, which keep the
 * current colours, pen width and progress count and pass changes on to the Set methods. Settings
 * and clipping box are restored at the end, also after an exception.
 */
#include "CAD/export/SimpleExport.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "CAD/base/TextUtils.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/ModelPicture.h"

namespace ravlin {

namespace {

// The entries of a "|" list, empty ones dropped.
std::vector<std::string_view> SplitBars(std::string_view AText) {
    // The views point into AText, which must outlive the result. "A||B" gives A and B; a missing
    // bar counts as one at the end of the text, which puts start past the size and ends the loop.
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= AText.size()) {
        const size_t bar = std::min(AText.find('|', start), AText.size());
        if (bar > start) out.push_back(AText.substr(start, bar - start));
        start = bar + 1;
    }
    return out;
}

// The whole entry must be a number: "2" gives 2, while "2x" and " 2" give -1, which matches no
// layout index.
int32_t IndexEntry(std::string_view AText) {
    int32_t value = -1;
    const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), value);
    return error == std::errc() && end == AText.data() + AText.size() ? value : -1;
}

}  // namespace

// ----- TkwSimpleExportCustom

TkwSimpleExportCustom::TkwSimpleExportCustom(TkwConverterOwner* ACADImage,
                                             std::unique_ptr<TkwConverterOwner> ACopy)
    : TkwCADExport(ACADImage),
      FOwnedImage(std::move(ACopy)),
      FCADImage(FOwnedImage ? FOwnedImage.get() : ACADImage) {}

TkwSimpleExportCustom::~TkwSimpleExportCustom() = default;

TkwDXFConverter* TkwSimpleExportCustom::GetConverter() const {
    return FCADImage->Converter();
}

// Without a converter there are no layouts, so loops over them do nothing.
int32_t TkwSimpleExportCustom::LayoutsCount() const {
    return GetConverter() ? GetConverter()->LayoutsCount() : 0;
}

TkwDXFEntity* TkwSimpleExportCustom::GetLayout(int32_t AIndex) const {
    return GetConverter() ? GetConverter()->GetLayout(AIndex) : nullptr;
}

// The result refers to the member FParams, so a converter may hold its address only while this
// exporter lives. Each call wipes what the previous layout left there.
TkwCADIterate& TkwSimpleExportCustom::InitIterateParams() {
    FParams = TkwCADIterate{};
    FParams.Matrix = IdentityMatrix();
    FParams.DrawMatrix = IdentityMatrix();
    return FParams;
}

// ----- TkwExportAdapter

void TkwExportAdapter::PolyPolygon(const platform::TPoint* APoints, const int32_t* ACounts,
                                   int32_t ACount) {
    if (ACount <= 0) return;
    // FFillColor is still clNone here when no brush or font colour has come since the layout
    // began, so SetFillColor must cope with that value.
    FExport.SetFillColor(FExport.FFillColor);
    FExport.ExpPolyPolygon(APoints, ACounts, ACount);
}

void TkwExportAdapter::PolyPolyline(const platform::TPoint* APoints, const int32_t* ACounts,
                                    int32_t ACount) {
    if (ACount > 0) FExport.ExpPolyPolyline(APoints, ACounts, ACount);
}

TkwReplayHooks TkwExportAdapter::Hooks() const {
    // The hooks hold the exporter by reference and this adapter by pointer, so both must outlive
    // them; ExportLayout keeps its adapter until ReplayDraw returns. The const_cast serves only to
    // call PolyPolygon and PolyPolyline, which do not change the adapter.
    TkwSimpleExport& e = FExport;
    TkwExportAdapter* self = const_cast<TkwExportAdapter*>(this);
    TkwReplayHooks h;
    h.Exp.ExpPixel = [&e](platform::TPoint P, uint32_t AColor) { e.ExpPixel(P, AColor); };
    h.Exp.ExpPolyline = [&e](const platform::TPoint* P, int32_t N) { e.ExpPolyline(P, N); };
    h.Exp.ExpPolyPolyline = [self](const platform::TPoint* P, const int32_t* C, int32_t N) {
        self->PolyPolyline(P, C, N);
    };
    h.Exp.ExpPolygon = [&e](const platform::TPoint* P, int32_t N) { e.ExpPolygon(P, N); };
    h.Exp.ExpPolyPolygon = [self](const platform::TPoint* P, const int32_t* C, int32_t N) {
        self->PolyPolygon(P, C, N);
    };
    h.Exp.ExpImage = [&e](const platform::TRect& R, const TkwModelPicture& I) { e.ExpImage(R, I); };
    h.Exp.ExpImageUV = [&e](platform::TPoint P, platform::TPoint P1, platform::TPoint P2,
                            platform::TPoint P3,
                            const TkwModelPicture& I) { e.ExpImageUV(P, P1, P2, P3, I); };
    h.Exp.ExpCloseFigure = [&e] { e.ExpCloseFigure(); };
    h.Exp.ExpProgress = [&e] { e.ExpProgress(); };
    h.Pen.ExpSetColor = [&e](uint32_t C, TkwColorType T) { e.ExpSetColor(C, int32_t(T)); };
    h.Pen.ExpSetFont = [&e](const platform::TFont& F) { e.ExpSetFont(F); };
    h.Pen.ExpSetPenWidth = [&e](double W) { e.ExpSetPenWidth(W); };
    h.Pen.ExpSetPenGeometric = [&e](uint32_t S) { e.ExpSetPenGeometric(S); };
    h.Pen.ExpSetPenMiterLimit = [&e](float L) { e.ExpSetPenMiterLimit(L); };
    h.Region.ExpSaveDC = [&e] { e.ExpSaveDC(); };
    h.Region.ExpRestoreDC = [&e] { e.ExpRestoreDC(); };
    h.Region.ExpClipRgn = [&e](const platform::TRect* R, int32_t N) { e.ExpClipRgn(R, N); };
    h.Region.ExpFillRgn = [&e](const platform::TRect* R, int32_t N) { e.ExpFillRgn(R, N); };
    return h;
}

// ----- TkwSimpleExport

TkwSimpleExport::TkwSimpleExport(TkwConverterOwner* ACADImage)
    : TkwSimpleExportCustom(ACADImage, ACADImage->CreateCopy()) {
    // Starts from the image's present settings, so fields not assigned below keep their values.
    // ApplyParams works the same way and leaves the text mode, border type and image display set
    // here alone.
    TkwDrawSettings s = DrawSettings();
    s.TTFMode = TkwDrawSettings::TextAsPolyPolygons;
    s.BackgroundColor = 0xFFFFFF;
    s.DefaultColor = 0;
    s.LineWeightScale = 1;
    s.BorderType = TkwDrawSettings::BorderRatio;
    s.IsShowLineWeight = true;
    s.ShowImages = true;
    s.UseWinEllipse = false;
    s.NullWidth = DefaultExportParams().NullWidth;
    SetDrawSettings(s);
}

void TkwSimpleExport::ApplyParams(const TkwExportParams& AParams) {
    TkwDrawSettings s = DrawSettings();
    s.BackgroundColor = uint32_t(AParams.BackgroundColor);
    s.DefaultColor = uint32_t(AParams.DefaultColor);
    s.NullWidth = AParams.NullWidth;
    s.LineWeightScale = AParams.LineWeightScale;
    s.IsShowLineWeight = AParams.SaveLineWeight;
    s.DrawMode = uint8_t(AParams.DrawMode);
    SetDrawSettings(s);
    FLayoutExportMode = TkwLayoutExportMode(AParams.LayoutExportMode);
    FLayoutNameExportMode = AParams.LayoutNameExportMode;
}

// An exporter limited to one layout cannot honour the two modes that take many, so they fall back
// to the current layout. The other modes stay, and SelectedLayouts stops at its first match.
TkwLayoutExportMode TkwSimpleExport::EffectiveMode() const {
    if (!CanExportSeveralLayouts() &&
        (FLayoutExportMode == lemAllLayouts || FLayoutExportMode == lemAllPaperSpaces))
        return lemCurrentLayout;
    return FLayoutExportMode;
}

std::vector<TkwDXFEntity*> TkwSimpleExport::SelectedLayouts() const {
    std::vector<TkwDXFEntity*> out;
    // A clipping box belongs to the layout on show, so the mode and the name list are ignored
    // while one is set.
    if (CADImage().ClippingRect()) {
        if (CurrentLayout()) out.push_back(CurrentLayout());
        return out;
    }
    const TkwLayoutExportMode mode = EffectiveMode();
    const std::vector<std::string_view> entries = SplitBars(FLayoutNameExportMode);
    for (int32_t i = 0; i < LayoutsCount(); ++i) {
        TkwDXFEntity* layout = GetLayout(i);
        bool take = false;
        switch (mode) {
            case lemModel:
                take = i == 0;
                break;
            case lemAllLayouts:
                // Everything but index 0, the layout that lemModel takes.
                take = i != 0;
                break;
            case lemLayoutByName:
                take = std::any_of(entries.begin(), entries.end(), [&](std::string_view n) {
                    return SameTextAscii(n, layout->Name());
                });
                break;
            case lemAllPaperSpaces:
                // Takes every layout, index 0 included, unlike lemAllLayouts.
                take = true;
                break;
            case lemCurrentLayout:
                take = layout == CurrentLayout();
                break;
            case lemLayoutsByIndexes:
                // Indexes count from 0. The outer loop runs over layouts, not entries, so "3|1"
                // gives layout 1 before layout 3, and a repeated entry adds nothing.
                take = std::any_of(entries.begin(), entries.end(),
                                   [&](std::string_view n) { return IndexEntry(n) == i; });
                break;
        }
        if (take) out.push_back(layout);
        if (!CanExportSeveralLayouts() && !out.empty()) break;
    }
    return out;
}

void TkwSimpleExport::SaveToStream(platform::TStream& S) {
    // Stored before the export starts, so LayoutsExportCount is already valid while pages are
    // written.
    FLayoutsExportCount = CountLayoutsToExport();
    if (FLayoutsExportCount > 0) TkwSimpleExportCustom::SaveToStream(S);
}

void TkwSimpleExport::ExportToStream(platform::TStream& S) {
    (void)S;
    TkwConverterOwner& image = CADImage();
    TkwDXFConverter* converter = GetConverter();
    RaiseExportError(converter == nullptr, "No drawing to export");
    // What the export changes on the image is put back however it ends.
    struct TRestore {
        TkwConverterOwner& Image;
        TkwDrawSettings Settings;
        // A copy of the box, because the image's own is replaced below. Null means there was none,
        // and the destructor then clears clipping.
        std::unique_ptr<TFRect> Clip;
        ~TRestore() {
            Image.SetClippingRect(Clip.get());
            Image.SetDrawSettings(Settings);
        }
    } restore{image, image.DrawSettings(),
              image.ClippingRect() ? std::make_unique<TFRect>(*image.ClippingRect()) : nullptr};
    TkwDrawSettings s = restore.Settings;
    s.Printing = TkwDrawSettings::PrintDirectColor;
    s.UsePlotSetting = FUsePlotSetting;
    image.SetDrawSettings(s);
    // With an inverted Y axis this sets the mirrored box on the image. GetClipRect reads the image
    // each time, so later calls mirror it back; GetPageRect is unaffected because it uses only
    // width and height.
    if (restore.Clip) {
        TFRect clip;
        GetClipRect(clip);
        image.SetClippingRect(&clip);
    }

    const std::vector<TkwDXFEntity*> layouts = SelectedLayouts();
    // ExpProgress needs the total before drawing starts. AfterEntity is therefore called in this
    // pass, before the first page begins.
    if (FCount == 0) {
        for (TkwDXFEntity* layout : layouts) {
            auto* l = dynamic_cast<TkwDXFLayout*>(layout);
            if (!l) continue;
            l->Iterate(
                converter,
                [this](TkwDXFEntity* AEntity) -> int32_t {
                    ++FCount;
                    return AEntity->EntType() == ceInsert && AEntity->InsertBlock() ? 1 : 0;
                },
                [this](TkwDXFEntity* AEntity) { return AfterEntity(AEntity); });
        }
    }
    FCurrent = 0;
    FCurrentStep = 0;
    // Five percent of the entities: 1000 give a step of 50. Fewer than 20 give 0, and then every
    // tick is reported.
    FStep = FCount * 5 / 100;
    DoProgress(psStarting, 0);
    for (size_t i = 0; i < layouts.size(); ++i) {
        // Lends the converter this exporter's parameters only if it has none of its own. They are
        // withdrawn after each layout, even on an exception, so that no pointer into the exporter
        // stays behind.
        struct TParamsGuard {
            TkwDXFConverter* Converter;
            bool Set;
            ~TParamsGuard() {
                if (Set) Converter->SetParams(nullptr);
            }
        } guard{converter, converter->Params() == nullptr};
        if (guard.Set) converter->SetParams(&InitIterateParams());
        ExportLayout(int32_t(i), layouts[i]);
    }
    DoProgress(psEnding, 100);
}

void TkwSimpleExport::ExportLayout(int32_t AIndex, TkwDXFEntity* ALayout) {
    // Forgetting the colours makes the first pen colour of each page reach SetStrokeColor even if
    // the previous page ended with the same one.
    FColor = clNone;
    FFillColor = clNone;
    // The layout becomes current before BeginPage and GetPageRect, so overrides of both can
    // already query it.
    SetCurrentLayout(ALayout);
    BeginPage(AIndex);
    platform::TRect page;
    GetPageRect(page);
    const TkwExportAdapter adapter(*this);
    CADImage().ReplayDraw(adapter.Hooks(), page);
    EndPage(AIndex);
}

void TkwSimpleExport::ExpImageUV(platform::TPoint P, platform::TPoint P1, platform::TPoint P2,
                                 platform::TPoint P3, const TkwModelPicture& AImage) {
    // The initializer-list form of std::minmax returns values, not references, so the bindings
    // stay valid after the temporary list is gone.
    const auto [minX, maxX] = std::minmax({P.X, P1.X, P2.X, P3.X});
    const auto [minY, maxY] = std::minmax({P.Y, P1.Y, P2.Y, P3.Y});
    ExpImage({minX, minY, maxX, maxY}, AImage);
}

void TkwSimpleExport::ExpPixel(platform::TPoint P, uint32_t AColor) {
    (void)AColor;
    // A line of zero length in the current pen; an exporter that needs AColor must override this
    // method.
    const platform::TPoint points[2] = {P, P};
    ExpPolyline(points, 2);
}

void TkwSimpleExport::ExpProgress() {
    ++FCurrent;
    // With 200 entities the step is 10, so tick 10 reports 5 and tick 20 reports 10. A count of
    // zero reports nothing, which also avoids dividing by it.
    if (FCount > 0 && FCurrent - FCurrentStep >= FStep) {
        FCurrentStep = FCurrent;
        // The 64-bit product cannot overflow for large counts, and the cap holds the value at 100
        // if the replay ticks more often than entities were counted.
        DoProgress(psRunning, uint8_t(std::min<int64_t>(100, int64_t(FCurrent) * 100 / FCount)));
    }
}

void TkwSimpleExport::ExpSetColor(uint32_t AColor, int32_t AKind) {
    // Only a changed pen colour is passed on, whereas fill colours are passed on each time.
    // FFillColor is kept because the adapter sends it again before poly-polygons.
    if (AKind == ctPen) {
        if (AColor == FColor) return;
        FColor = AColor;
        SetStrokeColor(AColor);
    } else if (AKind == ctBrush || AKind == ctFont) {
        FFillColor = AColor;
        SetFillColor(AColor);
    }
}

void TkwSimpleExport::ExpSetPenWidth(double AWidth) {
    FPenWidth = AWidth;
    SetStrokeWidth(AWidth);
}

void TkwSimpleExport::GetClipRect(TFRect& R) const {
    const TFRect* clip = CADImage().ClippingRect();
    if (!clip) {
        R = Extents();
        return;
    }
    R = *clip;
    if (IsYAxisInverted()) {
        // Mirrors the box within the height of the extents: at height 100, Top 30 and Bottom 10
        // become Top 90 and Bottom 70. The old top is saved because R.Top is overwritten before
        // Bottom is computed. Extents used in place of a missing box are not mirrored.
        const double h = Extents().Top - Extents().Bottom;
        const double top = R.Top;
        R.Top = h - R.Bottom;
        R.Bottom = h - top;
    }
}

void TkwSimpleExport::GetPageRect(platform::TRect& R) const {
    TFRect c;
    GetClipRect(c);
    const double width = c.Right - c.Left;
    const double height = std::fabs(c.Top - c.Bottom);
    double factor = 1;
    const double larger = std::max(width, height);
    // A 200 by 100 box with FXSize 1000 gets factor 5 and a page of 1000 by 500. Without a size,
    // or for an empty box, one drawing unit is one pixel before FXScale.
    if (FXSize > 0 && larger != 0) factor = FXSize / larger;
    factor *= FXScale;
    R = {0, 0, int32_t(std::floor(width * factor)), int32_t(std::floor(height * factor))};
}

void TkwSimpleExport::RotateBitmap(TkwModelPicture& ABitmap, int32_t AAngle) {
    // Metafiles and angles that are not whole quarter turns leave the picture as it is. The sign
    // is reversed for the call: 90 becomes -1 turn.
    if (ABitmap.IsMetafile() || AAngle % 90 != 0) return;
    ABitmap.RotateQuarterTurns(-AAngle / 90);
}

bool TkwSimpleExport::IsLargeMetafile(const TkwModelPicture& AGraphic) {
    // Widened before multiplying, since 50000 by 50000 would overflow 32 bits. Exactly 25000000,
    // such as 5000 by 5000, does not count as large.
    return AGraphic.IsMetafile() && int64_t(AGraphic.Width()) * AGraphic.Height() > 25000000;
}

}  // namespace ravlin
