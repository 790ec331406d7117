#pragma once
// What block records and layouts need of a block: the block class implements this next to its
// own data. A block owns its record, and the model or paper space block knows its layout.
#include "CAD/base/BaseTypes.h"
#include "CAD/model/EntryLinks.h"

namespace ravlin {

class TkwDXFEntity;

class IkwBlockBackLinks : public IkwBlockLink {
public:
    // Null when the record goes on its own: the block must not free it then.
    virtual void SetBlockRecord(TkwDXFEntity* record) = 0;
    // Every user (insert) lets go of the block; they reach it through a record that goes.
    virtual void DropUsers() = 0;
    // The layout that owns a model or paper space block; null for ordinary blocks.
    virtual TkwDXFEntity* Layout() const = 0;
    virtual void SetLayout(TkwDXFEntity* layout) = 0;
    // The block's own box, as its layout computed it.
    virtual void SetBox(const TFRect& box) = 0;
};

}  // namespace ravlin
