#pragma once
// A plot file read into a drawing database as its picture loads it: gzip data unpacked (data
// that does not unpack within the library's output limit is read as it is), the reader run
// over the bytes, and the source let go. Beginning and ending the load is the caller's.
#include "CAD/base/BaseTypes.h"
#include "CAD/import/hpgl/HpglReader.h"
#include "platform/core/Streams.h"

namespace ravlin {

class TkwDXFConverter;

struct TkwPlotReadOptions {
    bool UsePSInstruction = false;
    TkwHPGLProgressEvent OnProgress;
};

// Answers the plot size the file left, in plotter units.
TFPoint ReadPlotData(TkwDXFConverter& Conv, platform::TStream& S,
                     const TkwPlotReadOptions& Options = {});

}  // namespace ravlin
