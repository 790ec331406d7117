/*
 * Converts metafile bytes into a fresh drawing and writes that drawing out as DXF or DWG. The file
 * and stream loads both end in LoadFromMetafile and both saves go through MakeWriter, with the
 * owned drawing as the link between them. Scale, offset and the other conversion settings are read
 * while loading, so they must be set before it; format and version are read when saving. The image
 * class has to be registered before the first load.
 */
#include "CAD/export/metafile/MetafileExport.h"

#include <atomic>
#include <vector>

#include "CAD/base/Constants.h"
#include "CAD/export/CADtoDXF.h"
#include "CAD/export/DwgExport.h"
#include "CAD/import/metafile/MetafileConverter.h"
#include "CAD/model/Converter.h"
#include "CAD/model/FileExtensionRegistry.h"

namespace ravlin {

namespace {

// Atomic, so that one thread may set it while another loads; the class object itself is not owned
// here.
std::atomic<const TkwImageClass*> gMetafileImageClass{nullptr};

}  // namespace

void SetMetafileImageClass(const TkwImageClass* AClass) {
    gMetafileImageClass.store(AClass);
}

const TkwImageClass* MetafileImageClass() {
    return gMetafileImageClass.load();
}

// The base class is initialised first and so gets the raw pointer while ACADImage still holds the
// drawing; the move into FCADImage comes after.
TkwDXFExportDirect::TkwDXFExportDirect(std::unique_ptr<TkwConverterOwner> ACADImage)
    : TkwCADExport(ACADImage.get()), FCADImage(std::move(ACADImage)) {}

TkwDXFExportDirect::~TkwDXFExportDirect() = default;

TkwDXFConverter* TkwDXFExportDirect::GetConverter() const {
    return FCADImage ? FCADImage->Converter() : nullptr;
}

void TkwDXFExportDirect::ApplyParams(const TkwExportParams& AExportParams) {
    FVersion = AExportParams.Version;
    FAlternateBlack = AExportParams.AlternateBlack;
    FUnitSize = AExportParams.UnitSize;
    FUse01MM = AExportParams.Use01MM;
    FScale = AExportParams.Scale;
    FOffset = AExportParams.OffsetPoint;
    FLineWeightScale = AExportParams.LineWeightScale;
}

void TkwDXFExportDirect::SetExportFormat(TkwExportFormat AValue) {
    if (AValue == efDxf || AValue == efDxt || AValue == efDwg) FExportFormat = AValue;
}

void TkwDXFExportDirect::LoadFromFile(const std::filesystem::path& AFileName) {
    LoadFromMetafile(platform::ReadFileBytes(AFileName));
}

void TkwDXFExportDirect::LoadFromStream(platform::TStream& S) {
    const int64_t left = S.Size() - S.Position();
    std::vector<uint8_t> bytes(size_t(left > 0 ? left : 0));
    if (!bytes.empty()) S.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    LoadFromMetafile(bytes);
}

void TkwDXFExportDirect::LoadFromMetafile(std::span<const uint8_t> AMetafile) {
    // Dropped before anything can raise, so that a failed load does not leave the previous drawing
    // to be saved in its place.
    FCADImage.reset();
    const TkwImageClass* imageClass = MetafileImageClass();
    RaiseExportError(!imageClass, "No image class is set for converted metafiles");
    std::unique_ptr<TkwConverterOwner> image = imageClass->Create();
    RaiseExportError(!image || !image->Converter(), "No drawing could be made for the metafile");
    TkwDXFConverter* conv = image->Converter();
    conv->InitializeSectionsBegin();
    conv->InitializeSectionsEnd(false);
    image->SetCurrentLayout(conv->GetLayout(0));
    {
        // The block ends the converter's life before the drawing it works on is handed over; its
        // error text is used while it still exists.
        TkwConvertMetafileToCad converter(conv, TFRect{});
        converter.SetAlternateBlack(FAlternateBlack);
        converter.SetUse01MM(FUse01MM);
        converter.SetScale(FScale);
        converter.SetOffsetPoint(FOffset);
        converter.SetLineWeightScale(FLineWeightScale);
        RaiseExportErrorFmt(!converter.Convert(AMetafile), "The metafile cannot be converted: %s",
                            converter.Error());
    }
    FCADImage = std::move(image);
}

std::unique_ptr<TkwCADDirectExport> TkwDXFExportDirect::MakeWriter() {
    RaiseExportError(!FCADImage, "No drawing to save: no metafile was converted");
    TkwDXFConverter* conv = FCADImage->Converter();
    conv->DoExtents();
    TkwDXFEntity* layout = FCADImage->CurrentLayout();
    // A drawing without a current layout is saved with layout 0 as the current one.
    FCADImage->SetCurrentLayout(layout ? layout : conv->GetLayout(0));
    std::unique_ptr<TkwCADDirectExport> writer;
    if (FExportFormat == efDwg)
        writer = std::make_unique<TkwCADtoDWG>(FCADImage.get());
    else
        writer = std::make_unique<TkwCADtoDXF>(FCADImage.get());
    writer->SetVersion(FVersion);
    return writer;
}

void TkwDXFExportDirect::SaveToStream(platform::TStream& S) {
    MakeWriter()->SaveToStream(S);
}

void TkwDXFExportDirect::SaveToFile(const std::filesystem::path& AFileName) {
    // Must come before MakeWriter, which picks the writer class by the format. The format stays
    // set for later SaveToStream calls.
    SetExportFormat(GetExportFormatOfExt(AFileName.extension().string()));
    // The writer saves the file itself, so that pictures written beside it take its name.
    MakeWriter()->SaveToFile(AFileName);
}

}  // namespace ravlin
