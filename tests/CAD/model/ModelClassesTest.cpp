#include "CAD/model/ModelClasses.h"

#include <gtest/gtest.h>

#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Layer.h"
#include "CAD/model/LineType.h"

namespace ravlin {
namespace {

// The start-up must reach every unit: a database made after it gets the real standard entries.
TEST(ModelClasses, StartUpMakesEveryUnitsClassesAndTheStandardEntries) {
    FreeEntityClassRegistry();
    RegisterModelClasses();
    RegisterModelClasses();
    for (const char* name : {"TkwDXFLayer", "TkwDXFLineType", "TkwDXFLine", "TkwDXFCircle",
                             "TkwDXFLayout", "TkwDXFBlockRecord", "TkwDXFBlock", "TkwDXFInsert"}) {
        TkwOwned<> made = CreateRegisteredEntity(name, 0, nullptr, nullptr);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->ClassType().ClassName, name);
    }
    TkwDXFConverter conv;
    conv.InitializeSectionsBegin();
    conv.InitializeSectionsEnd(true);
    EXPECT_NE(dynamic_cast<TkwDXFLayer*>(conv.LayerByName("0")), nullptr);
    EXPECT_NE(dynamic_cast<TkwDXFLineType*>(conv.LTypeByName("CONTINUOUS")), nullptr);
    FreeEntityClassRegistry();
}

}  // namespace
}  // namespace ravlin
