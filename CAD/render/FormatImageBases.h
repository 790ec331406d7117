#pragma once
// The two bases of the format images: drawings whose objects carry handles (DXF, DWG), and
// vector files converted into a drawing database when they load (plot files, CGM, SVG).
#include "CAD/render/CADImage.h"

namespace ravlin {

class TkwImageClass;
struct TkwConverterParams;

class TkwImageWithHandles : public TkwCADImage {
public:
    // A new database that checks the handles it is given.
    TkwImageWithHandles();
    explicit TkwImageWithHandles(std::shared_ptr<TkwImageDrawing> Drawing)
        : TkwCADImage(std::move(Drawing)) {}

    static TkwConverterParams ConverterParams();
};

class TkwVectorImage : public TkwCADImage {
public:
    TkwVectorImage();
    explicit TkwVectorImage(std::shared_ptr<TkwImageDrawing> Drawing)
        : TkwCADImage(std::move(Drawing)) {}

    // Pens of converted files already have their device widths.
    double ScaleLineWeight(double Value) const override { return Value; }
    // Every layout (with ALeft, only those without a paper size) gets the page setup that plots
    // its box.
    void SetDefaultPlotSettings(bool ALeft, bool ANeedSaveSize) override;
    void SetDefaultViewModePlotSettings() override;

    // The class of a plain vector image: what converted metafiles are made into.
    static const TkwImageClass& ImageClass();

protected:
    // Its formats draw with state of their own.
    bool MayDrawInBands() const override { return false; }
};

}  // namespace ravlin
