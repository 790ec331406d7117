#pragma once
// The model's pictures as graphics: what image definitions load, what images and fills show, and
// the device bitmap they are drawn from, made once.
#include <memory>

#include "CAD/model/ModelPicture.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphic.h"

namespace ravlin {

class TkwGraphicPicture : public TkwModelPicture {
public:
    explicit TkwGraphicPicture(std::unique_ptr<platform::TGraphic> AGraphic);
    explicit TkwGraphicPicture(platform::Bitmap ABitmap);
    ~TkwGraphicPicture() override;

    bool Empty() const override;
    int32_t Width() const override;
    int32_t Height() const override;
    bool IsMonochrome() const override;
    bool IsMetafile() const override;
    // A PNG's transparent colour, as the PNG file gives it.
    bool FileTransparentColor(uint32_t& AColor) const override;
    std::unique_ptr<TkwModelPicture> Clone() const override;
    std::unique_ptr<TkwModelPicture> AsBitmap() const override;
    std::unique_ptr<TkwModelPicture> KeyedOnWhite(bool ATransparent,
                                                  uint32_t AKeyColor) const override;
    void RotateQuarterTurns(int32_t ATurns) override;
    std::unique_ptr<TkwModelPicture> Reduced(int32_t AFactor, int32_t AMaxSide) const override;
    int32_t TileCount() const override;
    bool GetTiling(int32_t& ACols, int32_t& ARows, int32_t& ATileWidth,
                   int32_t& ATileHeight) const override;
    std::string SaveExtension() const override;
    bool SaveToFile(const std::string& AFileName) const override;
    // A bitmap piece is copied out; a metafile piece redrawn into a metafile of its size.
    std::string OleStorage(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight,
                           uint32_t AFormat) const override;

    // A picture made from a bitmap gets its graphic on first use.
    platform::TGraphic& Graphic() const;
    // The picture as a device bitmap at its own size; a vector picture at most 4096 a side.
    const platform::Bitmap& DrawingBitmap() const;

private:
    mutable std::unique_ptr<platform::TGraphic> FGraphic;
    mutable std::unique_ptr<platform::Bitmap> FBitmap;
};

// The picture as a graphic picture, null when it is another kind.
const TkwGraphicPicture* AsGraphicPicture(const TkwModelPicture* APicture);

// Lets the model load image files (from the drawing's folder and its search folders; web
// addresses only while downloads are allowed) and export fills through drawing images. Calling it
// again changes nothing.
void InstallPictureServices();

}  // namespace ravlin
