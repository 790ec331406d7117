/*
 * Makes thumbnails and album pictures from image files. The whole file is read into memory, the
 * upper-case extension picks a decoder, and the result is placed in the caller's bitmaps. Previews
 * have two routes: the library formats are decoded and placed by DecodeLibraryPicture and
 * PlaceLibraryPicture, the others by LoadWorkingPicture and PlaceWorkingPicture. Album pictures
 * take the second route whatever the extension. Exceptions from reading, decoding or placing end
 * here and come out as false.
 */
#include "filemanager/drawings/ImagePreviews.h"

#include <QBuffer>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <memory>
#include <vector>

#include "filemanager/common/FileRecords.h"
#include "filemanager/drawings/PictureFitting.h"
#include "filemanager/drawings/ShellThumbnails.h"
#include "platform/core/Streams.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/EpsPreview.h"
#include "platform/graphics/GraphicConversions.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/PcxPicture.h"
#include "platform/graphics/QtImages.h"
#include "platform/graphics/RasterPictures.h"
#include "platform/graphics/Resample.h"

namespace qeldesk {

namespace {

// Reductions of raster pictures: a tent over the source pixels each target pixel covers, which
// smooths the steps of bilevel drawings too.
const platform::TResampleFilter& Reduction = platform::ResampleFilters[1];

// A decoded file: a vector picture, or pixels.
struct TWorkingPicture {
    // When set, it alone is placed and Raster is not looked at.
    std::unique_ptr<platform::TGraphic> Vector;
    platform::Bitmap Raster;
    bool Empty() const { return !Vector && Raster.Empty(); }
};

// A file that cannot be read and one of no length look the same to callers, and both end as no
// picture.
std::vector<uint8_t> FileBytes(const std::string& path) {
    try {
        return platform::ReadFileBytes(path);
    } catch (const std::exception&) {
        return {};
    }
}

QRect WholeOf(int32_t width, int32_t height) {
    return QRect(0, 0, width, height);
}

platform::TRect ToTRect(const QRect& r) {
    // The far edges are exclusive: left 5 with width 20 gives 25, where QRect::right() would give
    // 24.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// A picture exactly as large as the target fits and is not resampled.
bool Fits(int32_t width, int32_t height, const platform::Bitmap& target) {
    return width <= target.Width() && height <= target.Height();
}

platform::Bitmap DecodeWithReader(std::span<const uint8_t> bytes, const char* format) {
    // fromRawData does not copy, so the bytes must stay alive while the reader works. They do, as
    // decoding is finished before the return.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return platform::FromQImage(reader.read());
}

std::unique_ptr<platform::TGraphic> LoadMetafile(std::span<const uint8_t> bytes) {
    // No bytes, a load that throws and a metafile without content all give null, so callers have a
    // single test.
    if (bytes.empty()) return nullptr;
    try {
        auto metafile = std::make_unique<platform::Metafile>();
        metafile->LoadFromBytes(bytes);
        if (metafile->Empty()) return nullptr;
        return metafile;
    } catch (const std::exception&) {
        return nullptr;
    }
}

platform::Bitmap DrawnAtItsSize(platform::TGraphic& graphic) {
    // A picture that already holds pixels is copied straight over; any other is drawn into a new
    // bitmap.
    if (auto* dib = dynamic_cast<platform::TkwBitmap*>(&graphic)) {
        platform::Bitmap copy;
        dib->AssignTo(copy);
        return copy;
    }
    return *platform::DrawGraphicToBitmap(graphic);
}

// The formats of the image library's branch, each decoded to pixels.
platform::Bitmap DecodeLibraryPicture(const std::string& ext, std::span<const uint8_t> bytes) {
    try {
        if (ext == ".PCX") return platform::ReadPcxPicture(bytes);
        if (ext == ".DCX") return platform::ReadDcxPicture(bytes);
        // Of an EPS only the embedded TIFF or WMF preview is shown; its PostScript is not run.
        // Without a preview, or with a WMF that does not load, the result is empty.
        if (ext == ".EPS") {
            platform::TEpsPreview preview = platform::FindEpsPreview(bytes);
            if (preview.Kind == platform::TEpsPreviewKind::Tiff)
                return DecodeWithReader(preview.Bytes, "tiff");
            if (preview.Kind == platform::TEpsPreviewKind::Wmf)
                if (auto metafile = LoadMetafile(preview.Bytes)) return DrawnAtItsSize(*metafile);
            return {};
        }
        static const std::pair<const char*, const char*> readers[] = {
            {".TIF", "tiff"}, {".PNG", "png"}, {".TGA", "tga"}, {".PPM", "ppm"}};
        for (const auto& [extension, format] : readers)
            if (ext == extension) return DecodeWithReader(bytes, format);
    } catch (const std::exception&) {
    }
    // Reached by an extension without decoder and by any decoder that threw; the caller sees an
    // empty bitmap for both.
    return {};
}

bool IsLibraryFormat(const std::string& ext) {
    // Keep this list in step with DecodeLibraryPicture. An extension listed here but not decoded
    // there gives no preview at all, because LoadPreviewBitmap does not go on to the other route.
    for (const char* e : {".TIF", ".PNG", ".PCX", ".TGA", ".EPS", ".PPM", ".DCX"})
        if (ext == e) return true;
    return false;
}

// Meant for pictures that fit, as a larger one would get negative offsets. A picture of 61 by 40
// in 100 by 100 lands at 19, 30, the odd pixel going to the right.
void DrawCentred(const platform::Bitmap& picture, platform::Bitmap& target) {
    target.GetCanvas().Draw((target.Width() - picture.Width()) / 2,
                            (target.Height() - picture.Height()) / 2, picture);
}

void FillGround(platform::Bitmap& target, platform::TColor colour) {
    target.Fill(colour);
}

// The picture reduced to fit the target, at the fitted rectangle.
void ReduceInto(const platform::Bitmap& picture, platform::Bitmap& target) {
    // Draws only inside the fitted rectangle, so callers fill the ground first; with an empty
    // rectangle that ground is all that is seen.
    QRect fitted = FitRectKeepAspect(WholeOf(target.Width(), target.Height()),
                                     WholeOf(picture.Width(), picture.Height()), true);
    if (fitted.isEmpty()) return;
    // Has the fitted size exactly, which leaves all scaling to the resampler and makes the Draw
    // below a plain copy.
    platform::Bitmap reduced(fitted.width(), fitted.height(), platform::pf24bit);
    platform::ResampleBitmap(picture, reduced, Reduction.Filter, Reduction.Width);
    target.GetCanvas().Draw(fitted.left(), fitted.top(), reduced);
}

// The image library's branch: grey, then the picture unscaled in the middle or reduced.
void PlaceLibraryPicture(const platform::Bitmap& picture, platform::Bitmap& target) {
    FillGround(target, PictureGround);
    // Small pictures are not enlarged: 80 by 60 in 100 by 100 stays as it is at 10, 20, while 400
    // by 200 is reduced.
    if (Fits(picture.Width(), picture.Height(), target))
        DrawCentred(picture, target);
    else
        ReduceInto(picture, target);
}

// The parameter smallGround colours only pixel pictures that fit. Larger ones take the ground that
// StretchPictureInto fills in, PictureGround for pixels and white for vector pictures, so an
// album's white does not reach a large photo.
void PlaceWorkingPicture(TWorkingPicture& picture, platform::Bitmap& target,
                         platform::TColor smallGround) {
    if (picture.Vector) {
        platform::TGraphic& graphic = *picture.Vector;
        if (!Fits(graphic.Width(), graphic.Height(), target)) {
            StretchPictureInto(graphic, target);
            return;
        }
        // Drawn over whatever the target holds.
        const int32_t x = (target.Width() - graphic.Width()) / 2;
        const int32_t y = (target.Height() - graphic.Height()) / 2;
        // The rectangle has the picture's own size, so nothing is scaled here.
        target.GetCanvas().StretchDraw({x, y, x + graphic.Width(), y + graphic.Height()}, graphic);
        return;
    }
    if (!Fits(picture.Raster.Width(), picture.Raster.Height(), target)) {
        StretchPictureInto(picture.Raster, target);
        return;
    }
    FillGround(target, smallGround);
    DrawCentred(picture.Raster, target);
}

// The JPEG, metafile, BMP and GIF branches and the generic picture: the working picture of the
// file, or an empty one.
TWorkingPicture LoadWorkingPicture(const std::string& ext, std::span<const uint8_t> bytes,
                                   int64_t targetPixels) {
    // Starts empty and stays so when the branch taken gives nothing, which is how both callers
    // learn of a failure. Only the JPEG branch uses targetPixels.
    TWorkingPicture picture;
    if (ext == ".JPG" || ext == ".JPEG") {
        picture.Raster = DecodeJpegScaled(bytes, targetPixels);
    } else if (ext == ".EMF" || ext == ".WMF") {
        picture.Vector = LoadMetafile(bytes);
    } else if (ext == ".BMP" || ext == ".GIF") {
        picture.Raster = DecodeWithReader(bytes, ext == ".BMP" ? "bmp" : "gif");
    } else if (auto graphic = platform::LoadGraphicFromMemory(bytes, ext)) {
        // A picture that loads but cannot be drawn counts as no picture.
        try {
            picture.Raster = DrawnAtItsSize(*graphic);
        } catch (const std::exception&) {
        }
    }
    return picture;
}

}  // namespace

// Decodes at a half, a quarter or an eighth of the size when the photo is much larger than needed,
// which saves time and memory. The final fit is left to the placing functions.
platform::Bitmap DecodeJpegScaled(std::span<const uint8_t> bytes, int64_t targetPixels) {
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QSize size = reader.size();
    // Without a readable size in the header there is nothing to scale by, and decoding is not
    // tried.
    if (!size.isValid() || size.isEmpty()) return {};
    // Compares areas. The first factor is made a double so that large dimensions cannot overflow
    // an int, and at least one target pixel is assumed to avoid a division by zero.
    const double ratio =
        double(size.width()) * size.height() / double(std::max<int64_t>(1, targetPixels));
    // The limits 4, 16 and 64 are the squares of 2, 4 and 8, so the reduced picture keeps at least
    // about as many pixels as the target. A photo of 4000 by 3000 for 200 by 150 has ratio 400 and
    // scale 8, giving 500 by 375. At exactly 64, as with 1600 by 1200, the scale is still 4. Sizes
    // are rounded up: 1001 at scale 2 becomes 501.
    const int scale = ratio > 64 ? 8 : ratio > 16 ? 4 : ratio > 4 ? 2 : 1;
    // The decoder reduces by itself when asked for exactly its reduced size.
    if (scale > 1)
        reader.setScaledSize(
            QSize((size.width() + scale - 1) / scale, (size.height() + scale - 1) / scale));
    // Speed over quality: the fast transform and plain upsampling.
    reader.setQuality(25);
    return platform::FromQImage(reader.read());
}

void StretchPictureInto(const platform::Bitmap& picture, platform::Bitmap& target) {
    // An empty picture leaves the target as plain ground.
    FillGround(target, PictureGround);
    if (!picture.Empty()) ReduceInto(picture, target);
}

void StretchPictureInto(platform::TGraphic& picture, platform::Bitmap& target) {
    // White rather than PictureGround: what the vector picture does not paint itself shows as
    // paper.
    FillGround(target, platform::clWhite);
    QRect fitted = FitRectKeepAspect(WholeOf(target.Width(), target.Height()),
                                     WholeOf(picture.Width(), picture.Height()), true);
    if (!fitted.isEmpty()) target.GetCanvas().StretchDraw(ToTRect(fitted), picture);
}

bool LoadPreviewBitmap(const TPictureRequest& request) {
    const std::string ext = UpperExtension(request.Name);
    const std::vector<uint8_t> bytes = FileBytes(request.Folder + request.Name);
    // Leaves both bitmaps as they were. The same holds for an empty picture below, since placing
    // starts only after decoding has succeeded.
    if (bytes.empty()) return false;
    try {
        if (IsLibraryFormat(ext)) {
            // Decoded once and placed twice, so the small picture comes from the source pixels and
            // not from the large one.
            platform::Bitmap picture = DecodeLibraryPicture(ext, bytes);
            if (picture.Empty()) return false;
            if (request.MakeLarge) PlaceLibraryPicture(picture, request.Large);
            PlaceLibraryPicture(picture, request.Small);
            return true;
        }
        // The width is made 64 bits wide before the product is taken.
        TWorkingPicture picture =
            LoadWorkingPicture(ext, bytes, int64_t(request.Small.Width()) * request.Small.Height());
        if (picture.Empty()) return false;
        if (request.MakeLarge) PlaceWorkingPicture(picture, request.Large, PictureGround);
        PlaceWorkingPicture(picture, request.Small, PictureGround);
        return true;
    } catch (const std::exception&) {
        // A throw while placing also ends here, so false does not promise that the bitmaps are
        // untouched.
        return false;
    }
}

// Does not ask IsLibraryFormat: a .PNG or .TIF goes to the generic loader of LoadWorkingPicture.
// The bitmap must already have its size, as that size decides both the JPEG reduction and the fit.
bool LoadAlbumPicture(const std::string& folder, const std::string& name,
                      platform::Bitmap& bitmap) {
    const std::string ext = UpperExtension(name);
    const std::vector<uint8_t> bytes = FileBytes(folder + name);
    if (bytes.empty()) return false;
    try {
        TWorkingPicture picture =
            LoadWorkingPicture(ext, bytes, int64_t(bitmap.Width()) * bitmap.Height());
        if (picture.Empty()) return false;
        PlaceWorkingPicture(picture, bitmap, platform::clWhite);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void RegisterImagePreviews() {
    // The picture formats are registered before the makers that load pictures are handed out.
    platform::RegisterRasterPictureFormats();
    platform::RegisterMetafileFormats();
    PictureMakers().LoadPreviewBitmap = LoadPreviewBitmap;
    PictureMakers().LoadShellThumbnail = LoadShellThumbnail;
    PictureMakers().LoadAlbumPicture = LoadAlbumPicture;
}

}  // namespace qeldesk
