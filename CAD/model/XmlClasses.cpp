// The model classes an XML document may name as elements: each is entered once in the
// library's registry of XML element names, so that reading makes its objects.
#include "CAD/model/ModelClasses.h"

#include "CAD/model/AcadTable.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/BoundaryCurves.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/Field.h"
#include "CAD/model/Fills.h"
#include "CAD/model/Group.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/HeaderSection.h"
#include "CAD/model/Helix.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/LineType.h"
#include "CAD/model/Lines.h"
#include "CAD/model/MText.h"
#include "CAD/model/ObjectEntity.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/OwneredItem.h"
#include "CAD/model/PenEntity.h"
#include "CAD/model/PolyPolygons.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/ProxyEntity.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Solids.h"
#include "CAD/model/SortEntsTable.h"
#include "CAD/model/Splines.h"
#include "CAD/model/Table.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/VPortRecord.h"
#include "CAD/model/Vertices.h"
#include "CAD/model/Viewport.h"
#include "CAD/model/Xref.h"
#include "CAD/model/XrefInsert.h"

namespace ravlin {

// The work sits in the initializer of a function-local static, so the language runs it on the
// first call, once per process. Threads that call meanwhile wait until it has finished, and later
// calls cost only a check of the flag. If the initializer throws, the static stays uninitialized
// and the next call runs the whole list again; classes entered before the throw are then found by
// name and skipped.
void RegisterXMLModelClasses() {
    // The class list only grows: once these are in it they stay, and every reader registers
    // the model's classes as it starts, so they are looked up by name once a process.
    static const bool registered = [] {
        // Holds addresses, not copies, so what each ClassInfo() refers to must outlive this call.
        // A class takes part in this registration only by standing in this list, and its header
        // must be included above. The names are looked up one by one, so the order of the rows
        // carries no dependency between classes, base classes included.
        const TkwObjectClass* classes[] = {
            &Tkw2DCurve::ClassInfo(),
            &Tkw2DLine::ClassInfo(),
            &Tkw2DArc::ClassInfo(),
            &Tkw2DPoints::ClassInfo(),
            &Tkw2DPolyline::ClassInfo(),
            &Tkw2DBoundaryList::ClassInfo(),
            &TkwCADHatch::ClassInfo(),
            &TkwCADCurvePolygon::ClassInfo(),
            &TkwCADPolyPolygon::ClassInfo(),
            &TkwCADGradientPolygon::ClassInfo(),
            &TkwCADHelix::ClassInfo(),
            &TkwCADMPolygon::ClassInfo(),
            &TkwCADFill::ClassInfo(),
            &TkwCADWipeout::ClassInfo(),
            &TkwDXFAcadTable::ClassInfo(),
            &TkwDXFAcadTableStyle::ClassInfo(),
            &TkwDXFArc::ClassInfo(),
            &TkwDXFAttdef::ClassInfo(),
            &TkwDXFAttrib::ClassInfo(),
            &TkwDXFBlock::ClassInfo(),
            &TkwDXFDimensionStyle::ClassInfo(),
            &TkwDXFConverter::ClassInfo(),
            &TkwDXFCircle::ClassInfo(),
            &TkwDXFDictionary::ClassInfo(),
            &TkwDXFDimension::ClassInfo(),
            &TkwDXFEntity::ClassInfo(),
            &TkwDXFEllipse::ClassInfo(),
            &TkwDXFField::ClassInfo(),
            &TkwDXFFieldList::ClassInfo(),
            &TkwDXFGroup::ClassInfo(),
            &TkwDXFInsert::ClassInfo(),
            &TkwDXFImageDef::ClassInfo(),
            &TkwDXFImageEnt::ClassInfo(),
            &TkwDXFLayer::ClassInfo(),
            &TkwDXFLayout::ClassInfo(),
            &TkwDXFLine::ClassInfo(),
            &TkwDXFLineType::ClassInfo(),
            &TkwDXFLWPolyline::ClassInfo(),
            &TkwDXFMText::ClassInfo(),
            &TkwDXFObjectEntity::ClassInfo(),
            &TkwDXFOle2Frame::ClassInfo(),
            &TkwDXFOwneredItem::ClassInfo(),
            &TkwDXFPoint::ClassInfo(),
            &TkwDXFPolyline::ClassInfo(),
            &TkwDXFProxy::ClassInfo(),
            &TkwDXFSection::ClassInfo(),
            &TkwDXFSolid::ClassInfo(),
            &TkwDXFSortEntsTable::ClassInfo(),
            &TkwDXFSpline::ClassInfo(),
            &TkwDXFTable::ClassInfo(),
            &TkwDXFText::ClassInfo(),
            &TkwDXFStyle::ClassInfo(),
            &TkwDXFVertex::ClassInfo(),
            &TkwDXFViewport::ClassInfo(),
            &TkwDXFVport::ClassInfo(),
            &TkwDXFXref::ClassInfo(),
            &TkwDXFInsertXRef::ClassInfo(),
            &TkwDXFSectionHeader::ClassInfo(),
            &TkwDXFSectionTables::ClassInfo(),
            &TkwDXFBlockRecords::ClassInfo(),
            &TkwDXFSectionBlocks::ClassInfo(),
            &TkwDXFSectionObjects::ClassInfo(),
            &TkwDXFSectionEntities::ClassInfo(),
            &TkwDXFPenTableItem::ClassInfo(),
        };
        TkwGlobalkwTypes& types = GlobalkwTypes();
        bool added = false;
        // The test goes by XML name, not by class object. A name that is already registered keeps
        // its present holder and the row is passed over, which also lets this run after other code
        // has entered some of the same classes.
        for (const TkwObjectClass* cls : classes)
            if (!FindRegisteredClass(cls->GetXMLName())) {
                // Hands over the class object itself by reference, not the name it was looked up
                // by.
                types.AddClass(*cls);
                added = true;
            }
        // Sorting waits until the loop is done, so a run that adds sixty classes sorts once
        // instead of sixty times. When each name was already present the list is left as it was.
        if (added) types.Sort();
        // The value carries no result; it only gives the static something to be initialized with.
        return true;
    }();
    (void)registered;
}

}  // namespace ravlin
