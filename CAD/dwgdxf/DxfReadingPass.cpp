// One complete read of a DXF file into a drawing database: the object tree from the root
// reader, then the steps that make the drawing complete: the root dictionary, the standard
// table entries, the layout blocks and layouts, and the extended data of every entity.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "CAD/dwgdxf/DxfDictionaries.h"
#include "CAD/dwgdxf/DxfSections.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/ExtendedDataItem.h"
#include "CAD/model/LayoutSetup.h"
#include "CAD/model/PostReadPasses.h"
#include "CAD/model/ViewState.h"
#include "platform/core/TextCase.h"

namespace ravlin {

namespace {

std::string ReadErrorMessage(int32_t line, std::string_view value, const char* cause) {
    const int n = std::snprintf(nullptr, 0, "DXF read error on line %d: %.*s\r\n%s", line,
                                int(value.size()), value.data(), cause);
    std::string message(size_t(n > 0 ? n : 0), '\0');
    std::snprintf(message.data(), message.size() + 1, "DXF read error on line %d: %.*s\r\n%s", line,
                  int(value.size()), value.data(), cause);
    return message;
}

// Moves the child at `from` to `to` (to <= from), keeping the order of the others. Exchanges
// tell nobody, so the entry keeps its owner, name index line and extension dictionary.
void MoveChild(TkwDXFEntity* group, int32_t from, int32_t to) {
    for (int32_t i = from; i > to; --i) group->ExchangeEntity(i, i - 1);
}

// Puts the named entries first, in the order given.
void MoveEntryToFront(TkwDXFEntity* table, std::initializer_list<std::string_view> names) {
    int32_t next = 0;
    for (std::string_view name : names)
        if (TkwDXFEntity* entry = table->FindEntByName(name)) {
            const int32_t at = table->IndexOfEntity(entry);
            if (at < next) continue;
            MoveChild(table, at, next++);
        }
}

void SortByHandle(TkwDXFEntity* table) {
    if (auto* group = dynamic_cast<TkwDXFGroup*>(table)) group->SortChildrenByHandle();
}

IkwLayoutLink* LayoutLink(TkwDXFEntity* layout) {
    return dynamic_cast<IkwLayoutLink*>(layout);
}

}  // namespace

void TdxfReader::Read() {
    if (!FConverter) throw platform::EReadError("No drawing to read into");
    FConverter->Clear();
    FConverter->SetLoading(true, FData);
    FPos = FPrev = 0;
    FPapers.clear();
    FSpaceByHandle[0] = FSpaceByHandle[1] = nullptr;
    FMadePapers.clear();
    FByLayerPending.clear();
    if (FConverter->OnBeforeRead) FConverter->OnBeforeRead(FConverter);
    std::string error;
    try {
        TdxfMain root(FConverter);
        try {
            root.Read(*this);
        } catch (const std::exception& e) {
            // What was read is finished as after a complete read before the error goes on.
            error = ReadErrorMessage(FLine, Value(), e.what());
        }
        EnsureNamedObjects();
        FConverter->FillMainSection();
        ApplyReadDefaults();
        TakeStandardDictionaries();
        KeepHeldPaperBlocks();
        DropUnusedMadePapers();
        EnsurePaperBlocks();
        FixLayouts(FPapers.size() > 0 ? FPapers[0] : nullptr,
                   FPapers.size() > 1 ? FPapers[1] : nullptr);
        FConverter->ApplyLayerColorRoundTrip();
        Dictionaries().Finish([this](TkwDXFEntity* e) { ForgetExtendedData(e); });
        ApplyDeferredByLayer();
        ResolveLoadedReferences(FConverter);
        PutStandardEntriesFirst();
        LoadReadDrawing(FConverter);
        LoadViewportsAndApplications();
        DistributeExtendedData();
    } catch (...) {
        FByLayerPending.clear();
        Dictionaries().Finish([this](TkwDXFEntity* e) { ForgetExtendedData(e); });
        FDXFEED.clear();
        FEEDIndex.clear();
        EndLoading();
        throw;
    }
    if (!error.empty()) {
        EndLoading();
        throw platform::EReadError(error);
    }
    if (FConverter->OnAfterRead) FConverter->OnAfterRead(FConverter);
    EndLoading();
}

// Also after a failed read: the drawing is finished with what was read.
void TdxfReader::EndLoading() {
    FExtDictOwners.clear();
    FConverter->SetLoading(false, FData + FLimit);
    FConverter->SortEntities();
}

// The entries of the tables the drawing's load pass leaves alone: a loaded VPORT entry tells
// the drawing that it has its own view.
void TdxfReader::LoadViewportsAndApplications() {
    for (TConvSection s : {csVPorts, csAppID})
        if (TkwDXFGroup* table = FConverter->GetSection(s))
            for (int32_t i = 0; i < table->Count(); ++i) FConverter->Loads(table->GetEntity(i));
}

TkwDXFEntity* TdxfReader::NamedObjects() {
    return FStore.Store()->Resolve(FNamedObjects);
}

void TdxfReader::SetNamedObjects(TkwDXFEntity* ADictionary) {
    FNamedObjects = FStore.Store()->RefOf(ADictionary);
}

void TdxfReader::EnsureNamedObjects() {
    TkwDXFEntity* objects = FConverter->GetSection(csObjects);
    if (NamedObjects() || !objects || objects->Count() > 0) return;
    TkwDXFEntity* dictionary =
        FConverter->NewNamedEntity(nullptr, "TkwDXFDictionary", "DICTIONARY");
    if (!dictionary) return;
    // The root dictionary is numbered at once, before the objects the library adds.
    const TConvStatus status = FConverter->Status();
    FConverter->SetStatus(stDefault);
    FConverter->RegisterHandle(dictionary);
    FConverter->SetStatus(status);
    if (!objects->InsertEntity(0, dictionary)) {
        TkwOwned<> drop(dictionary);
        return;
    }
    SetNamedObjects(dictionary);
}

// The file's standard dictionaries take the place of the database's own: its layouts and image
// definitions are dropped first, since a dictionary the database keeps already stays.
void TdxfReader::TakeStandardDictionaries() {
    TkwDXFGroup* objects = FConverter->GetSection(csObjects);
    if (!objects) return;
    TkwDXFEntity* root = NamedObjects();
    if (root && objects->IndexOfEntity(root) >= 0)
        for (TConvSection slot : {csImageDefs, csLayouts}) {
            TkwDXFGroup* own = FConverter->GetSection(slot);
            if (!own || objects->IndexOfEntity(own) < 0) continue;
            // Its layouts wait for handles like everything the database made before the read.
            for (int32_t i = 0; i < own->Count(); ++i) {
                if (IkwLayoutLink* link = LayoutLink(own->GetEntity(i)))
                    link->SetPaperSpaceBlock(nullptr);
                FConverter->ForgetGeneratedHandle(own->GetEntity(i));
                ForgetExtendedData(own->GetEntity(i));
            }
            objects->RemoveEntity(own);
            TkwOwned<> drop(own);
        }
    root = NamedObjects();
    LoadStandardDictionaries(FConverter, root ? root->Handle() : 0);
    if (FConverter->GetSection(csLayouts)) return;
    // A layout dictionary the file names but never holds.
    TkwDXFEntity* entry = objects->FindEntByName("LAYOUTS");
    if (entry && Dictionaries().FindCADItem(entry->Handle()) == entry)
        Dictionaries().ReplaceByDictionary(entry);
    else
        FConverter->NewNamedEntity(objects, "TkwDXFDictionary", "LAYOUTS");
}

void TdxfReader::ApplyReadDefaults() {
    FConverter->FindOrAddTableEntry("STANDARD", csStyles, true);
    for (std::string_view name : {"BYBLOCK", "BYLAYER", "CONTINUOUS"})
        FConverter->FindOrAddTableEntry(name, csLTypes, true);
    FConverter->LayerByName("0");
    PutStandardEntriesFirst();
    if (!FActiveVPort)
        if (TkwDXFEntity* vports = FConverter->GetSection(csVPorts))
            for (int32_t i = 0; i < vports->Count() && !FActiveVPort; ++i)
                if (platform::SameText(vports->GetEntity(i)->Name(), "*ACTIVE"))
                    FActiveVPort = vports->GetEntity(i);
    if (FActiveVPort) ravlin::SetActiveVPort(*FConverter, FActiveVPort);
}

// The tables in handle order, the standard entries in front; resolving references sorts the
// tables by handle again, so this runs once more after it.
void TdxfReader::PutStandardEntriesFirst() {
    if (TkwDXFEntity* lineTypes = FConverter->GetSection(csLTypes)) {
        SortByHandle(lineTypes);
        MoveEntryToFront(lineTypes, {"BYBLOCK", "BYLAYER", "CONTINUOUS"});
    }
    if (TkwDXFEntity* layers = FConverter->GetSection(csLayers)) {
        SortByHandle(layers);
        MoveEntryToFront(layers, {"0"});
    }
}

// Only blocks the drawing holds become layout blocks: one the read met and then dropped with
// whatever held it is gone. Compared by address only, as it may be freed.
void TdxfReader::KeepHeldPaperBlocks() {
    const TkwDXFEntity* blocks = FConverter->GetSection(csBlocks);
    std::erase_if(FPapers,
                  [&](const TkwDXFEntity* b) { return !blocks || blocks->IndexOfEntity(b) < 0; });
}

void TdxfReader::DropUnusedMadePapers() {
    TkwDXFGroup* blocks = FConverter->GetSection(csBlocks);
    for (TkwDXFEntity* made : FMadePapers) {
        const auto at = std::find(FPapers.begin(), FPapers.end(), made);
        if (at == FPapers.end() || at - FPapers.begin() < 2 || made->Count() > 0) continue;
        FPapers.erase(at);
        ForgetExtendedData(made);
        if (blocks) FConverter->DeleteBlock(made, true);
    }
    FMadePapers.clear();
}

void TdxfReader::FixLayouts(TkwDXFEntity* AModel, TkwDXFEntity* APaper) {
    SetupReadLayouts(*FConverter, AModel, APaper, [this](TkwDXFEntity* freed) {
        ForgetExtendedData(freed);
        std::erase(FPapers, freed);
        // A block's record goes with it.
        if (auto* link = dynamic_cast<IkwBlockLink*>(freed))
            ForgetExtendedData(link->BlockRecord());
    });
}

void TdxfReader::DistributeExtendedData() {
    for (auto it = FDXFEED.rbegin(); it != FDXFEED.rend(); ++it) {
        TkwDXFEntity* entity = it->Entity;
        // Dropped by the database since: its memory may be gone, so it is never read.
        if (!entity || (it->Ref.Serial != 0 && FStore.Store()->Resolve(it->Ref) != entity))
            continue;
        // Entities of files without handles get theirs now, so their data has a key.
        if (entity->Handle() == 0) {
            uint64_t handle = 0;
            FConverter->ProvideHandle(handle);
            entity->SetHandle(handle);
        }
        TdxfEEDItems& items = it->Items;
        for (size_t i = 0; i < items.Count(); ++i) {
            TkwDXFEntity* appID = GetAppIDEnt(items.Item(i).first);
            if (!appID) continue;
            if (appID->Handle() == 0) {
                uint64_t handle = 0;
                FConverter->ProvideHandle(handle);
                appID->SetHandle(handle);
            }
            FConverter->SetEntityEEDItem(
                entity, std::make_unique<TkwExtendedDataItem>(items.Take(i)), appID->Handle());
        }
    }
    FDXFEED.clear();
    FEEDIndex.clear();
    FForgottenEED = 0;
}

}  // namespace ravlin
