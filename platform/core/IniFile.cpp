/*
 * Parses a profile file into a preamble and a list of sections, answers lookups from that memory
 * and writes changes back as a whole file. Reads of keys and sections first go through Refresh,
 * which compares the file's stamp with the one last seen and loads again on a difference, so
 * pointers into the sections hold only until the next load. Changes load the file, edit the
 * entries and call Store, which renders them with Text and swaps the new file in. With an empty
 * file name the object lives in memory alone. Numbers and colours are kept as text and converted
 * on the way in and out.
 */
#include "platform/core/IniFile.h"

#include "platform/core/TextConversion.h"

#include <sys/stat.h>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <tuple>

namespace platform {

namespace {

// A settings file larger than this is not a settings file; it reads as empty.
constexpr std::uintmax_t kMaxFileSize = 16u << 20;

// Folds only A to Z, so the result does not depend on the locale; bytes of non-ASCII letters must
// match exactly.
bool SameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// The result is a view into the caller's buffer and lives no longer than that buffer. Text made of
// blanks alone gives an empty view.
std::string_view Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Accepts the whole trimmed text or nothing: "12px" fails, and on failure value keeps what the
// caller put there.
bool ParseInteger(std::string_view text, int32_t& value) {
    text = Trim(text);
    bool negative = false;
    // The sign comes off before the prefix is looked at, so "-$10" reads as -16. A second sign
    // fails, because from_chars takes none for an unsigned type.
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Catches a lone sign or prefix such as "-", "$" or "0x", where no digits are left.
    if (text.empty()) return false;
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    // Hexadecimal texts name the 32 bits as they are ($FF00000F is a negative colour).
    if (base == 16) {
        // Leading zeros do no harm since the limit is on the value, not on the number of digits.
        if (magnitude > 0xFFFFFFFFu) return false;
        auto bits = static_cast<uint32_t>(magnitude);
        // Negating as unsigned wraps instead of overflowing: "-$1" gives 0xFFFFFFFF, which is -1.
        value = static_cast<int32_t>(negative ? 0u - bits : bits);
        return true;
    }
    // The negative range reaches one further: "-2147483648" passes, "2147483648" does not. The
    // negation below is done in 64 bits because 2147483648 has no positive int32_t form.
    if (magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu)) return false;
    value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : int64_t(magnitude));
    return true;
}

struct ColorName {
    const char* Name;
    uint32_t Value;
};
// Sets the high byte, so these values turn negative as int32_t: kSys | 5 is 0xFF000005, or
// -16777211. That is why the table holds uint32_t and both lookups cast.
constexpr uint32_t kSys = 0xFF000000u;
// Searched in both directions. Keep the values distinct, as ColorToText returns the first name
// that matches a value; a second name for the same value would be read but not written.
constexpr ColorName kColorNames[] = {
    {"clBlack", 0x000000},          {"clMaroon", 0x000080},
    {"clGreen", 0x008000},          {"clOlive", 0x008080},
    {"clNavy", 0x800000},           {"clPurple", 0x800080},
    {"clTeal", 0x808000},           {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},         {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},           {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},           {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},           {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},     {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},          {"clMedGray", 0xA4A0A0},
    {"clScrollBar", kSys | 0},      {"clBackground", kSys | 1},
    {"clActiveCaption", kSys | 2},  {"clInactiveCaption", kSys | 3},
    {"clMenu", kSys | 4},           {"clWindow", kSys | 5},
    {"clWindowFrame", kSys | 6},    {"clMenuText", kSys | 7},
    {"clWindowText", kSys | 8},     {"clCaptionText", kSys | 9},
    {"clActiveBorder", kSys | 10},  {"clInactiveBorder", kSys | 11},
    {"clAppWorkSpace", kSys | 12},  {"clHighlight", kSys | 13},
    {"clHighlightText", kSys | 14}, {"clBtnFace", kSys | 15},
    {"clBtnShadow", kSys | 16},     {"clGrayText", kSys | 17},
    {"clBtnText", kSys | 18},       {"clInactiveCaptionText", kSys | 19},
    {"clBtnHighlight", kSys | 20},  {"cl3DDkShadow", kSys | 21},
    {"cl3DLight", kSys | 22},       {"clInfoText", kSys | 23},
    {"clInfoBk", kSys | 24},        {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
};

}  // namespace

// A value without a name becomes hexadecimal text that ParseInteger reads back to the same 32
// bits, so a colour survives writing and reading: 0x123456 gives "$00123456".
std::string ColorToText(int32_t color) {
    for (const auto& c : kColorNames)
        if (static_cast<int32_t>(c.Value) == color) return c.Name;
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<uint32_t>(color));
    return buf;
}

// Names are tried first and without regard to case; other text must be a number ParseInteger
// accepts. On failure color is left unchanged.
bool TextToColor(std::string_view text, int32_t& color) {
    text = Trim(text);
    for (const auto& c : kColorNames) {
        if (SameKey(text, c.Name)) {
            color = static_cast<int32_t>(c.Value);
            return true;
        }
    }
    return ParseInteger(text, color);
}

namespace {

// Modification time in nanoseconds and size; -1 when the file is missing.
std::pair<int64_t, int64_t> FileStamp(const std::string& fileName) {
    struct stat st {};
    // An empty name counts as missing too, so the pair -1, -1 equals the initial stamp of an
    // object without a file.
    if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0) return {-1, -1};
    // Every store makes a new file, so the inode tells writes apart that share a time stamp.
    return {int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            int64_t(st.st_size) ^ (int64_t(st.st_ino) << 24)};
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {
    Load();
}

void TIniFile::Load() {
    FPreamble.clear();
    FSections.clear();
    // The stamp is taken before the bytes are read. If the file changes in between, the stored
    // stamp is the older one and the next Refresh loads again.
    std::tie(FStamp, FSize) = FileStamp(FFileName);
    std::error_code ec;
    auto size = std::filesystem::file_size(FFileName, ec);
    // A missing or oversized file leaves the object empty but with its stamp set, so it is not
    // tried again until the stamp changes.
    if (ec || size > kMaxFileSize) return;
    std::ifstream in(FFileName, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return;
    Parse(bytes);
}

// Const so that the read methods can call it, yet it may replace the sections. Call it before
// FindSection or FindEntry, not between finding an entry and using it.
void TIniFile::Refresh() const {
    if (FFileName.empty()) return;
    if (FileStamp(FFileName) != std::make_pair(FStamp, FSize)) const_cast<TIniFile*>(this)->Load();
}

// The default constructor leaves the file name empty, which turns Refresh and Store into no-ops.
// Text over the size limit is cut there, whereas Load rejects such a file whole.
TIniFile TIniFile::FromText(std::string_view bytes) {
    TIniFile ini;
    ini.Parse(bytes.substr(0, std::min<size_t>(bytes.size(), kMaxFileSize)));
    return ini;
}

namespace {
std::string_view StripByteOrderMarks(std::string_view line) {
    while (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    return line;
}

// A line without its blanks and the byte-order marks among them at its start, so a key never
// starts with a mark that the next read would drop.
std::string_view LineContent(std::string_view line) {
    std::string_view t = Trim(line);
    while (t.starts_with("\xEF\xBB\xBF")) t = Trim(t.substr(3));
    return t;
}
}  // namespace

// Appends to what is already held, so Load clears the preamble and sections first.
void TIniFile::Parse(std::string_view bytes) {
    bytes = StripByteOrderMarks(bytes);
    // Files written by older versions of the program are in the ANSI code page.
    std::string converted = TextToUtf8(bytes);
    // The views below point into converted, which therefore has to outlive the loop; names and
    // values are copied out as strings.
    bytes = converted;
    // Receives the entries of the current section, or the preamble until a header is met. Growing
    // FSections can move the vectors it points to, so it is set anew right after a section is
    // added.
    std::vector<Entry>* target = &FPreamble;
    while (!bytes.empty()) {
        size_t eol = bytes.find('\n');
        std::string_view line = bytes.substr(0, eol);
        // The last line may lack a line end; then the rest of the text is taken and the loop ends.
        bytes.remove_prefix(eol == std::string_view::npos ? bytes.size() : eol + 1);
        // Text adds CR LF itself, so a CR kept in Raw would be doubled with each store.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A byte-order mark means nothing inside the text; where one stands at a line start (a file
        // joined from others, or a mark written twice) the line reads as if it were not there.
        std::string_view t = LineContent(line);
        // Text after the "]" is dropped. A line with "[" but no "]" falls through and is treated
        // like other lines, so "[a=b" becomes the key "[a".
        if (t.size() >= 2 && t.front() == '[') {
            size_t close = t.find(']');
            if (close != std::string_view::npos) {
                std::string_view name = Trim(t.substr(1, close - 1));
                // A repeated section continues the first one of that name.
                Section* existing = FindSection(name);
                if (!existing) {
                    FSections.push_back({std::string(name), {}});
                    existing = &FSections.back();
                }
                target = &existing->Entries;
                continue;
            }
        }
        size_t eq = t.find('=');
        // An empty key marks a raw line, so "=x" must be kept raw and not become an entry. Blank
        // lines are dropped, because Text puts its own after each section.
        if (t.empty() || t.front() == ';' || eq == std::string_view::npos || eq == 0) {
            if (!t.empty()) target->push_back({"", "", std::string(line)});
            continue;
        }
        // Only the first "=" splits: "Path = a=b" gives the key "Path" and the value "a=b". "Key="
        // is an entry with an empty value, not a missing one.
        target->push_back(
            {std::string(Trim(t.substr(0, eq))), std::string(Trim(t.substr(eq + 1))), ""});
    }
}

const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
    for (const auto& s : FSections)
        if (SameKey(s.Name, name)) return &s;
    return nullptr;
}

TIniFile::Section* TIniFile::FindSection(std::string_view name) {
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

// The reference holds only until FSections next grows or is loaded again.
TIniFile::Section& TIniFile::SectionForWrite(std::string_view name) {
    if (Section* s = FindSection(name)) return *s;
    FSections.push_back({std::string(name), {}});
    return FSections.back();
}

// Raw lines are skipped and the first of several equal keys wins. The key is trimmed as Parse
// trims it; the section name is compared as given.
const TIniFile::Entry* TIniFile::FindEntry(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    key = Trim(key);
    for (const auto& e : s->Entries)
        if (!e.Key.empty() && SameKey(e.Key, key)) return &e;
    return nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    Refresh();
    const Entry* e = FindEntry(section, key);
    // The default stands in for a missing key only; a key with an empty value gives the empty
    // string.
    return std::string(e ? std::string_view(e->Value) : defaultValue);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                              int32_t defaultValue) const {
    Refresh();
    const Entry* e = FindEntry(section, key);
    int32_t value = defaultValue;
    return e && ParseInteger(e->Value, value) ? value : defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // Any integer other than 0 is true. A word such as "true" is no integer and yields the
    // default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

int32_t TIniFile::ReadColor(std::string_view section, std::string_view key,
                            int32_t defaultValue) const {
    Refresh();
    const Entry* e = FindEntry(section, key);
    int32_t value = defaultValue;
    return e && TextToColor(e->Value, value) ? value : defaultValue;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (!FFileName.empty()) Load();  // a write starts from the file as it is now
    Section& s = SectionForWrite(section);
    key = Trim(key);
    // A line break in a value would start a new key; it cannot be stored.
    std::string v(Trim(value));
    std::replace(v.begin(), v.end(), '\r', ' ');
    std::replace(v.begin(), v.end(), '\n', ' ');
    // Changes the first entry of that key, the same one FindEntry returns, and keeps its spelling
    // and place in the file.
    auto it = std::find_if(s.Entries.begin(), s.Entries.end(),
                           [&](const Entry& e) { return !e.Key.empty() && SameKey(e.Key, key); });
    if (it != s.Entries.end())
        it->Value = std::move(v);
    else
        s.Entries.push_back({std::string(key), std::move(v), ""});
    Store();
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteColor(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, ColorToText(value));
}

bool TIniFile::SectionExists(std::string_view section) const {
    Refresh();
    return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    Refresh();
    return FindEntry(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const {
    Refresh();
    std::vector<std::string> names;
    for (const auto& s : FSections) names.push_back(s.Name);
    return names;
}

// Goes through ReadSectionValues, so a repeated key is listed once, in its first spelling.
std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : ReadSectionValues(section)) keys.push_back(key);
    return keys;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionLines(
    std::string_view section) const {
    Refresh();
    std::vector<std::pair<std::string, std::string>> lines;
    if (const Section* s = FindSection(section))
        for (const auto& e : s->Entries)
            if (!e.Key.empty()) lines.emplace_back(e.Key, e.Value);
    return lines;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(
    std::string_view section) const {
    Refresh();
    std::vector<std::pair<std::string, std::string>> values;
    if (const Section* s = FindSection(section)) {
        for (const auto& e : s->Entries) {
            if (e.Key.empty()) continue;
            // Keeps the first of repeated keys, in agreement with what ReadString returns for that
            // key.
            bool seen = std::any_of(values.begin(), values.end(),
                                    [&](const auto& v) { return SameKey(v.first, e.Key); });
            if (!seen) values.emplace_back(e.Key, e.Value);
        }
    }
    return values;
}

void TIniFile::EraseSection(std::string_view section) {
    if (!FFileName.empty()) Load();  // a write starts from the file as it is now
    auto it = std::remove_if(FSections.begin(), FSections.end(),
                             [&](const Section& s) { return SameKey(s.Name, section); });
    // Nothing matched, so the file is not rewritten.
    if (it == FSections.end()) return;
    FSections.erase(it, FSections.end());
    Store();
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    if (!FFileName.empty()) Load();  // a write starts from the file as it is now
    Section* s = FindSection(section);
    if (!s) return;
    key = Trim(key);
    // Removes each repeat of the key, since a later one left behind would become the value that is
    // found. Comments and the section itself stay.
    auto it = std::remove_if(s->Entries.begin(), s->Entries.end(),
                             [&](const Entry& e) { return !e.Key.empty() && SameKey(e.Key, key); });
    if (it == s->Entries.end()) return;
    s->Entries.erase(it, s->Entries.end());
    Store();
}

std::vector<std::string> TIniFile::ReadList(std::string_view section) const {
    Refresh();
    std::vector<std::string> items;
    // A missing section gives a count of 0, so inside the loop FindSection finds one. With three
    // entries and a Count of 1000000, the loop ends at the absent Item4.
    int32_t count = ReadInteger(section, "Count", 0);
    for (int32_t i = 0; i < count; ++i) {
        const Entry* e = FindEntry(section, NumberedKey("Item", static_cast<int64_t>(i)));
        if (e) items.push_back(e->Value);
        // Counts beyond the keys present say nothing more; stop at the last key the section has.
        if (!e && static_cast<size_t>(i) > FindSection(section)->Entries.size()) break;
    }
    return items;
}

void TIniFile::WriteList(std::string_view section, const std::vector<std::string>& items) {
    // Clears items past the new count and any comments in the section, which then moves to the end
    // of the file. Each write below loads and stores the whole file again.
    EraseSection(section);
    WriteInteger(section, "Count", static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        WriteString(section, NumberedKey("Item", static_cast<int64_t>(i)), items[i]);
}

std::string TIniFile::Text() const {
    Refresh();
    std::string out;
    auto put = [&](const std::vector<Entry>& entries) {
        // Raw lines go out unchanged, while blanks once found around "=" are not restored.
        for (const auto& e : entries)
            out += (e.Key.empty() ? e.Raw : e.Key + "=" + e.Value) + "\r\n";
    };
    put(FPreamble);
    for (const auto& s : FSections) {
        out += "[" + s.Name + "]\r\n";
        put(s.Entries);
        out += "\r\n";
    }
    return out;
}

void TIniFile::Store() {
    if (FFileName.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path(FFileName);
    // An error here is not checked; if the directory is absent, opening the temporary file fails
    // and throws below.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    // Write beside the file and rename over it, so a crash never leaves half a settings file.
    fs::path temp = path;
    // The same directory keeps both names on one file system, as the rename needs.
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        std::string text = Text();
        // Flushing here brings a late write error to light before the rename. The block then
        // closes the stream, so the rename acts on a finished file.
        if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) ||
            !out.flush())
            throw EIniFileException("Unable to write to " + FFileName);
    }
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw EIniFileException("Unable to write to " + FFileName);
    }
    // Records the new file's stamp, so the next Refresh does not take this object's own write for
    // a foreign one.
    std::tie(FStamp, FSize) = FileStamp(FFileName);
}

}  // namespace platform
