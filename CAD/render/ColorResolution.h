#pragma once
// The colour an entity is drawn in on the device, from the colour the model resolves for it.
#include <cstdint>

#include "CAD/base/Enums.h"
#include "CAD/model/EffectiveProperties.h"
#include "CAD/render/ImageTypes.h"

namespace ravlin {

class TkwDXFEntity;

// What the image's settings make of a resolved colour.
struct TkwColorSettings {
    TkwDXFDrawMode DrawMode = dmNormal;
    TkwPrintMode Printing = pntNone;
    uint32_t BackgroundColor = 0xFFFFFF;
    uint32_t DefaultDrawColor = 0;
    uint32_t ContrastColor = 0xB2B2B2;
};

// The colour an entity is drawn in: black-mode and printing rules, and the contrasting grey for
// index colours 250 to 255 that would vanish in the background.
uint32_t EntityDrawColor(const TkwDXFEntity* entity, const TkwDXFEntity* insert,
                         const TkwColorSettings& settings);
// The same from the colour the model resolved for the entity (ResolveEntityColor), which a
// drawing pass keeps for the entities of a layer; unread in black mode.
uint32_t ResolvedDrawColor(const TkwDXFEntity* entity, uint32_t resolved,
                           const TkwColorSettings& settings);

}  // namespace ravlin
