#pragma once
// Which reader object and which model entity a (0, name) pair of a DXF file starts. A name that
// is not in the table is read by a plain entity reader and dropped.
#include <memory>
#include <string_view>

#include "CAD/model/Entity.h"

namespace ravlin {

class TdxfObject;

struct TdxfNameRow {
    std::string_view Name;
    // Null for terminators and objects that are only read.
    TkwOwned<> (*Model)();
    std::unique_ptr<TdxfObject> (*Reader)();
    // For the readers of runs of simple entities: makes a reader this row made before into a
    // new one in the same place. Null where a reader is made for each object.
    std::unique_ptr<TdxfObject> (*Renew)(std::unique_ptr<TdxfObject> ASpare) = nullptr;
};

// The row of a name, whatever its case; null when the table has none.
const TdxfNameRow* FindDxfName(std::string_view AName);
// The row of a name the table lacks: a plain entity reader, or where entities stand one that
// keeps the graphics the entity carries.
const TdxfNameRow& UnknownDxfNameRow(bool AHoldsEntities);

}  // namespace ravlin
