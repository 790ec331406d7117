#pragma once
// A clipped block reference as a drawing holds it: the insert's extension dictionary (0x301),
// its ACAD_FILTER dictionary (0x302) and the SPATIAL filter (0x303) that dictionary owns.
#include <initializer_list>

#include "CAD/model/Converter.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/Table.h"

namespace ravlin::exporttest {

// The insert gets handle 0x300; the caller sets the filter's matrices.
inline TkwCADSpatialFilter* AddClip(TkwDXFConverter& AConv, TkwDXFInsert& AInsert,
                                    std::initializer_list<TFPoint> ABounds) {
    AInsert.SetHandle(0x300);
    auto filters = MakeEntity<TkwDXFDictionary>();
    filters->SetName("ACAD_FILTER");
    filters->SetHandle(0x302);
    auto spatial = MakeEntity<TkwCADSpatialFilter>();
    spatial->SetName("SPATIAL");
    spatial->SetHandle(0x303);
    TkwCADSpatialFilter* filter = spatial.get();
    for (TFPoint p : ABounds) filter->Bounds()->Add(p);
    AddOwnedEntity(filters.get(), std::move(spatial));
    auto extension = MakeEntity<TkwDXFDictionary>();
    extension->SetHandle(0x301);
    AddOwnedEntity(extension.get(), std::move(filters));
    AConv.SetDictionary(AInsert.Handle(), AConv.Keep(std::move(extension)));
    return filter;
}

}  // namespace ravlin::exporttest
