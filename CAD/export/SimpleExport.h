#pragma once
// The base of exporters that replay the rendered drawing instead of serialising the database:
// the image draws each selected layout as usual and every primitive it produces (polylines,
// polygons, pixels, images, colour and pen changes, clip and fill regions, saves and restores,
// progress ticks) reaches an overridable hook here. Nothing in the system derives from it; it
// is the extension point for exporters to page-description or vector formats. It also owns the
// rules that choose the layouts an export writes, and the progress count.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CAD/export/CADExport.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/ConverterOwner.h"
#include "CAD/model/ExportHooks.h"

namespace ravlin {

class TkwDXFEntity;
class TkwModelPicture;

class TkwSimpleExportCustom : public TkwCADExport {
public:
    // The image replayed: a copy the exporter owns when one is given, else the image itself.
    explicit TkwSimpleExportCustom(TkwConverterOwner* ACADImage,
                                   std::unique_ptr<TkwConverterOwner> ACopy = nullptr);
    ~TkwSimpleExportCustom() override;

    TkwDXFConverter* GetConverter() const override;
    TkwDXFEntity* CurrentLayout() const { return FCADImage->CurrentLayout(); }
    void SetCurrentLayout(TkwDXFEntity* ALayout) { FCADImage->SetCurrentLayout(ALayout); }
    int32_t LayoutsCount() const;
    TkwDXFEntity* GetLayout(int32_t AIndex) const;
    TkwConverterOwner& CADImage() const { return *FCADImage; }

protected:
    // Cleared, its matrix and draw matrix the identity.
    virtual TkwCADIterate& InitIterateParams();

    TkwCADIterate FParams;

private:
    std::unique_ptr<TkwConverterOwner> FOwnedImage;
    TkwConverterOwner* FCADImage;
};

class TkwSimpleExport;

// Routes a replayed pass into an exporter's slots: one set of hooks per export, bound to the
// exporter; poly-polygons set the fill colour first.
class TkwExportAdapter {
public:
    explicit TkwExportAdapter(TkwSimpleExport& AExport) : FExport(AExport) {}
    TkwReplayHooks Hooks() const;
    void PolyPolygon(const platform::TPoint* APoints, const int32_t* ACounts, int32_t ACount);
    void PolyPolyline(const platform::TPoint* APoints, const int32_t* ACounts, int32_t ACount);

private:
    TkwSimpleExport& FExport;
};

class TkwSimpleExport : public TkwSimpleExportCustom {
public:
    static constexpr uint32_t clNone = 0x1FFFFFFF;

    // Replays a copy of the image (sharing its drawing) set up for exporting: polygon texts,
    // white background, black default colour, line weights and images shown, the null width
    // of the default parameters.
    explicit TkwSimpleExport(TkwConverterOwner* ACADImage);

    // Colours, null width, line-weight scale and display, draw mode and the layout selection.
    void ApplyParams(const TkwExportParams& AParams) override;
    // Nothing is written, and nothing notified, when no layout is selected.
    void SaveToStream(platform::TStream& S) override;

    TkwLayoutExportMode LayoutExportMode() const { return FLayoutExportMode; }
    void SetLayoutExportMode(TkwLayoutExportMode AValue) { FLayoutExportMode = AValue; }
    // Layout names, or indexes, separated by "|".
    const std::string& LayoutNameExportMode() const { return FLayoutNameExportMode; }
    void SetLayoutNameExportMode(std::string AValue) { FLayoutNameExportMode = std::move(AValue); }
    double XScale() const { return FXScale; }
    void SetXScale(double AValue) { FXScale = AValue; }
    // Pixels of the longer page side; 0 for no fitting.
    int32_t XSize() const { return FXSize; }
    void SetXSize(int32_t AValue) { FXSize = AValue; }
    double PenWidth() const { return FPenWidth; }
    bool UsePlotSetting() const { return FUsePlotSetting; }
    void SetUsePlotSetting(bool AValue) { FUsePlotSetting = AValue; }
    int32_t LayoutsExportCount() const { return FLayoutsExportCount; }
    // The replayed image's settings.
    TkwDrawSettings DrawSettings() const { return CADImage().DrawSettings(); }
    void SetDrawSettings(const TkwDrawSettings& AValue) { CADImage().SetDrawSettings(AValue); }
    const TFRect& Extents() const { return CADImage().Extents(); }

    // The layouts the export writes, in index order.
    std::vector<TkwDXFEntity*> SelectedLayouts() const;
    int32_t CountLayoutsToExport() const { return int32_t(SelectedLayouts().size()); }
    // A metafile picture of more than 25000000 pixels.
    static bool IsLargeMetafile(const TkwModelPicture& AGraphic);

protected:
    void ExportToStream(platform::TStream& S) override;

    virtual void ExpCloseFigure() {}
    // Replays one layout into its page.
    virtual void ExportLayout(int32_t AIndex, TkwDXFEntity* ALayout);
    virtual int32_t AfterEntity(TkwDXFEntity* AEntity) {
        (void)AEntity;
        return 0;
    }
    virtual void ExpClipRgn(const platform::TRect* ARects, int32_t ACount) {
        (void)ARects, (void)ACount;
    }
    virtual void ExpFillRgn(const platform::TRect* ARects, int32_t ACount) {
        (void)ARects, (void)ACount;
    }
    virtual void ExpImage(const platform::TRect& ARect, const TkwModelPicture& AImage) {
        (void)ARect, (void)AImage;
    }
    // ExpImage with the bounding rectangle of the corners.
    virtual void ExpImageUV(platform::TPoint P, platform::TPoint P1, platform::TPoint P2,
                            platform::TPoint P3, const TkwModelPicture& AImage);
    // ExpPolyline with the two points P, P.
    virtual void ExpPixel(platform::TPoint P, uint32_t AColor);
    virtual void ExpPolygon(const platform::TPoint* APoints, int32_t ACount) {
        (void)APoints, (void)ACount;
    }
    virtual void ExpPolyline(const platform::TPoint* APoints, int32_t ACount) {
        (void)APoints, (void)ACount;
    }
    virtual void ExpPolyPolygon(const platform::TPoint* APoints, const int32_t* ACounts,
                                int32_t ACount) {
        (void)APoints, (void)ACounts, (void)ACount;
    }
    virtual void ExpPolyPolyline(const platform::TPoint* APoints, const int32_t* ACounts,
                                 int32_t ACount) {
        (void)APoints, (void)ACounts, (void)ACount;
    }
    virtual void ExpRestoreDC() {}
    virtual void ExpSaveDC() {}
    // Counts one entity and reports progress every twentieth of them.
    virtual void ExpProgress();
    // Pens (kind 0) set the stroke colour when it changes; brushes (1) and fonts (2) the fill.
    virtual void ExpSetColor(uint32_t AColor, int32_t AKind);
    virtual void ExpSetPenMiterLimit(float ALimit) { (void)ALimit; }
    virtual void ExpSetPenGeometric(uint32_t AStyle) { (void)AStyle; }
    virtual void ExpSetFont(const platform::TFont& AFont) { (void)AFont; }
    virtual void ExpSetPenWidth(double AWidth);
    // The clipping box of the image (turned when the Y axis is inverted), else its extents.
    virtual void GetClipRect(TFRect& R) const;
    // The page in pixels: the clip box scaled to XSize on its longer side, times XScale.
    virtual void GetPageRect(platform::TRect& R) const;
    virtual uint32_t GetFillColor() const { return FFillColor; }
    virtual double GetDefaultScale() const { return 1.0; }
    virtual double GetMMToPixel() const { return 1.0; }
    virtual uint32_t GetColor() const { return FColor; }
    virtual bool IsYAxisInverted() const { return false; }
    virtual void EndPage(int32_t AIndex) { (void)AIndex; }
    virtual void BeginPage(int32_t AIndex) { (void)AIndex; }
    // Turns a raster picture by the angle (quarter turns, clockwise for positive angles).
    virtual void RotateBitmap(TkwModelPicture& ABitmap, int32_t AAngle);
    virtual void SetFillColor(uint32_t AColor) { (void)AColor; }
    virtual void SetStrokeColor(uint32_t AColor) { (void)AColor; }
    virtual void SetStrokeWidth(double AWidth) { (void)AWidth; }

    int32_t EntityCount() const { return FCount; }

private:
    friend class TkwExportAdapter;
    TkwLayoutExportMode EffectiveMode() const;

    uint32_t FColor = clNone;
    int32_t FCount = 0;
    int32_t FCurrent = 0;
    int32_t FStep = 0;
    int32_t FCurrentStep = 0;
    uint32_t FFillColor = clNone;
    TkwLayoutExportMode FLayoutExportMode = lemCurrentLayout;
    std::string FLayoutNameExportMode;
    double FXScale = 1;
    int32_t FXSize = 0;
    double FPenWidth = 0;
    bool FUsePlotSetting = false;
    int32_t FLayoutsExportCount = 0;
};

}  // namespace ravlin
