#pragma once
// The sections of a drawing database: the fifteen slots it addresses, the container class and
// name of each, the class of the entries each holds, and the three top-level section classes.
#include <array>
#include <cstdint>
#include <string_view>

#include "CAD/model/Table.h"

namespace ravlin {

enum TConvSection : uint8_t {
    csTables,
    csBlocks,
    csEntities,
    csAppID,
    csLTypes,
    csLayers,
    csStyles,
    csDimStyles,
    csBlockRecords,
    csVPorts,
    csMLineStyles,
    csImageDefs,
    csLayouts,
    csTableStyles,
    csObjects
};
inline constexpr int32_t kConvSectionCount = 15;

struct TkwConvSectionRow {
    std::string_view Name;
    // The container class, and the class of the entries created in it when missing.
    std::string_view ClassName;
    std::string_view EntryClassName;
};

extern const std::array<TkwConvSectionRow, kConvSectionCount> ConvSections;

class TkwDXFSection : public TkwDXFTable {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Sections take no handle.
    void RegisterInConverter(TkwDXFConverter*) override {}
    void AfterLoad(TkwDXFConverter* converter) override;
    virtual int32_t SectionKind() const { return 0; }
    virtual bool HoldsSectionKind(TConvSection) const { return false; }
};

class TkwDXFSectionTables : public TkwDXFSection {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFSectionTables() { SetName("TABLES"); }
    bool HoldsSectionKind(TConvSection kind) const override {
        return kind >= csLTypes && kind <= csVPorts;
    }
};

class TkwDXFSectionObjects : public TkwDXFSection {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFSectionObjects() { SetName("OBJECTS"); }
    bool HoldsSectionKind(TConvSection kind) const override {
        return kind >= csMLineStyles && kind <= csTableStyles;
    }
};

class TkwDXFSectionBlocks : public TkwDXFSection {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFSectionBlocks() { SetName("BLOCKS"); }
    // A block leaving the section takes its block record's dictionary with it.
    void ChildListNotify(TkwDXFEntity* entity, TListNotification action) override;
};

// Makes an empty container or entry of a class by name: the database's own classes here, the
// others through the entity-class registry (key 0). Null when the class is unknown.
TkwOwned<> NewEntityOfClass(std::string_view className);
bool IsEntityClassKnown(std::string_view className);

}  // namespace ravlin
