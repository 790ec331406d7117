#include "platform/graphics/PcxPicture.h"

#include <algorithm>
#include <vector>

#include "platform/core/ByteCursor.h"
#include "platform/graphics/Clipboard.h"

namespace platform {

namespace {

constexpr size_t kPcxHeaderSize = 128;
constexpr uint32_t DcxMagic = 987654321;
// A run byte and its value give at most 63 bytes.
constexpr uint64_t MaxRunGain = 32;
// The palette of 256-colour pictures: a marker and 256 triples at the very end.
constexpr uint8_t PaletteMarker = 0x0C;
constexpr size_t PaletteSize = 768;

struct TPcxHeader {
    uint8_t Manufacturer;
    uint8_t Version;
    uint8_t Encoding;
    uint8_t BitsPerPixel;
    uint16_t XMin, YMin, XMax, YMax;
    uint8_t Palette[48];
    uint8_t Planes;
    uint16_t BytesPerLine;
};

[[noreturn]] void InvalidPcx() {
    throw EInvalidGraphic("Image is not valid");
}

TPcxHeader ReadHeader(ByteCursor& in) {
    TPcxHeader h{};
    h.Manufacturer = in.ReadU8();
    h.Version = in.ReadU8();
    h.Encoding = in.ReadU8();
    h.BitsPerPixel = in.ReadU8();
    h.XMin = in.ReadU16();
    h.YMin = in.ReadU16();
    h.XMax = in.ReadU16();
    h.YMax = in.ReadU16();
    in.Skip(4);  // resolution
    in.ReadInto(h.Palette, sizeof h.Palette);
    in.Skip(1);
    h.Planes = in.ReadU8();
    h.BytesPerLine = in.ReadU16();
    in.Seek(kPcxHeaderSize);
    return h;
}

bool KnownLayout(const TPcxHeader& h) {
    switch (h.BitsPerPixel) {
        case 1:
            return h.Planes >= 1 && h.Planes <= 4;
        case 2:
        case 4:
            return h.Planes == 1;
        case 8:
            return h.Planes == 1 || h.Planes == 3 || h.Planes == 4;
        default:
            return false;
    }
}

// The scan lines, plane after plane within each line, as the data holds them; lines it does
// not reach stay zero.
std::vector<uint8_t> Unpack(std::span<const uint8_t> data, bool coded, size_t lineBytes,
                            size_t lines) {
    std::vector<uint8_t> out(lineBytes * lines);
    size_t made = 0, in = 0;
    while (made < out.size() && in < data.size()) {
        uint8_t b = data[in++];
        size_t count = 1;
        if (coded && (b & 0xC0) == 0xC0) {
            if (in == data.size()) break;
            count = b & 0x3F;
            b = data[in++];
        }
        count = std::min(count, out.size() - made);
        std::fill_n(out.begin() + long(made), count, b);
        made += count;
    }
    return out;
}

uint32_t Rgb(const uint8_t* triple) {
    return 0xFF000000u | uint32_t(triple[0]) << 16 | uint32_t(triple[1]) << 8 | triple[2];
}

// The colour table of indexed pictures: 2 colours black and white, up to 16 from the header,
// 256 from the end of the file or grey.
std::vector<uint32_t> ColorTable(const TPcxHeader& h, std::span<const uint8_t> bytes) {
    const int bits = h.BitsPerPixel * h.Planes;
    std::vector<uint32_t> table(size_t(1) << bits);
    if (bits == 1) {
        table = {0xFF000000u, 0xFFFFFFFFu};
    } else if (bits <= 4) {
        for (size_t i = 0; i < table.size(); ++i) table[i] = Rgb(h.Palette + 3 * i);
    } else if (bytes.size() >= kPcxHeaderSize + PaletteSize + 1 &&
               bytes[bytes.size() - PaletteSize - 1] == PaletteMarker) {
        const uint8_t* palette = bytes.data() + bytes.size() - PaletteSize;
        for (size_t i = 0; i < 256; ++i) table[i] = Rgb(palette + 3 * i);
    } else {
        for (uint32_t i = 0; i < 256; ++i) table[i] = 0xFF000000u | i * 0x010101u;
    }
    return table;
}

void PutRow(const TPcxHeader& h, const uint8_t* line, const std::vector<uint32_t>& table,
            int32_t width, uint32_t* out) {
    const size_t bpl = h.BytesPerLine;
    if (h.BitsPerPixel == 8 && h.Planes >= 3) {
        for (int32_t x = 0; x < width; ++x)
            out[x] = 0xFF000000u | uint32_t(line[x]) << 16 | uint32_t(line[bpl + size_t(x)]) << 8 |
                     line[2 * bpl + size_t(x)];
        return;
    }
    for (int32_t x = 0; x < width; ++x) {
        uint32_t index = 0;
        if (h.BitsPerPixel == 1) {
            for (int p = 0; p < h.Planes; ++p)
                index |= uint32_t((line[size_t(p) * bpl + size_t(x / 8)] >> (7 - x % 8)) & 1) << p;
        } else {
            const int bits = h.BitsPerPixel;
            const int perByte = 8 / bits;
            const uint8_t byte = line[size_t(x / perByte)];
            index = (byte >> (8 - bits * (x % perByte + 1))) & ((1u << bits) - 1);
        }
        out[x] = table[index];
    }
}

// One plane's line run-length coded: runs of up to 63 bytes, and a byte with both top bits
// set always as a run, since alone it would read as a count.
void PackLine(const uint8_t* line, size_t size, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < size;) {
        size_t run = 1;
        while (i + run < size && run < 63 && line[i + run] == line[i]) ++run;
        if (run > 1 || (line[i] & 0xC0) == 0xC0) out.push_back(uint8_t(0xC0 | run));
        out.push_back(line[i]);
        i += run;
    }
}

void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

}  // namespace

std::vector<uint8_t> WritePcxPicture(const Bitmap& picture) {
    const int32_t width = picture.Width(), height = picture.Height();
    if (width <= 0 || height <= 0) throw EInvalidGraphic("Image is not valid");
    const size_t bpl = (size_t(width) + 1) & ~size_t(1);
    std::vector<uint8_t> out(kPcxHeaderSize);
    out[0] = 0x0A;
    out[1] = 5;  // 24-bit pictures came with version 5
    out[2] = 1;
    out[3] = 8;
    PutU16(out, 8, uint32_t(width - 1));
    PutU16(out, 10, uint32_t(height - 1));
    PutU16(out, 12, 96);
    PutU16(out, 14, 96);
    out[65] = 3;
    PutU16(out, 66, uint32_t(bpl));
    PutU16(out, 68, 1);  // colour, not grey
    const size_t step = picture.PixelFormat() == pf24bit ? 3 : 4;
    std::vector<uint8_t> plane(bpl);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = picture.ScanLine(y);
        // Planes red, green, blue; the row holds blue, green, red.
        for (size_t channel = 3; channel-- > 0;) {
            for (int32_t x = 0; x < width; ++x) plane[size_t(x)] = row[size_t(x) * step + channel];
            PackLine(plane.data(), bpl, out);
        }
    }
    return out;
}

Bitmap ReadPcxPicture(std::span<const uint8_t> bytes) {
    TPcxHeader h{};
    try {
        ByteCursor in(bytes);
        h = ReadHeader(in);
    } catch (const EReadError&) {
        InvalidPcx();
    }
    if (h.Manufacturer != 0x0A || h.Encoding > 1 || !KnownLayout(h) || h.XMax < h.XMin ||
        h.YMax < h.YMin)
        InvalidPcx();
    const int32_t width = int32_t(h.XMax) - h.XMin + 1;
    const int32_t height = int32_t(h.YMax) - h.YMin + 1;
    if (width > Bitmap::MaxSide || height > Bitmap::MaxSide ||
        size_t(h.BytesPerLine) * 8 < size_t(width) * h.BitsPerPixel)
        InvalidPcx();
    const size_t lineBytes = size_t(h.BytesPerLine) * h.Planes;
    const std::span<const uint8_t> data = bytes.subspan(kPcxHeaderSize);
    // No more lines than the data could hold, so a short file claims no huge bitmap.
    const uint64_t most = uint64_t(data.size()) * (h.Encoding ? MaxRunGain : 1);
    if (uint64_t(lineBytes) * uint64_t(height) > most) InvalidPcx();
    const std::vector<uint8_t> lines = Unpack(data, h.Encoding == 1, lineBytes, size_t(height));
    const std::vector<uint32_t> table =
        h.BitsPerPixel == 8 && h.Planes >= 3 ? std::vector<uint32_t>() : ColorTable(h, bytes);
    Bitmap picture(width, height, pf32bit);
    for (int32_t y = 0; y < height; ++y)
        PutRow(h, lines.data() + size_t(y) * lineBytes, table, width,
               reinterpret_cast<uint32_t*>(picture.ScanLine(y)));
    return picture;
}

Bitmap ReadDcxPicture(std::span<const uint8_t> bytes) {
    try {
        ByteCursor in(bytes);
        if (in.ReadU32() != DcxMagic) InvalidPcx();
        const uint32_t first = in.ReadU32();
        // After the first offset at least the table's closing zero.
        if (first < 12 || first >= bytes.size()) InvalidPcx();
        // The page runs to the next page, or to the end of the file.
        const uint32_t next = in.ReadU32();
        const size_t end = next > first && next <= bytes.size() ? next : bytes.size();
        return ReadPcxPicture(bytes.subspan(first, end - first));
    } catch (const EReadError&) {
        InvalidPcx();
    }
}

}  // namespace platform
