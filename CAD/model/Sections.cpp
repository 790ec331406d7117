/*
 * Describes the database's sections in a table and creates containers and entries from class
 * names. A name is looked up among the frame classes first and then in the entity-class registry,
 * and the known-class test follows the same path without building anything. The section classes
 * add two hooks: one records where the header ends, the other clears the dictionary of a departing
 * block's record.
 */
#include "CAD/model/Sections.h"

#include <utility>

#include "CAD/model/BlockRecords.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/EntryLinks.h"

namespace ravlin {

// Rows follow the order of TConvSection, so a section's value is its index: csBlockRecords is 8
// and row 8 is BLOCK_RECORD. A new section goes at the same place in both, with kConvSectionCount
// raised.
const std::array<TkwConvSectionRow, kConvSectionCount> ConvSections = {{
    {"TABLES", "TkwDXFSectionTables", "TkwDXFTable"},
    {"BLOCKS", "TkwDXFSectionBlocks", "TkwDXFBlock"},
    {"ENTITIES", "TkwDXFBlock", "TkwDXFEntity"},
    {"APPID", "TkwDXFTable", "TkwDXFAppID"},
    {"LTYPE", "TkwDXFTable", "TkwDXFLineType"},
    {"LAYER", "TkwDXFTable", "TkwDXFLayer"},
    {"STYLE", "TkwDXFTable", "TkwDXFStyle"},
    {"DIMSTYLE", "TkwDXFTable", "TkwDXFDimensionStyle"},
    {"BLOCK_RECORD", "TkwDXFBlockRecords", "TkwDXFBlockRecord"},
    {"VPORT", "TkwDXFTable", "TkwDXFVport"},
    {"MLINESTYLES", "TkwDXFDictionary", "TkwMLineStyle"},
    {"IMAGEDEFS", "TkwDXFDictionary", "TkwDXFImageDef"},
    {"LAYOUTS", "TkwDXFDictionary", "TkwDXFLayout"},
    {"TABLESTYLES", "TkwDXFDictionary", "TkwDXFAcadTableStyle"},
    {"OBJECTS", "TkwDXFSectionObjects", "TkwDXFDictionary"},
}};

KW_DEFINE_OBJECT_CLASS(TkwDXFSection, TkwDXFTable, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFSectionTables, TkwDXFSection, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFSectionObjects, TkwDXFSection, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFSectionBlocks, TkwDXFSection, {})

void TkwDXFSection::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFTable::AfterLoad(converter);
    if (converter && Name() == "HEADER") converter->SetHeadEnd(converter->SourceAt(SrcEnd()));
}

void TkwDXFSectionBlocks::ChildListNotify(TkwDXFEntity* entity, TListNotification action) {
    // Adding is left out, since a block entering must keep its record's dictionary. Entities
    // without block links go straight to the base.
    if (entity && action != lnAdded)
        if (const IkwBlockLink* block = BlockLinksOf(entity))
            if (TkwDXFEntity* record = block->BlockRecord()) record->SetDictionary(nullptr);
    TkwDXFSection::ChildListNotify(entity, action);
}

namespace {

// Gives the frame classes makers of one signature, so plain function pointers can sit in the
// table.
template <class T>
TkwOwned<> MakeFrame() {
    return MakeEntity<T>();
}

// The classes of the database's own frame, made without the registry.
constexpr std::pair<std::string_view, TkwOwned<> (*)()> kFrameClasses[] = {
    {"TkwDXFGroup", MakeFrame<TkwDXFGroup>},
    {"TkwDXFTable", MakeFrame<TkwDXFTable>},
    {"TkwDXFDictionary", MakeFrame<TkwDXFDictionary>},
    {"TkwDXFSection", MakeFrame<TkwDXFSection>},
    {"TkwDXFSectionTables", MakeFrame<TkwDXFSectionTables>},
    {"TkwDXFSectionObjects", MakeFrame<TkwDXFSectionObjects>},
    {"TkwDXFSectionBlocks", MakeFrame<TkwDXFSectionBlocks>},
};

}  // namespace

TkwOwned<> NewEntityOfClass(std::string_view className) {
    for (const auto& [name, make] : kFrameClasses)
        if (className == name) return make();
    // Names outside the frame table, such as TkwDXFBlockRecords, are resolved here.
    return CreateRegisteredEntity(className, 0, nullptr, nullptr);
}

}  // namespace ravlin

namespace ravlin {

bool IsEntityClassKnown(std::string_view className) {
    // Asked for every table of every new database: nothing is made to answer.
    for (const auto& frame : kFrameClasses)
        if (className == frame.first) return true;
    return IsEntityClassRegistered(className, 0);
}

}  // namespace ravlin
