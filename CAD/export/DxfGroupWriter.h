#pragma once
// The group lines of an ASCII DXF file: the group code right-aligned in three characters, then
// the value, each line ended by CR LF. A group is formatted on the stack and goes into one
// 1 MiB write buffer in a single copy, so writing a group allocates nothing (a text outside
// ASCII that needs its code page aside). Numbers are written without the process locale: reals
// in their shortest form of at most 15 significant digits, as "1E-7" below 0.00001 and as
// "1.5E20" past 15 integer digits.
#include <cstdint>
#include <string_view>

#include "CAD/model/BufferedStream.h"

namespace ravlin {

// Writes a real as a group value into out (32 characters at least); answers the end.
char* FormatDxfReal(char* out, double AValue);
// Writes a handle in upper-case hexadecimal into out (16 characters at least), padded with
// zeros on the left to AWidth; answers the end.
char* FormatDxfHex(char* out, uint64_t AValue, int32_t AWidth = 0);

class TkwDxfGroupWriter {
public:
    static constexpr int32_t kBufferSize = 1 << 20;

    // Texts go out as UTF-8 when AUtf8, else in code page ACodePage with "\U+XXXX" for what it
    // lacks. The stream is not owned; the destructor flushes without reporting a failure.
    TkwDxfGroupWriter(platform::TStream& AStream, bool AUtf8, int32_t ACodePage);

    void Code(int32_t ACode);
    void Int(int32_t ACode, int64_t AValue);
    void Float(int32_t ACode, double AValue);
    void Str(int32_t ACode, std::string_view AValue);
    // A handle in upper-case hexadecimal without leading zeros.
    void Hex(int32_t ACode, uint64_t AValue);
    // The group with a placeholder of AWidth characters for a value known only later; answers
    // where the value goes, for Patch.
    int64_t Reserve(int32_t ACode, int32_t AWidth);
    // Writes AValue (of the reserved width) over the placeholder at AOffset.
    void Patch(int64_t AOffset, std::string_view AValue);
    // Writes what is buffered; EWriteError when the stream takes less.
    void Flush() { FOut.Flush(); }

private:
    void Line(const char* AFirst, const char* ALast, int32_t ACode);
    void Text(std::string_view AValue);

    TBufferedStream FOut;
    bool FUtf8;
    int32_t FCodePage;
};

}  // namespace ravlin
