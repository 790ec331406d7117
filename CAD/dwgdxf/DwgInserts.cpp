#include "CAD/dwgdxf/DwgInserts.h"

#include "CAD/base/Angles.h"
#include "CAD/base/Constants.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Inserts.h"

namespace ravlin {

namespace {

// Scale flags of R2000 and later.
enum : uint8_t { kScaleXIsOne = 1, kScaleUniform = 2 };

TFPoint ReadScale(TkwBitCursor& c, TkwDWGVersion v) {
    TFPoint s;
    if (v <= acR14) {
        DwgRead3BD(c, s);
        return s;
    }
    const uint8_t flags = DwgReadBB(c);
    s.X = (flags & kScaleXIsOne) ? 1.0 : DwgReadRD(c);
    if (flags & kScaleUniform) {
        s.Y = s.Z = s.X;
    } else {
        s.Y = DwgReadDD(c, s.X);
        s.Z = DwgReadDD(c, s.X);
    }
    return s;
}

}  // namespace

bool TdwgInsert::CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) {
    if (TdwgEntity::CheckAnnotativeEED(data, appHandle)) return true;
    if (FReader && FReader->IsURLAppID(appHandle)) {
        // The block names its application by handle; the hyperlink reads it by name.
        TkwCADExtendedData link;
        link.AddString(1001, "PE_URL");
        for (int32_t i = 1; i < data.DataCount(); ++i)
            if (data.Item(i).EType == edtString)
                link.AddString(data.Item(i).ECode, data.Item(i).Bytes);
        EntityAs<TkwDXFInsert>().SetExtDataHyperLink(link);
        return false;  // the block stays with the entity's extended data
    }
    return FReader && FReader->IsAppID(appHandle) && ReplaceByRegisteredClass(data);
}

namespace {

// The block with its application named by text, as the registered classes read it.
void NameApplication(TkwCADExtendedData& data) {
    if (data.DataCount() == 0 || data.Item(0).EType != edtInt64) return;
    data.ChangeType(0, edtString);
    data.SetDataCode(0, 1001);
    data.SetDataString(0, GetInternalAppName());
}

}  // namespace

bool TdwgInsert::ReplaceByRegisteredClass(const TkwCADExtendedData& data) {
    TkwCADExtendedData named;
    named.AssignData(data);
    NameApplication(named);
    std::string className;
    int32_t number = -1;
    FEntityPtr->ExtractEEDType(&named, className, 4, number);
    if (className.empty() || number == -1) return false;
    TkwDXFConverter* conv = FReader->Conv();
    TkwOwned<> made = CreateRegisteredEntity(className, number, conv, &named);
    auto* insert = dynamic_cast<TkwDXFInsert*>(made.get());
    auto* plain = dynamic_cast<TkwDXFInsert*>(FEntityPtr);
    if (!insert || !plain) return false;  // the fields that follow are an insert's
    // A block the new entity made for itself gives way to the one the file names.
    if (TkwDXFBlock* own = insert->Block()) {
        insert->SetBlock(nullptr);
        if (conv) conv->DeleteBlock(own, true);
    }
    insert->Clone(plain);
    insert->SetBlock(plain->Block());
    SetEntity(std::move(made));
    FReader->ObjMap().SetObject(FMapIndex, FEntityPtr);
    return true;
}

void TdwgInsert::ReadEntityData(TkwBitCursor& c) {
    const TkwDWGVersion v = Version();
    auto& insert = EntityAs<TkwDXFInsert>();
    TFPoint p;
    DwgRead3BD(c, p);
    insert.SetPoint(p);
    insert.SetScale(ReadScale(c, v));
    insert.SetAngle(static_cast<float>(RadiansToDegrees(DwgReadBD(c))));
    DwgRead3BD(c, p);
    insert.SetExtrusion(p);
    FComplex = DwgReadB(c) != 0;
    if (FComplex && v >= acR2004) FSubEnts = DwgReadBL(c);
}

void TdwgInsert::ReadData(TkwBitCursor& c) {
    TdwgEntity::ReadData(c);
    if (!FCorrectData) return;
    FBlockRecord = ReadHandleRef();
    if (FComplex) ReadChildHandles(c, 0);
}

void TdwgInsert::Finish(TdwgReader* reader) {
    TdwgEntity::Finish(reader);
    auto* record = dynamic_cast<TkwDXFBlockRecord*>(reader->FindObject(FBlockRecord));
    if (auto* insert = dynamic_cast<TkwDXFInsert*>(Entity())) insert->SetBlockRecord(record);
}

void TdwgMInsert::ReadEntityData(TkwBitCursor& c) {
    TdwgInsert::ReadEntityData(c);
    auto& array = EntityAs<TkwCADMInsert>();
    array.SetNumCols(DwgReadBS(c));
    array.SetNumRows(DwgReadBS(c));
    array.SetColSpacing(DwgReadBD(c));
    array.SetRowSpacing(DwgReadBD(c));
}

}  // namespace ravlin
