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

}  // namespace ravlin
