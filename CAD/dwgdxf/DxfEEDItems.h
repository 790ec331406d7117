#pragma once
// Extended data read for one DXF object, waiting to be filed under its entity.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CAD/base/ExtendedData.h"

namespace ravlin {

// The extended data of one object: application name -> data, in the order read; a name is
// held once whatever its case.
class TdxfEEDItems {
public:
    using Entry = std::pair<std::string, std::unique_ptr<TkwCADExtendedData>>;

    bool Empty() const { return FItems.empty(); }
    size_t Count() const { return FItems.size(); }
    const Entry& Item(size_t i) const { return FItems[i]; }
    // Null when the name is held already.
    TkwCADExtendedData* Add(std::string_view AName, std::unique_ptr<TkwCADExtendedData> AData);
    TkwCADExtendedData* Find(std::string_view AName) const;
    // Hands the data over; the entry stays, empty.
    std::unique_ptr<TkwCADExtendedData> Take(size_t i) { return std::move(FItems[i].second); }
    // Removes and frees the data.
    void Remove(const TkwCADExtendedData* AData);

private:
    std::vector<Entry> FItems;
};

}  // namespace ravlin
