#pragma once
// A block as the block unit makes it, owning its record, and a drawing set up with the classes
// layouts and block records need, registered by class name.
#include <gtest/gtest.h>

#include <utility>

#include "CAD/model/BlockLinks.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ObjectEntity.h"

namespace ravlin::testing {

class TestBlock : public TkwDXFTable, public IkwBlockBackLinks {
    KW_DECLARE_OBJECT_CLASS()
public:
    static int Made;
    static int Freed;

    explicit TestBlock(TkwDXFBlockRecord* record = nullptr) : FRecord(record) { ++Made; }
    ~TestBlock() override { ++Freed; }

    TkwDXFEntity* BlockRecord() const override { return FRecord; }
    void SetBlockRecord(TkwDXFEntity* record) override;
    void DropUsers() override {}
    TkwDXFEntity* Layout() const override { return FLayout; }
    void SetLayout(TkwDXFEntity* layout) override { FLayout = layout; }
    void SetBox(const TFRect& box) override { OwnBox = box; }
    void BeforeFree() override;
    void AttachConverter(TkwDXFConverter* converter) override;
    // A block made first owns the record made for it until the pair joins a database.
    void OwnRecord(TkwOwned<TkwDXFBlockRecord> record);

    TFRect OwnBox{};

private:
    TkwDXFBlockRecord* FRecord;
    TkwOwned<TkwDXFBlockRecord> FOwnedRecord;
    TkwDXFEntity* FLayout = nullptr;
};

// A child with a given box and kind; an insert shows the given block.
class BoxEntity : public TkwDXFObjectEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TFRect Bounds{};
    TkwCADEntities Kind = ceLine;
    TkwDXFEntity* Shown = nullptr;

    TFRect Box() const override { return Bounds; }
    TkwCADEntities EntType() const override { return Kind; }
    TkwDXFEntity* InsertBlock() const override { return Shown; }
};

// A layer that is on or off, frozen by bit 0 of its flags.
class TestLayer : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    bool Visible() const override { return FOn; }
    void SetVisible(bool v) override { FOn = v; }
    int32_t Flags() const override { return FFlags; }
    void SetFlags(int32_t v) override { FFlags = v; }

private:
    bool FOn = true;
    int32_t FFlags = 0;
};

// Empties the class registry and registers the classes of this unit, a block that owns a
// record, and the test layer; the block factory makes test blocks.
void RegisterLayoutTestClasses();
void ResetLayoutTestClasses();

// A drawing made after RegisterLayoutTestClasses.
TkwConverterRef<> MakeTestDrawing();

// A drawing of the classes above for each test.
class LayoutDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterLayoutTestClasses();
        conv = MakeTestDrawing();
    }
    void TearDown() override {
        conv.reset();
        ResetLayoutTestClasses();
    }

    TkwConverterRef<> conv;
};

}  // namespace ravlin::testing
