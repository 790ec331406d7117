/*
 * Remembers the converter an entry is attached to, so that freeing the entry can drop the extended
 * data filed under its handle.
 */
#include "CAD/model/AppIDs.h"

#include "CAD/model/Converter.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFAppID, TkwDXFPenTableItem, {})

TkwDXFConverter* TkwDXFAppID::Converter() const {
    return FConverter ? FConverter : TkwDXFPenTableItem::Converter();
}

void TkwDXFAppID::BeforeFree() {
    // An entry with handle 0 drops nothing.
    if (TkwDXFConverter* conv = Converter(); conv && FHandle != 0) conv->DropEEDItemsOfKey(FHandle);
    TkwDXFPenTableItem::BeforeFree();
}

}  // namespace ravlin
