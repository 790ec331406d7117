#pragma once
// The decoder base of every graphical object of R13 to R2018: the block of fields that begins
// each entity's data (mode, colour, line-type scale, flags, line weight), the handles that end
// it (owner, reactors, layer, line type, links), and the writing of those values into the
// drawing object once every object was read.
#include <cstdint>
#include <typeinfo>

#include "CAD/dwgdxf/DwgCommonFields.h"
#include "CAD/dwgdxf/DwgEntityFields.h"
#include "CAD/dwgdxf/DwgObject.h"

namespace ravlin {

class TdwgEntity : public TdwgObject {
public:
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
    void ResolveOwner(TdwgReader* reader) override;
    // The owner only in entity mode 0, then the reactors and the extension dictionary.
    void ReadOwnerAndReactors(TkwBitCursor& c) override;
    bool IsEntity() const override { return true; }
    void SetBitSize(int32_t bits) override { FBitSize = bits; }
    void SetObjectBeginning(uint64_t pos) override { FObjectBeginning = pos; }
    uint64_t GetObjectBeginning() const override { return FObjectBeginning; }
    int32_t GetBitSize() const override { return FBitSize; }

    // The fields of the entity's type, between the common data and the common handles.
    virtual void ReadEntityData(TkwBitCursor&) {}
    // Moves past the stored proxy graphics.
    virtual void SkipGraphics(TkwBitCursor& c);

    uint8_t Mode() const { return FCommon.Mode; }
    uint64_t LayerHandle() const { return FLayer; }
    uint64_t LTypeHandle() const { return FLType; }

protected:
    TkwDWGVersion Version() const;
    // The size in bytes of the stored graphics that follow; raises when the data cannot hold
    // them.
    uint64_t ReadGraphicsSize(TkwBitCursor& c);
    // The fields of D's description from C.
    template <class TData>
    void ReadFields(TkwBitCursor& c, TData& d) {
        TdwgFieldIn in(c, Version(), *this);
        DwgFields(in, d);
    }
    // The drawing object as the class the type makes; raises for any other.
    template <class T>
    T& EntityAs() const {
        TkwDXFEntity* entity = Entity();
        // Mostly the object is of the very class its type makes, whose name string is the one
        // of T's: no cast to search for (and no names compared when they differ).
        if (entity && typeid(*entity).name() == typeid(T).name()) return static_cast<T&>(*entity);
        T* e = dynamic_cast<T*>(entity);
        if (!e) throw EdwgError("DWG entity decoded into a drawing object of another kind");
        return *e;
    }
    // The common handles behind the entity's data.
    void ReadCommonHandles(TkwBitCursor& c);

    // The common data as read.
    TdwgEntityCommon FCommon;
    uint64_t FDbColor = 0;
    uint64_t FLayer = 0;
    uint64_t FLType = 0;

private:
    // Before R2007 the handles start where the size read in the head says, whatever the type's
    // fields left unread.
    void PlaceHandleStream();
    void ApplyLineType(TdwgReader* reader);

    TkwBitCursor FHandleCursor;
    uint64_t FObjectBeginning = 0;
    int32_t FBitSize = 0;
};

}  // namespace ravlin
