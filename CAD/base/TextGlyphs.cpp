/*
 * Turns text into flattened glyph outlines, boxes and placements with FreeType, and keeps the
 * results in a shared container of glyph sets. A set opens the face that best matches a font name
 * and style, reads each character's outline once, scales it to GlyphHeight and stores it; later
 * layouts only add up advances and map stored points through an optional matrix. Glyph making runs
 * under the set's FLock, opening and closing of faces under libraryLock. The container keeps its
 * sets sorted by key, drops the one longest unused when full, and hands sets out as shared or
 * plain pointers.
 */
#include "CAD/base/TextGlyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "CAD/base/Boxes.h"
#include "CAD/base/FontConfig.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/Tolerance.h"
#include "CAD/base/TypedLists.h"
#include "platform/core/TextConversion.h"

namespace ravlin {
namespace {

// The quality the outline curves are flattened at, in GlyphHeight units.
constexpr uint32_t GlyphQuality = 4;
// The slant given to an upright face asked for in italics (a shear of X by Y).
constexpr double SyntheticSlant = 0.2;

// FreeType's library object; faces are opened and closed under its lock.
std::mutex libraryLock;
// The library is initialised once, at the first call, and a failure is kept as null without
// another try, so a caller must test the result. OpenFace calls it with libraryLock held.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return library;
}

// Unicode is tried first, and symbol turns true only when the symbol map is the one selected. With
// neither map the result is false, and OpenFace gives the face up.
bool SelectCharmap(FT_Face face, bool& symbol) {
    symbol = false;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) return true;
    symbol = FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
    return symbol;
}

// The state FreeType hands back to the four callbacks below through their user pointer. The
// generator writes a flattened curve into Curve, and TakeCurve moves it on into the open polygon.
// Last keeps the current point in double precision, while the polygons store floats.
struct OutlineSink {
    TkwGeneratorShapeEdge* Generator;
    TFPointList* Curve;
    std::vector<TkwTTFPolygon>* Polygons;
    double Scale;
    double Shear;
    TFPoint Last;

    // Font units to GlyphHeight units. The slant uses the scaled y, so the baseline stays put:
    // with Scale 1 and Shear 0.2 the point (100, 500) becomes (200, 500).
    TFPoint Map(const FT_Vector* v) const {
        const double y = v->y * Scale;
        return {v->x * Scale + Shear * y, y, 0};
    }
    // Needs an open polygon, which MoveTo provides at the start of each contour.
    void Add(const TFPoint& p) {
        Polygons->back().push_back({float(p.X), float(p.Y)});
        Last = p;
    }
    // FreeType reports no end of a contour, so this runs when the next one starts and once more
    // after the last. The first point is repeated only when the contour does not already end on
    // it.
    void CloseLast() {
        if (Polygons->empty() || Polygons->back().empty()) return;
        TkwTTFPolygon& poly = Polygons->back();
        const TkwTTFPoint f = poly.front(), l = poly.back();
        if (f.X != l.X || f.Y != l.Y) poly.push_back(f);
    }
    // Points the generator emitted, less a repeat of the segment's start.
    void TakeCurve(bool dropFirst) {
        for (int32_t i = dropFirst ? 1 : 0; i < Curve->Count(); ++i) Add(Curve->List()[i]);
        // Emptied for the next segment, which would otherwise take these points a second time.
        Curve->Clear();
    }
};

// Closes the contour before it and opens a new polygon. Here as in the other callbacks, returning
// 0 tells FreeType to go on.
int MoveTo(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->CloseLast();
    s->Polygons->emplace_back();
    s->Add(s->Map(to));
    return 0;
}

int LineTo(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->Add(s->Map(to));
    return 0;
}

// Everything the generator emitted is kept and the exact end point is added after it, so Last is
// the true end when the next segment starts.
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    const TFPoint end = s->Map(to);
    s->Generator->CreateQuadraticSpline(s->Last, s->Map(control), end);
    s->TakeCurve(false);
    s->Add(end);
    return 0;
}

// Unlike ConicTo, this drops the first emitted point, the repeat of Last, and adds no end point
// itself: the last point emitted becomes the start of the next segment.
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->Generator->CreateCubicSpline(s->Last, s->Map(c1), s->Map(c2), s->Map(to));
    s->TakeCurve(true);
    return 0;
}

// Y grows upwards, so Top takes the larger value and Bottom the smaller.
void ExpandBox(TFRect& box, double left, double top, double right, double bottom) {
    box.Left = std::min(box.Left, left);
    box.Right = std::max(box.Right, right);
    box.Top = std::max(box.Top, top);
    box.Bottom = std::min(box.Bottom, bottom);
}

// A null matrix leaves the point where it is.
TFPoint MapPoint(double x, double y, const TFMatrix* m) {
    return m ? TransformFPoint({x, y, 0}, *m) : TFPoint{x, y, 0};
}

// Compares axis by axis, not by distance: with eps 1 a point off by 0.9 in both X and Y still
// counts as the same.
bool Within(const TFPoint& a, const TFPoint& b, double eps) {
    return std::fabs(a.X - b.X) <= eps && std::fabs(a.Y - b.Y) <= eps &&
           std::fabs(a.Z - b.Z) <= eps;
}

}  // namespace

// One open FreeType face with what its outlines need on the way to GlyphHeight units. BoldStrength
// is in font units, as it is applied before scaling; Scale and Shear are applied by
// OutlineSink::Map.
struct TkwTextGlyph::Face {
    FT_Face Handle = nullptr;
    double Scale = 1;
    bool Symbol = false;
    bool Embolden = false;
    double Shear = 0;
    FT_Pos BoldStrength = 0;

    ~Face() {
        // This lock is not recursive, so a Face must not be destroyed by a thread that holds
        // libraryLock.
        std::lock_guard guard(libraryLock);
        if (Handle) FT_Done_Face(Handle);
    }
    // Returns 0 when the face lacks the character. That is also the index of the missing-glyph
    // outline, so LoadGlyph can load it without a special case. In a symbol face 0x41 is looked up
    // again as 0xF041.
    FT_UInt Index(char32_t code) const {
        FT_UInt gi = FT_Get_Char_Index(Handle, code);
        // Symbol fonts keep their characters in the private range.
        if (gi == 0 && Symbol && code < 0x100) gi = FT_Get_Char_Index(Handle, 0xF000 + code);
        return gi;
    }
};

// The face scaled so that its cell (ascent and descent) is GlyphHeight; null when it cannot be
// opened.
std::unique_ptr<TkwTextGlyph::Face> TkwTextGlyph::OpenFace(const TkwInstalledFace& found, bool bold,
                                                           bool italic) {
    auto face = std::make_unique<Face>();
    {
        // The guard sits in its own block so that on the early return it is released before face
        // is destroyed, whose destructor takes the same lock.
        std::lock_guard guard(libraryLock);
        if (!Library() || FT_New_Face(Library(), found.File.c_str(), found.Index, &face->Handle))
            return nullptr;
    }
    FT_Face h = face->Handle;
    if (!SelectCharmap(h, face->Symbol)) return nullptr;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(h, FT_SFNT_OS2));
    double cell = 0;
    // The cell height comes from the OS/2 table when there is one (version 0xFFFF marks a missing
    // table), then from the face's own ascender and descender, then from the em size, and last
    // from a fixed 1000. The division below therefore never meets zero. An ascent of 1800 and a
    // descent of 400 give a cell of 2200.
    if (os2 && os2->version != 0xFFFF) cell = double(os2->usWinAscent) + os2->usWinDescent;
    if (cell <= 0) cell = double(h->ascender) - h->descender;
    if (cell <= 0) cell = h->units_per_EM;
    if (cell <= 0) cell = 1000;
    face->Scale = GlyphHeight / cell;
    // A face without the style asked for gets it made up, as a font request would.
    face->Embolden = bold && !found.Bold;
    // A 24th of the em, in font units: 2048 units per em give 85. The lower limit of 1 keeps a
    // face with a tiny em from losing the effect.
    face->BoldStrength = face->Embolden ? std::max<FT_Pos>(1, h->units_per_EM / 24) : 0;
    face->Shear = italic && !found.Italic ? SyntheticSlant : 0;
    return face;
}

// FFace is set last, once everything has worked. When no face matches or opens it stays null, and
// LoadGlyph then makes glyphs without outlines.
TkwTextGlyph::TkwTextGlyph(std::string_view fontName, TmvFontStyles fontStyle, uint8_t charset)
    : FFontName(fontName), FFontStyle(fontStyle), FCharset(charset) {
    FGenerator.SetQualityApproximation(GlyphQuality);
    const bool bold = fontStyle.Contains(fmBold), italic = fontStyle.Contains(fmItalic);
    const std::optional<TkwInstalledFace> found = MatchFontFace(fontName, bold, italic);
    if (!found) return;
    std::unique_ptr<Face> face = OpenFace(*found, bold, italic);
    if (!face) return;
    FT_Face h = face->Handle;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(h, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->sTypoAscender != 0) {
        // Fonts store the descender as a negative number; taking absolute values makes FBelow a
        // positive depth, which UnderlineY negates again.
        FAbove = float(std::abs(os2->sTypoAscender) * face->Scale);
        FBelow = float(std::abs(os2->sTypoDescender) * face->Scale);
    } else {
        FAbove = float(std::abs(h->ascender) * face->Scale);
        FBelow = float(std::abs(h->descender) * face->Scale);
    }
    FFontFile = found->File;
    FFace = std::move(face);
}

// East Asian characters (from the CJK radicals on) that the set's face lacks come from another
// installed face that has them, as the system's own text output takes them: a full-width
// character then advances by its own width, not by the missing-glyph box. Under FLock.
TkwTextGlyph::Face* TkwTextGlyph::FaceFor(char32_t code) {
    constexpr char32_t kFirstEastAsian = 0x2E80;
    // A text of characters no installed face has asks the configuration only so often.
    constexpr int32_t kMaxFallbackMisses = 16;
    // The set's own face answers for everything below the East Asian range and for whatever it
    // holds itself. Without an own face no fallback is sought and the result is null.
    if (!FFace || code < kFirstEastAsian || FFace->Index(code) != 0) return FFace.get();
    // Faces opened for earlier characters are tried before the font configuration is asked again.
    for (const std::unique_ptr<Face>& f : FFallbacks)
        if (f->Index(code) != 0) return f.get();
    if (FFallbackMisses >= kMaxFallbackMisses) return FFace.get();
    const bool bold = FFontStyle.Contains(fmBold), italic = FFontStyle.Contains(fmItalic);
    std::unique_ptr<Face> face;
    if (const auto found = MatchFontFaceWithChar(FFontName, bold, italic, code))
        face = OpenFace(*found, bold, italic);
    // The match is checked against the opened face itself, since it may fail to open or have no
    // glyph for the code under the selected character map. Such a miss is counted, and the caller
    // gets the own face and with it the missing-glyph outline.
    if (!face || face->Index(code) == 0) {
        ++FFallbackMisses;
        return FFace.get();
    }
    // The list holds pointers, so a Face already handed out stays in place when the list grows.
    FFallbacks.push_back(std::move(face));
    return FFallbacks.back().get();
}

// Defined here because Face is a complete type only in this file, and destroying the owned faces
// needs that.
TkwTextGlyph::~TkwTextGlyph() = default;

// Changes the name and style FaceFor uses in later fallback searches. The open face and the glyphs
// already made stay as they are.
void TkwTextGlyph::SetFontParams(std::string_view fontName, TmvFontStyles fontStyle) {
    std::lock_guard guard(FLock);
    FFontName = fontName;
    FFontStyle = fontStyle;
}

// Low codes index an array directly and the rest go through a map. Returns null for a character
// not loaded yet. The caller holds FLock.
const TkwGlyph* TkwTextGlyph::Find(char32_t code) const {
    if (code < FGlyphs.size()) return FGlyphs[code].get();
    const auto it = FGlyphsUniCode.find(code);
    return it == FGlyphsUniCode.end() ? nullptr : it->second.get();
}

// Reads one outline; a character the face cannot give still advances by its cell width, and
// one the face lacks gets the face's missing-glyph outline. Under FLock.
const TkwGlyph* TkwTextGlyph::LoadGlyph(char32_t code) {
    // A character is read once per set, so a stored glyph is returned unchanged from then on.
    if (const TkwGlyph* g = Find(code)) return g;
    auto glyph = std::make_unique<TkwGlyph>();
    if (Face* face = FaceFor(code)) {
        FT_Face h = face->Handle;
        // Unscaled loading gives the outline and the advance in font units; face->Scale is applied
        // to both below.
        if (FT_Load_Glyph(h, face->Index(code),
                          FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
            h->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Outline& outline = h->glyph->outline;
            FT_Pos advance = h->glyph->advance.x;
            if (face->Embolden) {
                // The outline is thickened along x only, and the advance grows by the same amount
                // so that neighbouring letters keep their gap.
                FT_Outline_EmboldenXY(&outline, face->BoldStrength, 0);
                advance += face->BoldStrength;
            }
            TFPointList curve;
            FGenerator.SetBaseList(&curve);
            OutlineSink sink{&FGenerator, &curve,      &glyph->FPolyPolyline,
                             face->Scale, face->Shear, {}};
            static const FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
            // A failed read leaves no half outline behind: the polygons are dropped, and CloseLast
            // then finds nothing to close.
            if (FT_Outline_Decompose(&outline, &funcs, &sink) != 0) glyph->FPolyPolyline.clear();
            sink.CloseLast();
            // The curve list is local to this block, so the generator must let go of it before it
            // is destroyed.
            FGenerator.SetBaseList(nullptr);
            // FBox.Right carries the advance for now; it is taken out again below, before the box
            // is measured.
            glyph->FBox.Right = float(advance * face->Scale);
        }
    }
    TkwTTFRect& box = glyph->FBox;
    // Never negative, as LayoutBox relies on the sum of advances being the right edge of the line.
    const float advance = std::max(0.0f, box.Right);
    box.Right = -1e20f;
    for (const TkwTTFPolygon& poly : glyph->FPolyPolyline) {
        std::vector<TkwTTFRect>& runs = glyph->FRunBoxes.emplace_back();
        for (size_t k = 0; k < poly.size(); ++k) {
            // Starts a new box every RunLength points, so a polygon of 2 * RunLength + 1 points
            // gets three, the last around a single point.
            if (k % TkwGlyph::RunLength == 0) runs.emplace_back();
            const TkwTTFPoint& p = poly[k];
            for (TkwTTFRect* r : {&box, &runs.back()}) {
                r->Left = std::min(r->Left, p.X);
                r->Right = std::max(r->Right, p.X);
                r->Top = std::max(r->Top, p.Y);
                r->Bottom = std::min(r->Bottom, p.Y);
            }
        }
    }
    // The extent of the ink is saved before the box's sides are replaced by 0 and the advance. A
    // glyph without points has no meaningful extent here, so GetPolyPolylineW uses the advance for
    // it instead.
    glyph->FRealLeft = box.Left;
    glyph->FRealRight = box.Right;
    box.Left = 0;
    box.Right = advance;
    // Taken before the move below empties glyph; the object itself stays at the same address.
    TkwGlyph* g = glyph.get();
    if (code < FGlyphs.size())
        FGlyphs[code] = std::move(glyph);
    else
        FGlyphsUniCode.emplace(code, std::move(glyph));
    return g;
}

// Calls f with each character of textW when it is not empty, else of the UTF-8 text; a
// surrogate pair is one character.
// The character of textW at i, a surrogate pair as one; i moves past it.
char32_t NextCodeW(std::u16string_view textW, size_t& i) {
    // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its
    // partner is returned as it stands, and i moves by one.
    char32_t c = textW[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < textW.size() && textW[i] >= 0xDC00 && textW[i] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (textW[i++] - 0xDC00);
    return c;
}

template <typename F>
void ForEachCode(std::string_view text, std::u16string_view textW, F f) {
    // The two texts are never mixed: text is read only when textW is empty.
    if (!textW.empty()) {
        for (size_t i = 0; i < textW.size();) f(NextCodeW(textW, i));
        return;
    }
    for (size_t pos = 0; pos < text.size();) f(platform::NextCodePoint(text, pos));
}

// Even for an empty text this prepares the set: it loads the two letters the style lines are
// measured from and works out the height ratio, which is done once, while FKoef is not yet
// positive.
void TkwTextGlyph::LoadedW(std::string_view text, std::u16string_view textW) {
    std::lock_guard guard(FLock);
    Load(U'Q');
    Load(U'y');
    ForEachCode(text, textW, [this](char32_t c) { Load(c); });
    if (FKoef <= 0) InitKoef();
}

bool TkwTextGlyph::IsLoaded(char32_t code) {
    std::lock_guard guard(FLock);
    return Find(code) != nullptr;
}

// Only looks up: null means the character has not been loaded. The pointer may be used after the
// lock is released, for as long as the set lives.
const TkwGlyph* TkwTextGlyph::Glyph(char32_t code) {
    std::lock_guard guard(FLock);
    return Find(code);
}

// Asks the set's own face only. A character that LoadGlyph would take from a fallback face still
// gives false.
bool TkwTextGlyph::HasGlyph(char32_t code) {
    std::lock_guard guard(FLock);
    return FFace && FFace->Index(code) != 0;
}

// The height ratio from the reference capital the face's PANOSE class suggests. Under FLock.
void TkwTextGlyph::InitKoef() {
    const TT_OS2* os2 =
        FFace ? static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(FFace->Handle, FT_SFNT_OS2)) : nullptr;
    // Without a usable table the family counts as 0, which leaves W as the reference.
    const uint8_t* panose = os2 && os2->version != 0xFFFF ? os2->panose : nullptr;
    const uint8_t family = panose ? panose[0] : 0;
    const uint8_t armStyle = panose ? panose[6] : 0, xHeight = panose ? panose[9] : 0;
    char32_t reference = U'W';
    switch (family) {
        case 2:
            reference = xHeight == 1 ? U'Q' : U'W';
            break;
        case 3:
            reference = armStyle == 6 ? U'H' : U'W';
            break;
        case 4:
            reference = armStyle == 7 ? U'X' : U'h';
            break;
        case 5:
            if (armStyle == 1) {
                // This class takes its ratio from the ascent and loads no glyph. os2 cannot be
                // null here, since the family was read from it.
                const double ascent = os2->usWinAscent * FFace->Scale;
                FKoef = GlyphHeight / std::max(ascent, 1e-6);
                return;
            }
            reference = U'h';
            break;
        default:
            break;
    }
    const TkwGlyph* g = Load(reference);
    double h = g->Box().Top - g->Box().Bottom;
    // Written as a negation so that a NaN is caught along with a flat or inverted box, such as
    // that of a reference glyph without an outline.
    if (!(h >= 1e-6)) h = 1e-6;
    FKoef = GlyphHeight / h;
}

// The underline runs at the lowest point of the y, or at half the face's depth when the y has no
// outline.
float TkwTextGlyph::UnderlineY() {
    std::lock_guard guard(FLock);
    const TkwGlyph* y = Load(U'y');
    return y->PolyPolyline().empty() ? -FBelow / 2 : y->Box().Bottom;
}

// Halfway between the top of the Q and the bottom of the y: 700 and -200 put the line at 250. The
// face's own measures stand in for a letter without an outline.
float TkwTextGlyph::StrikeOutY() {
    std::lock_guard guard(FLock);
    const TkwGlyph *q = Load(U'Q'), *y = Load(U'y');
    const float top = q->PolyPolyline().empty() ? FAbove : q->Box().Top;
    const float bottom = y->PolyPolyline().empty() ? -FBelow / 2 : y->Box().Bottom;
    return (top + bottom) / 2;
}

TFRect TkwTextGlyph::LayoutBox(std::string_view text, std::u16string_view textW,
                               const TFMatrix* matrix, TkwFontParams* params) {
    // Cleared first, so an empty text leaves no values of an earlier call in it.
    if (params) *params = {};
    // A glyph's box starts at 0 and ends at its advance, never negative: the line's box runs
    // from 0 to the sum of the advances, and only its top and bottom need the walk. Glyph boxes
    // hold no NaN, so the widest of them in single precision is the widest in double.
    double x = 0;
    float top = -INFINITY, bottom = INFINITY;
    const auto widen = [&](const TkwGlyph* g) {
        const TkwTTFRect& b = g->Box();
        top = std::max(top, b.Top);
        bottom = std::min(bottom, b.Bottom);
        x += b.Right;
    };
    bool any = false;
    if (!textW.empty()) {
        // Runs of glyphs already made below 256 go without a call; the others, pairs of
        // surrogates among them, one at a time.
        any = true;
        for (size_t i = 0; i < textW.size();) {
            for (; i < textW.size(); ++i) {
                const char16_t u = textW[i];
                // Reads the array directly; the loop stops at the first character that is not made
                // yet or lies beyond the array.
                const TkwGlyph* g = u < FGlyphs.size() ? FGlyphs[u].get() : nullptr;
                if (!g) break;
                widen(g);
            }
            // Loads the character the inner loop stopped at and moves i past it, by two units for
            // a surrogate pair, so the outer loop always gets on.
            if (i < textW.size()) widen(Load(NextCodeW(textW, i)));
        }
    } else {
        ForEachCode(text, {}, [&](char32_t c) {
            widen(Load(c));
            any = true;
        });
    }
    // An empty text returns the empty box as it is, without the matrix.
    if (!any) return EmptyFRect();
    TFRect box = EmptyFRect();
    ExpandBox(box, 0, top, x, bottom);
    // Blanks alone have width but no height.
    if (box.Top < box.Bottom) box.Top = box.Bottom = 0;
    // ExpandBox leaves Z alone, so the flat box gets its Z here, before the matrix is applied.
    box.Z1 = box.Z2 = 0;
    if (params) AboveBelow(matrix, params->Above, params->Below);
    if (matrix) TransformFRectBox(box, *matrix);
    return box;
}

// Measures how long the two heights become under the matrix. Both are distances from the mapped
// origin, so a shift drops out and the results are never negative: a scale of 2 turns 700 into
// 1400.
void TkwTextGlyph::FaceAboveBelow(float faceAbove, float faceBelow, const TFMatrix* matrix,
                                  double& above, double& below) {
    const TFPoint origin = MapPoint(0, 0, matrix);
    const auto distance = [&](double y) {
        const TFPoint p = MapPoint(0, y, matrix);
        return std::hypot(p.X - origin.X, p.Y - origin.Y, p.Z - origin.Z);
    };
    above = distance(faceAbove);
    below = distance(faceBelow);
}

TFRect TkwTextGlyph::GetBox(std::string_view text, const TFMatrix* matrix,
                            TkwFontParams* fontParams) {
    return GetBoxW(text, {}, matrix, fontParams);
}

TFRect TkwTextGlyph::GetBoxW(std::string_view text, std::u16string_view textW,
                             const TFMatrix* matrix, TkwFontParams* fontParams) {
    std::lock_guard guard(FLock);
    return LayoutBox(text, textW, matrix, fontParams);
}

// Under FLock.
void TkwTextGlyph::AddStyleLines(TmvFontStyles styles, float x0, float x1, const TFMatrix* matrix,
                                 TkwPolyPolyline* list) {
    // A caller that wants no lines may pass null.
    if (!list) return;
    const auto line = [&](float y) {
        list->push_back({MapPoint(x0, y, matrix), MapPoint(x1, y, matrix)});
    };
    // The same heights as UnderlineY and StrikeOutY give, worked out here because the caller
    // already holds FLock.
    const TkwGlyph *q = Load(U'Q'), *y = Load(U'y');
    const float under = y->PolyPolyline().empty() ? -FBelow / 2 : y->Box().Bottom;
    const float top = q->PolyPolyline().empty() ? FAbove : q->Box().Top;
    if (styles.Contains(fmUnderline)) line(under);
    if (styles.Contains(fmStrikeOut)) line((top + under) / 2);
}

void TkwTextGlyph::Place(std::string_view text, std::u16string_view textW, TmvFontStyles fontStyles,
                         const TFMatrix* matrix, std::vector<TPlacedGlyph>& placed,
                         TkwPolyPolyline* styleLines, float& above, float& below) {
    placed.clear();
    // Only loading needs the lock: a glyph once made is neither changed nor moved, so the
    // outlines are mapped without it and texts on other threads need not wait.
    std::lock_guard guard(FLock);
    above = FAbove, below = FBelow;
    double advance = 0;
    // Each glyph is placed at the sum of the advances before it: advances of 500 and 300 put the
    // first three glyphs at 0, 500 and 800.
    ForEachCode(text, textW, [&](char32_t c) {
        const TkwGlyph* g = Load(c);
        placed.push_back({g, advance});
        // A blank has no points, so its box has no usable top or bottom and is left out.
        if (!g->PolyPolyline().empty()) {
            above = std::max(above, g->Box().Top);
            below = std::min(below, g->Box().Bottom);
        }
        advance += g->Advance();
    });
    // The lines run under the whole text, blanks included, from 0 to the total advance; an empty
    // text gets none.
    if (styleLines && !placed.empty())
        AddStyleLines(fontStyles, 0, float(advance), matrix, styleLines);
}

// The placed entries point into this set, so the caller has to keep the set alive while using
// them.
void TkwTextGlyph::PlaceGlyphs(std::string_view text, std::u16string_view textW,
                               TmvFontStyles fontStyles, const TFMatrix* matrix,
                               std::vector<TPlacedGlyph>& placed, TkwPolyPolyline* styleLines) {
    float above = 0, below = 0;
    Place(text, textW, fontStyles, matrix, placed, styleLines, above, below);
}

int32_t TkwTextGlyph::GetPolyPolylineW(std::string_view text, std::u16string_view textW,
                                       TmvFontStyles fontStyles, const TFMatrix* matrix,
                                       TkwPolyPolyline* list, TkwPolyPolyline* bounds,
                                       const double* epsilon) {
    std::vector<TPlacedGlyph> placed;
    float above = 0, below = 0;
    TkwPolyPolyline styleLines;
    // The style lines go into a list of their own, so that they can follow all outlines in the
    // result.
    Place(text, textW, fontStyles, matrix, placed, list ? &styleLines : nullptr, above, below);
    int32_t added = 0;
    for (const auto& [g, x] : placed) {
        if (list)
            for (const TkwTTFPolygon& poly : g->PolyPolyline()) {
                std::vector<TFPoint>& out = list->emplace_back();
                out.reserve(poly.size());
                for (const TkwTTFPoint& p : poly) {
                    const TFPoint q = MapPoint(x + p.X, p.Y, matrix);
                    // Compares with the last point kept, not the last one read, so small steps
                    // cannot add up unnoticed: with an epsilon of 1, points at 0, 0.6 and 1.2
                    // leave 0 and 1.2. The first point of a polygon always stays.
                    if (epsilon && !out.empty() && Within(out.back(), q, *epsilon)) continue;
                    out.push_back(q);
                }
                ++added;
            }
        if (bounds) {
            const bool ink = !g->PolyPolyline().empty();
            // A glyph with an outline is bounded by its ink from side to side, a blank by its
            // advance.
            const double l = x + (ink ? g->RealLeft() : 0),
                         r = x + (ink ? g->RealRight() : g->Advance());
            // A closed rectangle of five points, whose height is shared by all glyphs of the text.
            bounds->push_back({MapPoint(l, above, matrix), MapPoint(r, above, matrix),
                               MapPoint(r, below, matrix), MapPoint(l, below, matrix),
                               MapPoint(l, above, matrix)});
        }
    }
    // The style lines are not counted in the returned number, which covers glyph outlines alone.
    if (list) std::move(styleLines.begin(), styleLines.end(), std::back_inserter(*list));
    return added;
}

// Works on loaded characters only: for another it returns false and leaves list and box untouched.
// The glyph is placed at the origin.
bool TkwTextGlyph::GetGlyphParams(char32_t code, TmvFontStyles fontStyles, const TFMatrix* matrix,
                                  TkwPolyPolyline* list, TFRect* box) {
    std::lock_guard guard(FLock);
    const TkwGlyph* g = Find(code);
    if (!g) return false;
    if (list) {
        for (const TkwTTFPolygon& poly : g->PolyPolyline()) {
            std::vector<TFPoint>& out = list->emplace_back();
            out.reserve(poly.size());
            for (const TkwTTFPoint& p : poly) out.push_back(MapPoint(p.X, p.Y, matrix));
        }
        AddStyleLines(fontStyles, 0, g->Advance(), matrix, list);
    }
    if (box) {
        *box = {g->Box().Left, g->Box().Top, 0, g->Box().Right, g->Box().Bottom, 0};
        // A blank's top and bottom are inverted, which becomes a box of no height before the
        // matrix is applied.
        if (box->Top < box->Bottom) box->Top = box->Bottom = 0;
        if (matrix) TransformFRectBox(*box, *matrix);
    }
    return true;
}

// The name followed by the style bits in decimal: Sans with bits 3 gives Sans3. The charset is not
// part of the key, so a set is found whatever charset it was made with.
std::string MakeGlyphSetKey(std::string_view fontName, TmvFontStyles fontStyle) {
    return std::string(fontName) + std::to_string(fontStyle.Bits());
}

size_t TkwContainerOfTextGlyphs::Add(std::string_view fontName, TmvFontStyles fontStyle,
                                     uint8_t charset) {
    // Indexes shift when sets are added or dropped, so the remembered one is forgotten before
    // anything changes. The caller holds FLock, and the returned index holds only until the next
    // change.
    FLastFound = SIZE_MAX;
    FGeneration.fetch_add(1, std::memory_order_acq_rel);
    std::string key = MakeGlyphSetKey(fontName, fontStyle);
    auto set = std::make_shared<TkwTextGlyph>(fontName, fontStyle, charset);
    set->LoadedW({});
    // A full container drops the set with the oldest use. Whoever holds a shared pointer to it
    // keeps it alive; a plain pointer does not.
    if (FContainer.size() >= MaxSets)
        FContainer.erase(
            std::min_element(FContainer.begin(), FContainer.end(),
                             [](const Item& a, const Item& b) { return a.Used < b.Used; }));
    // A set whose key is already present goes behind the older one, so Find goes on returning the
    // older.
    const auto at =
        std::upper_bound(FContainer.begin(), FContainer.end(), key,
                         [](const std::string& k, const Item& item) { return k < item.Key; });
    const auto added = FContainer.insert(at, Item{std::move(key), std::move(set), ++FUseClock});
    return size_t(added - FContainer.begin());
}

TkwTextGlyph* TkwContainerOfTextGlyphs::AddTextGlyphsByFont(std::string_view fontName,
                                                            TmvFontStyles fontStyle,
                                                            uint8_t charset) {
    // Adds a set without looking for an existing one. The plain pointer is good only while the
    // container or a shared pointer holds the set.
    std::lock_guard guard(FLock);
    return FContainer[Add(fontName, fontStyle, charset)].Set.get();
}

TkwTextGlyph* TkwContainerOfTextGlyphs::AddTextGlyphsByFont(const TmvExtFont& font) {
    return AddTextGlyphsByFont(font.Name(), font.Style(), font.Charset());
}

std::shared_ptr<TkwTextGlyph> TkwContainerOfTextGlyphs::FindOrAdd(std::string_view fontName,
                                                                  TmvFontStyles fontStyle,
                                                                  uint8_t charset) {
    // One lock covers both the search and the adding, so two threads asking for the same font
    // cannot both add it. The returned copy keeps the set alive if the container drops it.
    std::lock_guard guard(FLock);
    const int32_t i = Find(fontName, fontStyle);
    return FContainer[i >= 0 ? size_t(i) : Add(fontName, fontStyle, charset)].Set;
}

namespace {

// Key against the joined head and tail, as the joined string would compare, without joining
// them: every text's layout looks its set up.
int CompareJoined(std::string_view key, std::string_view head, std::string_view tail) {
    // The key Sans3 against Sans and 3 compares the first four characters, then 3 with 3, and
    // gives 0. A key that ends within the head, such as Sa, sorts first.
    const size_t n = std::min(key.size(), head.size());
    if (const int c = key.substr(0, n).compare(head.substr(0, n)); c != 0) return c;
    if (key.size() < head.size()) return -1;
    return key.substr(head.size()).compare(tail);
}

}  // namespace

int32_t TkwContainerOfTextGlyphs::Find(std::string_view fontName, TmvFontStyles fontStyle) {
    // The key's tail, as MakeGlyphSetKey writes it.
    char bits[24];
    // Writes the same decimal digits as std::to_string, without allocating a string.
    const auto end = std::to_chars(std::begin(bits), std::end(bits), fontStyle.Bits()).ptr;
    const std::string_view tail(bits, size_t(end - bits));
    // A drawing's texts come in runs of one face: the set found last is tried first. It is
    // forgotten whenever the sets change, so it is still the first of its key.
    if (FLastFound < FContainer.size() &&
        CompareJoined(FContainer[FLastFound].Key, fontName, tail) == 0) {
        // Each hit renews the set's use, which is what Add goes by when it drops one.
        FContainer[FLastFound].Used = ++FUseClock;
        return int32_t(FLastFound);
    }
    // Needs the sets sorted by key, as Add keeps them, and lands on the first of several equal
    // keys.
    const auto it = std::partition_point(
        FContainer.begin(), FContainer.end(),
        [&](const Item& item) { return CompareJoined(item.Key, fontName, tail) < 0; });
    if (it == FContainer.end() || CompareJoined(it->Key, fontName, tail) != 0) return -1;
    it->Used = ++FUseClock;
    FLastFound = size_t(it - FContainer.begin());
    return int32_t(FLastFound);
}

// Never adds a set: null means there is none for this font yet.
std::shared_ptr<TkwTextGlyph> TkwContainerOfTextGlyphs::FindSet(std::string_view fontName,
                                                                TmvFontStyles fontStyle) {
    std::lock_guard guard(FLock);
    const int32_t i = Find(fontName, fontStyle);
    return i >= 0 ? FContainer[size_t(i)].Set : nullptr;
}

// The index may be out of date as soon as another thread adds or clears, so hold Lock across this
// call and the GetTextGlyph that uses it.
int32_t TkwContainerOfTextGlyphs::IndexOf(std::string_view fontName, TmvFontStyles fontStyles) {
    std::lock_guard guard(FLock);
    return Find(fontName, fontStyles);
}

TkwTextGlyph* TkwContainerOfTextGlyphs::GetTextGlyph(int32_t index) {
    std::lock_guard guard(FLock);
    return index >= 0 && size_t(index) < FContainer.size() ? FContainer[size_t(index)].Set.get()
                                                           : nullptr;
}

int32_t TkwContainerOfTextGlyphs::Count() {
    std::lock_guard guard(FLock);
    return int32_t(FContainer.size());
}

// The depth is changed only while FLock is held, here after locking and in Unlock before
// unlocking. Calling the other methods in between locks FLock again on the same thread, so it has
// to be a recursive lock.
int32_t TkwContainerOfTextGlyphs::Lock() {
    FLock.lock();
    return ++FLockDepth;
}

void TkwContainerOfTextGlyphs::Unlock() {
    --FLockDepth;
    FLock.unlock();
}

void TkwContainerOfTextGlyphs::Reference() {
    std::lock_guard guard(FLock);
    ++FRefs;
}

void TkwContainerOfTextGlyphs::Release() {
    std::lock_guard guard(FLock);
    // The count never drops below zero, and any release that leaves it at zero empties the
    // container. Clear then takes FLock a second time on this thread.
    if (FRefs > 0) --FRefs;
    if (FRefs == 0) Clear();
}

// Sets still held through shared pointers live on; they are just no longer found here.
void TkwContainerOfTextGlyphs::Clear() {
    std::lock_guard guard(FLock);
    FLastFound = SIZE_MAX;
    FGeneration.fetch_add(1, std::memory_order_acq_rel);
    FContainer.clear();
}

// One container for the whole process, made at the first call.
TkwContainerOfTextGlyphs& ContainerOfTextGlyphs() {
    static TkwContainerOfTextGlyphs container;
    return container;
}

// Makes the set when there is none yet, so a mere question may open a font. The temporary shared
// pointer keeps the set alive until the answer is there.
bool HasGlyph(const TmvExtFont& font, char32_t code) {
    return ContainerOfTextGlyphs()
        .FindOrAdd(font.Name(), font.Style(), font.Charset())
        ->HasGlyph(code);
}

}  // namespace ravlin
