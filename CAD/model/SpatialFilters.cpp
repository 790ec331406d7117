#include "CAD/model/SpatialFilters.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwCADSpatialFilter, TkwDXFOwneredItem, {})

}  // namespace ravlin
