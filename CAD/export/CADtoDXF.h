#pragma once
// The ASCII DXF writer: the drawing database written section by section in the order of the
// format (HEADER, CLASSES, TABLES, BLOCKS, ENTITIES, OBJECTS) through one group writer. Handles of
// the drawing are kept, objects that exist only in the file get new ones, and $HANDSEED is written
// last, over a placeholder, as the first handle the file does not use. The header variables
// are written by the rows of the header-variable table, the table entries by the field tables
// the readers use.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/export/DirectExport.h"

namespace ravlin {

class Tkw2DBoundaryList;
class TkwAcadTableCell;
class TkwCADExtendedData;
class TkwDXFPlotSettings;
class TkwDXFViewport;
class TkwModelPicture;
class TkwDXFDimensionStyle;
class TkwDxfGroupWriter;
struct TkwHeadVarRow;
struct TkwHeadVarStruct;

class TkwCADtoDXF : public TkwCADDirectExport {
public:
    explicit TkwCADtoDXF(TkwConverterOwner* ACADImage);
    ~TkwCADtoDXF() override;

    // $INSUNITS written as centimetres.
    bool isCm = false;

    // A text with its carriage returns as "^M" and its line feeds as "^J".
    static std::string EscapeLineBreaks(std::string_view AText);

protected:
    void WriteFile(platform::TStream& S) override;
    // A dimension block's name "…kwDim…" becomes the anonymous "*…kwDim…".
    std::string GetExportBlockName(std::string_view AName) const override;
    // Weights of 0 and less rounded and kept (by layer, by block, default); the others as the
    // standard weight at or below them, in hundredths of a millimetre.
    int32_t LineWeightToCode(bool AFlag, double AWeight) override;
    // One entity of any kind as its record, its records or the entities that stand for it.
    void ExportEntity(TkwDXFEntity* AEntity, const TkwDirectExportData& AData) override;
    void SetOleFrameVariable(int32_t AValue) override;

    // ----- group primitives every section uses
    void WriteCode(int32_t ACode);
    void WriteFloat(int32_t ACode, double AValue);
    void WriteInt(int32_t ACode, int32_t AValue);
    void WriteStr(int32_t ACode, std::string_view AValue);
    void WritePoint(int32_t ACode, const TFPoint& P);
    void WritePoint2D(int32_t ACode, const TFPoint& P);
    // Upper-case hexadecimal without leading zeros.
    void WriteHandleValue(int32_t ACode, uint64_t AHandle);
    // Nothing before R14; the object's handle (a new one when it has none) under the handle
    // code, and from R2000 the owner's under 330 when there is one.
    void WriteHandle(const TkwDXFEntity* AObject, uint64_t AOwner);
    // "AcDb" and the name, from R14.
    void WriteSubclass(std::string_view AName);
    void WriteLineWeight(double AWeight);
    // ASign -1 writes the index of a layer that is off negative; an RGB colour adds 420.
    void WriteColor(const TkwColorCAD& AColor, int32_t ASign);
    void WriteSectionStart(std::string_view AName);
    void WriteSectionEnd();
    void WriteTableStart(const TkwDXFEntity* ATable, std::string_view AName);
    void WriteTableEnd();
    // The record's type, handle (a new one for 0), subclasses, name and flags (none when
    // negative).
    void WriteTableRecordHeader(uint64_t AHandle, std::string_view AType, int32_t AFlags,
                                std::string_view AName, std::string_view ASubclass);
    // Upper-cased before R2000.
    void WriteBlockName(std::string_view AName);
    // The valid table name of the entity's layer; "0" without one.
    std::string GetLayerName(const TkwDXFEntity* AEntity) const;
    // A block by its record's handle, anything else by its own; raises "No handle: %s" for
    // an object without one.
    uint64_t GetBlockRecordHandle(const TkwDXFEntity* AObject) const;
    // The extended data of the object's applications, then what the drawing keeps under its
    // handle, an application at a time; a block naming an application the file lacks is left
    // out (AOwnData false: only the drawing's). Whether anything was written.
    bool WriteXData(TkwDXFEntity* AEntity, bool AOwnData = true);
    // "AC" and the version's number.
    std::string GetVersionString() const;
    // The code page $DWGCODEPAGE names and texts before R2007 are written in: the drawing's,
    // or the library's for a drawing without one or in UTF-8.
    int32_t TextCodePage() const;

private:
    // The registered applications of an export: the drawing's, then those the writer adds.
    struct TAppIDs {
        struct TApp {
            std::string Name;
            uint64_t Handle = 0;
            int32_t Flags = 0;
        };
        std::vector<TApp> Items;  // in the order of the APPID table, ACAD first
        void Load(TkwCADtoDXF& AWriter);
        const TApp* Find(std::string_view AName) const;
        const TApp* FindByHandle(uint64_t AHandle) const;
        // The applications in the order of their handles.
        std::vector<TApp> ByHandle() const;
    };

    void WriteClassesSection();
    void WriteTablesSection();
    void WriteAppIDTable();
    void WriteBlockRecords();
    void WriteBlockRecord(TkwDXFEntity* ABlock, const std::string& AName);
    uint64_t BlockRecordHandle(const TkwDXFEntity* ABlock, const std::string& AName);
    void WriteStyleTable();
    void WriteLineTypeTable();
    void WriteLineType(const TkwDXFEntity* AType, std::string_view AName);
    void WriteLayerTable();
    void WriteVPortTable();
    void WriteDimStyleTable();
    void WriteDimStyle(TkwDXFDimensionStyle& AStyle);
    void WriteBlocksSection();
    void WriteBlock(TkwDXFEntity* ABlock, const std::string& AName);
    bool ResolvesExtendedData(const TkwCADExtendedData& AData) const;
    void WriteExtendedData(const TkwCADExtendedData& AData);

    // The header's variables; answers where the handle seed goes, -1 when it has none.
    int64_t WriteHeaderSection();
    void WriteHeaderVariable(const TkwHeadVarRow& ARow, const TkwHeadVarStruct& AVars,
                             int64_t& ASeedAt);
    void WriteDimHeaderVariable(const TkwHeadVarRow& ARow, const TkwHeadVarStruct& AVars);
    // The variables a writer takes from the drawing rather than the header record.
    void WriteDrawingVariable(const TkwHeadVarRow& ARow);

    // ----- ENTITIES (CADtoDXFEntities.cpp)
    using TEntityWriter = void (TkwCADtoDXF::*)(TkwDXFEntity* AEntity);
    static TEntityWriter EntityWriter(TkwCADEntities AKind);
    void WriteEntitiesSection();
    void WriteLayoutEntities(TkwDXFEntity* ALayout);
    // The record's type, handle, the reference's extension dictionary, paper mode and layer
    // (the entity's when ALayer is empty).
    void WriteEntityStart(const TkwDXFEntity* AEntity, std::string_view AName,
                          std::string_view ALayer);
    void WriteEntityHeaderAs(TkwDXFEntity* AEntity, std::string_view AName,
                             std::string_view ASubclass);
    void WriteEntityHeader(TkwDXFEntity* AEntity);
    void WriteExtrusion(const TFPoint& AExtrusion);
    void WriteThickness(double AThickness);
    void WriteLineTypeName(const TkwDXFEntity* ALineType);
    void WriteOCSPointAsWorld(int32_t ACode, TFPoint APoint, const TFPoint& AExtrusion);
    void WritePointToOCS(int32_t ACode, TFPoint APoint, const TFPoint& AExtrusion);
    void WriteSeqEnd();
    void WritePointEntity(TkwDXFEntity* AEntity);
    void WriteLine(TkwDXFEntity* AEntity);
    void WriteSolid(TkwDXFEntity* AEntity);
    void WriteCircle(TkwDXFEntity* AEntity);
    void WriteEllipse(TkwDXFEntity* AEntity);
    void WritePolylines(TkwDXFEntity* AEntity);
    void WriteHeavyPolyline(TkwDXFEntity* AEntity, bool AFromLight);
    void WriteLightPolyline(TkwDXFEntity* AEntity);
    void WriteFlattenedPolyline(TkwDXFEntity* AEntity);
    void WriteSpline(TkwDXFEntity* AEntity);
    void WriteLeader(TkwDXFEntity* AEntity);
    void WriteInsert(TkwDXFEntity* AEntity);
    void WriteDimension(TkwDXFEntity* AEntity);
    void WriteTolerance(TkwDXFEntity* AEntity);
    void WriteMText(TkwDXFEntity* AEntity);
    void WriteShape(TkwDXFEntity* AEntity);
    void WriteText(TkwDXFEntity* AEntity);
    void WriteImage(TkwDXFEntity* AEntity);
    int32_t WriteImageRecord(TkwDXFEntity* AEntity);
    void WriteViewport(TkwDXFEntity* AEntity);
    void WriteMViewData(const TkwDXFViewport& AViewport);
    void WriteGroupAsPolylines(TkwDXFEntity* AEntity);
    void WriteHatch(TkwDXFEntity* AEntity);
    void WriteHatchPath(const Tkw2DBoundaryList& APath, bool AMPolygon);
    void WriteOle2Frame(TkwDXFEntity* AEntity);
    void WriteAcadTable(TkwDXFEntity* AEntity);
    void WriteAcadTableCell(const TkwAcadTableCell& ACell);
    void WriteFlatHatch(TkwDXFEntity* AEntity);
    void WriteProxy(TkwDXFEntity* AEntity);
    void WriteMLine(TkwDXFEntity* AEntity);
    void WriteRay(TkwDXFEntity* AEntity);

    // ----- OBJECTS (CADtoDXFObjects.cpp)
    void WriteObjectsSection();
    void WriteObjectStart(std::string_view AType, std::string_view ASubclass, uint64_t AOwner,
                          uint64_t AHandle);
    void WriteDictionaryStart(uint64_t AOwner, uint64_t AHandle);
    void WriteDictionaryEntry(std::string_view AName, uint64_t AHandle);
    void WritePlotSettings(const TkwDXFPlotSettings& ASettings, bool AWithStart, bool AIsModel,
                           uint64_t AOwner);
    void WriteImageDef(TkwDXFEntity* ADef, const TkwModelPicture* APicture, uint64_t AOwner);
    void WriteSpatialFilters();
    // The object's handle, or one given to it for this export (the same each time asked).
    uint64_t ObjectHandle(const TkwDXFEntity* AObject);

    std::unique_ptr<TkwDxfGroupWriter> FOut;
    bool FPaperMode = false;
    bool FHasViewPortWindow = false;
    bool FContentOleByImage = false;
    int32_t FHandleCode = 5;
    TAppIDs FAppIDs;
    // Handles of the block records the drawing lacks, by upper-case name.
    std::map<std::string, uint64_t> FMadeBlockRecords;
    // Handles of objects without one, for this export.
    std::map<const TkwDXFEntity*, uint64_t> FMadeHandles;
};

}  // namespace ravlin
