#pragma once
// The self-extracting package (the self-extractor stub, the text block and the ZIP) and its
// split form, headed by the joiner stub, laid out as platform/core/SplitLayout.h describes.
#include <cstdint>
#include <string>
#include <vector>

namespace qeldesk {

// The five lines the self-extractor stub reads after its own bytes.
std::string SelfExtractTextBlock();

struct TPackageSources {
    std::string SelfExtractorStub;  // qelpack.stb
    std::string JoinerStub;         // split.stb; only read when splitting
    std::string Zip;                // the archive data
};

// Why a package cannot be split into parts of `partSize` bytes, whose first must hold the
// joiner, N, the self-extractor stub, the text block, X and at least one byte of the ZIP, and
// whose count the joiner accepts; empty when it can. A size of 0 is refused.
std::string PartSizeProblem(uint64_t partSize, uint64_t joinerSize, uint64_t stubSize,
                            uint64_t zipSize);

// Writes the package to `target`: split into parts of `partSize` bytes when that is not 0 and
// the whole does not fit into one part, else plain. The files written, the package first. A
// file that cannot be read or written raises platform::Exception, and what this call had
// written is removed again.
std::vector<std::string> WritePackage(const TPackageSources& sources, const std::string& target,
                                      uint64_t partSize);

}  // namespace qeldesk
