// The loading protocol every reader follows, from the database's side.
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/MapEntities.h"

namespace ravlin {

namespace {

// 1 to 255 characters, none of the characters that tables reserve.
bool IsValidTableName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    return name.find_first_of("\"*,/:;<=>?\\`|") == std::string_view::npos;
}

// These three slots hold the sections listed directly in the main section; FindOrAddSection puts
// the tables and object dictionaries one level deeper.
bool IsSectionSlot(TConvSection index) {
    return index == csTables || index == csBlocks || index == csObjects;
}

}  // namespace

// Makes the tables a reader fills first. NewNamedEntity returns an entry the tables section
// already lists under the name, so a second call takes up the existing tables instead of doubling
// them.
void TkwDXFConverter::InitializeSectionsBegin() {
    // A database made from a file name alone: its tables go into a tree like any other's.
    if (!FMain) BuildSections();
    for (TConvSection s : {csLTypes, csLayers, csStyles, csDimStyles, csBlockRecords, csVPorts})
        SetSection(s, NewSectionTable(s));
    FillMainSection();
}

TkwDXFTable* TkwDXFConverter::NewSectionTable(TConvSection index) {
    return NewNamedTable(ConvSections[index].Name, ConvSections[index].ClassName);
}

TkwDXFTable* TkwDXFConverter::NewNamedTable(std::string_view name, std::string_view className) {
    // An unregistered class falls back to the plain table class, so the section still gets a table
    // that can hold its entries.
    if (!IsEntityClassKnown(className)) className = "TkwDXFTable";
    // The name may already belong to an entity that is no table. The cast then gives null, and no
    // hooks run.
    auto* table = dynamic_cast<TkwDXFTable*>(NewNamedEntity(FTablesSection, className, name));
    if (table) Loads(table);
    return table;
}

// Returns the group in the slot, or makes it under the parent its index calls for: main section,
// tables section or objects section. Null for an index past csObjects, for a missing csEntities,
// and when what was made is no group.
TkwDXFGroup* TkwDXFConverter::FindOrAddSection(TConvSection index) {
    if (index > csObjects) return nullptr;
    if (TkwDXFGroup* group = GetSection(index)) return group;
    if (index == csEntities) return nullptr;  // the model layout makes its own block
    if (!FMain) {
        BuildSections();
        // BuildSections may have filled the wanted slot itself, so look again before making
        // another.
        if (TkwDXFGroup* group = GetSection(index)) return group;
    }
    const TkwConvSectionRow& row = ConvSections[index];
    TkwDXFEntity* created = nullptr;
    if (IsSectionSlot(index)) {
        created = NewNamedEntity(FMain, row.ClassName, row.Name);
    } else if (index == csBlockRecords) {
        std::string_view cls = IsEntityClassKnown(row.ClassName) ? row.ClassName : "TkwDXFTable";
        created = NewNamedEntity(FTablesSection, cls, row.Name);
    } else if (index >= csMLineStyles && index <= csTableStyles) {
        created = NewNamedEntity(FObjectsSection, row.ClassName, row.Name);
    } else {
        created = NewNamedTable(row.Name, row.ClassName);
    }
    auto* group = dynamic_cast<TkwDXFGroup*>(created);
    if (!group) return nullptr;
    Loads(group);
    SetSection(index, group);
    return GetSection(index);
}

// Safe to repeat: relist adds a child only where its owner does not list it yet, and skips slots
// that are null.
void TkwDXFConverter::FillMainSection() {
    if (!FMain) return;
    // What Clear detached stayed in the store: it only needs listing again.
    auto relist = [](TkwDXFGroup* owner, TkwDXFEntity* child) {
        if (owner && child && owner->IndexOfEntity(child) < 0) owner->AddEntity(child);
    };
    relist(FMain, FTablesSection);
    relist(FMain, FBlocksSection);
    relist(FMain, FObjectsSection);
    relist(FTablesSection, FBlockRecords);
    relist(FObjectsSection, FImageDefs);
    relist(FObjectsSection, FMStyles);
    relist(FObjectsSection, FLayouts);
    relist(FObjectsSection, FTableStyles);
    relist(FObjectsSection, FFieldList);
}

void TkwDXFConverter::SetLoading(bool value, const uint8_t* pos) {
    if (value) {
        // Only the step into loading resets the handles; a repeated call during a load keeps them.
        if (FStatus != stLoading && FMapEntities->HasGeneratedList()) ResetSectionHandles();
        FStatus = stLoading;
        FFreePending = false;
    } else {
        // The status changes first, so entries the closing step adds are named outside loading and
        // NameEntry leaves the layer name check on.
        FStatus = stDefault;
        InitializeSectionsEnd(true);
    }
    FPos = pos ? pos + 1 : nullptr;
    // Stays the last statement, since the database may be gone once Free returns.
    if (!value && FFreePending && FRefs == 0) Free();  // the last reference went during the load
}

void TkwDXFConverter::Loads(TkwDXFEntity* entity) {
    if (!entity) return;
    entity->LoadHooks(this);
    ++FCount;
}

void TkwDXFConverter::LoadsGroup(TkwDXFEntity* group) {
    if (!group) return;
    // The handles of all children are registered before the first AfterLoad runs. The count is
    // taken once as well, so children appended by an AfterLoad get no call here.
    RegisterChildHandles(group);
    const int32_t n = group->Count();
    for (int32_t i = 0; i < n; ++i)
        if (TkwDXFEntity* child = group->GetEntity(i)) child->AfterLoad(this);
    FCount += n;
}

// Runs the layouts' hooks again directly, not through Loads, so FCount stays as it is.
void TkwDXFConverter::DoExtents() {
    for (int32_t i = 0, n = LayoutsCount(); i < n; ++i)
        if (TkwDXFEntity* layout = GetLayout(i)) layout->LoadHooks(this);
}

// Only unlists the entity; freeing it is left to the caller, as DeleteBlock does on request.
TkwDXFEntity* TkwDXFConverter::ExtractFromTable(TkwDXFEntity* table, TkwDXFEntity* entity) {
    if (!table || table->Count() == 0 || !entity) return nullptr;
    return table->RemoveEntity(entity) ? entity : nullptr;
}

// Returns true when the name was replaced by STANDARD. While finalizing, the name must also exist
// in its table, and the character check still follows: "A/B" is replaced even if the table lists
// it.
bool TkwDXFConverter::ValidateStyleName(std::string& name, TConvSection index, bool finalizing) {
    if (finalizing) {
        const TkwDXFGroup* section = FindOrAddSection(index);
        if (!section || section->IndexOfName(name) < 0) {
            name = "STANDARD";
            return true;
        }
    }
    if (!IsValidTableName(name)) {
        name = "STANDARD";
        return true;
    }
    return false;
}

// Completes the database after a load so that the entries the header and layers rely on exist.
// Line types come first, because the layers below are given one of them.
void TkwDXFConverter::InitializeSectionsEnd(bool finalizationLoading) {
    if (!FLTypes) SetSection(csLTypes, NewSectionTable(csLTypes));
    for (std::string_view name : {"BYLAYER", "BYBLOCK", "CONTINUOUS"})
        FindOrAddTableEntry(name, csLTypes, true);

    // The header field itself is corrected, so the header and the entry added next agree on the
    // name.
    ValidateStyleName(FHeadVarStruct.TextStyle, csStyles, finalizationLoading);
    FindOrAddTableEntry(FHeadVarStruct.TextStyle, csStyles, true);

    ValidateStyleName(FHeadVarStruct.DimStyle, csDimStyles, finalizationLoading);
    TkwDXFEntity* dimStyle = FindOrAddTableEntry(FHeadVarStruct.DimStyle, csDimStyles, true);
    if (dimStyle && !dimStyle->GetTextStyle()) {
        ValidateStyleName(FHeadVarStruct.DimTextStyle, csStyles, finalizationLoading);
        TkwDXFEntity* textStyle = FindOrAddTableEntry(FHeadVarStruct.DimTextStyle, csStyles, true);
        if (auto* link = dynamic_cast<IkwDimStyleLink*>(dimStyle)) link->SetTextStyle(textStyle);
    }
    StyleByName("STANDARD");
    DimensionStyleByName("STANDARD");

    for (int32_t i = csTables; i <= csVPorts; ++i) {
        const auto index = static_cast<TConvSection>(i);
        // FindOrAddSection never makes this one, so there is nothing to complete.
        if (index == csEntities) continue;
        if (!GetSection(index)) FindOrAddSection(index);
        if (TkwDXFGroup* section = GetSection(index)) section->LoadHooks(this);
    }

    FindOrAddTableEntry(AppID, csAppID, true);

    if (FLayers) {
        TkwDXFEntity* continuous = LTypeByName("CONTINUOUS");
        for (int32_t i = 0, n = FLayers->Count(); i < n; ++i)
            if (TkwDXFEntity* layer = FLayers->GetEntity(i); layer && !layer->LineType())
                layer->SetLineType(continuous);
    }

    // Layout 1 is the paper layout: whether it is empty decides if it goes too. Empty layouts from
    // index 2 on go in either case.
    if (LayoutsCount() > 1)
        if (auto* paper = dynamic_cast<IkwLayoutLink*>(GetLayout(1)))
            CleaningLayouts(paper->IsEmpty());

    // Comes last, when the missing entries have been added and the empty layouts dropped.
    ApplyGeneratedHandles();
}

}  // namespace ravlin
