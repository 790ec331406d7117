#pragma once
// The DWG type codes of the objects the DWG writer writes itself, and the codes it files its
// own elements under.
#include <cstdint>

namespace ravlin {

enum TkwDWGObjectCode : uint16_t {
    dwgBlockEntity = 4,
    dwgEndBlk = 5,
    dwgDictionary = 42,
    dwgBlockControl = 48,
    dwgBlockHeader = 49,
    dwgLayerControl = 50,
    dwgLayer = 51,
    dwgStyleControl = 52,
    dwgStyle = 53,
    dwgLTypeControl = 56,
    dwgLType = 57,
    dwgViewControl = 60,
    dwgView = 61,
    dwgUcsControl = 62,
    dwgUcs = 63,
    dwgVPortControl = 64,
    dwgVPort = 65,
    dwgAppIdControl = 66,
    dwgAppId = 67,
    dwgDimStyleControl = 68,
    dwgDimStyle = 69,
    dwgVpEntHdrControl = 70,
    dwgVpEntHdr = 71,
    dwgMLineStyle = 73,
    dwgXRecord = 79,
    // The layout "Layout1" made for a drawing with only the model; LAYOUT has a class number.
    dwgLayoutElement = 82,
};

}  // namespace ravlin
