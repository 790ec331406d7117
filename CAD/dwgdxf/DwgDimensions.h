#pragma once
// Decoders of the seven dimension entities of R13 to R2018. A dimension is an insert of the
// anonymous block its file carries, so the decoders take that block, the style, the definition
// points and the insert's placement, and skip what only a regenerator would need.
#include <cstdint>
#include <memory>

#include "CAD/base/ExtendedData.h"
#include "CAD/dwgdxf/DwgInserts.h"

namespace ravlin {

class TdwgDimension : public TdwgInsert {
public:
    // The "ACAD" block carries the overrides; it is handed to the dimension once it is read.
    bool CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) override;
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
    // The data every kind shares, then the kind's own.
    void ReadEntityData(TkwBitCursor& c) override;

protected:
    virtual void ReadKindData(TkwBitCursor& c) = 0;
    // The model's type bits joined to the flags the common data set.
    void AddTypeBits(int32_t bits);

    uint64_t FStyle = 0;

private:
    std::unique_ptr<TkwCADExtendedData> FOverrides;
};

class TdwgDimOrdinate : public TdwgDimension {
protected:
    void ReadKindData(TkwBitCursor& c) override;
};

class TdwgDimLinear : public TdwgDimension {
protected:
    void ReadKindData(TkwBitCursor& c) override;
};

class TdwgDimAligned : public TdwgDimension {
protected:
    void ReadKindData(TkwBitCursor& c) override;
};

class TdwgDimAngular3P : public TdwgDimension {
protected:
    void ReadKindData(TkwBitCursor& c) override;
};

class TdwgDimAngular2L : public TdwgDimension {
protected:
    void ReadKindData(TkwBitCursor& c) override;
};

class TdwgDimRadius : public TdwgDimension {
protected:
    void ReadKindData(TkwBitCursor& c) override;
    virtual void ApplyDimType() { AddTypeBits(4); }
};

// The points of a radius in the other order: the far arc point first.
class TdwgDimDiameter : public TdwgDimRadius {
protected:
    void ReadKindData(TkwBitCursor& c) override;
    void ApplyDimType() override { AddTypeBits(3); }
};

}  // namespace ravlin
