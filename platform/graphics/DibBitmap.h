#pragma once
// The engine's raster picture: a bottom-up device-independent bitmap with a pixel format and a
// raster operation, whose pixel store is shared by copies until one of them changes it.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/base/Dib.h"

namespace platform {

// The pixel store: the header block (40 bytes and, for indexed formats, the colour table) and the
// rows.
struct TkwBitmapImage {
    std::vector<uint8_t> FData;
    std::vector<uint8_t> FInfo;
};

// Decoded pixels as a 32-bit device bitmap (with alpha when they carry it), and back.
Bitmap DibToBitmap(const DibImage& image);
DibImage BitmapToDib(const Bitmap& bitmap);

class TkwBitmap : public TGraphic {
public:
    // Widths and heights above this are refused rather than cut down.
    static constexpr int32_t MaxSide = 65535;
    // And so are pixel blocks above this many bytes.
    static constexpr int64_t MaxBytes = int64_t(1) << 30;

    TkwBitmap();
    ~TkwBitmap() override;

    static int32_t BitsPerPixel(TPixelFormat Format);

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat Value);
    // Raises platform::Exception "Bitmap size out of range" beyond MaxSide or MaxBytes.
    void SetSize(int32_t AWidth, int32_t AHeight);
    // The raster operation as an index 0..255 and as its 32-bit code.
    uint8_t ROP() const { return uint8_t(FROP >> 16); }
    void SetROP(uint8_t Index);
    uint32_t ROPCode() const { return FROP; }

    int32_t RowSize() const;
    // Image row ARow (0 is the top row); nullptr without pixels or outside the bitmap.
    uint8_t* GetScanLine(int32_t ARow);
    uint8_t* ScanLine(int32_t ARow) { return GetScanLine(ARow); }
    // The pixel block, stored rows bottom-up.
    uint8_t* RowData();
    const uint8_t* ImageData() const;
    // Copies 4 x 2^bits bytes of colour entries (blue, green, red, reserved) into an indexed
    // bitmap.
    void SetColors(const uint8_t* AColors);
    // True while another bitmap shares the pixel store.
    bool Shared() const { return FImg.use_count() > 1; }

    void Assign(const TGraphic* Source) override;
    void Assign(const Bitmap& Source);
    // Gives Dest this pixel format (24 or 32 bits; 32 for the others) and draws the picture over
    // it; an empty Dest first takes this bitmap's size.
    void AssignTo(Bitmap& Dest);

    void Draw(Canvas& ACanvas, const TRect& ARect) override;
    void LoadFromStream(TStream& AStream) override;
    void SaveToStream(TStream& AStream) override;
    void LoadFromClipboardFormat();
    void SaveToClipboardFormat();
    // Turns the picture by whole quarter turns, clockwise for positive angles.
    void Rotate(int32_t AAngle);

    std::function<void(TkwBitmap*)> OnRotate;

protected:
    bool GetEmpty() const override;
    int32_t GetWidth() const override { return FWidth; }
    int32_t GetHeight() const override { return FHeight; }
    void SetWidthImpl(int32_t Value) override { SetSize(Value, FHeight); }
    void SetHeightImpl(int32_t Value) override { SetSize(FWidth, Value); }

private:
    void Rebuild();
    void MakePrivate();
    int32_t ColorTableSize() const;
    // The source rectangle (image rows) as a device bitmap.
    Bitmap ToBitmap(const TRect& ASource) const;

    int32_t FHeight = 0;
    std::shared_ptr<TkwBitmapImage> FImg;
    TPixelFormat FPixelFormat = pfDevice;
    int32_t FWidth = 0;
    uint32_t FROP;
};

}  // namespace platform
