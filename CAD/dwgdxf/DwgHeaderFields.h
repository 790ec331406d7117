#pragma once
// The header variables section of R13 to R2018 files as one list of fields in file order: how
// each field is coded, the versions that have it and what it holds: a field of the drawing's
// header variables, a value named by TdwgHeadVar (handles, dates, what a reader or writer works
// out), or nothing (read past; written as its default). The reader visits the list to read and
// the DWG writer visits the same list to write, each field coded by DwgHeadFieldCode through the
// reader's or the writer's field visitor (TdwgFieldIn, TdwgFieldOut). The dimension fields
// (DwgDimFields.h) are coded the same way.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "CAD/base/DwgCodes.h"
#include "CAD/base/Enums.h"
#include "CAD/base/HeaderVars.h"

namespace ravlin {

// How a field is coded.
enum class TdwgHeadType : uint8_t {
    B,
    BB,
    BS,
    BL,
    BLL,
    RC,
    BD,
    RD2,
    BD3,
    T,
    CMC,
    Stamp,      // two BL: a day and its milliseconds
    HandSeed,   // a handle in the data stream in every version, written with code 0
    H,          // a handle reference, written as a soft pointer (code 5)
    HOwner,     // a handle reference, written as a hard owner (code 3)
    PlotStyle,  // a BS, followed by a handle reference when it is 3
    Dims,       // the dimension fields: DwgHeaderDimFields, after the R13 and R14 ones
    ReaderEnd,  // the reader reads no further; what follows is written only
};

// The values of fields that are more than a field of TkwHeadVarStruct.
enum class TdwgHeadVar : uint8_t {
    None,
    ViewportEntityHeader,  // the current viewport entity header
    TileMode,
    AttMode,
    Isolines,
    Created,
    Modified,
    EditingTime,
    HandSeed,
    CLayer,
    TextStyle,
    CELType,
    DimStyle,
    CMLStyle,
    PaperExtMin,
    PaperExtMax,
    PaperLimMin,
    PaperLimMax,
    PaperUcsXDir,
    PaperUcsYDir,
    ExtMin,
    ExtMax,
    LimMin,
    LimMax,
    BlockControl,
    LayerControl,
    StyleControl,
    LTypeControl,
    ViewControl,
    UcsControl,
    VPortControl,
    AppIdControl,
    DimStyleControl,
    VpEntHdrControl,
    GroupDict,
    MLStyleDict,
    NamedObjects,
    LayoutDict,
    PlotSettingsDict,
    MaterialDict,
    ColorDict,
    Flags,  // the line weight of new entities in its low bits
    PaperSpaceBlock,
    ModelSpaceBlock,
    LTByLayer,
    LTByBlock,
    LTContinuous,
};

// A field's value in the member its type uses: numbers and flags in Real.
struct TdwgHeadValue {
    double Real = 0;
    TFPoint Point;  // RD2 in X and Y
    std::string Text;
    uint64_t Handle = 0;
    TkwColorCAD Color;
    TTimeStamp Stamp;
};

struct TdwgHeadField {
    TdwgHeadType Type;
    std::string_view Name = {};  // the variable's standard name; empty for unnamed fields
    TdwgHeadVar Var = TdwgHeadVar::None;
    double Default = 0;  // written for a number the writer keeps no value of
    TkwDWGVersion From = acR13, To = acR2018;
    std::string_view Text = {};  // written for a text the writer keeps no value of
    // The drawing's field, by type: Real for BD, Int for B and BS, Byte for RC.
    double TkwHeadVarStruct::*Real = nullptr;
    int32_t TkwHeadVarStruct::*Int = nullptr;
    uint8_t TkwHeadVarStruct::*Byte = nullptr;
    TFPoint TkwHeadVarStruct::*Point = nullptr;
    TkwColorCAD TkwHeadVarStruct::*Color = nullptr;

    bool In(TkwDWGVersion AVersion) const { return AVersion >= From && AVersion <= To; }
    // The drawing's field into V; false when the field is none of the drawing's.
    bool Load(const TkwHeadVarStruct& AVars, TdwgHeadValue& V) const;
    // V into the drawing's field, if it has one.
    void Store(const TdwgHeadValue& V, TkwHeadVarStruct& AVars) const;
};

// The fields of the section's data after its sizes, in file order.
std::span<const TdwgHeadField> DwgHeaderFields();

// One field of type AType through IO: the reader's visitor fills V, the writer's writes it.
// Numbers travel in Real as their code holds them. Handles of the handle stream go through
// HRef with the code the writer gives them. Dims and ReaderEnd code nothing: the caller's loop
// handles them.
template <class IO>
void DwgHeadFieldCode(IO& io, TdwgHeadType AType, TdwgHeadValue& V) {
    // A number goes through a value of its code's own type, so that one call serves both.
    switch (AType) {
        case TdwgHeadType::B: {
            bool x = V.Real != 0;
            io.B(x);
            V.Real = x;
            break;
        }
        case TdwgHeadType::BB: {
            auto x = static_cast<uint8_t>(V.Real);
            io.BB(x);
            V.Real = x;
            break;
        }
        case TdwgHeadType::BS: {
            auto x = static_cast<int32_t>(V.Real);
            io.BS(x);
            V.Real = x;
            break;
        }
        case TdwgHeadType::BL: {
            auto x = static_cast<int32_t>(V.Real);
            io.BL(x);
            V.Real = x;
            break;
        }
        case TdwgHeadType::BLL: {
            auto x = static_cast<uint64_t>(V.Real);
            io.BLL(x);
            V.Real = static_cast<double>(x);
            break;
        }
        case TdwgHeadType::RC: {
            auto x = static_cast<uint8_t>(V.Real);
            io.RC(x);
            V.Real = x;
            break;
        }
        case TdwgHeadType::BD:
            io.BD(V.Real);
            break;
        case TdwgHeadType::RD2:
            io.RD2(V.Point);
            break;
        case TdwgHeadType::BD3:
            io.BD3(V.Point);
            break;
        case TdwgHeadType::T:
            io.T(V.Text);
            break;
        case TdwgHeadType::CMC:
            io.CMC(V.Color);
            break;
        case TdwgHeadType::Stamp:
            io.BL(V.Stamp.Date);
            io.BL(V.Stamp.Time);
            break;
        case TdwgHeadType::HandSeed:
            io.H(V.Handle);
            break;
        case TdwgHeadType::H:
            io.HRef(V.Handle, 5);
            break;
        case TdwgHeadType::HOwner:
            io.HRef(V.Handle, 3);
            break;
        case TdwgHeadType::PlotStyle:
            DwgHeadFieldCode(io, TdwgHeadType::BS, V);
            if (V.Real == 3) io.HRef(V.Handle, 5);
            break;
        case TdwgHeadType::Dims:
        case TdwgHeadType::ReaderEnd:
            break;
    }
}

}  // namespace ravlin
