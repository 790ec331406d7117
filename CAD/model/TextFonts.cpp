#include "CAD/model/TextFonts.h"

#include <array>
#include <cmath>
#include <cstring>

#include "CAD/base/Boxes.h"
#include "CAD/base/FontTable.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/ShxFontList.h"
#include "CAD/base/TextGlyphs.h"
#include "CAD/model/Converter.h"
#include "CAD/model/TextStyle.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

std::string StyleName(const TkwDXFStyle* style) {
    return style ? style->Name() : std::string();
}

// What a face name alone tells of its font: the type its extension gives and, asked when
// needed, the kind the installed faces give it. An MText's runs name one face again and again,
// so the last name's answers are kept on the thread.
struct TkwFaceAnswers {
    std::string Name;
    TkwFontType Type = ftUndefined;
    int32_t Kind = 0;
    bool KindKnown = false;
};

TkwFaceAnswers& FaceAnswers(std::string_view name) {
    thread_local TkwFaceAnswers last;
    if (last.Name != name) {
        last.Name = name;
        last.Type = GetFontTypeByExt(name);
        last.KindKnown = false;
    }
    return last;
}

int32_t FaceKind(TkwFaceAnswers& answers) {
    if (!answers.KindKnown) {
        answers.Kind = GetFaceFontKind(answers.Name);
        answers.KindKnown = true;
    }
    return answers.Kind;
}

// The factors of a line's matrix that its text leaves alone: the base (the slant and the
// drawing's Y direction) scaled to the font's height and the width factor, and that turned
// into the text's plane. Lines of one size, slant and rotation come one after another (an
// MText's lines and word-wrap probes, a drawing's notes), so the last ones made are kept on
// the thread with the numbers they were made of, compared bit for bit.
struct TkwLineFactors {
    std::array<double, 4> ScaleKey{};  // width factor, slant, height ratio, Y direction
    std::array<double, 4> TurnKey{};   // extrusion and angle
    bool HasScaled = false, HasTurned = false;
    TFMatrix Scaled, Turned;
};

template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The base scaled by k in height and k times the width factor in width.
const TFMatrix& ScaledBase(TkwLineFactors& f, const TkwTextPlacement& p, double k) {
    const std::array<double, 4> key{p.Scale, p.ObliqueAngle, k, p.CrossoverMatrix ? 1.0 : 0.0};
    if (!f.HasScaled || !SameBits(key, f.ScaleKey)) {
        f.Scaled = FMatMul(TextBaseMatrix(p), ScaleMatrix(p.Scale * k, k, 1));
        f.ScaleKey = key;
        f.HasScaled = true;
        f.HasTurned = false;
    }
    return f.Scaled;
}

// The scaled base ScaledBase made last, turned by the angle in the extrusion's plane.
const TFMatrix& TurnedBase(TkwLineFactors& f, const TFPoint& extrusion, double angle) {
    const std::array<double, 4> key{extrusion.X, extrusion.Y, extrusion.Z, angle};
    if (!f.HasTurned || !SameBits(key, f.TurnKey)) {
        f.Turned = FMatMul(f.Scaled, GetExtrusionRotationMatrix(extrusion, angle));
        f.TurnKey = key;
        f.HasTurned = true;
    }
    return f.Turned;
}

// A line's glyph walk in font units, with what its glyph set tells of the face. The same few
// strings come again and again in one face (an MText's words measured and then placed, a
// drawing's labels), so the walks made last are kept on the thread. They hold while the
// container's sets stay as they were: a set is never changed once made, so the same set gives
// the same walk.
struct TkwLineWalk {
    TFRect Units = EmptyFRect();
    double HKoef = 0;
    float Above = 0, Below = 0;
};

// A mix of the bytes a word at a time: the memo below asks for one slot of its table.
uint64_t MixBytes(const void* data, size_t n, uint64_t h) {
    constexpr uint64_t k = 0x9E3779B97F4A7C15ull;
    const auto* b = static_cast<const unsigned char*>(data);
    const auto mix = [&](uint64_t w) {
        h = (h ^ w) * k;
        h ^= h >> 29;
    };
    uint64_t w = 0;
    if (n >= 8) {
        // The tail as the last whole word, overlapping the one before.
        for (size_t i = 0; i + 8 <= n; i += 8) {
            std::memcpy(&w, b + i, 8);
            mix(w);
        }
        std::memcpy(&w, b + n - 8, 8);
    } else {
        for (size_t i = 0; i < n; ++i) w |= uint64_t(b[i]) << (8 * i);
    }
    mix(w ^ n);
    return h ^ (h >> 32);
}

template <typename Char>
bool SameText(const std::basic_string<Char>& a, const std::basic_string<Char>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Char)) == 0;
}

class TkwWalkMemo {
public:
    const TkwLineWalk& Walk(const TkwTextLine& line) {
        TkwContainerOfTextGlyphs& container = ContainerOfTextGlyphs();
        const uint64_t generation = container.Generation();
        const std::string& face = line.Font.Name();
        const uint32_t style = line.Font.Style().Bits();
        const bool wide = !line.UnicodeText.empty();
        // A line's slot comes from its text alone: one text in two faces takes turns in it.
        const uint64_t hash =
            wide ? MixBytes(line.UnicodeText.data(), 2 * line.UnicodeText.size(), 1)
                 : MixBytes(line.Text.data(), line.Text.size(), 2);
        Entry& e = FEntries[size_t((hash ^ style) % kSlots)];
        if (e.Generation == generation && e.Wide == wide && e.Style == style &&
            (wide ? SameText(e.TextW, line.UnicodeText) : SameText(e.Text, line.Text)) &&
            SameText(e.Face, face))
            return e.Walk;
        e.Generation = 0;
        const std::shared_ptr<TkwTextGlyph> glyphs =
            container.FindOrAdd(face, line.Font.Style(), line.Font.Charset());
        e.Walk.Units = glyphs->GetBoxW(line.Text, line.UnicodeText, nullptr, nullptr);
        e.Walk.HKoef = glyphs->HKoef();
        e.Walk.Above = glyphs->Above();
        e.Walk.Below = glyphs->Below();
        e.Face = face;
        e.Style = style;
        e.Wide = wide;
        if (wide)
            e.TextW = line.UnicodeText;
        else
            e.Text = line.Text;
        // Read before the look-up: a set that came or went meanwhile leaves the walk unused.
        e.Generation = generation;
        return e.Walk;
    }

private:
    static constexpr size_t kSlots = 64;
    struct Entry {
        uint64_t Generation = 0;  // 0: empty
        std::string Face;
        uint32_t Style = 0;
        bool Wide = false;
        std::string Text;
        std::u16string TextW;
        TkwLineWalk Walk;
    };
    std::array<Entry, kSlots> FEntries;
};

}  // namespace

std::string TextToAnsi(std::u16string_view text, int32_t codePage, bool charByChar) {
    std::string out;
    out.reserve(text.size());
    const int32_t page = charByChar ? platform::CP_ACP : codePage;
    for (char16_t c : text) {
        if (c < 256) {
            out += static_cast<char>(c);
            continue;
        }
        const std::string one =
            platform::Utf8ToCodePage(platform::Utf16ToUtf8(std::u16string_view(&c, 1)), page);
        out += one.empty() ? std::string("?") : one;
    }
    return out;
}

TkwSHXForms SHXFormsOf(const TkwTextLine& line) {
    TkwSHXForms f;
    f.SHXText = line.SHXText;
    f.SHXUnicodeText = line.SHXUnicodeText;
    f.SHXMap = line.SHXMap;
    f.SHXFont = line.SHXFont;
    f.Style = line.Style;
    f.FontStyle = line.Font.Style();
    f.Backward = line.Placement.Backward;
    f.CharByCharAnsi = line.CharByCharAnsi;
    return f;
}

bool GetSHXLines(const TkwSHXForms& line, TkwSHXFontList& fonts, int32_t codePage,
                 TkwSHXStrokeList& strokes, TkwFontParams& metrics) {
    const std::string bytes = TextToAnsi(line.SHXText, codePage, line.CharByCharAnsi);
    TkwFontProcParams params;
    params.Backward = line.Backward;
    const TmvFontStyles fstyle = line.FontStyle;
    TkwSHXTextLines lines;
    if (line.SHXFont.empty() && line.Style && line.Style->SHXStyle())
        lines = fonts.GetTextPolylines(line.Style->SHXStyle(), bytes, line.SHXMap,
                                       line.SHXUnicodeText, params, fstyle, strokes);
    else if (!line.SHXFont.empty())
        lines = fonts.GetTextPolylinesByFontName(line.SHXFont, bytes, line.SHXMap,
                                                 line.SHXUnicodeText, params, fstyle, strokes);
    else
        lines = fonts.GetTextPolylinesByStyleName(StyleName(line.Style), bytes, line.SHXMap,
                                                  line.SHXUnicodeText, params, fstyle, strokes);
    metrics = {};
    metrics.Above = lines.Above;
    metrics.Below = lines.Below;
    return !strokes.empty();
}

bool MeasureSHXString(const TkwSHXForms& line, TkwSHXFontList& fonts, int32_t codePage,
                      TkwFontParams& metrics) {
    const std::string bytes = TextToAnsi(line.SHXText, codePage, line.CharByCharAnsi);
    const TmvFontStyles fstyle = line.FontStyle;
    TkwSHXTextBox box;
    if (line.SHXFont.empty() && line.Style && line.Style->SHXStyle())
        box = fonts.GetTextBox(line.Style->SHXStyle(), bytes, line.SHXMap, line.SHXUnicodeText,
                               fstyle);
    else if (!line.SHXFont.empty())
        box = fonts.GetTextBoxByFontName(line.SHXFont, bytes, line.SHXMap, line.SHXUnicodeText,
                                         false, fstyle);
    else
        box = fonts.GetTextBoxByStyleName(StyleName(line.Style), bytes, line.SHXMap,
                                          line.SHXUnicodeText, fstyle);
    metrics = FontParamsOfSHXBox(box);
    return metrics.Above != 0;
}

bool LayoutSHXLine(TkwTextLine& line, TkwDXFConverter& converter) {
    TkwSHXFontList* fonts = converter.SHXFonts();
    if (!fonts) return false;
    const std::string fontName =
        !line.SHXFont.empty() ? line.SHXFont
                              : (line.Style ? line.Style->GetPrimaryFontName() : std::string());
    const bool hasBig = line.Style && !line.Style->BigFont().empty();
    converter.FindSHXFont(line.Style, false, fontName);
    TkwSHXFont* bigFont = hasBig ? converter.FindSHXFont(line.Style, true, fontName) : nullptr;
    const bool unifont = line.Style && fonts->IsUnicodeStyleFont(line.Style->SHXStyle(), fontName);
    if (unifont || hasBig) {
        std::u16string form;
        if (line.UnicodeText == u"\u05B6" && line.Font.Name() == "Symbol")
            form.assign(1, u'\u2205');
        else if (bigFont && !line.SHXUnicodeText.empty())
            form = line.SHXUnicodeText;
        else
            form = line.UnicodeText;
        line.SHXText.clear();
        line.SHXUnicodeText = std::move(form);
    } else if (!line.UnicodeText.empty()) {
        line.SHXText = line.UnicodeText;
        line.SHXUnicodeText.clear();
    } else {
        line.SHXText = platform::Utf8ToUtf16(line.Text);
    }
    const int32_t codePage = converter.HeadVarStruct().CodePage;
    TkwSHXStrokeList strokes;
    TkwFontParams metrics;
    const TkwSHXForms forms = SHXFormsOf(line);
    if (!GetSHXLines(forms, *fonts, codePage, strokes, metrics) || metrics.Above == 0) return false;
    const bool measured = MeasureSHXString(forms, *fonts, codePage, metrics);
    if (line.FontParams) {
        *line.FontParams = ScaledFontParams(metrics, line.Placement.Height);
    }
    if (!measured) return false;
    LayoutSHXText(line.Placement, metrics, line.Frame);
    return !IsBadFRect(line.Frame.Box);
}

void ResolveTrueTypeFont(TkwTextLine& line, TkwDXFConverter* converter, TkwDXFEntity* text) {
    if (converter && converter->ImportMode() == imImport && !line.UnicodeText.empty()) {
        line.Text = platform::Utf16ToUtf8(line.UnicodeText);
        line.UnicodeText.clear();
    }
    const TkwDXFStyle* style = line.Style;
    auto substitute = [&](bool unicode, std::string_view wanted) {
        std::string name;
        if (converter)
            converter->DoFindFont(text, unicode, name, wanted);
        else
            name = unicode ? "Arial Unicode MS" : "Arial";
        return name;
    };
    line.DefaultFontJudged = false;
    if (line.InsideMText || !style || style->FontName().empty()) {
        std::string candidate =
            line.InsideMText ? line.Font.Name() : (style ? style->GetPrimaryFontName() : "");
        bool useDefault = line.UseDefaultFont;
        TkwFaceAnswers& answers = FaceAnswers(candidate);
        const TkwFontType type = answers.Type;
        // Only a face named by its TrueType file keeps the mark it was given.
        line.DefaultFontJudged = candidate.empty() || (type != ftTTF && type != ftTTC);
        if (candidate.empty()) {
            useDefault = true;
        } else if (type == ftTTF || type == ftTTC) {
            const std::string entry = GetFontNameByFile(candidate);
            if (entry.empty()) {
                candidate = style ? style->FontName() : std::string();
            } else {
                const int32_t bits = GetFontEntryStyle(entry);
                TmvFontStyles fs;
                if (bits & 1) fs.Include(fmBold);
                if (bits & 2) fs.Include(fmItalic);
                line.Font.SetStyle(fs);
                candidate = !line.InsideMText && style && !style->FontName().empty()
                                ? style->FontName()
                                : ExtractFontFaceName(entry);
            }
        } else if (type == ftFON) {
            useDefault = true;
        } else if (!line.InsideMText) {
            if (type == ftSHX) candidate.erase(candidate.rfind('.'));
            useDefault = IsFontFaceNotTrueType(candidate);
        } else {
            useDefault = FaceKind(answers) != 1;
        }
        line.UseDefaultFont = useDefault;
        line.Font.SetName(useDefault ? substitute(false, candidate) : candidate);
    }
    if (style && !style->BigFont().empty() && !line.UnicodeText.empty())
        line.Font.SetName(substitute(true, line.Font.Name()));
    if (line.UnicodeText.find(u'\u2205') != std::u16string::npos && !HasGlyph(line.Font, 0x2205))
        for (char16_t& c : line.UnicodeText)
            if (c == u'\u2205') c = u'\u00D8';
    for (size_t at; (at = line.Text.find("^ ")) != std::string::npos;) line.Text.erase(at + 1, 1);
}

void LayOutTextLine(TkwTextLine& line, TkwDXFConverter* converter, TkwDXFEntity* text) {
    const bool winFont = line.Placement.WinFont;
    bool laidOut = false;
    line.DefaultFontJudged = false;
    if (line.Style && !winFont && converter && converter->UseSHXFonts())
        laidOut = LayoutSHXLine(line, *converter);
    if (winFont || !laidOut) {
        ResolveTrueTypeFont(line, converter, text);
        LayoutTrueTypeLine(line);
    }
}

void LayoutTrueTypeLine(TkwTextLine& line) {
    thread_local TkwWalkMemo walks;
    const TkwLineWalk& walk = walks.Walk(line);
    // Laid out once in font units and placed twice: to find the width, and where it goes. The
    // container's sets know their height ratio from the start.
    const TFRect units = walk.Units;
    const bool empty = IsBadFRect(units);
    auto placed = [&](const TFMatrix& m) {
        TFRect b = units;
        if (!empty) TransformFRectBox(b, m);
        return b;
    };
    TkwTextPlacement& p = line.Placement;
    const double k = p.Height * walk.HKoef / GlyphHeight;
    thread_local TkwLineFactors factors;
    const TFRect box = placed(ScaledBase(factors, p, k));
    double w = IsBadFRect(box) ? 0 : box.Right - box.Left;
    if (std::fabs(p.Scale) > 1e-6) w /= p.Scale;
    const double h0 = p.Height;
    const TkwTextSigns u = TextSigns(p);
    TFPoint start;
    // An aligned or fitted text may change its width factor, height and rotation.
    if (AlignText(p, p.Height, p.Height * u.Y, u.X * w, start)) ScaledBase(factors, p, k);
    const double angle = u.X * u.Y * p.Rotation;
    TFMatrix m;
    if (p.Height != h0 && p.Height != 0 && h0 != 0) {
        m = FMatMul(factors.Scaled, UniformScaleMatrix(p.Height / h0));
        m = FMatMul(m, GetExtrusionRotationMatrix(p.Extrusion, angle));
    } else {
        m = TurnedBase(factors, p.Extrusion, angle);
    }
    m = FMatMul(m, MakeScaleMatrix({u.X, u.Y, 1}, start));
    line.Frame.Matrix = m;
    line.Frame.StartPoint = start;
    line.Frame.Box = placed(m);
    if (line.FontParams) {
        *line.FontParams = {};
        if (!empty)
            TkwTextGlyph::FaceAboveBelow(walk.Above, walk.Below, &m, line.FontParams->Above,
                                         line.FontParams->Below);
    }
}

}  // namespace ravlin
