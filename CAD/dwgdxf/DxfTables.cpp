#include "CAD/dwgdxf/DxfTables.h"

#include <array>
#include <cstdio>
#include <memory>

#include "CAD/base/Constants.h"
#include "CAD/dwgdxf/DxfSections.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/Layer.h"
#include "CAD/model/LineType.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/VPortRecord.h"
#include "platform/core/TextCase.h"

namespace ravlin {

namespace {

struct TdxfTableName {
    std::string_view Name;
    TConvSection Section;
};

constexpr std::array<TdxfTableName, 7> kTableNames{{
    {"APPID", csAppID},
    {"LTYPE", csLTypes},
    {"LAYER", csLayers},
    {"STYLE", csStyles},
    {"DIMSTYLE", csDimStyles},
    {"BLOCK_RECORD", csBlockRecords},
    {"VPORT", csVPorts},
}};

// Sets the name of a layer read from a file: a drawing may hold names the name check refuses.
void NameLayer(TkwDXFLayer& layer, std::string_view name) {
    const bool check = layer.IsCheckName();
    layer.SetIsCheckName(false);
    layer.SetName(name);
    layer.SetIsCheckName(check);
}

}  // namespace

bool DxfTableSection(std::string_view AName, TConvSection& ASection) {
    for (const TdxfTableName& row : kTableNames)
        if (platform::SameText(row.Name, AName)) {
            ASection = row.Section;
            return true;
        }
    return false;
}

// ---- table ----

void TdxfTable::Apply(TdxfReader& AReader) {
    TdxfObject::Apply(AReader);
    TkwDXFConverter* conv = AReader.Conv();
    if (!FEnt || !conv) return;
    const std::string name = Name();
    FEnt->SetName(name);
    TConvSection section;
    // A TABLE outside the drawing's TABLES section is none of the drawing's tables: a TABLES
    // object nested anywhere else holds a section of its own.
    if (!dynamic_cast<TdxfTables*>(FOwner) || FOwner->Ent() != conv->GetSection(csTables) ||
        !DxfTableSection(name, section))
        return;
    if (section == csBlockRecords && !dynamic_cast<TkwDXFBlockRecords*>(FEnt)) {
        // The records' table presents the BLOCKS section; a plain table cannot. One the
        // database holds already is left as it is.
        if (FReused) return;
        auto records = MakeEntity<TkwDXFBlockRecords>();
        records->SetHandle(FHandle);
        records->AttachConverter(conv);
        AReader.DoCreate(records.get());
        SetEnt(AReader, std::move(records));
    }
    // The drawing owns the table before it becomes a section: a read that fails among its
    // entries must not leave the section naming a freed table.
    if (!FReused) {
        TkwDXFEntity* tables = FOwner->Ent();
        if (!tables || tables->AddEntity(FEnt) < 0) return;
        UseModelEntity(FEnt);
        // The TABLES section stands apart from the drawing while it is read.
        FEnt->AttachConverter(conv);
    }
    conv->SetSection(section, dynamic_cast<TkwDXFGroup*>(FEnt));
}

void TdxfTable::ReadProperties(TdxfReader& AReader) {
    if (!FHeaderless) TdxfObject::ReadProperties(AReader);
}

bool TdxfTable::AcceptChild(TdxfObject* AChild) {
    if (auto* item = dynamic_cast<TdxfPenTableItem*>(AChild))
        if (item->SameNameEntry()) return false;
    return TdxfObject::AcceptChild(AChild);
}

bool TdxfTable::IsTerminator(const TdxfObject* AChild) const {
    return AChild->Ends() == TdxfEnds::Table || TdxfObject::IsTerminator(AChild);
}

void TdxfTable::ReadChildren(TdxfReader& AReader) {
    TdxfObject::ReadChildren(AReader);
    const TkwDXFConverter* conv = AReader.Conv();
    if (!FEnt || !conv || conv->GetSection(csStyles) != FEnt) return;
    for (int32_t i = 0; i < FEnt->Count(); ++i)
        if (auto* style = dynamic_cast<TkwDXFStyle*>(FEnt->GetEntity(i))) {
            AReader.AddStyleByFont(style->GetPrimaryFontName(), style);
            AReader.AddStyleByFont(style->FontName(), style);
        }
}

// ---- entries ----

void TdxfPenTableItem::ReadProperty(TdxfReader& AReader) {
    TdxfEntity::ReadProperty(AReader);
    if (AReader.Code() != 2 || !FOwner || !FOwner->Ent()) return;
    FPenTableItemWithSameNameAlreadyExistsInOwnerTable =
        FOwner->Ent()->FindEntByName(Trimmed(FTexts[1]));
}

void TdxfPenTableItem::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    if (!FEnt) return;
    FEnt->SetName(Name());
    FEnt->SetFlags(Int(70));
}

TdxfLayer::TdxfLayer() {
    FLineWeight = -3.0;  // the drawing's default
    FInts[2] = 7;        // a layer without a colour number is white
}

void TdxfLayer::ReadProperty(TdxfReader& AReader) {
    if (AReader.Code() == 290)
        FIsPlotting = AReader.IntValue() != 0;
    else
        TdxfPenTableItem::ReadProperty(AReader);
}

void TdxfLayer::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    auto* layer = dynamic_cast<TkwDXFLayer*>(FEnt);
    if (!layer) return;
    NameLayer(*layer, Name());
    layer->SetFlags(Int(70));
    layer->SetIsPlotting(FIsPlotting);
    // A negative colour number is a layer switched off.
    layer->SetVisible(Int(62) >= 0);
    // A line type that comes after the layer is found by name once the read is over.
    const std::string_view lineType = FTexts[5].empty() ? std::string_view("BYLAYER") : FTexts[5];
    if (!layer->LineType() && !AReader.GetLTypes(lineType))
        layer->LineTypeItem().SetLink(std::make_unique<TkwLinkObject>(lineType));
    // Its round-trip colours are in there, taken once the read is over.
    AttachExtensionDictionary(AReader);
}

TkwLTypeElement* TdxfLType::OpenElement() {
    if (FElement) return FElement;
    TkwLines* lines = FEnt ? FEnt->Lines() : nullptr;
    if (!lines) return nullptr;
    auto element = std::make_unique<TkwLTypeElement>();
    FElement = element.get();
    lines->Add(std::move(element));
    return FElement;
}

void TdxfLType::ReadProperty(TdxfReader& AReader) {
    TdxfPenTableItem::ReadProperty(AReader);
    const int32_t code = AReader.Code();
    if (code == 49) FElement = nullptr;  // every dash starts an element
    switch (code) {
        case 9:
        case 44:
        case 45:
        case 46:
        case 49:
        case 50:
        case 74:
        case 75:
        case 340:
            break;
        default:
            return;
    }
    TkwLTypeElement* e = OpenElement();
    if (!e) return;
    switch (code) {
        case 9:
            e->Text = AReader.UValue();
            break;
        case 44:
            e->XOffset = AReader.FloatValue();
            break;
        case 45:
            e->YOffset = AReader.FloatValue();
            break;
        case 46:
            e->Scale = AReader.FloatValue();
            break;
        case 49:
            e->Dash = AReader.FloatValue();
            break;
        case 50:
            e->Rotation = AReader.FloatValue();
            break;
        case 74:
            e->ComplexType = uint8_t(AReader.IntValue());
            break;
        case 75:
            e->ShapeNumber = uint16_t(AReader.IntValue());
            break;
        case 340: {
            const uint64_t handle = AReader.HandleValue();
            e->HStyle = handle;
            e->Style = AReader.GetHStyles(handle);
            // Styles usually follow the line types: found by handle after the read.
            if (!e->Style && handle != 0) e->StyleLink.emplace(handle, lodtHandle);
            break;
        }
        default:
            break;
    }
}

TdxfStyle::TdxfStyle() {
    FTexts[1] = "STANDARD";
    FFloats[1] = 1.0;
    FFloats[2] = 2.5;
}

// Shape-file styles have no name: each one brings its own shape file, so none repeats another.
TkwDXFEntity* TdxfStyle::SameNameEntry() const {
    if (Int(70) & TkwDXFStyle::FlagShapeFile) return nullptr;
    return TdxfPenTableItem::SameNameEntry();
}

void TdxfStyle::Apply(TdxfReader& AReader) {
    TdxfPenTableItem::Apply(AReader);
    auto* style = dynamic_cast<TkwDXFStyle*>(FEnt);
    if (!style) return;
    style->SetFixedHeight(float(Float(40)));
    style->SetWidthFactor(float(Float(41)));
    style->SetLastHeightUsed(float(Float(42)));
    style->SetObliqueAngle(float(Float(50)));
    style->SetTextGenFlags(uint8_t(Int(71)));
    const std::string_view primary = Trimmed(FTexts[2]);
    style->SetPrimaryFont(primary.empty() ? DefaultSHXFontName : primary);
    style->SetBigFont(Trimmed(FTexts[3]));
}

void TdxfStyle::ApplyExtData() {
    auto* style = dynamic_cast<TkwDXFStyle*>(FEnt);
    TkwCADExtendedData* data = FACADExtData;
    if (!style || !data) return;
    for (int32_t i = 0; i < data->DataCount(); ++i) {
        if (data->GetDataCode(i) == 1071) {
            const int32_t bits = data->GetDataInt(i);
            TmvFontStyles fontStyle;
            if (bits & (1 << 24)) fontStyle.Include(fmItalic);
            if (bits & (1 << 25)) fontStyle.Include(fmBold);
            style->SetFontStyle(fontStyle);
        } else if (data->GetDataCode(i) == 1000) {
            style->SetFontName(Trimmed(data->GetDataString(i)));
        }
    }
    ReleaseExtData(FACADExtData);
}

// ---- dimension styles ----

namespace {

// A DIMSTYLE entry's value of one dimension variable.
void ReadDimVariable(TdxfReader& AReader, TkwDXFDimensionStyle& style, const TkwDimVarRow& row) {
    switch (row.Kind) {
        case TkwDimVarKind::Real: {
            const double v = AReader.FloatValue();
            if (v != 0 || !row.Has(dvrEntryKeepsNonZero)) style.SetDimReal(row, v);
            break;
        }
        case TkwDimVarKind::Int: {
            const int32_t v = AReader.IntValue();
            style.SetDimInt(row, row.Has(dvrEntryByte) ? int32_t(uint8_t(v)) : v);
            break;
        }
        case TkwDimVarKind::Flag:
            style.SetDimFlag(row, AReader.IntValue() == 1);
            break;
        case TkwDimVarKind::Switch:
            style.SetDimFlag(row, AReader.IntValue() != 0);
            break;
        case TkwDimVarKind::Color: {
            // The low 16 bits: a header keeps the whole number.
            TkwColorCAD color;
            color.Color = uint32_t(AReader.IntValue() & 0xFFFF);
            style.SetDimColor(row, color);
            break;
        }
        case TkwDimVarKind::LineWeight: {
            const double v = AReader.IntValue();
            style.SetDimReal(row, v > 0 ? v / 100 : v);
            break;
        }
        case TkwDimVarKind::Text:
            break;
        case TkwDimVarKind::Arrow: {
            // Arrow blocks come by the handles of their records, which follow in BLOCK_RECORD.
            const uint64_t handle = AReader.HandleValue();
            if (TkwDXFEntity* record = AReader.GetHBlockRecords(handle))
                style.SetArrowBlock(row.Var, record);
            else if (handle != 0)
                style.SetArrowBlockLink(row.Var, TkwLinkObject(handle, lodtHandle));
            break;
        }
        case TkwDimVarKind::TextStyle: {
            const uint64_t handle = AReader.HandleValue();
            if (TkwDXFEntity* text = AReader.GetHStyles(handle))
                style.SetTextStyle(text);
            else if (handle != 0)
                style.SetTextStyleLink(std::make_unique<TkwLinkObject>(handle, lodtHandle));
            break;
        }
    }
}

}  // namespace

void TdxfDimStyle::ReadProperty(TdxfReader& AReader) {
    TdxfPenTableItem::ReadProperty(AReader);
    auto* style = dynamic_cast<TkwDXFDimensionStyle*>(FEnt);
    if (!style) return;
    const int32_t code = AReader.Code();
    if (const TkwDimVarRow* row = DimVarOfCode(code)) {
        ReadDimVariable(AReader, *style, *row);
        return;
    }
    if (code == 105) {
        FHandle = AReader.HandleValue();
    } else if (code == 2) {
        TkwDXFConverter* conv = AReader.Conv();
        if (!conv) return;
        const TkwHeadVarStruct& header = conv->HeadVarStruct();
        if (!platform::SameText(Trimmed(FTexts[1]), header.DimStyle)) return;
        style->SetDimProps(header.DimProps);
        style->SetTextStyle(AReader.GetStyles(header.DimTextStyle));
    }
}

// ---- viewports ----

TdxfVport::TdxfVport() {
    FPoints[6] = {0, 0, 1};
}

void TdxfVport::ReadProperty(TdxfReader& AReader) {
    switch (AReader.Code()) {
        case 65:
            FUCSVP = AReader.IntValue() == 1;
            break;
        case 110:
            FOrigin.X = AReader.FloatValue();
            break;
        case 120:
            FOrigin.Y = AReader.FloatValue();
            break;
        case 130:
            FOrigin.Z = AReader.FloatValue();
            break;
        case 111:
            FXDir.X = AReader.FloatValue();
            break;
        case 121:
            FXDir.Y = AReader.FloatValue();
            break;
        case 131:
            FXDir.Z = AReader.FloatValue();
            break;
        case 112:
            FYDir.X = AReader.FloatValue();
            break;
        case 122:
            FYDir.Y = AReader.FloatValue();
            break;
        case 132:
            FYDir.Z = AReader.FloatValue();
            break;
        default:
            TdxfEntity::ReadProperty(AReader);
            break;
    }
}

void TdxfVport::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    auto* vport = dynamic_cast<TkwDXFVport*>(FEnt);
    if (!vport) return;
    vport->SetCircleZoomPercent(Int(72));
    vport->SetUCSOrigin(FOrigin);
    vport->SetUCSXDir(FXDir);
    vport->SetUCSYDir(FYDir);
    vport->SetUCSVP(FUCSVP);
    vport->SetViewAspectRatio(Float(41));
    vport->SetViewCenterPoint(Point(2));
    vport->SetViewDirection(Point(6));
    vport->SetViewTarget(Point(7));
    vport->SetViewHeight(Float(40));
    vport->SetViewTwistAngle(Float(51));
    vport->SetName(Name());
}

// ---- block records ----

void TdxfBlockRecord::ReadProperty(TdxfReader& AReader) {
    switch (AReader.Code()) {
        case 70:
            FFlags = AReader.IntValue();
            break;
        case 340:
            FLayout = AReader.HandleValue();
            break;
        default:
            TdxfObject::ReadProperty(AReader);
            break;
    }
}

void TdxfBlockRecord::Apply(TdxfReader& AReader) {
    TdxfObject::Apply(AReader);
    if (!FEnt) return;
    std::string name = Name();
    if (name.empty()) {
        char hex[24];
        std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(FHandle));
        name = std::string("*U$") + hex;
    } else if (name.size() == 2 && name[0] == '*') {
        // Anonymous blocks of old files are numbered by the blocks read so far.
        const TkwDXFConverter* conv = AReader.Conv();
        name += std::to_string(conv ? conv->GetCount(csBlocks) : 0);
    }
    FEnt->SetName(name);
    FEnt->SetFlags(FFlags);
    // Only a record of the drawing's own table names a layout block: one read anywhere else
    // may be refused, or taken into that very block among the entities.
    const TkwDXFConverter* conv = AReader.Conv();
    if (FOwner && conv && FOwner->Ent() == conv->GetSection(csBlockRecords))
        AReader.RegisterPaperBlock(BlockOf(FEnt));
    // Its draw-order table is in there.
    AttachExtensionDictionary(AReader);
}

}  // namespace ravlin
