/*
 * Settles the device colour of an entity: black mode replaces the resolved colour, then a colour
 * equal to the background may give way to the contrast colour, except when printing.
 */
#include "CAD/render/ColorResolution.h"

#include "CAD/base/Colors.h"
#include "CAD/model/Entity.h"

namespace ravlin {

uint32_t EntityDrawColor(const TkwDXFEntity* entity, const TkwDXFEntity* insert,
                         const TkwColorSettings& settings) {
    return ResolvedDrawColor(
        entity, settings.DrawMode == dmBlack ? 0 : ResolveEntityColor(entity, insert), settings);
}

uint32_t ResolvedDrawColor(const TkwDXFEntity* entity, uint32_t resolved,
                           const TkwColorSettings& settings) {
    const uint32_t c = settings.DrawMode == dmBlack ? settings.DefaultDrawColor : resolved;
    // The entity's own colour is copied out only when the drawn colour is the background's.
    if (settings.Printing != pntNone || c != settings.BackgroundColor) return c;
    const TkwColorCAD own = entity->ColorCAD();
    const bool nearBackgroundIndex =
        own.Active == acIndexColor && own.Color >= 250 && own.Color <= 255;
    // With the default settings, own index 255 drawn as 0xFFFFFF becomes 0xB2B2B2, while index 7
    // in that same colour stays 0xFFFFFF.
    return nearBackgroundIndex ? settings.ContrastColor : c;
}

}  // namespace ravlin
