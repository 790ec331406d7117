#pragma once
// Object context data: annotation data of an object for one annotation scale.
#include "CAD/model/OwneredItem.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

class TkwDXFScale;

class TkwDXFObjectContextData : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    void BeforeFree() override;

    // The held scale; null while none is set or a reader's link still stands for it.
    TkwDXFScale* Scale() const;
    void SetScale(TkwDXFEntity* value) { FScaleItem.SetItem(value); }
    TkwTableItem& ScaleItem() { return FScaleItem; }

private:
    TkwTableItem FScaleItem;
};

}  // namespace ravlin
