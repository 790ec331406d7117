/*
 * Forwards drawing requests to the engine through one shared table of functions. Each call first
 * checks that its entry is filled, so with an empty table the view calls do nothing and the
 * drawing calls return false. Both bitmap calls end in TakeDrawn, which moves the result into the
 * caller's bitmap.
 */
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

namespace {

// The engine's bitmap moved into target and freed by the engine; false when it gave none.
bool TakeDrawn(platform::Bitmap* bitmap, platform::Bitmap& target) {
    const TCadExports& cad = CadExports();
    auto free = [&cad](platform::Bitmap* b) {
        if (cad.fFreeBmp) cad.fFreeBmp(b);
    };
    // The deleter runs on return even after the move, so the emptied object still goes back
    // through fFreeBmp; for null it is not called.
    std::unique_ptr<platform::Bitmap, decltype(free)> drawn(bitmap, free);
    if (!drawn) return false;
    target = std::move(*drawn);
    return true;
}

// A plain function, as the engine takes a function pointer; the context carries the caller's
// std::function. An empty one answers 0, so drawing goes on.
int32_t AskStop(void* stop) {
    const auto& asked = *static_cast<const std::function<bool()>*>(stop);
    return asked && asked() ? 1 : 0;
}

}  // namespace

bool CadDrawBitmap(const std::string& path, const std::string& fontPaths, platform::Bitmap& target,
                   bool blackBackground, const platform::TRect& rect) {
    const TCadExports& cad = CadExports();
    if (!cad.fDrawBmp) return false;
    return TakeDrawn(cad.fDrawBmp(path.c_str(), fontPaths.c_str(), rect.Left, rect.Top, rect.Right,
                                  rect.Bottom, blackBackground ? 1 : 0),
                     target);
}

bool CadDrawsOnAnyThread() {
    return bool(CadExports().fDrawBmpOnThread);
}

bool CadDrawBitmapOnThread(const std::string& path, const std::string& fontPaths,
                           platform::Bitmap& target, bool blackBackground,
                           const std::function<bool()>& stop) {
    const TCadExports& cad = CadExports();
    if (!cad.fDrawBmpOnThread) return false;
    // Right and bottom name the last pixel: a target 200 wide passes 199. The const_cast only fits
    // stop into the void pointer; AskStop reads it as const again.
    return TakeDrawn(cad.fDrawBmpOnThread(path.c_str(), fontPaths.c_str(), target.Width() - 1,
                                          target.Height() - 1, blackBackground ? 1 : 0, AskStop,
                                          const_cast<std::function<bool()>*>(&stop)),
                     target);
}

void CadCancelDraw() {
    if (CadExports().fCancelDraw) CadExports().fCancelDraw();
}

}  // namespace qeldesk
