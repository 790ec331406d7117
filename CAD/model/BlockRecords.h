#pragma once
// Block records and the BLOCK_RECORD table. Every block has exactly one record, through which
// the file formats address it by handle. The two are made together: MakeBlock makes the record
// of a new block, a new record makes its block. Until the pair joins a database the one made
// first owns the other (and its creator's TkwOwned owns that one); as either of them attaches
// to a database, the store takes both, and from then on the database frees them. The
// BLOCK_RECORD table has no list of its own: it presents the BLOCKS section, each block as its
// record.
#include <string>

#include "CAD/model/PenEntity.h"
#include "CAD/model/Table.h"

namespace ravlin {

class IkwBlockLink;
class TkwDXFBlockRecord;

// Makes the block of a new record, already knowing that record, so the block makes none of its
// own. The block unit installs it when the library starts; until then records have no block.
using TkwBlockFactory = TkwOwned<> (*)(TkwDXFBlockRecord* record);
void SetBlockFactory(TkwBlockFactory factory);

class TkwDXFBlockRecord : public TkwDXFPenTableItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Makes its block through the block factory, and owns it until either joins a database.
    TkwDXFBlockRecord();
    // The record of a block that exists already and owns it (see MakeBlock).
    explicit TkwDXFBlockRecord(TkwDXFEntity* block) : FBlock(block) {}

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
    TkwLooseObjects* LooseObjects(bool make) override;
    std::string EntName() const override;
    // Given the BLOCK_RECORD table of the record's drawing, the record moves there: its block
    // leaves the group that holds it and joins that table's BLOCKS section. Such a table of
    // another drawing or outside one is refused and the record stays where it is. Any other
    // owner (a list that took the record, or null) is only noted; the block stays.
    void SetOwner(TkwDXFEntity* owner) override;
    // Attached to a database, the record hands the block it owns to the database's store.
    void AttachConverter(TkwDXFConverter* converter) override;

    TkwDXFEntity* Block() const { return FBlock; }
    // The block calls this as it goes, so the record lets it alone.
    void DetachBlock();
    // The block while the record owns it, for the store the pair joins; null after.
    TkwOwned<> TakeOwnedBlock() { return std::move(FOwnedBlock); }

private:
    TkwDXFEntity* FBlock = nullptr;
    // Set only while the record owns its block: neither has joined a database yet.
    TkwOwned<> FOwnedBlock;
    std::string FDescription;
};

// The links of a block (the block class's or a stand-in's); null for anything else.
const IkwBlockLink* BlockLinksOf(const TkwDXFEntity* block);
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
