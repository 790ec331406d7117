// Named entries, blocks and layouts of a drawing database.
#include <charconv>

#include "CAD/base/TextUtils.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ConverterExtented.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Layer.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

namespace {

// A loading drawing names its layers as its file does, also with names the check refuses: a
// layer named only by an entity or the header must not end the whole load.
void NameEntry(TkwDXFEntity& entry, std::string_view name, bool loading) {
    auto* layer = loading ? dynamic_cast<TkwDXFLayer*>(&entry) : nullptr;
    if (!layer) {
        entry.SetName(name);
        return;
    }
    // The layer's own setting is put back afterwards, so later renames are checked as before.
    const bool check = layer->IsCheckName();
    layer->SetIsCheckName(false);
    layer->SetName(name);
    layer->SetIsCheckName(check);
}

}  // namespace

// Finds by name alone: an existing entry is returned whatever its class, so callers cast the
// result. Without an owner the new entity is kept by the store but listed nowhere.
TkwDXFEntity* TkwDXFConverter::NewNamedEntity(TkwDXFEntity* owner, std::string_view className,
                                              std::string_view name) {
    if (owner)
        if (TkwDXFEntity* existing = owner->FindEntByName(name)) return existing;
    TkwOwned<> made = NewEntityOfClass(className);
    if (!made) return nullptr;
    DoCreate(made.get());
    TkwDXFEntity* created = Adopt(std::move(made));
    NameEntry(*created, name, FStatus == stLoading);
    if (owner && owner->AddEntity(created) < 0) {
        // The store has owned the entity since Adopt, so a refused one must be dropped through it.
        DropObject(created);
        return nullptr;
    }
    return created;
}

// Even a pure lookup may create the section, since FindOrAddSection runs before addIfMissing is
// looked at. Load hooks run here only for an entry that was just made.
TkwDXFEntity* TkwDXFConverter::FindOrAddTableEntry(std::string_view name, TConvSection section,
                                                   bool addIfMissing) {
    TkwDXFGroup* group = FindOrAddSection(section);
    if (!group) return nullptr;
    if (TkwDXFEntity* entry = group->FindEntByName(name)) return entry;
    if (!addIfMissing) return nullptr;
    TkwDXFEntity* entry = NewNamedEntity(group, ConvSections[section].EntryClassName, name);
    if (entry) Loads(entry);
    return entry;
}

// Never a plain lookup: an unknown layer name adds a layer. Line types, layouts and blocks below
// are only searched for.
TkwDXFEntity* TkwDXFConverter::LayerByName(std::string_view name) {
    return FindOrAddTableEntry(name, csLayers, true);
}

TkwDXFEntity* TkwDXFConverter::DimensionStyleByName(std::string_view name) {
    return FindOrAddTableEntry(name, csDimStyles, true);
}

TkwDXFEntity* TkwDXFConverter::StyleByName(std::string_view name) {
    // Styles are looked up and added in upper case, so "Arial" asks for "ARIAL"; an empty name
    // means STANDARD.
    std::string upper = name.empty() ? std::string("STANDARD") : UpperCaseAscii(name);
    return FindOrAddTableEntry(upper, csStyles, true);
}

// The first style in table order wins when several share the font.
TkwDXFEntity* TkwDXFConverter::StyleByPrimaryFont(std::string_view name) const {
    if (name.empty() || !FStyles) return nullptr;
    for (int32_t i = 0, n = FStyles->Count(); i < n; ++i) {
        TkwDXFEntity* style = FStyles->GetEntity(i);
        auto* link = dynamic_cast<const IkwTextStyleLink*>(style);
        if (link && link->PrimaryFont() == name) return style;
    }
    return nullptr;
}

TkwDXFEntity* TkwDXFConverter::LTypeByName(std::string_view name) const {
    return FLTypes ? FLTypes->FindEntByName(name) : nullptr;
}

TkwDXFEntity* TkwDXFConverter::LayoutByName(std::string_view name) const {
    return FLayouts ? FLayouts->FindEntByName(name) : nullptr;
}

TkwDXFEntity* TkwDXFConverter::BlockByName(std::string_view name) const {
    return FBlocksSection ? FBlocksSection->FindEntByName(name) : nullptr;
}

// An existing line type is returned with its own pattern; the given parts serve only a new one.
TkwDXFEntity* TkwDXFConverter::AddStandardLineType(std::string_view name, bool uniform,
                                                   int32_t highIndex,
                                                   std::span<const double> parts) {
    if (TkwDXFEntity* existing = LTypeByName(name)) return existing;
    TkwDXFEntity* lineType = FindOrAddTableEntry(name, csLTypes, true);
    auto* link = dynamic_cast<IkwLineTypeLink*>(lineType);
    if (!link) return lineType;
    // highIndex is the last index, not a count: 3 takes four parts, -1 takes none, and 5 with four
    // parts is cut to four. Widening before adding one keeps the largest int32_t from overflowing.
    const size_t count = highIndex < 0 ? 0 : std::min(parts.size(), size_t(highIndex) + 1);
    link->SetDashPattern(parts.first(count), uniform);
    // The hooks first ran inside FindOrAddTableEntry, before there was a pattern; this run sees
    // it.
    Loads(lineType);
    return lineType;
}

int32_t TkwDXFConverter::AddLayout(TkwDXFEntity* layout) {
    if (!layout || !FLayouts) return -1;
    layout->AttachConverter(this);
    return FLayouts->AddEntity(layout);
}

// An index out of range gives null, so callers may ask for layout 0 or 1 without checking the
// count.
TkwDXFEntity* TkwDXFConverter::GetLayout(int32_t index) const {
    if (!FLayouts || index < 0 || index >= FLayouts->Count()) return nullptr;
    return FLayouts->GetEntity(index);
}

TkwDXFEntity* TkwDXFConverter::ModelSpaceBlock() const {
    auto* model = dynamic_cast<IkwLayoutLink*>(GetLayout(0));
    return model ? model->PaperSpaceBlock() : nullptr;
}

// Reaches only entities listed directly in the model space block; for others it returns false and
// changes nothing. Without doFree the entity is unlisted but not dropped.
bool TkwDXFConverter::RemoveEntity(TkwDXFEntity* entity, bool doFree) {
    TkwDXFEntity* block = ModelSpaceBlock();
    if (!block || !entity || !block->RemoveEntity(entity)) return false;
    if (doFree) {
        // Out of its list the entity no longer reaches the database: drop its records here.
        RemoveEntityEEDItems(entity);
        DropObject(entity);
    }
    return true;
}

bool TkwDXFConverter::DeleteBlock(TkwDXFEntity* block, bool doFree) {
    if (!ExtractFromTable(FBlocksSection, block)) return false;
    if (doFree) {
        RemoveEntityEEDItems(block);
        DropObject(block);
    }
    return true;
}

// Drops the empty layouts from index 2 on together with their blocks; the model and paper layouts
// are not looked at in the loop.
void TkwDXFConverter::CleaningLayouts(bool deletePSpace) {
    // The batch puts off the sweep, so all these drops share one.
    TkwDropBatch batch(this);
    // The index moves on only past a layout that stays. With 2 and 3 empty, deleting 2 moves the
    // old 3 into its place, where the next round finds it.
    for (int32_t i = 2; i < LayoutsCount();) {
        TkwDXFEntity* layout = GetLayout(i);
        auto* link = dynamic_cast<IkwLayoutLink*>(layout);
        if (!link || !link->IsEmpty()) {
            ++i;
            continue;
        }
        if (TkwDXFEntity* block = link->AssignedPaperSpaceBlock()) {
            // Unlinked first, so the layout does not go on naming a dropped block.
            link->SetPaperSpaceBlock(nullptr);
            DeleteBlock(block, true);
        }
        DropObject(FLayouts->DeleteEntity(i));
    }
    // After the loop, because deleting index 1 earlier would shift the others down and the walk
    // from 2 would miss one.
    if (deletePSpace) DeletePaperLayout();
}

// Layouts are known by position: once this one is gone, the former paper layout answers to index
// 0.
void TkwDXFConverter::DeleteModelLayout() {
    if (LayoutsCount() >= 1) DropObject(FLayouts->DeleteEntity(0));
}

void TkwDXFConverter::DeletePaperLayout() {
    if (LayoutsCount() >= 2) DropObject(FLayouts->DeleteEntity(1));
}

TkwDXFEntity* TkwDXFConverter::FieldList() {
    if (FFieldList) return FFieldList;
    if (!FObjectsSection) return nullptr;
    if (TkwDXFEntity* found = FObjectsSection->FindEntByName("FIELDLIST")) return found;
    // The slot FFieldList is not set here; later calls find the entry by its name.
    return NewNamedEntity(FObjectsSection, "TkwDXFFieldList", "FIELDLIST");
}

TkwDXFEntity* TkwDXFConverter::LayersSection() const {
    return FLayers;
}

TkwDXFEntity* TkwDXFConverter::LineTypesSection() const {
    return FLTypes;
}

// A value that yields a handle is never tried as a name: an unknown handle gives null, while an
// unknown name adds a layer.
TkwDXFEntity* TkwDXFConverter::LayerFromXMLValue(std::string_view value) {
    if (const uint64_t handle = HandleOfXMLValue(value))
        return FLayers ? FLayers->FindEntByHandle(handle, false, false) : nullptr;
    return LayerByName(value);
}

std::string TkwDXFConverter::CurrentLayerName() const {
    return FHeadVarStruct.CLayer;
}

TkwDXFEntity* TkwDXFConverter::LineTypeFromXMLValue(std::string_view value) {
    if (const uint64_t handle = HandleOfXMLValue(value)) {
        TkwDXFEntity* found = FLTypes ? FLTypes->FindEntByHandle(handle, false, false) : nullptr;
        // Unlike a layer, an unknown handle falls back to CONTINUOUS. An unknown name gives null
        // and adds nothing.
        return found ? found : LTypeByName("CONTINUOUS");
    }
    return LTypeByName(value);
}

void TkwDXFConverter::SaveHandleAlias(std::string_view text, TkwDXFEntity* entity) {
    ConvExtended()->SaveHandle(text, entity);
}

}  // namespace ravlin
