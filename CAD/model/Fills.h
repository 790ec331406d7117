#pragma once
// FILL: an area bounded like a curve polygon and painted by a style fill, a gradient or a tiled
// pattern of entities. The renderer keeps the pattern tiled over the area at the current scale in
// the fill's buffer; formats without such fills get a raster image of it instead.
#include <cstdint>
#include <memory>

#include "CAD/model/ModelPicture.h"
#include "CAD/model/PolyPolygons.h"
#include "CAD/model/StyleFills.h"

namespace ravlin {

class TkwDXFImageEnt;

// Where the tiles of a pattern go in the buffer of a fill drawn under a matrix: the device area,
// one tile's size, and the offset of the first tile (zero or negative).
struct TkwFillBufferLayout {
    int32_t Left = 0, Bottom = 0, Width = 0, Height = 0;
    int32_t TileWidth = 0, TileHeight = 0;
    int32_t PhaseX = 0, PhaseY = 0;
    // Tiles across and down that cover the buffer from the phase offset.
    int32_t Columns() const;
    int32_t Rows() const;
};

class TkwCADFill : public TkwCADCurvePolygon {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr uint8_t FlagNoBuffer = 1;
    // Areas and tiles of this many device pixels a side are not buffered.
    static constexpr int32_t kMaxBufferSide = 4096;
    static constexpr uint32_t kBackground = 0xFFFFFF;

    TkwCADFill() = default;

    // Formats without style fills get the fill as a raster image.
    bool UsesGeneratedGroup() const override { return true; }
    bool FillGeneratedGroup() override;
    void ReleaseItems() override;
    // A style fill makes the fill a gradient fill of no named type.
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;

    const TkwCADStyleFill* StyleFill() const { return FStyleFill; }
    // A local style fill is copied and the copy kept; a shared one is only named.
    void SetStyleFill(const TkwCADStyleFill* value);
    bool UseBuffer() const { return (FCADFillFlags & FlagNoBuffer) == 0; }
    void SetUseBuffer(bool value);
    uint8_t FillFlags() const { return FCADFillFlags; }
    void SetFillFlags(uint8_t value) { FCADFillFlags = value; }
    uint32_t Background() const { return kBackground; }

    // The buffer the renderer made for the last scale; null until then.
    TkwModelPicture* BMPImage() const { return FImage.get(); }
    void SetBMPImage(std::unique_ptr<TkwModelPicture> value) { FImage = std::move(value); }
    // The layout of the pattern buffer under the matrix; false when the area or the tile is
    // kMaxBufferSide pixels or more a side (the buffer is then freed) or there is no pattern.
    bool GetBufferLayout(const TFMatrix& AMatrix, TkwFillBufferLayout& ALayout);

    // A new image entity showing the fill through a metafile whose longer side is 4096000;
    // null for a box without extent or when nothing could be drawn.
    TkwOwned<TkwDXFImageEnt> ConvertToImageEnt(TkwDXFConverter* AConverter);
    // The metafile size ConvertToImageEnt asks for.
    static bool ImageMetafileSize(const TFRect& ABox, int32_t& AWidth, int32_t& AHeight);

private:
    uint8_t FCADFillFlags = 0;
    const TkwCADStyleFill* FStyleFill = nullptr;
    std::unique_ptr<TkwCADStyleFill> FOwnStyleFill;
    std::unique_ptr<TkwModelPicture> FImage;
    // The image the generated group names; it goes with the fill.
    TkwOwned<TkwDXFImageEnt> FGeneratedImage;
};

}  // namespace ravlin
