/*
 * Picks the store on each call: the given database, else a private one made at first need.
 */
#include "CAD/dwgdxf/ReaderStore.h"

namespace ravlin {

TkwDXFConverter* TkwReaderStore::Store() {
    if (FConverter) return FConverter;
    if (!FPrivate) FPrivate = MakeConverter<TkwDXFConverter>();
    return FPrivate.get();
}

void TkwReaderStore::Drop(TkwDXFEntity* object) {
    if (object) Store()->DropObject(object);
}

}  // namespace ravlin
