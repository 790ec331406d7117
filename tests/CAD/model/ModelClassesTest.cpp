#include "CAD/model/ModelClasses.h"

#include <gtest/gtest.h>

#include "CAD/base/ObjectRoot.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Layer.h"
#include "CAD/model/LinePattern.h"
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

// Every reader registers the model's classes as it starts. After the registry was freed they are
// registered again; otherwise only what a caller may have changed since is set again: the block
// factory and the outline maker.
TEST(ModelClasses, ReaderAfterReaderRegistersWhatMayHaveGone) {
    for (const bool freed : {true, false}) {
        SCOPED_TRACE(freed ? "registry freed" : "registry kept");
        RegisterModelClasses();
        if (freed) FreeEntityClassRegistry();
        SetBlockFactory(nullptr);
        SetLTypeOutlineMaker({});
        RegisterModelClasses();
        TkwOwned<> line = CreateRegisteredEntity("TkwDXFLine", 0, nullptr, nullptr);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->ClassType().ClassName, "TkwDXFLine");
        EXPECT_NE(MakeEntity<TkwDXFBlockRecord>()->Block(), nullptr);
        EXPECT_TRUE(HasLTypeOutlineMaker());
    }
    FreeEntityClassRegistry();
}

}  // namespace
}  // namespace ravlin
