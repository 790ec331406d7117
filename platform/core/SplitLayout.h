#pragma once
// The layout of a split package, shared by the packer that writes it (QELdesk) and the joiner
// that heads it (mergo). All integers are 32-bit signed little-endian.
//
// First file (the package itself), exactly one part size long:
//   0           S bytes   the joiner stub "split.stb", byte for byte (X = S)
//   X           4         N, the number of parts, the first file counted
//   X + 4       ...       payload 0: the self-extractor stub "qelpack.stb", the text block and
//                         the first bytes of the ZIP
//   size - 4    4         X, the offset of N
// Parts 1 .. N-1: files beside it named "<first file without extension>.0<k>" (set.01 ...
// set.09, set.010), each the next part size bytes of the ZIP, the last one the rest.
// Payload 0 followed by the parts is the plain self-extracting package byte for byte.
//
// N = ceil(T / part size), T = S + size of qelpack.stb + size of the text block + ZIP + 8.
// When T is not above the part size no split package is written, only the plain one.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr const char* kSplitJoinerStub = "split.stb";
constexpr const char* kSelfExtractorStub = "qelpack.stb";

// N after the joiner, X at the end.
constexpr uint64_t kSplitCountSize = 4;
constexpr uint64_t kSplitOffsetSize = 4;
constexpr uint64_t kSplitOverhead = kSplitCountSize + kSplitOffsetSize;

// The packer's part count fits far below this; a larger N is a damaged trailer.
constexpr int32_t kMaxSplitParts = 99999;

// The path of part file `part` (1 .. N-1) of the package whose first file is `firstFile`: the
// extension (from the last dot of the file name) removed, then ".0" and the number.
inline std::string SplitPartName(std::string_view firstFile, int32_t part) {
    size_t nameStart = firstFile.rfind('/');
    nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
    size_t dot = firstFile.rfind('.');
    std::string_view base =
        dot != std::string_view::npos && dot >= nameStart ? firstFile.substr(0, dot) : firstFile;
    return std::string(base) + ".0" + std::to_string(part);
}

// T of a package: everything the first file and the parts hold together.
constexpr uint64_t SplitTotalSize(uint64_t joinerSize, uint64_t plainPackageSize) {
    return joinerSize + plainPackageSize + kSplitOverhead;
}

// N for T bytes in parts of `partSize` (> 0) bytes.
constexpr uint64_t SplitPartCount(uint64_t total, uint64_t partSize) {
    return (total + partSize - 1) / partSize;
}

inline void PutLe32(uint8_t* out, int32_t value) {
    const uint32_t v = uint32_t(value);
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
    out[2] = uint8_t(v >> 16);
    out[3] = uint8_t(v >> 24);
}

inline int32_t GetLe32(const uint8_t* in) {
    return int32_t(uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 |
                   uint32_t(in[3]) << 24);
}

}  // namespace platform
