#pragma once
// The common data of every R13 to R2018 object: the fields between an object's head (type, size,
// handle, extended data) and the fields of its type, one description for the entities and one
// for the other objects. The reader visits them (TdwgEntity::ReadData, TdwgObject::
// ReadObjectCommon) and the DWG writer visits the same ones (TkwCADtoDWG::WriteCommonData); the
// visitor calls are those of DwgEntityFields.h. An entity's common handles behind its type's
// fields are described after the owner, reactors and extension dictionary, which each side
// handles alone (the reader's handles of R13 to R2000 run until the dictionary's reference code,
// whatever the count says).
#include <cstdint>
#include <string>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"

namespace ravlin {

// The head of every object behind its type, which comes first and alone: the reader reads it to
// choose the decoder. Its extended data follows: blocks of items (TdwgEEDValue), each block
// behind its size and application handle, which each side frames alone.
struct TdwgObjectHead {
    int32_t BitSize = 0;  // R2000 to R2007: the end of the data, where the handles begin
    uint64_t Handle = 0;

    bool operator==(const TdwgObjectHead&) const = default;
};

// What an item of extended data holds, by its code (the group code less 1000).
enum TdwgEEDKind : uint8_t {
    deeNone,  // no value: the next byte is read as a code
    deeText,
    deeByte,
    deeHandle,
    deeBinary,
    deePoint,
    deeReal,
    deeShort,
    deeLong
};

constexpr TdwgEEDKind DwgEEDKind(uint8_t code) {
    switch (code) {
        case 0:
            return deeText;
        case 2:  // a brace: 0 opens a list, 1 closes it
            return deeByte;
        case 3:  // a layer
        case 5:
            return deeHandle;
        case 4:
            return deeBinary;
        case 10:
        case 11:
        case 12:
        case 13:
            return deePoint;
        case 40:
        case 41:
        case 42:
            return deeReal;
        case 71:
            return deeLong;
        default:
            return code >= 60 && code <= 70 ? deeShort : deeNone;
    }
}

// An item of extended data: its code and the value of the code's kind; the other fields mean
// nothing. Each side maps the drawing's items to and from these (layers by name, braces as
// texts, binary data with its length).
struct TdwgEEDValue {
    uint8_t Code = 0;
    uint8_t Byte = 0;
    int16_t Short = 0;
    int32_t Long = 0;
    uint64_t Handle = 0;
    double Real = 0;
    TFPoint Point{};
    std::string Text{};  // a text, or the binary data's bytes
};

template <class IO>
void DwgFields(IO& io, TdwgEEDValue& d) {
    io.RC(d.Code);
    switch (DwgEEDKind(d.Code)) {
        case deeText:
            io.XTZ(d.Text);
            break;
        case deeByte:
            io.RC(d.Byte);
            break;
        case deeHandle:
            io.RH(d.Handle);
            break;
        case deeBinary: {
            uint8_t n = uint8_t(d.Text.size());
            io.RC(n);
            io.RB(d.Text, n);
            break;
        }
        case deePoint:
            io.RD3(d.Point);
            break;
        case deeReal:
            io.RD(d.Real);
            break;
        case deeShort:
            io.RS(d.Short);
            break;
        case deeLong:
            io.RL(d.Long);
            break;
        case deeNone:
            break;
    }
}

// Whether the head holds the size: R13 and R14 keep it in the common data, R2010 and later the
// handle stream's size before the type.
constexpr bool DwgHeadHasBitSize(TkwDWGVersion v) {
    return v >= acR2000 && v <= acR2007;
}

template <class IO>
void DwgFields(IO& io, TdwgObjectHead& d) {
    if (DwgHeadHasBitSize(io.Version())) io.RL(d.BitSize);
    io.H(d.Handle);
}

// Line-type flags of an entity from R2000 (material and plot-style flags alike): 3 says a
// handle of its own follows with the handles.
enum TdwgLineTypeFlag : uint8_t {
    dltByLayer = 0,
    dltByBlock = 1,
    dltContinuous = 2,
    dltHandle = 3
};

// The common data of an entity. Its colour is ENC: the colour and, from R2004, the flags that
// say whether a transparency or a colour-book handle (0x4000) goes with it.
struct TdwgEntityCommon {
    bool HasGraphics = false;
    int32_t BitSize = 0;  // R13 and R14: the end of the data, where the handles begin
    uint8_t Mode = 0;     // 0 owned by a block, 1 paper space, 2 model space
    int32_t ReactorCount = 0;
    bool NoXDict = false;        // R2004 and later
    bool HasBinaryData = false;  // R2013 and later; not kept
    bool ByLayerLType = false;   // R13 and R14: no line-type handle follows
    bool NoLinks = true;         // before R2004 (later files link no neighbours)
    TkwColorCAD Color;
    uint16_t ColorFlags = 0;
    double LineTypeScale = 1.0;
    uint8_t LTypeFlags = dltByLayer;  // R2000 and later
    uint8_t MaterialFlags = 0;        // R2007 and later
    uint8_t ShadowFlags = 0;          // R2007 and later; not kept
    uint8_t PlotStyleFlags = 0;       // R2000 and later
    bool FullVisualStyle = false, FaceVisualStyle = false, EdgeVisualStyle = false;  // R2010
    int32_t Invisibility = 0;  // 1 for an invisible entity
    uint8_t LineWeight = 0;    // R2000 and later: the weight's index

    bool operator==(const TdwgEntityCommon&) const = default;
};

// GRAPHICS reads or writes the stored graphics (their size and bytes) when HasGraphics says
// there are any: the reader skips them or, for a proxy, decodes them; the writer writes none.
template <class IO, class TGraphics>
void DwgFields(IO& io, TdwgEntityCommon& d, TGraphics&& graphics) {
    const TkwDWGVersion v = io.Version();
    io.B(d.HasGraphics);
    if (d.HasGraphics) graphics();
    if (v <= acR14) io.RL(d.BitSize);
    io.BB(d.Mode);
    io.BL(d.ReactorCount);
    if (v >= acR2004) io.B(d.NoXDict);
    if (v >= acR2013) io.B(d.HasBinaryData);
    if (v <= acR14) io.B(d.ByLayerLType);
    if (v < acR2004) io.B(d.NoLinks);
    io.ENC(d.Color, d.ColorFlags);
    io.BD(d.LineTypeScale);
    if (v >= acR2000) io.BB(d.LTypeFlags);
    if (v >= acR2007) {
        io.BB(d.MaterialFlags);
        io.RC(d.ShadowFlags);
    }
    if (v >= acR2000) io.BB(d.PlotStyleFlags);
    if (v >= acR2010) {
        io.B(d.FullVisualStyle);
        io.B(d.FaceVisualStyle);
        io.B(d.EdgeVisualStyle);
    }
    io.BS(d.Invisibility);
    if (v >= acR2000) io.RC(d.LineWeight);
}

// The handles of an entity behind its owner, reactors and extension dictionary, visited with
// HRef (a reference in the handle stream, with the code the writer gives it); which ones the file
// holds the common data says.
struct TdwgEntityHandles {
    uint64_t Prev = 0, Next = 0;  // before R2004, when the entity links its neighbours
    uint64_t ColorBook = 0;       // R2004 and later, for a colour-book colour
    uint64_t Layer = 0;
    uint64_t LType = 0;
    uint64_t PlotStyle = 0, Material = 0;                                    // not kept
    uint64_t FullVisualStyle = 0, FaceVisualStyle = 0, EdgeVisualStyle = 0;  // not kept

    bool operator==(const TdwgEntityHandles&) const = default;
};

// A colour-book colour of an entity is stored as a handle.
constexpr uint16_t kDwgColorBookFlag = 0x4000;

template <class IO>
void DwgFields(IO& io, TdwgEntityHandles& d, const TdwgEntityCommon& common) {
    enum : uint8_t { kSoftPointer = 4, kHardPointer = 5 };
    const TkwDWGVersion v = io.Version();
    if (v <= acR14) {
        io.HRef(d.Layer, kHardPointer);
        if (!common.ByLayerLType) io.HRef(d.LType, kHardPointer);
    }
    if (v < acR2004 && !common.NoLinks) {
        io.HRef(d.Prev, kSoftPointer);
        io.HRef(d.Next, kSoftPointer);
    }
    if (v >= acR2004 && (common.ColorFlags & kDwgColorBookFlag)) io.HRef(d.ColorBook, kHardPointer);
    if (v >= acR2000) {
        io.HRef(d.Layer, kHardPointer);
        if (common.LTypeFlags == dltHandle) io.HRef(d.LType, kHardPointer);
        if (common.PlotStyleFlags == dltHandle) io.HRef(d.PlotStyle, kHardPointer);
    }
    if (v >= acR2007 && common.MaterialFlags == dltHandle) io.HRef(d.Material, kHardPointer);
    if (v >= acR2010) {
        if (common.FullVisualStyle) io.HRef(d.FullVisualStyle, kHardPointer);
        if (common.FaceVisualStyle) io.HRef(d.FaceVisualStyle, kHardPointer);
        if (common.EdgeVisualStyle) io.HRef(d.EdgeVisualStyle, kHardPointer);
    }
}

// The common data of a non-graphical object.
struct TdwgObjectCommon {
    int32_t BitSize = 0;  // R13 and R14; not kept
    int32_t ReactorCount = 0;
    bool NoXDict = false;        // R2004 and later
    bool HasBinaryData = false;  // R2013 and later; not kept

    bool operator==(const TdwgObjectCommon&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgObjectCommon& d) {
    const TkwDWGVersion v = io.Version();
    if (v <= acR14) io.RL(d.BitSize);
    io.BL(d.ReactorCount);
    if (v >= acR2004) io.B(d.NoXDict);
    if (v >= acR2013) io.B(d.HasBinaryData);
}

}  // namespace ravlin
