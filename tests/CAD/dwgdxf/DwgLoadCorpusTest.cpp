// Every real DWG file loaded whole into its drawing database and compared with its DXF twin:
// the layers, the order of the line types, the text styles and the counts of the entity kinds
// read so far.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/Colors.h"
#include "CAD/base/Constants.h"
#include "CAD/base/XmlDocument.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ConverterFonts.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layer.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/MText.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Shape.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"
#include "tests/support/ExpectedCounts.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

// The entity kinds whose counts a DWG load gives, as the DXF files name them.
const std::vector<std::string> kCheckedKinds = {
    "3DFACE",    "ARC",      "CIRCLE",    "ELLIPSE", "INSERT", "LINE",    "LWPOLYLINE",
    "POINT",     "POLYLINE", "RAY",       "SHAPE",   "SOLID",  "SPLINE",  "TEXT",
    "TOLERANCE", "XLINE",    "DIMENSION", "LEADER",  "IMAGE",  "WIPEOUT", "MLINE",
};

struct LayerRow {
    int32_t Color = 7;
    bool TrueColor = false;
    uint32_t Rgb = 0;
    int32_t Weight = -3;  // hundredths of a millimetre, or -1, -2, -3
};

struct StyleRow {
    std::string Font, BigFont;
};

struct DxfTwin {
    std::map<std::string, LayerRow> Layers;
    std::vector<std::string> LineTypes;
    std::map<std::string, StyleRow> Styles;  // by upper-case name
};

std::string Upper(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

std::string Lower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

// The LAYER, LTYPE and STYLE tables of the twin, in file order.
DxfTwin ReadTwin(const std::vector<uint8_t>& bytes) {
    DxfTwin twin;
    auto reader = MakeDxfReader(bytes);
    TdxfReader& r = *reader;
    std::string entry, layer, style;
    int nameless = 0;
    for (r.Next(); !r.AtEnd(); r.Next()) {
        const std::string value = r.StrValue();
        if (r.Code() == 0) {
            if (value == "ENDSEC" && entry == "ENDTAB") break;
            entry = value;
            layer.clear();
            style.clear();
            continue;
        }
        if (entry == "LTYPE" && r.Code() == 2) twin.LineTypes.push_back(Upper(value));
        if (entry == "STYLE") {
            // The styles of shape files have no name; the DWG reader numbers them.
            if (r.Code() == 2) {
                style = value.empty() ? std::string("\x01").append(std::to_string(nameless++))
                                      : Upper(value);
                twin.Styles[style];
            }
            if (r.Code() == 3 && !style.empty()) twin.Styles[style].Font = Lower(value);
            if (r.Code() == 4 && !style.empty()) twin.Styles[style].BigFont = Lower(value);
        }
        if (entry != "LAYER") continue;
        if (r.Code() == 2) layer = value;
        if (layer.empty()) continue;
        LayerRow& row = twin.Layers[layer];
        if (r.Code() == 62) row.Color = r.IntValue();
        if (r.Code() == 420) row.TrueColor = true, row.Rgb = static_cast<uint32_t>(r.IntValue());
        if (r.Code() == 370) row.Weight = r.IntValue();
    }
    return twin;
}

// The DXF name of an entity kind from the first word of its name (an insert adds its block, an
// image its size); the model names images otherwise.
std::string DxfKindOf(const std::string& name) {
    return name == "IMAGEENT" ? "IMAGE" : name;
}

std::map<std::string, int32_t> CountKinds(const TkwDXFEntity* block) {
    std::map<std::string, int32_t> counts;
    for (int32_t i = 0; block && i < block->Count(); ++i)
        if (const TkwDXFEntity* e = block->GetEntity(i))
            ++counts[DxfKindOf(e->EntName().substr(0, e->EntName().find(' ')))];
    return counts;
}

void ExpectLayersAsTwin(TkwDXFConverter& conv, const DxfTwin& twin) {
    const TkwDXFEntity* layers = conv.GetSection(csLayers);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->Count(), int32_t(twin.Layers.size()));
    for (const auto& [name, row] : twin.Layers) {
        SCOPED_TRACE(name);
        auto* layer = dynamic_cast<TkwDXFLayer*>(layers->FindEntByName(name));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->Visible(), row.Color >= 0);
        const TkwColorCAD color = layer->ColorCAD();
        if (row.TrueColor) {
            EXPECT_EQ(ColorCADToRGB(color) & 0xFFFFFF,
                      ((row.Rgb >> 16) & 0xFF) | (row.Rgb & 0xFF00) | ((row.Rgb & 0xFF) << 16));
        } else if (color.Active == acIndexColor) {
            EXPECT_EQ(int32_t(color.Color), std::abs(row.Color));
        }  // else the round-trip record of an R2000 file gave the true colour its twin lacks
        const double weight = row.Weight >= 0 ? row.Weight * 0.01 : row.Weight;
        EXPECT_NEAR(layer->LineWeight(), weight, 1e-9);
    }
    EXPECT_EQ(layers->GetEntity(0)->Name(), "0");
}

void ExpectLineTypesAsTwin(TkwDXFConverter& conv, const DxfTwin& twin) {
    const TkwDXFEntity* lineTypes = conv.GetSection(csLTypes);
    ASSERT_NE(lineTypes, nullptr);
    std::vector<std::string> names;
    for (int32_t i = 0; i < lineTypes->Count(); ++i)
        names.push_back(Upper(lineTypes->GetEntity(i)->Name()));
    EXPECT_EQ(names, twin.LineTypes);
}

// The text styles with their font files; a style without a font file in the twin gets the
// default font, as the DXF reader gives it.
void ExpectStylesAsTwin(TkwDXFConverter& conv, const DxfTwin& twin) {
    const TkwDXFEntity* styles = conv.GetSection(csStyles);
    ASSERT_NE(styles, nullptr);
    std::map<std::string, StyleRow> read;
    for (int32_t i = 0; i < styles->Count(); ++i)
        if (auto* style = dynamic_cast<const TkwDXFStyle*>(styles->GetEntity(i)))
            read[Upper(style->Name())] = {Lower(style->PrimaryFont()), Lower(style->BigFont())};
    std::map<std::string, StyleRow> want;
    int next = 0;
    for (const auto& [twinName, twinRow] : twin.Styles) {
        std::string name = twinName;
        StyleRow row = twinRow;
        if (row.Font.empty()) row.Font = Lower(std::string(DefaultSHXFontName));
        if (name[0] == '\x01') do
                name = "SHAPE" + std::to_string(next++);
            while (twin.Styles.count(name));
        want[name] = row;
    }
    ASSERT_EQ(read.size(), want.size());
    for (const auto& [name, row] : want) {
        SCOPED_TRACE(name);
        ASSERT_EQ(read.count(name), 1u);
        EXPECT_EQ(read[name].Font, row.Font);
        EXPECT_EQ(read[name].BigFont, row.BigFont);
    }
}

int32_t ExpectedKindCount(const qeltest::JsonValue* space, const std::string& kind) {
    const qeltest::JsonValue* n = space ? space->Find(kind) : nullptr;
    return n ? int32_t(n->number) : 0;
}

// Every DWG file of the corpus tree loads, R13 and later without a warning; a DXF file of the
// same base name beside it is its twin.
TEST(DwgLoadCorpus, EveryDrawingMatchesItsDxfTwin) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    std::map<fs::path, std::unique_ptr<qeltest::JsonValue>> countsByFolder;
    qeltest::VersionTally checked, paired;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        const std::string version = qeltest::DwgVersionText(path);
        checked.Add(version);
        const std::vector<uint8_t> file = platform::ReadFileBytes(path);
        auto conv = MakeConverter<TkwDWGConverter>();
        // Files before R13 load too (their twins are compared by Dwg12Corpus); a version the
        // library does not read is refused with a message.
        if (qeltest::DwgBeforeR13(version)) {
            qeltest::LoadsOrIsRefused(path, [&] { LoadDwg(*conv, file); });
            continue;
        }
        TdwgLoadResult result;
        if (!qeltest::LoadsOrIsRefused(path, [&] { result = LoadDwg(*conv, file); })) continue;
        EXPECT_EQ(result.Warning, "");
        ASSERT_GE(conv->LayoutsCount(), 1);
        const fs::path twinPath = qeltest::DxfTwinOf(path);
        if (twinPath.empty()) continue;
        SCOPED_TRACE(twinPath.filename().string());
        paired.Add(version);
        const DxfTwin twin = ReadTwin(platform::ReadFileBytes(twinPath));
        ExpectLayersAsTwin(*conv, twin);
        ExpectLineTypesAsTwin(*conv, twin);
        ExpectStylesAsTwin(*conv, twin);
        auto [it, added] = countsByFolder.try_emplace(path.parent_path());
        if (added) it->second = qeltest::ExpectedCountsIn(path.parent_path());
        const qeltest::JsonValue* counts =
            it->second ? it->second->Find(twinPath.filename().string()) : nullptr;
        if (!counts) continue;
        auto* paper = dynamic_cast<IkwLayoutLink*>(conv->GetLayout(1));
        const auto model = CountKinds(conv->ModelSpaceBlock());
        const auto sheet = CountKinds(paper ? paper->AssignedPaperSpaceBlock() : nullptr);
        for (const std::string& kind : kCheckedKinds) {
            SCOPED_TRACE(kind);
            const auto count = [&kind](const std::map<std::string, int32_t>& c) {
                const auto found = c.find(kind);
                return found == c.end() ? 0 : found->second;
            };
            // A table is read from DWG as a plain insert of its block.
            const auto expected = [&kind](const qeltest::JsonValue* space) {
                return ExpectedKindCount(space, kind) +
                       (kind == "INSERT" ? ExpectedKindCount(space, "ACAD_TABLE") : 0);
            };
            EXPECT_EQ(count(model), expected(counts->Find("modelspace")));
            EXPECT_EQ(count(sheet), expected(counts->Find("paperspace")));
        }
    }
    std::cout << "[ corpus   ] DWG " << checked.Text() << "; with a DXF twin " << paired.Text()
              << "\n";
    RecordProperty("versions", checked.Text());
}

// The entities of one kind in each paper layout, by layout name.
std::map<std::string, int32_t> SheetCounts(const TkwDXFConverter& conv, TkwCADEntities kind) {
    std::map<std::string, int32_t> counts;
    for (int32_t i = 1; i < conv.LayoutsCount(); ++i) {
        TkwDXFEntity* layout = conv.GetLayout(i);
        auto* link = dynamic_cast<IkwLayoutLink*>(layout);
        const TkwDXFEntity* block = link ? link->AssignedPaperSpaceBlock() : nullptr;
        int32_t& n = counts[layout->Name()];
        for (int32_t k = 0; block && k < block->Count(); ++k)
            if (const TkwDXFEntity* e = block->GetEntity(k); e && e->EntType() == kind) ++n;
    }
    return counts;
}

int32_t ModelCount(const TkwDXFConverter& conv, TkwCADEntities kind) {
    const TkwDXFEntity* model = conv.ModelSpaceBlock();
    int32_t n = 0;
    for (int32_t k = 0; model && k < model->Count(); ++k)
        if (const TkwDXFEntity* e = model->GetEntity(k); e && e->EntType() == kind) ++n;
    return n;
}

// Whether an upper-case block name is an anonymous one ("*U2", "*D5"): a star, a letter, digits.
bool AnonymousBlockName(const std::string& name) {
    return name.size() > 2 && name[0] == '*' && std::isalpha(static_cast<unsigned char>(name[1])) &&
           std::all_of(name.begin() + 2, name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Upper-case block name -> the name of the block's layer and its colour. Every save numbers the
// anonymous blocks anew: they are keyed by their kind and what they hold, not by number.
std::map<std::string, std::string> BlockLayers(const TkwDXFConverter& conv) {
    std::map<std::string, std::string> read;
    std::map<std::string, int32_t> anonymous;
    const TkwDXFEntity* blocks = conv.GetSection(csBlocks);
    for (int32_t i = 0; blocks && i < blocks->Count(); ++i) {
        const TkwDXFEntity* block = blocks->GetEntity(i);
        const TkwColorCAD color = block->ColorCAD();
        const std::string value = (block->Layer() ? block->Layer()->Name() : "(none)") +
                                  " colour " + std::to_string(color.Active) + ":" +
                                  std::to_string(color.Color);
        std::string key = Upper(block->Name());
        if (AnonymousBlockName(key)) {
            const std::string kind = key.substr(0, 2) + " anonymous on " + value;
            key = kind + " #" + std::to_string(++anonymous[kind]);
        }
        read[key] = value;
    }
    return read;
}

// Handle -> line weight of every insert inside a block that has a weight of its own, and the
// number of inserts by layer (the generated blocks of a drawing number their inserts anew).
struct InsertWeights {
    std::map<uint64_t, double> Own;
    int32_t ByLayer = 0;
    bool operator==(const InsertWeights&) const = default;
};

InsertWeights InsertLineWeights(const TkwDXFConverter& conv) {
    InsertWeights read;
    const TkwDXFEntity* blocks = conv.GetSection(csBlocks);
    for (int32_t i = 0; blocks && i < blocks->Count(); ++i) {
        const TkwDXFEntity* block = blocks->GetEntity(i);
        for (int32_t j = 0; j < block->Count(); ++j) {
            const TkwDXFEntity* e = block->GetEntity(j);
            // Formatted texts, tolerances and tables are inserts of their own blocks: not counted.
            if (!e || !e->IsInsert() || e->EntType() == ceMText || e->EntType() == ceTolerance ||
                e->EntType() == ceACADTable)
                continue;
            // A table read from DWG is a plain insert of its "*T" block.
            if (auto* in = dynamic_cast<const TkwDXFInsert*>(e);
                in && in->Block() && in->Block()->Name().starts_with("*T"))
                continue;
            if (e->LineWeight() == fLineWeightByLayer)
                ++read.ByLayer;
            else
                read.Own[e->Handle()] = e->LineWeight();
        }
    }
    return read;
}

void LoadTwins(const fs::path& dwg, const fs::path& dxf, TkwConverterRef<TkwDWGConverter>& conv,
               TkwConverterRef<>& twin) {
    conv = MakeConverter<TkwDWGConverter>();
    LoadDwg(*conv, platform::ReadFileBytes(dwg));
    TkwConverterParams params;
    params.CheckHandles = true;
    twin = MakeConverter<TkwDXFConverter>(params);
    platform::TMemoryStream twinFile;
    twinFile.LoadFromFile(dxf.string());
    std::string fileInfo;
    LoadDxf(*twin, twinFile, fileInfo);
}

// Loads each file of R13 or later that has a DXF twin, and its twin, and hands both to check;
// answers how many pairs it handed.
int ForEachTwinPair(
    const std::vector<fs::path>& files,
    const std::function<void(const TkwDXFConverter& dwg, const TkwDXFConverter& dxf)>& check) {
    int pairs = 0;
    for (const fs::path& path : files) {
        const fs::path twinPath = qeltest::DxfTwinOf(path);
        const std::string version = qeltest::DwgVersionText(path);
        if (twinPath.empty() || version.empty() || qeltest::DwgBeforeR13(version)) continue;
        SCOPED_TRACE(path.filename().string());
        ++pairs;
        TkwConverterRef<TkwDWGConverter> conv;
        TkwConverterRef<> dxf;
        LoadTwins(path, twinPath, conv, dxf);
        check(*conv, *dxf);
    }
    return pairs;
}

// The DXF twin of a DWG file; an R14 drawing without one of its own takes its R2000 sibling's.
fs::path TwinOrSiblingsTwin(const fs::path& path) {
    const fs::path twin = qeltest::DxfTwinOf(path);
    std::string stem = path.stem().string();
    const size_t at = stem.find("AC1014");
    if (!twin.empty() || at == std::string::npos) return twin;
    return qeltest::DxfTwinOf(path.parent_path() / (stem.replace(at, 6, "AC1015") + ".dwg"));
}

// Inserts keep the line weights of their own (by block, or given in millimetres) that their DXF
// twin gives them.
TEST(DwgLoadCorpus, InsertsKeepTheirLineWeights) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterModelClasses();
    int weighted = 0;
    ForEachTwinPair(files, [&](const TkwDXFConverter& conv, const TkwDXFConverter& dxf) {
        const InsertWeights read = InsertLineWeights(conv), twin = InsertLineWeights(dxf);
        EXPECT_EQ(read.Own, twin.Own);
        EXPECT_EQ(read.ByLayer, twin.ByLayer);
        weighted += int(twin.Own.size());
    });
    if (weighted == 0)
        GTEST_SKIP() << "no insert with a line weight of its own in " << qeltest::CorpusFolder();
}

// The blocks are those of the twin loaded as a DXF file, each on the layer and in the colour of
// its BLOCK entity.
TEST(DwgLoadCorpus, BlocksTakeTheirNamesFromRecordsAndLayersFromBlockEntities) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterModelClasses();
    const int twins =
        ForEachTwinPair(files, [](const TkwDXFConverter& conv, const TkwDXFConverter& dxf) {
            // Paper spaces: sheets that hold only viewports, which are not read from DWG files
            // yet, are dropped there as empty.
            auto sheetless = [](std::map<std::string, std::string> blocks) {
                std::erase_if(blocks,
                              [](const auto& b) { return b.first.starts_with("*PAPER_SPACE"); });
                return blocks;
            };
            const auto read = BlockLayers(conv), twinBlocks = BlockLayers(dxf);
            EXPECT_EQ(sheetless(read), sheetless(twinBlocks));
            for (const auto& [name, layer] : read) EXPECT_EQ(twinBlocks.count(name), 1u) << name;
        });
    if (twins == 0) GTEST_SKIP() << "no DWG file with a DXF twin in " << qeltest::CorpusFolder();
}

// Line types keep the texts of their text elements, read from their own place in the strings
// area, as the DXF twin has them.
TEST(DwgLoadCorpus, LineTypeTextElementsKeepTheirText) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterModelClasses();
    const auto texts = [](const TkwDXFConverter& conv) {
        std::map<std::string, std::vector<std::string>> found;
        const TkwDXFGroup* types = conv.GetSection(csLTypes);
        for (int32_t i = 0; types && i < types->Count(); ++i) {
            const TkwDXFEntity* type = types->GetEntity(i);
            if (!type || !type->Lines()) continue;
            for (int32_t k = 0; k < type->Lines()->ElementsCount(); ++k)
                if (type->Lines()->GetElement(k)->ComplexType & ltcText)
                    found[type->Name()].push_back(type->Lines()->GetElement(k)->Text);
        }
        return found;
    };
    int32_t withText = 0;
    ForEachTwinPair(files, [&](const TkwDXFConverter& conv, const TkwDXFConverter& dxf) {
        const auto read = texts(conv), twin = texts(dxf);
        EXPECT_EQ(read, twin);
        withText += int32_t(twin.size());
    });
    if (withText == 0)
        GTEST_SKIP() << "no line type with a text element in a DWG with a DXF twin in "
                     << qeltest::CorpusFolder();
}

// The single-line texts, shapes and tolerances of a space, each as a line of its kind, string,
// height, rotation, alignment and style.
std::multiset<std::string> TextLines(const TkwDXFEntity* block) {
    std::multiset<std::string> lines;
    const auto num = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6f", std::fabs(v) < 5e-7 ? 0.0 : v);
        return std::string(buf);
    };
    for (int32_t i = 0; block && i < block->Count(); ++i) {
        const TkwDXFEntity* e = block->GetEntity(i);
        if (!e) continue;
        std::vector<std::string> parts{e->EntName().substr(0, e->EntName().find(' '))};
        if (auto* t = dynamic_cast<const TkwDXFTolerance*>(e)) {
            parts.insert(parts.end(), {"[" + t->Text() + "]", num(t->Height()), num(t->Point().X),
                                       num(t->Point().Y)});
        } else if (dynamic_cast<const TkwDXFShape*>(e)) {
            // A DXF shape names its shape, a DWG one its shape file.
            auto* x = static_cast<const TkwDXFText*>(e);
            parts.insert(parts.end(), {num(x->Height()), num(x->Rotation()), num(x->Point().X),
                                       num(x->Point().Y)});
        } else if (auto* x = dynamic_cast<const TkwDXFText*>(e);
                   x && !dynamic_cast<const TkwDXFAttdef*>(e)) {
            parts.insert(parts.end(), {"[" + x->Text() + "]", num(x->Height()), num(x->Rotation()),
                                       std::to_string(x->HAlign()), std::to_string(x->VAlign()),
                                       x->Style() ? Upper(x->Style()->Name()) : "-",
                                       num(x->Point().X), num(x->Point().Y)});
        } else {
            continue;
        }
        std::string line;
        for (const std::string& p : parts) line.append(p).append(" ");
        lines.insert(line);
    }
    return lines;
}

// Every text, shape and tolerance of a DWG is its DXF twin's, in both spaces.
TEST(DwgLoadCorpus, TextsMatchTheirDxfTwin) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterModelClasses();
    int compared = 0;
    for (const fs::path& path : files) {
        const fs::path twinPath = TwinOrSiblingsTwin(path);
        if (twinPath.empty() || qeltest::DwgBeforeR13(qeltest::DwgVersionText(path))) continue;
        SCOPED_TRACE(path.filename().string());
        TkwConverterRef<TkwDWGConverter> conv;
        TkwConverterRef<> dxf;
        LoadTwins(path, twinPath, conv, dxf);
        for (int32_t layout : {0, 1}) {
            auto* a = dynamic_cast<IkwLayoutLink*>(conv->GetLayout(layout));
            auto* b = dynamic_cast<IkwLayoutLink*>(dxf->GetLayout(layout));
            const auto read = TextLines(a ? a->AssignedPaperSpaceBlock() : nullptr);
            const auto twin = TextLines(b ? b->AssignedPaperSpaceBlock() : nullptr);
            compared += int(twin.size());
            for (const std::string& t : twin) EXPECT_EQ(read.count(t), twin.count(t)) << t;
            for (const std::string& t : read)
                EXPECT_EQ(twin.count(t), read.count(t)) << "not in the twin: " << t;
        }
    }
    if (compared == 0) GTEST_SKIP() << "no texts in the DXF twins of the corpus drawings";
}

// The multilines, images and wipeouts of model space and the viewports of each sheet are those
// of the DXF twin; an R14 drawing without a twin of its own is held against its R2000 sibling's.
TEST(DwgLoadCorpus, MultilinesPicturesAndSheetViewportsMatchTheTwin) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterModelClasses();
    qeltest::VersionTally compared;
    for (const fs::path& path : files) {
        const std::string version = qeltest::DwgVersionText(path);
        if (qeltest::DwgBeforeR13(version)) continue;
        const fs::path twinPath = TwinOrSiblingsTwin(path);
        if (twinPath.empty()) continue;
        SCOPED_TRACE(path.filename().string());
        compared.Add(version);
        TkwConverterRef<TkwDWGConverter> conv;
        TkwConverterRef<> dxf;
        LoadTwins(path, twinPath, conv, dxf);
        for (TkwCADEntities kind : {ceMLine, ceImageEnt, ceWipeOut}) {
            SCOPED_TRACE(int(kind));
            EXPECT_EQ(ModelCount(*conv, kind), ModelCount(*dxf, kind));
        }
        const auto read = SheetCounts(*conv, ceViewport), twin = SheetCounts(*dxf, ceViewport);
        EXPECT_EQ(read, twin);
    }
    std::cout << "[ corpus   ] DWG multilines, images, wipeouts and sheet viewports: "
              << compared.Text() << "\n";
    if (compared.Total() == 0)
        GTEST_SKIP() << "no DWG with a DXF twin in " << qeltest::CorpusFolder();
}

// With a corpus folder that holds shape files on the SHX search path, every shape of a drawing
// there, DWG or its DXF twin, finds its shape in the shape file its nameless style names (by a
// path of the machine that wrote it).
TEST(DwgLoadCorpus, ShapesFindTheirShapeFile) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterModelClasses();
    const TkwSHXSettings saved = SHXSettings();
    SHXSettings().UseCADSupportFolders = false;
    std::map<std::string, int> found;
    auto check = [&found](const TkwDXFConverter& conv, const std::string& kind) {
        const TkwDXFEntity* model = conv.ModelSpaceBlock();
        ASSERT_NE(model, nullptr);
        for (int32_t i = 0; i < model->Count(); ++i) {
            auto* shape = dynamic_cast<const TkwDXFShape*>(model->GetEntity(i));
            if (!shape) continue;
            EXPECT_FALSE(shape->ShapeName().empty()) << kind;
            EXPECT_NE(shape->ShapeNumber(), 0) << kind << " " << shape->ShapeName();
            EXPECT_FALSE(IsBadFRect(shape->Box())) << kind << " " << shape->ShapeName();
            ++found[kind];
        }
    };
    for (const fs::path& path : files) {
        const fs::path folder = path.parent_path();
        bool shapeFiles = false;
        for (const auto& entry : fs::directory_iterator(folder))
            shapeFiles = shapeFiles || Lower(entry.path().extension().string()) == ".shx";
        if (!shapeFiles || qeltest::DwgBeforeR13(qeltest::DwgVersionText(path))) continue;
        SCOPED_TRACE(path.filename().string());
        SHXSettings().SearchPath = folder.string();
        const fs::path twinPath = qeltest::DxfTwinOf(path);
        if (twinPath.empty()) {
            auto conv = MakeConverter<TkwDWGConverter>();
            LoadDwg(*conv, platform::ReadFileBytes(path));
            check(*conv, "DWG");
            continue;
        }
        TkwConverterRef<TkwDWGConverter> conv;
        TkwConverterRef<> dxf;
        LoadTwins(path, twinPath, conv, dxf);
        check(*conv, "DWG");
        check(*dxf, "DXF");
    }
    SHXSettings() = saved;
    std::cout << "shapes checked: DWG " << found["DWG"] << ", DXF " << found["DXF"] << "\n";
    if (found.empty()) GTEST_SKIP() << "no shapes in drawings beside a shape file";
}

// Adds the entities of the classes the XML form names among the children of owner and theirs
// (a proxy's, an insert's attributes, a polyline's vertices) to row, by class.
void CountXmlClasses(const TkwDXFEntity* owner, std::map<std::string, int32_t>& row) {
    for (int32_t k = 0; k < owner->Count(); ++k) {
        const TkwDXFEntity* e = owner->GetEntity(k);
        if (!e || !FindRegisteredClass(e->GetXMLName())) continue;
        ++row[std::string(e->ClassType().ClassName)];
        CountXmlClasses(e, row);
    }
}

// What a drawing read back from its XML form should hold again: those entities in each block
// by name, model space among them.
std::map<std::string, std::map<std::string, int32_t>> XmlClassCounts(const TkwDXFConverter& conv) {
    std::map<std::string, std::map<std::string, int32_t>> counts;
    const TkwDXFEntity* blocks = conv.GetSection(csBlocks);
    for (int32_t i = 0; blocks && i < blocks->Count(); ++i)
        CountXmlClasses(blocks->GetEntity(i), counts[Upper(blocks->GetEntity(i)->Name())]);
    return counts;
}

// A drawing read from DWG, written as XML and read back into a new drawing, gives the entities
// of every class the XML form names again, block by block.
TEST(DwgLoadCorpus, XmlOfEachDrawingReadsBack) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterModelClasses();
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        auto conv = MakeConverter<TkwDWGConverter>();
        if (!qeltest::LoadsOrIsRefused(path,
                                       [&] { LoadDwg(*conv, platform::ReadFileBytes(path)); }))
            continue;
        TkwNode root;
        TkwNode* written = conv->ToXML(&root, TkwXMLModes{xmAddSubEntities});
        ASSERT_NE(written, nullptr);
        auto copy = MakeConverter<TkwDXFConverter>();
        copy->InitializeSectionsBegin();
        copy->InitializeSectionsEnd(true);
        EXPECT_EQ(copy->FromXML(written, nullptr), 0);
        // Every block comes back whole; the copy may hold more, as a dimension of an R9-R12
        // drawing builds its block and arrow blocks anew when read from XML.
        auto copied = XmlClassCounts(*copy);
        for (const auto& [name, classes] : XmlClassCounts(*conv))
            EXPECT_EQ(copied[name], classes) << "block " << name;
    }
}

}  // namespace
