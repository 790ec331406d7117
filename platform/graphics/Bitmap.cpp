/*
 * Implements a bitmap on top of a QImage, with a canvas created on first use for drawing into it.
 * The pixel format and the alpha flag together decide the QImage format, so whatever changes one
 * of them also converts or reinterprets the image. The canvas may hold an active painter on the
 * image; operations that replace the image drop the canvas first, while Fill and Scroll only flush
 * it. An empty bitmap is a null QImage with both sides zero. Size checks come before any change,
 * so a refused size or load leaves the bitmap as it was.
 */
#include "platform/graphics/Bitmap.h"

#include <QPainter>
#include <cstdlib>
#include <cstring>

#include "platform/core/Exception.h"
#include "platform/graphics/BitmapImpl.h"
#include "platform/graphics/QtCanvas.h"

namespace platform {

namespace {

QImage::Format QtFormat(TPixelFormat f, bool alpha) {
    // Three bytes a pixel, blue first in memory. The two 32-bit formats below share one layout and
    // differ only in whether the top byte counts as alpha.
    if (f == pf24bit) return QImage::Format_BGR888;
    return alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

void CheckSize(int32_t w, int32_t h) {
    if (w < 0 || h < 0 || w > Bitmap::MaxSide || h > Bitmap::MaxSide)
        throw Exception("Bitmap size out of range");
}

}  // namespace

Bitmap::Bitmap() : impl_(std::make_unique<Impl>()) {}

Bitmap::Bitmap(int32_t width, int32_t height, TPixelFormat format) : Bitmap() {
    // The format is set while the image is still null, so SetSize allocates it in the right format
    // and nothing needs converting.
    SetPixelFormat(format);
    SetSize(width, height);
}

Bitmap::Bitmap(const Bitmap& other)
    : impl_(std::make_unique<Impl>()),
      format_(other.format_),
      alpha_(other.alpha_),
      transparent_(other.transparent_),
      transparentColor_(other.transparentColor_) {
    // A deep copy: a painter may be drawing into the other image's buffer.
    impl_->image = other.impl_->image.copy();
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : impl_(std::move(other.impl_)),
      canvas_(std::move(other.canvas_)),
      format_(other.format_),
      alpha_(other.alpha_),
      transparent_(other.transparent_),
      transparentColor_(other.transparentColor_) {
    // The source gets a fresh, empty Impl because methods such as Width() use impl_ without
    // checking it.
    other.impl_ = std::make_unique<Impl>();
    // The canvas was created for the other object and must now refer to this one.
    if (canvas_) static_cast<ImageCanvas&>(*canvas_).Rebind(this);
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this == &other) return *this;
    DropCanvas();
    impl_->image = other.impl_->image.copy();
    format_ = other.format_;
    alpha_ = other.alpha_;
    transparent_ = other.transparent_;
    transparentColor_ = other.transparentColor_;
    return *this;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this == &other) return *this;
    DropCanvas();
    // The old image passes to the other bitmap and is freed with it.
    std::swap(impl_, other.impl_);
    std::swap(canvas_, other.canvas_);
    if (canvas_) static_cast<ImageCanvas&>(*canvas_).Rebind(this);
    if (other.canvas_) static_cast<ImageCanvas&>(*other.canvas_).Rebind(&other);
    format_ = other.format_;
    alpha_ = other.alpha_;
    transparent_ = other.transparent_;
    transparentColor_ = other.transparentColor_;
    return *this;
}

Bitmap::~Bitmap() {
    // The canvas draws into the image, so it has to go before the image does.
    DropCanvas();
}

void Bitmap::DropCanvas() {
    canvas_.reset();
}

int32_t Bitmap::Width() const {
    return impl_->image.width();
}
int32_t Bitmap::Height() const {
    return impl_->image.height();
}

void Bitmap::SetSize(int32_t width, int32_t height) {
    CheckSize(width, height);
    // An unchanged size keeps both the pixels and the canvas. A real change destroys the canvas,
    // so references from GetCanvas() end here.
    if (width == Width() && height == Height()) return;
    DropCanvas();
    // One zero side empties the bitmap: after SetSize(5, 0) the width is 0 too.
    if (width == 0 || height == 0 || format_ == pfDevice) {
        impl_->image = QImage();
        return;
    }
    QImage img(width, height, QtFormat(format_, alpha_));
    if (img.isNull()) throw Exception("Out of memory");
    // Area gained by enlarging shows this background; the old pixels are then drawn at the top
    // left and cut off where the new size is smaller.
    img.fill(alpha_ ? Qt::transparent : Qt::white);
    if (!impl_->image.isNull()) {
        QPainter p(&img);
        // Copies pixels with their alpha. The default mode would blend them with the background
        // and change half-transparent ones.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, impl_->image);
    }
    impl_->image = std::move(img);
}

void Bitmap::SetPixelFormat(TPixelFormat format) {
    if (format != pf24bit && format != pf32bit) throw Exception("Unsupported pixel format");
    if (format == format_) return;
    DropCanvas();
    format_ = format;
    // The flag must not survive in a format without alpha, or a later return to 32 bits would
    // bring it back.
    if (format == pf24bit) alpha_ = false;
    if (!impl_->image.isNull())
        impl_->image = impl_->image.convertToFormat(QtFormat(format_, alpha_));
}

void Bitmap::SetHasAlpha(bool on) {
    if (on == alpha_) return;
    if (on && format_ != pf32bit) throw Exception("Unsupported pixel format");
    DropCanvas();
    alpha_ = on;
    if (!impl_->image.isNull()) {
        // The bytes stay as they are: the fourth byte simply starts or stops counting as alpha.
        impl_->image.reinterpretAsFormat(QtFormat(format_, alpha_));
    }
}

uint8_t* Bitmap::ScanLine(int32_t row) {
    if (row < 0 || row >= Height()) return nullptr;
    // The non-const call detaches image data shared with another QImage, so writing through the
    // pointer does not alter that one.
    return impl_->image.scanLine(row);
}

const uint8_t* Bitmap::ScanLine(int32_t row) const {
    if (row < 0 || row >= Height()) return nullptr;
    return impl_->image.constScanLine(row);
}

int32_t Bitmap::BytesPerLine() const {
    // Use this to step between rows, not width times pixel size: QImage pads rows to four bytes,
    // so five 24-bit pixels take 16 bytes, not 15.
    return int32_t(impl_->image.bytesPerLine());
}

TColor Bitmap::Pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return clInvalid;
    QRgb c = impl_->image.pixel(x, y);
    return RGBColor(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)));
}

TARGB Bitmap::PixelARGB(int32_t x, int32_t y) const {
    // Zero is also a fully transparent black pixel, so the result alone does not show that the
    // position was outside.
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    return impl_->image.pixel(x, y);
}

void Bitmap::SetPixel(int32_t x, int32_t y, TColor c) {
    SetPixelARGB(x, y, ColorToOpaqueARGB(c));
}

void Bitmap::SetPixelARGB(int32_t x, int32_t y, TARGB c) {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
    impl_->image.setPixel(x, y, c);
}

void Bitmap::Fill(TColor c) {
    if (impl_->image.isNull()) return;
    // Some formats are filled by painting, and an image takes one painter at a time: the
    // canvas's ends here and starts again, state and all, with its next drawing.
    if (canvas_) static_cast<ImageCanvas&>(*canvas_).Flush();
    // The QColor is opaque, so in a bitmap with alpha every pixel ends up with alpha 255.
    impl_->image.fill(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
}

void Bitmap::Scroll(int32_t dx, int32_t dy) {
    QImage& img = impl_->image;
    const int32_t w = img.width(), h = img.height();
    // A shift by the full width or height or more leaves nothing to move, and the pixels stay as
    // they are.
    if (img.isNull() || (dx == 0 && dy == 0) || std::abs(dx) >= w || std::abs(dy) >= h) return;
    if (canvas_) static_cast<ImageCanvas&>(*canvas_).Flush();
    const size_t bytes = size_t(img.depth() / 8);
    // With w = 10 and dx = 3, seven pixels move from column 0 to column 3; with dx = -3 they move
    // from column 3 to column 0. The strip left behind keeps its old pixels.
    const size_t run = size_t(w - std::abs(dx)) * bytes;
    const size_t from = size_t(dx < 0 ? -dx : 0) * bytes, to = size_t(dx > 0 ? dx : 0) * bytes;
    auto moveRow = [&](int32_t source, int32_t target) {
        // With dy = 0 source and target are the same row and overlap, which memcpy would not
        // allow.
        std::memmove(img.scanLine(target) + to, img.constScanLine(source) + from, run);
    };
    // Rows are taken before they are written over.
    if (dy > 0)
        for (int32_t y = h - 1; y >= dy; --y) moveRow(y - dy, y);
    else
        for (int32_t y = 0; y < h + dy; ++y) moveRow(y - dy, y);
}

Canvas& Bitmap::GetCanvas() {
    if (!canvas_) canvas_ = std::make_unique<ImageCanvas>(this);
    return *canvas_;
}

bool Bitmap::LoadFromFile(const std::string& path) {
    QImage img;
    if (!img.load(QString::fromStdString(path))) return false;
    // Checked on the local image, before the canvas and the current pixels are touched.
    if (img.width() > MaxSide || img.height() > MaxSide) return false;
    DropCanvas();
    alpha_ = img.hasAlphaChannel();
    // Loaded images become 32-bit whatever their depth in the file; only the alpha flag follows
    // the source.
    format_ = pf32bit;
    impl_->image = img.convertToFormat(QtFormat(format_, alpha_));
    return true;
}

bool Bitmap::LoadFromMemory(const uint8_t* data, size_t size) {
    QImage img;
    // The length is passed on as an int, so larger sizes are refused instead of being cut short.
    if (size > size_t(INT32_MAX) || !img.loadFromData(data, int(size))) return false;
    if (img.width() > MaxSide || img.height() > MaxSide) return false;
    DropCanvas();
    alpha_ = img.hasAlphaChannel();
    format_ = pf32bit;
    impl_->image = img.convertToFormat(QtFormat(format_, alpha_));
    return true;
}

bool Bitmap::SaveToFile(const std::string& path) const {
    // No format is named, so Qt picks it from the file name's suffix. An empty bitmap gives false.
    return impl_->image.save(QString::fromStdString(path));
}

}  // namespace platform
