/*
 * Holds one typed value that starts out as XML text and supplies the conversions behind it:
 * numbers, entities, units, colours, attribute tags, delimited items and Base64. A value set as
 * text stays text until a ValueAs reader asks for a type; that read converts it through the
 * helpers below and normally replaces the text with the result. Later reads then have to ask for a
 * type the stored one can serve, while ValueAsStr turns whatever is stored back into text.
 * Converters for numbers, colours and tags mostly answer malformed input with 0 or an undefined
 * value, whereas booleans, hexadecimal handles and mismatched types throw. Splitting takes two
 * steps: ChooseDelimiter stores the separator in the list, and SetTextWithDelimiter reads it from
 * there.
 */
#include "CAD/base/XmlValues.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <variant>

#include "CAD/base/CodePageNames.h"
#include "CAD/base/Colors.h"
#include "CAD/base/SortedFind.h"
#include "CAD/base/TextUtils.h"
#include "platform/core/NumberText.h"

namespace ravlin {

// ---------------------------------------------------------------------------------------------
// Small text helpers

namespace {

// Control characters count as blank too. The cast matters where char is signed: without it the
// bytes of multi-byte UTF-8 characters would be negative and would be trimmed away.
bool IsValueBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// Returns a view into the caller's buffer, so the result lives no longer than the text passed in.
std::string_view TrimValue(std::string_view s) {
    while (!s.empty() && IsValueBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsValueBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Splits at a one-character delimiter; an empty text gives no parts.
template <size_t N>
size_t SplitFixed(std::string_view text, char delimiter, std::array<std::string_view, N>& parts) {
    size_t count = 0;
    if (text.empty()) return 0;
    size_t start = 0;
    // Stops after N parts and ignores the rest: "1,2,3" split into two parts gives "1" and "2". A
    // trailing delimiter yields an empty last part, so "1," gives "1" and "".
    while (count < N) {
        size_t p = text.find(delimiter, start);
        parts[count++] =
            text.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start);
        if (p == std::string_view::npos) break;
        start = p + 1;
    }
    return count;
}

// Decimal integer of the whole (trimmed) text; false when it is not one.
template <typename T>
bool ParseInt(std::string_view s, T& out) {
    s = TrimValue(s);
    // std::from_chars accepts a minus sign but no plus sign, so the plus is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // Requiring the end of the text rejects trailing characters such as "12px"; a number too large
    // for T fails through r.ec.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Falls back to def whenever the whole text is not a number. For "12px" v already holds 12 when
// ParseInt fails, and that partial result is discarded.
template <typename T>
T IntDef(std::string_view s, T def = 0) {
    T v{};
    return ParseInt(s, v) ? v : def;
}

// Takes bare digits: a "$", "#" or "0x" prefix makes it fail, so callers strip the prefix first.
// More than 64 bits of value fails as well.
bool ParseHex64(std::string_view s, uint64_t& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out, 16);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Upper-case digits, padded with zeros on the left up to minDigits: 0x41 with four digits gives
// "0041". A longer number is not cut.
std::string Hex(uint64_t v, int minDigits = 1) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    std::string s = UpperCaseAscii(std::string_view(buf, size_t(r.ptr - buf)));
    if (static_cast<int>(s.size()) < minDigits) s.insert(0, minDigits - s.size(), '0');
    return s;
}

std::string Dec(int64_t v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The separator is fixed to '.', the one decimal point that StrToFloatDot understands when the
// text is read again.
std::string Num(double v) {
    return platform::FormatGeneral(v, 15, '.');
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TkwData

struct TkwData::Extra {
    // Holds the values that have no place in FNum. The alternative stored here must match FType,
    // because the readers fetch it with std::get, which throws on a different alternative.
    std::variant<TF2DPoint, TFPoint, TRect, TF2DRect, TFRect, TkwVersion, TkwColorCAD> v;
};

TkwData::TkwData() = default;
// Defined here, where Extra is a complete type, because destroying the owned Extra needs its full
// definition.
TkwData::~TkwData() = default;
TkwData::TkwData(const TkwData& other) {
    Assign(other);
}
TkwData& TkwData::operator=(const TkwData& other) {
    if (this != &other) Assign(other);
    return *this;
}

// Takes over type and value together without going through ChangeType, so a value of any type can
// be overwritten. Extra is cloned, which keeps the two objects independent of each other.
void TkwData::Assign(const TkwData& source) {
    if (this == &source) return;
    FType = source.FType;
    FNum = source.FNum;
    FStr = source.FStr;
    FExtra = source.FExtra ? std::make_unique<Extra>(*source.FExtra) : nullptr;
}

// Both sides are compared in their text form, whatever their types are. Numbers therefore order as
// text: 10 comes before 9 because '1' is less than '9'.
int TkwData::Compare(const TkwData& other, bool caseSensitivity) const {
    std::string a = ValueAsStr(), b = other.ValueAsStr();
    if (caseSensitivity) {
        int c = a.compare(b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return CompareTextAscii(a, b);
}

// Does not return; the readers rely on the throw to leave before they touch a member that does not
// belong to the stored type.
void TkwData::Mismatch() {
    throw EkwConvertError(kIncorrectTypeValue);
}

// Guards the setters. Any type may become text, undefined or text may become any type, and Single
// and Double may replace each other; every other change throws before a member is touched. An
// integer, for example, cannot be set as a bool directly. When the type is already t the old value
// stays for the setter to overwrite.
void TkwData::ChangeType(TkwDataType t) {
    if (t == FType) return;
    bool allowed = t == dtString || FType == dtUndefined || FType == dtString ||
                   ((t == dtSingle || t == dtDouble) && (FType == dtSingle || FType == dtDouble));
    if (!allowed) Mismatch();
    FType = t;
    FNum = {};
    // Swapping with an empty string gives the buffer back, which clear() need not do.
    std::string().swap(FStr);
    FExtra.reset();
}

// A unit can be found only while the value is still text; once a read has replaced the text with a
// number, the answer is umUndefined.
TkwUnitsOfMeasurements TkwData::Measurements() const {
    return FType == dtString ? StrToUnitsOfMeasurements(FStr) : umUndefined;
}

namespace {
// The types for which ReadScalar leaves a text with a unit in place. Int64, colours, handles,
// pointers and booleans are not among them, so their text is replaced regardless of any unit.
bool KeepsTextWithUnit(TkwDataType t) {
    return t == dtByte || t == dtWord || t == dtInteger || t == dtSingle || t == dtDouble;
}
}  // namespace

// Reads a scalar of type t: the stored value, or the converted text (stored in its place
// unless a unit keeps the text).
template <typename T>
T TkwData::ReadScalar(TkwDataType t) {
    // The stored type matches, so the value comes straight from the FNum member that belongs to t.
    // FNum has to be read through the same member it was written through.
    if (FType == t) {
        switch (t) {
            case dtBool:
                return static_cast<T>(FNum.b);
            case dtByte:
                return static_cast<T>(FNum.u8);
            case dtWord:
                return static_cast<T>(FNum.u16);
            case dtInteger:
                return static_cast<T>(FNum.i32);
            case dtInt64:
                return static_cast<T>(FNum.i64);
            case dtColor:
                return static_cast<T>(FNum.u32);
            case dtHandle:
                return static_cast<T>(FNum.u64);
            case dtSingle:
                return static_cast<T>(FNum.f);
            case dtDouble:
                return static_cast<T>(FNum.d);
            case dtPointer:
                return static_cast<T>(FNum.u64);
            default:
                break;
        }
    }
    // A Double may be read as Single. The result is narrowed for the caller while the stored value
    // keeps its type and precision.
    if (t == dtSingle && FType == dtDouble) return static_cast<T>(static_cast<float>(FNum.d));
    // From here on only text can be converted; an undefined value throws like any other mismatch.
    if (FType != dtString) Mismatch();

    const std::string& s = FStr;
    T result{};
    switch (t) {
        // Accepts just the two words, in any letter case and without trimming. Anything else, "1"
        // included, throws, unlike the numeric cases, which fall back to 0.
        case dtBool: {
            std::string_view v = s;
            if (SameTextAscii(v, "true"))
                result = static_cast<T>(true);
            else if (SameTextAscii(v, "false"))
                result = static_cast<T>(false);
            else
                Mismatch();
            break;
        }
        case dtByte:
            // Parsed as 32 bits and then cut to the low byte: "300" gives 300 - 256 = 44 and "-1"
            // gives 255. The Word case cuts to 16 bits in the same way.
            result = static_cast<T>(static_cast<uint8_t>(IntDef<int32_t>(s)));
            break;
        case dtWord:
            result = static_cast<T>(static_cast<uint16_t>(IntDef<int32_t>(s)));
            break;
        case dtInteger:
            result = static_cast<T>(IntDef<int32_t>(s));
            break;
        case dtInt64:
            result = static_cast<T>(IntDef<int64_t>(s));
            break;
        case dtDouble:
            result = static_cast<T>(StrToFloatDot(s));
            break;
        case dtSingle:
            result = static_cast<T>(static_cast<float>(StrToFloatDot(s)));
            break;
        case dtColor:
            result = static_cast<T>(StrToColorValue(s, '#'));
            break;
        case dtHandle:
        case dtPointer: {
            // NormalizeHexPrefix puts exactly one '$' in front, which substr(1) removes again
            // before parsing. An empty text comes back empty and leaves v at 0.
            std::string h = NormalizeHexPrefix(s);
            uint64_t v = 0;
            if (!h.empty() && !ParseHex64(std::string_view(h).substr(1), v))
                throw EkwConvertError("'" + s + "' is not a valid hexadecimal number");
            // Matters where pointers are narrower than 64 bits: the value would otherwise lose its
            // high bits in the cast.
            if (t == dtPointer && v > UINTPTR_MAX)
                throw EkwConvertError("'" + s + "' is out of range");
            result = static_cast<T>(v);
            break;
        }
        default:
            Mismatch();
    }
    // Replacing the text here would lose the unit. "12.5mm" read as a double returns 12.5, but the
    // value stays text, so Measurements still reports umMM and ValueAsStr still gives "12.5mm".
    // The next read converts the text again.
    if (KeepsTextWithUnit(t) && Measurements() != umUndefined) return result;
    // The conversion has succeeded, so type, text and number now change together; a throw further
    // up leaves the value as it was. The reference s points at FStr and is empty after the swap,
    // so it must not be used below.
    FType = t;
    std::string().swap(FStr);
    switch (t) {
        case dtBool:
            FNum.b = static_cast<bool>(result);
            break;
        case dtByte:
            FNum.u8 = static_cast<uint8_t>(result);
            break;
        case dtWord:
            FNum.u16 = static_cast<uint16_t>(result);
            break;
        case dtInteger:
            FNum.i32 = static_cast<int32_t>(result);
            break;
        case dtInt64:
            FNum.i64 = static_cast<int64_t>(result);
            break;
        case dtColor:
            FNum.u32 = static_cast<uint32_t>(result);
            break;
        case dtHandle:
        case dtPointer:
            FNum.u64 = static_cast<uint64_t>(result);
            break;
        case dtSingle:
            FNum.f = static_cast<float>(result);
            break;
        case dtDouble:
            FNum.d = static_cast<double>(result);
            break;
        default:
            break;
    }
    return result;
}

// The ValueAs readers are not const because the first successful read may change the stored type.
// After ValueAsInt on the text "7" the value is an integer, and ValueAsDouble on the same object
// then throws.
bool TkwData::ValueAsBool() {
    return ReadScalar<bool>(dtBool);
}
uint8_t TkwData::ValueAsByte() {
    return ReadScalar<uint8_t>(dtByte);
}
uint16_t TkwData::ValueAsWord() {
    return ReadScalar<uint16_t>(dtWord);
}
int32_t TkwData::ValueAsInt() {
    return ReadScalar<int32_t>(dtInteger);
}
int64_t TkwData::ValueAsInt64() {
    return ReadScalar<int64_t>(dtInt64);
}
uint64_t TkwData::ValueAsHandle() {
    return ReadScalar<uint64_t>(dtHandle);
}
uint32_t TkwData::ValueAsColor() {
    return ReadScalar<uint32_t>(dtColor);
}
float TkwData::ValueAsSingle() {
    return ReadScalar<float>(dtSingle);
}
double TkwData::ValueAsDouble() {
    return ReadScalar<double>(dtDouble);
}
uintptr_t TkwData::ValueAsPointer() {
    return ReadScalar<uintptr_t>(dtPointer);
}

namespace {

// Parts are assigned in text order, and parts beyond the third are ignored.
TFPoint TextToFPoint(std::string_view s) {
    std::array<std::string_view, 3> p;
    size_t n = SplitFixed(s, ',', p);
    TFPoint r;
    for (size_t i = 0; i < n; ++i) r.V(int(i)) = StrToFloatDot(p[i]);
    return r;
}

// Expects two corners of three numbers each, in the order ValueAsStr writes them. Numbers missing
// at the end are 0.
TFRect TextToFRect(std::string_view s) {
    std::array<std::string_view, 6> p;
    size_t n = SplitFixed(s, ',', p);
    double v[6] = {};
    for (size_t i = 0; i < n; ++i) v[i] = StrToFloatDot(p[i]);
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

TF2DRect TextToF2DRect(std::string_view s) {
    std::array<std::string_view, 4> p;
    size_t n = SplitFixed(s, ',', p);
    double v[4] = {};
    for (size_t i = 0; i < n; ++i) v[i] = StrToFloatDot(p[i]);
    return {v[0], v[1], v[2], v[3]};
}

// Each part must be a whole decimal integer; "1.5" or an empty part gives 0, because IntDef does
// not round.
TPoint TextToPoint(std::string_view s) {
    std::array<std::string_view, 2> p;
    size_t n = SplitFixed(s, ',', p);
    int32_t v[2] = {};
    for (size_t i = 0; i < n; ++i) v[i] = IntDef<int32_t>(p[i]);
    return {v[0], v[1]};
}

TRect TextToRect(std::string_view s) {
    std::array<std::string_view, 4> p;
    size_t n = SplitFixed(s, ',', p);
    int32_t v[4] = {};
    for (size_t i = 0; i < n; ++i) v[i] = IntDef<int32_t>(p[i]);
    return {v[0], v[1], v[2], v[3]};
}

// Both parts are read as integers, not as a decimal fraction, so "1.10" has minor version 10. "2"
// gives 2.0, and anything after a second dot is ignored.
TkwVersion TextToVersion(std::string_view s) {
    std::array<std::string_view, 2> p;
    size_t n = SplitFixed(s, '.', p);
    TkwVersion v{0, 0};
    if (n > 0) v.Major = IntDef<int32_t>(p[0]);
    if (n > 1) v.Minor = IntDef<int32_t>(p[1]);
    return v;
}

}  // namespace

// Expands to a whole function body that returns on every path. The text is converted before any
// member changes, so a converter that throws leaves the value intact. Afterwards FType and the
// alternative in FExtra match, which the std::get in the first line needs on the next call. Text
// is replaced here even if it contains a unit.
#define KW_READ_STRUCT(Type, Code, Convert, Default)     \
    if (FType == Code) return std::get<Type>(FExtra->v); \
    if (FType != dtString) Mismatch();                   \
    Type result = Convert(FStr);                         \
    FType = Code;                                        \
    std::string().swap(FStr);                            \
    FExtra = std::make_unique<Extra>(Extra{result});     \
    return result;

// A point fits into FNum, so this reader works without Extra and is written out instead of using
// the macro.
TPoint TkwData::ValueAsPoint() {
    if (FType == dtPoint) return {FNum.pt[0], FNum.pt[1]};
    if (FType != dtString) Mismatch();
    TPoint result = TextToPoint(FStr);
    FType = dtPoint;
    std::string().swap(FStr);
    FNum.pt[0] = result.X;
    FNum.pt[1] = result.Y;
    return result;
}
// The next six readers differ only in type code and converter. As in ReadScalar, a first read
// replaces the text, and a read as another structure after that throws.
TFPoint TkwData::ValueAsFPoint(){
    KW_READ_STRUCT(TFPoint, dtTFPoint, TextToFPoint, {})} TRect TkwData::ValueAsRect(){
    KW_READ_STRUCT(TRect, dtRect, TextToRect, {})} TF2DRect TkwData::ValueAsF2DRect(){
    KW_READ_STRUCT(TF2DRect, dtTF2DRect, TextToF2DRect, {})} TFRect TkwData::ValueAsFRect(){
    KW_READ_STRUCT(TFRect, dtTFRect, TextToFRect, {})} TkwVersion TkwData::ValueAsVersion(){
    KW_READ_STRUCT(TkwVersion, dtVersion, TextToVersion,
                   {})} TkwColorCAD TkwData::ValueAsColorCAD(){
    KW_READ_STRUCT(TkwColorCAD, dtColorCAD, StrToColorCAD, {})}

// Parsed as a three-part point, of which X and Y are kept. Reading "1,2,3" this way therefore
// turns the stored value into "1,2".
TF2DPoint TkwData::ValueAsF2DPoint() {
    if (FType == dtTF2DPoint) return std::get<TF2DPoint>(FExtra->v);
    if (FType != dtString) Mismatch();
    TFPoint p = TextToFPoint(FStr);
    TF2DPoint result{p.X, p.Y};
    FType = dtTF2DPoint;
    std::string().swap(FStr);
    FExtra = std::make_unique<Extra>(Extra{result});
    return result;
}
#undef KW_READ_STRUCT

// Gives the text form of any type and leaves the stored value alone, unlike the typed readers.
// Compare and ValueAsText build on it.
std::string TkwData::ValueAsStr() const {
    switch (FType) {
        case dtUndefined:
            return {};
        case dtBool:
            return FNum.b ? "true" : "false";
        case dtByte:
            return Dec(FNum.u8);
        case dtWord:
            return Dec(FNum.u16);
        case dtInteger:
            return Dec(FNum.i32);
        case dtInt64:
            return Dec(FNum.i64);
        case dtColor:
            return ColorToHexText(FNum.u32, "#");
        case dtHandle:
            // The '$' prefix is one NormalizeHexPrefix accepts, so the text can be read as a
            // handle again. Pointers use the same form padded to eight digits: 0x1234 gives
            // "$00001234".
            return "$" + Hex(FNum.u64);
        case dtSingle:
            return Num(static_cast<double>(FNum.f));
        case dtDouble:
            return Num(FNum.d);
        case dtPointer:
            return "$" + Hex(FNum.u64, 8);
        case dtString:
            return FStr;
        case dtPoint:
            return Dec(FNum.pt[0]) + "," + Dec(FNum.pt[1]);
        case dtTF2DPoint: {
            const auto& p = std::get<TF2DPoint>(FExtra->v);
            return Num(p.X) + "," + Num(p.Y);
        }
        case dtTFPoint: {
            const auto& p = std::get<TFPoint>(FExtra->v);
            std::string s = Num(p.X) + "," + Num(p.Y);
            // A zero Z is left out, so "1,2,0" comes back as "1,2" once it has been read as a
            // point.
            if (p.Z != 0) s += "," + Num(p.Z);
            return s;
        }
        case dtRect: {
            const auto& r = std::get<TRect>(FExtra->v);
            return Dec(r.Left) + "," + Dec(r.Top) + "," + Dec(r.Right) + "," + Dec(r.Bottom);
        }
        case dtTF2DRect: {
            const auto& r = std::get<TF2DRect>(FExtra->v);
            return Num(r.Left) + "," + Num(r.Top) + "," + Num(r.Right) + "," + Num(r.Bottom);
        }
        case dtTFRect: {
            const auto& r = std::get<TFRect>(FExtra->v);
            // Written as two corners, each followed by its Z: Left, Top, Z1, then Right, Bottom,
            // Z2. TextToFRect takes the numbers in this same sequence, so the two have to change
            // together.
            return Num(r.Left) + "," + Num(r.Top) + "," + Num(r.Z1) + "," + Num(r.Right) + "," +
                   Num(r.Bottom) + "," + Num(r.Z2);
        }
        case dtVersion: {
            const auto& v = std::get<TkwVersion>(FExtra->v);
            return Dec(v.Major) + "." + Dec(v.Minor);
        }
        case dtColorCAD:
            return ColorCADToStr(std::get<TkwColorCAD>(FExtra->v));
        default:
            return {};
    }
}

std::string TkwData::ValueAsText() const {
    if (IsEmptyText()) return {};
    // Character references must be resolved before escaping: "&#60;" becomes "<" and then "&lt;".
    // The other way round the ampersand would be escaped first, giving "&amp;#60;", in which
    // ConvertCharRefs no longer finds a reference.
    return EncodeXMLText(ConvertCharRefs(ValueAsStr(), true));
}

// Like all the typed setters, it goes through ChangeType first and throws when the stored type may
// not become the new one. FNum is written after that call because ChangeType clears it.
void TkwData::SetValueAsBool(bool v) {
    ChangeType(dtBool);
    FNum.b = v;
}
void TkwData::SetValueAsByte(uint8_t v) {
    ChangeType(dtByte);
    FNum.u8 = v;
}
void TkwData::SetValueAsWord(uint16_t v) {
    ChangeType(dtWord);
    FNum.u16 = v;
}
void TkwData::SetValueAsInt(int32_t v) {
    ChangeType(dtInteger);
    FNum.i32 = v;
}
void TkwData::SetValueAsInt64(int64_t v) {
    ChangeType(dtInt64);
    FNum.i64 = v;
}
void TkwData::SetValueAsHandle(uint64_t v) {
    ChangeType(dtHandle);
    FNum.u64 = v;
}
void TkwData::SetValueAsColor(uint32_t v) {
    ChangeType(dtColor);
    FNum.u32 = v;
}
void TkwData::SetValueAsPointer(uintptr_t v) {
    ChangeType(dtPointer);
    FNum.u64 = v;
}
void TkwData::SetValueAsPoint(const TPoint& v) {
    ChangeType(dtPoint);
    FNum.pt[0] = v.X;
    FNum.pt[1] = v.Y;
}

// Single and Double share one type family: each setter stores its own type.
void TkwData::SetValueAsSingle(float v) {
    ChangeType(dtSingle);
    FType = dtSingle;
    FNum.f = v;
}
void TkwData::SetValueAsDouble(double v) {
    ChangeType(dtDouble);
    FType = dtDouble;
    FNum.d = v;
}

// Text may replace any type, so setting text first is the way to move a value between types that
// ChangeType keeps apart, such as integer and bool.
void TkwData::SetValueAsStr(std::string_view v) {
    ChangeType(dtString);
    FStr.assign(v.data(), v.size());
}
void TkwData::SetValueAsStr(std::string&& v) {
    ChangeType(dtString);
    FStr = std::move(v);
}
// The counterpart of ValueAsText for the five XML entities. Numeric references such as "&#65;"
// stay in the stored text and are resolved when ValueAsText writes it.
void TkwData::SetValueAsText(std::string_view v) {
    SetValueAsStr(DecodeXMLText(v));
}

// A value of the same type reuses its Extra; otherwise ChangeType checks the change and a new
// Extra is created. The macro parameter v also replaces the member name in FExtra->v, so the
// argument passed in has to be a variable called v.
#define KW_WRITE_STRUCT(Code, v) \
    if (FType == Code) {         \
        FExtra->v = v;           \
        return;                  \
    }                            \
    ChangeType(Code);            \
    FExtra = std::make_unique<Extra>(Extra{v});

void TkwData::SetValueAsF2DPoint(const TF2DPoint& v) {
    KW_WRITE_STRUCT(dtTF2DPoint, v)
}
void TkwData::SetValueAsFPoint(const TFPoint& v) {
    KW_WRITE_STRUCT(dtTFPoint, v)
}
void TkwData::SetValueAsRect(const TRect& v) {
    KW_WRITE_STRUCT(dtRect, v)
}
void TkwData::SetValueAsF2DRect(const TF2DRect& v) {
    KW_WRITE_STRUCT(dtTF2DRect, v)
}
void TkwData::SetValueAsFRect(const TFRect& v) {
    KW_WRITE_STRUCT(dtTFRect, v)
}
void TkwData::SetValueAsVersion(const TkwVersion& v) {
    KW_WRITE_STRUCT(dtVersion, v)
}
void TkwData::SetValueAsColorCAD(const TkwColorCAD& v) {
    KW_WRITE_STRUCT(dtColorCAD, v)
}
#undef KW_WRITE_STRUCT

// ---------------------------------------------------------------------------------------------
// Numbers

bool CheckNumberSyntax(std::string_view text, int count, bool inExponent, int& pos) {
    bool point = false, minus = false, plus = false, digit = false;
    count = std::min<int>(count, static_cast<int>(text.size()));
    while (pos <= count) {
        char c = text[pos - 1];
        switch (c) {
            case '.':
                // A number has one decimal point at most, and an exponent has none.
                if (point || inExponent) return true;
                point = true;
                break;
            case ' ':
                // Blanks are accepted until the first digit, so they may lead a number but not
                // interrupt or follow it.
                if (digit) return true;
                break;
            case '+':
                if (plus || digit) return true;
                plus = true;
                break;
            case '-':
                if (minus || digit) return true;
                minus = true;
                break;
            case 'E':
            case 'e':
                // An 'e' needs something after it and may occur once. As the last character it is
                // reported as the error position, so a caller can cut it off.
                if (inExponent || pos == count) return true;
                ++pos;
                // The exponent is checked by a nested call with fresh flags, which allows it a
                // sign and digits of its own. Because pos is passed by reference, an error inside
                // the exponent still gives the position in the whole text.
                return CheckNumberSyntax(text, count, true, pos);
            default:
                if (c >= '0' && c <= '9')
                    digit = true;
                else
                    return true;
        }
        ++pos;
    }
    return false;
}

// Reads the number at the front of a text and returns 0 if there is none. It is independent of the
// system locale, since std::from_chars takes '.' as the decimal point everywhere.
double StrToFloatDot(std::string_view text) {
    std::string_view s = text;
    // One cut may not be enough, so the check is repeated until the rest passes. "10em" fails at
    // 'm' and becomes "10e", which fails at the dangling 'e' and becomes "10". Each cut drops at
    // least one character, and an empty text passes, so the loop ends.
    for (;;) {
        int pos = 1;
        if (!CheckNumberSyntax(s, static_cast<int>(s.size()), false, pos)) break;
        s = s.substr(0, pos - 1);
    }
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (s.empty()) return 0;
    bool negative = false;
    // The sign is taken off by hand because std::from_chars does not accept a plus sign.
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // CheckNumberSyntax lets one plus and one minus through together, so "+-5" gets this far; a
    // second sign makes the result 0.
    if (s.empty() || s.front() == '+' || s.front() == '-') return 0;
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // A partly read or out-of-range number counts as no number: "1e999" gives 0, not infinity.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return 0;
    return negative ? -v : v;
}

// ---------------------------------------------------------------------------------------------
// Entities and character references

namespace {

// One pair for both directions: decoding replaces entity with character, encoding replaces
// character with entity.
struct EntityRow {
    std::string_view entity;
    std::string_view character;
};

// The order matters, because ReplaceXMLEntities selects rows 0 to n. Rows 0 to 4 are the five
// entities XML itself defines; rows 5 to 8 are further characters, held as two UTF-8 bytes that
// begin with C2.
constexpr std::array<EntityRow, 9> kEntities{{
    {"&amp;", "&"},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&apos;", "'"},
    {"&quot;", "\""},
    {"&deg;", "\xC2\xB0"},
    {"&copy;", "\xC2\xA9"},
    {"&reg;", "\xC2\xAE"},
    {"&nbsp;", "\xC2\xA0"},
}};

}  // namespace

// n is the index of the last table row to use, and an n outside 0 to 8 means the whole table. The
// text is changed in place.
void ReplaceXMLEntities(bool decode, std::string& text, int n) {
    if (n < 0 || n > 8) n = 8;
    // These are the first bytes of the selected rows, so a text without any of them can be
    // returned untouched. A new row whose first byte is missing here would be skipped by the early
    // return.
    const char* first = decode ? "&" : (n >= 5 ? "&<>'\"\xC2" : "&<>'\"");
    if (text.find_first_of(first) == std::string::npos) return;
    std::string out;
    out.reserve(text.size() + 16);
    size_t i = 0;
    // One pass from left to right in which replaced text is not looked at again. Decoding
    // "&amp;lt;" therefore gives "&lt;" and not "<", and encoding does not escape the ampersands
    // it has just written.
    while (i < text.size()) {
        bool replaced = false;
        for (int k = 0; k <= n; ++k) {
            std::string_view from = decode ? kEntities[k].entity : kEntities[k].character;
            // Near the end compare sees fewer characters than the row has and reports a
            // difference, so a truncated entity is copied as plain text.
            if (text.compare(i, from.size(), from) == 0) {
                out += decode ? kEntities[k].character : kEntities[k].entity;
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    text = std::move(out);
}

std::string EncodeXMLText(std::string_view text) {
    std::string s(text);
    ReplaceXMLEntities(false, s, 4);
    return s;
}

std::string DecodeXMLText(std::string_view text) {
    std::string s(text);
    ReplaceXMLEntities(true, s, 4);
    return s;
}

namespace {

// Expects a valid code point; ConvertCharRefs filters out surrogates and values above 10FFFF
// before calling. U+00B0, for instance, takes the two-byte branch: C0 | 2 gives C2, and 80 | 30
// gives B0.
void AppendUtf8Char(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// Rewrites "&#65;" and "&#x41;" either as the UTF-8 character or, with toChar false, in the form
// "\U+0041". A reference that names no valid character stays in the text as it was.
std::string ConvertCharRefs(std::string_view text, bool toChar) {
    size_t at = text.find("&#");
    if (at == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (at != std::string_view::npos) {
        out.append(text.substr(i, at - i));
        size_t end = text.find(';', at + 2);
        // Without a closing ';' the reference runs to the end of the text: a final "&#65" still
        // gives "A", while "&#65 b" is not a number and is kept as text.
        size_t stop = end == std::string_view::npos ? text.size() : end;
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view body = text.substr(at + 2, stop - at - 2);
        if (body.empty()) {  // "&#;" is dropped
            i = next;
            at = text.find("&#", i);
            continue;
        }
        std::string digits;
        uint32_t code = 0;
        bool ok = false;
        if (body.front() == 'x' || body.front() == 'X') {
            std::string_view h = body.substr(1);
            // Eight hexadecimal digits are the most that fit the 32-bit code, so the cast below
            // loses nothing.
            ok = !h.empty() && h.size() <= 8 && std::all_of(h.begin(), h.end(), IsHexDigit);
            if (ok) {
                uint64_t v = 0;
                ParseHex64(h, v);
                code = static_cast<uint32_t>(v);
                digits.assign(h);
                // The digits are kept in the letter case they were written in and padded to four,
                // so "&#x41;" yields 0041. The decimal branch reaches the same form through Hex.
                if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
            }
        } else {
            uint32_t v = 0;
            auto r = std::from_chars(body.data(), body.data() + body.size(), v);
            ok = r.ec == std::errc() && r.ptr == body.data() + body.size();
            if (ok) {
                code = v;
                digits = Hex(v, 4);
            }
        }
        // Zero, surrogates and values beyond Unicode are not characters: keep the text.
        ok = ok && code != 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (!ok) {
            // Copies the rejected reference with its ';', if it has one. The search goes on behind
            // it, so the same "&#" is not found again.
            out.append(text.substr(at, next - at));
        } else if (toChar) {
            AppendUtf8Char(out, code);
        } else {
            out += "\\U+";
            out += digits;
        }
        i = next;
        at = text.find("&#", i);
    }
    out.append(text.substr(std::min(i, text.size())));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Units, hexadecimal prefixes

TkwUnitsOfMeasurements StrToUnitsOfMeasurements(std::string_view text) {
    // The first entry contained anywhere in the text wins, so the order decides. "M" has to stay
    // last because "MM", "CM" and "EM" contain it; placed earlier it would turn "5mm" into umM.
    static constexpr std::array<std::pair<std::string_view, TkwUnitsOfMeasurements>, 10> kSuffixes{{
        {"%", umPR},
        {"PR", umPR},
        {"PX", umPX},
        {"MM", umMM},
        {"CM", umCM},
        {"IN", umIN},
        {"EM", umEM},
        {"PT", umPT},
        {"PC", umPC},
        {"M", umM},
    }};
    std::string_view t = TrimValue(text);
    if (t.empty()) return umUndefined;
    const std::string up = UpperCaseAscii(t);
    for (const auto& [suffix, unit] : kSuffixes)
        if (up.find(suffix) != std::string::npos) return unit;
    return umUndefined;
}

// Brings "#FF", "FF" and "$FF" to the common form "$FF". A text shorter than two characters gives
// an empty result, which callers have to test before removing the prefix. The digits themselves
// are not checked here.
std::string NormalizeHexPrefix(std::string_view text) {
    if (text.size() < 2) return {};
    if (text.front() == '#') return "$" + std::string(text.substr(1));
    if (text.front() != '$') return "$" + std::string(text);
    return std::string(text);
}

// ---------------------------------------------------------------------------------------------
// Colours

namespace {

// rgb has red in the high byte, as in 0xRRGGBB. ParseColorValue swaps red and blue before handing
// a colour out.
struct ColorName {
    std::string_view name;
    uint32_t rgb;
};

// The SVG colour keywords, sorted by name, and the no-colour code.
constexpr ColorName kColorNames[] = {
    {"aliceblue", 0xF0F8FF},
    {"antiquewhite", 0xFAEBD7},
    {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},
    {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2},
    {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B},
    {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xA9A9A9},
    {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00},
    {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A},
    {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F},
    {"darkslategrey", 0x2F4F4F},
    {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xADFF2F},
    {"grey", 0x808080},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080},
    {"none", 0x1FFFFFFF},
    {"oldlace", 0xFDF5E6},
    {"olive", 0x808000},
    {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500},
    {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F},
    {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6},
    {"purple", 0x800080},
    {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C},
    {"teal", 0x008080},
    {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};

}  // namespace

// An unknown name gives 0, the same as "black", so the result does not tell the two apart.
uint32_t ColorByName(std::string_view name) {
    const std::string key = LowerCaseAscii(name);
    // The table holds lower-case names, hence the lowered key. The search depends on the table
    // being sorted, so a new colour must go in at its alphabetical place.
    const auto it = FindSorted(kColorNames, key, &ColorName::name);
    return it != std::end(kColorNames) ? it->rgb : 0;
}

uint32_t ExpandShortHexColor(std::string_view text) {
    std::string t(text);
    // Doubles each digit of the short form: "#abc" becomes "#aabbcc". The list is built from the
    // old characters before t is overwritten. Only the form with '#' is expanded; a bare "abc" is
    // read as the number 0xABC.
    if (t.size() == 4 && t[0] == '#') t = {'#', t[1], t[1], t[2], t[2], t[3], t[3]};
    std::string_view h = t;
    if (!h.empty() && h.front() == '#') h.remove_prefix(1);
    uint64_t v = 0;
    // The length limit keeps the value within 32 bits for the cast; longer or non-hexadecimal text
    // gives 0.
    if (h.size() > 8 || !ParseHex64(h, v)) return 0;
    return static_cast<uint32_t>(v);
}

// Accepts "rgb(...)" lists, hexadecimal values with '#' and colour names, and returns red in the
// low byte. "rgb(255,128,0)" is first collected as 0xFF8000 and leaves the final swap as 0x0080FF.
uint32_t ParseColorValue(std::string_view text) {
    const std::string lower = LowerCaseAscii(text);
    uint32_t rgb = 0;
    if (lower.find("rgb") != std::string::npos) {
        std::string_view rest = text.size() > 3 ? text.substr(3) : std::string_view{};
        std::array<std::string_view, 3> parts;
        size_t n = SplitFixed(rest, ',', parts);
        uint32_t c[3] = {};
        for (size_t i = 0; i < n; ++i) {
            // Collecting digits alone drops the parentheses and spaces left around the split
            // parts, so "(255" reads as 255. Components above 255 are limited to 255, and missing
            // ones are 0.
            std::string digits;
            for (char ch : parts[i])
                if (ch >= '0' && ch <= '9') digits += ch;
            double v = std::round(StrToFloatDot(digits));
            c[i] = static_cast<uint32_t>(std::clamp(v, 0.0, 255.0));
        }
        rgb = (c[0] << 16) | (c[1] << 8) | c[2];
    } else {
        // Runs on the lower-cased text, so 'a' to 'z' covers capitals as well.
        auto runChar = [](char ch) {
            return ch == '#' || (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z');
        };
        size_t b = 0;
        while (b < lower.size() && !runChar(lower[b])) ++b;
        size_t e = b;
        while (e < lower.size() && runChar(lower[e])) ++e;
        // Just the first run of these characters is used; whatever surrounds it is ignored, so
        // "red;" is read as "red".
        std::string_view run = std::string_view(lower).substr(b, e - b);
        // A "cl" prefix is dropped, so "clRed" finds "red". No name in the colour table begins
        // with "cl", so the prefix cannot hide one.
        if (run.empty())
            rgb = 0;
        else if (run.front() == '#')
            rgb = ExpandShortHexColor(run);
        else if (run.substr(0, 2) == "cl")
            rgb = ColorByName(run.substr(2));
        else
            rgb = ColorByName(run);
    }
    // The byte above red and blue is kept, so the no-colour code stays what it is.
    return (rgb & 0xFF00FF00u) | ((rgb & 0xFF) << 16) | ((rgb >> 16) & 0xFF);
}

// ---------------------------------------------------------------------------------------------
// SVG attribute tags

namespace {
// The position in this array is the numeric TkwTagID, so a name must stand at the index of its
// enum value. Entry 0 is empty. The array is built on first use and lives until the program ends,
// which lets TagName return references into it.
const std::array<std::string, 61>& TagNames() {
    static const std::array<std::string, 61> names{"",
                                                   "cx",
                                                   "cy",
                                                   "r",
                                                   "rx",
                                                   "ry",
                                                   "style",
                                                   "x1",
                                                   "y1",
                                                   "x2",
                                                   "y2",
                                                   "x",
                                                   "y",
                                                   "dx",
                                                   "dy",
                                                   "points",
                                                   "width",
                                                   "height",
                                                   "d",
                                                   "pathlength",
                                                   "id",
                                                   "href",
                                                   "transform",
                                                   "viewbox",
                                                   "preserveaspectratio",
                                                   "class",
                                                   "clip-path",
                                                   "stroke",
                                                   "stroke-width",
                                                   "stroke-linecap",
                                                   "stroke-linejoin",
                                                   "stroke-miterlimit",
                                                   "stroke-dasharray",
                                                   "stroke-dashoffset",
                                                   "stroke-opacity",
                                                   "vector-effect",
                                                   "fill",
                                                   "fill-opacity",
                                                   "fill-rule",
                                                   "gradientunits",
                                                   "gradienttransform",
                                                   "spreadmethod",
                                                   "fx",
                                                   "fy",
                                                   "stop-color",
                                                   "stop-opacity",
                                                   "offset",
                                                   "patternunits",
                                                   "patterncontentunits",
                                                   "font",
                                                   "font-family",
                                                   "font-style",
                                                   "font-weight",
                                                   "font-size",
                                                   "font-variant",
                                                   "font-stretch",
                                                   "text-anchor",
                                                   "text-decoration",
                                                   "display",
                                                   "visibility",
                                                   "opacity"};
    return names;
}
}  // namespace

const std::string& TagName(TkwTagID tag) {
    const auto& names = TagNames();
    // An id outside the table yields the empty entry 0 instead of reading past the array.
    return names[static_cast<size_t>(tag) < names.size() ? tag : 0];
}

// The inverse of TagName, ignoring letter case: "viewBox" matches "viewbox" at index 23 and
// returns that index as the id.
TkwTagID GetTagIDByName(std::string_view name) {
    if (name.empty()) return idUndefined;
    const auto& names = TagNames();
    // Starts at 1 because entry 0 is the empty name and not a tag.
    for (size_t i = 1; i < names.size(); ++i)
        if (SameTextAscii(names[i], name)) return static_cast<TkwTagID>(i);
    return idUndefined;
}

// codePage is written on success only, so a caller can preset a default and keep it when the name
// is unknown. Names are looked up in lower case.
bool GetCodePageByCharsetName(std::string_view name, int32_t& codePage) {
    const std::string lower = LowerCaseAscii(name);
    int32_t cp = CodePageIdTable().GetCodePage(lower);
    if (cp < 0) return false;
    codePage = cp;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Item splitting

void ChooseDelimiter(TkwStringList& list, std::string_view text, std::string_view delimiter) {
    // Tries the requested delimiter, then a comma, then falls back to a blank: with ";" requested,
    // "1,2" is split at commas and "1 2" at blanks. An empty text offers nothing to judge by and
    // keeps the requested delimiter.
    if (text.empty() || (!delimiter.empty() && text.find(delimiter) != std::string_view::npos)) {
        list.SetLineBreak(std::string(delimiter));
    } else if (delimiter != "," && text.find(',') != std::string_view::npos) {
        list.SetLineBreak(",");
    } else {
        list.SetLineBreak(" ");
    }
}

// Replaces the items of the list, splitting at the line break the list carries, so the delimiter
// has to be set beforehand, for example by ChooseDelimiter. An empty text leaves the list empty.
void SetTextWithDelimiter(TkwStringList& list, std::string_view text) {
    list.Clear();
    const std::string delimiter = list.LineBreak();
    const bool blank = delimiter == " ";
    if (text.empty()) return;
    // An empty delimiter means the text is one item. The loop below could not handle it: find
    // would match at start each time, start would not advance, and the loop would not end.
    if (delimiter.empty()) {
        list.Add(std::string(text));
        return;
    }
    size_t start = 0;
    for (;;) {
        size_t p = text.find(delimiter, start);
        std::string_view item =
            text.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start);
        // With a blank as delimiter, runs of blanks act as one separator, so "a  b" gives two
        // items. With other delimiters empty items count, so "a,,b" gives three and "a," ends with
        // an empty one.
        if (!(blank && item.empty())) list.Add(std::string(item));
        if (p == std::string_view::npos) break;
        start = p + delimiter.size();
    }
}

// ---------------------------------------------------------------------------------------------
// Base64

namespace {

// Returns the six-bit value of a character, or -1 for anything outside the alphabet, including '='
// and line breaks.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Collects six bits per character and emits three bytes for every four. "TWFu" has the values 19,
// 22, 5 and 46, which make up 0x4D616E, the text "Man". group and count persist between Feed
// calls, so a group of four may be spread over several lines.
struct Base64Decoder {
    std::string out;
    uint32_t group = 0;
    int count = 0;
    void Feed(std::string_view text) {
        for (char c : text) {
            int v = Base64Value(c);
            // Characters outside the alphabet are skipped without disturbing the current group.
            // Padding is therefore neither needed nor checked; Finish works from count alone.
            if (v < 0) continue;
            group = (group << 6) | uint32_t(v);
            if (++count == 4) {
                // The conversion to char keeps the low eight bits, so the three shifts pick out
                // the high, middle and low byte.
                out += char(group >> 16);
                out += char(group >> 8);
                out += char(group);
                group = 0;
                count = 0;
            }
        }
    }
    // Writes the bytes of an incomplete last group and has to run once, after the last Feed. The
    // remaining bits are shifted up as if the group were full: "TQ" gives 0x4D0000 and thus one
    // byte, "TWE" gives 0x4D6100 and thus two.
    std::string Finish() {
        if (count == 2 || count == 1) {
            group <<= 6 * (4 - count);
            out += char(group >> 16);
        } else if (count == 3) {
            group <<= 6;
            out += char(group >> 16);
            out += char(group >> 8);
        }
        // out is a member, so a plain return would copy it. The decoder's buffer is given away
        // here and the object is finished.
        return std::move(out);
    }
};

}  // namespace

std::string DecodeBase64(std::string_view text) {
    Base64Decoder d;
    // Three bytes per full group plus three for a partial one is an upper bound, so the output
    // does not reallocate while it grows.
    d.out.reserve(text.size() / 4 * 3 + 3);
    d.Feed(text);
    return d.Finish();
}

std::string DecodeBase64(const std::vector<std::string>& lines) {
    // One decoder serves all lines. Decoding each line separately would end its last group early
    // and break data whose lines are not multiples of four characters.
    Base64Decoder d;
    for (const auto& line : lines) d.Feed(line);
    return d.Finish();
}

}  // namespace ravlin
