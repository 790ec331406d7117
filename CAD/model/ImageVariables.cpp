/*
 * Registers the two settings classes, the raster one deriving from the other.
 */
#include "CAD/model/ImageVariables.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwCADWipeoutVariables, TkwDXFOwneredItem, {})
KW_DEFINE_OBJECT_CLASS(TkwCADRasterVariables, TkwCADWipeoutVariables, {})

}  // namespace ravlin
