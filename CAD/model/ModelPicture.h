#pragma once
// A picture as the model keeps it: raster or vector, held by the graphics side, which installs
// the reader of picture files at start-up. The model only asks for sizes, copies and turns, so
// it stays free of any graphics library.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

class TkwCADFill;
class TkwDXFConverter;
class TkwDXFEntity;

class TkwModelPicture {
public:
    TkwModelPicture() = default;
    TkwModelPicture(const TkwModelPicture&) = delete;
    TkwModelPicture& operator=(const TkwModelPicture&) = delete;
    virtual ~TkwModelPicture() = default;

    virtual bool Empty() const = 0;
    // Pixels; a vector picture at 96 an inch.
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual bool IsMonochrome() const { return false; }
    virtual bool IsMetafile() const { return false; }
    // The colour the file marks transparent (a PNG's), when it names one.
    virtual bool FileTransparentColor(uint32_t& /*AColor*/) const { return false; }
    virtual std::unique_ptr<TkwModelPicture> Clone() const = 0;
    // The picture as a bitmap: a copy of one that is a bitmap already.
    virtual std::unique_ptr<TkwModelPicture> AsBitmap() const { return Clone(); }
    // The picture as OLE frames show it when it is not simply copied: a raster drawn by an
    // operation other than a copy, or by an image with AKeyColor (0x00BBGGRR) transparent, comes
    // back copied onto white with the pixels of that colour left white. Null when it goes as it
    // is (a metafile, a raster copied plainly onto an opaque image) or cannot be made.
    virtual std::unique_ptr<TkwModelPicture> KeyedOnWhite(bool ATransparent,
                                                          uint32_t AKeyColor) const {
        (void)ATransparent, (void)AKeyColor;
        return nullptr;
    }
    // Quarter turns counter-clockwise; a vector picture becomes a raster first.
    virtual void RotateQuarterTurns(int32_t ATurns) = 0;
    // A copy for drawing large pictures: each side divided by the factor, or, with factor 0,
    // the longer side made AMaxSide. Null when it cannot be made.
    virtual std::unique_ptr<TkwModelPicture> Reduced(int32_t AFactor, int32_t AMaxSide) const = 0;
    // The pieces a writer cuts the picture into so each holds at most 7340032 bytes of pixels;
    // 0 for an empty picture or a metafile small enough to go whole.
    virtual int32_t TileCount() const { return Empty() ? 0 : 1; }

    // ----- what the writers ask
    // The columns and rows of those pieces and the size of a whole one (the last column and row
    // take what is left); false when the picture cannot be cut.
    virtual bool GetTiling(int32_t& ACols, int32_t& ARows, int32_t& ATileWidth,
                           int32_t& ATileHeight) const {
        (void)ACols, (void)ARows, (void)ATileWidth, (void)ATileHeight;
        return false;
    }
    // The extension a file of the picture is saved with: ".BMP" for a bitmap, else its kind's
    // own; empty when it cannot be saved.
    virtual std::string SaveExtension() const { return {}; }
    // Writes the picture as a file of its SaveExtension kind; false when it could not.
    virtual bool SaveToFile(const std::string& AFileName) const {
        (void)AFileName;
        return false;
    }
    // The compound file of a static OLE object of a piece of the picture (pixels from the top
    // left) in a clipboard format: 2 bitmap, 3 metafile picture, 14 enhanced metafile (the whole
    // picture). Empty when it cannot be made.
    virtual std::string OleStorage(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight,
                                   uint32_t AFormat) const {
        (void)ALeft, (void)ATop, (void)AWidth, (void)AHeight, (void)AFormat;
        return {};
    }
};

struct TkwPictureServices {
    // Reads a picture file (or a web address, when downloads are on) for a drawing; null when
    // there is none or it cannot be read. Never raises.
    std::function<std::unique_ptr<TkwModelPicture>(std::string_view AFileName,
                                                   const TkwDXFConverter* AConverter)>
        Load;
    // The fill alone drawn into a new metafile of the size in hundredths of a millimetre; null
    // when nothing was produced.
    std::function<std::unique_ptr<TkwModelPicture>(TkwCADFill& AFill, int32_t AWidth,
                                                   int32_t AHeight)>
        ExportFill;
    // A raster picture of pixels (0xAARRGGBB, rows top down); null when it cannot be made.
    std::function<std::unique_ptr<TkwModelPicture>(int32_t AWidth, int32_t AHeight,
                                                   std::span<const uint32_t> APixels)>
        FromPixels;
    // A raster picture of a bitmap block (its 40-byte header, colours and rows, bottom-up)
    // in its own pixel format; null when it cannot be made.
    std::function<std::unique_ptr<TkwModelPicture>(std::span<const uint8_t> ADib)> FromDib;
    // The bytes of a picture file of the kind the extension names ("png", "jpg", ...), decoded
    // in memory through the picture formats; null when they cannot be read. Never raises.
    std::function<std::unique_ptr<TkwModelPicture>(std::string_view AExtension,
                                                   std::span<const uint8_t> ABytes)>
        FromEncoded;
    // The entity alone drawn as the viewer draws it, its box stretched over a white bitmap of
    // the size: the pixels as 0xRRGGBB, rows top down; empty when it cannot be drawn.
    std::function<std::vector<uint32_t>(TkwDXFEntity& AEntity, int32_t AWidth, int32_t AHeight)>
        RenderToPixels;
};

// What the graphics side installed; nothing loads before it does.
TkwPictureServices& PictureServices();

}  // namespace ravlin
