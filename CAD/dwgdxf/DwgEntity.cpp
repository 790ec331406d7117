/*
 * Reads what all graphical entities share and later writes it into the drawing object. ReadData
 * takes the common fields, lets the type read its own, then moves to the handles, each step
 * starting from what the one before left. Handles stay numbers until Finish looks them up.
 */
#include "CAD/dwgdxf/DwgEntity.h"

#include <typeinfo>

#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/ColorTableEntries.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Sections.h"

namespace ravlin {

namespace {

TkwDXFEntity* LineTypeOrNull(TkwDXFEntity* entity) {
    return IsLineTypeEntity(entity) ? entity : nullptr;
}

}  // namespace

// Needs FReader to be set, so nothing that asks for the version may run before that.
TkwDWGVersion TdwgEntity::Version() const {
    return FReader->Version();
}

void TdwgEntity::ReadData(TkwBitCursor& c) {
    const TkwDWGVersion v = Version();
    // The callback steps over stored graphics at their place among the common fields, so the
    // fields after them are read from the right bit.
    ReadObjectFields(c, FCommon, [&] { SkipGraphics(c); });
    if (v <= acR14) SetBitSize(FCommon.BitSize);
    FReactorsCount = FCommon.ReactorCount;
    if (v >= acR2004) FXDicHandlePresent = !FCommon.NoXDict;
    if (v >= acR2000) SetLineWeightIndex(FCommon.LineWeight);
    ReadEntityData(c);
    if (!FCorrectData) return;
    PlaceHandleStream();
    ReadCommonHandles(c);
}

void TdwgEntity::PlaceHandleStream() {
    if (Version() >= acR2007 || FBitSize <= 0) return;
    const uint64_t start = FObjectBeginning + uint64_t(FBitSize);
    // With the object at bit 800 and a size of 240, handles start at bit 1040. A start exactly at
    // the end is accepted.
    if (start > FDataCursor.End) throw EdwgError("DWG entity handles outside the object");
    FHandleCursor = FDataCursor;
    FHandleCursor.Pos = start;
    FPHnds = &FHandleCursor;
}

void TdwgEntity::ReadCommonHandles(TkwBitCursor& c) {
    ReadOwnerAndReactors(c);
    TdwgEntityHandles d;
    ReadObjectFields(c, d, FCommon);
    FLayer = d.Layer;
    FLType = d.LType;
    // Without stored links the next entity is taken to have the following handle, so 0x2A is
    // followed by 0x2B.
    FSibling = FCommon.NoLinks ? FHandle + 1 : d.Next;
    FDbColor = d.ColorBook;
}

void TdwgEntity::ReadOwnerAndReactors(TkwBitCursor&) {
    // Other modes store no owner handle, and reading one would shift every handle after it.
    // ResolveOwner supplies the paper or model block instead.
    if (FCommon.Mode == 0) FOwner = ReadHandleRef();
    ReadReactorsAndXDict();
}

uint64_t TdwgEntity::ReadGraphicsSize(TkwBitCursor& c) {
    TdwgGraphicsHead d;
    ReadFields(c, d);
    // Dividing the remaining bits avoids the overflow that multiplying a huge size could cause.
    // With 100 bits left, 12 bytes pass and 13 raise.
    if (d.Size > BitCursorRemaining(c) / 8)
        throw EdwgError("DWG entity graphics run past its data");
    return d.Size;
}

void TdwgEntity::SkipGraphics(TkwBitCursor& c) {
    // The size is read first, which itself moves c.Pos, and the skip is added to the moved
    // position.
    c.Pos += ReadGraphicsSize(c) * 8;
}

void TdwgEntity::ResolveOwner(TdwgReader* reader) {
    if (FCommon.Mode == 0) {
        TdwgObject::ResolveOwner(reader);
        return;
    }
    FOwnerObject = FCommon.Mode == 1 ? reader->PaperBlock() : reader->ModelBlock();
}

void TdwgEntity::Finish(TdwgReader* reader) {
    TdwgObject::Finish(reader);
    TkwDXFEntity* e = Entity();
    if (!e) return;
    e->SetLineWeight(FLineWeight);
    e->SetVisibility(FCommon.Invisibility != 1);
    e->SetLineTypeScale(FCommon.LineTypeScale);
    ApplyLineType(reader);
    e->SetLayer(FLayer ? ObjectAs<TkwDXFLayer>(reader->FindObject(FLayer)) : nullptr);
    TkwColorCAD color = FCommon.Color;
    if (FDbColor != 0) {
        // The colour-book object's own class, not one of the table entries built on it.
        const TkwDXFEntity* book = reader->FindObject(FDbColor);
        // Any other object behind the handle leaves the entity's own colour in place.
        if (book && typeid(*book) == typeid(TkwDXFCustomColor)) color = book->ColorCAD();
    }
    e->SetColorCAD(color);
}

void TdwgEntity::ApplyLineType(TdwgReader* reader) {
    TkwDXFEntity* lineType = nullptr;
    switch (FCommon.LTypeFlags) {
        case dltByBlock:
            lineType = reader->StandardLineType(0);
            break;
        case dltContinuous:
            lineType = reader->StandardLineType(2);
            break;
        case dltHandle:
            lineType = LineTypeOrNull(reader->FindObject(FLType));
            break;
        default:
            // A handle of 0 selects standard line type 1. A handle to something that is not a line
            // type gives null.
            lineType = FLType != 0 ? LineTypeOrNull(reader->FindObject(FLType))
                                   : reader->StandardLineType(1);
            break;
    }
    Entity()->SetLineType(lineType);
}

}  // namespace ravlin
