#pragma once
// Colours of DWG objects: a plain index before R2004; from R2004 flags that may carry a true
// colour, a transparency and a colour-book name. One reader is shared by the DWG reader and all
// object decoders; the decoder it serves reads the colour names through its own string reader.
#include <cstdint>
#include <memory>

#include "CAD/base/BaseTypes.h"
#include "CAD/dwgdxf/DwgBitCursor.h"

namespace ravlin {

class TdwgObject;

class IColorReader {
public:
    virtual ~IColorReader() = default;
    virtual uint16_t GetFlags() const = 0;
    // The decoder whose texts colour names are read with; clears the flags.
    virtual void SetObject(TdwgObject* obj) = 0;
    // A colour of a table entry or a header variable.
    virtual TkwColorCAD ReadColor(TkwBitCursor* aPBit) = 0;
    // An entity colour.
    virtual TkwColorCAD ReadENC(TkwBitCursor* aPBit) = 0;
};

// R13 to R2000: a BS whose low nine bits are the index.
class TdwgIndexColorReader : public IColorReader {
public:
    uint16_t GetFlags() const override { return FFlags; }
    void SetObject(TdwgObject* obj) override {
        FObj = obj;
        FFlags = 0;
    }
    TdwgObject* Obj() const { return FObj; }
    TkwColorCAD ReadColor(TkwBitCursor* aPBit) override;
    TkwColorCAD ReadENC(TkwBitCursor* aPBit) override {
        return TdwgIndexColorReader::ReadColor(aPBit);
    }

protected:
    virtual uint16_t ReadFlags(TkwBitCursor* aPBit) {
        return static_cast<uint16_t>(DwgReadBS(*aPBit));
    }
    virtual void ReadColorValue(TkwBitCursor* aPBit, TkwColorCAD& color);

    TdwgObject* FObj = nullptr;
    uint16_t FFlags = 0;
};

// R2004 and later.
class TdwgR18ColorReader : public TdwgIndexColorReader {
public:
    TkwColorCAD ReadColor(TkwBitCursor* aPBit) override;
    TkwColorCAD ReadENC(TkwBitCursor* aPBit) override;

protected:
    void ReadColorValue(TkwBitCursor* aPBit, TkwColorCAD& color) override;
};

// The colour reader of a drawing of that version.
std::shared_ptr<IColorReader> MakeDwgColorReader(TkwDWGVersion version);

}  // namespace ravlin
