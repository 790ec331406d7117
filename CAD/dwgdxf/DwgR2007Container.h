#pragma once
// The container of R2007 files: the header and the maps are Reed-Solomon coded and interleaved,
// and most pages are packed with a compression of this version's own. The reader produces the
// same rebuilt directory as the paged reader of the other versions.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgError.h"
#include "CAD/dwgdxf/DwgFileLayout.h"

namespace ravlin {

// A code block that cannot be corrected; a damaged file, so it is the reader's error too.
class EkwRSCoderError : public EdwgError {
public:
    using EdwgError::EdwgError;
};

// Reed-Solomon decoding over GF(2^8) with 255-byte blocks, data first, 2t check bytes after.
class TkwRSCoder {
public:
    TkwRSCoder() = default;
    // Polynomial: the field polynomial's bits; T: the errors a block may hold; M: bits a symbol.
    void Init(uint32_t polynomial, int32_t t, int32_t m);
    // Corrects a 255-byte block in place; the number of bytes corrected, or -1 when the block
    // cannot be corrected.
    int32_t Decode(uint8_t* aData) const;
    // Copies the first n bytes of the block whose byte i is at[i * stride] to out, and tells
    // whether the block is a code word, which Decode leaves as it is. A code of other than four
    // or sixteen check bytes always answers false: Decode judges its blocks.
    bool CopyIfClean(const uint8_t* at, size_t stride, uint8_t* out, size_t n) const;
    // Whether CopyPairIfClean serves this code: sixteen check bytes.
    bool PairsBlocks() const { return FPSize == 16; }
    // CopyIfClean for two neighbouring blocks at once (the second's byte i at at[i * stride + 1])
    // to Out and Out + N; bit j of the answer tells whether block j is a code word. Their checks
    // go side by side, each step waiting only on its own block's step before it.
    uint32_t CopyPairIfClean(const uint8_t* at, size_t stride, uint8_t* out, size_t n) const;
    // Whether DirtyLanes serves this code: four check bytes.
    bool ChecksLanes() const { return FPSize == 4; }
    // The most blocks DirtyLanes checks in one pass on this processor: 32 with AVX2, else 16.
    static size_t WidestLanes();
    // Of Lanes (16 or 32) neighbouring blocks whose byte i lies at rows[i * stride + lane] (the
    // 255 rows must all be there), the lanes that are not code words, lane l as bit l.
    uint32_t DirtyLanes(const uint8_t* rows, size_t stride, size_t lanes) const;
    int32_t DSize() const { return FDSize; }
    int32_t Errors() const { return FErr; }
    // Field arithmetic, shared with tests that build coded blocks.
    uint8_t Mul(uint8_t a, uint8_t b) const;
    uint8_t Power(int32_t exponent) const { return FAlfaTo[FMod255[exponent % 255]]; }

private:
    uint8_t Div(uint8_t a, uint8_t b) const;
    template <size_t Count>
    uint32_t CleanWide(const uint8_t* at, size_t stride, uint8_t* out, size_t n) const;

    uint8_t FAlfaTo[256] = {};
    int16_t FIndexOf[256] = {};
    int32_t FBlockSize = 255;
    int32_t FDSize = 0;
    int32_t FErr = 0;
    int32_t FPSize = 0;
    std::vector<uint8_t> FGPoly;
    std::vector<uint16_t> FMod255;
    // Products by the roots alpha^1 .. alpha^16, for the syndromes that every block needs.
    uint8_t FTimesRoot[16][256] = {};
    // A block is a code word when the syndromes are 0, that is when its bytes, first byte
    // highest, leave no remainder by the product of (x - alpha^-i): table steps in place of a
    // step a byte for each syndrome. With four check bytes the remainder is a 32-bit word, and
    // four bytes go in a step: FRemainderStep[k][v] is v x^(4+k) modulo the divisor.
    uint32_t FRemainderStep[4][256] = {};
    // With four check bytes, the step's four bytes by the nibbles of the remainder's top byte,
    // for many blocks at once: FNibbleStep[k][0][v] is byte k of v's step, [k][1][v] that of
    // v << 4's, v under 16; each row twice, once for each half of a 32-byte register.
    uint8_t FNibbleStep[4][2][32] = {};
    // The same products as FNibbleStep, each as the bit matrix of a byte affine transform:
    // byte 7 - i of FAffineStep[k] holds the input bits that make bit i of v times divisor k.
    uint64_t FAffineStep[4] = {};
    // Byte j's share of byte k of a remainder times x^127, as FAffineStep: FAffineJoin[k][j].
    uint64_t FAffineJoin[4][4] = {};
    // With sixteen check bytes two bytes a step: FWideStep[k][v] is v x^(16+k) modulo the
    // divisor, in two words: low bytes, high bytes.
    uint64_t FWideStep[2][256][2] = {};
    bool FHasRemainderStep = false;
};

// The two codes of the format.
const TkwRSCoder& DwgSystemCoder();  // t = 8, x^8 + x^6 + x^5 + x^3 + 1
const TkwRSCoder& DwgPageCoder();    // t = 2, x^8 + x^4 + x^3 + x^2 + 1

// Decodes Blocks interleaved blocks of Source and appends their data bytes to Dest, at most
// DestSize in all. A block that cannot be corrected raises EkwRSCoderError.
void Deinterleave(TdwgRebuiltBytes& dest, std::span<const uint8_t> source, size_t destSize,
                  const TkwRSCoder& coder, size_t blocks);

class TkwDWG2007Decompressor {
public:
    // Unpacks ASrcSize bytes into ADest, never writing past ADstSize bytes; answers the bytes
    // produced, and zeroes the rest of ADest. A back-reference before the start of the output
    // raises EdwgError, leaving ADest's bytes past those produced undefined.
    size_t Decompress(const uint8_t* aSource, size_t aSrcSize, uint8_t* aDest, size_t aDstSize);
};

// A section record of the section map.
struct TkwDWG2007Page {
    int64_t Offset = 0, Size = 0, PageId = 0, DecompressedSize = 0, CompressedSize = 0,
            Checksum = 0, CRC = 0;
};
struct TkwDWG2007Section {
    int64_t DataSize = 0, PageSize = 0, Encrypted = 0, Unknown1 = 0, SecNameLen = 0, Unknown2 = 0,
            Encoded = 0, PagesAmount = 0;
    std::string SecName;
    std::vector<TkwDWG2007Page> Pages;
    std::vector<uint8_t> Data;
};

// Reads the container and answers the rebuilt directory; Count receives its record count (6).
TdwgRebuiltBytes ReadR2007Container(std::span<const uint8_t> source, int32_t& count);

}  // namespace ravlin
