#include "CAD/dwgdxf/DxfDimensions.h"

#include <utility>

#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/Sections.h"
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

bool IsDStyleData(const TkwCADExtendedData& data) {
    return data.DataCount() > 1 && data.GetDataCode(1) == 1000 &&
           platform::SameText(data.Item(1).Bytes, "DSTYLE");
}

// An entity of a block, else an object of the OBJECTS section, by its handle.
TkwDXFEntity* DimAssocEntity(TkwDXFConverter& conv, uint64_t handle) {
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
    FFloats[50 - 40] = Float(54);
    TdxfInsert::Apply(AReader);
    auto* d = dynamic_cast<TkwDXFDimension*>(FEnt);
    if (!d) return;
    ApplyStyle(AReader);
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
    ApplyOverrides(AReader);
}

void TdxfDimension::ApplyStyle(TdxfReader& AReader) {
    auto* d = dynamic_cast<TkwDXFDimension*>(FEnt);
    std::string name(Trimmed(Text(3)));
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
    if (!d || !data || !IsDStyleData(*data)) return;
    d->SetExtData(*data);
    // The model looks handles up in the drawing; the reader knows the entries read so far.
    TkwDXFDimensionStyle* props = d->Properties();
    int32_t pending = -1;
    for (int32_t i = 1, n = data->DataCount(); i < n; ++i) {
        const TkwExtData& item = data->Item(i);
        if (pending < 0) {
            if (item.ECode == 1070 && item.EType == edtInt16) pending = item.Int16;
            continue;
        }
        const int32_t var = std::exchange(pending, -1);
        if (item.ECode != 1005 || item.EType != edtInt64) continue;
        const uint64_t handle = uint64_t(item.Int64);
        if (var == kDStyleTextStyle) {
            if (TkwDXFEntity* style = AReader.GetHStyles(handle)) props->SetTextStyle(style);
            continue;
        }
        TkwDXFEntity* record = AReader.GetHBlockRecords(handle);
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
    const uint64_t owner = FSoftOwnerIDs.front(), pointer = FPointerIDs.front();
    if (owner == 0 || pointer == 0) return;
    if (auto* d = dynamic_cast<TkwDXFDimension*>(DimAssocEntity(*conv, owner)))
        d->SetAssociated(DimAssocEntity(*conv, pointer));
}

}  // namespace ravlin
