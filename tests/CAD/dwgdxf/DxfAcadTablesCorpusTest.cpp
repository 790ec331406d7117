// The ACAD_TABLE entities of the real DXF files of the corpus: every table the independent
// reader counts is read with all its cells and drawn from its own block, and the block the
// generator makes from a table's cells matches the one the file holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CAD/base/DwgCodes.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/AcadTable.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Lines.h"
#include "CAD/model/MText.h"
#include "DxfEntityFiles.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"
#include "tests/support/ExpectedCounts.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

// Looks only at the direct children of layout 0's block, so a table nested inside another block is
// not found. A converter with no such block gives an empty list. The pointers are borrowed from
// the converter's model, so the converter has to outlive them.
std::vector<TkwDXFAcadTable*> ModelSpaceTables(TkwDXFConverter& conv) {
    std::vector<TkwDXFAcadTable*> tables;
    const TkwDXFEntity* model = dxftest::LayoutBlock(conv, 0);
    for (int32_t i = 0; model && i < model->Count(); ++i)
        if (auto* t = dynamic_cast<TkwDXFAcadTable*>(model->GetEntity(i))) tables.push_back(t);
    return tables;
}

// The cast also accepts types derived from T, and a null block gives an empty list.
template <class T>
std::vector<const T*> BlockChildren(const TkwDXFBlock* block) {
    std::vector<const T*> found;
    for (int32_t i = 0; block && i < block->Count(); ++i)
        if (auto* e = dynamic_cast<const T*>(block->GetEntity(i))) found.push_back(e);
    return found;
}

// Z is left out of the comparison, and the tolerance is absolute, in drawing units.
bool Near(const TFPoint& a, const TFPoint& b) {
    return std::fabs(a.X - b.X) < 1e-6 && std::fabs(a.Y - b.Y) < 1e-6;
}

using TkwSegment = std::pair<TFPoint, TFPoint>;

// Direction counts: a line from (0,0) to (10,0) does not match one from (10,0) to (0,0).
bool HasSegment(const std::vector<TkwSegment>& list, const TkwSegment& line) {
    return std::any_of(list.begin(), list.end(), [&](const TkwSegment& s) {
        return Near(s.first, line.first) && Near(s.second, line.second);
    });
}

// Lines that are not a point, each once, with its ends in order (files may draw one twice).
std::vector<TkwSegment> Segments(const TkwDXFBlock* block) {
    std::vector<TkwSegment> out;
    for (const TkwDXFLine* l : BlockChildren<TkwDXFLine>(block)) {
        const TkwSegment line{l->Point(), l->Point1()};
        // The search of what is already collected uses the same tolerance, so two lines less than
        // 1e-6 apart at both ends collapse into one and the sizes of two lists can be compared.
        if (!Near(line.first, line.second) && !HasSegment(out, line)) out.push_back(line);
    }
    return out;
}

// A missing file entry, a missing model space and a missing table count all come out as 0, which
// the caller takes as nothing to check.
int ExpectedTables(const qeltest::JsonValue* counts) {
    const qeltest::JsonValue* model = counts ? counts->Find("modelspace") : nullptr;
    const qeltest::JsonValue* n = model ? model->Find("ACAD_TABLE") : nullptr;
    return n ? int(n->number) : 0;
}

TEST(DxfAcadTablesCorpus, TablesReadWithTheirCellsAndOwnBlocks) {
    const auto files = qeltest::CorpusDxfFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    std::map<fs::path, std::unique_ptr<qeltest::JsonValue>> countsByFolder;
    qeltest::VersionTally checked;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        auto [it, added] = countsByFolder.try_emplace(f.parent_path());
        // The counts are loaded once per folder. A folder without them keeps its null entry, so
        // the load is not tried again for its next file.
        if (added) it->second = qeltest::ExpectedCountsIn(f.parent_path());
        const int expected =
            ExpectedTables(it->second ? it->second->Find(f.filename().string()) : nullptr);
        // This comes before the file is read, so files without tables cost no parsing.
        if (expected == 0) continue;
        auto conv = dxftest::ReadDxfBytes(platform::ReadFileBytes(f));
        const std::vector<TkwDXFAcadTable*> tables = ModelSpaceTables(*conv);
        ASSERT_EQ(int(tables.size()), expected);
        for (TkwDXFAcadTable* t : tables) {
            EXPECT_FALSE(t->SizeRefused());
            // Zero columns or rows would let the cell loops below run empty and prove nothing.
            ASSERT_GT(t->NumCols() * t->NumRows(), 0);
            int texts = 0;
            for (int32_t r = 0; r < t->NumRows(); ++r)
                for (int32_t c = 0; c < t->NumCols(); ++c) {
                    const TkwAcadTableCell* cell = t->GetCell(c, r);
                    ASSERT_NE(cell, nullptr);
                    EXPECT_EQ(cell->Col(), c);
                    EXPECT_EQ(cell->Row(), r);
                    // Adds 1 for a cell with text. Empty cells are allowed, so the demand below is
                    // for one text in the whole table, not one per cell.
                    texts += !cell->Text().empty();
                }
            EXPECT_GT(texts, 0);
            EXPECT_GT(t->GetColWidth(0), 0);
            const TkwDXFBlock* block = t->Block();
            ASSERT_NE(block, nullptr);
            // A generated block here would mean that the table's link to the block in the file was
            // lost and a replacement drawn instead.
            EXPECT_FALSE(block->Name().starts_with(TkwDXFAcadTable::GeneratedBlockPrefix));
            EXPECT_GT(block->Count(), 0);
        }
        checked.Add(GetDWGVersionName(TkwDWGVersion(conv->HeadVarStruct().Version), false));
    }
    std::cout << "[ corpus   ] tables in " << checked.Text() << "\n";
}

// A table's own block against the one generated from its cells: the same border lines and as
// many cell texts.
TEST(DxfAcadTablesCorpus, GeneratedBlockMatchesTheFilesBlock) {
    const auto files = qeltest::CorpusDxfFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    int compared = 0;
    qeltest::VersionTally checked;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        auto conv = dxftest::ReadDxfBytes(platform::ReadFileBytes(f));
        const std::vector<TkwDXFAcadTable*> tables = ModelSpaceTables(*conv);
        if (!tables.empty())
            checked.Add(GetDWGVersionName(TkwDWGVersion(conv->HeadVarStruct().Version), false));
        // The table itself is left as read: a copy of it goes through generation, and its block is
        // then compared with the original's.
        for (TkwDXFAcadTable* t : tables) {
            const TkwDXFBlock* own = t->Block();
            ASSERT_NE(own, nullptr);
            TkwDXFAcadTable* copy = conv->MakeObject<TkwDXFAcadTable>();
            copy->AssignEntity(t);
            // The block has to be cleared before the load hooks run, because they generate one for
            // a table that has none.
            copy->SetBlock(nullptr);
            copy->LoadHooks(conv.get());
            const TkwDXFBlock* made = copy->Block();
            ASSERT_NE(made, nullptr);
            // Without this check a copy still holding the file's block would be compared with
            // itself, and the test would pass for nothing.
            ASSERT_TRUE(made->Name().starts_with(TkwDXFAcadTable::GeneratedBlockPrefix));
            const auto fileLines = Segments(own);
            const auto madeLines = Segments(made);
            // Equal sizes alone would not show equal lines, so both lists are searched: the first
            // loop reports lines the file lacks, the second those the generator missed.
            EXPECT_EQ(madeLines.size(), fileLines.size());
            for (const TkwSegment& line : madeLines)
                EXPECT_TRUE(HasSegment(fileLines, line))
                    << line.first.X << "," << line.first.Y << " - " << line.second.X << ","
                    << line.second.Y;
            for (const TkwSegment& line : fileLines)
                EXPECT_TRUE(HasSegment(madeLines, line))
                    << "file's " << line.first.X << "," << line.first.Y << " - " << line.second.X
                    << "," << line.second.Y;
            // Cell texts are compared by number only; their positions and contents are not looked
            // at.
            EXPECT_EQ(BlockChildren<TkwDXFMText>(made).size(),
                      BlockChildren<TkwDXFMText>(own).size());
            ++compared;
        }
    }
    std::cout << "[ corpus   ] " << compared << " generated table blocks compared in "
              << checked.Text() << "\n";
    // A corpus with no tables is reported as skipped, since a pass would suggest that something
    // had been compared.
    if (compared == 0)
        GTEST_SKIP() << "no ACAD_TABLE in the DXF files of " << qeltest::CorpusFolder();
}

}  // namespace
