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

// The shortest text that reads back as x, as platform::FormatShortest writes it, and the
// delimiter, appended in place: the fixed form straight from std::to_chars where
// FormatShortest takes it too.
void AppendShortest(std::string& line, double x, char delimiter) {
    char buf[64];
    char* end = buf;
    if (x == 0) {
        *end++ = '0';
    } else if (const double a = std::fabs(x); std::isfinite(x) && a >= 1e-4 && a < 1e15) {
        end = std::to_chars(buf, buf + sizeof buf - 1, x, std::chars_format::fixed).ptr;
    } else {
        line += platform::FormatShortest(x);
        line += delimiter;
        return;
    }
    *end++ = delimiter;
    line.append(buf, end);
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

double TkwSATBinToTxtConv::ReadDouble() {
    return std::bit_cast<double>(ReadUInt(8));
}

std::string_view TkwSATBinToTxtConv::ReadString(size_t lengthBytes) {
    size_t length = ReadUInt(lengthBytes);
    size_t start = std::min(FPos, FBinFile.size());
    length = std::min(length, FBinFile.size() - start);
    FPos = start + length;
    return {reinterpret_cast<const char*>(FBinFile.data()) + start, length};
}

std::string TkwSATBinToTxtConv::ReadRecord() {
    std::string& line = FLine;
    line.clear();
    std::string_view lastSubIdent;
    auto put = [&](std::string_view item) {
        line += item;
        line += FDelimiter;
    };
    // Numbers are written in place with their delimiter: a solid has thousands.
    auto appendInt = [&](int64_t value, char after) {
        char buf[24];
        char* end = std::to_chars(buf, buf + sizeof buf - 1, value).ptr;
        *end++ = after;
        line.append(buf, end);
    };
    auto putInt = [&](int64_t value) { appendInt(value, FDelimiter); };
    auto putDouble = [&](double value) { AppendShortest(line, value, FDelimiter); };
    while (FPos < FBinFile.size()) {
        const uint8_t tag = FBinFile[FPos++];
        switch (tag) {
            case tagByte:
                putInt(int64_t(ReadUInt(1)));
                break;
            case tagWord:
                putInt(int64_t(ReadUInt(2)));
                break;
            case tagLong:
            case tagReference:
                if (tag == tagReference) line += '$';
                putInt(static_cast<int32_t>(ReadUInt(4)));
                break;
            case tagFloat:
                putDouble(std::bit_cast<float>(uint32_t(ReadUInt(4))));
                break;
            case tagDouble:
                putDouble(ReadDouble());
                break;
            case tagCountedString: {
                const std::string_view s = ReadString(1);
                appendInt(int64_t(s.size()), ' ');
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
                line += lastSubIdent;
                line += '-';
                break;
            case tagOpenBrace:
                put("{");
                break;
            case tagCloseBrace:
                put("}");
                break;
            case tagEndOfRecord:
                put(std::string_view(&FEofStr, 1));
                return line;
            case tagPosition:
            case tagVector:
                for (int i = 0; i < 3; ++i) putDouble(ReadDouble());
                break;
            case tagEnumValue: {
                const auto value = static_cast<int32_t>(ReadUInt(4));
                // The parser expects a word here; a value without one keeps its number so the
                // tokens after it stay in place.
                if (value == 0)
                    put(lastSubIdent == "intcurve" ? "full" : "open");
                else if (value == 1)
                    put("closed");
                else if (value == 2)
                    put("periodic");
                else
                    putInt(value);
                break;
            }
            default:
                ++FPos;
                break;
        }
    }
    return line;
}

bool TkwSATBinToTxtConv::Convert(char delimiter, char eofStr) {
    if (FBinFile.empty()) return false;
    static constexpr std::string_view bodyName = "body";
    const auto* begin = FBinFile.data();
    const auto* end = begin + FBinFile.size();
    const auto* hit = std::search(begin, end, bodyName.begin(), bodyName.end());
    if (hit == end) return false;
    // The tag and the length byte of the identifier stand before it.
    FPos = static_cast<size_t>(std::max<std::ptrdiff_t>(hit - begin - 2, 0));
    FTextFile.clear();
    FEofStr = eofStr;
    FDelimiter = delimiter;
    while (FPos < FBinFile.size()) FTextFile.push_back(ReadRecord());
    if (FTextFile.empty()) return false;
    FTextFile.insert(FTextFile.begin(), "ACIS File Header");
    return true;
}

}  // namespace ravlin
