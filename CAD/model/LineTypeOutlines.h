#pragma once
// The outlines of the text and shape elements of complex line types: each element laid out as
// a text or shape entity and taken as SHX strokes or TrueType glyph outlines, in the element's
// own units for the pattern to place along the line.
#include "CAD/model/LinePattern.h"

namespace ravlin {

// Fills the outline of one element; leaves the box inverted when the element shows nothing
// (no text, no style for a shape, no font that draws it).
void MakeLTypeOutline(const TkwLTypeElement& element, TkwDXFConverter* converter,
                      TkwLTypeOutline& outline);

// Makes MakeLTypeOutline the maker every pattern uses.
void InstallLTypeOutlineMaker();

}  // namespace ravlin
