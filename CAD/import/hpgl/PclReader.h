#pragma once
// The PCL side of a plot job: the escape sequences of PCL and HP RTL that the plot reader hands
// over, the PCL cursor, the raster rows with their compression methods, planes and palettes,
// and the image entity they become on the page.
//
// Every count a sequence gives is held to the data that is left; a raster keeps at most kMaxRows
// rows and kMaxRasterBytes of decoded bytes, and the rows beyond are left out.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

class TkwHPGLReader;
struct TkwHPPen;

// Decodes one row compressed by a method (0 to 3, 9 or 10) against the previous row (the seed
// of the delta methods). False for another method; raises "Overflow range" when the row
// would pass the row buffer.
bool DecodePCLRow(int32_t Method, std::span<const uint8_t> Data, std::span<const uint8_t> Seed,
                  std::vector<uint8_t>& Row);

class TpclReader {
public:
    // A decoded row holds at most this many bytes (the seed's size when that is larger).
    static constexpr size_t kRowBuffer = 229372;
    static constexpr size_t kMaxRasterBytes = size_t(64) << 20;
    // Rows of planes for the highest bitmap a picture may have.
    static constexpr size_t kMaxRows = size_t(65535) * 8;
    static constexpr size_t kMaxPaletteDepth = 64;

    explicit TpclReader(TkwHPGLReader& Owner);
    TpclReader(const TpclReader&) = delete;
    TpclReader& operator=(const TpclReader&) = delete;

    // ESC &, ESC ( or ), and ESC *: the byte after the escape has been read; false when the
    // sequence is none this reader handles.
    bool Ampersand();
    bool Font();
    bool Process();

    bool HasRows() const { return !FRows.empty(); }
    // The collected rows as an image on the page; the rows are let go in every case.
    void BuildRaster();

    const TkwPCLBitmap& Config() const { return FPCLBitmap; }
    // Palette entries as bytes blue, green, red, 0 in a little-endian word.
    uint32_t PaletteEntry(int32_t Index) const { return FPalette[size_t(Index)]; }
    int32_t PaletteCount() const { return FPaletteCount; }
    size_t PaletteDepth() const { return FSaved.size(); }
    size_t RowCount() const { return FRows.size(); }

    TFPoint FPenPosition{};
    bool FUseHPGLCAP = false;
    int32_t FRotationPage = -1;

private:
    struct TSavedPalette {
        TkwPCLBitmap Config;
        std::array<uint32_t, 256> Palette;
        int32_t Count;
        std::vector<TkwHPPen> Pens;
    };
    // A value of a parameter group: its letter upper-cased, whether it was signed, its integer
    // (0 when it is none) and its number.
    struct TGroupValue {
        uint8_t Letter;
        bool Signed;
        int64_t Int;
        double Number;
    };
    template <typename THandler>
    void ReadGroup(THandler&& Handler);
    // The count held to [0, bytes left].
    int64_t Clamp(int64_t Count) const;
    void Skip(int64_t Count);
    std::span<const uint8_t> Take(int64_t Count);

    void RasterData(const TGroupValue& V);
    void RasterControl(const TGroupValue& V);
    void Colour(const TGroupValue& V);
    void Cursor(const TGroupValue& V);
    void ConfigureImageData(int64_t Count);
    void SimpleColour(int64_t Value);
    void PushPalette();
    void PopPalette();
    bool ValidBitIndex() const;
    void DropRows();
    void TransferRow(int64_t Count);
    void AddRow(int64_t Count);
    void AppendRow(std::vector<uint8_t> Row);
    void AppendEmptyRows(int64_t Count);
    void MergePlanes();
    // Places the bitmap block (header, colours, rows) and answers the cursor's advance factor.
    double PlaceRasterImage(std::span<const uint8_t> Dib, int32_t Width, int32_t Height);

    TkwHPGLReader& FHPGLReader;
    int32_t FCompress = 0;
    int32_t FMaxLen = 0;
    std::array<uint32_t, 256> FPalette{};
    int32_t FPaletteCount = 2;
    std::array<uint8_t, 3> FPaletteEntry{};  // red, green, blue
    // The configure-image-data block (its 18 bytes in file order, words high byte first).
    TkwPCLBitmap FPCLBitmap{0, 1, 1};
    int32_t FRasterHeight = 0, FRasterWidth = 0;
    uint8_t FROP = 252;
    std::vector<TSavedPalette> FSaved;
    int32_t FScaledRasterHeight = 0, FScaledRasterWidth = 0;
    int32_t FStartGraphicMode = 0;
    // The rows of the raster being collected; an empty row stays zero.
    std::vector<std::vector<uint8_t>> FRows;
    size_t FRowBytes = 0;
};

}  // namespace ravlin
