#pragma once
// Attribute definitions (ATTDEF) inside blocks and the attributes (ATTRIB) that inserts carry
// for them. A definition shows its tag; an attribute shows its value.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "CAD/model/ReferenceHolders.h"
#include "CAD/model/Text.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFAttdef : public TkwDXFText {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Attribute flags (group 70).
    static constexpr int32_t FlagInvisible = 1;
    static constexpr int32_t FlagConstant = 2;
    static constexpr int32_t FlagVerify = 4;
    static constexpr int32_t FlagPreset = 8;

    TkwDXFAttdef() : FTagItem(this) {}

    // The text's attributes without "Text", then "Tag" and "Value".
    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 2> XmlFields();
    std::string GetStrValue() const override { return FValue; }
    TkwCADEntities EntType() const override { return ceAttdef; }
    // The tag and " = " after the first blank of the text's name.
    std::string EntName() const override;
    TkwDXFEntity* Owner() const override { return FTagItem.Owner(); }
    void SetOwner(TkwDXFEntity* owner) override { FTagItem.SetOwner(owner); }
    int32_t Flags() const override { return FFlags; }
    void SetFlags(int32_t value) override { FFlags = value; }
    // Inside an insert only constant definitions show, and one whose attribute was drawn
    // in its place stays hidden once.
    int32_t IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                            const TkwCADEntityProc& finishProc) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // The lock position travels as the "AcDbAttr" application's data: key 0, then the flag.
    bool GetExtData(TkwCADExtendedData& data, std::string_view appID) override;
    void SetExtData(const TkwCADExtendedData& data) override;

    const std::string& Tag() const { return FTagItem.Name(); }
    virtual void SetTag(std::string_view value);
    const std::string& Value() const { return FValue; }
    virtual void SetValue(std::string_view value) { FValue = value; }
    bool NotAppear() const { return (FFlags & FlagInvisible) != 0; }
    void SetNotAppear(bool value) { SetFlag(FlagInvisible, value); }
    bool Constant() const { return (FFlags & FlagConstant) != 0; }
    void SetConstant(bool value) { SetFlag(FlagConstant, value); }
    bool Controlled() const { return (FFlags & FlagVerify) != 0; }
    void SetControlled(bool value) { SetFlag(FlagVerify, value); }
    bool Preset() const { return (FFlags & FlagPreset) != 0; }
    void SetPreset(bool value) { SetFlag(FlagPreset, value); }
    bool LockPosition() const { return FLockPosition; }
    void SetLockPosition(bool value) { FLockPosition = value; }
    // Set while an insert draws an attribute of this tag: the definition then stays hidden once.
    bool HasChanging() const { return FHasChanging; }
    void SetHasChanging(bool value) { FHasChanging = value; }

protected:
    TkwNamedItem FTagItem;

private:
    void SetFlag(int32_t flag, bool on) { FFlags = on ? (FFlags | flag) : (FFlags & ~flag); }

    bool FHasChanging = false;
    std::string FValue;
    int32_t FFlags = 0;
    bool FLockPosition = false;
};

class TkwDXFAttrib : public TkwDXFAttdef {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFAttrib() = default;

    TkwCADEntities EntType() const override { return ceAttrib; }
    int32_t IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                            const TkwCADEntityProc& finishProc) override;
    // The tag is not shown: it stays out of the text.
    void SetTag(std::string_view value) override;
    // The value is what the attribute shows.
    void SetValue(std::string_view value) override;
};

// Registers texts, attribute definitions and attributes by class name.
void RegisterTextClasses();

}  // namespace ravlin
