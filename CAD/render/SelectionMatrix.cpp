/*
 * Keeps a list of elements and a bitmap where each is drawn in the colour of its list index, and
 * reads pixels back into elements. AddElement appends and sets pen and brush, the caller draws,
 * and the lookups go from pixel to index by IndexAt and from index to element by ElementOf, so
 * list and pixels must change together. For threaded drawing, SplitIntoBands hands out matrices
 * with colour ranges of their own; each is drawn and closed with EndBand, then JoinBands merges
 * the lists and rewrites the pixels.
 */
#include "CAD/render/SelectionMatrix.h"

#include <algorithm>
#include <cstdlib>

#include "CAD/base/Colors.h"
#include "platform/graphics/Canvas.h"

namespace ravlin {

TkwSelectionMatrix::TkwSelectionMatrix() : FBitMap(1, 1, platform::pf32bit) {}

// A band draws through ARows, and its own bitmap stays a 1 x 1 placeholder. The clip box is copied
// because JoinBands still needs the rows' place after EndBand has let the canvas go. It is read
// through FRows, as ARows is already moved from.
TkwSelectionMatrix::TkwSelectionMatrix(std::unique_ptr<platform::Canvas> ARows, uint32_t AColorBase)
    : FBitMap(1, 1, platform::pf32bit),
      FRows(std::move(ARows)),
      FBandRows(FRows->ClipBox()),
      FColorBase(AColorBase) {}

TkwSelectionMatrix::~TkwSelectionMatrix() = default;

// Both lists keep the same length once markers exist, so one index serves both. With a base of 0
// the third element gets colour 2. When both pointers are null nothing is appended and the last
// element's colour is set again; in an empty list with base 0 that is -1, which the mask turns
// into EmptyColor.
void TkwSelectionMatrix::AddElement(TkwDXFEntity* AEntity, TkwPickMarker* AMarker) {
    if (AMarker) {
        // The first marker fills the places of the entities before it with nulls, so a drawing
        // without markers never pays for the second list.
        if (FMarkers.empty()) FMarkers.assign(FEntities.size(), nullptr);
        FMarkers.push_back(AMarker);
        FEntities.push_back(nullptr);
    } else if (AEntity) {
        if (!FMarkers.empty()) FMarkers.push_back(nullptr);
        FEntities.push_back(AEntity);
    }
    SetElementColor(FColorBase + static_cast<uint32_t>(CurrColor() - 1));
}

// The lists are copied as pointers: both matrices then refer to the same entities and markers and
// own none of them.
void TkwSelectionMatrix::Assign(const TkwSelectionMatrix& Source) {
    if (&Source == this) return;
    FBitMap = Source.FBitMap;
    FEntities = Source.FEntities;
    FMarkers = Source.FMarkers;
    FPrecision = Source.FPrecision;
    FSearchMode = Source.FSearchMode;
    FViewPortMode = Source.FViewPortMode;
    FPointByEntity = Source.FPointByEntity;
    SetElementColor(Source.FElementColor);
}

void TkwSelectionMatrix::SetElementColor(uint32_t AColor) {
    FElementColor = AColor & EmptyColor;
    Changed();
}

void TkwSelectionMatrix::Changed() {
    platform::Canvas& c = GetCanvas();
    // Set only when on: setting it applies the clip to the device again, and this runs before
    // every element's output.
    if (c.Antialiasing()) c.SetAntialiasing(false);
    // A fresh pen, so a width or style set while the last element was drawn does not carry over.
    platform::TPen pen;
    pen.Color = FElementColor;
    c.SetPen(pen);
    c.SetBrush({FElementColor, platform::bsSolid});
}

void TkwSelectionMatrix::ClearFull() {
    FEntities.clear();
    FMarkers.clear();
    FSteps.clear();
    platform::Canvas& c = GetCanvas();
    ClearRect(c.ClipBox());
}

// Leaves pen and brush in EmptyColor, so an element must be added before the next drawing or its
// pixels will pick nothing.
void TkwSelectionMatrix::ClearRect(const platform::TRect& ARect) {
    SetElementColor(EmptyColor);
    GetCanvas().FillRect(ARect);
}

platform::Canvas& TkwSelectionMatrix::GetCanvas() {
    return FRows ? *FRows : FBitMap.GetCanvas();
}

void TkwSelectionMatrix::SetSize(int32_t AWidth, int32_t AHeight) {
    if (FRows) return;
    const int32_t w = AWidth > 0 ? AWidth : FBitMap.Width();
    const int32_t h = AHeight > 0 ? AHeight : FBitMap.Height();
    if (w == FBitMap.Width() && h == FBitMap.Height()) return;
    FBitMap.SetSize(w, h);
    // The bitmap's canvas is new: it takes the element colour again.
    Changed();
}

// The mask drops the high byte before the compare. With 5 elements a pixel of 4 gives index 4,
// while 7 or the empty colour lies past the list and gives -1.
int32_t TkwSelectionMatrix::IndexAt(int32_t X, int32_t Y) const {
    const platform::TColor c = FBitMap.Pixel(X, Y);
    if (c == platform::clInvalid) return -1;
    const uint32_t v = c & EmptyColor;
    return v < static_cast<uint32_t>(CurrColor()) ? static_cast<int32_t>(v) : -1;
}

// AIndex must be below CurrColor, as the entity list is read without a check. The size test on the
// markers also covers the time before the first marker, when that list is empty.
TkwPickedElement TkwSelectionMatrix::ElementOf(int32_t AIndex) const {
    const auto i = static_cast<size_t>(AIndex);
    if (i < FMarkers.size() && FMarkers[i]) return {nullptr, FMarkers[i]};
    return {FEntities[i], nullptr};
}

int32_t TkwSelectionMatrix::SpiralSearch(int32_t X, int32_t Y, int32_t ATarget,
                                         TPoint& AFound) const {
    const auto matches = [ATarget](int32_t index) {
        return ATarget < 0 ? index >= 0 : index == ATarget;
    };
    int32_t x = X, y = Y;
    int32_t last = IndexAt(x, y);
    AFound = {x, y};
    if (matches(last)) return last;
    // Runs of 1, 2, 3, ... pixels, along X then Y, turning back after each pair.
    const int32_t limit = std::max(FPrecision, 1);
    // From (10, 10) run 1 goes to (11, 10) and (11, 11), run 2 back through (9, 11) to (9, 9), run
    // 3 on to (12, 9) and (12, 12).
    for (int32_t run = 1; run <= 2 * limit + 3; ++run) {
        const int32_t step = (run % 2) ? 1 : -1;
        for (int32_t k = 0; k < run; ++k) {
            x += step;
            last = IndexAt(x, y);
            AFound = {x, y};
            if (matches(last)) return last;
        }
        // An odd run ends its X leg (run + 1) / 2 pixels from the start, so a precision of 3 gives
        // up in run 5. What is returned then did not match, and the caller has to compare it.
        if (run % 2 && run > 2 && std::abs(x - X) >= FPrecision) return last;
        for (int32_t k = 0; k < run; ++k) {
            y += step;
            last = IndexAt(x, y);
            AFound = {x, y};
            if (matches(last)) return last;
        }
    }
    return last;
}

// Counts the colours in the square around the pixel, 49 pixels for a precision of 3, skipping
// empty ones and those outside. The result is a raw colour that may lie past the list;
// GetElementInMatrix checks that.
int32_t TkwSelectionMatrix::Vote(int32_t X, int32_t Y) const {
    struct Tally {
        uint32_t Color;
        int32_t Count;
    };
    std::vector<Tally> seen;
    const int32_t p = FPrecision;
    for (int32_t x = X - p; x <= X + p; ++x)
        for (int32_t y = Y - p; y <= Y + p; ++y) {
            const platform::TColor c = FBitMap.Pixel(x, y);
            if (c == platform::clInvalid || (c & EmptyColor) == EmptyColor) continue;
            const uint32_t v = c & EmptyColor;
            auto it = std::find_if(seen.begin(), seen.end(),
                                   [v](const Tally& t) { return t.Color == v; });
            if (it == seen.end())
                seen.push_back({v, 1});
            else
                ++it->Count;
        }
    if (seen.empty()) return -1;
    // From the last colour seen to the first: the runner-up of the largest count wins, so a
    // colour covering the window's background yields to the one drawn over it.
    int32_t best = -1, holder = -1, candidate = -1;
    // With A seen first at 30 pixels and B later at 10, B is held first, A takes over and B wins
    // as the one before it. With A at 10 and B at 30, A never takes over and B wins too.
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
        if (it->Count > best) {
            candidate = holder;
            holder = static_cast<int32_t>(it->Color);
            best = it->Count;
        }
    return candidate >= 0 ? candidate : holder;
}

TkwPickedElement TkwSelectionMatrix::GetElementInMatrix(int32_t X, int32_t Y) {
    int32_t index = -1;
    TPoint found{X, Y};
    if (FPrecision < 2 || FSearchMode == smPoint) {
        index = IndexAt(X, Y);
    } else if (FSearchMode == smSnail) {
        index = SpiralSearch(X, Y, -1, found);
    } else {
        index = Vote(X, Y);
        // Vote gives no place, so the spiral looks for the nearest pixel of that index. It covers
        // less than the square: at precision 3 it never reads the column 3 to the left. The
        // element is still returned then, with a zero point.
        if (index >= 0 && SpiralSearch(X, Y, index, found) != index) found = {};
    }
    if (index < 0 || index >= CurrColor()) {
        FPointByEntity = {};
        return {};
    }
    FPointByEntity = found;
    return ElementOf(index);
}

void TkwSelectionMatrix::GetElements(int32_t X, int32_t Y, std::vector<TkwPickedElement>& AList,
                                     bool AUniq) const {
    AList.clear();
    const int32_t p = FPrecision;
    for (int32_t x = X - p; x <= X + p; ++x)
        for (int32_t y = Y - p; y <= Y + p; ++y) {
            const int32_t index = IndexAt(x, y);
            if (index < 0) continue;
            const TkwPickedElement e = ElementOf(index);
            if (AUniq && std::find(AList.begin(), AList.end(), e) != AList.end()) continue;
            AList.push_back(e);
        }
}

// ----- bands

std::vector<std::unique_ptr<TkwSelectionMatrix>> TkwSelectionMatrix::SplitIntoBands(
    std::span<const double> AShares, int32_t AColorsEach) {
    // An empty result tells the caller to draw in one piece.
    std::vector<std::unique_ptr<TkwSelectionMatrix>> bands;
    // The join reads the colours back from the pixels' bytes.
    if (FRows || FBitMap.PixelFormat() != platform::pf32bit || AColorsEach < 0 ||
        !HasRoomFor(int64_t(AColorsEach) * int64_t(AShares.size())))
        return bands;
    // Each band gets a colour range of its own: with 100 elements here and 50 colours each, the
    // bands start at 100, 150 and 200. A band that adds more than its share would run into the
    // next range.
    uint32_t base = static_cast<uint32_t>(CurrColor());
    for (std::unique_ptr<platform::Canvas>& rows : FBitMap.GetCanvas().SplitIntoBands(AShares)) {
        bands.push_back(
            std::unique_ptr<TkwSelectionMatrix>(new TkwSelectionMatrix(std::move(rows), base)));
        base += static_cast<uint32_t>(AColorsEach);
    }
    return bands;
}

// The entities, steps and row box stay, since JoinBands reads them; only the canvas goes.
void TkwSelectionMatrix::EndBand() {
    FRows.reset();
}

// Call after EndBand on each band, when the pixels are back in this bitmap. The steps of a band
// must rise, because its last one is taken as its largest.
void TkwSelectionMatrix::JoinBands(std::span<const std::unique_ptr<TkwSelectionMatrix>> ABands) {
    // The element of each walk step any band drew, the walk having met them in step order.
    uint32_t last = 0;
    for (const auto& band : ABands)
        if (!band->FSteps.empty()) last = std::max(last, band->FSteps.back());
    std::vector<TkwDXFEntity*> atStep(size_t(last) + 1, nullptr);
    for (const auto& band : ABands)
        for (size_t i = 0, n = std::min(band->FSteps.size(), band->FEntities.size()); i < n; ++i)
            atStep[band->FSteps[i]] = band->FEntities[i];
    // With 10 elements here, a band of steps 1 and 3 and another of 2 and 3 append three elements:
    // step 1 gets colour 10, step 2 gets 11 and step 3 gets 12. The bands' colour lists become 10,
    // 12 and 11, 12.
    std::vector<uint32_t> colorOfStep(atStep.size());
    for (size_t step = 0; step < atStep.size(); ++step) {
        if (!atStep[step]) continue;
        colorOfStep[step] = static_cast<uint32_t>(FEntities.size());
        FEntities.push_back(atStep[step]);
        if (!FMarkers.empty()) FMarkers.push_back(nullptr);
    }
    // Leaves pen and brush in the colour of the last element, as a single walk would.
    if (last > 0) SetElementColor(static_cast<uint32_t>(CurrColor() - 1));
    std::vector<uint32_t> colors;
    for (const auto& band : ABands) {
        colors.clear();
        for (size_t i = 0, n = std::min(band->FSteps.size(), band->FEntities.size()); i < n; ++i)
            colors.push_back(colorOfStep[band->FSteps[i]]);
        RecolorBand(*band, colors);
    }
}

void TkwSelectionMatrix::RecolorBand(const TkwSelectionMatrix& ABand,
                                     const std::vector<uint32_t>& AColors) {
    const platform::TRect& r = ABand.FBandRows;
    const int32_t left = std::max(r.Left, 0), right = std::min(r.Right, FBitMap.Width());
    if (AColors.empty() || left >= right) return;
    for (int32_t y = std::max(r.Top, 0), bottom = std::min(r.Bottom, FBitMap.Height()); y < bottom;
         ++y) {
        // A 32-bit pixel holds blue lowest, a colour red; colours before the band's are older
        // elements'.
        auto* line = reinterpret_cast<uint32_t*>(FBitMap.ScanLine(y));
        for (int32_t x = left; x < right; ++x) {
            const uint32_t pixel = line[x];
            // The subtraction is unsigned, so a colour below the band's base wraps to a huge index
            // and fails the test below, as the empty colour does. With a base of 110, colour 112
            // becomes index 2.
            const uint32_t index = SwapRedBlue(pixel & EmptyColor) - ABand.FColorBase;
            if (index < AColors.size())
                line[x] = (pixel & ~EmptyColor) | SwapRedBlue(AColors[index]);
        }
    }
}

}  // namespace ravlin
