// The layout half of the multi-line text parser: wrapping, lines, tabs, alignment, the bars of
// "#" stacks and cell frames.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "CAD/base/Boxes.h"
#include "CAD/base/MTextParser.h"

namespace ravlin {

namespace {

bool EndsWithSpace(const std::u16string& s) {
    return !s.empty() && s.back() == ' ';
}

size_t LeadingSpaces(std::u16string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return i;
}

std::u16string TrimLeftSpaces(std::u16string_view s) {
    return std::u16string(s.substr(LeadingSpaces(s)));
}

std::u16string TrimRightSpaces(std::u16string_view s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return std::u16string(s.substr(0, n));
}

// The width a run adds to its line.
double RunWidth(const TkwMTextRun& run) {
    return run.Right() - run.Point.X;
}

double BoxWidth(const TkwMTextRun& run) {
    const TFRect& b = run.Box();
    return b.Right >= b.Left ? b.Right - b.Left : 0;
}

double BoxHeight(const TkwMTextRun& run) {
    const TFRect& b = run.Box();
    return b.Top >= b.Bottom ? b.Top - b.Bottom : 0;
}

double AboveBelow(const TkwMTextRun& run) {
    return run.Parse.FontParams.Above + run.Parse.FontParams.Below;
}

// Where the first count words of s end (spaces split words), or the size of s when it has fewer.
size_t EndOfWords(std::u16string_view s, size_t count) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    for (;;) {
        while (i < s.size() && s[i] != ' ') ++i;
        if (--count == 0 || i == s.size()) return i;
        while (i < s.size() && s[i] == ' ') ++i;
    }
}

size_t WordCount(std::u16string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] != ' ' && (i == 0 || s[i - 1] == ' ')) ++n;
    return n;
}

// Where a line may break in the run before an overflowing run that has no space: at its end
// when it ends with a space, else at its first space; npos when it has none.
size_t PreviousRunBreak(const std::u16string& text) {
    return EndsWithSpace(text) ? text.size() - 1 : text.find(' ');
}

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Everything of two runs but their texts and layouts, to the bit.
bool SameFormat(const TkwMTextRun& a, const TkwMTextRun& b) {
    const TkwTextParse &p = a.Parse, &q = b.Parse;
    const TkwParagraphParams &pp = p.ParagraphParams, &qp = q.ParagraphParams;
    return SameBits(a.Height, b.Height) && SameBits(a.Scale, b.Scale) &&
           SameBits(a.ObliqueAngle, b.ObliqueAngle) && a.HAlign == b.HAlign &&
           a.VAlign == b.VAlign && a.Color == b.Color && a.FontName == b.FontName &&
           a.WinFont == b.WinFont && a.UseDefaultFont == b.UseDefaultFont &&
           a.FontStyle.Bits() == b.FontStyle.Bits() && a.CharSet == b.CharSet &&
           SameBits(a.Point, b.Point) && SameBits(a.Point1, b.Point1) && a.Kept == b.Kept &&
           SameBits(p.FontParams, q.FontParams) && p.HasLine == q.HasLine &&
           SameBits(p.Offset, q.Offset) && p.TextPos == q.TextPos && p.IsEmpty == q.IsEmpty &&
           p.TwiddleCount == q.TwiddleCount && pp.IsFirstLine == qp.IsFirstLine &&
           pp.IsFirstText == qp.IsFirstText && SameBits(pp.I, qp.I) && SameBits(pp.L, qp.L) &&
           pp.T == qp.T && SameBits(pp.Tabs, qp.Tabs) && pp.TabsCount == qp.TabsCount;
}

void StartLine(TkwMTextRun& run) {
    run.Parse.ParagraphParams.IsFirstText = true;
    run.Point.X = run.Point.Y = 0;
    run.Point1.X = run.Point1.Y = 0;
}

bool IsUpperStack(TkwDXFTextPos pos) {
    return pos == csFraction || pos == csIndexes;
}

// The order in which stacked kinds decide a line's stack.
int StackRank(TkwDXFTextPos pos) {
    switch (pos) {
        case csFraction:
        case csIndexes:
            return 4;
        case csDivision:
        case csDivend:
            return 6;
        case csDivHi:
        case csDivLow:
            return 5;
        case csDenominator:
        case csLowWord:
            return 3;
        case csHiWord:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

void TkwMTextParser::MoveRun(TkwMTextRun& run, double dx, double dy) {
    run.Point.X += dx;
    run.Point1.X += dx;
    run.Point1.Y += dy;
    run.Frame.StartPoint.X += dx;
    run.Frame.StartPoint.Y += dy;
    run.Frame.Matrix.E0.X += dx;
    run.Frame.Matrix.E0.Y += dy;
    if (!IsBadFRect(run.Frame.Box)) {
        run.Frame.Box.Left += dx;
        run.Frame.Box.Right += dx;
        run.Frame.Box.Top += dy;
        run.Frame.Box.Bottom += dy;
    }
}

void TkwMTextParser::WrapByWords() {
    const size_t first = FDest.size() - 1;
    if (FDest[first].Point.X == 0) FLenByRow = 0;
    if (FDest[first].Parse.ParagraphParams.T > 0)
        FLenByRow = std::max(FLenByRow, NextTabStop(FDest[first]));
    for (size_t i = first; i < FDest.size(); ++i) {
        // A leftover whose beginning overflows is cut at its own spaces, which measures it anew;
        // its whole width is wanted only when the cut takes all of it.
        const bool tooWide = i == FLeftover && LeftoverTooWide(i);
        // A too wide leftover's text, given back by a split that leaves it whole.
        std::u16string whole;
        double w = 0;
        if (!tooWide) {
            w = RunWidth(FDest[i]);
            FLenByRow += w;
            if (FLenByRow <= FDestWidth) continue;
            FLenByRow -= w;
        }
        size_t breakRun;
        size_t breakAt;
        if ((breakAt = FDest[i].Text.find(' ')) != std::u16string::npos) {
            breakRun = i;
        } else if (i > 0 && FDest[i].Point.X != 0 &&
                   (breakAt = PreviousRunBreak(FDest[i - 1].Text)) != std::u16string::npos) {
            breakRun = i - 1;
        } else {
            continue;  // no space to break at: the run stays where it is
        }
        if (breakAt + 1 == FDest[breakRun].Text.size()) {
            if (breakRun + 1 < FDest.size()) {
                TkwMTextRun& next = FDest[breakRun + 1];
                next.Point.X = next.Point1.X = 0;
                Recompute(next);
            }
            // The overflowing run now starts the line and takes its room there.
            FLenByRow = breakRun < i ? w : 0;
        } else if (SplitRunAtWords(breakRun, breakRun == i ? &whole : nullptr)) {
            FLenByRow = 0;
            FProbeWords = WordCount(FDest[breakRun].Text) + 1;
            // The rest of the break run comes before the overflowing run: wrap again from it.
            i = breakRun;
        } else {
            if (tooWide) {
                TkwMTextRun probe = FDest[i];
                if (breakRun == i) probe.Text = std::move(whole);
                probe.UnicodeText = probe.Text;
                Recompute(probe);
                w = RunWidth(probe);
            }
            FLenByRow += w;
        }
    }
}

// True when a beginning of the leftover at index already overflows the row, so that the whole
// would; its text is then as it was and its measure stale. Otherwise it is measured whole.
bool TkwMTextParser::LeftoverTooWide(size_t index) {
    FLeftover = std::u16string::npos;
    TkwMTextRun& r = FDest[index];
    const size_t space = r.Text.find(' ');
    if (space == std::u16string::npos || space + 1 >= r.Text.size() ||
        !FServices.WidthGrowsWithText(r)) {
        r.UnicodeText = r.Text;
        Recompute(r);
        return false;
    }
    // The probes' texts go into the room kept from the last leftover's. The Unicode form is
    // set with each text measured: the split that follows a true answer sets it.
    std::u16string whole = std::move(r.Text);
    r.Text = std::move(FProbeRoom);
    for (size_t words = std::max<size_t>(FProbeWords, 1);; words *= 2) {
        const size_t end = EndOfWords(whole, words);
        if (end >= whole.size()) break;
        r.Text.assign(whole, 0, end);
        r.UnicodeText = r.Text;
        Recompute(r);
        if (FLenByRow + RunWidth(r) > FDestWidth) {
            FProbeRoom = std::exchange(r.Text, std::move(whole));
            return true;
        }
    }
    FProbeRoom = std::exchange(r.Text, std::move(whole));
    r.UnicodeText = r.Text;
    Recompute(r);
    return false;
}

bool TkwMTextParser::SplitRunAtWords(size_t index, std::u16string* unsplit) {
    if (FDest[index].Text.size() <= 1) {
        if (unsplit) *unsplit = FDest[index].Text;
        return false;
    }
    // Taken, not copied: a paragraph's rest would be copied once a line. The run's text is
    // set again before anything reads it, and the rest moves on to the next run.
    std::u16string t = std::move(FDest[index].Text);
    if (RepeatLastCut(index, t)) return true;
    TkwLineCut& cut = FLastCut;
    cut.Made = false;
    cut.Before = FDest[index];
    cut.LenByRow = FLenByRow;
    cut.CutHint = FCutHint;
    cut.AskedGrows = false;
    const int64_t unkept = FServices.UnkeptMeasures();
    size_t p = 0;
    while (p < t.size() && t[p] == ' ') ++p;
    while (p < t.size() && t[p] != ' ') ++p;
    {
        TkwMTextRun& r = FDest[index];
        r.Text.assign(t, 0, p);
        r.UnicodeText = r.Text;
        bool mayMove;
        if (t.size() - p > 1)
            mayMove = t[p] == ' ';
        else
            mayMove = r.Point.X == 0 || (index > 0 && EndsWithSpace(FDest[index - 1].Text));
        Recompute(r);
        if (mayMove && BoxWidth(r) + FLenByRow > FDestWidth) {
            r.Point.X = r.Point1.X = r.Point1.Y = 0;
            FLenByRow = 0;
            Recompute(r);
        }
    }
    TkwMTextRun& r = FDest[index];
    auto fits = [&] { return BoxWidth(r) + FLenByRow < FDestWidth; };
    std::u16string& kept = FKeptText;
    kept.clear();
    bool anyKept = false;
    // The texts tried: the first word, then with the space after it, then a word and its space
    // more at a time; the longest that fits is kept. Their ends, found as far as asked.
    std::vector<size_t>& ends = FWordEnds;
    ends.assign(1, p);
    auto end = [&](size_t j) {
        while (ends.size() <= j) {
            const size_t q = ends.back();
            if (q >= t.size()) return std::u16string::npos;
            size_t e = q;
            if (ends.size() > 1)
                while (e < t.size() && t[e] != ' ') ++e;
            if (e < t.size()) ++e;  // the space after the word
            ends.push_back(e);
        }
        return ends[j];
    };
    auto tryText = [&](size_t j) {
        r.Text.assign(t, 0, end(j));
        r.UnicodeText = r.Text;
        Recompute(r);
        return fits();
    };
    if (fits()) {
        cut.AskedGrows = true;
        cut.Grows = FServices.WidthGrowsWithText(r);
        cut.GrowsRun = r;
    }
    if (cut.AskedGrows && cut.Grows) {
        // Whether a text fits falls off once along the texts: search from where the last cut
        // fell instead of trying each.
        size_t lo = 0, hi = std::u16string::npos;  // lo fits; hi is the first that does not
        size_t j = std::max<size_t>(FCutHint, 1);
        for (size_t step = 1;; step *= 2) {
            if (end(j) == std::u16string::npos) j = ends.size() - 1;
            if (j <= lo) break;
            if (!tryText(j)) {
                hi = j;
                break;
            }
            lo = j;
            if (end(j) >= t.size()) break;
            j = lo + step;
        }
        for (bool nearTop = true; hi != std::u16string::npos && hi - lo > 1; nearTop = false) {
            const size_t mid = nearTop ? hi - 1 : lo + (hi - lo) / 2;
            (tryText(mid) ? lo : hi) = mid;
        }
        anyKept = true;
        if (hi == std::u16string::npos) {
            kept = r.Text;  // all of it fits, and was measured last
            FCutHint = lo + 1;
        } else {
            kept.assign(t, 0, end(lo));
            // Not measured: whatever follows measures the run before reading it.
            r.Text.assign(t, 0, end(hi));
            r.UnicodeText = r.Text;
            FCutHint = hi;
        }
    } else {
        for (size_t j = 0; fits();) {
            kept = r.Text;
            anyKept = true;
            if (end(j + 1) == std::u16string::npos) break;
            tryText(++j);
        }
    }
    if (EndsWithSpace(r.Text)) {
        r.Text.pop_back();
        r.UnicodeText = r.Text;
        Recompute(r);
        if (fits()) kept = r.Text, anyKept = true;
    }
    if (anyKept && r.Text != kept) {
        r.Text = r.UnicodeText = kept;
        Recompute(r);
    }
    const size_t restAt =
        r.Text.size() + LeadingSpaces(std::u16string_view(t).substr(r.Text.size()));
    if (restAt == t.size()) {
        r.Text += ' ';
        r.UnicodeText = r.Text;
        Recompute(r);
        if (unsplit) *unsplit = std::move(t);
        return false;
    }
    // What the cut read decides it, when each measure it made is answered again as it was.
    const size_t read = std::max(ends.back(), restAt) + 1;
    if (unkept >= 0 && FServices.UnkeptMeasures() == unkept && read < t.size()) {
        cut.Read.assign(t, 0, read);
        cut.After = r;
        cut.RestAt = restAt;
        cut.LenAfter = FLenByRow;
        cut.HintAfter = FCutHint;
        cut.Made = true;
    }
    StartRest(index, t, restAt);
    return true;
}

// A run that starts as the last cut's did, with the row and the search where they were then,
// makes the same measures with the same answers and comes to the same cut.
bool TkwMTextParser::RepeatLastCut(size_t index, std::u16string& text) {
    const TkwLineCut& cut = FLastCut;
    TkwMTextRun& r = FDest[index];
    if (!cut.Made || text.size() <= cut.Read.size() || !SameBits(FLenByRow, cut.LenByRow) ||
        FCutHint != cut.CutHint ||
        std::u16string_view(text).substr(0, cut.Read.size()) != cut.Read ||
        !SameFormat(r, cut.Before))
        return false;
    if (cut.AskedGrows && FServices.WidthGrowsWithText(cut.GrowsRun) != cut.Grows) return false;
    r = cut.After;
    FLenByRow = cut.LenAfter;
    FCutHint = cut.HintAfter;
    StartRest(index, text, cut.RestAt);
    return true;
}

void TkwMTextParser::StartRest(size_t index, std::u16string& text, size_t restAt) {
    // The next run's strings are its own: the run's are set aside while its format is copied.
    // Its Unicode form is set with each text of it measured.
    TkwMTextRun& r = FDest[index];
    std::u16string kept = std::move(r.Text), unicode = std::move(r.UnicodeText);
    TkwMTextRun next = CopyRunFormat(r);
    r.Text = std::move(kept);
    r.UnicodeText = std::move(unicode);
    text.erase(0, restAt);
    next.Text = std::move(text);
    StartLine(next);
    // Measured when the wrap comes to it: a beginning of it often shows that it overflows.
    // The runs after the break run follow the rest on its line.
    FLeftover = index + 1;
    FDest.insert(FDest.begin() + static_cast<ptrdiff_t>(FLeftover), std::move(next));
}

void TkwMTextParser::WrapByCharacters() {
    const size_t first = FDest.size() - 1;
    if (FDest[first].Point.X == 0) FLenByRow = 0;
    // Cut the run into words, each keeping the spaces after it.
    {
        const std::u16string t = FDest[first].Text;
        std::vector<std::u16string> words;
        size_t start = 0;
        while (start < t.size()) {
            size_t e = start;
            while (e < t.size() && t[e] == ' ') ++e;
            while (e < t.size() && t[e] != ' ') ++e;
            while (e < t.size() && t[e] == ' ') ++e;
            words.push_back(t.substr(start, e - start));
            start = e;
        }
        if (words.size() > 1) {
            FDest[first].Text = FDest[first].UnicodeText = words[0];
            Recompute(FDest[first]);
            for (size_t k = 1; k < words.size(); ++k) {
                TkwMTextRun word = CopyRunFormat(FDest.back());
                word.Text = word.UnicodeText = words[k];
                word.Point.X = word.Point1.X = FDest.back().Right();
                word.Point1.Y = FDest.back().Point1.Y;
                AddRun(std::move(word));
            }
        }
    }
    for (size_t i = first; i < FDest.size(); ++i) {
        if (i > first && FDest[i].Point.X == 0) FLenByRow = 0;
        double w = RunWidth(FDest[i]);
        if (FLenByRow + w > FDestWidth) {
            if (i > 0 && EndsWithSpace(FDest[i - 1].Text)) {
                TkwMTextRun& r = FDest[i];
                r.Text = r.UnicodeText = TrimLeftSpaces(r.Text);
                StartLine(r);
                FLenByRow = 0;
                Recompute(r);
                w = RunWidth(r);
            }
            TkwMTextRun& r = FDest[i];
            std::u16string removed;
            if (FLenByRow + w > FDestWidth) {
                // The longest beginning that fits; halving keeps a long word from costing a
                // measure per character.
                const std::u16string full = r.Text;
                size_t fit = 0, tooWide = full.size();
                while (tooWide - fit > 1) {
                    const size_t mid = fit + (tooWide - fit) / 2;
                    r.Text = r.UnicodeText = full.substr(0, mid);
                    Recompute(r);
                    (FLenByRow + RunWidth(r) > FDestWidth ? tooWide : fit) = mid;
                }
                r.Text = r.UnicodeText = full.substr(0, fit);
                removed = full.substr(fit);
                if (fit > 0) Recompute(r);
                w = RunWidth(r);
            }
            if (r.Text.empty()) {
                // Not one character fits: the run keeps its text on a line of its own.
                r.Text = r.UnicodeText = TrimLeftSpaces(removed);
                if (r.Text.empty()) {
                    FDest.erase(FDest.begin() + static_cast<ptrdiff_t>(i));
                    --i;
                    continue;
                }
                StartLine(r);
                FLenByRow = 0;
                Recompute(r);
                w = RunWidth(r);
            } else if (!removed.empty()) {
                if (removed.front() == ' ') {
                    r.Text += ' ';
                    r.UnicodeText = r.Text;
                    Recompute(r);
                    w = RunWidth(r);
                }
                const std::u16string rest = TrimLeftSpaces(removed);
                if (!rest.empty()) {
                    TkwMTextRun next = CopyRunFormat(r);
                    next.Text = next.UnicodeText = rest;
                    StartLine(next);
                    FDest.insert(FDest.begin() + static_cast<ptrdiff_t>(i) + 1, std::move(next));
                    Recompute(FDest[i + 1]);
                }
            }
        }
        FLenByRow += w;
    }
}

size_t TkwMTextParser::LineEnd(size_t first) const {
    size_t end = first + 1;
    while (end < FDest.size() && !FDest[end].Parse.ParagraphParams.IsFirstText) ++end;
    return end;
}

void TkwMTextParser::PlaceLines() {
    const double cellSize = FCells ? FCells->Size : 0;
    FCellGap = FSource->WideCellMargins ? 2 * cellSize : 0.5 * cellSize;
    FCellMargin = FSource->WideCellMargins ? cellSize : 0.25 * cellSize;
    FPos.Y = 0;
    // Lines start where a run's X is 0; mark them before placing moves anything.
    for (size_t i = 0; i < FDest.size(); ++i)
        FDest[i].Parse.ParagraphParams.IsFirstText = i == 0 || FDest[i].Point.X == 0;
    for (size_t first = 0; first < FDest.size();) {
        const size_t end = LineEnd(first);
        PlaceLine(first, end);
        first = end;
    }
}

void TkwMTextParser::PlaceLine(size_t first, size_t end) {
    const double s = FSource->CrossoverMatrix ? 1 : -1;
    const double f = FSource->LineSpacingFactor;
    size_t ref = end;
    double maxDY = 0;
    uint8_t maxAlign = 0;
    int stackRank = 0;
    double hs = 0;
    for (size_t i = first; i < end; ++i) {
        TkwMTextRun& r = FDest[i];
        maxDY = std::max(maxDY, r.Parse.FontParams.DY);
        maxAlign = std::max(maxAlign, r.VAlign);
        const TkwDXFTextPos pos = r.Parse.TextPos;
        if (pos == csNone) {
            if (ref == end || AboveBelow(r) > AboveBelow(FDest[ref])) ref = i;
            continue;
        }
        stackRank = std::max(stackRank, StackRank(pos));
        double h = 0;
        if (IsUpperStack(pos) && i + 1 < end && FDest[i + 1].Parse.TextPos == csDenominator) {
            const TkwMTextRun& low = FDest[i + 1];
            h = r.Box().Top - low.Box().Bottom + low.Height + r.Parse.FontParams.Below;
        } else if (pos == csDenominator || pos == csLowWord || pos == csHiWord) {
            h = 2 * BoxHeight(r) + r.Parse.FontParams.Below;
        } else if (pos == csDivision || pos == csDivend) {
            h = r.Parse.FontParams.Above;
        } else if (pos == csDivHi || pos == csDivLow) {
            h = 2 * BoxHeight(r);
        }
        hs = std::max(hs, h);
        if (pos == csFraction) r.FontStyle.Include(fmUnderline);
    }
    if (ref == end && stackRank == 0) return;
    FPos.Y -= s * FDest[first].Parse.Offset.Y;
    if (stackRank != 0) {
        PlaceStackedLine(first, end, ref, hs, maxAlign);
        return;
    }
    const double g = FSource->LineSpacingStyle == 2 ? 0 : maxDY;
    const double refHeight = FDest[ref].Height;
    for (size_t i = first; i < end; ++i) {
        TkwMTextRun& r = FDest[i];
        r.Point = {};
        r.Point1.X = HorizontalPosition(first, i);
        r.Point1.Y = FPos.Y - (refHeight - r.Height + g) * s * f;
        Recompute(r, true);
    }
    const TkwMTextRun& rr = FDest[ref];
    FPos.Y = rr.Point1.Y - s * f * (AboveBelow(rr) + FFontParams.Below);
}

void TkwMTextParser::PlaceStackedLine(size_t first, size_t end, size_t ref, double hs,
                                      uint8_t maxAlign) {
    const double s = FSource->CrossoverMatrix ? 1 : -1;
    const double f = FSource->LineSpacingFactor;
    const bool hasRef = ref != end;
    if (hs < 1e-6) hs = hasRef ? FDest[ref].Height : FSource->Height;
    const bool dominates = !hasRef || hs >= FDest[ref].Parse.FontParams.Above;
    const double refHeight = hasRef ? FDest[ref].Height : 0;
    const double alignDrop = maxAlign == 3   ? refHeight - hs
                             : maxAlign == 4 ? (refHeight - hs) / 2
                                             : 0;
    auto base = [&](double q) { return dominates ? FPos.Y - (hs - q) / 2 : FPos.Y - alignDrop; };

    // Each placed run with its measure; the next line goes below the one that reaches lowest.
    std::vector<std::pair<double, double>> placed;
    size_t refEntry = 0;
    for (size_t i = first; i < end; ++i) {
        TkwMTextRun& r = FDest[i];
        r.VAlign = 3;
        r.Point = {};
        r.Point1.X = HorizontalPosition(first, i);
        const TkwDXFTextPos pos = r.Parse.TextPos;
        const double h = BoxHeight(r);
        const double below = r.Parse.FontParams.Below;
        double m = h;
        if (IsUpperStack(pos) && i + 1 < end && FDest[i + 1].Parse.TextPos == csDenominator) {
            TkwMTextRun& low = FDest[i + 1];
            const double lowH = BoxHeight(low);
            r.Point1.Y = base(2 * lowH + low.Parse.FontParams.Below);
            Recompute(r, true);
            low.VAlign = 3;
            low.Point = {};
            low.Point1.X = HorizontalPosition(first, i + 1);
            low.Point1.Y = r.Point1.Y - BoxHeight(r) - r.Parse.FontParams.Below;
            Recompute(low, true);
            placed.emplace_back(low.Point1.Y, BoxHeight(low));
            ++i;
            continue;
        }
        switch (pos) {
            case csNone: {
                const TkwMTextRun& rr = FDest[ref];
                r.Point1.Y = FPos.Y - (rr.Parse.FontParams.Above - r.Parse.FontParams.Above +
                                       r.Parse.FontParams.DY);
                if (dominates) r.Point1.Y += alignDrop;
                m = AboveBelow(r);
                break;
            }
            case csDenominator:
            case csLowWord:
                r.Point1.Y = base(2 * h + below) - (h + below);
                break;
            case csHiWord:
            case csFraction:
            case csIndexes:
                r.Point1.Y = base(2 * h + below);
                break;
            case csDivLow:
            case csDivend:
                r.Point1.Y = base(2 * h) - h;
                break;
            default:
                r.Point1.Y = base(2 * h);
                break;
        }
        Recompute(r, true);
        if (hasRef && i == ref) refEntry = placed.size();
        placed.emplace_back(r.Point1.Y, m);
    }
    if (placed.empty()) return;
    auto [nextY, nextM] = placed[refEntry];
    for (const auto& [y, m] : placed)
        if (std::fabs(y - m) > std::fabs(nextY - nextM)) nextY = y, nextM = m;
    FPos.Y = nextY - s * f * (nextM + FFontParams.Below);
}

double TkwMTextParser::HorizontalPosition(size_t first, size_t i) const {
    const TkwMTextRun& run = FDest[i];
    const TkwParagraphParams& pp = run.Parse.ParagraphParams;
    double x;
    if (i == first) {
        x = FCells ? FCellMargin : 0;
    } else {
        const TkwMTextRun& prev = FDest[i - 1];
        double edge = prev.Right();
        if (prev.Parse.TextPos == csDenominator && i - 1 > first &&
            IsUpperStack(FDest[i - 2].Parse.TextPos))
            edge = std::max(edge, FDest[i - 2].Right());
        if (FCells && run.Parse.HasLine)
            x = edge + FCellGap - run.Parse.FontParams.Left;
        else
            x = edge + prev.Parse.FontParams.DX;
        if (prev.Parse.TextPos == csDivision) x += prev.Parse.FontParams.DX;
        if (run.Parse.TextPos == csDenominator && IsUpperStack(prev.Parse.TextPos))
            x = prev.Point1.X;
    }
    if (run.Parse.TextPos == csDivend) x += run.Parse.FontParams.DX;
    if (!FCells) {
        if (pp.IsFirstText) x = std::max(0.0, (pp.IsFirstLine ? pp.I : 0) + pp.L);
        if (pp.T > 0) {
            TkwMTextRun probe;
            probe.Point1.X = x;
            probe.Parse = run.Parse;
            x = NextTabStop(probe);
        }
    }
    if (i == first) x -= run.Parse.FontParams.Left;
    return x;
}

double TkwMTextParser::NextTabStop(const TkwMTextRun& run) const {
    const TkwParagraphParams& pp = run.Parse.ParagraphParams;
    if (pp.T == 0) return run.Parse.Offset.X;
    // A text of height 0 still steps: by what its base text measured, else by one unit.
    double height = FSource->Height;
    if (height <= 0) height = FBaseHeight > 0 ? FBaseHeight : 1;
    const double step = 4 * height;
    const double x = run.Point1.X;
    const double indent = pp.I < 0 ? std::fabs(pp.I) : std::fabs(pp.L);
    std::vector<double> stops;
    if (indent > 0) stops.push_back(indent);
    for (int k = 0; k < std::clamp(pp.TabsCount, 0, 16); ++k) stops.push_back(pp.Tabs[k]);
    for (size_t k = 0; k < stops.size(); ++k) {
        if (stops[k] < x) continue;
        const size_t target = k + static_cast<size_t>(pp.T) - 1;
        if (target < stops.size()) return stops[target];
        break;
    }
    if (pp.TabsCount > 0 && stops.back() > x) {
        int k = pp.T - pp.TabsCount - (indent > 0 ? 1 : 0);
        if (k == 0) k = 1;
        return std::nearbyint(stops.back() / step) * step + k * step;
    }
    return (std::floor(x / step) + pp.T) * step;
}

void TkwMTextParser::AlignLines() {
    const uint8_t align = FSource->Align;
    for (size_t first = 0; first < FDest.size();) {
        const size_t end = LineEnd(first);
        const float width = static_cast<float>(FDest[end - 1].Right());
        float shift = static_cast<float>(FDestWidth) - width;
        if (align == 2 || align == 5 || align == 8) shift /= 2;
        if (shift > 0)
            for (size_t i = first; i < end; ++i) MoveRun(FDest[i], shift, 0);
        first = end;
    }
}

void TkwMTextParser::TrimLineEnds() {
    for (size_t first = 0; first < FDest.size();) {
        size_t end = LineEnd(first);
        while (first < end && FDest[first].IsBlank()) {
            FDest.erase(FDest.begin() + static_cast<ptrdiff_t>(first));
            --end;
        }
        while (end > first && FDest[end - 1].IsBlank()) {
            FDest.erase(FDest.begin() + static_cast<ptrdiff_t>(end) - 1);
            --end;
        }
        if (first == end) continue;
        TkwMTextRun& head = FDest[first];
        head.Parse.ParagraphParams.IsFirstText = true;
        head.Text = head.UnicodeText = TrimLeftSpaces(head.Text);
        TkwMTextRun& tail = FDest[end - 1];
        tail.Text = tail.UnicodeText = TrimRightSpaces(tail.Text);
        Recompute(FDest[first], true);
        if (end - 1 != first) Recompute(FDest[end - 1], true);
        first = end;
    }
}

void TkwMTextParser::AddStackLines() {
    const double a1 = 55 * std::numbers::pi / 180, a2 = 235 * std::numbers::pi / 180;
    for (size_t i = 0; i < FDest.size(); ++i) {
        const TkwMTextRun& r = FDest[i];
        const TkwDXFTextPos pos = r.Parse.TextPos;
        if (pos != csDivision && pos != csDivHi && pos != csDivend) continue;
        const TFRect& b = r.Box();
        const double dx = r.Parse.FontParams.DX;
        TFPoint c{};
        if (pos == csDivHi && i + 1 < FDest.size() && FDest[i + 1].Parse.TextPos == csDivLow) {
            const TFRect& lb = FDest[i + 1].Box();
            c = {(b.Right + lb.Left) / 2, (b.Bottom + lb.Top) / 2, 0};
        } else if (pos == csDivend) {
            c = {b.Left - dx / 2, b.Top, 0};
        } else {
            c = {b.Right + dx / 2, b.Bottom, 0};
        }
        const double h = r.Height;
        FStackLines.push_back({{c.X + h * std::cos(a1), c.Y + h * std::sin(a1), 0},
                               {c.X + h * std::cos(a2), c.Y + h * std::sin(a2), 0},
                               static_cast<int32_t>(i)});
    }
}

// Each line of a cell-mode text is one row of cells in a frame, cut by a separator before every
// run that follows a "%%v".
void TkwMTextParser::AddCellFrames() {
    const double size = FCells->Size;
    const bool wide = FSource->WideCellMargins;
    double top = 0;
    size_t row = 0;
    for (size_t first = 0; first < FDest.size(); ++row) {
        const size_t end = LineEnd(first);
        double l = 0;
        for (size_t i = first; i < std::min(end + 1, FDest.size()); ++i)
            l = std::max(l, BoxHeight(FDest[i]));
        double bottom;
        if (wide) {
            if (row == 0) top = size - FSource->Height + l / 2;
            const double textLine = top - size - l / 2;
            bottom = top - 2 * size - l;
            for (size_t i = first; i < end; ++i) {
                TkwMTextRun& r = FDest[i];
                if (IsBadFRect(r.Box())) continue;
                MoveRun(r, 0, textLine - (r.Box().Top + r.Box().Bottom) / 2);
            }
        } else {
            top = -size * static_cast<double>(row);
            const double textLine = top - 0.25 * size;
            bottom = top - size;
            for (size_t i = first; i < end; ++i) {
                FDest[i].Point1.Y = textLine;
                Recompute(FDest[i]);
            }
        }
        for (size_t i = first + 1; i < end; ++i) {
            if (!FDest[i].Parse.HasLine) continue;
            const double x = (FDest[i - 1].Right() + FDest[i].Box().Left) / 2;
            FCells->Lines.push_back({{x, top, 0}, {x, bottom, 0}, -1});
        }
        const double right = FDest[end - 1].Right() + (wide ? size : 0.25 * size);
        FCells->Frames.push_back({TFPoint{0, bottom, 0}, TFPoint{right, bottom, 0},
                                  TFPoint{right, top, 0}, TFPoint{0, top, 0}});
        if (wide) top = bottom;
        first = end;
    }
}

}  // namespace ravlin
