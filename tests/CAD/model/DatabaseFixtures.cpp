#include "DatabaseFixtures.h"

namespace ravlin::testing {

KW_DEFINE_OBJECT_CLASS(StubEntry, TkwDXFOwneredItem, {})
KW_DEFINE_OBJECT_CLASS(StubLineType, StubEntry, {})
KW_DEFINE_OBJECT_CLASS(StubDimStyle, StubEntry, {})
KW_DEFINE_OBJECT_CLASS(StubLayout, StubEntry, {})

TkwDXFEntity* StubLayout::PaperSpaceBlock() {
    if (!FBlock && FConverter) {
        // Position 0 among the layouts gives "*MODEL_SPACE", position 2 gives "*PAPER_SPACE2". The
        // block is kept after the first request, so a later change of position does not rename it.
        const int32_t index = Owner() ? Owner()->IndexOfEntity(this) : -1;
        std::string name = index == 0 ? "*MODEL_SPACE" : "*PAPER_SPACE" + std::to_string(index);
        FBlock = FConverter->NewNamedEntity(FConverter->GetSection(csBlocks), "TkwDXFTable", name);
    }
    return FBlock;
}

StubEntries::StubEntries() {
    FreeEntityClassRegistry();
    auto entry = [] { return TkwOwned<>(MakeEntity<StubEntry>()); };
    for (const char* name : {"TkwDXFLayer", "TkwDXFStyle", "TkwDXFAppID"})
        RegisterEntityClass(name, 0, entry);
    RegisterEntityClass("TkwDXFLineType", 0, [] { return TkwOwned<>(MakeEntity<StubLineType>()); });
    RegisterEntityClass("TkwDXFDimensionStyle", 0,
                        [] { return TkwOwned<>(MakeEntity<StubDimStyle>()); });
    RegisterEntityClass("TkwDXFLayout", 0, [] { return TkwOwned<>(MakeEntity<StubLayout>()); });
}

StubEntries::~StubEntries() {
    FreeEntityClassRegistry();
}

}  // namespace ravlin::testing
