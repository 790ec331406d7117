#pragma once
// The two sections that exist only for the drawing's XML form: HEADER, which carries the
// header variables, and ENTITIES, which carries the model-space entities; and the small
// drawing object through which header variables are changed with change notices.
#include <array>
#include <cstdint>
#include <functional>

#include "CAD/base/Enums.h"
#include "CAD/base/HeaderVars.h"
#include "CAD/model/Sections.h"

namespace ravlin {

struct TkwXmlField;

using TkwObjChangeProperties = std::function<void(TkwObject* sender, TkwPropertyType code)>;

class TkwDXFEntitySampleCustom : public TkwDXFEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFConverter* Converter() const override { return FConverter; }
    void AttachConverter(TkwDXFConverter* converter) override { FConverter = converter; }
    void AssignEntity(const TkwDXFEntity* source) override;

    void DoBeforeChange(TkwPropertyType code);
    void DoAfterChange(TkwPropertyType code);
    // The database's header variables, or the process-wide record without a database.
    TkwHeadVarStruct& HeadVarStruct() const;

    TkwObjChangeProperties OnBeforeChange;
    TkwObjChangeProperties OnAfterChange;

private:
    TkwDXFConverter* FConverter = nullptr;
};

// Sections of the XML form: no name index, made for one database.
class TkwDXFSectionForXMLExport : public TkwDXFSection {
    KW_DECLARE_OBJECT_CLASS()
public:
    explicit TkwDXFSectionForXMLExport(TkwDXFConverter* converter = nullptr);
    int32_t AddToNameIndex(TkwDXFEntity*) override { return -1; }
    int32_t RemoveFromNameIndex(TkwDXFEntity*) override { return -1; }
    void ResolveReferences(TkwDXFConverter* converter) override { AttachConverter(converter); }
    TkwDXFEntity* FindEntByName(std::string_view name) const override;
};

class TkwDXFSectionHeader : public TkwDXFSectionForXMLExport {
    KW_DECLARE_OBJECT_CLASS()
public:
    explicit TkwDXFSectionHeader(TkwDXFConverter* converter = nullptr);

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    // Reads every attribute, also after one is refused; 1 when one was.
    int32_t FromXML(TkwNodeSample* node, IkwResultNode* result);
    void ReleaseItems() override;
    // The database's record; without a database the library's defaults when asked for, else
    // null.
    const TkwHeadVarStruct* GetPHeadVarStruct(bool getDefault) const;
    TkwDXFEntitySampleCustom* Access() const { return FAccess.get(); }
    // The header variables outside the dimension variables, in the order they are written.
    std::array<TkwXmlField, 25> XmlFields();
    // The drawing's current dimension style, and making one current with its variables.
    TkwDXFEntity* CurrentDimStyle() const;
    void SetCurrentDimStyle(TkwDXFEntity* dimStyle, TkwHeadVarStruct& header);

private:
    TkwOwned<TkwDXFEntitySampleCustom> FAccess;
};

class TkwDXFSectionEntities : public TkwDXFSectionForXMLExport {
    KW_DECLARE_OBJECT_CLASS()
public:
    explicit TkwDXFSectionEntities(TkwDXFConverter* converter = nullptr);
    // The element, and in it the database's model-space block.
    TkwNode* ToXML(TkwNode* parent, TkwXMLModes mode);
    // 1 without a database or unless the element has exactly one child.
    int32_t FromXML(TkwNodeSample* node, IkwResultNode* result);
};

// Reads a dimension variable by the XML id of its row into props: 0 taken, 1 refused, -1 not
// one of them.
int32_t LoadDimVarAttribute(uint8_t id, TkwData& value, TkwDimStyle& props);
// Writes every dimension variable of props with an XML id as its attribute, in the order of
// the ids; without values in help mode.
void SaveDimVarAttributes(TkwNode* node, TkwXMLModes mode, const TkwDimStyle& props);
// The same, with or without values.
void PutDimVarAttributes(TkwNode* node, const TkwDimStyle& props, bool values);

}  // namespace ravlin
