#pragma once
// Readers of what a drawing shows from outside itself: WIPEOUT (a masking frame), IMAGE (a frame
// showing the picture of an IMAGEDEF), IMAGEDEF (the picture file), and the OLE frames, whose
// compound-file bytes are kept as read.
#include <cstdint>
#include <string>

#include "CAD/dwgdxf/DxfDictionaries.h"
#include "CAD/dwgdxf/DxfObject.h"

namespace ravlin {

class TdxfWipeout : public TdxfEntity {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;
};

// The definition may come later in OBJECTS: the image then names it by handle until the
// references are resolved.
class TdxfImageEnt : public TdxfWipeout {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    uint64_t FImageDef = 0;
};

// OLEFRAME and OLE2FRAME. The 310 chunks before the one that starts the compound file are the
// frame's header.
class TdxfOLE : public TdxfEntity {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    std::string FHeader;
    std::string FData;
    bool FReadData = false;
};

class TdxfImageDef : public TdxfCustomDictionaryItem {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    // A definition without owner goes into the root's image dictionary, made when missing.
    void FindImageDictionary(TdxfReader& AReader);
};

}  // namespace ravlin
