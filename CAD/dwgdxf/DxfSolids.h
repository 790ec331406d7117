#pragma once
// The reader of ACIS entities (REGION, 3DSOLID, BODY and the surfaces): their SAT text lines,
// group 1 beginning a line and group 3 continuing one. The model parses the lines after loading.
// From R2013 the entities carry no lines: their binary ACIS data stands in the ACDSDATA section
// near the end of the file, one record per entity keyed by its handle, and is given to them when
// that section ends.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "CAD/dwgdxf/DxfEntities.h"
#include "CAD/dwgdxf/DxfSections.h"

namespace ravlin {

class TdxfACIS : public TdxfPenLine {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    std::vector<std::string> FData;
};

// The ACDSDATA section: schemas (not read) and records.
class TdxfAcDsData : public TdxfCustomSection {
public:
    void ReadChildren(TdxfReader& AReader) override;
    // The first binary ACIS data of a handle is kept.
    void AddAcisData(uint64_t AHandle, std::vector<uint8_t>&& AData);

private:
    // To the ACIS entities without SAT lines of every block, by their handles.
    void GiveAcisData(TdxfReader& AReader);

    std::unordered_map<uint64_t, std::vector<uint8_t>> FAcisData;
};

// One record: the handle of its entity (320), then named fields; a binary field announces its
// size (94) and follows in chunks (310).
class TdxfAcDsRecord : public TdxfObject {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    // Keeps the field read last when it holds binary ACIS data.
    void EndBinaryField();

    uint64_t FEntityHandle = 0;
    std::vector<uint8_t> FField;
    int64_t FFieldSize = -1;
    std::vector<uint8_t> FAcisData;
};

}  // namespace ravlin
