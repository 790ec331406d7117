#include "CAD/acis/SatBinToText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>
#include <string_view>

#include "CAD/base/TextUtils.h"
#include "platform/core/NumberText.h"

namespace ravlin {

namespace {

enum TkwSabTag : uint8_t {
    tagByte = 2,
    tagWord = 3,
    tagLong = 4,
    tagFloat = 5,
    tagDouble = 6,
    tagCountedString = 7,
    tagString16 = 8,
    tagString32 = 9,
    tagReversed = 10,
    tagForward = 11,
    tagReference = 12,
    tagIdentifier = 13,
    tagSubIdent = 14,
    tagOpenBrace = 15,
    tagCloseBrace = 16,
    tagEndOfRecord = 17,
    tagPosition = 19,
    tagVector = 20,
    tagEnumValue = 21
};

// Room for any number the records hold, with its delimiter.
constexpr size_t kNumberRoom = 64;
// Room for what any tag writes but its text: three numbers, or a reference or a count.
constexpr size_t kTagRoom = 3 * kNumberRoom + 2;
// The room records for a parse are first written in: a small solid's.
constexpr size_t kTextRoom = 4096;

// Where FormatShortest writes x in plain decimals, which read back without an exponent.
bool WrittenFixed(double x) {
    const double a = std::fabs(x);
    return x == 0 || (std::isfinite(x) && a >= 1e-4 && a < 1e15);
}

// A character a number's mark is written with.
bool InMark(char c) {
    return c == kSatNumberMark || (c >= '0' && c <= '9');
}

// The shortest text that reads back as x, as platform::FormatShortest writes it, and the
// delimiter, written at at: the fixed form straight from std::to_chars where FormatShortest
// takes it too. At has kNumberRoom characters.
char* WriteShortest(char* at, double x, char delimiter) {
    char* end = at;
    if (x == 0) {
        *end++ = '0';
    } else if (WrittenFixed(x)) {
        // A whole number's fixed form is its digits, which the integer writer finds sooner.
        if (x == std::trunc(x))
            end = std::to_chars(at, at + kNumberRoom - 1, int64_t(x)).ptr;
        else
            end = std::to_chars(at, at + kNumberRoom - 1, x, std::chars_format::fixed).ptr;
    } else {
        const std::string text = platform::FormatShortest(x);
        end = std::copy_n(text.data(), std::min(text.size(), kNumberRoom - 1), at);
    }
    *end++ = delimiter;
    return end;
}

template <class T>
T Load(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

void TkwSATBinToTxtConv::Init(const uint8_t* mem, size_t size) {
    FEofStr = '#';
    FDelimiter = ' ';
    Clear();
    if (mem && IsACISBinary(std::span<const uint8_t>(mem, size))) FBinFile.assign(mem, mem + size);
}

void TkwSATBinToTxtConv::Clear() {
    FTextFile.clear();
    FBinFile.clear();
    FPos = 0;
}

std::string TkwSATBinToTxtConv::SatText() const {
    std::string text;
    for (size_t i = 0; i < FTextFile.size(); ++i) {
        if (i > 0) text += '\n';
        text += FTextFile[i];
    }
    return text;
}

uint64_t TkwSATBinToTxtConv::ReadUInt(size_t bytes) {
    uint64_t value = 0;
    if (FPos <= FBinFile.size() && FBinFile.size() - FPos >= bytes &&
        std::endian::native == std::endian::little) {
        // All there: the sizes the tags use at once.
        const uint8_t* at = FBinFile.data() + FPos;
        switch (bytes) {
            case 1:
                value = *at;
                break;
            case 2:
                value = Load<uint16_t>(at);
                break;
            case 4:
                value = Load<uint32_t>(at);
                break;
            case 8:
                value = Load<uint64_t>(at);
                break;
            default:
                for (size_t i = 0; i < bytes; ++i) value |= uint64_t(at[i]) << (8 * i);
                break;
        }
        FPos += bytes;
        return value;
    }
    for (size_t i = 0; i < bytes; ++i, ++FPos)
        if (FPos < FBinFile.size()) value |= uint64_t(FBinFile[FPos]) << (8 * i);
    return value;
}

std::string_view TkwSATBinToTxtConv::ReadString(size_t lengthBytes) {
    size_t length = ReadUInt(lengthBytes);
    size_t start = std::min(FPos, FBinFile.size());
    length = std::min(length, FBinFile.size() - start);
    FPos = start + length;
    const char* text = reinterpret_cast<const char*>(FBinFile.data()) + start;
    if (FMarked && std::memchr(text, kSatNumberMark, length)) FMarkClash = true;
    return {text, length};
}

char* TkwSATBinToTxtConv::Grow(char* at, size_t more) {
    const size_t used = size_t(at - FLine.data());
    FLine.resize(std::max(FLine.size() * 2, used + more));
    return FLine.data() + used;
}

template <class T>
uint64_t TkwSATBinToTxtConv::Take() {
    if (FPos > FBinFile.size() || FBinFile.size() - FPos < sizeof(T) ||
        std::endian::native != std::endian::little)
        return ReadUInt(sizeof(T));
    const T value = Load<T>(FBinFile.data() + FPos);
    FPos += sizeof(T);
    return value;
}

double TkwSATBinToTxtConv::ReadDouble() {
    return std::bit_cast<double>(Take<uint64_t>());
}

char* TkwSATBinToTxtConv::PutDouble(char* at, double x) {
    if (FMarked && WrittenFixed(x)) {
        *at++ = kSatNumberMark;
        at = std::to_chars(at, at + kNumberRoom - 2, FMarked->size()).ptr;
        *at++ = FDelimiter;
        // Zero is written "0", which reads as plus zero.
        FMarked->push_back(x == 0 ? 0.0 : x);
        return at;
    }
    const auto bits = std::bit_cast<uint64_t>(x);
    TWrittenDouble& kept =
        FWrittenDoubles[size_t((bits * 0x9E3779B97F4A7C15ull) >> (64 - kKeptDoubleBits))];
    if (kept.Length > 0 && kept.Bits == bits) {
        at = std::copy_n(kept.Text, kept.Length, at);
        *at++ = FDelimiter;
        return at;
    }
    char* end = WriteShortest(at, x, FDelimiter);
    if (const size_t length = size_t(end - at - 1); length <= kKeptDoubleText) {
        kept.Bits = bits;
        kept.Length = uint8_t(length);
        std::copy_n(at, length, kept.Text);
    }
    return end;
}

size_t TkwSATBinToTxtConv::ReadRecord(size_t from) {
    // The record is written at out, in FLine's room: each tag makes room for the most it
    // writes, a text tag for its text too.
    char* out = FLine.data() + from;
    char* limit = FLine.data() + FLine.size();
    auto room = [&](size_t more) {
        if (size_t(limit - out) >= more) return;
        out = Grow(out, more);
        limit = FLine.data() + FLine.size();
    };
    std::string_view lastSubIdent;
    auto text = [&](std::string_view item) {
        room(item.size() + 1);
        if (!item.empty()) out = std::copy_n(item.data(), item.size(), out);
    };
    auto put = [&](std::string_view item) {
        text(item);
        *out++ = FDelimiter;
    };
    // Numbers are written in place with their delimiter: a solid has thousands.
    auto putInt = [&](int64_t value, char after) {
        out = std::to_chars(out, out + kNumberRoom - 1, value).ptr;
        *out++ = after;
    };
    auto putDouble = [&](double value) { out = PutDouble(out, value); };
    while (FPos < FBinFile.size()) {
        const uint8_t tag = FBinFile[FPos++];
        room(kTagRoom);
        switch (tag) {
            case tagByte:
                putInt(int64_t(Take<uint8_t>()), FDelimiter);
                break;
            case tagWord:
                putInt(int64_t(Take<uint16_t>()), FDelimiter);
                break;
            case tagLong:
            case tagReference:
                if (tag == tagReference) *out++ = '$';
                putInt(static_cast<int32_t>(Take<uint32_t>()), FDelimiter);
                break;
            case tagFloat:
                putDouble(std::bit_cast<float>(uint32_t(Take<uint32_t>())));
                break;
            case tagDouble:
                putDouble(ReadDouble());
                break;
            case tagCountedString: {
                const std::string_view s = ReadString(1);
                putInt(int64_t(s.size()), ' ');
                put(s);
                break;
            }
            case tagString16:
                put(ReadString(2));
                break;
            case tagString32:
                put(ReadString(4));
                break;
            case tagReversed:
                put("reversed");
                break;
            case tagForward:
                put("forward");
                break;
            case tagIdentifier:
                put(ReadString(1));
                break;
            case tagSubIdent:
                // No delimiter: the next identifier completes the compound name.
                lastSubIdent = ReadString(1);
                text(lastSubIdent);
                *out++ = '-';
                break;
            case tagOpenBrace:
                put("{");
                break;
            case tagCloseBrace:
                put("}");
                break;
            case tagEndOfRecord:
                *out++ = FEofStr;
                *out++ = FDelimiter;
                return size_t(out - FLine.data());
            case tagPosition:
            case tagVector:
                for (int i = 0; i < 3; ++i) putDouble(ReadDouble());
                break;
            case tagEnumValue: {
                const auto value = static_cast<int32_t>(Take<uint32_t>());
                // The parser expects a word here; a value without one keeps its number so the
                // tokens after it stay in place.
                if (value == 0)
                    put(lastSubIdent == "intcurve" ? "full" : "open");
                else if (value == 1)
                    put("closed");
                else if (value == 2)
                    put("periodic");
                else
                    putInt(value, FDelimiter);
                break;
            }
            default:
                ++FPos;
                break;
        }
    }
    return size_t(out - FLine.data());
}

bool TkwSATBinToTxtConv::Start(char delimiter, char eofStr) {
    if (FBinFile.empty()) return false;
    static constexpr std::string_view bodyName = "body";
    const auto* begin = FBinFile.data();
    const auto* end = begin + FBinFile.size();
    const auto* hit = std::search(begin, end, bodyName.begin(), bodyName.end());
    if (hit == end) return false;
    // The tag and the length byte of the identifier stand before it.
    FPos = static_cast<size_t>(std::max<std::ptrdiff_t>(hit - begin - 2, 0));
    FEofStr = eofStr;
    FDelimiter = delimiter;
    return true;
}

bool TkwSATBinToTxtConv::Convert(char delimiter, char eofStr) {
    if (!Start(delimiter, eofStr)) return false;
    FTextFile.assign(1, std::string(kSatFileHeaderLine));
    while (FPos < FBinFile.size()) {
        // The record may move FLine's room.
        const size_t end = ReadRecord(0);
        FTextFile.emplace_back(FLine.data(), end);
    }
    if (FTextFile.size() > 1) return true;
    FTextFile.clear();
    return false;
}

bool TkwSATBinToTxtConv::ConvertForParse(char delimiter, char eofStr,
                                         TkwSatMarkedRecords& records) {
    records.Ends.clear();
    records.Numbers.clear();
    if (!Start(delimiter, eofStr)) return false;
    const size_t start = FPos;
    FMarked = InMark(delimiter) || InMark(eofStr) ? nullptr : &records.Numbers;
    FMarkClash = false;
    for (;;) {
        FLine.resize(std::max(FLine.size(), kTextRoom));
        std::copy(kSatFileHeaderLine.begin(), kSatFileHeaderLine.end(), FLine.begin());
        records.Ends.assign(1, kSatFileHeaderLine.size());
        while (FPos < FBinFile.size()) records.Ends.push_back(ReadRecord(records.Ends.back()));
        FLine.resize(records.Ends.back());
        if (!FMarkClash) break;
        // Written again with no marks, which could not be told from the text.
        FPos = start;
        FMarked = nullptr;
        records.Numbers.clear();
        FMarkClash = false;
    }
    FMarked = nullptr;
    records.Text = std::move(FLine);
    FLine = {};
    return records.Ends.size() > 1;
}

}  // namespace ravlin
