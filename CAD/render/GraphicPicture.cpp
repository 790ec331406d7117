/*
 * Keeps a picture as a graphic, as a device bitmap, or as both. Whichever form is missing is made
 * from the other on first demand and cached, so even const methods may fill a member. The graphic
 * takes precedence in size and emptiness queries, while drawing goes through the cached bitmap,
 * which has to be dropped whenever the graphic changes. The functions in the unnamed namespace
 * make pictures from files, fills, raw pixels, DIB blocks and encoded bytes, and turn an entity
 * into pixels. They are reached only through the shared table of services, so
 * InstallPictureServices has to run before they can be used.
 */
#include "CAD/render/GraphicPicture.h"

#include <filesystem>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "CAD/model/Converter.h"
#include "CAD/model/Fills.h"
#include "CAD/model/ImageFiles.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/ImagePictures.h"
#include "CAD/render/LentDrawing.h"
#include "CAD/render/StretchToBitmap.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/GraphicConversions.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/OleDataObject.h"
#include "platform/graphics/PictureFormats.h"
#include "platform/graphics/RasterSizes.h"
#include "platform/graphics/base/MetafileSizes.h"

namespace ravlin {

TkwGraphicPicture::TkwGraphicPicture(std::unique_ptr<platform::TGraphic> AGraphic)
    : FGraphic(std::move(AGraphic)) {}

// Only the bitmap is set here; Graphic() builds the graphic from it when something asks for one.
TkwGraphicPicture::TkwGraphicPicture(platform::Bitmap ABitmap)
    : FBitmap(std::make_unique<platform::Bitmap>(std::move(ABitmap))) {}

TkwGraphicPicture::~TkwGraphicPicture() = default;

// Wraps the device bitmap in a TkwBitmap the first time and keeps it. With neither form present
// the result is an empty bitmap, so callers get a reference in every case.
platform::TGraphic& TkwGraphicPicture::Graphic() const {
    if (!FGraphic) {
        auto bitmap = std::make_unique<platform::TkwBitmap>();
        if (FBitmap) bitmap->Assign(*FBitmap);
        FGraphic = std::move(bitmap);
    }
    return *FGraphic;
}

// The graphic answers when there is one, and the bitmap only in its absence. Width and Height
// choose in the same order, so the three agree with each other.
bool TkwGraphicPicture::Empty() const {
    return FGraphic ? FGraphic->Empty() : (!FBitmap || FBitmap->Empty());
}

int32_t TkwGraphicPicture::Width() const {
    return FGraphic ? FGraphic->Width() : (FBitmap ? FBitmap->Width() : 0);
}

int32_t TkwGraphicPicture::Height() const {
    return FGraphic ? FGraphic->Height() : (FBitmap ? FBitmap->Height() : 0);
}

bool TkwGraphicPicture::IsMonochrome() const {
    const auto* bitmap = dynamic_cast<const platform::TkwBitmap*>(FGraphic.get());
    return bitmap && bitmap->PixelFormat() == platform::pf1bit;
}

bool TkwGraphicPicture::IsMetafile() const {
    return dynamic_cast<const platform::Metafile*>(FGraphic.get()) != nullptr;
}

// AColor is written only when the result is true; otherwise the caller's value stays.
bool TkwGraphicPicture::FileTransparentColor(uint32_t& AColor) const {
    bool transparent = false;
    const platform::TColor colour =
        platform::GetPngTransparentColor(FGraphic.get(), transparent, platform::clWhite);
    if (transparent) AColor = uint32_t(colour);
    return transparent;
}

// A picture that has only its bitmap is copied as such, without making a graphic first. In the
// other case only the graphic is copied, and the clone makes its own drawing bitmap when it needs
// one. Null when the graphic can't be cloned.
std::unique_ptr<TkwModelPicture> TkwGraphicPicture::Clone() const {
    if (!FGraphic && FBitmap) return std::make_unique<TkwGraphicPicture>(*FBitmap);
    std::unique_ptr<platform::TGraphic> copy = platform::CloneGraphic(Graphic());
    if (!copy) return nullptr;
    return std::make_unique<TkwGraphicPicture>(std::move(copy));
}

std::unique_ptr<TkwModelPicture> TkwGraphicPicture::AsBitmap() const {
    // The engine's own bitmap already; a decoded file (a PNG, a JPEG...) becomes one.
    if (Empty() || !FGraphic) return Clone();
    const platform::TGraphic& graphic = *FGraphic;
    // typeid matches the exact class, where dynamic_cast would also accept derived ones, so a
    // class derived from TkwBitmap still goes through the conversion below.
    if (typeid(graphic) == typeid(platform::TkwBitmap)) return Clone();
    std::unique_ptr<platform::TkwBitmap> bitmap = platform::CreateBitmapFromGraphic(Graphic());
    if (!bitmap) return nullptr;
    return std::make_unique<TkwGraphicPicture>(std::move(bitmap));
}

// Paints the picture over white with one colour keyed out and returns the result as a new 24-bit
// picture. Null tells the caller to go on with the picture as it is: it is empty, a metafile, or a
// plain copy with no transparency asked for. A raster with another operation than a copy, or with
// its own transparency, is redrawn even when ATransparent is false.
std::unique_ptr<TkwModelPicture> TkwGraphicPicture::KeyedOnWhite(bool ATransparent,
                                                                 uint32_t AKeyColor) const {
    if (Empty() || IsMetafile()) return nullptr;
    const auto* raster = dynamic_cast<const platform::TkwBitmap*>(FGraphic.get());
    // A transparent raster is drawn by an "and" as well.
    const bool copied =
        !raster || (raster->ROPCode() == platform::SRCCOPY && !raster->Transparent());
    if (copied && !ATransparent) return nullptr;
    try {
        platform::Bitmap pixels;
        if (raster) {
            // The pixels as they are, not as the operation would leave them on a blank bitmap.
            platform::TkwBitmap plain;
            plain.Assign(raster);
            // SetROP takes the operation's index byte, while ROPCode gives the full code: SRCCOPY
            // is 0x00CC0020, and shifted right by 16 it leaves 0xCC.
            plain.SetROP(uint8_t(platform::SRCCOPY >> 16));
            plain.SetTransparent(false);
            plain.AssignTo(pixels);
        } else {
            pixels = DrawingBitmap();
        }
        if (pixels.Empty()) return nullptr;
        const double w = pixels.Width(), h = pixels.Height();
        platform::Bitmap out(pixels.Width(), pixels.Height(), platform::pf24bit);
        out.Fill(platform::clWhite);
        platform::TImageOptions options;
        options.UseColorKey = true;
        // Equal low and high ends make the key a single colour, not a range.
        options.KeyLow = options.KeyHigh = platform::ColorToOpaqueARGB(AKeyColor);
        // The upper left, upper right and lower left corners of the target; with the source
        // rectangle of the same size the pixels map one to one.
        const platform::TPointF dest[3] = {{0, 0}, {w, 0}, {0, h}};
        out.GetCanvas().DrawImage(pixels, dest, {0, 0, w, h}, options);
        return std::make_unique<TkwGraphicPicture>(std::move(out));
    } catch (const std::exception&) {
        // Out of memory: the picture goes as it is.
        return nullptr;
    }
}

// Zero means that the picture isn't tiled: it is empty or a metafile that counts as small. The
// other pictures give at least the product of columns and rows that GetTiling finds.
int32_t TkwGraphicPicture::TileCount() const {
    if (Empty()) return 0;
    if (const auto* metafile = dynamic_cast<const platform::Metafile*>(FGraphic.get())) {
        platform::TMetafileSizeInfo info;
        info.Bytes = metafile->EmfSize();
        if (platform::IsSmallMetafile(info)) return 0;
    }
    int32_t cols = 0, rows = 0, tileWidth = 0, tileHeight = 0;
    // The result needs no check, as GetTiling fails only for an empty picture, and that case has
    // returned above.
    GetTiling(cols, rows, tileWidth, tileHeight);
    return cols * rows;
}

// On false the four outputs are left untouched. The pixel format takes part in the tiling, so it
// is read from whichever form the picture has.
bool TkwGraphicPicture::GetTiling(int32_t& ACols, int32_t& ARows, int32_t& ATileWidth,
                                  int32_t& ATileHeight) const {
    if (Empty()) return false;
    const platform::TPixelFormat format =
        FGraphic ? platform::GetGraphicPixelFormat(FGraphic.get())
                 : (FBitmap ? FBitmap->PixelFormat() : platform::pfCustom);
    platform::TPoint last, tile;
    platform::GetImageTiling(Width(), Height(), format, last, tile);
    // GetImageTiling gives the indexes of the last tile, not counts: a last.X of 2 means 3
    // columns.
    ACols = last.X + 1;
    ARows = last.Y + 1;
    ATileWidth = tile.X;
    ATileHeight = tile.Y;
    return true;
}

// An empty string means that the picture can't be saved, and SaveToFile relies on it. Without a
// graphic the answer is a bitmap's extension, because Graphic() will make a TkwBitmap out of the
// device bitmap.
std::string TkwGraphicPicture::SaveExtension() const {
    if (!FGraphic || dynamic_cast<const platform::TkwBitmap*>(FGraphic.get())) return ".BMP";
    if (dynamic_cast<const platform::Metafile*>(FGraphic.get())) return ".emf";
    return {};
}

bool TkwGraphicPicture::SaveToFile(const std::string& AFileName) const {
    if (Empty() || SaveExtension().empty()) return false;
    try {
        Graphic().SaveToFile(AFileName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Packs the piece of AWidth by AHeight pixels that starts at ALeft, ATop. An empty string stands
// for an empty picture, a piece without size or a failure on the way.
std::string TkwGraphicPicture::OleStorage(int32_t ALeft, int32_t ATop, int32_t AWidth,
                                          int32_t AHeight, uint32_t AFormat) const {
    if (Empty() || AWidth <= 0 || AHeight <= 0) return {};
    // The whole picture shifted so that the piece begins at the origin. With ALeft 100 and a width
    // of 300 it spans -100 to 200, which puts the picture's column 100 at 0.
    const platform::TRect whole{-ALeft, -ATop, Width() - ALeft, Height() - ATop};
    std::vector<uint8_t> bytes;
    try {
        if (AFormat == platform::CF_ENHMETAFILE) {
            // This format stores the whole graphic; the piece's rectangle plays no part here.
            bytes = platform::GraphicToOleStorage(Graphic(), AFormat);
        } else if (AFormat == platform::CF_METAFILEPICT) {
            platform::Metafile piece;
            // Pixels at 96 per inch become hundredths of a millimetre: 96 pixels give 2540, that
            // is 25.4 mm. The product is taken in 64 bits because it would overflow 32 bits from
            // about 845 thousand pixels on.
            piece.SetMMWidth(int32_t(int64_t(AWidth) * 2540 / 96));
            piece.SetMMHeight(int32_t(int64_t(AHeight) * 2540 / 96));
            {
                // The inner block ends the canvas before the metafile is packed below, so the
                // drawing is finished by then. Keep that order.
                platform::MetafileCanvas canvas(piece);
                canvas.StretchDraw(whole, Graphic());
            }
            bytes = platform::GraphicToOleStorage(piece, AFormat);
        } else {
            platform::Bitmap piece(AWidth, AHeight, platform::pf24bit);
            // Where the piece reaches beyond the picture, this white remains.
            piece.Fill(platform::clWhite);
            piece.GetCanvas().Draw(-ALeft, -ATop, DrawingBitmap());
            platform::TkwBitmap graphic;
            graphic.Assign(piece);
            bytes = platform::GraphicToOleStorage(graphic, AFormat);
        }
    } catch (const std::exception&) {
        return {};
    }
    return {bytes.begin(), bytes.end()};
}

// Positive turns go counterclockwise, so 1 becomes -90 for Rotate. A graphic that isn't a
// TkwBitmap, a metafile for instance, is replaced by a raster for good; if it can't be converted,
// the picture stays as it was.
void TkwGraphicPicture::RotateQuarterTurns(int32_t ATurns) {
    auto* bitmap = dynamic_cast<platform::TkwBitmap*>(&Graphic());
    std::unique_ptr<platform::TkwBitmap> converted;
    if (!bitmap) {
        converted = platform::CreateBitmapFromGraphic(Graphic());
        if (!converted) return;
        bitmap = converted.get();
    }
    // The bitmap turns clockwise for positive angles.
    bitmap->Rotate(-90 * ATurns);
    // The converted bitmap takes over only after it has turned, so an exception from Rotate leaves
    // the old graphic in place.
    if (converted) FGraphic = std::move(converted);
    // The cached bitmap still shows the unturned picture. It may be dropped only now, since for a
    // picture made from a bitmap Graphic() above has just read its pixels from it.
    FBitmap.reset();
}

// A positive AFactor alone decides the scale and AMaxSide is ignored. Otherwise the longer side is
// brought down to AMaxSide and the proportions stay: 4000 by 1000 with a limit of 800 gives 800 by
// 200. A picture within the limit keeps its size, but is still redrawn on white in 24 bits.
std::unique_ptr<TkwModelPicture> TkwGraphicPicture::Reduced(int32_t AFactor,
                                                            int32_t AMaxSide) const {
    if (Empty()) return nullptr;
    if (AFactor > 0) {
        std::unique_ptr<platform::TkwBitmap> copy =
            platform::CreateScaledBitmap(Graphic(), AFactor);
        return copy ? std::make_unique<TkwGraphicPicture>(std::move(copy)) : nullptr;
    }
    const int32_t longer = std::max(Width(), Height());
    const double f = longer > AMaxSide ? double(AMaxSide) / longer : 1.0;
    // A very thin picture would round to no width at all: 2 pixels at a scale of 0.1 give 0, which
    // is raised to 1.
    const int32_t w = std::max(1, int32_t(std::lround(Width() * f)));
    const int32_t h = std::max(1, int32_t(std::lround(Height() * f)));
    platform::Bitmap bmp(w, h, platform::pf24bit);
    bmp.Fill(platform::clWhite);
    bmp.GetCanvas().StretchDraw({0, 0, w, h}, Graphic());
    return std::make_unique<TkwGraphicPicture>(std::move(bmp));
}

// Made once and kept, so later changes to the object behind Graphic() don't show in it. The
// reference holds until RotateQuarterTurns drops the bitmap. A picture without content gives an
// empty bitmap.
const platform::Bitmap& TkwGraphicPicture::DrawingBitmap() const {
    if (!FBitmap) {
        auto* bitmap = dynamic_cast<platform::TkwBitmap*>(FGraphic.get());
        auto out = std::make_unique<platform::Bitmap>();
        if (bitmap)
            bitmap->AssignTo(*out);
        else if (FGraphic && !FGraphic->Empty())
            out = platform::DrawGraphicToBitmap(*FGraphic);
        FBitmap = std::move(out);
    }
    return *FBitmap;
}

const TkwGraphicPicture* AsGraphicPicture(const TkwModelPicture* APicture) {
    return dynamic_cast<const TkwGraphicPicture*>(APicture);
}

namespace {

// Any failure, an exception included, ends as null, and so does a file that yields an empty
// graphic.
std::unique_ptr<TkwModelPicture> LoadPicture(std::string_view AFileName,
                                             const TkwDXFConverter* AConverter) {
    std::unique_ptr<platform::TGraphic> graphic;
    try {
        if (IsWebAddress(AFileName)) {
            // Fetched only while downloads are allowed; otherwise the picture stays empty.
            platform::TPicture picture;
            LoadPictureFromURL(picture, AFileName);
            // The local picture ends with this block, so the graphic is copied out of it.
            if (picture.Graphic()) graphic = platform::CloneGraphic(*picture.Graphic());
        } else {
            std::string folder;
            std::vector<std::string> search;
            if (AConverter) {
                if (!AConverter->FileName().empty())
                    folder = std::filesystem::path(AConverter->FileName()).parent_path().string();
                // The cast is only there to reach the list; the paths are read and not changed.
                auto& paths = const_cast<TkwDXFConverter*>(AConverter)->XRefSearchPaths();
                for (int i = 0; i < paths.Count(); ++i) search.push_back(paths.Strings(i));
            }
            graphic = LoadImageFileGraphic(AFileName, folder, search);
        }
    } catch (const std::exception&) {
        graphic.reset();
    }
    if (!graphic || graphic->Empty()) return nullptr;
    return std::make_unique<TkwGraphicPicture>(std::move(graphic));
}

// Draws the fill alone through a temporary drawing that borrows it; the fill remains the caller's.
// Null when no metafile comes out or it is empty.
std::unique_ptr<TkwModelPicture> ExportFill(TkwCADFill& AFill, int32_t AWidth, int32_t AHeight) {
    TkwLentDrawing drawing;
    drawing.Lend(&AFill);
    std::unique_ptr<platform::Metafile> metafile =
        drawing.Prepare().ExportToMetafile(AWidth, AHeight);
    if (!metafile || metafile->Empty()) return nullptr;
    return std::make_unique<TkwGraphicPicture>(std::move(metafile));
}

std::unique_ptr<TkwModelPicture> PictureFromPixels(int32_t AWidth, int32_t AHeight,
                                                   std::span<const uint32_t> APixels) {
    // The pixel count must match exactly. The sides are widened before multiplying, as 50000 by
    // 50000 already exceeds 32 bits signed.
    if (AWidth <= 0 || AHeight <= 0 || APixels.size() != size_t(AWidth) * size_t(AHeight))
        return nullptr;
    platform::DibImage image;
    image.Width = AWidth;
    image.Height = AHeight;
    image.Pixels.assign(APixels.begin(), APixels.end());
    return std::make_unique<TkwGraphicPicture>(platform::DibToBitmap(image));
}

// The block behind a file header, read as a bitmap file: the pixel format stays, so a 1-bit
// raster is a monochrome picture.
std::unique_ptr<TkwModelPicture> PictureFromDib(std::span<const uint8_t> ADib) {
    // A block shorter than the 40-byte bitmap info header can't be read; the colour count is taken
    // from its bytes 32 to 35.
    if (ADib.size() < 40) return nullptr;
    // The header plus a palette of four bytes per colour, the count stored low byte first. Two
    // colours give 40 + 8 = 48, so the pixels start at 14 + 48 = 62 in the file.
    const uint32_t infoSize = 40 + 4 * (uint32_t(ADib[32]) | uint32_t(ADib[33]) << 8 |
                                        uint32_t(ADib[34]) << 16 | uint32_t(ADib[35]) << 24);
    // The 14 extra bytes are the bitmap file header. They start as zeros, so the reserved fields
    // between the file size and the pixel offset need no writing.
    std::vector<uint8_t> file(14 + ADib.size(), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        // Writes the low byte first, as the file format wants, whatever the byte order of the
        // machine.
        for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 14 + infoSize);
    std::copy(ADib.begin(), ADib.end(), file.begin() + 14);
    auto bitmap = std::make_unique<platform::TkwBitmap>();
    try {
        platform::TMemoryViewStream stream(file);
        bitmap->LoadFromStream(stream);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (bitmap->Empty()) return nullptr;
    return std::make_unique<TkwGraphicPicture>(std::move(bitmap));
}

std::unique_ptr<TkwModelPicture> PictureFromEncoded(std::string_view AExtension,
                                                    std::span<const uint8_t> ABytes) {
    try {
        std::unique_ptr<platform::TGraphic> graphic =
            platform::LoadGraphicFromMemory(ABytes, std::string(AExtension));
        if (!graphic || graphic->Empty()) return nullptr;
        return std::make_unique<TkwGraphicPicture>(std::move(graphic));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Draws the entity on white and returns one value per pixel, row after row: in a width of 10 the
// pixel at x 3, y 2 has index 23. The top byte of each value is cleared. Without a positive size
// the result is empty.
std::vector<uint32_t> RenderToPixels(TkwDXFEntity& AEntity, int32_t AWidth, int32_t AHeight) {
    if (AWidth <= 0 || AHeight <= 0) return {};
    TkwLentDrawing drawing;
    drawing.Lend(&AEntity);
    platform::Bitmap bitmap(AWidth, AHeight, platform::pf24bit);
    bitmap.Fill(platform::clWhite);
    StretchGraphicToBitmap(drawing.Prepare(), bitmap);
    std::vector<uint32_t> pixels(size_t(AWidth) * size_t(AHeight));
    for (int32_t y = 0; y < AHeight; ++y)
        for (int32_t x = 0; x < AWidth; ++x)
            pixels[size_t(y) * size_t(AWidth) + size_t(x)] = bitmap.Pixel(x, y) & 0xFFFFFF;
    return pixels;
}

}  // namespace

void InstallPictureServices() {
    // Metafiles copy as metafiles, and image files may be metafiles too.
    platform::RegisterMetafileFormats();
    // Images made on several threads at once: one fills the services, the others see them.
    static std::mutex lock;
    const std::lock_guard hold(lock);
    TkwPictureServices& services = PictureServices();
    // Only empty entries are filled, here and below, so a service that was set earlier stays in
    // force.
    if (!services.Load) services.Load = LoadPicture;
    if (!services.ExportFill) services.ExportFill = ExportFill;
    if (!services.FromPixels) services.FromPixels = PictureFromPixels;
    if (!services.FromDib) services.FromDib = PictureFromDib;
    if (!services.FromEncoded) services.FromEncoded = PictureFromEncoded;
    if (!services.RenderToPixels) services.RenderToPixels = RenderToPixels;
}

}  // namespace ravlin
