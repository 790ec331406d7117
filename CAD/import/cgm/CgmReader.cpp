/*
 * Turns the parameters of CGM elements into typed values and keeps the metafile state those values
 * depend on. A typed read takes the current precision from the container, lets the encoding fetch
 * the bytes or token through ReadBytes, and then has it decoded by ReadIntValue or ReadRealValue.
 * The state-changing reads write precisions, modes and extents back into the same container, so
 * elements must be read in file order or later values are decoded with the wrong width. Colours
 * end in ColorToRGB, which uses the colour table or the colour value extent from that state. One
 * snapshot of the container can be saved and restored around an element with local colour
 * settings.
 */
#include "CAD/import/cgm/CgmReader.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Streams.h"

namespace ravlin {

namespace {

struct TkwCharSetPage {
    int32_t SetType;
    char First;
    int32_t CodePage;
};

// The set type is part of the key, as the same letter occurs under both: 'B' is 20127 for type 0
// and 28592 for type 1.
constexpr TkwCharSetPage kCharSetPages[] = {
    {0, '@', 1200},  {0, 'B', 20127}, {0, 'C', 20278}, {0, 'I', 50222}, {0, 'J', 50222},
    {1, 'A', 28591}, {1, 'B', 28592}, {1, 'C', 28593}, {1, 'D', 28594}, {1, 'F', 28597},
    {1, 'G', 28596}, {1, 'H', 28598}, {1, 'L', 28595},
};

// The integer precision that ABits bits of a colour value take as whole bytes.
TkwCgmIntPrecision BytesPrecision(int32_t ABits) {
    // The division rounds down, so 12 bits count as one byte. Widths below 8 or from 40 up give
    // ip0.
    switch (ABits / 8) {
        case 1:
            return ipByte;
        case 2:
            return ipWord;
        case 3:
            return ipInt24;
        case 4:
            return ipCardinal;
        default:
            return ip0;
    }
}

// These widths are smaller than a byte and go through ReadBits; the other widths are read as whole
// bytes.
bool IsPackedBits(int32_t ABits) {
    return ABits == 1 || ABits == 2 || ABits == 4;
}

// Maps a component from AMin..AMax to 0..255: 5 in 0..15 gives 5 * 255 / 15 = 85. The range may
// run downwards: with AMin 255 and AMax 0 both differences are negative or zero, so 0 gives 255
// and 255 gives 0.
uint8_t RescaleComponent(uint32_t AValue, uint32_t AMin, uint32_t AMax) {
    const int64_t lo = std::min(AMin, AMax), hi = std::max(AMin, AMax);
    const int64_t v = std::clamp<int64_t>(AValue, lo, hi);
    // An empty range would divide by zero below. The value has been clamped to the single value of
    // the range and is only capped at 255.
    if (AMin == AMax) return static_cast<uint8_t>(std::min<int64_t>(v, 255));
    // In 64 bits: a 32-bit component times 255 does not fit in 32.
    const int64_t scaled = (v - int64_t{AMin}) * 255 / (int64_t{AMax} - int64_t{AMin});
    return static_cast<uint8_t>(std::clamp<int64_t>(scaled, 0, 255));
}

}  // namespace

int32_t CgmCharacterSetCodePage(int32_t ASetType, std::string_view ADesignation) {
    // The lookup reads the first character, which an empty designation does not have.
    if (ADesignation.empty()) return 0;
    for (const TkwCharSetPage& p : kCharSetPages)
        if (p.SetType == ASetType && p.First == ADesignation[0]) return p.CodePage;
    return 0;
}

TkwCGMReader::TkwCGMReader() : FContainerCGMData(std::make_unique<TkwContainer>()) {}

TkwCGMReader::~TkwCGMReader() = default;

// Copies the live state and the saved snapshot. If the other reader has no snapshot, the one here
// is dropped too, so that a later RestoreColorParams cannot bring back state from before the copy.
void TkwCGMReader::AssignedParams(const TkwCGMReader& AReader) {
    FContainerCGMData->Assign(*AReader.FContainerCGMData);
    if (AReader.FContainerSave) {
        FContainerSave = std::make_unique<TkwContainer>();
        FContainerSave->Assign(*AReader.FContainerSave);
    } else {
        FContainerSave.reset();
    }
}

// GetReaderType is virtual and would still answer crtUnknown in this class's constructor, so an
// encoding has to call this from its own constructor to get its own defaults.
void TkwCGMReader::ResetDefault() {
    FContainerCGMData->Reset(GetReaderType());
}

// With a null stream the memory already loaded is kept; the reader just goes back to its start
// with the default state.
void TkwCGMReader::InitInternalParams(platform::TStream* AStream) {
    if (AStream) {
        const int64_t start = AStream->Position();
        // A stream positioned past its end gives an empty memory instead of a negative size.
        const int64_t size = std::max<int64_t>(AStream->Size() - start, 0);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        if (size > 0) AStream->ReadBuffer(bytes.data(), size);
        AStream->SetPosition(start);
        SetMemory(std::move(bytes));
    }
    SetPosition(0);
    ResetDefault();
}

void TkwCGMReader::InitInternalParams(std::vector<uint8_t> ABytes) {
    SetMemory(std::move(ABytes));
    ResetDefault();
}

int64_t TkwCGMReader::ReadByteCount(int32_t ASize) {
    static constexpr TkwCgmIntPrecision kBySize[] = {ip0, ipByte, ipWord, ipInt24, ipCardinal};
    return ReadInt(ASize >= 1 && ASize <= 4 ? kBySize[ASize] : ip0);
}

// ----- typed reads

int64_t TkwCGMReader::ReadInt(TkwCgmIntPrecision APrecision) {
    // The fetch must come first: the decoding step works on what ReadBytes has just taken from the
    // data.
    ReadBytes(IntPrecisionBytes(APrecision));
    return ReadIntValue(APrecision);
}

double TkwCGMReader::ReadReal(TkwCgmRealPrecision APrecision) {
    ReadBytes(RealPrecisionBytes(APrecision));
    return ReadRealValue(APrecision);
}

int64_t TkwCGMReader::ReadI() {
    return ReadInt(Precision().IntegerPrecision());
}

int64_t TkwCGMReader::ReadIX() {
    return ReadInt(Precision().IndexPrecision());
}

double TkwCGMReader::ReadR() {
    return ReadReal(Precision().RealPrecision());
}

// For values stored in floating point even when the metafile's reals are fixed-point: double stays
// double, and every other real precision is read as single.
double TkwCGMReader::ReadFloatingR() {
    return ReadReal(Precision().RealPrecision() == rpDouble ? rpDouble : rpSingle);
}

double TkwCGMReader::ReadVDC() {
    const TkwPrecisions& p = Precision();
    if (p.VDCType() == vdcReal) return ReadReal(p.VDCRealPrecision());
    return static_cast<double>(ReadInt(p.VDCIntPrecision()));
}

TFPoint TkwCGMReader::ReadP() {
    TFPoint p;
    p.X = ReadVDC();
    p.Y = ReadVDC();
    return p;
}

// Only the absolute mode gives a size in coordinate units; in the other modes it is a plain real.
double TkwCGMReader::ReadSS(TkwCgmWidthSpecMode AMode) {
    return AMode == wsmAbsolute ? ReadVDC() : ReadR();
}

TkwCgmColor TkwCGMReader::ReadCI() {
    const int32_t bits = Precision().ColourIndexPrecision();
    TkwCgmColor c;
    c.Model = cmlIndexes;
    c.Index =
        IsPackedBits(bits) ? ReadBits(bits) : static_cast<uint32_t>(ReadInt(BytesPrecision(bits)));
    return c;
}

uint32_t TkwCGMReader::ReadCCO() {
    const int32_t bits = Precision().ColourPrecision();
    return IsPackedBits(bits) ? ReadBits(bits)
                              : static_cast<uint32_t>(ReadInt(BytesPrecision(bits)));
}

// The component count follows the current colour model. Models other than RGB and CMYK have a
// count of 0, so nothing is read for them and the position stays where it is.
TkwCgmColor TkwCGMReader::ReadCD() {
    TkwCgmColor c;
    c.Model = Precision().ColourModel();
    c.Index = 0;
    const int32_t count = c.Model == cmlRGB ? 3 : (c.Model == cmlCMYK ? 4 : 0);
    for (int32_t i = 0; i < count; ++i) c.Components[static_cast<size_t>(i)] = ReadCCO();
    return c;
}

TkwCgmColor TkwCGMReader::ReadCgmColor() {
    return Precision().ColourSelectionMode() == cmDirect ? ReadCD() : ReadCI();
}

std::optional<std::vector<std::string>> TkwCGMReader::Read_nSF() {
    std::optional<std::vector<std::string>> result;
    while (!IsTagEOF()) {
        std::string s = ReadSF();
        // Stopping at an empty string also ends the loop when a read yields nothing although the
        // element is not yet reported as finished.
        if (s.empty()) break;
        if (!result) result.emplace();
        result->push_back(std::move(s));
    }
    return result;
}

int32_t TkwCGMReader::ReadTextPiece() {
    return std::min(ReadTextPieceValue(), 1);
}

// Values from 5 up fall back to 0.
int32_t TkwCGMReader::ReadTextPath() {
    const int32_t v = ReadTextPathValue();
    return v >= 5 ? 0 : v;
}

TkwCgmTextHorizontalAlignment TkwCGMReader::ReadTextHorizontalAlignment() {
    const int32_t v = ReadHorzAlignValue();
    return static_cast<TkwCgmTextHorizontalAlignment>(v >= 1 && v <= 4 ? v : 0);
}

TkwCgmTextVerticalAlignment TkwCGMReader::ReadTextVerticalAlignment() {
    const int32_t v = ReadVertAlignValue();
    return static_cast<TkwCgmTextVerticalAlignment>(v >= 1 && v <= 6 ? v : 0);
}

// 4 is not among the accepted styles; it gives isEmpty, as does any value outside the list.
TkwCgmInteriorStyle TkwCGMReader::ReadInteriorStyle() {
    const int32_t v = ReadInteriorStyleValue();
    switch (v) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 5:
        case 6:
            return static_cast<TkwCgmInteriorStyle>(v);
        default:
            return isEmpty;
    }
}

TkwCgmWidthSpecMode TkwCGMReader::ReadWidthMode() {
    const int32_t v = ReadWidthModeValue();
    return static_cast<TkwCgmWidthSpecMode>(v >= 1 && v <= 3 ? v : 0);
}

// ----- state-changing reads

void TkwCGMReader::ReadVDC_Type() {
    // Values other than 0 and 1 leave the current type as it was.
    const int32_t v = ReadVDCTypeValue();
    if (v == 0 || v == 1) Precision().SetVDCType(v == 0 ? vdcInteger : vdcReal);
}

void TkwCGMReader::ReadCCO_Precision() {
    // A precision of 0 keeps the one in force.
    if (const int32_t v = ReadColourPrecisionValue(); v != 0) Precision().SetColourPrecision(v);
}

void TkwCGMReader::ReadCI_Precision() {
    if (const int32_t v = ReadColourPrecisionValue(); v != 0)
        Precision().SetColourIndexPrecision(v);
}

// The maximum is itself a colour index and is read with the current index precision, so a change
// of that precision must have been handled before.
void TkwCGMReader::ReadMaximumColourIndex() {
    Precision().SetColourMaximumIndex(static_cast<int32_t>(ReadCI().Index));
}

// RGB and CMYK have a minimum and a maximum colour; the other models have three pairs of scale and
// offset. ReadCD marks both colours with the current model, which ColorToRGB later compares before
// it rescales.
void TkwCGMReader::ReadColorValuesExtent() {
    TkwPrecisions& p = Precision();
    if (p.ColourModel() == cmlRGB || p.ColourModel() == cmlCMYK) {
        const TkwCgmColor lo = ReadCD();
        const TkwCgmColor hi = ReadCD();
        p.SetColourValueMin(lo);
        p.SetColourValueMax(hi);
        return;
    }
    for (int32_t i = 0; i < 3; ++i) {
        TkwCgmColorScaledComponent c;
        c.Scale = ReadR();
        c.Offset = ReadR();
        p.SetColourComponents(i, c);
    }
}

// The file counts models from 1, the table from 0: 4 selects kModels[3], CMYK. Other numbers give
// cmlReserved, for which ReadCD reads no components.
void TkwCGMReader::ReadColorModel() {
    static constexpr TkwCgmColorModel kModels[] = {cmlRGB, cmlCIELAB, cmlCIELUV, cmlCMYK,
                                                   cmlRGBRelated};
    const int32_t v = ReadColourModelValue();
    Precision().SetColourModel(v >= 1 && v <= 5 ? kModels[v - 1] : cmlReserved);
}

void TkwCGMReader::ReadColorSelectionMode() {
    const int32_t v = ReadColourModeValue();
    if (v == 0 || v == 1) Precision().SetColourSelectionMode(v == 0 ? cmIndexed : cmDirect);
}

void TkwCGMReader::ReadScalingMode() {
    const int32_t v = ReadScalingModeValue();
    // An unknown mode returns before the factor is read and leaves both settings unchanged.
    if (v != 0 && v != 1) return;
    Precision().SetScalingMode(v == 0 ? smAbstract : smMetric);
    double factor = ReadFloatingR();
    // Written as a negated comparison so that NaN is caught along with zero, negative and tiny
    // factors; all of them become 1.
    if (!(factor >= 1e-15)) factor = 1;
    Precision().SetScalingModeFactor(factor);
}

void TkwCGMReader::ReadCharacterCodingAnnouncer() {
    const int32_t v = ReadCharCodingValue();
    if (v >= 0 && v <= 3)
        Precision().SetCharacterCodingAnnouncer(static_cast<TkwCgmCharacterCodingAnnouncer>(v));
}

void TkwCGMReader::ReadCharacterSetList() {
    while (!IsTagEOF()) {
        const int32_t type = ReadCharSetTypeValue();
        std::string designation = ReadSF();
        // The page must be looked up before the designation is moved into the list. An unknown
        // designation is added as well, with page 0.
        const int32_t page = CgmCharacterSetCodePage(type, designation);
        Precision().AddCharacterSet({std::move(designation), page});
    }
}

// The last recognised value wins, and ACurrent is kept if there is none. Values -1 and 5 give
// elVersion3. The check for the element's end stops a count larger than the data that follows.
TkwCgmElementsList TkwCGMReader::MetafileElementList(TkwCgmElementsList ACurrent) {
    TkwCgmElementsList result = ACurrent;
    const int32_t count = ReadElementListCount();
    for (int32_t i = 0; i < count && !IsTagEOF(); ++i) {
        const int32_t v = ReadElementListValue();
        if (v >= 0 && v <= 6) result = static_cast<TkwCgmElementsList>(v);
    }
    return result;
}

// Answers the precision in force, which is the earlier one when the value read was 0.
int32_t TkwCGMReader::ReadCO_Precision() {
    if (Precision().ColourSelectionMode() == cmDirect) {
        ReadCCO_Precision();
        return Precision().ColourPrecision();
    }
    ReadCI_Precision();
    return Precision().ColourIndexPrecision();
}

void TkwCGMReader::SetRangeColourByPrecision() {
    TkwPrecisions& p = Precision();
    if (p.ColourSelectionMode() == cmIndexed) {
        // 31 bits is the most that fits the signed maximum index, 2147483647; 8 bits give 255.
        const int32_t bits = std::clamp(p.ColourIndexPrecision(), 1, 31);
        p.SetColourMaximumIndex(static_cast<int32_t>((int64_t{1} << bits) - 1));
        return;
    }
    const int32_t bits = std::clamp(p.ColourPrecision(), 1, 32);
    // The shift is done in 64 bits because 32-bit components need 1 << 32 before the subtraction.
    const auto top = static_cast<uint32_t>((uint64_t{1} << bits) - 1);
    TkwCgmColor lo, hi;
    lo.Model = hi.Model = cmlRGB;
    lo.Index = hi.Index = 0;
    hi.Components = {top, top, top, top};
    p.SetColourValueMin(lo);
    p.SetColourValueMax(hi);
}

// ----- state

void TkwCGMReader::SaveColorParams() {
    if (!FContainerSave) FContainerSave = std::make_unique<TkwContainer>();
    FContainerSave->Assign(*FContainerCGMData);
}

// Undoes every state change since the save, colour or not. The snapshot is then released, which
// makes a second restore do nothing.
void TkwCGMReader::RestoreColorParams() {
    if (!FContainerSave) return;
    FContainerCGMData->Assign(*FContainerSave);
    FContainerSave.reset();
}

double TkwCGMReader::GetVDCExtKoef() const {
    const TkwPrecisions& p = FContainerCGMData->Precision();
    if (p.ScalingMode() == smMetric) return p.ScalingModeFactor();
    const TFRect& r = p.VDCExtents();
    // The height is signed, so extents that run backwards on one axis give a negative ratio. A
    // zero height gives 1.
    const double h = r.Bottom - r.Top;
    return h == 0 ? 1 : (r.Right - r.Left) / h;
}

uint32_t TkwCGMReader::ColorToRGB(const TkwCgmColor& AColor) const {
    const TkwPrecisions& p = FContainerCGMData->Precision();
    if (AColor.Model == cmlIndexes) return FContainerCGMData->GetColorByIndex(AColor.Index);
    std::array<uint32_t, 4> v = AColor.Components;
    // The extent applies only to colours of the model it was stored for; components of another
    // model are just capped at 255.
    if (AColor.Model == p.ColourValueMin().Model)
        for (size_t i = 0; i < 4; ++i)
            v[i] = RescaleComponent(v[i], p.ColourValueMin().Components[i],
                                    p.ColourValueMax().Components[i]);
    else
        for (uint32_t& c : v) c = std::min<uint32_t>(c, 255);
    if (AColor.Model == cmlCMYK) {
        // Black is taken off each channel along with its ink: ink 100 and black 50 leave 105,
        // while 200 and 100 would give -45 and become 0. The sum is signed because an unsigned one
        // would wrap round to a huge value.
        const auto channel = [&](uint32_t c) {
            return static_cast<uint32_t>(std::max<int64_t>(255 - int64_t{c} - int64_t{v[3]}, 0));
        };
        return channel(v[0]) | (channel(v[1]) << 8) | (channel(v[2]) << 16);
    }
    return v[0] | (v[1] << 8) | (v[2] << 16);
}

TkwColorCAD TkwCGMReader::ColorToColorCAD(const TkwCgmColor& AColor) const {
    TkwColorCAD c;
    if (AColor.Model != cmlRGB && AColor.Model != cmlCMYK && AColor.Model != cmlIndexes) {
        c.Active = acIndexColor;
        c.Color = 256;
        return c;
    }
    c.Active = acRGBColor;
    c.Color = ColorToRGB(AColor);
    return c;
}

}  // namespace ravlin
