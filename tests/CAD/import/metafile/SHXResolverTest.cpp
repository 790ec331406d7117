// Words of a small stroke font drawn into metafiles as a printer draws them (one polyline a
// stroke), converted with the recognition on, and read back as texts; and the index file.
#include "CAD/import/metafile/SHXResolver.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "CAD/base/ShxFont.h"
#include "CAD/base/XmlParser.h"
#include "CAD/import/metafile/MetafileConverter.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ConverterFonts.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "platform/core/Streams.h"
#include "platform/graphics/base/EmfWriter.h"
#include "tests/CAD/base/ShxWriter.h"

namespace ravlin {
namespace {

namespace fs = std::filesystem;
using shxtest::Shape;

// Eight units high; each glyph one stroke but "c", which is lower case.
std::vector<uint8_t> TestFont() {
    // The index tests count on exactly four glyphs here: they expect 4 x 3 = 12 symbols, one for
    // each glyph at each of three slants. A glyph added or removed changes those numbers.
    return shxtest::NormalFont({
        shxtest::Info("tst", 8, 2),
        {'L', "L", {2, 0x84, 1, 0x8C, 0x50, 2, 0x20, 0}},
        {'N', "N", {0x84, 8, 5, 0xF8, 0x84, 2, 8, 2, 0xF8, 0}},
        {'Z', "Z", {2, 0x84, 1, 0x50, 8, 0xFB, 0xF8, 0x50, 2, 0x20, 0}},
        {'c', "c", {2, 8, 4, 5, 1, 0x48, 0x5C, 0x40, 2, 0x20, 0}},
    });
}

// Metafile colours keep blue in the high byte (0x00BBGGRR), so this is pure blue; the first test
// expects it back as colour index 5, not as an RGB value.
constexpr uint32_t kStrokeBlue = 0xFF0000;
// Metafile units per font unit: the points are whole numbers, so the glyphs are drawn large and
// converted at a hundredth.
constexpr double kUnits = 100;

// A test takes a writer from Pen, draws with Word, hands the writer to Convert and then looks at
// Texts and Strokes. Both look into conv, which Convert replaces, so entity pointers from one
// conversion must not be used after the next.
class SHXResolverTest : public ::testing::Test {
protected:
    // The class registry and the recognition switch outlive a single test, so the registry is
    // emptied before it is filled. The font loaded here is the same file the resolver later finds
    // in the folder, so the drawn strokes and the indexed glyphs agree.
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterModelClasses();
        SetResolveSHXTexts(true);
        fontPath = fonts.Write("tst.shx", TestFont());
        font = std::make_unique<TkwSHXFont>(fontPath);
        ASSERT_TRUE(font->Load());
    }
    void TearDown() override {
        // The switch goes back off so that later tests in this process do not convert with
        // recognition on. The database is released while its entity classes are still registered.
        SetResolveSHXTexts(false);
        conv.reset();
        FreeEntityClassRegistry();
    }

    // Draws the characters from (x, y) in font units, slanted, each gap extra units wide.
    void Word(platform::EmfWriter& w, std::string_view text, double x, double y, double oblique = 0,
              double gap = 0) {
        // Sideways shift per unit of height: 15 degrees gives 0.268, so a point eight units above
        // the baseline moves 2.14 units to the right.
        const double slant = std::tan(oblique * std::numbers::pi / 180);
        for (const char c : text) {
            TkwSHXStrokeList outline;
            double nx = 0, ny = 0;
            // GetSymbol gives points already placed at (x, y), and the pen position after the
            // glyph in nx and ny. A failed ASSERT leaves only this helper, so the calling test
            // still runs on with what was drawn so far.
            ASSERT_TRUE(font->GetSymbol(uint8_t(c), x, y, nullptr, outline, nx, ny));
            std::vector<platform::TPoint> stroke;
            const auto flush = [&] {
                // A lone point is no stroke: two pen-up moves in a row leave one behind, and it is
                // dropped here.
                if (stroke.size() > 1) w.Poly(platform::EMR_POLYLINE, {{}, stroke});
                stroke.clear();
            };
            for (const TkwSHXStrokePoint& p : outline) {
                // A pen-up point closes the running stroke and is itself the first point of the
                // next one.
                if (!p.PenDown) flush();
                // The slant is measured from the baseline y, not from zero, and the height is
                // negated because metafile y grows downwards. With y = 0 at 15 degrees, the point
                // (2, 8) becomes (414, -800).
                stroke.push_back({int32_t(std::lround((p.X + (p.Y - y) * slant) * kUnits)),
                                  int32_t(std::lround(-p.Y * kUnits))});
            }
            // The last stroke has no pen-up point after it, so it is written here.
            flush();
            // Only x moves on; ny is ignored, so a word always runs level and a turn has to be
            // drawn as two calls.
            x = nx + gap;
        }
    }
    platform::EmfWriter Pen() {
        // The pen is made under handle 1 and then selected by that handle, so the polylines added
        // later are drawn with it. Without the selection the colour check would not see blue.
        platform::EmfWriter w;
        w.CreatePen({1, 0, {1, 0}, kStrokeBlue});
        w.Value(platform::EMR_SELECTOBJECT, 1);
        return w;
    }
    // The texts made; the index in the folder, ciphered as given.
    std::vector<TkwDXFText*> Convert(platform::EmfWriter& w, const TkwSHXIndexFile& index = {}) {
        platform::EmfHeader header;
        header.Bounds = {-1000, -10000, 20000, 1000};
        header.Frame = {0, 0, 2540, 2540};
        // The index tests pass the same writer here twice, so finishing it must leave its records
        // usable for another conversion.
        const std::vector<uint8_t> file = w.Finish(header);
        conv = MakeConverter<>();
        conv->InitializeSectionsBegin();
        // A local that lives until the conversion is over, so fonts are looked for in the
        // temporary folder during all of it.
        TkwThreadSHXSearchPath path(fonts.Path().string());
        TkwConvertMetafileToCad converter(conv.get(), TFRect{}, {}, {}, index);
        converter.SetScale(1 / kUnits);
        EXPECT_TRUE(converter.Convert(file)) << converter.Error();
        return Texts();
    }
    // Looks only at the top level of model space, in entity order. A text left inside a block
    // would be missing from the list, and tests that compare strings depend on the order as well.
    std::vector<TkwDXFText*> Texts() const {
        std::vector<TkwDXFText*> texts;
        TkwDXFEntity* model = conv->ModelSpaceBlock();
        for (int32_t i = 0; i < model->Count(); ++i)
            if (auto* t = dynamic_cast<TkwDXFText*>(model->GetEntity(i))) texts.push_back(t);
        return texts;
    }
    static std::vector<std::string> Strings(const std::vector<TkwDXFText*>& texts) {
        std::vector<std::string> s;
        for (const TkwDXFText* t : texts) s.push_back(t->Text());
        return s;
    }
    // Strokes left in the model and in every block.
    int32_t Strokes() const {
        int32_t n = 0;
        const auto count = [&](const TkwDXFEntity* block) {
            // A null block counts as empty.
            for (int32_t i = 0; block && i < block->Count(); ++i) {
                const TkwCADEntities kind = block->GetEntity(i)->EntType();
                n += kind == ceLine || kind == ceLWPolyline || kind == cePolyline;
            }
        };
        // The tests compare the sum only with zero, so a stroke reached by two ways would do no
        // harm.
        count(conv->ModelSpaceBlock());
        for (int32_t b = 0; b < conv->GetCount(csBlocks); ++b) count(conv->GetBlock(b));
        return n;
    }

    // Members are destroyed from last to first, so the folder outlives both the font loaded from
    // it and the database.
    shxtest::TempFolder fonts;
    std::string fontPath;
    std::unique_ptr<TkwSHXFont> font;
    TkwConverterRef<> conv;
};

TEST_F(SHXResolverTest, WordsComeBackAsTextsWithFontAndSlantAndTheirStrokesGo) {
    for (const double oblique : {0.0, 15.0}) {
        SCOPED_TRACE(oblique);
        platform::EmfWriter w = Pen();
        Word(w, "LNZ", 0, 0, oblique);
        const std::vector<TkwDXFText*> texts = Convert(w);
        // An ASSERT, because texts[0] is read next and an empty list would be read out of bounds.
        ASSERT_EQ(Strings(texts), std::vector<std::string>{"LNZ"});
        const TkwDXFText* t = texts[0];
        ASSERT_NE(t->Style(), nullptr);
        EXPECT_EQ(t->Style()->PrimaryFont(), "tst.shx");
        // The slant has to come back as the style's oblique angle while the rotation stays zero: a
        // slanted word on a level baseline is not a turned one.
        EXPECT_NEAR(t->Style()->ObliqueAngle(), oblique, 1e-6);
        EXPECT_NEAR(t->Rotation(), 0, 1e-6);
        EXPECT_EQ(t->ColorCAD().Color, 5u) << "blue";
        EXPECT_EQ(Strokes(), 0);
    }
}

// A word under a clip lies in the clip's block: its strokes go from there too.
TEST_F(SHXResolverTest, StrokesLeaveClipBlocks) {
    platform::EmfWriter w = Pen();
    // In metafile units with y downwards: the word stands between -800 and 0, well inside -2000 to
    // 500, so the clip cuts no glyph.
    w.Rect(platform::EMR_INTERSECTCLIPRECT, {-500, -2000, 3000, 500});
    Word(w, "ZN", 0, 0);
    Convert(w);
    EXPECT_EQ(Strings(Texts()), std::vector<std::string>{"ZN"});
    EXPECT_EQ(Strokes(), 0);
    // The text is found in model space, yet the insert of the clip's block must still be there:
    // the strokes go, the clip itself stays.
    int32_t clips = 0;
    for (int32_t i = 0; i < conv->ModelSpaceBlock()->Count(); ++i)
        clips += dynamic_cast<TkwDXFInsert*>(conv->ModelSpaceBlock()->GetEntity(i)) != nullptr;
    EXPECT_EQ(clips, 1);
}

TEST_F(SHXResolverTest, GapsAndTurnsPartWords) {
    // Gaps run from ink to ink. An extra 7 on top of the usual 2 makes 9 units, and 9 / 5 = 1.8
    // widths of "L". A wide gap puts a space into the one text, while a sharp turn ends the text
    // and starts another.
    const struct Case {
        const char* name;
        std::function<void(platform::EmfWriter&)> draw;
        std::vector<std::string> expected;
    } cases[] = {
        // "L" is 5 units wide and advances 7: a gap of 2, 0.4 widths.
        {"close characters", [this](platform::EmfWriter& w) { Word(w, "LZ", 0, 0); }, {"LZ"}},
        {"a gap of 1.8 widths",
         [this](platform::EmfWriter& w) { Word(w, "LZ", 0, 0, 0, 7); },
         {"L Z"}},
        {"lower case: a gap of 1.8 widths of both",
         [this](platform::EmfWriter& w) { Word(w, "cc", 0, 0, 0, 5.2); },
         {"c c"}},
        // A gap of 7: 1.4 widths of "L", 1.75 of "c".
        {"lower case after upper: 1.6 widths of one only",
         [this](platform::EmfWriter& w) {
             Word(w, "L", 0, 0);
             // 12 less the 5 units of "L" leaves the gap of 7, which passes 1.6 widths of "c" but
             // not of "L"; here the characters stay together.
             Word(w, "c", 12, 0);
         },
         {"Lc"}},
        {"upper case after lower: 1.6 widths of one only",
         [this](platform::EmfWriter& w) {
             Word(w, "c", 0, 0);
             // 11 less the 4 units of "c" is the same gap of 7 with the same two ratios. Only the
             // order of the letters differs, and this way round a space is expected.
             Word(w, "L", 11, 0);
         },
         {"c L"}},
        {"a turn of 50 degrees",
         [this](platform::EmfWriter& w) {
             Word(w, "LN", 0, 0);
             Word(w, "Z", 14, -12);
         },
         {"LN", "Z"}},
        {"a turn of 20 degrees",
         [this](platform::EmfWriter& w) {
             Word(w, "LN", 0, 0);
             // The same drawing as the case above but for the drop, 2.5 units in place of 12, so
             // "Z" stays in the word.
             Word(w, "Z", 14, -2.5);
         },
         {"LNZ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::EmfWriter w = Pen();
        c.draw(w);
        EXPECT_EQ(Strings(Convert(w)), c.expected);
        EXPECT_EQ(Strokes(), 0);
    }
}

TEST_F(SHXResolverTest, TheIndexFileIsPlainXmlByDefaultAndRebuiltForAnotherVersion) {
    const std::string name = (fonts.Path() / "index.xml").string();
    platform::EmfWriter w = Pen();
    Word(w, "NZ", 0, 0);
    // The two empty ciphers mean plain text. No index file exists yet, so this conversion has to
    // build it from the font folder and write it.
    Convert(w, {name, {}, {}});
    TkwParser xml;
    ASSERT_TRUE(xml.LoadFromFile(name));
    // The last top-level node is taken, so nodes standing before the root element do not matter.
    auto* root = dynamic_cast<TkwNode*>(xml.ROOT().GetNode(xml.ROOT().Count() - 1));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "SHXFontsInfo");
    ASSERT_NE(root->GetAttributeByName("Version"), nullptr);
    EXPECT_EQ(root->GetAttributeByName("Version")->ValueAsStr(), "1.0");
    for (const char* child : {"SHXSymbols", "SHXNodes", "SHXStartNodes", "SHXIndexForLines"})
        EXPECT_NE(root->GetChildByName(child), nullptr) << child;

    // Read back, it finds what the fonts give.
    TkwSHXIndex read(nullptr, nullptr);
    ASSERT_TRUE(read.ReadFromFile(name));
    TkwSHXIndex built(nullptr, nullptr);
    // Built straight from the fonts, without the file, to have something to hold the read index
    // against. The comparison is by counts, not by content.
    built.CreateForFonts(fonts.Path().string());
    EXPECT_EQ(read.Symbols().size(), built.Symbols().size());
    EXPECT_EQ(read.Nodes().size(), built.Nodes().size());
    EXPECT_EQ(read.Symbols().size(), 4u * 3u) << "four glyphs at three slants";

    // Another version is read as no index: the next resolver builds and writes it again.
    std::string text = xml.SaveToString();
    text.replace(text.find("\"1.0\""), 5, "\"0.9\"");
    const std::vector<uint8_t> older(text.begin(), text.end());
    platform::WriteFileBytes(name, older);
    EXPECT_FALSE(read.ReadFromFile(name));
    // The object held a full index from the first read. A refused read must empty it, or stale
    // nodes would be taken for the file's.
    EXPECT_TRUE(read.Nodes().empty());
    Convert(w, {name, {}, {}});
    EXPECT_EQ(Strings(Texts()), std::vector<std::string>{"NZ"});
    EXPECT_TRUE(read.ReadFromFile(name));
}

// The caller's ciphers, with the caller's key: the file is not plain, the same ciphers read it
// back, and a plain read of it finds no index.
TEST_F(SHXResolverTest, CallersCiphersEncipherTheIndex) {
    const std::string key = "caller's own key";
    // XOR with a repeating key undoes itself, (b ^ k) ^ k = b, so one function serves for both
    // writing and reading. The key is captured by copy, so the cipher does not depend on the local
    // string.
    const TkwCriptMethod cipher = [key](std::string_view s) {
        std::string out(s);
        for (size_t i = 0; i < out.size(); ++i) out[i] = char(out[i] ^ key[i % key.size()]);
        return out;
    };
    const std::string name = (fonts.Path() / "index.bin").string();
    platform::EmfWriter w = Pen();
    Word(w, "ZL", 0, 0);
    EXPECT_EQ(Strings(Convert(w, {name, cipher, cipher})), std::vector<std::string>{"ZL"});
    const std::vector<uint8_t> bytes = platform::ReadFileBytes(name);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("SHXFontsInfo"), std::string::npos);
    TkwSHXIndex plain(nullptr, nullptr);
    // The enciphered text must give a plain false, the same answer as for an old version, so that
    // a caller can simply rebuild.
    EXPECT_FALSE(plain.ReadFromFile(name));
    TkwSHXIndex ciphered(cipher, cipher);
    ASSERT_TRUE(ciphered.ReadFromFile(name));
    EXPECT_EQ(ciphered.Symbols().size(), 12u);

    // Read from the file alone: the font is gone.
    fs::remove(fontPath);
    // The word was already drawn into w, so only the index can supply the glyphs now.
    EXPECT_EQ(Strings(Convert(w, {name, cipher, cipher})), std::vector<std::string>{"ZL"});
}

// Two builders of one index file at once, one writing plain text and one a longer ciphered
// text: the file is always the whole text of one of them, never a mix.
TEST_F(SHXResolverTest, TwoBuildersAtOnceLeaveOneWholeFile) {
    const std::string name = (fonts.Path() / "shared.xml").string();
    // Trailing spaces double the length and still leave readable XML, so a builder without a
    // decipherer can read either text. A short text written over a long one would match neither.
    const TkwCriptMethod padded = [](std::string_view s) {
        return std::string(s) + std::string(s.size(), ' ');
    };
    TkwSHXIndex built(nullptr, nullptr);
    built.CreateForFonts(fonts.Path().string());
    // The file is compared byte for byte, so this index must go through the same steps as the one
    // OpenIndex writes, lines included.
    built.CreateIndexForLines();
    const std::string plain = built.WriteToText(), longer = padded(plain);
    for (int round = 0; round < 20; ++round) {
        // Without the removal, later rounds would find a finished index and nobody would build.
        fs::remove(name);
        std::vector<std::thread> builders;
        for (int i = 0; i < 4; ++i)
            builders.emplace_back([&, i] {
                // Odd builders write the padded text and even ones the plain, two of each a round.
                // The loop variable i is captured by value because it changes while the threads
                // start; the other locals outlive the join.
                TkwSHXIndex index(i % 2 ? padded : nullptr, nullptr);
                index.OpenIndex(name, fonts.Path().string());
            });
        // All are joined before the file is read, and because destroying a running std::thread
        // would end the process.
        for (std::thread& t : builders) t.join();
        const std::vector<uint8_t> bytes = platform::ReadFileBytes(name);
        const std::string file(bytes.begin(), bytes.end());
        ASSERT_TRUE(file == plain || file == longer) << "round " << round << ": " << file.size();
    }
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(fonts.Path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 2u) << "the font and the index: no temporary file left";
}

// A write that fails part way (here: the file size limit) leaves the index that was there.
TEST_F(SHXResolverTest, AFailedWriteLeavesTheOldIndexWhole) {
    const std::string name = (fonts.Path() / "index.xml").string();
    TkwSHXIndex index(nullptr, nullptr);
    index.CreateForFonts(fonts.Path().string());
    index.CreateIndexForLines();
    const std::string text = index.WriteToText();
    const std::vector<uint8_t> old(100, 'x');
    platform::WriteFileBytes(name, old);
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit small = was;
    // Half the text lets the write begin and then fail. Only the soft limit is lowered, so it can
    // be raised again without privileges.
    small.rlim_cur = text.size() / 2;
    // Passing the limit raises SIGXFSZ, which by default kills the process; ignored, the write
    // returns an error instead, which becomes the exception.
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // An EXPECT rather than an ASSERT, so that the limit and the handler, which hold for the whole
    // process, are restored even when nothing is thrown.
    EXPECT_THROW(index.WriteToFile(name), platform::Exception);
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(platform::ReadFileBytes(name), old);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(fonts.Path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 2u) << "no temporary file left";
}

// Damaged index files are no index: they are rebuilt, never trusted.
TEST_F(SHXResolverTest, DamagedIndexTextsAreRefused) {
    TkwSHXIndex built(nullptr, nullptr);
    built.CreateForFonts(fonts.Path().string());
    built.CreateIndexForLines();
    const std::string good = built.WriteToText();
    // Changes the first match only. A pattern that is not found is reported, since the text would
    // then be undamaged and its acceptance misleading.
    const auto damaged = [&](std::string_view from, std::string_view to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    TkwSHXIndex read(nullptr, nullptr);
    // The sound text must pass first, or the refusals below would prove nothing. It also fills the
    // index, so the first refusal has something to clear.
    EXPECT_TRUE(read.ReadFromText(good));
    // Each text has one fault: an index past the end, broken markup or a number out of range. Text
    // put after an opening tag joins the value there, so a count of 2 would become 1e192.
    for (const std::string& text :
         {damaged("<PrevNode>-1</PrevNode>", "<PrevNode>999</PrevNode>"),
          damaged("<SHXStartNodes>0", "<SHXStartNodes>77"), damaged("<Symbols>0", "<Symbols>99"),
          damaged("<Position>0", "<Position>40"), damaged("</SHXNodes>", ""),
          damaged("<Lines>", "<Lines<"), std::string("not xml at all"),
          // Counts and indexes beyond int32_t.
          damaged("<Lines>", "<Lines>1e19"), damaged("<Arcs>", "<Arcs>-3e10"),
          damaged("<PrevNode>-1</PrevNode>", "<PrevNode>-1e12</PrevNode>")}) {
        EXPECT_FALSE(read.ReadFromText(text));
        EXPECT_TRUE(read.Nodes().empty());
    }
}

}  // namespace
}  // namespace ravlin
