/*
 * Decodes colours from a DWG bit cursor, choosing by drawing version between a plain index and
 * flagged values. Each read stores its flags in the reader first, and the value step then picks
 * the form from them. Colour names come through the served object, so SetObject must precede a
 * read that meets one.
 */
#include "CAD/dwgdxf/DwgColorReader.h"

#include <string>

#include "CAD/base/Colors.h"
#include "CAD/dwgdxf/DwgObject.h"

namespace ravlin {

namespace {

TkwColorCAD IndexColor(uint32_t index) {
    TkwColorCAD color;
    MakeColorCAD(acIndexColor, index, color);
    return color;
}

// A text read for a colour: through the served decoder, which knows where its texts are.
std::string ReadColorText(TdwgObject* obj) {
    if (!obj) throw EdwgError("DWG colour name without an object to read it");
    std::string s;
    obj->ReadText(s);
    return s;
}

}  // namespace

TkwColorCAD TdwgIndexColorReader::ReadColor(TkwBitCursor* aPBit) {
    FFlags = ReadFlags(aPBit);
    TkwColorCAD color;
    ReadColorValue(aPBit, color);
    return color;
}

void TdwgIndexColorReader::ReadColorValue(TkwBitCursor*, TkwColorCAD& color) {
    color = IndexColor(FFlags & 0x1FF);
}

void TdwgR18ColorReader::ReadColorValue(TkwBitCursor* aPBit, TkwColorCAD& color) {
    // Flags 0x8000 to 0xBFFF carry a true colour; 0xC000 falls outside and takes the index branch,
    // giving index 0.
    if (FFlags >= 0x8000 && FFlags <= 0xBFFF)
        DwgReadCMCValue(*aPBit, color);
    else
        color = IndexColor(FFlags & 0x1FF);
    // Read only to move the cursor on to the next field.
    if (FFlags & 0x2000) DwgReadBL(*aPBit);  // transparency, not kept
}

TkwColorCAD TdwgR18ColorReader::ReadENC(TkwBitCursor* aPBit) {
    FFlags = static_cast<uint16_t>(DwgReadBS(*aPBit));
    TkwColorCAD color;
    ReadColorValue(aPBit, color);
    return color;
}

// Unlike ReadENC, zero flags here mean a full value and a names byte follow, not index 0.
TkwColorCAD TdwgR18ColorReader::ReadColor(TkwBitCursor* aPBit) {
    FFlags = static_cast<uint16_t>(DwgReadBS(*aPBit));
    TkwColorCAD color;
    if (FFlags != 0) {
        ReadColorValue(aPBit, color);
        return color;
    }
    DwgReadCMCValue(*aPBit, color);
    const uint8_t names = DwgReadRC(*aPBit);
    if (names & 1) color.AlbumString = ReadColorText(FObj);
    // Follows the colour name, so the order of these two reads matters.
    if (names & 2) ReadColorText(FObj);  // the book name is not kept
    return color;
}

std::shared_ptr<IColorReader> MakeDwgColorReader(TkwDWGVersion version) {
    if (version > acR2000) return std::make_shared<TdwgR18ColorReader>();
    return std::make_shared<TdwgIndexColorReader>();
}

}  // namespace ravlin
