/*
 * Manages the style of a fill, works out how its pattern tiles lie over the device area, and turns
 * the fill into an image entity. For buffered drawing, GetBufferLayout takes the box and the
 * pattern through the matrix to whole pixels, and drops the kept buffer whenever no layout is
 * possible. For the image, FillGeneratedGroup calls ConvertToImageEnt, which has the picture
 * services draw the fill as vectors and then scales the result to the fill's box.
 */
#include "CAD/model/Fills.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CAD/base/Matrices.h"
#include "CAD/model/Converter.h"
#include "CAD/model/RasterImages.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwCADFill, TkwCADCurvePolygon, {})

namespace {

struct DeviceBox {
    int32_t Left, Bottom, Right, Top;
};

// The box through the matrix, rounded outward; a side of no extent is widened by one.
bool ToDevice(const TFRect& ABox, const TFMatrix& AMatrix, DeviceBox& AOut) {
    TFRect r = EmptyFRect();
    // All four corners are transformed, since under a rotation any of them can become the
    // outermost one.
    for (const TFPoint& p :
         {TFPoint{ABox.Left, ABox.Top, 0}, TFPoint{ABox.Right, ABox.Top, 0},
          TFPoint{ABox.Right, ABox.Bottom, 0}, TFPoint{ABox.Left, ABox.Bottom, 0}}) {
        const TFPoint d = TransformFPoint(p, AMatrix);
        r.Left = std::min(r.Left, d.X), r.Right = std::max(r.Right, d.X);
        r.Bottom = std::min(r.Bottom, d.Y), r.Top = std::max(r.Top, d.Y);
    }
    constexpr double kLimit = 1e9;
    // Written as a negated "less than" so that a value that is not a number fails too. The limit
    // also keeps the casts below within the range of int32_t.
    if (!(std::fabs(r.Left) < kLimit && std::fabs(r.Right) < kLimit &&
          std::fabs(r.Bottom) < kLimit && std::fabs(r.Top) < kLimit))
        return false;
    AOut = {int32_t(std::floor(r.Left)), int32_t(std::floor(r.Bottom)), int32_t(std::ceil(r.Right)),
            int32_t(std::ceil(r.Top))};
    if (AOut.Right == AOut.Left) ++AOut.Right;
    if (AOut.Top == AOut.Bottom) ++AOut.Top;
    return true;
}

// Where the first tile starts, at or before the area's edge: with the grid's origin inside the
// area a tile must still cover the strip before it.
int32_t Phase(int32_t AStart, int32_t AOrigin, int32_t ATile) {
    // With the area at 100, the grid origin at 130 and tiles of 40, the remainder is -30, which
    // becomes 10, so the phase is -10 and the first tile starts at 90, one tile before the origin.
    // The 64-bit subtraction cannot overflow.
    const int64_t offset = (int64_t(AStart) - AOrigin) % ATile;
    return -int32_t(offset < 0 ? offset + ATile : offset);
}

// A tile side of APercent of the area's side, rounded up and at least one pixel; false for a
// value no buffer can hold (negative, not a number, or too large to cast).
bool TileSide(double APercent, int32_t ASide, int32_t& AOut) {
    // 25 percent of 50 pixels is 12.5 and gives 13; 0 percent passes the check and gives 1.
    const double v = std::ceil(APercent * ASide / 100);
    if (!(v >= 0 && v < TkwCADFill::kMaxBufferSide)) return false;
    AOut = std::max(1, int32_t(v));
    return true;
}

}  // namespace

int32_t TkwFillBufferLayout::Columns() const {
    // The division rounds down, so one tile makes up for the remainder and one is spare: phase
    // -10, width 100 and tile 40 give 2 + 2 = 4 columns, reaching from -10 to 150.
    return TileWidth > 0 ? (std::abs(PhaseX) + Width) / TileWidth + 2 : 0;
}

int32_t TkwFillBufferLayout::Rows() const {
    return TileHeight > 0 ? (std::abs(PhaseY) + Height) / TileHeight + 2 : 0;
}

bool TkwCADFill::FillGeneratedGroup() {
    if (!Group()) return false;
    FGeneratedImage = ConvertToImageEnt(Converter());
    if (!FGeneratedImage) return false;
    Group()->AddEntity(FGeneratedImage.get());
    return true;
}

void TkwCADFill::ReleaseItems() {
    TkwCADCurvePolygon::ReleaseItems();
    FGeneratedImage.reset();
    FImage.reset();
    FOwnStyleFill.reset();
    // It may have pointed at the own copy just freed.
    FStyleFill = nullptr;
}

void TkwCADFill::AfterLoad(TkwDXFConverter* converter) {
    // The name is set before the base loads, so that the base's load already finds it.
    SetGradientName(FStyleFill ? "UNKNOWN" : "");
    TkwCADCurvePolygon::AfterLoad(converter);
}

void TkwCADFill::AssignEntity(const TkwDXFEntity* source) {
    TkwCADCurvePolygon::AssignEntity(source);
    const auto* fill = dynamic_cast<const TkwCADFill*>(source);
    if (!fill || fill == this) return;
    FCADFillFlags = fill->FCADFillFlags;
    // Going through the setter gives this fill its own copy of a local style, where copying the
    // pointer would tie it to the source's copy.
    SetStyleFill(fill->FStyleFill);
    // The buffer was painted for the former style and area, so the renderer has to make a new one.
    FImage.reset();
}

void TkwCADFill::SetStyleFill(const TkwCADStyleFill* value) {
    // The fill's own copy handed back is already in place; going on would replace it or free what
    // FStyleFill points at.
    if (value && value == FOwnStyleFill.get()) return;
    // The former copy lives until the function returns, by which time FStyleFill no longer refers
    // to it.
    std::unique_ptr<TkwCADStyleFill> old = std::move(FOwnStyleFill);
    FStyleFill = value;
    if (value && value->Local()) {
        FOwnStyleFill = value->CreateSame();
        FOwnStyleFill->Assign(*value);
        FStyleFill = FOwnStyleFill.get();
    }
}

void TkwCADFill::SetUseBuffer(bool value) {
    FCADFillFlags = value ? (FCADFillFlags & ~FlagNoBuffer) : (FCADFillFlags | FlagNoBuffer);
}

bool TkwCADFill::GetBufferLayout(const TFMatrix& AMatrix, TkwFillBufferLayout& ALayout) {
    const auto* pattern = dynamic_cast<const TkwCADStylePattern*>(FStyleFill);
    DeviceBox area{};
    if (!pattern || !ToDevice(FBox, AMatrix, area)) {
        FImage.reset();
        return false;
    }
    const int32_t w = area.Right - area.Left, h = area.Top - area.Bottom;
    // Checked before the tile is worked out, so the percentages below are taken of a side under
    // 4096.
    if (w >= kMaxBufferSide || h >= kMaxBufferSide) {
        FImage.reset();
        return false;
    }
    DeviceBox tile{};
    TFPoint origin{};
    if (pattern->Units() == sfObjectBoundingBox) {
        // The pattern's values are percentages of the area.
        int32_t tw = 0, th = 0;
        if (!TileSide(pattern->Width(), w, tw) || !TileSide(pattern->Height(), h, th)) {
            FImage.reset();
            return false;
        }
        tile = {area.Left, area.Bottom, area.Left + tw, area.Bottom + th};
        // For an area 200 pixels wide, a pattern width of 25 and X1 of 10 give a tile of 50 and an
        // origin 20 pixels inside the area. Phase then yields -30, so that a tile boundary falls
        // on the origin.
        origin = {area.Left + std::ceil(pattern->X1() * w / 100),
                  area.Bottom + std::ceil(pattern->Y1() * h / 100), 0};
    } else {
        // Only the size of this box is used. The position of the grid comes from the pattern's
        // first point, transformed separately and rounded to a whole pixel.
        if (!ToDevice({0, pattern->Height(), 0, pattern->Width(), 0, 0}, AMatrix, tile)) {
            FImage.reset();
            return false;
        }
        origin = TransformFPoint(pattern->Point1(), AMatrix);
        origin = {std::round(origin.X), std::round(origin.Y), 0};
    }
    const int32_t tw = tile.Right - tile.Left, th = tile.Top - tile.Bottom;
    // The origin is limited here because it is cast to int32_t for Phase, and a tile side of zero
    // would make Phase divide by zero.
    if (tw <= 0 || th <= 0 || tw >= kMaxBufferSide || th >= kMaxBufferSide ||
        !(std::fabs(origin.X) < 1e9 && std::fabs(origin.Y) < 1e9)) {
        FImage.reset();
        return false;
    }
    ALayout = {area.Left,
               area.Bottom,
               w,
               h,
               tw,
               th,
               Phase(area.Left, int32_t(origin.X), tw),
               Phase(area.Bottom, int32_t(origin.Y), th)};
    return true;
}

// The longer side gets the full length and the other follows the proportions: a box of 200 by 50
// gives 4096000 by 1024000. A side of zero counts as 1, and a box so narrow that its shorter side
// rounds to zero is refused.
bool TkwCADFill::ImageMetafileSize(const TFRect& ABox, int32_t& AWidth, int32_t& AHeight) {
    double w = std::fabs(ABox.Right - ABox.Left), h = std::fabs(ABox.Top - ABox.Bottom);
    if (!std::isfinite(w) || !std::isfinite(h)) return false;
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    constexpr double kLongSide = 4096000;
    const double mw = w >= h ? kLongSide : std::round(kLongSide * w / h);
    const double mh = w >= h ? std::round(kLongSide * h / w) : kLongSide;
    if (!(mw > 0 && mh > 0)) return false;
    AWidth = int32_t(mw);
    AHeight = int32_t(mh);
    return true;
}

TkwOwned<TkwDXFImageEnt> TkwCADFill::ConvertToImageEnt(TkwDXFConverter* AConverter) {
    const TFRect box = Box();
    int32_t mw = 0, mh = 0;
    if (box.Left > box.Right || !ImageMetafileSize(box, mw, mh) || !PictureServices().ExportFill)
        return nullptr;
    std::unique_ptr<TkwModelPicture> metafile;
    {
        // The fill is drawn as vectors, never from its buffer, and keeps its flags.
        const uint8_t flags = FCADFillFlags;
        SetUseBuffer(false);
        try {
            metafile = PictureServices().ExportFill(*this, mw, mh);
        } catch (...) {
            FCADFillFlags = flags;
            throw;
        }
        FCADFillFlags = flags;
    }
    if (!metafile || metafile->Empty()) return nullptr;
    auto image = MakeEntity<TkwDXFImageEnt>();
    image->SetImage(*metafile);
    image->SetSize({double(metafile->Width()), double(metafile->Height()), 0});
    image->SetPoint({box.Left, box.Bottom, 0});
    // Loaded once with the vectors it starts with, only to measure the box that results.
    image->LoadHooks(AConverter);
    const TFRect first = image->Box();
    const double iw = first.Right - first.Left, ih = first.Top - first.Bottom;
    const double w = std::fabs(box.Right - box.Left), h = std::fabs(box.Top - box.Bottom);
    // Each vector is the ratio of the wanted side to the measured one: a fill 100 wide over a
    // first box 400 wide gives 0.25. A measured side of zero leaves the factor at 1.
    image->SetUVector({iw > 0 ? (w > 0 ? w : 1) / iw : 1, 0, 0});
    image->SetVVector({0, ih > 0 ? (h > 0 ? h : 1) / ih : 1, 0});
    // The second load recomputes the image with the new vectors, so its box matches the fill's.
    image->LoadHooks(AConverter);
    return image;
}

}  // namespace ravlin
