/*
 * Registers the area entity classes with one RegisterModelClass call each, then hands over to the
 * boundary curves' own function, so a single call covers both.
 */
#include "CAD/model/AreaClasses.h"

#include "CAD/model/BoundaryCurves.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Fills.h"
#include "CAD/model/FlatEntities.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/RasterImages.h"

namespace ravlin {

void RegisterAreaEntityClasses() {
    RegisterModelClass<TkwCADPolyPolygon>();
    RegisterModelClass<TkwCADGradientPolygon>();
    RegisterModelClass<TkwCADCurvePolygon>();
    RegisterModelClass<TkwCADHatch>();
    RegisterModelClass<TkwCADMPolygon>();
    RegisterModelClass<TkwFlatPoly>();
    RegisterModelClass<TkwFlatHatch>();
    RegisterModelClass<TkwFlatPoly3D>();
    RegisterModelClass<TkwCADFill>();
    RegisterModelClass<TkwCADWipeout>();
    RegisterModelClass<TkwDXFImageDef>();
    RegisterModelClass<TkwDXFImageEnt>();
    RegisterModelClass<TkwDXFOle2Frame>();
    // Boundary edges go to the XML class registry, so they don't pass through RegisterModelClass
    // like the entities above.
    RegisterBoundaryCurveClasses();
}

}  // namespace ravlin
