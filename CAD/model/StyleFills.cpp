/*
 * Stores the paint of a fill and turns it into what drawing needs: sorted colour stops or a loaded
 * tile of entities. Flags, a matrix, five numbers and a reference to another paint are common to
 * both kinds, and each kind reads the numbers its own way. A gradient gets its stops first, then
 * CheckParams brings them to 0..100, and GetPositionColors relies on that range. A pattern owns
 * its entities, and its box is valid only after Loaded has run over them.
 */
#include "CAD/model/StyleFills.h"

#include <algorithm>
#include <bit>
#include <unordered_set>

#include "CAD/base/Boxes.h"
#include "CAD/base/Tolerance.h"
#include "CAD/model/Converter.h"

namespace ravlin {

// ---------------------------------------------------------------------------------------------
// TkwCADStyleFill

void TkwCADStyleFill::Assign(const TkwCADStyleFill& source) {
    FFlags = source.FFlags;
    // Only the pointer is copied: the style does not own what it refers to. The kind check of
    // SetHRef is not made here, so a gradient assigned from a pattern can end up referring to a
    // pattern.
    FRef = source.FRef;
    SetTransform(source.Transform());
    std::copy(std::begin(source.FValues), std::end(source.FValues), std::begin(FValues));
}

TFMatrix TkwCADStyleFill::Transform() const {
    return FTransform ? *FTransform : IdentityMatrix();
}

void TkwCADStyleFill::SetTransform(const TFMatrix& value) {
    // No stored matrix means the identity, which keeps HasTransform false for a matrix that would
    // change nothing.
    if (value == IdentityMatrix()) {
        FTransform.reset();
        return;
    }
    if (!FTransform) FTransform = std::make_unique<TFMatrix>();
    *FTransform = value;
}

// ---------------------------------------------------------------------------------------------
// TkwCADStyleGradient

std::unique_ptr<TkwCADStyleFill> TkwCADStyleGradient::CreateSame() const {
    return std::make_unique<TkwCADStyleGradient>();
}

void TkwCADStyleGradient::Assign(const TkwCADStyleFill& source) {
    TkwCADStyleFill::Assign(source);
    const auto* gradient = dynamic_cast<const TkwCADStyleGradient*>(&source);
    // A source of another kind still hands over the common part; the own stops then stay.
    if (!gradient) return;
    if (gradient->FStops)
        FStops = std::make_unique<std::vector<TkwGradientStop>>(*gradient->FStops);
    else
        FStops.reset();
}

void TkwCADStyleGradient::SetHRef(const TkwCADStyleFill* value) {
    FRef = dynamic_cast<const TkwCADStyleGradient*>(value);
}

void TkwCADStyleGradient::AddStops(uint32_t AColor, double AOffset) {
    if (!FStops) FStops = std::make_unique<std::vector<TkwGradientStop>>();
    FStops->push_back({AColor, float(AOffset)});
}

void TkwCADStyleGradient::CheckParams() {
    if (!FStops || FStops->size() < 2) return;
    std::vector<TkwGradientStop>& stops = *FStops;
    // Stable, so stops of equal offsets keep the order they were given in.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.Offset < b.Offset; });
    // The largest offset decides for the whole list: 0, 5, 50 are read as percentages, while 0,
    // 0.5, 1 become 0, 50, 100. After the first run the last offset is 100, so a second run
    // changes nothing.
    const bool percent = stops.back().Offset >= 10;
    for (TkwGradientStop& s : stops)
        s.Offset = std::clamp(percent ? s.Offset : s.Offset * 100.0f, 0.0f, 100.0f);
    if (stops.front().Offset > 0) stops.insert(stops.begin(), {stops.front().Color, 0.0f});
    if (stops.back().Offset < 100) stops.push_back({stops.back().Color, 100.0f});
}

const std::vector<TkwGradientStop>* TkwCADStyleGradient::EffectiveStops() const {
    std::unordered_set<const TkwCADStyleFill*> seen;
    for (const TkwCADStyleFill* fill = this; fill; fill = fill->HRef()) {
        // The set stops a chain of references that closes on itself from looping forever.
        if (!seen.insert(fill).second) return nullptr;
        const auto* gradient = dynamic_cast<const TkwCADStyleGradient*>(fill);
        if (!gradient) return nullptr;
        // A list that exists but is empty still ends the search here.
        if (gradient->FStops) return gradient->FStops.get();
    }
    return nullptr;
}

bool TkwCADStyleGradient::HasStops() const {
    // A stop is two items of the format's list: its colour and its offset.
    const auto* stops = EffectiveStops();
    // One stop is enough (2 > 1); an empty list gives 0 and counts as none.
    return stops && stops->size() * 2 > 1;
}

void TkwCADStyleGradient::GetPositionColors(TkwSingleList& APos, TkwIntegerList& AColor) const {
    if (!HasStops()) return;
    const std::vector<TkwGradientStop>& stops = *EffectiveStops();
    const int32_t n = int32_t(stops.size());
    APos.Clear();
    AColor.Clear();
    for (int32_t i = 0; i < n; ++i) {
        APos.Add(stops[size_t(i)].Offset * 0.01f);
        // A placeholder, so that the second loop can set the colours by index in either direction.
        AColor.Add(0);
    }
    // For a radial gradient with colours A, B, C the entry i goes to n - 1 - i, which gives C, B,
    // A; the positions stay ascending.
    for (int32_t i = 0; i < n; ++i)
        AColor.SetItem(Linear() ? i : n - 1 - i, int32_t(stops[size_t(i)].Color));
}

TkwStyleGradSpreadMethod TkwCADStyleGradient::SpreadMethod() const {
    // Both spread bits together make 24, which matches neither case and reads as pad.
    switch (FFlags & FlagSpread) {
        case 8:
            return smReflect;
        case 16:
            return smRepeat;
        default:
            return smPad;
    }
}

void TkwCADStyleGradient::SetSpreadMethod(TkwStyleGradSpreadMethod value) {
    const uint8_t bits = value == smReflect ? 8 : (value == smRepeat ? 16 : 0);
    // Both bits are cleared first; otherwise going from reflect to repeat would leave 24.
    FFlags = uint8_t((FFlags & ~FlagSpread) | bits);
}

// ---------------------------------------------------------------------------------------------
// TkwCADStylePattern

std::unique_ptr<TkwCADStyleFill> TkwCADStylePattern::CreateSame() const {
    return std::make_unique<TkwCADStylePattern>();
}

void TkwCADStylePattern::Assign(const TkwCADStyleFill& source) {
    TkwCADStyleFill::Assign(source);
    const auto* pattern = dynamic_cast<const TkwCADStylePattern*>(&source);
    if (!pattern) return;
    FEntities.clear();
    for (const TkwOwned<>& entity : pattern->FEntities) {
        TkwOwned<> copy = MakeEntityOfClass(entity->ClassType());
        // A class that yields no object is left out, so the copy can hold fewer entities than the
        // source.
        if (!copy) continue;
        copy->AssignEntity(entity.get());
        FEntities.push_back(std::move(copy));
    }
    // The view box is copied by value, but the entities' box is not: Loaded has to compute it from
    // the copies.
    SetViewBox(pattern->ViewBox());
}

void TkwCADStylePattern::SetHRef(const TkwCADStyleFill* value) {
    FRef = dynamic_cast<const TkwCADStylePattern*>(value);
}

void TkwCADStylePattern::AddEntity(TkwOwned<> AEntity) {
    if (AEntity) FEntities.push_back(std::move(AEntity));
}

void TkwCADStylePattern::Iterate(TkwDXFConverter* AConverter, const TkwCADEntityProc& Proc,
                                 const TkwCADEntityProc& FinishProc) {
    for (const TkwOwned<>& entity : FEntities)
        entity->IterateFiltered(AConverter, Proc, FinishProc);
}

void TkwCADStylePattern::Loaded(TkwDXFConverter* AConverter) {
    // Starts from empty, so loading again does not keep the extent of earlier entities.
    FBox = EmptyFRect();
    for (const TkwOwned<>& entity : FEntities) {
        if (AConverter)
            AConverter->Loads(entity.get());
        else
            entity->LoadHooks(nullptr);
        const TFRect box = entity->Box();
        // Left beyond Right marks an entity without extent; its corners must not widen the tile.
        if (box.Left > box.Right) continue;
        ExpandFRect(FBox, {box.Left, box.Top, box.Z1});
        ExpandFRect(FBox, {box.Right, box.Bottom, box.Z2});
    }
}

TFRect TkwCADStylePattern::ContainerBox() const {
    if (!FViewBox) return FBox;
    // Top is the larger Y: a view box at 10, 20 sized 30 by 40 gives Left 10, Top 60, Right 40,
    // Bottom 20.
    return {FViewBox->X, FViewBox->Y + FViewBox->Height,
            0,           FViewBox->X + FViewBox->Width,
            FViewBox->Y, 0};
}

void TkwCADStylePattern::SetViewBox(const TkwViewBox& value) {
    if (value.Width <= 0 || value.Height <= 0) {
        FViewBox.reset();
        return;
    }
    if (!FViewBox) FViewBox = std::make_unique<TkwViewBox>();
    *FViewBox = value;
}

}  // namespace ravlin
