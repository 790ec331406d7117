#pragma once
// Writes a compound file (structured storage) into memory: streams directly under the root
// storage, which carries a class identifier. Version 3 with 512-byte sectors; streams below
// 4096 bytes go into the mini stream; files of any size get as many allocation-table sectors as
// they need. OLE objects are kept in such files, inside the drawings' frames.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct CompoundFileStream {
    std::string Name;  // at most 31 characters; bytes below 0x80 only
    std::vector<uint8_t> Data;
};

using CompoundClassId = std::array<uint8_t, 16>;

// The bytes of a compound file holding the streams. Raises Exception for a name that is empty,
// too long, not ASCII or given twice.
std::vector<uint8_t> BuildCompoundFile(const CompoundClassId& rootClassId,
                                       const std::vector<CompoundFileStream>& streams);

}  // namespace platform
