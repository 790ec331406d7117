/*
 * Implements the links of the test block to its record and layout, and the class setup that layout
 * tests run on. Block and record point to each other, and ownership of the pair passes to the
 * converter once the block is attached. Classes must be registered before a drawing is made and
 * reset only after it is gone.
 */
#include "LayoutFixtures.h"

#include "CAD/model/ClassRegistration.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/EntryLinks.h"

namespace ravlin::testing {

KW_DEFINE_OBJECT_CLASS(TestBlock, TkwDXFTable, {})
KW_DEFINE_OBJECT_CLASS(BoxEntity, TkwDXFObjectEntity, {})
KW_DEFINE_OBJECT_CLASS(TestLayer, TkwDXFOwneredItem, {})

int TestBlock::Made = 0;
int TestBlock::Freed = 0;

void TestBlock::BeforeFree() {
    TkwDXFTable::BeforeFree();
    // The layout forgets a block that goes.
    if (auto* layout = dynamic_cast<IkwLayoutLink*>(std::exchange(FLayout, nullptr)))
        layout->SetPaperSpaceBlock(nullptr);
    // Emptied first, so nothing called below can reach the record through this block again.
    TkwDXFBlockRecord* record = std::exchange(FRecord, nullptr);
    if (!record) return;
    record->DetachBlock();
    if (FOwnedRecord)
        FOwnedRecord.reset();
    else if (TkwDXFConverter* store = record->StoreOwner())
        store->DropObject(record);
}

void TestBlock::SetBlockRecord(TkwDXFEntity* record) {
    // Only a record that goes calls this, and the record the block owns goes only with it.
    FRecord = dynamic_cast<TkwDXFBlockRecord*>(record);
}

void TestBlock::AttachConverter(TkwDXFConverter* converter) {
    TkwDXFTable::AttachConverter(converter);
    if (!converter) return;
    // A block made by name hands over the record it owns; a block made by its record is taken out
    // of that record. Either way the converter keeps both from here on.
    if (FOwnedRecord) converter->Keep(std::move(FOwnedRecord));
    if (FRecord)
        if (TkwOwned<> self = FRecord->TakeOwnedBlock()) converter->Keep(std::move(self));
}

void TestBlock::OwnRecord(TkwOwned<TkwDXFBlockRecord> record) {
    FOwnedRecord = std::move(record);
    FRecord = FOwnedRecord.get();
}

void RegisterLayoutTestClasses() {
    // Clears registrations left by an earlier test before adding these.
    FreeEntityClassRegistry();
    RegisterDrawingObjectClasses();
    SetBlockFactory(
        [](TkwDXFBlockRecord* record) -> TkwOwned<> { return MakeEntity<TestBlock>(record); });
    // A block made by name comes with its record, as real blocks do.
    RegisterEntityClass("TkwDXFBlock", 0, []() -> TkwOwned<> {
        TkwOwned<TestBlock> block = MakeEntity<TestBlock>();
        block->OwnRecord(MakeEntity<TkwDXFBlockRecord>(block.get()));
        return block;
    });
    RegisterEntityClass("TkwDXFLayer", 0, []() -> TkwOwned<> { return MakeEntity<TestLayer>(); });
    TestBlock::Made = TestBlock::Freed = 0;
}

void ResetLayoutTestClasses() {
    SetBlockFactory(nullptr);
    FreeEntityClassRegistry();
}

TkwConverterRef<> MakeTestDrawing() {
    return MakeConverter<>();
}

}  // namespace ravlin::testing
