// The section directory of every DWG drawing in the corpus folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgFileLayout.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

// What one read gives, to compare runs.
struct Summary {
    // Each section record is flattened into three consecutive entries, number, offset and size, so
    // a directory of 5 records gives 15 values, and a change in record order also makes two
    // summaries differ.
    std::vector<int64_t> Records;
    std::vector<std::string> Classes;
    int32_t MapCount = 0;
    std::vector<uint8_t> Preview;
    // The defaulted comparison covers each field, so a field added here is compared without
    // further work, but Summarize must fill it or both sides simply hold its default.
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
    // Count() is the index of the last element rather than the number of elements, hence the + 1:
    // a map whose Count() is 0 holds one entry.
    r.MapCount = s.ObjectMap().Count() + 1;
    r.Preview = s.Preview();
    return r;
}

}  // namespace

TEST(DwgCorpus, SectionDirectoryClassesObjectMapAndPreview) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    qeltest::VersionTally checked;
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> file = platform::ReadFileBytes(path);
        // Counted before the read, so the tally here includes drawings that are expected to throw
        // or are refused.
        checked.Add(qeltest::DwgVersionText(path));
        TdwgFileStructure s;
        // Drawings older than R13 must fail with EdwgError; none of the later checks apply to
        // them.
        if (qeltest::DwgBeforeR13(qeltest::DwgVersionText(path))) {
            EXPECT_THROW(s.Read(file), EdwgError);
            continue;
        }
        if (!qeltest::LoadsOrIsRefused(path, [&] { s.Read(file); })) continue;
        // Classes of every drawing begin with the dictionary-with-default class.
        ASSERT_FALSE(s.Classes().Records.empty());
        bool dictionary = false;
        for (const auto& c : s.Classes().Records) dictionary |= c.DXFName == "ACDBDICTIONARYWDFLT";
        EXPECT_TRUE(dictionary);
        EXPECT_FALSE(s.Classes().Classes.empty());

        // The object map is not empty and points inside the objects data.
        const TkwObjectsMap& map = s.ObjectMap();
        // Zero is enough here, because Count() is the last index and 0 already means one element.
        ASSERT_GE(map.Count(), 0);
        // These are the widest bounds, the whole source from 0x19 on; the branches below narrow
        // them when the matching section record is found.
        int64_t lo = 0x19, hi = static_cast<int64_t>(s.Source().size());
        // From R2004 on, locations must fall in the objects section's own record: offset 1000 and
        // size 200 allow 1000 to 1199. Earlier versions are bounded above by the start of the
        // object map.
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
            // A BMP file starts with a 14-byte file header, usually followed by a 40-byte info
            // header, so more than 54 bytes means something follows them. Asserting this first
            // also keeps the reads below inside the buffer.
            ASSERT_GT(bmp.size(), 54u);
            EXPECT_EQ(bmp[0], 'B');
            uint32_t pixels;
            // Bytes 10 to 13 of a BMP file header give the offset of the pixel data, which must
            // lie inside the file.
            std::memcpy(&pixels, bmp.data() + 10, 4);
            EXPECT_LT(pixels, bmp.size());
        }

        // The same on every run.
        TdwgFileStructure again;
        // A fresh object reads the same bytes, so a difference would come from the reading itself
        // and not from state left by the first run.
        again.Read(file);
        EXPECT_TRUE(Summarize(s) == Summarize(again));
    }
    std::cout << "[ corpus   ] DWG section directories: " << checked.Text() << "\n";
}

// Every R13+ drawing of the folder: the version its header text names, the layout class, and
// from R2004 on a header section that begins with its sentinel.
TEST(DwgCorpus, EveryDrawingHasItsVersionLayoutClassAndHeader) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    const std::map<std::string, TkwDWGVersion> versions = {
        {"AC1012", acR13},   {"AC1014", acR14},   {"AC1015", acR2000}, {"AC1018", acR2004},
        {"AC1021", acR2007}, {"AC1024", acR2010}, {"AC1027", acR2013}, {"AC1032", acR2018},
    };
    qeltest::VersionTally checked;
    for (const auto& path : files) {
        const std::string versionText = qeltest::DwgVersionText(path);
        const auto version = versions.find(versionText);
        // Version texts missing from the table are passed over without a failure and without being
        // counted.
        if (version == versions.end()) continue;
        SCOPED_TRACE(path.string());
        TdwgFileStructure s;
        if (!qeltest::LoadsOrIsRefused(path, [&] { s.Read(platform::ReadFileBytes(path)); }))
            continue;
        // Counted only after a successful load, so the total checked at the end is of drawings
        // really examined.
        checked.Add(versionText);
        EXPECT_EQ(s.Version(), version->second);
        int index = -1;
        EXPECT_TRUE(s.Classes().AcDbClasses.Find("AcDbLayout", index));
        // Stricter than the test above: a last index above 0 means at least two objects.
        EXPECT_GT(s.ObjectMap().Count(), 0);
        if (s.Version() >= acR2004) {
            // This has to be an assertion that stops the test, since the comparison after it reads
            // 16 bytes.
            ASSERT_GE(s.Section(dsiHeader).size(), 16u);
            EXPECT_EQ(std::memcmp(s.Section(dsiHeader).data(), DwgHeaderSentinel, 16), 0);
        }
    }
    std::cout << "[ corpus   ] DWG versions, classes and headers: " << checked.Text() << "\n";
    if (checked.Total() == 0) GTEST_SKIP() << "no R13 or later drawings in the corpus";
}
