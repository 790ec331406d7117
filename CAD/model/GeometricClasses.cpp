/*
 * Fills the entity-class registry with a name and a factory function for each geometric class
 * listed at the end.
 */
#include "CAD/model/GeometricClasses.h"

#include "CAD/model/Circles.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Helix.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Rays.h"
#include "CAD/model/Solids.h"
#include "CAD/model/SortEntsTable.h"
#include "CAD/model/Splines.h"
#include "CAD/model/Vertices.h"

namespace ravlin {

namespace {

// Returns the general owner type, so the factories of all classes share one signature and fit the
// same registry slot.
template <class T>
TkwOwned<> MakeGeometric() {
    return MakeEntity<T>();
}

// The name is taken from the class information, so it cannot drift from the one the class itself
// reports.
template <class T>
void Register() {
    RegisterEntityClass(T::ClassInfo().ClassName, 0, &MakeGeometric<T>);
}

}  // namespace

void RegisterGeometricEntityClasses() {
    Register<TkwDXFVertex>();
    Register<TkwDXFLine>();
    Register<TkwDXFPoint>();
    Register<TkwDXFSolid>();
    Register<TkwDXFTrace>();
    Register<TkwDXF3dFace>();
    Register<TkwDXFPolyline>();
    Register<TkwDXFLWPolyline>();
    Register<TkwDXFSpline>();
    Register<TkwCADHelix>();
    Register<TkwDXFCircle>();
    Register<TkwDXFArc>();
    Register<TkwDXFEllipse>();
    Register<TkwDXFRay>();
    Register<TkwDXFXline>();
    Register<TkwDXFSortEntsTable>();
}

}  // namespace ravlin
