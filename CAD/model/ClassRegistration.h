#pragma once
// Model classes registered under their class names (key 0), so that the drawing database makes
// its entries and objects by class name.
#include "CAD/model/EntityClassRegistry.h"

namespace ravlin {

template <class T>
void RegisterModelClass() {
    RegisterEntityClass(T::ClassInfo().ClassName, 0,
                        []() -> TkwOwned<> { return MakeEntity<T>(); });
}

// Layouts, plot settings, block records and their table, VPORT records, application ids,
// XRecords, scales, context data, spatial filters, dictionary, wipeout and raster variables.
void RegisterDrawingObjectClasses();

}  // namespace ravlin
