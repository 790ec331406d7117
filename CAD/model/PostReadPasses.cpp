#include "CAD/model/PostReadPasses.h"

#include <set>

#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"

namespace ravlin {

namespace {

// Children before their parent.
void ResolveTree(TkwDXFConverter* conv, TkwDXFEntity* e) {
    for (int32_t i = 0; i < e->Count(); ++i)
        if (TkwDXFEntity* child = e->GetEntity(i)) ResolveTree(conv, child);
    e->ResolveReferences(conv);
}

// Each entry's children, then the entry; the table last.
void ResolveTwoLevel(TkwDXFConverter* conv, TkwDXFEntity* table) {
    if (!table) return;
    for (int32_t i = 0; i < table->Count(); ++i) {
        TkwDXFEntity* entry = table->GetEntity(i);
        if (!entry) continue;
        for (int32_t j = 0; j < entry->Count(); ++j)
            if (TkwDXFEntity* child = entry->GetEntity(j)) child->ResolveReferences(conv);
        entry->ResolveReferences(conv);
    }
    table->ResolveReferences(conv);
}

void LoadTree(TkwDXFConverter* conv, TkwDXFEntity* e) {
    for (int32_t i = 0; i < e->Count(); ++i)
        if (TkwDXFEntity* child = e->GetEntity(i)) LoadTree(conv, child);
    conv->Loads(e);
}

bool IsLayoutBlock(TkwDXFConverter* conv, const TkwDXFEntity* block) {
    for (int32_t i = 0; i < conv->LayoutsCount(); ++i)
        if (auto* link = dynamic_cast<IkwLayoutLink*>(conv->GetLayout(i)))
            if (link->AssignedPaperSpaceBlock() == block) return true;
    return false;
}

}  // namespace

void ResolveLoadedReferences(TkwDXFConverter* AConverter) {
    TkwDXFConverter* conv = AConverter;
    if (TkwDXFSection* main = conv->Main()) {
        main->ResolveReferences(conv);
        if (TkwDXFEntity* header = main->FindEntByName("HEADER")) header->ResolveReferences(conv);
    }
    ResolveTwoLevel(conv, conv->GetSection(csStyles));
    for (TConvSection sorted : {csLTypes, csLayers}) {
        TkwDXFGroup* table = conv->GetSection(sorted);
        ResolveTwoLevel(conv, table);
        if (table) table->SortChildrenByHandle();
    }
    ResolveTwoLevel(conv, conv->GetSection(csDimStyles));
    ResolveTwoLevel(conv, conv->GetSection(csBlockRecords));
    if (TkwDXFGroup* objects = conv->GetSection(csObjects)) {
        TkwDXFGroup* layouts = conv->GetSection(csLayouts);
        for (int32_t i = 0; i < objects->Count(); ++i) {
            TkwDXFEntity* child = objects->GetEntity(i);
            if (child == layouts)
                ResolveTwoLevel(conv, child);
            else if (child)
                ResolveTree(conv, child);
        }
    }
    if (TkwDXFGroup* blocks = conv->GetSection(csBlocks)) ResolveTree(conv, blocks);
}

void LoadReadDrawing(TkwDXFConverter* AConverter) {
    TkwDXFConverter* conv = AConverter;
    conv->SetStatus(stDefault);
    for (TConvSection s : {csStyles, csLTypes, csLayers, csDimStyles})
        if (TkwDXFGroup* table = conv->GetSection(s))
            for (int32_t i = 0; i < table->Count(); ++i) conv->Loads(table->GetEntity(i));
    if (TkwDXFGroup* objects = conv->GetSection(csObjects)) {
        TkwDXFGroup* layouts = conv->GetSection(csLayouts);
        for (int32_t i = 0; i < objects->Count(); ++i)
            if (TkwDXFEntity* child = objects->GetEntity(i); child && child != layouts)
                LoadTree(conv, child);
    }
    // An insert whose block is not loaded yet hands the block here; a block that inserts
    // itself is loaded once.
    std::set<TkwDXFEntity*> loading;
    conv->OnLoad = [conv, &loading](TkwDXFEntity* block) -> int32_t {
        if (!loading.insert(block).second) return 0;
        struct Done {
            std::set<TkwDXFEntity*>& Set;
            TkwDXFEntity* Block;
            ~Done() { Set.erase(Block); }
        } done{loading, block};
        LoadTree(conv, block);
        return 0;
    };
    struct Uninstall {
        TkwDXFConverter* Conv;
        ~Uninstall() { Conv->OnLoad = nullptr; }
    } uninstall{conv};
    if (TkwDXFGroup* blocks = conv->GetSection(csBlocks))
        for (int32_t i = 0; i < blocks->Count(); ++i)
            if (TkwDXFEntity* block = blocks->GetEntity(i); block && !IsLayoutBlock(conv, block))
                conv->OnLoad(block);
    for (int32_t i = 0; i < conv->LayoutsCount(); ++i)
        if (auto* link = dynamic_cast<IkwLayoutLink*>(conv->GetLayout(i)))
            if (TkwDXFEntity* block = link->AssignedPaperSpaceBlock()) LoadTree(conv, block);
    for (int32_t i = 0; i < conv->LayoutsCount(); ++i) conv->Loads(conv->GetLayout(i));
}

}  // namespace ravlin
