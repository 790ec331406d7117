#include "CAD/model/PostReadPasses.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CAD/base/Colors.h"
#include "CAD/base/ExtendedData.h"
#include "CAD/base/LargeBlocks.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Layer.h"
#include "CAD/model/ReferenceHolders.h"
#include "CAD/model/Sections.h"
#include "CAD/model/SortEntsTable.h"
#include "CAD/model/XRecords.h"
#include "CAD/model/ZDepthSort.h"

namespace ravlin {

namespace {

// Remembers the objects a walk has reached: those the database stores by their place in the
// store (without a look-up each), any other by address. A pass makes a walk for every block and
// object tree: one after the other they share a table of places, each walk's marks told apart
// by its number, so that a walk neither clears nor allocates what the one before it had.
class TkwReachedObjects {
public:
    explicit TkwReachedObjects(const TkwDXFConverter* AConv) : FConv(AConv) {}
    // Forgets what the walks before reached.
    void NextWalk() {
        ++FWalk;
        if (!FOthers.empty()) FOthers.clear();
    }
    // True the first time of a walk only. Asked for every object a walk reaches: the rare
    // cases, an object outside the store and a place past the marks, go out of line.
    bool Reach(const TkwDXFEntity* AObject) {
        const TkwStoreRef ref = FConv ? FConv->RefOf(AObject) : TkwStoreRef{};
        if (ref.Serial == 0) return ReachOther(AObject);
        if (ref.Slot >= FMarks.size()) MarkUpTo(ref.Slot);
        const uint64_t mark = uint64_t(FWalk) << 32 | ref.Serial;
        return std::exchange(FMarks[ref.Slot], mark) != mark;
    }

private:
    [[gnu::noinline]] bool ReachOther(const TkwDXFEntity* AObject) {
        return FOthers.insert(AObject).second;
    }
    [[gnu::noinline]] void MarkUpTo(uint32_t slot) {
        FMarks.resize(std::max<size_t>(size_t(slot) + 1, FMarks.size() * 3 / 2 + 64), 0);
    }

    const TkwDXFConverter* FConv;
    // The number of the walk that reached the object at each place, and the object's serial;
    // a drawing's worth is one large block.
    std::vector<uint64_t, TkwLargeBlockAllocator<uint64_t>> FMarks;
    uint32_t FWalk = 0;
    std::unordered_set<const TkwDXFEntity*> FOthers;
};

// The walks of one pass. A visit may start a walk of its own (an insert loading its block)
// before the walk that visits is done: such a walk takes the next level, so that each walk
// has its own marks and path, as when each was made anew.
class TkwWalks {
public:
    explicit TkwWalks(const TkwDXFConverter* conv) : FConv(conv) {}

    // Children before their parent, each once: a damaged file can make an object hold one
    // that holds it again, and deep trees must not exhaust the stack.
    template <class Visit>
    void PostOrder(TkwDXFEntity* root, Visit visit) {
        if (FDepth == FLevels.size()) FLevels.push_back(std::make_unique<Level>(FConv));
        Level& level = *FLevels[FDepth];
        ++FDepth;
        struct Leave {
            size_t& Depth;
            ~Leave() { --Depth; }
        } leave{FDepth};
        TkwReachedObjects& seen = level.Reached;
        seen.NextWalk();
        seen.Reach(root);
        auto& path = level.Path;
        path.clear();
        path.emplace_back(root, 0);
        while (!path.empty()) {
            auto& [e, next] = path.back();
            if (next < e->Count()) {
                TkwDXFEntity* child = e->GetEntity(next++);
                if (child && seen.Reach(child)) path.emplace_back(child, 0);
                continue;
            }
            TkwDXFEntity* done = e;
            path.pop_back();
            visit(done);
        }
    }

private:
    struct Level {
        explicit Level(const TkwDXFConverter* conv) : Reached(conv) {}
        TkwReachedObjects Reached;
        std::vector<std::pair<TkwDXFEntity*, int32_t>> Path;
    };

    const TkwDXFConverter* FConv;
    std::vector<std::unique_ptr<Level>> FLevels;
    size_t FDepth = 0;
};

void ResolveTree(TkwWalks& walks, TkwDXFConverter* conv, TkwDXFEntity* root) {
    walks.PostOrder(root, [conv](TkwDXFEntity* e) { e->ResolveReferences(conv); });
}

// Each entry's children, then the entry; the table last.
void ResolveTwoLevel(TkwDXFConverter* conv, TkwDXFEntity* table) {
    if (!table) return;
    for (int32_t i = 0; i < table->Count(); ++i) {
        TkwDXFEntity* entry = table->GetEntity(i);
        if (!entry) continue;
        for (int32_t j = 0; j < entry->Count(); ++j)
            if (TkwDXFEntity* child = entry->GetEntity(j)) child->ResolveReferences(conv);
        entry->ResolveReferences(conv);
    }
    table->ResolveReferences(conv);
}

void LoadTree(TkwWalks& walks, TkwDXFConverter* conv, TkwDXFEntity* root) {
    walks.PostOrder(root, [conv](TkwDXFEntity* e) { conv->Loads(e); });
}

struct TkwStandardDictionary {
    std::string_view LongName;
    std::string_view ShortName;
    std::optional<TConvSection> Slot;  // the section the database keeps it as, if any
    std::string_view ClassName;
};

constexpr TkwStandardDictionary StandardDictionaries[] = {
    {"ACAD_LAYOUT", "LAYOUTS", csLayouts, "TkwDXFDictionary"},
    {"ACAD_IMAGE_DICT", "IMAGEDEFS", csImageDefs, "TkwDXFDictionary"},
    {"ACAD_MLINESTYLE", "MLINESTYLES", csMLineStyles, "TkwDXFDictionary"},
    {"ACAD_TABLESTYLE", "TABLESTYLES", csTableStyles, "TkwDXFDictionary"},
    {"ACAD_PLOTSETTINGS", "PLOTSETTINGS", std::nullopt, "TkwDXFDictionary"},
    {"ACAD_IMAGE_VARS", "RASTERVARIABLES", std::nullopt, "TkwCADRasterVariables"},
    {"ACAD_WIPEOUT_VARS", "WIPEOUTVARIABLES", std::nullopt, "TkwCADWipeoutVariables"},
    {"AcDbVariableDictionary", "AcDbVariableDictionary", std::nullopt, "TkwDXFDictionary"},
    {"ACAD_COLOR", "COLORS", std::nullopt, "TkwDXFDictionary"},
    {"ACAD_SCALELIST", "SCALELIST", std::nullopt, "TkwDXFDictionary"},
    {"ACAD_MATERIAL", "MATERIALS", std::nullopt, "TkwDXFDictionary"},
    {"ACAD_FIELDLIST", "FIELDLIST", std::nullopt, "TkwDXFFieldList"},
};

// A class not registered in this build stands as a plain dictionary.
TkwOwned<> NewStandardObject(std::string_view className) {
    if (TkwOwned<> made = NewEntityOfClass(className)) return made;
    return NewEntityOfClass("TkwDXFDictionary");
}

TkwDXFEntity* ChildByHandle(TkwDXFEntity* group, uint64_t handle) {
    for (int32_t i = 0; i < group->Count(); ++i)
        if (TkwDXFEntity* child = group->GetEntity(i); child && child->Handle() == handle)
            return child;
    return nullptr;
}

// The root's entry of that name, taken out of the root (exact name, as files store it); the
// store still keeps it.
TkwDXFEntity* TakeEntry(TkwDXFEntity* root, std::string_view name) {
    for (int32_t i = 0; i < root->Count(); ++i)
        if (TkwDXFEntity* entry = root->GetEntity(i); entry && entry->Name() == name)
            return root->DeleteEntity(i);
    return nullptr;
}

// The layouts' links, asked of each block: a layout is cast once, again only when another
// object takes its place (known by its place in the store and its serial there).
class TkwLayoutLinks {
public:
    explicit TkwLayoutLinks(TkwDXFConverter* conv) : FConv(conv) {}

    bool IsLayoutBlock(const TkwDXFEntity* block) {
        const int32_t n = FConv->LayoutsCount();
        if (FLinks.size() < size_t(std::max(n, 0))) FLinks.resize(size_t(n));
        for (int32_t i = 0; i < n; ++i) {
            TkwDXFEntity* layout = FConv->GetLayout(i);
            const TkwStoreRef ref = FConv->RefOf(layout);
            Known& known = FLinks[size_t(i)];
            if (ref.Serial == 0 || ref.Slot != known.Ref.Slot || ref.Serial != known.Ref.Serial)
                known = {ref, dynamic_cast<IkwLayoutLink*>(layout)};
            if (known.Link && known.Link->AssignedPaperSpaceBlock() == block) return true;
        }
        return false;
    }

private:
    struct Known {
        TkwStoreRef Ref;
        IkwLayoutLink* Link = nullptr;
    };
    TkwDXFConverter* FConv;
    std::vector<Known> FLinks;
};

}  // namespace

void LoadStandardDictionaries(TkwDXFConverter* AConverter, uint64_t ARootHandle) {
    TkwDXFGroup* objects = AConverter->GetSection(csObjects);
    if (!objects) return;
    for (const TkwStandardDictionary& row : StandardDictionaries) {
        if (row.Slot && AConverter->GetSection(*row.Slot)) continue;
        TkwDXFEntity* moved = nullptr;
        if (objects->Count() != 0) {
            TkwDXFEntity* root = ChildByHandle(objects, ARootHandle);
            if (!root) continue;
            moved = TakeEntry(root, row.LongName);
        }
        if (!moved) moved = AConverter->Adopt(NewStandardObject(row.ClassName));
        if (!moved) continue;
        moved->AttachConverter(AConverter);
        moved->SetName(row.ShortName);
        // Taken by OBJECTS, which binds the database's fields by the short name.
        if (objects->AddEntity(moved) < 0) AConverter->DropObject(moved);
    }
}

void ResolveLoadedReferences(TkwDXFConverter* AConverter) {
    TkwDXFConverter* conv = AConverter;
    if (TkwDXFSection* main = conv->Main()) {
        main->ResolveReferences(conv);
        if (TkwDXFEntity* header = main->FindEntByName("HEADER")) header->ResolveReferences(conv);
    }
    ResolveTwoLevel(conv, conv->GetSection(csStyles));
    for (TConvSection sorted : {csLTypes, csLayers}) {
        TkwDXFGroup* table = conv->GetSection(sorted);
        ResolveTwoLevel(conv, table);
        if (table) table->SortChildrenByHandle();
    }
    ResolveTwoLevel(conv, conv->GetSection(csDimStyles));
    ResolveTwoLevel(conv, conv->GetSection(csBlockRecords));
    TkwWalks walks(conv);
    if (TkwDXFGroup* objects = conv->GetSection(csObjects)) {
        TkwDXFGroup* layouts = conv->GetSection(csLayouts);
        for (int32_t i = 0; i < objects->Count(); ++i) {
            TkwDXFEntity* child = objects->GetEntity(i);
            if (child == layouts)
                ResolveTwoLevel(conv, child);
            else if (child)
                ResolveTree(walks, conv, child);
        }
    }
    if (TkwDXFGroup* blocks = conv->GetSection(csBlocks)) ResolveTree(walks, conv, blocks);
}

void LoadReadDrawing(TkwDXFConverter* AConverter) {
    TkwDXFConverter* conv = AConverter;
    conv->SetStatus(stDefault);
    for (TConvSection s : {csStyles, csLTypes, csLayers, csDimStyles})
        if (TkwDXFGroup* table = conv->GetSection(s))
            for (int32_t i = 0; i < table->Count(); ++i) conv->Loads(table->GetEntity(i));
    TkwWalks walks(conv);
    if (TkwDXFGroup* objects = conv->GetSection(csObjects)) {
        TkwDXFGroup* layouts = conv->GetSection(csLayouts);
        for (int32_t i = 0; i < objects->Count(); ++i)
            if (TkwDXFEntity* child = objects->GetEntity(i); child && child != layouts)
                LoadTree(walks, conv, child);
    }
    // An insert whose block is not loaded yet hands the block here; a block that inserts
    // itself is loaded once.
    std::set<TkwDXFEntity*> loading;
    conv->OnLoad = [conv, &loading, &walks](TkwDXFEntity* block) -> int32_t {
        if (!loading.insert(block).second) return 0;
        struct Done {
            std::set<TkwDXFEntity*>& Set;
            TkwDXFEntity* Block;
            ~Done() { Set.erase(Block); }
        } done{loading, block};
        LoadTree(walks, conv, block);
        return 0;
    };
    struct Uninstall {
        TkwDXFConverter* Conv;
        ~Uninstall() { Conv->OnLoad = nullptr; }
    } uninstall{conv};
    TkwLayoutLinks layoutLinks(conv);
    if (TkwDXFGroup* blocks = conv->GetSection(csBlocks))
        for (int32_t i = 0; i < blocks->Count(); ++i)
            if (TkwDXFEntity* block = blocks->GetEntity(i);
                block && !layoutLinks.IsLayoutBlock(block))
                conv->OnLoad(block);
    for (int32_t i = 0; i < conv->LayoutsCount(); ++i)
        if (auto* link = dynamic_cast<IkwLayoutLink*>(conv->GetLayout(i)))
            if (TkwDXFEntity* block = link->AssignedPaperSpaceBlock()) LoadTree(walks, conv, block);
    for (int32_t i = 0; i < conv->LayoutsCount(); ++i) conv->Loads(conv->GetLayout(i));
}

}  // namespace ravlin

namespace ravlin {

namespace {

// 0x00RRGGBB as files store it, 0x00BBGGRR as the colour holds it.
uint32_t SwapRedBlue(uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

void ApplyRoundTripColors(TkwDXFEntity* layer, const TkwCADExtendedData& data) {
    std::string tag;
    for (int32_t i = 0; i < data.DataCount(); ++i) {
        const TkwExtData& item = data.Item(i);
        if (item.EType == edtString && item.ECode == 102) {
            tag = item.Bytes;
        } else if (item.EType == edtInt && item.ECode == 90 && tag == "COLORTRUE") {
            TkwColorCAD color;
            MakeColorCAD(acRGBColor, SwapRedBlue(uint32_t(item.Int) & 0xFFFFFF), color);
            layer->SetColorCAD(color);
            tag.clear();
        } else if (item.EType == edtInt16 && item.ECode == 70 && tag == "COLORACI") {
            TkwColorCAD color;
            MakeColorCAD(acIndexColor, uint32_t(item.Int16) & 0xFF, color);
            layer->SetColorCAD(color);
            tag.clear();
        }
    }
}

}  // namespace

void TkwDXFConverter::ApplyLayerColorRoundTrip() {
    // The objects by handle, the first of equal handles found: sorted once, in one block.
    std::vector<std::pair<uint64_t, TkwDXFEntity*>> objects;
    if (FObjectsSection) {
        objects.reserve(size_t(FObjectsSection->Count()));
        for (int32_t i = 0; i < FObjectsSection->Count(); ++i)
            if (TkwDXFEntity* child = FObjectsSection->GetEntity(i))
                objects.emplace_back(child->Handle(), child);
        std::stable_sort(objects.begin(), objects.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    auto objectOf = [&objects](uint64_t handle) -> TkwDXFEntity* {
        const auto it =
            std::lower_bound(objects.begin(), objects.end(), handle,
                             [](const auto& object, uint64_t h) { return object.first < h; });
        return handle && it != objects.end() && it->first == handle ? it->second : nullptr;
    };
    // By key, so a record freed on the way cannot make the walk skip or repeat one.
    for (auto it = FEntityDictionaries.begin(); it != FEntityDictionaries.end();) {
        const uint64_t key = it->first;
        TkwDictionaryItem& record = it->second;
        TkwDXFEntity* layer = ObjectAs<TkwDXFLayer>(record.Entity());
        if (layer) {
            uint64_t handle = record.Link() ? record.Link()->Handle()
                                            : (record.Item() ? record.Item()->Handle() : 0);
            TkwDXFEntity* found = objectOf(handle);
            if (!found) {
                FEntityDictionaries.extract(it);
            } else {
                record.SetItem(found);
                auto* xrec = ObjectAs<TkwDXFXRecord>(found->FindEntByName("ACAD_XREC_ROUNDTRIP"));
                if (xrec && xrec->Data()) ApplyRoundTripColors(layer, *xrec->Data());
            }
        }
        it = FEntityDictionaries.upper_bound(key);
    }
}

void TkwDXFConverter::SortEntities() {
    if (!FBlockRecords) {
        SortEntitiesInZDepth();
        return;
    }
    for (int32_t i = 0; i < FBlockRecords->Count(); ++i) {
        auto* record = dynamic_cast<TkwDXFBlockRecord*>(FBlockRecords->GetEntity(i));
        TkwDXFEntity* dictionary = record ? GetDictionary(record->Handle()) : nullptr;
        if (!dictionary) continue;
        auto* table =
            dynamic_cast<TkwDXFSortEntsTable*>(dictionary->FindEntByName("ACAD_SORTENTS"));
        if (!table) continue;
        TkwDXFEntity* block = table->SortObject();
        if (auto* named = dynamic_cast<TkwDXFBlockRecord*>(block)) block = named->Block();
        if (!table->SortObject()) block = record->Block();
        SortEntitiesByHandle(table, block);
    }
}

bool TkwDXFConverter::SortEntitiesInZDepth() {
    return ravlin::SortEntitiesInZDepth(ModelSpaceBlock());
}

void TkwDXFConverter::SortEntitiesByHandle(TkwDXFEntity* ATable, TkwDXFEntity* ABlock) {
    if (auto* table = dynamic_cast<TkwDXFSortEntsTable*>(ATable); table && ABlock)
        table->SortEntities(ABlock);
}

}  // namespace ravlin
