#include "CAD/export/DirectExport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <unordered_set>

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/TextCompare.h"
#include "CAD/base/TextUtils.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ConverterOwner.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/MText.h"
#include "CAD/model/ModelPicture.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Viewport.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFImageDefExport, TkwDXFImageDef, {})

namespace {

// Measured in degrees for directions, but MakeFlatPolyline and IsClipBoundaryOpen also compare
// coordinates with it, so a change here alters which outlines count as closed.
constexpr double kAngleTolerance = 1e-9;
// The Windows clipboard format numbers, passed to OleStorage to choose how a piece of the picture
// is stored.
constexpr uint32_t kFormatBitmap = 2, kFormatMetafilePict = 3, kFormatEnhMetafile = 14;

// The direction of the vector in degrees from the X axis, in [0, 360).
double DirectionDegrees(const TFPoint& AVector) {
    double a = std::atan2(AVector.Y, AVector.X) * 180 / M_PI;
    if (a < 0) a += 360;
    return a;
}

// Tests both ends of the remainder, because an angle just under a multiple leaves almost 90:
// 179.9999999999 gives 89.9999999999 and passes by the second test. The angle must not be
// negative: fmod keeps the sign, and a negative remainder would pass the first test whatever its
// size. DirectionDegrees meets this condition.
bool IsQuarterTurn(double ADegrees) {
    const double rest = std::fmod(ADegrees, 90.0);
    return rest < kAngleTolerance || 90.0 - rest < kAngleTolerance;
}

TFPoint Minus(const TFPoint& A, const TFPoint& B) {
    return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}

// Nothing checks the bounds: AAt + ASize must stay within 128. Copying bytes also allows offsets
// that are not aligned for the type, such as a double at offset 2.
void PutBytes(std::array<uint8_t, 128>& AHeader, size_t AAt, const void* AValue, size_t ASize) {
    std::memcpy(AHeader.data() + AAt, AValue, ASize);
}

// The type of the argument sets the width of the field, which is why FillOleHeader casts each
// number explicitly. Bytes go out in the order of the machine.
template <class T>
void Put(std::array<uint8_t, 128>& AHeader, size_t AAt, T AValue) {
    PutBytes(AHeader, AAt, &AValue, sizeof AValue);
}

// Takes 24 bytes: X, Y and a zero Z as doubles. A corner at offset 2 therefore ends where the next
// one starts, at 26.
void PutCorner(std::array<uint8_t, 128>& AHeader, size_t AAt, double AX, double AY) {
    Put(AHeader, AAt, AX);
    Put(AHeader, AAt + 8, AY);
    Put(AHeader, AAt + 16, 0.0);
}

}  // namespace

TkwDirectExportData MakeDirectExportData(uint8_t AEntMode, uint16_t AOwnerDWGCode,
                                         TkwDXFEntity* AOwner, uint16_t AEntDWGCode,
                                         uint64_t ANextEntHandle, uint64_t APrevEntHandle,
                                         uint64_t AOwnerHandle) {
    TkwDirectExportData data;
    data.EntMode = AEntMode;
    data.OwnerDWGCode = AOwnerDWGCode;
    data.Owner = AOwner;
    data.EntDWGCode = AEntDWGCode;
    data.NextEntHandle = ANextEntHandle;
    data.PrevEntHandle = APrevEntHandle;
    data.OwnerHandle = AOwnerHandle;
    return data;
}

TkwCADDirectExport::TkwCADDirectExport(TkwConverterOwner* ACADImage)
    : TkwCADExport(ACADImage), FCADImage(ACADImage) {
    ResetDrawingProperties();
}

// Removes what an export has left in the drawing, provided the flag is still set after
// FreeExportData. Dropping leftovers goes through FCADImage to its converter, so the drawing has
// to outlive this object whenever the lists are not empty.
TkwCADDirectExport::~TkwCADDirectExport() {
    bool clear = true;
    FreeExportData(clear);
    if (clear) {
        try {
            ClearExportState();
        } catch (...) {
            // A destructor must not raise; the database drops what is left at its teardown.
        }
    }
}

// Null without an owner. ExportToStream tests this once at the start; helpers such as NewHandle,
// ForEachBlock and DropTemporary use the result untested and so need a drawing to be present.
TkwDXFConverter* TkwCADDirectExport::GetConverter() const {
    return FCADImage ? FCADImage->Converter() : nullptr;
}

// Overwrites just the title, author, keywords and subject; the remaining properties keep the
// values they had.
void TkwCADDirectExport::ApplyParams(const TkwExportParams& AExportParams) {
    SetVersion(AExportParams.Version);
    SetDrwProp(dpTitle, AExportParams.Title);
    SetDrwProp(dpAuthor, AExportParams.Author);
    SetDrwProp(dpKeywords, AExportParams.Keywords);
    SetDrwProp(dpSubject, AExportParams.Subjct);
}

// Properties are stored as name=value pairs whose name is the decimal number of the enum member.
// SetDrwProp must build the name in the same way or the value is not found.
std::string TkwCADDirectExport::DrwProp(TkwDrwProp AProp) const {
    return FDrwPropInfo.Values(std::to_string(int32_t(AProp)));
}

void TkwCADDirectExport::SetDrwProp(TkwDrwProp AProp, std::string_view AValue) {
    FDrwPropInfo.SetValues(std::to_string(int32_t(AProp)), AValue);
}

// An empty key, an empty value or a full list leaves the entries as they are, and the caller gets
// no sign of it.
void TkwCADDirectExport::AddCustomSummaryInfo(std::string_view AKey, std::string_view AValue) {
    if (AKey.empty() || AValue.empty() || FDrwPropCustomSummaryInfo.Count() >= MaxCustomSummaryInfo)
        return;
    FDrwPropCustomSummaryInfo.SetValues(AKey, AValue);
}

void TkwCADDirectExport::DeleteCustomSummaryInfo(std::string_view AKey) {
    const int index = FDrwPropCustomSummaryInfo.IndexOfName(AKey);
    if (index >= 0) FDrwPropCustomSummaryInfo.Delete(index);
}

// Starts from empty lists, so custom entries and properties set earlier are lost; call it before
// ApplyParams, not after. Without an owner the saved-by value is empty.
void TkwCADDirectExport::InitDrawingProperties() {
    FDrwPropInfo.Clear();
    FDrwPropCustomSummaryInfo.Clear();
    SetDrwProp(dpTitle, "Dravolt");
    SetDrwProp(dpComments, DefaultDrawingComment());
    SetDrwProp(dpSavedBy, FCADImage ? FCADImage->FileInfo() : std::string());
}

bool TkwCADDirectExport::IsRedlineName(std::string_view AName) {
    return IsEqualText(AName, "REDLINE");
}

bool TkwCADDirectExport::IsOnRedlineLayer(const TkwDXFEntity* AEntity) {
    const TkwDXFEntity* layer = AEntity ? AEntity->Layer() : nullptr;
    return layer && IsRedlineName(layer->Name());
}

// Needs a converter. The image folder and index are set after the first ClearExportState because
// that call puts the index back to 1, which would hide the -1 that marks a stream without a file.
// On an exception the temporaries are dropped before it travels on to the caller.
void TkwCADDirectExport::ExportToStream(platform::TStream& S) {
    TkwDXFConverter* converter = GetConverter();
    RaiseExportError(converter == nullptr, "No drawing to export");
    // Handles taken during the export never stay reserved in the drawing.
    struct TMaxHandleGuard {
        TkwDXFConverter& Converter;
        // The guard's destructor runs after the last ClearExportState on both the normal and the
        // failing path, so the old maximum returns only once the temporary objects are gone.
        uint64_t Saved;
        ~TMaxHandleGuard() { Converter.SetMaxHandle(Saved); }
    } guard{*converter, converter->MaxHandle()};
    ClearExportState();
    const std::filesystem::path file = OutputFileName(S);
    // Output to out/plan.dxf gives the folder out and the name plan, and pictures then go to
    // out/plan/. A stream without a file name has nowhere to put them, and the index -1 makes
    // GetImageExportMode choose OLE for images without a definition.
    if (!file.empty()) {
        FPathDir = file.parent_path();
        FFileName = file.stem().string();
        FExportImageFileIndex = 1;
    } else {
        FPathDir.clear();
        FFileName.clear();
        FExportImageFileIndex = -1;
    }
    try {
        WriteFile(S);
    } catch (...) {
        ClearExportState();
        throw;
    }
    ClearExportState();
}

// Runs before and after each export and from the destructor, so it has to cope with empty lists.
// The exchange empties a member list before its objects are handled, so an exception midway leaves
// no pointers to objects already dropped. An image loses its link only if it still points to this
// very definition.
void TkwCADDirectExport::ClearExportState() {
    for (TkwDXFImageDefExport* def : std::exchange(FImageDefList, {})) {
        if (TkwDXFImageEnt* image = def->ImageEnt(); image && image->ImageDefExport() == def)
            image->SetImageDefExport(nullptr);
        DropTemporary(def);
    }
    FExportImageFileIndex = 1;
    // The entities listed here must still exist, so their groups are freed before the temporaries
    // are dropped.
    for (TkwDXFEntity* entity : std::exchange(FGroupsToFree, {})) entity->FreeGeneratedGroup();
    // The last made first: a dimension style goes before the text style made for it.
    while (!FTemporaries.empty()) DropTemporary(FTemporaries.back());
    FNumbers.clear();
}

// Advances the converter's handle counter; within an export, ExportToStream puts the counter back
// at the end.
uint64_t TkwCADDirectExport::NewHandle() {
    uint64_t handle = 0;
    GetConverter()->ProvideHandle(handle);
    return handle;
}

uint32_t TkwCADDirectExport::NumberOf(const TkwDXFEntity* AObject) {
    return FNumbers.try_emplace(AObject, uint32_t(FNumbers.size() + 1)).first->second;
}

// Cuts everything in front of "kwDim" and puts a 0 behind it: "*kwDim12" becomes "kwDim012". The 5
// is the length of "kwDim". Other names pass unchanged.
std::string TkwCADDirectExport::GetExportBlockName(std::string_view AName) const {
    const size_t at = AName.find("kwDim");
    if (at == std::string_view::npos) return std::string(AName);
    return "kwDim0" + std::string(AName.substr(at + 5));
}

std::string TkwCADDirectExport::GetModelSpaceName() const {
    return FVersion < acR14 ? "$MODEL_SPACE" : "*MODEL_SPACE";
}

std::string TkwCADDirectExport::GetPaperSpaceName() const {
    return FVersion < acR14 ? "$PAPER_SPACE" : "*PAPER_SPACE";
}

// The paper layout that is written as the main paper space: the current layout, unless that is the
// model (layout 0), in which case layout 1. Null if the drawing has no paper layout. ForEachBlock
// leaves this layout out of its numbered paper spaces.
TkwDXFEntity* TkwCADDirectExport::GetPaperLayout() const {
    TkwDXFConverter* converter = GetConverter();
    if (!converter) return nullptr;
    TkwDXFEntity* current = FCADImage->CurrentLayout();
    if (current && current != converter->GetLayout(0)) return current;
    return converter->LayoutsCount() >= 2 ? converter->GetLayout(1) : nullptr;
}

// Calls AProc first for ordinary blocks with the index -1, then for the block of each further
// paper layout with the layout's index. Blocks that belong to a layout are passed over in the
// first loop, since the second one reaches them under their paper space name. Writers that need
// the same list in several sections get the same names from it.
void TkwCADDirectExport::ForEachBlock(const TBlockProc& AProc) {
    TkwDXFConverter* converter = GetConverter();
    const std::string model = UpperCaseAscii(GetModelSpaceName());
    const std::string paper = UpperCaseAscii(GetPaperSpaceName());
    for (int32_t i = 0; i < converter->GetCount(csBlocks); ++i) {
        auto* block = dynamic_cast<TkwDXFBlock*>(converter->GetBlock(i));
        if (!block || block->Layout()) continue;
        std::string name = GetExportBlockName(block->Name());
        const std::string upper = UpperCaseAscii(name);
        if (upper == model || upper == paper || IsRedlineName(upper)) continue;
        // The number is remembered in FNumbers until ClearExportState, so an unnamed block has the
        // same name at every pass of one export.
        if (name.empty()) name = std::to_string(NumberOf(block));
        AProc(block, name, -1);
    }
    const TkwDXFEntity* active = GetPaperLayout();
    for (int32_t i = 1; i < converter->LayoutsCount(); ++i) {
        auto* layout = dynamic_cast<TkwDXFLayout*>(converter->GetLayout(i));
        // With layouts 1 to 3 and layout 1 active, the names passed are *PAPER_SPACE2 and
        // *PAPER_SPACE3. The number is the layout's index, so skipping a layout leaves a gap and
        // does not shift the others.
        if (!layout || layout == active) continue;
        if (TkwDXFEntity* block = layout->AssignedPaperSpaceBlock())
            AProc(block, "*PAPER_SPACE" + std::to_string(i), i);
    }
}

// A question mark is replaced for each version, the number sign and the space only up to R14. Two
// different names can end up equal: "A B" and "A_B" both give "A_B" in R14.
std::string TkwCADDirectExport::MakeValidTableName(std::string_view AName) const {
    std::string out(AName);
    for (char& c : out)
        if (c == '?' || (FVersion <= acR14 && (c == '#' || c == ' '))) c = '_';
    return out;
}

// Adds up the absolute lengths and draws one character per element: an underscore for a dash, a
// space for a gap, a dot for length zero. Elements 0.5, -0.25, 0, -0.25 give the length 1 and the
// text "_ . ". A null line type or one without lines gives 0 and an empty text.
void TkwCADDirectExport::GetLineTypePatternText(const TkwDXFEntity* ALineType, double& ALength,
                                                std::string& APattern) {
    ALength = 0;
    APattern.clear();
    const TkwLines* lines = ALineType ? ALineType->Lines() : nullptr;
    for (int32_t i = 0; lines && i < lines->ElementsCount(); ++i) {
        const double dash = lines->GetElement(i)->Dash;
        ALength += std::fabs(dash);
        APattern += dash > 0 ? '_' : (dash < 0 ? ' ' : '.');
    }
}

// The casts are unchecked and rely on the kind matching the class. A null entity is treated as
// ceEntity and falls through to the empty text.
std::string TkwCADDirectExport::GetAttribText(const TkwDXFEntity* AEntity) {
    switch (AEntity ? AEntity->EntType() : ceEntity) {
        case ceText:
            return static_cast<const TkwDXFText*>(AEntity)->Text();
        case ceMText:
            return static_cast<const TkwDXFMText*>(AEntity)->Text();
        case ceAttdef:
        case ceAttrib:
            return static_cast<const TkwDXFAttdef*>(AEntity)->Value();
        default:
            return {};
    }
}

// Lists the inserts that have a clip, those of the model first, then those of the blocks in table
// order.
std::vector<TkwDXFInsert*> TkwCADDirectExport::ClippedInserts() const {
    std::vector<TkwDXFInsert*> found;
    const TkwDXFConverter* converter = GetConverter();
    if (!converter) return found;
    // The model's entities are reached both as a block and through the model layout: a set, so
    // a reference is listed once. The layout's block is taken as it is: asking the drawing for
    // its ENTITIES would make the block, with handles the export then takes back.
    std::unordered_set<const TkwDXFEntity*> seen;
    // The set is asked last, after the kind and the clip have been tested, so it holds only the
    // inserts that are listed.
    auto collect = [&](const TkwDXFEntity* AList) {
        for (int32_t i = 0; AList && i < AList->Count(); ++i) {
            TkwDXFEntity* entity = AList->GetEntity(i);
            if (entity && entity->EntType() == ceInsert &&
                static_cast<const TkwDXFInsert*>(entity)->FindInsertClip() &&
                seen.insert(entity).second)
                found.push_back(static_cast<TkwDXFInsert*>(entity));
        }
    };
    if (const auto* model = dynamic_cast<const TkwDXFLayout*>(converter->GetLayout(0)))
        collect(model->AssignedPaperSpaceBlock());
    for (int32_t i = 0; i < converter->GetCount(csBlocks); ++i) collect(converter->GetBlock(i));
    return found;
}

// Builds the whole list to count it; a caller that also needs the inserts should take
// ClippedInserts once and use its size.
int32_t TkwCADDirectExport::CountClipInserts() const {
    return static_cast<int32_t>(ClippedInserts().size());
}

// Writes the matrix transposed, as three rows of four: value 0 is M(0, 0), value 1 is M(1, 0), and
// value 3, the last of the first row, is M(3, 0). The fourth matrix column is not written.
std::array<double, 12> TkwCADDirectExport::SpatialFilterMatrixValues(const TFMatrix& AMatrix) {
    std::array<double, 12> values{};
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t axis = 0; axis < 4; ++axis)
            values[size_t(row * 4 + axis)] = AMatrix.M(axis, row);
    return values;
}

// Usually the insert's own point, scale and angle. For the gtSVG class, found in the low byte of
// EntClass, they are taken from the matrix instead and FromMatrix is set.
TkwCADDirectExport::TInsertPlacement TkwCADDirectExport::GetInsertPlacement(
    const TkwDXFInsert& AInsert) {
    TInsertPlacement p{AInsert.Point(), AInsert.Scale(), AInsert.Angle(), false};
    if ((AInsert.EntClass() & 0xFF) != gtSVG) return p;
    TFPoint offset, scale;
    double angle = 0;
    DecomposeMatrix2D(AInsert.GetMatrix(), offset, scale, angle);
    p.Point = offset;
    p.Angle = angle;
    p.FromMatrix = true;
    // A zero factor from the matrix would flatten the block, so the insert's own factor stays for
    // that axis.
    if (scale.X != 0) p.Scale.X = scale.X;
    if (scale.Y != 0) p.Scale.Y = scale.Y;
    if (scale.Z != 0) p.Scale.Z = scale.Z;
    return p;
}

// An existing definition wins over everything else. Without an output file the only way left is
// OLE. With one, OLE needs both the option and image sides that lie along the axes, because a
// frame is an upright rectangle: an image turned by 30 degrees goes to a file, one turned by 90
// may become OLE.
TkwImageExportMode TkwCADDirectExport::GetImageExportMode(const TkwDXFImageEnt* AImage) const {
    if (AImage->ImageDef()) return iemImageDef;
    if (FExportImageFileIndex == -1) return iemOle;
    const TFPoint origin = AImage->PixelToDrawing(0, 0);
    if (!IsQuarterTurn(DirectionDegrees(Minus(AImage->Point1(), origin))) ||
        !IsQuarterTurn(DirectionDegrees(Minus(AImage->Point2(), origin))) || !FConvertImageToOLE)
        return iemFile;
    return iemOle;
}

// Tells in advance, without writing, whether some image will become OLE. It asks
// GetImageExportMode itself, so the forecast follows that method; the answer depends on
// FExportImageFileIndex, which ExportToStream sets. The exact kind is tested as well because the
// cast also accepts classes derived from the image.
bool TkwCADDirectExport::ImagesBecomeOle() const {
    const TkwDXFConverter* converter = GetConverter();
    if (!converter) return false;
    const auto any = [this](const TkwDXFEntity* AList) {
        for (int32_t i = 0; AList && i < AList->Count(); ++i) {
            const auto* image = dynamic_cast<const TkwDXFImageEnt*>(AList->GetEntity(i));
            if (image && image->EntType() == ceImageEnt && !IsOnRedlineLayer(image) &&
                !image->Empty() && GetImageExportMode(image) == iemOle)
                return true;
        }
        return false;
    };
    if (any(converter->ModelLayout()) || any(GetPaperLayout())) return true;
    for (int32_t i = 0; i < converter->GetCount(csBlocks); ++i)
        if (any(converter->GetBlock(i))) return true;
    return false;
}

// Gives the image's own vectors and size unless ExportImageToFile has attached a definition; then
// the size is that of the saved picture in pixels. A definition with a zero width or height is
// ignored, as both are divisors below.
void TkwCADDirectExport::GetImageVectors(const TkwDXFImageEnt* AImage, TFPoint& AU, TFPoint& ASize,
                                         TFPoint& AV) const {
    AU = AImage->UVector();
    AV = AImage->VVector();
    ASize = AImage->Size();
    const auto* def = dynamic_cast<const TkwDXFImageDefExport*>(AImage->ImageDefExport());
    if (!def || def->ImageSize().X == 0 || def->ImageSize().Y == 0) return;
    const TFPoint size = AImage->Size();
    const double w = def->ImageSize().X, h = def->ImageSize().Y;
    AU = {AU.X * size.X / w, AU.Y * size.Y / w, AU.Z * size.Z / w};
    AV = {AV.X * size.X / h, AV.Y * size.Y / h, AV.Z * size.Z / h};
    ASize = def->ImageSize();
}

bool TkwCADDirectExport::HasImageDef(const TkwDXFImageEnt* AImage) {
    return AImage && (AImage->ImageDefExport() || AImage->ImageDef());
}

// The definition made for this export takes precedence over the one in the drawing. Zero means the
// image has neither.
uint64_t TkwCADDirectExport::GetImageDefHandle(const TkwDXFImageEnt* AImage) {
    if (!HasImageDef(AImage)) return 0;
    return AImage->ImageDefExport() ? AImage->ImageDefExport()->Handle()
                                    : AImage->ImageDef()->Handle();
}

// Saves the picture, links a temporary definition to the image and lets AWriteProc write the
// image. Returns 1 only if AWriteProc does; the definition then stays in FImageDefList, so it can
// still be written later in the export. Any other outcome gives 0 with the image left unlinked.
int32_t TkwCADDirectExport::ExportImageToFile(TkwDXFImageEnt* AImage,
                                              const TkwDirectExportData& AData,
                                              const TWriteProc& AWriteProc, uint64_t AHandle) {
    AImage->SetDirectExportConverImageToOLE(FConvertImageToOLE);
    AImage->SetDirectExportImageFileIndex(FExportImageFileIndex);
    const TkwModelPicture* picture = AImage->Picture();
    if (!picture || picture->Empty()) return 0;
    // The index is raised before use, so an export that starts at 1 names its first picture
    // plan_2. A picture that fails one of the tests below has still used up its number.
    const std::string base = FFileName + "_" + std::to_string(++FExportImageFileIndex);
    const std::filesystem::path folder = FPathDir / FFileName;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return 0;
    // SaveExtension may come with or without the dot; the comparison list and the file name both
    // need it.
    std::string extension = picture->SaveExtension();
    if (!extension.empty() && extension[0] != '.') extension.insert(0, 1, '.');
    if (std::find(ImageFileExtensions.begin(), ImageFileExtensions.end(),
                  UpperCaseAscii(extension)) == ImageFileExtensions.end())
        return 0;
    if (!picture->SaveToFile((folder / (base + extension)).string())) return 0;

    auto* def = GetConverter()->MakeObject<TkwDXFImageDefExport>();
    // Relative to the output file, in the form CAD programs on Windows expect.
    def->SetFileName(".\\" + FFileName + "\\" + base + extension);
    def->SetHandle(AHandle);
    def->SetImageEnt(AImage);
    def->SetImageSize({double(picture->Width()), double(picture->Height()), 0});
    AImage->SetImageDefExport(def);
    // Listed before the writing: if AWriteProc raises, ClearExportState finds the definition here,
    // unlinks it from the image and drops it.
    FImageDefList.push_back(def);
    if (AWriteProc(AImage, AData) == 1) return 1;
    FImageDefList.pop_back();
    AImage->SetImageDefExport(nullptr);
    DropTemporary(def);
    return 0;
}

// Returns 1 only when every piece was produced. A 0 can also mean that some frames were written
// and another piece gave no data.
int32_t TkwCADDirectExport::ExportImageAsOle(TkwDXFImageEnt* AImage,
                                             const TkwDirectExportData& AData, bool ADwgHandles,
                                             const TWriteProc& AWriteProc) {
    AImage->SetDirectExportConverImageToOLE(FConvertImageToOLE);
    AImage->SetDirectExportImageFileIndex(FExportImageFileIndex);
    if (!ConvertImageToOleFrames(AImage, AData, ADwgHandles, AWriteProc)) return 0;
    SetOleFrameVariable(0);
    return 1;
}

// Cuts the picture into tiles and passes each to AWriteProc as a frame of its own, placed so that
// together they fill the box around the image. An empty image counts as done. False means that no
// copy, tiling or size could be had, or that at least one piece was left out.
bool TkwCADDirectExport::ConvertImageToOleFrames(TkwDXFImageEnt* AImage,
                                                 const TkwDirectExportData& AData, bool ADwgHandles,
                                                 const TWriteProc& AWriteProc) {
    if (AImage->Empty()) return true;
    // What the viewer leaves out of a colour-keyed picture stays out of its frames.
    std::unique_ptr<TkwModelPicture> picture =
        AImage->Picture()->KeyedOnWhite(AImage->Transparency(), AImage->TransparentColor());
    // Either way the work goes on with a separate picture, because the rotation below must not
    // change the one in the drawing.
    if (!picture) picture = AImage->Picture()->Clone();
    if (!picture) return false;

    const TFPoint origin = AImage->PixelToDrawing(0, 0);
    const TFPoint u = Minus(AImage->Point1(), origin), v = Minus(AImage->Point2(), origin);
    double uAngle = DirectionDegrees(u), vAngle = DirectionDegrees(v);
    // Rounding can put a level image just under 360, for example at 359.9999999999; it is set to 0
    // so that the picture is not turned.
    if (uAngle < kAngleTolerance || 360 - uAngle < kAngleTolerance) uAngle = 0;
    if (std::fabs(vAngle - 90) < kAngleTolerance) vAngle = 90;
    TFRect box = EmptyFRect();
    for (const TFPoint& p : {origin, AImage->Point1(), AImage->Point2(), AImage->Point3()})
        ExpandFRect(box, p);

    // A metafile without tiles stays whole, in one enhanced metafile frame, and is not rotated
    // here. Everything else is rotated where needed and tiled.
    uint32_t format = kFormatEnhMetafile;
    int32_t cols = 1, rows = 1, tileW = picture->Width(), tileH = picture->Height();
    if (!(picture->IsMetafile() && picture->TileCount() == 0)) {
        format = picture->IsMetafile() ? kFormatMetafilePict : kFormatBitmap;
        // An upright picture of the turned image fills the axis-aligned box.
        if (IsQuarterTurn(uAngle) && (uAngle != 0 || vAngle != 90))
            picture->RotateQuarterTurns(int32_t(std::lround(uAngle)) / 90);
        // Asked after the rotation, because a quarter turn exchanges width and height and with
        // them the tiling. The same holds for the size read below.
        if (!picture->GetTiling(cols, rows, tileW, tileH)) return false;
    }
    const int32_t width = picture->Width(), height = picture->Height();
    if (width <= 0 || height <= 0) return false;
    // Drawing units per pixel: a box 20 wide with 200 pixels gives 0.1. The test above keeps zero
    // out of these divisions.
    const double pixelW = (box.Right - box.Left) / width;
    const double pixelH = (box.Top - box.Bottom) / height;

    // With DWG handles, piece n takes the handle of child n of the generated group, so the group
    // has to list its frames column by column, from the top down, as these loops do. Pieces beyond
    // the group get the image's own handle.
    TkwDXFEntity* group = ADwgHandles ? AImage->GeneratedGroup() : nullptr;
    int32_t piece = 0;
    bool complete = true;
    for (int32_t i = 0; i < cols; ++i) {
        // The piece number grows in the loop header, so a skipped piece still counts and the later
        // ones keep their matching handles.
        for (int32_t j = 0; j < rows; ++j, ++piece) {
            const int32_t x = i * tileW, y = j * tileH;
            // The last column and row take what remains: 1000 pixels in tiles of 400 give 400, 400
            // and 200.
            const int32_t w = i + 1 == cols ? width - x : tileW;
            const int32_t h = j + 1 == rows ? height - y : tileH;
            std::string storage = picture->OleStorage(x, y, w, h, format);
            if (storage.empty()) {
                complete = false;
                continue;
            }
            auto* frame = GetConverter()->MakeObject<TkwDXFOle2Frame>();
            frame->SetAspect(1);
            frame->SetBinaryData(std::move(storage));
            // Pixel rows count downwards and Y grows upwards, so the lower edge of a piece lies y
            // + h rows below the top. With the top at 50, 0.5 units per pixel, y = 0 and h = 40,
            // the piece reaches from 30 to 50.
            const TFPoint first{box.Left + x * pixelW, box.Top - (y + h) * pixelH, box.Z1};
            frame->SetPoint(first);
            frame->SetPoint1({first.X + w * pixelW, first.Y + h * pixelH, 0});
            if (ADwgHandles)
                frame->SetHandle(group && piece < group->Count() ? group->GetEntity(piece)->Handle()
                                                                 : AImage->Handle());
            // The frame is not in FTemporaries, so ClearExportState would not find it; it has to
            // be dropped here on both paths.
            try {
                AWriteProc(frame, AData);
            } catch (...) {
                DropTemporary(frame);
                throw;
            }
            DropTemporary(frame);
        }
    }
    return complete;
}

// Makes sure the entity has its group and tells whether there is anything in it to write. Images
// get the export settings first, so that they are in place when the group is built. Only a group
// built here is listed for freeing; one that was already there remains after the export. The
// entity must not be null.
bool TkwCADDirectExport::PrepareGroupPolylines(TkwDXFEntity* AEntity) {
    // Asked for every entity written: the cast only for the kind of images.
    if (auto* image =
            AEntity->EntType() == ceImageEnt ? dynamic_cast<TkwDXFImageEnt*>(AEntity) : nullptr) {
        image->SetDirectExportConverImageToOLE(FConvertImageToOLE);
        image->SetDirectExportImageFileIndex(FExportImageFileIndex);
    }
    if (TkwDXFEntity* group = GroupOf(AEntity)) return group->Count() > 0;
    if (AEntity->BuildGeneratedGroup() == 0 || !AEntity->GeneratedGroup()) return false;
    FGroupsToFree.push_back(AEntity);
    return AEntity->GeneratedGroup()->Count() > 0;
}

// A proxy holds its children itself and so is its own group.
TkwDXFEntity* TkwCADDirectExport::GroupOf(TkwDXFEntity* AEntity) {
    if (!AEntity) return nullptr;
    return AEntity->EntType() == ceProxy ? AEntity : AEntity->GeneratedGroup();
}

// Writes the children in place of the entity. The first child takes over the entity's previous
// handle and the last one its next handle, while those between are linked to each other, so the
// chain of the owner stays unbroken. Returns false for an empty group.
bool TkwCADDirectExport::ExportGroupAsPolylines(TkwDXFEntity* AEntity,
                                                const TkwDirectExportData& AData) {
    PrepareGroupPolylines(AEntity);
    TkwDXFEntity* group = GroupOf(AEntity);
    RaiseExportError(group == nullptr, "Group is not supported");
    const int32_t count = group->Count();
    const bool brep = AEntity->EntType() == ceBrep;
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t prev = i == 0 ? AData.PrevEntHandle : GetPrevEntityHandle(group, i);
        const uint64_t next = i + 1 == count ? AData.NextEntHandle : GetNextEntityHandle(group, i);
        const TkwDirectExportData data =
            MakeDirectExportData(AData.EntMode, AData.OwnerDWGCode, AData.Owner, AData.EntDWGCode,
                                 next, prev, AData.OwnerHandle);
        TkwDXFEntity* child = group->GetEntity(i);
        // Only the curves of a brep are replaced by flat polylines; its other children, and all
        // children of other entities, are written as they are.
        TkwDXFPolyline* flat = brep ? MakeFlatPolyline(child) : nullptr;
        if (!flat) {
            ExportEntity(child, data);
            continue;
        }
        // A destructor does the dropping so that it also happens when ExportEntity raises.
        struct TDrop {
            TkwCADDirectExport& Out;
            TkwDXFPolyline* Flat;
            // Dropped under the child's handle, it would take the child's records with it.
            ~TDrop() {
                Flat->SetHandle(0);
                Out.DropTemporary(Flat);
            }
        } drop{*this, flat};
        ExportEntity(flat, data);
    }
    return count > 0;
}

// Turns a curve into a 3D polyline through its computed points, under the handle of the child it
// replaces. Null for anything outside the range from ceCircle to ceEllipse, which makes the order
// of that enum matter here.
TkwDXFPolyline* TkwCADDirectExport::MakeFlatPolyline(const TkwDXFEntity* AChild) {
    const TkwCADEntities kind = AChild ? AChild->EntType() : ceEntity;
    const auto* curve = kind >= ceCircle && kind <= ceEllipse
                            ? dynamic_cast<const TkwCADBasePolyline*>(AChild)
                            : nullptr;
    if (!curve) return nullptr;
    TkwDXFConverter* converter = GetConverter();
    auto* flat = KeepTemporary(converter->MakeObject<TkwDXFPolyline>());
    // Comes before the setters, which replace what must differ from the curve: with the Z axis as
    // extrusion the vertices are read as world coordinates.
    flat->AssignEntity(AChild);
    flat->SetHandle(AChild->Handle());
    flat->SetPoint({0, 0, 0});
    flat->SetZThick(curve->ZThick());
    flat->SetExtrusion({0, 0, 1});
    const TFPointList& points = curve->PolyPoints();
    bool closed = false;
    // Closed means that the first and last point agree in all three coordinates. A single point,
    // or none, stays open.
    if (points.Count() > 1) {
        const TFPoint first = *points.begin(), last = *(points.end() - 1);
        closed = std::fabs(first.X - last.X) <= kAngleTolerance &&
                 std::fabs(first.Y - last.Y) <= kAngleTolerance &&
                 std::fabs(first.Z - last.Z) <= kAngleTolerance;
    }
    flat->SetFlags(TkwDXFPolyline::Flag3D | (closed ? TkwCADBasePolyline::FlagClosed : 0));
    for (const TFPoint& p : points) {
        auto* vertex = converter->MakeObject<TkwDXFVertex>();
        vertex->SetFlags(TkwDXFVertex::Flag3DVertex);
        vertex->SetPoint(p);
        vertex->SetHandle(NewHandle());
        flat->AddEntity(vertex);
    }
    return flat;
}

// Shows the layout's box at a scale of one to one: paper and model share the centre and the
// height. A box from 0,0 to 420,297 gives the centre 210,148.5 and the size 420 by 297. The
// absolute values allow for a box whose top is below its bottom; a null layout gives a viewport of
// size zero.
TkwDXFViewport* TkwCADDirectExport::CreateLayoutViewport(const TkwDXFEntity* ALayout,
                                                         uint64_t AHandle) {
    auto* viewport = KeepTemporary(GetConverter()->MakeObject<TkwDXFViewport>());
    const TFRect box = ALayout ? ALayout->Box() : TFRect{};
    const TFPoint centre{(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2, 0};
    viewport->SetHandle(AHandle);
    viewport->SetPSpaceCenter(centre);
    viewport->SetPSpaceWidth(std::fabs(box.Right - box.Left));
    viewport->SetPSpaceHeight(std::fabs(box.Top - box.Bottom));
    viewport->SetStatusField(1);
    viewport->SetThisID(1);
    viewport->SetMSpaceCenter(centre);
    viewport->SetViewDirection({0, 0, 1});
    viewport->SetViewTarget({0, 0, 0});
    viewport->SetFlags(32800);
    viewport->SetFrontClipPlane(0);
    viewport->SetBackClipPlane(0);
    viewport->SetMSpaceHeight(std::fabs(box.Top - box.Bottom));
    viewport->SetViewTwistAngle(0);
    return viewport;
}

// The converter takes over the object, and KeepTemporary lists it so that it leaves the drawing
// again after the export. Null if the drawing makes none.
TkwDXFEntity* TkwCADDirectExport::CreateActiveViewport(uint64_t AHandle) {
    TkwOwned<> made = FCADImage->CreateActiveViewport(AHandle);
    return made ? KeepTemporary(GetConverter()->Adopt(std::move(made))) : nullptr;
}

TkwDXFEntity* TkwCADDirectExport::CreateActiveVport(uint64_t AHandle) {
    TkwOwned<> made = FCADImage->CreateActiveVport(AHandle);
    return made ? KeepTemporary(GetConverter()->Adopt(std::move(made))) : nullptr;
}

// Starts from the dimension settings of the drawing's header and then overrides a few of them for
// the export.
TkwDXFDimensionStyle* TkwCADDirectExport::CreateExportDimStyle(uint64_t AHandle) {
    TkwDXFConverter* converter = GetConverter();
    const TkwHeadVarStruct header = converter->HeadVarStruct();
    auto* style = KeepTemporary(converter->MakeObject<TkwDXFDimensionStyle>());
    style->InitProps(&header);
    style->SetHandle(AHandle);
    TkwDimStyle props = style->DimProps();
    props.Tih = true;
    props.Toh = true;
    props.SE1 = false;
    props.SE2 = false;
    props.Cen = 0;
    props.SD1 = false;
    props.SD2 = false;
    style->SetDimProps(props);
    const std::string name =
        UpperCaseAscii(header.TextStyle.empty() ? "STANDARD" : header.TextStyle);
    // Looks the style up first without adding it. Only a style that has to be created is listed as
    // temporary; listing one found in the drawing would delete it from there after the export.
    TkwDXFEntity* text = converter->FindOrAddTableEntry(name, csStyles, false);
    if (!text) text = KeepTemporary(converter->FindOrAddTableEntry(name, csStyles, true));
    style->SetTextStyle(text);
    return style;
}

// Removes the object from the bookkeeping before it is destroyed. The loop in ClearExportState
// depends on this, as it takes the last entry until the list is empty. Accepts null, and objects
// that were not listed.
void TkwCADDirectExport::DropTemporary(TkwDXFEntity* AObject) {
    if (!AObject) return;
    std::erase(FTemporaries, AObject);
    // A later object may be made at the same address: it gets a number of its own.
    FNumbers.erase(AObject);
    GetConverter()->DropObject(AObject);
}

// The lowest and the highest corner of the layout's box (its top is the larger Y); a layout
// without extents gives the origin.
TFPoint TkwCADDirectExport::GetLayoutExtMax(const TkwDXFEntity* ALayout) {
    const auto* layout = dynamic_cast<const TkwDXFLayout*>(ALayout);
    const TFRect box = layout ? layout->Box() : TFRect{};
    if (!layout || box.Left > box.Right) return {};
    return {box.Right, std::max(box.Top, box.Bottom), std::max(box.Z1, box.Z2)};
}

// Uses the same test for missing extents as GetLayoutExtMax, so both corners fall back to the
// origin together.
TFPoint TkwCADDirectExport::GetLayoutExtMin(const TkwDXFEntity* ALayout) {
    const auto* layout = dynamic_cast<const TkwDXFLayout*>(ALayout);
    const TFRect box = layout ? layout->Box() : TFRect{};
    if (!layout || box.Left > box.Right) return {};
    return {box.Left, std::min(box.Top, box.Bottom), std::min(box.Z1, box.Z2)};
}

// True when the last clip point does not repeat the first. Boundary type 1 and fewer than two
// points count as not open.
bool TkwCADDirectExport::IsClipBoundaryOpen(const TkwCADWipeout& AWipeout) {
    const int32_t n = AWipeout.ClipPointsCount();
    if (AWipeout.ClippingBoundaryType() == 1 || n < 2) return false;
    const TF2DPoint first = AWipeout.GetClipPoint(0), last = AWipeout.GetClipPoint(n - 1);
    return std::fabs(first.X - last.X) > kAngleTolerance ||
           std::fabs(first.Y - last.Y) > kAngleTolerance;
}

// The count with the closing point included: an open outline of 4 points gives 5, so whoever
// writes the points must repeat the first one at the end. An outline already closed keeps its
// count.
int32_t TkwCADDirectExport::GetWipeoutClipCount(const TkwCADWipeout& AWipeout) {
    return AWipeout.ClipPointsCount() + (IsClipBoundaryOpen(AWipeout) ? 1 : 0);
}

// The fields adjoin without gaps, from the 2 bytes at 0 to the 4 bytes at 124, which end exactly
// at 128; changing the width of one moves all that follow. The corners go round the rectangle,
// starting at the frame's point and ending above or below it.
void TkwCADDirectExport::FillOleHeader(const TkwDXFOle2Frame& AFrame,
                                       std::array<uint8_t, 128>& AHeader) {
    AHeader.fill(0);
    const TFPoint p = AFrame.Point(), p1 = AFrame.Point1();
    Put(AHeader, 0, uint16_t(0x5580));
    PutCorner(AHeader, 2, p.X, p.Y);
    PutCorner(AHeader, 26, p1.X, p.Y);
    PutCorner(AHeader, 50, p1.X, p1.Y);
    PutCorner(AHeader, 74, p.X, p1.Y);
    Put(AHeader, 98, NumberOf(&AFrame));
    // Flips the lowest bit, so a descriptor of 0 is written as 1 and 1 as 0.
    Put(AHeader, 102, uint32_t(AFrame.TileModeDescriptor() ^ 1));
    Put(AHeader, 106, uint32_t(256));
    Put(AHeader, 110, uint32_t(AFrame.OLEObjectType()));
    Put(AHeader, 114, uint16_t(1));
    Put(AHeader, 116, uint32_t(0));
    Put(AHeader, 120, uint32_t(AFrame.Aspect()));
    Put(AHeader, 124, uint32_t(AFrame.BinaryData().size()));
}

}  // namespace ravlin
