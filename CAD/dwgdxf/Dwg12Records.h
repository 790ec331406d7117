#pragma once
// The records of drawings before R13: one decoder class per record type, chosen through the
// record-type table. Each decoder reads its record at the reader's cursor into one drawing
// object kept in the reader's store; group records (BLOCK, INSERT, DIMENSION, POLYLINE) read the
// records that follow them as their items.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace ravlin {

class Tdwg11Reader;
class TkwDXFBlock;
class TkwDXFEntity;

class Tdwg12Object {
public:
    virtual ~Tdwg12Object() = default;

    // Reads the record whose type byte lies at pos (the cursor is just past it): its header and
    // data, then the records that belong to it up to end. pos ends past all of them.
    void Read(Tdwg11Reader& r, size_t& pos, size_t end);
    // The drawing object read; null for a record this reader does not decode.
    TkwDXFEntity* Entity() const { return FEntity; }
    uint8_t Flags() const { return FFlags; }
    uint16_t Options() const { return FOptions; }
    // The record's length counted from its type byte; 8 when the file gives 0.
    size_t Length() const { return FLength == 0 ? 8 : FLength; }

protected:
    // The flag byte and the record length.
    virtual void ReadHeader(Tdwg11Reader& r);
    virtual void ReadData(Tdwg11Reader&) {}
    virtual void ReadItems(Tdwg11Reader&, size_t&, size_t) {}
    // Drops what this record pushed on the elevation stack.
    virtual void EndRead(Tdwg11Reader& r);

    TkwDXFEntity* FEntity = nullptr;
    uint16_t FOptions = 0;
    uint8_t FFlags = 0;
    size_t FLength = 0;
    bool FElevationPushed = false;
};

// The decoder of a record type (0..255); a type without a class gets one that reads only its
// header.
std::unique_ptr<Tdwg12Object> MakeDwg12Record(int32_t type);
// The decoder of a BLOCK record of the block section, reading into block (null: a record no
// block-table entry claims, read and dropped with its entities).
std::unique_ptr<Tdwg12Object> MakeDwg12BlockRecord(TkwDXFBlock* block);

}  // namespace ravlin
