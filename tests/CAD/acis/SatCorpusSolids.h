#pragma once
// The solids of the real sample drawings, read from the group pairs of ASCII DXF files: the SAT
// lines of REGION, 3DSOLID and BODY entities as stored (encoded), and the binary ACIS blocks of
// the data-storage section.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qeltest {

struct SatCorpusSolids {
    std::vector<std::vector<std::string>> Encoded;
    std::vector<std::vector<uint8_t>> Binary;
};

// Reads the group pairs of an ASCII DXF; binary DXF files give nothing.
inline SatCorpusSolids ReadSatCorpusSolids(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    SatCorpusSolids solids;
    bool inSolid = false;
    bool inBinary = false;
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        const int code = std::atoi(lines[i].c_str());
        const std::string& value = lines[i + 1];
        if (code == 0) {
            inSolid = value == "3DSOLID" || value == "REGION" || value == "BODY";
            if (inSolid) solids.Encoded.emplace_back();
            inBinary = false;
        } else if (inSolid && code == 1) {
            solids.Encoded.back().push_back(value);
        } else if (inSolid && code == 3 && !solids.Encoded.back().empty()) {
            solids.Encoded.back().back() += value;
        } else if (code == 2) {
            inBinary = value == "ASM_Data";
            if (inBinary) solids.Binary.emplace_back();
        } else if (inBinary && code == 310) {
            for (size_t k = 0; k + 1 < value.size(); k += 2)
                solids.Binary.back().push_back(
                    static_cast<uint8_t>(std::stoi(value.substr(k, 2), nullptr, 16)));
        }
    }
    std::erase_if(solids.Encoded, [](const auto& s) { return s.empty(); });
    std::erase_if(solids.Binary, [](const auto& s) { return s.empty(); });
    return solids;
}

}  // namespace qeltest
