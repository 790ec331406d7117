#pragma once
// The viewer's own screen cursors by number: 1 to 4 the orbit's rotation modes ("X", "Y", "Z",
// "XY"), 5 the flat hand of panning, 6 the cross of the navigator; 0 and any other number the
// default arrow. They are small pictures made here, with their hot spots.
#include <QCursor>
#include <cstdint>

namespace ravlin {

inline constexpr int32_t crOrbitX = 1, crOrbitY = 2, crOrbitZ = 3, crOrbitXY = 4;
// The system's size cursors, by the numbers the edit frame's grips use.
inline constexpr int32_t crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9,
                         crSizeAll = -22;

QCursor ScreenCursor(int32_t AIndex);

}  // namespace ravlin
