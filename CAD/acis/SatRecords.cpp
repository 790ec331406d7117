// Loading the SAT lines into records, the header, and the primitive readers of record text.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "CAD/acis/SatParser.h"
#include "platform/core/NumberText.h"

namespace ravlin {

namespace {

// The whole token must be the number: "12" gives 12, while "12a" and an empty token fail. The plus
// sign is taken off first because std::from_chars accepts only a minus.
bool ParseInt32(std::string_view token, int32_t& value) {
    if (!token.empty() && token[0] == '+') token.remove_prefix(1);
    if (token.empty()) return false;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    return ec == std::errc() && end == token.data() + token.size();
}

int32_t IntOrDefault(std::string_view token, int32_t def) {
    int32_t value = 0;
    return ParseInt32(token, value) ? value : def;
}

// A run of delimiters of any length shrinks to one, since std::unique compares each character with
// the last one kept: three blanks in a row leave a single blank.
void CollapseDoubled(std::string& s, char delimiter) {
    auto last = std::unique(s.begin(), s.end(),
                            [&](char a, char b) { return a == delimiter && b == delimiter; });
    s.erase(last, s.end());
}

}  // namespace

TkwSATFileHeader DefaultSatHeader() {
    TkwSATFileHeader header;
    header.Version = header.VersionOriginal = 200;
    header.MillimetersByEachUnit = 1.0;
    return header;
}

namespace {

// The mapping is its own inverse, as 159 - (159 - c) = c. For example 'o' (111) becomes '0' (48),
// and '^' (94) becomes 'A' (65). Blanks stay as they are, so tokens keep their bounds in encoded
// text.
char DecodeSatChar(char c) {
    return c == ' ' ? ' ' : static_cast<char>((159 - static_cast<uint8_t>(c)) & 0xFF);
}

// The decoded line written at to, which has room for the line's characters (it decodes to no
// more); where it ends.
char* DecodeSatLineAt(char* to, std::string_view line) {
    for (size_t i = 0; i < line.size();) {
        // Up to the next '^', which decodes to "A", each character on its own.
        const size_t caret = std::min(line.find('^', i), line.size());
        for (; i < caret; ++i) *to++ = DecodeSatChar(line[i]);
        // No '^' was left, so the line is done. Otherwise i stands on the '^': "^xy" decodes to
        // "A" and the image of 'y', while in "^Axy" the 'A' and the 'x' are both dropped.
        if (i == line.size()) break;
        *to++ = 'A';
        // "A" is written as two characters: the second is dropped, and the one after a
        // dropped "A" too.
        for (bool drop = true; drop && ++i < line.size();) drop = line[i] == 'A';
        if (i < line.size()) ++i;
    }
    return to;
}

void AppendDecodedSatLine(std::string& out, std::string_view line) {
    const size_t at = out.size();
    // Grow by the most the line can decode to, write in place, then cut back to what was written.
    // The data pointer is taken after the growth, which may move the text.
    out.resize(at + line.size());
    out.resize(size_t(DecodeSatLineAt(out.data() + at, line) - out.data()));
}

}  // namespace

namespace {

// Each line of a text split at CR, LF or CRLF, as a view of the text; a break at the end makes
// no empty line.
template <class TLine>
void ForEachSatLine(std::string_view text, TLine line) {
    // The next CR and the next LF, each searched for again once a line passes it.
    size_t cr = text.find('\r'), lf = text.find('\n');
    size_t start = 0;
    while (start < text.size()) {
        // A break kind the text lacks stays at npos, which is never below start, so it is searched
        // for only once and the split stays linear.
        if (cr < start) cr = text.find('\r', start);
        if (lf < start) lf = text.find('\n', start);
        size_t end = std::min({cr, lf, text.size()});
        line(text.substr(start, end - start));
        // CRLF counts as one break: step over its LF too, or an empty line would follow each real
        // one. Two equal breaks in a row still give an empty line, which matters because records
        // are numbered by position.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
}

std::string_view TrimmedBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

void SplitSatLines(std::string_view text, std::vector<std::string>& lines) {
    ForEachSatLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
}

std::string DecodeSatLine(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    AppendDecodedSatLine(out, line);
    return out;
}

std::string_view ReadNthToken(std::string_view text, int32_t n, char delimiter) {
    if (text.empty()) return {};
    size_t start = 0;
    for (int32_t i = 0;; ++i) {
        size_t end = text.find(delimiter, start);
        if (i == n) return text.substr(start, end == text.npos ? text.npos : end - start);
        // A blank rather than an empty text, so a token that is missing differs from an empty one
        // between two adjacent delimiters. With "7 0", token 1 is "0" and token 2 is " ".
        if (end == text.npos) return " ";
        start = end + 1;
    }
}

// Marked records win over Text, and Text over Lines. Plain input is not copied: FSATStrings then
// views the caller's data, so that data must outlive the records.
void TkwSATParser::LoadRecords(const TkwSatData& data) {
    FSATStrings.clear();
    FChanged.clear();
    FNumbers = {};
    if (data.Marked) {
        LoadMarkedRecords(*data.Marked);
    } else {
        // Plain lines are the records; encoded ones are decoded into them.
        std::vector<std::string_view>& lines = data.Decoded ? FSATStrings : FLines;
        lines.clear();
        if (!data.Text.empty())
            ForEachSatLine(data.Text, [&lines](std::string_view line) { lines.push_back(line); });
        else
            lines.assign(data.Lines.begin(), data.Lines.end());
        if (!data.Decoded) DecodeLines(FLines);
    }
    for (std::string_view& line : FSATStrings) {
        if (line.find('\t') == std::string_view::npos) continue;
        // A deque keeps its elements in place as it grows, so views of earlier strings in FChanged
        // stay valid. A vector would move short strings and leave their views dangling.
        std::string& changed = FChanged.emplace_back(line);
        std::erase(changed, '\t');
        line = changed;
    }
}

void TkwSATParser::LoadMarkedRecords(const TkwSatMarkedRecords& marked) {
    FNumbers = marked.Numbers;
    FSATStrings.reserve(marked.Ends.size());
    size_t start = 0;
    // Ends holds offsets just past each record, and a record starts where the one before it ended:
    // ends 16 and 40 give the ranges 0 to 16 and 16 to 40.
    for (const size_t end : marked.Ends) {
        FSATStrings.push_back(std::string_view(marked.Text).substr(start, end - start));
        start = end;
    }
}

void TkwSATParser::DecodeLines(std::span<const std::string_view> lines) {
    // The lines as they would split once joined by LF and decoded: one each, but for an empty
    // last one. A line that decodes to a break of its own splits the joined text instead. The
    // text has room for every line before the first, so that the views stay where they point.
    size_t size = 0;
    for (const std::string_view line : lines) size += line.size() + 1;
    FDecoded.assign(size, ' ');
    FSATStrings.reserve(lines.size());
    char* to = FDecoded.data();
    for (const std::string_view line : lines) {
        char* const end = DecodeSatLineAt(to, line);
        const std::string_view decoded(to, size_t(end - to));
        if (decoded.find('\n') != std::string_view::npos ||
            decoded.find('\r') != std::string_view::npos)
            return DecodeJoinedLines(lines);
        FSATStrings.push_back(decoded);
        to = end;
    }
    // Splitting joined text makes no line after a final break, so one empty last line goes: "a",
    // "", "" must leave "a", "" just as DecodeJoinedLines would.
    if (!FSATStrings.empty() && FSATStrings.back().empty()) FSATStrings.pop_back();
}

void TkwSATParser::DecodeJoinedLines(std::span<const std::string_view> lines) {
    FSATStrings.clear();
    FDecoded.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) FDecoded += '\n';
        AppendDecodedSatLine(FDecoded, lines[i]);
    }
    // The views are made only now that FDecoded is complete; appending to it after that could move
    // the text away from under them.
    ForEachSatLine(FDecoded, [this](std::string_view line) { FSATStrings.push_back(line); });
}

// Everything before the first line holding "body" and a delimiter is the header. The unbroken run
// of such lines from there gives the bodies, and later ones are not counted. The order matters:
// ParseHeader needs the body records at the front, and its version decides how the records are
// numbered at the end.
bool TkwSATParser::PrepareRecords(bool satDirect) {
    FBodiesIndexes.clear();
    const std::string bodyMark = std::string("body") + FDelimiter;
    int32_t headerLines = -1;
    for (size_t i = 0; i < FSATStrings.size(); ++i) {
        if (FSATStrings[i].find(bodyMark) != std::string_view::npos) {
            if (headerLines < 0) headerLines = static_cast<int32_t>(i);
            // Body numbers start at 0 for SAT files, and at 1 for drawings, whose record 0 is the
            // file header line put in below.
            FBodiesIndexes.push_back(static_cast<int32_t>(FBodiesIndexes.size()) +
                                     (satDirect ? 0 : 1));
        } else if (headerLines >= 0) {
            break;
        }
    }
    if (headerLines < 0) return false;
    const std::vector<std::string_view> header(FSATStrings.begin(),
                                               FSATStrings.begin() + headerLines);
    FSATStrings.erase(FSATStrings.begin(), FSATStrings.begin() + headerLines);
    ParseHeader(header, satDirect);
    JoinRecordLines();
    if (!satDirect) {
        // Before version 200 no header line is put in, so the bodies start at 0 after all: numbers
        // 1 and 2 become 0 and 1. From 200 on the inserted line moves the records up to match the
        // numbers.
        if (FHeader.Version < 200)
            for (auto& ordinal : FBodiesIndexes) --ordinal;
        else
            FSATStrings.insert(FSATStrings.begin(), kSatFileHeaderLine);
    }
    return true;
}

void TkwSATParser::ParseHeader(const std::vector<std::string_view>& headerLines, bool) {
    std::string text;
    for (size_t i = 0; i < headerLines.size(); ++i) {
        if (i > 0) text += '\n';
        text += headerLines[i];
    }
    FHeader = DefaultSatHeader();
    FHeader.Version = IntOrDefault(ReadNthToken(text, 0, FDelimiter), 200);
    // Keeps the number as written, since Version may be changed below to fit the layout found.
    FHeader.VersionOriginal = FHeader.Version;
    FHeader.TotalNumRecords = IntOrDefault(ReadNthToken(text, 1, FDelimiter), 0);
    FHeader.CountNumOfEnt = IntOrDefault(ReadNthToken(text, 2, FDelimiter), 0);
    FHeader.LeastSignBit = IntOrDefault(ReadNthToken(text, 3, FDelimiter), 0);
    // The first body record tells the layout whatever the number says: a body with its two
    // leading reference fields holds more than four "$".
    int32_t first = FBodiesIndexes.front();
    const auto count = static_cast<int32_t>(FSATStrings.size());
    // For drawings the number is 1, but the header line is not in place yet and the first body is
    // still at 0. So step down unless record 1 is a body as well.
    if (first > 0 && (first >= count || GetRecordName(first) != "body")) --first;
    const bool body = first >= 0 && first < count && GetRecordName(first) == "body";
    // Only the side of 200 is forced: a written 700 stays 700 with five "$" but becomes 199 with
    // four, and a written 106 with five becomes 200. D() derives its field shift from this.
    if (body && std::count(FSATStrings[first].begin(), FSATStrings[first].end(), '$') > 4)
        FHeader.Version = std::max(FHeader.Version, 200);
    else
        FHeader.Version = std::min(FHeader.Version, 199);
}

// References count records, not lines, so each record has to take exactly one place in FSATStrings
// before any "$N" is followed.
void TkwSATParser::JoinRecordLines() {
    // Records are moved down over the lines joined into them; a joined one is made anew.
    size_t kept = 0;
    for (size_t i = 0; i < FSATStrings.size(); ++i) {
        std::string_view record = FSATStrings[i];
        if (record.find(FEofStr) == std::string_view::npos) {
            // The rest of the record follows on the next lines, up to the end mark.
            std::string& joined = FChanged.emplace_back(record);
            while (i + 1 < FSATStrings.size()) {
                // Lines are joined with nothing between them, so a token cut by a line end comes
                // out whole. If no end mark follows, the rest of the lines go into this one
                // record.
                joined += FSATStrings[++i];
                if (FSATStrings[i].find(FEofStr) != std::string_view::npos) break;
            }
            CollapseDoubled(joined, FDelimiter);
            record = joined;
        }
        // kept never passes i, so no line is overwritten before it is read. Trimming also leaves
        // the end mark as the last character, with no delimiter after it, which ReadToken relies
        // on to stop.
        FSATStrings[kept++] = TrimmedBlanks(record);
    }
    FSATStrings.resize(kept);
}

// A number out of range, such as the -1 of a null reference, ends the walk. The empty text
// returned lets callers go on without a check of their own, as the readers below accept it.
std::string_view TkwSATParser::GetRecord(int32_t n) {
    if (n < 0 || n >= static_cast<int32_t>(FSATStrings.size())) {
        FParsingStatus = false;
        return {};
    }
    return FSATStrings[n];
}

// The name starts at the first letter, so a leading record number is skipped: "-3 face $-1 #"
// gives "face". A name with no delimiter after it is a failure.
std::string_view TkwSATParser::GetRecordName(int32_t n) {
    std::string_view record = GetRecord(n);
    auto letter = std::find_if(record.begin(), record.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    const size_t start = letter - record.begin();
    const size_t end = record.find(FDelimiter, start);
    if (letter == record.end() || end == record.npos) {
        FParsingStatus = false;
        return {};
    }
    return record.substr(start, end - start);
}

namespace {

// The position of the field-th "$" (from 1), npos when there are fewer.
size_t FindReferenceField(std::string_view record, int32_t field) {
    size_t pos = std::string_view::npos;
    for (int32_t i = 0; i < field; ++i) {
        pos = record.find('$', pos == record.npos ? 0 : pos + 1);
        if (pos == record.npos) break;
    }
    return field > 0 ? pos : std::string_view::npos;
}

}  // namespace

// Gives what follows the field-th reference and its delimiter: for "point $-1 1 2 3 #" and field 1
// that is "1 2 3 #".
std::string_view TkwSATParser::GetRecordData(int32_t n, int32_t field) {
    std::string_view record = GetRecord(n);
    const size_t dollar = FindReferenceField(record, field);
    const size_t end = dollar == record.npos ? record.npos : record.find(FDelimiter, dollar);
    if (end == record.npos) {
        FParsingStatus = false;
        return {};
    }
    return record.substr(end + 1);
}

// A token counts only when a delimiter follows it. In "1 2 #" the third read fails, so running
// past a record's data clears FParsingStatus instead of returning the end mark. Two adjacent
// delimiters give an empty token, which is no failure.
std::string_view TkwSATParser::ReadToken(std::string_view text, size_t& pos) {
    const size_t end = pos < text.size() ? text.find(FDelimiter, pos) : text.npos;
    if (end == text.npos) {
        FParsingStatus = false;
        pos = text.size();
        return {};
    }
    std::string_view token = text.substr(pos, end - pos);
    pos = end + 1;
    return token;
}

bool TkwSATParser::ReadNumber(std::string_view token, double& value) {
    if (!FNumbers.empty() && !token.empty() && token[0] == kSatNumberMark) {
        size_t index = 0;
        std::from_chars(token.data() + 1, token.data() + token.size(), index);
        value = index < FNumbers.size() ? FNumbers[index] : 0.0;
        return true;
    }
    if (token.size() < kKeptNumberShortest || token.size() > kKeptNumberLongest)
        return platform::TryParseDouble(token, value);
    // The slot by the text's first and last eight characters and its length.
    uint64_t first = 0, last = 0;
    // Both copies need at least eight characters, which the length check above ensures. For tokens
    // under sixteen they overlap, which does no harm to a hash.
    std::memcpy(&first, token.data(), 8);
    std::memcpy(&last, token.data() + token.size() - 8, 8);
    // The top six bits of the product pick one of the 64 slots. Tokens that differ may share a
    // slot, so the full text is compared before a value is used.
    const uint64_t key =
        (first ^ (last * 0xFF51AFD7ED558CCDull) ^ token.size()) * 0x9E3779B97F4A7C15ull;
    TKeptNumber& kept = FKeptNumbers[size_t(key >> (64 - kKeptNumberBits))];
    if (kept.Length == token.size() && std::memcmp(kept.Text, token.data(), token.size()) == 0) {
        value = kept.Value;
        return true;
    }
    // Only texts that read as numbers are kept, and a new one replaces whatever held the slot.
    if (!platform::TryParseDouble(token, value)) return false;
    kept.Value = value;
    kept.Length = uint8_t(token.size());
    std::memcpy(kept.Text, token.data(), token.size());
    return true;
}

double TkwSATParser::NumberOr0(std::string_view token) {
    double value = 0;
    return ReadNumber(token, value) ? value : 0.0;
}

double TkwSATParser::ReadDouble(std::string_view text, size_t& pos) {
    return NumberOr0(ReadToken(text, pos));
}

int32_t TkwSATParser::ReadInteger(std::string_view text, size_t& pos) {
    return IntOrDefault(ReadToken(text, pos), 0);
}

// Tokens that are not numbers are skipped before X only, so "forward 1 2 3 " gives (1, 2, 3). A
// bad Y or Z reads as 0 instead. Callers must check FParsingStatus, because a failure still
// returns a point.
TFPoint TkwSATParser::ReadVector(std::string_view text, size_t& pos) {
    TFPoint p{};
    while (FParsingStatus) {
        std::string_view token = ReadToken(text, pos);
        if (FParsingStatus && ReadNumber(token, p.X)) break;
    }
    p.Y = ReadDouble(text, pos);
    p.Z = ReadDouble(text, pos);
    return p;
}

// A bound has a value only after "F"; any other token stands alone for an infinite bound. "F 0 I "
// gives 0 and kBrepInfiniteHigh.
void TkwSATParser::ReadInterval(std::string_view text, size_t& pos, double& low, double& high) {
    low = ReadToken(text, pos) == "F" ? ReadDouble(text, pos) : kBrepInfiniteLow;
    high = ReadToken(text, pos) == "F" ? ReadDouble(text, pos) : kBrepInfiniteHigh;
}

// The result is the position plus one, so that 0 can mean not found. A word that comes after
// "forward" counts as not found, since "forward" has already settled the sense.
size_t TkwSATParser::FindFlagWord(int32_t n, std::string_view word) {
    std::string_view record = GetRecord(n);
    const size_t pos = record.find(word);
    if (pos == record.npos) return 0;
    const size_t forward = record.find("forward");
    if (forward != record.npos && forward < pos) return 0;
    return pos + 1;
}

std::string_view TkwSATParser::Unmarked(std::string_view text) {
    size_t mark = FNumbers.empty() ? text.npos : text.find(kSatNumberMark);
    if (mark == text.npos) return text;
    // The text is held in FChanged, so the view returned lasts until the next LoadRecords clears
    // it. Each call that finds a mark adds another string.
    std::string& out = FChanged.emplace_back();
    for (; mark != text.npos; mark = text.find(kSatNumberMark)) {
        out.append(text.substr(0, mark));
        double value = 0;
        const size_t end = std::min(text.find(FDelimiter, mark), text.size());
        ReadNumber(text.substr(mark, end - mark), value);
        out += platform::FormatShortest(value);
        text.remove_prefix(end);
    }
    out.append(text);
    return out;
}

std::string_view TkwSATParser::GetBracedData(int32_t n) {
    // Its readers find tokens by their text.
    std::string_view record = GetRecord(n);
    // From the first "{" to the last "}", so nested braces stay inside the data. Without a proper
    // pair the whole record is returned.
    const size_t open = record.find('{');
    const size_t close = record.rfind('}');
    if (open == record.npos || close == record.npos || close < open) return Unmarked(record);
    return Unmarked(record.substr(open + 1, close - open - 1));
}

// Returns n unchanged, even on a mismatch, so the check can stand inside another call; the failure
// shows only in FParsingStatus.
int32_t TkwSATParser::CheckRecordType(int32_t n, std::string_view name1, std::string_view name2) {
    const std::string_view name = GetRecordName(n);
    if (name != name1 && name != name2) FParsingStatus = false;
    return n;
}

int32_t TkwSATParser::ResolveReference(int32_t record, int32_t field, bool allowSelf,
                                       std::string_view validateName) {
    std::string_view text = GetRecord(record);
    int32_t n = 0;
    const size_t dollar = FindReferenceField(text, field);
    if (dollar == text.npos) {
        FParsingStatus = false;
    } else {
        std::string_view rest = text.substr(dollar + 1);
        size_t end = rest.find(FDelimiter);
        // The last reference may touch the end mark, as in "$7#", and then the mark bounds the
        // number.
        if (end == rest.npos) end = rest.find(FEofStr);
        if (end != rest.npos) n = IntOrDefault(rest.substr(0, end), 0);
    }
    // If "$5" should name a lump and record 5 is something else, the numbering is one too high:
    // this and later references go down by one until the next validation. A null reference turns
    // the shift off.
    if (!validateName.empty())
        FNeedToDec = FParsingStatus && n > 0 && GetRecordName(n) != validateName;
    if (FNeedToDec && n > std::numeric_limits<int32_t>::min()) --n;
    // Compared after the shift, as only then is n the record really meant. A record that names
    // itself would keep the walk going round, so it fails unless the caller allows it.
    if (n == record && !allowSelf) {
        FParsingStatus = false;
        return -1;
    }
    return n;
}

bool TkwSATParser::Visit(int32_t n) {
    // Numbers outside the records are let through unmarked; GetRecord reports them when they are
    // read.
    if (n < 0 || n >= static_cast<int32_t>(FVisited.size())) return true;
    if (FVisited[n]) {
        FParsingStatus = false;
        return false;
    }
    FVisited[n] = 1;
    return true;
}

}  // namespace ravlin
