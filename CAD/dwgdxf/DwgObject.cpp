/*
 * Turns a record of a DWG file into a drawing object and places it in its owner. ReadObject finds
 * the record, checks it against the handle in the object map, makes the decoder registered for its
 * type and lets ReadHead set up the cursors before the reader has the fields read. Finish must
 * follow: it resolves the owner, reads the children and hands over the extended data, after which
 * AddToOwner places the entity. The object map ties the nested reads together, since it tells
 * which entries are loaded and keeps their entities. An error inside one record is recorded and
 * gives null, while running out of memory goes on to the caller.
 */
#include "CAD/dwgdxf/DwgObject.h"

#include <algorithm>
#include <array>
#include <span>

#include "CAD/dwgdxf/DwgBlocks.h"
#include "CAD/dwgdxf/DwgCommonFields.h"
#include "CAD/dwgdxf/DwgControls.h"
#include "CAD/dwgdxf/DwgDictionaries.h"
#include "CAD/dwgdxf/DwgDimensions.h"
#include "CAD/dwgdxf/DwgEntities.h"
#include "CAD/dwgdxf/DwgHatches.h"
#include "CAD/dwgdxf/DwgImages.h"
#include "CAD/dwgdxf/DwgInserts.h"
#include "CAD/dwgdxf/DwgLayouts.h"
#include "CAD/dwgdxf/DwgMLines.h"
#include "CAD/dwgdxf/DwgMaterials.h"
#include "CAD/dwgdxf/DwgPolylines.h"
#include "CAD/dwgdxf/DwgProxies.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/dwgdxf/DwgScales.h"
#include "CAD/dwgdxf/DwgSolids.h"
#include "CAD/dwgdxf/DwgTables.h"
#include "CAD/dwgdxf/DwgTexts.h"
#include "CAD/dwgdxf/DwgThreadSlots.h"
#include "CAD/dwgdxf/DwgTypes.h"
#include "CAD/dwgdxf/DwgViewports.h"
#include "CAD/model/AcadTable.h"
#include "CAD/model/AcisEntities.h"
#include "CAD/model/AppIDs.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Circles.h"
#include "CAD/model/ColorTableEntries.h"
#include "CAD/model/ContextData.h"
#include "CAD/model/DictionaryVariables.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/ImageVariables.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Leader.h"
#include "CAD/model/LineType.h"
#include "CAD/model/Lines.h"
#include "CAD/model/MLines.h"
#include "CAD/model/MText.h"
#include "CAD/model/Materials.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/PlotSettings.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/ProxyEntity.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Rays.h"
#include "CAD/model/Scales.h"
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

using TdwgObjectClasses = std::array<TdwgObjectClass, kMaxDwgType + 1>;

// The rows need no particular order: BuiltInObjectClasses puts them in place by their type number.
struct TdwgTypeRow {
    DwgType Type;
    TdwgObjectClass Class;
};

// The decoders built into the reader.
const TdwgTypeRow kDwgBuiltInTypes[] = {
    // A block comes with its record, as the drawing keeps blocks.
    {DwgType::Block,
     {DwgClassOf<TdwgBlock, TkwDXFBlock>().Decoder, []() -> TkwOwned<> { return MakeBlock(); }}},
    {DwgType::Text, DwgClassOf<TdwgText, TkwDXFText>()},
    {DwgType::Attrib, DwgClassOf<TdwgAttrib, TkwDXFAttrib>()},
    {DwgType::Attdef, DwgClassOf<TdwgAttdef, TkwDXFAttdef>()},
    {DwgType::Insert, DwgClassOf<TdwgInsert, TkwDXFInsert>()},
    {DwgType::MInsert, DwgClassOf<TdwgMInsert, TkwCADMInsert>()},
    {DwgType::Vertex2D, DwgClassOf<TdwgVertex2D, TkwDXFVertex>()},
    {DwgType::Vertex3D, DwgClassOf<TdwgVertex, TkwDXFVertex>()},
    {DwgType::VertexMesh, DwgClassOf<TdwgVertex, TkwDXFVertex>()},
    {DwgType::VertexPFace, DwgClassOf<TdwgVertex, TkwDXFVertex>()},
    {DwgType::VertexPFaceFace, DwgClassOf<TdwgVertexFace, TkwDXFVertex>()},
    {DwgType::Polyline2D, DwgClassOf<TdwgPolyline, TkwDXFPolyline>()},
    {DwgType::Polyline3D, DwgClassOf<TdwgPolyline3D, TkwDXFPolyline>()},
    {DwgType::Arc, DwgClassOf<TdwgArc, TkwDXFArc>()},
    {DwgType::Circle, DwgClassOf<TdwgCircle, TkwDXFCircle>()},
    {DwgType::Line, DwgClassOf<TdwgLine, TkwDXFLine>()},
    {DwgType::DimOrdinate, DwgClassOf<TdwgDimOrdinate, TkwDXFDimension>()},
    {DwgType::DimLinear, DwgClassOf<TdwgDimLinear, TkwDXFDimension>()},
    {DwgType::DimAligned, DwgClassOf<TdwgDimAligned, TkwDXFDimension>()},
    {DwgType::DimAngular3P, DwgClassOf<TdwgDimAngular3P, TkwDXFDimension>()},
    {DwgType::DimAngular2L, DwgClassOf<TdwgDimAngular2L, TkwDXFDimension>()},
    {DwgType::DimRadius, DwgClassOf<TdwgDimRadius, TkwDXFDimension>()},
    {DwgType::DimDiameter, DwgClassOf<TdwgDimDiameter, TkwDXFDimension>()},
    {DwgType::Point, DwgClassOf<TdwgPoint, TkwDXFPoint>()},
    {DwgType::Face3D, DwgClassOf<Tdwg3DFace, TkwDXF3dFace>()},
    {DwgType::PolylinePFace, DwgClassOf<TdwgPFace, TkwDXFPolyline>()},
    {DwgType::PolylineMesh, DwgClassOf<TdwgPolyMesh, TkwDXFPolyline>()},
    {DwgType::Solid, DwgClassOf<TdwgSolid, TkwDXFSolid>()},
    {DwgType::Trace, DwgClassOf<TdwgTrace, TkwDXFTrace>()},
    {DwgType::Shape, DwgClassOf<TdwgShape, TkwDXFShape>()},
    {DwgType::Viewport, DwgClassOf<TdwgViewport, TkwDXFViewport>()},
    {DwgType::Ellipse, DwgClassOf<TdwgEllipse, TkwDXFEllipse>()},
    {DwgType::Spline, DwgClassOf<TdwgSpline, TkwDXFSpline>()},
    {DwgType::Ray, DwgClassOf<TdwgRay, TkwDXFRay>()},
    {DwgType::XLine, DwgClassOf<TdwgXLine, TkwDXFXline>()},
    {DwgType::LWPolyline, DwgClassOf<TdwgLWPline, TkwDXFLWPolyline>()},
    {DwgType::Hatch, DwgClassOf<TdwgHatch, TkwCADHatch>()},
    {DwgType::MPolygon, DwgClassOf<TdwgMPolygon, TkwCADMPolygon>()},
    // Tables and named objects; the block-record control is read by the reader's own.
    {DwgType::MText, DwgClassOf<TdwgMText, TkwDXFMText>()},
    {DwgType::Leader, DwgClassOf<TdwgLeader, TkwDXFLeader>()},
    {DwgType::Tolerance, DwgClassOf<TdwgTolerance, TkwDXFTolerance>()},
    {DwgType::MLine, DwgClassOf<TdwgMLine, TkwCADMLine>()},
    {DwgType::Dictionary, DwgClassOf<TdwgDictionary, TkwDXFDictionary>()},
    {DwgType::BlockRecord, DwgClassOf<TdwgBlockRecord, TkwDXFBlockRecord>()},
    {DwgType::LayerControl, DwgClassOf<TdwgLayerControl, TkwDXFTable>()},
    {DwgType::Layer, DwgClassOf<TdwgLayer, TkwDXFLayer>()},
    {DwgType::StyleControl, DwgClassOf<TdwgStyleControl, TkwDXFTable>()},
    {DwgType::Style, DwgClassOf<TdwgStyle, TkwDXFStyle>()},
    {DwgType::LineTypeControl, DwgClassOf<TdwgLTControl, TkwDXFTable>()},
    {DwgType::LineType, DwgClassOf<TdwgLType, TkwDXFLineType>()},
    {DwgType::SortEntsTable, DwgClassOf<TdwgSortEntsTable, TkwDXFSortEntsTable>()},
    {DwgType::VPortControl, DwgClassOf<TdwgVPortControl, TkwDXFTable>()},
    {DwgType::VPort, DwgClassOf<TdwgVPort, TkwDXFVport>()},
    {DwgType::AppIdControl, DwgClassOf<TdwgAppIDControl, TkwDXFTable>()},
    {DwgType::AppId, DwgClassOf<TdwgAppID, TkwDXFAppID>()},
    {DwgType::DimStyleControl, DwgClassOf<TdwgDimStyleControl, TkwDXFTable>()},
    {DwgType::DimStyle, DwgClassOf<TdwgDimStyle, TkwDXFDimensionStyle>()},
    {DwgType::MLineStyle, DwgClassOf<TdwgMLStyle, TkwMLineStyle>()},
    {DwgType::XRecord, DwgClassOf<TdwgXRecord, TkwDXFXRecord>()},
    {DwgType::Layout, DwgClassOf<TdwgLayout, TkwDXFLayout>()},
    {DwgType::DbColor, DwgClassOf<TdwgDbColor, TkwDXFCustomColor>()},
    {DwgType::PlotSettings, DwgClassOf<TdwgPlotSettings, TkwDXFPlotSettings>()},
    {DwgType::DictionaryVar, DwgClassOf<TdwgDictionaryVar, TkwDXFDictionaryVar>()},
    // Solids, proxies, meshes and tables; surfaces are read as bodies.
    {DwgType::Region, DwgClassOf<TdwgRegion, TkwDXFRegion>()},
    {DwgType::Solid3D, DwgClassOf<Tdwg3dSolid, TkwDXF3dSolid>()},
    {DwgType::Body, DwgClassOf<TdwgBody, TkwDXFBody>()},
    {DwgType::Surface, DwgClassOf<TdwgBody, TkwDXFBody>()},
    {DwgType::ProxyEntity, DwgClassOf<TdwgProxy, TkwDXFProxy>()},
    {DwgType::AcadTable, DwgClassOf<TdwgAcadTable, TkwDXFInsert>()},
    {DwgType::TableStyle, DwgClassOf<TdwgAcadTableStyle, TkwDXFAcadTableStyle>()},
    {DwgType::Mesh, DwgClassOf<TdwgMesh, TkwDXFProxy>()},
    {DwgType::Scale, DwgClassOf<TdwgScale, TkwDXFScale>()},
    {DwgType::Material, DwgClassOf<TdwgMaterial, TkwDXFMaterial>()},
    {DwgType::ObjectContextData, DwgClassOf<TdwgObjectContextData, TkwDXFObjectContextData>()},
    {DwgType::SpatialFilter, DwgClassOf<TdwgSpatialFilter, TkwCADSpatialFilter>()},
    // Pictures: frames, their definitions and settings, and OLE frames.
    {DwgType::Image, DwgClassOf<TdwgImageEnt, TkwDXFImageEnt>()},
    {DwgType::ImageDef, DwgClassOf<TdwgImageDef, TkwDXFImageDef>()},
    {DwgType::Ole2Frame, DwgClassOf<TdwgOLE2Frame, TkwDXFOle2Frame>()},
    {DwgType::Wipeout, DwgClassOf<TdwgWipeOut, TkwCADWipeout>()},
    {DwgType::WipeoutVariables, DwgClassOf<TdwgWipeoutVar, TkwCADWipeoutVariables>()},
    {DwgType::RasterVariables, DwgClassOf<TdwgRasterVariables, TkwCADRasterVariables>()},
};

// A type number is its own index, which is why the array has kMaxDwgType + 1 slots. Slots without
// a row keep two null factories, and FindDwgObjectClass reports those as having no decoder.
TdwgObjectClasses BuiltInObjectClasses() {
    TdwgObjectClasses t{};
    for (const TdwgTypeRow& row : kDwgBuiltInTypes) t[size_t(row.Type)] = row.Class;
    return t;
}

// One table for the whole process, built at the first call. A registration therefore changes the
// decoder for every reader, not just for one drawing.
TdwgObjectClasses& ObjectClasses() {
    static TdwgObjectClasses classes = BuiltInObjectClasses();
    return classes;
}

}  // namespace

// Numbers outside 1 to kMaxDwgType are ignored without an error; 0 stands for no type. A class
// with one null factory makes the type count as not decoded.
void RegisterDwgObjectClass(int32_t internalType, TdwgObjectClass cls) {
    if (internalType > 0 && internalType <= kMaxDwgType) ObjectClasses()[internalType] = cls;
}

// Takes the entry from a freshly built table, so the built-in decoder comes back however many
// registrations replaced it before.
void UnregisterDwgObjectClass(int32_t internalType) {
    if (internalType > 0 && internalType <= kMaxDwgType)
        ObjectClasses()[internalType] = BuiltInObjectClasses()[internalType];
}

// The pointer leads into the shared table, so a later registration for the same type changes what
// it points to.
const TdwgObjectClass* FindDwgObjectClass(int32_t internalType) {
    if (internalType <= 0 || internalType > kMaxDwgType) return nullptr;
    const TdwgObjectClass& cls = ObjectClasses()[internalType];
    // Both factories are needed, because CreateObjectForType calls them one after the other
    // without testing them.
    return cls.Decoder && cls.Entity ? &cls : nullptr;
}

int32_t DwgInternalType(int32_t rawType, const std::vector<int32_t>& classes) {
    // The file's own numbers where this reader keeps two classes are not those classes.
    if (rawType == int32_t(DwgType::Image) || rawType == int32_t(DwgType::ImageDef)) return 0;
    // Class numbers start at 500 and index the file's class list: 503 gives classes[3]. A number
    // past the end of the list gives 0, so the object is left undecoded.
    if (rawType >= 500) {
        const size_t i = static_cast<size_t>(rawType - 500);
        return i < classes.size() ? classes[i] : 0;
    }
    if (rawType == 498) return int32_t(DwgType::ProxyEntity);
    // Zero and negative numbers pass through unchanged; FindDwgObjectClass turns them away.
    return rawType > kMaxDwgType ? 0 : rawType;
}

TdwgObject::TdwgObject() = default;

// The colour reader is shared by all decoders of a reader and points to the one it serves. It is
// detached only while it still points here, since a nested decoder may have taken it over. The
// cast relies on the reader handing out a TdwgIndexColorReader.
TdwgObject::~TdwgObject() {
    if (FColorReader && static_cast<TdwgIndexColorReader*>(FColorReader.get())->Obj() == this)
        FColorReader->SetObject(nullptr);
}

// Defined here because the header only declares TdwgReader, while its ReadObjectFields template
// needs the version. FReader must be set.
TkwDWGVersion TdwgObject::ReaderVersion() const {
    return FReader->Version();
}

// Kept apart from the inline CheckCount so that the test stays small in the decoders that ask it.
void TdwgObject::ThrowCountPastData() {
    throw EdwgError("DWG object count runs past its data");
}

// The annotative application's block gives the object's flags and is kept as it is, as any
// other application's: the writers write it back.
bool TdwgObject::CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) {
    // Without a reader the application cannot be recognised, and the flags stay as they are.
    if (FReader && FReader->IsAnnotativeAppID(appHandle)) ReadAnnotativeFlags(data);
    // True would make ReadEED drop the block; an override can use that for data it consumes
    // itself.
    return false;
}

void TdwgObject::ReadAnnotativeFlags(const TkwCADExtendedData& data) {
    // Item 0 is the application's own item, put there by AddEEDValues, so the values begin at 1.
    for (int32_t i = 1; i < data.DataCount(); ++i) {
        const TkwExtData& item = data.Item(i);
        // Each further value pushes the earlier ones up by 16 bits: 1 and then 1 gives 0x00010001.
        // The cast to uint16_t keeps a negative short from filling the upper half with ones.
        if (item.EType == edtInt16 && item.ECode == 1070)
            FAnnotativeFlags = static_cast<uint16_t>(item.Int16) | (FAnnotativeFlags << 16);
    }
}

// ReadText reads later through this cursor, so it must live as long as the string reader is in
// use; ReadHead passes members of the decoder itself. Without a reader the code page is 0.
TdwgStringReader& TdwgObject::CreateStringReader(TkwBitCursor* cursor, TkwDWGVersion version) {
    const uint16_t codePage = FReader ? FReader->CodePage() : 0;
    return FStringReader.Make(version, cursor, codePage, DecodesTextEscapes());
}

// A linear search that gives the first match when a handle is listed twice, and sets index to -1
// when it is absent.
bool TdwgObject::IndexOfChild(int32_t& index, uint64_t handle) const {
    const auto it = std::find(FChildren.begin(), FChildren.end(), handle);
    index = it == FChildren.end() ? -1 : static_cast<int32_t>(it - FChildren.begin());
    return index >= 0;
}

// May start a nested read of the object's record, with its children, before it returns. A handle
// the map does not know gives null.
TkwDXFEntity* TdwgObject::FindObjectByHandle(uint64_t handle) {
    if (!FReader) return nullptr;
    const int32_t index = FReader->IndexOfHandle(handle);
    return index < 0 ? nullptr : GetObjectByIndex(index);
}

TkwDXFEntity* TdwgObject::GetObjectByIndex(int32_t mapIndex) {
    const TkwObjectsMap& map = FReader->ObjMap();
    // A loaded entry is answered from the map, so its record is not read a second time.
    if (map.GetObjectLoaded(mapIndex))
        return static_cast<TkwDXFEntity*>(map.GetMapElement(mapIndex).Obj);
    return ReadMapObject(mapIndex);
}

// Reads the record, finishes it and places the entity in its owner. The decoder is freed on
// return, while the entity stays in the reader's store.
TkwDXFEntity* TdwgObject::ReadMapObject(int32_t mapIndex) {
    TkwObjectsMap& map = FReader->ObjMap();
    // A refused nested read leaves the map entry untouched, which is what lets the later walk pick
    // it up.
    if (!FReader->EnterNestedRead()) return nullptr;  // read later by the walk over the map
    // Gives the nested read back on every way out, an exception included. It is set up after the
    // refusal above, so a read that was not entered is not left either.
    struct Leave {
        TdwgReader* R;
        ~Leave() { R->LeaveNestedRead(); }
    } leave{FReader};
    // A copy, because the read below writes to this same map.
    const TdwgMapElementList el = map.GetMapElement(mapIndex);
    std::unique_ptr<TdwgObject> obj = ReadObject(el.Location, mapIndex, el.Handle);
    if (!obj) {
        map.SetObject(mapIndex, nullptr);
        return nullptr;
    }
    // Must come before GetOwnerEntity, whose default answer is the owner that Finish resolves.
    obj->Finish(FReader);
    TkwDXFEntity* owner = obj->GetOwnerEntity(FReader);
    TkwDXFEntity* entity = obj->Entity();
    // An entity without an owner, or one its owner does not take, is given to the reader to keep.
    // It still goes into the map below, so references by handle find it.
    if (!owner || obj->AddToOwner(owner) < 0) FReader->KeepOrphan(entity);
    map.SetObject(mapIndex, entity);
    return entity;
}

namespace {

// V as the drawing's item of code Group.
void AddEEDValue(TkwCADExtendedData& data, int16_t group, const TdwgEEDValue& v) {
    // The kind of the code tells which member of the value holds its data; the others are not
    // looked at.
    switch (DwgEEDKind(v.Code)) {
        case deeText:
            data.AddString(group, v.Text);
            break;
        case deeByte:
            data.AddByte(group, v.Byte);
            break;
        case deeHandle:
            // The handle's 64 bits are kept as a signed number; the cast changes no bits.
            data.AddInt64(group, static_cast<int64_t>(v.Handle));
            break;
        case deeBinary:
            data.AddBinary(group, static_cast<uint8_t>(v.Text.size()),
                           reinterpret_cast<const uint8_t*>(v.Text.data()));
            break;
        case deePoint:
            data.AddPoint(group, v.Point);
            break;
        case deeReal:
            data.AddDouble(group, v.Real);
            break;
        case deeShort:
            data.AddInt16(group, v.Short);
            break;
        case deeLong:
            data.AddInt(group, v.Long);
            break;
        // A value of no kind adds nothing, so the data can end up with fewer items than the block
        // held.
        case deeNone:
            break;
    }
}

// A block's items as read, added to data with room made once for all of them.
// The application's item, then the values, in room made once.
void AddEEDValues(TkwCADExtendedData& data, uint64_t app, std::span<const TdwgEEDValue> items) {
    // Adds up the text and binary bytes, with one more for each binary item: a text of 5 bytes and
    // a binary of 3 ask for 5 + 3 + 1 = 9.
    size_t storeBytes = 0;
    for (const TdwgEEDValue& v : items) {
        const TdwgEEDKind kind = DwgEEDKind(v.Code);
        if (kind == deeText || kind == deeBinary)
            storeBytes += v.Text.size() + (kind == deeBinary ? 1 : 0);
    }
    // One item more than the values, for the application's item.
    data.Reserve(items.size() + 1, storeBytes);
    // Has to be the first item: ReadAnnotativeFlags starts behind it, and ReadEED takes a count of
    // 1 to mean a block without values.
    data.AddInt64(1001, static_cast<int64_t>(app));
    // The block holds codes without their thousand: 70 becomes 1070, the code ReadAnnotativeFlags
    // looks for.
    for (const TdwgEEDValue& v : items) AddEEDValue(data, static_cast<int16_t>(1000 + v.Code), v);
}

}  // namespace

// Gathers the values first and adds them together, so that room is made once. The cursor must end
// at the block's end, as that is what stops the loop.
void TdwgObject::ReadEEDItems(TkwBitCursor& c, TkwCADExtendedData& data, uint64_t appHandle) {
    TdwgFieldIn in(c, FReader ? FReader->Version() : acR2000, *this);
    TdwgThreadSlots<TdwgEEDValue, 1024> items;
    try {
        while (c.Pos < c.End) {
            DwgFields(in, items.Next());
            // The slot counts only once its value is read whole, so a value that fails halfway is
            // not among the items kept.
            items.Take();
        }
    } catch (const EdwgError&) {
        // The items before one that does not fit the block are kept.
        AddEEDValues(data, appHandle, items.Items());
        // The error goes on to ReadEED, which ends the block there and continues with the next
        // one.
        throw;
    }
    AddEEDValues(data, appHandle, items.Items());
}

// Reads blocks of a size in bytes, the application's handle and then that many bytes of values,
// until a size of 0.
void TdwgObject::ReadEED(TkwBitCursor& c) {
    for (;;) {
        const int32_t size = DwgReadBS(c);
        if (size == 0) break;
        uint8_t code = 0;
        const uint64_t app = DwgResolveHandle(code, DwgReadH(c, code), FHandle);
        // The size is widened to 64 bits before it is multiplied, so that a large one cannot wrap
        // round and pass the test.
        if (size < 0 || uint64_t(size) * 8 > BitCursorRemaining(c))
            throw EdwgError("DWG extended data runs past its object");
        // The size does not count the handle, so the end is measured from behind it: 12 bytes end
        // 96 bits further on.
        const uint64_t blockEnd = c.Pos + uint64_t(size) * 8;
        auto item = std::make_unique<TkwExtendedDataItem>();
        TkwCADExtendedData& data = item->Data();
        // A cursor of its own keeps a damaged value from reading on into the next block.
        TkwBitCursor block = BitCursorLimited(c, blockEnd);
        try {
            ReadEEDItems(block, data, app);
        } catch (const EdwgError&) {
            // an item that does not fit its block ends the block; the items before it stay
        }
        // Set from the size and not from where the values stopped, so the next block is found even
        // after a value that failed.
        c.Pos = blockEnd;
        // The flags are read before the count is tested. A block with nothing but the
        // application's item is dropped.
        if (CheckAnnotativeEED(data, app) || data.DataCount() <= 1) continue;
        FEEDataList.emplace_back(app, std::move(item));
    }
    // By application, equal ones in the order read. Most objects list theirs in that order
    // already: only the others are sorted, which takes a buffer from the heap.
    const auto byApp = [](const TdwgEEDItem& a, const TdwgEEDItem& b) { return a.first < b.first; };
    if (!std::is_sorted(FEEDataList.begin(), FEEDataList.end(), byApp))
        std::stable_sort(FEEDataList.begin(), FEEDataList.end(), byApp);
}

// Has to run before ReadReactorsAndXDict, which from R2004 relies on the reactor count and the
// dictionary flag kept here.
void TdwgObject::ReadObjectCommon(TkwBitCursor& c) {
    TdwgObjectCommon d;
    ReadObjectFields(c, d);
    FReactorsCount = d.ReactorCount;
    // Earlier versions do not use the flag: there the dictionary's handle itself ends the list of
    // reactors.
    if (FReader->Version() >= acR2004) FXDicHandlePresent = !d.NoXDict;
}

// The entry's flags and name follow the common fields in the data, so the order of the two reads
// is fixed.
void TdwgObject::ReadTableEntryCommon(TkwBitCursor& c, int32_t& flags, std::string& name) {
    ReadObjectCommon(c);
    TdwgEntryHead head;
    ReadObjectFields(c, head);
    flags = head.Flags;
    name = std::move(head.Name);
}

// Runs once the record is read and before the entity is placed. The owner comes first, because
// placing the entity needs it.
void TdwgObject::Finish(TdwgReader* reader) {
    ResolveOwner(reader);
    // Takes the owner out of the reactors, however often it is listed there.
    std::erase(FReactors, FOwner);
    ReadChildren(reader);
    // The list is moved into the reader; the clear below leaves it empty whatever the move left
    // behind.
    if (!FEEDataList.empty()) reader->StoreExtendedData(Entity(), FHandle, std::move(FEEDataList));
    FEEDataList.clear();
}

// Handle 0 means no owner. GetOwnerEntity then gives null, and the callers keep the entity as an
// orphan.
void TdwgObject::ResolveOwner(TdwgReader* reader) {
    FOwnerObject = FOwner == 0 ? nullptr : reader->FindObject(FOwner);
}

// FSubEnts must have been read by then. From R2004 there is a handle for each child; earlier
// versions give the first and the last, and the siblings' links lead from one to the other.
void TdwgObject::ReadChildHandles(TkwBitCursor&, int32_t flags) {
    if (FReader->Version() >= acR2004) {
        // A handle takes at least 8 bits, so with 100 bits left a count of 12 passes and 13
        // raises. This comes before the reserve, which a damaged count could otherwise make huge.
        CheckCount(*FPHnds, FSubEnts, 8);
        FChildren.reserve(static_cast<size_t>(FSubEnts));
        for (int32_t i = 0; i < FSubEnts; ++i) FChildren.push_back(ReadHandleRef());
        if (!FChildren.empty()) FFirstChildHandle = FChildren.front();
        return;
    }
    // With bit 4 or 8 set no handles are read; the first child stays 0 and ReadChildChain ends at
    // once.
    if ((flags & 0xC) == 0) {
        FFirstChildHandle = ReadHandleRef();
        FLastChildHandle = ReadHandleRef();
    }
}

// The version test must match the one in ReadChildHandles, which fills either the list or the two
// ends of the chain.
void TdwgObject::ReadChildren(TdwgReader* reader) {
    if (reader->Version() < acR2004)
        ReadChildChain(reader);
    else
        ReadChildList(reader);
}

// Follows the sibling links from the first child, reading, finishing and placing one child before
// going to the next.
void TdwgObject::ReadChildChain(TdwgReader* reader) {
    TkwObjectsMap& map = reader->ObjMap();
    uint64_t handle = FFirstChildHandle;
    // Writers chain the entities of a block mostly in the order of their handles.
    int32_t next = -1;
    while (handle != 0 && !reader->IsStopped()) {
        // The expected index is passed along with the handle: after a child at entry 40, entry 41
        // is tried for the next one.
        int32_t index = map.IndexOfHandle(handle, next);
        if (index < 0) break;
        // Skips forward in the map instead of reading a child twice, for instance when a link
        // leads back to one already read.
        if (map.GetObjectLoaded(index)) {
            // already read: go on with the first element after it that has not been
            while (index <= map.Count() && map.GetObjectLoaded(index)) ++index;
            if (index > map.Count()) break;
        }
        const TdwgMapElementList el = map.GetMapElement(index);
        // The chain ends at the last child, whatever that child's link says.
        const bool last = el.Handle == FLastChildHandle;
        std::unique_ptr<TdwgObject> obj = ReadObject(el.Location, index, el.Handle);
        // A child that failed has no link to follow, so the chain is taken up again at the next
        // entry of the map.
        if (!obj) {
            map.SetObject(index, nullptr);
            if (last || ++index > map.Count()) break;
            handle = map.GetMapElement(index).Handle;
            continue;
        }
        handle = obj->Sibling();
        next = index + 1;
        obj->Finish(reader);
        TkwDXFEntity* owner = obj->GetOwnerEntity(reader);
        TkwDXFEntity* entity = obj->Entity();
        if (owner && obj->AddToOwner(owner) >= 0) {
            map.SetObject(index, entity);
        } else {
            // Unlike ReadMapObject, a child that finds no place has its map entry cleared as well
            // as being kept as an orphan.
            reader->KeepOrphan(entity);
            map.SetObject(index, nullptr);
        }
        if (last) break;
    }
}

// The result is not needed, since the read itself places the child in its owner. A child whose
// nested read is refused is left for the walk over the map.
void TdwgObject::ReadChildList(TdwgReader* reader) {
    for (FChildIndex = 0; FChildIndex < GetChildCount() && !reader->IsStopped(); ++FChildIndex)
        FindObjectByHandle(GetChildHandle(FChildIndex));
}

// Reads from the handle stream through FPHnds, not from the cursor passed in. The owner's handle
// stands in front of the reactors.
void TdwgObject::ReadOwnerAndReactors(TkwBitCursor&) {
    FOwner = ReadHandleRef();
    ReadReactorsAndXDict();
}

void TdwgObject::ReadReactorsAndXDict() {
    // These versions are read without a count: a handle of code 4 is a reactor, code 3 is the
    // dictionary and ends the list, and other codes are passed over.
    if (FReader->Version() < acR2004) {
        for (;;) {
            uint8_t code = 0;
            const uint64_t h = ReadHandleRefCode(code);
            if (code == 3) {
                FXDict = h;
                break;
            }
            if (code == 4) FReactors.push_back(h);
        }
        return;
    }
    CheckCount(*FPHnds, FReactorsCount, 8);
    FReactors.reserve(static_cast<size_t>(FReactorsCount));
    for (int32_t i = 0; i < FReactorsCount; ++i) FReactors.push_back(ReadHandleRef());
    // Reading a handle the flag says is absent would take the next field's handle and shift those
    // behind it.
    if (FXDicHandlePresent) FXDict = ReadHandleRef();
}

// Leaves object null when the type has no decoder.
void TdwgObject::CreateObjectForType(int32_t type, std::unique_ptr<TdwgObject>& object,
                                     uint64_t handle) {
    object.reset();
    const TdwgObjectClass* cls =
        FindDwgObjectClass(DwgInternalType(type, FReader->Structure().Classes().Classes));
    if (!cls) return;
    object = cls->Decoder();
    // Has to come before SetEntity, which gives the entity to the reader's store and keeps nothing
    // without one.
    object->SetReader(FReader);
    object->SetEntity(cls->Entity());
    object->SetHandle(handle);
}

void TdwgObject::SetEntity(TkwOwned<> entity) {
    DropEntity();
    // Ownership goes to the store and the decoder holds a plain pointer. Without a reader there is
    // no store, and the pointer stays null.
    FEntityPtr = FReader ? FReader->Store().Keep(std::move(entity)) : nullptr;
}

void TdwgObject::UseModelEntity(TkwDXFEntity* entity) {
    DropEntity();
    FEntityPtr = entity;
    // Marks the entity as the drawing's own, so that DropEntity lets go of it without freeing it.
    FReused = entity != nullptr;
}

void TdwgObject::DropEntity() {
    TkwDXFEntity* entity = std::exchange(FEntityPtr, nullptr);
    // FReused is tested first, so it is reset even when there is no entity. Both fields are
    // cleared before the drop, which makes a second call do nothing.
    if (!std::exchange(FReused, false) && entity && FReader) FReader->Store().Drop(entity);
}

void TdwgObject::SetReader(TdwgReader* reader) {
    FReader = reader;
    // Assigned from the reader's own: a conditional's temporary copy would count the reader up
    // and down once more for every object read.
    if (reader)
        FColorReader = reader->ColorReader();
    else
        FColorReader.reset();
    // The shared colour reader serves one decoder at a time; a nested decoder takes it over here,
    // and ReadColor claims it back.
    if (FColorReader) FColorReader->SetObject(this);
}

// A negative result means not placed, and the callers then keep the entity as an orphan.
int32_t TdwgObject::AddToOwner(TkwDXFEntity* group) {
    return FEntityPtr ? group->AddEntity(FEntityPtr) : -1;
}

// ReadHead makes the string reader before the fields are read; a decoder used without it must call
// CreateStringReader first.
void TdwgObject::ReadText(std::string& s) {
    if (!FStringReader.Get()) throw EdwgError("DWG object text without a string reader");
    FStringReader.Get()->ReadText(s);
}

// A tab becomes ^I, a carriage return with its line feed becomes \P, and a line feed alone becomes
// ^J; a carriage return alone stays. The pair is tested before the single line feed, so it gives
// one mark and not two.
void TdwgObject::ReadTextEscaped(std::string& s) {
    ReadText(s);
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch == '\t')
            r += "^I";
        else if (ch == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
            r += "\\P", ++i;
        else if (ch == '\n')
            r += "^J";
        else
            r += ch;
    }
    // One closing NUL is dropped, as some texts are stored with it.
    if (!r.empty() && r.back() == '\0') r.pop_back();
    s = std::move(r);
}

namespace {

// Where an object's head puts its streams.
struct TdwgObjectPlace {
    // LocateObject leaves it behind the type as well, with its end at the last bit of the record,
    // handle stream included.
    TkwBitCursor Cursor;     // after the size (and from R2010 the handle-stream size)
    uint64_t DataStart = 0;  // bit after the size
    // Set here from R2010. ReadHead works it out for R2007, and earlier versions have no separate
    // handle stream.
    uint64_t HandleStart = 0;
    int32_t Type = 0;
};

// The record at that location, or false when none can start there. A damaged map points
// hundreds of entries at wrong places: they are told apart without an exception, which costs
// more than reading a good object.
bool LocateObject(TdwgReader& reader, int64_t location, TdwgObjectPlace& place) {
    const std::span<const uint8_t> src = reader.Source();
    // The sign is tested first, because the cast would turn a negative location into a huge one.
    if (location < 0 || uint64_t(location) >= src.size()) return false;
    const uint8_t* p = src.data() + location;
    const uint8_t* end = src.data() + src.size();
    const uint32_t size = DwgReadMSBytes(p, end);
    // From R2010 the size of the handle stream comes first; the data starts behind it.
    const uint64_t handleBits = reader.Version() >= acR2010 ? DwgReadUMCBytes(p, end) : 0;
    const uint64_t dataStart = uint64_t(p - src.data()) * 8;
    // Compared with the bytes left behind the size fields, so the record is known to lie in the
    // source before a cursor is made for it.
    if (size > uint64_t(end - p) || handleBits > uint64_t(size) * 8) return false;
    // Every record holds at least a type and a handle: 18 bits, the longest type, never reads
    // past a record's end.
    if (uint64_t(size) * 8 - handleBits < 18) return false;
    place.DataStart = dataStart;
    place.Cursor = BitCursorLimited(MakeBitCursor(src), dataStart + uint64_t(size) * 8);
    place.Cursor.Pos = dataStart;
    if (reader.Version() >= acR2010) {
        // The handle stream is the tail of the record: data from bit 800, a size of 100 bytes and
        // 120 handle bits put it at 800 + 800 - 120 = 1480.
        place.HandleStart = dataStart + uint64_t(size) * 8 - handleBits;
        place.Type = DwgReadBOT(place.Cursor);
    } else {
        place.Type = DwgReadBS(place.Cursor);
    }
    return true;
}

// Whether the record names itself by that handle, as every record the map points to does; a
// place in the middle of another object reads as some other handle or none. The handle follows
// the type, behind the record's size in bits where the head holds one (TdwgObjectHead).
bool RecordHasHandle(const TdwgObjectPlace& place, TkwDWGVersion version, uint64_t handle) {
    // A copy, so that place.Cursor stays at the head for ReadHead to read.
    TkwBitCursor c = place.Cursor;
    const uint64_t sizeBits = DwgHeadHasBitSize(version) ? 32 : 0;
    // Room for the size in bits, where there is one, and for the byte that starts the handle.
    if (BitCursorRemaining(c) < sizeBits + 8) return false;
    c.Pos += sizeBits;
    // The low four bits give the number of bytes that follow: 0x42 means two. The high four bits,
    // the code, are not compared.
    const unsigned bytes = DwgReadRC(c) & 0x0F;
    if (bytes > 8 || BitCursorRemaining(c) < 8 * uint64_t(bytes)) return false;
    return DwgReadHandleBytes(c, bytes) == handle;
}

// The record of that map entry, or false when there is none.
bool LocateMappedObject(TdwgReader& reader, int64_t location, uint64_t handle,
                        TdwgObjectPlace& place) {
    // The handle is tested second, as it needs the cursor the first call fills in.
    return LocateObject(reader, location, place) &&
           RecordHasHandle(place, reader.Version(), handle);
}

}  // namespace

// Works backwards from the handle stream: the flag bit, the size in front of it, and the texts in
// front of that.
TkwBitCursor DwgLocateStrings(const TkwBitCursor& c, uint64_t dataStart, uint64_t handleStart) {
    TkwBitCursor none = c;
    none.Pos = none.End = dataStart;
    if (handleStart <= dataStart) return none;
    TkwBitCursor f = c;
    f.End = handleStart;
    f.Pos = handleStart - 1;
    if (!DwgReadB(f)) return none;
    // 17 bits are the flag and the 16-bit size.
    if (handleStart - dataStart < 17) throw EdwgError("DWG string stream size outside the object");
    // The texts end where their size begins: the 16-bit size, or for large ones its high word
    // in front of it.
    uint64_t end = handleStart - 17;
    f.Pos = end;
    uint64_t size = static_cast<uint16_t>(DwgReadRS(f));
    // The top bit says that a second word follows in front. A low word of 0x8005 and a high word
    // of 1 give 5 + 32768 = 32773 bits.
    if (size & 0x8000) {
        if (end - dataStart < 16) throw EdwgError("DWG string stream size outside the object");
        end -= 16;
        f.Pos = end;
        const uint64_t high = static_cast<uint16_t>(DwgReadRS(f));
        size = (size & 0x7FFF) | (high << 15);
    }
    // Without this test the subtraction below could run below zero and start the texts far outside
    // the record.
    if (size > end - dataStart) throw EdwgError("DWG string stream outside the object");
    TkwBitCursor s = c;
    s.Pos = end - size;
    s.End = end;
    return s;
}

namespace {

// Kinds derived from EdwgError are recorded under its name too, since the cast accepts them.
const char* ErrorClassName(const std::exception& e) {
    if (dynamic_cast<const EdwgError*>(&e)) return "EdwgError";
    return "Exception";
}

}  // namespace

std::unique_ptr<TdwgObject> TdwgObject::ReadObject(int64_t location, int32_t mapIndex,
                                                   uint64_t handle) {
    std::unique_ptr<TdwgObject> obj;
    try {
        TdwgObjectPlace place;
        // Recorded as a failure but without an exception, which keeps damaged maps cheap to read.
        if (!LocateMappedObject(*FReader, location, handle, place)) {
            FReader->RecordObjectError("EdwgError", handle);
            return nullptr;
        }
        int32_t type = place.Type;
        // The reader looks at the record itself to settle the type, and this has to happen before
        // a decoder is chosen.
        if (FReader->Version() == acR2007 && (type == 498 || type == 499))
            type = FReader->ResolveProxyType(place.Cursor, place.DataStart, type);
        CreateObjectForType(type, obj, handle);
        FReader->DoProgress(psRunning);
        // A type without a decoder is not recorded as an error; the caller just gets null.
        if (!obj) return nullptr;
        if (!obj->ReadHead(place.Cursor, place.DataStart, place.HandleStart, mapIndex)) {
            // ReadHead has already cleared the map entry, so the entity can be dropped.
            obj->DropEntity();
            return nullptr;
        }
    } catch (const std::bad_alloc&) {
        // Lack of memory says nothing about this object, so it is not recorded against it.
        throw;
    } catch (const std::exception& e) {
        FReader->RecordObjectError(ErrorClassName(e), handle);
        if (obj) {
            // ReadHead may already have put the entity in the map. The entry is cleared before the
            // entity is dropped, or it would point to a freed object.
            FReader->ObjMap().SetObject(mapIndex, nullptr);
            obj->DropEntity();
        }
        return nullptr;
    }
    return obj;
}

// Fills a decoder the caller made, with whatever entity it holds. On failure that entity is left
// to the caller, whereas ReadObject drops its own.
bool TdwgObject::ReadObjectInto(int64_t location, TdwgObject& object, int32_t mapIndex,
                                int32_t type) {
    try {
        const uint64_t handle = FReader->ObjMap().GetMapElement(mapIndex).Handle;
        TdwgObjectPlace place;
        // The walk over the map reads it again and counts it as failed.
        if (!LocateMappedObject(*FReader, location, handle, place)) return false;
        if (DwgInternalType(place.Type, FReader->Structure().Classes().Classes) != type)
            return false;  // the walk over the map reads it as what it is
        object.SetReader(FReader);
        object.SetHandle(handle);
        return object.ReadHead(place.Cursor, place.DataStart, place.HandleStart, mapIndex);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        FReader->RecordObjectError(ErrorClassName(e), object.Handle());
        return false;
    }
}

// Expects c behind the type, with its end at the end of the record. It sets up the streams, reads
// the extended data and then has the reader read the fields of the type.
bool TdwgObject::ReadHead(TkwBitCursor& c, uint64_t dataStart, uint64_t handleStart,
                          int32_t mapIndex) {
    const TkwDWGVersion v = FReader->Version();
    FMapIndex = mapIndex;
    TdwgObjectHead head;  // the map gives the handle
    {
        TdwgFieldIn in(c, v, *this);
        DwgFields(in, head);
    }
    if (v >= acR2007) {
        // R2007 gives the place of the handles as a number of bits in the head; from R2010
        // LocateObject has worked it out.
        if (v == acR2007) handleStart = dataStart + static_cast<uint32_t>(head.BitSize);
        if (handleStart > c.End || handleStart < c.Pos)
            throw EdwgError("DWG object handle stream outside the object");
        FHndsStart = FDataEnd = handleStart;
        // Copied from c, so the handle stream ends where the record does.
        FHnds = c;
        FHnds.Pos = handleStart;
        FStrs = DwgLocateStrings(c, dataStart, handleStart);
        FStrsStart = FStrs.Pos;
        // The data ends where the handles start, and that range still includes the string stream.
        FDataCursor = BitCursorLimited(c, handleStart);
        FPHnds = &FHnds;
    } else {
        FDataCursor = c;
        // Before R2007 handles and data share one cursor, so reading a handle moves the data on
        // too. Decoders must read the two in the order they are stored.
        FPHnds = &FDataCursor;
    }
    CreateStringReader(v >= acR2007 ? &FStrs : &FDataCursor, v);
    // Entered before the fields are read, so that a reference leading back here from a nested read
    // can find this entity.
    FReader->ObjMap().SetObject(mapIndex, FEntityPtr);
    SetObjectBeginning(dataStart);
    if (v == acR2000 || v == acR2004) SetBitSize(head.BitSize);
    if (FEntityPtr) FEntityPtr->SetHandle(FHandle);
    // Extended data stands between the head and the fields, so it has to be read even by decoders
    // that have no use for it.
    ReadEED(FDataCursor);
    if (FReader->ReadObjectData(*this, FDataCursor)) return true;
    // The caller may drop the entity after a refusal, so the map must not keep it.
    FReader->ObjMap().SetObject(mapIndex, nullptr);
    return false;
}

TkwColorCAD TdwgObject::ReadColor(TkwBitCursor& c) {
    FColorReader->SetObject(this);  // a nested read may have served another decoder meanwhile
    return FColorReader->ReadColor(&c);
}

}  // namespace ravlin
