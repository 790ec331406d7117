#include "CAD/model/LayoutSetup.h"

#include <string_view>

#include "CAD/model/BlockRecords.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Sections.h"

namespace ravlin {

namespace {

IkwLayoutLink* LayoutLink(TkwDXFEntity* layout) {
    return dynamic_cast<IkwLayoutLink*>(layout);
}

// The layout whose block is `block` (the first without a block for null).
TkwDXFEntity* LayoutOf(TkwDXFEntity* layouts, const TkwDXFEntity* block) {
    for (int32_t i = 0; i < layouts->Count(); ++i)
        if (IkwLayoutLink* link = LayoutLink(layouts->GetEntity(i)))
            if (link->AssignedPaperSpaceBlock() == block) return layouts->GetEntity(i);
    return nullptr;
}

void EnsureLayout(TkwDXFConverter& conv, TkwDXFEntity* layouts, TkwDXFEntity* block,
                  std::string_view name) {
    if (!block || LayoutOf(layouts, block)) return;
    // A database emptied for a read keeps its first layouts without blocks.
    if (TkwDXFEntity* free = LayoutOf(layouts, nullptr)) {
        LayoutLink(free)->SetPaperSpaceBlock(block);
        return;
    }
    TkwOwned<> made = NewEntityOfClass("TkwDXFLayout");
    IkwLayoutLink* link = LayoutLink(made.get());
    if (!link) return;
    TkwDXFEntity* layout = conv.Adopt(std::move(made));
    layout->SetName(name);
    link->SetPaperSpaceBlock(block);
    if (conv.AddLayout(layout) < 0) conv.DropObject(layout);
}

// The model layout first, the others behind it by handle (a stable insertion sort).
void OrderLayouts(TkwDXFEntity* layouts, TkwDXFEntity* model) {
    if (TkwDXFEntity* first = LayoutOf(layouts, model))
        for (int32_t i = layouts->IndexOfEntity(first); i > 0; --i)
            layouts->ExchangeEntity(i, i - 1);
    for (int32_t i = 2; i < layouts->Count(); ++i)
        for (int32_t j = i;
             j > 1 && layouts->GetEntity(j)->Handle() < layouts->GetEntity(j - 1)->Handle(); --j)
            layouts->ExchangeEntity(j, j - 1);
}

// Freed, a block and what it holds leave no record of an extension dictionary behind; a block
// record does not find the drawing itself, so the records go by handle.
void ForgetDictionaries(TkwDXFConverter& conv, const TkwDXFEntity* entity) {
    conv.SetDictionary(entity->Handle(), nullptr);
    for (int32_t i = 0; i < entity->Count(); ++i)
        if (const TkwDXFEntity* child = entity->GetEntity(i)) ForgetDictionaries(conv, child);
}

}  // namespace

void SetupReadLayouts(TkwDXFConverter& conv, TkwDXFEntity* model, TkwDXFEntity* paper,
                      const TkwLayoutFreeHook& beforeFree) {
    TkwDXFEntity* layouts = conv.GetSection(csLayouts);
    if (!layouts) return;
    EnsureLayout(conv, layouts, model, "Model");
    EnsureLayout(conv, layouts, paper, "Layout1");
    OrderLayouts(layouts, model);
    TkwDXFEntity* space = conv.HeadVarStruct().TileMode != 0 ? model : paper;
    TkwDXFEntity* current = space ? LayoutOf(layouts, space) : nullptr;
    for (int32_t i = layouts->Count() - 1; i >= 1; --i) {
        TkwDXFEntity* layout = layouts->GetEntity(i);
        IkwLayoutLink* link = LayoutLink(layout);
        if (!link || !link->IsEmpty()) continue;
        TkwDXFEntity* block = link->AssignedPaperSpaceBlock();
        link->SetPaperSpaceBlock(nullptr);
        if (layout == current) current = nullptr;
        if (beforeFree) beforeFree(layout);
        // Out of the table it no longer finds the drawing: it leaves the handle queue here, and
        // its extension dictionary's record goes with it.
        conv.ForgetGeneratedHandle(layout);
        layout->SetDictionary(nullptr);
        TkwOwned<> drop(layouts->DeleteEntity(i));
        // The two space blocks stay: the readers go on using them.
        if (i > 1 && block && block != model && block != paper) {
            if (beforeFree) beforeFree(block);
            ForgetDictionaries(conv, block);
            if (const TkwDXFEntity* record = BlockRecordOf(block))
                conv.SetDictionary(record->Handle(), nullptr);
            conv.DeleteBlock(block, true);
        }
    }
    if (current) conv.DefaultLayoutIndex = layouts->IndexOfEntity(current);
}

}  // namespace ravlin
