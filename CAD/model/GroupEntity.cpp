/*
 * Rebuilds a group's box from nothing once it is loaded, joining its visible children's usable
 * boxes; with none of those the box stays at its empty value.
 */
#include "CAD/model/GroupEntity.h"

#include "CAD/base/Boxes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFGroupEntity, TkwDXFGroup, {})

void TkwDXFGroupEntity::GroupLoaded() {
    FBox = EmptyFRect();
    for (int32_t i = 0, n = Count(); i < n; ++i) {
        const TkwDXFEntity* child = GetEntity(i);
        if (!child || !child->Visibility()) continue;
        const TFRect b = child->Box();
        if (IsBadFRect(b)) continue;
        ExpandFRect(FBox, {b.Left, b.Top, b.Z1});
        ExpandFRect(FBox, {b.Right, b.Bottom, b.Z2});
    }
}

}  // namespace ravlin
