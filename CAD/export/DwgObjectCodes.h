#pragma once
// The DWG type codes of the objects the DWG writer writes itself, and the codes it files its
// own elements under: the reader's DwgType numbers under the writer's names.
#include <cstdint>

#include "CAD/dwgdxf/DwgTypes.h"

namespace ravlin {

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
