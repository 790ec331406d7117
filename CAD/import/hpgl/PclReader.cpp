// PCL and HP RTL sequences of a plot job: parameter groups, the PCL cursor, palettes and their
// stack, raster rows with their compression methods, and the image they make.
#include "CAD/import/hpgl/PclReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "CAD/import/hpgl/HpglReader.h"
#include "CAD/import/hpgl/HpglValues.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/ModelPicture.h"
#include "CAD/model/RasterImages.h"
#include "platform/core/Exception.h"

namespace ravlin {

namespace {

// Carries out the PCL and HP RTL sequences of a plot job. Ampersand, Font and Process pick a group
// by its next byte and let ReadGroup pass each value to a handler. Raster rows are decoded against
// the row before them and gather in FRows until BuildRaster merges their bit planes, writes a DIB
// in memory and has PlaceRasterImage put it into the drawing. The pixel format in FPCLBitmap has
// to be set before the rows come, as it decides how they are grouped. Palette entries hold blue in
// the lowest byte, the order a DIB colour table needs.
uint32_t Bgr(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16;
}

// A pen colour ($00BBGGRR) as a palette entry.
uint32_t PenEntry(uint32_t color) {
    // Red and blue change places: the pen colour 0x0000FF, red, becomes the entry 0xFF0000.
    return Bgr(uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16));
}

[[noreturn]] void Overflow() {
    throw platform::Exception("Overflow range");
}

// The output of a row decoder: a buffer of the row buffer's size (or the seed's), its length the
// end of the last byte written (and at least the seed's).
class TRowWriter {
public:
    // A seeded row starts as a copy of the seed, so bytes a delta method skips keep the value of
    // the row before. Seed must not be a view of Row, which is overwritten here.
    TRowWriter(std::vector<uint8_t>& Row, std::span<const uint8_t> Seed, bool Seeded) : FRow(Row) {
        FRow.assign(Seeded ? Seed.begin() : Seed.end(), Seed.end());
        FLength = FRow.size();
        FCapacity = std::max(TpclReader::kRowBuffer, Seed.size());
    }
    // The buffer grows ahead of the data, so the spare bytes are cut off here. Row has its right
    // length only once the writer is gone.
    ~TRowWriter() { FRow.resize(FLength); }
    void Put(size_t At, uint8_t Value) {
        if (At >= FCapacity) Overflow();
        // Growth doubles the size up to the capacity, but always reaches At. Bytes skipped over
        // are zero.
        if (At >= FRow.size()) FRow.resize(std::max(At + 1, std::min(FCapacity, FRow.size() * 2)));
        FRow[At] = Value;
        FLength = std::max(FLength, At + 1);
    }
    uint8_t At(size_t Index) const { return Index < FLength ? FRow[Index] : 0; }

private:
    std::vector<uint8_t>& FRow;
    size_t FLength = 0;
    size_t FCapacity = 0;
};

// Reads bytes of a row's data; 0 past the end.
struct TRowData {
    std::span<const uint8_t> Data;
    size_t Pos = 0;
    size_t Left() const { return Data.size() - Pos; }
    uint8_t Next() { return Pos < Data.size() ? Data[Pos++] : 0; }
    // A field of the command byte extended by the bytes that follow while each is 255.
    size_t Extended(size_t Value) {
        // The first byte below 255 is added too and ends the number: 31 followed by 255 and 4
        // gives 290, and a 0 byte ends it without adding anything.
        for (;;) {
            if (Pos >= Data.size()) return Value;
            const uint8_t b = Data[Pos++];
            Value += b;
            if (b != 255) return Value;
        }
    }
};

void DecodeRunLength(TRowData In, TRowWriter& Out) {
    size_t at = 0;
    // Pairs of a repeat count less one and a value: 3 and 170 write four bytes of 170. A single
    // byte left over is ignored.
    while (In.Left() >= 2) {
        const size_t count = size_t(In.Next()) + 1;
        const uint8_t value = In.Next();
        for (size_t i = 0; i < count; ++i) Out.Put(at++, value);
    }
}

void DecodePackBits(TRowData In, TRowWriter& Out) {
    size_t at = 0;
    while (In.Left() > 0) {
        const uint8_t c = In.Next();
        // Below 128 a command copies the next c + 1 bytes; above it, one byte is repeated 257 - c
        // times, so 254 writes three. 128 itself does nothing.
        if (c < 128) {
            // Literal bytes that are not all there are left out entirely, and the row ends with
            // what it has.
            if (In.Left() < size_t(c) + 1) return;
            for (size_t i = 0; i <= c; ++i) Out.Put(at++, In.Next());
        } else if (c > 128) {
            if (In.Left() == 0) return;
            const uint8_t value = In.Next();
            for (size_t i = 0; i < size_t(257 - c); ++i) Out.Put(at++, value);
        }
    }
}

void DecodeDeltaRow(TRowData In, TRowWriter& Out) {
    size_t at = 0;
    while (In.Left() > 0) {
        const uint8_t c = In.Next();
        // The top three bits are the number of replaced bytes less one, the low five the distance
        // from the last byte written. 0x42 skips two bytes and replaces three.
        const size_t count = size_t(c >> 5) + 1;
        size_t offset = c & 31;
        if (offset == 31) offset = In.Extended(offset);
        at += offset;
        for (size_t i = 0; i < count && In.Left() > 0; ++i) Out.Put(at++, In.Next());
    }
}

void DecodeReplacementDelta(TRowData In, TRowWriter& Out) {
    size_t at = 0, offsets = 0;
    while (In.Left() > 0) {
        const uint8_t c = In.Next();
        const bool run = (c & 0x80) != 0;
        // A run has two bits of offset and five of count, a literal four and three. 0xA3 skips one
        // byte and repeats a value five times; 0x0A skips one and copies three.
        size_t offset = run ? (c >> 5) & 3 : (c >> 3) & 15;
        size_t count = run ? size_t(c & 31) + 2 : size_t(c & 7) + 1;
        // A field at its maximum goes on in the bytes that follow. The offset's extension comes
        // before the count's, so this order matters. The counts compared below already include
        // their bias: 31 + 2 and 7 + 1.
        if (offset == (run ? 3u : 15u)) offset = In.Extended(offset);
        if (count == (run ? 33u : 8u)) count = In.Extended(count);
        offsets += offset;
        // Offsets adding up to more than this end the row, and what was written so far remains.
        if (offsets > 32768) return;
        at += offset;
        if (run) {
            if (In.Left() == 0) return;
            const uint8_t value = In.Next();
            for (size_t i = 0; i < count; ++i) Out.Put(at++, value);
        } else {
            for (size_t i = 0; i < count && In.Left() > 0; ++i) Out.Put(at++, In.Next());
        }
    }
}

// Pixels of three bytes, red first.
class TPixelRow {
public:
    explicit TPixelRow(TRowWriter& Out) : FOut(Out) {}
    // Bytes past the end of the row read as 0, so a pixel out there is black.
    uint32_t Get(size_t Pixel) const {
        return uint32_t(FOut.At(3 * Pixel)) << 16 | uint32_t(FOut.At(3 * Pixel + 1)) << 8 |
               FOut.At(3 * Pixel + 2);
    }
    void Put(size_t Pixel, uint32_t Rgb) {
        FOut.Put(3 * Pixel, uint8_t(Rgb >> 16));
        FOut.Put(3 * Pixel + 1, uint8_t(Rgb >> 8));
        FOut.Put(3 * Pixel + 2, uint8_t(Rgb));
    }

private:
    TRowWriter& FOut;
};

// A new pixel: a delta against the seed pixel (top bit set; red and green five signed bits,
// blue six signed bits of which the lowest is 0) or three bytes of the colour's upper bits.
uint32_t NewPixel(TRowData& In, uint32_t Seed) {
    const uint8_t b0 = In.Next();
    if (b0 & 0x80) {
        const uint32_t delta = uint32_t(b0) << 8 | In.Next();
        // Sign extension: in five bits 15 stays 15, 16 becomes -16 and 31 becomes -1.
        auto signedField = [](uint32_t v, int bits) {
            const int32_t x = int32_t(v);
            return (x & (1 << (bits - 1))) ? x - (1 << bits) : x;
        };
        const int32_t dr = signedField((delta >> 10) & 31, 5);
        const int32_t dg = signedField((delta >> 5) & 31, 5);
        const int32_t db = signedField((delta & 31) << 1, 6);
        // Each channel wraps within its byte: red 250 with a delta of 15 gives 9.
        const auto r = uint8_t(int32_t(Seed >> 16 & 0xFF) + dr);
        const auto g = uint8_t(int32_t(Seed >> 8 & 0xFF) + dg);
        const auto b = uint8_t(int32_t(Seed & 0xFF) + db);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    const uint8_t b1 = In.Next(), b2 = In.Next();
    uint32_t rgb = ((uint32_t(b0) << 16 | uint32_t(b1) << 8 | b2) << 1) & 0xFFFFFF;
    // The shift leaves the lowest blue bit empty, and it is filled from blue's top bit. Without
    // that white, sent as 7F FF FF, would come out as FFFFFE.
    if (rgb & 0x80) rgb |= 1;
    return rgb;
}

// The command byte has a run bit, two bits for the source of the first pixel, two of offset and
// three of count. Offsets and counts are in pixels, and reaching kLimit bytes ends the row. The
// row is overwritten from left to right, so pixels from at onwards still belong to the seed row
// while they are needed.
void DecodeNearLossless(TRowData In, TRowWriter& Out) {
    constexpr size_t kLimit = 32767;
    TPixelRow row(Out);
    // The cached colour starts as white in each row.
    uint32_t cached = 0xFFFFFF;
    size_t at = 0;
    while (In.Left() > 0) {
        const uint8_t c = In.Next();
        const bool run = (c & 0x80) != 0;
        const int source = (c >> 5) & 3;
        size_t offset = (c >> 3) & 3;
        if (offset == 3) offset = In.Extended(offset);
        size_t count = c & 7;
        const bool more = count == 7;
        at += offset;
        if (3 * at > kLimit) return;
        uint32_t pixel = 0xFFFFFF;
        if (source == 0) {
            pixel = NewPixel(In, row.Get(at));
            // Only a pixel read here is remembered; new pixels later in a literal do not change
            // the cached one.
            cached = pixel;
        } else if (source == 1) {
            pixel = at > 0 ? row.Get(at - 1) : 0xFFFFFF;
        } else if (source == 2) {
            // The pixel up and to the right: position at + 1 has not been written yet and still
            // holds the seed row.
            pixel = row.Get(at + 1);
        } else {
            pixel = cached;
        }
        if (run) {
            count += 2;
            // The extension follows the pixel's own bytes in the data, so it can't be read until
            // the pixel has been. A count field of 7 gives 9 plus the extension.
            if (more) count = In.Extended(count);
            if (3 * (at + count) > kLimit) return;
            for (size_t i = 0; i < count; ++i) row.Put(at++, pixel);
            continue;
        }
        if (3 * (at + 1) > kLimit) return;
        row.Put(at++, pixel);
        // The pixels after the first are new ones; a full count is followed by another.
        bool again = more;
        // With a count field of 7, then bytes 255 and 3 in the count places, 7 + 255 + 3 new
        // pixels follow the first one. Each is decoded against the seed pixel it replaces.
        for (;;) {
            for (size_t i = 0; i < count; ++i) {
                if (3 * (at + 1) > kLimit || In.Left() == 0) return;
                row.Put(at, NewPixel(In, row.Get(at)));
                ++at;
            }
            if (!again || In.Left() == 0) break;
            count = In.Next();
            again = count == 255;
        }
    }
}

}  // namespace

// Decodes one row into Row. False means a method that isn't supported, with Row left as it was.
// Output beyond the writer's capacity throws.
bool DecodePCLRow(int32_t Method, std::span<const uint8_t> Data, std::span<const uint8_t> Seed,
                  std::vector<uint8_t>& Row) {
    // These three methods describe changes against the row before; the others build the row from
    // nothing.
    const bool seeded = Method == 3 || Method == 9 || Method == 10;
    if (!seeded && Method != 0 && Method != 1 && Method != 2) return false;
    TRowWriter out(Row, Seed, seeded);
    const TRowData in{Data};
    switch (Method) {
        case 0:
            for (size_t i = 0; i < Data.size(); ++i) out.Put(i, Data[i]);
            break;
        case 1:
            DecodeRunLength(in, out);
            break;
        case 2:
            DecodePackBits(in, out);
            break;
        case 3:
            DecodeDeltaRow(in, out);
            break;
        case 9:
            DecodeReplacementDelta(in, out);
            break;
        // Only method 10 gets here, as the check above has turned away the rest.
        default:
            DecodeNearLossless(in, out);
            break;
    }
    return true;
}

TpclReader::TpclReader(TkwHPGLReader& Owner) : FHPGLReader(Owner) {
    FPalette[0] = 0xFFFFFF;
}

// Counts come from the job itself: negative ones become 0, and larger ones stop at the end of the
// data.
int64_t TpclReader::Clamp(int64_t Count) const {
    return std::clamp<int64_t>(Count, 0, FHPGLReader.FLimit - FHPGLReader.FPos);
}

void TpclReader::Skip(int64_t Count) {
    FHPGLReader.FPos += Clamp(Count);
}

// The result is a view into the job's data, not a copy, and may be shorter than asked for.
std::span<const uint8_t> TpclReader::Take(int64_t Count) {
    const std::span<const uint8_t> bytes(FHPGLReader.FPos, size_t(Clamp(Count)));
    FHPGLReader.FPos += bytes.size();
    return bytes;
}

// Reads values that each end in a letter. A lower-case letter means another value follows in the
// same group, a capital ends it: "3m120W" calls the handler with M and 3, then with W and 120. The
// handler may move the position past binary data before reading goes on.
template <typename THandler>
void TpclReader::ReadGroup(THandler&& Handler) {
    TkwHPGLReader& r = FHPGLReader;
    for (;;) {
        std::string value;
        while (!r.AtEnd() && !IsAsciiLetter(*r.FPos)) {
            // Overlong text is cut to 64 characters, but all of it is consumed.
            if (value.size() < 64) value += char(*r.FPos);
            ++r.FPos;
        }
        // A value without its closing letter is dropped when the data ends.
        if (r.AtEnd()) return;
        const uint8_t letter = r.NextByte();
        TGroupValue v{uint8_t(letter & ~0x20), false, 0, 0};
        std::string_view text(value);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        // An explicit sign, even a plus, makes a cursor move relative.
        v.Signed = !text.empty() && (text.front() == '+' || text.front() == '-');
        std::string_view digits = text;
        // std::from_chars accepts a minus but no plus, so the plus has to go first.
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        int64_t n = 0;
        // The text must be a number to its last character. "1.5" leaves Int at 0 and sets only
        // Number; text that is no number leaves both at 0.
        if (auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
            ec == std::errc() && end == digits.data() + digits.size() && !digits.empty())
            v.Int = n;
        double d = 0;
        if (auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), d,
                                             std::chars_format::fixed);
            ec == std::errc() && end == digits.data() + digits.size() && !digits.empty())
            v.Number = d;
        Handler(v);
        // The test needs the letter as it was read, since the handler's copy is already a capital.
        if (letter < 'a') return;
    }
}

// Groups that have no effect are still read to their end, so their bytes are not taken for plot
// instructions. False means that the byte names none of the groups known here.
bool TpclReader::Ampersand() {
    TkwHPGLReader& r = FHPGLReader;
    switch (r.NextByte()) {
        case 'a':
            ReadGroup([](const TGroupValue&) {});
            return true;
        case 'l':
            ReadGroup([&](const TGroupValue& v) {
                if (v.Letter == 'H') r.NewPage();
            });
            return true;
        case 'u':
            ReadGroup([&](const TGroupValue& v) {
                if (v.Letter == 'D') r.FMeasure = double(v.Int);
            });
            return true;
        default:
            return false;
    }
}

bool TpclReader::Font() {
    TkwHPGLReader& r = FHPGLReader;
    if (r.NextByte() != 's') return false;
    ReadGroup([&](const TGroupValue& v) {
        if (v.Letter != 'W') return;
        Skip(v.Int);
        // One byte after the data is passed over, unless it is the escape, 27, that opens the next
        // sequence.
        if (!r.AtEnd() && *r.FPos != 27) ++r.FPos;
    });
    return true;
}

bool TpclReader::Process() {
    TkwHPGLReader& r = FHPGLReader;
    switch (r.NextByte()) {
        case 'b':
            ReadGroup([&](const TGroupValue& v) { RasterData(v); });
            return true;
        case 'c':
            ReadGroup([&](const TGroupValue& v) {
                // The data has to be jumped over, or its bytes would be read as further values.
                if (v.Letter == 'W') Skip(v.Int);
            });
            return true;
        case 'g':
            ReadGroup([&](const TGroupValue& v) {
                // Any value in this group, not just W, sets the pixel format back to eight
                // separate planes.
                FPCLBitmap.Encode = 0;
                FPCLBitmap.BitIndex = 8;
                // A configuration of the raster to come, which changes nothing here.
                if (v.Letter == 'W') Skip(v.Int);
            });
            return true;
        case 'l':
            ReadGroup([&](const TGroupValue& v) {
                if (v.Letter == 'O') FROP = uint8_t(v.Int);
            });
            return true;
        case 'p':
            ReadGroup([&](const TGroupValue& v) { Cursor(v); });
            return true;
        case 'r':
            ReadGroup([&](const TGroupValue& v) { RasterControl(v); });
            return true;
        case 't':
            ReadGroup([&](const TGroupValue& v) {
                if (v.Letter == 'H')
                    FScaledRasterWidth = int32_t(std::clamp<int64_t>(v.Int, 0, 1 << 30));
                if (v.Letter == 'V')
                    FScaledRasterHeight = int32_t(std::clamp<int64_t>(v.Int, 0, 1 << 30));
                // A resolution of 0 is ignored and the earlier one stays in force.
                if (v.Letter == 'R' && v.Int != 0)
                    r.FRTLRes = int32_t(std::clamp<int64_t>(v.Int, -(1 << 30), 1 << 30));
            });
            return true;
        case 'v':
            ReadGroup([&](const TGroupValue& v) { Colour(v); });
            return true;
        default:
            return false;
    }
}

void TpclReader::Cursor(const TGroupValue& V) {
    TkwHPGLReader& r = FHPGLReader;
    switch (V.Letter) {
        case 'P':
            if (V.Int == 0)
                PushPalette();
            else
                PopPalette();
            break;
        case 'X':
            // A signed value moves from the current place, an unsigned one sets it: with a scale
            // of 2 and the cursor at 5, "+10" gives 25 and "10" gives 20.
            FPenPosition.X = (V.Signed ? FPenPosition.X : 0) + V.Number * r.FScale.X;
            break;
        case 'Y': {
            const double y = (V.Signed ? FPenPosition.Y : 0) + V.Number * r.FScale.Y;
            FPenPosition.Y = r.FIsPCL ? -y : y;
            break;
        }
        default:
            break;
    }
}

void TpclReader::RasterData(const TGroupValue& V) {
    switch (V.Letter) {
        case 'M':
            // Methods outside the known ones survive the clamp as values that DecodePCLRow turns
            // down.
            FCompress = int32_t(std::clamp<int64_t>(V.Int, -1, 255));
            break;
        // V brings one plane of a pixel row with more to come; W brings the last and goes through
        // TransferRow, which fills in planes that were not sent.
        case 'V':
            AddRow(V.Int);
            break;
        case 'W':
            TransferRow(V.Int);
            break;
        case 'Y':
            AppendEmptyRows(V.Int);
            break;
        default:
            break;
    }
}

void TpclReader::RasterControl(const TGroupValue& V) {
    switch (V.Letter) {
        case 'A':
            DropRows();
            // PlaceRasterImage reads two bits of this: bit 0 keeps the cursor's X as the left edge
            // outside PCL, bit 1 asks for the scaled size.
            FStartGraphicMode = int32_t(std::clamp<int64_t>(V.Int, INT32_MIN, INT32_MAX));
            break;
        case 'B':
        case 'C':
            BuildRaster();
            break;
        case 'S':
            // A width or height of 0 means that BuildRaster takes the size from the rows
            // themselves.
            FRasterWidth = int32_t(std::clamp<int64_t>(V.Int, 0, INT32_MAX));
            break;
        case 'T':
            FRasterHeight = int32_t(std::clamp<int64_t>(V.Int, 0, INT32_MAX));
            break;
        case 'U':
            SimpleColour(V.Int);
            break;
        default:
            break;
    }
}

void TpclReader::Colour(const TGroupValue& V) {
    switch (V.Letter) {
        case 'A':
        case 'B':
        case 'C':
            FPaletteEntry[size_t(V.Letter - 'A')] = uint8_t(V.Int);
            break;
        case 'I':
            if (V.Int >= 0 && V.Int <= 255)
                FPalette[size_t(V.Int)] = Bgr(FPaletteEntry[0], FPaletteEntry[1], FPaletteEntry[2]);
            break;
        case 'W':
            ConfigureImageData(V.Int);
            break;
        default:
            break;
    }
}

// Takes the pixel format from a block of up to 18 bytes, six single ones and then six words with
// the high byte first, and resets the start of the palette to match. A short block changes only
// the fields it reaches; an empty one just resets the palette for the format already set.
void TpclReader::ConfigureImageData(int64_t Count) {
    const std::span<const uint8_t> block = Take(Count);
    uint8_t bytes[18] = {};
    if (!block.empty())
        std::memcpy(bytes, block.data(), std::min<size_t>(block.size(), sizeof bytes));
    if (!block.empty()) {
        auto word = [&](size_t at) { return uint16_t(bytes[at] << 8 | bytes[at + 1]); };
        const size_t n = std::min<size_t>(block.size(), sizeof bytes);
        TkwPCLBitmap& c = FPCLBitmap;
        uint8_t* fields[] = {&c.ColorSpace, &c.Encode, &c.BitIndex,
                             &c.BitRed,     &c.BitGrn, &c.BitBlue};
        for (size_t i = 0; i < 6 && i < n; ++i) *fields[i] = bytes[i];
        uint16_t* words[] = {&c.WhiteRed, &c.WhiteGreen, &c.WhiteBlue,
                             &c.BlackRed, &c.BlackGreen, &c.BlackBlue};
        // A word is taken only if both its bytes are there: a block of 8 bytes sets WhiteRed and
        // no other word.
        for (size_t i = 0; i < 6 && 6 + 2 * i + 1 < n; ++i) *words[i] = word(6 + 2 * i);
    }
    // This encoding has no use for a palette, so the present one is kept.
    if (FPCLBitmap.Encode == 2) return;
    if (FPCLBitmap.BitIndex == 1) {
        FPalette[0] = 0xFFFFFF;
        FPalette[1] = 0;
        FPaletteCount = 2;
    } else if (FPCLBitmap.BitIndex == 2) {
        const uint32_t four[] = {0, Bgr(0, 0, 255), Bgr(0, 255, 0), 0xFFFFFF};
        std::copy(std::begin(four), std::end(four), FPalette.begin());
        FPaletteCount = 4;
    } else {
        // Bytes blue, green, red as given.
        const uint32_t eight[] = {0,
                                  Bgr(0, 0, 255),
                                  Bgr(0, 255, 0),
                                  Bgr(0, 255, 255),
                                  Bgr(255, 0, 0),
                                  Bgr(255, 0, 255),
                                  Bgr(255, 255, 0),
                                  0xFFFFFF};
        std::copy(std::begin(eight), std::end(eight), FPalette.begin());
        // The count covers the whole palette although only eight entries are set; the others keep
        // their colours.
        FPaletteCount = 256;
    }
}

// Sets the number of planes and a fixed set of colours. The sign chooses the set and the absolute
// value the planes, so 3 and -3 both give three planes. The pens are recoloured first and the
// palette is then copied from them, which keeps the two in step.
void TpclReader::SimpleColour(int64_t Value) {
    TkwHPGLReader& r = FHPGLReader;
    FPCLBitmap.Encode = 0;
    FPCLBitmap.BitIndex = uint8_t(std::min<int64_t>(std::abs(Value), 255));
    auto set = [&](std::initializer_list<uint32_t> colors) {
        int32_t pen = 0;
        for (const uint32_t color : colors) r.FHPPens[size_t(pen++)].Color = color;
    };
    switch (Value) {
        case 1:
            set({0xFFFFFF, 0});
            break;
        case 3:
            set({kHPNoColor, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF});
            break;
        case -3:
            set({0xFFFFFF, 0xFFFF00, 0xFF00FF, 0xFF0000, 0x00FFFF, 0x00FF00, 0x0000FF, 0});
            break;
        case -4:
            for (int32_t pen = 0; pen < 16; ++pen)
                r.FHPPens[size_t(pen)].Color = pen % 2 == 0 ? 0xFFFFFF : 0;
            break;
        // Other values leave the pens alone, but the palette is still filled from them below.
        default:
            break;
    }
    for (int32_t pen = 0; pen < 16; ++pen)
        FPalette[size_t(pen)] = PenEntry(r.FHPPens[size_t(pen)].Color);
    FPaletteCount = 16;
}

void TpclReader::PushPalette() {
    // A job that only pushes ends with a bounded stack: deeper pushes are left out.
    if (FSaved.size() >= kMaxPaletteDepth) return;
    const auto& pens = FHPGLReader.FHPPens;
    FSaved.push_back({FPCLBitmap, FPalette, FPaletteCount, {pens.begin(), pens.end()}});
}

void TpclReader::PopPalette() {
    if (FSaved.empty()) return;
    // The reference points into the stack, so everything is copied out before the entry is
    // removed.
    TSavedPalette& top = FSaved.back();
    FPCLBitmap = top.Config;
    FPalette = top.Palette;
    FPaletteCount = top.Count;
    std::copy(top.Pens.begin(), top.Pens.end(), FHPGLReader.FHPPens.begin());
    FSaved.pop_back();
}

// Zero has to be ruled out in particular, because TransferRow divides by the number of planes.
bool TpclReader::ValidBitIndex() const {
    const uint8_t bits = FPCLBitmap.BitIndex;
    return (bits >= 1 && bits <= 8) || bits == 24;
}

void TpclReader::DropRows() {
    FRows.clear();
    FRows.shrink_to_fit();
    // Both totals describe FRows and have to be cleared along with it.
    FRowBytes = 0;
    FMaxLen = 0;
}

void TpclReader::TransferRow(int64_t Count) {
    // Bit counts other than these cannot be laid out: the raster is dropped.
    if (!ValidBitIndex()) {
        // The data is passed over even though it can't be used, so reading goes on behind it.
        Skip(Count);
        DropRows();
        return;
    }
    // An even encoding sends each bit plane as a row of its own, an odd one whole pixels.
    if (FPCLBitmap.Encode % 2 == 0) {
        // The row of "W" is the last plane of its pixel row.
        const size_t planes = FPCLBitmap.BitIndex;
        // Counts the planes of this pixel row with the coming one included. With three planes and
        // four rows stored, k is 2, so one empty row goes in and the coming row is the sixth.
        size_t k = (FRows.size() + 1) % planes;
        if (k == 0) k = planes;
        for (; k < planes; ++k) AppendRow({});
    }
    AddRow(Count);
}

void TpclReader::AppendRow(std::vector<uint8_t> Row) {
    // A row over either limit is left out without an error. The size of the vector object is
    // counted as well, so even empty rows use up the allowance.
    if (FRows.size() >= kMaxRows || FRowBytes + Row.size() + sizeof Row > kMaxRasterBytes) return;
    FRowBytes += Row.size() + sizeof Row;
    FMaxLen = std::max(FMaxLen, int32_t(Row.size()));
    FRows.push_back(std::move(Row));
}

void TpclReader::AppendEmptyRows(int64_t Count) {
    // The count is cut to the room left before the loop, so a huge one costs no time; a negative
    // one adds nothing.
    Count = std::min<int64_t>(Count, int64_t(kMaxRows - std::min(kMaxRows, FRows.size())));
    for (int64_t i = 0; i < Count; ++i) AppendRow({});
}

// Decodes one block of data into rows. Methods 4 and 5 are containers that hold several rows: they
// set FCompress to the inner method, call back into the row functions and set it back afterwards.
// The other methods make at most one row.
void TpclReader::AddRow(int64_t Count) {
    TkwHPGLReader& r = FHPGLReader;
    Count = Clamp(Count);
    if (FCompress == 4) {
        if (Count < 4) return Skip(Count);
        const std::span<const uint8_t> head = Take(4);
        const uint32_t width =
            uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
        int64_t left = Count - 4;
        // Rows of no bytes would never use the block up.
        if (width == 0) return Skip(left);
        // The width is in pixels of one bit, rounded up to bytes: 20 gives 3 bytes per row. The
        // last row may be shorter.
        const int64_t rowBytes = (int64_t(width) + 7) / 8;
        // Without this change TransferRow would come back into this branch and take the row's
        // first bytes for another width.
        FCompress = 0;
        while (left > 0 && !r.AtEnd()) {
            const int64_t n = std::min(rowBytes, left);
            TransferRow(n);
            left -= n;
        }
        FCompress = 4;
        return;
    }
    if (FCompress == 5) {
        int64_t left = Count;
        // Each part starts with its method and a two-byte count, high byte first. For methods 0 to
        // 3 the count is in bytes, for 4 it is empty rows, and for 5 repeats of the last row.
        while (left > 2) {
            const std::span<const uint8_t> head = Take(3);
            left -= 3;
            const uint8_t method = head[0];
            const int64_t count = int64_t(head[1]) << 8 | head[2];
            if (method <= 3) {
                const int64_t n = std::min(count, left);
                FCompress = method;
                AddRow(n);
                FCompress = 5;
                left -= n;
            } else if (method == 4) {
                AppendEmptyRows(count);
            } else if (method == 5) {
                // A copy is needed, since AppendRow can move the rows in memory while it adds to
                // them.
                const std::vector<uint8_t> last =
                    FRows.empty() ? std::vector<uint8_t>() : FRows.back();
                for (int64_t i = 0; i < count && FRows.size() < kMaxRows &&
                                    FRowBytes + last.size() < kMaxRasterBytes;
                     ++i)
                    AppendRow(last);
            } else {
                break;
            }
        }
        // A rest too short for a head, or what follows an unknown method, is passed over.
        Skip(left);
        return;
    }
    // The bytes are taken before the method is checked, so a row that can't be decoded is still
    // consumed.
    const std::span<const uint8_t> data = Take(Count);
    std::vector<uint8_t> row;
    const std::span<const uint8_t> seed =
        FRows.empty() ? std::span<const uint8_t>() : std::span<const uint8_t>(FRows.back());
    if (DecodePCLRow(FCompress, data, seed, row)) AppendRow(std::move(row));
}

// Turns each group of plane rows into one row with a byte per pixel, holding a palette index. An
// incomplete last group is left out.
void TpclReader::MergePlanes() {
    const size_t planes = FPCLBitmap.BitIndex;
    const size_t width = size_t(FMaxLen) * 8;
    std::vector<std::vector<uint8_t>> merged;
    for (size_t first = 0; first + planes <= FRows.size(); first += planes) {
        std::vector<uint8_t> pixels(width, 0);
        // Going from the last plane to the first makes the first plane bit 0. Planes with bits 1,
        // 0, 1 give 1, then 2, then 5.
        for (size_t p = planes; p-- > 0;) {
            const std::vector<uint8_t>& plane = FRows[first + p];
            for (size_t x = 0; x < width; ++x) {
                const size_t byte = x / 8;
                // The leftmost pixel is the top bit of its byte. Where a plane is shorter than the
                // longest row, its bits are 0.
                const uint8_t bit =
                    byte < plane.size() ? uint8_t((plane[byte] >> (7 - x % 8)) & 1) : 0;
                pixels[x] = uint8_t(pixels[x] << 1 | bit);
            }
        }
        merged.push_back(std::move(pixels));
    }
    FRows = std::move(merged);
    // A row now has one byte per pixel, and BuildRaster works out the width from this length.
    FMaxLen = int32_t(width);
}

void TpclReader::BuildRaster() {
    // Whichever way the method is left, by an early return or an exception too, the rows are
    // dropped and the next raster starts empty.
    struct TDrop {
        TpclReader& R;
        ~TDrop() { R.DropRows(); }
    } drop{*this};
    if (FRows.empty() || !ValidBitIndex()) return;
    const TkwPCLBitmap& c = FPCLBitmap;
    int32_t bits = 0;
    bool palette = true;
    if (c.Encode == 2) {
        bits = 16;
        palette = false;
    } else if (c.Encode == 3 || c.Encode >= 5) {
        bits = 24;
        palette = false;
    } else if (c.BitIndex == 1) {
        bits = 1;
    } else if (c.BitIndex <= 4) {
        bits = 4;
    } else if (c.BitIndex <= 8) {
        bits = 8;
    } else {
        bits = 24;
        palette = false;
    }
    // Separate planes override the choice above: encoding 0 with three planes first gets 4 bits,
    // but is merged into indices of 8.
    if (c.Encode % 2 == 0 && c.BitIndex > 1 && c.Encode != 2) {
        MergePlanes();
        bits = 8;
        palette = true;
    }
    const int64_t rows = int64_t(FRows.size());
    int64_t height = FRasterHeight > 0 ? FRasterHeight : rows;
    int64_t width = FRasterWidth > 0 ? FRasterWidth : int64_t(FMaxLen) * 8;
    // The image can't be wider than the longest row: 30 bytes at 24 bits hold 10 pixels.
    width = std::min(width, int64_t(FMaxLen) * 8 / bits);
    height = std::min(height, rows);
    // DIB rows are padded to a multiple of four bytes: 10 pixels of 24 bits need 30 and take 32.
    const int64_t stride = (width * bits + 31) / 32 * 4;
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
        stride * height > int64_t(kMaxRasterBytes))
        return;
    const int32_t entries = palette ? 1 << bits : 0;
    // The buffer starts as zeros, so header fields not set below and the ends of short rows are 0.
    std::vector<uint8_t> dib(size_t(40 + 4 * entries + stride * height), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) dib[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    // A BITMAPINFOHEADER of 40 bytes, low byte first: width, height, one plane, bits per pixel,
    // image size and the number of colours. The colour table and then the pixels follow it.
    put32(0, 40);
    put32(4, uint32_t(width));
    put32(8, uint32_t(height));
    dib[12] = 1;
    dib[14] = uint8_t(bits);
    put32(20, uint32_t(stride * height));
    put32(32, uint32_t(entries));
    for (int32_t i = 0; i < entries; ++i) put32(size_t(40 + 4 * i), FPalette[size_t(i % 256)]);
    uint8_t* pixels = dib.data() + 40 + 4 * entries;
    for (int64_t y = 0; y < height; ++y) {
        // Rows are stored bottom-up.
        uint8_t* line = pixels + (height - 1 - y) * stride;
        const std::vector<uint8_t>& row = FRows[size_t(y)];
        const size_t n = std::min<size_t>(size_t(stride), row.size());
        if (n > 0) std::memcpy(line, row.data(), n);
        // The rows have red first, while a DIB wants blue first.
        if (bits == 24)
            for (size_t x = 0; x + 2 < n; x += 3) std::swap(line[x], line[x + 2]);
        FHPGLReader.ReportProgress(ppsRunning);
    }
    const double factor = PlaceRasterImage(dib, int32_t(width), int32_t(height));
    // The cursor moves on by the height of the image, so a raster that follows is placed after it.
    FPenPosition.Y += factor * double(height) * FHPGLReader.FScale.Y;
}

// Places the image at the cursor and returns what one row of it adds to the cursor's Y, before
// FScale.Y is applied. Position and axes may need different rotations, so FRotation is changed on
// the way and put back at the end.
double TpclReader::PlaceRasterImage(std::span<const uint8_t> Dib, int32_t Width, int32_t Height) {
    TkwHPGLReader& r = FHPGLReader;
    const int32_t rotation = r.FRotation;
    struct TRestore {
        TkwHPGLReader& R;
        int32_t Rotation;
        ~TRestore() { R.FRotation = Rotation; }
    } restore{r, rotation};
    const double resolution = r.FRTLRes != 0 ? double(r.FRTLRes) : 300.0;
    // The size of one pixel in plot units. Without scaling, an FMeasure of 1200 at a resolution of
    // 300 makes it 4; Y is negative, but only its absolute value goes into the size.
    const TFPoint dot =
        r.FScaling ? r.FScale : TFPoint{r.FMeasure / resolution, -r.FMeasure / resolution, 0};
    TFPoint origin{FPenPosition.X, FPenPosition.Y, 0};
    if (rotation == 0 && !r.FIsPCL && FRotationPage >= 0 && !FUseHPGLCAP) {
        r.FRotation = 270 - FRotationPage;
        origin.X = origin.X - r.FRealP2.X + r.FRealP1.X;
    }
    if (r.FIsPCL || (FStartGraphicMode & 1) == 0) origin.X = 0;
    TFPoint scratch;
    TFPoint position = r.PlotToDrawing(false, origin, scratch);
    position.Z = 0;
    double sx = 1, sy = 1;
    if (FStartGraphicMode & 2) {
        // A scaled width of 1440 for 300 pixels at a resolution of 300 gives 1440 / 300 * 300 /
        // 720 = 2. If just one side is given, the other takes its factor and the proportions hold;
        // with neither, both are 1.
        sx = double(FScaledRasterWidth) / Width * resolution / 720;
        sy = double(FScaledRasterHeight) / Height * resolution / 720;
        if (sx == 0) sx = sy;
        if (sx == 0) sx = 1;
        if (sy == 0) sy = sx;
    }
    auto* image = r.FDXFConverter->MakeObject<TkwDXFImageEnt>();
    // This has to come after PlotToDrawing, which needs the rotation set above for the position.
    // From here on the value governs the direction of the image's axes.
    if (rotation == 0 && !r.FIsPCL) r.FRotation = 90;
    const TFPoint size{std::fabs(Width * dot.X * 0.025) * sx,
                       std::fabs(Height * dot.Y * 0.025) * sy, 0};
    TFPoint u{1, 0, 0}, v{0, 1, 0};
    if (r.FRotation != 0) {
        const double a = r.FRotation * std::numbers::pi / 180, ca = std::cos(a), sa = std::sin(a);
        u = {ca, sa, 0};
        v = {-sa, ca, 0};
        // Shifts the insertion point by the image's height against its V axis: at 90 degrees a
        // height of 20 adds 20 to X and leaves Y alone.
        position.X += size.Y * sa;
        position.Y -= size.Y * ca;
    }
    image->SetPoint(position);
    // U and V each span a single pixel, so the full size is divided by the number of pixels.
    image->SetUVector({u.X * size.X / Width, u.Y * size.X / Width, 0});
    image->SetVVector({v.X * size.Y / Height, v.Y * size.Y / Height, 0});
    image->SetSize({double(Width), double(Height), 0});
    image->SetClippingBoundaryType(1);
    // If there is no picture service or it can't read the DIB, the image is still placed, without
    // a picture.
    if (const auto& fromDib = PictureServices().FromDib)
        if (std::unique_ptr<TkwModelPicture> picture = fromDib(Dib)) image->SetImage(*picture);
    r.FImgEnt = image;
    r.AddEntity(image);
    if (r.FLayout) r.FHatchIndex = r.FLayout->Count();
    if (r.FIsPCL) return -sy;
    if (r.FScaling) return sy;
    return r.FMeasure / resolution;
}

}  // namespace ravlin
