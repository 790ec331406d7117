#pragma once
// The pick bitmap: every element drawn a second time into a 32-bit bitmap in the colour of its
// index, so the pixel under the mouse tells the element without any geometric test. The bitmap
// is drawn through the Canvas without antialiasing; its size is given by the host.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "platform/graphics/Bitmap.h"

namespace platform {
class Canvas;
}

namespace ravlin {

class TkwDXFEntity;

enum TkwSelectionMode : uint8_t { smDisabled, smEnabled, smMatrixOnly };
enum TkwSearchMode : uint8_t { smPoint, smSnail, smFillability };
enum TkwTypeElement : uint8_t { teEntity, teMarker };
enum TkwViewPortMode : uint8_t { vmEdge, vmFill };

// What a viewer draws into the pick bitmap besides entities (the grips of an edit frame).
class TkwPickMarker {
public:
    virtual ~TkwPickMarker() = default;
};

// An element found in the bitmap: an entity, or a marker in the entity's place.
struct TkwPickedElement {
    TkwDXFEntity* Entity = nullptr;
    TkwPickMarker* Marker = nullptr;
    bool Empty() const { return !Entity && !Marker; }
    bool operator==(const TkwPickedElement&) const = default;
};

class TkwSelectionMatrix {
public:
    // The colour of a pixel no element covers.
    static constexpr uint32_t EmptyColor = 0xFFFFFF;
    // More elements than this and the colours run out.
    static constexpr int32_t MaxElements = 0xFFFFFE;
    static constexpr int32_t DefaultPrecision = 3;

    // A 1 x 1 bitmap until the host sizes it.
    TkwSelectionMatrix();
    ~TkwSelectionMatrix();
    TkwSelectionMatrix(const TkwSelectionMatrix&) = delete;
    TkwSelectionMatrix& operator=(const TkwSelectionMatrix&) = delete;

    // Appends an element; the pen and brush then draw in its colour. A null element appends
    // nothing and keeps the colour of the last one (parts of a composite entity). AStep is how
    // many entities the drawing's walk had met when it met this one: a band's list is joined
    // to the others in that order.
    void AddEntity(TkwDXFEntity* AEntity, uint32_t AStep = 0) {
        if (AEntity && FRows) FSteps.push_back(AStep);
        AddElement(AEntity, nullptr);
    }
    void AddMarker(TkwPickMarker* AMarker) { AddElement(nullptr, AMarker); }
    // Bitmap, elements, precision, search mode and colours of the source.
    void Assign(const TkwSelectionMatrix& Source);
    // Puts the element colour back on the canvas; call before drawing into the bitmap.
    void Changed();
    // No elements, and every pixel of the clip box empty.
    void ClearFull();
    void ClearRect(const platform::TRect& ARect);
    bool IsOverflow() const { return CurrColor() > FOverflowLimit; }
    // Fewer colours than the bitmap has, so a test can run the image out of them.
    void SetOverflowLimit(int32_t AValue) { FOverflowLimit = AValue; }

    // The element at a pixel; with a precision of 2 or more searched around it by the search
    // mode, PointByEntity telling where it was found.
    TkwPickedElement GetElementInMatrix(int32_t X, int32_t Y);
    // Every element whose colour shows in the (2 * Precision + 1)-pixel square around the
    // pixel, column by column; each only once when AUniq.
    void GetElements(int32_t X, int32_t Y, std::vector<TkwPickedElement>& AList, bool AUniq) const;

    platform::Canvas& GetCanvas();
    platform::Bitmap& Bitmap() { return FBitMap; }
    const platform::Bitmap& Bitmap() const { return FBitMap; }
    // The colour the pen and brush draw in now.
    uint32_t ElementColor() const { return FElementColor; }
    // The number of elements: the colour the next element gets.
    int32_t CurrColor() const { return static_cast<int32_t>(FEntities.size()); }
    const TPoint& PointByEntity() const { return FPointByEntity; }
    int32_t Precision() const { return FPrecision; }
    // A negative value gives the default.
    void SetPrecision(int32_t Value) { FPrecision = Value < 0 ? DefaultPrecision : Value; }
    TkwSearchMode SearchMode() const { return FSearchMode; }
    void SetSearchMode(TkwSearchMode Value) { FSearchMode = Value; }
    TkwViewPortMode ViewPortMode() const { return FViewPortMode; }
    void SetViewPortMode(TkwViewPortMode Value) { FViewPortMode = Value; }
    // A side of 0 or less stays as it is; a band keeps the size of the bitmap it is part of.
    void SetSize(int32_t AWidth, int32_t AHeight);
    // Whether ACount more elements fit before the colours run out.
    bool HasRoomFor(int64_t ACount) const { return CurrColor() + ACount <= FOverflowLimit; }

    // For a frame drawn in bands on threads beside each other: a band of the bitmap for each
    // share of its rows (as Canvas::SplitIntoBands shares them), each drawing into its rows only
    // and keeping a list of its own, AColorsEach colours at most, in colours past this list's
    // and the bands' before it; none when the bitmap cannot be split so. Nothing may be drawn
    // into this bitmap while the bands live.
    std::vector<std::unique_ptr<TkwSelectionMatrix>> SplitIntoBands(std::span<const double> AShares,
                                                                    int32_t AColorsEach);
    // Writes what a band holds back into its rows and lets them go, on the thread that drew
    // them (its texts hold font engines of that thread).
    void EndBand();
    // The bands' elements appended to this list in the order the walk met them, an element
    // that several bands drew once, and the bands' pixels given the colours of this list: the
    // list and pixels one walk over the whole frame would have left.
    void JoinBands(std::span<const std::unique_ptr<TkwSelectionMatrix>> ABands);

private:
    TkwSelectionMatrix(std::unique_ptr<platform::Canvas> ARows, uint32_t AColorBase);
    // The band's pixels of its colours take the colours AColors gives its elements.
    void RecolorBand(const TkwSelectionMatrix& ABand, const std::vector<uint32_t>& AColors);
    void AddElement(TkwDXFEntity* AEntity, TkwPickMarker* AMarker);
    void SetElementColor(uint32_t AColor);
    // The element index of a pixel, -1 for an empty pixel or one outside.
    int32_t IndexAt(int32_t X, int32_t Y) const;
    // The first pixel on the square spiral from (X, Y) whose index is ATarget (any element when
    // negative); its index, or the last one read when the search gave up.
    int32_t SpiralSearch(int32_t X, int32_t Y, int32_t ATarget, TPoint& AFound) const;
    int32_t Vote(int32_t X, int32_t Y) const;
    TkwPickedElement ElementOf(int32_t AIndex) const;

    TPoint FPointByEntity;
    int32_t FPrecision = DefaultPrecision;
    platform::Bitmap FBitMap;
    TkwSearchMode FSearchMode = smFillability;
    TkwViewPortMode FViewPortMode = vmEdge;
    std::vector<TkwDXFEntity*> FEntities;
    // Parallel to FEntities once the first marker came; null where an entity stands.
    std::vector<TkwPickMarker*> FMarkers;
    uint32_t FElementColor = EmptyColor;
    int32_t FOverflowLimit = MaxElements;
    // A band's rows of another bitmap, drawn into instead of its own, the colour of its first
    // element and the walk step of each.
    std::unique_ptr<platform::Canvas> FRows;
    platform::TRect FBandRows{};
    uint32_t FColorBase = 0;
    std::vector<uint32_t> FSteps;
};

}  // namespace ravlin
