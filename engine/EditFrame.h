#pragma once
// The edit frame the navigator uses as its clip rectangle. The frame itself (drawing, grips,
// dragging) is not built yet: until it is, it stays inactive and cuts nothing.
#include "CAD/base/BaseTypes.h"
#include "CAD/base/Tolerance.h"

namespace ravlin {

class TkwRectangle {
public:
    bool Active() const { return false; }
    // The frame in client pixels and in drawing units.
    TRect Rect() const { return {}; }
    TFRect Box() const { return EmptyFRect(); }
};

}  // namespace ravlin
