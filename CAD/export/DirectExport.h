#pragma once
// The base of the writers that serialise the drawing database itself, entity by entity (DXF and
// DWG). It owns what both formats share: the version, the drawing properties and custom summary
// entries, the names of spaces and blocks, the order blocks are visited in, temporary handles
// (the drawing's maximum handle is put back after every export), raster images written as
// picture files beside the output or as OLE frames, entities written through the polylines of
// their generated group, and a default paper-space viewport. Every temporary model object an
// export makes is made through the drawing database and dropped through it when the export
// ends, also when it raises.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CAD/base/StringList.h"
#include "CAD/export/CADExport.h"
#include "CAD/model/DrawingProps.h"
#include "CAD/model/RasterImages.h"

namespace ravlin {

class TkwCADWipeout;
class TkwDWGBits;
class TkwDXFDimensionStyle;
class TkwDXFEntity;
class TkwDXFInsert;
class TkwDXFOle2Frame;
class TkwDXFPolyline;
class TkwDXFViewport;

// What a writer is told of the entity it writes (the DWG writer uses every field).
struct TkwDirectExportData {
    uint64_t OwnerHandle = 0;
    uint8_t EntMode = 2;
    uint64_t PrevEntHandle = 0;
    uint64_t NextEntHandle = 0;
    uint16_t OwnerDWGCode = 0;
    TkwDXFEntity* Owner = nullptr;
    uint16_t EntDWGCode = 0;
    bool UseEntCode = false;  // EntDWGCode replaces the entity's own code
};

TkwDirectExportData MakeDirectExportData(uint8_t AEntMode, uint16_t AOwnerDWGCode,
                                         TkwDXFEntity* AOwner, uint16_t AEntDWGCode,
                                         uint64_t ANextEntHandle, uint64_t APrevEntHandle,
                                         uint64_t AOwnerHandle);

// The export data of one entity the DWG writer writes as several objects, with the bit stream it
// writes to, its owner, the group whose pieces the objects stand for, and the next piece.
class TkwDWGExportDataClass {
public:
    TkwDWGExportDataClass() = default;
    TkwDWGExportDataClass(TkwDWGBits* ABits, TkwDXFEntity* AOwnerObject, TkwDXFEntity* AGroup,
                          const TkwDirectExportData& AExportData)
        : FBits(ABits), FExportData(AExportData), FOwnerObject(AOwnerObject), FGroup(AGroup) {}

    TkwDWGBits* Bits() const { return FBits; }
    const TkwDirectExportData& ExportData() const { return FExportData; }
    TkwDirectExportData* PExportData() { return &FExportData; }
    TkwDXFEntity* OwnerObject() const { return FOwnerObject; }
    TkwDXFEntity* Group() const { return FGroup; }
    int32_t GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int32_t value) { FGroupIndex = value; }

private:
    TkwDWGBits* FBits = nullptr;
    TkwDirectExportData FExportData;
    TkwDXFEntity* FOwnerObject = nullptr;
    TkwDXFEntity* FGroup = nullptr;
    int32_t FGroupIndex = 0;
};

// The image definition an export makes for an image it saved as a file.
class TkwDXFImageDefExport : public TkwDXFImageDef {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFImageDefExport() = default;
    TkwDXFImageEnt* ImageEnt() const { return FImageEnt; }
    void SetImageEnt(TkwDXFImageEnt* value) { FImageEnt = value; }
    // Width and height of the saved picture in pixels, Z 0.
    const TFPoint& ImageSize() const { return FImageSize; }
    void SetImageSize(const TFPoint& value) { FImageSize = value; }

private:
    TkwDXFImageEnt* FImageEnt = nullptr;
    TFPoint FImageSize{};
};

// How a raster image is written.
enum TkwImageExportMode : uint8_t {
    iemImageDef,  // an IMAGE entity with the drawing's own definition
    iemOle,       // OLE frames
    iemFile       // a picture file beside the output and an IMAGE entity
};

class TkwCADDirectExport : public TkwCADExport {
public:
    // The block, the name it is written under, and its layout's index (-1 for a plain block).
    using TBlockProc =
        std::function<void(TkwDXFEntity* ABlock, const std::string& AExportName, int32_t ALayout)>;
    // A writer's procedure for one entity an image turns into; 1 when it wrote it.
    using TWriteProc =
        std::function<int32_t(TkwDXFEntity* AEntity, const TkwDirectExportData& AData)>;

    // The picture file kinds an image may be saved as.
    static constexpr std::array<std::string_view, 9> ImageFileExtensions = {
        ".BMP", ".PNG", ".JPG", ".TIF", ".JPEG", ".GIF", ".PCX", ".EMF", ".WMF"};

    explicit TkwCADDirectExport(TkwConverterOwner* ACADImage);
    ~TkwCADDirectExport() override;

    TkwDXFConverter* GetConverter() const override;
    // The version, and the title, author, keywords and subject.
    void ApplyParams(const TkwExportParams& AExportParams) override;

    TkwConverterOwner* CADImage() const { return FCADImage; }
    TkwDWGVersion Version() const { return FVersion; }
    virtual void SetVersion(TkwDWGVersion AValue) { FVersion = AValue; }
    // Images that are not turned by an odd angle become OLE frames (else picture files).
    bool ConvertImageToOLE() const { return FConvertImageToOLE; }
    void SetConvertImageToOLE(bool AValue) { FConvertImageToOLE = AValue; }
    // An extra registered application whose extended data goes with every entity.
    const std::string& XDataAppName() const { return FXDataAppName; }
    void SetXDataAppName(std::string AValue) { FXDataAppName = std::move(AValue); }
    // The DXF writer's two comment lines.
    bool OutFileInfo() const { return FOutFileInfo; }
    void SetOutFileInfo(bool AValue) { FOutFileInfo = AValue; }

    // Drawing properties by their number: empty for a missing one; writing '' removes it.
    std::string DrwProp(TkwDrwProp AProp) const;
    void SetDrwProp(TkwDrwProp AProp, std::string_view AValue);
    std::string DrwPropTitle() const { return DrwProp(dpTitle); }
    std::string DrwPropAuthor() const { return DrwProp(dpAuthor); }
    const TkwStringList& DrwPropInfo() const { return FDrwPropInfo; }
    const TkwStringList& DrwPropCustomSummaryInfo() const { return FDrwPropCustomSummaryInfo; }
    // Ignored for an empty key or value and when ten entries exist (also for one of their
    // keys); otherwise sets the entry, replacing one of the same key.
    virtual void AddCustomSummaryInfo(std::string_view AKey, std::string_view AValue);
    virtual void DeleteCustomSummaryInfo(std::string_view AKey);
    virtual void ResetDrawingProperties() { InitDrawingProperties(); }

    static bool IsRedlineName(std::string_view AName);
    // Entities on a layer named REDLINE are left out with the layer.
    static bool IsOnRedlineLayer(const TkwDXFEntity* AEntity);

protected:
    // Remembers the maximum handle, clears the per-export state, learns the output's folder
    // and name when it is a file, and has the writer write it all; the maximum handle is put
    // back whatever happens.
    void ExportToStream(platform::TStream& S) override;

    // Blocks that are not a layout's space (model space, paper space and "REDLINE" left out;
    // a block without a name named by a number of this export), then the paper-space block of
    // every layout after the model but the active paper layout.
    virtual void ForEachBlock(const TBlockProc& AProc);
    virtual void FreeExportData(bool& AClearState) { (void)AClearState; }
    virtual void ClearExportState();
    virtual int32_t LineWeightToCode(bool AFlag, double AWeight) {
        (void)AFlag, (void)AWeight;
        return 5;
    }
    virtual void InitDrawingProperties();
    // The next free handle of the drawing, which becomes its maximum until the export ends.
    virtual uint64_t NewHandle();
    virtual void ExportEntity(TkwDXFEntity* AEntity, const TkwDirectExportData& AData) {
        (void)AEntity, (void)AData;
    }
    // A dimension block's name "…kwDimN" becomes "kwDim0N".
    virtual std::string GetExportBlockName(std::string_view AName) const;
    virtual std::string GetModelSpaceName() const;
    virtual std::string GetPaperSpaceName() const;
    // The layout written as the active paper space: the current one unless it is the model,
    // else the first paper layout; none without one.
    virtual TkwDXFEntity* GetPaperLayout() const;
    virtual uint64_t GetNextEntityHandle(const TkwDXFEntity* AList, int32_t AIndex) {
        (void)AList, (void)AIndex;
        return 0;
    }
    virtual uint64_t GetPrevEntityHandle(const TkwDXFEntity* AList, int32_t AIndex) {
        (void)AList, (void)AIndex;
        return 0;
    }
    // The writer writes the whole file here.
    virtual void WriteFile(platform::TStream& S) { (void)S; }
    // Told that OLE frames were made.
    virtual void SetOleFrameVariable(int32_t AValue) { (void)AValue; }

    // ----- helpers both writers share
    // "#" and blanks become "_" up to R14, "?" always.
    std::string MakeValidTableName(std::string_view AName) const;
    // The summed dash lengths, and one character an element: "_" a dash, " " a gap, "." a dot.
    static void GetLineTypePatternText(const TkwDXFEntity* ALineType, double& ALength,
                                       std::string& APattern);
    // What a text-like entity says: the text of a TEXT or MTEXT, the value of an attribute or
    // its definition; '' for anything else.
    static std::string GetAttribText(const TkwDXFEntity* AEntity);
    // How many block references are spatially clipped (ACAD_FILTER / SPATIAL in their
    // extension dictionary); the writers declare the filter class only when there are some.
    virtual int32_t CountClipInserts() const;
    // The clipped block references of the drawing, each once.
    std::vector<TkwDXFInsert*> ClippedInserts() const;
    // A spatial filter's matrix as both formats keep it: row by row, of each row the X-axis,
    // Y-axis, Z-axis and origin components.
    static std::array<double, 12> SpatialFilterMatrixValues(const TFMatrix& AMatrix);
    // Where a block reference places its block. An SVG element is placed by its 2-D matrix
    // alone (its own point, scale and angle stay at rest): the matrix's move, scale and turn,
    // a scale component that comes out 0 keeping the stored one. Angle in degrees.
    struct TInsertPlacement {
        TFPoint Point, Scale;
        double Angle = 0;
        bool FromMatrix = false;
    };
    static TInsertPlacement GetInsertPlacement(const TkwDXFInsert& AInsert);
    TkwImageExportMode GetImageExportMode(const TkwDXFImageEnt* AImage) const;
    // Whether the export turns an image of the drawing (model, the paper layout written or a
    // block) into OLE frames: known before anything is written, so that the classes and
    // objects that depend on it agree with the entities.
    bool ImagesBecomeOle() const;
    // The image's pixel vectors and size, scaled to the definition made for it when it has one.
    void GetImageVectors(const TkwDXFImageEnt* AImage, TFPoint& AU, TFPoint& ASize,
                         TFPoint& AV) const;
    static bool HasImageDef(const TkwDXFImageEnt* AImage);
    static uint64_t GetImageDefHandle(const TkwDXFImageEnt* AImage);
    // Saves the picture as the export's next file (out/plan/plan_2.BMP for out/plan.dxf) and
    // writes the image with a definition naming it; 0 when nothing was written (no picture, a
    // kind of file not allowed, the folder or the file not made).
    int32_t ExportImageToFile(TkwDXFImageEnt* AImage, const TkwDirectExportData& AData,
                              const TWriteProc& AWriteProc, uint64_t AHandle);
    // Writes the image as OLE frames; 1 when it did.
    int32_t ExportImageAsOle(TkwDXFImageEnt* AImage, const TkwDirectExportData& AData,
                             bool ADwgHandles, const TWriteProc& AWriteProc);
    // The image as frames of tiles of at most 7340032 bytes of pixels (a small metafile whole),
    // each handed to the procedure and dropped again. False when a piece could not be made.
    bool ConvertImageToOleFrames(TkwDXFImageEnt* AImage, const TkwDirectExportData& AData,
                                 bool ADwgHandles, const TWriteProc& AWriteProc);
    // Whether the entity has a generated group with children, building one for this export
    // when it has none. A proxy's pieces are its own children.
    bool PrepareGroupPolylines(TkwDXFEntity* AEntity);
    // The entities written for one that is written as its pieces: its generated group, or a
    // proxy itself; null for none.
    static TkwDXFEntity* GroupOf(TkwDXFEntity* AEntity);
    // The children of the entity's generated group, each through ExportEntity; raises "Group is
    // not supported" when it has none.
    bool ExportGroupAsPolylines(TkwDXFEntity* AEntity, const TkwDirectExportData& AData);
    // The formats hold no curve of a solid's wires: a circle, arc or ellipse of a B-rep goes as a
    // 3D polyline of its flattened points, with the curve's properties and handle and a new handle
    // for each vertex. Null for another entity.
    TkwDXFPolyline* MakeFlatPolyline(const TkwDXFEntity* AChild);
    // Objects made for writing: through the drawing database, dropped when the export ends
    // (or earlier through DropTemporary).
    // A viewport over the whole layout.
    TkwDXFViewport* CreateLayoutViewport(const TkwDXFEntity* ALayout, uint64_t AHandle);
    // The image's current view as a viewport and as the "*ACTIVE" VPORT entry.
    TkwDXFEntity* CreateActiveViewport(uint64_t AHandle);
    TkwDXFEntity* CreateActiveVport(uint64_t AHandle);
    // A dimension style of the header's variables with texts inside and horizontal, both
    // extension and dimension lines shown, no centre mark, and the header's text style (made
    // for the export when the drawing has none of that name).
    TkwDXFDimensionStyle* CreateExportDimStyle(uint64_t AHandle);
    // Drops an object this export made through the database.
    void DropTemporary(TkwDXFEntity* AObject);
    static TFPoint GetLayoutExtMax(const TkwDXFEntity* ALayout);
    static TFPoint GetLayoutExtMin(const TkwDXFEntity* ALayout);
    static TFPoint GetLayoutLimMax(const TkwDXFEntity* ALayout) { return GetLayoutExtMax(ALayout); }
    static TFPoint GetLayoutLimMin(const TkwDXFEntity* ALayout) { return GetLayoutExtMin(ALayout); }
    static bool IsClipBoundaryOpen(const TkwCADWipeout& AWipeout);
    static int32_t GetWipeoutClipCount(const TkwCADWipeout& AWipeout);
    // The 128 bytes before a frame's OLE data; the frame is numbered within the export, so two
    // exports of one drawing give the same bytes.
    void FillOleHeader(const TkwDXFOle2Frame& AFrame, std::array<uint8_t, 128>& AHeader);

    // Of the output file, without extension; empty when not writing to a file.
    const std::filesystem::path& PathDir() const { return FPathDir; }
    const std::string& FileName() const { return FFileName; }
    int32_t ExportImageFileIndex() const { return FExportImageFileIndex; }
    const std::vector<TkwDXFImageDefExport*>& ImageDefList() const { return FImageDefList; }

private:
    uint32_t NumberOf(const TkwDXFEntity* AObject);
    template <class T>
    T* KeepTemporary(T* AObject) {
        if (AObject) FTemporaries.push_back(AObject);
        return AObject;
    }

    TkwConverterOwner* FCADImage;
    std::filesystem::path FPathDir;
    std::string FFileName;
    bool FConvertImageToOLE = true;
    std::vector<TkwDXFImageDefExport*> FImageDefList;
    TkwDWGVersion FVersion = acR2000;
    std::string FXDataAppName;
    TkwStringList FDrwPropInfo;
    TkwStringList FDrwPropCustomSummaryInfo;
    int32_t FExportImageFileIndex = 1;
    bool FOutFileInfo = true;
    std::vector<TkwDXFEntity*> FGroupsToFree;
    std::vector<TkwDXFEntity*> FTemporaries;
    // Objects numbered for this export (unnamed blocks, OLE frames), in the order first asked.
    std::unordered_map<const TkwDXFEntity*, uint32_t> FNumbers;
};

}  // namespace ravlin
