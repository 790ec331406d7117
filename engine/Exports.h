#pragma once
// The functions the shared library ravlin gives its hosts: the quick-view window, the drawn
// thumbnails and the file conversions. Everything else in the library is hidden. Strings are UTF-8;
// a window is the host's QWidget passed as void*. No exception leaves a C function: a failure there
// is dropped (fDrawBmp answers null).
#include <cstdint>
#include <string>

#define RAVLIN_EXPORT __attribute__((visibility("default")))

class QWidget;

namespace platform {
class Bitmap;
class Canvas;
}  // namespace platform

extern "C" {

// Opens the file in the quick-view window inside hParent, made on the first call and reused
// after; left and top are kept, the window sits at the parent's client origin.
RAVLIN_EXPORT void fshowcad(void* hParent, const char* fileName, const char* fontPath, int32_t left,
                            int32_t top, int32_t width, int32_t height);
RAVLIN_EXPORT void fresizecad(int32_t width, int32_t height);
// Stops a load that runs, then tears the window down; nothing without a window.
RAVLIN_EXPORT void fclosecad();

// The drawing fitted and centred in a bitmap of (right - left + 1) x (bottom - top + 1) pixels
// of 16-bit colour, black on white or, with inverse's low byte set, white on black. The caller
// owns it and frees it with fFreeBmp. Null when the file cannot be read or the draw was
// cancelled.
RAVLIN_EXPORT platform::Bitmap* fDrawBmp(const char* fileName, const char* fontPath, int32_t left,
                                         int32_t top, int32_t right, int32_t bottom,
                                         int32_t inverse);
RAVLIN_EXPORT void fFreeBmp(platform::Bitmap* bitmap);
// Stops the thumbnail load that runs and makes the running fDrawBmp answer null.
RAVLIN_EXPORT void fCancelDraw();
// fDrawBmp for any thread, several at once: the SHX fonts are searched for in the drawing's
// folder and fontPath, and the draw answers null once stop(context) answers non-zero (asked
// during the load and after it). fCancelDraw does not reach it.
RAVLIN_EXPORT platform::Bitmap* fDrawBmpOnThread(const char* fileName, const char* fontPath,
                                                 int32_t right, int32_t bottom, int32_t inverse,
                                                 int32_t (*stop)(void* context), void* context);
}

// The forms for hosts built on the same toolkit. fDrawCad lets a read failure through.
RAVLIN_EXPORT void showcad(QWidget* hParent, const std::string& fileName,
                           const std::string& fontPath, int32_t left, int32_t top, int32_t width,
                           int32_t height);
RAVLIN_EXPORT void fDrawCad(const std::string& fileName, const std::string& fontPath,
                            platform::Canvas& canvas, int32_t left, int32_t top, int32_t right,
                            int32_t bottom, int32_t inverse);

// Conversions for other programs. The C forms never throw: a failure answers false, or leaves
// no output file where there is no answer. The string forms raise.
extern "C" {

// An enhanced metafile saved as DXF, or as DWG for a ".dwg" dst.
RAVLIN_EXPORT void fEMFtoCAD(const char* src, const char* dst);
// PDFtoCAD with the mode 1; the last argument is not read.
RAVLIN_EXPORT bool fPDFtoCAD(const char* pdfDll, const char* src, const char* dst, int32_t unused);
RAVLIN_EXPORT bool fconvertplttodxf(const char* src, const char* dst);
// convertplt with the property 16 of the converter library set to 1 first.
RAVLIN_EXPORT void fconvertplt(const char* src, const char* dst, const char* format, float factor);
RAVLIN_EXPORT void fconvertPDF(const char* src, const char* dst, const char* format,
                               int32_t unused);
}

// The PDF turned into a metafile by the SavePDFtoFile of the library pdfDll (an absolute path,
// or a file name in ravlin's own folder), then saved as DXF or DWG by dst's extension. False
// when any step fails or dst was not written.
RAVLIN_EXPORT bool PDFtoCAD(const std::string& pdfDll, const std::string& src,
                            const std::string& dst, int32_t mode);
// A plot file saved as DXF; false on any failure.
RAVLIN_EXPORT bool convertplttodxf(const std::string& src, const std::string& dst);
// Through the outside converter library beside ravlin. Raise when the library or a function of
// it is missing, when it reports a failure, or when dst was not written.
RAVLIN_EXPORT void convertplt(const std::string& src, const std::string& dst,
                              const std::string& format, float factor);
RAVLIN_EXPORT void convertPDF(const std::string& src, const std::string& dst,
                              const std::string& format, int32_t unused);
