#pragma once
// Extended data of one application as an object the database keeps per entity, under the
// handle of the application's APPID entry.
#include <memory>

#include "CAD/base/ExtendedData.h"
#include "CAD/base/ObjectRoot.h"

namespace ravlin {

class TkwExtendedDataItem : public TkwObject {
public:
    // Empty, for a reader to fill in place: the container is part of the item.
    TkwExtendedDataItem() = default;
    explicit TkwExtendedDataItem(std::unique_ptr<TkwCADExtendedData> AData)
        : FData(std::move(*AData)) {}

    const TkwCADExtendedData& Data() const { return FData; }
    TkwCADExtendedData& Data() { return FData; }
    bool IsSameValue(const TkwObject* AObject) const override { return AObject == this; }

private:
    TkwCADExtendedData FData;
};

}  // namespace ravlin
