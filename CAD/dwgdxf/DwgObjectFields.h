#pragma once
// The fields of the non-graphical objects of R13 to R2018 files, each object's written once, in
// file order and with the versions that have them, between the common object data and the
// handles: the table entries and their controls, then the other objects. The reader visits a
// description to read an object (TdwgFieldIn, DwgObject.h) and the DWG writer visits the same one
// to write it (TdwgFieldOut, DwgBits.h); the visitors and lists are described in DwgEntityFields.h.
// The values are the file's; each side turns them into the drawing object's.
#include <array>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Constants.h"
#include "CAD/base/Enums.h"
#include "CAD/dwgdxf/DwgEntityFields.h"

namespace ravlin {

// ----- tables

// The head every table entry begins with. Flags keeps the entry's 64 (referenced) and 16
// (dependent on an external reference) bits; R2007 and later store the flags whole.
struct TdwgEntryHead {
    std::string Name;
    int32_t Flags = 0;
    int32_t XrefIndex = 0;  // before R2007; not kept

    bool operator==(const TdwgEntryHead&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgEntryHead& d) {
    io.T(d.Name);
    if (io.Version() >= acR2007) {
        io.BS(d.Flags);
        return;
    }
    bool referenced = (d.Flags & 64) != 0;
    io.B(referenced);
    io.BS(d.XrefIndex);
    bool dependent = (d.Flags & 16) != 0;
    io.B(dependent);
    d.Flags = (referenced ? 64 : 0) | (dependent ? 16 : 0);
}

// A table control: the count of its entries (the handles follow with the others). The
// DIMSTYLE control of R2000 and R2004 adds the count of the hard-owned handles behind them.
struct TdwgControlData {
    int32_t Count = 0;
    uint8_t HardOwned = 0;

    bool operator==(const TdwgControlData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgControlData& d, bool dimStyles) {
    io.BL(d.Count);
    const TkwDWGVersion v = io.Version();
    if (dimStyles && (v == acR2000 || v == acR2004)) io.RC(d.HardOwned);
}

// APPID after its head.
struct TdwgAppIdData {
    uint8_t Unknown = 0;

    bool operator==(const TdwgAppIdData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgAppIdData& d) {
    io.RC(d.Unknown);
}

// The bits of a layer's state word from R2000; R13 and R14 store the first four as bits.
enum TdwgLayerBit : int32_t {
    dlbFrozen = 1,
    dlbOff = 2,
    dlbFrozenInNew = 4,
    dlbLocked = 8,
    dlbPlotting = 16,
    dlbLineWeight = 0x3E0,  // the index of the line weight, shifted by 5
};

// LAYER after its head.
struct TdwgLayerData {
    int32_t State = 0;  // TdwgLayerBit
    TkwColorCAD Color;

    bool operator==(const TdwgLayerData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgLayerData& d) {
    if (io.Version() <= acR14) {
        int32_t state = 0;
        for (int32_t bit : {dlbFrozen, dlbOff, dlbFrozenInNew, dlbLocked}) {
            bool on = (d.State & bit) != 0;
            io.B(on);
            if (on) state |= bit;
        }
        d.State = state;
    } else {
        io.BS(d.State);
    }
    io.CMC(d.Color);
}

// STYLE after its head.
struct TdwgStyleData {
    bool ShapeFile = false, Vertical = false;
    double FixedHeight = 0, WidthFactor = 1, Oblique = 0;  // the slant in radians
    uint8_t Generation = 0;
    double LastHeight = 0;
    std::string Font, BigFont;

    bool operator==(const TdwgStyleData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgStyleData& d) {
    io.B(d.ShapeFile);
    io.B(d.Vertical);
    io.BD(d.FixedHeight);
    io.BD(d.WidthFactor);
    io.BD(d.Oblique);
    io.RC(d.Generation);
    io.BD(d.LastHeight);
    io.T(d.Font);
    io.T(d.BigFont);
}

// Bytes of the texts of a line type's text dashes: 256 before R2007; from R2007 512, and only
// when some dash is a text.
inline constexpr size_t kLTypeStringsArea = 256;
inline constexpr size_t kLTypeStringsAreaWide = 512;

// A dash of a line type. A text dash keeps the byte offset of its text in the strings area as
// its shape number.
struct TdwgLTypeDash {
    double Length = 0;
    int32_t Shape = 0;
    TFPoint Offset;                  // X and Y
    double Scale = 0, Rotation = 0;  // the rotation in radians
    int32_t Kind = 0;                // TkwLTypeElement's ComplexType bits

    bool operator==(const TdwgLTypeDash&) const = default;
};

// LTYPE after its head: up to 255 dashes.
struct TdwgLTypeData {
    std::string Description;
    double PatternLength = 0;
    uint8_t Alignment = 'A';
    std::vector<TdwgLTypeDash> Dashes;
    std::string Area;  // the texts' area, when the file has one

    bool operator==(const TdwgLTypeData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgLTypeData& d) {
    io.T(d.Description);
    io.BD(d.PatternLength);
    io.RC(d.Alignment);
    uint8_t count = uint8_t(d.Dashes.size());
    io.RC(count);
    bool anyText = false;
    // A dash takes at least 2 + 2 + 64 + 64 + 2 + 2 + 2 bits.
    io.Items(d.Dashes, count, 138, [&](TdwgLTypeDash& e) {
        io.BD(e.Length);
        io.BS(e.Shape);
        io.RD2(e.Offset);
        io.BD(e.Scale);
        io.BD(e.Rotation);
        io.BS(e.Kind);
        anyText = anyText || (e.Kind & 2) != 0;  // ltcText
    });
    const bool wide = io.Version() >= acR2007;
    if (!wide || anyText) io.RB(d.Area, int32_t(wide ? kLTypeStringsAreaWide : kLTypeStringsArea));
}

// DIMSTYLE after its head: the dimension variables the caller visits from DwgDimStyleFields()
// (DwgDimFields.h), then one more flag bit of the entry.
struct TdwgDimStyleData {
    bool Flag = false;

    bool operator==(const TdwgDimStyleData&) const = default;
};

template <class IO, class TVariables>
void DwgFields(IO& io, TdwgDimStyleData& d, TVariables&& variables) {
    variables(io);
    io.B(d.Flag);
}

// VPORT after its head.
struct TdwgVPortData {
    double ViewHeight = 0, ViewWidth = 0;
    TFPoint Center;  // X and Y
    TFPoint Target, Direction{0, 0, 1};
    double Twist = 0;  // radians
    double LensLength = 50, FrontClip = 0, BackClip = 0;
    uint8_t ViewMode = 0;        // four bits
    uint8_t RenderMode = 0;      // from R2000
    bool DefaultLights = false;  // this line from R2007
    uint8_t LightingType = 0;
    double Brightness = 0, Contrast = 0;
    TkwColorCAD Ambient;
    TFPoint LowerLeft, UpperRight{1, 1};  // X and Y
    bool UCSFollow = false;
    int32_t CircleZoom = 100;
    bool FastZoom = true;
    uint8_t UCSIcon = 2;
    bool GridOn = false;
    TFPoint GridSpacing{1, 1};  // X and Y
    bool SnapOn = false, SnapStyle = false;
    int32_t SnapIsopair = 0;
    double SnapRotation = 0;
    TFPoint SnapBase, SnapSpacing{1, 1};  // X and Y
    bool Unknown = false;                 // this line from R2000
    bool UCSPerViewport = false;
    TFPoint UCSOrigin, UCSXAxis{1, 0, 0}, UCSYAxis{0, 1, 0};
    double UCSElevation = 0;
    int32_t OrthoType = 0;
    int32_t GridFlags = 0, GridMajor = 0;  // from R2007

    bool operator==(const TdwgVPortData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgVPortData& d) {
    const TkwDWGVersion v = io.Version();
    io.BD(d.ViewHeight);
    io.BD(d.ViewWidth);
    io.RD2(d.Center);
    io.BD3(d.Target);
    io.BD3(d.Direction);
    io.BD(d.Twist);
    io.BD(d.LensLength);
    io.BD(d.FrontClip);
    io.BD(d.BackClip);
    uint8_t mode = 0;
    for (int bit = 0; bit < 4; ++bit) {
        bool on = (d.ViewMode >> bit & 1) != 0;
        io.B(on);
        mode |= uint8_t(on ? 1 << bit : 0);
    }
    d.ViewMode = mode;
    if (v >= acR2000) io.RC(d.RenderMode);
    if (v >= acR2007) {
        io.B(d.DefaultLights);
        io.RC(d.LightingType);
        io.BD(d.Brightness);
        io.BD(d.Contrast);
        io.CMC(d.Ambient);
    }
    io.RD2(d.LowerLeft);
    io.RD2(d.UpperRight);
    io.B(d.UCSFollow);
    io.BS(d.CircleZoom);
    io.B(d.FastZoom);
    io.BB(d.UCSIcon);
    io.B(d.GridOn);
    io.RD2(d.GridSpacing);
    io.B(d.SnapOn);
    io.B(d.SnapStyle);
    io.BS(d.SnapIsopair);
    io.BD(d.SnapRotation);
    io.RD2(d.SnapBase);
    io.RD2(d.SnapSpacing);
    if (v >= acR2000) {
        io.B(d.Unknown);
        io.B(d.UCSPerViewport);
        io.BD3(d.UCSOrigin);
        io.BD3(d.UCSXAxis);
        io.BD3(d.UCSYAxis);
        io.BD(d.UCSElevation);
        io.BS(d.OrthoType);
    }
    if (v >= acR2007) {
        io.BS(d.GridFlags);
        io.BS(d.GridMajor);
    }
}

// BLOCK_HEADER after its head. The inserts of the block are counted by a byte each, ended by
// a 0; the preview is passed over as bytes.
struct TdwgBlockRecordData {
    bool Anonymous = false, HasAttribs = false, Xref = false, Overlay = false;
    bool Loaded = false;     // from R2000
    int32_t OwnedCount = 0;  // from R2004, when the block is no external reference
    TFPoint Base;
    std::string XrefPath;
    int32_t Inserts = 0;  // this line from R2000
    std::string Description;
    std::string Preview;
    int32_t InsertUnits = 0;  // this line from R2007
    bool Explodable = false;
    uint8_t Scaling = 0;

    bool operator==(const TdwgBlockRecordData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgBlockRecordData& d) {
    const TkwDWGVersion v = io.Version();
    io.B(d.Anonymous);
    io.B(d.HasAttribs);
    io.B(d.Xref);
    io.B(d.Overlay);
    if (v >= acR2000) io.B(d.Loaded);
    if (v >= acR2004 && !d.Xref && !d.Overlay) io.BL(d.OwnedCount);
    io.BD3(d.Base);
    io.T(d.XrefPath);
    if (v >= acR2000) {
        for (int32_t i = 0;; ++i) {
            uint8_t more = i < d.Inserts ? 1 : 0;
            io.RC(more);
            if (more == 0) {
                d.Inserts = i;
                break;
            }
        }
        io.T(d.Description);
        int32_t preview = int32_t(d.Preview.size());
        io.BL(preview);
        io.RB(d.Preview, preview);
    }
    if (v >= acR2007) {
        io.BS(d.InsertUnits);
        io.B(d.Explodable);
        io.RC(d.Scaling);
    }
}

// ----- objects

// DICTIONARY: the names of its entries (their handles follow with the others). R14 adds a
// byte; from R2000 the cloning flag and whether the dictionary owns its entries, and one more
// byte when the cloning flag is 256.
struct TdwgDictionaryData {
    uint8_t R14Byte = 0;
    int32_t Cloning = 1;
    uint8_t HardOwner = 0;
    uint8_t CloningByte = 0;
    std::vector<std::string> Names;

    bool operator==(const TdwgDictionaryData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgDictionaryData& d) {
    const TkwDWGVersion v = io.Version();
    int32_t count = int32_t(d.Names.size());
    io.BL(count);
    if (v == acR14) io.RC(d.R14Byte);
    if (v >= acR2000) {
        io.BS(d.Cloning);
        io.RC(d.HardOwner);
        if (d.Cloning == 256) io.RC(d.CloningByte);
    }
    // Every entry has at least a name length and a handle.
    io.Items(d.Names, count, 2, [&](std::string& name) { io.T(name); });
}

// DICTIONARYVAR.
struct TdwgDictionaryVarData {
    uint8_t IntVal = 0;
    std::string Value;

    bool operator==(const TdwgDictionaryVarData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgDictionaryVarData& d) {
    io.RC(d.IntVal);
    io.T(d.Value);
}

// DBCOLOR: a named colour; its name and book come with the colour from R2004.
struct TdwgDbColorData {
    TkwColorCAD Color;

    bool operator==(const TdwgDbColorData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgDbColorData& d) {
    io.CMC(d.Color);
}

// A line of a multiline style. Before R2018 the line type is its place in the line type
// control; R2018 names it by a handle among the others.
struct TdwgMLineStyleLine {
    double Offset = 0;
    TkwColorCAD Color;
    int32_t LineType = 0;

    bool operator==(const TdwgMLineStyleLine&) const = default;
};

// MLINESTYLE: up to 255 lines. The file keeps the flags' pairs 1 and 2, 32 and 64, 512 and
// 1024 the other way round (DwgMLineStyleFlags).
struct TdwgMLineStyleData {
    std::string Name, Description;
    int32_t Flags = 0;
    TkwColorCAD Color;
    double StartAngle = std::numbers::pi / 2, EndAngle = std::numbers::pi / 2;
    std::vector<TdwgMLineStyleLine> Lines;

    bool operator==(const TdwgMLineStyleData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgMLineStyleData& d) {
    io.T(d.Name);
    io.T(d.Description);
    io.BS(d.Flags);
    io.CMC(d.Color);
    io.BD(d.StartAngle);
    io.BD(d.EndAngle);
    uint8_t count = uint8_t(d.Lines.size());
    io.RC(count);
    const bool byIndex = io.Version() < acR2018;
    // Offset, colour and line type take at least two bits each.
    io.Items(d.Lines, count, 6, [&](TdwgMLineStyleLine& line) {
        io.BD(line.Offset);
        io.CMC(line.Color);
        if (byIndex) io.BS(line.LineType);
    });
}

// LAYOUT after its page setup (DwgPlotSettingsFields.h).
struct TdwgLayoutData {
    std::string Name;
    int32_t TabOrder = 0, Flags = 1;
    TFPoint UCSOrigin;
    TFPoint LimMin, LimMax;  // X and Y
    TFPoint InsBase;
    TFPoint UCSXAxis{1, 0, 0}, UCSYAxis{0, 1, 0};
    double Elevation = 0;
    int32_t OrthoType = 0;
    TFPoint ExtMin, ExtMax;
    int32_t Viewports = 0;  // from R2004: the count of the viewport handles behind the others

    bool operator==(const TdwgLayoutData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgLayoutData& d) {
    io.T(d.Name);
    io.BS(d.TabOrder);
    io.BS(d.Flags);
    io.BD3(d.UCSOrigin);
    io.RD2(d.LimMin);
    io.RD2(d.LimMax);
    io.BD3(d.InsBase);
    io.BD3(d.UCSXAxis);
    io.BD3(d.UCSYAxis);
    io.BD(d.Elevation);
    io.BS(d.OrthoType);
    io.BD3(d.ExtMin);
    io.BD3(d.ExtMax);
    if (io.Version() >= acR2004) io.BS(d.Viewports);
}

// SCALE: an annotation scale, paper units to drawing units.
struct TdwgScaleData {
    int32_t Unknown = 0;
    std::string Name;
    double PaperUnits = 1, DrawingUnits = 1;
    bool UnitScale = false;

    bool operator==(const TdwgScaleData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgScaleData& d) {
    io.BS(d.Unknown);
    io.T(d.Name);
    io.BD(d.PaperUnits);
    io.BD(d.DrawingUnits);
    io.B(d.UnitScale);
}

// WIPEOUTVARIABLES.
struct TdwgWipeoutVarsData {
    int32_t DisplayFrame = 0;

    bool operator==(const TdwgWipeoutVarsData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgWipeoutVarsData& d) {
    io.BL(d.DisplayFrame);
}

// RASTERVARIABLES.
struct TdwgRasterVarsData {
    int32_t ClassVersion = 0;
    int32_t DisplayFrame = 0, Quality = 0, Units = 0;

    bool operator==(const TdwgRasterVarsData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgRasterVarsData& d) {
    io.BL(d.ClassVersion);
    io.BS(d.DisplayFrame);
    io.BS(d.Quality);
    io.BS(d.Units);
}

// A border of a table cell style: its line weight (negative for by layer, by block and
// default), whether it shows, and its colour.
struct TdwgTableBorderData {
    int32_t Weight = 0;
    bool Visible = false;
    TkwColorCAD Color;

    bool operator==(const TdwgTableBorderData&) const = default;
};

// The borders of a cell: top, right, bottom, left, then the inner horizontal and vertical.
inline constexpr size_t kDwgTableCellBorders = 6;

// A cell style of a table style; R2007 adds the format of the cell's value.
struct TdwgTableCellStyleData {
    double TextHeight = 0;
    int32_t Alignment = 0;
    TkwColorCAD TextColor, FillColor;
    bool FillOn = false;
    std::array<TdwgTableBorderData, kDwgTableCellBorders> Borders{};
    int32_t DataType = 0, UnitType = 0;
    std::string Format;

    bool operator==(const TdwgTableCellStyleData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgTableCellStyleData& d) {
    io.BD(d.TextHeight);
    io.BS(d.Alignment);
    io.CMC(d.TextColor);
    io.CMC(d.FillColor);
    io.B(d.FillOn);
    for (TdwgTableBorderData& b : d.Borders) {
        io.BS(b.Weight);
        io.B(b.Visible);
        io.CMC(b.Color);
    }
    if (io.Version() != acR2007) return;
    io.BL(d.DataType);
    io.BL(d.UnitType);
    io.T(d.Format);
}

// TABLESTYLE before R2010, which stores its data, title and header cell styles in that order;
// later files keep the style in another form that is not read, and the style its defaults.
struct TdwgTableStyleData {
    std::string Description;
    int32_t FlowDirection = 0, Flags = 0;
    double HorzMargin = 0, VertMargin = 0;
    bool TitleSuppressed = false, HeaderSuppressed = false;
    std::array<TdwgTableCellStyleData, 3> Cells{};

    bool operator==(const TdwgTableStyleData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgTableStyleData& d) {
    if (io.Version() >= acR2010) return;
    io.T(d.Description);
    io.BS(d.FlowDirection);
    io.BS(d.Flags);
    io.BD(d.HorzMargin);
    io.BD(d.VertMargin);
    io.B(d.TitleSuppressed);
    io.B(d.HeaderSuppressed);
    for (TdwgTableCellStyleData& cell : d.Cells) DwgFields(io, cell);
}

// SORTENTSTABLE: the sort handle of each entity it orders. They are kept in the data stream;
// the entities' own handles follow with the others, as many as the sort handles.
struct TdwgSortEntsData {
    std::vector<uint64_t> SortHandles;

    bool operator==(const TdwgSortEntsData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgSortEntsData& d) {
    int32_t count = int32_t(d.SortHandles.size());
    io.BL(count);
    io.Items(d.SortHandles, count, 8, [&](uint64_t& h) { io.H(h); });
}

// Three rows, X, Y and Z, of four values each: that coordinate of EX, EY, EZ and E0.
template <class IO>
void DwgMatrix3x4Field(IO& io, TFMatrix& m) {
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) io.BD(m.M(column, row));
}

// SPATIAL_FILTER: the clip of an insert. A clip distance is stored when its BS is 1.
struct TdwgSpatialFilterData {
    std::vector<TFPoint> Bounds;  // X and Y
    TFPoint Extrusion{0, 0, 1}, Origin;
    int32_t Enabled = 0;
    int32_t Front = 0;
    double FrontDist = 0;
    int32_t Back = 0;
    double BackDist = 0;
    TFMatrix Inverse, Clip;

    bool operator==(const TdwgSpatialFilterData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgSpatialFilterData& d) {
    int32_t count = int32_t(d.Bounds.size());
    io.BS(count);
    io.Items(d.Bounds, count, kDwgMinBitsRD2, [&](TFPoint& p) { io.RD2(p); });
    io.BD3(d.Extrusion);
    io.BD3(d.Origin);
    io.BS(d.Enabled);
    io.BS(d.Front);
    if (d.Front == 1) io.BD(d.FrontDist);
    io.BS(d.Back);
    if (d.Back == 1) io.BD(d.BackDist);
    DwgMatrix3x4Field(io, d.Inverse);
    DwgMatrix3x4Field(io, d.Clip);
}

// IMAGEDEF: its class version, then the image's size in pixels, its file, whether it is
// loaded, the resolution units and the size of a pixel. A class version that PLAIN refuses is
// followed by group codes instead, which the reader reads apart.
struct TdwgImageDefData {
    int32_t ClassVersion = 0;
    TFPoint Size;  // X and Y
    std::string FileName;
    bool Loaded = true;
    uint8_t Units = 0;
    TFPoint PixelSize;  // X and Y

    bool operator==(const TdwgImageDefData&) const = default;
};

template <class IO, class TPlain>
void DwgFields(IO& io, TdwgImageDefData& d, TPlain&& plain) {
    io.BL(d.ClassVersion);
    if (!plain(d.ClassVersion)) return;
    io.RD2(d.Size);
    io.T(d.FileName);
    io.B(d.Loaded);
    io.RC(d.Units);
    io.RD2(d.PixelSize);
}

// ----- XRecords

// How an XRecord item stores its value, by its group code.
enum TdwgXValue : uint8_t {
    dxvNone,  // no value: the next code follows at once
    dxvByte,
    dxvShort,
    dxvLong,
    dxvLong64,
    dxvReal,
    dxvPoint,
    dxvText,
    dxvBinary,  // a chunk of up to 255 bytes behind its length
};

inline TdwgXValue DwgXRecordValue(int32_t code) {
    switch (GroupCodeKindOf(code)) {
        case 1:
            if (code >= 280 && code <= 299) return dxvByte;
            if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) ||
                (code >= 270 && code <= 279) || (code >= 370 && code <= 389) ||
                (code >= 400 && code <= 409) || (code >= 1060 && code <= 1070))
                return dxvShort;
            return dxvLong;
        case 2:
            return code >= 10 && code <= 13 ? dxvPoint : dxvReal;
        case 4:
            return code == 1004 ? dxvBinary : dxvText;
        case 8:
            return dxvLong64;
        default:
            return code >= 310 && code <= 319 ? dxvBinary : dxvNone;
    }
}

// An item of an XRecord: its group code and the value of the code's kind; the other fields
// mean nothing.
struct TdwgXRecordItem {
    int16_t Code = 0;
    TdwgXValue Value = dxvNone;  // worked out from the code as it is visited
    uint8_t Byte = 0;
    int16_t Short = 0;
    int32_t Long = 0;
    int64_t Long64 = 0;
    double Real = 0;
    TFPoint Point{};
    std::string Text{};  // a text, or a binary chunk's bytes

    bool operator==(const TdwgXRecordItem& other) const {
        if (Code != other.Code) return false;
        switch (DwgXRecordValue(Code)) {
            case dxvByte:
                return Byte == other.Byte;
            case dxvShort:
                return Short == other.Short;
            case dxvLong:
                return Long == other.Long;
            case dxvLong64:
                return Long64 == other.Long64;
            case dxvReal:
                return Real == other.Real;
            case dxvPoint:
                return Point == other.Point;
            case dxvText:
            case dxvBinary:
                return Text == other.Text;
            case dxvNone:
                break;
        }
        return true;
    }
};

// The fields of an item: TItem is TdwgXRecordItem or a reader's own item with the same members,
// its Text whatever the visitor's XT and RB take.
template <class IO, class TItem>
void DwgXRecordItemFields(IO& io, TItem& d) {
    io.RS(d.Code);
    d.Value = DwgXRecordValue(d.Code);
    switch (d.Value) {
        case dxvByte:
            io.RC(d.Byte);
            break;
        case dxvShort:
            io.RS(d.Short);
            break;
        case dxvLong:
            io.RL(d.Long);
            break;
        case dxvLong64: {
            const uint64_t v = uint64_t(d.Long64);
            int32_t low = int32_t(uint32_t(v)), high = int32_t(uint32_t(v >> 32));
            io.RL(low);
            io.RL(high);
            d.Long64 = int64_t(uint64_t(uint32_t(low)) | uint64_t(uint32_t(high)) << 32);
            break;
        }
        case dxvReal:
            io.RD(d.Real);
            break;
        case dxvPoint:
            io.RD3(d.Point);
            break;
        case dxvText:
            io.XT(d.Text);
            break;
        case dxvBinary: {
            uint8_t n = uint8_t(d.Text.size());
            io.RC(n);
            io.RB(d.Text, n);
            break;
        }
        case dxvNone:
            break;
    }
}

template <class IO>
void DwgFields(IO& io, TdwgXRecordItem& d) {
    DwgXRecordItemFields(io, d);
}

// XRECORD: its items in a run behind the count of the run's bytes, then from R2000 the cloning
// flag. Items is a list of TdwgXRecordItem, or anything a visitor's Run takes items from or
// gives them to (the reader's own items, their texts and chunks read into the record's store).
template <class TItems = std::vector<TdwgXRecordItem>>
struct TdwgXRecordData {
    TItems Items;
    int32_t Cloning = 1;

    bool operator==(const TdwgXRecordData&) const = default;
};

template <class IO, class TItems>
void DwgFields(IO& io, TdwgXRecordData<TItems>& d) {
    io.Run(d.Items, [](auto& run, auto& item) { DwgXRecordItemFields(run, item); });
    if (io.Version() >= acR2000) io.BS(d.Cloning);
}

// ----- materials

// A colour of a material: how it is worked out, a factor and, when the method has bit 0, an
// R2004 colour value (DwgReadCMCValue).
struct TdwgMaterialColorData {
    uint8_t Method = 0;
    double Factor = 0;
    int32_t Value = 0;

    bool operator==(const TdwgMaterialColorData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgMaterialColorData& d) {
    io.RC(d.Method);
    io.BD(d.Factor);
    if (d.Method & 1) io.BL(d.Value);
}

// The sources of a material map: a texture file, or data that describes the texture.
inline constexpr uint8_t kDwgMapSourceFile = 1;
inline constexpr uint8_t kDwgMapSourceProcedural = 2;

// A map of a material: its blend, how it is projected and tiled, its transform row by row, and
// its source, a file named behind it or procedural.
struct TdwgMaterialMapData {
    double Blend = 0;
    uint8_t Projection = 0, Tiling = 0, AutoTransform = 0;
    std::array<double, 16> Transform{};
    uint8_t Source = 0;
    std::string FileName;

    bool operator==(const TdwgMaterialMapData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgMaterialMapData& d) {
    io.BD(d.Blend);
    io.RC(d.Projection);
    io.RC(d.Tiling);
    io.RC(d.AutoTransform);
    for (double& v : d.Transform) io.BD(v);
    io.RC(d.Source);
    if (d.Source == kDwgMapSourceFile) io.T(d.FileName);
}

// The procedural data of a diffuse map, by its kind: 1 two colours between two values and a
// byte, 2 the bleed and indirect-dump colours with three scales.
struct TdwgMaterialProceduralData {
    uint8_t Kind = 0;
    uint8_t Type = 0;  // kind 1
    TdwgMaterialColorData Normal1, Normal2;
    double Value1 = 0, Value2 = 0;
    TdwgMaterialColorData Bleed, IndirectDump;  // kind 2
    double Reflectance = 0, Transmittance = 0, Luminance = 0;

    bool operator==(const TdwgMaterialProceduralData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgMaterialProceduralData& d) {
    io.BB(d.Kind);
    if (d.Kind == 1) {
        io.RC(d.Type);
        DwgFields(io, d.Normal1);
        DwgFields(io, d.Normal2);
        io.BD(d.Value1);
        io.BD(d.Value2);
    } else if (d.Kind == 2) {
        DwgFields(io, d.Bleed);
        DwgFields(io, d.IndirectDump);
        io.BD(d.Reflectance);
        io.BD(d.Transmittance);
        io.BD(d.Luminance);
    }
}

// MATERIAL up to its refraction map; what follows is not read. Only the diffuse map's
// procedural data is in these fields.
struct TdwgMaterialData {
    std::string Name, Description;
    TdwgMaterialColorData Ambient, Diffuse;
    TdwgMaterialMapData DiffuseMap;
    TdwgMaterialProceduralData Procedural;  // when the diffuse map is procedural
    TdwgMaterialColorData Specular;
    TdwgMaterialMapData SpecularMap;
    double Gloss = 0;
    TdwgMaterialMapData ReflectionMap;
    double Opacity = 0;
    TdwgMaterialMapData OpacityMap, BumpMap;
    double RefractionIndex = 0;
    TdwgMaterialMapData RefractionMap;

    bool operator==(const TdwgMaterialData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgMaterialData& d) {
    io.T(d.Name);
    io.T(d.Description);
    DwgFields(io, d.Ambient);
    DwgFields(io, d.Diffuse);
    DwgFields(io, d.DiffuseMap);
    if (d.DiffuseMap.Source == kDwgMapSourceProcedural) DwgFields(io, d.Procedural);
    DwgFields(io, d.Specular);
    DwgFields(io, d.SpecularMap);
    io.BD(d.Gloss);
    DwgFields(io, d.ReflectionMap);
    io.BD(d.Opacity);
    DwgFields(io, d.OpacityMap);
    DwgFields(io, d.BumpMap);
    io.BD(d.RefractionIndex);
    DwgFields(io, d.RefractionMap);
}

// ----- group-code forms of images

// What comes before the first group code of an image's or an image definition's group-code
// form; nothing reads it.
inline constexpr uint64_t kDwgGroupCodeLead = 103;

// The next value of a code that comes more than once: the reader makes it, the writer takes the
// one it holds.
template <class T>
T& DwgNextOf(std::vector<T>& values, size_t& next) {
    if (next == values.size()) values.emplace_back();
    return values[next++];
}

// IMAGEDEF in its group-code form, after its class version (TdwgImageDefData): the codes in
// their order, each with the value it says, until a code 0 or the end of the object's data. A
// code that comes again overwrites a value, a subclass marker (100) adds two texts.
struct TdwgImageDefGroupsData {
    std::vector<int32_t> Codes;
    std::string FileName;              // 1
    TFPoint Size, PixelSize;           // 10, 11
    int32_t ClassVersion = 0;          // 90
    std::vector<std::string> Markers;  // 100
    int32_t Loaded = 0, Units = 0;     // 280, 281

    bool operator==(const TdwgImageDefGroupsData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgImageDefGroupsData& d, uint64_t end) {
    io.Skip(kDwgGroupCodeLead);
    size_t marker = 0;
    io.Groups(d.Codes, end, [&](int32_t code) {
        switch (code) {
            case 1:
                io.T(d.FileName);
                break;
            case 10:
                io.BD3(d.Size);
                break;
            case 11:
                io.BD3(d.PixelSize);
                break;
            case 90:
                io.BL(d.ClassVersion);
                break;
            case 100:
                io.T(DwgNextOf(d.Markers, marker));
                io.T(DwgNextOf(d.Markers, marker));
                break;
            case 280:
                io.BS(d.Loaded);
                break;
            case 281:
                io.BS(d.Units);
                break;
            default:
                break;  // a code without a value
        }
        return code != 0;
    });
}

// IMAGE and WIPEOUT in their group-code form: the class number, then the codes in their order
// as TdwgImageDefGroupsData's, until also the clip points the count (91) announces have come;
// the clip points (14) add up.
struct TdwgImageGroupsData {
    int32_t ClassNumber = 0;
    std::vector<int32_t> Codes;
    TFPoint Point, UVector, VVector, Size;           // 10 to 13
    std::vector<TFPoint> ClipPoints;                 // 14
    int32_t Flags = 0;                               // 70
    int32_t BoundaryType = 0;                        // 71
    int32_t ClipCount = 0;                           // 91
    std::vector<std::string> Markers;                // 100
    int32_t Clipping = 0;                            // 280
    int32_t Brightness = 0, Contrast = 0, Fade = 0;  // 281 to 283
    bool ClipMode = false;                           // 290, from R2010

    bool operator==(const TdwgImageGroupsData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgImageGroupsData& d, uint64_t end) {
    io.BL(d.ClassNumber);
    io.Skip(kDwgGroupCodeLead);
    int32_t left = 1;  // clip points still to come
    size_t marker = 0, point = 0;
    io.Groups(d.Codes, end, [&](int32_t code) {
        switch (code) {
            case 10:
                io.BD3(d.Point);
                break;
            case 11:
                io.BD3(d.UVector);
                break;
            case 12:
                io.BD3(d.VVector);
                break;
            case 13:
                io.BD3(d.Size);
                break;
            case 14:
                io.BD3(DwgNextOf(d.ClipPoints, point));
                --left;
                break;
            case 70:
                io.BS(d.Flags);
                break;
            case 71:
                io.BS(d.BoundaryType);
                break;
            case 91:
                io.BL(d.ClipCount);
                left = d.ClipCount;
                break;
            case 100:
                io.T(DwgNextOf(d.Markers, marker));
                io.T(DwgNextOf(d.Markers, marker));
                break;
            case 280:
                io.BS(d.Clipping);
                break;
            case 281:
                io.BS(d.Brightness);
                break;
            case 282:
                io.BS(d.Contrast);
                break;
            case 283:
                io.BS(d.Fade);
                break;
            case 290:
                if (io.Version() >= acR2010) io.B(d.ClipMode);
                break;
            default:
                break;  // a code without a value
        }
        return code != 0 && left != 0;
    });
}

// ----- tables

// ACAD_TABLE: its insertion point; the rest of the table is not read.
struct TdwgAcadTableHeadData {
    TFPoint Point;

    bool operator==(const TdwgAcadTableHeadData&) const = default;
};

template <class IO>
void DwgFields(IO& io, TdwgAcadTableHeadData& d) {
    io.BD3(d.Point);
}

}  // namespace ravlin
