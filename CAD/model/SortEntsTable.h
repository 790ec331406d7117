#pragma once
// The draw-order table of one block: pairs of an entity handle and a sort handle. The block's
// entities are drawn in ascending order of their sort handles; an entity without a pair sorts by
// its own handle.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "CAD/base/TypedLists.h"
#include "CAD/model/LinkObject.h"
#include "CAD/model/OwneredItem.h"

namespace ravlin {

// The new order of children with these handles: positions into the handle list. Children sent
// to one sort handle keep the one already there first, then the moved ones in pair order; no
// child is lost or doubled, whatever handles repeat.
std::vector<int32_t> DrawOrder(std::span<const uint64_t> handles, const TkwInt64List& handlesOld,
                               const TkwInt64List& handlesNew);

class TkwDXFSortEntsTable : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFSortEntsTable() = default;

    void BeforeFree() override;
    void ReleaseItems() override;
    // A block record given by a deferred link stands for its block.
    void ResolveReferences(TkwDXFConverter* converter) override;

    TkwDXFEntity* SortObject() const { return FObject; }
    void SetSortObject(TkwDXFEntity* value);
    // Until references are resolved the block may be known by a link only.
    void SetSortObjectLink(std::unique_ptr<TkwLinkObject> link);
    TkwInt64List& HandlesOld() { return FHandlesOld; }
    TkwInt64List& HandlesNew() { return FHandlesNew; }
    void AddPair(uint64_t handle, uint64_t sortHandle);

    // Reorders the children of a group in place; false for anything that is not a group.
    bool SortEntities(TkwDXFEntity* group);

private:
    TkwDXFEntity* FObject = nullptr;
    std::unique_ptr<TkwLinkObject> FObjectLink;
    TkwInt64List FHandlesOld;
    TkwInt64List FHandlesNew;
};

}  // namespace ravlin
