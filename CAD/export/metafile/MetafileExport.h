#pragma once
// A metafile (EMF, or WMF translated into EMF) converted into a fresh drawing and saved as DXF or
// DWG in one call: load, then save. The writer is chosen by the export format, which a file
// name's extension sets. A metafile that cannot be converted, or only part of it, raises and
// leaves no drawing; saving without a drawing raises and makes no file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"
#include "CAD/export/CADExport.h"

namespace ravlin {

class TkwCADDirectExport;
class TkwImageClass;

// The image class a metafile is converted into: the renderer's vector image, set when the
// library starts (the writers do not know the renderer). Null until then.
void SetMetafileImageClass(const TkwImageClass* AClass);
const TkwImageClass* MetafileImageClass();

class TkwDXFExportDirect : public TkwCADExport {
public:
    // Takes the drawing over; null for a front end that loads one first.
    explicit TkwDXFExportDirect(std::unique_ptr<TkwConverterOwner> ACADImage);
    ~TkwDXFExportDirect() override;

    // The drawing of the last load; null without one.
    TkwConverterOwner* CADImage() const { return FCADImage.get(); }
    TkwDXFConverter* GetConverter() const override;
    void ApplyParams(const TkwExportParams& AExportParams) override;

    TkwExportFormat ExportFormat() const { return FExportFormat; }
    // Only efDxf, efDxt and efDwg are taken; any other value leaves the format as it was.
    void SetExportFormat(TkwExportFormat AValue);
    TkwDWGVersion Version() const { return FVersion; }
    void SetVersion(TkwDWGVersion AValue) { FVersion = AValue; }
    const TF2DPoint& Offset() const { return FOffset; }
    void SetOffset(const TF2DPoint& AValue) { FOffset = AValue; }
    bool AlternateBlack() const { return FAlternateBlack; }
    void SetAlternateBlack(bool AValue) { FAlternateBlack = AValue; }
    // Kept for the callers that set it; the conversion does not use it.
    double UnitSize() const { return FUnitSize; }
    void SetUnitSize(double AValue) { FUnitSize = AValue; }
    // Drawing units per metafile unit; 0 derives the size from the metafile's frame.
    double Scale() const { return FScale; }
    void SetScale(double AValue) { FScale = AValue; }
    bool Use01MM() const { return FUse01MM; }
    void SetUse01MM(bool AValue) { FUse01MM = AValue; }
    double LineWeightScale() const { return FLineWeightScale; }
    void SetLineWeightScale(double AValue) { FLineWeightScale = AValue; }

    // Reads the whole file as a metafile (the file's open error reaches the caller).
    void LoadFromFile(const std::filesystem::path& AFileName);
    // The rest of the stream as a metafile.
    void LoadFromStream(platform::TStream& S) override;
    // Replaces the drawing by the conversion of the metafile. A conversion that fails, or ends
    // before the metafile does, frees the drawing and raises with the converter's reason.
    void LoadFromMetafile(std::span<const uint8_t> AMetafile);

    // Writes the drawing through the writer of the export format; raises without a drawing.
    void SaveToStream(platform::TStream& S) override;
    // The format follows the file's extension (".dwg" DWG, ".dxf" and ".dxt" DXF, any other
    // keeps it); the writer then saves beside the target and replaces it only on success.
    void SaveToFile(const std::filesystem::path& AFileName) override;

protected:
    void ExportToStream(platform::TStream& S) override { SaveToStream(S); }

private:
    // The writer of the format for the drawing, its extents recounted first; raises without a
    // drawing.
    std::unique_ptr<TkwCADDirectExport> MakeWriter();

    std::unique_ptr<TkwConverterOwner> FCADImage;
    TkwExportFormat FExportFormat = efDxf;
    double FLineWeightScale = 0.0305;
    TF2DPoint FOffset{};
    bool FAlternateBlack = false;
    TkwDWGVersion FVersion = acR2004;
    double FUnitSize = 1.0;
    double FScale = 1.0;
    bool FUse01MM = false;
};

// The front end as the engine's conversion exports use it.
class TkwDXFExport : public TkwDXFExportDirect {
public:
    TkwDXFExport() : TkwDXFExportDirect(nullptr) {}

    double OffsetX() const { return Offset().X; }
    void SetOffsetX(double AValue) { SetOffset({AValue, Offset().Y}); }
    double OffsetY() const { return Offset().Y; }
    void SetOffsetY(double AValue) { SetOffset({Offset().X, AValue}); }
    // Kept for the callers that set them: always False and 1.0, and setting changes nothing.
    bool Millimetres() const { return false; }
    void SetMillimetres(bool AValue) { (void)AValue; }
    double DefaultLTypeScale() const { return 1.0; }
    void SetDefaultLTypeScale(double AValue) { (void)AValue; }
};

}  // namespace ravlin
