#pragma once
// Makes the area entities (poly-polygons, gradient and curve polygons, hatches, MPolygons and the
// flat entities) known to the entity-class registry by class name, and their boundary edges to
// the XML class registry. Running it again changes nothing.
namespace ravlin {

void RegisterAreaEntityClasses();

}  // namespace ravlin
