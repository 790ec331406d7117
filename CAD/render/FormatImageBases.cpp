#include "CAD/render/FormatImageBases.h"

#include "CAD/render/ConverterDrawing.h"

namespace ravlin {

TkwImageWithHandles::TkwImageWithHandles() : TkwCADImage(MakeConverterDrawing(ConverterParams())) {}

TkwConverterParams TkwImageWithHandles::ConverterParams() {
    TkwConverterParams p;
    p.CheckHandles = true;
    return p;
}

TkwVectorImage::TkwVectorImage() : TkwCADImage(MakeConverterDrawing()) {}

void TkwVectorImage::SetDefaultViewModePlotSettings() {
    ShowPlotSetting = false;
    ShowPlotForModel = true;
    ShowPlotMargins = true;
}

}  // namespace ravlin
