// Families the DWG writer does not write yet: their entities become invisible points. Each
// leaves this file for a file of its own when it is written.
#include "CAD/export/DwgEntityWriter.h"

namespace ravlin {

uint16_t TkwDWGEntityWriter::DimensionCode() const {
    return 21;
}

bool TkwDWGEntityWriter::WriteDimensionData() {
    return false;
}

bool TkwDWGEntityWriter::WriteViewportData() {
    return false;
}

bool TkwDWGEntityWriter::WriteLeaderData() {
    return false;
}

bool TkwDWGEntityWriter::WriteToleranceData() {
    return false;
}

bool TkwDWGEntityWriter::WriteMLineData() {
    return false;
}

bool TkwDWGEntityWriter::WriteOle2FrameData() {
    return false;
}

bool TkwDWGEntityWriter::WriteHatchData() {
    return false;
}

bool TkwDWGEntityWriter::WriteImageData() {
    return false;
}

}  // namespace ravlin
