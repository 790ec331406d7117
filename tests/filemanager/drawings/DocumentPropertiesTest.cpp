// The document properties under the file list: DWG summary sections (single-byte and UTF-16
// texts), the DWGPROPS record of R2000 drawings through tavrel, the one-text forms, what the
// tabs show, and the summary information of compound files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "CAD/base/ExtendedData.h"
#include "filemanager/common/DocumentProperties.h"
#include "platform/core/CompoundFileWriter.h"
#include "platform/core/StreamErrors.h"
#include "tests/support/Corpus.h"

using namespace qeldesk;
namespace fs = std::filesystem;

namespace {

// Low byte first, whatever the byte order of the machine: 0x1234 is stored as 34 12.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A summary section: eight texts, the three 8-byte values, the custom pairs. Texts are counted
// with their terminating zero, in UTF-16 when wide.
std::vector<uint8_t> SummarySection(
    bool wide, const std::vector<std::string>& texts,
    const std::vector<std::pair<std::string, std::string>>& custom) {
    std::vector<uint8_t> out;
    auto text = [&](const std::string& t) {
        // An empty text is a bare count of 0 with no terminating zero after it. Otherwise the
        // count includes the zero, so a wide "Plan" is the count 5 and then 10 bytes.
        if (t.empty()) return PutU16(out, 0);
        PutU16(out, uint16_t(t.size() + 1));
        // The cast to uint8_t keeps a char above 127 from being sign-extended when it is widened
        // to 16 bits.
        for (char c : t) wide ? PutU16(out, uint8_t(c)) : out.push_back(uint8_t(c));
        wide ? PutU16(out, 0) : out.push_back(0);
    };
    // The eight texts have no tags and are known by position alone, so those the caller leaves out
    // must still be written as empty ones.
    for (size_t i = 0; i < 8; ++i) text(i < texts.size() ? texts[i] : std::string());
    out.insert(out.end(), 24, 0);
    PutU16(out, uint16_t(custom.size()));
    for (const auto& [name, value] : custom) {
        text(name);
        text(value);
    }
    return out;
}

// Drops whatever the reader returns; tests tell success from failure by info.Read and the texts.
ravlin::TkwDWGSummaryInfo ReadSection(const std::vector<uint8_t>& section,
                                      ravlin::TkwDWGVersion version) {
    ravlin::TkwDWGSummaryInfo info;
    ravlin::ReadDWGSummaryInfo(section, version, info);
    return info;
}

template <size_t N>
void Put(char (&field)[N], std::string_view text) {
    // Clears the field first so nothing of an earlier, longer text remains. A text of N or more
    // characters fills the field and leaves no terminating zero, as FieldText has to cope with.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(N, text.size()));
}

// A cell without a property holds "=", an empty name and an empty value, rather than an empty
// text.
tavrel::DwgAttrRecord EmptyAttrRecord() {
    tavrel::DwgAttrRecord r{};
    for (auto& cell : r.Custom) Put(cell, "=");
    return r;
}

std::string Repeat(std::string_view piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// A property set stream with texts (type 30) under their ids, and a page count (type 3).
std::vector<uint8_t> PropertySet(const std::vector<std::pair<uint32_t, std::string>>& texts,
                                 uint32_t pages) {
    std::vector<uint8_t> values;
    std::vector<std::pair<uint32_t, uint32_t>> table;
    // Value offsets count from the start of the section, so the size of what precedes the values
    // must be known first: 8 bytes for section size and property count, and 8 for each table
    // entry, with one more entry for the page count. Two texts give 8 + 8 * 3 = 32.
    const uint32_t headerSize = 8 + 8 * uint32_t(texts.size() + 1);
    for (const auto& [id, text] : texts) {
        table.push_back({id, headerSize + uint32_t(values.size())});
        PutU32(values, 30);
        // The byte count includes the terminating zero but not the padding that brings the next
        // value to a multiple of 4. "Report" counts 7 and takes 8 bytes, so with type and count
        // the next value starts 16 bytes later.
        PutU32(values, uint32_t(text.size() + 1));
        values.insert(values.end(), text.begin(), text.end());
        values.push_back(0);
        while (values.size() % 4) values.push_back(0);
    }
    table.push_back({14, headerSize + uint32_t(values.size())});
    PutU32(values, 3);
    PutU32(values, pages);
    std::vector<uint8_t> out;
    PutU16(out, 0xFFFE);
    PutU16(out, 0);
    PutU32(out, 0x00020005);
    out.insert(out.end(), 16, 0);
    PutU32(out, 1);
    out.insert(out.end(), 16, 0x11);  // format id
    // Offset of the section from the start of the stream: 28 bytes of stream header, the 16-byte
    // format id and this offset itself make 48.
    PutU32(out, 48);
    PutU32(out, headerSize + uint32_t(values.size()));
    PutU32(out, uint32_t(table.size()));
    for (const auto& [id, offset] : table) {
        PutU32(out, id);
        PutU32(out, offset);
    }
    out.insert(out.end(), values.begin(), values.end());
    return out;
}

}  // namespace

// Checks that the four versions from R2007 on read UTF-16 texts, while R2004 reads single-byte
// ones. In the text form each value is followed by "\n\r", and a custom property adds its value
// without its name.
TEST(DwgSummaryTest, WideTitleShowsInItsRowAndStartsTheText) {
    for (auto version : {ravlin::acR2007, ravlin::acR2010, ravlin::acR2013, ravlin::acR2018}) {
        SCOPED_TRACE(int(version));
        const auto info = ReadSection(SummarySection(true, {"Plan"}, {}), version);
        const auto view = DwgSummaryView(info);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->Rows[0], "Plan");
        EXPECT_TRUE(DwgSummaryText(info).starts_with("Plan\n\r"));
    }
    // Comments and the custom values follow in their places; comments stay out of the text.
    const auto more =
        ReadSection(SummarySection(false, {"T", "S", "A", "K", "C", "L", "R", "H"}, {{"n", "v"}}),
                    ravlin::acR2004);
    EXPECT_EQ(DwgSummaryText(more), "T\n\rS\n\rA\n\rK\n\rL\n\rR\n\rH\n\rv\n\r");
    EXPECT_EQ(DwgSummaryView(more)->Comments, "C");
}

// The limit of ten counts properties before empty ones are dropped. Of the twelve, indexes 0 to 9
// are considered and index 1 is empty, which leaves nine; n10 does not move up to fill the gap.
TEST(DwgSummaryTest, FirstTenNonEmptyCustomPropertiesShow) {
    std::vector<std::pair<std::string, std::string>> custom;
    for (int i = 0; i < 12; ++i)
        custom.push_back(i == 1 ? std::pair<std::string, std::string>{"", ""}
                                : std::pair{"n" + std::to_string(i), "v" + std::to_string(i)});
    const auto info = ReadSection(SummarySection(false, {"Title"}, custom), ravlin::acR2004);
    ASSERT_EQ(info.Custom.size(), 12u);
    const auto view = DwgSummaryView(info);
    ASSERT_TRUE(view && view->Custom);
    // The first ten properties, less the empty one.
    ASSERT_EQ(view->Custom->size(), 9u);
    EXPECT_EQ(view->Custom->front(), (std::pair<std::string, std::string>{"n0", "v0"}));
    EXPECT_EQ(view->Custom->back(), (std::pair<std::string, std::string>{"n9", "v9"}));
}

// Each case makes a length reach past the end of the section. The reader must then give up the
// whole section: in the cut custom value the title itself is intact, yet it is expected to come
// back empty.
TEST(DwgSummaryTest, DamagedLengthsGiveEmptyProperties) {
    struct Case {
        const char* what;
        std::vector<uint8_t> section;
        ravlin::TkwDWGVersion version;
    };
    std::vector<Case> cases;
    auto longTitle = SummarySection(false, {"Title"}, {});
    // The count 6 of "Title" becomes 255 in a section of 48 bytes.
    longTitle[0] = 0xFF;  // the title runs past the section
    cases.push_back({"single-byte title", longTitle, ravlin::acR2004});
    auto longWide = SummarySection(true, {"Plan", "Subject"}, {});
    // The two bytes give a count of 0x7FF0, or 32752 characters of two bytes each.
    longWide[0] = 0xF0;
    longWide[1] = 0x7F;
    cases.push_back({"UTF-16 title", longWide, ravlin::acR2018});
    auto cut = SummarySection(false, {"Title"}, {{"name", "value"}});
    cut.resize(cut.size() - 3);  // the last value cut short
    cases.push_back({"custom value", cut, ravlin::acR2004});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto info = ReadSection(c.section, c.version);
        EXPECT_FALSE(info.Read);
        EXPECT_EQ(info.Title, "");
        EXPECT_FALSE(DwgSummaryView(info));
    }
}

TEST(DwgAttributesTest, CustomCellsShowAsNameAndValue) {
    auto r = EmptyAttrRecord();
    Put(r.Title, "Title");
    Put(r.Custom[0], "Client=ACME");
    const auto view = DwgAttributesView(r);
    ASSERT_TRUE(view && view->Custom);
    ASSERT_EQ(view->Custom->size(), 1u);
    EXPECT_EQ(view->Custom->front(), (std::pair<std::string, std::string>{"Client", "ACME"}));
    // Fifteen lines: five for the fields and ten for the custom cells. A cell holding "=" gives an
    // empty line, so the nine unused cells still keep their places.
    EXPECT_EQ(DwgAttributesText(r), "Title\n\r\n\r\n\r\n\r\n\rClient=ACME\n\r" + Repeat("\n\r", 9));
    // Nothing shows without title, subject, author, keywords and comments.
    auto revisionOnly = EmptyAttrRecord();
    Put(revisionOnly.Revision, "B");
    EXPECT_FALSE(DwgAttributesView(revisionOnly));
}

// The pair codes select the fields: 2 title, 4 author, 6 comments, 7 keywords, 9 revision, and 300
// to 309 the custom cells 0 to 9. No pair gives a subject, so that field stays empty, and the
// number under code 40 must not disturb the texts.
TEST(DwgAttributesTest, RecordFilledFromDwgPropsPairs) {
    ravlin::TkwCADExtendedData pairs;
    pairs.AddString(1, "DWGPROPS COOKIE");
    pairs.AddString(2, "Title");
    pairs.AddString(4, "Author");
    pairs.AddString(6, "Notes");
    pairs.AddString(7, "a, b");
    pairs.AddString(9, "Rev-0123456789");  // wider than its field
    pairs.AddString(300, "k=v");
    pairs.AddString(309, "=");
    pairs.AddDouble(40, 0.0);
    tavrel::DwgAttrRecord r = EmptyAttrRecord();
    tavrel::FillDwgAttrRecord(pairs, r);
    EXPECT_EQ(tavrel::FieldText(r.Title), "Title");
    EXPECT_EQ(tavrel::FieldText(r.Subject), "");
    EXPECT_EQ(tavrel::FieldText(r.Author), "Author");
    EXPECT_EQ(tavrel::FieldText(r.Comments), "Notes");
    EXPECT_EQ(tavrel::FieldText(r.Keywords), "a, b");
    // A field filled to its width has no terminating zero; readers stop at the width.
    EXPECT_EQ(tavrel::FieldText(r.Revision), "Rev-0123");
    EXPECT_EQ(tavrel::FieldText(r.Custom[0]), "k=v");
    EXPECT_EQ(tavrel::FieldText(r.Custom[9]), "=");
}

// The headers carry a version mark and little or nothing usable after it. ReadDwgSummary answers
// 15 for R2000, -1 for R14 or a file too short for the mark, and 0 when an R2004 summary cannot be
// read. GetDwgAttributes answers 2 for all four files.
TEST(DwgAttributesTest, FilesThatAreNoR2000Drawings) {
    const fs::path dir = fs::temp_directory_path() / "qel_docprops_test";
    fs::create_directories(dir);
    struct Case {
        const char* name;
        std::string bytes;
        int32_t summary;
        int32_t attributes;
    } cases[] = {
        {"r14.dwg", std::string("AC1014") + std::string(40, '\0'), -1, 2},
        {"r2000.dwg", std::string("AC1015") + std::string(40, '\0'), 15, 2},
        {"r2004.dwg", std::string("AC1018") + std::string(40, '\0'), 0, 2},
        {"short.dwg", "AC", -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read below.
        std::ofstream(path, std::ios::binary) << c.bytes;
        ravlin::TkwDWGSummaryInfo summary;
        EXPECT_EQ(ReadDwgSummary(path, summary), c.summary);
        tavrel::DwgAttrRecord record;
        EXPECT_EQ(tavrel::GetDwgAttributes(path.c_str(), &record), c.attributes);
        // Starts with some text to show that a failed call empties the string instead of leaving
        // the old content.
        std::string text = "x";
        EXPECT_FALSE(DwgAttributesToText(path, text));
        EXPECT_EQ(text, "");
        EXPECT_EQ(ReadDwgSummaryText(path), "");
    }
    ravlin::TkwDWGSummaryInfo summary;
    // For a missing file the two functions differ: ReadDwgSummary gives 0, the same as for an
    // unreadable summary, while GetDwgAttributes gives 1, because 0 is its success value.
    EXPECT_EQ(ReadDwgSummary((dir / "missing.dwg").string(), summary), 0);
    tavrel::DwgAttrRecord record;
    EXPECT_EQ(tavrel::GetDwgAttributes((dir / "missing.dwg").string().c_str(), &record), 1);
    fs::remove_all(dir);
}

TEST(OfficePropertiesTest, SummaryStreamOfACompoundFile) {
    const fs::path dir = fs::temp_directory_path() / "qel_officeprops_test";
    fs::create_directories(dir);
    const auto set = PropertySet(
        {{2, "Report"}, {3, "Bridge"}, {4, "Ann"}, {5, "steel"}, {6, "Draft"}, {9, "7"}}, 12);
    const std::string with = (dir / "with.doc").string();
    {
        // The stream name begins with the character of code 5. An octal escape ends after three
        // digits, so the S that follows is not taken into it.
        const auto file = platform::BuildCompoundFile(
            {}, {{"\005SummaryInformation", set}, {"WordDocument", {1, 2, 3}}});
        std::ofstream(with, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    platform::TSummaryProperties info;
    // GetDocInfo answers -1 when the summary was read, 1 for a compound file without a summary
    // stream and 0 for a missing file.
    EXPECT_EQ(GetDocInfo(with, info), -1);
    EXPECT_EQ(info.Title, "Report");
    EXPECT_EQ(info.RevisionNumber, "7");
    EXPECT_EQ(info.PageCount, 12);
    const auto view = FilePropertyView(with);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Rows[0], "Report");
    EXPECT_EQ(view->Rows[1], "Bridge");
    EXPECT_EQ(view->Rows[2], "Ann");
    EXPECT_EQ(view->Rows[3], "steel");
    // The fifth row has no value here, although the set carries a revision number and a page
    // count.
    EXPECT_FALSE(view->Rows[4]);
    EXPECT_EQ(view->Comments, "Draft");

    const std::string without = (dir / "without.xls").string();
    {
        const auto file = platform::BuildCompoundFile({}, {{"Workbook", {1, 2, 3}}});
        std::ofstream(without, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    EXPECT_EQ(GetDocInfo(without, info), 1);
    EXPECT_FALSE(FilePropertyView(without));
    EXPECT_EQ(GetDocInfo((dir / "missing.doc").string(), info), 0);
    fs::remove_all(dir);
}

// Overwrites one 32-bit number of a good set at a time. The stream header puts the section offset
// at byte 44 and the section at 48, which starts with its size (48) and property count (52). The
// first table entry follows at 56, its offset at 60. The header of this set is 32 bytes, so the
// first value is at 80 and its byte count at 84.
TEST(OfficePropertiesTest, ByteCountsBoundedByTheSection) {
    const auto good = PropertySet({{2, "Report"}, {4, "Ann"}}, 1);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"section offset past the stream", 44, 0x7FFFFFF0},
        {"section size past the stream", 48, 0x10000},
        {"property count past the table", 52, 0x20000000},
        {"property offset past the section", 60, 0x7FFFFFF0},
        {"text byte count past the section", 48 + 32 + 4, 0xFFFFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto set = good;
        std::memcpy(set.data() + c.at, &c.value, 4);
        platform::TSummaryProperties props;
        // Read directly, the damaged set throws; read through the compound file, the error must
        // not get out and the result is -1.
        EXPECT_THROW(platform::ReadSummaryPropertySet(set, props), platform::EReadError);
        const auto file = platform::BuildCompoundFile({}, {{"\005SummaryInformation", set}});
        EXPECT_EQ(platform::ReadDocumentSummary(file, props), -1);
    }
    // The untouched set still reads, so the exceptions above come from the changed number alone.
    platform::TSummaryProperties props;
    platform::ReadSummaryPropertySet(good, props);
    EXPECT_EQ(props.Author, "Ann");
}

TEST(DocumentPropertiesCorpus, SampleDrawings) {
    const fs::path dir = qeltest::CorpusFolder() / "acadsharp";
    if (!fs::exists(dir / "sample_AC1015.dwg")) GTEST_SKIP() << "no acadsharp samples in " << dir;
    for (const char* name : {"sample_AC1018.dwg", "sample_AC1021.dwg", "sample_AC1024.dwg",
                             "sample_AC1027.dwg", "sample_AC1032.dwg"}) {
        SCOPED_TRACE(name);
        ravlin::TkwDWGSummaryInfo s;
        ASSERT_EQ(ReadDwgSummary((dir / name).string(), s), 18);
        EXPECT_TRUE(s.Read);
        // Joined so that one comparison shows all four to be empty.
        EXPECT_EQ(s.Title + s.Subject + s.Author + s.Keywords, "");
        EXPECT_EQ(s.LastSavedBy, "alber");
        // A name in LastSavedBy is not enough for the view to show; it does appear in the text,
        // after the four empty lines of title, subject, author and keywords.
        EXPECT_FALSE(DwgSummaryView(s));
        EXPECT_TRUE(
            ReadDwgSummaryText((dir / name).string()).starts_with(Repeat("\n\r", 4) + "alber\n\r"));
    }
    const std::string r2000 = (dir / "sample_AC1015.dwg").string();
    ravlin::TkwDWGSummaryInfo s;
    EXPECT_EQ(ReadDwgSummary(r2000, s), 15);
    tavrel::DwgAttrRecord r;
    ASSERT_EQ(tavrel::GetDwgAttributes(r2000.c_str(), &r), 0);
    for (std::string_view t : {tavrel::FieldText(r.Title), tavrel::FieldText(r.Subject),
                               tavrel::FieldText(r.Author), tavrel::FieldText(r.Comments),
                               tavrel::FieldText(r.Keywords), tavrel::FieldText(r.Revision)})
        EXPECT_EQ(t, "");
    // The sample does hold a record, with "=" in each custom cell, so reading succeeds while there
    // is nothing for the view to show.
    for (const auto& cell : r.Custom) EXPECT_EQ(tavrel::FieldText(cell), "=");
    EXPECT_FALSE(DwgAttributesView(r));
    std::string text;
    ASSERT_TRUE(DwgAttributesToText(r2000, text));
    // The text form is still produced for an empty record: five fields and ten cells, each an
    // empty line.
    EXPECT_EQ(text, Repeat("\n\r", 15));
    const std::string r14 = (dir / "sample_AC1014.dwg").string();
    EXPECT_EQ(ReadDwgSummary(r14, s), -1);
    EXPECT_FALSE(FilePropertyView(r14));
    EXPECT_FALSE(FilePropertyView(r2000));
}

// Takes the drawings of the corpus as they come, so it checks only that the result is one of the
// four known ones: 18 read, 15 R2000, -1 a version without this summary, 0 not readable. The last
// is accepted but printed with the file name, so that such drawings can be looked into.
TEST(DocumentPropertiesCorpus, EveryDrawingReadsOrFailsCleanly) {
    const auto files = qeltest::CorpusFilesWhere(
        [](const fs::path& p) { return qeltest::LowerExtension(p) == ".dwg"; });
    if (files.empty()) GTEST_SKIP() << "no drawings in " << qeltest::CorpusFolder();
    for (const auto& file : files) {
        ravlin::TkwDWGSummaryInfo s;
        const int32_t result = ReadDwgSummary(file.string(), s);
        EXPECT_TRUE(result == 18 || result == 15 || result == -1 || result == 0) << file;
        if (result == 0) std::cout << file << ": summary not readable\n";
    }
}
