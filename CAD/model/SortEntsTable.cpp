#include "CAD/model/SortEntsTable.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Group.h"
#include "CAD/model/Viewport.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFSortEntsTable, TkwDXFOwneredItem, {})

std::vector<int32_t> DrawOrder(std::span<const uint64_t> handles, const TkwInt64List& handlesOld,
                               const TkwInt64List& handlesNew) {
    const int32_t n = int32_t(handles.size());
    // A child waits at its own handle until a pair moves it; moved children queue behind the
    // one that stays at their new handle, in the order of the pairs. The last pair naming a
    // child wins.
    struct Key {
        uint64_t Sort;
        int32_t Moved;  // 0 staying, then 1 + the pair's index
        int32_t Position;
    };
    std::vector<Key> keys(static_cast<size_t>(n));
    // The children by handle, sorted once: one block for them all rather than a node each.
    std::vector<std::pair<uint64_t, int32_t>> byHandle(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        keys[size_t(i)] = {handles[size_t(i)], 0, i};
        byHandle[size_t(i)] = {handles[size_t(i)], i};
    }
    std::sort(byHandle.begin(), byHandle.end());
    const int32_t pairs = std::min(handlesOld.Count(), handlesNew.Count());
    for (int32_t k = 0; k < pairs; ++k) {
        const uint64_t from = uint64_t(handlesOld[k]), to = uint64_t(handlesNew[k]);
        if (from == 0 || from == to) continue;
        for (auto it = std::lower_bound(byHandle.begin(), byHandle.end(), std::pair{from, -1});
             it != byHandle.end() && it->first == from; ++it)
            keys[size_t(it->second)] = {to, 1 + k, it->second};
    }
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const Key& x = keys[size_t(a)];
        const Key& y = keys[size_t(b)];
        if (x.Sort != y.Sort) return x.Sort < y.Sort;
        if (x.Moved != y.Moved) return x.Moved < y.Moved;
        return x.Position < y.Position;
    });
    return order;
}

namespace {

// The block a record stands for; the record itself when no block names it.
TkwDXFEntity* BlockOfRecord(TkwDXFConverter* converter, TkwDXFEntity* record) {
    const TkwDXFEntity* blocks = converter->GetSection(csBlocks);
    for (int32_t i = 0, n = blocks ? blocks->Count() : 0; i < n; ++i) {
        TkwDXFEntity* block = blocks->GetEntity(i);
        auto* link = dynamic_cast<const IkwBlockLink*>(block);
        if (link && link->BlockRecord() == record) return block;
    }
    return record;
}

}  // namespace

void TkwDXFSortEntsTable::BeforeFree() {
    TkwDXFOwneredItem::BeforeFree();
    FHandlesOld.Clear();
    FHandlesNew.Clear();
}

void TkwDXFSortEntsTable::ReleaseItems() {
    TkwDXFOwneredItem::ReleaseItems();
    FObjectLink.reset();
    FHandlesOld.Clear(true);
    FHandlesNew.Clear(true);
}

void TkwDXFSortEntsTable::SetSortObject(TkwDXFEntity* value) {
    FObject = value;
    FObjectLink.reset();
}

void TkwDXFSortEntsTable::SetSortObjectLink(std::unique_ptr<TkwLinkObject> link) {
    FObject = nullptr;
    FObjectLink = std::move(link);
}

void TkwDXFSortEntsTable::AddPair(uint64_t handle, uint64_t sortHandle) {
    FHandlesOld.Add(int64_t(handle));
    FHandlesNew.Add(int64_t(sortHandle));
}

void TkwDXFSortEntsTable::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFOwneredItem::ResolveReferences(converter);
    if (!FObjectLink) return;
    TkwDXFEntity* records = converter ? converter->GetSection(csBlockRecords) : nullptr;
    TkwDXFEntity* found = FObjectLink->GetObject(records);
    FObjectLink.reset();
    FObject = found ? BlockOfRecord(converter, found) : nullptr;
}

bool TkwDXFSortEntsTable::SortEntities(TkwDXFEntity* group) {
    auto* g = dynamic_cast<TkwDXFGroup*>(group);
    if (!g) return false;
    TList* list = g->EntitiesList();
    const int32_t n = list->Count();
    if (n < 2 || FHandlesOld.Count() == 0) return true;
    std::vector<uint64_t> handles(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        auto* child = static_cast<TkwDXFEntity*>(list->Get(i));
        handles[size_t(i)] = child ? child->Handle() : 0;
    }
    const std::vector<int32_t> order = DrawOrder(handles, FHandlesOld, FHandlesNew);
    // A sheet numbers its viewports in the order of its children: the numbers go with the old
    // order and are handed out again below.
    auto* block = dynamic_cast<TkwDXFBlock*>(g);
    if (block) {
        block->SetViewportOrder({});
        for (int32_t i = 0; i < n; ++i)
            if (auto* viewport = AsViewport(static_cast<TkwDXFEntity*>(list->Get(i))))
                viewport->SetOrdIndex(-1);
    }
    // Exchanged in place: the children stay in the group, so nobody is told of a change.
    std::vector<int32_t> where(static_cast<size_t>(n)), at(static_cast<size_t>(n));
    std::iota(where.begin(), where.end(), 0);
    std::iota(at.begin(), at.end(), 0);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t p = where[size_t(order[size_t(i)])];
        if (p == i) continue;
        list->Exchange(i, p);
        std::swap(at[size_t(i)], at[size_t(p)]);
        where[size_t(at[size_t(i)])] = i;
        where[size_t(at[size_t(p)])] = p;
    }
    if (block)
        for (int32_t i = 0; i < n; ++i)
            if (auto* viewport = AsViewport(static_cast<TkwDXFEntity*>(list->Get(i))))
                block->AddViewport(viewport);
    return true;
}

}  // namespace ravlin
