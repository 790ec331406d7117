#pragma once
// The XRECORD object: group-code/value pairs kept for whoever wrote them.
#include <memory>

#include "CAD/base/ExtendedData.h"
#include "CAD/model/OwneredItem.h"

namespace ravlin {

class TkwDXFXRecord : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFXRecord() : FData(std::make_unique<TkwCADExtendedData>()) {}

    TkwCADExtendedData* Data() const { return FData.get(); }

    void BeforeFree() override;
    void ReleaseItems() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // A record serves no application's extended data: always False, the target untouched.
    bool GetExtData(TkwCADExtendedData& data, std::string_view appID) override;
    // The record's pairs become a copy of the given ones.
    void SetExtData(const TkwCADExtendedData& data) override;

private:
    std::unique_ptr<TkwCADExtendedData> FData;
};

}  // namespace ravlin
