#pragma once
// Makes the area entities (poly-polygons, gradient and curve polygons, hatches, MPolygons, the
// flat entities, fills, wipeouts, images with their definitions and OLE frames) known to the
// entity-class registry by class name, and their boundary edges to the XML class registry. Running
// it again changes nothing.
namespace ravlin {

void RegisterAreaEntityClasses();

}  // namespace ravlin
