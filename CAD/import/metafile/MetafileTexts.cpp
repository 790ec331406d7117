// The text records: TEXT entities with a style per face, placed by the record's box and
// alignment; a text equal to one already in the target is not made again.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "CAD/base/Boxes.h"
#include "CAD/base/FontTable.h"
#include "CAD/base/TextCompare.h"
#include "CAD/base/TextGlyphs.h"
#include "CAD/import/metafile/MetafileConverter.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/ModelPicture.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"

namespace ravlin {

using namespace platform;

namespace {

constexpr uint8_t kTaUpdateCP = 1, kTaVerticalMask = 0x18;

double Diagonal(const TFPoint& a, const TFPoint& b) {
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

// The point a text starts at in its box: its lower left for a top-aligned text, turned by
// quarter turns with the text; the reference corner otherwise.
TFPoint TextInsertPoint(TFPoint c1, TFPoint c2, bool shx, uint8_t textAlign, double rotation) {
    if (shx) std::swap(c1.Y, c2.Y);
    if ((textAlign & kTaVerticalMask) != 0) return c1;
    switch (int64_t(std::trunc(rotation / 90))) {
        case 0:
            return {c1.X, c2.Y, 0};
        case 1:
            return c2;
        case 2:
            return {c2.X, c1.Y, 0};
        default:
            return c1;
    }
}

// The characters last to first.
std::string ReversedText(std::string_view text) {
    std::vector<std::string_view> characters;
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        while (i + n < text.size() && (uint8_t(text[i + n]) & 0xC0) == 0x80) ++n;
        characters.push_back(text.substr(i, n));
        i += n;
    }
    std::string reversed;
    for (auto it = characters.rbegin(); it != characters.rend(); ++it) reversed += *it;
    return reversed;
}

std::string TrimmedText(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Two pictures of the same size, white where nothing is drawn.
struct GlyphRaster {
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    // A square of side 2s + 1 about (x, y), clipped to the picture, without ink.
    bool Blank(int32_t x, int32_t y, int32_t s) const {
        for (int32_t v = std::max(y - s, 0); v <= std::min(y + s, Height - 1); ++v)
            for (int32_t u = std::max(x - s, 0); u <= std::min(x + s, Width - 1); ++u)
                if ((Pixels[size_t(v) * size_t(Width) + size_t(u)] & 0xFFFFFF) != 0xFFFFFF)
                    return false;
        return true;
    }
};

// Whether the glyphs' ink lies where the text's does, cell by cell: a column of the glyphs is
// read for each column of the text from the text's first ink on, so that their left ends meet.
bool CompareGlyphRasters(const GlyphRaster& r1, const GlyphRaster& r2, int32_t s, bool turned) {
    int32_t w = std::min(r1.Width, r2.Width);
    const int32_t h = std::min(r1.Height, r2.Height);
    if (7 * h < w) w = std::max(int32_t(std::lround(w / 7.0)), 7 * h);
    w = std::min(w, std::min(r1.Width, r2.Width));
    int32_t hits = 0, misses = 0, x2 = 0;
    bool inked = false;
    for (int32_t x = 0; x < w; x += 2 * s) {
        for (int32_t y = 0; y < h; y += 2 * s) {
            if (r1.Blank(x, y, s)) continue;
            inked = true;
            if (r2.Blank(x2, y, s))
                ++misses;
            else
                ++hits;
        }
        if (inked) x2 += 2 * s;
    }
    return hits > 0 && double(misses) / (hits + misses) < (turned ? 0.44 : 0.38);
}

}  // namespace

TkwFontFace FontFaceFromLogFont(const EmfLogFont& lf) {
    TkwFontFace face;
    if (lf.Weight > 400) face.FontStyle.Include(fmBold);
    if (lf.Italic) face.FontStyle.Include(fmItalic);
    if (lf.Underline) face.FontStyle.Include(fmUnderline);
    if (lf.StrikeOut) face.FontStyle.Include(fmStrikeOut);
    face.FontName = lf.FaceName.substr(0, lf.FaceName.find('\0'));
    face.Height = std::fabs(double(lf.Height));
    face.Orientation = lf.Orientation;
    face.Rotation = lf.Escapement / 10.0;
    return face;
}

// ---------------------------------------------------------------------------------------------
// Texts already in the target

bool TkwConvertMetafileToCad::TkwMetafileTextListItem::IsEqual(const TFRect& rect,
                                                               std::string_view text) const {
    const double t = std::hypot(FRect.Right - FRect.Left, FRect.Top - FRect.Bottom) / 100;
    const auto near = [t](double a, double b) { return std::fabs(a - b) <= t; };
    return near(rect.Left, FRect.Left) && near(rect.Top, FRect.Top) &&
           near(rect.Right, FRect.Right) && near(rect.Bottom, FRect.Bottom) &&
           IsEqualText(text, FText);
}

void TkwConvertMetafileToCad::ListTargetTexts() {
    const TkwDXFEntity* model = FConverter->ModelSpaceBlock();
    if (!model) return;
    for (int32_t i = 0; i < model->Count(); ++i)
        if (auto* text = dynamic_cast<TkwDXFText*>(model->GetEntity(i));
            text && text->EntType() == ceText)
            FExtractedTexts.push_back({text->Box(), text->Text(), text});
}

const TkwConvertMetafileToCad::TkwMetafileTextListItem* TkwConvertMetafileToCad::FindText(
    const TFRect& rect, std::string_view text) const {
    if (!FSkipDuplicateTexts) return nullptr;
    for (const TkwMetafileTextListItem& item : FExtractedTexts)
        if (item.IsEqual(rect, text)) return &item;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Text records

void TkwConvertMetafileToCad::ExtTextOut(const EmfRecord& r) {
    const EmfExtTextOut record = ReadEmfExtTextOut(r);
    const EmfText& t = record.Text;
    if (t.Chars == 0) return;
    const double a = WorldTextAngle();
    const std::string text = t.Text.substr(0, t.Text.find('\0'));
    // The box spans the reference point and the bounds' size turned with the text.
    const platform::TPoint at = (FParamsDraw.TextAlign & kTaUpdateCP) ? FPenPos : t.Reference;
    const double w = double(record.Bounds.Right) - record.Bounds.Left;
    const double h = double(record.Bounds.Bottom) - record.Bounds.Top;
    const double rad = a * M_PI / 180;
    const double dx = std::trunc(w * std::cos(rad) - h * std::sin(rad));
    const double dy = std::trunc(w * std::sin(rad) + h * std::cos(rad));
    const auto clamp = [](double v) { return int32_t(std::clamp(v, -2147483648.0, 2147483647.0)); };
    const int32_t x2 = clamp(at.X + dx), y2 = clamp(at.Y + dy);
    const platform::TRect box{std::min(at.X, x2), std::min(at.Y, y2), std::max(at.X, x2),
                              std::max(at.Y, y2)};
    const EmfLogFont& font = SelectedFont();
    TkwFontFace face = FontFaceFromLogFont(font);
    face.Rotation += a;
    face.Height = TextHeightFromFont(font);
    MakeTextChecked(text, false, MapColor(FParamsDraw.TextColor, 5), face, box);
}

// The angle between the X axis and its image under the world transform, 0 to 180 degrees.
double TkwConvertMetafileToCad::WorldTextAngle() const {
    return std::fabs(std::atan2(FMatrix.M12, FMatrix.M11) * 180 / M_PI);
}

double TkwConvertMetafileToCad::TextHeightFromFont(const EmfLogFont& lf) const {
    double y = lf.Height * FKoefScale * 0.605;
    y *= FMatrix.M22 != 0 ? FMatrix.M22 : FMatrix.M12;
    if (FParamsDraw.MapMode != MM_TEXT)
        y *= std::fabs(double(FParamsDraw.SizeViewPort.cy)) / FParamsDraw.SizeWindow.cy;
    return std::fabs(y);
}

TkwDXFText* TkwConvertMetafileToCad::MakeTextChecked(const std::string& text, bool fit,
                                                     const TkwColorCAD& color,
                                                     const TkwFontFace& face,
                                                     const platform::TRect& box) {
    if (text.empty()) return nullptr;
    const TFPoint c1 = MapPoint(box.Left, box.Top), c2 = MapPoint(box.Right, box.Bottom);
    TkwDXFText* e = MakeText(text, fit, color, face, {c1.X, c1.Y, 0, c2.X, c2.Y, 0});
    if (FindText(e->Box(), text)) {
        Drop(e);
        return nullptr;
    }
    FExtractedTexts.push_back({e->Box(), text, e});
    PlaceEntity(e, true, false);
    return e;
}

// Made and loaded, not placed: the caller decides whether it stays. `box` holds the mapped top
// left corner as its left and top, the bottom right as its right and bottom.
TkwDXFText* TkwConvertMetafileToCad::MakeText(const std::string& text, bool fit,
                                              const TkwColorCAD& color, const TkwFontFace& face,
                                              const TFRect& box) {
    TFPoint c1{box.Left, box.Top, 0};
    const TFPoint c2{box.Right, box.Bottom, 0};
    auto* e = FConverter->MakeObject<TkwDXFText>();
    TFPoint at =
        TextInsertPoint(c1, c2, !face.SHXFont.empty(), FParamsDraw.TextAlign, face.Rotation);
    e->SetPoint(at);
    e->SetText(text);
    e->SetColorCAD(color);
    e->SetRotation(float(face.Rotation));
    e->SetLayer(FLayer);
    if (TkwDXFStyle* style = StyleForFace(face)) {
        e->SetStyle(style);
        if (style->ObliqueAngle() == 0) e->SetObliqueAngle(0);
    }
    e->SetHeight(face.Height);
    FConverter->Loads(e);
    if (!fit) return e;
    // Shrunk into the box: one step for a known font, more for one that may be replaced.
    const double target = Diagonal(c1, c2);
    const auto ratio = [&] {
        const TFRect b = e->Box();
        const double d = std::hypot(b.Right - b.Left, b.Top - b.Bottom);
        return d > 0 ? target / d : 0;
    };
    double r = ratio();
    for (int n = face.FontFound ? 1 : 18; r < 0.95 && r > 0 && n > 0; --n) {
        e->SetHeight(e->Height() * r);
        const double g = std::fabs(c1.Y - c2.Y);
        if (std::fabs(face.Rotation) < 1e-9) at.Y += (1 - r) * g;
        c1.Y += (1 - r) * g;
        e->SetPoint(at);
        FConverter->Loads(e);
        r = ratio();
    }
    return e;
}

// ---------------------------------------------------------------------------------------------
// Glyph paths

bool TkwConvertMetafileToCad::TextFromGlyphPath(const std::vector<TkwDXFEntity*>& group) {
    if (!FParamsPath.IsInitRect || FBeginPath || !FTextsList) return false;
    bool partial = false;
    const std::optional<IkwTextRectFinder::TextItem> item =
        FTextsList->FindTextRect(FParamsPath.PathFRect, partial);
    // A partial match may be asked for, but no drawing of the whole text confirms it.
    if (!item || partial) return false;
    // The points mapped from here on are the text's, not the path's.
    const bool pathFill = FPathFill;
    FPathFill = false;
    std::string text;
    const bool confirmed = ConfirmGlyphText(*item, group, text);
    if (confirmed) MakeTextChecked(text, true, FData.ColorCAD, item->Face, FParamsPath.PathRect);
    FPathFill = pathFill;
    if (confirmed) ResetPathBounds();
    return confirmed;
}

bool TkwConvertMetafileToCad::ConfirmGlyphText(const IkwTextRectFinder::TextItem& item,
                                               const std::vector<TkwDXFEntity*>& group,
                                               std::string& text) {
    const auto& render = PictureServices().RenderToPixels;
    if (!FCheckGlyphTextsByRaster || !render) return false;
    const TkwColorCAD ink{acIndexColor, 7, {}};
    auto* fill = FConverter->MakeObject<TkwCADCurvePolygon>();
    fill->SetColorCAD(ink);
    TFRect box;
    fill->SetBoundariesFromEntities(group, false, box);
    FConverter->Loads(fill);
    const platform::TRect& r = FParamsPath.PathRect;
    const TFPoint c1 = MapPoint(r.Left, r.Top), c2 = MapPoint(r.Right, r.Bottom);
    const std::string trimmed = TrimmedText(item.Text);
    bool matched = false;
    for (const std::string& candidate : {trimmed, ReversedText(trimmed)}) {
        if (candidate.empty()) break;
        TkwDXFText* t = MakeText(candidate, true, ink, item.Face, {c1.X, c1.Y, 0, c2.X, c2.Y, 0});
        // Cells of four pixels on a picture at least eight times the text's size, within
        // about half a million pixels.
        const TFRect tb = t->Box();
        int64_t a = std::llround(std::clamp(tb.Right - tb.Left, 0.0, 1e6));
        int64_t b = std::llround(std::clamp(tb.Top - tb.Bottom, 0.0, 1e6));
        const int64_t c = std::max<int64_t>(std::max(a, b) / 4, 8);
        int32_t cell = 4;
        if (a * b > 479999 || a * c * b * c > 479999) {
            if (a * b * 16 < 480000) a *= 4, b *= 4;
            cell = 1;
        } else {
            a *= c, b *= c;
        }
        GlyphRaster r1{int32_t(a), int32_t(b), {}}, r2 = r1;
        if (a > 0 && b > 0 && a * b <= 480000) {
            r1.Pixels = render(*t, r1.Width, r1.Height);
            r2.Pixels = render(*fill, r2.Width, r2.Height);
        }
        Drop(t);
        const size_t size = size_t(a) * size_t(b);
        if (size == 0 || r1.Pixels.size() != size || r2.Pixels.size() != size) break;
        if (CompareGlyphRasters(r1, r2, cell, std::fabs(item.Face.Rotation) > 1e-9)) {
            text = candidate;
            matched = true;
            break;
        }
    }
    Drop(fill);
    return matched;
}

// One style per face: "<face><style number>" for TrueType, "<file><oblique>" for SHX.
TkwDXFStyle* TkwConvertMetafileToCad::StyleForFace(const TkwFontFace& face) {
    const bool shx = !face.SHXFont.empty();
    const std::string name = shx ? std::filesystem::path(face.SHXFont).filename().string() +
                                       std::to_string(std::lround(face.ObliqueAngle))
                                 : MakeGlyphSetKey(face.FontName, face.FontStyle);
    if (auto* found =
            dynamic_cast<TkwDXFStyle*>(FConverter->FindOrAddTableEntry(name, csStyles, false)))
        return found;
    auto* style = dynamic_cast<TkwDXFStyle*>(FConverter->FindOrAddTableEntry(name, csStyles, true));
    if (!style) return nullptr;
    if (shx) {
        style->SetPrimaryFont(face.SHXFont);
        style->SetFontName(face.SHXFont);
        style->SetObliqueAngle(float(face.ObliqueAngle));
    } else {
        style->SetPrimaryFont(GetFontFileName(face.FontName));
        style->SetFontName(face.FontName);
        style->SetFontStyle(face.FontStyle);
        style->SetFixedHeight(float(face.Height));
        if (face.FontStyle.Contains(fmItalic)) style->SetObliqueAngle(15);
    }
    FConverter->Loads(style);
    return style;
}

// ---------------------------------------------------------------------------------------------
// SHX stroke texts

void TkwConvertMetafileToCad::ReadBackSHXTexts() {
    // The texts go into the model space whatever clip the metafile ended with.
    FClipRgn.FIsClipping = false;
    const uint8_t textAlign = FParamsDraw.TextAlign;
    FParamsDraw.TextAlign = 0;
    FSHXResolver->BeginRead();
    TkwSHXText word;
    while (FSHXResolver->ReadText(word)) {
        TkwFontFace face;
        face.SHXFont = word.Font;
        face.ObliqueAngle = word.ObliqueAngle;
        face.Rotation = word.Angle;
        face.Height = std::round(word.Box.Top - word.Box.Bottom);
        PlaceEntity(MakeText(word.Text, true, word.Color, face, word.Box), true, false);
    }
    FSHXResolver->Clear();
    FParamsDraw.TextAlign = textAlign;
}

}  // namespace ravlin
