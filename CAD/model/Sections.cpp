#include "CAD/model/Sections.h"

#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/EntryLinks.h"

namespace ravlin {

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
    if (entity && action != lnAdded)
        if (auto* block = dynamic_cast<IkwBlockLink*>(entity))
            if (TkwDXFEntity* record = block->BlockRecord()) record->SetDictionary(nullptr);
    TkwDXFSection::ChildListNotify(entity, action);
}

TkwOwned<> NewEntityOfClass(std::string_view className) {
    if (className == "TkwDXFGroup") return MakeEntity<TkwDXFGroup>();
    if (className == "TkwDXFTable") return MakeEntity<TkwDXFTable>();
    if (className == "TkwDXFDictionary") return MakeEntity<TkwDXFDictionary>();
    if (className == "TkwDXFSection") return MakeEntity<TkwDXFSection>();
    if (className == "TkwDXFSectionTables") return MakeEntity<TkwDXFSectionTables>();
    if (className == "TkwDXFSectionObjects") return MakeEntity<TkwDXFSectionObjects>();
    if (className == "TkwDXFSectionBlocks") return MakeEntity<TkwDXFSectionBlocks>();
    return CreateRegisteredEntity(className, 0, nullptr, nullptr);
}

}  // namespace ravlin

namespace ravlin {

bool IsEntityClassKnown(std::string_view className) {
    return NewEntityOfClass(className) != nullptr;
}

}  // namespace ravlin
