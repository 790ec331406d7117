#pragma once
// The dimension variables as R13 to R2018 files code them, in the header and in a DIMSTYLE
// object: one list of fields in file order for each, with the versions that have a field and
// the dimension variable it sets (a field without one is passed over in its width). Readers
// visit a list to read, and a writer visits the same list to write, each field coded as a
// header field of its type is (DwgHeadFieldCode).
#include <cstdint>
#include <span>
#include <string_view>

#include "CAD/base/Enums.h"
#include "CAD/dwgdxf/DwgHeaderFields.h"
#include "CAD/model/DimensionVariables.h"

namespace ravlin {

// What a DIMSTYLE object does with a field's value beyond storing it.
enum class TdwgDimFieldRule : uint8_t {
    None,
    ZeroIsHeaderScale,  // DIMSCALE 0 stands for the header's
    Placement,          // DIMTAD is a TkwDimTextPosVert, values past the last clamped
};

struct TdwgDimField {
    TdwgHeadType Type;  // B, BB (the two bits of DIMTOL and DIMLIM), BS, BL, RC, BD, CMC, T, H
    std::string_view Var = {};  // the dimension variable's name; empty when none is kept
    TkwDWGVersion From = acR13, To = acR2018;
    TdwgDimFieldRule Rule = TdwgDimFieldRule::None;

    bool In(TkwDWGVersion AVersion) const { return AVersion >= From && AVersion <= To; }
};

// The fields of a DIMSTYLE object's data after its entry name and flags, up to its handles.
std::span<const TdwgDimField> DwgDimStyleFields();
// The dimension fields of the header variables section, in its order.
std::span<const TdwgDimField> DwgHeaderDimFields();

// What a side does before or after a field when it has nothing to do.
inline constexpr auto kDimFieldNothing = [](auto&&...) {};

// Visits the fields of AFields that IO's version has: ALoad(field, row, value) before a field is
// coded gives the writer its value, AStore(field, row, value) after it gives the reader's to
// the caller. Row is the field's dimension variable, null for a field without one. One value
// serves every field: what the field's type codes is all a side may count on.
template <class IO, class TLoad, class TStore>
void DwgDimFieldsVisit(IO& io, std::span<const TdwgDimField> AFields, TLoad&& ALoad,
                       TStore&& AStore) {
    TdwgHeadValue v;
    for (const TdwgDimField& f : AFields) {
        if (!f.In(io.Version())) continue;
        const TkwDimVarRow* row = f.Var.empty() ? nullptr : DimVarOfName(f.Var);
        // A reader loads nothing, and the last field's number need not fit this field's type.
        v.Real = 0;
        ALoad(f, row, v);
        DwgHeadFieldCode(io, f.Type, v);
        AStore(f, row, v);
    }
}

}  // namespace ravlin
