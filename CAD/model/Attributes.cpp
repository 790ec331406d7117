#include "CAD/model/Attributes.h"

#include "CAD/model/CADIterate.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFAttdef, TkwDXFText, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFAttrib, TkwDXFAttdef, {})

namespace {

bool InsideInsert(const TkwDXFConverter* converter) {
    return converter && converter->Params() && converter->Params()->Insert;
}

}  // namespace

// ----- the definition

std::string TkwDXFAttdef::EntName() const {
    std::string name = TkwDXFText::EntName();
    const size_t blank = name.find(' ');
    if (blank != std::string::npos) name.insert(blank + 1, Tag() + " = ");
    return name;
}

void TkwDXFAttdef::SetTag(std::string_view value) {
    SetText(value);
    FTagItem.SetName(Text());
}

int32_t TkwDXFAttdef::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                      const TkwCADEntityProc& finishProc) {
    const bool inInsert = InsideInsert(converter);
    constexpr int32_t hidingFlags = FlagInvisible | FlagVerify | FlagPreset;
    if (inInsert && (FFlags == 0 || (FFlags & hidingFlags) != 0)) return 0;
    if (FHasChanging) {
        FHasChanging = false;
        return 0;
    }
    // Inside an insert a constant definition shows its value, not its tag.
    if (inInsert && Text() != FValue) {
        SetText(FValue);
        AfterLoad(converter);
    }
    return TkwDXFText::IterateFiltered(converter, proc, finishProc);
}

void TkwDXFAttdef::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFText::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFAttdef*>(source);
    if (!s || s == this) return;
    FFlags = s->FFlags;
    SetTag(s->Tag());
    SetValue(s->Value());
    FLockPosition = s->FLockPosition;
    FHasChanging = false;
}

// ----- the attribute

int32_t TkwDXFAttrib::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                      const TkwCADEntityProc& finishProc) {
    if (NotAppear()) return 0;
    return TkwDXFText::IterateFiltered(converter, proc, finishProc);
}

void TkwDXFAttrib::SetTag(std::string_view value) {
    FTagItem.SetName(value);
}

void TkwDXFAttrib::SetValue(std::string_view value) {
    SetText(value);
    TkwDXFAttdef::SetValue(Text());
}

void RegisterTextClasses() {
    RegisterModelClass<TkwDXFText>();
    RegisterModelClass<TkwDXFAttdef>();
    RegisterModelClass<TkwDXFAttrib>();
}

}  // namespace ravlin
