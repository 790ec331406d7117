// The DWG writer's entities that own others or keep texts: texts and attributes, inserts with
// their attributes, polylines with their vertices, light polylines, splines, MTEXT and shapes.
#include "CAD/export/DwgEntityWriter.h"

namespace ravlin {

bool TkwDWGEntityWriter::WriteTextData() {
    return false;
}

bool TkwDWGEntityWriter::WriteInsertData() {
    return false;
}

bool TkwDWGEntityWriter::WriteVertexData() {
    return false;
}

bool TkwDWGEntityWriter::WritePolylineData() {
    return false;
}

bool TkwDWGEntityWriter::WriteShapeData() {
    return false;
}

bool TkwDWGEntityWriter::WriteSplineData() {
    return false;
}

bool TkwDWGEntityWriter::WriteMTextData() {
    return false;
}

bool TkwDWGEntityWriter::WriteLWPolylineData() {
    return false;
}

}  // namespace ravlin
