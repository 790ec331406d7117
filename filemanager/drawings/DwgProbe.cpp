/*
 * Reads the version text at the start of a DWG and turns its stored preview into a complete BMP
 * file in memory. The overloads for a path and for bytes in memory only supply a read function and
 * a size; the third one does the work: it reads the head, sets the version flags, follows the
 * image seeker and converts the DIB or PNG it finds. Nothing here reports an error: failure shows
 * as empty text, code 0 or an empty Bmp.
 */
#include "filemanager/drawings/DwgProbe.h"

#include <QBuffer>
#include <QImage>
#include <array>
#include <fstream>

#include "CAD/base/DwgStamp.h"

namespace qeldesk {

namespace {

// AC1012 is named because it shares code 2 with AC1009, which is older than R13. The other flags
// exclude each other: AC1018 has code 5 and sets R13OrLater and R2004 alone.
void SetFlags(TDwgPreview& p, std::string_view text) {
    const uint8_t code = DwgVersionCode(text);
    p.R13OrLater = text == "AC1012" || code >= 3;
    p.R2000 = code == 4;
    p.R2004 = code == 5;
    p.R2007 = code == 6;
    p.R2010 = code == 7;
    p.PngGeneration = code >= 8;
}

// With blackBackground, a white first colour means a drawing on white: its greys are inverted;
// else with monochrome every colour but white turns black.
void AdjustPalette(std::span<uint8_t> table, bool blackBackground, bool monochrome) {
    auto white = [](const uint8_t* q) { return q[0] == 255 && q[1] == 255 && q[2] == 255; };
    // Entries are four bytes, of which the first three are compared and changed. The loops stop
    // before an incomplete last entry.
    if (table.size() < 4) return;
    if (blackBackground && white(table.data())) {
        for (size_t i = 0; i + 4 <= table.size(); i += 4) {
            uint8_t* q = table.data() + i;
            // Grey 200 becomes 55 and white becomes 0, while an entry with unequal parts keeps its
            // colour. Pixels are indexes into this table, so they need no change.
            if (q[0] == q[1] && q[1] == q[2]) q[0] = q[1] = q[2] = uint8_t(255 - q[0]);
        }
    } else if (monochrome) {
        for (size_t i = 0; i + 4 <= table.size(); i += 4) {
            uint8_t* q = table.data() + i;
            if (!white(q)) q[0] = q[1] = q[2] = 0;
        }
    }
}

std::vector<uint8_t> BmpOfDib(std::span<const uint8_t> dib, bool blackBackground, bool monochrome) {
    std::vector<uint8_t> bmp = ravlin::DwgBmpOfDib(dib);
    // The bit count is stored low byte first at offset 28. The test for empty comes first because
    // these bytes exist only when a BMP was built. The table is changed in place inside bmp.
    if (!bmp.empty() && (bmp[28] | bmp[29] << 8) == 8)  // bits a pixel
        AdjustPalette(ravlin::DwgBmpColourTable(bmp), blackBackground, monochrome);
    return bmp;
}

// Converted so that callers handle one format only. RGB888 has neither palette nor alpha, and the
// wishes for a black background or monochrome are not applied to PNG previews.
std::vector<uint8_t> BmpOfPng(const std::vector<uint8_t>& png) {
    QImage image;
    if (!image.loadFromData(png.data(), int(png.size()), "PNG")) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP")) return {};
    return {bytes.begin(), bytes.end()};
}

}  // namespace

std::string DwgVersionText(std::span<const uint8_t> head) {
    return ravlin::DwgStampText(head);
}

uint8_t DwgVersionCode(std::string_view versionText) {
    const ravlin::TkwDwgVersionRow* v = ravlin::FindDwgVersion(versionText);
    // Only a row whose text equals the one asked counts; a found row with other text is treated as
    // unknown.
    return v && v->Text == versionText ? v->BrowserCode : 0;
}

std::string DwgVersionLabel(std::string_view versionText) {
    const ravlin::TkwDwgVersionRow* v = ravlin::FindDwgVersion(versionText);
    return v && v->Text == versionText ? std::string(v->Label) : std::string();
}

std::string ReadDwgVersionText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<uint8_t, 7> head{};
    // A file of fewer than seven bytes fails the whole read and gives empty text.
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return {};
    return DwgVersionText(head);
}

uint8_t DwgFileVersionCode(const std::string& path) {
    return DwgVersionCode(ReadDwgVersionText(path));
}

bool HasDwgSignature(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[2] = {};
    return in.read(head, 2) && head[0] == 'A' && head[1] == 'C';
}

TDwgPreview ExtractDwgPreview(const TDwgReadAt& readAt, uint64_t fileSize, bool blackBackground,
                              bool monochrome) {
    TDwgPreview preview;
    // Long enough for the version text and the four seeker bytes, so DwgImageSeekerOffset plus
    // four must stay within it.
    std::array<uint8_t, 0x11> head{};
    if (!readAt(0, head.size(), head.data())) return preview;
    // Set before the preview is looked for: LoadDwgThumbnail needs the version even when no
    // preview turns up.
    SetFlags(preview, DwgVersionText(head));
    if (!preview.R13OrLater) return preview;
    const auto* s = head.data() + ravlin::DwgImageSeekerOffset;
    // Low byte first: 40 01 00 00 in hex is 0x140, or 320. The casts keep a top byte of 0x80 or
    // more from turning negative and then widening to a huge offset.
    const uint64_t seeker =
        s[0] | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
    const ravlin::TkwDwgPreviewImage image =
        ravlin::ReadDwgPreviewImage(readAt, fileSize, seeker, true);
    if (image.Format == ravlin::TkwDwgPreviewImage::Png)
        preview.Bmp = BmpOfPng(image.Bytes);
    else if (image.Format == ravlin::TkwDwgPreviewImage::Dib)
        preview.Bmp = BmpOfDib(image.Bytes, blackBackground, monochrome);
    return preview;
}

TDwgPreview ExtractDwgPreview(std::span<const uint8_t> file, bool blackBackground,
                              bool monochrome) {
    return ExtractDwgPreview(ravlin::DwgMemoryReader(file), file.size(), blackBackground,
                             monochrome);
}

TDwgPreview ExtractDwgPreview(const std::string& path, bool blackBackground, bool monochrome) {
    // Opened at the end so that tellg gives the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const auto end = in.tellg();
    if (end < 0) return {};
    return ExtractDwgPreview(
        [&in](uint64_t offset, size_t size, uint8_t* out) {
            // A read past the end leaves the stream in a failed state in which later seeks and
            // reads fail too, so each read starts by clearing it.
            in.clear();
            in.seekg(std::streamoff(offset));
            return bool(in.read(reinterpret_cast<char*>(out), std::streamsize(size)));
        },
        uint64_t(end), blackBackground, monochrome);
}

}  // namespace qeldesk
