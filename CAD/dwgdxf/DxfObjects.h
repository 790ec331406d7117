#pragma once
// The readers of the drawing-wide objects that shape what is shown: the draw order of a block,
// the clipping of an insert, and the display settings of raster images and wipeouts.
#include <array>
#include <cstdint>
#include <vector>

#include "CAD/dwgdxf/DxfDictionaries.h"

namespace ravlin {

class TdxfSortEntsTable : public TdxfCustomDictionaryItem {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    bool FStartTable = false;
};

class TdxfSpatialFilter : public TdxfCustomDictionaryItem {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    TFPoint FExtrision{0, 0, 1};
    // The boundary as read, never more points than group 70 announced.
    std::vector<TFPoint> FPoints;
    size_t FPointCount = 0;
    size_t FPointIndex = 0;
    size_t FMatIndex = 0;
    TFPoint FClipbdorg{0, 0, 0};
    // Two matrices of three rows of four values.
    std::array<double, 24> FMatrices{};
    bool FFrontDistDue = false;
};

// RASTERVARIABLES and WIPEOUTVARIABLES: the raster settings add to the wipeout ones.
class TdxfRasterVariables : public TdxfCustomDictionaryItem {
public:
    void ReadProperty(TdxfReader& AReader) override;
};

class TdxfWipeoutVars : public TdxfRasterVariables {};

}  // namespace ravlin
