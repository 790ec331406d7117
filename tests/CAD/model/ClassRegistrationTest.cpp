#include "CAD/model/ClassRegistration.h"

#include <gtest/gtest.h>

namespace ravlin {
namespace {

TEST(DrawingObjectClasses, CreatedByClassName) {
    FreeEntityClassRegistry();
    RegisterDrawingObjectClasses();
    RegisterDrawingObjectClasses();  // again: nothing changes
    for (const char* name :
         {"TkwDXFLayout", "TkwDXFPlotSettings", "TkwDXFBlockRecord", "TkwDXFBlockRecords",
          "TkwDXFVport", "TkwDXFAppID", "TkwDXFXRecord", "TkwDXFScale", "TkwDXFObjectContextData",
          "TkwCADSpatialFilter", "TkwDXFDictionaryVar", "TkwCADWipeoutVariables",
          "TkwCADRasterVariables"}) {
        SCOPED_TRACE(name);
        TkwOwned<> e = CreateRegisteredEntity(name, 0, nullptr, nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->ClassType().ClassName, name);
    }
    FreeEntityClassRegistry();
}

}  // namespace
}  // namespace ravlin
