#pragma once
// The full font name (name id 4) of a TrueType or OpenType file, read from its "name" table.
#include <cstdint>
#include <span>
#include <string>

namespace ravlin {

// UTF-8, or empty when the file is not a single-face font of version 1.0, has no name table,
// or none of its full names is in an encoding read here. Never throws on damaged data.
std::string ReadTrueTypeFullName(std::span<const uint8_t> file);
// The same from a file on disk; empty when it cannot be read.
std::string ReadTrueTypeFullNameFromFile(const std::string& path);

}  // namespace ravlin
