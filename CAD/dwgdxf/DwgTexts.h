#pragma once
// Decoders of the text entities of R13 to R2018: single-line text, attribute definitions and
// attributes, shapes, multi-line texts and tolerance frames. Their strings are read as stored,
// without turning control sequences into codes.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "CAD/dwgdxf/DwgEntity.h"

namespace ravlin {

class TdwgText : public TdwgEntity {
public:
    // A hyperlink block sets the text's hyperlink.
    bool CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) override;
    // Texts keep their control sequences as written.
    bool DecodesTextEscapes() const override { return false; }
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
    void ReadEntityData(TkwBitCursor& c) override;

protected:
    virtual void ApplyText();
    // The values read, to be set when the object is finished.
    void KeepText(TdwgTextData& d);

    TFPoint FExtrusion{0, 0, 1};
    uint8_t FGeneration = 0;
    uint8_t FHAlign = 0;
    double FHeight = 0;
    float FObliqueAngle = 0;
    TFPoint FPoint;
    TFPoint FPoint1;
    float FRotation = 0;
    double FScale = 1.0;
    uint64_t FStyle = 0;
    std::string FText;
    uint8_t FVAlign = 0;
};

class TdwgAttdef : public TdwgText {
public:
    void Finish(TdwgReader* reader) override;
    void ReadEntityData(TkwBitCursor& c) override;

protected:
    void ApplyText() override;
    void KeepAttrib(TdwgAttribData& d);

    std::string FTag;
    uint8_t FFlags = 0;
    bool FLockPosition = false;
};

class TdwgAttrib : public TdwgAttdef {
public:
    void ReadEntityData(TkwBitCursor& c) override;
};

class TdwgShape : public TdwgText {
public:
    void Finish(TdwgReader* reader) override;
    void ReadEntityData(TkwBitCursor& c) override;

private:
    int32_t FShapeNumber = 0;
};

class TdwgMText : public TdwgEntity {
public:
    // The name under which an MTEXT with reactors leaves its extents width in the reader's
    // per-handle store, for the leader it annotates.
    static constexpr const char* AnnotationWidthProp = "TextAnnotationWidth";

    // Texts keep their control sequences as written.
    bool DecodesTextEscapes() const override { return false; }
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
    void ReadOwnerAndReactors(TkwBitCursor& c) override;
    void ReadEntityData(TkwBitCursor& c) override;

private:
    uint64_t FStyle = 0;
    double FTextAnnotationWidth = 0;
};

// A dimension-style override of a tolerance: a number or a colour.
using TdwgOverrideValue = std::variant<double, TkwColorCAD>;

class TdwgTolerance : public TdwgEntity {
public:
    // The "ACAD" block holds the DSTYLE overrides.
    bool CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) override;
    // Texts keep their control sequences as written.
    bool DecodesTextEscapes() const override { return false; }
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
    void ReadEntityData(TkwBitCursor& c) override;

    // Null when absent; names are compared without regard to case.
    const TdwgOverrideValue* GetOverride(std::string_view name) const;
    void SetOverride(std::string_view name, TdwgOverrideValue value);

private:
    double FHeightR13 = 0;
    double FGAPR13 = 0;
    uint64_t FDimStyle = 0;
    // Sorted by name without regard to case.
    std::vector<std::pair<std::string, TdwgOverrideValue>> FOverrideProps;
};

}  // namespace ravlin
