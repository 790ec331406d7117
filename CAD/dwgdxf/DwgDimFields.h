#pragma once
// The dimension variables as R13 to R2018 files code them, in the header and in a DIMSTYLE
// object: one list of fields in file order for each, with the versions that have a field and
// the dimension variable it sets (a field without one is passed over in its width). Readers
// visit a list to read, and a writer visits the same list to write.
#include <cstdint>
#include <span>
#include <string_view>

#include "CAD/base/Enums.h"

namespace ravlin {

// How a field is coded.
enum class TdwgDimFieldType : uint8_t { B, BS, BL, RC, BD, CMC, T, H, TwoBits };

// What a DIMSTYLE object does with a field's value beyond storing it.
enum class TdwgDimFieldRule : uint8_t {
    None,
    ZeroIsHeaderScale,  // DIMSCALE 0 stands for the header's
    Placement,          // DIMTAD is a TkwDimTextPosVert, values past the last clamped
};

struct TdwgDimField {
    TdwgDimFieldType Type;
    std::string_view Var = {};  // the dimension variable's name; empty when none is kept
    TkwDWGVersion From = acR13, To = acR2018;
    TdwgDimFieldRule Rule = TdwgDimFieldRule::None;

    bool In(TkwDWGVersion AVersion) const { return AVersion >= From && AVersion <= To; }
};

// The fields of a DIMSTYLE object's data after its entry name and flags, up to its handles.
std::span<const TdwgDimField> DwgDimStyleFields();
// The dimension fields of the header variables section, in its order.
std::span<const TdwgDimField> DwgHeaderDimFields();

}  // namespace ravlin
