/*
 * Checks that geometric entities can be created by class name, in any case of letters, and come
 * with the right type and converter.
 */
#include "CAD/model/GeometricClasses.h"

#include <gtest/gtest.h>

#include "CAD/model/EntityClassRegistry.h"
#include "ModelFakes.h"

namespace ravlin {
namespace {

TEST(GeometricClasses, CreatedByClassName) {
    RegisterGeometricEntityClasses();
    // Registering a second time must do no harm to the lookups below.
    RegisterGeometricEntityClasses();
    testing::FakeConverter conv;
    struct Case {
        const char* name;
        TkwCADEntities type;
    } cases[] = {{"TkwDXFLine", ceLine},     {"TkwDXFPoint", cePoint},
                 {"TkwDXF3dFace", ce3dFace}, {"tkwdxflwpolyline", ceLWPolyline},
                 {"TkwCADHelix", ceHelix},   {"TkwDXFEllipse", ceEllipse},
                 {"TkwDXFXline", ceXline},   {"TkwDXFTrace", ceTrace}};
    for (const Case& c : cases) {
        TkwOwned<> e = CreateRegisteredEntity(c.name, 0, &conv, nullptr);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->EntType(), c.type) << c.name;
        EXPECT_EQ(e->Converter(), &conv) << c.name;
    }
    // The number has to match as well as the name: with 1 the line is not found.
    EXPECT_EQ(CreateRegisteredEntity("TkwDXFLine", 1, &conv, nullptr), nullptr);
}

}  // namespace
}  // namespace ravlin
