/*
 * Prints a drawing by having the CAD engine draw it into a bitmap and painting that over the
 * printable area of the chosen printer's page. Cancelling the print dialog ends it silently, while
 * a failed drawing or printer is reported to the user.
 */
#include "filemanager/window/DrawingPrint.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "filemanager/common/CadClient.h"
#include "platform/graphics/QtImages.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace {

// The longest side of the picture drawn for a page: about 300 dots an inch on A3, and a
// bounded bitmap whatever the printer's resolution.
constexpr int32_t MaxPictureSide = 5000;

}  // namespace

bool IsDrawingToRender(TFileKind kind) {
    return kind == fkDwg || kind == fkDxf || kind == fkDwf || kind == fkDataCad;
}

void PrintDrawing(QWidget& window, const std::string& path) {
    QPrinter printer(QPrinter::HighResolution);
    if (!platform::PrintDialog(&window, printer)) return;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Only ever shrinks: a page of 7000 by 10000 dots gives 0.5 and a picture of 3500 by 5000. The
    // 1 in the list prevents a division by zero on an empty page.
    const double scale =
        std::min(1.0, double(MaxPictureSide) / std::max({page.width(), page.height(), 1}));
    const int32_t width = std::max(1, int32_t(page.width() * scale));
    const int32_t height = std::max(1, int32_t(page.height() * scale));
    platform::Bitmap picture;
    if (!CadDrawBitmap(path, ViewerFontPaths, picture, false, {0, 0, width - 1, height - 1})) {
        platform::ShowMessage("Cannot print " + path + ": the drawing cannot be drawn.", &window);
        return;
    }
    // The printer is opened only once the picture exists, so a failed drawing starts no print job.
    QPainter painter;
    if (!painter.begin(&printer)) {
        platform::ShowMessage("Cannot print " + path + ": the printer cannot be opened.", &window);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, page.width(), page.height()), platform::ToQImage(picture));
}

}  // namespace qeldesk
