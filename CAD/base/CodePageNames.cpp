/*
 * Translates between code page numbers and their names, both the common charset names and the
 * spellings used in DWG files. A table holds one sorted list of primary names and one of aliases,
 * each entry carrying its code page number as the list object. The shared table is filled once, on
 * first use, and is only read after that. Reading a DWG name works by prefix and number without
 * the table, while writing one tries fixed spellings first and falls back to the table.
 */
#include "CAD/base/CodePageNames.h"

#include <cctype>

#include "CAD/base/TextUtils.h"

namespace ravlin {

namespace {

// A string shorter than the prefix is compared whole and so does not match.
bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Reads an optionally signed decimal number at pos as far as it stays a valid 32-bit integer.
bool ReadInteger(std::string_view s, size_t& pos, int32_t& value) {
    // Work on a copy of pos, so that a failed read leaves both pos and value untouched.
    size_t p = pos;
    bool negative = false;
    if (p < s.size() && (s[p] == '-' || s[p] == '+')) negative = s[p++] == '-';
    int64_t v = 0;
    size_t digits = p;
    // The cast matters because isdigit is undefined for negative char values.
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
        int64_t next = v * 10 + (s[p] - '0');
        // The limit applies to the magnitude before the sign. A digit that would pass it stays
        // unread, so 2147483648 yields 214748364 with pos on the final 8.
        if (next > INT32_MAX) break;
        v = next;
        ++p;
    }
    if (p == digits) return false;
    pos = p;
    value = static_cast<int32_t>(negative ? -v : v);
    return true;
}

// The number itself is stored in the object slot, and ObjectCodePage reads it back.
void* CodePageObject(int32_t codePage) {
    return TkwStringList::IntToObject(codePage);
}
int32_t ObjectCodePage(const TkwStringList& list, int index) {
    return static_cast<int32_t>(list.IntObject(index));
}

}  // namespace

// Both lists ignore case, so lookups and the duplicate check in AddId treat US-ASCII and us-ascii
// as one name.
TCodePageIdTable::TCodePageIdTable() {
    for (TkwStringList* list : {&FPrimaryIds, &FSecondaryIds}) {
        list->SetCaseSensitive(false);
        list->SetDuplicates(dupIgnore);
        list->SetSorted(true);
    }
}

void TCodePageIdTable::AddId(int32_t codePage, std::string_view primaryName,
                             std::initializer_list<std::string_view> secondaryNames) {
    // A primary name already known, even as an alias, drops the whole row with its aliases. For
    // example, iso-8859-1 is registered as an alias of 1252, so the later row for 28591 adds
    // nothing.
    if (primaryName.empty() || IsExists(primaryName)) return;
    FPrimaryIds.AddObject(std::string(primaryName), CodePageObject(codePage));
    // Aliases are checked one by one, so a taken alias is skipped while the rest of its row is
    // still added.
    for (std::string_view name : secondaryNames)
        if (!IsExists(name)) FSecondaryIds.AddObject(std::string(name), CodePageObject(codePage));
}

void TCodePageIdTable::AddStandardIds() {
    struct Row {
        int32_t codePage;
        std::string_view primary;
        std::initializer_list<std::string_view> secondary;
    };
    // Registration order decides which code page a shared alias denotes.
    static const Row rows[] = {
        {437, "IBM437", {"DOS-437", "437", "cp437", "csPC8", "CodePage437"}},
        {720, "dos-720", {}},
        {850, "ibm850", {"DOS-850"}},
        {852, "ibm852", {"cp852", "DOS-852"}},
        {861, "ibm861", {"DOS-861"}},
        {862, "dos-862", {}},
        {866, "cp866", {"ibm866", "DOS-866"}},
        {869, "ibm869", {"DOS-869"}},
        {874, "Windows-874", {"DOS-874", "iso-8859-11", "TIS-620"}},
        {932, "shift_jis", {"x-sjis", "ms_Kanji", "csShiftJIS", "x-ms-cp932"}},
        {936, "gb2312", {"GB_2312-80", "iso-ir-58", "chinese", "csISO58GB231280", "csGB2312"}},
        {949, "ks_c_5601", {"ks_c_5601-1987", "korean", "csKSC56011987"}},
        {950, "big5", {"csbig5", "x-x-big5"}},
        {1250, "Windows-1250", {"x-cp1250"}},
        {1251, "Windows-1251", {"x-cp1251"}},
        {1252, "Windows-1252", {"ANSI_X3.4-1968", "ANSI_X3.4-1986",  "ascii",
                                "cp367",          "cp819",           "csASCII",
                                "IBM367",         "ibm819",          "ISO_646.irv:1991",
                                "iso_8859-1",     "iso_8859-1:1987", "ISO646-US",
                                "iso8859-1",      "iso-8859-1",      "iso-ir-100",
                                "iso-ir-6",       "latin1",          "us",
                                "us-ascii",       "x-ansi"}},
        {1253, "Windows-1253", {}},
        {1254,
         "Windows-1254",
         {"ISO_8859-9", "ISO_8859-9:1989", "iso-8859-9", "iso-ir-148", "latin5"}},
        {1255,
         "Windows-1255",
         {"iso-8859-8", "iso-8859-8i", "ISO-8859-8 Visual", "ISO_8859-8-I", "ISO_8859-8",
          "visual"}},
        {1256, "Windows-1256", {"cp1256"}},
        {1257, "Windows-1257", {}},
        {1258, "Windows-1258", {}},
        {1361, "Johab", {}},
        {20105, "us-ascii", {"ascii"}},
        {20127,
         "ascii",
         {"us-ascii", "ANSI_X3.4-1968", "ANSI_X3.4-1986", "cp367", "csASCII", "IBM367",
          "ISO_646.irv:1991", "ISO646-US", "iso-ir-6us"}},
        {20866, "koi8-r", {"csKOI8R"}},
        {28591,
         "iso-8859-1",
         {"cp819", "csISOLatin1", "ibm819", "iso_8859-1", "iso_8859-1:1987", "iso8859-1",
          "iso-ir-100", "l1", "latin1"}},
        {28592,
         "iso-8859-2",
         {"iso8859-2", "iso_8859-2", "latin2", "iso_8859-2:1987", "iso-ir-101", "l2",
          "csISOLatin2"}},
        {28593,
         "iso-8859-3",
         {"csISOLatin3", "ISO_8859-3", "ISO_8859-3:1988", "iso-ir-109", "l3", "latin3"}},
        {28594,
         "iso-8859-4",
         {"ISO_8859-4:1988", "iso-ir-110", "ISO_8859-4", "latin4", "l4", "csISOLatin4"}},
        {28595,
         "iso-8859-5",
         {"ISO_8859-5:1988", "iso-ir-144", "ISO_8859-5", "cyrillic", "csISOLatinCyrillic",
          "csISOLatin5"}},
        {28597,
         "iso-8859-7",
         {"ISO_8859-7:1987", "iso-ir-126", "ISO_8859-7", "ELOT_928", "ECMA-118", "greek", "greek8",
          "csISOLatinGreek"}},
        {28598,
         "iso-8859-8",
         {"ISO_8859-8:1988", "iso-ir-138", "ISO_8859-8", "ISO-8859-8", "csISOLatinHebrew", "hebrew",
          "visual"}},
        {28599, "iso-8859-9", {"ISO_8859-9:1989", "iso-ir-148", "ISO_8859-9", "latin5", "l5"}},
        {50220, "iso-2022-jp", {"csISO2022JP"}},
        {50225, "ISO-2022-KR", {"csISO2022KR"}},
        {51932,
         "x-euc-jp",
         {"Extended_UNIX_Code_Packed_Format_for_Japanese", "csEUCPkdFmtJapanese", "x-euc"}},
        {52936, "HZ-GB-2312", {}},
        {65000, "UNICODE-1-1-UTF-7", {"csUnicode11UTF7", "utf-7"}},
        {65001, "UTF-8", {"unicode-1-1-utf-8", "unicode-2-0-utf-8"}},
    };
    // Rows must be added in array order, since the first row to claim a name keeps it. This is why
    // ascii gives 1252 and not 20127.
    for (const Row& row : rows) AddId(row.codePage, row.primary, row.secondary);
}

// Primary names are tried before aliases. An unknown name gives -1, unlike DWGCodePageToCodePage,
// which answers 0.
int32_t TCodePageIdTable::GetCodePage(std::string_view name) const {
    int i = FPrimaryIds.IndexOf(name);
    if (i >= 0) return ObjectCodePage(FPrimaryIds, i);
    i = FSecondaryIds.IndexOf(name);
    if (i >= 0) return ObjectCodePage(FSecondaryIds, i);
    return -1;
}

// The lists are sorted by name, so finding a number takes a linear scan. The name comes back in
// its registered spelling, or empty when the page has no entry.
std::string TCodePageIdTable::GetName(int32_t codePage) const {
    for (const TkwStringList* list : {&FPrimaryIds, &FSecondaryIds})
        for (int i = 0; i < list->Count(); ++i)
            if (ObjectCodePage(*list, i) == codePage) return list->Strings(i);
    return {};
}

bool TCodePageIdTable::IsExists(std::string_view name) const {
    return FPrimaryIds.IndexOf(name) >= 0 || FSecondaryIds.IndexOf(name) >= 0;
}

// Initialisation of a local static runs once even when several threads make the first call, and
// the const result keeps callers from adding names later.
const TCodePageIdTable& CodePageIdTable() {
    static const TCodePageIdTable table = [] {
        TCodePageIdTable t;
        t.AddStandardIds();
        return t;
    }();
    return table;
}

int32_t DWGCodePageToCodePage(std::string_view name) {
    // The view s and the lambda below refer to this string, so it must live until the function
    // returns.
    std::string upper = UpperCaseAscii(name);
    std::string_view s = upper;
    // Skips one optional separator and reads the number, so ANSI_1252 and ANSI1252 both give 1252.
    // Text after the digits is ignored, and a missing number gives 0.
    auto numberAfterPrefix = [&](size_t prefixLength) -> int32_t {
        size_t pos = prefixLength;
        if (pos < s.size() && (s[pos] == '-' || s[pos] == '_')) ++pos;
        int32_t value = 0;
        return ReadInteger(s, pos, value) ? value : 0;
    };
    if (StartsWith(s, "ANSI")) return numberAfterPrefix(4);
    if (StartsWith(s, "DOS")) return numberAfterPrefix(3);
    if (StartsWith(s, "ISO")) {
        size_t pos = 3;
        if (pos < s.size() && (s[pos] == '-' || s[pos] == '_')) ++pos;
        int32_t first = 0, part = 0;
        // The number is read as far as it goes, so ISO88591 reads as 88591 and is refused; a
        // separator must stand before the part.
        if (!ReadInteger(s, pos, first) || first != 8859) return 0;
        // One separator character of any kind, then the part number.
        ++pos;
        // The separator has been stepped over because ReadInteger would take a hyphen as a minus
        // sign. ISO_8859-2 thus reads part 2 and gives 28592, while a name ending after 8859 gives
        // 0.
        if (pos >= s.size() || !ReadInteger(s, pos, part)) return 0;
        return 28590 + part;
    }
    // These names must match in full after upper-casing, with no separator variants or trailing
    // text.
    static const struct {
        std::string_view name;
        int32_t codePage;
    } whole[] = {{"JOHAB", 1361},  {"GB2312", 936},  {"KSC5601", 949},    {"BIG5", 950},
                 {"ASCII", 20127}, {"UTF-16", 1200}, {"MAC-ROMAN", 10000}};
    for (const auto& w : whole)
        if (s == w.name) return w.codePage;
    return 0;
}

std::string CodePageToDWGCodePage(int32_t codePage) {
    // Pages with a fixed DWG spelling are settled here, ahead of the table, whose names differ:
    // 936 is gb2312 there but must come out as GB2312.
    switch (codePage) {
        case 437:
        case 850:
        case 852:
        case 855:
        case 857:
        case 860:
        case 861:
        case 863:
        case 864:
        case 865:
        case 866:
        case 869:
            return "DOS" + std::to_string(codePage);
        case 874:
        case 932:
            return "ANSI_" + std::to_string(codePage);
        case 936:
            return "GB2312";
        case 949:
            return "KSC5601";
        case 950:
            return "BIG5";
        case 1200:
            return "UTF-16";
        case 1361:
            return "JOHAB";
        case 10000:
            return "MAC-ROMAN";
        case 20127:
            return "ASCII";
        default:
            break;
    }
    if (codePage >= 1250 && codePage <= 1259) return "ANSI_" + std::to_string(codePage);
    // Other pages take their table name, and a page without one gives an empty string.
    std::string name = CodePageIdTable().GetName(codePage);
    std::string upper = UpperCaseAscii(name);
    // Dropping the separator after the prefix turns iso-8859-2 into iso8859-2 and dos-720 into
    // dos720, keeping the table's letter case. DWGCodePageToCodePage reads both back to 28592 and
    // 720.
    if (StripPrefixSeparator("ISO", upper, name) || StripPrefixSeparator("DOS", upper, name))
        return name;
    if (StartsWith(upper, "WINDOWS")) {
        name.erase(0, 7);
        if (!name.empty() && name[0] == '-') name[0] = '_';
        return "ANSI" + name;
    }
    return name;
}

// Expects upperName to be name in upper case, so that positions agree in both. Only the one
// separator right after the prefix is erased; when false is returned, name is unchanged.
bool StripPrefixSeparator(std::string_view prefix, std::string_view upperName, std::string& name) {
    // The size test guarantees that a character exists after the prefix before it is read.
    if (!StartsWith(upperName, prefix) || name.size() <= prefix.size()) return false;
    char next = name[prefix.size()];
    if (next != '-' && next != '_') return false;
    name.erase(prefix.size(), 1);
    return true;
}

}  // namespace ravlin
