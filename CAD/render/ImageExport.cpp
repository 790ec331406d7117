// The drawing image's ways out: an enhanced metafile of the drawing, and the drawing stretched
// over a bitmap or into a metafile.
#include <algorithm>
#include <cmath>
#include <utility>

#include "CAD/model/Layouts.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/StretchToBitmap.h"
#include "platform/graphics/GraphicConversions.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/ScreenMetrics.h"

namespace ravlin {

namespace {

// Millimetres per pixel of the configured screen; 0 when it has no size.
double MillimetresPerPixel(int32_t ASizeCap, int32_t AResCap) {
    const int32_t res = platform::GetScreenDeviceCaps(AResCap);
    return res > 0 ? double(platform::GetScreenDeviceCaps(ASizeCap)) / res : 0;
}

}  // namespace

std::unique_ptr<platform::Metafile> TkwCADImage::ExportToMetafile(int32_t AWidth, int32_t AHeight) {
    const double mmX = MillimetresPerPixel(platform::HORZSIZE, platform::HORZRES);
    const double mmY = MillimetresPerPixel(platform::VERTSIZE, platform::VERTRES);
    if (!(mmX > 0 && mmY > 0)) return nullptr;
    // Device coordinates of a metafile stay within 16 bits of pixels.
    const double limit = std::nearbyint(3276500 * std::min(mmX, mmY));
    double w = AWidth, h = AHeight;
    if (w > limit || h > limit) {
        const double ratio = h != 0 ? w / h : 1;
        if (ratio <= 1) {
            h = limit;
            w = std::nearbyint(ratio * limit);
        } else {
            w = limit;
            h = std::nearbyint(limit / ratio);
        }
    }
    auto metafile = std::make_unique<platform::Metafile>();
    metafile->SetMMWidth(int32_t(w));
    metafile->SetMMHeight(int32_t(h));
    {
        platform::MetafileCanvas canvas(*metafile);
        const platform::TRect rect{0, 0, int32_t(std::nearbyint(w / (mmX * 100))),
                                   int32_t(std::nearbyint(h / (mmY * 100)))};
        Draw(canvas, rect);
        if (auto hook = std::exchange(OnMetafileExport, nullptr)) hook(canvas, rect);
    }
    return metafile;
}

void TkwCADImage::AssignTo(platform::Bitmap& Dest) {
    StretchGraphicToBitmap(*this, Dest);
}

void TkwCADImage::AssignTo(platform::Metafile& Dest) {
    platform::StretchImageToMetafile(*this, Dest);
}

bool TkwCADImage::IsCurLayoutShowPlot() const {
    if (!ShowPlotSetting) return false;
    const auto* layout = dynamic_cast<const TkwDXFLayout*>(FCurrentLayout);
    if (!layout) return false;
    return !layout->IsModel() || ShowPlotForModel;
}

}  // namespace ravlin
