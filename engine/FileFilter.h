#pragma once
// One byte sequence exchanged for another of the same length everywhere in a file, in place:
// the file is read in windows that overlap by the sequence's length less one, so a sequence
// across two windows is found, and only the bytes of each match are written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ravlin {

class TFileFilter {
public:
    static constexpr size_t WindowSize = 4096;

    // Raises when the sequences are empty or differ in length.
    TFileFilter(std::string_view AFind, std::string_view AReplace);

    // The matches from the start of the file, each after the end of the one before, replaced;
    // answers how many. Raises when the file cannot be opened, read or written.
    int64_t Apply(const std::filesystem::path& AFileName) const;

private:
    std::string FFind;
    std::string FReplace;
};

}  // namespace ravlin
