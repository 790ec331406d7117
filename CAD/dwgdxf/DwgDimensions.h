#pragma once
// Decoders of the seven dimension entities and of the leader of R13 to R2018. A dimension is an
// insert of the anonymous block its file carries, so the decoders take that block, the style,
// the definition points and the insert's placement, and skip what only a regenerator would need.
// A leader takes its vertices and its overrides, applied once its style is known.
#include <cstdint>
#include <memory>
#include <string_view>

#include "CAD/base/Enums.h"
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

class TkwDXFBlock;
class TkwDXFLeader;

class TdwgLeader : public TdwgEntity {
public:
    // The "ACAD" block: DSTYLE overrides, applied in Finish.
    bool CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) override;
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
    void ReadEntityData(TkwBitCursor& c) override;

private:
    void ApplyOverrides(TdwgReader* reader, TkwDXFLeader& leader);
    void ApplyLeaderArrow(TdwgReader* reader, TkwDXFLeader& leader);
    // Slot 1..4: the block of that name, else the standard arrow the name stands for.
    TkwDXFEntity* ArrowBlockByName(TdwgReader* reader, uint8_t slot, std::string_view name);
    // The block record of that handle, else the header's standard arrow of the slot.
    TkwDXFEntity* ArrowBlockByHandle(TdwgReader* reader, uint8_t slot, uint64_t handle);

    int32_t FAnnotationType = 3;
    double FArrowSize = 0;
    double FArrowSizeOverrides = 0;
    double FArrowScaleOverrides = 0;
    double FTextAnnotationWidth = 0;
    double FGAP = 0;
    uint64_t FDimStyle = 0;
    int32_t FHooklineDirectional = 1;
    TFPoint FHooklineVector{1, 0, 0};
    int32_t FTAD = -1;
    TkwDimNameVals FOverrides;
    uint64_t FAssociatedAnnotation = 0;
    std::unique_ptr<TkwCADExtendedData> FOverridesData;
};

}  // namespace ravlin
