/*
 * Gives the neutral answers of an image that overrides none of these methods: empty text, a
 * default rectangle and no viewport objects.
 */
#include "CAD/model/ConverterOwner.h"

namespace ravlin {

const std::string& TkwConverterOwner::FileInfo() const {
    // Static, because the returned reference must outlive the call.
    static const std::string none;
    return none;
}

const TFRect& TkwConverterOwner::Extents() const {
    static const TFRect none{};
    return none;
}

TkwOwned<> TkwConverterOwner::CreateActiveViewport(uint64_t AHandle) const {
    (void)AHandle;
    return nullptr;
}

TkwOwned<> TkwConverterOwner::CreateActiveVport(uint64_t AHandle) const {
    (void)AHandle;
    return nullptr;
}

}  // namespace ravlin
