// The DXF writer: the group lines, the version's rules and the sections, each file read back
// through our DXF reader.
#include "CAD/export/CADtoDXF.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <locale>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CAD/base/Colors.h"
#include "CAD/base/DwgCodes.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/export/DxfGroupWriter.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/DrawingProps.h"
#include "CAD/model/ExtendedDataItem.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/TextStyle.h"
#include "platform/core/Streams.h"
#include "tests/CAD/export/DxfWriterTestSupport.h"
#include "tests/CAD/render/RenderScene.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"
#include "tests/support/ExpectedCounts.h"
#include "tests/support/RowCounts.h"
#include "tests/support/TempFolder.h"

namespace ravlin {
namespace {

namespace fs = std::filesystem;
using namespace dxftest;

// A comma as the decimal separator of C and of C++ streams while it lives.
class TCommaLocale {
public:
    // The locale object takes ownership of the facet given by new and deletes it with its last
    // reference, so nothing here frees it. std::locale::global returns the locale it replaces,
    // which FSaved keeps for the destructor.
    TCommaLocale() : FSaved(std::locale::global(std::locale(std::locale(), new TComma))) {
        // A call with a null name only asks for the current setting. The answer is copied into a
        // string at once because a later setlocale may overwrite the buffer it points to.
        const char* c = std::setlocale(LC_NUMERIC, nullptr);
        FSavedC = c ? c : "C";
        // A locale carrying a custom facet has no name, so installing it leaves the C locale
        // alone, and the comma for printf and strtod has to be set apart. The first installed name
        // wins; where none is installed, only the C++ half of the comma is in force.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name)) break;
    }
    // The C++ locale goes first: restoring a named one also sets the whole C locale, so the saved
    // LC_NUMERIC must be put back after it to have the last word.
    ~TCommaLocale() {
        std::locale::global(FSaved);
        std::setlocale(LC_NUMERIC, FSavedC.c_str());
    }

private:
    // Only the decimal point is overridden. Grouping keeps the facet's default of none, so digits
    // are not split by separators.
    struct TComma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    std::locale FSaved;
    std::string FSavedC;
};

TEST(DxfGroupWriter, GroupLinesIgnoreTheProcessLocale) {
    TCommaLocale comma;
    struct Case {
        double Value;
        const char* Text;
    } cases[] = {
        {0.1, "0.1"},
        {100.0, "100"},
        {1e-7, "1E-7"},
        {-2.5, "-2.5"},
        {0, "0"},
        {-0.0, "0"},
        {0.00001, "0.00001"},
        {0.000009, "9E-6"},
        {1.5e20, "1.5E20"},
        {1e15, "1E15"},
        {999999999999999.0, "999999999999999"},
        {1.0 / 3, "0.333333333333333"},
        {0.1 + 0.2, "0.3"},
        {2.0 / 3 * 1e6, "666666.666666667"},
        {-123456789012345678.0, "-1.23456789012346E17"},
    };
    for (const Case& c : cases) {
        // What FormatDxfReal returns marks the extent of the text in the buffer, so the comparison
        // does not rely on a terminating zero.
        char text[32];
        EXPECT_EQ(std::string(text, FormatDxfReal(text, c.Value)), c.Text) << c.Value;
    }

    platform::TMemoryStream stream;
    {
        // The inner scope destroys the writer before the stream is compared, so the bytes are
        // looked at only after the writer has finished with the stream.
        TkwDxfGroupWriter out(stream, false, 1252);
        // Code writes the group code line alone, which is why the expected text starts with two
        // code lines in a row before SECTION.
        out.Code(0);
        out.Str(0, "SECTION");
        out.Int(5, -12);
        out.Float(10, 2.5);
        out.Int(1001, 7);
        out.Hex(5, 0x1a3f);
        out.Str(1, "");
    }
    // Group codes are padded on the left to three columns, so 5 becomes two blanks and 5, while
    // 1001 takes its four. Integers are not padded, hexadecimal is in capitals without leading
    // zeros, and an empty string still gets its own empty line, since a reader takes the lines in
    // pairs.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size())),
              "  0\r\n  0\r\nSECTION\r\n  5\r\n-12\r\n 10\r\n2.5\r\n1001\r\n7\r\n"
              "  5\r\n1A3F\r\n  1\r\n\r\n");
}

// Without UTF-8 a character found in code page 1252 becomes its single byte, as C4 for A-umlaut,
// and one outside it becomes an escape with four hexadecimal digits, as \U+03B1 for alpha. With
// UTF-8 the bytes pass unchanged.
TEST(DxfGroupWriter, TextsInTheCodePageOrUtf8) {
    const std::string text = "\xC3\x84\xC3\x96 \xCE\xB1";  // A-umlaut, O-umlaut, alpha
    struct Case {
        bool Utf8;
        std::string Written;
    } cases[] = {
        {false, "\xC4\xD6 \\U+03B1"},
        {true, text},
    };
    for (const Case& c : cases) {
        platform::TMemoryStream stream;
        {
            TkwDxfGroupWriter out(stream, c.Utf8, 1252);
            out.Str(1, text);
            // A hundred ASCII characters ahead of the same text check that the conversion also
            // works far into a longer string, not just from its first byte.
            out.Str(1, std::string(100, 'x') + text);
        }
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size())),
            "  1\r\n" + c.Written + "\r\n  1\r\n" + std::string(100, 'x') + c.Written + "\r\n")
            << c.Utf8;
    }
}

// These versions lie on both sides of rules checked below: R12 has no handles and no DIMSTYLE
// table, R2000 has both but writes texts in the code page, and R2007 and R2018 write UTF-8.
constexpr TkwDWGVersion kVersions[] = {acR12, acR2000, acR2007, acR2018};

// Values are set on the drawing, written in each version and compared with the copy. Exact
// comparison of the doubles is sound here because short decimals such as 0.35 fit in the fifteen
// digits written and parse back to the same double.
TEST_F(CADtoDXFTest, HeaderValuesReadBack) {
    TkwHeadVarStruct& h = *conv->HeadVarStructPtr();
    h.TextSize = 2.5;
    h.FilletRadius = 0.125;
    h.PointDisplayMode = 34;
    h.PointDisplaySize = -5;
    h.InsUnits = 4;
    h.Measurement = true;
    h.AttMode = attEnable;
    h.CEColor = {acIndexColor, 3, {}};
    h.CELWeight = 0.35;
    h.CELTScale = 2;
    h.UCSORG = {1, 2, 3};
    h.InsBase = {10, 20, 0};
    TkwDimStyle& d = h.DimProps;
    d.Tad = 1;
    d.Dec = 3;
    d.Asz = 0.25;
    d.Scale = 2;
    d.Txt = 3.5;
    d.Alt = true;
    d.SE1 = true;
    d.Tix = 1;
    d.Post = "<> mm";
    d.ClrD = {acIndexColor, 5, {}};
    d.LwD = 0.5;
    // Two different ends: $DIMBLK stays empty.
    d.Arrows.Blks(0) = 0;
    // Slots 1 and 2 are the arrows of the two ends and slot 3 is the leader's, written as
    // $DIMBLK1, $DIMBLK2 and $DIMLDRBLK. Three different numbers reveal a swap between them.
    d.Arrows.Blks(1) = 5;
    d.Arrows.Blks(2) = 6;
    d.Arrows.Blks(3) = 7;
    for (TkwDWGVersion version : kVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        auto copy = ReadBack(Write(version));
        const TkwHeadVarStruct& r = copy->HeadVarStruct();
        EXPECT_EQ(r.TextSize, h.TextSize);
        EXPECT_EQ(r.FilletRadius, h.FilletRadius);
        EXPECT_EQ(r.PointDisplayMode, h.PointDisplayMode);
        EXPECT_EQ(r.PointDisplaySize, h.PointDisplaySize);
        EXPECT_EQ(r.InsUnits, h.InsUnits);
        EXPECT_EQ(r.Measurement, h.Measurement);
        EXPECT_EQ(r.AttMode, h.AttMode);
        EXPECT_EQ(r.CEColor, h.CEColor);
        EXPECT_EQ(r.CELWeight, h.CELWeight);
        EXPECT_EQ(r.CELTScale, h.CELTScale);
        EXPECT_EQ(r.UCSORG.Z, 3);
        EXPECT_EQ(r.InsBase.Y, 20);
        EXPECT_EQ(r.CLayer, h.CLayer);
        // The version is not set on the source header for this; the copy must learn it from the
        // file, so it is compared with the one asked of the writer.
        EXPECT_EQ(r.Version, version);
        // The structure is compared whole, so dimension fields not set above must also survive, in
        // R12 as well, where the header is the only place that carries them.
        EXPECT_EQ(r.DimProps, h.DimProps);
    }
}

// With the same arrow at both ends the name goes into $DIMBLK alone. The variables for the single
// ends are still written, but empty: an expected pair of code 1 and an empty text means present
// without a name, unlike an empty list, which means the variable is not in the header.
TEST_F(CADtoDXFTest, OneArrowForBothEndsIsWrittenOnce) {
    TkwArrows& arrows = conv->HeadVarStructPtr()->DimProps.Arrows;
    arrows.Blks(0) = 3;
    arrows.Blks(1) = 3;
    arrows.Blks(2) = 3;
    arrows.Blks(3) = -1;  // none set
    const Pairs pairs = PairsOf(Write(acR2000));
    EXPECT_EQ(HeaderVariable(pairs, "$DIMBLK"), (Pairs{{1, "_DOT"}}));
    EXPECT_EQ(HeaderVariable(pairs, "$DIMBLK1"), (Pairs{{1, ""}}));
    EXPECT_EQ(HeaderVariable(pairs, "$DIMBLK2"), (Pairs{{1, ""}}));
    EXPECT_EQ(HeaderVariable(pairs, "$DIMLDRBLK"), (Pairs{{1, ""}}));
}

// The clip frame value 2 is written as it is from R2010 on and lowered to 1 in the earlier
// versions tested, while $HANDSEED is absent only from R12.
TEST_F(CADtoDXFTest, VersionRules) {
    conv->HeadVarStructPtr()->XClipFrame = 2;
    struct Case {
        TkwDWGVersion Version;
        const char* AcadVer;
        const char* ClipFrame;
        bool HandSeed;
    } cases[] = {
        {acR12, "AC1009", "1", false},  {acR2000, "AC1015", "1", true},
        {acR2007, "AC1021", "1", true}, {acR2010, "AC1024", "2", true},
        {acR2018, "AC1032", "2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.AcadVer);
        const Pairs pairs = PairsOf(Write(c.Version));
        EXPECT_EQ(HeaderVariable(pairs, "$ACADVER"), (Pairs{{1, c.AcadVer}}));
        EXPECT_EQ(HeaderVariable(pairs, "$XCLIPFRAME"), (Pairs{{290, c.ClipFrame}}));
        const Pairs seed = HeaderVariable(pairs, "$HANDSEED");
        // This has to be an ASSERT: the lines after it index the first pair, which does not exist
        // when the variable was not written.
        ASSERT_EQ(seed.size(), c.HandSeed ? 1u : 0u);
        if (!c.HandSeed) continue;
        EXPECT_EQ(seed[0].first, 5);
        ASSERT_EQ(seed[0].second.size(), 16u);
        EXPECT_EQ(seed[0].second.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        // The seed is the next free handle, so the handles in the file must be below it, or an
        // application that adds an object would give out one already in use. Both sides are parsed
        // as numbers because the seed is padded to sixteen digits and compares wrongly as text.
        const uint64_t next = std::stoull(seed[0].second, nullptr, 16);
        for (const auto& [code, value] : pairs) {
            // $HANDSEED itself is a group 5 as well, so its own value is left out of the
            // comparison.
            if (code == 5 && value != seed[0].second) {
                EXPECT_LT(std::stoull(value, nullptr, 16), next) << value;
            }
        }
    }
}

// The paper limits are those of the first sheet, written only when the drawing has more layouts
// than the model and that sheet.
TEST_F(CADtoDXFTest, PaperLimitsOnlyBeyondTwoLayouts) {
    // The counting below relies on the model being the one layout present at the start: the second
    // layout is then the first sheet and the third is the one that makes the limits appear.
    ASSERT_EQ(conv->LayoutsCount(), 1);
    std::vector<TkwDXFLayout*> sheets;
    for (int32_t layouts : {1, 2, 3}) {
        SCOPED_TRACE(layouts);
        // The drawing is kept from one round to the next, so each round adds only the sheets it
        // lacks: none, then one, then another.
        while (conv->LayoutsCount() < layouts) {
            TkwOwned<TkwDXFLayout> sheet = MakeEntity<TkwDXFLayout>();
            sheet->SetName("Sheet " + std::to_string(sheets.size() + 1));
            sheets.push_back(sheet.get());
            // The converter takes the sheet over through release, and the plain pointer in the
            // list serves only to reach it later. A negative index would mean the sheet was not
            // added.
            ASSERT_GE(conv->AddLayout(sheet.release()), 0);
        }
        // The box is given as left, top, z, right, bottom, z. The lower limit is therefore -10, -5
        // and the upper one 420, 297, which shows that the writer pairs left with bottom and right
        // with top.
        if (layouts > 1) sheets[0]->SetBox({-10, 297, 0, 420, -5, 0});
        for (TkwDWGVersion version : {acR12, acR2000, acR2018}) {
            SCOPED_TRACE(GetDWGVersionName(version, false));
            const Pairs pairs = PairsOf(Write(version));
            const bool written = layouts > 2;
            EXPECT_EQ(HeaderVariable(pairs, "$PLIMMIN"),
                      written ? (Pairs{{10, "-10"}, {20, "-5"}}) : Pairs{});
            EXPECT_EQ(HeaderVariable(pairs, "$PLIMMAX"),
                      written ? (Pairs{{10, "420"}, {20, "297"}}) : Pairs{});
        }
    }
}

// The mark is group 999 at the very start of the file, ahead of the first section. The test checks
// the written pair and then that the reader tells such a file from one with another comment.
TEST_F(CADtoDXFTest, TheFirstCommentMarksFilesOfThisLibrary) {
    const std::string file = Write(acR2000);
    const Pairs pairs = PairsOf(file);
    ASSERT_FALSE(pairs.empty());
    EXPECT_EQ(pairs[0],
              (std::pair<int32_t, std::string>{999, std::string(DefaultDrawingComment())}));
    auto target = MakeConverter<TkwDXFConverter>();
    // The reader is given a pointer and a length into the string, so the string has to stay alive
    // and unchanged until Read returns.
    TdxfReader written({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, target.get());
    written.Read();
    EXPECT_TRUE(written.WrittenByThisLibrary());

    // Everything from the first SECTION on is kept and only what precedes it is replaced, so the
    // two files differ in nothing but the comment the reader judges by.
    const std::string other =
        "999\r\nCreated by someone else\r\n" + file.substr(file.find("  0\r\nSECTION"));
    TdxfReader foreign({reinterpret_cast<const uint8_t*>(other.data()), other.size()},
                       target.get());
    foreign.Read();
    EXPECT_FALSE(foreign.WrittenByThisLibrary());
}

TEST_F(CADtoDXFTest, TablesAndBlocks) {
    Layer("REDLINE", 2);
    TkwDXFEntity* rgb = Layer("RGB OFF", 1);
    // The bytes are given in the order red, green, blue, and group 420 must hold them as one
    // decimal number with red highest: 0x123456, which is 1193046.
    rgb->SetColorCAD({acRGBColor, MakeDWordFromBytes(0x12, 0x34, 0x56, 0), {}});
    rgb->SetVisible(false);
    TkwDXFEntity* plain = Layer("PLAIN", 1);
    // A layer cannot take its colour from a layer, so the writer puts index 7 in place of the
    // by-layer value. Being hidden then makes it -7, since a negative index in group 62 means the
    // layer is off.
    plain->SetColor(ColorValueByLayer);
    plain->SetVisible(false);
    // The three names cover three rules for blocks: kwDim12 gets a leading asterisk, *kwDim5
    // already has one and must not get a second, and Redline is left out of the file, as the layer
    // REDLINE is.
    for (std::string_view name : {"kwDim12", "*kwDim5", "Redline"})
        conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", name);
    // A line type ahead of CONTINUOUS.
    TkwDXFGroup* types = conv->GetSection(csLTypes);
    TkwDXFEntity* continuous = types->FindEntByName("CONTINUOUS");
    ASSERT_NE(continuous, nullptr);
    conv->FindOrAddTableEntry("DASHED", csLTypes, true);
    // CONTINUOUS changes places with the last entry, so its place at the front of the written
    // table can only come from the writer's own ordering.
    types->ExchangeEntity(types->IndexOfEntity(continuous), types->Count() - 1);

    struct Case {
        TkwDWGVersion Version;
        bool Handles;
    } cases[] = {{acR12, false}, {acR2000, true}, {acR2018, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(GetDWGVersionName(c.Version, false));
        const Pairs pairs = PairsOf(Write(c.Version));
        const auto classes = Records(pairs, "CLASS");
        EXPECT_EQ(classes.size(), c.Version >= acR13 ? 5u : 0u);
        for (const Pairs& cls : classes)
            EXPECT_EQ(ValueOf(cls, 91), c.Version >= acR2004 ? "1" : "<none>");

        EXPECT_EQ(NamesOf(Records(pairs, "APPID")).front(), "ACAD");
        const auto layers = Records(pairs, "LAYER");
        const auto layerNames = NamesOf(layers);
        EXPECT_EQ(std::count(layerNames.begin(), layerNames.end(), "REDLINE"), 0);
        const auto layer = [&](std::string_view name) {
            for (const Pairs& r : layers)
                if (ValueOf(r, 2) == name) return r;
            return Pairs{};
        };
        EXPECT_EQ(ValueOf(layer("OFF"), 62), "-3");
        EXPECT_EQ(ValueOf(layer("PLAIN"), 62), "-7");
        // Blanks become "_" up to R14.
        const Pairs rgbRecord = layer(c.Version <= acR14 ? "RGB_OFF" : "RGB OFF");
        // Only the leading minus is checked here, as the rest is compared with itself. Which index
        // stands in for the RGB colour is left open; the exact colour is pinned by group 420 on
        // the next line.
        EXPECT_EQ(ValueOf(rgbRecord, 62), "-" + ValueOf(rgbRecord, 62).substr(1));
        EXPECT_EQ(ValueOf(rgbRecord, 420), std::to_string(0x123456));

        const auto types = NamesOf(Records(pairs, "LTYPE"));
        ASSERT_FALSE(types.empty());
        EXPECT_EQ(types.front(), "CONTINUOUS");
        // A table without entries must still be there: no VIEW or UCS records, yet the pair of
        // code 2 with the table's name has to occur.
        EXPECT_EQ(Records(pairs, "VIEW").size(), 0u);
        EXPECT_EQ(Records(pairs, "UCS").size(), 0u);
        for (std::string_view table : {"VIEW", "UCS"})
            EXPECT_NE(std::find(pairs.begin(), pairs.end(),
                                std::pair<int32_t, std::string>{2, std::string(table)}),
                      pairs.end());

        const auto blocks = NamesOf(Records(pairs, "BLOCK"));
        // Versions before R2000 carry names in capitals, so the name looked for is raised first.
        // Without this *kwDim12 would not be found in R12, where it stands as *KWDIM12.
        const auto has = [&](const std::vector<std::string>& names, std::string name) {
            if (c.Version < acR2000) name = UpperCaseAscii(name);
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        EXPECT_TRUE(has(blocks, "*kwDim12"));
        EXPECT_TRUE(has(blocks, "*kwDim5"));
        EXPECT_FALSE(has(blocks, "kwDim12"));
        EXPECT_FALSE(has(blocks, "Redline"));
        // The paper space block starts with a dollar sign before R14 and with an asterisk from
        // then on. From R14 the same name must also have its BLOCK_RECORD entry.
        const std::string paper = c.Version < acR14 ? "$PAPER_SPACE" : "*PAPER_SPACE";
        EXPECT_TRUE(has(blocks, paper));
        if (c.Version >= acR14) {
            EXPECT_TRUE(has(NamesOf(Records(pairs, "BLOCK_RECORD")), paper));
        }

        // No handle, owner or subclass in R12.
        for (const auto& [code, value] : pairs) {
            if (c.Handles) break;
            EXPECT_TRUE(code != 5 && code != 105 && code != 330 && code != 100)
                << code << " " << value;
        }
    }
}

// A drawing without CONTINUOUS still defines it first: layers without a line type name it.
TEST_F(CADtoDXFTest, ContinuousIsDefinedWhenTheDrawingLacksIt) {
    TkwDXFEntity* continuous = conv->GetSection(csLTypes)->FindEntByName("CONTINUOUS");
    ASSERT_NE(continuous, nullptr);
    // Renaming the entry leaves the drawing with a line type table but with nothing called
    // CONTINUOUS, so the writer has to supply the definition itself.
    continuous->SetName("OLD_CONTINUOUS");
    for (TkwDWGVersion version : {acR12, acR2000}) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        const Pairs pairs = PairsOf(Write(version));
        const auto types = NamesOf(Records(pairs, "LTYPE"));
        ASSERT_FALSE(types.empty());
        EXPECT_EQ(types.front(), "CONTINUOUS");
        EXPECT_EQ(std::count(types.begin(), types.end(), "CONTINUOUS"), 1);
        for (const Pairs& layer : Records(pairs, "LAYER")) {
            const std::string type = ValueOf(layer, 6);
            EXPECT_NE(std::find_if(types.begin(), types.end(),
                                   [&](const std::string& t) { return IsEqualText(t, type); }),
                      types.end())
                << ValueOf(layer, 2) << " names " << type;
        }
    }
    // The definition belongs to the file alone: writing must not rename or replace the drawing's
    // own entry.
    EXPECT_EQ(continuous->Name(), "OLD_CONTINUOUS");
}

// Tables written and read back give the same entries and values.
TEST_F(CADtoDXFTest, TablesReadBack) {
    auto* style = dynamic_cast<TkwDXFStyle*>(conv->FindOrAddTableEntry("NOTES", csStyles, true));
    ASSERT_NE(style, nullptr);
    style->SetPrimaryFont("txt.shx");
    style->SetWidthFactor(0.75f);
    style->SetObliqueAngle(15);
    auto* dim =
        dynamic_cast<TkwDXFDimensionStyle*>(conv->FindOrAddTableEntry("MM", csDimStyles, true));
    ASSERT_NE(dim, nullptr);
    dim->SetTextHeight(3.5);
    dim->SetTextPosVert(pvAbove);
    dim->SetDIMDEC(3);
    dim->SetDIMCLRD({acIndexColor, 5, {}});
    dim->SetDIMLWD(0.35);
    // The dimension style holds its text style as an object, while the copy is a separate drawing
    // with objects of its own. The link is therefore checked by name, through the style the copy
    // resolved.
    dim->SetTextStyle(style);
    for (TkwDWGVersion version : kVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        auto copy = ReadBack(Write(version));
        for (TConvSection section : {csLayers, csStyles, csLTypes, csDimStyles}) {
            // R12 files have no DIMSTYLE table.
            if (section == csDimStyles && version < acR14) continue;
            std::vector<std::string> written, read;
            // Names are raised to capitals on both sides because R12 changes their case, and both
            // lists are sorted because the writer may reorder a table. Equal lists then rule out
            // lost, extra and doubled entries alike.
            for (int32_t i = 0; i < conv->GetCount(section); ++i)
                written.push_back(UpperCaseAscii(conv->GetSection(section)->GetEntity(i)->Name()));
            for (int32_t i = 0; i < copy->GetCount(section); ++i)
                read.push_back(UpperCaseAscii(copy->GetSection(section)->GetEntity(i)->Name()));
            // A drawing without layer 0 gets it in the file.
            if (section == csLayers && !conv->GetSection(csLayers)->FindEntByName("0"))
                written.push_back("0");
            std::sort(written.begin(), written.end());
            std::sort(read.begin(), read.end());
            EXPECT_EQ(read, written) << int(section);
        }
        auto* notes = dynamic_cast<TkwDXFStyle*>(copy->StyleByName("NOTES"));
        ASSERT_NE(notes, nullptr);
        EXPECT_EQ(notes->PrimaryFont(), "txt.shx");
        EXPECT_FLOAT_EQ(notes->WidthFactor(), 0.75f);
        EXPECT_FLOAT_EQ(notes->ObliqueAngle(), 15);
        auto* mm = dynamic_cast<TkwDXFDimensionStyle*>(copy->DimensionStyleByName("MM"));
        ASSERT_NE(mm, nullptr);
        // The lookup has to give a style in R12 as well, but the file has no table to fill it
        // from, so its values and its text style are compared only from R14.
        if (version >= acR14) {
            EXPECT_EQ(mm->DimProps(), dim->DimProps());
            ASSERT_NE(mm->GetTextStyle(), nullptr);
            EXPECT_EQ(mm->GetTextStyle()->Name(), "NOTES");
        }
        auto* walls = copy->LayerByName("WALLS");
        EXPECT_EQ(walls->ColorCAD(), conv->LayerByName("WALLS")->ColorCAD());
        EXPECT_FALSE(copy->LayerByName("OFF")->Visible());
    }
}

// Extended data an application keeps on a block and a layer is written after them and read
// back under the same application.
TEST_F(CADtoDXFTest, ExtendedDataReadsBack) {
    TkwDXFEntity* app = conv->FindOrAddTableEntry("SURVEYOR", csAppID, true);
    ASSERT_NE(app, nullptr);
    // Extended data is found by two handles, the owner's and the application's, so both need one
    // before the data is attached. With a handle of 0 there would be no proper key to store it
    // under.
    if (app->Handle() == 0) conv->RegisterHandle(app);
    TkwDXFEntity* door = conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", "DOOR");
    conv->RegisterHandle(door);
    TkwDXFEntity* walls = conv->LayerByName("WALLS");
    if (walls->Handle() == 0) conv->RegisterHandle(walls);
    for (TkwDXFEntity* owner : {door, walls}) {
        auto data = std::make_unique<TkwCADExtendedData>();
        // The item of code 1001 names the application and counts as an item itself. That is why
        // the copy must hold five, with the text at index 1 and the point at index 4.
        data->AddString(1001, "SURVEYOR");
        data->AddString(1000, "plot 12");
        data->AddInt16(1070, 5);
        data->AddDouble(1040, 2.5);
        data->AddPoint(1010, {1, 2, 3});
        conv->SetEntityEEDItem(owner, std::make_unique<TkwExtendedDataItem>(std::move(data)),
                               app->Handle());
    }
    for (TkwDWGVersion version : kVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        auto copy = ReadBack(Write(version));
        const TkwDXFEntity* copyApp = copy->GetSection(csAppID)->FindEntByName("SURVEYOR");
        ASSERT_NE(copyApp, nullptr);
        TkwDXFEntity* copyDoor = nullptr;
        // The comparison goes through IsEqualText because R12 gives the block name back in
        // capitals. If no block matches, the pointer stays null and the ASSERT in the loop below
        // stops the test.
        for (int32_t i = 0; i < copy->GetCount(csBlocks); ++i)
            if (IsEqualText(copy->GetBlock(i)->Name(), "DOOR")) copyDoor = copy->GetBlock(i);
        for (const TkwDXFEntity* owner :
             {static_cast<const TkwDXFEntity*>(copyDoor),
              static_cast<const TkwDXFEntity*>(copy->LayerByName("WALLS"))}) {
            ASSERT_NE(owner, nullptr);
            // R12 keeps no extended data on table entries.
            if (version < acR14 && owner != copyDoor) continue;
            // The key is made from the copy's own handles, not the source's: R12 files carry none,
            // so the reader has to assign new ones there.
            auto* item = dynamic_cast<TkwExtendedDataItem*>(
                copy->GetEEDItem(owner->Handle(), copyApp->Handle()));
            ASSERT_NE(item, nullptr) << owner->Name();
            const TkwCADExtendedData& d = item->Data();
            ASSERT_EQ(d.DataCount(), 5);
            EXPECT_EQ(d.Item(1).Bytes, "plot 12");
            EXPECT_EQ(d.Item(2).Int16, 5);
            EXPECT_EQ(d.Item(3).Double, 2.5);
            EXPECT_EQ(d.Item(4).Point.Z, 3);
        }
    }
}

// R12 files, of an empty drawing and of the test drawing with its tables and blocks, pass an
// independent reader's audit. Later versions need OBJECTS, which this writer does not write yet.
TEST_F(CADtoDXFTest, R12FilesPassAnIndependentAudit) {
    conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", "DOOR");
    // A new image has no sections until these two calls set them up in this order, which gives the
    // writer an empty drawing without loading a file.
    auto empty = std::make_unique<TkwCADImage>();
    empty->Converter()->InitializeSectionsBegin();
    empty->Converter()->InitializeSectionsEnd(true);
    // The folder must live until the audit has returned, since the audit opens the files by their
    // paths.
    qeltest::TempFolder folder;
    std::vector<fs::path> files;
    for (TkwConverterOwner* drawing : {static_cast<TkwConverterOwner*>(image.get()),
                                       static_cast<TkwConverterOwner*>(empty.get())}) {
        TkwCADtoDXF writer(drawing);
        writer.SetVersion(acR12);
        // The number in the name is the count of files so far, giving r12_0.dxf and r12_1.dxf, so
        // the second drawing does not overwrite the first.
        files.push_back(folder.Path() / ("r12_" + std::to_string(files.size()) + ".dxf"));
        writer.SaveToFile(files.back());
    }
    const TEzdxfAudit audit = AuditWithEzdxf(files);
    // Where the independent reader cannot be run the test is skipped with its report, so a machine
    // without it shows neither a pass nor a failure.
    if (!audit.Available) GTEST_SKIP() << audit.Report;
    EXPECT_TRUE(audit.Clean) << audit.Report;
}

// Every drawing of the corpus, from DXF and from DWG, written as R2000 and R2018 DXF, reads
// back with the tables and layouts its DXF twin's row of expected counts gives; a drawing
// without a twin, or a twin without a row, with those our reader found in it before writing.
TEST(CADtoDXFCorpus, WrittenDrawingsReadBackWithTheirTables) {
    const std::vector<fs::path> files = exporttest::WriterCorpusFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    // This is a plain TEST without the fixture, so it registers the model classes itself, and does
    // so before the first drawing is loaded.
    RegisterModelClasses();
    int32_t byRow = 0, byReading = 0;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        TkwConverterRef<> source = exporttest::LoadCorpusDrawingOrRefused(path);
        if (!source) continue;
        // The measure is taken before any writing, so that the fallback counts describe the
        // drawing as it was loaded and not as a writer may have left it.
        const qeltest::TCountsMeasure measure(path, *source);
        // The holder keeps only a reference to the converter. The source is declared before it and
        // so outlives both the holder and the writers using it.
        THeldDrawing image(*source);
        for (TkwDWGVersion version : {acR2000, acR2018}) {
            SCOPED_TRACE(GetDWGVersionName(version, false));
            TkwCADtoDXF writer(&image);
            writer.SetVersion(version);
            platform::TMemoryStream written;
            writer.SaveToStream(written);
            // Writing leaves the position at the end of the stream; without going back to the
            // start the load would find nothing to read.
            written.SetPosition(0);
            auto copy = MakeConverter<TkwDXFConverter>();
            std::string info;
            LoadDxf(*copy, written, info);
            measure.Expect(*copy);
        }
        // Each drawing counts once, after both versions, under the kind of expectation it was held
        // to. The line printed at the end thus shows how many were judged only by our own reading.
        ++(measure.ByRow() ? byRow : byReading);
    }
    std::cout << "[ corpus   ] drawings written as DXF and read back with their twin's counts: "
              << byRow << ", with the counts read before writing: " << byReading << "\n";
}

// An empty drawing, as a new drawing starts, written in each version reads back through our
// reader with its tables, empty spaces and header values.
TEST_F(CADtoDXFTest, EmptyDrawingReadsBack) {
    auto empty = std::make_unique<TkwCADImage>();
    TkwDXFConverter& source = *empty->Converter();
    source.InitializeSectionsBegin();
    source.InitializeSectionsEnd(true);
    // Both sides go through the same lambda, so neither the order of the entries nor their case in
    // R12 can cause a difference.
    const auto names = [](const TkwDXFConverter& c, TConvSection section) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < c.GetCount(section); ++i)
            out.push_back(UpperCaseAscii(c.GetSection(section)->GetEntity(i)->Name()));
        std::sort(out.begin(), out.end());
        return out;
    };
    const TkwHeadVarStruct& h = source.HeadVarStruct();
    for (TkwDWGVersion version : kVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        TkwCADtoDXF writer(empty.get());
        writer.SetVersion(version);
        platform::TMemoryStream stream;
        writer.SaveToStream(stream);
        auto copy = ReadBack(
            std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size())));
        for (TConvSection section : {csLayers, csStyles, csLTypes, csDimStyles}) {
            // R12 files have no DIMSTYLE table.
            if (section == csDimStyles && version < acR14) continue;
            std::vector<std::string> want = names(source, section);
            // A drawing without layer 0 gets it in the file.
            if (section == csLayers && want.empty()) want.push_back("0");
            EXPECT_EQ(names(*copy, section), want) << int(section);
        }
        EXPECT_EQ(copy->LayoutsCount(), source.LayoutsCount());
        // The paper space blocks exist even in an empty drawing, so the check is not that there
        // are no blocks but that none of them contains an entity.
        for (int32_t i = 0; i < copy->GetCount(csBlocks); ++i)
            EXPECT_EQ(copy->GetBlock(i)->Count(), 0) << copy->GetBlock(i)->Name();
        const TkwHeadVarStruct& r = copy->HeadVarStruct();
        EXPECT_EQ(r.Version, version);
        EXPECT_EQ(r.TextSize, h.TextSize);
        EXPECT_EQ(r.LTScale, h.LTScale);
        EXPECT_EQ(r.InsUnits, h.InsUnits);
        EXPECT_EQ(r.Measurement, h.Measurement);
        EXPECT_EQ(r.CEColor, h.CEColor);
        // The current layer and text style are names, which R12 writes in capitals, so they are
        // compared without regard to case.
        EXPECT_EQ(UpperCaseAscii(r.CLayer), UpperCaseAscii(h.CLayer));
        EXPECT_EQ(UpperCaseAscii(r.TextStyle), UpperCaseAscii(h.TextStyle));
        EXPECT_EQ(r.InsBase.X, h.InsBase.X);
        if (version >= acR14) {
            EXPECT_EQ(r.DimProps, h.DimProps);
        }
    }
}

// A line type of a dash, a text and a shape between gaps reads back element by element; R12
// keeps the dashes only.
TEST_F(CADtoDXFTest, LineTypeElementsReadBack) {
    TkwDXFEntity* styleEntry = conv->FindOrAddTableEntry("STANDARD", csStyles, true);
    // The complex elements refer to this style, and a file names it by its handle, so it must have
    // one before the drawing is written.
    if (styleEntry->Handle() == 0) conv->RegisterHandle(styleEntry);
    TkwDXFEntity* type = conv->FindOrAddTableEntry("FENCE", csLTypes, true);
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->Lines(), nullptr);
    // The complex type is 0 for a plain dash, 2 for a text and 4 for a shape here. The placing
    // values are set on every element, but only a complex one gets a style.
    const auto element = [&](double dash, uint8_t complex, std::string text, uint16_t shape) {
        auto e = std::make_unique<TkwLTypeElement>();
        e->Dash = dash;
        e->ComplexType = complex;
        e->Text = std::move(text);
        e->ShapeNumber = shape;
        e->Scale = 0.5;
        e->Rotation = 15;
        e->XOffset = -0.25;
        e->YOffset = 0.125;
        if (complex != 0) e->Style = styleEntry;
        type->Lines()->Add(std::move(e));
    };
    // A positive length draws and a negative one leaves a gap, so the pattern is a dash of 1 and
    // two gaps of 0.5, the first carrying the text X and the second shape 132.
    element(1.0, 0, "", 0);
    element(-0.5, 2, "X", 0);
    element(-0.5, 4, "", 132);
    for (TkwDWGVersion version : kVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        auto copy = ReadBack(Write(version));
        TkwDXFEntity* read = copy->GetSection(csLTypes)->FindEntByName("FENCE");
        ASSERT_NE(read, nullptr);
        ASSERT_NE(read->Lines(), nullptr);
        // The count is asserted before the loop because the elements are then dereferenced by
        // index. It holds for R12 too, where text and shape are dropped but their gaps remain.
        ASSERT_EQ(read->Lines()->ElementsCount(), 3);
        for (int32_t i = 0; i < 3; ++i) {
            const TkwLTypeElement& w = *type->Lines()->GetElement(i);
            const TkwLTypeElement& r = *read->Lines()->GetElement(i);
            EXPECT_EQ(r.Dash, w.Dash) << i;
            if (version < acR13) continue;
            EXPECT_EQ(r.ComplexType, w.ComplexType) << i;
            // A plain dash has no scale, rotation or offsets in the file, so the values set on it
            // in the source have nothing to be compared with.
            if (w.ComplexType == 0) continue;
            EXPECT_EQ(r.Text, w.Text) << i;
            EXPECT_EQ(r.ShapeNumber, w.ShapeNumber) << i;
            EXPECT_EQ(r.Scale, w.Scale) << i;
            EXPECT_EQ(r.Rotation, w.Rotation) << i;
            EXPECT_EQ(r.XOffset, w.XOffset) << i;
            EXPECT_EQ(r.YOffset, w.YOffset) << i;
        }
    }
}

// Names outside ASCII: UTF-8 from R2007, the code page with escapes before.
TEST_F(CADtoDXFTest, TextsInTheVersionsEncoding) {
    Layer("\xC3\x84\xC3\x96\xCE\xB1", 1);  // A-umlaut, O-umlaut, alpha
    struct Case {
        TkwDWGVersion Version;
        std::string Written;
    } cases[] = {
        {acR2000, "\xC4\xD6\\U+03B1"},
        {acR2007, "\xC3\x84\xC3\x96\xCE\xB1"},
        {acR2018, "\xC3\x84\xC3\x96\xCE\xB1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GetDWGVersionName(c.Version, false));
        const std::string file = Write(c.Version);
        // The raw bytes are searched, with code 2 and the line ends around them, so the encoding
        // is proved by the file itself. Reading back alone would not show it, as both encodings
        // decode to the same name.
        EXPECT_NE(file.find("  2\r\n" + c.Written + "\r\n"), std::string::npos);
        auto copy = ReadBack(file);
        EXPECT_NE(copy->GetSection(csLayers)->FindEntByName("\xC3\x84\xC3\x96\xCE\xB1"), nullptr);
    }
    // A drawing of another code page is written in the page its header names.
    conv->HeadVarStructPtr()->CodePage = 1251;
    // In code page 1251 this letter is the single byte C6, and in 1252 that byte is another
    // letter. The copy gets the right name only if the writer and the reader both follow
    // $DWGCODEPAGE.
    Layer("\xD0\x96", 1);  // Cyrillic Zhe
    const std::string file = Write(acR2000);
    EXPECT_EQ(HeaderVariable(PairsOf(file), "$DWGCODEPAGE"), (Pairs{{3, "ANSI_1251"}}));
    EXPECT_NE(file.find("  2\r\n\xC6\r\n"), std::string::npos);
    EXPECT_NE(ReadBack(file)->GetSection(csLayers)->FindEntByName("\xD0\x96"), nullptr);
}

}  // namespace
}  // namespace ravlin
