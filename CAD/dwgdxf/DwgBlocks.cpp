#include "CAD/dwgdxf/DwgBlocks.h"

#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Sections.h"

namespace ravlin {

TkwDXFEntity* TdwgBlock::GetOwnerEntity(TdwgReader* reader) {
    TkwDXFConverter* conv = reader->Conv();
    return conv ? conv->GetSection(csBlocks) : nullptr;
}

int32_t TdwgBlock::AddToOwner(TkwDXFEntity* group) {
    if (!FOwnerObject || !FEntityPtr) return -1;
    const int32_t at = group->IndexOfEntity(FEntityPtr);
    if (at >= 0) return at;
    // The block of that name stays; this one is left to the reader, which drops it.
    if (group->FindEntByName(FEntityPtr->Name())) return -1;
    return group->AddEntity(FEntityPtr);
}

void TdwgBlock::ReadEntityData(TkwBitCursor& c) {
    TdwgBlockData d;
    ReadFields(c, d);
    // A BLOCK no record claimed has only its own name to go by.
    if (!FOfRecord && FEntityPtr && FEntityPtr->Name().empty()) FEntityPtr->SetName(d.Name);
}

void TdwgBlock::SetBlock(TkwDXFEntity* block) {
    UseModelEntity(block);
    FOfRecord = true;
}

}  // namespace ravlin
