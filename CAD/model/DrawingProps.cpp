/*
 * Reads and writes a drawing's summary properties, kept by the converter as lists of keys and
 * values, and two frame switches kept in named objects of the OBJECTS section. Reading a switch
 * falls back to a default when its object is missing, while setting one makes the object first. No
 * state is held here: everything belongs to the converter passed in.
 */
#include "CAD/model/DrawingProps.h"

#include <chrono>
#include <string>

#include "CAD/model/Converter.h"
#include "CAD/model/ImageVariables.h"

namespace ravlin {

namespace {

// The key is the property's number as decimal text, so dpTitle is kept under "2". Renumbering the
// enum would lose touch with values already stored.
std::string Key(TkwDrwProp prop) {
    return std::to_string(int32_t(prop));
}

// Days since 30 December 1899, the date-time the properties are kept in.
double NowAsDateTime() {
    using namespace std::chrono;
    // The system clock counts from 1 January 1970 in UTC, which is day 25569 on this scale. Noon
    // of that day is 43200 seconds and gives 25569.5.
    const double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
    return 25569.0 + seconds / 86400.0;
}

// Null both without an OBJECTS section and without an entry of that name. The callers'
// dynamic_cast passes that null on.
TkwDXFEntity* FindObject(TkwDXFConverter& conv, std::string_view name) {
    TkwDXFGroup* objects = conv.GetSection(csObjects);
    return objects ? objects->FindEntByName(name) : nullptr;
}

// The object of that name in OBJECTS, made and loaded when missing.
template <class T>
T* FindOrAddObject(TkwDXFConverter& conv, std::string_view className, std::string_view name) {
    // An object of this name but of another class gives null instead of a second object under the
    // same name, and the setters then do nothing.
    if (TkwDXFEntity* found = FindObject(conv, name)) return dynamic_cast<T*>(found);
    TkwDXFGroup* objects = conv.FindOrAddSection(csObjects);
    TkwDXFEntity* made = conv.NewNamedEntity(objects, className, name);
    if (!made) return nullptr;
    // Loading comes before the return, so the value a setter stores is applied to an object
    // already loaded.
    conv.Loads(made);
    return dynamic_cast<T*>(made);
}

}  // namespace

std::string_view DefaultDrawingComment() {
    // The DXF reader knows files of this library by this text as their first comment.
    return "Created by Belmarsk Ltd. https://www.belmarsk.example";
}

std::string DrwProp(TkwDXFConverter& AConverter, TkwDrwProp AProp) {
    return AConverter.DrwPropInfo().Values(Key(AProp));
}

void SetDrwProp(TkwDXFConverter& AConverter, TkwDrwProp AProp, std::string_view AValue) {
    AConverter.DrwPropInfo().SetValues(Key(AProp), AValue);
}

void CustomSummaryInfoAdd(TkwDXFConverter& AConverter, std::string_view AKey,
                          std::string_view AValue) {
    TkwStringList& custom = AConverter.DrwPropCustomSummaryInfo();
    // An empty value is turned away, so a custom key cannot be removed through this function,
    // unlike a property through SetDrwProp.
    if (AKey.empty() || AValue.empty() || custom.Count() >= MaxCustomSummaryInfo) return;
    custom.SetValues(AKey, AValue);
}

void ClearDrawingProp(TkwDXFConverter& AConverter) {
    AConverter.DrwPropInfo().Clear();
    AConverter.DrwPropCustomSummaryInfo().Clear();
    AConverter.DrwPropCreatedDateTime = NowAsDateTime();
    // Copied instead of reading the clock again, so both times of a cleared drawing are exactly
    // equal.
    AConverter.DrwPropModifiedDateTime = AConverter.DrwPropCreatedDateTime;
    AConverter.DrwPropTotalEditingTime = 0;
}

bool HideWipeouts(TkwDXFConverter& AConverter) {
    auto* vars = dynamic_cast<TkwCADWipeoutVariables*>(FindObject(AConverter, "WIPEOUTVARIABLES"));
    // The object stores whether frames are shown, the opposite of what is asked, so both this and
    // the setter negate it. Without the object, wipeouts are not hidden.
    return vars && !vars->DisplayImageFrame();
}

void SetHideWipeouts(TkwDXFConverter& AConverter, bool AValue) {
    if (auto* vars = FindOrAddObject<TkwCADWipeoutVariables>(AConverter, "TkwCADWipeoutVariables",
                                                             "WIPEOUTVARIABLES"))
        vars->SetDisplayImageFrame(!AValue);
}

bool DisplayImageFrame(TkwDXFConverter& AConverter) {
    auto* vars = dynamic_cast<TkwCADRasterVariables*>(FindObject(AConverter, "RASTERVARIABLES"));
    // An object of that name but of another class counts as missing too, and frames are then
    // shown.
    return !vars || vars->DisplayImageFrame();
}

void SetDisplayImageFrame(TkwDXFConverter& AConverter, bool AValue) {
    if (auto* vars = FindOrAddObject<TkwCADRasterVariables>(AConverter, "TkwCADRasterVariables",
                                                            "RASTERVARIABLES"))
        vars->SetDisplayImageFrame(AValue);
}

bool NeedsTextCodeConversion(const TkwDXFConverter& AConverter) {
    return AConverter.ImportMode() == imImport;
}

}  // namespace ravlin
