#include "CAD/model/AreaClasses.h"

#include "CAD/model/BoundaryCurves.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/FlatEntities.h"
#include "CAD/model/Hatches.h"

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
    RegisterBoundaryCurveClasses();
}

}  // namespace ravlin
