#pragma once
// Binary ACIS data to SAT text, one record a line. The tagged values of the binary form are
// written as the tokens the SAT parser reads; everything before the first body record (the
// binary header) is skipped.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/acis/SatParser.h"

namespace ravlin {

class TkwSATBinToTxtConv {
    static constexpr int kKeptDoubleBits = 6;
    static constexpr size_t kKeptDoubles = size_t(1) << kKeptDoubleBits;
    // Longer texts (exponents of three digits) are not kept.
    static constexpr size_t kKeptDoubleText = 23;

public:
    TkwSATBinToTxtConv() = default;
    // Init at once.
    TkwSATBinToTxtConv(const uint8_t* mem, size_t size) { Init(mem, size); }

    // Takes a copy of the block only when it carries a binary ACIS signature.
    void Init(const uint8_t* mem, size_t size);
    void Clear();
    // False when there is no binary data, no body record, or nothing came out.
    bool Convert(char delimiter, char eofStr);
    // The records for a parse, in one text: Convert's lines but for the marked doubles (none
    // when a text of the data holds the mark or the delimiter or end mark is one of a mark's
    // characters). False as Convert.
    bool ConvertForParse(char delimiter, char eofStr, TkwSatMarkedRecords& records);

    int32_t SatStringCount() const { return static_cast<int32_t>(FTextFile.size()); }
    const std::vector<std::string>& SatStrings() const { return FTextFile; }
    // The lines moved out; the converter keeps none.
    std::vector<std::string> TakeSatStrings() { return std::move(FTextFile); }
    // The lines joined by line breaks.
    std::string SatText() const;

private:
    std::vector<uint8_t> FBinFile;
    size_t FPos = 0;
    char FDelimiter = ' ';
    char FEofStr = '#';
    std::vector<std::string> FTextFile;
    // The room the records are written in, each kept as a copy of its size.
    std::string FLine;
    // A solid names the same few coordinates again and again (a vertex's point, the curves and
    // surfaces through it): the texts of doubles written are kept by their bits, one a slot.
    struct TWrittenDouble {
        uint64_t Bits = 0;
        uint8_t Length = 0;  // 0: empty
        char Text[kKeptDoubleText];
    };
    std::array<TWrittenDouble, kKeptDoubles> FWrittenDoubles{};
    // While records for a parse are written: the marked doubles' values.
    std::vector<double>* FMarked = nullptr;
    // A text of the data holds the mark.
    bool FMarkClash = false;

    // Where the records begin, FPos there; false without a body record.
    bool Start(char delimiter, char eofStr);
    // The next record written into FLine from the offset from on; where it ends there.
    size_t ReadRecord(size_t from);
    // The shortest text that reads back as x, or its mark, and the delimiter, written at at.
    char* PutDouble(char* at, double x);
    // Where at stands in FLine once FLine has grown to hold more characters from there.
    char* Grow(char* at, size_t more);
    // ReadUInt of the size of T, at once when all there.
    template <class T>
    uint64_t Take();
    // Little-endian; bytes past the end read as zeros.
    uint64_t ReadUInt(size_t bytes);
    double ReadDouble();
    // At most what is left of the data.
    std::string_view ReadString(size_t lengthBytes);
};

}  // namespace ravlin
