#include "CAD/dwgdxf/DwgStringReader.h"

#include "CAD/base/DwgCodes.h"
#include "CAD/base/TextUtils.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

void DropStringNul(std::string& s) {
    if (!s.empty() && s.back() == '\0') s.pop_back();
}

std::string DecodeEscapes(const std::string& s) {
    return DecodeUnicodeEscapes(s, DecodeUnicodeU | DecodeUnicodeM);
}

}  // namespace

void TdwgWideStringReader::ReadChars(int32_t count, std::string& s) {
    s.clear();
    if (count <= 0) return;
    if (uint64_t(count) * 16 > BitCursorRemaining(*FPBit)) DwgThrowPastEnd();
    std::u16string units(static_cast<size_t>(count), u'\0');
    for (auto& u : units) u = static_cast<char16_t>(DwgReadRS(*FPBit));
    if (units.back() == u'\0') units.pop_back();
    s = platform::Utf16ToUtf8(units);
}

void TdwgWideStringReaderParse::ReadText(std::string& s) {
    TdwgWideStringReader::ReadText(s);
    s = DecodeEscapes(s);
}

int32_t TdwgAnsiStringReader::GetCodePage() {
    return static_cast<int32_t>(DWGCodePageIndexToCodePage(DwgReadRC(*FPBit), FCodePage));
}

void TdwgAnsiStringReader::ReadXText(std::string& s) {
    const int32_t count = ReadLengthRS();
    const int32_t codePage = GetCodePage();
    ReadBytes(count, codePage, s);
}

void TdwgAnsiStringReader::ReadBytes(int32_t count, int32_t codePage, std::string& s) {
    s.clear();
    if (count <= 0) return;
    if (uint64_t(count) * 8 > BitCursorRemaining(*FPBit)) DwgThrowPastEnd();
    std::string bytes(static_cast<size_t>(count), '\0');
    DwgReadRaw(*FPBit, bytes.data(), bytes.size());
    DropStringNul(bytes);
    s = platform::CodePageToUtf8(bytes, codePage);
}

void TdwgAnsiStringReaderParse::ReadText(std::string& s) {
    TdwgAnsiStringReader::ReadText(s);
    s = DecodeEscapes(s);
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
