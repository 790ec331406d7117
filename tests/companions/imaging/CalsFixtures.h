/*
 * Builds CALS raster files in memory for tests. Group4 encodes a TBitmap through libtiff, and
 * CalsFile puts the result behind a header made from the texts of CalsRecords. The bitmap also
 * serves as the expected picture, since PackedRow gives a row in the layout a bilevel decoder
 * returns. The size in the header is passed separately from the bitmap, so a test can make the two
 * disagree.
 */
#pragma once
// CALS files built in the test: a picture of bits, its Group 4 data from libtiff's encoder, and
// the sixteen header records around it.
#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One byte per pel, 1 = black.
struct TBitmap {
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Pels;
    uint8_t At(uint32_t x, uint32_t y) const { return Pels[size_t(y) * Width + x]; }
};

// Mixes 3 x 5 blocks, the diagonal and scattered pels, so the runs to be coded vary in length and
// position.
inline TBitmap TestPicture(uint32_t width, uint32_t height) {
    TBitmap bitmap{width, height, std::vector<uint8_t>(size_t(width) * height)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            bitmap.Pels[size_t(y) * width + x] =
                uint8_t((x / 3 + y / 5) % 4 == 0 || x == y || (x * 7 + y * 3) % 23 == 0);
    return bitmap;
}

// Packed MSB first, one row.
inline std::vector<uint8_t> PackedRow(const TBitmap& bitmap, uint32_t y) {
    // Rounds up to whole bytes: 75 pels take 10, and the 5 bits left over stay 0.
    std::vector<uint8_t> row((bitmap.Width + 7) / 8);
    for (uint32_t x = 0; x < bitmap.Width; ++x)
        if (bitmap.At(x, y)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    return row;
}

// The Group 4 data of the picture, through a scratch TIFF in `folder`.
inline std::string Group4(const TBitmap& bitmap, const std::string& folder) {
    const std::string scratch = folder + "/scratch.tif";
    TIFF* tif = TIFFOpen(scratch.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, bitmap.Width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, bitmap.Height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // Makes a set bit black, as in TBitmap.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // One strip holds all the rows, so raw strip 0 read below is the whole picture's data.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, bitmap.Height);
    for (uint32_t y = 0; y < bitmap.Height; ++y) {
        std::vector<uint8_t> row = PackedRow(bitmap, y);
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    // Closing writes out the strip and the directory, which the reopening below relies on.
    TIFFClose(tif);
    tif = TIFFOpen(scratch.c_str(), "r");
    std::string data(size_t(TIFFRawStripSize(tif, 0)), '\0');
    TIFFReadRawStrip(tif, 0, data.data(), tmsize_t(data.size()));
    TIFFClose(tif);
    ::unlink(scratch.c_str());
    return data;
}

inline std::string CalsRecord(const std::string& text) {
    std::string record = text;
    // Pads with blanks, and would also cut a text longer than 128 characters.
    record.resize(128, ' ');
    return record;
}

// The header records in the order such files carry them, then the data.
inline std::string CalsFile(const std::vector<std::string>& records, const std::string& data) {
    // Missing records are made up with blank ones, so up to sixteen records put the data at 16 *
    // 128 = 2048.
    std::string file;
    for (const std::string& record : records) file += CalsRecord(record);
    while (file.size() < 16 * 128) file += CalsRecord("");
    return file + data;
}

inline std::vector<std::string> CalsRecords(uint32_t width, uint32_t height,
                                            const std::string& orient = "000,270",
                                            const std::string& density = "0200") {
    char count[64];
    // Six digits are a minimum: 30000000 is written with all eight.
    std::snprintf(count, sizeof count, "rpelcnt: %06u,%06u", width, height);
    return {"srcdocid: NONE",
            "dstdocid: NONE",
            "txtfilid: NONE",
            "figid: NONE",
            "srcgph: NONE",
            "docls: NONE",
            "rtype: 1",
            "rorient: " + orient,
            count,
            "rdensty: " + density,
            "notes: NONE"};
}
