/*
 * Builds two kinds of image on converter drawings, one asking for handle checks and one with
 * default parameters, and gives the vector kind its plot defaults. Page setups are fitted layout
 * by layout, from each layout's own box.
 */
#include "CAD/render/FormatImageBases.h"

#include "CAD/model/FileExtensionRegistry.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/PlotSettings.h"
#include "CAD/render/ConverterDrawing.h"

namespace ravlin {

// ConverterParams is static, so it can be called here before the base is constructed.
TkwImageWithHandles::TkwImageWithHandles() : TkwCADImage(MakeConverterDrawing(ConverterParams())) {}

TkwConverterParams TkwImageWithHandles::ConverterParams() {
    TkwConverterParams p;
    p.CheckHandles = true;
    return p;
}

TkwVectorImage::TkwVectorImage() : TkwCADImage(MakeConverterDrawing()) {}

const TkwImageClass& TkwVectorImage::ImageClass() {
    static const TkwImageClass vectorClass("TkwVectorImage", nullptr,
                                           [] { return std::make_unique<TkwVectorImage>(); });
    return vectorClass;
}

void TkwVectorImage::SetDefaultPlotSettings(bool ALeft, bool ANeedSaveSize) {
    TkwDXFConverter* db = Converter();
    if (!db) return;
    for (int32_t i = 0, n = db->LayoutsCount(); i < n; ++i) {
        auto* layout = dynamic_cast<TkwDXFLayout*>(db->GetLayout(i));
        TkwDXFPlotSettings* plot = layout ? layout->PlotSettings() : nullptr;
        if (!plot) continue;
        const TF2DPoint paper = plot->Data().PlotPaperSize;
        // A zero width or height makes the product 0: with ALeft, 210 by 297 is kept while 210 by
        // 0 is replaced.
        if (!ALeft || paper.X * paper.Y == 0)
            plot->SetDefaultValueByExtents(layout->Box(), ANeedSaveSize);
    }
}

void TkwVectorImage::SetDefaultViewModePlotSettings() {
    ShowPlotSetting = false;
    ShowPlotForModel = true;
    ShowPlotMargins = true;
}

}  // namespace ravlin
