/*
 * Hands the values read for DIMENSION, DIMASSOC and LEADER to the model. The dimension and leader
 * readers run their base class first, then cast FEnt and stop if it is of another kind. A style is
 * looked up by name, and a name the reader does not find is kept as a link object. Overrides come
 * as a flat run of extended data in which a 1070 item names the value after it. The leader parks
 * them in fields first, and its Apply falls back to defaults or the style where a field still says
 * that nothing was given.
 */
#include "CAD/dwgdxf/DxfDimensions.h"

#include <cmath>
#include <utility>

#include "CAD/base/DwgCodes.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/Leader.h"
#include "CAD/model/Sections.h"
#include "CAD/model/StandardObjects.h"
#include "platform/core/TextCase.h"

namespace ravlin {

namespace {

// The DSTYLE variables whose values are handles of table entries.
enum : int16_t {
    kDStyleTextStyle = 340,
    kDStyleLeaderBlock = 341,
    kDStyleBlock = 342,
    kDStyleBlock1 = 343,
    kDStyleBlock2 = 344,
};

// Item 1 has to be the 1000 string DSTYLE in either case of letters; the count test guards that
// index.
bool IsDStyleData(const TkwCADExtendedData& data) {
    return data.DataCount() > 1 && data.GetDataCode(1) == 1000 &&
           platform::SameText(data.Item(1).Bytes, "DSTYLE");
}

// An entity of a block, else an object of the OBJECTS section, by its handle.
TkwDXFEntity* DimAssocEntity(TkwDXFConverter& conv, uint64_t handle) {
    // The first match ends the search, so a handle found in a block is not looked for in OBJECTS.
    if (const TkwDXFEntity* blocks = conv.GetSection(csBlocks))
        for (int32_t i = 0, n = blocks->Count(); i < n; ++i)
            if (const TkwDXFEntity* block = blocks->GetEntity(i))
                if (TkwDXFEntity* found = block->FindEntByHandle(handle, false, false))
                    return found;
    const TkwDXFEntity* objects = conv.GetSection(csObjects);
    return objects ? objects->FindEntByHandle(handle, false, false) : nullptr;
}

}  // namespace

// ---- DIMENSION ----

void TdxfDimension::Apply(TdxfReader& AReader) {
    // The block is drawn with the angle of 54; 50 is the rotation of the measurement.
    const double rotation = Float(50);
    // Float(50) had to be saved first, because this overwrites it: group 50 sits in slot 10, its
    // code minus 40. With 50 = 30 and 54 = 0 the block is inserted unturned and Dimangle becomes
    // 30.
    FFloats[50 - 40] = Float(54);
    TdxfInsert::Apply(AReader);
    auto* d = dynamic_cast<TkwDXFDimension*>(FEnt);
    if (!d) return;
    ApplyStyle(AReader);
    // Must follow the insert's Apply, to replace any scale set there.
    d->SetScale({1, 1, 1});
    d->SetDefPoint(Point(0));
    d->SetMiddlePoint(Point(1));
    d->SetPoint(Point(2));
    d->SetLinDefPoint1(Point(3));
    d->SetLinDefPoint2(Point(4));
    d->SetRadDefPoint(Point(5));
    d->SetArcDefPoint(Point(6));
    d->Dimangle = rotation;
    d->SetFlags(Int(70));
    d->SetTextOverride(Text(1));
    d->SetTextRotation(Float(53));
    // Comes after ApplyStyle, so the overrides go into a dimension that already has its style.
    ApplyOverrides(AReader);
}

void TdxfDimension::ApplyStyle(TdxfReader& AReader) {
    auto* d = dynamic_cast<TkwDXFDimension*>(FEnt);
    std::string name(Trimmed(Text(3)));
    // Without a name in the entity the header's DimStyle is used; if that is empty too, no style
    // is set.
    if (name.empty())
        if (const TkwDXFConverter* conv = AReader.Conv()) name = conv->HeadVarStruct().DimStyle;
    if (name.empty()) return;
    if (TkwDXFEntity* style = AReader.GetDimStyles(name))
        d->SetStyle(style);
    else
        d->SetStyleLink(std::make_unique<TkwLinkObject>(name));
}

void TdxfDimension::ApplyOverrides(TdxfReader& AReader) {
    auto* d = dynamic_cast<TkwDXFDimension*>(FEnt);
    TkwCADExtendedData* data = FACADExtData;
    // Data that is not a DSTYLE list stays in FACADExtData; only a list handled here is released.
    if (!d || !data || !IsDStyleData(*data)) return;
    d->SetExtData(*data);
    // The model looks handles up in the drawing; the reader knows the entries read so far.
    TkwDXFDimensionStyle* props = d->Properties();
    // The variable number waiting for its value, or -1 when a name is expected. For 1070 340, 1005
    // 2F the first item sets 340 and the second looks up 2F as a text style. A 1070 item that
    // follows a name is used up as its value, so it is not mistaken for another name.
    int32_t pending = -1;
    for (int32_t i = 1, n = data->DataCount(); i < n; ++i) {
        const TkwExtData& item = data->Item(i);
        if (pending < 0) {
            if (item.ECode == 1070 && item.EType == edtInt16) pending = item.Int16;
            continue;
        }
        const int32_t var = std::exchange(pending, -1);
        // The pending name is already cleared, so skipping a value that is no handle keeps names
        // and values in step.
        if (item.ECode != 1005 || item.EType != edtInt64) continue;
        const uint64_t handle = uint64_t(item.Int64);
        if (var == kDStyleTextStyle) {
            if (TkwDXFEntity* style = AReader.GetHStyles(handle)) props->SetTextStyle(style);
            continue;
        }
        TkwDXFEntity* record = AReader.GetHBlockRecords(handle);
        // An unknown handle leaves the property as SetExtData left it.
        if (!record) continue;
        switch (var) {
            case kDStyleLeaderBlock:
                props->SetDIMLDRBLK(record);
                break;
            case kDStyleBlock:
                props->SetDIMBLK(record);
                break;
            case kDStyleBlock1:
                props->SetDIMBLK1(record);
                break;
            case kDStyleBlock2:
                props->SetDIMBLK2(record);
                break;
            default:
                break;
        }
    }
    ReleaseExtData(FACADExtData);
}

// ---- DIMASSOC ----

void TdxfDimAssoc::Apply(TdxfReader& AReader) {
    TdxfObject::Apply(AReader);
    TkwDXFConverter* conv = AReader.Conv();
    if (!conv || FSoftOwnerIDs.empty() || FPointerIDs.empty()) return;
    // Only the first handle of each list counts, and a zero handle means there is nothing to tie.
    const uint64_t owner = FSoftOwnerIDs.front(), pointer = FPointerIDs.front();
    if (owner == 0 || pointer == 0) return;
    if (auto* d = dynamic_cast<TkwDXFDimension*>(DimAssocEntity(*conv, owner)))
        d->SetAssociated(DimAssocEntity(*conv, pointer));
}

// ---- LEADER ----

TdxfLeader::TdxfLeader() {
    // Group 71 sits in slot 11, its code minus 60. A leader without it keeps its arrowhead in
    // ApplyExtra; an explicit 0 takes it away.
    FInts[71 - 60] = 1;
}

void TdxfLeader::ReadProperty(TdxfReader& AReader) {
    // Groups taken here do not reach the spline reader. That matters for 40 and 41, which are
    // knots and weights in a SPLINE but text sizes here.
    switch (AReader.Code()) {
        case 40:
            FTextAnnotationHeight = AReader.FloatValue();
            break;
        case 41:
            FTextAnnotationWidth = AReader.FloatValue();
            break;
        case 73:
            FAnnotationType = AReader.IntValue();
            break;
        case 74:
            FHooklineDirectional = AReader.IntValue();
            break;
        case 75:
            FHookline = AReader.IntValue();
            break;
        case 211:
            FHooklineVector.X = AReader.FloatValue();
            break;
        case 221:
            FHooklineVector.Y = AReader.FloatValue();
            break;
        case 231:
            FHooklineVector.Z = AReader.FloatValue();
            break;
        case 340:
            FHRefAsAnnotation = AReader.HandleValue();
            break;
        default:
            TdxfSpline::ReadProperty(AReader);
            break;
    }
}

void TdxfLeader::ApplyExtData() {
    TdxfSpline::ApplyExtData();
    TkwCADExtendedData* data = FACADExtData;
    if (!data) return;
    // Each value is named by the 1070 item before it.
    for (int32_t i = 1; i < data->DataCount(); ++i) {
        // Each neighbouring pair is tried, and a value is taken only when number, code and type
        // all agree: 1070 40 followed by 1040 -2.5 gives FArrowScale 2.5.
        const TkwExtData& name = data->Item(i - 1);
        const TkwExtData& value = data->Item(i);
        if (name.ECode != 1070 || name.EType != edtInt16) continue;
        if (value.ECode == 1070 && value.EType == edtInt16 && name.Int16 == 77)
            FTAD = value.Int16;
        else if (value.ECode == 1005 && value.EType == edtInt64 && name.Int16 == 341)
            FBlockRefHandle = uint64_t(value.Int64);
        else if (value.ECode == 1040 && value.EType == edtDouble && name.Int16 == 40)
            FArrowScale = std::fabs(value.Double);
        else if (value.ECode == 1040 && value.EType == edtDouble && name.Int16 == 41)
            FArrowSize = std::fabs(value.Double);
        else if (value.ECode == 1040 && value.EType == edtDouble && name.Int16 == 147)
            FGAP = value.Double;
    }
    ReleaseExtData(FACADExtData);
}

void TdxfLeader::ApplyExtra() {
    if (auto* e = dynamic_cast<TkwDXFLeader*>(FEnt)) e->SetArrowhead(Int(71) != 0);
}

void TdxfLeader::Apply(TdxfReader& AReader) {
    TdxfSpline::Apply(AReader);
    auto* e = dynamic_cast<TkwDXFLeader*>(FEnt);
    if (!e) return;
    e->SetIsSpline(Int(72) == 1);
    const std::string name(Trimmed(Text(3)));
    if (!name.empty()) {
        if (TkwDXFEntity* style = AReader.GetDimStyles(name))
            e->SetDimStyle(style);
        else
            e->SetDimStyleLink(std::make_unique<TkwLinkObject>(name));
    }
    // Handle 0 asks for the default arrow, 1 leaves the entity's arrow block alone, and other
    // values are handles of block records.
    if (FBlockRefHandle == 0) {
        TkwDXFEntity* record = AReader.GetBlockRecords(GetArrowBlockName(0));
        if (!record && AReader.Conv())
            record = ArrowBlockByName(AReader.Conv(), GetArrowBlockName(0), 0);
        e->SetDIMLDRBLK(record);
    } else if (FBlockRefHandle != 1) {
        e->SetDIMLDRBLK(AReader.GetHBlockRecords(FBlockRefHandle));
    }
    // Zero means no override was given, so the entity keeps its own size and scale.
    if (FArrowSize != 0) e->SetArrowSize(FArrowSize);
    if (FArrowScale != 0) e->SetArrowScale(FArrowScale);
    // Still -1 when no 77 override was read. The style has been set above, so it can answer now;
    // without one FTAD stays -1.
    if (FTAD < 0)
        if (const TkwDXFDimensionStyle* style = e->DimStyle()) FTAD = style->TextPosVert();
    // Type 3, also the default, is a leader without annotation and gets no hook line. This needs
    // the final FTAD, so it comes last.
    if (FAnnotationType != 3)
        e->AddHookLine(true, FHooklineDirectional, FTextAnnotationWidth, FGAP, FTAD,
                       FHooklineVector);
}

}  // namespace ravlin
