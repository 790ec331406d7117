/*
 * Decodes binary values from a byte span by moving one cursor, FPos. Fixed-size reads go through
 * Take, which checks the remaining length before it moves the cursor, while ReadPaddedAnsi
 * searches for its end and moves the cursor itself. ReadText builds on these reads and returns
 * UTF-8.
 */
#include "CAD/model/AlignedDataReader.h"

#include <cstring>

#include "CAD/base/DwgCodes.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {
template <class T>
T Load(const uint8_t* p) {
    T v;
    // The copy lets p have any alignment; a cast to T* would need an aligned address.
    std::memcpy(&v, p, sizeof v);
    return v;
}
}  // namespace

double TCustomAlignedDataReader::ReadDouble() {
    return Load<double>(Take(8));
}

int32_t TCustomAlignedDataReader::ReadInt32() {
    return Load<int32_t>(Take(4));
}

uint16_t TCustomAlignedDataReader::ReadWord() {
    return Load<uint16_t>(Take(2));
}

uint8_t TCustomAlignedDataReader::ReadByte() {
    return *Take(1);
}

void TCustomAlignedDataReader::Skip(int64_t n) {
    Take(n);
}

int64_t TCustomAlignedDataReader::ReadInt64() {
    return Load<int64_t>(Take(8));
}

void TCustomAlignedDataReader::ReadBytes(void* dest, int64_t n) {
    const uint8_t* p = Take(n);
    if (n > 0) std::memcpy(dest, p, size_t(n));
}

std::string TCustomAlignedDataReader::ReadPaddedAnsi() {
    const uint8_t* begin = FData.data() + FPos;
    const void* zero = std::memchr(begin, 0, FData.size() - FPos);
    if (!zero) throw EAlignedDataError();
    size_t len = size_t(static_cast<const uint8_t*>(zero) - begin);
    std::string text(reinterpret_cast<const char*>(begin), len);
    // Rounds up to whole groups of 4 with the zero included: 3 characters take 4 bytes, 5 take 8.
    size_t consumed = (len + 1 + 3) / 4 * 4;
    FPos = std::min(FPos + consumed, FData.size());
    return text;
}

std::string TCustomAlignedDataReader::ReadText() {
    // Read as signed, so 0xFFFF is -1 and gives an empty text.
    int16_t len = static_cast<int16_t>(ReadWord());
    if (FVersion < acR2007) {
        // Taken even for an empty text, so the cursor ends up past it.
        uint8_t index = ReadByte();
        if (len <= 0) return {};
        const uint8_t* p = Take(len);
        uint32_t codePage = DWGCodePageIndexToCodePage(index, 1252);
        return platform::CodePageToUtf8(std::span<const uint8_t>(p, size_t(len)),
                                        static_cast<int32_t>(codePage));
    }
    if (len <= 0) return {};
    const uint8_t* p = Take(int64_t(len) * 2);
    return platform::Utf16LEToUtf8(std::span<const uint8_t>(p, size_t(len) * 2));
}

}  // namespace ravlin
