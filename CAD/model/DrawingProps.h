#pragma once
// The drawing's summary properties (title, author, ...) and custom keys, and the drawing-wide
// display switches kept in OBJECTS (wipeout and raster-image frames).
#include <cstdint>
#include <string>
#include <string_view>

namespace ravlin {

class TkwDXFConverter;

// Property numbers of the summary list; 5 is not used.
enum TkwDrwProp : int32_t {
    dpHyperlinkBase = 1,
    dpTitle = 2,
    dpSubject = 3,
    dpAuthor = 4,
    dpComments = 6,
    dpKeywords = 7,
    dpSavedBy = 8,
    dpRevisionNumber = 9,
};

// The comment a new drawing carries, and the first comment of the DXF files this library
// writes.
std::string_view DefaultDrawingComment();

std::string DrwProp(TkwDXFConverter& AConverter, TkwDrwProp AProp);
// An empty value removes the property.
void SetDrwProp(TkwDXFConverter& AConverter, TkwDrwProp AProp, std::string_view AValue);

inline std::string DrwPropHyperlinkBase(TkwDXFConverter& c) {
    return DrwProp(c, dpHyperlinkBase);
}
inline std::string DrwPropTitle(TkwDXFConverter& c) {
    return DrwProp(c, dpTitle);
}
inline std::string DrwPropSubject(TkwDXFConverter& c) {
    return DrwProp(c, dpSubject);
}
inline std::string DrwPropAuthor(TkwDXFConverter& c) {
    return DrwProp(c, dpAuthor);
}
inline std::string DrwPropComments(TkwDXFConverter& c) {
    return DrwProp(c, dpComments);
}
inline std::string DrwPropKeywords(TkwDXFConverter& c) {
    return DrwProp(c, dpKeywords);
}
inline std::string DrwPropSavedBy(TkwDXFConverter& c) {
    return DrwProp(c, dpSavedBy);
}
inline std::string DrwPropRevisionNumber(TkwDXFConverter& c) {
    return DrwProp(c, dpRevisionNumber);
}

// At most this many custom keys.
inline constexpr int32_t MaxCustomSummaryInfo = 10;
// Sets the key when key and value are both given and there is room for it.
void CustomSummaryInfoAdd(TkwDXFConverter& AConverter, std::string_view AKey,
                          std::string_view AValue);
// Empties both lists; created and modified now, no editing time.
void ClearDrawingProp(TkwDXFConverter& AConverter);

// True when the WIPEOUTVARIABLES object has its frame switched off; writing makes the object
// when it is missing.
bool HideWipeouts(TkwDXFConverter& AConverter);
void SetHideWipeouts(TkwDXFConverter& AConverter, bool AValue);
// The frame switch of the RASTERVARIABLES object; True without one.
bool DisplayImageFrame(TkwDXFConverter& AConverter);
void SetDisplayImageFrame(TkwDXFConverter& AConverter, bool AValue);

// Whether texts convert special character codes themselves: when importing.
bool NeedsTextCodeConversion(const TkwDXFConverter& AConverter);

}  // namespace ravlin
