#include "CAD/dwgdxf/DwgEntity.h"

#include <typeinfo>

#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/ColorTableEntries.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Sections.h"

namespace ravlin {

namespace {

// Line-type flags of R2000 and later.
enum : uint8_t { kLTypeByLayer = 0, kLTypeByBlock = 1, kLTypeContinuous = 2, kLTypeHandle = 3 };

// The colour-book colour of an entity colour is stored as a handle.
constexpr uint16_t kColorBookFlag = 0x4000;

TkwDXFEntity* LineTypeOrNull(TkwDXFEntity* entity) {
    return IsLineTypeEntity(entity) ? entity : nullptr;
}

}  // namespace

TkwDWGVersion TdwgEntity::Version() const {
    return FReader->Version();
}

void TdwgEntity::ReadData(TkwBitCursor& c) {
    const TkwDWGVersion v = Version();
    if (DwgReadB(c)) SkipGraphics(c);
    if (v <= acR14) SetBitSize(DwgReadRL(c));
    FMode = DwgReadBB(c);
    FReactorsCount = DwgReadBL(c);
    if (v >= acR2004) FXDicHandlePresent = DwgReadB(c) == 0;
    if (v >= acR2013) DwgReadB(c);  // binary data present: not kept
    if (v <= acR14) FByLayerLType = DwgReadB(c);
    // From R2004 entities are listed by their owners and link to no neighbours.
    FNoLinks = v >= acR2004 || DwgReadB(c);
    if (!FColorReader) throw EdwgError("DWG entity colour without a colour reader");
    FColorReader->SetObject(this);
    FColor = FColorReader->ReadENC(&c);
    FColorFlags = FColorReader->GetFlags();
    FLineTypeScale = DwgReadBD(c);
    if (v >= acR2000) FStandardLType = DwgReadBB(c);
    if (v >= acR2007) {
        FMaterialFlags = DwgReadBB(c);
        DwgReadRC(c);  // shadow flags
    }
    if (v >= acR2000) FPlotStyleFlags = DwgReadBB(c);
    if (v >= acR2010) FVisualStyles = static_cast<uint8_t>(DwgReadB(c) + DwgReadB(c) + DwgReadB(c));
    FVisibility = DwgReadBS(c) != 1;
    if (v >= acR2000) SetLineWeightIndex(DwgReadRC(c));
    ReadEntityData(c);
    if (!FCorrectData) return;
    PlaceHandleStream();
    ReadCommonHandles(c);
}

void TdwgEntity::PlaceHandleStream() {
    if (Version() >= acR2007 || FBitSize <= 0) return;
    const uint64_t start = FObjectBeginning + uint64_t(FBitSize);
    if (start > FDataCursor.End) throw EdwgError("DWG entity handles outside the object");
    FHandleCursor = FDataCursor;
    FHandleCursor.Pos = start;
    FPHnds = &FHandleCursor;
}

void TdwgEntity::ReadCommonHandles(TkwBitCursor& c) {
    const TkwDWGVersion v = Version();
    ReadOwnerAndReactors(c);
    if (v <= acR14) {
        FLayer = ReadHandleRef();
        if (!FByLayerLType) FLType = ReadHandleRef();
    }
    if (FNoLinks) {
        FSibling = FHandle + 1;
    } else {
        ReadHandleRef();  // the previous entity
        FSibling = ReadHandleRef();
    }
    if (v >= acR2004 && (FColorFlags & kColorBookFlag)) FDbColor = ReadHandleRef();
    if (v >= acR2000) {
        FLayer = ReadHandleRef();
        if (FStandardLType == kLTypeHandle) FLType = ReadHandleRef();
        if (FPlotStyleFlags == 3) ReadHandleRef();
    }
    if (v >= acR2007 && FMaterialFlags == 3) ReadHandleRef();
    for (uint8_t i = 0; i < FVisualStyles; ++i) ReadHandleRef();
}

void TdwgEntity::ReadOwnerAndReactors(TkwBitCursor&) {
    if (FMode == 0) FOwner = ReadHandleRef();
    ReadReactorsAndXDict();
}

void TdwgEntity::SkipGraphics(TkwBitCursor& c) {
    const uint64_t size =
        Version() >= acR2010 ? DwgReadBLL(c) : static_cast<uint32_t>(DwgReadRL(c));
    if (size > BitCursorRemaining(c) / 8) throw EdwgError("DWG entity graphics run past its data");
    c.Pos += size * 8;
}

void TdwgEntity::ResolveOwner(TdwgReader* reader) {
    if (FMode == 0) {
        TdwgObject::ResolveOwner(reader);
        return;
    }
    FOwnerObject = FMode == 1 ? reader->PaperBlock() : reader->ModelBlock();
}

void TdwgEntity::Finish(TdwgReader* reader) {
    TdwgObject::Finish(reader);
    TkwDXFEntity* e = Entity();
    if (!e) return;
    e->SetLineWeight(FLineWeight);
    e->SetVisibility(FVisibility);
    e->SetLineTypeScale(FLineTypeScale);
    ApplyLineType(reader);
    e->SetLayer(FLayer ? dynamic_cast<TkwDXFLayer*>(reader->FindObject(FLayer)) : nullptr);
    TkwColorCAD color = FColor;
    if (FDbColor != 0) {
        // The colour-book object's own class, not one of the table entries built on it.
        const TkwDXFEntity* book = reader->FindObject(FDbColor);
        if (book && typeid(*book) == typeid(TkwDXFCustomColor)) color = book->ColorCAD();
    }
    e->SetColorCAD(color);
}

void TdwgEntity::ApplyLineType(TdwgReader* reader) {
    TkwDXFEntity* lineType = nullptr;
    switch (FStandardLType) {
        case kLTypeByBlock:
            lineType = reader->StandardLineType(0);
            break;
        case kLTypeContinuous:
            lineType = reader->StandardLineType(2);
            break;
        case kLTypeHandle:
            lineType = LineTypeOrNull(reader->FindObject(FLType));
            break;
        default:
            lineType = FLType != 0 ? LineTypeOrNull(reader->FindObject(FLType))
                                   : reader->StandardLineType(1);
            break;
    }
    Entity()->SetLineType(lineType);
}

}  // namespace ravlin
