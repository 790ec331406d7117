#include "CAD/model/BlockRecords.h"

#include <atomic>
#include <cassert>
#include <utility>

#include "CAD/model/BlockLinks.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/LooseObjects.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFBlockRecord, TkwDXFPenTableItem, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFBlockRecords, TkwDXFTable, {})

namespace {

// Set again by each load's class registration while loads on other threads make records.
std::atomic<TkwBlockFactory> gBlockFactory{nullptr};

IkwBlockBackLinks* Links(TkwDXFEntity* block) {
    return dynamic_cast<IkwBlockBackLinks*>(block);
}

}  // namespace

void SetBlockFactory(TkwBlockFactory factory) {
    gBlockFactory.store(factory, std::memory_order_relaxed);
}

const IkwBlockLink* BlockLinksOf(const TkwDXFEntity* block) {
    // The block class first: a cross cast to the links walks the whole type tree, and the
    // links are the block class's but for stand-ins.
    if (const IkwBlockLink* links = ObjectAs<const TkwDXFBlock>(block)) return links;
    return dynamic_cast<const IkwBlockLink*>(block);
}

TkwDXFBlockRecord* BlockRecordOf(const TkwDXFEntity* block) {
    const IkwBlockLink* links = BlockLinksOf(block);
    return links ? ObjectAs<TkwDXFBlockRecord>(links->BlockRecord()) : nullptr;
}

TkwDXFEntity* BlockOf(const TkwDXFEntity* record) {
    auto* r = ObjectAs<const TkwDXFBlockRecord>(record);
    return r ? r->Block() : nullptr;
}

// ----- the record

TkwDXFBlockRecord::TkwDXFBlockRecord() {
    if (const TkwBlockFactory factory = gBlockFactory.load(std::memory_order_relaxed))
        FOwnedBlock = factory(this);
    FBlock = FOwnedBlock.get();
}

void TkwDXFBlockRecord::AttachConverter(TkwDXFConverter* converter) {
    TkwDXFPenTableItem::AttachConverter(converter);
    if (!converter) return;
    // The pair joins the store whichever of them owns the other.
    if (FOwnedBlock) converter->Keep(std::move(FOwnedBlock));
    if (auto* block = dynamic_cast<TkwDXFBlock*>(FBlock))
        if (TkwOwned<> self = block->TakeOwnedRecord()) converter->Keep(std::move(self));
}

void TkwDXFBlockRecord::DetachBlock() {
    // Only a block that goes lets go of its record here, and the block the record owns goes
    // only with the record, which takes it out of FBlock first.
    assert(!FOwnedBlock || FOwnedBlock.get() != FBlock);
    FBlock = nullptr;
}

void TkwDXFBlockRecord::BeforeFree() {
    TkwDXFPenTableItem::BeforeFree();
    // A block in the BLOCKS section stays there without its record, and without users, which
    // named it through the record; a block that belongs to nobody goes with the record
    // (ReleaseItems).
    if (FBlock && FBlock->Owner()) {
        if (IkwBlockBackLinks* links = Links(FBlock)) {
            links->DropUsers();
            links->SetBlockRecord(nullptr);
        }
        // Listed, it stays: the store of its tree keeps it, or the loose store of the group
        // that lists it in a tree without one.
        if (FOwnedBlock) {
            if (TkwDXFConverter* store = FBlock->StoreOwner())
                store->Keep(std::move(FOwnedBlock));
            else if (TkwLooseObjects* loose = FBlock->Owner()->LooseObjects(true))
                loose->Take(std::move(FOwnedBlock));
        }
        DetachBlock();
    }
}

void TkwDXFBlockRecord::ReleaseItems() {
    TkwDXFPenTableItem::ReleaseItems();
    if (!FBlock) return;
    // Users let go while they still find the block through this record.
    if (IkwBlockBackLinks* links = Links(FBlock)) {
        links->DropUsers();
        links->SetBlockRecord(nullptr);
    }
    TkwDXFEntity* block = std::exchange(FBlock, nullptr);
    if (FOwnedBlock) {
        FOwnedBlock.reset();
    } else if (TkwDXFConverter* store = block->StoreOwner()) {
        store->DropObject(block);
    }
    // Otherwise the block is its creator's, and it has let go of the record as told above.
}

void TkwDXFBlockRecord::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFPenTableItem::AssignEntity(source);
    if (source && source != this) SetDescription(source->Description());
}

int32_t TkwDXFBlockRecord::AddEntity(TkwDXFEntity* entity) {
    return FBlock ? FBlock->AddEntity(entity) : -1;
}

TkwDXFEntity* TkwDXFBlockRecord::DeleteEntity(int32_t index) {
    return FBlock ? FBlock->DeleteEntity(index) : nullptr;
}

void TkwDXFBlockRecord::ExchangeEntity(int32_t index1, int32_t index2) {
    if (FBlock) FBlock->ExchangeEntity(index1, index2);
}

int32_t TkwDXFBlockRecord::IndexOfEntity(const TkwDXFEntity* entity) const {
    return FBlock ? FBlock->IndexOfEntity(entity) : -1;
}

int32_t TkwDXFBlockRecord::IndexOfName(std::string_view name) const {
    return FBlock ? FBlock->IndexOfName(name) : -1;
}

bool TkwDXFBlockRecord::InsertEntity(int32_t index, TkwDXFEntity* entity) {
    return FBlock && FBlock->InsertEntity(index, entity);
}

TkwLooseObjects* TkwDXFBlockRecord::LooseObjects(bool make) {
    return FBlock ? FBlock->LooseObjects(make) : nullptr;
}

void TkwDXFBlockRecord::SetOwner(TkwDXFEntity* owner) {
    auto* table = dynamic_cast<TkwDXFBlockRecords*>(owner);
    TkwDXFEntity* blocks = table ? table->Blocks() : nullptr;
    // Any other owner is a list that took the record, and the table is named by the block as
    // it joins BLOCKS: both are noted as they are.
    if (!table || (FBlock && blocks && FBlock->Owner() == blocks)) {
        TkwDXFPenTableItem::SetOwner(owner);
        return;
    }
    if (!blocks || !FBlock) return;
    // The database that keeps the record keeps its block: a table of another one is refused.
    TkwDXFConverter* mine = StoreOwner() ? StoreOwner() : FBlock->Converter();
    if (mine && mine != table->Converter()) return;
    if (TkwDXFEntity* holder = FBlock->Owner()) holder->RemoveEntity(FBlock);
    table->AddEntity(this);
}

std::string TkwDXFBlockRecord::EntName() const {
    std::string name = Name();
    return name.empty() ? TkwDXFPenTableItem::EntName() : name;
}

// ----- the table

TkwDXFBlockRecords::TkwDXFBlockRecords() {
    TkwDXFTable::SetName("BLOCK_RECORD");
}

TkwDXFEntity* TkwDXFBlockRecords::Blocks() const {
    if (!FBlocks)
        if (TkwDXFConverter* conv = Converter()) FBlocks = conv->GetSection(csBlocks);
    return FBlocks;
}

int32_t TkwDXFBlockRecords::AddToNameIndex(TkwDXFEntity* entity) {
    TkwDXFEntity* blocks = Blocks();
    return blocks ? blocks->AddToNameIndex(BlockOf(entity)) : -1;
}

int32_t TkwDXFBlockRecords::RemoveFromNameIndex(TkwDXFEntity* entity) {
    TkwDXFEntity* blocks = Blocks();
    return blocks ? blocks->RemoveFromNameIndex(BlockOf(entity)) : -1;
}

int32_t TkwDXFBlockRecords::Count() const {
    TkwDXFEntity* blocks = Blocks();
    return blocks ? blocks->Count() : 0;
}

TkwDXFEntity* TkwDXFBlockRecords::GetEntity(int32_t index) const {
    TkwDXFEntity* blocks = Blocks();
    return blocks ? BlockRecordOf(blocks->GetEntity(index)) : nullptr;
}

void TkwDXFBlockRecords::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFTable::ResolveReferences(converter);
    FBlocks = converter ? converter->GetSection(csBlocks) : nullptr;
}

void TkwDXFBlockRecords::SetEntity(int32_t index, TkwDXFEntity* entity) {
    TkwDXFEntity* blocks = Blocks();
    if (blocks && entity) blocks->SetEntity(index, BlockOf(entity));
}

void TkwDXFBlockRecords::Clear(bool) {}

int32_t TkwDXFBlockRecords::AddEntity(TkwDXFEntity* entity) {
    TkwDXFEntity* blocks = Blocks();
    TkwDXFEntity* block = BlockOf(entity);
    return blocks && block ? blocks->AddEntity(block) : -1;
}

TkwDXFEntity* TkwDXFBlockRecords::DeleteEntity(int32_t index) {
    TkwDXFEntity* blocks = Blocks();
    if (!blocks) return nullptr;
    TkwDXFBlockRecord* record = BlockRecordOf(blocks->GetEntity(index));
    blocks->DeleteEntity(index);
    return record;
}

void TkwDXFBlockRecords::ExchangeEntity(int32_t index1, int32_t index2) {
    if (TkwDXFEntity* blocks = Blocks()) blocks->ExchangeEntity(index1, index2);
}

int32_t TkwDXFBlockRecords::IndexOfEntity(const TkwDXFEntity* entity) const {
    TkwDXFEntity* blocks = Blocks();
    TkwDXFEntity* block = BlockOf(entity);
    return blocks && block ? blocks->IndexOfEntity(block) : -1;
}

int32_t TkwDXFBlockRecords::IndexOfName(std::string_view name) const {
    TkwDXFEntity* blocks = Blocks();
    return blocks ? blocks->IndexOfName(name) : -1;
}

bool TkwDXFBlockRecords::InsertEntity(int32_t index, TkwDXFEntity* entity) {
    TkwDXFEntity* blocks = Blocks();
    TkwDXFEntity* block = BlockOf(entity);
    return blocks && block && blocks->InsertEntity(index, block);
}

TkwDXFEntity* TkwDXFBlockRecords::FindEntByName(std::string_view name) const {
    TkwDXFEntity* blocks = Blocks();
    return blocks ? BlockRecordOf(blocks->FindEntByName(name)) : nullptr;
}

}  // namespace ravlin
