#pragma once
// The XML form of the typed lists: an element with the attributes "Type", "Count" and "Values",
// read back from those or from one child node per item.
#include <string_view>

#include "CAD/base/TypedLists.h"
#include "CAD/base/XmlDocument.h"

namespace ravlin {

// "FPoint", "F2DPoint", "Double", "Single", "Float", "Int64", "Int", "Pointer"; empty for the
// list types that have no XML form.
std::string_view ListXMLTypeName(TkwListType type);

// Adds "Type", "Count" and "Values" to an element node; false (nothing written) for a list type
// without an XML form or a node that is not an element. itemName does not change the output.
bool ListToXML(const TkwBaseList& list, TkwNodeSample* node, std::string_view itemName = "Item");
// Replaces the items from the node; false (the list untouched) for a list type without an XML
// form, a missing node, or a "Type" that names another type.
bool ListFromXML(TkwBaseList& list, TkwNodeSample* node);

}  // namespace ravlin
