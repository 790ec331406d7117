#pragma once
// A device bitmap of 24 or 32 bits per pixel with a canvas to draw on it. Rows are top-down,
// each 4-byte aligned; pixels are blue, green, red (and a fourth byte) as device bitmaps store
// them.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/base/GraphicsTypes.h"

namespace platform {

class Canvas;

enum TPixelFormat : uint8_t {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};

class Bitmap {
public:
    // The largest width or height a bitmap may have.
    static constexpr int32_t MaxSide = 65536;

    Bitmap();
    // Raises platform::Exception for a size beyond MaxSide or a format other than pf24bit and
    // pf32bit.
    Bitmap(int32_t width, int32_t height, TPixelFormat format = pf32bit);
    Bitmap(const Bitmap& other);
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(const Bitmap& other);
    Bitmap& operator=(Bitmap&& other) noexcept;
    ~Bitmap();

    int32_t Width() const;
    int32_t Height() const;
    TPixelFormat PixelFormat() const { return format_; }
    bool Empty() const { return Width() == 0 || Height() == 0; }
    // Both keep the pixels that still fit; new pixels are white.
    void SetSize(int32_t width, int32_t height);
    void SetPixelFormat(TPixelFormat format);
    // A 32-bit bitmap whose fourth byte is alpha (straight, not premultiplied) for the alpha paths.
    bool HasAlpha() const { return alpha_; }
    void SetHasAlpha(bool on);

    uint8_t* ScanLine(int32_t row);
    const uint8_t* ScanLine(int32_t row) const;
    int32_t BytesPerLine() const;

    TColor Pixel(int32_t x, int32_t y) const;  // clInvalid outside
    TARGB PixelARGB(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, TColor c);
    void SetPixelARGB(int32_t x, int32_t y, TARGB c);
    void Fill(TColor c);
    // Moves the picture by (dx, dy) pixels; what it uncovers keeps its old pixels.
    void Scroll(int32_t dx, int32_t dy);

    // Drawing on a bitmap whose transparent colour is used by the image paths.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on) { transparent_ = on; }
    TColor TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(TColor c) { transparentColor_ = c; }

    // The canvas drawing on this bitmap; made on first use, dropped when the size or format
    // changes.
    Canvas& GetCanvas();

    // PNG or BMP by the file's extension; false on failure.
    bool LoadFromFile(const std::string& path);
    // An encoded picture in memory (PNG, BMP, JPEG, ... by its content); false when unreadable.
    bool LoadFromMemory(const uint8_t* data, size_t size);
    bool SaveToFile(const std::string& path) const;

    struct Impl;
    const Impl& impl() const { return *impl_; }
    Impl& impl() { return *impl_; }

private:
    void DropCanvas();
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Canvas> canvas_;
    TPixelFormat format_ = pf32bit;
    bool alpha_ = false;
    bool transparent_ = false;
    TColor transparentColor_ = clWhite;
};

}  // namespace platform
