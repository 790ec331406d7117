#include "CAD/render/SelectionMatrix.h"

#include <algorithm>
#include <cstdlib>

#include "platform/graphics/Canvas.h"

namespace ravlin {

TkwSelectionMatrix::TkwSelectionMatrix() : FBitMap(1, 1, platform::pf32bit) {}

TkwSelectionMatrix::~TkwSelectionMatrix() = default;

void TkwSelectionMatrix::AddElement(TkwDXFEntity* AEntity, TkwPickMarker* AMarker) {
    if (AMarker) {
        if (FMarkers.empty()) FMarkers.assign(FEntities.size(), nullptr);
        FMarkers.push_back(AMarker);
        FEntities.push_back(nullptr);
    } else if (AEntity) {
        if (!FMarkers.empty()) FMarkers.push_back(nullptr);
        FEntities.push_back(AEntity);
    }
    SetElementColor(static_cast<uint32_t>(CurrColor() - 1));
}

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
    c.SetAntialiasing(false);
    platform::TPen pen;
    pen.Color = FElementColor;
    c.SetPen(pen);
    c.SetBrush({FElementColor, platform::bsSolid});
}

void TkwSelectionMatrix::ClearFull() {
    FEntities.clear();
    FMarkers.clear();
    platform::Canvas& c = GetCanvas();
    ClearRect(c.ClipBox());
}

void TkwSelectionMatrix::ClearRect(const platform::TRect& ARect) {
    SetElementColor(EmptyColor);
    GetCanvas().FillRect(ARect);
}

platform::Canvas& TkwSelectionMatrix::GetCanvas() {
    return FBitMap.GetCanvas();
}

void TkwSelectionMatrix::SetSize(int32_t AWidth, int32_t AHeight) {
    const int32_t w = AWidth > 0 ? AWidth : FBitMap.Width();
    const int32_t h = AHeight > 0 ? AHeight : FBitMap.Height();
    if (w == FBitMap.Width() && h == FBitMap.Height()) return;
    FBitMap.SetSize(w, h);
    // The bitmap's canvas is new: it takes the element colour again.
    Changed();
}

int32_t TkwSelectionMatrix::IndexAt(int32_t X, int32_t Y) const {
    const platform::TColor c = FBitMap.Pixel(X, Y);
    if (c == platform::clInvalid) return -1;
    const uint32_t v = c & EmptyColor;
    return v < static_cast<uint32_t>(CurrColor()) ? static_cast<int32_t>(v) : -1;
}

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
    for (int32_t run = 1; run <= 2 * limit + 3; ++run) {
        const int32_t step = (run % 2) ? 1 : -1;
        for (int32_t k = 0; k < run; ++k) {
            x += step;
            last = IndexAt(x, y);
            AFound = {x, y};
            if (matches(last)) return last;
        }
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

}  // namespace ravlin
