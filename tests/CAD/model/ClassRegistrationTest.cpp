/*
 * Checks two ways in which model classes are known at run time. The registry must create an object
 * from a class name once the drawing object classes are registered, and ObjectAs, which follows
 * the parents named in the class references, must agree with the language's own dynamic_cast. The
 * second test makes its objects straight from the class references and does not register anything
 * itself.
 */
#include "CAD/model/ClassRegistration.h"

#include <gtest/gtest.h>

#include "CAD/model/AcadTable.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/BrepCreator.h"
#include "CAD/model/ColorTableEntries.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/FlatEntities.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/MLines.h"
#include "CAD/model/MText.h"
#include "CAD/model/Sections.h"
#include "CAD/model/Splines.h"
#include "CAD/model/Table.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/XRecords.h"
#include "CAD/model/XrefInsert.h"

namespace ravlin {
namespace {

TEST(DrawingObjectClasses, CreatedByClassName) {
    // Starts from an empty registry, so that classes registered by an earlier test cannot make
    // this one pass.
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
        // The object must be of the named class itself; one of a base class would not do.
        EXPECT_EQ(e->ClassType().ClassName, name);
    }
    FreeEntityClassRegistry();
}

// ObjectAs answers by the class references' parents: each class must name its nearest model base
// as its parent, or an object of it would not be taken for what it is.
TEST(ObjectClasses, ObjectAsTakesWhatADynamicCastTakes) {
    const TkwObjectClass* made[] = {
        &TkwDXFLine::ClassInfo(),           &TkwDXFText::ClassInfo(),
        &TkwDXFAttdef::ClassInfo(),         &TkwDXFAttrib::ClassInfo(),
        &TkwDXFMText::ClassInfo(),          &TkwDXFInsert::ClassInfo(),
        &TkwCADMInsert::ClassInfo(),        &TkwDXFInsertXRef::ClassInfo(),
        &TkwDXFDimension::ClassInfo(),      &TkwDXFAcadTable::ClassInfo(),
        &TkwCADMLine::ClassInfo(),          &TkwDXFBlock::ClassInfo(),
        &TkwDXFBlockRecord::ClassInfo(),    &TkwDXFBlockRecords::ClassInfo(),
        &TkwDXFLayout::ClassInfo(),         &TkwDXFLayer::ClassInfo(),
        &TkwDXFCustomColor::ClassInfo(),    &TkwDXFStyle::ClassInfo(),
        &TkwDXFTable::ClassInfo(),          &TkwDXFDictionary::ClassInfo(),
        &TkwDXFSectionObjects::ClassInfo(), &TkwDXFXRecord::ClassInfo(),
        &TkwDXFSpline::ClassInfo(),         &TkwFlatPoly3D::ClassInfo(),
        &TkwPolyline3D::ClassInfo()};
    // Each class is made once and asked about a fixed set of targets, so refusals are tested as
    // well as matches. A class that names too distant a parent shows up here as a null where
    // dynamic_cast finds an object.
    for (const TkwObjectClass* cls : made) {
        SCOPED_TRACE(cls->ClassName);
        TkwOwned<> e = MakeEntityOfClass(*cls);
        ASSERT_NE(e, nullptr);
        TkwDXFEntity* p = e.get();
        // The argument is a null pointer that only tells the compiler which T is meant; its value
        // is not used. The resulting pointers are compared, not just whether there is one.
        const auto same = [p]<class T>(T*) {
            EXPECT_EQ(ObjectAs<T>(p), dynamic_cast<T*>(p)) << T::ClassInfo().ClassName;
        };
        same(static_cast<TkwDXFText*>(nullptr));
        same(static_cast<TkwDXFAttdef*>(nullptr));
        same(static_cast<TkwDXFInsert*>(nullptr));
        same(static_cast<TkwDXFBlock*>(nullptr));
        same(static_cast<TkwDXFBlockRecord*>(nullptr));
        same(static_cast<TkwDXFLayout*>(nullptr));
        same(static_cast<TkwDXFLayer*>(nullptr));
        same(static_cast<TkwDXFTable*>(nullptr));
        same(static_cast<TkwDXFXRecord*>(nullptr));
        same(static_cast<TkwDXFSpline*>(nullptr));
        same(static_cast<TkwFlatPoly3D*>(nullptr));
        EXPECT_EQ(p->IsInsert(), dynamic_cast<TkwDXFInsert*>(p) != nullptr);
        // For the classes listed, being taken for a block must coincide with implementing the
        // block link interface. The const form of ObjectAs is tried here as well.
        EXPECT_EQ(ObjectAs<const TkwDXFBlock>(static_cast<const TkwDXFEntity*>(p)) != nullptr,
                  dynamic_cast<const IkwBlockLink*>(p) != nullptr);
    }
    // A null entity is a valid question and is answered with null.
    EXPECT_EQ(ObjectAs<TkwDXFLayer>(static_cast<TkwDXFEntity*>(nullptr)), nullptr);
}

}  // namespace
}  // namespace ravlin
