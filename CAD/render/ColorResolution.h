#pragma once
// What an entity is drawn with once its layer, layer "0" and the inserts around it have had
// their say: its layer, its colour, its line weight and its dash pattern. An entity on layer
// "0" or with a by-block value takes it from the innermost insert outward.
#include <cstdint>

#include "CAD/base/Enums.h"
#include "CAD/render/ImageTypes.h"

namespace ravlin {

class TkwDXFEntity;
class TkwLines;
struct TkwCADIterate;

// The entity's layer; inside an insert a missing layer or layer "0" gives the insert's own.
TkwDXFEntity* ResolveEntityLayer(const TkwDXFEntity* entity, const TkwDXFEntity* insert);

// The colour value to draw with, or ColorValueForeground when nothing gives one.
uint32_t ResolveEntityColor(const TkwDXFEntity* entity, const TkwDXFEntity* insert);

// The line weight in millimetres; 0 when nothing gives one.
double ContainerLineWeight(const TkwDXFEntity* entity, const TkwDXFEntity* insert);

// The dash pattern: the layer's for BYLAYER, the enclosing insert's for BYBLOCK, solid for none.
TkwLines* ResolveEntityLines(const TkwDXFEntity* entity, const TkwCADIterate* params);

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

}  // namespace ravlin
