/*
 * Loads the drawing of another file into an image owned by a reference, and draws that image as
 * part of the host drawing. LoadFromPath searches for the file and has LoadImage read it;
 * AfterLoad then links the nested database to its host and takes over its box, and IterateFiltered
 * walks its model space with the host's settings. The links from a nested database to its
 * container and to its owner form a chain, which the load checks climb to stop a file from loading
 * itself. AddXRef goes the other way: it takes an image already loaded and builds the block,
 * reference and insert around it.
 */
#include "CAD/model/Xref.h"

#include <algorithm>
#include <filesystem>

#include "CAD/base/StringList.h"
#include "CAD/base/TextCompare.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/FileExtensionRegistry.h"
#include "CAD/model/Group.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/XmlAttributes.h"
#include "CAD/model/XrefFiles.h"
#include "CAD/model/XrefInsert.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFXref, TkwDXFOwneredItem, {})

namespace {

// Adds a separator only where one is missing: "d" and "a.dwg" give "d/a.dwg", "d/" gives the same,
// and an empty folder gives "a.dwg" alone.
std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += name;
    return path;
}

bool IsRegisteredExtension(std::string_view ext) {
    return FileExtensionClass(ext) != nullptr;
}

// Callers use the string after the call as the resolved path, so pass one that may be changed.
bool Resolve(std::string& path) {
    return ResolveXrefFileName(path, &IsRegisteredExtension);
}

// Folders are ignored and case counts: "a/plan.dwg" matches "b/plan.dwg" but not "a/Plan.dwg".
bool SameFileName(std::string_view a, std::string_view b) {
    return XrefFileNamePart(a) == XrefFileNamePart(b);
}

// The file a database's container is loading: a reference's path or an insert's file.
const std::string* LoadingFile(const TkwDXFEntity* container) {
    // The result points into the container's own string, so it holds only while that object lives
    // and keeps its path. A null container fails both casts and gives null.
    if (auto* xref = dynamic_cast<const TkwDXFXref*>(container)) return &xref->Path();
    if (auto* insert = dynamic_cast<const TkwDXFInsertXRef*>(container)) return &insert->NameFile();
    return nullptr;
}

}  // namespace

// Either separator ends the folder part, even mixed: "c\d/plan.dwg" gives "plan.dwg". A path
// ending in a separator gives an empty name.
std::string XrefFileNamePart(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Starts with the given database itself and climbs through its owners; a null converter gives
// false.
bool IsXrefFileInLoad(const TkwDXFConverter* converter, std::string_view path) {
    for (const TkwDXFConverter* conv = converter; conv; conv = conv->OwnerConverter)
        if (const std::string* loading = LoadingFile(conv->ContainerXref);
            loading && SameFileName(*loading, path))
            return true;
    return false;
}

// Unlike IsXrefFileInLoad, this looks through the references listed in each database, nearest
// database first. The caller gets a borrowed pointer.
TkwDXFXref* FindXrefInLoad(TkwDXFConverter* converter, std::string_view path) {
    for (TkwDXFConverter* conv = converter; conv; conv = conv->OwnerConverter) {
        for (TkwDXFEntity* e : conv->XRefs())
            if (auto* xref = dynamic_cast<TkwDXFXref*>(e); xref && SameFileName(xref->Path(), path))
                return xref;
    }
    return nullptr;
}

// ----- the reference

namespace {

// Another path loads the reference from there.
TkwXmlTaken TakeXrefPath(TkwDXFXref* xref, TkwData& value) {
    const std::string path = value.ValueAsStr();
    // An equal path keeps the image already loaded. The load's result is not passed on: the
    // attribute counts as taken even if the file was not found.
    if (!IsEqualText(path, xref->Path())) xref->LoadFromPath(xref->Converter(), path, nullptr);
    return TkwXmlTaken::Yes;
}

}  // namespace

// The table is bound to this object and built anew for each call; saving and loading share it, so
// a field added here serves both.
std::array<TkwXmlField, 1> TkwDXFXref::XmlFields() {
    return {{{kIdFileName, XmlProperty<&TkwDXFXref::Path, &TakeXrefPath>(this)}}};
}

int32_t TkwDXFXref::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFOwneredItem::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFXref::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                     IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFOwneredItem::LoadXMLAttribute(id, node, result, isChild);
    // The base class is asked first, and only its -1 lets this class try its own field.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

TkwDXFEntity* TkwDXFXref::Layer() const {
    TkwDXFEntity* owner = Owner();
    return owner ? owner->Layer() : nullptr;
}

TkwDXFBlock* TkwDXFXref::OwnerBlock() const {
    return dynamic_cast<TkwDXFBlock*>(Owner());
}

void TkwDXFXref::BeforeFree() {
    TkwDXFOwneredItem::BeforeFree();
    // Takes the reference out of the database's list, which would otherwise keep a pointer to a
    // freed object.
    Unregister();
}

void TkwDXFXref::Unregister() {
    if (FRegisteredIn) std::erase(FRegisteredIn->XRefs(), this);
    FRegisteredIn = nullptr;
}

// The list of databases being drawn points into the image, so it is emptied along with it.
void TkwDXFXref::ReleaseItems() {
    TkwDXFOwneredItem::ReleaseItems();
    FCADImage.reset();
    FInvokeConverters.clear();
}

// Tries the path as given, then the bare file name, then the bare name in each search folder.
// FPath is the working variable, so after a failure it holds the last candidate tried, which the
// caller still uses.
bool TkwDXFXref::FindFile(TkwDXFConverter* converter, std::string_view path,
                          const TkwStringList* searchPaths) {
    FPath = path;
    if (Resolve(FPath)) return true;
    const std::string bare = XrefFileNamePart(path);
    FPath = bare;
    const bool bareFound = Resolve(FPath);
    if (!searchPaths && converter) searchPaths = &converter->XRefSearchPaths();
    // A hit on the bare name wins over the search folders. With "/work" as current folder,
    // "x/plan.dwg" found only as "plan.dwg" becomes "/work/plan.dwg". The name is taken from FPath
    // again because resolving may have changed it.
    if (bareFound || !searchPaths || searchPaths->Count() == 0) {
        std::error_code ec;
        const std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (!ec) FPath = JoinPath(cwd.string(), bareFound ? XrefFileNamePart(FPath) : bare);
        return IsLocalExistingFile(FPath);
    }
    for (int i = 0; i < searchPaths->Count(); ++i) {
        FPath = JoinPath(searchPaths->Strings(i), bare);
        if (Resolve(FPath)) return true;
    }
    return false;
}

bool TkwDXFXref::LoadFromPath(TkwDXFConverter* converter, std::string_view path,
                              const TkwStringList* searchPaths) {
    FCADImage.reset();
    FImageClass = nullptr;
    bool found = FindFile(converter, path, searchPaths);
    if (!found && converter) {
        // Resolvers are asked only after the search has failed, and may change both the path and
        // the verdict.
        converter->DoXRefResolve(this, FPath, found);
        // Whatever a resolver names, only a local regular file is opened.
        found = found && IsLocalExistingFile(FPath);
    }
    if (found) found = LoadImage(converter);
    // The name follows the final path, also when loading failed. Only the last extension goes:
    // "plan.v2.dwg" becomes "plan.v2", while ".dwg" stays whole because its dot comes first.
    std::string name = XrefFileNamePart(FPath);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    SetName(name);
    return found;
}

bool TkwDXFXref::LoadImage(TkwDXFConverter* converter) {
    // A file loading further up would load itself again without end (a path read from XML
    // reaches here without the block's checks).
    if (IsXrefFileInLoad(converter, FPath)) return true;
    const TkwImageClass* imageClass = FileExtensionClass(FPath);
    if (!imageClass) return true;
    FCADImage = imageClass->Create();
    if (!FCADImage) return true;
    FImageClass = imageClass;
    // While it loads, the nested database names this reference: a reference to the same file
    // further down finds it there and shares it instead of loading the file again.
    if (converter) converter->SetContainerXref(FCADImage->Converter(), this);
    const TkwXrefLoadScope scope;
    try {
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(FPath, ec);
        // Normalizing works on the text alone: "/work/sub/../plan.dwg" becomes "/work/plan.dwg".
        // If no absolute path can be formed, the path is used as it stands.
        FCADImage->LoadFromFile(ec ? FPath : full.lexically_normal().string());
    } catch (...) {
        // A file that cannot be read leaves the reference without a drawing, and its block
        // without the reference.
        FCADImage.reset();
        // The image class is set only while there is an image; ShareFrom relies on the pair.
        FImageClass = nullptr;
        return false;
    }
    return true;
}

void TkwDXFXref::AttachImage(std::unique_ptr<TkwConverterOwner> image,
                             const TkwImageClass* imageClass, TkwDXFConverter* converter) {
    FCADImage = std::move(image);
    FImageClass = FCADImage ? imageClass : nullptr;
    if (FCADImage && converter) converter->SetContainerXref(FCADImage->Converter(), this);
}

// The source must be another reference, since this one's image is dropped before the source's is
// read. Path, box and name are copied even when the source has no image.
void TkwDXFXref::ShareFrom(const TkwDXFXref& source) {
    FPath = source.FPath;
    FBox = source.FBox;
    SetName(source.Name());
    FCADImage.reset();
    FImageClass = nullptr;
    if (!source.FCADImage || !source.FImageClass) return;
    FCADImage = source.FImageClass->Create();
    if (!FCADImage) return;
    FImageClass = source.FImageClass;
    FCADImage->ShareDrawing(*source.FCADImage);
}

void TkwDXFXref::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFOwneredItem::AfterLoad(converter);
    FBox = EmptyFRect();
    TkwDXFConverter* nested = FCADImage ? FCADImage->Converter() : nullptr;
    if (!nested) return;
    // Closes the chain upwards, so searches that start in the nested database reach the host.
    nested->OwnerConverter = converter;
    if (TkwDXFEntity* model = nested->ModelLayout()) FBox = model->Box();
    if (converter) {
        nested->SetNumberOfPartsInSpline(converter->NumberOfPartsInSpline());
        nested->SetNumberOfPartsInCircle(converter->NumberOfPartsInCircle());
    }
}

int32_t TkwDXFXref::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                    const TkwCADEntityProc& finishProc) {
    TkwDXFConverter* nested = FCADImage ? FCADImage->Converter() : nullptr;
    if (!nested || !converter) return 0;
    const int32_t result = TkwDXFOwneredItem::IterateFiltered(converter, proc, finishProc);
    // The list holds the databases this reference is now drawing. Finding the nested one there
    // means the walk has come back into itself, so it ends here, without the finish call.
    if (std::find(FInvokeConverters.begin(), FInvokeConverters.end(), nested) !=
        FInvokeConverters.end())
        return result;
    auto* model = dynamic_cast<TkwDXFGroup*>(nested->ModelSpaceBlock());
    if (model) {
        FInvokeConverters.push_back(nested);
        TkwCADIterate* params = converter->Params();
        // The destructor puts everything back even when a callback throws. Its members are filled
        // by position, so their order must match the initializer below.
        struct Restore {
            TkwDXFXref* xref;
            TkwDXFConverter* host;
            TkwDXFConverter* nested;
            TkwCADIterate* params;
            TkwCADIterate saved;
            TFRect viewPortRect;
            bool viewPortCut, autoInsert;
            ~Restore() {
                if (params) *params = saved;
                nested->SetViewPortRect(viewPortRect);
                nested->SetViewPortCut(viewPortCut);
                nested->AutoInsert = autoInsert;
                // Swapping the same pair a second time undoes the first swap.
                host->SwapSHXFonts(*nested);
                xref->FInvokeConverters.pop_back();
            }
        } restore{this,
                  converter,
                  nested,
                  params,
                  params ? *params : TkwCADIterate{},
                  nested->ViewPortRect(),
                  nested->ViewPortCut(),
                  nested->AutoInsert};
        converter->SwapSHXFonts(*nested);
        nested->SetViewPortRect(converter->ViewPortRect());
        nested->SetViewPortCut(converter->ViewPortCut());
        nested->AutoInsert = converter->AutoInsert;
        if (params) {
            params->Color = 0x2FFFFFFF;  // by layer
            params->XScale = 0;
            params->YScale = 0;
        }
        // The walk runs with the host converter, which is why the host's parameters are set and
        // its fonts swapped beforehand.
        model->Iterate(converter, proc, finishProc);
    }
    // The guard's scope has closed by now, so this callback sees the host's own state again.
    if (finishProc) finishProc(this);
    return result;
}

// ----- placing a drawing

TkwDXFInsert* AddXRef(TkwDXFConverter& converter, std::unique_ptr<TkwConverterOwner> image,
                      const TkwImageClass* imageClass, std::string_view name, const TFPoint& pos,
                      const TFPoint& scale, float rotation, TkwDXFEntity* layout) {
    TkwOwned<TkwDXFXref> xref = MakeEntity<TkwDXFXref>();
    TkwOwned<TkwDXFInsert> insert = MakeEntity<TkwDXFInsert>();
    insert->SetLayer(converter.LayerByName(converter.HeadVarStruct().CLayer));
    TkwOwned<TkwDXFBlock> block = MakeBlock();
    block->AttachConverter(&converter);
    block->SetLayer(insert->Layer());
    converter.DoCreate(insert.get());
    converter.DoCreate(block.get());
    converter.DoCreate(xref.get());
    if (image) xref->AttachImage(std::move(image), imageClass, &converter);

    xref->SetName(name);
    // Kept because ownership moves to the block below, while the reference is still needed for its
    // load hooks.
    TkwDXFXref* rawXref = xref.get();
    std::string blockName = XrefFileNamePart(name);
    if (const size_t dot = blockName.find_last_of('.'); dot != std::string::npos && dot > 0)
        blockName.erase(dot);
    block->SetName(blockName);

    insert->SetPoint(pos);
    insert->SetScale(scale);
    insert->SetAngle(rotation);

    AddOwnedEntity(block.get(), std::move(xref));
    rawXref->LoadHooks(&converter);
    block->LoadHooks(&converter);
    block->SetXrefPath(name);
    block->SetFlags(TkwDXFBlock::FlagXref);

    // The database keeps both even where a list refuses them: the insert names the block.
    TkwDXFBlock* rawBlock = block.get();
    converter.Adopt(std::move(block));
    converter.GetSection(csBlocks)->AddEntity(rawBlock);
    insert->SetBlock(rawBlock);
    insert->LoadHooks(&converter);

    TkwDXFInsert* rawInsert = insert.get();
    if (auto* target = dynamic_cast<TkwDXFLayout*>(layout)) {
        auto* space = dynamic_cast<TkwDXFBlock*>(target->PaperSpaceBlock());
        // Null means there was no space for the insert; the new block already belongs to the
        // database by then.
        if (!space) return nullptr;
        {
            // A loaded block takes no entities: it is held unloaded while the insert goes in.
            struct Reload {
                TkwDXFBlock* b;
                bool loaded;
                ~Reload() { b->SetIsLoaded(loaded); }
            } reload{space, space->IsLoaded()};
            space->SetIsLoaded(false);
            converter.Adopt(std::move(insert));
            space->AddEntity(rawInsert);
            space->LoadHooks(&converter);
        }
        // Read after the insert is in and the block's hooks have run, so the layout gets the
        // block's box as it stands with the new insert.
        target->SetBox(space->Box());
    } else if (TkwDXFEntity* model = converter.ModelSpaceBlock()) {
        converter.Adopt(std::move(insert));
        model->AddEntity(rawInsert);
    } else {
        return nullptr;
    }
    return rawInsert;
}

void RegisterXrefClasses() {
    RegisterModelClass<TkwDXFXref>();
    RegisterModelClass<TkwDXFInsertXRef>();
}

}  // namespace ravlin
