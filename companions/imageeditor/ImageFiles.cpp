/*
 * Turns picture files into QImage objects and QImage objects into picture files. Reading loads the
 * whole file into memory, chooses a decoder mostly from the leading bytes, and describes the
 * decoded picture in a TImageInfo. Writing settles on a format first, encodes the complete file
 * into a byte vector, and hands that to ReplaceFile, the one place that touches the disk, so a
 * failed encoding leaves the target as it was. Standard exceptions from the decoders and encoders
 * are caught and reported as false with a message.
 */
#include "companions/imageeditor/ImageFiles.h"

#include <gif_lib.h>
#include <unistd.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "companions/imaging/Jpeg2000.h"
#include "platform/core/FileNames.h"
#include "platform/core/Streams.h"
#include "platform/graphics/GraphicConversions.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/PcxPicture.h"
#include "platform/graphics/QtImages.h"
#include "platform/graphics/base/Dib.h"

namespace fs = std::filesystem;

namespace rastiv {

namespace {

// Changes the ASCII letters a to z alone, so the result does not depend on the locale: "Scan.Jpg"
// gives ".JPG". The comparisons below all expect this upper-case form with its dot.
std::string UpperExtension(const std::string& path) {
    std::string ext = platform::ExtractFileExt(path);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return ext;
}

bool IsMetafileExtension(const std::string& ext) {
    return ext == ".EMF" || ext == ".WMF";
}

// A PCX header: its maker byte, a known version and coding.
bool LooksLikePcx(std::span<const uint8_t> bytes) {
    // The length test has to stand first, because the bytes after it are indexed without further
    // checks.
    return bytes.size() >= 128 && bytes[0] == 0x0A && bytes[1] <= 5 && bytes[2] <= 1;
}

// An EMF header record, or a placeable or plain WMF header.
bool LooksLikeMetafile(std::span<const uint8_t> bytes) {
    // 44 bytes are the 40 before the signature plus its own four. The first four bytes are the
    // record type 1, stored low byte first.
    if (bytes.size() >= 44 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0 &&
        std::memcmp(bytes.data() + 40, " EMF", 4) == 0)
        return true;
    static const uint8_t placeable[] = {0xD7, 0xCD, 0xC6, 0x9A};
    return bytes.size() >= 22 && std::memcmp(bytes.data(), placeable, 4) == 0;
}

QImage Jpeg2000Image(std::span<const uint8_t> bytes, std::string& error) {
    imaging::TJpeg2000Picture picture;
    if (!imaging::ReadJpeg2000(bytes, picture, error)) return {};
    // Both formats take four bytes a pixel, so one memcpy per row serves either. The row offset is
    // widened to size_t before multiplying, which keeps a large picture from overflowing 32 bits.
    QImage image(picture.Width, picture.Height,
                 picture.HasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int32_t y = 0; y < picture.Height; ++y)
        std::memcpy(image.scanLine(y), picture.Pixels.data() + size_t(y) * size_t(picture.Width),
                    size_t(picture.Width) * 4);
    return image;
}

QImage DrawMetafile(std::span<const uint8_t> bytes) {
    platform::Metafile metafile;
    metafile.LoadFromBytes(bytes);
    // A null image is the sign of failure here; ReadImageFile turns it into an error message.
    if (metafile.Empty()) return {};
    return platform::ToQImage(*platform::DrawGraphicToBitmap(metafile));
}

// Gives an unreadable file and an empty one the same answer, which suits IsImageByContent: neither
// is a picture.
std::vector<uint8_t> BytesOrNone(const std::string& path) {
    try {
        return platform::ReadFileBytes(path);
    } catch (const std::exception&) {
        return {};
    }
}

// The write callback giflib calls for its output. UserData is the vector GifFile passed to
// EGifOpen, so that vector must outlive the handle. Returning the full length tells giflib that
// the write succeeded.
int AppendGifBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto& out = *static_cast<std::vector<uint8_t>*>(gif->UserData);
    out.insert(out.end(), data, data + length);
    return length;
}

bool GifFile(const QImage& image, std::vector<uint8_t>& out) {
    // Up to 256 colours exactly; more are reduced by the toolkit's dithering to its palette.
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8);
    if (indexed.isNull()) return false;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendGifBytes, &error);
    if (!gif) return false;
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    const QList<QRgb> table = indexed.colorTable();
    // The map has 256 entries whatever the picture uses, matching the 8 bits declared below. With
    // a table of 10 colours, entries 10 to 255 become black and no pixel refers to them.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : 0;
        map->Colors[i] = {GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }
    const int w = indexed.width(), h = indexed.height();
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    // EGifPutLine wants a writable buffer, so each row is copied out of the const scan line. The
    // copy takes w bytes, leaving behind the padding that ends a scan line.
    std::vector<GifPixelType> row(static_cast<size_t>(w));
    for (int y = 0; ok && y < h; ++y) {
        std::memcpy(row.data(), indexed.constScanLine(y), row.size());
        ok = EGifPutLine(gif, row.data(), w) == GIF_OK;
    }
    // giflib made its own copy of the map for the screen descriptor, so this one is ours to free,
    // after success and failure alike.
    GifFreeMapObject(map);
    // The close call stands before "&& ok" so that it runs even when an earlier step failed; it
    // releases the handle and writes the trailer. Swapping the operands would leak the handle
    // after an error.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    return ok;
}

// JPEG, TIFF, PNG and Windows bitmaps, and whatever else the toolkit writes, by extension.
bool ToolkitFile(const QImage& image, const std::string& ext, std::vector<uint8_t>& out,
                 std::string& error) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // Drops the dot, so ".png" asks for "png". An empty extension starts at 0 instead, since
    // substr(1) on an empty string throws.
    QImageWriter writer(&buffer, QByteArray::fromStdString(ext.substr(ext.empty() ? 0 : 1)));
    if (!writer.write(image)) {
        error = writer.errorString().toStdString();
        return false;
    }
    out.assign(data.begin(), data.end());
    return true;
}

// Written beside the target and renamed over it, so a failed save leaves the old file whole.
bool ReplaceFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
    const fs::path target(path);
    fs::path temp = target;
    // The temporary file shares the target's directory, so the rename stays within one file
    // system. The process id keeps two running programs from writing to the same temporary name.
    temp += ".rastiv-" + std::to_string(::getpid());
    std::error_code ec;
    try {
        platform::WriteFileBytes(temp, bytes);
        // An existing target passes its permissions on to its replacement. A failure to set them
        // does not stop the save, because the rename below overwrites ec.
        const fs::file_status old = fs::status(target, ec);
        if (!ec && fs::exists(old)) fs::permissions(temp, old.permissions(), ec);
        fs::rename(temp, target, ec);
        if (!ec) return true;
        error = "Cannot write " + path + ": " + ec.message();
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Reached on failure alone. The message is already stored, so ec may be reused, and a
    // temporary file that was never created does no harm.
    fs::remove(temp, ec);
    return false;
}

// Packs the rows, top row first, into one vector of 32-bit ARGB words without gaps, the layout
// handed to the OS/2 bitmap encoder.
std::vector<uint8_t> CoreBitmapFile(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    platform::DibImage dib{argb.width(), argb.height(), false, {}};
    dib.Pixels.reserve(size_t(dib.Width) * size_t(dib.Height));
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
        dib.Pixels.insert(dib.Pixels.end(), line, line + argb.width());
    }
    return platform::EncodeCoreBitmapFile(dib);
}

}  // namespace

// The order must match TSaveFormatIndex, since WriteImageFile compares positions in this list with
// sfPcx, sfGif and sfOs2Bitmap. The descriptions are more than labels: SaveFormatOf searches them
// for the upper-case extension.
const std::array<TSaveFormat, 7> SaveFormats = {{
    {"JPEG Bitmap (JPG)", ".jpg"},
    {"CompuServe Bitmap (GIF)", ".gif"},
    {"TIFF Bitmap (TIF)", ".tif"},
    {"PaintBrush (PCX)", ".pcx"},
    {"Portable Network Graphics (PNG)", ".png"},
    {"Windows Bitmap (BMP)", ".bmp"},
    {"OS/2 Bitmap (BMP)", ".bmp"},
}};

std::string SaveFilter() {
    std::string filter;
    for (const TSaveFormat& f : SaveFormats) {
        if (!filter.empty()) filter += '|';
        filter.append(f.Description).append("|*").append(f.Extension);
    }
    return filter;
}

// Searches the description, not the Extension field, so "a.jpeg" finds "JPEG" in entry 0 and
// "a.tiff" finds "TIFF" in entry 2. "a.bmp" yields 5, the Windows entry, because it comes before
// the OS/2 one.
int32_t SaveFormatOf(const std::string& path) {
    const std::string ext = UpperExtension(path);
    // A lone dot or no extension would leave an empty search text, which is found in every
    // description.
    if (ext.size() < 2) return -1;
    for (size_t i = 0; i < SaveFormats.size(); ++i)
        if (std::string_view(SaveFormats[i].Description).find(ext.substr(1)) != std::string::npos)
            return int32_t(i);
    return -1;
}

bool IsAcceptedByExtension(const std::string& path) {
    const std::string ext = UpperExtension(path);
    for (const char* known : {".WMF", ".EMF", ".CAL", ".CALS", ".GP4"})
        if (ext == known) return true;
    return false;
}

bool IsImageByContent(const std::string& path) {
    const std::vector<uint8_t> bytes = BytesOrNone(path);
    if (bytes.empty()) return false;
    if (LooksLikePcx(bytes) || LooksLikeMetafile(bytes) || imaging::IsJpeg2000(bytes)) return true;
    // fromRawData refers to the vector's memory without copying it, so bytes must outlive both the
    // array and the buffer. The reader then identifies the format without decoding the whole
    // picture.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return !QImageReader::imageFormat(&buffer).isEmpty();
}

int32_t BitsPerPixelOf(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            return 1;
        case QImage::Format_Indexed8:
            // An indexed picture takes a byte a pixel in memory however few its colours, so the
            // palette size decides: 2 colours give 1 bit, 16 give 4 and 17 give 8.
            return image.colorCount() <= 2 ? 1 : image.colorCount() <= 16 ? 4 : 8;
        case QImage::Format_Grayscale8:
        case QImage::Format_Alpha8:
            return 8;
        case QImage::Format_Grayscale16:
            return 16;
        default:
            // The fourth byte of a 32-bit picture without alpha is padding, hence 24.
            return image.hasAlphaChannel() ? 32 : 24;
    }
}

bool ReadImageFile(const std::string& path, QImage& image, TImageInfo& info, std::string& error) {
    std::vector<uint8_t> bytes;
    try {
        bytes = platform::ReadFileBytes(path);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    const std::string ext = UpperExtension(path);
    info = {};
    try {
        // The extension counts here as well as the content, because LooksLikeMetafile recognises
        // just EMF and placeable WMF headers. The toolkit's reader comes last, for whatever the
        // three tests above it leave.
        if (IsMetafileExtension(ext) || LooksLikeMetafile(bytes)) {
            image = DrawMetafile(bytes);
            info.FileType = bytes.size() > 3 && bytes[0] == 1 && bytes[1] == 0 ? "EMF" : "WMF";
        } else if (imaging::IsJpeg2000(bytes)) {
            image = Jpeg2000Image(bytes, error);
            info.FileType = "JPEG 2000";
        } else if (LooksLikePcx(bytes)) {
            image = platform::ToQImage(platform::ReadPcxPicture(bytes));
            info.FileType = "PCX";
        } else {
            QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                      qsizetype(bytes.size()));
            QBuffer buffer(&data);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            info.FileType = reader.format().toUpper().toStdString();
            image = reader.read();
            if (image.isNull()) error = reader.errorString().toStdString();
        }
    } catch (const std::exception& e) {
        // Clearing the picture sends a decoder's exception through the same null test as an
        // ordinary failure.
        image = QImage();
        error = e.what();
    }
    if (image.isNull()) {
        if (error.empty()) error = "Unknown file format";
        return false;
    }
    info.BitsPerPixel = BitsPerPixelOf(image);
    // An inch is 0.0254 metres: 11811 dots per metre come to 299.9994 and round to 300. Without a
    // resolution, 96 is assumed.
    info.Dpi =
        image.dotsPerMeterX() > 0 ? int32_t(std::lround(image.dotsPerMeterX() * 0.0254)) : 96;
    return true;
}

bool WriteImageFile(const QImage& image, const std::string& path, int32_t format,
                    std::string& error) {
    const std::string ext = UpperExtension(path);
    auto extensionOf = [](int32_t i) { return UpperExtension(SaveFormats[size_t(i)].Extension); };
    // Keeps the caller's format when its extension fits, which is how the two ".bmp" entries are
    // told apart: 6 with "a.bmp" stays OS/2, while 0 with "a.bmp" becomes 5. An extension outside
    // the list, such as ".jpeg", leaves -1 and goes to ToolkitFile, which tries it by name.
    if (format < 0 || format >= int32_t(SaveFormats.size()) || extensionOf(format) != ext) {
        format = -1;
        for (size_t i = 0; i < SaveFormats.size() && format < 0; ++i)
            if (extensionOf(int32_t(i)) == ext) format = int32_t(i);
    }
    if (image.isNull()) {
        error = "There is no image to save";
        return false;
    }
    std::vector<uint8_t> bytes;
    try {
        if (format == sfPcx) {
            bytes = platform::WritePcxPicture(platform::FromQImage(image));
        } else if (format == sfOs2Bitmap) {
            bytes = CoreBitmapFile(image);
        } else if (format == sfGif) {
            if (!GifFile(image, bytes)) {
                error = "Cannot write " + path;
                return false;
            }
        } else if (!ToolkitFile(image, platform::ExtractFileExt(path), bytes, error)) {
            return false;
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return ReplaceFile(path, bytes, error);
}

}  // namespace rastiv
