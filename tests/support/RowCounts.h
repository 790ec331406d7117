#pragma once
// A drawing's tables counted as the rows of expected-counts.json count those of the DXF file they
// describe, for drawings our readers read from that file or from a file written of it: layers,
// line types, text styles, named blocks and layouts. A row counts styles by name, so the
// shape-file styles, nameless in the file, count as one. A standard arrowhead block that the
// file lacks is made when a leader draws it, and a writer writes it with the drawing: it is no
// block of the row's file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CAD/base/Constants.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "CAD/model/TextStyle.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"
#include "tests/support/ExpectedCounts.h"

namespace qeltest {

// The upper-case names of the BLOCKs of a DXF file, text or binary.
inline std::set<std::string> DxfBlockNames(const std::filesystem::path& file) {
    const std::vector<uint8_t> bytes = platform::ReadFileBytes(file);
    std::unique_ptr<ravlin::TdxfReader> reader = ravlin::MakeDxfReader(bytes);
    std::set<std::string> names;
    bool block = false;
    for (size_t n = 0; n <= bytes.size(); ++n) {
        reader->Next();
        if (reader->AtEnd()) break;
        if (reader->Code() == 0) block = reader->StrValue() == "BLOCK";
        if (block && reader->Code() == 2) names.insert(ravlin::UpperCaseAscii(reader->StrValue()));
    }
    return names;
}

// The drawing's counts by the row's keys; fileBlocks are the blocks of the row's file.
inline std::map<std::string, int32_t> RowCounts(const ravlin::TkwDXFConverter& conv,
                                                const std::set<std::string>& fileBlocks) {
    using namespace ravlin;
    int32_t styles = 0;
    bool shapeFiles = false;
    const TkwDXFEntity* table = conv.GetSection(csStyles);
    for (int32_t i = 0; table && i < table->Count(); ++i) {
        const TkwDXFEntity* style = table->GetEntity(i);
        if (style && (style->Flags() & TkwDXFStyle::FlagShapeFile))
            shapeFiles = true;
        else
            ++styles;
    }
    int32_t blocks = 0;
    for (int32_t i = 0; i < conv.GetCount(csBlocks); ++i) {
        const std::string name = UpperCaseAscii(conv.GetBlock(i)->Name());
        if (name.empty() || name[0] == '*' || name[0] == '$') continue;
        bool made = !fileBlocks.count(name);
        if (made)
            made = std::find(ArrowBlockNames.begin(), ArrowBlockNames.end(), name) !=
                   ArrowBlockNames.end();
        if (!made) ++blocks;
    }
    return {{"layers", conv.GetCount(csLayers)},
            {"linetypes", conv.GetCount(csLTypes)},
            {"textstyles", styles + (shapeFiles ? 1 : 0)},
            {"blocks", blocks},
            {"layouts", conv.LayoutsCount()}};
}

// What a drawing written from a corpus file must read back with: its DXF twin's row of expected
// counts, counting the blocks of the twin's file, or, for a file without a twin or a twin
// without a row, the counts of the drawing as our reader found it, every block of it its own.
// The row catches what the reader lost before writing as well as what the writer lost.
class TCountsMeasure {
public:
    TCountsMeasure(const std::filesystem::path& file, const ravlin::TkwDXFConverter& source)
        : FSource(source) {
        const std::filesystem::path twin = LowerExtension(file) == ".dwg" ? DxfTwinOf(file) : file;
        FRows = ExpectedCountsIn(file.parent_path());
        FRow = FRows && !twin.empty() ? FRows->Find(twin.filename().string()) : nullptr;
        if (FRow) {
            FFileBlocks = DxfBlockNames(twin);
        } else {
            for (int32_t i = 0; i < source.GetCount(ravlin::csBlocks); ++i)
                FFileBlocks.insert(ravlin::UpperCaseAscii(source.GetBlock(i)->Name()));
        }
    }
    bool ByRow() const { return FRow != nullptr; }
    void Expect(const ravlin::TkwDXFConverter& written) const;

private:
    const ravlin::TkwDXFConverter& FSource;
    std::unique_ptr<JsonValue> FRows;
    const JsonValue* FRow = nullptr;
    std::set<std::string> FFileBlocks;
};

// Each count the row gives, as the row gives it.
inline void ExpectRowCounts(const std::map<std::string, int32_t>& counts, const JsonValue& row) {
    for (const auto& [key, count] : counts) {
        const JsonValue* want = row.Find(key);
        ASSERT_NE(want, nullptr) << key;
        EXPECT_EQ(count, static_cast<int32_t>(want->number)) << key;
    }
}

inline void TCountsMeasure::Expect(const ravlin::TkwDXFConverter& written) const {
    const std::map<std::string, int32_t> counts = RowCounts(written, FFileBlocks);
    if (FRow)
        ExpectRowCounts(counts, *FRow);
    else
        EXPECT_EQ(counts, RowCounts(FSource, FFileBlocks));
}

}  // namespace qeltest
