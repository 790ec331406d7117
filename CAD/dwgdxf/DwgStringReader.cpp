#include "CAD/dwgdxf/DwgStringReader.h"

#include <cstring>

#include "CAD/base/DwgCodes.h"
#include "CAD/base/TextUtils.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

// COUNT bytes of a text in CODEPAGE into the room Take(n) gives, the text's last NUL dropped and
// the rest made UTF-8 (in a second room when it is not UTF-8 as it is); the text there.
template <class TTake>
std::string_view ReadCodePageBytes(TkwBitCursor& c, int32_t count, int32_t codePage, TTake take) {
    if (count <= 0) return {};
    if (uint64_t(count) * 8 > BitCursorRemaining(c)) DwgThrowPastEnd();
    char* bytes = take(size_t(count));
    DwgReadRaw(c, bytes, size_t(count));
    std::string_view text(bytes, size_t(count));
    if (text.back() == '\0') text.remove_suffix(1);
    if (platform::IsUtf8AsItIs(text, codePage)) return text;
    const std::string utf8 = platform::CodePageToUtf8(text, codePage);
    char* kept = take(utf8.size());
    std::memcpy(kept, utf8.data(), utf8.size());
    return {kept, utf8.size()};
}

// TEXT copied into the room; an empty text takes none.
std::string_view TextIntoRoom(TdwgTextRoom& room, std::string_view text) {
    if (text.empty()) return {};
    char* kept = room.Take(text.size());
    std::memcpy(kept, text.data(), text.size());
    return {kept, text.size()};
}

// Every escape starts with a backslash: most texts have none and stay as they are, uncopied.
void DecodeEscapes(std::string& s) {
    if (s.find('\\') != std::string::npos)
        s = DecodeUnicodeEscapes(s, DecodeUnicodeU | DecodeUnicodeM);
}

}  // namespace

void TdwgWideStringReader::ReadChars(int32_t count, std::string& s) {
    if (count <= 0)
        s.clear();
    else
        DwgReadUtf16(*FPBit, size_t(count), s);
}

std::string_view TdwgWideStringReader::ReadXText(TdwgTextRoom& room) {
    // The count keeps the cursor's bit offset: off a byte boundary the units are read first.
    TkwBitCursor& c = *FPBit;
    if (c.Pos & 7) return TdwgStringReader::ReadXText(room);
    if (BitCursorRemaining(c) < 16) DwgThrowPastEnd();
    const uint8_t* units = c.Data + (c.Pos >> 3);
    const auto count = int16_t(units[0] | units[1] << 8);
    c.Pos += 16;
    if (count <= 0) return {};
    if (size_t(count) > BitCursorRemaining(c) / 16) DwgThrowPastEnd();
    units += 2;
    c.Pos += 16 * uint64_t(count);
    const size_t n = DwgUtf16Units(units, size_t(count));
    if (n == 0) return {};
    char* kept = room.Take(n);
    const size_t ascii = DwgNarrowAscii(units, n, kept);
    if (ascii == n) return {kept, n};
    std::string text(kept, ascii);
    text += platform::Utf16LEToUtf8({units + 2 * ascii, 2 * (n - ascii)});
    return TextIntoRoom(room, text);
}

void TdwgWideStringReaderParse::ReadText(std::string& s) {
    TdwgWideStringReader::ReadText(s);
    DecodeEscapes(s);
}

int32_t TdwgAnsiStringReader::GetCodePage() {
    return static_cast<int32_t>(DWGCodePageIndexToCodePage(DwgReadRC(*FPBit), FCodePage));
}

std::string_view TdwgStringReader::ReadXText(TdwgTextRoom& room) {
    thread_local std::string text;
    ReadXText(text);
    return TextIntoRoom(room, text);
}

void TdwgAnsiStringReader::ReadXText(std::string& s) {
    const int32_t count = ReadLengthRS();
    const int32_t codePage = GetCodePage();
    ReadBytes(count, codePage, s);
}

std::string_view TdwgAnsiStringReader::ReadXText(TdwgTextRoom& room) {
    TkwBitCursor& c = *FPBit;
    if ((c.Pos & 7) != 0 || BitCursorRemaining(c) < 24) {
        const int32_t count = ReadLengthRS();
        const int32_t codePage = GetCodePage();
        return ReadCodePageBytes(c, count, codePage, [&room](size_t n) { return room.Take(n); });
    }
    // On a byte boundary the count, the code page and the bytes are read where they lie, and the
    // text is copied once, into the room.
    const uint8_t* at = c.Data + (c.Pos >> 3);
    const auto count = int16_t(at[0] | at[1] << 8);
    const auto codePage = int32_t(DWGCodePageIndexToCodePage(at[2], FCodePage));
    c.Pos += 24;
    if (count <= 0) return {};
    if (uint64_t(count) * 8 > BitCursorRemaining(c)) DwgThrowPastEnd();
    c.Pos += 8 * uint64_t(count);
    std::string_view text(reinterpret_cast<const char*>(at + 3), size_t(count));
    if (text.back() == '\0') text.remove_suffix(1);
    if (platform::IsUtf8AsItIs(text, codePage)) return TextIntoRoom(room, text);
    return TextIntoRoom(room, platform::CodePageToUtf8(text, codePage));
}

void TdwgAnsiStringReader::ReadBytes(int32_t count, int32_t codePage, std::string& s) {
    // Read into the caller's buffer; most texts are ASCII and stay as they are.
    const std::string_view text = ReadCodePageBytes(*FPBit, count, codePage, [&s](size_t n) {
        s.resize(n);
        return s.data();
    });
    s.resize(text.size());
}

void TdwgAnsiStringReaderParse::ReadText(std::string& s) {
    TdwgAnsiStringReader::ReadText(s);
    DecodeEscapes(s);
}

TdwgStringReader& TdwgStringReaderSlot::Make(TkwDWGVersion version, TkwBitCursor* cursor,
                                             uint16_t codePage, bool parse) {
    const bool wide = version >= acR2007;
    if (wide && parse)
        FReader = &FHeld.emplace<TdwgWideStringReaderParse>(cursor, codePage);
    else if (wide)
        FReader = &FHeld.emplace<TdwgWideStringReader>(cursor, codePage);
    else if (parse)
        FReader = &FHeld.emplace<TdwgAnsiStringReaderParse>(cursor, codePage);
    else
        FReader = &FHeld.emplace<TdwgAnsiStringReader>(cursor, codePage);
    return *FReader;
}

std::unique_ptr<TdwgStringReader> MakeDwgStringReader(TkwDWGVersion version, TkwBitCursor* cursor,
                                                      uint16_t codePage, bool parse) {
    const bool wide = version >= acR2007;
    if (wide && parse) return std::make_unique<TdwgWideStringReaderParse>(cursor, codePage);
    if (wide) return std::make_unique<TdwgWideStringReader>(cursor, codePage);
    if (parse) return std::make_unique<TdwgAnsiStringReaderParse>(cursor, codePage);
    return std::make_unique<TdwgAnsiStringReader>(cursor, codePage);
}

}  // namespace ravlin
