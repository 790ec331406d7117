/*
 * Registers the area entity classes and checks that each listed name creates an object whose class
 * info reports that same name, and that the ellipse class can be found by its XML name.
 */
#include "CAD/model/AreaClasses.h"

#include <gtest/gtest.h>

#include "CAD/model/BoundaryCurves.h"
#include "CAD/model/EntityClassRegistry.h"

namespace ravlin {
namespace {

TEST(AreaClasses, MadeByClassName) {
    RegisterAreaEntityClasses();
    for (const char* name :
         {"TkwCADPolyPolygon", "TkwCADGradientPolygon", "TkwCADCurvePolygon", "TkwCADHatch",
          "TkwCADMPolygon", "TkwFlatPoly", "TkwFlatHatch", "TkwFlatPoly3D"}) {
        TkwOwned<> made = CreateRegisteredEntity(name, 0, nullptr, nullptr);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->ClassType().ClassName, name);
    }
    EXPECT_EQ(FindRegisteredClass(Tkw2DEllipse::ClassInfo().GetXMLName()),
              &Tkw2DEllipse::ClassInfo());
}

}  // namespace
}  // namespace ravlin
