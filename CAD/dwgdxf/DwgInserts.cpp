/*
 * Decodes block inserts in two steps. ReadData takes the fields from the bit stream and the block
 * record's handle from the handle references, and Finish turns that handle into a record through
 * the reader. Before the fields are read, an extended-data block may swap the plain insert for an
 * entity of a registered class, so the field code works on whatever entity is current by then.
 * Single inserts and arrays share KeepInsert for the fields they have in common.
 */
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

bool TdwgInsert::CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) {
    if (TdwgEntity::CheckAnnotativeEED(data, appHandle)) return true;
    if (FReader && FReader->IsURLAppID(appHandle)) {
        // The block names its application by handle; the hyperlink reads it by name.
        TkwCADExtendedData link;
        link.AddString(1001, "PE_URL");
        // Item 0 holds the application, already given as text under 1001, so the copy starts at
        // item 1. Items that aren't strings are dropped.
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
    // Only a leading 64-bit integer is an application handle; an empty block or one that starts
    // otherwise stays as it is.
    if (data.DataCount() == 0 || data.Item(0).EType != edtInt64) return;
    data.ChangeType(0, edtString);
    data.SetDataCode(0, 1001);
    data.SetDataString(0, GetInternalAppName());
}

}  // namespace

// Works on a copy of the block, so the caller's data keeps its application handle. Each false
// return comes before SetEntity and leaves the plain insert in place.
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
        // The block is detached first, so that the insert holds no pointer to it once it is
        // deleted.
        insert->SetBlock(nullptr);
        if (conv) conv->DeleteBlock(own, true);
    }
    // The plain insert is read here, before SetEntity puts the new entity in its place.
    insert->Clone(plain);
    insert->SetBlock(plain->Block());
    SetEntity(std::move(made));
    // The object map has to follow the swap, or a lookup through FMapIndex would still give the
    // replaced insert.
    FReader->ObjMap().SetObject(FMapIndex, FEntityPtr);
    return true;
}

void TdwgInsert::KeepInsert(const TdwgInsertData& d) {
    auto& insert = EntityAs<TkwDXFInsert>();
    insert.SetPoint(d.Point);
    insert.SetScale(d.Scale);
    // The file stores radians and the model takes degrees: a rotation of pi/2 becomes 90.
    insert.SetAngle(static_cast<float>(RadiansToDegrees(d.Rotation)));
    insert.SetExtrusion(d.Extrusion);
    FComplex = d.HasAttribs;
    if (FComplex && Version() >= acR2004) FSubEnts = d.OwnedCount;
}

void TdwgInsert::ReadEntityData(TkwBitCursor& c) {
    TdwgInsertData d;
    ReadFields(c, d);
    KeepInsert(d);
}

void TdwgInsert::ReadData(TkwBitCursor& c) {
    TdwgEntity::ReadData(c);
    if (!FCorrectData) return;
    // The block record's handle comes before those of the attributes, so it is read even when
    // FComplex is false.
    FBlockRecord = ReadHandleRef();
    if (FComplex) ReadChildHandles(c, 0);
}

void TdwgInsert::Finish(TdwgReader* reader) {
    TdwgEntity::Finish(reader);
    auto* record = dynamic_cast<TkwDXFBlockRecord*>(reader->FindObject(FBlockRecord));
    // A handle that finds nothing, or an object of another type, gives the insert a null record.
    if (auto* insert = dynamic_cast<TkwDXFInsert*>(Entity())) insert->SetBlockRecord(record);
}

void TdwgMInsert::ReadEntityData(TkwBitCursor& c) {
    TdwgMInsertData d;
    ReadFields(c, d);
    KeepInsert(d);
    auto& array = EntityAs<TkwCADMInsert>();
    array.SetNumCols(d.Columns);
    array.SetNumRows(d.Rows);
    array.SetColSpacing(d.ColumnSpacing);
    array.SetRowSpacing(d.RowSpacing);
}

}  // namespace ravlin
