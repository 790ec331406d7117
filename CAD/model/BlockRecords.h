#pragma once
// Block records and the BLOCK_RECORD table. Every block has exactly one record, through which
// the file formats address it by handle; the block owns its record. The BLOCK_RECORD table has
// no list of its own: it presents the BLOCKS section, each block as its record.
#include <string>

#include "CAD/model/PenEntity.h"
#include "CAD/model/Table.h"

namespace ravlin {

class TkwDXFBlockRecord;

// Makes the block of a new record, already knowing that record, so the block makes none of its
// own. The block unit installs it when the library starts; until then records have no block.
using TkwBlockFactory = TkwOwned<> (*)(TkwDXFBlockRecord* record);
void SetBlockFactory(TkwBlockFactory factory);

class TkwDXFBlockRecord : public TkwDXFPenTableItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFBlockRecord();

    std::string Description() const override { return FDescription; }
    void SetDescription(std::string_view value) override { FDescription = value; }
    void BeforeFree() override;
    void ReleaseItems() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // The record's children are its block's entities.
    int32_t AddEntity(TkwDXFEntity* entity) override;
    TkwDXFEntity* DeleteEntity(int32_t index) override;
    void ExchangeEntity(int32_t index1, int32_t index2) override;
    int32_t IndexOfEntity(const TkwDXFEntity* entity) const override;
    int32_t IndexOfName(std::string_view name) const override;
    bool InsertEntity(int32_t index, TkwDXFEntity* entity) override;
    std::string EntName() const override;
    // Given the BLOCK_RECORD table of the record's drawing, the record moves there: its block
    // leaves the group that holds it and joins that table's BLOCKS section. Such a table of
    // another drawing or outside one is refused and the record stays where it is. Any other
    // owner (a list that took the record, or null) is only noted; the block stays.
    void SetOwner(TkwDXFEntity* owner) override;

    TkwDXFEntity* Block() const { return FBlock; }
    // The block calls this before it frees its record, so the record lets it alone.
    void DetachBlock() { FBlock = nullptr; }

private:
    TkwDXFEntity* FBlock = nullptr;
    std::string FDescription;
};

// The record of a block; null for anything else.
TkwDXFBlockRecord* BlockRecordOf(const TkwDXFEntity* block);
// The block of a record; null for anything else.
TkwDXFEntity* BlockOf(const TkwDXFEntity* record);

class TkwDXFBlockRecords : public TkwDXFTable {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFBlockRecords();

    int32_t AddToNameIndex(TkwDXFEntity* entity) override;
    int32_t RemoveFromNameIndex(TkwDXFEntity* entity) override;
    int32_t Count() const override;
    TkwDXFEntity* GetEntity(int32_t index) const override;
    std::string Name() const override { return "BLOCK_RECORD"; }
    void ResolveReferences(TkwDXFConverter* converter) override;
    void SetEntity(int32_t index, TkwDXFEntity* entity) override;
    // The blocks stay: the table holds nothing of its own.
    void Clear(bool doFree) override;
    int32_t AddEntity(TkwDXFEntity* entity) override;
    TkwDXFEntity* DeleteEntity(int32_t index) override;
    void ExchangeEntity(int32_t index1, int32_t index2) override;
    int32_t IndexOfEntity(const TkwDXFEntity* entity) const override;
    int32_t IndexOfName(std::string_view name) const override;
    bool InsertEntity(int32_t index, TkwDXFEntity* entity) override;
    TkwDXFEntity* FindEntByName(std::string_view name) const override;

    // The BLOCKS section, looked up in the database on first use.
    TkwDXFEntity* Blocks() const;

private:
    mutable TkwDXFEntity* FBlocks = nullptr;
};

}  // namespace ravlin
