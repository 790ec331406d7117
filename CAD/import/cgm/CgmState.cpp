/*
 * Holds, resets and copies the state a metafile read works with. The container builds the
 * attribute context first and the precisions second, because the precisions reach back through
 * their owner into that context: a new VDC type, extent, width mode or colour selection mode also
 * rewrites widths, colours or the fill reference point there. A reset runs in the same order.
 * Copies bypass the setters, so saving a state and putting it back triggers none of these side
 * effects.
 */
#include "CAD/import/cgm/CgmState.h"

#include <algorithm>

namespace ravlin {

namespace {

// The longer side of these two squares is the base of the default absolute widths, so a change
// here changes those widths as well.
constexpr TFRect kIntegerVDCExtents{0, 0, 0, 32767, 32767, 0};
constexpr TFRect kRealVDCExtents{0, 0, 0, 1, 1, 0};

// The largest component value a colour precision of ABits can write.
uint32_t ColourRangeMax(int32_t ABits) {
    // The clamp and the 64-bit shift keep the result defined for odd input: 8 bits give 255, 32
    // give 4294967295, and zero or a negative precision counts as one bit.
    const int32_t bits = std::clamp(ABits, 1, 32);
    return static_cast<uint32_t>((uint64_t{1} << bits) - 1);
}

TkwCgmColor RGBColour(uint32_t AComponent) {
    TkwCgmColor c;
    c.Model = cmlRGB;
    c.Index = 0;
    c.Components = {AComponent, AComponent, AComponent, 0};
    return c;
}

}  // namespace

int32_t IntPrecisionBytes(TkwCgmIntPrecision APrecision) {
    // Indexed by the enum's value, so the table must keep the enum's order. A value past
    // ipCardinal counts as two bytes instead of reading beyond the table.
    static constexpr int32_t kBytes[] = {2, 1, 1, 2, 2, 3, 4, 4};
    return APrecision <= ipCardinal ? kBytes[APrecision] : 2;
}

int32_t RealPrecisionBytes(TkwCgmRealPrecision APrecision) {
    static constexpr int32_t kBytes[] = {4, 4, 8, 4, 8};
    return APrecision <= rpFixed64 ? kBytes[APrecision] : 4;
}

// ----- attributes

void TkwProperty::Assign(const TkwProperty& AProperty) {
    // The flags travel with the colour, so a copy still knows whether its colour was set and keeps
    // it when the selection mode changes.
    FFlags = AProperty.FFlags;
    FColour = AProperty.FColour;
    FBundleIndex = AProperty.FBundleIndex;
}

void TkwProperty::Reset(TkwCGMReaderType) {
    FFlags = {};
    FColour = TkwCgmColor::FromIndex(1);
}

void TkwProperty::SetColour(const TkwCgmColor& Value) {
    FColour = Value;
    FFlags.Include(pvColour);
}

void TkwProperty::SetBundleIndex(int32_t Value) {
    FBundleIndex = Value;
    FFlags.Include(pvBundleIndex);
}

void TkwProperty::ResetColourUnlessSet() {
    if (!IsInitValue(pvColour)) FColour = TkwCgmColor::FromIndex(1);
}

// The parent copies its share first, then the cast decides about this level's own field. A text as
// source therefore hands over flags, colour and bundle index and leaves the spec mode here as it
// was. The descendants repeat the pattern level by level.
void TkwPropertySpecMode::Assign(const TkwProperty& AProperty) {
    TkwProperty::Assign(AProperty);
    if (auto* p = dynamic_cast<const TkwPropertySpecMode*>(&AProperty)) FSpecMode = p->FSpecMode;
}

void TkwPropertySpecMode::Reset(TkwCGMReaderType AReaderType) {
    TkwProperty::Reset(AReaderType);
    FSpecMode = wsmAbsolute;
}

void TkwMarkerPropery::Assign(const TkwProperty& AProperty) {
    TkwPropertySpecMode::Assign(AProperty);
    if (auto* p = dynamic_cast<const TkwMarkerPropery*>(&AProperty)) {
        EType = p->EType;
        Width = p->Width;
        ClippingMode = p->ClippingMode;
    }
}

void TkwMarkerPropery::Reset(TkwCGMReaderType AReaderType) {
    TkwPropertySpecMode::Reset(AReaderType);
    // Comes after the parent's reset, which clears the flags: the setter raises pvBundleIndex, so
    // the index counts as set from the start.
    SetBundleIndex(1);
    EType = 3;
    // Provisional: in a container's reset the precisions then replace it with the default for the
    // VDC type.
    Width = 1.0;
    ClippingMode = 0;
}

void TkwLineProperty::Assign(const TkwProperty& AProperty) {
    TkwMarkerPropery::Assign(AProperty);
    if (auto* p = dynamic_cast<const TkwLineProperty*>(&AProperty)) {
        PenStyle = p->PenStyle;
        TypeContinuation = p->TypeContinuation;
        TypeInitialOffset = p->TypeInitialOffset;
    }
}

void TkwLineProperty::Reset(TkwCGMReaderType AReaderType) {
    TkwMarkerPropery::Reset(AReaderType);
    // Overrides the 3 the marker reset has just stored, so the parent call has to come first.
    EType = 1;
    PenStyle = 0;
    TypeContinuation = 0;
    TypeInitialOffset = 0;
}

void TkwEdgeProperty::Assign(const TkwProperty& AProperty) {
    TkwLineProperty::Assign(AProperty);
    if (auto* p = dynamic_cast<const TkwEdgeProperty*>(&AProperty)) Visibility = p->Visibility;
}

void TkwEdgeProperty::Reset(TkwCGMReaderType AReaderType) {
    TkwLineProperty::Reset(AReaderType);
    Visibility = false;
}

void TkwHatchProperty::Assign(const TkwProperty& AProperty) {
    TkwPropertySpecMode::Assign(AProperty);
    if (auto* p = dynamic_cast<const TkwHatchProperty*>(&AProperty)) {
        InteriorStyle = p->InteriorStyle;
        HatchIndex = p->HatchIndex;
        PatternIndex = p->PatternIndex;
        InterpolatedInterior = p->InterpolatedInterior;
        FillReferencePoint = p->FillReferencePoint;
        PatternSize = p->PatternSize;
        PickIdentifier = p->PickIdentifier;
    }
}

void TkwHatchProperty::Reset(TkwCGMReaderType AReaderType) {
    TkwPropertySpecMode::Reset(AReaderType);
    InteriorStyle = isHollow;
    HatchIndex = 1;
    PatternIndex = 1;
    InterpolatedInterior = 0;
    FillReferencePoint = {};
    PatternSize = 0;
    PickIdentifier = 0;
}

void TkwTextProperty::Assign(const TkwProperty& AProperty) {
    TkwProperty::Assign(AProperty);
    // Assigning the whole object also copies fields added to the text later, while the classes
    // above need a line for each new field.
    if (auto* p = dynamic_cast<const TkwTextProperty*>(&AProperty)) {
        // Every field of the text, the base part kept as just assigned.
        const TkwProperty base = *this;
        *this = *p;
        TkwProperty::operator=(base);
    }
}

void TkwTextProperty::Reset(TkwCGMReaderType AReaderType) {
    TkwProperty::Reset(AReaderType);
    TextFontIndex = 1;
    TextPrecision = tpString;
    CharacterExpansionFactor = 1.0;
    CharacterSpacing = 0;
    CharacterHeight = 0.001;
    CharacterOrientationBase = {1, 0, 0};
    CharacterOrientationUp = {0, 1, 0};
    TextPath = 0;
    HorizontalAlignment = TkwCgmTextHorizontalAlignment::thaNormal;
    VerticalAlignment = TkwCgmTextVerticalAlignment::tvaNormal;
    ContinuousHorizontalAlignment = 0;
    ContinuousVerticalAlignment = 0;
    CharacterSetIndex = 1;
    AlternateCharacterSetIndex = 1;
    RestrictedTextType = 0;
    TextScoreType = 1;
    // This colour and the symbol vectors below copy values set earlier in this reset, so they must
    // stay after them.
    SymbolColour = FColour;
    SymbolSize = 0.01;
    SymbolOrientationBase = CharacterOrientationBase;
    SymbolOrientationUp = CharacterOrientationUp;
}

// ----- context

TkwCGMContext::TkwCGMContext() {
    TkwCGMContext::Reset(crtUnknown);
}

void TkwCGMContext::Assign(const TkwCGMContext& AContext) {
    FEdge.Assign(AContext.FEdge);
    FHatch.Assign(AContext.FHatch);
    FLine.Assign(AContext.FLine);
    FMarker.Assign(AContext.FMarker);
    FText.Assign(AContext.FText);
    ClipIndicator = AContext.ClipIndicator;
    ClipRectangle = AContext.ClipRectangle;
    ProtectionRegionIndicator = AContext.ProtectionRegionIndicator;
    AuxiliaryColour = AContext.AuxiliaryColour;
    Transparency = AContext.Transparency;
    MitreLimit = AContext.MitreLimit;
    AspectSourceFlags = AContext.AspectSourceFlags;
    SymbolLibraryIndex = AContext.SymbolLibraryIndex;
}

void TkwCGMContext::Reset(TkwCGMReaderType AReaderType) {
    AspectSourceFlags = 0;
    AuxiliaryColour = TkwCgmColor::FromIndex(1);
    ClipIndicator = true;
    ClipRectangle = kIntegerVDCExtents;
    MitreLimit = 32767;
    ProtectionRegionIndicator = 1;
    SymbolLibraryIndex = -1;
    Transparency = true;
    FLine.Reset(AReaderType);
    FEdge.Reset(AReaderType);
    FMarker.Reset(AReaderType);
    FText.Reset(AReaderType);
    FHatch.Reset(AReaderType);
    // Has to follow the text's own reset, which stores 0.001. The height becomes 32767 / 1000 =
    // 32.767, a thousandth of the integer extent's side.
    FText.CharacterHeight = 32767.0 / 1000;
}

// ----- precisions

TkwPrecisions::TkwPrecisions(TkwContainer& AOwner) : FOwner(AOwner) {
    // The reset writes into the owner's context through SetVDCType, so the context must already
    // exist; the container declares FContext before FPrecision, which ensures it.
    TkwPrecisions::Reset(crtUnknown);
}

// Copies fields directly, since setters such as SetVDCExtents would overwrite widths in this
// owner's context. FOwner is not copied and keeps naming this object's own container.
void TkwPrecisions::Assign(const TkwPrecisions& ASource) {
    FColourComponents = ASource.FColourComponents;
    FCharacterSetList = ASource.FCharacterSetList;
    FCharacterCodingAnnouncer = ASource.FCharacterCodingAnnouncer;
    FIntegerPrecision = ASource.FIntegerPrecision;
    FIndexPrecision = ASource.FIndexPrecision;
    FNamePrecision = ASource.FNamePrecision;
    FRealPrecision = ASource.FRealPrecision;
    FColourModel = ASource.FColourModel;
    FColourSelectionMode = ASource.FColourSelectionMode;
    FColourPrecision = ASource.FColourPrecision;
    FColourIndexPrecision = ASource.FColourIndexPrecision;
    FColourMaximumIndex = ASource.FColourMaximumIndex;
    FColourValueMax = ASource.FColourValueMax;
    FColourValueMin = ASource.FColourValueMin;
    FScalingMode = ASource.FScalingMode;
    FVDCType = ASource.FVDCType;
    FVDCRealPrecision = ASource.FVDCRealPrecision;
    FVDCExtents = ASource.FVDCExtents;
    FScalingModeFactor = ASource.FScalingModeFactor;
    FVDCIntPrecision = ASource.FVDCIntPrecision;
}

void TkwPrecisions::Reset(TkwCGMReaderType AReaderType) {
    FCharacterCodingAnnouncer = ccaBasic7;
    FIntegerPrecision = ipSmallInt;
    FIndexPrecision = ipSmallInt;
    FNamePrecision = ipWord;
    FScalingMode = smAbstract;
    // Goes through the setter, which also restores the default extent and, in the context, the
    // absolute widths and the fill reference point.
    SetVDCType(vdcInteger);
    FVDCIntPrecision = ipSmallInt;
    FVDCRealPrecision = rpFixed;
    FColourModel = cmlRGB;
    FColourSelectionMode = cmIndexed;
    FColourPrecision = 8;
    FColourIndexPrecision = 8;
    FColourMaximumIndex = 63;
    FColourValueMin = RGBColour(0);
    FColourValueMax = RGBColour(ColourRangeMax(8));
    // A clear-text file writes its numbers out; only the binary encoding needs a real form.
    if (AReaderType == crtBin) FRealPrecision = rpFixed;
}

TFRect TkwPrecisions::DefaultVDCExtents(TkwCgmVDCType AType) {
    return AType == vdcReal ? kRealVDCExtents : kIntegerVDCExtents;
}

double TkwPrecisions::GetDefaultWidth(const TkwMarkerPropery* AProperty) const {
    const TkwMarkerPropery& p = AProperty ? *AProperty : FOwner.Context().Line();
    switch (p.SpecMode()) {
        case wsmAbsolute: {
            const TFRect r = DefaultVDCExtents(FVDCType);
            return p.GetDefaultScaleFactor() *
                   std::max(std::abs(r.Right - r.Left), std::abs(r.Bottom - r.Top));
        }
        case wsmScaled:
            return 1.0;
        case wsmFractional:
            return p.GetDefaultScaleFactor();
        case wsmMM:
            return p.GetDefaultWidthMM();
    }
    return 1.0;
}

// Uses the colour precision of the moment: 8 bits give a maximum of 255, 16 bits 65535.
// SetColourPrecision just stores its value, so a precision set afterwards leaves the extent as it
// is. For the other models the scales and offsets go to zero until SetColourComponents fills them.
void TkwPrecisions::SetColourModel(TkwCgmColorModel Value) {
    FColourModel = Value;
    if (Value == cmlRGB || Value == cmlCMYK) {
        // Without a COLOUR VALUE EXTENT the components span what the colour precision writes.
        FColourValueMin = RGBColour(0);
        FColourValueMax = RGBColour(ColourRangeMax(FColourPrecision));
    } else {
        FColourComponents = {};
    }
}

void TkwPrecisions::SetColourSelectionMode(TkwCgmColorMode Value) {
    FColourSelectionMode = Value;
    TkwCGMContext& c = FOwner.Context();
    // The default is index 1 in either mode, so a colour nobody set stays a table lookup even
    // after a switch to direct colours.
    for (TkwProperty* p : std::initializer_list<TkwProperty*>{&c.Line(), &c.Edge(), &c.Marker(),
                                                              &c.Hatch(), &c.Text()})
        p->ResetColourUnlessSet();
}

void TkwPrecisions::SetVDCType(TkwCgmVDCType Value) {
    // Stored first, because SetVDCExtents computes widths through GetDefaultWidth, which reads the
    // type.
    FVDCType = Value;
    SetVDCExtents(DefaultVDCExtents(Value));
}

void TkwPrecisions::SetVDCExtents(const TFRect& Value) {
    FVDCExtents = Value;
    TkwCGMContext& c = FOwner.Context();
    // An absolute width already read is overwritten too, so an extent has to be applied before the
    // widths that are to last.
    for (TkwMarkerPropery* p :
         std::initializer_list<TkwMarkerPropery*>{&c.Line(), &c.Marker(), &c.Edge()})
        if (p->SpecMode() == wsmAbsolute) p->Width = GetDefaultWidth(p);
    c.Hatch().FillReferencePoint = Value.TopLeft();
}

void TkwPrecisions::SetSpecMode(TkwMarkerPropery& AProperty, TkwCgmWidthSpecMode Value) {
    AProperty.SetSpecMode(Value);
    AProperty.Width = GetDefaultWidth(&AProperty);
}

TkwCgmWidthSpecMode TkwPrecisions::LineWidthSpecMode() const {
    return FOwner.Context().Line().SpecMode();
}
void TkwPrecisions::SetLineWidthSpecMode(TkwCgmWidthSpecMode Value) {
    SetSpecMode(FOwner.Context().Line(), Value);
}
TkwCgmWidthSpecMode TkwPrecisions::MarkerWidthSpecMode() const {
    return FOwner.Context().Marker().SpecMode();
}
void TkwPrecisions::SetMarkerWidthSpecMode(TkwCgmWidthSpecMode Value) {
    SetSpecMode(FOwner.Context().Marker(), Value);
}
TkwCgmWidthSpecMode TkwPrecisions::EdgeWidthSpecMode() const {
    return FOwner.Context().Edge().SpecMode();
}
void TkwPrecisions::SetEdgeWidthSpecMode(TkwCgmWidthSpecMode Value) {
    SetSpecMode(FOwner.Context().Edge(), Value);
}
TkwCgmWidthSpecMode TkwPrecisions::InteriorStyleSpecMode() const {
    return FOwner.Context().Hatch().SpecMode();
}
void TkwPrecisions::SetInteriorStyleSpecMode(TkwCgmWidthSpecMode Value) {
    // Fills carry no width, so there is nothing to recompute.
    FOwner.Context().Hatch().SetSpecMode(Value);
}

// ----- container

TkwContainer::TkwContainer()
    : FContext(std::make_unique<TkwCGMContext>()),
      FPrecision(std::make_unique<TkwPrecisions>(*this)) {}

TkwContainer::~TkwContainer() = default;

void TkwContainer::Assign(const TkwContainer& ASource) {
    // Neither copy calls into the other part, so the widths arrive as the source holds them.
    FPrecision->Assign(*ASource.FPrecision);
    FContext->Assign(*ASource.FContext);
    FTableColor = ASource.FTableColor;
}

void TkwContainer::Reset(TkwCGMReaderType AReaderType) {
    // The context must go first: it sets the modes to absolute and the widths to 1.0, and the
    // precisions then compute the real defaults. The other way round the widths would stay at 1.0.
    FContext->Reset(AReaderType);
    FPrecision->Reset(AReaderType);
    // Leaves one item, the background, and drops the colours of a previous read.
    FTableColor.resize(1);
    SetBackgroundColour(0xFFFFFF);
}

uint32_t TkwContainer::BackgroundColour() const {
    // The constructor leaves the table empty, so white is the answer until something fills it.
    return FTableColor.empty() ? 0xFFFFFF : FTableColor[0];
}

void TkwContainer::SetBackgroundColour(uint32_t ARGB) {
    if (FTableColor.empty()) FTableColor.push_back(0xFFFFFF);
    FTableColor[0] = ARGB & 0xFFFFFF;
}

uint32_t TkwContainer::GetColorByIndex(int64_t AIndex) const {
    // Right after a reset the table has one item, so the default colour index 1 falls outside it
    // and gives black on the white background.
    if (AIndex >= 0 && AIndex < static_cast<int64_t>(FTableColor.size()))
        return FTableColor[static_cast<size_t>(AIndex)];
    return ForegroundColour();
}

}  // namespace ravlin
