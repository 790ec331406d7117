#pragma once
// Passes a reader runs once it has built the tree of a drawing: the standard dictionaries are
// moved to where the database looks for them, references between objects are resolved, then
// every object is loaded, each block before the first insert that draws it.
#include <cstdint>

namespace ravlin {

class TkwDXFConverter;

// The standard dictionaries of the root (named-object) dictionary of that handle leave it and
// become top-level objects under the short names the database binds (LAYOUTS, IMAGEDEFS, ...).
// A dictionary the database already keeps is left where it is; empty OBJECTS get a new layouts
// dictionary.
void LoadStandardDictionaries(TkwDXFConverter* AConverter, uint64_t ARootHandle);
void ResolveLoadedReferences(TkwDXFConverter* AConverter);
void LoadReadDrawing(TkwDXFConverter* AConverter);

}  // namespace ravlin
