/*
 * Owns extended data in a vector of entries and finds it by a linear scan of the names, which Add
 * uses to refuse duplicates.
 */
#include "CAD/dwgdxf/DxfEEDItems.h"

#include "platform/core/TextCase.h"

namespace ravlin {

TkwCADExtendedData* TdxfEEDItems::Add(std::string_view AName,
                                      std::unique_ptr<TkwCADExtendedData> AData) {
    // AData came by value, so a refused one is freed here.
    if (Find(AName)) return nullptr;
    FItems.emplace_back(std::string(AName), std::move(AData));
    return FItems.back().second.get();
}

TkwCADExtendedData* TdxfEEDItems::Find(std::string_view AName) const {
    for (const Entry& e : FItems)
        if (platform::SameText(e.first, AName)) return e.second.get();
    return nullptr;
}

void TdxfEEDItems::Remove(const TkwCADExtendedData* AData) {
    std::erase_if(FItems, [AData](const Entry& e) { return e.second.get() == AData; });
}

}  // namespace ravlin
