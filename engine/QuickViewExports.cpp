// fshowcad, showcad, fresizecad and fclosecad: the one quick-view window of the library.
#include <QPointer>
#include <QWidget>

#include "engine/EngineStart.h"
#include "engine/ExportState.h"
#include "engine/Exports.h"
#include "engine/QuickView.h"

using namespace ravlin;

namespace {

QPointer<Tfastdwg> QuickViewWindow;

// A window whose load was still running when it was closed goes once that load has unwound.
void FreeIfClosed(Tfastdwg* window) {
    if (window && window != QuickViewWindow && !window->Loading()) delete window;
}

}  // namespace

void showcad(QWidget* hParent, const std::string& fileName, const std::string& fontPath,
             int32_t left, int32_t top, int32_t width, int32_t height) {
    (void)left, (void)top;  // the window sits at the parent's client origin
    StartEngine();
    if (!QuickViewWindow) {
        QuickViewWindow = new Tfastdwg(hParent);
        QuickViewWindow->move(0, 0);
    }
    QPointer<Tfastdwg> window = QuickViewWindow;
    window->resize(width, height);
    window->show();
    EngineFontPath() = fontPath;
    window->OpenNewFile(fileName);
    FreeIfClosed(window);
}

void fshowcad(void* hParent, const char* fileName, const char* fontPath, int32_t left, int32_t top,
              int32_t width, int32_t height) {
    try {
        showcad(static_cast<QWidget*>(hParent), fileName ? fileName : "", fontPath ? fontPath : "",
                left, top, width, height);
    } catch (...) {
        // The host keeps running; the window shows what it holds.
    }
}

void fresizecad(int32_t width, int32_t height) {
    if (!QuickViewWindow) return;
    QuickViewWindow->resize(width, height);
    QuickViewWindow->update();
}

void fclosecad() {
    Tfastdwg* window = QuickViewWindow;
    if (!window) return;
    QuickViewWindow = nullptr;
    try {
        window->CloseWindow();
    } catch (...) {
    }
    FreeIfClosed(window);
}
