#pragma once
// A container that keeps the box of its visible children (the base of blocks).
#include "CAD/base/Tolerance.h"
#include "CAD/model/Group.h"

namespace ravlin {

class TkwDXFGroupEntity : public TkwDXFGroup {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFGroupEntity() = default;

    TFRect Box() const override { return FBox; }
    // Children hidden by their own flag take no part; hidden by their layer they still do.
    void GroupLoaded() override;

protected:
    TFRect FBox = EmptyFRect();
};

}  // namespace ravlin
