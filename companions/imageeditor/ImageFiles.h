#pragma once
// What the image editor reads and writes: raster files through the toolkit's readers, PCX
// through our own, EMF and WMF played through the metafile player; the save formats of its save
// dialog, PCX and OS/2 bitmaps through our own writers and GIF through giflib.
#include <QImage>
#include <array>
#include <cstdint>
#include <string>

namespace rastiv {

struct TImageInfo {
    std::string FileType;  // "JPEG", "TIFF", "PCX", "EMF", ...
    int32_t Dpi = 0;
    int32_t BitsPerPixel = 0;
};

// The whole picture of a file; false with `error` set when it cannot be read.
bool ReadImageFile(const std::string& path, QImage& image, TImageInfo& info, std::string& error);

// Whether the file's content is a picture the editor reads, whatever its name.
bool IsImageByContent(const std::string& path);

// Extensions accepted without looking at the content (upper case, with the dot).
bool IsAcceptedByExtension(const std::string& path);

struct TSaveFormat {
    const char* Description;
    const char* Extension;  // with the dot, lower case
};

// The save dialog's list, in its order.
extern const std::array<TSaveFormat, 7> SaveFormats;
enum TSaveFormatIndex : int32_t { sfJpeg, sfGif, sfTiff, sfPcx, sfPng, sfBitmap, sfOs2Bitmap };

// "JPEG Bitmap (JPG)|*.jpg|..." for the save dialog.
std::string SaveFilter();
// The first format whose description holds the file's extension (without the dot, upper case);
// -1 when none does.
int32_t SaveFormatOf(const std::string& path);

// Writes the picture in the format of `format` when the path has that format's extension, else
// in the format its extension names; false with `error` set on failure.
bool WriteImageFile(const QImage& image, const std::string& path, int32_t format,
                    std::string& error);

// The bits a pixel of the picture takes in its file: samples times bits per sample.
int32_t BitsPerPixelOf(const QImage& image);

}  // namespace rastiv
