/*
 * Builds small SHX files byte by byte in a temporary folder, loads them through TkwSHXFont and
 * compares header values, record index and drawn strokes with numbers worked out by hand. The
 * helpers write, load and draw; GetSymbol gives a stroke list and a final pen position, and both
 * are checked. The big-font name table and the file existence cache are reached through free
 * functions and keep their answers between calls, so the order of calls matters in those tests.
 * The last test runs the same steps over real files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CAD/base/ShxFont.h"
#include "ShxWriter.h"
#include "tests/support/Corpus.h"

using namespace ravlin;
using shxtest::Shape;

namespace {

// A function that returns a value can't use ASSERT, so after a failed load the caller still gets
// the font and its own checks go on.
std::unique_ptr<TkwSHXFont> MakeFont(const shxtest::TempFolder& dir, const std::string& name,
                                     const std::vector<uint8_t>& bytes) {
    auto font = std::make_unique<TkwSHXFont>(dir.Write(name, bytes));
    EXPECT_TRUE(font->Load());
    return font;
}

// Draws from the origin, so the returned x is the character's advance. -1 marks a failure, which
// stays distinct only while the tested shapes end at x 0 or further right.
double EndX(TkwSHXFont& font, uint16_t code) {
    TkwSHXStrokeList poly;
    double x = -1, y = -1;
    if (!font.GetSymbol(code, 0, 0, nullptr, poly, x, y)) return -1;
    return x;
}

}  // namespace

TEST(ShxFont, NormalFontReadsFontInformationAndIndex) {
    shxtest::TempFolder dir;
    auto font = MakeFont(dir, "norm.shx",
                         shxtest::NormalFont({shxtest::Info("Test font", 21, 7, 2),
                                              {'A', "cap a", {0x10, 0}},
                                              {'b', "", {0x20, 0}}}));
    EXPECT_EQ(font->Kind(), tkNormSHX);
    EXPECT_TRUE(font->Loaded());
    EXPECT_FALSE(font->IsShape());
    EXPECT_EQ(font->Above(), 21);
    EXPECT_EQ(font->Below(), 7);
    EXPECT_EQ(font->Modes(), 2);
    EXPECT_EQ(font->NumChars(), 3);
    EXPECT_TRUE(font->HasSymbol('A'));
    EXPECT_TRUE(font->HasSymbol(uint16_t{'b'}));
    EXPECT_FALSE(font->HasSymbol('B'));
    EXPECT_EQ(font->IndexOfShape(0), -1);  // the font information is never a character
    // 256 + 'A' is 321, whose low byte is 65 again; a lookup that cut the number to one byte would
    // find 'A'.
    EXPECT_EQ(font->IndexOfShape(256 + 'A'), -1);
    // In a vector byte the high four bits are the length and the low four the direction, 0 being
    // right, so 0x10 ends at x 1 and 0x20 at x 2.
    EXPECT_EQ(EndX(*font, 'A'), 1);
    EXPECT_EQ(EndX(*font, 'b'), 2);
    EXPECT_EQ(EndX(*font, 0), -1);
}

TEST(ShxFont, FontInformationIsTheFirstDefinitionWhereverShapeZeroIsIndexed) {
    shxtest::TempFolder dir;
    // Shape 0 is indexed second; the first definition's bytes are read as font information.
    std::vector<uint8_t> bytes =
        shxtest::NormalFont({{'A', "x", {30, 4, 0, 0}}, {0, "info", {9, 9, 9, 0}}});
    auto font = MakeFont(dir, "late0.shx", bytes);
    EXPECT_FALSE(font->IsShape());
    EXPECT_EQ(font->Above(), 30);
    EXPECT_EQ(font->Below(), 4);
}

TEST(ShxFont, ShapeLibraryKeepsUpperCasedNames) {
    shxtest::TempFolder dir;
    auto font = MakeFont(
        dir, "lib.shx", shxtest::NormalFont({{1, "box", {0x10, 0x14, 0}}, {7, "Tick", {0x14, 0}}}));
    EXPECT_TRUE(font->IsShape());
    EXPECT_EQ(font->Above(), 0);
    uint16_t number = 0;
    // FindShape works both ways: a name that is given is looked up regardless of case and sets the
    // number, while an empty name is filled in from the number. A given name decides alone, so
    // "none" fails below although the number is still a valid 1.
    std::string name = "tick";
    EXPECT_TRUE(font->FindShape(number, name));
    EXPECT_EQ(number, 7);
    name.clear();
    number = 1;
    EXPECT_TRUE(font->FindShape(number, name));
    EXPECT_EQ(name, "BOX");
    name = "none";
    EXPECT_FALSE(font->FindShape(number, name));
    EXPECT_EQ(EndX(*font, 1), 1);
}

TEST(ShxFont, MoreThan255RecordsMapEveryShapeToItsOwnRecord) {
    shxtest::TempFolder dir;
    std::vector<Shape> shapes{shxtest::Info("big", 10, 2)};
    // 60 records with numbers a normal font never finds, then shapes 1..255: records 61..315.
    for (int i = 0; i < 60; ++i) shapes.push_back({static_cast<uint16_t>(1000 + i), "", {0x10, 0}});
    // Each definition is one code 8 move by (n & 0x7F, 0). Offsets are signed bytes, so the mask
    // keeps them in 0..127, and the end point tells which definition was drawn.
    for (int n = 1; n <= 255; ++n)
        shapes.push_back({static_cast<uint16_t>(n), "", {8, static_cast<uint8_t>(n & 0x7F), 0, 0}});
    auto font = MakeFont(dir, "many.shx", shxtest::NormalFont(shapes));
    EXPECT_EQ(font->NumChars(), 316);
    // Shape n sits in record 60 + n, so 194, 195 and 196 are records 254, 255 and 256, where a
    // record number held in one byte would wrap. They end at 66, 67 and 68.
    for (int n : {1, 100, 127, 128, 194, 195, 196, 255})
        EXPECT_EQ(EndX(*font, static_cast<uint16_t>(n)), n & 0x7F) << n;
    EXPECT_EQ(font->IndexOfShape(1000), -1);
    EXPECT_EQ(font->IndexOfShape(255), 315);
}

TEST(ShxFont, UnreadableFilesFailAndStayMissing) {
    shxtest::TempFolder dir;
    TkwSHXFont missing((dir.Path() / "none.shx").string());
    EXPECT_FALSE(missing.Load());
    EXPECT_FALSE(missing.Loaded());

    TkwSHXFont other(dir.Write("other.shx", {'h', 'e', 'l', 'l', 'o'}));
    EXPECT_TRUE(other.Load());  // not a font: nothing to draw, but not an error
    EXPECT_FALSE(other.Loaded());
    EXPECT_TRUE(other.Shapes().empty());

    // Must stay at least 33 bytes long, the largest cut, or the iterator range below runs past its
    // end.
    std::vector<uint8_t> full =
        shxtest::NormalFont({shxtest::Info("t", 10, 2), {'A', "", {0x10, 0}}});
    for (size_t cut : {size_t{24}, size_t{29}, size_t{33}}) {
        const std::string path = dir.Write("cut" + std::to_string(cut) + ".shx",
                                           std::vector<uint8_t>(full.begin(), full.begin() + cut));
        TkwSHXFont font(path);
        EXPECT_FALSE(font.Load()) << cut;
        EXPECT_FALSE(font.Loaded());
        // Once a read failed, the path is not read again.
        dir.Write("cut" + std::to_string(cut) + ".shx", full);
        EXPECT_FALSE(font.Load()) << cut;
    }
}

TEST(ShxFont, DefinitionBeyondTheFileDrawsNothing) {
    shxtest::TempFolder dir;
    std::vector<uint8_t> bytes = shxtest::NormalFont(
        {shxtest::Info("t", 10, 2), {'A', "", {0x10, 0}}, {'B', "", {0x20, 0}}});
    bytes.resize(bytes.size() - 2);  // B loses its last bytes
    auto font = MakeFont(dir, "short.shx", bytes);
    EXPECT_EQ(EndX(*font, 'A'), 1);
    TkwSHXStrokeList poly;
    // Differs from the start at 0, so the check on x shows that the pen position was set even
    // though no vector was drawn.
    double x = 5, y = 5;
    EXPECT_TRUE(font->GetSymbol('B', 0, 0, nullptr, poly, x, y));
    EXPECT_EQ(poly.size(), 1u);  // the start only
    EXPECT_EQ(x, 0);
}

TEST(ShxFont, BigFontReadsRangesAndIndexedOffsets) {
    shxtest::TempFolder dir;
    std::vector<std::pair<uint16_t, uint16_t>> ranges;
    // First bytes run up to 0xC6, so from the 32nd range on they lie above the last byte 0x9F;
    // entry 63 still keeps its first byte, 0xC0.
    for (int i = 0; i < 70; ++i) ranges.push_back({static_cast<uint16_t>(0x81 + i), 0x9F});
    auto font = MakeFont(
        dir, "big.shx",
        shxtest::BigFont(
            shxtest::Info("big", 8, 2),
            {{0x8140, "", {0x80, 0}}, {0x8141, "", {0x44, 0x10, 0}}, {0x8100, "", {0x20, 0}}},
            ranges));
    EXPECT_EQ(font->Kind(), tkBigSHX);
    EXPECT_FALSE(font->ExtendedBig());
    EXPECT_EQ(font->Above(), 8);
    EXPECT_EQ(font->Below(), 2);
    EXPECT_EQ(font->BigFontRangeCount(), 64);  // the table's size; the rest is passed over
    EXPECT_EQ(font->BigFontRange(63).first, 0x81 + 63);
    EXPECT_EQ(font->NumChars(), 4);
    EXPECT_TRUE(font->HasDoubleByteSymbol(0x81, 0x40));
    EXPECT_FALSE(font->HasDoubleByteSymbol(0x81, 0x42));
    EXPECT_EQ(EndX(*font, 0x8140), 8);
    EXPECT_EQ(EndX(*font, 0x8100), 2);
    // A big-font character in horizontal text puts the pen back on the base line.
    TkwSHXStrokeList poly;
    double x, y;
    // From (3, 7), 0x44 goes up 4 to (3, 11) and 0x10 right to (4, 11). The strokes keep y 11;
    // only the returned y is 0, not the starting 7.
    ASSERT_TRUE(font->GetSymbol(0x8141, 3, 7, nullptr, poly, x, y));
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(poly[1].Y, 11);
}

TEST(ShxFont, ExtendedBigFontTakesCellSizeAndInterpretsSubshapesDirectly) {
    shxtest::TempFolder dir;
    // Information: name, height, unused, modes, width, 0: name length + 6 bytes.
    Shape info{0, "ext", {24, 0, 1, 20, 0}};
    // In 0x8141 the 7 is followed by a 0, the two-byte number 0x8140, the position (3, 2) and two
    // more values. The position counts from the start of the symbol, not from the pen: the pen
    // stands at x 1, yet the subshape begins at 3, not 4.
    auto font =
        MakeFont(dir, "ext.shx",
                 shxtest::BigFont(info,
                                  {{0x8140, "", {0x10, 0}},
                                   {0x8141, "", {0x10, 7, 0, 0x81, 0x40, 3, 2, 10, 10, 0x10, 0}},
                                   {0x8142, "", {7, 0, 0x81, 0x42, 0, 0, 1, 1, 0}}},
                                  {{0x81, 0x81}}));
    EXPECT_TRUE(font->ExtendedBig());
    EXPECT_EQ(font->Above(), 0);
    EXPECT_EQ(font->Below(), 0);
    EXPECT_EQ(font->CharHeight(), 24);
    EXPECT_EQ(font->CharWidth(), 20);
    TkwSHXStrokeList poly;
    double x, y;
    ASSERT_TRUE(font->GetSymbol(0x8141, 0, 0, nullptr, poly, x, y));
    // Start, one unit right, then the subshape from (3, 2), then one unit further.
    ASSERT_EQ(poly.size(), 5u);
    EXPECT_EQ(poly[1].X, 1);
    EXPECT_EQ(poly[2].X, 3);
    EXPECT_EQ(poly[2].Y, 2);
    EXPECT_FALSE(poly[2].PenDown);
    EXPECT_EQ(poly[3].X, 4);
    EXPECT_EQ(poly[4].X, 5);
    EXPECT_EQ(x, 5);
    // A shape that names itself fails alone.
    EXPECT_FALSE(font->GetSymbol(0x8142, 0, 0, nullptr, poly, x, y));
    EXPECT_TRUE(font->GetSymbol(0x8140, 0, 0, nullptr, poly, x, y));
}

TEST(ShxFont, UnifontSortsRecordsAndTakesTwoByteSubshapes) {
    shxtest::TempFolder dir;
    Shape info{0, "uni", {30, 6, 0, 1, 2, 0}};
    auto font = MakeFont(dir, "uni.shx",
                         shxtest::UniFont(info, {{0x0416, "", {7, 0x00, 0x41, 0x10, 0}},
                                                 {0x0041, "", {0x20, 0}},
                                                 {0x4E00, "", {0x30, 0}}}));
    EXPECT_EQ(font->Kind(), tkUnicodeSHX);
    EXPECT_EQ(font->Above(), 30);
    EXPECT_EQ(font->Below(), 6);
    EXPECT_EQ(font->Encoding(), 1);
    EXPECT_EQ(font->Embtype(), 2);
    EXPECT_EQ(font->NumChars(), 4);
    // 0x0416 is written first, but after sorting the font information is record 0 and 0x41 record
    // 1.
    EXPECT_EQ(font->Shapes()[1].ShapeNumber, 0x41);
    EXPECT_EQ(EndX(*font, 0x4E00), 3);
    // Here code 7 takes two bytes, high byte first, so 0x00 0x41 is shape 0x41 and the 0 ends
    // nothing. Its 2 units and the following 0x10 make 3.
    EXPECT_EQ(EndX(*font, 0x0416), 3);
    EXPECT_EQ(font->IndexOfShape(0), -1);
}

TEST(ShxFont, ScaledSymbolAndUnderOverLines) {
    shxtest::TempFolder dir;
    auto font =
        MakeFont(dir, "lines.shx",
                 shxtest::NormalFont({shxtest::Info("t", 10, 2), {'A', "", {0x80, 0x14, 0}}}));
    TkwSHXStrokeList poly;
    double x, y;
    // The scale applies to the vectors, not to the start: x = 10 + 8 * 2 = 26 and y = 5 + 1 * 2 =
    // 7.
    ASSERT_TRUE(font->GetScaledSymbol('A', 10, 5, 2, nullptr, poly, x, y));
    ASSERT_EQ(poly.size(), 3u);
    EXPECT_EQ(poly[0].X, 10);
    EXPECT_EQ(poly[1].X, 26);
    EXPECT_EQ(poly[2].Y, 7);
    EXPECT_EQ(x, 26);
    EXPECT_EQ(y, 7);

    TkwFontProcParams params;
    params.Underscore = true;
    params.Overscore = true;
    poly.clear();
    ASSERT_TRUE(font->GetSymbol('A', 2, 3, &params, poly, x, y));
    // Three points of the character, then two for each line, the underscore first.
    ASSERT_EQ(poly.size(), 7u);
    // Advance 8: each line runs from 15 % before the start to 15 % before the pen.
    const TkwSHXStrokePoint under0 = poly[3], under1 = poly[4], over0 = poly[5], over1 = poly[6];
    // 15 % of 8 is 1.2, so the lines span x 0.8 to 8.8. With this font's 10 above and 2 below they
    // lie at y 1 and y 15.
    EXPECT_DOUBLE_EQ(under0.X, 2 - 1.2);
    EXPECT_DOUBLE_EQ(under1.X, 10 - 1.2);
    EXPECT_DOUBLE_EQ(under0.Y, 3 - 2);
    EXPECT_DOUBLE_EQ(under1.Y, 3 - 2);
    EXPECT_FALSE(under0.PenDown);
    EXPECT_TRUE(under1.PenDown);
    EXPECT_DOUBLE_EQ(over0.Y, 3 + 12);
    EXPECT_DOUBLE_EQ(over1.Y, 3 + 12);
    EXPECT_DOUBLE_EQ(over1.X, 10 - 1.2);

    poly.clear();
    // An unknown character must leave the outputs alone; 99 would show an early assignment.
    x = y = 99;
    EXPECT_FALSE(font->GetScaledSymbol('Z', 10, 5, 2, nullptr, poly, x, y));
    EXPECT_TRUE(poly.empty());
    EXPECT_EQ(x, 99);
}

TEST(ShxFont, LineFeedIsTheHeightOfTheLineFeedShape) {
    shxtest::TempFolder dir;
    // 0x4C goes 4 down and 0x10 one to the right. The result is the positive vertical distance 4,
    // not the 10 of the font information.
    auto font =
        MakeFont(dir, "lf.shx",
                 shxtest::NormalFont({shxtest::Info("t", 10, 2), {10, "lf", {0x4C, 0x10, 0}}}));
    EXPECT_DOUBLE_EQ(font->LineFeed(), 4);
}

TEST(ShxFont, KnownBigFontsGiveCodePages) {
    EXPECT_EQ(GetBigFontCodePage("GBCBIG.SHX"), 936);
    EXPECT_EQ(GetBigFontFlags("gbcbig.shx"), 1);
    EXPECT_EQ(GetBigFontCodePage("whgtxt.shx"), 949);
    EXPECT_EQ(GetBigFontCodePage("romans.shx"), 0);
    EXPECT_EQ(IndexOfKnownBigFont("nothere.shx"), -1);
    EXPECT_GE(IndexOfKnownBigFont("@extfont2.shx"), 0);
    EXPECT_FALSE(RegisterBigFontName("", 5));
    // The second argument packs the code page into the low 16 bits and the flags above them, here
    // 950 and 2. Folder and letter case don't count in the name, so the next call is a duplicate:
    // it is refused and the first values stay.
    EXPECT_TRUE(RegisterBigFontName("/x/Y/MyBig.shx", 950 + 2 * 65536));
    EXPECT_FALSE(RegisterBigFontName("mybig.shx", 1));
    EXPECT_EQ(GetBigFontCodePage("MYBIG.SHX"), 950);
    EXPECT_EQ(GetBigFontFlags("mybig.shx"), 2);

    shxtest::TempFolder dir;
    TkwSHXFont font(dir.Write("chineset.shx", shxtest::NormalFont({shxtest::Info("t", 1, 1)})));
    // -1 means not worked out yet. GetCodePage goes by the file name, although the content is a
    // normal font, and keeps the result for CodePage.
    EXPECT_EQ(font.CodePage(), -1);
    EXPECT_EQ(font.GetCodePage(), 950);
    EXPECT_EQ(font.CodePage(), 950);
}

// Whether a font file is there is asked once, but the paths come from drawings: the cache
// starts again once it is full instead of growing with every name.
TEST(ShxFont, FileExistenceCacheIsBounded) {
    shxtest::TempFolder dir;
    const std::string late = (dir.Path() / "late.shx").string();
    // Asking before the file exists is what puts the negative answer into the cache.
    ASSERT_FALSE(CachedFileExists(late));
    dir.Write("late.shx", {1});
    EXPECT_FALSE(CachedFileExists(late)) << "the answer is kept";
    // Each name is new and adds an entry. The count has to exceed the cache's capacity, so raising
    // that limit past it means raising this number too.
    for (int i = 0; i < 1100; ++i) CachedFileExists((dir.Path() / std::to_string(i)).string());
    EXPECT_TRUE(CachedFileExists(late)) << "asked again after the cache started over";
}

// Every SHX file of the corpus tree loads, and each of its shapes is found by its number, by
// its name when it has one, and draws.
TEST(ShxFontCorpus, RealShapeFilesLoadAndDraw) {
    const std::vector<std::filesystem::path> files = qeltest::CorpusFiles(".shx");
    QEL_SKIP_WITHOUT_CORPUS(files, ".shx");
    int shapes = 0;
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        TkwSHXFont font(file.string());
        // ASSERT ends the whole test at the first file that doesn't load, while a failed EXPECT
        // below lets the remaining shapes and files run.
        ASSERT_TRUE(font.Load());
        EXPECT_NE(font.Kind(), tkUndefined);
        // Copied first: drawing loads definitions into the records.
        std::vector<std::pair<uint16_t, std::string>> records;
        for (const TkwSHXRecord& r : font.Shapes())
            if (r.ShapeNumber != 0) records.emplace_back(r.ShapeNumber, r.ShapeName);
        for (const auto& [shape, shapeName] : records) {
            SCOPED_TRACE(shape);
            EXPECT_GE(font.IndexOfShape(shape), 0);
            if (font.IsShape() && !shapeName.empty()) {
                uint16_t number = 0;
                // A copy, since FindShape can write to its arguments; the number starts at 0, so
                // only the name can lead to the record.
                std::string name = shapeName;
                ASSERT_TRUE(font.FindShape(number, name));
                EXPECT_EQ(font.IndexOfShape(number), font.IndexOfShape(shape));
            }
            TkwSHXStrokeList poly;
            double x = 0, y = 0;
            EXPECT_TRUE(font.GetSymbol(shape, 0, 0, nullptr, poly, x, y));
            ++shapes;
        }
    }
    std::cout << "[ corpus   ] " << shapes << " shapes of " << files.size() << " SHX files\n";
}
