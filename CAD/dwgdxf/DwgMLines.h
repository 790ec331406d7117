#pragma once
// Decoders of multilines of R13 to R2018: the MLINESTYLE object with its elements and the MLINE
// entity with its vertices and their parameter lists.
#include <cstdint>
#include <vector>

#include "CAD/dwgdxf/DwgEntity.h"

namespace ravlin {

class TdwgMLStyle : public TdwgObject {
public:
    // The drawing's multiline styles when the file names no owner.
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
    // From R2018 the elements' line types follow the owner and reactors as handles.
    void ReadOwnerAndReactors(TkwBitCursor& c) override;

private:
    // Per element: its line-type index before R2018, its line type's handle from then on.
    std::vector<int64_t> FLTypes;
};

class TdwgMLine : public TdwgEntity {
public:
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
    void ReadEntityData(TkwBitCursor& c) override;

private:
    uint64_t FStyle = 0;
};

// The file's style flags in the model's order: the bit pairs 1-2, 32-64 and 512-1024 trade
// places.
int32_t DwgMLineStyleFlags(int32_t stored);

}  // namespace ravlin
