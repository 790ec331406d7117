#pragma once
// The viewer's own screen cursors by number: 1 to 4 the orbit's rotation modes ("X", "Y", "Z",
// "XY"), 5 the flat hand of panning, 6 the cross of the navigator; 0 and any other number the
// default arrow. They are small pictures made here, with their hot spots.
#include <QCursor>
#include <cstdint>

namespace ravlin {

inline constexpr int32_t crOrbitX = 1, crOrbitY = 2, crOrbitZ = 3, crOrbitXY = 4;

QCursor ScreenCursor(int32_t AIndex);

}  // namespace ravlin
