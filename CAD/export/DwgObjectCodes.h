#pragma once
// The DWG type codes of the DWG writer: the reader's DwgType numbers (one table serves reading
// and writing), the writer's names of the objects it makes itself, and its internal codes of the
// types a drawing declares as classes.
#include <cstdint>

#include "CAD/dwgdxf/DwgTypes.h"

namespace ravlin {

// A type as the code the writer keeps for an object.
constexpr uint16_t DwgCode(DwgType AType) {
    return static_cast<uint16_t>(AType);
}

// Internal codes of entities and objects written through a class number (or, the last two, never
// written under their own type).
inline constexpr uint16_t dwgCodeMPolygon = 3001, dwgCodeWipeout = 3002, dwgCodeImage = 3003,
                          dwgCodeImageDef = 3005, dwgCodeMPolygonAlt = 3006,
                          dwgCodeRasterVariables = 3009;
// A proxy goes out as the entities of its group; the substitute point as a POINT.
inline constexpr uint16_t dwgCodeProxy = 3007, dwgCodePointAlt = 3010;

enum TkwDWGObjectCode : uint16_t {
    dwgBlockEntity = uint16_t(DwgType::Block),
    dwgEndBlk = uint16_t(DwgType::EndBlk),
    dwgDictionary = uint16_t(DwgType::Dictionary),
    dwgBlockControl = uint16_t(DwgType::BlockControl),
    dwgBlockHeader = uint16_t(DwgType::BlockRecord),
    dwgLayerControl = uint16_t(DwgType::LayerControl),
    dwgLayer = uint16_t(DwgType::Layer),
    dwgStyleControl = uint16_t(DwgType::StyleControl),
    dwgStyle = uint16_t(DwgType::Style),
    dwgLTypeControl = uint16_t(DwgType::LineTypeControl),
    dwgLType = uint16_t(DwgType::LineType),
    dwgViewControl = uint16_t(DwgType::ViewControl),
    dwgView = uint16_t(DwgType::View),
    dwgUcsControl = uint16_t(DwgType::UcsControl),
    dwgUcs = uint16_t(DwgType::Ucs),
    dwgVPortControl = uint16_t(DwgType::VPortControl),
    dwgVPort = uint16_t(DwgType::VPort),
    dwgAppIdControl = uint16_t(DwgType::AppIdControl),
    dwgAppId = uint16_t(DwgType::AppId),
    dwgDimStyleControl = uint16_t(DwgType::DimStyleControl),
    dwgDimStyle = uint16_t(DwgType::DimStyle),
    dwgVpEntHdrControl = uint16_t(DwgType::VpEntHdrControl),
    dwgVpEntHdr = uint16_t(DwgType::VpEntHdr),
    dwgMLineStyle = uint16_t(DwgType::MLineStyle),
    dwgXRecord = uint16_t(DwgType::XRecord),
    // The layout "Layout1" made for a drawing with only the model; LAYOUT has a class number.
    dwgLayoutElement = uint16_t(DwgType::Layout),
};

}  // namespace ravlin
