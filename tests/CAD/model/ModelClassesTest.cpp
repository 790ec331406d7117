#include "CAD/model/ModelClasses.h"

#include <gtest/gtest.h>

#include "CAD/base/ObjectRoot.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Layer.h"
#include "CAD/model/LineType.h"
#include "CAD/model/Lines.h"
#include "CAD/model/PenEntity.h"
#include "CAD/model/VPortRecord.h"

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

// Every reader registers the model's classes as it starts: later registrations find each class
// by its XML name as the first left it, and add none again.
TEST(ModelClasses, XmlNamesFoundAfterEveryRegistration) {
    RegisterModelClasses();
    const int32_t count = GlobalkwTypes().Count();
    for (int round = 0; round < 2; ++round) {
        RegisterModelClasses();
        EXPECT_EQ(GlobalkwTypes().Count(), count);
        for (const TkwObjectClass* cls :
             {&TkwDXFLine::ClassInfo(), &TkwDXFLayer::ClassInfo(), &TkwCADHatch::ClassInfo(),
              &TkwDXFVport::ClassInfo(), &TkwDXFPenTableItem::ClassInfo()})
            EXPECT_EQ(FindRegisteredClass(cls->GetXMLName()), cls) << cls->ClassName;
    }
}

}  // namespace
}  // namespace ravlin
