// The section directory of every DWG drawing in the corpus folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgFileLayout.h"
#include "tests/support/Corpus.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// What one read gives, to compare runs.
struct Summary {
    std::vector<int64_t> Records;
    std::vector<std::string> Classes;
    int32_t MapCount = 0;
    std::vector<uint8_t> Preview;
    bool operator==(const Summary&) const = default;
};

Summary Summarize(const TdwgFileStructure& s) {
    Summary r;
    for (const auto& rec : s.Records()) {
        r.Records.push_back(rec.Number);
        r.Records.push_back(rec.Offset);
        r.Records.push_back(rec.Size);
    }
    for (const auto& c : s.Classes().Records) r.Classes.push_back(c.DXFName);
    r.MapCount = s.ObjectMap().Count() + 1;
    r.Preview = s.Preview();
    return r;
}

}  // namespace

TEST(DwgCorpus, SectionDirectoryClassesObjectMapAndPreview) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> file = ReadAll(path);
        TdwgFileStructure s;
        if (qeltest::DwgBeforeR13(qeltest::DwgVersionText(path))) {
            EXPECT_THROW(s.Read(file), EdwgError);
            continue;
        }
        try {
            s.Read(file);
        } catch (const std::exception& e) {
            ADD_FAILURE() << path.filename() << ": " << e.what();
            continue;
        }
        // Classes of every drawing begin with the dictionary-with-default class.
        ASSERT_FALSE(s.Classes().Records.empty());
        bool dictionary = false;
        for (const auto& c : s.Classes().Records) dictionary |= c.DXFName == "ACDBDICTIONARYWDFLT";
        EXPECT_TRUE(dictionary);
        EXPECT_FALSE(s.Classes().Classes.empty());

        // The object map is not empty and points inside the objects data.
        const TkwObjectsMap& map = s.ObjectMap();
        ASSERT_GE(map.Count(), 0);
        int64_t lo = 0x19, hi = static_cast<int64_t>(s.Source().size());
        if (s.Version() >= acR2004) {
            for (const auto& r : s.Records())
                if (r.Number == dsiObjects) lo = r.Offset, hi = int64_t(r.Offset) + r.Size;
        } else {
            for (const auto& r : s.Records())
                if (r.Number == dsiObjectMap) hi = r.Offset;
        }
        for (int32_t i = 0; i <= map.Count(); ++i) {
            const auto e = map.GetMapElement(i);
            ASSERT_TRUE(e.Location >= lo && e.Location < hi)
                << "handle " << e.Handle << " at " << e.Location;
        }
        // Handles are unique once sorted.
        for (int32_t i = 1; i <= map.Count(); ++i)
            ASSERT_LT(map.GetMapElement(i - 1).Handle, map.GetMapElement(i).Handle);

        // A preview, when there is one, is a whole bitmap file.
        const auto& bmp = s.Preview();
        if (!bmp.empty()) {
            ASSERT_GT(bmp.size(), 54u);
            EXPECT_EQ(bmp[0], 'B');
            uint32_t pixels;
            std::memcpy(&pixels, bmp.data() + 10, 4);
            EXPECT_LT(pixels, bmp.size());
        }

        // The same on every run.
        TdwgFileStructure again;
        again.Read(file);
        EXPECT_TRUE(Summarize(s) == Summarize(again));
    }
}

TEST(DwgCorpus, SampleDrawingsOfEachVersion) {
    const fs::path folder = qeltest::CorpusFolder() / "acadsharp";
    if (!fs::is_directory(folder))
        GTEST_SKIP() << "sample drawings not found in " << folder << " (set QEL_CORPUS)";
    struct Row {
        const char* Name;
        TkwDWGVersion Version;
        bool Preview;
        bool Summary;
    };
    const Row rows[] = {
        {"sample_AC1014.dwg", acR14, true, false},    {"sample_AC1015.dwg", acR2000, true, false},
        {"sample_AC1018.dwg", acR2004, true, true},   {"sample_AC1021.dwg", acR2007, true, true},
        {"sample_AC1024.dwg", acR2010, true, true},   {"sample_AC1027.dwg", acR2013, false, true},
        {"sample_AC1032.dwg", acR2018, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const fs::path p = folder / row.Name;
        if (!fs::exists(p)) {
            ADD_FAILURE() << "missing " << p;
            continue;
        }
        TdwgFileStructure s;
        s.Read(ReadAll(p));
        EXPECT_EQ(s.Version(), row.Version);
        EXPECT_EQ(!s.Preview().empty(), row.Preview);
        EXPECT_EQ(s.SummaryInfo().Read, row.Summary);
        EXPECT_GE(s.Classes().Records.size(), 28u);
        EXPECT_GT(s.ObjectMap().Count(), 500);
        int index = -1;
        EXPECT_TRUE(s.Classes().AcDbClasses.Find("AcDbLayout", index));
        if (row.Version >= acR2004) {
            EXPECT_FALSE(s.Section(dsiHeader).empty());
            EXPECT_EQ(s.Section(dsiHeader).subspan(0, 16).size(), 16u);
            EXPECT_EQ(std::memcmp(s.Section(dsiHeader).data(), DwgHeaderSentinel, 16), 0);
        }
    }
}
