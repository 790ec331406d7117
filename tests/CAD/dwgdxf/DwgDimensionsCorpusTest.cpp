// The dimensions of every corpus drawing: each DWG dimension is its DXF twin's in style,
// definition points, text override and block contents, and a dimension rebuilt without its block
// gets the text height and arrow size of the block its file carries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/MText.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Text.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

std::string DimNum(double v) {
    if (std::fabs(v) < 5e-7) v = 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

std::string DimPt(const TFPoint& p) {
    return DimNum(p.X) + "," + DimNum(p.Y) + "," + DimNum(p.Z);
}

std::string DimUpper(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    return s;
}

// The entities of a dimension's block by kind (an insert with its block), and the texts.
std::string DimBlockContents(const TkwDXFBlock* block, bool withTexts) {
    if (!block) return "no block";
    std::map<std::string, int> kinds;
    std::string texts;
    for (int32_t i = 0; i < block->Count(); ++i) {
        const TkwDXFEntity* e = block->GetEntity(i);
        const std::string name = DimUpper(e->EntName());
        ++kinds[e->EntType() == ceInsert ? name : name.substr(0, name.find(' '))];
        if (auto* m = dynamic_cast<const TkwDXFMText*>(e); m && withTexts)
            texts += " \"" + m->Text() + "\"";
    }
    std::string s;
    for (const auto& [kind, n] : kinds) s += kind + " x" + std::to_string(n) + "; ";
    return s + texts;
}

std::string DimLine(TkwDXFDimension& d, bool withTexts) {
    const TkwDXFDimensionStyle* style = d.Style();
    return "type " + std::to_string(d.Flags() & 0x47) + " style " +
           (style ? DimUpper(style->Name()) : "-") + " def " + DimPt(d.DefPoint()) + " mid " +
           DimPt(d.MiddlePoint()) + " lin " + DimPt(d.LinDefPoint1()) + " " +
           DimPt(d.LinDefPoint2()) + " rad " + DimPt(d.RadDefPoint()) + " arc " +
           DimPt(d.ArcDefPoint()) + " text \"" + d.TextOverride() + "\" block " +
           DimBlockContents(d.Block(), withTexts);
}

// The dimensions of model space and the first paper space.
std::vector<TkwDXFDimension*> DrawingDimensions(TkwDXFConverter& conv) {
    std::vector<TkwDXFDimension*> found;
    for (int32_t layout : {0, 1}) {
        auto* link = dynamic_cast<IkwLayoutLink*>(conv.GetLayout(layout));
        const TkwDXFEntity* block = link ? link->AssignedPaperSpaceBlock() : nullptr;
        for (int32_t i = 0; block && i < block->Count(); ++i)
            if (auto* d = dynamic_cast<TkwDXFDimension*>(block->GetEntity(i))) found.push_back(d);
    }
    return found;
}

std::multiset<std::string> DimLines(TkwDXFConverter& conv, bool withTexts) {
    std::multiset<std::string> lines;
    for (TkwDXFDimension* d : DrawingDimensions(conv)) lines.insert(DimLine(*d, withTexts));
    return lines;
}

TkwConverterRef<> LoadDimDxf(const fs::path& file) {
    auto conv = MakeConverter<TkwDXFConverter>();
    platform::TMemoryStream stream;
    stream.LoadFromFile(file.string());
    std::string fileInfo;
    LoadDxf(*conv, stream, fileInfo);
    return conv;
}

// The DXF twin of a DWG; an R14 drawing without one is held against its R2000 sibling's.
fs::path DimTwinOf(const fs::path& dwg) {
    fs::path twin = qeltest::DxfTwinOf(dwg);
    std::string stem = dwg.stem().string();
    if (const size_t at = stem.find("AC1014"); twin.empty() && at != std::string::npos)
        twin = qeltest::DxfTwinOf(dwg.parent_path() / (stem.replace(at, 6, "AC1015") + ".dwg"));
    return twin;
}

TEST(DwgDimensionsCorpus, DimensionsMatchTheirDxfTwin) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterModelClasses();
    qeltest::VersionTally checked;
    int dimensions = 0;
    for (const fs::path& path : files) {
        const fs::path twinPath = DimTwinOf(path);
        const std::string version = qeltest::DwgVersionText(path);
        if (twinPath.empty() || qeltest::DwgBeforeR13(version)) continue;
        SCOPED_TRACE(path.filename().string() + " and " + twinPath.filename().string());
        checked.Add(version);
        auto conv = MakeConverter<TkwDWGConverter>();
        LoadDwg(*conv, platform::ReadFileBytes(path));
        auto twin = LoadDimDxf(twinPath);
        // An R14 drawing writes the texts of its blocks in codes of its own.
        const bool sameVersion = twinPath == qeltest::DxfTwinOf(path);
        const auto read = DimLines(*conv, sameVersion), want = DimLines(*twin, sameVersion);
        dimensions += int(want.size());
        EXPECT_EQ(read.size(), want.size());
        for (const std::string& t : want) EXPECT_EQ(read.count(t), want.count(t)) << t;
        for (const std::string& t : read)
            EXPECT_EQ(want.count(t), read.count(t)) << "not in the twin: " << t;
    }
    if (dimensions == 0) GTEST_SKIP() << "no dimensions in the DXF twins of the corpus drawings";
    std::cout << "[ corpus   ] DWG dimensions against their twins: " << checked.Text() << "\n";
}

// The arrow size of a block the file carries: the scale of an arrowhead insert, else three
// times the base of a solid arrowhead (a closed filled arrow is a third as wide as long).
double CarriedArrowSize(const TkwDXFBlock& block) {
    for (int32_t i = 0; i < block.Count(); ++i) {
        const TkwDXFEntity* e = block.GetEntity(i);
        if (auto* insert = dynamic_cast<const TkwDXFInsert*>(e); insert && e->EntType() == ceInsert)
            return insert->Scale().X;
        if (auto* solid = dynamic_cast<const TkwDXFSolid*>(e)) {
            const TFPoint a = solid->Point(), b = solid->Point1();
            return 3 * std::hypot(a.X - b.X, a.Y - b.Y, a.Z - b.Z);
        }
    }
    return 0;
}

double BlockTextHeight(const TkwDXFBlock& block) {
    for (int32_t i = 0; i < block.Count(); ++i) {
        if (auto* m = dynamic_cast<const TkwDXFMText*>(block.GetEntity(i))) return m->Height();
        if (auto* t = dynamic_cast<const TkwDXFText*>(block.GetEntity(i))) return t->Height();
    }
    return 0;
}

// Rotated and aligned dimensions built anew, beside the originals, in the same drawing.
void ExpectRebuiltLikeCarried(TkwDXFConverter& conv, int& rebuilt) {
    for (TkwDXFDimension* d : DrawingDimensions(conv)) {
        const TkwDXFBlock* carried = d->Block();
        if (!carried || (d->DimType() != dmtRotHorVert && d->DimType() != dmtAligned)) continue;
        const double arrow = CarriedArrowSize(*carried), height = BlockTextHeight(*carried);
        if (arrow <= 0 || height <= 0) continue;
        SCOPED_TRACE(carried->Name());
        auto* copy = conv.MakeObject<TkwDXFDimension>();
        copy->AssignEntity(d);
        copy->SetBlockRecord(nullptr);
        // The text stays where the file put it, as a user-moved text.
        copy->SetFlags((d->Flags() & 1) | TkwDXFDimension::FlagUserText);
        copy->BuildDimensionBlock(&conv);
        const TkwDXFBlock* built = copy->Block();
        ASSERT_NE(built, nullptr);
        ASSERT_NE(built, carried);
        EXPECT_NEAR(BlockTextHeight(*built), height, 1e-6 * height);
        // The first insert of a built block is its first arrowhead.
        double builtArrow = 0;
        for (int32_t i = 0; i < built->Count() && builtArrow == 0; ++i)
            if (auto* insert = dynamic_cast<const TkwDXFInsert*>(built->GetEntity(i)))
                builtArrow = insert->Scale().X;
        EXPECT_NEAR(builtArrow, arrow, 1e-6 * arrow);
        ++rebuilt;
    }
}

TEST(DwgDimensionsCorpus, ADimensionRebuiltWithoutItsBlockKeepsItsTextHeightAndArrowSize) {
    const auto dwgs = qeltest::CorpusFiles(".dwg");
    const auto dxfs = qeltest::CorpusDxfFiles();
    if (dwgs.empty() && dxfs.empty())
        GTEST_SKIP() << "no drawings in the corpus folder " << qeltest::CorpusFolder();
    RegisterModelClasses();
    int rebuilt = 0;
    for (const fs::path& path : dxfs) {
        SCOPED_TRACE(path.filename().string());
        TkwConverterRef<> conv;
        if (!qeltest::LoadsOrIsRefused(path, [&] { conv = LoadDimDxf(path); })) continue;
        // An R12 file may name no style for a dimension whose block another style drew.
        if (conv->HeadVarStruct().Version < acR13) continue;
        ExpectRebuiltLikeCarried(*conv, rebuilt);
    }
    for (const fs::path& path : dwgs) {
        if (qeltest::DwgBeforeR13(qeltest::DwgVersionText(path))) continue;
        SCOPED_TRACE(path.filename().string());
        auto conv = MakeConverter<TkwDWGConverter>();
        const std::vector<uint8_t> file = platform::ReadFileBytes(path);
        if (!qeltest::LoadsOrIsRefused(path, [&] { LoadDwg(*conv, file); })) continue;
        ExpectRebuiltLikeCarried(*conv, rebuilt);
    }
    if (rebuilt == 0) GTEST_SKIP() << "no rotated or aligned dimension with a block of its own";
    std::cout << "[ corpus   ] dimensions rebuilt: " << rebuilt << "\n";
}

}  // namespace
