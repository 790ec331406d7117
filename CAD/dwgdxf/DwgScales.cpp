#include "CAD/dwgdxf/DwgScales.h"

#include "CAD/dwgdxf/DwgObjectFields.h"

#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/ContextData.h"
#include "CAD/model/Scales.h"

namespace ravlin {

void TdwgScale::ReadData(TkwBitCursor& c) {
    ReadObjectCommon(c);
    TdwgScaleData d;
    ReadObjectFields(c, d);
    if (auto* scale = dynamic_cast<TkwDXFScale*>(FEntityPtr)) {
        scale->SetDescription(d.Name);
        scale->SetLayoutScale(d.PaperUnits);
        scale->SetModelScale(d.DrawingUnits);
        scale->SetFlags(d.UnitScale);
    }
    ReadOwnerAndReactors(c);
}

void TdwgObjectContextData::ReadData(TkwBitCursor& c) {
    // Before R2000 the size in bits comes with the common fields, not with the head.
    if (FReader->Version() <= acR14) {
        TkwBitCursor size = c;
        FBitSize = DwgReadRL(size);
    }
    ReadObjectCommon(c);
    // The handles follow the data; from R2007 they have a stream of their own.
    if (FReader->Version() < acR2007)
        c = BitCursorAt(c, FObjectBeginning + static_cast<uint32_t>(FBitSize));
    ReadOwnerAndReactors(c);
    FScale = ReadHandleRef();
}

void TdwgObjectContextData::Finish(TdwgReader* reader) {
    TdwgObject::Finish(reader);
    auto* data = dynamic_cast<TkwDXFObjectContextData*>(FEntityPtr);
    if (data) data->SetScale(reader->FindObject(FScale));
}

}  // namespace ravlin
