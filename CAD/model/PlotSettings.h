#pragma once
// The PLOTSETTINGS object: one page setup, and the geometry of a layout on paper that the
// renderer and the viewer draw with (paper, margins, printable area, plot window, scale).
#include <cstdint>
#include <string>

#include "CAD/base/HeaderVars.h"
#include "CAD/model/OwneredItem.h"

namespace ravlin {

class TkwDXFPlotSettings : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFPlotSettings() : FData(DefaultPlotSettingsData()) {}

    // The page setup name follows the object's name.
    void SetName(std::string_view value) override;
    void AssignEntity(const TkwDXFEntity* source) override;

    // The given record, or the reset defaults without one.
    void ResetForDefaultValue(const TkwPlotSettingsData* defaultValue);
    // Page setup that plots the box on a sheet; False (and a 1:1 scale) for a bad box.
    bool SetDefaultValueByExtents(const TFRect& box, bool needSaveSize);

    TkwPlotSettingsData* DataPtr() { return &FData; }
    const TkwPlotSettingsData& Data() const { return FData; }

    const std::string& PageSetupName() const { return FData.PageSetupName; }
    void SetPageSetupName(std::string_view value) { SetName(value); }
    TkwPlotPaperUnits PlotPaperUnits() const { return FData.PlotPaperUnits; }
    void SetPlotPaperUnits(TkwPlotPaperUnits value) { FData.PlotPaperUnits = value; }

    TkwPlotScale CustomPrintScale() const;
    void SetCustomPrintScale(const TkwPlotScale& value);
    // Drawing units per millimetre of paper.
    double CustomPrintScaleKoef() const;
    bool IsCenter() const;
    bool IsFitToPaper() const;
    bool LandScape() const;
    void SetLandScape(bool value);

    // Each area runs from its first corner (Left, Top) to its second (Right, Bottom), Z 0;
    // the corners are not reordered.
    TFRect PlotFrameArea() const;
    TFRect PlotMarginsArea() const;
    TFRect PlotPaperArea() const;
    TFRect PlotPrintableArea() const;

private:
    bool IsRotated() const;
    TF2DRect RotatedMargins() const;
    TF2DPoint ScaledPaperSize() const;
    TF2DPoint PaperImageOffset() const;

    TkwPlotSettingsData FData;
};

}  // namespace ravlin
