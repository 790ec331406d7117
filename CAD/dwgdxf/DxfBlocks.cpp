#include "CAD/dwgdxf/DxfBlocks.h"

#include <typeinfo>

#include "CAD/base/Constants.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DxfSections.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Inserts.h"
#include "platform/core/TextCase.h"

namespace ravlin {

namespace {

// Descriptions keep their line breaks as "^M" and "^J".
std::string UnescapeLineBreaks(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '^' && i + 1 < s.size() && (s[i + 1] == 'M' || s[i + 1] == 'J')) {
            r += s[i + 1] == 'M' ? '\r' : '\n';
            ++i;
        } else {
            r += s[i];
        }
    }
    return r;
}

}  // namespace

bool IsInternalAppName(const TdxfReader& AReader, std::string_view AName) {
    if (AName.empty()) return false;
    if (platform::SameText(AName, GetInternalAppName())) return true;
    return AReader.FileInfo().find(UpperCaseAscii(AName)) != std::string::npos;
}

TkwOwned<> NewDxfBlock() {
    return NewEntityOfClass("TkwDXFBlock");
}

// ---- BLOCK ----

bool TdxfBlock::IsTerminator(const TdxfObject* AChild) const {
    return AChild->Ends() == TdxfEnds::Block;
}

void TdxfBlock::ReadProperty(TdxfReader& AReader) {
    TdxfEntity::ReadProperty(AReader);
    if (FReused) return;
    if (AReader.Code() == 2) {
        UseRecordBlock(AReader.GetBlockRecords(Name()));
    } else if (AReader.Code() == 330 && !FReactorsRead && !FSoftOwnerIDs.empty()) {
        TkwDXFEntity* record = AReader.GetHBlockRecords(FSoftOwnerIDs.back());
        if (BlockOf(record)) {
            FTexts[1] = record->Name();
            UseRecordBlock(record);
        }
    }
}

void TdxfBlock::UseRecordBlock(TkwDXFEntity* ARecord) {
    TkwDXFEntity* block = BlockOf(ARecord);
    if (block && block != FEnt) UseModelEntity(block);
}

void TdxfBlock::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    auto* block = dynamic_cast<TkwDXFBlock*>(FEnt);
    if (!block) return;
    block->SetXrefPath(Trimmed(Text(1)));
    // A block found through its record keeps the record's name (anonymous records are
    // numbered when read).
    if (!FReused) block->SetName(Name());
    block->SetOffset(Point(0));
    block->SetFlags(Int(70));
    if (!Text(4).empty()) block->SetDescription(UnescapeLineBreaks(Text(4)));
    // Only a block the BLOCKS section keeps can hold a layout's entities: a block nested
    // anywhere else may be refused and freed.
    if (FReused || dynamic_cast<const TdxfBlocks*>(Owner())) AReader.RegisterPaperBlock(block);
}

// ---- INSERT ----

TdxfInsert::TdxfInsert() {
    FFloats[41 - 40] = FFloats[42 - 40] = FFloats[43 - 40] = 1.0;
}

void TdxfInsert::ReadAppName(TkwCADExtendedData* AData, TdxfReader& AReader) {
    TdxfEntity::ReadAppName(AData, AReader);
    if (IsInternalAppName(AReader, AData->GetDataString(0))) FExtData = AData;
}

void TdxfInsert::MakeArrayWhenGrid(TdxfReader& AReader) {
    const int32_t cols = Int(70), rows = Int(71);
    if (FReused || !((cols > 0 && rows > 1) || (cols > 1 && rows > 0))) return;
    TkwOwned<> array = MakeEntity<TkwCADMInsert>();
    array->Clone(FEnt);
    AReader.DoCreate(array.get());
    SetEnt(AReader, std::move(array));
}

void TdxfInsert::Apply(TdxfReader& AReader) {
    // Dimensions and tables read as inserts never become arrays.
    if (typeid(*this) == typeid(TdxfInsert) && FEnt) MakeArrayWhenGrid(AReader);
    TdxfEntity::Apply(AReader);
    auto* insert = dynamic_cast<TkwDXFInsert*>(FEnt);
    if (!insert) return;
    insert->SetPoint(Point(0));
    insert->SetExtrusion(FExtrusion);
    insert->SetScale(TFPoint{Float(41), Float(42), Float(43)});
    insert->SetAngle(float(Float(50)));
    const std::string name = Name();
    if (TkwDXFEntity* record = AReader.GetBlockRecords(name))
        insert->SetBlockRecord(record);
    else
        insert->SetBlockLink(TkwLinkObject(name));
    ReplaceByRegisteredClass(AReader);
    // After the replacement, so that the record names the entity that stays; its clipping
    // filter is in there.
    AttachExtensionDictionary(AReader);
    if (auto* array = dynamic_cast<TkwCADMInsert*>(FEnt)) {
        array->SetNumCols(Int(70));
        array->SetNumRows(Int(71));
        array->SetColSpacing(Float(44));
        array->SetRowSpacing(Float(45));
    }
    if (FURLExtData && FEnt) {
        FEnt->SetExtDataHyperLink(*FURLExtData);
        ReleaseExtData(FURLExtData);
    }
}

void TdxfInsert::ReplaceByRegisteredClass(TdxfReader& AReader) {
    // An entity the model already holds is not ours to replace.
    if (!FExtData || FReused) return;
    int32_t kind = 0;
    bool kindFound = false;
    std::string className;
    for (int32_t i = 0; i < FExtData->DataCount(); ++i) {
        const TkwExtData& item = FExtData->Item(i);
        if (!kindFound && item.ECode == 1070 && (item.EType == edtInt16 || item.EType == edtInt)) {
            kind = item.EType == edtInt16 ? item.Int16 : item.Int;
            kindFound = true;
        } else if (className.empty() && item.ECode == 1000 && item.EType == edtString) {
            className = item.Bytes;
        }
    }
    TkwOwned<> made = CreateRegisteredEntity(className, kind, AReader.Conv(), FExtData);
    if (!made) return;
    // It takes the insert's values, block and handle.
    made->Clone(FEnt);
    AReader.DoCreate(made.get());
    SetEnt(AReader, std::move(made));
    // A layer or line type not read yet is a link, which copying does not carry.
    ApplyLayer(AReader, Text(8));
    ApplyLineType(AReader, Text(6).empty() ? std::string_view("BYLAYER") : Text(6));
    ReleaseExtData(FExtData);
}

}  // namespace ravlin
