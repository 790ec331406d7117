#include "CAD/dwgdxf/DwgDimensions.h"

#include "CAD/base/Angles.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/DimensionStyle.h"

namespace ravlin {

namespace {

// Dimension flags of the model: the text stands where the user put it, and the block belongs
// to this dimension alone.
constexpr int32_t kDimUserText = 128;
constexpr int32_t kDimOwnBlock = 32;
constexpr int32_t kDimOrdinateX = 0x40;

TFPoint ReadDim2RD(TkwBitCursor& c) {
    const double x = DwgReadRD(c);
    const double y = DwgReadRD(c);
    return {x, y, 0};
}

TFPoint ReadDim3BD(TkwBitCursor& c) {
    TFPoint p;
    DwgRead3BD(c, p);
    return p;
}

}  // namespace

bool TdwgDimension::CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) {
    if (TdwgInsert::CheckAnnotativeEED(data, appHandle)) return true;
    if (!FReader || !FReader->IsACADAppID(appHandle) || data.DataCount() <= 1) return false;
    // The application's handle gives way to its name, as the model reads the block.
    FOverrides = std::make_unique<TkwCADExtendedData>();
    FOverrides->AssignData(data);
    FOverrides->ChangeType(0, edtString);
    FOverrides->SetDataString(0, "ACAD");
    return true;
}

void TdwgDimension::AddTypeBits(int32_t bits) {
    if (TkwDXFEntity* e = Entity()) e->SetFlags(e->Flags() | bits);
}

void TdwgDimension::ReadEntityData(TkwBitCursor& c) {
    auto& d = EntityAs<TkwDXFDimension>();
    const TkwDWGVersion v = Version();
    if (v >= acR2010) DwgReadRC(c);  // version
    d.SetExtrusion(ReadDim3BD(c));
    d.SetMiddlePoint(ReadDim2RD(c));
    DwgReadBD(c);  // elevation
    const uint8_t flags = DwgReadRC(c);
    int32_t modelFlags = 0;
    if (!(flags & 1)) modelFlags = kDimUserText;
    if (flags & 2) modelFlags |= kDimOwnBlock;
    d.SetFlags(modelFlags);
    std::string text;
    ReadText(text);
    d.SetTextOverride(text);
    DwgReadBD(c);  // text rotation
    DwgReadBD(c);  // horizontal direction
    d.SetScale(ReadDim3BD(c));
    d.SetAngle(static_cast<float>(RadiansToDegrees(DwgReadBD(c))));
    if (v >= acR2000) {
        static constexpr uint8_t kText[] = {dfkBS, dfkBS, dfkBD, dfkBD};
        DwgSkipFields(c, kText);  // attachment, spacing style and factor, measurement
    }
    if (v >= acR2007) {
        static constexpr uint8_t kFlips[] = {dfkB, dfkB, dfkB};
        DwgSkipFields(c, kFlips);
    }
    d.SetPoint(ReadDim2RD(c));
    ReadKindData(c);
}

void TdwgDimension::ReadData(TkwBitCursor& c) {
    TdwgInsert::ReadData(c);
    if (!FCorrectData) return;
    // The insert's first handle is the style; the block's record follows it.
    FStyle = FBlockRecord;
    FBlockRecord = ReadHandleRef();
}

void TdwgDimension::Finish(TdwgReader* reader) {
    TdwgInsert::Finish(reader);
    auto* d = dynamic_cast<TkwDXFDimension*>(Entity());
    if (!d) return;
    if (auto* style = dynamic_cast<TkwDXFDimensionStyle*>(reader->FindObject(FStyle)))
        d->SetStyle(style);
    if (FOverrides) d->SetExtData(*FOverrides);
    FOverrides.reset();
}

void TdwgDimOrdinate::ReadKindData(TkwBitCursor& c) {
    auto& d = EntityAs<TkwDXFDimension>();
    d.SetDefPoint(ReadDim3BD(c));
    d.SetLinDefPoint1(ReadDim3BD(c));
    d.SetLinDefPoint2(ReadDim3BD(c));
    if (DwgReadRC(c) & 1) AddTypeBits(kDimOrdinateX);
    AddTypeBits(6);
}

void TdwgDimLinear::ReadKindData(TkwBitCursor& c) {
    auto& d = EntityAs<TkwDXFDimension>();
    d.SetLinDefPoint1(ReadDim3BD(c));
    d.SetLinDefPoint2(ReadDim3BD(c));
    d.SetDefPoint(ReadDim3BD(c));
    DwgReadBD(c);  // extension-line rotation
    d.Dimangle = RadiansToDegrees(DwgReadBD(c));
}

void TdwgDimAligned::ReadKindData(TkwBitCursor& c) {
    auto& d = EntityAs<TkwDXFDimension>();
    d.SetLinDefPoint1(ReadDim3BD(c));
    d.SetLinDefPoint2(ReadDim3BD(c));
    d.SetDefPoint(ReadDim3BD(c));
    DwgReadBD(c);  // extension-line rotation
    AddTypeBits(1);
}

void TdwgDimAngular3P::ReadKindData(TkwBitCursor& c) {
    auto& d = EntityAs<TkwDXFDimension>();
    d.SetDefPoint(ReadDim3BD(c));
    d.SetLinDefPoint1(ReadDim3BD(c));
    d.SetLinDefPoint2(ReadDim3BD(c));
    d.SetRadDefPoint(ReadDim3BD(c));
    AddTypeBits(5);
}

void TdwgDimAngular2L::ReadKindData(TkwBitCursor& c) {
    auto& d = EntityAs<TkwDXFDimension>();
    d.SetArcDefPoint(ReadDim2RD(c));
    d.SetLinDefPoint1(ReadDim3BD(c));
    d.SetLinDefPoint2(ReadDim3BD(c));
    d.SetRadDefPoint(ReadDim3BD(c));
    d.SetDefPoint(ReadDim3BD(c));
    AddTypeBits(2);
}

void TdwgDimRadius::ReadKindData(TkwBitCursor& c) {
    auto& d = EntityAs<TkwDXFDimension>();
    d.SetDefPoint(ReadDim3BD(c));
    d.SetRadDefPoint(ReadDim3BD(c));
    DwgReadBD(c);  // leader length
    ApplyDimType();
}

void TdwgDimDiameter::ReadKindData(TkwBitCursor& c) {
    auto& d = EntityAs<TkwDXFDimension>();
    d.SetRadDefPoint(ReadDim3BD(c));
    d.SetDefPoint(ReadDim3BD(c));
    DwgReadBD(c);  // leader length
    ApplyDimType();
}

}  // namespace ravlin
