// The services of the DXF reader that the reader objects call while they read: handles,
// announcements, progress, pending extended data, look-ups of table entries and the blocks of
// the layouts.
#include <algorithm>
#include <functional>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "CAD/base/Constants.h"
#include "CAD/dwgdxf/DxfDictionaries.h"
#include "CAD/dwgdxf/DxfNameTable.h"
#include "CAD/dwgdxf/DxfObject.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Converter.h"
#include "CAD/model/LineType.h"
#include "CAD/model/PenEntity.h"
#include "CAD/model/Table.h"
#include "platform/core/TextCase.h"

namespace ravlin {

TdxfReader::~TdxfReader() = default;

TdxfDictionaryLinks& TdxfReader::Dictionaries() {
    if (!FDictionaryLinks)
        FDictionaryLinks = std::make_unique<TdxfDictionaryLinks>(FConverter, FStore);
    return *FDictionaryLinks;
}

const TdxfNameRow* TdxfReader::RowOf(std::string_view AName) {
    // Compared byte for byte: a name in another case is looked up again.
    if (!FRowKnown || AName != FRowName) {
        FRowName.assign(AName);
        FRowOfName = FindDxfName(AName);
        FRowKnown = true;
    }
    return FRowOfName;
}

std::unique_ptr<TdxfObject> TdxfReader::TakeSpare(const TdxfNameRow* ARow) {
    for (auto& [row, spare] : FSpares)
        if (row == ARow && spare) return ARow->Renew(std::move(spare));
    return nullptr;
}

void TdxfReader::KeepSpare(const TdxfNameRow* ARow, std::unique_ptr<TdxfObject> AObject) {
    for (auto& [row, spare] : FSpares)
        if (row == ARow) {
            spare = std::move(AObject);
            return;
        }
    FSpares.emplace_back(ARow, std::move(AObject));
}

void TdxfReader::NoteHandle(uint64_t AHandle) {
    if (FConverter && AHandle > FConverter->MaxHandle()) FConverter->SetMaxHandle(AHandle);
}

void TdxfReader::SetMaxHandle(uint64_t AHandle) {
    if (FConverter) FConverter->SetMaxHandle(AHandle);
}

uint8_t TdxfReader::VersionFromString(std::string_view AText) const {
    if (FConverter) return FConverter->VersionFromString(AText);
    TkwDWGVersion version = TkwDWGVersion(FVersion);
    GetDWGVersionFromHeader(AText, version);
    return version;
}

void TdxfReader::DoCreate(TkwDXFEntity* AEntity) {
    if (FConverter) FConverter->DoCreate(AEntity);
}

void TdxfReader::DoProgress() {
    if (!FConverter) return;
    // The database's stop request moves its read position back to the start of its source.
    if (FConverter->Source() && FConverter->Pos() == 0) {
        FPos = FLimit;
        return;
    }
    FConverter->SetLoading(true, FData + FPos);
    if (FConverter->OnRead) FConverter->OnRead(FConverter);
}

void TdxfReader::AddExtendedData(TkwDXFEntity* AEntity, TdxfEEDItems&& AItems) {
    FEEDIndex.emplace(AEntity, FDXFEED.size());
    FDXFEED.push_back({AEntity, FStore.Store()->RefOf(AEntity), std::move(AItems)});
}

void TdxfReader::ForgetExtendedData(const TkwDXFEntity* AEntity) {
    const auto [from, to] = FEEDIndex.equal_range(AEntity);
    for (auto it = from; it != to; ++it) {
        FDXFEED[it->second] = {nullptr, {}, TdxfEEDItems()};
        ++FForgottenEED;
    }
    FEEDIndex.erase(from, to);
}

void TdxfReader::ForgetTree(TkwDXFEntity* ARoot) {
    if (!ARoot) return;
    // A block record takes its block with it.
    std::unordered_set<const TkwDXFEntity*> inTree;
    std::vector<const TkwDXFEntity*> stack{ARoot};
    while (!stack.empty()) {
        const TkwDXFEntity* e = stack.back();
        stack.pop_back();
        if (!inTree.insert(e).second) continue;
        if (const TkwDXFEntity* block = BlockOf(e)) stack.push_back(block);
        for (int32_t i = 0, n = e->Count(); i < n; ++i)
            if (const TkwDXFEntity* child = e->GetEntity(i)) stack.push_back(child);
    }
    std::erase_if(FPapers, [&](const TkwDXFEntity* b) { return inTree.count(b) != 0; });
    for (TkwDXFEntity*& chosen : FSpaceByHandle)
        if (inTree.count(chosen)) chosen = nullptr;
    if (!FExtDictOwners.empty())
        for (const TkwDXFEntity* e : inTree) ForgetExtensionDictionary(e);
    for (const TkwDXFEntity* e : inTree) ForgetExtendedData(e);
}

void TdxfReader::AttachExtensionDictionary(TkwDXFEntity* AEntity, uint64_t ADictionary) {
    if (!FConverter || !AEntity || ADictionary == 0) return;
    const uint64_t handle = AEntity->Handle();
    if (handle == 0 || FConverter->GetDictionary(handle)) return;
    TdxfDictionaryLinks& links = Dictionaries();
    TkwDXFEntity* dictionary = links.FindDictionary(ADictionary);
    if (!dictionary) dictionary = links.NewDictionary("DICTIONARY", ADictionary);
    if (FConverter->SetEntityDictionary(AEntity, dictionary) >= 0) FExtDictOwners[AEntity] = handle;
}

void TdxfReader::ForgetExtensionDictionary(const TkwDXFEntity* AEntity) {
    const auto it = FExtDictOwners.find(AEntity);
    if (it == FExtDictOwners.end()) return;
    const uint64_t handle = it->second;
    FExtDictOwners.erase(it);
    // The record names the entity; it must not outlive it.
    if (FConverter) FConverter->SetDictionary(handle, nullptr);
}

void TdxfReader::AddStyleByFont(std::string_view AFont, TkwDXFEntity* AStyle) {
    if (!AFont.empty() && AStyle) FStylesByFont.emplace(platform::FoldCase(AFont), AStyle);
}

TkwDXFEntity* TdxfReader::StyleByFont(std::string_view AFont) const {
    const auto it = FStylesByFont.find(platform::FoldCase(AFont));
    return it == FStylesByFont.end() ? nullptr : it->second;
}

namespace {

TkwDXFEntity* FindInTable(TkwDXFEntity* table, std::string_view name) {
    if (!table || table->Count() == 0) return nullptr;
    return table->FindEntByName(name);
}

// Table names are short: a byte at a time beats the library's hash, which is made for long keys.
size_t NameHash(std::string_view name) {
    uint64_t h = 14695981039346656037u;
    for (const char c : name) h = (h ^ uint8_t(c)) * 1099511628211u;
    return size_t(h ^ (h >> 29));
}

TkwDXFEntity* FindByHandle(TkwDXFEntity* table, uint64_t handle) {
    if (!table || handle == 0) return nullptr;
    return table->FindEntByHandle(handle, false, false);
}

}  // namespace

TkwDXFEntity* TdxfReader::FindEntry(std::unique_ptr<TdxfFoundEntries>& AFound, TkwDXFEntity* ATable,
                                    std::string_view AName,
                                    TkwDXFEntity* (*AAccept)(TkwDXFEntity*)) {
    if (!ATable || ATable->Count() == 0) return nullptr;
    // A plain table finds by its own name index; a name in another case is looked up again.
    const uint64_t stamp = typeid(*ATable) == typeid(TkwDXFTable)
                               ? static_cast<const TkwDXFTable*>(ATable)->NameIndexStamp()
                               : 0;
    auto find = [&] {
        TkwDXFEntity* entry = ATable->FindEntByName(AName);
        return entry && AAccept ? AAccept(entry) : entry;
    };
    if (stamp == 0) return find();
    if (!AFound) AFound = std::make_unique<TdxfFoundEntries>();
    // The places from the name's own onwards; one kept for an older state of the table is
    // free again.
    const size_t home = NameHash(AName);
    TdxfFoundEntry* free = nullptr;
    for (size_t i = 0; i < kFoundProbes; ++i) {
        TdxfFoundEntry& found = (*AFound)[(home + i) % AFound->size()];
        if (found.Stamp != stamp) {
            if (!free) free = &found;
        } else if (found.Name == AName) {
            return found.Entry;
        }
    }
    TkwDXFEntity* entry = find();
    if (entry) {
        TdxfFoundEntry& place = free ? *free : (*AFound)[home % AFound->size()];
        place.Stamp = stamp;
        place.Name.assign(AName);
        place.Entry = entry;
    }
    return entry;
}

TkwDXFEntity* TdxfReader::GetLayers(std::string_view AName) {
    if (!FConverter) return nullptr;
    return FindEntry(FFoundLayers, FConverter->GetSection(csLayers), AName.empty() ? "0" : AName);
}

TkwDXFEntity* TdxfReader::GetLTypes(std::string_view AName) {
    if (!FConverter) return nullptr;
    // Only a line type: an entry of another kind in a damaged line-type table (a layer naming
    // itself) would hold itself.
    return FindEntry(
        FFoundLTypes, FConverter->GetSection(csLTypes), AName.empty() ? "BYLAYER" : AName,
        [](TkwDXFEntity* e) -> TkwDXFEntity* { return dynamic_cast<TkwDXFLineType*>(e); });
}

bool TdxfReader::DeferByLayer(TkwDXFEntity* AEntity) {
    if (!FConverter) return false;
    const TkwStoreRef ref = FConverter->RefOf(AEntity);
    if (ref.Serial == 0) return false;
    FByLayerPending.push_back(ref);
    return true;
}

// Where the links by name are resolved, so the entities get the entry a link would have named;
// one that has been given a line type or a link since keeps it, one dropped is skipped.
void TdxfReader::ApplyDeferredByLayer() {
    std::vector<TkwStoreRef> pending;
    pending.swap(FByLayerPending);
    if (!FConverter || pending.empty()) return;
    TkwDXFEntity* byLayer = GetLTypes("BYLAYER");
    for (const TkwStoreRef& ref : pending) {
        auto* e = static_cast<TkwDXFObjectEntityLineType*>(FConverter->Resolve(ref));
        if (e && !e->LineType() && !e->LineTypeItem().Link()) e->SetLineType(byLayer);
    }
}

TkwDXFEntity* TdxfReader::GetStyles(std::string_view AName) {
    if (!FConverter) return nullptr;
    return FindInTable(FConverter->GetSection(csStyles), AName.empty() ? "STANDARD" : AName);
}

TkwDXFEntity* TdxfReader::GetDimStyles(std::string_view AName) {
    if (!FConverter) return nullptr;
    return FindInTable(FConverter->GetSection(csDimStyles), AName);
}

TkwDXFEntity* TdxfReader::GetMStyles(std::string_view AName) {
    if (!FConverter) return nullptr;
    return FindInTable(FConverter->GetSection(csMLineStyles), AName.empty() ? "STANDARD" : AName);
}

TkwDXFEntity* TdxfReader::GetBlockRecords(std::string_view AName) {
    if (!FConverter) return nullptr;
    return FindInTable(FConverter->GetSection(csBlockRecords), AName);
}

TkwDXFEntity* TdxfReader::GetHStyles(uint64_t AHandle) {
    return FConverter ? FindByHandle(FConverter->GetSection(csStyles), AHandle) : nullptr;
}

TkwDXFEntity* TdxfReader::GetHBlockRecords(uint64_t AHandle) {
    return FConverter ? FindByHandle(FConverter->GetSection(csBlockRecords), AHandle) : nullptr;
}

TkwDXFEntity* TdxfReader::GetMHStyles(uint64_t AHandle) {
    return FConverter ? FindByHandle(FConverter->GetSection(csMLineStyles), AHandle) : nullptr;
}

TkwDXFEntity* TdxfReader::GetHTableStyles(uint64_t AHandle) {
    return FConverter ? FindByHandle(FConverter->GetSection(csTableStyles), AHandle) : nullptr;
}

TkwDXFEntity* TdxfReader::GetHImageDefs(uint64_t AHandle) {
    return FConverter ? FindByHandle(FConverter->GetSection(csImageDefs), AHandle) : nullptr;
}

TkwDXFEntity* TdxfReader::GetHFields(uint64_t AHandle) {
    if (!FConverter || AHandle == 0) return nullptr;
    // While the file is read its own field list is the drawing's: a list made now would stand
    // beside it.
    TkwDXFEntity* list =
        FConverter->Status() == stLoading ? Dictionaries().FieldList() : FConverter->FieldList();
    TkwDXFEntity* field = FindByHandle(list, AHandle);
    // A placeholder goes when the read ends; the caller waits for the field itself.
    return dynamic_cast<TkwCADItem*>(field) ? nullptr : field;
}

TkwDXFEntity* TdxfReader::GetAppIDEnt(std::string_view AName) {
    if (!FConverter) return nullptr;
    return FConverter->FindOrAddTableEntry(AName, csAppID, true);
}

void TdxfReader::RegisterPaperBlock(TkwDXFEntity* ABlock) {
    if (!ABlock || std::find(FPapers.begin(), FPapers.end(), ABlock) != FPapers.end()) return;
    switch (LayoutIndexOfBlockName(ABlock->Name())) {
        case 0:
            FPapers.insert(FPapers.begin(), ABlock);
            break;
        case 1:
            FPapers.insert(FPapers.begin() + std::min<ptrdiff_t>(1, ptrdiff_t(FPapers.size())),
                           ABlock);
            break;
        case -1:
            break;
        default:
            FPapers.push_back(ABlock);
            break;
    }
}

TkwDXFEntity* TdxfReader::AddSpaceBlock(std::string_view AName) {
    TkwDXFEntity* blocks = FConverter ? FConverter->GetSection(csBlocks) : nullptr;
    if (!blocks) return nullptr;
    const bool made = !blocks->FindEntByName(AName);
    TkwDXFEntity* block = FConverter->NewNamedEntity(blocks, "TkwDXFBlock", AName);
    if (block && made) FMadePapers.push_back(block);
    return block;
}

void TdxfReader::EnsurePaperBlocks() {
    auto addBlock = [&](std::string_view name) {
        TkwDXFEntity* block = AddSpaceBlock(name);
        if (block) RegisterPaperBlock(block);
        return block != nullptr;
    };
    if (FPapers.empty() && !addBlock("*MODEL_SPACE")) return;
    if (FPapers.size() == 1) addBlock("*PAPER_SPACE");
}

void TdxfReader::UseSpaceBlockOfRecord(size_t ASpace, uint64_t ARecord) {
    if (ASpace > 1 || FSpaceByHandle[ASpace] || !FConverter) return;
    TkwDXFEntity* block = BlockOf(GetHBlockRecords(ARecord));
    const TkwDXFEntity* blocks = FConverter->GetSection(csBlocks);
    // Only a block the drawing holds, and not the one the other space took.
    if (!block || !blocks || blocks->IndexOfEntity(block) < 0) return;
    if (FSpaceByHandle[1 - ASpace] == block) return;
    FSpaceByHandle[ASpace] = block;
    // Both choices by handle stand at their places; the other blocks keep their order.
    for (TkwDXFEntity* chosen : FSpaceByHandle) std::erase(FPapers, chosen);
    // A paper space needs a model space in front of it.
    if (FPapers.empty() && !FSpaceByHandle[0])
        if (TkwDXFEntity* model = AddSpaceBlock("*MODEL_SPACE")) FPapers.push_back(model);
    for (size_t space = 0; space < 2; ++space)
        if (TkwDXFEntity* chosen = FSpaceByHandle[space])
            FPapers.insert(FPapers.begin() + ptrdiff_t(std::min(space, FPapers.size())), chosen);
}

}  // namespace ravlin
