/*
 * Lets a nested drawing's external references be answered by the nearest converter with a handler,
 * going outwards along the OwnerConverter links that SetContainerXref sets.
 */
#include "CAD/model/Converter.h"

namespace ravlin {

void TkwDXFConverter::DoXRefResolve(TkwDXFEntity* xref, std::string& fileName, bool& isResolve) {
    // With no handler in the chain, fileName and isResolve stay as passed.
    for (TkwDXFConverter* conv = this; conv; conv = conv->OwnerConverter)
        if (conv->OnXRefResolve) {
            conv->OnXRefResolve(xref, fileName, isResolve);
            return;
        }
}

void TkwDXFConverter::SetContainerXref(TkwDXFConverter* nested, TkwDXFEntity* xref) {
    if (!nested) return;
    nested->ContainerXref = xref;
    nested->OwnerConverter = this;
}

}  // namespace ravlin
