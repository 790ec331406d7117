#pragma once
// The common data of every R13 to R2018 object: the fields between an object's head (type, size,
// handle, extended data) and the fields of its type, one description for the entities and one
// for the other objects. The reader visits them (TdwgEntity::ReadData, TdwgObject::
// ReadObjectCommon) and the DWG writer visits the same ones (TkwCADtoDWG::WriteCommonData); the
// visitor calls are those of DwgEntityFields.h. The common handles behind the type's fields stay
// with each side: the reader reads them from the handle stream as the flags here ask, the writer
// lists them with their reference codes.
#include <cstdint>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"

namespace ravlin {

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
    uint32_t BitSize = 0;  // R13 and R14: the end of the data, where the handles begin
    uint8_t Mode = 0;      // 0 owned by a block, 1 paper space, 2 model space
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

// The common data of a non-graphical object.
struct TdwgObjectCommon {
    uint32_t BitSize = 0;  // R13 and R14; not kept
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
