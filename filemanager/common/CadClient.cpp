#include "filemanager/common/CadClient.h"

#include <memory>
#include <utility>

namespace qeldesk {

std::string ViewerFontPaths;

TCadExports& CadExports() {
    static TCadExports exports;
    return exports;
}

void CadShowDrawing(QWidget* parent, const std::string& path, const std::string& fontPaths,
                    int32_t left, int32_t top, int32_t width, int32_t height) {
    if (CadExports().fshowcad)
        CadExports().fshowcad(parent, path.c_str(), fontPaths.c_str(), left, top, width, height);
}

void CadCloseDrawing() {
    if (CadExports().fclosecad) CadExports().fclosecad();
}

void CadResizeView(int32_t width, int32_t height) {
    if (CadExports().fresizecad) CadExports().fresizecad(width, height);
}

bool CadDrawBitmap(const std::string& path, const std::string& fontPaths, platform::Bitmap& target,
                   bool blackBackground, const platform::TRect& rect) {
    const TCadExports& cad = CadExports();
    if (!cad.fDrawBmp) return false;
    auto free = [&cad](platform::Bitmap* b) {
        if (cad.fFreeBmp) cad.fFreeBmp(b);
    };
    std::unique_ptr<platform::Bitmap, decltype(free)> drawn(
        cad.fDrawBmp(path.c_str(), fontPaths.c_str(), rect.Left, rect.Top, rect.Right, rect.Bottom,
                     blackBackground ? 1 : 0),
        free);
    if (!drawn) return false;
    target = std::move(*drawn);
    return true;
}

void CadCancelDraw() {
    if (CadExports().fCancelDraw) CadExports().fCancelDraw();
}

}  // namespace qeldesk
