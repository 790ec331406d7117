/*
 * Turns a stored name, handle, child index or arrow number into the entity it refers to. The link
 * type decides which lookup GetObject asks of the owner, and a target once found is kept in
 * FObject for later calls.
 */
#include "CAD/model/LinkObject.h"

#include "CAD/base/Constants.h"
#include "CAD/model/Entity.h"

namespace ravlin {

TkwLinkObject::TkwLinkObject(uint64_t value, TkwLinkObjectDataType linkType)
    : FLinkType(linkType), FValue(value) {}

std::string TkwLinkObject::Name() const {
    switch (FLinkType) {
        case lodtName:
            return FName;
        case lodtDimArrow: {
            // Arrow type -1 is row 0 of the table. Other negative types and rows past the end give
            // an empty name, which GetObject does not look up.
            int32_t row = ArrowType() + 1;
            if (row < 0 || row >= static_cast<int32_t>(ArrowBlockNames.size())) return {};
            return std::string(ArrowBlockNames[size_t(row)]);
        }
        default:
            return {};
    }
}

std::string LinkObjectName(const TkwLinkObject* link) {
    return link ? link->Name() : std::string();
}

void TkwLinkObject::SetName(std::string_view value) {
    FLinkType = lodtName;
    FValue = 0;
    FName = value;
}

TkwDXFEntity* TkwLinkObject::GetObject(const TkwDXFEntity* owner) {
    // A cached target is returned whatever the owner; a failed lookup leaves null and is tried
    // again next time.
    if (FObject || !owner) return FObject;
    switch (FLinkType) {
        case lodtHandle:
            FObject = owner->FindEntByHandle(FValue, false, false);
            break;
        case lodtIndex: {
            int32_t i = Index();
            FObject = (i >= 0 && i < owner->Count()) ? owner->GetEntity(i) : nullptr;
            break;
        }
        case lodtName:
        case lodtDimArrow: {
            std::string name = Name();
            FObject = name.empty() ? nullptr : owner->FindEntByName(name);
            break;
        }
    }
    return FObject;
}

}  // namespace ravlin
