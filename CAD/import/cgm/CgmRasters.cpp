// Cell arrays and tile arrays as raster images.
#include <cmath>
#include <numbers>

#include "CAD/import/cgm/CgmDecompress.h"
#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ModelPicture.h"
#include "CAD/model/RasterImages.h"

namespace ravlin {

namespace {

// A colour of the reader (red in the low byte) as 0xRRGGBB.
uint32_t ReaderToRgb(uint32_t AColor) {
    // Swaps the outer bytes and leaves green in place: 0x112233 becomes 0x332211.
    return (AColor & 0xFF) << 16 | (AColor & 0xFF00) | ((AColor >> 16) & 0xFF);
}

bool IsCellPrecision(int32_t ABits) {
    switch (ABits) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            return true;
        default:
            return false;
    }
}

TFPoint Scaled(const TFPoint& A, double AFactor) {
    return {A.X * AFactor, A.Y * AFactor, 0};
}

}  // namespace

// Reads one cell from the bit stream: one index in indexed mode, or three (RGB) or four (CMYK)
// components in direct mode. Other direct models have a count of 0 and take no bits. The selection
// mode and precisions come from the reader's current state, so the element's local precision must
// be set before the first cell is read.
uint32_t TkwCGMLoader::ReadCellColour() {
    const TkwPrecisions& p = FReader->Precision();
    TkwCgmColor c;
    c.Index = 0;
    if (p.ColourSelectionMode() == cmDirect) {
        c.Model = p.ColourModel();
        const int32_t count = c.Model == cmlRGB ? 3 : (c.Model == cmlCMYK ? 4 : 0);
        for (int32_t i = 0; i < count; ++i)
            c.Components[static_cast<size_t>(i)] = FReader->ReadBits(p.ColourPrecision());
    } else {
        c.Model = cmlIndexes;
        c.Index = FReader->ReadBits(p.ColourIndexPrecision());
    }
    return ReaderToRgb(FReader->ColorToRGB(c));
}

// AU and AV are the drawing vectors of a single pixel, not of the whole image; the pixel counts go
// in through SetSize. Without an active block nothing is made, and without a FromPixels service
// the image is still added, only with no picture.
void TkwCGMLoader::PlaceImage(const TkwDecompressor& ABitmap, const TFPoint& APoint,
                              const TFPoint& AU, const TFPoint& AV) {
    TkwDXFEntity* block = ActiveBlock();
    if (!block) return;
    auto* image = Make<TkwDXFImageEnt>();
    image->SetPoint(APoint);
    image->SetUVector(AU);
    image->SetVVector(AV);
    image->SetSize({double(ABitmap.Width()), double(ABitmap.Height()), 0});
    image->SetClippingBoundaryType(1);
    if (const auto& fromPixels = PictureServices().FromPixels)
        if (auto picture = fromPixels(ABitmap.Width(), ABitmap.Height(), ABitmap.Pixels()))
            image->SetImage(*picture);
    FConverter.Loads(image);
    // A negative answer means the block did not take the image, so it is dropped from the
    // converter again and DoCreate is skipped.
    if (block->AddEntity(image) < 0) {
        FConverter.DropObject(image);
        return;
    }
    FConverter.DoCreate(image);
}

void TkwCGMLoader::DoCellArray() {
    TkwCGMReader& r = *FReader;
    // The local colour precision lasts for this element only, also when it fails.
    r.SaveColorParams();
    // The destructor puts the colour state back on each of the early returns below as well as at
    // the end.
    struct TRestore {
        TkwCGMReader& R;
        ~TRestore() { R.RestoreColorParams(); }
    } restore{r};
    const TFPoint p = r.ReadP();
    const TFPoint q = r.ReadP();
    const TFPoint rr = r.ReadP();
    const int64_t nx = r.ReadI();
    const int64_t ny = r.ReadI();
    // The upper limit is checked while the counts are still 64-bit, before they are narrowed for
    // the decompressor.
    if ((nx == 0 && ny == 0) || nx > 32768 || ny > 32768) return;
    const int32_t bits = r.ReadCO_Precision();
    // Must follow the precision read: it stretches the colour range to the new width. With 4 bits
    // per component the range becomes 0 to 15, so 15 turns into full intensity 255.
    r.SetRangeColourByPrecision();
    const int32_t mode = r.ReadRepresentationMode();
    // Only whole cells of these sizes come out of the bit stream as colours.
    if (!IsCellPrecision(bits)) return;
    TkwDecompressor cells;
    cells.SetProcReadColor([this] { return ReadCellColour(); });
    cells.SetProcReadAlignBytes([this] { FReader->AlignBytes(); });
    cells.SetNumberOfCells({static_cast<int32_t>(nx), static_cast<int32_t>(ny)});
    cells.SetCompression(mode == 1 ? ctUncompressed : ctRLE);
    cells.BeforeDecompress();
    if (!cells.Execute({0, 0}, r, false)) return;
    const double w = cells.Width(), h = cells.Height();
    // P to R runs along a row and Q to R across the rows; the insertion point is the fourth
    // corner, P + Q - R. With P (0,10), Q (20,0) and R (20,10), u is (20,0), v is (0,10) and the
    // corner is (0,0). For 4 by 2 cells the pixel vectors are then (5,0) and (0,5).
    const TFPoint u{rr.X - p.X, rr.Y - p.Y, 0};
    const TFPoint v{rr.X - q.X, rr.Y - q.Y, 0};
    PlaceImage(cells, {p.X + q.X - rr.X, p.Y + q.Y - rr.Y, 0}, Scaled(u, 1 / w), Scaled(v, 1 / h));
}

// Drops any array still open, then reads the parameters in file order. The new array is kept only
// if the decompressor accepts its dimensions; otherwise FTileArray stays null and the tile
// elements that follow return at once.
void TkwCGMLoader::DoBeginTileArray() {
    TkwCGMReader& r = *FReader;
    FTileArray.reset();
    auto tiles = std::make_unique<TkwCgmTileArray>();
    tiles->Position = r.ReadP();
    tiles->Direction = r.ReadDirection();
    const auto readPair = [&r]() {
        const int64_t a = r.ReadI();
        const int64_t b = r.ReadI();
        // Brings any negative count down to -1 and keeps large ones within 32 bits, so that the
        // narrowing cannot wrap.
        return TPoint{static_cast<int32_t>(std::clamp<int64_t>(a, -1, INT32_MAX)),
                      static_cast<int32_t>(std::clamp<int64_t>(b, -1, INT32_MAX))};
    };
    tiles->Tiles = readPair();
    tiles->CellsPerTile = readPair();
    tiles->CellSizePath = r.ReadR();
    tiles->CellSizeLine = r.ReadR();
    tiles->ImageOffset = readPair();
    tiles->ImageCells = readPair();
    TkwDecompressor& d = tiles->Decompressor;
    d.SetNumberOfCells(tiles->CellsPerTile);
    d.SetNumberOfTiles(tiles->Tiles);
    if (d.BeforeDecompress()) FTileArray = std::move(tiles);
}

// Tiles fill the bitmap row by row in the order they arrive. With 3 by 2 tiles of 64 by 32 cells,
// the fifth tile (k = 4) is in column 1, row 1, at offset (64,32). If Tiles.X is 0 the count check
// returns before the divisions.
bool TkwCGMLoader::NextTileOffset(TPoint& AOffset) {
    TkwCgmTileArray& t = *FTileArray;
    const int64_t k = t.TilesDone++;
    // Tiles beyond the count would lie outside the bitmap.
    if (k >= int64_t{t.Tiles.X} * t.Tiles.Y) return false;
    AOffset = {static_cast<int32_t>(k % t.Tiles.X * t.CellsPerTile.X),
               static_cast<int32_t>(k / t.Tiles.X * t.CellsPerTile.Y)};
    return true;
}

namespace {

TkwCgmCompressionType CompressionOf(int64_t AValue) {
    return AValue < 0 || AValue > 10 ? ctReserved : static_cast<TkwCgmCompressionType>(AValue);
}

}  // namespace

// Both kinds of tile start with these two values, so this must run before their colours or
// precision are read.
void TkwCGMLoader::ReadTileCoding() {
    TkwCgmTileArray& t = *FTileArray;
    t.Decompressor.SetCompression(CompressionOf(FReader->ReadIX()));
    t.RowPadding = static_cast<int32_t>(std::clamp<int64_t>(FReader->ReadI(), 0, INT32_MAX));
}

void TkwCGMLoader::DoBitonalTile() {
    if (!FTileArray) return;
    TkwCGMReader& r = *FReader;
    TkwCgmTileArray& t = *FTileArray;
    TkwDecompressor& d = t.Decompressor;
    ReadTileCoding();
    d.SetBackground(ReaderToRgb(r.ColorToRGB(r.ReadCgmColor())));
    d.SetForeground(ReaderToRgb(r.ColorToRGB(r.ReadCgmColor())));
    TPoint offset;
    if (!NextTileOffset(offset)) return;
    // A single tile that covers the whole image is taken to have no row padding, whatever the
    // element says.
    if (t.Tiles == TPoint{1, 1} && t.CellsPerTile == t.ImageCells) t.RowPadding = 0;
    d.ApplyPadding(t.RowPadding);
    d.Execute(offset, r, true);
}

void TkwCGMLoader::DoTile() {
    if (!FTileArray) return;
    TkwCGMReader& r = *FReader;
    TkwDecompressor& d = FTileArray->Decompressor;
    ReadTileCoding();
    // The precision read next belongs to this tile alone; the saved state returns when the method
    // ends.
    r.SaveColorParams();
    struct TRestore {
        TkwCGMReader& R;
        ~TRestore() { R.RestoreColorParams(); }
    } restore{r};
    r.ReadCO_Precision();
    TPoint offset;
    if (!NextTileOffset(offset)) return;
    d.ApplyPadding(0);
    d.Execute(offset, r, true);
}

void TkwCGMLoader::DoEndTileArray() {
    // Taking the array out of the member first leaves the loader without an open array on every
    // way out.
    std::unique_ptr<TkwCgmTileArray> tiles = std::move(FTileArray);
    if (!tiles) return;
    const TkwDecompressor& d = tiles->Decompressor;
    // The pixel step is the reciprocal of the cell size value: 4 gives a step of 0.25. A zero
    // gives a step of 1 instead of a division by zero.
    const double sx = tiles->CellSizePath != 0 ? 1 / tiles->CellSizePath : 1;
    const double sy = tiles->CellSizeLine != 0 ? 1 / tiles->CellSizeLine : 1;
    // Direction.X counts quarter turns, so 1 is 90 degrees. Direction.Y picks between 270 degrees
    // for 0 and 450, the same as 90, for 1.
    const double path = 90.0 * tiles->Direction.X * std::numbers::pi / 180;
    const double line = (180.0 * tiles->Direction.Y + 270) * std::numbers::pi / 180;
    const TFPoint at{tiles->Position.X, tiles->Position.Y - d.Height() * sy, 0};
    PlaceImage(d, at, {std::cos(path) * sx, std::sin(path) * sx, 0},
               {std::cos(line) * sy, std::sin(line) * sy, 0});
}

}  // namespace ravlin
