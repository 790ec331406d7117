/*
 * Turns a text string with inline format codes into a list of runs, FDest, each holding its own
 * font, height, position and frame. Parse drives it: ReadRun takes characters from FString at
 * FIndex until the format changes, ConvertRunText decodes them, ApplyBreaks turns gathered
 * paragraph breaks into an offset, and the run is then measured, wrapped or split as a stack.
 * Lines are placed and aligned only after the whole string is read. The steps share fields:
 * FLevels holds FDest indices of runs to inherit format from, FTextParse carries paragraph
 * settings onward, and FPos.X says where the next run starts.
 */
#include "CAD/base/MTextParser.h"

#include <algorithm>
#include <cmath>

#include "CAD/base/Boxes.h"
#include "CAD/base/TextUtils.h"
#include "CAD/base/UnicodeParser.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

// Paragraph indents and tab stops are stored a hair short of what the code says.
constexpr double kParagraphFactor = 0.999963199872;
// ReadParagraphCode drops tab stops beyond this count.
constexpr int kMaxTabStops = 15;
// A run longer than this, wrapped at words, is first measured by a beginning of it: a few
// short probes cost less than one walk of so many characters.
constexpr size_t kLongRun = 512;

// An empty string counts as blank; a tab or other white space does not.
bool IsBlank16(std::u16string_view s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c == ' '; });
}

std::u16string TrimLeft16(std::u16string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return std::u16string(s.substr(i));
}

// Four hexadecimal digits at pos: their value, or -1.
int HexCode4(std::u16string_view s, size_t pos) {
    // Tested before reading, so an escape cut short by the end of the string gives -1 instead of
    // running past it.
    if (pos + 4 > s.size()) return -1;
    int v = 0;
    for (size_t i = pos; i < pos + 4; ++i) {
        const int d = HexDigitValue(s[i]);
        if (d < 0) return -1;
        // Each digit shifts the earlier ones up by 16: 00D8 goes 0, 0, 13, 216.
        v = v * 16 + d;
    }
    return v;
}

// The number in an operand as far as it reads; ok false when nothing reads.
double ReadNumber(std::u16string_view s, bool& ok) {
    std::string ascii;
    // A comma counts as the decimal point, so "2,5" reads as 2.5. Characters beyond ASCII become
    // '?', which keeps the string one byte per character and stops the number there.
    for (char16_t c : s) ascii += c == ',' ? '.' : c < 128 ? static_cast<char>(c) : '?';
    const double v = StrToFloatPrefix(ascii, std::nan(""));
    ok = std::isfinite(v);
    return ok ? v : 0;
}

// Unlike IsBlank16, an empty text does not pass; UpdateLevels relies on this to tell a run of
// spaces.
bool OnlySpaces(const TkwMTextRun& run) {
    return !run.Text.empty() && IsBlank16(run.Text);
}

bool IsOneOf(char16_t c, std::u16string_view set) {
    return set.find(c) != std::u16string_view::npos;
}

// Where the plain text from FROM ends: at the next character a run reads as more than text.
size_t PlainTextEnd(std::u16string_view s, size_t from) {
    for (; from < s.size(); ++from) {
        switch (s[from]) {
            case '%':
            case '\\':
            case '|':
            case '^':
            case '{':
            case '}':
                return from;
            default:
                break;
        }
    }
    return from;
}

}  // namespace

void TkwMTextRun::SetObliqueAngle(double value) {
    ObliqueAngle = static_cast<float>(NormalizeObliqueAngle(value));
}

// Both texts have to be blank, and a run with no text at all is blank too.
bool TkwMTextRun::IsBlank() const {
    return IsBlank16(Text) && IsBlank16(UnicodeText);
}

// A box whose right edge lies left of its left edge holds no extent; the run's second point then
// gives its end.
double TkwMTextRun::Right() const {
    return Frame.Box.Right >= Frame.Box.Left ? Frame.Box.Right : Point1.X;
}

// Fills the run's frame from the SHX layout and leaves the font's metrics in the run, scaled to
// the run's height.
void LayoutMTextRunSHX(TkwMTextRun& run, const TkwFontParams& metrics, bool crossoverMatrix) {
    TkwTextPlacement p;
    p.Point = run.Point;
    p.Point1 = run.Point1;
    p.HAlign = run.HAlign;
    p.VAlign = run.VAlign;
    p.Height = run.Height;
    p.Scale = run.Scale;
    p.ObliqueAngle = run.ObliqueAngle;
    p.CrossoverMatrix = crossoverMatrix;
    run.Frame = {};
    LayoutSHXText(p, metrics, run.Frame);
    // Metrics are in font units and Above stands for the full height. With Above 20, Below 5 and a
    // height of 10, k is 0.5 and the run gets Above 10 and Below 2.5. The tiny divisor avoids
    // dividing by zero. Metrics not named in the loop are copied unscaled.
    const double k = run.Height / (metrics.Above != 0 ? metrics.Above : 1e-6);
    TkwFontParams& f = run.Parse.FontParams;
    f = metrics;
    for (double* v :
         {&f.Above, &f.Below, &f.Width, &f.Height, &f.Left, &f.Bottom, &f.Right, &f.Top, &f.After})
        *v *= k;
}

namespace {

// The room of a parser's runs, kept on the thread from one parser to the next: a paragraph of
// many lines grows its list of runs many times, each time moving every run. Room for more runs
// than most texts have is given back.
constexpr size_t kSpareRuns = 1024;

// One vector for each thread, so no lock is needed. It holds no runs, only capacity, because the
// destructor clears its list before handing it over.
std::vector<TkwMTextRun>& SpareRuns() {
    thread_local std::vector<TkwMTextRun> spare;
    return spare;
}

}  // namespace

TkwMTextParser::TkwMTextParser(TkwMTextServices& services) : FServices(services) {
    // Takes the spare room. A second parser made on the same thread while this one lives finds
    // none and grows its own.
    FDest.swap(SpareRuns());
}

TkwMTextParser::~TkwMTextParser() {
    // Clearing destroys the runs but keeps the capacity. The room goes back only if it beats what
    // is already spare and stays within kSpareRuns; otherwise it is freed with the parser.
    FDest.clear();
    if (FDest.capacity() > SpareRuns().capacity() && FDest.capacity() <= kSpareRuns)
        FDest.swap(SpareRuns());
}

// Returns true when at least one run holds something other than blanks. The source is kept by
// pointer and read again while runs are built, so it has to stay alive and unchanged during the
// call.
bool TkwMTextParser::Parse(const TkwMTextSource& source) {
    FSource = &source;
    FDest.clear();
    FStackLines.clear();
    FHasLine = false;
    FDestWidth = source.RectWidth;
    FString = platform::Utf8ToUtf16(ReplaceSpecialChars(source.Text));
    // The run list and stack lines are already cleared here, so a blank text leaves nothing from
    // an earlier call.
    if (IsBlank16(FString)) return false;
    FLevels.clear();
    FListCarry.clear();
    FIndex = 0;
    FLenByRow = 0;
    FLeftover = std::u16string::npos;
    FProbeWords = 2;
    FCutHint = 1;
    FLastCut.Made = false;
    FPos = {};
    FTextParse = {};
    FNeedSetupOptions = false;
    FStackSplit = false;

    // A lone "0" in the source's own format, never added to FDest, is measured to get the base
    // font metrics. ApplyBreaks takes its line spacing from them.
    TkwMTextRun base = NewRun();
    base.Text = u"0";
    Recompute(base);
    FFontParams = base.Parse.FontParams;
    FBaseHeight = base.Height;

    while (FIndex < FString.size()) {
        TkwMTextRun run = ReadRun();
        ConvertRunText(run);
        // SHX fonts show italic as a slant of 15 degrees, which replaces an angle set by a \Q
        // code.
        if (!run.WinFont && run.FontStyle.Contains(fmItalic)) run.SetObliqueAngle(15);
        ApplyBreaks(run);
        // Saved before empty runs are skipped, so paragraph codes that stand without text still
        // reach the runs after them.
        FTextParse = run.Parse;
        // ReadRun ends a run with non-breaking spaces at the next plain character without moving
        // FIndex. A count carried over would make the next run end at once, empty, and this loop
        // would never finish.
        FTextParse.TwiddleCount = 0;
        if (run.Text.empty() && run.UnicodeText.empty()) continue;
        // Tabs belong to the one run they precede: the count passes through empty runs but is
        // dropped after a run with text.
        FTextParse.ParagraphParams.T = 0;
        run.Parse.HasLine = FHasLine && FCells;
        run.Parse.IsEmpty = run.IsBlank();
        FHasLine = false;
        if (source.RectWidth > 0 && !source.Hyphenation && run.Parse.TextPos == csNone &&
            run.Text.size() > kLongRun) {
            // Judged by a beginning of it when the wrap comes to it, as a wrapped line's
            // leftover is: a measure of all of it would walk every character.
            FDest.push_back(std::move(run));
            FLeftover = FDest.size() - 1;
        } else {
            AddRun(std::move(run));
        }
        // Stacks are not wrapped, and SplitStack moves FPos.X itself. The width AddRun has just
        // measured for the unsplit text matters only when no separator is found.
        if (FDest.back().Parse.TextPos != csNone) {
            SplitStack(FDest.size() - 1);
            continue;
        }
        // A width of zero or less means lines are not wrapped at all.
        if (source.RectWidth > 0) {
            if (source.Hyphenation)
                WrapByCharacters();
            else
                WrapByWords();
        }
        // Whichever run is last in the list after wrapping is measured, and its right edge is
        // where NewRun starts the next one.
        Recompute(FDest.back());
        FPos.X = FDest.back().Right();
    }
    PlaceLines();
    const uint8_t a = source.Align;
    // Alignments 0, 1, 4 and 7 skip this block, so their lines are not shifted by AlignLines.
    if (!FDest.empty() && a != 0 && a != 1 && a != 4 && a != 7) {
        double left = 0, right = 0;
        // Lets the first usable box set both edges. Compared with the initial zeros instead, a
        // text spanning 5 to 9 would seem to start at 0.
        bool any = false;
        for (const TkwMTextRun& r : FDest) {
            if (IsBadFRect(r.Box())) continue;
            left = any ? std::min(left, r.Box().Left) : r.Box().Left;
            right = any ? std::max(right, r.Box().Right) : r.Box().Right;
            any = true;
        }
        // Text wider than the rectangle widens it for alignment: boxes from 2 to 30 in a width of
        // 20 give 28.
        if (any) FDestWidth = std::max(FDestWidth, right - left);
        if (FDestWidth > 0) {
            if (source.Hyphenation) TrimLineEnds();
            AlignLines();
        }
    }
    if (FStackSplit) AddStackLines();
    if (FCells) AddCellFrames();
    return std::any_of(FDest.begin(), FDest.end(),
                       [](const TkwMTextRun& r) { return !r.Parse.IsEmpty; });
}

// Starts from the source's format at the current X, with the paragraph settings of the last run.
// Inherited format and codes are laid over this later.
TkwMTextRun TkwMTextParser::NewRun() const {
    TkwMTextRun run = FSource->Format;
    run.Text.clear();
    run.UnicodeText.clear();
    run.HAlign = 0;
    run.VAlign = 3;
    run.Point = run.Point1 = {FPos.X, 0, 0};
    run.Parse = FTextParse;
    run.Parse.Offset = {};
    // The saved state may come from a stack. If its mark stayed, the loop in ReadRun would not run
    // at all and Parse would make no progress.
    run.Parse.TextPos = csNone;
    run.Frame = {};
    return run;
}

// Codes are applied while the run is still empty. Once it has text, a format code or opening brace
// ends it with FIndex unmoved, and the next call reads that code for a new run.
TkwMTextRun TkwMTextParser::ReadRun() {
    TkwMTextRun run = NewRun();
    FInherited = false;
    FLevelsUpdated = false;
    FPushedBrace = false;
    // Set by ReadUnicodeCodes: the text after a group of Unicode escapes takes the format of that
    // group's run.
    if (!FLevels.empty() && FLevels.back() < FDest.size() && FNeedSetupOptions) {
        InheritFormat(run);
        FNeedSetupOptions = false;
    }
    const size_t n = FString.size();
    bool ended = false;
    while (FIndex < n && run.Parse.TextPos == csNone && !ended) {
        const char16_t c = FString[FIndex];
        const bool empty = run.Text.empty() && run.UnicodeText.empty();
        const bool twiddled = run.Parse.TwiddleCount != 0;
        const char16_t next = FIndex + 1 < n ? FString[FIndex + 1] : 0;
        switch (c) {
            case '%':
                // The mark is taken only by an empty run; after text the run ends and the next
                // call finds the mark. Taking it returns an empty run, which Parse skips, so
                // FHasLine stays set until a run with text arrives.
                if (FCells && FIndex + 2 < n && next == '%' &&
                    IsOneOf(FString[FIndex + 2], u"vV")) {
                    if (empty) {
                        FHasLine = true;
                        FIndex += 3;
                    }
                    ended = true;
                } else if (twiddled) {
                    ended = true;
                } else {
                    run.Text += c;
                    ++FIndex;
                }
                break;
            case '\\':
            case '|':
                // The inherited format goes in before the first code, so that the code changes it
                // rather than being overwritten by it.
                if (empty) {
                    InheritFormat(run);
                    ended = ReadFormatCode(run, c == '|');
                } else if (FIndex + 1 == n) {
                    run.Text += c;
                    ++FIndex;
                } else if (c == '\\' && next == '\\') {
                    run.Text += c;
                    FIndex += 2;
                } else {
                    UpdateLevels(run);
                    ended = true;
                }
                break;
            case '^':
                // A caret that ends the string is dropped.
                if (FIndex + 1 == n) {
                    ++FIndex;
                } else if (IsOneOf(next, u"IJij")) {
                    // These act on the start of a run, so after text they wait for the next one.
                    // "^I^IAB" gives one run with text "AB" and T at 2. Any other caret stays
                    // text.
                    if (!empty) {
                        ended = true;
                    } else {
                        if (next == 'J' || next == 'j')
                            run.Point.X = run.Point1.X = 0;
                        else
                            ++run.Parse.ParagraphParams.T;
                        FIndex += 2;
                    }
                } else if (twiddled) {
                    ended = true;
                } else {
                    run.Text += c;
                    ++FIndex;
                }
                break;
            case '{':
                if (!empty) {
                    ended = true;
                    break;
                }
                if (FIndex != 0) {
                    InheritFormat(run);
                    // The level is the index this run will get in FDest, so it can be inherited
                    // from only once the run has been added. Several braces before the same text
                    // push a single level.
                    if (!FPushedBrace) FLevels.push_back(FDest.size());
                    FPushedBrace = true;
                }
                ++FIndex;
                break;
            case '}':
                ++FIndex;
                // A closing brace with no level open is still stepped over and ends the run.
                if (!FLevels.empty()) FLevels.pop_back();
                ended = true;
                break;
            default:
                if (twiddled) {
                    ended = true;
                } else {
                    // The current character is already known to be plain, so the search begins
                    // after it and the whole stretch is copied at once.
                    const size_t end = PlainTextEnd(FString, FIndex + 1);
                    run.Text.append(FString, FIndex, end - FIndex);
                    FIndex = end;
                }
                break;
        }
    }
    // For runs that met no code or brace; it does nothing if the format was already inherited.
    InheritFormat(run);
    return run;
}

// FIndex is at the backslash or bar; the code follows. True when the code ends the run.
bool TkwMTextParser::ReadFormatCode(TkwMTextRun& run, bool afterBar) {
    const size_t n = FString.size();
    const char16_t lead = FString[FIndex];
    if (FIndex + 1 >= n) {
        run.Text += lead;
        ++FIndex;
        return false;
    }
    const char16_t code = FString[FIndex + 1];
    FIndex += 2;
    // Takes one option character and a semicolon directly after it, if there is one. At the end of
    // the string it gives 0, which the cases below treat like any unknown option.
    auto optionChar = [&]() -> char16_t {
        if (FIndex >= n) return 0;
        const char16_t c = FString[FIndex++];
        if (FIndex < n && FString[FIndex] == ';') ++FIndex;
        return c;
    };
    auto readSet = [&](std::u16string_view allowed) {
        const size_t start = FIndex;
        while (FIndex < n && IsOneOf(FString[FIndex], allowed)) ++FIndex;
        return std::u16string(FString, start, FIndex - start);
    };
    auto closing = [&] {
        if (FIndex < n && FString[FIndex] == ';') ++FIndex;
    };
    bool ok = false;
    switch (code) {
        case 'A':
        case 'a': {
            const char16_t v = optionChar();
            run.VAlign = v == '1' ? 4 : v == '2' ? 5 : 3;
            break;
        }
        case 'B':
        case 'b':
        case 'I':
        case 'i': {
            const TmvFontStyle style = code == 'B' || code == 'b' ? fmBold : fmItalic;
            if (optionChar() == '1')
                run.FontStyle.Include(style);
            else
                run.FontStyle.Exclude(style);
            break;
        }
        case 'C':
        case 'c': {
            // The operand also stops at a bar, which is left in place: in "\fArial|b0|i0|c0;" each
            // bar opens the next code.
            const double v = ReadNumber(ReadOperand(u";|", false), ok);
            closing();
            // Clamped before the cast, since converting a negative or too large double to an
            // unsigned integer is undefined. A character set then keeps the low 8 bits, so 300
            // becomes 44. Without a number the character set is 1 and the colour value 0.
            const auto number = ok ? static_cast<uint32_t>(std::clamp(v, 0.0, 4294967295.0)) : 0u;
            if (afterBar)
                run.CharSet = ok ? static_cast<uint8_t>(number) : 1;
            else
                run.Color = {code == 'C' ? acIndexColor : acRGBColor, number, {}};
            break;
        }
        case 'F':
        case 'f':
            ReadFontCode(run, code == 'f');
            break;
        case 'H':
        case 'h': {
            const std::u16string operand = readSet(u"0123456789.,");
            bool relative = false;
            if (FIndex < n && IsOneOf(FString[FIndex], u"xX")) {
                relative = true;
                ++FIndex;
            }
            closing();
            const double v = ReadNumber(operand, ok);
            if (!ok) break;
            const float old = run.Height;
            run.Height = static_cast<float>(relative ? v * old : v);
            // The point follows the height according to the alignment in force when the code is
            // read. Going from 10 to 5 with "\H0.5x;" moves Y by -5 for VAlign 3, by -2.5 for 4
            // and not at all for 5.
            const double change = run.Height - old;
            if (run.VAlign == 3)
                run.Point.Y += change;
            else if (run.VAlign == 4)
                run.Point.Y += change / 2;
            break;
        }
        case 'W':
        case 'w': {
            const std::u16string operand = ReadOperand(u"\\;", true);
            const double v = ReadNumber(operand, ok);
            if (ok) run.Scale = static_cast<float>(v);
            break;
        }
        case 'Q': {
            const double v = ReadNumber(readSet(u"0123456789.-"), ok);
            closing();
            // Beyond 85 degrees either way, whole turns are removed first, so 375 becomes 15;
            // SetObliqueAngle normalizes the result.
            if (ok) run.SetObliqueAngle(v < -85 || v > 85 ? std::fmod(v, 360.0) : v);
            break;
        }
        case 'T':
        case 't':
            // Read only to step over it; nothing is stored.
            ReadOperand(u"\\;", true);
            break;
        case 'L':
            run.FontStyle.Include(fmUnderline);
            break;
        case 'l':
            run.FontStyle.Exclude(fmUnderline);
            break;
        case 'O':
        case 'K':
            run.FontStyle.Include(fmStrikeOut);
            break;
        case 'o':
        case 'k':
            run.FontStyle.Exclude(fmStrikeOut);
            break;
        case 'P':
        case 'N':  // a column break: columns are not laid out, the text goes on as a paragraph
            // Keeps the format in force at the break, because ApplyBreaks measures an empty line's
            // height from it.
            if (!afterBar) FListCarry.push_back(run);
            break;
        case 'p':
            ReadParagraphCode(run);
            break;
        case 'S':
        case 's': {
            const size_t end = FString.find(';', FIndex);
            // Without a closing semicolon the code and the whole rest of the string become plain
            // text.
            if (end == std::u16string::npos) {
                run.Text += lead;
                run.Text += code;
                run.Text.append(FString, FIndex);
                FIndex = n;
            } else {
                run.Text.assign(FString, FIndex, end - FIndex);
                // Provisional: any mark other than csNone ends the run, and SplitStack chooses the
                // final one.
                run.Parse.TextPos = csFraction;
                FIndex = end + 1;
            }
            break;
        }
        case 'U':
        case 'u':
            if (FIndex < n && FString[FIndex] == '+' && HexCode4(FString, FIndex + 1) >= 0) {
                ReadUnicodeCodes(run);
                return true;
            }
            NotACode(run, lead, code, afterBar);
            break;
        case 'M':
        case 'm':
            run.Text += lead;
            run.Text += code;
            if (FIndex < n && FString[FIndex] == '+') {
                // The plus sign and up to five characters after it stay in the text undecoded, and
                // the run ends there.
                const size_t count = std::min<size_t>(6, n - FIndex);
                run.Text.append(FString, FIndex, count);
                FIndex += count;
                return true;
            }
            break;
        case '~':
            run.Text += ' ';
            // The count, not the blank, is what Recompute works from. The blank makes the run
            // non-empty, so plain text after it starts another run.
            ++run.Parse.TwiddleCount;
            break;
        case '$':
            // Takes height, font and X from the run at the current level and moves Y down by that
            // height; with no such run the code does nothing.
            if (!FLevels.empty() && FLevels.back() < FDest.size()) {
                const TkwMTextRun& top = FDest[FLevels.back()];
                run.Height = top.Height;
                run.FontName = top.FontName;
                run.WinFont = top.WinFont;
                run.Point.X = top.Point.X;
                run.Point.Y -= run.Height;
            }
            break;
        case '\\':
            if (!afterBar) run.Text += u"\\\\";
            break;
        default:
            NotACode(run, lead, code, afterBar);
            break;
    }
    return false;
}

// A backslash and the character after it stay text, the character read again; a bar and the
// character after it go, unless that is a second bar.
void TkwMTextParser::NotACode(TkwMTextRun& run, char16_t lead, char16_t code, bool afterBar) {
    if (!afterBar) {
        run.Text += lead;
        --FIndex;
    } else if (code == '|') {
        --FIndex;
    }
}

// The operand up to one of the stop characters; the stop is consumed when asked.
std::u16string TkwMTextParser::ReadOperand(std::u16string_view stops, bool consumeStop) {
    const size_t start = FIndex;
    while (FIndex < FString.size() && !IsOneOf(FString[FIndex], stops)) ++FIndex;
    std::u16string operand(FString, start, FIndex - start);
    if (consumeStop && FIndex < FString.size()) ++FIndex;
    return operand;
}

// The name ends at a semicolon, brace or bar, or at a backslash that starts another code. Its
// extension and the letter of the code then decide between an SHX and a TrueType font.
void TkwMTextParser::ReadFontCode(TkwMTextRun& run, bool trueType) {
    const size_t n = FString.size();
    const size_t start = FIndex;
    auto escapeAt = [&](size_t i) {
        return i + 2 < n && IsOneOf(FString[i + 1], u"UuMm") && FString[i + 2] == '+';
    };
    while (FIndex < n) {
        const char16_t c = FString[FIndex];
        if (IsOneOf(c, u";{|}")) break;
        if (c == '\\') {
            if (FIndex + 1 < n && FString[FIndex + 1] == '\'') {
                FIndex += 2;
                continue;
            }
            // \U+ and \M+ escapes are part of the name; any other backslash is left for ReadRun.
            if (!escapeAt(FIndex)) break;
        }
        ++FIndex;
    }
    const std::u16string name16(FString, start, FIndex - start);
    if (FIndex < n && FString[FIndex] == ';') ++FIndex;
    const std::string name = platform::Utf16ToUtf8(name16);
    // A name written with Unicode escapes is not decoded but replaced by a stock font of the same
    // kind.
    if (name16.find(u"\\U+") != std::u16string::npos ||
        name16.find(u"\\u+") != std::u16string::npos) {
        run.FontName = trueType ? "Arial" : "simplex";
        run.WinFont = trueType;
    } else {
        const size_t dot = name.rfind('.');
        const size_t slash = name.find_last_of("/\\");
        // A dot counts only after the last slash, so "fonts.v2/txt" has no extension.
        const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        const std::string ext = hasExt ? name.substr(dot) : std::string();
        // "txt.shx" gives the SHX font "txt" under either letter, and "\Ftxt;" does too.
        // "\fArial;" and "\Farial.ttf;" give TrueType fonts, the latter with its extension kept.
        if (hasExt && IsEqualText(ext, ".shx")) {
            run.FontName = name.substr(0, dot);
            run.WinFont = false;
        } else if (!hasExt && !trueType) {
            run.FontName = name;
            run.WinFont = false;
        } else {
            run.FontName = name;
            run.WinFont = true;
        }
    }
    // Bold and italic follow the name as bar codes such as |b1|i1, so a font code starts without
    // them.
    run.FontStyle.Exclude(fmBold).Exclude(fmItalic);
}

void TkwMTextParser::ReadParagraphCode(TkwMTextRun& run) {
    const size_t n = FString.size();
    // Anything else is skipped up to its end, which covers the "p34" in "\fArial|b0|p34;". A bar
    // is left for the next code.
    if (FIndex >= n || !IsOneOf(FString[FIndex], u"iIlLtT")) {
        while (FIndex < n && FString[FIndex] != ';' && FString[FIndex] != '|') ++FIndex;
        if (FIndex < n && FString[FIndex] == ';') ++FIndex;
        return;
    }
    TkwParagraphParams& pp = run.Parse.ParagraphParams;
    char16_t letter = 0;
    // The first number for tabs replaces the old list and later ones in the same code add to it. A
    // tab letter without a number leaves the old stops alone.
    bool tabsCleared = false;
    std::u16string number;
    auto apply = [&] {
        bool ok = false;
        const double v = ReadNumber(number, ok) * kParagraphFactor;
        number.clear();
        if (!ok) return;
        if (letter == 'i') {
            pp.I = v;
        } else if (letter == 'l') {
            pp.L = v;
        } else if (letter == 't') {
            if (!tabsCleared) pp.TabsCount = 0;
            tabsCleared = true;
            if (pp.TabsCount < kMaxTabStops) pp.Tabs[pp.TabsCount++] = static_cast<float>(v);
        }
    };
    while (FIndex < n && FString[FIndex] != ';') {
        const char16_t c = FString[FIndex++];
        if (c == ',') {
            apply();
        } else if (IsOneOf(c, u"0123456789-.")) {
            number += c;
        } else if (IsOneOf(c, u"iIlLtT")) {
            letter = static_cast<char16_t>(c | 0x20);
        }
    }
    // The last number has no comma after it.
    apply();
    if (FIndex < n) ++FIndex;
}

// FIndex is at the "+" of the first escape.
void TkwMTextParser::ReadUnicodeCodes(TkwMTextRun& run) {
    const size_t n = FString.size();
    // The caller has checked these four digits, so the result is never -1 here.
    run.UnicodeText += static_cast<char16_t>(HexCode4(FString, FIndex + 1));
    FIndex += 5;
    // Seven characters make a further escape: backslash, U, plus and four digits.
    while (FIndex + 7 <= n && FString[FIndex] == '\\' && IsOneOf(FString[FIndex + 1], u"Uu") &&
           FString[FIndex + 2] == '+') {
        const int code = HexCode4(FString, FIndex + 3);
        if (code < 0) break;
        // When importing, U+2205 and U+00D8 end the group and so begin a run of their own. The
        // first escape is not tested, otherwise such a run could never start.
        if (FSource->Importing && (code == 0x2205 || code == 0x00D8)) break;
        run.UnicodeText += static_cast<char16_t>(code);
        FIndex += 7;
    }
    run.Text = run.UnicodeText;
    FLevels.push_back(FDest.size());
    FNeedSetupOptions = true;
}

void TkwMTextParser::InheritFormat(TkwMTextRun& run) {
    if (FInherited) return;
    // Set even when there is nothing to inherit, so a later call for the same run cannot overwrite
    // its codes.
    FInherited = true;
    // A level may point at a run not yet added; the new run then keeps the source's format.
    if (FLevels.empty() || FLevels.back() >= FDest.size()) return;
    const TkwMTextRun& src = FDest[FLevels.back()];
    run.Height = src.Height;
    run.Scale = src.Scale;
    run.WinFont = src.WinFont;
    run.VAlign = src.VAlign;
    run.HAlign = src.HAlign;
    run.ObliqueAngle = src.ObliqueAngle;
    run.Color = src.Color;
    run.FontName = src.FontName;
    run.UseDefaultFont = src.UseDefaultFont;
    run.FontStyle = src.FontStyle;
}

// A code after text: the runs after this one take its format.
void TkwMTextParser::UpdateLevels(TkwMTextRun&) {
    if (FLevelsUpdated) return;
    FLevelsUpdated = true;
    const size_t index = FDest.size();
    // A level that rests on a run of spaces is replaced instead of being kept beneath the new one.
    if (!FLevels.empty() && FLevels.back() < FDest.size() && OnlySpaces(FDest[FLevels.back()]))
        FLevels.back() = index;
    else
        FLevels.push_back(index);
}

void TkwMTextParser::ConvertRunText(TkwMTextRun& run) {
    TkwSHXFont* bigFont = FServices.BigFont(run);
    std::u16string shapes;
    // Only TrueType text without a big font takes the short way; the parser needs the code page
    // and the big font to decode the rest.
    if (!bigFont && run.WinFont) {
        run.UnicodeText = DecodeTextEscapes(run.Text, false);
    } else {
        TkwUnicodeParser parser(run.Text, FServices.CodePage(), bigFont);
        parser.Execute(false);
        run.UnicodeText = parser.Unicode();
        shapes = parser.SHXUnicode();
    }
    // With a big font, SHX text uses the shape codes when the parser found some. Both texts are
    // equal after this step.
    if (!run.WinFont && bigFont && !shapes.empty()) run.UnicodeText = std::move(shapes);
    run.Text = run.UnicodeText;
}

void TkwMTextParser::ApplyBreaks(TkwMTextRun& run) {
    // Has to come before the list is cleared below: a run starts a paragraph if it is the first or
    // has breaks waiting.
    run.Parse.ParagraphParams.IsFirstLine = FDest.empty() || !FListCarry.empty();
    // Breaks wait in the list until a run with text can carry them.
    if (FListCarry.empty() || (run.Text.empty() && run.UnicodeText.empty())) return;
    const uint8_t align = FCells ? FCells->Align : 0;
    // Cells aligned 7 to 9 ignore breaks before the first text, though the list is still cleared.
    if (!FDest.empty() || align < 7 || align > 9) {
        run.Point.X = run.Point1.X = 0;
        double y = 0;
        for (size_t i = 0; i < FListCarry.size(); ++i) {
            // The first break after text only ends its line, so it adds the gap DY alone; the
            // others are empty lines. With DY 3, Below 1 and a line height of 4, two breaks after
            // text give 3 + 8 = 11, and two at the very top give 16.
            if (i == 0 && !FDest.empty())
                y += FFontParams.DY;
            else
                y += MeasureHeight(FListCarry[i], u"@") + FFontParams.Below + FFontParams.DY;
        }
        run.Parse.Offset.Y = y;
    }
    FListCarry.clear();
}

void TkwMTextParser::SplitStack(size_t index) {
    // A copy, because the run's own text is overwritten below.
    const std::u16string text = FDest[index].Text;
    // The separators are tried in this order over the whole text, so "1#2/3" splits at the slash
    // into "1#2" and "3".
    size_t sep = text.find('/');
    int kind = 1;
    if (sep == std::u16string::npos) sep = text.find('^'), kind = 2;
    if (sep == std::u16string::npos) sep = text.find('#'), kind = 3;
    // No separator: the text becomes an ordinary run, with the width already measured.
    if (sep == std::u16string::npos) {
        FDest[index].Parse.TextPos = csNone;
        FPos.X = FDest[index].Right();
        return;
    }
    // Tells Parse to call AddStackLines at the end.
    if (kind == 3) FStackSplit = true;
    std::u16string second;
    {
        TkwMTextRun& run = FDest[index];
        // "2^" leaves "2" as a lone upper part and "^3" passes "3" on as the second part. A
        // leading slash, as in "/3", strips the separators and leaves a lone lower part.
        if (sep > 0 || kind != 1) {
            run.Text = text.substr(0, sep);
            run.Parse.TextPos = kind == 3 ? csDivision : csHiWord;
            second = TrimLeft16(std::u16string_view(text).substr(sep + 1));
        } else {
            size_t i = 0;
            while (i < text.size() && IsOneOf(text[i], u" #/^")) ++i;
            run.Text = text.substr(i);
            run.Parse.TextPos = csLowWord;
        }
        run.UnicodeText = run.Text;
    }
    if (second.empty()) {
        // A stack of separators only, such as "#", leaves no run, and FPos.X stays where it was.
        if (FDest[index].Text.empty()) {
            FDest.erase(FDest.begin() + static_cast<ptrdiff_t>(index));
            return;
        }
        Recompute(FDest[index]);
        const TkwMTextRun& run = FDest[index];
        FPos.X = run.Right() + (kind == 3 ? run.Parse.FontParams.DX : 0);
        return;
    }
    // With nothing above, the second part takes over this run, marked as the lower one.
    if (IsBlank16(FDest[index].Text)) {
        TkwMTextRun& run = FDest[index];
        run.Text = run.UnicodeText = second;
        run.Parse.TextPos = kind == 3 ? csDivend : csDenominator;
        Recompute(run);
        FPos.X = run.Right();
        return;
    }
    // The copy loses its position and break offset. The position is put back below; the offset
    // stays with the upper part alone.
    TkwMTextRun lower = CopyRunFormat(FDest[index]);
    lower.Point = FDest[index].Point;
    lower.Point1 = FDest[index].Point1;
    lower.Text = lower.UnicodeText = second;
    Recompute(FDest[index]);
    TkwDXFTextPos upperPos = kind == 2 ? csIndexes : kind == 3 ? csDivHi : csFraction;
    FDest[index].Parse.TextPos = upperPos;
    lower.Parse.TextPos = kind == 3 ? csDivLow : csDenominator;
    // The parts of a '#' stack stand side by side; those of the other kinds share the same X.
    if (kind == 3) lower.Point.X = FDest[index].Right();
    AddRun(std::move(lower));
    // Taken only now, since AddRun may reallocate FDest and leave earlier references dangling.
    TkwMTextRun& upper = FDest[index];
    const TkwMTextRun& low = FDest.back();
    if (kind != 3) {
        // Centres a short upper part over a long lower one with blanks. "1" over "1000" gives 3 /
        // 2 - 0.5 = 1, so two blanks go on each side. A difference of 2 gives 0.5, which rounds to
        // even, 0, and adds none. The casts keep the unsigned sizes from wrapping when the upper
        // part is longer.
        const double n =
            std::nearbyint((double(low.Text.size()) - double(upper.Text.size())) / 2 - 0.5);
        if (n > 0) {
            const std::u16string pad(static_cast<size_t>(n) + 1, ' ');
            upper.Text = upper.UnicodeText = pad + upper.Text + pad;
            Recompute(upper);
        }
    }
    // The next run starts clear of the wider part.
    FPos.X = std::max(FDest[index].Right(), FDest.back().Right());
}

TkwMTextRun TkwMTextParser::CopyRunFormat(const TkwMTextRun& run) const {
    TkwMTextRun copy = run;
    copy.Point = copy.Point1 = {};
    copy.Frame = {};
    // A count left here would make Recompute replace the copy's text with dots.
    copy.Parse.TwiddleCount = 0;
    copy.Parse.Offset = {};
    copy.Parse.TextPos = csNone;
    copy.Parse.ParagraphParams.IsFirstLine = false;
    if (!copy.WinFont && copy.FontStyle.Contains(fmItalic)) copy.SetObliqueAngle(15);
    return copy;
}

void TkwMTextParser::AddRun(TkwMTextRun run) {
    FDest.push_back(std::move(run));
    Recompute(FDest.back());
}

// Non-breaking spaces are measured as dots, which have a width in every font, and then
// shown as blanks.
void TkwMTextParser::Recompute(TkwMTextRun& run, bool placed) {
    const uint32_t twiddles = run.Parse.TwiddleCount;
    if (twiddles != 0) {
        run.Text.assign(twiddles, '.');
        run.UnicodeText.clear();
    }
    if (placed)
        FServices.Place(run);
    else
        FServices.Measure(run);
    if (twiddles != 0) {
        // Measuring may leave the text shorter, and the fill needs room for every blank.
        if (run.Text.size() < twiddles) run.Text.resize(twiddles);
        std::fill_n(run.Text.begin(), twiddles, u' ');
        run.UnicodeText.clear();
    }
}

// Works on a copy, so the given format stays as it is. Without clearing the twiddle count, dots
// would be measured instead of the text.
double TkwMTextParser::MeasureHeight(const TkwMTextRun& format, std::u16string_view text) {
    TkwMTextRun run = format;
    run.Text = text;
    run.UnicodeText.clear();
    run.Parse.TwiddleCount = 0;
    Recompute(run);
    return run.Parse.FontParams.Above + run.Parse.FontParams.Below;
}

}  // namespace ravlin
