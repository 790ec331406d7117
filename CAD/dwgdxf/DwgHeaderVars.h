#pragma once
// The header-variables section of R13 to R2018 files: the settings kept for the drawing and the
// handles of its tables. Every other field is read past in its own width, so that the fields
// behind it are found.
#include <cstdint>
#include <span>

#include "CAD/base/DwgCodes.h"
#include "CAD/base/HeaderVars.h"

namespace ravlin {

class TdwgReader;

struct TdwgHeaderHandles {
    uint64_t CLAYER = 0, CELTYPE = 0, CMLSTYLE = 0, DIMSTYLE = 0, DIMBLK = 0, DIMBLK1 = 0,
             DIMBLK2 = 0, DIMLDRBLK = 0, DIMTXTSTY = 0, TEXTSTYLE = 0;
};

struct TdwgHeaderVariables {
    bool Read = false;  // the section began with its sentinel and was read
    TkwHeadVarStruct Vars = DefaultHeadVarStruct();
    int32_t DefaultLayoutIndex = 0;       // 1 - TILEMODE
    TDateTime Created = 0, Modified = 0;  // 0 when the file's date is not valid
    TTimeStamp TotalEditingTime;
    uint64_t MaxHandle = 0;  // HANDSEED
    int32_t Units = 0;       // the BS after MAXACTVP
    TdwgHeaderHandles Handles;
    uint64_t BlockRecordControl = 0, LayerControl = 0, StyleControl = 0, LTypeControl = 0,
             VPortControl = 0, AppIDControl = 0, DimStyleControl = 0, MLStylesDict = 0,
             NamedObjects = 0, LayoutsDict = 0, PlotSettingsDict = 0, MaterialDict = 0, Colors = 0,
             PaperSpaceBlockRecord = 0, ModelSpaceBlockRecord = 0, LTByLayer = 0, LTByBlock = 0,
             LTContinious = 0;
};

// Reads the section of the reader's file; a section without the sentinel is not read. A field
// that runs past the section raises EdwgError.
void ReadDwgHeaderVariables(TdwgReader& reader, std::span<const uint8_t> section,
                            TdwgHeaderVariables& h);

}  // namespace ravlin
