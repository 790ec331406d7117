#pragma once
// Readers of the text entities: single-line text, attribute definitions and attributes,
// formatted text, shapes and tolerance frames. Strings are kept as the file writes them, but
// for the caret escape of single-line text; formatting codes are left to the model.
#include <string>

#include "CAD/dwgdxf/DxfObject.h"

namespace ravlin {

class TdxfText : public TdxfEntity {
public:
    TdxfText();
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;
};

// ATTDEF and ATTRIB: the tag, the flags, the lock position and the "AcDbAttr" data. A
// multi-line attribute's text comes from its embedded MText; its other fields from before it.
class TdxfAttdef : public TdxfText {
public:
    void ReadAppName(TkwCADExtendedData* AData, TdxfReader& AReader) override;
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    TkwCADExtendedData* FACADAttrExtData = nullptr;
    bool FLockPosition = false;
    // Past the attribute's subclass marker, its 280 groups (version, lock position) there, and
    // past the embedded MText's group 101.
    bool FAttributeData = false;
    int32_t FAttribute280s = 0;
    bool FMultiLine = false;
    std::string FMultiLineChunks, FMultiLineText;
    bool FHasMultiLineText = false;
};

class TdxfMText : public TdxfEntity {
public:
    TdxfMText();
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    // Group 3 chunks in the order read; group 1 follows them.
    std::string FChunks;
    bool FEmbedded = false;
};

class TdxfShape : public TdxfEntity {
public:
    TdxfShape();
    void Apply(TdxfReader& AReader) override;
};

// The frame's dimension style and the overrides of its DSTYLE data.
class TdxfTolerance : public TdxfEntity {
public:
    TdxfTolerance();
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    void ApplyOverrides(TdxfReader& AReader);
};

}  // namespace ravlin
