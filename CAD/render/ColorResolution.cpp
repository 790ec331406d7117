#include "CAD/render/ColorResolution.h"

#include "CAD/base/Colors.h"
#include "CAD/model/Entity.h"

namespace ravlin {

uint32_t EntityDrawColor(const TkwDXFEntity* entity, const TkwDXFEntity* insert,
                         const TkwColorSettings& settings) {
    const uint32_t c = settings.DrawMode == dmBlack ? settings.DefaultDrawColor
                                                    : ResolveEntityColor(entity, insert);
    if (settings.Printing != pntNone) return c;
    const TkwColorCAD own = entity->ColorCAD();
    const bool nearBackgroundIndex =
        own.Active == acIndexColor && own.Color >= 250 && own.Color <= 255;
    return nearBackgroundIndex && c == settings.BackgroundColor ? settings.ContrastColor : c;
}

}  // namespace ravlin
