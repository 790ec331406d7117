#include "DxfModelStubs.h"

#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Table.h"

namespace ravlin::dxftest {

KW_DEFINE_OBJECT_CLASS(StubEntry, TkwDXFOwneredItem, {})
KW_DEFINE_OBJECT_CLASS(StubLayout, StubEntry, {})

void RegisterStubClasses() {
    auto entry = [] { return TkwOwned<>(MakeEntity<StubEntry>().release()); };
    for (const char* name :
         {"TkwDXFLayer", "TkwDXFStyle", "TkwDXFAppID", "TkwDXFLineType", "TkwDXFDimensionStyle"})
        RegisterEntityClass(name, 0, entry);
    RegisterEntityClass("TkwDXFLayout", 0,
                        [] { return TkwOwned<>(MakeEntity<StubLayout>().release()); });
    RegisterEntityClass("TkwDXFBlock", 0,
                        [] { return TkwOwned<>(MakeEntity<TkwDXFTable>().release()); });
}

}  // namespace ravlin::dxftest
