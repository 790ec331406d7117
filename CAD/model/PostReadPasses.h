#pragma once
// Passes a reader runs once it has built the tree of a drawing: references between objects are
// resolved, then every object is loaded, each block before the first insert that draws it.
namespace ravlin {

class TkwDXFConverter;

void ResolveLoadedReferences(TkwDXFConverter* AConverter);
void LoadReadDrawing(TkwDXFConverter* AConverter);

}  // namespace ravlin
