/*
 * Implements attribute definitions and the attributes derived from them, which share the tag,
 * value and flags but differ in what feeds the displayed text. In a definition SetTag writes the
 * text; in an attribute SetValue does. Both setters are virtual, so loading and assigning code in
 * the base class follows the right rule. Drawing ends in TkwDXFText::IterateFiltered, after each
 * class has applied its own tests for staying hidden.
 */
#include "CAD/model/Attributes.h"

#include "CAD/base/ExtendedData.h"
#include "CAD/base/TextCompare.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Shape.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFAttdef, TkwDXFText, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFAttrib, TkwDXFAttdef, {})

namespace {

constexpr std::string_view kAttrApp = "AcDbAttr";
constexpr int16_t kLockPositionKey = 0;

bool InsideInsert(const TkwDXFConverter* converter) {
    return converter && converter->Params() && converter->Params()->Insert;
}

}  // namespace

// ----- the definition

std::array<TkwXmlField, 2> TkwDXFAttdef::XmlFields() {
    return {{{kIdTag, XmlProperty<&TkwDXFAttdef::Tag, &TkwDXFAttdef::SetTag>(this)},
             {kIdValue, XmlProperty<&TkwDXFAttdef::FValue, &TkwDXFAttdef::SetValue>(this)}}};
}

int32_t TkwDXFAttdef::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    SaveTextXml(node, mode, false);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFAttdef::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                       IkwResultNode* result, bool isChild) {
    // The text follows from the tag or the value.
    if (id.Id == kIdText) return 0;
    // The base goes first, and its -1 means it did not take the attribute, which is then tried as
    // the tag or value.
    const int32_t r = TkwDXFText::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

std::string TkwDXFAttdef::EntName() const {
    std::string name = TkwDXFText::EntName();
    const size_t blank = name.find(' ');
    // With tag "T1", a name "Text abc" becomes "Text T1 = abc"; a name without a blank stays as it
    // is.
    if (blank != std::string::npos) name.insert(blank + 1, Tag() + " = ");
    return name;
}

void TkwDXFAttdef::SetTag(std::string_view value) {
    SetText(value);
    // The tag is read back from the text, so the two agree whatever SetText stored.
    FTagItem.SetName(Text());
}

int32_t TkwDXFAttdef::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                      const TkwCADEntityProc& finishProc) {
    const bool inInsert = InsideInsert(converter);
    constexpr int32_t hidingFlags = FlagInvisible | FlagVerify | FlagPreset;
    // In an insert, flags 2 (constant) pass, while 3 (constant and invisible) and 0 do not.
    if (inInsert && (FFlags == 0 || (FFlags & hidingFlags) != 0)) return 0;
    if (FHasChanging) {
        // The mark is used up by the one pass it hides. A definition turned away above keeps it.
        FHasChanging = false;
        return 0;
    }
    // Inside an insert a constant definition shows its value, not its tag.
    if (inInsert && Text() != FValue) {
        // SetText rather than SetTag, so the tag itself survives while the text changes.
        SetText(FValue);
        AfterLoad(converter);
    }
    return TkwDXFText::IterateFiltered(converter, proc, finishProc);
}

void TkwDXFAttdef::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFText::AssignEntity(source);
    // An attribute passes this cast too; from any other entity only the text part is copied.
    auto* s = dynamic_cast<const TkwDXFAttdef*>(source);
    if (!s || s == this) return;
    FFlags = s->FFlags;
    SetTag(s->Tag());
    SetValue(s->Value());
    FLockPosition = s->FLockPosition;
    FHasChanging = false;
}

bool TkwDXFAttdef::GetExtData(TkwCADExtendedData& data, std::string_view appID) {
    if (!IsEqualText(appID, kAttrApp)) return TkwDXFText::GetExtData(data, appID);
    data.AddString(1001, kAttrApp);
    data.AddInt16(1070, kLockPositionKey);
    data.AddInt16(1070, FLockPosition ? 1 : 0);
    return true;
}

void TkwDXFAttdef::SetExtData(const TkwCADExtendedData& data) {
    const TkwExtData& app = data.Item(0);
    if (app.EType != edtString || app.ECode != 1001 || !IsEqualText(app.Bytes, kAttrApp)) return;
    // Key and value pairs of 16-bit items; only the lock position's key is known.
    bool keyPending = false;
    int16_t key = 0;
    for (int32_t i = 1, n = data.DataCount(); i < n; ++i) {
        const TkwExtData& d = data.Item(i);
        // Items of other types are passed over without ending a pair, so a key still waits for its
        // value.
        if (d.EType != edtInt16) continue;
        if (!keyPending) {
            if (d.ECode != 1070) continue;
            key = d.Int16;
            keyPending = true;
            continue;
        }
        // Items 0 then 1 set the lock, 0 then 0 clear it; a pair with another key is consumed
        // without effect.
        if (key == kLockPositionKey) FLockPosition = d.Int16 != 0;
        keyPending = false;
    }
}

// ----- the attribute

int32_t TkwDXFAttrib::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                      const TkwCADEntityProc& finishProc) {
    if (NotAppear()) return 0;
    // Goes straight to the text's method, because the definition's rules for inserts would hide an
    // attribute with flags 0.
    return TkwDXFText::IterateFiltered(converter, proc, finishProc);
}

void TkwDXFAttrib::SetTag(std::string_view value) {
    FTagItem.SetName(value);
}

void TkwDXFAttrib::SetValue(std::string_view value) {
    SetText(value);
    // Keeps the text as stored by SetText, so value and displayed text stay equal.
    TkwDXFAttdef::SetValue(Text());
}

void RegisterTextClasses() {
    RegisterModelClass<TkwDXFText>();
    RegisterModelClass<TkwDXFAttdef>();
    RegisterModelClass<TkwDXFAttrib>();
    RegisterModelClass<TkwDXFShape>();
}

}  // namespace ravlin
