#pragma once
// The picture that objects of unknown classes carry of themselves: a stream of records of simple
// graphics (circles, arcs, polylines, polygons, meshes, shells, texts) and of state changes
// (colour, layer, line type, fill, a matrix stack). ParseProxyGraphics turns the stream into
// model entities, each with the property state that was current when it was drawn; the readers
// then give each entity its layer, line type and colour. BuildMeshFaces turns the face list of a
// MESH into 3-D faces.
//
// The stream comes from files: every count is checked against the bytes left before anything is
// made of it, and a damaged stream raises EAlignedDataError with what was built so far left in
// the caller's list (which drops it).
#include <cstdint>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/model/AlignedDataReader.h"
#include "CAD/model/Entity.h"

namespace ravlin {

class TFPointList;
class TkwIntegerList;

struct TkwProxyProps {
    // Indexes into the layer and line-type tables; -1 unset, line type -2 by block.
    int32_t Layer = -1;
    int32_t LineType = -1;
    // A colour number (0 by block, 256 by layer), -1 unset.
    int32_t Color = -1;
    // A true colour record gave an RGB value (red in the low byte): it wins over Color.
    bool HasTrueColor = false;
    uint32_t TrueColor = 0;
    int32_t LineWeight = -2;
    int32_t Marker = 0;
    double LTScale = 0;
    int32_t PlotStyleIndex = 0;
    int32_t PlotStyleId = 0;
};

// Appends each entity it builds to AEntities and, at the same index, the properties that were
// current for it to AProps. AConverter (may be null) gives the code page of ANSI texts.
void ParseProxyGraphics(std::vector<TkwOwned<>>& AEntities, std::vector<TkwProxyProps>& AProps,
                        TkwDXFConverter* AConverter, TCustomAlignedDataReader& AReader);

// Each face of the list (a vertex count, then that many indexes into APoints) becomes a 3-D face
// child of AMesh with its colour, line type and layer. A face with an index outside the points
// is left out; a count of 0 or less, or one running past the list, ends the walk.
void BuildMeshFaces(TkwDXFEntity* AMesh, const TFPointList& APoints, const TkwIntegerList& AFaces);

}  // namespace ravlin
