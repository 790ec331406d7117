#pragma once
// Ready-made objects that importers and the dimension classes put into a drawing: simple named
// line types, and the unit geometry of the standard dimension arrowheads from which an arrow
// block is built the first time something needs it.
#include <cstdint>
#include <string_view>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

class TkwDXFBlock;
class TkwDXFConverter;
class TkwDXFEntity;

// Adds the standard line types, each named prefix + name; existing ones are left alone.
void CreateStandardLineTypes(TkwDXFConverter* converter, std::string_view prefix, bool uniform);

// Adds the entities of an arrow kind to the block: unit size, tip at the origin, pointing along
// +X. Kind 20 adds nothing; kinds without geometry of their own get the closed filled arrow.
void BuildArrowBlock(TkwDXFConverter* converter, TkwDXFEntity* block, int32_t kind);

// The block of that name in BLOCKS; when missing, a new one holding the arrow of the kind (-1:
// the kind the name stands for), named and loaded. Null without a database or a name.
TkwDXFBlock* ArrowBlockByName(TkwDXFConverter* converter, std::string_view name, int32_t kind,
                              TkwDXFEntity* layer = nullptr);

// The block named after the kind in BLOCKS, built, named and loaded on first use; null for a
// kind without a name or without a database.
TkwDXFBlock* StandardArrowBlock(TkwDXFConverter* converter, int32_t kind,
                                TkwDXFEntity* layer = nullptr);

// Keep the common, first and second arrow kinds and the separate-arrows flag consistent when
// one end changes.
void SetFirstArrow(int8_t kind, TkwArrows& arrows, bool& separate);
void SetSecondArrow(int8_t kind, TkwArrows& arrows, bool& separate);

}  // namespace ravlin
