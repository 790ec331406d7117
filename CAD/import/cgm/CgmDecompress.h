#pragma once
// The cells of CGM raster elements decoded into a plain pixel buffer (0xAARRGGBB, opaque, rows
// top down):
// packed and run-length cells, two-dimensional fax coding (T.6) with its uncompressed mode,
// baseline JPEG and PNG. The cells are read through the bit stream of the element's reader, so
// both encodings decode alike. Other codings are known by their number and leave their cells
// as the bitmap was.
#include <cstdint>
#include <functional>
#include <vector>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

class TkwCustomMemoryStream;

enum TkwCgmCompressionType : uint8_t {
    ctNull_Background,
    ctNull_Foreground,
    ctT6,
    ctT4_1Dimensional,
    ctT4_2Dimensional,
    ctUncompressed,
    ctRLE,
    ctBaselineJPEG,
    ctLZW,
    ctPNGCopmM0,
    ctReserved
};

class TkwDecompressor {
public:
    // A bitmap above this many pixels is taken as too large for memory.
    static constexpr int64_t kMaxPixels = int64_t{1} << 25;
    static constexpr uint32_t kWhite = 0xFFFFFFFF;
    static constexpr uint32_t kBlack = 0xFF000000;

    // A cell's colour as 0xRRGGBB.
    using TkwProcReadColor = std::function<uint32_t()>;
    using TkwProcReadAlignBytes = std::function<void()>;

    // Colours are 0xRRGGBB, made opaque.
    uint32_t Background() const { return FColors[0]; }
    void SetBackground(uint32_t AValue) { FColors[0] = 0xFF000000 | AValue; }
    uint32_t Foreground() const { return FColors[1]; }
    void SetForeground(uint32_t AValue) { FColors[1] = 0xFF000000 | AValue; }
    TkwCgmCompressionType Compression() const { return FCompression; }
    void SetCompression(TkwCgmCompressionType AValue) { FCompression = AValue; }
    TPoint NumberOfCells() const { return FNumberOfCells; }
    void SetNumberOfCells(const TPoint& AValue) { FNumberOfCells = FOneLen = AValue; }
    TPoint NumberOfTiles() const { return FNumberOfTiles; }
    void SetNumberOfTiles(const TPoint& AValue) { FNumberOfTiles = AValue; }
    void SetProcReadColor(TkwProcReadColor AProc) { FProcReadColor = std::move(AProc); }
    void SetProcReadAlignBytes(TkwProcReadAlignBytes AProc) {
        FProcReadAlignBytes = std::move(AProc);
    }

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    const std::vector<uint32_t>& Pixels() const { return FPixels; }
    // A white bitmap of cells times tiles in each direction. Empty or too large for memory
    // (counted in 64 bits), it becomes 1 x 1 with the compression ctReserved: false.
    bool BeforeDecompress();
    // Rows of the tiles are cut at a multiple of APadding cells (0: no padding).
    void ApplyPadding(int32_t APadding);
    // Decodes one tile (or the cell array) with its top left at AOffset of the bitmap; with
    // AReadSDR the compression parameter record comes first. False when the cells could not
    // be read or the coding is not decoded.
    bool Execute(const TPoint& AOffset, TkwCustomMemoryStream& AReader, bool AReadSDR);

private:
    void ReadParameterRecord();
    bool DecodeCells();
    bool DecodeT6();
    bool DecodePicture();
    // Cells AX to AX + ACount - 1 of the current row, those beyond the row's cells left out.
    void PutRun(int64_t AX, int64_t ACount, uint32_t AColor);
    // The picture's pixels at the tile's offset, those outside the bitmap left out.
    void PutPicture(int32_t AWidth, int32_t AHeight, const std::vector<uint32_t>& APixels);

    std::vector<uint32_t> FPixels;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int64_t FRowIndex = -1;
    uint32_t FColors[2] = {kWhite, kBlack};
    TkwCgmCompressionType FCompression = ctUncompressed;
    TPoint FNumberOfCells{0, 0};
    TPoint FNumberOfTiles{1, 1};
    TPoint FOneLen{0, 0};
    TPoint FOffset{0, 0};
    TkwCustomMemoryStream* FReader = nullptr;
    TkwProcReadColor FProcReadColor;
    TkwProcReadAlignBytes FProcReadAlignBytes;
    std::vector<uint8_t> FSDR;
};

// The open tile array: where it starts, its directions (path 0-3 for 0, 90, 180, 270
// degrees; line progression 0-1 for 90 and 270), its tiles and their cells.
struct TkwCgmTileArray {
    TFPoint Position;
    TPoint Direction;
    TPoint Tiles;
    TPoint CellsPerTile;
    double CellSizePath = 0;
    double CellSizeLine = 0;
    TPoint ImageOffset;
    TPoint ImageCells;
    int32_t RowPadding = 0;
    TkwDecompressor Decompressor;
    int32_t TilesDone = 0;
};

}  // namespace ravlin
