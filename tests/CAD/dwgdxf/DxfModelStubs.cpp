#include "DxfModelStubs.h"

#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Table.h"

namespace ravlin::dxftest {

KW_DEFINE_OBJECT_CLASS(StubEntry, TkwDXFOwneredItem, {})
KW_DEFINE_OBJECT_CLASS(StubLayout, StubEntry, {})

void RegisterStubClasses() {
    // The model's own classes first: whichever test registers first, every test sees them.
    RegisterModelClasses();
    auto entry = [] { return TkwOwned<>(MakeEntity<StubEntry>()); };
    for (const char* name :
         {"TkwDXFLayer", "TkwDXFStyle", "TkwDXFAppID", "TkwDXFLineType", "TkwDXFDimensionStyle"})
        RegisterEntityClass(name, 0, entry);
    RegisterEntityClass("TkwDXFLayout", 0, [] { return TkwOwned<>(MakeEntity<StubLayout>()); });
}

}  // namespace ravlin::dxftest
