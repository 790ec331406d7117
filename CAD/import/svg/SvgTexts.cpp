/*
 * Turns SVG text elements of the model into drawing entities. For a plain run, the text is
 * normalized, split into pieces by its position and offset lists, and every piece becomes a
 * mirrored text entity, glyph outlines, or both; the pieces wait until the anchor shift is known
 * and then move into the element's block. Text on a path takes its glyph outlines from the shared
 * glyph cache, flattens the path into one line and walks along it, laying down an outline per
 * character. Both kinds draw with a text style looked up by a name built from font and style
 * letters. The glyph cache has to be locked while it is read.
 */
#include "CAD/import/svg/SvgTexts.h"

#include <array>
#include <memory>

#include "CAD/base/Angles.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/FontTable.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/TextGlyphs.h"
#include "CAD/base/TextUtils.h"
#include "CAD/base/XmlValues.h"
#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/GeometryRoutines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/Vertices.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwSVGText, TkwSVGPoint, {})
KW_DEFINE_OBJECT_CLASS(TkwSVGTextPath, TkwSVGLink, {})

namespace {

// The length of the UTF-8 sequence a lead byte starts; 1 for a stray byte.
size_t SequenceLength(unsigned char lead) {
    // Tested from the largest lead byte down, so the first match decides. Continuation bytes (0x80
    // to 0xBF) fall through to 1, which lets a scan step over them one at a time.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The start of each character of the text, and its end last.
std::vector<size_t> CharacterStarts(std::string_view text) {
    std::vector<size_t> starts;
    // The bytes 61 C3 A9 give the starts 0 and 1 and the end 3. A sequence cut off at the end of
    // the text steps past the size, and the closing entry still is the size. Empty text gives the
    // single entry 0, so loops over pairs of entries do nothing.
    for (size_t i = 0; i < text.size(); i += SequenceLength(static_cast<unsigned char>(text[i])))
        starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

// The code point of the UTF-8 sequence at the start; a broken sequence gives its lead byte.
char32_t CodePointAt(std::string_view s) {
    // The text must not be empty, because the lead byte is read before a length is checked.
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const size_t n = SequenceLength(b(0));
    if (n > s.size()) return b(0);
    // The mask drops the length bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. C3 A9 gives 3, then 3 shifted by 6 with 0x29 added, which is 0xE9.
    char32_t c = n == 1 ? b(0) : b(0) & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return b(0);
        c = c << 6 | (b(i) & 0x3F);
    }
    return c;
}

}  // namespace

// What one stretch of text draws, held back from the block until the anchor shift is known. Text
// is empty when there is no fill to paint, Outline when there is no separate stroke.
struct TkwSVGText::Piece {
    TkwOwned<TkwDXFText> Text;
    std::vector<TkwOwned<TkwDXFLWPolyline>> Outline;
};

std::string NormalizeSvgText(std::string_view text) {
    // Numeric references are converted before named ones, so a sequence that turns into a numeric
    // reference through an escaped ampersand doesn't pass through ConvertCharRefs again.
    std::string result = ConvertCharRefs(TrimSpaces(text), false);
    ReplaceXMLEntities(true, result, 8);
    return result;
}

TkwSVGText::TkwSVGText() : TkwSVGPoint(2) {}

double TkwSVGText::FontHeight() const {
    return FontSizeToHeight(FontName(), FontSize());
}

void TkwSVGText::SetFontHeight(double value) {
    SetFontSize(float(FontHeightToSize(FontName(), value)));
}

std::string TkwSVGText::TextStyleName() const {
    // Decoration and font styles are joined into one set, so underline from either source gives
    // the same name. The letters follow the bit order of the set: bold and italic on Arial give
    // "Arial_BI", and no style gives plain "Arial".
    const TmvFontStyles styles = DecorationToFontStyles(TextDecoration()) + FontStyles();
    std::string name = FontName();
    if (styles.Empty()) return name;
    static constexpr std::array<char, 7> kLetters = {'B', 'I', 'U', 'S', 'C', 'U', 'D'};
    name += '_';
    for (size_t bit = 0; bit < kLetters.size(); ++bit)
        if (styles.Contains(TmvFontStyle(bit))) name += kLetters[bit];
    return name;
}

TkwDXFStyle* TkwSVGText::GetSvgTextStyle() {
    TkwDXFConverter* conv = Converter();
    if (!conv) return nullptr;
    const std::string name = TextStyleName();
    // A style found here is returned as it stands. The font and style flags below are set just for
    // one obtained through StyleByName, and it is loaded after they are in place. Null comes back
    // without a converter or when neither lookup gives a text style.
    if (auto* found = dynamic_cast<TkwDXFStyle*>(
            conv->FindOrAddTableEntry(UpperCaseAscii(name), csStyles, false)))
        return found;
    auto* style = dynamic_cast<TkwDXFStyle*>(conv->StyleByName(name));
    if (!style) return nullptr;
    style->SetPrimaryFont(GetFontFileName(FontName()));
    style->SetFontName(FontName());
    style->SetFontStyle(DecorationToFontStyles(TextDecoration()) + FontStyles());
    conv->Loads(style);
    return style;
}

// Makes the entities of one stretch of text at the given point and appends them to the pieces. The
// box grows with each call, so after the last call it spans the whole run, which the anchor shift
// needs.
void TkwSVGText::AddTextPiece(std::string_view piece, const TFPoint& at, TFRect& box,
                              std::vector<Piece>& pieces) {
    TkwDXFConverter* conv = Converter();
    auto text = MakeEntity<TkwDXFText>();
    const TmvFontStyles styles = DecorationToFontStyles(TextDecoration()) + FontStyles();
    if (TkwDXFStyle* style = GetSvgTextStyle()) text->SetStyle(style);
    text->SetPoint(at);
    text->SetText(piece);
    text->SetHeight(FontHeight());
    ApplyPen(*text);
    // Mirrored in Y about its insertion point: the document's own flip turns it back.
    text->SetBackward(true);
    text->SetRotation(-180);
    // A fill that comes from the style becomes index colour 0, by block, so the colour is taken
    // from the insert.
    const TkwFillColor fill = FillColor();
    text->SetColorCAD(fill.IsStyle ? TkwColorCAD{acIndexColor, 0, {}}
                                   : svgConvertARGBToColorCAD(fill.Color));
    // Loaded once its point, height and rotation are set, since its box and its matrix are read
    // from here on.
    conv->Loads(text.get());
    UnionRectWithBox(box, text->Box());

    Piece made;
    const uint32_t stroke = StrokeColor();
    // Outlines are made just for a real stroke colour that differs from a plain fill colour. A
    // stroke equal to the fill would add nothing to see.
    if (!fill.IsStyle && stroke != fill.Color && stroke != clSvgByBlock && stroke != clSvgNone) {
        TkwContainerOfTextGlyphs& glyphs = ContainerOfTextGlyphs();
        glyphs.Lock();
        // A font the cache doesn't have gives a negative index; the contours then stay empty and
        // no outline is made.
        const int32_t index = glyphs.IndexOf(FontName(), styles);
        TkwPolyPolyline contours;
        if (index >= 0)
            glyphs.GetTextGlyph(index)->GetPolyPolylineW(piece, {}, styles, &text->GetMatrix(),
                                                         &contours);
        glyphs.Unlock();
        for (const std::vector<TFPoint>& contour : contours) {
            if (contour.empty()) continue;
            auto polyline = MakeEntity<TkwDXFLWPolyline>();
            for (const TFPoint& p : contour) {
                auto vertex = MakeEntity<TkwDXFVertex>();
                vertex->SetPoint(p);
                AddOwnedEntity(polyline.get(), std::move(vertex));
                // Outline points widen the box too, so the anchor shift takes them into account.
                ExpandFRect(box, p);
            }
            made.Outline.push_back(std::move(polyline));
        }
    }
    // A text without fill is dropped here, after its box and matrix have been used, which leaves
    // the outline alone. A piece with neither part is not kept.
    if (fill.IsStyle || fill.Color != clSvgNone) made.Text = std::move(text);
    if (made.Text || !made.Outline.empty()) pieces.push_back(std::move(made));
}

// Builds the pieces at their unshifted places, shifts them together for the anchor, and then hands
// them to the block. Without a block or a converter nothing is built.
void TkwSVGText::BuildEntities() {
    TkwDXFBlock* block = OwnBlock();
    TkwDXFConverter* conv = Converter();
    if (!block || !conv) return;
    block->SetOffset({0, 0, 0});
    const std::string text = NormalizeSvgText(FText);
    TFRect box = EmptyFRect();
    std::vector<Piece> pieces;
    if (!FPoints1.empty() || !FPointsD.empty()) {
        // A missing list stands as the single position or offset repeated; entries past the
        // end of a shorter list count as zero.
        const size_t count = std::max(FPoints1.size(), FPointsD.size());
        std::vector<TFPoint> positions = FPoints1, offsets = FPointsD;
        if (positions.empty()) positions.assign(count, Point1());
        if (offsets.empty()) offsets.assign(count, PointD());
        auto at = [](const std::vector<TFPoint>& list, size_t i) {
            return i < list.size() ? list[i] : TFPoint{0, 0, 0};
        };
        const std::vector<size_t> starts = CharacterStarts(text);
        for (size_t i = 0; i + 1 < starts.size(); ++i) {
            // The last position takes the rest of the text: three positions for "ABCDE" give "A",
            // "B" and "CDE". A single position keeps the text whole, and positions past the last
            // character go unused.
            const bool last = i + 1 >= positions.size();
            const size_t end = last ? text.size() : starts[i + 1];
            const TFPoint p = at(positions, i), d = at(offsets, i);
            AddTextPiece(std::string_view(text).substr(starts[i], end - starts[i]),
                         {p.X + d.X, p.Y + d.Y, 0}, box, pieces);
            if (last) break;
        }
    } else {
        const TFPoint p = Point1(), d = PointD();
        AddTextPiece(text, {p.X + d.X, p.Y + d.Y, 0}, box, pieces);
    }
    // The anchor moves the run by part of its width.
    const uint8_t anchor = TextAnchor();
    // Anchor 0 keeps the run where it is. For a box from 10 to 30, anchor 1 moves it by 10 - 20 =
    // -10 and any other value by 10 - 30 = -20. A box that nothing has widened has no usable width
    // and is left out.
    if (anchor != 0 && !IsBadFRect(box)) {
        const double dx =
            anchor == 1 ? box.Left - (box.Left + box.Right) / 2 : box.Left - box.Right;
        for (Piece& piece : pieces) {
            if (piece.Text) {
                const TFPoint p = piece.Text->Point();
                piece.Text->SetPoint({p.X + dx, p.Y, p.Z});
                // Loaded again because the insertion point changed after the first load.
                conv->Loads(piece.Text.get());
            }
            for (auto& polyline : piece.Outline)
                for (int32_t i = 0; i < polyline->VertexCount(); ++i) {
                    // A polyline has no insertion point to move, so its vertices are shifted one
                    // by one.
                    TkwDXFVertex* v = polyline->GetVertex(i);
                    const TFPoint p = v->Point();
                    v->SetPoint({p.X + dx, p.Y, p.Z});
                }
        }
    }
    for (Piece& piece : pieces) {
        if (piece.Text) PlaceInBlock(std::move(piece.Text), -1);
        if (piece.Outline.empty()) continue;
        // Ownership passes from the piece to a list of plain entities, the form AddStrokeEntities
        // takes.
        std::vector<TkwOwned<>> outline;
        for (auto& polyline : piece.Outline) outline.push_back(std::move(polyline));
        AddStrokeEntities(std::move(outline));
    }
}

void TkwSVGText::AssignEntity(const TkwDXFEntity* source) {
    TkwSVGPoint::AssignEntity(source);
    // A source of another class gives just what the base class copies.
    if (const auto* s = dynamic_cast<const TkwSVGText*>(source); s && s != this) {
        FText = s->FText;
        FDPoint = s->FDPoint;
        FPoints1 = s->FPoints1;
        FPointsD = s->FPointsD;
    }
}

void TkwSVGText::SetSVGExtDataItem(int16_t code, const TkwExtData& item) {
    switch (code) {
        case 474:
            FText = item.Bytes;
            break;
        case 17: {
            const TFPoint p = SvgItemPoint(item);
            SetOptionalPoint(FDPoint, {p.X, p.Y});
            break;
        }
        case 14:
            // Items are appended in the order they come, so the index in the list is the index of
            // the character. The same holds for the offsets below.
            FPoints1.push_back(SvgItemPoint(item));
            break;
        case 15:
            FPointsD.push_back(SvgItemPoint(item));
            break;
        case 445:
        case 446:
            // Capacities are hints; the points themselves follow.
            break;
        default:
            TkwSVGPoint::SetSVGExtDataItem(code, item);
    }
}

// ---------------------------------------------------------------------------------------------
// Text along a path

double TkwSVGTextPath::FontHeight() const {
    return FontSizeToHeight(FontName(), FontSize());
}

// Works like GetSvgTextStyle but leaves out the text decoration and joins the letters with a
// space: bold Arial is "Arial B" here and "Arial_B" there, so the two kinds of text don't share
// styled entries.
TkwDXFStyle* TkwSVGTextPath::GetPathTextStyle() {
    TkwDXFConverter* conv = Converter();
    if (!conv) return nullptr;
    static constexpr std::array<char, 7> kLetters = {'B', 'I', 'U', 'S', 'C', 'U', 'D'};
    std::string name = FontName();
    const TmvFontStyles styles = FontStyles();
    if (!styles.Empty()) {
        name += ' ';
        for (size_t bit = 0; bit < kLetters.size(); ++bit)
            if (styles.Contains(TmvFontStyle(bit))) name += kLetters[bit];
    }
    if (auto* found = dynamic_cast<TkwDXFStyle*>(
            conv->FindOrAddTableEntry(UpperCaseAscii(name), csStyles, false)))
        return found;
    auto* style = dynamic_cast<TkwDXFStyle*>(conv->StyleByName(name));
    if (!style) return nullptr;
    style->SetFontName(FontName());
    style->SetFontStyle(styles);
    conv->Loads(style);
    return style;
}

void TkwSVGTextPath::BuildEntities() {
    TkwSVGLink::BuildEntities();
    TkwDXFConverter* conv = Converter();
    // A reference that leads to anything but a path gives no text.
    const auto* path = dynamic_cast<const TkwSVGPath*>(Eref());
    const std::string text = NormalizeSvgText(FText);
    if (!conv || !path || text.empty()) return;

    // The glyphs, as a text at the origin would draw them.
    auto probe = MakeEntity<TkwDXFText>();
    if (TkwDXFStyle* style = GetPathTextStyle()) probe->SetStyle(style);
    probe->SetText(text);
    probe->SetHeight(FontHeight());
    ApplyPen(*probe);
    probe->SetBackward(true);
    probe->SetRotation(-180);
    conv->Loads(probe.get());
    std::vector<TkwPolyPolyline> glyphs;
    std::vector<double> advances;
    {
        TkwContainerOfTextGlyphs& cache = ContainerOfTextGlyphs();
        cache.Lock();
        const int32_t index = cache.IndexOf(FontName(), FontStyles());
        // One entry goes into both lists for each character, even when its glyph is not found, so
        // the two stay in step. An unusable box counts as an advance of 0.
        if (TkwTextGlyph* set = index >= 0 ? cache.GetTextGlyph(index) : nullptr) {
            set->LoadedW(text);
            const std::vector<size_t> starts = CharacterStarts(text);
            for (size_t i = 0; i + 1 < starts.size(); ++i) {
                TkwPolyPolyline contours;
                TFRect box = EmptyFRect();
                if (!set->GetGlyphParams(CodePointAt(std::string_view(text).substr(starts[i])),
                                         FontStyles(), &probe->GetMatrix(), &contours, &box))
                    contours.clear();
                glyphs.push_back(std::move(contours));
                advances.push_back(IsBadFRect(box) ? 0 : box.Right - box.Left);
            }
        }
        cache.Unlock();
    }
    probe.reset();

    // The baseline: the path's points through its own transformation.
    std::vector<TFPoint> line;
    TkwPathLoader loader;
    // The path's data is read before its transformation, which therefore has to be applied here.
    const TFMatrix m = path->TransformMatrix();
    // The chains are strung into one line, so the jump from the end of one chain to the start of
    // the next counts as a segment.
    for (const TkwPathChain& chain :
         loader.Run(path->Data(), conv->NumberOfPartsInCircle(), conv->NumberOfPartsInSpline()))
        for (const TFPoint& q : chain.Points) {
            const TFPoint p = TransformFPoint(q, m);
            // A point that repeats the one before would make a segment without a direction to turn
            // a glyph by.
            if (!line.empty() && std::fabs(p.X - line.back().X) <= 1e-9 &&
                std::fabs(p.Y - line.back().Y) <= 1e-9)
                continue;
            line.push_back(p);
        }
    // An empty glyph list also means that the font was not in the cache. The walk below reads the
    // first advance and needs at least one segment.
    if (glyphs.empty() || line.size() < 2) return;

    const size_t segments = line.size() - 1;
    std::vector<double> lengths(segments);
    double total = 0;
    for (size_t k = 0; k < segments; ++k) {
        const double dx = line[k + 1].X - line[k].X, dy = line[k + 1].Y - line[k].Y;
        lengths[k] = dx * dx + dy * dy > 1e-9 ? std::sqrt(dx * dx + dy * dy) : 0;
        total += lengths[k];
    }
    // k is the segment being used up, s the point where the current glyph starts, l the glyph, and
    // c what is left of its advance. With segments 4 and 10 and advances 3 and 3, the first glyph
    // leaves 1 of segment 0. The second uses that 1 and 2 of segment 1, yet starts 3 along segment
    // 0 and is turned by it. A glyph is drawn once its whole advance fits, so one that runs past
    // the end is left out.
    size_t k = 0, s = 0, l = 0;
    double c = advances[0], walked = 0;
    while (k < segments && s < segments && l < glyphs.size()) {
        const double d = lengths[k] - c;
        if (d < 0) {
            walked += lengths[k];
            c = -d;
            ++k;
        } else {
            // The glyph starts at point s, turned along its segment.
            const TFPoint at = line[s], next = line[s + 1];
            // The glyph was measured at the origin, so it is turned there first and then moved to
            // its point.
            const TFMatrix place =
                FMatMul(MatrixRotateZDeg(AngleOfXYDeg(next.X - at.X, next.Y - at.Y)),
                        MakeTranslationMatrix(at));
            std::vector<TkwOwned<>> outline;
            for (const std::vector<TFPoint>& contour : glyphs[l]) {
                if (contour.empty()) continue;
                auto polyline = MakeEntity<TkwDXFLWPolyline>();
                for (const TFPoint& p : contour) {
                    auto vertex = MakeEntity<TkwDXFVertex>();
                    vertex->SetPoint(TransformFPoint(p, place));
                    AddOwnedEntity(polyline.get(), std::move(vertex));
                }
                outline.push_back(std::move(polyline));
            }
            if (!outline.empty()) AddStrokeEntities(std::move(outline));
            // The start of the segment moves up to where the glyph ends, so the next glyph starts
            // there: an advance of 3 on a length of 10 moves it by 0.3 of the way. A segment of
            // length 0 has no fraction and stays put.
            const double f = lengths[k] > 0 ? c / lengths[k] : 0;
            line[k] = {line[k].X + (line[k + 1].X - line[k].X) * f,
                       line[k].Y + (line[k + 1].Y - line[k].Y) * f, 0};
            lengths[k] = d;
            walked += c;
            s = k;
            if (++l < glyphs.size()) c = advances[l];
        }
        if (walked >= total) break;
    }
}

void TkwSVGTextPath::AssignEntity(const TkwDXFEntity* source) {
    TkwSVGLink::AssignEntity(source);
    if (const auto* s = dynamic_cast<const TkwSVGTextPath*>(source); s && s != this)
        FText = s->FText;
}

void TkwSVGTextPath::SetSVGExtDataItem(int16_t code, const TkwExtData& item) {
    // The text comes under the same code as for TkwSVGText; other codes belong to the link.
    if (code == 474)
        FText = item.Bytes;
    else
        TkwSVGLink::SetSVGExtDataItem(code, item);
}

}  // namespace ravlin
