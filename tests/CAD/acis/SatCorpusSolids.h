#pragma once
// The solids of the real sample drawings, read from the group pairs of DXF files, text or binary:
// the SAT lines of REGION, 3DSOLID and BODY entities as stored (encoded), and the binary ACIS
// blocks of the data-storage section.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DxfDictionaries.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"

namespace qeltest {

struct SatCorpusSolids {
    std::string Version;  // the header's $ACADVER ("AC1015"); empty when there is none
    std::vector<std::vector<std::string>> Encoded;
    std::vector<std::vector<uint8_t>> Binary;
};

// The pairs come from the DXF reader's lexical layer alone, without a database.
inline SatCorpusSolids ReadSatCorpusSolids(const std::filesystem::path& file) {
    const std::vector<uint8_t> bytes = platform::ReadFileBytes(file);
    const auto reader = ravlin::MakeDxfReader(bytes);
    SatCorpusSolids solids;
    bool inSolid = false;
    bool inBinary = false;
    bool atVersion = false;
    for (reader->Next(); !reader->AtEnd(); reader->Next()) {
        const int32_t code = reader->Code();
        const std::string value(ravlin::Trimmed(reader->Value()));
        // SAT lines keep their spaces.
        const std::string line(reader->Value());
        if (code == 0) {
            inSolid = value == "3DSOLID" || value == "REGION" || value == "BODY";
            if (inSolid) solids.Encoded.emplace_back();
            inBinary = false;
        } else if (code == 9) {
            atVersion = value == "$ACADVER";
        } else if (atVersion && code == 1) {
            solids.Version = value;
            atVersion = false;
        } else if (inSolid && code == 1) {
            solids.Encoded.back().push_back(line);
        } else if (inSolid && code == 3 && !solids.Encoded.back().empty()) {
            solids.Encoded.back().back() += line;
        } else if (code == 2) {
            inBinary = value == "ASM_Data";
            if (inBinary) solids.Binary.emplace_back();
        } else if (inBinary && code == 310) {
            const std::vector<uint8_t> chunk = ravlin::HexBytes(value);
            solids.Binary.back().insert(solids.Binary.back().end(), chunk.begin(), chunk.end());
        }
    }
    std::erase_if(solids.Encoded, [](const auto& s) { return s.empty(); });
    std::erase_if(solids.Binary, [](const auto& s) { return s.empty(); });
    return solids;
}

// Hands the solids of each file to AVisit(file, solids); a file that does not read fails the
// test. Returns how many files of each version were read.
template <class Visit>
VersionTally ForEachFilesSolids(const std::vector<std::filesystem::path>& AFiles, Visit AVisit) {
    VersionTally read;
    for (const auto& file : AFiles) {
        SatCorpusSolids found;
        try {
            found = ReadSatCorpusSolids(file);
        } catch (const std::exception& e) {
            ADD_FAILURE() << file.filename() << " does not read: " << e.what();
            continue;
        }
        read.Add(found.Version);
        AVisit(file, found);
    }
    return read;
}

}  // namespace qeltest
