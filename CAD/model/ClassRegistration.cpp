/*
 * Puts the classes of a drawing's table entries and non-graphical objects into the entity class
 * registry, each with a factory that returns a new owned object. Code that creates such an object
 * by class name depends on this having run first.
 */
#include "CAD/model/ClassRegistration.h"

#include "CAD/model/AppIDs.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/ColorTableEntries.h"
#include "CAD/model/ContextData.h"
#include "CAD/model/DictionaryVariables.h"
#include "CAD/model/Field.h"
#include "CAD/model/ImageVariables.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/PlotSettings.h"
#include "CAD/model/Scales.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/VPortRecord.h"
#include "CAD/model/XRecords.h"

namespace ravlin {

void RegisterDrawingObjectClasses() {
    // A further class takes one line here and its header above, since the template needs the
    // complete type for ClassInfo and MakeEntity.
    RegisterModelClass<TkwDXFLayout>();
    RegisterModelClass<TkwDXFPlotSettings>();
    RegisterModelClass<TkwDXFBlockRecord>();
    RegisterModelClass<TkwDXFBlockRecords>();
    RegisterModelClass<TkwDXFVport>();
    RegisterModelClass<TkwDXFAppID>();
    RegisterModelClass<TkwDXFXRecord>();
    RegisterModelClass<TkwDXFScale>();
    RegisterModelClass<TkwDXFObjectContextData>();
    RegisterModelClass<TkwCADSpatialFilter>();
    RegisterModelClass<TkwDXFDictionaryVar>();
    RegisterModelClass<TkwCADWipeoutVariables>();
    RegisterModelClass<TkwCADRasterVariables>();
    RegisterModelClass<TkwDXFFieldList>();
}

}  // namespace ravlin
