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
    if (count <= 0)
        s.clear();
    else
        DwgReadUtf16(*FPBit, size_t(count), s);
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
    // Read into the caller's buffer; most texts are ASCII and stay as they are.
    s.resize(static_cast<size_t>(count));
    DwgReadRaw(*FPBit, s.data(), s.size());
    DropStringNul(s);
    if (!platform::IsUtf8AsItIs(s, codePage)) s = platform::CodePageToUtf8(s, codePage);
}

void TdwgAnsiStringReaderParse::ReadText(std::string& s) {
    TdwgAnsiStringReader::ReadText(s);
    s = DecodeEscapes(s);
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
