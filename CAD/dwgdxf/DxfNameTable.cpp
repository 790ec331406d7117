/*
 * Maps the name in a (0, name) pair to the functions that make its reader and its model entity.
 * The rows stand in one constant table; a list of pointers to them, sorted by name on first use,
 * serves a binary search. TdxfObject::CreateChild looks a row up, falls back to one of two rows
 * for unknown names, and calls the row's functions. The address of a row also tells which spare
 * readers belong to it, so rows are handed out by reference or pointer and must stay where they
 * are.
 */
#include "CAD/dwgdxf/DxfNameTable.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "CAD/dwgdxf/DxfAcadTables.h"
#include "CAD/dwgdxf/DxfBlocks.h"
#include "CAD/dwgdxf/DxfDictionaries.h"
#include "CAD/dwgdxf/DxfDimensions.h"
#include "CAD/dwgdxf/DxfEntities.h"
#include "CAD/dwgdxf/DxfHatches.h"
#include "CAD/dwgdxf/DxfHeader.h"
#include "CAD/dwgdxf/DxfImages.h"
#include "CAD/dwgdxf/DxfLayouts.h"
#include "CAD/dwgdxf/DxfMLines.h"
#include "CAD/dwgdxf/DxfObject.h"
#include "CAD/dwgdxf/DxfObjects.h"
#include "CAD/dwgdxf/DxfPolylines.h"
#include "CAD/dwgdxf/DxfProxies.h"
#include "CAD/dwgdxf/DxfSections.h"
#include "CAD/dwgdxf/DxfSolids.h"
#include "CAD/dwgdxf/DxfTables.h"
#include "CAD/dwgdxf/DxfTexts.h"
#include "CAD/model/AcadTable.h"
#include "CAD/model/AcisEntities.h"
#include "CAD/model/AppIDs.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Circles.h"
#include "CAD/model/DictionaryVariables.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/Field.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Helix.h"
#include "CAD/model/ImageVariables.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Leader.h"
#include "CAD/model/LineType.h"
#include "CAD/model/MLines.h"
#include "CAD/model/MText.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/PlotSettings.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/ProxyEntity.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Rays.h"
#include "CAD/model/Sections.h"
#include "CAD/model/Shape.h"
#include "CAD/model/Solids.h"
#include "CAD/model/SortEntsTable.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/Splines.h"
#include "CAD/model/Table.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/VPortRecord.h"
#include "CAD/model/Viewport.h"
#include "CAD/model/XRecords.h"

namespace ravlin {

namespace {

// Gives the making of any entity type one signature, so that its address fits the Model column.
// The entity comes back owned by the caller; CreateChild passes it on to the reader's store
// through SetEnt.
template <class T>
TkwOwned<> Model() {
    return MakeEntity<T>();
}

// The same for the Reader column: a fresh reader on the heap, returned as its base type.
// CreateChild uses it when the row has no Renew or when no spare is at hand.
template <class T>
std::unique_ptr<TdxfObject> Reader() {
    return std::make_unique<T>();
}

// A drawing holds its lines or circles by the hundred thousand: their readers reuse the memory
// of the one before, which is still warm, instead of a new allocation each.
template <class T>
std::unique_ptr<TdxfObject> Renew(std::unique_ptr<TdxfObject> ASpare) {
    // The cast is unchecked. It holds because a spare is kept under the row that made it and is
    // asked for by that same row, and both columns of a row name the same T. A row with
    // Reader<TdxfLine> and Renew<TdxfCircle> would break this.
    T* spare = static_cast<T*>(ASpare.release());
    // Nearly every object names its owner: the room for it goes over to the new reader.
    std::vector<uint64_t> owners = spare->TakeOwnerRoom();
    // Ending the old reader and building a new one in its place resets each field to its initial
    // value, so no text, handle or flag of the previous object leaks into the next. The owner list
    // was moved out beforehand because it would be freed here.
    std::destroy_at(spare);
    T* renewed = std::construct_at(spare);
    renewed->GiveOwnerRoom(std::move(owners));
    // Ownership was given up by release above and is taken up again here, for the same memory.
    return std::unique_ptr<TdxfObject>(renewed);
}

// Names are upper case here; the look-up folds the file's name to upper case.
const TdxfNameRow kRows[] = {
    {"", nullptr, Reader<TdxfEntity>, Renew<TdxfEntity>},
    {"SEQEND", nullptr, Reader<TdxfSeqend>, Renew<TdxfSeqend>},
    {"EOF", nullptr, Reader<TdxfSeqend>, Renew<TdxfSeqend>},
    {"ENDSEC", nullptr, Reader<TdxfEndSeq>, Renew<TdxfEndSeq>},
    {"ENDTAB", nullptr, Reader<TdxfEndTab>, Renew<TdxfEndTab>},
    {"ENDBLK", nullptr, Reader<TdxfEndBlock>, Renew<TdxfEndBlock>},
    {"HEADER", Model<TkwDXFSection>, Reader<TdxfHeader>},
    {"CLASSES", Model<TkwDXFSection>, Reader<TdxfClasses>},
    {"THUMBNAILIMAGE", Model<TkwDXFSection>, Reader<TdxfCustomSection>},
    {"ACDSDATA", Model<TkwDXFSection>, Reader<TdxfAcDsData>},
    {"ACDSRECORD", nullptr, Reader<TdxfAcDsRecord>},
    {"TABLES", Model<TkwDXFSectionTables>, Reader<TdxfTables>},
    {"BLOCKS", Model<TkwDXFSectionBlocks>, Reader<TdxfBlocks>},
    {"ENTITIES", Model<TkwDXFSection>, Reader<TdxfEntities>},
    {"OBJECTS", Model<TkwDXFSectionObjects>, Reader<TdxfObjects>},
    {"TABLE", Model<TkwDXFTable>, Reader<TdxfTable>},
    {"APPID", Model<TkwDXFAppID>, Reader<TdxfAppID>},
    {"BLOCK_RECORD", Model<TkwDXFBlockRecord>, Reader<TdxfBlockRecord>},
    {"LAYER", Model<TkwDXFLayer>, Reader<TdxfLayer>},
    {"LTYPE", Model<TkwDXFLineType>, Reader<TdxfLType>},
    {"STYLE", Model<TkwDXFStyle>, Reader<TdxfStyle>},
    {"DIMSTYLE", Model<TkwDXFDimensionStyle>, Reader<TdxfDimStyle>},
    {"VPORT", Model<TkwDXFVport>, Reader<TdxfVport>},
    {"BLOCK", NewDxfBlock, Reader<TdxfBlock>},
    {"INSERT", Model<TkwDXFInsert>, Reader<TdxfInsert>, Renew<TdxfInsert>},
    {"LINE", Model<TkwDXFLine>, Reader<TdxfLine>, Renew<TdxfLine>},
    {"3DLINE", Model<TkwDXFLine>, Reader<TdxfLine>, Renew<TdxfLine>},
    {"SOLID", Model<TkwDXFSolid>, Reader<TdxfSolid>, Renew<TdxfSolid>},
    {"TRACE", Model<TkwDXFTrace>, Reader<TdxfTrace>, Renew<TdxfTrace>},
    {"3DFACE", Model<TkwDXF3dFace>, Reader<TdxfFace>, Renew<TdxfFace>},
    {"POINT", Model<TkwDXFPoint>, Reader<TdxfPoint>, Renew<TdxfPoint>},
    {"CIRCLE", Model<TkwDXFCircle>, Reader<TdxfCircle>, Renew<TdxfCircle>},
    {"ARC", Model<TkwDXFArc>, Reader<TdxfArc>, Renew<TdxfArc>},
    {"ELLIPSE", Model<TkwDXFEllipse>, Reader<TdxfEllipse>, Renew<TdxfEllipse>},
    {"RAY", Model<TkwDXFRay>, Reader<TdxfRay>, Renew<TdxfRay>},
    {"XLINE", Model<TkwDXFXline>, Reader<TdxfRay>, Renew<TdxfRay>},
    {"POLYLINE", Model<TkwDXFPolyline>, Reader<TdxfPolyLine>, Renew<TdxfPolyLine>},
    {"LWPOLYLINE", Model<TkwDXFLWPolyline>, Reader<TdxfLWPline>, Renew<TdxfLWPline>},
    {"VERTEX", Model<TkwDXFVertex>, Reader<TdxfVertex>, Renew<TdxfVertex>},
    {"SPLINE", Model<TkwDXFSpline>, Reader<TdxfSpline>},
    {"HELIX", Model<TkwCADHelix>, Reader<TdxfHelix>},
    {"MLINE", Model<TkwCADMLine>, Reader<TdxfMLine>},
    {"TEXT", Model<TkwDXFText>, Reader<TdxfText>, Renew<TdxfText>},
    {"ATTDEF", Model<TkwDXFAttdef>, Reader<TdxfAttdef>, Renew<TdxfAttdef>},
    {"ATTRIB", Model<TkwDXFAttrib>, Reader<TdxfAttdef>, Renew<TdxfAttdef>},
    {"MTEXT", Model<TkwDXFMText>, Reader<TdxfMText>, Renew<TdxfMText>},
    {"SHAPE", Model<TkwDXFShape>, Reader<TdxfShape>},
    {"TOLERANCE", Model<TkwDXFTolerance>, Reader<TdxfTolerance>},
    {"DIMENSION", Model<TkwDXFDimension>, Reader<TdxfDimension>},
    {"DIMASSOC", nullptr, Reader<TdxfDimAssoc>},
    {"LEADER", Model<TkwDXFLeader>, Reader<TdxfLeader>},
    {"DICTIONARY", Model<TkwDXFDictionary>, Reader<TdxfDictionary>},
    {"DICTIONARYVAR", Model<TkwDXFDictionaryVar>, Reader<TdxfDictionaryVar>},
    {"XRECORD", Model<TkwDXFXRecord>, Reader<TdxfXRecord>},
    {"FIELD", Model<TkwDXFField>, Reader<TdxfField>},
    {"FIELDLIST", Model<TkwDXFFieldList>, Reader<TdxfFieldList>},
    {"LAYOUT", Model<TkwDXFLayout>, Reader<TdxfLayout>},
    {"PLOTSETTINGS", Model<TkwDXFPlotSettings>, Reader<TdxfPlotSettings>},
    {"VIEWPORT", Model<TkwDXFViewport>, Reader<TdxfViewport>},
    {"SORTENTSTABLE", Model<TkwDXFSortEntsTable>, Reader<TdxfSortEntsTable>},
    {"SPATIAL_FILTER", Model<TkwCADSpatialFilter>, Reader<TdxfSpatialFilter>},
    {"RASTERVARIABLES", Model<TkwCADRasterVariables>, Reader<TdxfRasterVariables>},
    {"WIPEOUTVARIABLES", Model<TkwCADWipeoutVariables>, Reader<TdxfWipeoutVars>},
    {"MLINESTYLE", Model<TkwMLineStyle>, Reader<TdxfMLStyle>},
    {"ACAD_TABLE", Model<TkwDXFAcadTable>, Reader<TdxfAcadTable>},
    {"TABLESTYLE", Model<TkwDXFAcadTableStyle>, Reader<TdxfAcadTableStyle>},
    {"ACAD_PROXY_ENTITY", Model<TkwDXFProxy>, Reader<TdxfProxy>},
    {"MESH", Model<TkwDXFProxy>, Reader<TdxfMesh>},
    {"REGION", Model<TkwDXFRegion>, Reader<TdxfACIS>},
    {"3DSOLID", Model<TkwDXF3dSolid>, Reader<TdxfACIS>},
    {"BODY", Model<TkwDXFBody>, Reader<TdxfACIS>},
    {"SURFACE", Model<TkwDXFBody>, Reader<TdxfACIS>},
    {"PLANESURFACE", Model<TkwDXFBody>, Reader<TdxfACIS>},
    {"SWEPTSURFACE", Model<TkwDXFBody>, Reader<TdxfACIS>},
    {"REVOLVEDSURFACE", Model<TkwDXFBody>, Reader<TdxfACIS>},
    {"EXTRUDEDSURFACE", Model<TkwDXFBody>, Reader<TdxfACIS>},
    {"LOFTEDSURFACE", Model<TkwDXFBody>, Reader<TdxfACIS>},
    {"NURBSURFACE", Model<TkwDXFBody>, Reader<TdxfACIS>},
    {"HATCH", Model<TkwCADHatch>, Reader<TdxfHatch>},
    {"MPOLYGON", Model<TkwCADMPolygon>, Reader<TdxfHatch>},
    {"WIPEOUT", Model<TkwCADWipeout>, Reader<TdxfWipeout>},
    {"IMAGE", Model<TkwDXFImageEnt>, Reader<TdxfImageEnt>},
    {"IMAGEDEF", Model<TkwDXFImageDef>, Reader<TdxfImageDef>},
    {"OLEFRAME", Model<TkwDXFOle2Frame>, Reader<TdxfOLE>},
    {"OLE2FRAME", Model<TkwDXFOle2Frame>, Reader<TdxfOLE>},
};

// With no Model, CreateChild makes no entity. The reader still goes through the groups up to the
// next group 0, which keeps the file in step, and the parent then finds nothing to accept.
const TdxfNameRow kUnknownRow{"", nullptr, Reader<TdxfEntity>, Renew<TdxfEntity>};
// Has no Model either, so a child of this row starts without an entity. It has a Renew of its own,
// which keeps its spares apart from those of the plain row.
const TdxfNameRow kUnknownGraphicsRow{"", nullptr, Reader<TdxfGraphicsProxy>,
                                      Renew<TdxfGraphicsProxy>};

// Bounds the buffer for the folded name. The longest name in the table, ACAD_PROXY_ENTITY, has 17
// characters; a row with more than 32 could not be found.
constexpr size_t kMaxNameLength = 32;

// Sorts pointers and leaves the rows alone, so kRows can keep its grouping by subject and a new
// row may be put anywhere in it. The pointers stay valid because kRows lives as long as the
// program.
struct SortedRows {
    std::vector<const TdxfNameRow*> Rows;
    SortedRows() {
        for (const TdxfNameRow& row : kRows) Rows.push_back(&row);
        // Plain character order: digits come before letters, so 3DFACE stands ahead of ARC. The
        // search in FindDxfName relies on this same order. Names must be unique, since two equal
        // ones would leave it open which row is found.
        std::sort(Rows.begin(), Rows.end(),
                  [](const TdxfNameRow* a, const TdxfNameRow* b) { return a->Name < b->Name; });
    }
};

// Built at the first look-up and shared by later ones; the language makes sure that it is built
// once even if threads meet here.
const SortedRows& Table() {
    static const SortedRows table;
    return table;
}

}  // namespace

// The flag is the parent's HoldsEntities: among entities, an unknown name gets the reader that can
// keep graphics. The result is a real row, so the caller needs no check for null.
const TdxfNameRow& UnknownDxfNameRow(bool AHoldsEntities) {
    return AHoldsEntities ? kUnknownGraphicsRow : kUnknownRow;
}

// Folds the name into a buffer on the stack and searches the sorted rows, without a heap
// allocation, as this runs for the objects of a whole drawing. "Line" and "LINE" both find the row
// LINE.
const TdxfNameRow* FindDxfName(std::string_view AName) {
    // Too long for the buffer means that it is not in the table either; the check also keeps the
    // loop below inside the array.
    if (AName.size() > kMaxNameLength) return nullptr;
    std::array<char, kMaxNameLength> buffer;
    for (size_t i = 0; i < AName.size(); ++i) {
        const char c = AName[i];
        // Folds a to z alone, independent of the locale; digits, underscores and other bytes stay
        // as they are.
        buffer[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    // The view covers just the characters written; the rest of the buffer is not initialised.
    const std::string_view key(buffer.data(), AName.size());
    const auto& rows = Table().Rows;
    const auto it =
        std::lower_bound(rows.begin(), rows.end(), key,
                         [](const TdxfNameRow* r, std::string_view k) { return r->Name < k; });
    // The search gives the first name not less than the key, which need not be equal: LIN stops at
    // LINE and the result is null.
    return (it != rows.end() && (*it)->Name == key) ? *it : nullptr;
}

}  // namespace ravlin
