#pragma once
// Whole files as strings of bytes, for tests that write a file and look at what was written.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qeltest {

// Empty when the file cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes the folders on the way.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace qeltest
