#pragma once
// What an entity is drawn with once its layer, layer "0" and the inserts around it have had
// their say: its layer, its colour, its line weight and its dash pattern. An entity on layer
// "0" or with a by-block value takes it from the innermost insert outward. Also laying a dash
// pattern onto an entity's points.
#include <cstdint>
#include <string_view>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/TypedLists.h"

namespace ravlin {

class TkwDXFEntity;
class TkwLines;
struct TkwCADIterate;

// Whether a table entry (a layer, a line type) has the name; layers and line types are read in
// place, as the drawing pass asks this of every entity and a copied name costs more than the rest.
bool TableEntryHasName(const TkwDXFEntity* entry, std::string_view name);

// The entity's layer (its top-level drawing's layer for a layer of an external reference);
// inside an insert a missing layer or layer "0" gives the insert's own.
TkwDXFEntity* ResolveEntityLayer(const TkwDXFEntity* entity, const TkwDXFEntity* insert);

// The layer an entity of that own layer stands on (ResolveEntityLayer).
TkwDXFEntity* ResolveLayerWithin(TkwDXFEntity* own, const TkwDXFEntity* insert);

// The colour value to draw with; ColorValueForeground (the default colour) when nothing gives
// one, and for an entity without a layer.
uint32_t ResolveEntityColor(const TkwDXFEntity* entity, const TkwDXFEntity* insert);
// The same for an entity of that own colour value and own layer: it depends on nothing else of
// the entity, so a drawing pass may keep the answer for the entities of one layer.
uint32_t ResolveColorWithin(uint32_t color, TkwDXFEntity* own, const TkwDXFEntity* insert);

// The line weight in millimetres; 0 for a line drawn with width, and when nothing gives one.
double ContainerLineWeight(const TkwDXFEntity* entity, const TkwDXFEntity* insert);
// What the entity gives of its own: 0 for a line drawn with width, below 0 for by layer and by
// block (fLineWeightByLayer, fLineWeightByBlock).
double OwnLineWeight(const TkwDXFEntity* entity);
// The weight that own value comes to on the own layer, in the insert (ContainerLineWeight).
double LineWeightWithin(double own, const TkwDXFEntity* layer, const TkwDXFEntity* insert);

// Where a line type entry sends an entity for its dash pattern.
enum class TkwLineTypeRule : uint8_t { Own, ByBlock, ByLayer };
TkwLineTypeRule LineTypeRule(const TkwDXFEntity* lineType);

// The dash pattern: the resolved layer's for BYLAYER (then also given in layerLines), the
// enclosing insert's for BYBLOCK, solid for none.
TkwLines* ResolveEntityLines(const TkwDXFEntity* entity, const TkwCADIterate* params,
                             TkwLines** layerLines = nullptr);

// The entity's points laid with the dash pattern into output, as pairs of dash ends. With
// scaled, the pattern keeps its size in the matrix's units. With plinegen, a polyline that asks
// for it carries the pattern along its whole length instead of starting it at each vertex.
void ApplyLineTypeToEntity(TkwDXFEntity* entity, TkwLines* lines, const TFMatrix& matrix,
                           bool scaled, bool plinegen, TFPointList& output);

// A polyline with width rebuilds its outline when the dash pattern differs from the one it was
// built with.
void ApplyPolylineWidth(TkwDXFEntity* polyline, TkwLines* lines, const TFMatrix* matrix);

}  // namespace ravlin
