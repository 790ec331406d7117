#pragma once
// The engine's value records: points, boxes, matrices, colours, handles and versions.
// Every coordinate is a double.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "CAD/base/Enums.h"

namespace ravlin {

struct TF2DPoint {
    double X = 0, Y = 0;

    double& V(int i) { return i == 0 ? X : Y; }
    double V(int i) const { return i == 0 ? X : Y; }
    bool operator==(const TF2DPoint&) const = default;
};

struct TFPoint {
    double X = 0, Y = 0, Z = 0;

    double& V(int i) { return i == 0 ? X : (i == 1 ? Y : Z); }
    double V(int i) const { return i == 0 ? X : (i == 1 ? Y : Z); }
    TF2DPoint Point2D() const { return {X, Y}; }
    double Elevation() const { return Z; }
    bool operator==(const TFPoint&) const = default;
};

struct TF2DRect {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;

    TF2DPoint TopLeft() const { return {Left, Top}; }
    TF2DPoint BottomRight() const { return {Right, Bottom}; }
    // Left, Top, Right, Bottom by index.
    double& V(int i) { return i == 0 ? Left : (i == 1 ? Top : (i == 2 ? Right : Bottom)); }
    double V(int i) const { return i == 0 ? Left : (i == 1 ? Top : (i == 2 ? Right : Bottom)); }
    bool operator==(const TF2DRect&) const = default;
};

// Top is the larger Y and Bottom the smaller.
struct TFRect {
    double Left = 0, Top = 0, Z1 = 0, Right = 0, Bottom = 0, Z2 = 0;

    TFPoint TopLeft() const { return {Left, Top, Z1}; }
    TFPoint BottomRight() const { return {Right, Bottom, Z2}; }
    void SetTopLeft(const TFPoint& p) { Left = p.X, Top = p.Y, Z1 = p.Z; }
    void SetBottomRight(const TFPoint& p) { Right = p.X, Bottom = p.Y, Z2 = p.Z; }
    // Left, Top, Z1, Right, Bottom, Z2 by index.
    double& V(int i) {
        double* v[] = {&Left, &Top, &Z1, &Right, &Bottom, &Z2};
        return *v[i];
    }
    double V(int i) const { return const_cast<TFRect*>(this)->V(i); }
    // The two corners by index: 0 top-left, 1 bottom-right.
    TFPoint D(int i) const { return i == 0 ? TopLeft() : BottomRight(); }
    bool operator==(const TFRect&) const = default;
};

// Three axis vectors and an origin; a point maps to X*EX + Y*EY + Z*EZ + E0.
struct TFMatrix {
    TFPoint EX{1, 0, 0}, EY{0, 1, 0}, EZ{0, 0, 1}, E0{0, 0, 0};

    TFPoint& Row(int i) { return i == 0 ? EX : (i == 1 ? EY : (i == 2 ? EZ : E0)); }
    const TFPoint& Row(int i) const { return i == 0 ? EX : (i == 1 ? EY : (i == 2 ? EZ : E0)); }
    double& M(int row, int col) { return Row(row).V(col); }
    double M(int row, int col) const { return Row(row).V(col); }
    // The twelve values row by row.
    double& V(int i) { return M(i / 3, i % 3); }
    double V(int i) const { return M(i / 3, i % 3); }
    bool operator==(const TFMatrix&) const = default;
};

struct TkwLine {
    TFPoint Point1, Point2;
    bool operator==(const TkwLine&) const = default;
};

// Runs counter-clockwise from AngleS to AngleE, in degrees.
struct TkwArcR {
    TFPoint Center;
    double Radius = 0, AngleS = 0, AngleE = 0;
    bool operator==(const TkwArcR&) const = default;
};

// Integer point and box of the screen: in TRect Top is the smaller Y.
struct TPoint {
    int32_t X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect&) const = default;
};

struct TkwLineState {
    TFPoint Point1, Point2;
    int32_t State = 0;
};

struct TkwClipping {
    int32_t ClipMode = 0;
    TFRect ClipRect;
};

using TkwPoints4 = std::array<TFPoint, 4>;
using TkwIndexes4 = std::array<int32_t, 4>;

struct TkwImageProperties {
    TF2DPoint DPI;
    TPoint Size;
};

struct TkwPlotScale {
    double Numerator = 0, Denomenator = 0;
};

struct TkwFontParams {
    double Above = 0, Below = 0, Width = 0, Height = 0, Left = 0, Bottom = 0, Right = 0, Top = 0,
           After = 0, DY = 0, DX = 0;
};

struct TkwViewBox {
    uint8_t Mode = 0;
    double X = 0, Y = 0, Width = 0, Height = 0;

    TF2DPoint Point() const { return {X, Y}; }
    TF2DPoint Size() const { return {Width, Height}; }
};

// An index into the 256-entry palette (0 BYBLOCK, 256 BYLAYER) or an RGB value, red in the low
// byte.
struct TkwColorCAD {
    TkwActiveColor Active = acIndexColor;
    uint32_t Color = 0;
    std::string AlbumString;  // colour-book name
    bool operator==(const TkwColorCAD&) const = default;
};

struct TkwDWGHandle {
    uint64_t Handle = 0;
    uint8_t Code = 0;
};
using TkwDWGHandleArray = std::vector<TkwDWGHandle>;

struct TkwVersion {
    int32_t Major = 0, Minor = 0;
    bool operator==(const TkwVersion&) const = default;
};

// The two halves of a 64-bit value.
struct TkwInt64 {
    int32_t Lo = 0, Hi = 0;
};

struct TkwHashItem {
    uint64_t HashCode = 0;
    void* Data = nullptr;
};

struct TkwParametrs {
    std::array<uint8_t, 4> Params{};

    uint8_t Param1() const { return Params[0]; }
    uint8_t Param2() const { return Params[1]; }
    uint8_t Param3() const { return Params[2]; }
    uint8_t Param4() const { return Params[3]; }
    uint16_t FirstTwoParams() const { return uint16_t(Params[0] | Params[1] << 8); }
    uint16_t LastTwoParams() const { return uint16_t(Params[2] | Params[3] << 8); }
    int32_t Parametrs() const {
        return int32_t(uint32_t(Params[0]) | uint32_t(Params[1]) << 8 | uint32_t(Params[2]) << 16 |
                       uint32_t(Params[3]) << 24);
    }
};

// One byte read as the entity kind of whichever family the class belongs to.
struct TkwEntityTypeEx {
    uint8_t Val = 0;

    TkwCADEntities CAD() const { return TkwCADEntities(Val); }
    TbtiEntity BTI() const { return TbtiEntity(Val); }
    TsvgEntity SVG() const { return TsvgEntity(Val); }
    bool operator==(const TkwEntityTypeEx&) const = default;
};

// The family in the low byte, the kind inside it in the high byte.
struct TkwEntClass {
    TkwGroupType EG = gtCAD;
    TkwEntityTypeEx ET;

    uint16_t ID() const { return uint16_t(EG | ET.Val << 8); }
    static TkwEntClass FromID(uint16_t id) { return {TkwGroupType(id & 0xFF), {uint8_t(id >> 8)}}; }
    bool operator==(const TkwEntClass&) const = default;
};

// Arrow kinds of DIMBLK, DIMBLK1, DIMBLK2 and the leader; -1 is the default arrow without a block.
struct TkwArrows {
    int8_t Blk = 0, Blk1 = 0, Blk2 = 0, LrBlk = 0;

    int8_t& Blks(int i) { return i == 0 ? Blk : (i == 1 ? Blk1 : (i == 2 ? Blk2 : LrBlk)); }
    int8_t Blks(int i) const { return i == 0 ? Blk : (i == 1 ? Blk1 : (i == 2 ? Blk2 : LrBlk)); }
    bool operator==(const TkwArrows&) const = default;
};

struct TkwLogParam {
    TkwLogOperation Operation = loOtherAction;
    uint64_t Id = 0;
    const void* Obj = nullptr;
    std::string Info;
};

struct TkwXMLIdItem {
    std::string_view Name;
    TkwDataType ValueType = dtUndefined;
    std::string_view Description;
};

struct TkwCustomSelectMode {
    TkwEntityModes Mode;
    uint32_t Color = 0;
    int32_t LineWidth = 0;
    uint8_t PenStyle = 0;
};

struct TkwHTTPProxyInfo {
    std::string ProxyHost;
    int32_t ProxyPort = 0;
    bool ProxyNeedPass = false;
    std::string ProxyUser, ProxyPass;
};

class TkwDXFEntity;

// Result of an object snap.
struct TSnapData {
    TkwDXFEntity* Entity = nullptr;
    TkwDXFEntity* EntityIntersected = nullptr;
    TObjectSnapState SnapMode;
    TObjectSnapMode SnapType = osInsert;
    TFPoint CADPoint, CADPointInUCS;
    TkwDXFEntity* Insert = nullptr;
};

struct TPaperFormat {
    std::string Name;
    int32_t Index = 0;
    TF2DPoint PaperSize;
    bool IsXMLFormat = false;
    TF2DRect Margins;
    TkwPlotPaperUnits Units = ppuInches;
};

// The renderer's external pen and selection settings for one entity.
struct TkwExternalProps {
    TkwExternalPenMode UseExternalPen = epmNone;
    int64_t EntityHandle = 0;
    TkwCustomSelectMode Mode;
};

// Points by index, from whatever holds them.
class IkwArrayFPoint {
public:
    virtual int32_t GetFPointCount() const = 0;
    virtual TFPoint GetFPoint(int32_t AIndex) const = 0;

protected:
    ~IkwArrayFPoint() = default;
};

// Records of the DWG, PCL and SAT readers. The DWG ones mirror the file layout byte for byte.
struct TkwDWG2004DataPageHeader {
    uint32_t SectionType = 0, SectionId = 0, DataSize = 0, PageSize = 0;
    int64_t StartOffset = 0;
    uint32_t Checksum1 = 0, Checksum2 = 0;

    // The 32 bytes as stored (little-endian fields, as on every host this runs on).
    std::array<uint8_t, 32> RawData() const {
        std::array<uint8_t, 32> raw;
        std::memcpy(raw.data(), this, raw.size());
        return raw;
    }
    static TkwDWG2004DataPageHeader FromRawData(const std::array<uint8_t, 32>& ARaw) {
        TkwDWG2004DataPageHeader h;
        std::memcpy(&h, ARaw.data(), ARaw.size());
        return h;
    }
};
static_assert(sizeof(TkwDWG2004DataPageHeader) == 32);
static_assert(std::is_trivially_copyable_v<TkwDWG2004DataPageHeader>);

struct TkwDWGR18SysPageItem {
    uint32_t Number = 0, Size = 0;
};

struct TkwDWGR18StreamPage {
    uint32_t PageId = 0, ComprSize = 0;
    uint64_t DataOffset = 0;
};

struct TkwDWGR18Section {
    uint64_t DataSize = 0;
    uint32_t PagesAmount = 0, PageSize = 0, Unknown = 0, Compressed = 0, SectID = 0, Encrypted = 0;
    std::array<char, 64> SecName{};
    std::vector<TkwDWGR18StreamPage> Pages;
};

struct TkwPCLBitmap {
    uint8_t ColorSpace = 0, Encode = 0, BitIndex = 0, BitRed = 0, BitGrn = 0, BitBlue = 0;
    uint16_t WhiteRed = 0, WhiteGreen = 0, WhiteBlue = 0, BlackRed = 0, BlackGreen = 0,
             BlackBlue = 0;
};
static_assert(sizeof(TkwPCLBitmap) == 18);

struct TkwSATFileHeader {
    int32_t Version = 0, VersionOriginal = 0, TotalNumRecords = 0, CountNumOfEnt = 0,
            LeastSignBit = 0;
    std::string FileProducerInfo;
    double MillimetersByEachUnit = 0, Resabs = 0, Resnor = 0;
};

}  // namespace ravlin
