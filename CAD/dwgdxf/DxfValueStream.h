#pragma once
// The lexical layer of the DXF readers: the bytes of a text or binary DXF file in memory as a
// sequence of group code / value pairs. Values stay in the file's bytes until a caller asks for
// them; numbers of the code's own kind are converted once, while the pair is read.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/StreamErrors.h"

namespace platform {
class TStream;
}

namespace ravlin {

// The 22 bytes in front of a binary DXF file.
inline constexpr std::string_view kBinaryDXFSentinel{"AutoCAD Binary DXF\r\n\x1A\0", 22};

// The reader of text DXF. The data must outlive the reader; it is never copied.
class TdxfReader {
public:
    explicit TdxfReader(std::span<const uint8_t> AData);
    virtual ~TdxfReader() = default;
    TdxfReader(const TdxfReader&) = delete;
    TdxfReader& operator=(const TdxfReader&) = delete;

    // Reads the next pair. At the end of the data the pair is (0, "SEQEND").
    virtual void Next();

    int32_t Code() const { return FCode; }
    // The value as the file's bytes (valid until the next pair).
    std::string_view Value() const;
    // The value as UTF-8: from the code page before R2007, as UTF-8 from R2007 on.
    std::string StrValue() const;
    // StrValue with its "\U+" and "\M+" escapes decoded.
    std::string UValue() const;
    virtual int32_t IntValue();
    virtual double FloatValue();
    virtual uint64_t HandleValue();

    // The drawing's version (a TkwDWGVersion) and code page (0: the system's ANSI code page),
    // which decide how StrValue decodes text; the header reader sets them as it goes.
    uint8_t Version() const { return FVersion; }
    void SetVersion(uint8_t AVersion) { FVersion = AVersion; }
    int32_t CodePage() const { return FCodePage; }
    void SetCodePage(int32_t ACodePage) { FCodePage = ACodePage; }

    // True on the pair (0, "EOF") exactly, and at the end of the data.
    bool AtEnd() const;
    // Moves the read position to the next CR or LF byte (or the end of the data).
    void SkipLine();
    // Keeps the current value as a comment of the file.
    void AddComment();
    // The last comment, upper-cased; empty when there is none.
    std::string FileInfo() const;
    const std::vector<std::string>& FileInfoList() const { return FFileInfo; }
    // Lines read so far: two per pair, for error messages.
    int32_t Line() const { return FLine; }
    // A flag another thread may raise to end the read after the current pair.
    void SetStopRequest(const std::atomic<bool>* AStop) { FStop = AStop; }

protected:
    bool AtLimit() const { return FPos >= FLimit; }
    void SetSynthValue(std::string_view AValue);

    const uint8_t* FData;  // first byte of the data
    size_t FLimit;         // size of the data
    size_t FPos = 0;
    size_t FPrev = 0;
    int32_t FCode = 0;
    int32_t FLine = 0;
    int32_t FInt = 0;
    double FDouble = 0;
    uint64_t FHandle = 0;
    size_t FValueStartPos = 0;
    // Length of the value in the data; -1 when FValue holds the value instead.
    int64_t FValueSize = -1;
    std::string FValue;
    uint8_t FVersion = 0;
    int32_t FCodePage = 0;
    std::vector<std::string> FFileInfo;
    const std::atomic<bool>* FStop = nullptr;

private:
    bool IsLineEnd(size_t APos) const {
        return APos >= FLimit || FData[APos] == '\r' || FData[APos] == '\n';
    }
    void SkipBlanks() {
        while (FPos < FLimit && FData[FPos] == ' ') ++FPos;
    }
    int32_t ParseInt();
    double ParseReal();
    uint64_t ParseHandle();
};

// The reader of binary DXF; the data starts right behind the sentinel.
class TdxfBinReader : public TdxfReader {
public:
    TdxfBinReader(std::span<const uint8_t> AData, int32_t AGroupCodeSize);

    void Next() override;
    int32_t IntValue() override { return FInt; }
    double FloatValue() override { return FDouble; }
    uint64_t HandleValue() override;

    int32_t GroupCodeSize() const { return FGroupCodeSize; }

private:
    [[noreturn]] void Truncated() const;
    void Require(size_t ACount) const {
        if (ACount > FLimit - FPos) Truncated();
    }

    int32_t FGroupCodeSize;
};

// Whether the data begins with the binary sentinel; on a match AGroupCodeSize is the width of
// the group codes behind it (1 or 2).
bool IsBinaryDXF(std::span<const uint8_t> AData, int32_t& AGroupCodeSize);
// The same on a stream: after a match the stream stands just behind the sentinel, otherwise
// where it stood before.
bool IsBinaryDXF(platform::TStream& AStream, int32_t& AGroupCodeSize);

}  // namespace ravlin
