/*
 * Decodes the tiles of a raster image, stored as T.6 fax data, plain or run-length cells, JPEG or
 * PNG, into one pixel buffer shared by all tiles. BeforeDecompress sizes the buffer and fills it
 * with white, ApplyPadding fixes the row length a tile is read with, and Execute then decodes one
 * tile at its offset; they are needed in this order. Cell and fax rows reach the buffer through
 * PutRun and whole pictures through PutPicture, and both clip to its bounds. Damaged or short data
 * ends a tile but keeps the rows already written.
 */
#include "CAD/import/cgm/CgmDecompress.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <exception>

#include <jpeglib.h>
#include <png.h>

#include "CAD/import/cgm/CgmBitStream.h"

namespace ravlin {

namespace {

// ----- fax codes: (run, code as written)

struct TkwFaxCode {
    // Runs below 64 end a sequence of codes; multiples of 64 are make-up codes that another code
    // must follow.
    int16_t Run;
    const char* Bits;
};

// No code is the beginning of another one of the same colour, which is why ReadRun may stop at the
// first match. That has to stay true for any change to these tables.
constexpr TkwFaxCode kWhiteCodes[] = {
    {0, "00110101"},     {1, "000111"},       {2, "0111"},         {3, "1000"},
    {4, "1011"},         {5, "1100"},         {6, "1110"},         {7, "1111"},
    {8, "10011"},        {9, "10100"},        {10, "00111"},       {11, "01000"},
    {12, "001000"},      {13, "000011"},      {14, "110100"},      {15, "110101"},
    {16, "101010"},      {17, "101011"},      {18, "0100111"},     {19, "0001100"},
    {20, "0001000"},     {21, "0010111"},     {22, "0000011"},     {23, "0000100"},
    {24, "0101000"},     {25, "0101011"},     {26, "0010011"},     {27, "0100100"},
    {28, "0011000"},     {29, "00000010"},    {30, "00000011"},    {31, "00011010"},
    {32, "00011011"},    {33, "00010010"},    {34, "00010011"},    {35, "00010100"},
    {36, "00010101"},    {37, "00010110"},    {38, "00010111"},    {39, "00101000"},
    {40, "00101001"},    {41, "00101010"},    {42, "00101011"},    {43, "00101100"},
    {44, "00101101"},    {45, "00000100"},    {46, "00000101"},    {47, "00001010"},
    {48, "00001011"},    {49, "01010010"},    {50, "01010011"},    {51, "01010100"},
    {52, "01010101"},    {53, "00100100"},    {54, "00100101"},    {55, "01011000"},
    {56, "01011001"},    {57, "01011010"},    {58, "01011011"},    {59, "01001010"},
    {60, "01001011"},    {61, "00110010"},    {62, "00110011"},    {63, "00110100"},
    {64, "11011"},       {128, "10010"},      {192, "010111"},     {256, "0110111"},
    {320, "00110110"},   {384, "00110111"},   {448, "01100100"},   {512, "01100101"},
    {576, "01101000"},   {640, "01100111"},   {704, "011001100"},  {768, "011001101"},
    {832, "011010010"},  {896, "011010011"},  {960, "011010100"},  {1024, "011010101"},
    {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"},
    {1344, "011011010"}, {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"},
    {1600, "010011010"}, {1664, "011000"},    {1728, "010011011"},
};

// Black runs have codes of their own: "11" is a run of 2 here but the start of longer codes among
// the white ones. The reader must therefore know the colour before it reads a run.
constexpr TkwFaxCode kBlackCodes[] = {
    {0, "0000110111"},
    {1, "010"},
    {2, "11"},
    {3, "10"},
    {4, "011"},
    {5, "0011"},
    {6, "0010"},
    {7, "00011"},
    {8, "000101"},
    {9, "000100"},
    {10, "0000100"},
    {11, "0000101"},
    {12, "0000111"},
    {13, "00000100"},
    {14, "00000111"},
    {15, "000011000"},
    {16, "0000010111"},
    {17, "0000011000"},
    {18, "0000001000"},
    {19, "00001100111"},
    {20, "00001101000"},
    {21, "00001101100"},
    {22, "00000110111"},
    {23, "00000101000"},
    {24, "00000010111"},
    {25, "00000011000"},
    {26, "000011001010"},
    {27, "000011001011"},
    {28, "000011001100"},
    {29, "000011001101"},
    {30, "000001101000"},
    {31, "000001101001"},
    {32, "000001101010"},
    {33, "000001101011"},
    {34, "000011010010"},
    {35, "000011010011"},
    {36, "000011010100"},
    {37, "000011010101"},
    {38, "000011010110"},
    {39, "000011010111"},
    {40, "000001101100"},
    {41, "000001101101"},
    {42, "000011011010"},
    {43, "000011011011"},
    {44, "000001010100"},
    {45, "000001010101"},
    {46, "000001010110"},
    {47, "000001010111"},
    {48, "000001100100"},
    {49, "000001100101"},
    {50, "000001010010"},
    {51, "000001010011"},
    {52, "000000100100"},
    {53, "000000110111"},
    {54, "000000111000"},
    {55, "000000100111"},
    {56, "000000101000"},
    {57, "000001011000"},
    {58, "000001011001"},
    {59, "000000101011"},
    {60, "000000101100"},
    {61, "000001011010"},
    {62, "000001100110"},
    {63, "000001100111"},
    {64, "0000001111"},
    {128, "000011001000"},
    {192, "000011001001"},
    {256, "000001011011"},
    {320, "000000110011"},
    {384, "000000110100"},
    {448, "000000110101"},
    {512, "0000001101100"},
    {576, "0000001101101"},
    {640, "0000001001010"},
    {704, "0000001001011"},
    {768, "0000001001100"},
    {832, "0000001001101"},
    {896, "0000001110010"},
    {960, "0000001110011"},
    {1024, "0000001110100"},
    {1088, "0000001110101"},
    {1152, "0000001110110"},
    {1216, "0000001110111"},
    {1280, "0000001010010"},
    {1344, "0000001010011"},
    {1408, "0000001010100"},
    {1472, "0000001010101"},
    {1536, "0000001011010"},
    {1600, "0000001011011"},
    {1664, "0000001100100"},
    {1728, "0000001100101"},
};

// Make-up codes above 1728, the same for both colours.
constexpr TkwFaxCode kExtendedCodes[] = {
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},  {1984, "000000010010"},
    {2048, "000000010011"}, {2112, "000000010100"}, {2176, "000000010101"}, {2240, "000000010110"},
    {2304, "000000010111"}, {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};

// The length of the longest code in the tables above; it sizes the lookup table and limits how
// many bits ReadRun tries.
constexpr int32_t kMaxCodeBits = 13;

// The run of a code of n bits with value v at index (1 << n) | v; -1 where none.
using TkwFaxTable = std::array<int16_t, 1 << (kMaxCodeBits + 1)>;

// The leading 1 in the key keeps the zeros a code starts with, so codes of different length never
// share an index: "0111" lands at binary 10111 = 23 and "00111" at 100111 = 39.
TkwFaxTable MakeFaxTable(std::span<const TkwFaxCode> ACodes) {
    TkwFaxTable t;
    t.fill(-1);
    const auto add = [&t](const TkwFaxCode& c) {
        uint32_t key = 1;
        for (const char* b = c.Bits; *b; ++b) key = (key << 1) | (*b == '1' ? 1u : 0u);
        t[key] = c.Run;
    };
    for (const TkwFaxCode& c : ACodes) add(c);
    // Added to both tables, so that ReadRun needs a single lookup per bit.
    for (const TkwFaxCode& c : kExtendedCodes) add(c);
    return t;
}

const TkwFaxTable& FaxTable(bool ABlack) {
    // Each table is built once, on the first call, and the language makes that initialisation safe
    // between threads.
    static const TkwFaxTable white = MakeFaxTable(kWhiteCodes);
    static const TkwFaxTable black = MakeFaxTable(kBlackCodes);
    return ABlack ? black : white;
}

enum TkwFaxMode : int8_t { fmEnd, fmPass, fmHorizontal, fmVertical, fmUncompressed };

struct TkwFaxModeCode {
    TkwFaxMode Mode;
    // Used by vertical codes only: how far the colour change lies to the right (positive) or left
    // (negative) of the change in the row above.
    int8_t Delta;
    const char* Bits;
};

constexpr TkwFaxModeCode kModeCodes[] = {
    {fmVertical, 0, "1"},        {fmVertical, 1, "011"},
    {fmVertical, -1, "010"},     {fmHorizontal, 0, "001"},
    {fmPass, 0, "0001"},         {fmVertical, 2, "000011"},
    {fmVertical, -2, "000010"},  {fmVertical, 3, "0000011"},
    {fmVertical, -3, "0000010"}, {fmUncompressed, 0, "0000001111"},
};

// The two-dimensional decoder of one tile: rows of AWidth cells, white (0) before the first.
class TkwT6Decoder {
public:
    // FChanges starts empty, which makes the reference row of the first row all white, as the
    // coding requires.
    TkwT6Decoder(TkwCustomMemoryStream& AReader, int32_t AWidth)
        : FReader(AReader), FWidth(AWidth), FRow(static_cast<size_t>(AWidth), 0) {}

    // Calls ARowDone with each completed row; false when it asks to stop.
    template <class TRowDone>
    void Run(TRowDone&& ARowDone) {
        FReader.BeginReadBits();
        // The position starts before the first cell, not on it: Changes looks for changes strictly
        // after a0, and one at column 0 would otherwise be missed.
        int32_t a0 = -1;
        bool black = false;
        while (!FReader.IsEndCommand()) {
            const TkwFaxModeCode* code = ReadMode();
            if (!code || code->Mode == fmEnd) return;
            const int32_t from = std::max(a0, 0);
            if (code->Mode == fmUncompressed) {
                if (!Uncompressed(a0, black, ARowDone)) return;
            } else if (code->Mode == fmPass) {
                // A pass skips a run of the row above that has no counterpart here: the cells up
                // to b2 take the current colour, and the colour stays as it is.
                const auto [b1, b2] = Changes(a0, black);
                Fill(from, b2, black);
                a0 = b2;
            } else if (code->Mode == fmHorizontal) {
                // Two runs follow, the first in the current colour and the second in the other
                // one, so the colour afterwards is the same as before.
                const int32_t first = ReadRun(black);
                const int32_t second = first < 0 ? -1 : ReadRun(!black);
                if (second < 0) return;
                // The sum is made in 64 bits and cut at the row's end, so long runs neither
                // overflow nor pass the row.
                const int64_t a1 = std::min<int64_t>(int64_t{from} + first, FWidth);
                const int64_t a2 = std::min<int64_t>(a1 + second, FWidth);
                Fill(from, static_cast<int32_t>(a1), black);
                Fill(static_cast<int32_t>(a1), static_cast<int32_t>(a2), !black);
                a0 = static_cast<int32_t>(a2);
            } else {
                // The change lies near b1 of the row above: with b1 = 12 and a delta of -2 the
                // current colour is filled up to column 10, and from there the other colour
                // begins.
                const int32_t a1 = Changes(a0, black).first + code->Delta;
                // A change behind the position or beyond the row is no valid code.
                if (a1 < from || a1 > FWidth) return;
                Fill(from, a1, black);
                a0 = a1;
                black = !black;
            }
            // A full row is handed over at once, and the next one starts again before its first
            // cell in white.
            if (a0 >= FWidth) {
                if (!NextRow(ARowDone)) return;
                a0 = -1;
                black = false;
            }
        }
    }

private:
    const TkwFaxModeCode* ReadMode() {
        // Maps a code, with a 1 in front as in MakeFaxTable, to its place in kModeCodes. The
        // longest code has 10 bits, so the key has at most 11.
        static const std::array<int8_t, 1 << 11> table = [] {
            std::array<int8_t, 1 << 11> t;
            t.fill(-1);
            for (size_t i = 0; i < std::size(kModeCodes); ++i) {
                uint32_t key = 1;
                for (const char* b = kModeCodes[i].Bits; *b; ++b)
                    key = (key << 1) | (*b == '1' ? 1u : 0u);
                t[key] = static_cast<int8_t>(i);
            }
            return t;
        }();
        uint32_t key = 1;
        for (int32_t n = 0; n < 10; ++n) {
            key = (key << 1) | (FReader.ReadBit() ? 1u : 0u);
            if (table[key] >= 0) return &kModeCodes[static_cast<size_t>(table[key])];
        }
        // Ten bits without a match end the tile. The regular end-of-block mark arrives here too,
        // since it begins with eleven zeros.
        return nullptr;
    }

    // A run of make-up codes and one terminating code; -1 for a code not in the tables.
    int32_t ReadRun(bool ABlack) {
        const TkwFaxTable& table = FaxTable(ABlack);
        int32_t total = 0;
        // A white run of 200 is written as 192 ("010111") and 8 ("10011"): the first adds and goes
        // on, the second is below 64 and returns the sum.
        for (;;) {
            uint32_t key = 1;
            int16_t run = -1;
            for (int32_t n = 0; n < kMaxCodeBits && run < 0; ++n) {
                key = (key << 1) | (FReader.ReadBit() ? 1u : 0u);
                run = table[key];
            }
            if (run < 0) return -1;
            total += run;
            if (run < 64) return total;
            // Stops a chain of make-up codes as soon as it exceeds the row, which also keeps the
            // sum from growing without limit.
            if (total > FWidth) return -1;
        }
    }

    // b1, the first change of the reference row after a0 to the colour a0 has not, and b2,
    // the change after it; the row's end where there is none.
    std::pair<int32_t, int32_t> Changes(int32_t a0, bool ABlack) const {
        // Changes alternate: the first one of a row turns to black.
        auto k = static_cast<size_t>(std::upper_bound(FChanges.begin(), FChanges.end(), a0) -
                                     FChanges.begin());
        // Changes at even places turn to black and those at odd places to white, and b1 must turn
        // to the colour opposite the current one. With changes at 3, 7 and 12, position 5 and
        // white current, the search finds 7, which turns to white, and steps on to 12; b2 is then
        // the row's end.
        if (k < FChanges.size() && (k % 2 == 0) == ABlack) ++k;
        const int32_t b1 = k < FChanges.size() ? FChanges[k] : FWidth;
        const int32_t b2 = k + 1 < FChanges.size() ? FChanges[k + 1] : FWidth;
        return {b1, b2};
    }

    void Fill(int32_t AFrom, int32_t ATo, bool ABlack) {
        // Both ends are held inside the row and the second never falls before the first, so a
        // reversed range fills nothing.
        AFrom = std::clamp(AFrom, 0, FWidth);
        ATo = std::clamp(ATo, AFrom, FWidth);
        std::fill(FRow.begin() + AFrom, FRow.begin() + ATo, ABlack ? 1 : 0);
    }

    template <class TRowDone>
    bool NextRow(TRowDone& ARowDone) {
        // The finished row becomes the reference for the next one. Starting from white makes the
        // first change turn to black, which Changes relies on: cells 0 0 1 1 0 give 2 and 4.
        FChanges.clear();
        uint8_t last = 0;
        for (int32_t i = 0; i < FWidth; ++i)
            if (FRow[static_cast<size_t>(i)] != last) {
                last = FRow[static_cast<size_t>(i)];
                FChanges.push_back(i);
            }
        if (!ARowDone(FRow)) return false;
        // The next row starts out white, with nothing left over from the finished one.
        std::fill(FRow.begin(), FRow.end(), 0);
        return true;
    }

    // Cells as written, until an exit code; reaching the row's end goes on in the next row.
    template <class TRowDone>
    bool Uncompressed(int32_t& a0, bool& ABlack, TRowDone& ARowDone) {
        // Position -1 means the start of the row, so writing begins at column 0.
        int32_t x = std::max(a0, 0);
        // Writes the white cells and then, if asked, one black cell. A full row is handed over
        // only when another cell needs room, so a run that ends exactly at the edge does not start
        // a new row.
        const auto put = [&](int32_t AWhites, bool ABlackAfter) {
            for (int32_t i = 0; i <= AWhites; ++i) {
                if (i == AWhites && !ABlackAfter) break;
                if (x >= FWidth) {
                    if (!NextRow(ARowDone)) return false;
                    x = 0;
                }
                FRow[static_cast<size_t>(x++)] = i == AWhites ? 1 : 0;
            }
            return true;
        };
        for (;;) {
            if (FReader.IsEndCommand()) return false;
            // The zeros before a 1 tell the code. Up to 4 are that many white cells and a black
            // one, so "001" writes white, white, black. Exactly 5 are five white cells with no
            // black. From 6 to 10 the mode ends after the zeros beyond six, so 7 write one white
            // cell and leave. Eleven zeros are no code.
            int32_t zeros = 0;
            while (zeros <= 10 && !FReader.ReadBit()) ++zeros;
            if (zeros <= 4) {
                if (!put(zeros, true)) return false;
            } else if (zeros == 5) {
                if (!put(5, false)) return false;
            } else if (zeros <= 10) {
                if (!put(zeros - 6, false)) return false;
                // The bit after an exit code gives the colour the normal modes go on with.
                ABlack = FReader.ReadBit();
                a0 = x;
                // Run expects a position inside the row. A row that is full at the exit is
                // therefore finished here, and the new row's white start replaces the colour just
                // read.
                if (x >= FWidth) {
                    if (!NextRow(ARowDone)) return false;
                    a0 = -1;
                    ABlack = false;
                }
                return true;
            } else {
                return false;
            }
        }
    }

    TkwCustomMemoryStream& FReader;
    int32_t FWidth;
    std::vector<uint8_t> FRow;
    // Columns, ascending, where the reference row changes colour; the first change turns to black
    // and they alternate from there.
    std::vector<int32_t> FChanges;
};

// ----- pictures from memory

struct TkwJpegError {
    // Must stay the first member: JpegFailed gets a pointer to the manager and casts it to the
    // whole structure.
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

// libjpeg does not allow its error handler to return, so control jumps back to the setjmp in
// DecodeJpeg.
[[noreturn]] void JpegFailed(j_common_ptr AInfo) {
    std::longjmp(reinterpret_cast<TkwJpegError*>(AInfo->err)->Jump, 1);
}

// Replaces the library's own handler, which would print its messages to the error stream.
void JpegQuiet(j_common_ptr) {}

// Baseline JPEG bytes as 0xAARRGGBB pixels; false when they are no picture or one too large.
bool DecodeJpeg(const std::vector<uint8_t>& AData, int32_t& AWidth, int32_t& AHeight,
                std::vector<uint32_t>& APixels, std::vector<uint8_t>& ARow) {
    if (AData.empty()) return false;
    jpeg_decompress_struct info;
    TkwJpegError error;
    // Has to be in place before the decompressor is created, because creating it can already
    // report an error.
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JpegFailed;
    error.Manager.output_message = JpegQuiet;
    // Nothing below holds an object a jump would skip: the buffers belong to the caller.
    if (setjmp(error.Jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, AData.data(), static_cast<unsigned long>(AData.size()));
    jpeg_read_header(&info, TRUE);
    // The header alone gives the size, so an oversized picture is turned away before memory is
    // taken for its pixels.
    if (int64_t{info.image_width} * info.image_height > TkwDecompressor::kMaxPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Must be set between reading the header and starting to decompress. It guarantees the three
    // bytes per pixel that ARow is sized for, whatever the file holds; a colour space the library
    // cannot turn into RGB ends in JpegFailed.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    AWidth = static_cast<int32_t>(info.output_width);
    AHeight = static_cast<int32_t>(info.output_height);
    APixels.assign(static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight), 0);
    ARow.assign(static_cast<size_t>(AWidth) * 3, 0);
    while (info.output_scanline < info.output_height) {
        // Taken before the read, which moves output_scanline on to the next line.
        const auto y = static_cast<size_t>(info.output_scanline);
        JSAMPROW row = ARow.data();
        jpeg_read_scanlines(&info, &row, 1);
        for (size_t x = 0; x < static_cast<size_t>(AWidth); ++x)
            APixels[y * static_cast<size_t>(AWidth) + x] =
                0xFF000000 | uint32_t{ARow[3 * x]} << 16 | uint32_t{ARow[3 * x + 1]} << 8 |
                ARow[3 * x + 2];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool DecodePng(const std::vector<uint8_t>& AData, int32_t& AWidth, int32_t& AHeight,
               std::vector<uint32_t>& APixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, AData.data(), AData.size())) return false;
    // The size is checked here, before the buffer is allocated from it.
    if (image.width == 0 || int64_t{image.width} * image.height > TkwDecompressor::kMaxPixels) {
        png_image_free(&image);
        return false;
    }
    // Set before PNG_IMAGE_SIZE, which computes the buffer size from the format: three bytes per
    // pixel and no alpha.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    AWidth = static_cast<int32_t>(image.width);
    AHeight = static_cast<int32_t>(image.height);
    APixels.resize(rgb.size() / 3);
    // Packs the bytes as opaque pixels: 0x10, 0x20, 0x30 become 0xFF102030.
    for (size_t i = 0; i < APixels.size(); ++i)
        APixels[i] = 0xFF000000 | uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 |
                     rgb[3 * i + 2];
    return true;
}

}  // namespace

bool TkwDecompressor::BeforeDecompress() {
    const int64_t w = int64_t{FNumberOfCells.X} * FNumberOfTiles.X;
    const int64_t h = int64_t{FNumberOfCells.Y} * FNumberOfTiles.Y;
    // Each side alone first: their product could pass 64 bits.
    if (w <= 0 || h <= 0 || w > kMaxPixels || h > kMaxPixels || w * h > kMaxPixels) {
        // A picture that is empty or too large leaves one white pixel, so the buffer is never
        // empty. The reserved compression makes Execute refuse its tiles for as long as it stays
        // set.
        FWidth = FHeight = 1;
        FPixels.assign(1, kWhite);
        FCompression = ctReserved;
        return false;
    }
    FWidth = static_cast<int32_t>(w);
    FHeight = static_cast<int32_t>(h);
    FPixels.assign(static_cast<size_t>(w * h), kWhite);
    return true;
}

void TkwDecompressor::ApplyPadding(int32_t APadding) {
    // Starts from the real cell count each time, so repeated calls do not add up.
    FOneLen = FNumberOfCells;
    if (APadding <= 0) return;
    // Rounds the row length up to a multiple of the padding: 10 cells padded to 8 give 17 / 8 * 8
    // = 16. The extra cells are read, but PutRun does not draw them.
    const int64_t padded = (int64_t{FOneLen.X} + APadding - 1) / APadding * APadding;
    // A padding far beyond any row's size is a damaged value: the row stays as it is.
    if (padded - FOneLen.X <= 4096) FOneLen.X = static_cast<int32_t>(padded);
}

// Decodes one tile whose first cell lies at AOffset in the whole picture. The result tells whether
// it was decoded; an unknown compression gives false without reading cells.
bool TkwDecompressor::Execute(const TPoint& AOffset, TkwCustomMemoryStream& AReader,
                              bool AReadSDR) {
    FOffset = AOffset;
    FReader = &AReader;
    // The reader belongs to the caller and is forgotten on every way out, also when the parameter
    // record raises.
    struct TForget {
        TkwDecompressor& D;
        ~TForget() { D.FReader = nullptr; }
    } forget{*this};
    // The record stands before the tile's cells, so it has to be read first for the reader to
    // reach them.
    if (AReadSDR) ReadParameterRecord();
    // Rows are counted in the whole picture; the row decoders move this on and PutRun draws at it.
    FRowIndex = FOffset.Y;
    switch (FCompression) {
        case ctT6:
            return DecodeT6();
        case ctUncompressed:
        case ctRLE:
            return DecodeCells();
        case ctBaselineJPEG:
        case ctPNGCopmM0:
            return DecodePicture();
        default:
            return false;
    }
}

void TkwDecompressor::ReadParameterRecord() {
    FSDR.clear();
    const int32_t n = FReader->ReadSDR();
    if (FCompression == ctPNGCopmM0 && n >= 30) {
        // A PNG decoder knows its data by these eight signature bytes. They go in front of the
        // bytes kept from the record, and DecodePicture appends the tile's own data to them.
        FSDR = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        FReader->ReadByteCount(4);
        for (int32_t i = 0; i < 26; ++i)
            FSDR.push_back(static_cast<uint8_t>(FReader->ReadByteCount(1)));
        FReader->ReadByteCount(1);
        for (int32_t i = 30; i < n; ++i) FReader->ReadByteCount(1);
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        const auto b = static_cast<uint8_t>(FReader->ReadByteCount(1));
        // The bytes of a PNG record too short for the branch above are read past but not kept, and
        // the tile's data then has to be a complete PNG by itself.
        if (FCompression != ctPNGCopmM0) FSDR.push_back(b);
    }
}

void TkwDecompressor::PutRun(int64_t AX, int64_t ACount, uint32_t AColor) {
    if (FRowIndex < 0 || FRowIndex >= FHeight) return;
    const int64_t from = std::max<int64_t>(AX, 0);
    // Cut at the tile's real cell count, not the padded one, so padding cells do not reach the
    // neighbouring tile: with 10 cells, a run of 5 at column 8 fills columns 8 and 9.
    const int64_t to = std::min<int64_t>(AX + ACount, FNumberOfCells.X);
    if (from >= to) return;
    const int64_t left = FOffset.X + from;
    // The right side of the picture is a second limit, for tiles that stand partly outside it.
    const int64_t right = std::min<int64_t>(FOffset.X + to, FWidth);
    if (left >= right) return;
    uint32_t* row = FPixels.data() + FRowIndex * FWidth;
    std::fill(row + left, row + right, AColor);
}

bool TkwDecompressor::DecodeCells() {
    const bool runs = FCompression == ctRLE;
    for (int32_t y = 0; y < FOneLen.Y; ++y) {
        bool ok = true;
        try {
            // Every row begins on a byte boundary, with no bits left from the one before.
            FReader->BeginReadBits();
            int64_t x = 0;
            while (x < FOneLen.X) {
                // Past the element's data there are no cells, only what was read last.
                if (FReader->IsEndCommand()) {
                    ok = false;
                    break;
                }
                // A run of 0 cells draws nothing and does not move x; the check for the end of the
                // data above still ends such a row.
                const int64_t count = runs ? FReader->ReadBits(16) : 1;
                // With a colour reader set, each cell or run brings its own colour, made opaque
                // here; without one, a single bit picks one of the two tile colours.
                const uint32_t colour = FProcReadColor ? 0xFF000000 | FProcReadColor()
                                                       : FColors[FReader->ReadBit() ? 1 : 0];
                PutRun(x, count, colour);
                x += count;
            }
        } catch (const std::exception&) {
            ok = false;
        }
        // Counted for a broken row as well, and before the clean-up, which may raise.
        ++FRowIndex;
        // Runs even after a failed row, so the reader is not left inside a byte. An error here
        // ends the tile like one in the cells.
        try {
            FReader->EndReadBits();
            if (FProcReadAlignBytes) FProcReadAlignBytes();
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok) return false;
    }
    return true;
}

bool TkwDecompressor::DecodeT6() {
    // The padded length, because the fax rows are coded with their padding; PutRun cuts it off
    // again.
    const int32_t width = FOneLen.X;
    if (width <= 0) return true;
    int32_t rows = 0;
    TkwT6Decoder decoder(*FReader, width);
    try {
        decoder.Run([&](const std::vector<uint8_t>& ARow) {
            // Runs of one colour at a time: white and black whatever the tile's colours.
            int32_t from = 0;
            // One step past the last cell closes the final run, and that test comes first so that
            // the row is not read beyond its end.
            for (int32_t x = 1; x <= width; ++x)
                if (x == width || ARow[static_cast<size_t>(x)] != ARow[static_cast<size_t>(from)]) {
                    PutRun(from, x - from, ARow[static_cast<size_t>(from)] ? kBlack : kWhite);
                    from = x;
                }
            ++FRowIndex;
            // Asks for more only while rows are missing: a tile of 2 rows stops after the second,
            // whatever data follows.
            return ++rows < FOneLen.Y;
        });
    } catch (const std::exception&) {
        // The end of the element's data ends the tile.
    }
    // A tile that ends early still counts as decoded, and its missing rows keep the colour the
    // buffer had.
    return true;
}

bool TkwDecompressor::DecodePicture() {
    // For PNG the data begins with the signature and header bytes that ReadParameterRecord
    // rebuilt.
    std::vector<uint8_t> data = FCompression == ctPNGCopmM0 ? FSDR : std::vector<uint8_t>{};
    try {
        FReader->BeginReadBits();
        // No tile can hold more bytes than the whole memory, so the loop ends even if the reader
        // never reports the end.
        for (int64_t i = 0; i < FReader->Size() && !FReader->IsEndCommand(); ++i)
            data.push_back(static_cast<uint8_t>(FReader->ReadByteCount(1)));
    } catch (const std::exception&) {
        // A JPEG cut short is still tried with the bytes read so far, while a PNG is given up.
        if (FCompression == ctPNGCopmM0) return false;
    }
    int32_t w = 0, h = 0;
    std::vector<uint32_t> pixels;
    // Lives here and not in DecodeJpeg, where an error jump would skip its destructor.
    std::vector<uint8_t> row;
    const bool decoded = FCompression == ctPNGCopmM0 ? DecodePng(data, w, h, pixels)
                                                     : DecodeJpeg(data, w, h, pixels, row);
    if (!decoded) return false;
    PutPicture(w, h, pixels);
    return true;
}

// Copies the picture at its own size, not scaled to the tile. Rows and columns outside the whole
// image are skipped, and the positions are summed in 64 bits so that a large offset cannot
// overflow.
void TkwDecompressor::PutPicture(int32_t AWidth, int32_t AHeight,
                                 const std::vector<uint32_t>& APixels) {
    for (int32_t y = 0; y < AHeight; ++y) {
        const int64_t row = int64_t{FOffset.Y} + y;
        if (row < 0 || row >= FHeight) continue;
        for (int32_t x = 0; x < AWidth; ++x) {
            const int64_t column = int64_t{FOffset.X} + x;
            if (column < 0 || column >= FWidth) continue;
            FPixels[static_cast<size_t>(row * FWidth + column)] =
                APixels[static_cast<size_t>(y) * static_cast<size_t>(AWidth) +
                        static_cast<size_t>(x)];
        }
    }
}

}  // namespace ravlin
