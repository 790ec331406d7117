#pragma once
// Constant tables, process-wide settings and the look-ups of codes and names that the whole
// engine shares.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"

namespace ravlin {

struct TkwDWGReleaseName {
    std::string_view Name;
    std::string_view Value;  // the version code after "AC"
};
extern const std::array<TkwDWGReleaseName, kDWGVersionCount> DWGReleaseNames;

// Arrow kind k (-1..20) has row k + 1; row 0, the default closed filled arrow, has no block.
extern const std::array<std::string_view, 22> ArrowBlockNames;

// Rows for gtCurved..gtInvSpherical.
extern const std::array<std::string_view, 9> GradientTypeNames;
extern const std::array<std::string_view, 3> GroupTypeNames;

inline constexpr std::string_view DefaultSHXFontName = "simplex.shx";
inline constexpr std::string_view DefaultBigFontName = "bigfont.shx";

// Messages of the errors the engine raises.
inline constexpr std::string_view sDWGHeaderCorrupted = "DWG file header is corrupted";
inline constexpr std::string_view sDWGDecompressError =
    "Unexpected error has occurred while DWG file decompressing";
inline constexpr std::string_view sDWG2007HeaderError = "Error in DWG 2007 header";
inline constexpr std::string_view sIndexOutOfBounds = "Index out of bounds";
inline constexpr std::string_view sLZ77CompressionError = "LZ77 compression error";
inline constexpr std::string_view sEncryptedByPassword = "Encrypted by password";
inline constexpr std::string_view sBlockSizeError = "Block size error";
inline constexpr std::string_view sRSDecoderError = "RS decoder error. DWG file is corrupted!";
inline constexpr std::string_view sTooManyErrors = "The number of errors cannot be more than %d";
inline constexpr std::string_view sUnsupportedNewDWGVersion = "Unsupported new DWG version ID:";
inline constexpr std::string_view sUnsupportedOldDWGVersion = "Unsupported old DWG version ID:";
inline constexpr std::string_view sUnsupportedDWGVersion = "Unsupported DWG version ID:";
inline constexpr std::string_view sDataSegmentNotInitialized =
    "Data segment file in not initialized";
inline constexpr std::string_view sSegmentIndexInvalid = "Segment index is invalid";
inline constexpr std::string_view sDWGCorrupted = "DWG is corrupted";
inline constexpr std::string_view sHatchMemoryLimit = "Hatch Memory Limit";
inline constexpr std::string_view sHatchTimeLimit = "Hatch Time Limit";
inline constexpr std::string_view sIncorrectLayerName = "Incorrect Layer Name";
inline constexpr std::string_view sGroupNotSupported = "Group is not supported";
inline constexpr std::string_view sLoadingFile = "Loading file...";
inline constexpr std::string_view sLoadingEntities = "Loading entities...";

// The XML attribute-id table: the row number is the attribute id. Row 0 and the last row (a GUID)
// take no part in name look-up.
inline constexpr int kXMLIdCount = 225;
extern const std::array<TkwXMLIdItem, kXMLIdCount> XMLIdItems;

// Value kind of each DXF group code from -5 to 1071: 0 none, 1 integer, 2 real, 4 text, 8 handle.
inline constexpr int kGroupCodeKindsFirst = -5;
inline constexpr int kGroupCodeKindsLast = 1071;
extern const std::array<uint8_t, kGroupCodeKindsLast - kGroupCodeKindsFirst + 1> GroupCodeKinds;
// The kind of a group code; 0 for a code outside the table.
inline uint8_t GroupCodeKindOf(int32_t ACode) {
    return ACode < kGroupCodeKindsFirst || ACode > kGroupCodeKindsLast
               ? 0
               : GroupCodeKinds[size_t(ACode - kGroupCodeKindsFirst)];
}

// Segments of a full circle and of a spline span.
int32_t DefaultCirclePartsCount();
int32_t DefaultSplinePartsCount();
// Simplification angle in degrees, library-wide; 0 (off) until a caller sets it. While it is
// set, curves are flattened finely and their nearly straight runs merged (see
// TkwCADBasePolyline). Values outside (0, 180] switch it off or are capped.
double GetSimplifyAngle();
void SetSimplifyAngle(double degrees);
bool IsSimplifyAngleSet();
// The registered application under which the library marks its own extended data.
std::string_view GetInternalAppName();

// Receives the broadcast log records.
class TkwLogListener {
public:
    virtual ~TkwLogListener() = default;
    virtual void LogParam(const TkwLogParam& AParam) = 0;
};
void AddLogListener(TkwLogListener* AListener);
void RemoveLogListener(TkwLogListener* AListener);
void BroadcastLogParam(const TkwLogParam& AParam);

// Reads the version string at the start of a DWG file. 0 with Version set for a known version;
// 1 for text that is no DWG version; 2 for an unknown older version; 3 for one newer than all
// known.
uint8_t GetDWGVersionFromHeader(std::string_view AText, TkwDWGVersion& Version);

// The export format of an extension with its dot, ignoring case; efAuto when unknown or empty.
TkwExportFormat GetExportFormatOfExt(std::string_view AExt);

// The XML attribute id of a name, ignoring case; 0 for an empty or unknown name. Where two rows
// share a name the lower id wins.
uint8_t GetXMLIdByName(std::string_view AName);

// Name of a drawing-object kind code; empty for 0 and every unlisted code.
std::string_view EntityKindToName(uint8_t AKind);

// 0 for the model space block, 1 for "*PAPER_SPACE", N + 2 for "*PAPER_SPACEN", else -1.
// Case is ignored and a leading "$" reads as "*".
int32_t LayoutIndexOfBlockName(std::string_view AName);

TkwAttributeMode IntToAttributeMode(int32_t AValue);

// 255 gives -1 (default arrow), 0..20 are kept, anything above 20 gives 0.
int8_t CheckArrowTypeValue(uint8_t ACode);
inline int8_t ArrowTypeOfByte(uint8_t AValue) {
    return static_cast<int8_t>(AValue);
}

// Vertical text alignment (group code 73): 0..3 are kept, anything else gives 0.
int32_t CheckTextVAlign(int32_t AValue);

}  // namespace ravlin
