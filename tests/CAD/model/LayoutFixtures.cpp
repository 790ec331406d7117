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
    if (!FRecord) return;
    FRecord->DetachBlock();
    TkwOwned<> record(std::exchange(FRecord, nullptr));
}

void RegisterLayoutTestClasses() {
    FreeEntityClassRegistry();
    RegisterDrawingObjectClasses();
    SetBlockFactory([](TkwDXFBlockRecord* record) {
        return TkwOwned<>(MakeEntity<TestBlock>(record).release());
    });
    // A block made by name comes with its record, as real blocks do.
    RegisterEntityClass("TkwDXFBlock", 0, [] {
        TkwDXFBlockRecord* record = MakeEntity<TkwDXFBlockRecord>().release();
        return TkwOwned<>(record->Block());
    });
    RegisterEntityClass("TkwDXFLayer", 0,
                        [] { return TkwOwned<>(MakeEntity<TestLayer>().release()); });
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
