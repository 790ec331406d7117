/*
 * Finds an entity's clip through two nested lookups by name; a null entity or a child of another
 * class gives null.
 */
#include "CAD/model/SpatialFilters.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwCADSpatialFilter, TkwDXFOwneredItem, {})

TkwCADSpatialFilter* FindSpatialClipInsert(const TkwDXFEntity* entity) {
    const TkwDXFEntity* filters = entity ? entity->FindEntByName("ACAD_FILTER") : nullptr;
    return filters ? dynamic_cast<TkwCADSpatialFilter*>(filters->FindEntByName("SPATIAL"))
                   : nullptr;
}

}  // namespace ravlin
