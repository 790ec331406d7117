#pragma once
// The part of a drawing its active viewport shows, as a box in drawing units.
#include "CAD/base/BaseTypes.h"

namespace platform {
class TGraphic;
}

namespace ravlin {

// The box around the viewport's centre (plus its target), as high as its view and as wide as
// its aspect ratio makes it, turned back by the view twist. The empty box for anything but a
// drawing image.
TFRect GetVPortViewBox(const platform::TGraphic* AGraphic);

}  // namespace ravlin
