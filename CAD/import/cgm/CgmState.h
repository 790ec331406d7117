#pragma once
// The metafile state a CGM read keeps while elements change it: how numbers are encoded
// (precisions), how coordinates and colours are read (VDC type and extent, colour model and
// selection mode, scaling mode), the current attributes of lines, markers, edges, texts and
// fills, and the colour table. One container per reader; a copy can be saved and put back
// around an element, and a whole container copied into another reader.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "platform/core/Set.h"

namespace ravlin {

enum TkwCGMReaderType : uint8_t { crtUnknown, crtTxt, crtBin };

// Bytes a value of each precision takes in the binary encoding: 2, 1, 1, 2, 2, 3, 4, 4.
enum TkwCgmIntPrecision : uint8_t {
    ip0,
    ipShortInt,
    ipByte,
    ipSmallInt,
    ipWord,
    ipInt24,
    ipInteger,
    ipCardinal
};
// Bytes: 4, 4, 8, 4, 8.
enum TkwCgmRealPrecision : uint8_t { rp0, rpSingle, rpDouble, rpFixed, rpFixed64 };
int32_t IntPrecisionBytes(TkwCgmIntPrecision APrecision);
int32_t RealPrecisionBytes(TkwCgmRealPrecision APrecision);

enum TkwCgmColorModel : uint8_t {
    cmlRGB,
    cmlCIELAB,
    cmlCIELUV,
    cmlCMYK,
    cmlRGBRelated,
    cmlReserved,
    cmlIndexes
};
enum TkwCgmColorMode : uint8_t { cmIndexed, cmDirect };
enum TkwCgmScalingMode : uint8_t { smAbstract, smMetric };
enum TkwCgmVDCType : uint8_t { vdcInteger, vdcReal };
enum TkwCgmWidthSpecMode : uint8_t { wsmAbsolute, wsmScaled, wsmFractional, wsmMM };
enum TkwCgmCharacterCodingAnnouncer : uint8_t { ccaBasic7, ccaBasic8, ccaExtended7, ccaExtended8 };
enum class TkwCgmTextHorizontalAlignment : uint8_t {
    thaNormal,
    thaLeft,
    thaCentre,
    thaRight,
    thaContinuous
};
enum class TkwCgmTextVerticalAlignment : uint8_t {
    tvaNormal,
    tvaTop,
    tvaCap,
    tvaHalf,
    tvaBase,
    tvaBottom,
    tvaContinuous
};
enum TkwCgmInteriorStyle : uint8_t {
    isHollow,
    isSolid,
    isPattern,
    isHatch,
    isEmpty,
    isPeometricPattern,
    isInterpolated
};
enum TkwCgmGroupElements : uint8_t { geNone, geLine, geMarker, geEdge, geText };
enum TkwPropertyValue : uint8_t { pvColour, pvBundleIndex };
using TkwPropertyValues = platform::Set<TkwPropertyValue>;
enum TkwTextPrecision : uint8_t { tpString, tpCharacter, tpStroke };

// A CGM colour value: an index into the colour table, or direct components in model order
// (RGB uses three).
struct TkwCgmColor {
    TkwCgmColorModel Model = cmlIndexes;
    uint32_t Index = 1;
    std::array<uint32_t, 4> Components{};

    static TkwCgmColor FromIndex(uint32_t AIndex) {
        TkwCgmColor c;
        c.Index = AIndex;
        return c;
    }
    bool operator==(const TkwCgmColor&) const = default;
};

struct TkwCgmColorScaledComponent {
    double Scale = 0;
    double Offset = 0;
};

// ----- attributes

class TkwProperty {
public:
    virtual ~TkwProperty() = default;
    virtual TkwCgmGroupElements GetGroupElement() const { return geNone; }
    virtual void Assign(const TkwProperty& AProperty);
    virtual void Reset(TkwCGMReaderType AReaderType);

    const TkwCgmColor& Colour() const { return FColour; }
    // Marks the colour as set by the file: a later change of the selection mode keeps it.
    void SetColour(const TkwCgmColor& Value);
    int32_t BundleIndex() const { return FBundleIndex; }
    void SetBundleIndex(int32_t Value);
    bool IsInitValue(TkwPropertyValue AProperty) const { return FFlags.Contains(AProperty); }
    // The default colour, index 1, unless the file set one.
    void ResetColourUnlessSet();

protected:
    TkwCgmColor FColour;
    int32_t FBundleIndex = 0;
    TkwPropertyValues FFlags;
};

class TkwPropertySpecMode : public TkwProperty {
public:
    void Assign(const TkwProperty& AProperty) override;
    void Reset(TkwCGMReaderType AReaderType) override;
    TkwCgmWidthSpecMode SpecMode() const { return FSpecMode; }
    void SetSpecMode(TkwCgmWidthSpecMode Value) { FSpecMode = Value; }

protected:
    TkwCgmWidthSpecMode FSpecMode = wsmAbsolute;
};

class TkwMarkerPropery : public TkwPropertySpecMode {
public:
    TkwCgmGroupElements GetGroupElement() const override { return geMarker; }
    void Assign(const TkwProperty& AProperty) override;
    void Reset(TkwCGMReaderType AReaderType) override;
    virtual double GetDefaultScaleFactor() const { return 0.001; }
    virtual double GetDefaultWidthMM() const { return 2.5; }

    int32_t ClippingMode = 0;
    int32_t EType = 3;  // marker type, or line type in the descendants
    double Width = 1.0;
};

class TkwLineProperty : public TkwMarkerPropery {
public:
    TkwCgmGroupElements GetGroupElement() const override { return geLine; }
    void Assign(const TkwProperty& AProperty) override;
    void Reset(TkwCGMReaderType AReaderType) override;
    double GetDefaultScaleFactor() const override { return 0.0001; }
    double GetDefaultWidthMM() const override { return 0.35; }

    uint16_t PenStyle = 0;  // end-cap bits 0x0F00, join bits 0xF000
    int32_t TypeContinuation = 0;
    int32_t TypeInitialOffset = 0;
};

class TkwEdgeProperty : public TkwLineProperty {
public:
    TkwCgmGroupElements GetGroupElement() const override { return geEdge; }
    void Assign(const TkwProperty& AProperty) override;
    void Reset(TkwCGMReaderType AReaderType) override;

    bool Visibility = false;
};

class TkwHatchProperty : public TkwPropertySpecMode {
public:
    void Assign(const TkwProperty& AProperty) override;
    void Reset(TkwCGMReaderType AReaderType) override;

    TFPoint FillReferencePoint;
    int32_t HatchIndex = 1;
    TkwCgmInteriorStyle InteriorStyle = isHollow;
    int32_t InterpolatedInterior = 0;
    int32_t PatternIndex = 1;
    int32_t PatternSize = 0;
    int32_t PickIdentifier = 0;
};

class TkwTextProperty : public TkwProperty {
public:
    TkwCgmGroupElements GetGroupElement() const override { return geText; }
    void Assign(const TkwProperty& AProperty) override;
    void Reset(TkwCGMReaderType AReaderType) override;

    int32_t AlternateCharacterSetIndex = 1;
    double ContinuousHorizontalAlignment = 0;
    double ContinuousVerticalAlignment = 0;
    double CharacterExpansionFactor = 1.0;
    double CharacterHeight = 0.001;
    TFPoint CharacterOrientationBase{1, 0, 0};
    TFPoint CharacterOrientationUp{0, 1, 0};
    int32_t CharacterSetIndex = 1;
    int32_t CharacterSpacing = 0;
    TkwCgmTextHorizontalAlignment HorizontalAlignment = TkwCgmTextHorizontalAlignment::thaNormal;
    int32_t RestrictedTextType = 0;
    TkwCgmColor SymbolColour;
    TFPoint SymbolOrientationBase{1, 0, 0};
    TFPoint SymbolOrientationUp{0, 1, 0};
    double SymbolSize = 0.01;
    int32_t TextFontIndex = 1;
    int32_t TextPath = 0;
    TkwTextPrecision TextPrecision = tpString;
    int32_t TextScoreType = 1;
    TkwCgmTextVerticalAlignment VerticalAlignment = TkwCgmTextVerticalAlignment::tvaNormal;
};

// ----- the context of attributes

class TkwCGMContext {
public:
    TkwCGMContext();
    void Assign(const TkwCGMContext& AContext);
    virtual void Reset(TkwCGMReaderType AReaderType);
    virtual ~TkwCGMContext() = default;

    TkwEdgeProperty& Edge() { return FEdge; }
    TkwHatchProperty& Hatch() { return FHatch; }
    TkwLineProperty& Line() { return FLine; }
    TkwMarkerPropery& Marker() { return FMarker; }
    TkwTextProperty& Text() { return FText; }
    const TkwEdgeProperty& Edge() const { return FEdge; }
    const TkwHatchProperty& Hatch() const { return FHatch; }
    const TkwLineProperty& Line() const { return FLine; }
    const TkwMarkerPropery& Marker() const { return FMarker; }
    const TkwTextProperty& Text() const { return FText; }

    int32_t AspectSourceFlags = 0;
    TkwCgmColor AuxiliaryColour;
    bool ClipIndicator = true;
    TFRect ClipRectangle;
    int32_t MitreLimit = 32767;
    int32_t ProtectionRegionIndicator = 1;
    int32_t SymbolLibraryIndex = -1;
    bool Transparency = true;

private:
    TkwEdgeProperty FEdge;
    TkwHatchProperty FHatch;
    TkwLineProperty FLine;
    TkwMarkerPropery FMarker;
    TkwTextProperty FText;
};

// ----- precisions and modes

class TkwContainer;

// One designation of CHARACTER SET LIST with the code page it selects.
struct TkwCgmCharacterSet {
    std::string Designation;
    int32_t CodePage = 0;
    bool operator==(const TkwCgmCharacterSet&) const = default;
};

class TkwPrecisions {
public:
    explicit TkwPrecisions(TkwContainer& AOwner);
    virtual ~TkwPrecisions() = default;
    void Assign(const TkwPrecisions& ASource);
    virtual void Reset(TkwCGMReaderType AReaderType);

    // The width an attribute takes by default in its spec mode; no argument: the lines'.
    double GetDefaultWidth(const TkwMarkerPropery* AProperty = nullptr) const;

    TkwCgmCharacterCodingAnnouncer CharacterCodingAnnouncer() const {
        return FCharacterCodingAnnouncer;
    }
    void SetCharacterCodingAnnouncer(TkwCgmCharacterCodingAnnouncer Value) {
        FCharacterCodingAnnouncer = Value;
    }
    const std::vector<TkwCgmCharacterSet>& CharacterSetList() const { return FCharacterSetList; }
    void AddCharacterSet(TkwCgmCharacterSet ASet) { FCharacterSetList.push_back(std::move(ASet)); }
    const TkwCgmColorScaledComponent& GetColourComponents(int32_t AIndex) const {
        return FColourComponents.at(static_cast<size_t>(AIndex));
    }
    void SetColourComponents(int32_t AIndex, const TkwCgmColorScaledComponent& Value) {
        FColourComponents.at(static_cast<size_t>(AIndex)) = Value;
    }
    int32_t ColourIndexPrecision() const { return FColourIndexPrecision; }
    void SetColourIndexPrecision(int32_t Value) { FColourIndexPrecision = Value; }
    int32_t ColourMaximumIndex() const { return FColourMaximumIndex; }
    void SetColourMaximumIndex(int32_t Value) { FColourMaximumIndex = Value; }
    TkwCgmColorModel ColourModel() const { return FColourModel; }
    // RGB and CMYK: the colour value extent becomes the full range of the colour precision.
    void SetColourModel(TkwCgmColorModel Value);
    int32_t ColourPrecision() const { return FColourPrecision; }
    void SetColourPrecision(int32_t Value) { FColourPrecision = Value; }
    TkwCgmColorMode ColourSelectionMode() const { return FColourSelectionMode; }
    // Attributes whose colour the file did not set take the default colour of the new mode.
    void SetColourSelectionMode(TkwCgmColorMode Value);
    const TkwCgmColor& ColourValueMax() const { return FColourValueMax; }
    const TkwCgmColor& ColourValueMin() const { return FColourValueMin; }
    void SetColourValueMax(const TkwCgmColor& Value) { FColourValueMax = Value; }
    void SetColourValueMin(const TkwCgmColor& Value) { FColourValueMin = Value; }
    TkwCgmIntPrecision IndexPrecision() const { return FIndexPrecision; }
    void SetIndexPrecision(TkwCgmIntPrecision Value) { FIndexPrecision = Value; }
    TkwCgmIntPrecision IntegerPrecision() const { return FIntegerPrecision; }
    void SetIntegerPrecision(TkwCgmIntPrecision Value) { FIntegerPrecision = Value; }
    TkwCgmIntPrecision NamePrecision() const { return FNamePrecision; }
    void SetNamePrecision(TkwCgmIntPrecision Value) { FNamePrecision = Value; }
    TkwCgmRealPrecision RealPrecision() const { return FRealPrecision; }
    void SetRealPrecision(TkwCgmRealPrecision Value) { FRealPrecision = Value; }
    TkwCgmScalingMode ScalingMode() const { return FScalingMode; }
    void SetScalingMode(TkwCgmScalingMode Value) { FScalingMode = Value; }
    double ScalingModeFactor() const { return FScalingModeFactor; }
    void SetScalingModeFactor(double Value) { FScalingModeFactor = Value; }
    const TFRect& VDCExtents() const { return FVDCExtents; }
    // Absolute widths go back to their defaults; the fill reference point to the first corner.
    void SetVDCExtents(const TFRect& Value);
    TkwCgmIntPrecision VDCIntPrecision() const { return FVDCIntPrecision; }
    void SetVDCIntPrecision(TkwCgmIntPrecision Value) { FVDCIntPrecision = Value; }
    TkwCgmRealPrecision VDCRealPrecision() const { return FVDCRealPrecision; }
    void SetVDCRealPrecision(TkwCgmRealPrecision Value) { FVDCRealPrecision = Value; }
    TkwCgmVDCType VDCType() const { return FVDCType; }
    // Also sets the default extent of the type.
    void SetVDCType(TkwCgmVDCType Value);
    static TFRect DefaultVDCExtents(TkwCgmVDCType AType);

    TkwCgmWidthSpecMode LineWidthSpecMode() const;
    void SetLineWidthSpecMode(TkwCgmWidthSpecMode Value);
    TkwCgmWidthSpecMode MarkerWidthSpecMode() const;
    void SetMarkerWidthSpecMode(TkwCgmWidthSpecMode Value);
    TkwCgmWidthSpecMode EdgeWidthSpecMode() const;
    void SetEdgeWidthSpecMode(TkwCgmWidthSpecMode Value);
    TkwCgmWidthSpecMode InteriorStyleSpecMode() const;
    void SetInteriorStyleSpecMode(TkwCgmWidthSpecMode Value);

private:
    void SetSpecMode(TkwMarkerPropery& AProperty, TkwCgmWidthSpecMode Value);

    TkwContainer& FOwner;
    TkwCgmCharacterCodingAnnouncer FCharacterCodingAnnouncer = ccaBasic7;
    std::vector<TkwCgmCharacterSet> FCharacterSetList;
    std::array<TkwCgmColorScaledComponent, 3> FColourComponents{};
    int32_t FColourIndexPrecision = 8;
    int32_t FColourMaximumIndex = 63;
    TkwCgmColorModel FColourModel = cmlRGB;
    int32_t FColourPrecision = 8;
    TkwCgmColorMode FColourSelectionMode = cmIndexed;
    TkwCgmColor FColourValueMax, FColourValueMin;
    TkwCgmIntPrecision FIndexPrecision = ipSmallInt;
    TkwCgmIntPrecision FIntegerPrecision = ipSmallInt;
    TkwCgmIntPrecision FNamePrecision = ipWord;
    TkwCgmRealPrecision FRealPrecision = rp0;
    TkwCgmScalingMode FScalingMode = smAbstract;
    double FScalingModeFactor = 0;
    TFRect FVDCExtents;
    TkwCgmIntPrecision FVDCIntPrecision = ipSmallInt;
    TkwCgmRealPrecision FVDCRealPrecision = rpFixed;
    TkwCgmVDCType FVDCType = vdcInteger;
};

// ----- the container

class TkwContainer {
public:
    TkwContainer();
    ~TkwContainer();
    TkwContainer(const TkwContainer&) = delete;
    TkwContainer& operator=(const TkwContainer&) = delete;

    // Copies values, the colour table included; the two containers share nothing.
    void Assign(const TkwContainer& ASource);
    void Reset(TkwCGMReaderType AReaderType);

    TkwCGMContext& Context() { return *FContext; }
    const TkwCGMContext& Context() const { return *FContext; }
    TkwPrecisions& Precision() { return *FPrecision; }
    const TkwPrecisions& Precision() const { return *FPrecision; }
    // Item i: the RGB colour (red in the low byte) of colour index i; item 0 the background.
    std::vector<uint32_t>& TableColor() { return FTableColor; }
    const std::vector<uint32_t>& TableColor() const { return FTableColor; }

    uint32_t BackgroundColour() const;
    void SetBackgroundColour(uint32_t ARGB);
    // The background with its colour bits inverted: white gives black.
    uint32_t ForegroundColour() const { return ~BackgroundColour() & 0xFFFFFF; }
    // The table's colour; an index outside it gives the foreground colour.
    uint32_t GetColorByIndex(int64_t AIndex) const;

private:
    std::unique_ptr<TkwCGMContext> FContext;
    std::unique_ptr<TkwPrecisions> FPrecision;
    std::vector<uint32_t> FTableColor;
};

}  // namespace ravlin
