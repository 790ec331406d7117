#pragma once
// Stand-ins for the entry classes that other units write (table entries, blocks, layouts),
// registered by class name so that the database and the reader can make them.
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/OwneredItem.h"

namespace ravlin::dxftest {

class StubEntry : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFEntity* LineType() const override { return FLineType; }
    void SetLineType(TkwDXFEntity* value) override { FLineType = value; }
    TkwDXFConverter* Converter() const override { return FConverter; }
    void AttachConverter(TkwDXFConverter* c) override { FConverter = c; }

protected:
    TkwDXFEntity* FLineType = nullptr;
    TkwDXFConverter* FConverter = nullptr;
};

class StubLayout : public StubEntry, public IkwLayoutLink {
    KW_DECLARE_OBJECT_CLASS()
public:
    StubLayout() { SetName("Model"); }
    TkwDXFEntity* PaperSpaceBlock() override { return FBlock; }
    TkwDXFEntity* AssignedPaperSpaceBlock() const override { return FBlock; }
    void SetPaperSpaceBlock(TkwDXFEntity* block) override { FBlock = block; }
    bool IsEmpty() const override { return !FBlock || FBlock->Count() == 0; }

private:
    TkwDXFEntity* FBlock = nullptr;
};

// Registers the stand-ins under the class names the database and the reader ask for; a class
// registered before keeps its own factory.
void RegisterStubClasses();

}  // namespace ravlin::dxftest
