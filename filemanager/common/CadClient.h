#pragma once
// QELdesk's calls into the engine library: the quick view inside the preview panel and the
// drawings drawn into thumbnails. They go through a table that the program fills at start with
// the library's functions (a test puts a stand-in there); with the table empty no drawing is
// shown and none is drawn.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/base/GraphicsTypes.h"

namespace qeldesk {

struct TCadExports {
    std::function<void(void* parent, const char* fileName, const char* fontPath, int32_t left,
                       int32_t top, int32_t width, int32_t height)>
        fshowcad;
    std::function<void(int32_t width, int32_t height)> fresizecad;
    std::function<void()> fclosecad;
    std::function<platform::Bitmap*(const char* fileName, const char* fontPath, int32_t left,
                                    int32_t top, int32_t right, int32_t bottom, int32_t inverse)>
        fDrawBmp;
    // Frees what fDrawBmp gave, in the library that made it.
    std::function<void(platform::Bitmap* bitmap)> fFreeBmp;
    std::function<void()> fCancelDraw;
    // fDrawBmp for any thread, several at once, stopped by stop(context) rather than
    // fCancelDraw. Without it every drawing is drawn on the window's thread.
    std::function<platform::Bitmap*(const char* fileName, const char* fontPath, int32_t right,
                                    int32_t bottom, int32_t inverse, int32_t (*stop)(void* context),
                                    void* context)>
        fDrawBmpOnThread;
};

TCadExports& CadExports();

// The font folders of the options joined with ";", handed to the engine.
extern std::string ViewerFontPaths;

// Opens the file in the engine's quick-view window inside parent; left and top are the panel's
// screen position.
void CadShowDrawing(QWidget* parent, const std::string& path, const std::string& fontPaths,
                    int32_t left, int32_t top, int32_t width, int32_t height);
void CadCloseDrawing();
void CadResizeView(int32_t width, int32_t height);
// The file drawn into rect's size, white on black with blackBackground; the picture replaces
// target. False, target untouched, when the engine gave none (unreadable, cancelled, absent).
bool CadDrawBitmap(const std::string& path, const std::string& fontPaths, platform::Bitmap& target,
                   bool blackBackground, const platform::TRect& rect);
void CadCancelDraw();
// Whether the engine draws on threads other than the window's.
bool CadDrawsOnAnyThread();
// CadDrawBitmap for any thread, of target's size; stop is asked during the load and after it.
bool CadDrawBitmapOnThread(const std::string& path, const std::string& fontPaths,
                           platform::Bitmap& target, bool blackBackground,
                           const std::function<bool()>& stop);

}  // namespace qeldesk
