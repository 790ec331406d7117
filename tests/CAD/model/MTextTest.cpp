#include "CAD/model/MText.h"

#include <gtest/gtest.h>
#include <optional>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/ShxFontList.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ConverterFonts.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "DatabaseFixtures.h"
#include "platform/core/TextConversion.h"
#include "tests/CAD/base/ShxWriter.h"
#include "tests/support/ShxFolder.h"
#include "tests/support/TestFonts.h"

namespace ravlin {
namespace {

// "A" stands 10 units high on the base line in a box 6 wide and advances 8.
std::vector<uint8_t> MTextFont() {
    return shxtest::NormalFont({shxtest::Info("txt", 10, 2),
                                {'A', "", {1, 0xA4, 0x60, 0xAC, 0x68, 2, 0x80, 0}},
                                {'1', "", {1, 0xA4, 2, 0x80, 0}},
                                {'2', "", {1, 0xA4, 2, 0x80, 0}},
                                {'3', "", {1, 0xA4, 2, 0x80, 0}},
                                {' ', "", {2, 0x80, 0}}});
}

class MTextLoading : public ::testing::Test {
protected:
    void SetUp() override {
        qeltest::PinTestFonts();
        FreeEntityClassRegistry();
        RegisterModelClasses();
        dir.Write("txt.shx", MTextFont());
        shx.emplace(dir.Path().string(), "txt.shx");
        conv = MakeConverter();
        style = dynamic_cast<TkwDXFStyle*>(conv->StyleByName("SHX"));
        style->SetPrimaryFont("txt.shx");
        style->LoadHooks(conv.get());
        // What loading makes on first use, made before any count is taken.
        conv->LayerByName("0");
        conv->StyleByName("STANDARD");
    }
    void TearDown() override {
        conv.reset();
        shx.reset();
        FreeEntityClassRegistry();
    }

    template <class T = TkwDXFMText>
    T* MText(std::string_view text, double height = 4, uint8_t align = 1) {
        T* m = conv->MakeObject<T>();
        m->SetStyle(style);
        m->SetText(text);
        m->SetHeight(height);
        m->SetAlign(align);
        return m;
    }

    // The texts and lines of the MText's block.
    template <class T>
    std::vector<T*> Children(const TkwDXFMText* m) {
        std::vector<T*> found;
        const TkwDXFBlock* block = m->OwnBlock();
        for (int32_t i = 0; block && i < block->Count(); ++i)
            if (auto* e = dynamic_cast<T*>(block->GetEntity(i))) found.push_back(e);
        return found;
    }

    shxtest::TempFolder dir;
    std::optional<qeltest::ScopedShxFolder> shx;
    TkwConverterRef<TkwDXFConverter> conv;
    TkwDXFStyle* style = nullptr;
};

TEST_F(MTextLoading, AttachmentPlacesTheBlock) {
    // One line "A" at height 4 is 4 high; the rectangle of 10 is wider than the text.
    struct Case {
        uint8_t align;
        TFPoint offset;
    };
    const Case cases[] = {{1, {0, 0, 0}},  {2, {5, 0, 0}},  {3, {10, 0, 0}},
                          {4, {0, -2, 0}}, {5, {5, -2, 0}}, {6, {10, -2, 0}},
                          {7, {0, -4, 0}}, {8, {5, -4, 0}}, {9, {10, -4, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.align));
        TkwDXFMText* m = MText("A", 4, c.align);
        m->SetRectWidth(10);
        m->SetPoint({100, 50, 0});
        m->LoadHooks(conv.get());
        ASSERT_NE(m->OwnBlock(), nullptr);
        const TFRect b = m->OwnBlock()->Box();
        EXPECT_NEAR(b.Top - b.Bottom, 4, 1e-9);
        EXPECT_NEAR(m->OwnBlock()->Offset().X, c.offset.X, 1e-9);
        EXPECT_NEAR(m->OwnBlock()->Offset().Y, c.offset.Y, 1e-9);
        // The block's top left corner lies at the insertion point less the offset.
        EXPECT_NEAR(m->Box().Top, 50 - c.offset.Y + b.Top, 1e-9);
        EXPECT_NEAR(m->Box().Left, 100 - c.offset.X + b.Left, 1e-9);
        // The text, 2.4 wide, stands at the insertion point by its left edge, its middle or
        // its right edge, and by its top, its middle or its bottom (lines move in single
        // precision).
        const int column = (c.align - 1) % 3, row = (c.align - 1) / 3;
        EXPECT_NEAR(m->Box().Left, 100 - 1.2 * column, 1e-6);
        EXPECT_NEAR(m->Box().Right, 102.4 - 1.2 * column, 1e-6);
        EXPECT_NEAR(m->Box().Top, 50 + 2 * row, 1e-6);
        EXPECT_NEAR(m->Box().Bottom, 46 + 2 * row, 1e-6);
    }
}

// Lines are placed before they are aligned: a line the alignment moves is loaded again where it
// goes, one it leaves keeps the text its placing made. "AAA" is 8.8 long and "A" 2.4 (in the
// block's own units); centred they share a middle, right-aligned a right edge.
TEST_F(MTextLoading, AlignedLinesStandWhereTheAlignmentMovesThem) {
    struct Case {
        uint8_t align;
        double left, right;  // of the second line
    };
    const Case cases[] = {{1, 0, 2.4},   {2, 3.2, 5.6}, {3, 6.4, 8.8},
                          {5, 3.2, 5.6}, {9, 6.4, 8.8}, {7, 0, 2.4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.align));
        TkwDXFMText* m = MText("AAA\\PA", 4, c.align);
        m->LoadHooks(conv.get());
        const auto texts = Children<TkwDXFText>(m);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_NEAR(texts[0]->Box().Left, 0, 1e-6);
        EXPECT_NEAR(texts[0]->Box().Right, 8.8, 1e-6);
        EXPECT_NEAR(texts[1]->Box().Left, c.left, 1e-6);
        EXPECT_NEAR(texts[1]->Box().Right, c.right, 1e-6);
        EXPECT_NEAR(texts[1]->StartPoint().X, c.left, 1e-6);
    }
}

TEST_F(MTextLoading, FormattedTextBecomesRunsAndBars) {
    TkwDXFMText* m = MText("1\\S1/2;");
    m->LoadHooks(conv.get());
    const auto texts = Children<TkwDXFText>(m);
    ASSERT_EQ(texts.size(), 3u);
    for (const TkwDXFText* t : texts) {
        EXPECT_TRUE(t->InsideMText());
        EXPECT_EQ(t->TextParse(), nullptr);  // the layout record lives only while parsing
        EXPECT_FALSE(IsBadFRect(t->Box()));
    }
    EXPECT_EQ(texts[1]->Text(), "1");
    EXPECT_TRUE(texts[1]->Font().Style().Contains(fmUnderline));
    EXPECT_LT(texts[2]->Box().Top, texts[1]->Box().Bottom + 1e-9);

    TkwDXFMText* bar = MText("\\S#3;");
    bar->LoadHooks(conv.get());
    EXPECT_EQ(Children<TkwDXFText>(bar).size(), 1u);
    EXPECT_EQ(Children<TkwDXFLine>(bar).size(), 1u);

    // Nothing but blanks lays nothing out.
    TkwDXFMText* blank = MText("  ");
    blank->LoadHooks(conv.get());
    EXPECT_TRUE(IsBadFRect(blank->Box()));
}

TEST_F(MTextLoading, HeightZeroTakesTheDrawingTextSize) {
    conv->HeadVarStructPtr()->TextSize = 2.5;
    TkwDXFMText* m = MText("A^IA", 0);
    m->LoadHooks(conv.get());
    const auto texts = Children<TkwDXFText>(m);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->Height(), 2.5);
    EXPECT_FALSE(IsBadFRect(m->Box()));
    EXPECT_TRUE(std::isfinite(texts[1]->Box().Left));
    EXPECT_GT(texts[1]->Box().Left, texts[0]->Box().Right);
}

TEST_F(MTextLoading, DirectionVectorOrAngleTurnsTheBlock) {
    TkwDXFMText* m = MText("AA");
    m->SetPoint1({0, 1, 0});
    m->LoadHooks(conv.get());
    // Turned a quarter: "AA" (5.6 long, 4 high below its top line) runs up from the
    // insertion point and hangs to its right.
    EXPECT_NEAR(m->Box().Left, 0, 1e-9);
    EXPECT_NEAR(m->Box().Right, 4, 1e-9);
    EXPECT_NEAR(m->Box().Top, 5.6, 1e-9);
    // A direction equal to the extrusion is no direction.
    TkwDXFMText* same = MText("AA");
    same->SetPoint1({0, 0, 1});
    same->LoadHooks(conv.get());
    EXPECT_NEAR(same->Box().Bottom, -4, 1e-9);
    // A given angle wins over the direction.
    m->SetAngle(0);
    EXPECT_FALSE(m->HasPoint1());
    m->LoadHooks(conv.get());
    EXPECT_NEAR(m->Box().Bottom, -4, 1e-9);
}

// A file keeps an MText seen from below as its extrusion (0, 0, -1) with a direction in the
// world: its insertion point is a world point, and its lines run along the direction with the
// extrusion's turn. Without a direction the text runs along the x axis of its own system, which
// points to the world's left.
TEST_F(MTextLoading, NegativeExtrusionMirrorsTheBlockAboutItsInsertionPoint) {
    struct Case {
        const char* name;
        bool direction;
        double left, top, right, bottom;
    } cases[] = {
        // "AA" is 5.6 long and hangs 4 below its top line, which the turn puts above it.
        {"direction along x", true, 100, 54, 105.6, 50},
        {"no direction", false, 94.4, 50, 100, 46},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TkwDXFMText* m = MText("AA");
        m->SetPoint({100, 50, 0});
        m->SetExtrusion({0, 0, -1});
        if (k.direction) m->SetPoint1({1, 0, 0});
        m->LoadHooks(conv.get());
        EXPECT_NEAR(m->Box().Left, k.left, 1e-6);
        EXPECT_NEAR(m->Box().Top, k.top, 1e-6);
        EXPECT_NEAR(m->Box().Right, k.right, 1e-6);
        EXPECT_NEAR(m->Box().Bottom, k.bottom, 1e-6);
    }
}

TEST_F(MTextLoading, RebuildingAndDroppingFreeTheBlockAndItsRuns) {
    const int32_t before = conv->ObjectsCount();
    TkwDXFMText* m = MText("A\\PA\\PA");
    m->LoadHooks(conv.get());
    ASSERT_FALSE(IsBadFRect(m->Box()));
    const int32_t loaded = conv->ObjectsCount();
    EXPECT_GT(loaded, before + 3);
    m->LoadHooks(conv.get());
    ASSERT_FALSE(IsBadFRect(m->Box()));
    EXPECT_EQ(conv->ObjectsCount(), loaded);
    TkwDXFBlock* block = m->OwnBlock();
    conv->DropObject(m);
    EXPECT_FALSE(conv->Holds(block));
    EXPECT_EQ(conv->ObjectsCount(), before);
}

// The bytes of a value, in hexadecimal: layouts compared to the bit.
template <class T>
std::string Bits(const T& value) {
    std::string out;
    const auto* b = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof value; ++i)
        out += "0123456789abcdef"[b[i] >> 4], out += "0123456789abcdef"[b[i] & 15];
    return out;
}

// An MText's box and its block's texts to the bit: place, matrix, size, face, Unicode form.
std::string BlockBits(const TkwDXFMText& m) {
    std::string out = Bits(m.Box()) + "\n";
    const TkwDXFBlock* block = m.OwnBlock();
    for (int32_t i = 0; block && i < block->Count(); ++i) {
        const TkwDXFEntity* e = block->GetEntity(i);
        out += Bits(e->Box());
        if (auto* t = dynamic_cast<const TkwDXFText*>(e))
            out += " [" + t->Text() + "] " + Bits(t->GetMatrix()) + " " + Bits(t->StartPoint()) +
                   " " + Bits(t->Height()) + " " + Bits(t->Scale()) + " " + t->Font().Name() + " " +
                   platform::Utf16ToUtf8(t->UnicodeText());
        out += "\n";
    }
    return out;
}

// A wrap's probe is measured without loading a text entity unless the database's font event
// must be told about one. Both ways give each run the same measure, so the same block to the
// bit: faces of TrueType and SHX, a face of none, slant, width, specials, non-breaking spaces,
// Unicode codes, stacks, a height of 0, ANSI codes of an import.
TEST_F(MTextLoading, ProbesMeasuredWithoutLoadingATextMeasureAsTheirLoad) {
    TkwDXFStyle* tt = dynamic_cast<TkwDXFStyle*>(conv->StyleByName("TT"));
    tt->SetPrimaryFont("arial.ttf");
    tt->SetFontName("Arial");
    tt->LoadHooks(conv.get());
    TkwDXFStyle* upsideDown = dynamic_cast<TkwDXFStyle*>(conv->StyleByName("UPSIDEDOWN"));
    upsideDown->SetPrimaryFont("arial.ttf");
    upsideDown->SetFontName("Arial");
    upsideDown->SetUpsideDown(true);
    upsideDown->LoadHooks(conv.get());
    conv->HeadVarStructPtr()->TextSize = 2.5;
    struct Case {
        const char* text;
        TkwDXFStyle* style;  // the SHX one when null
        double height;
        double width;
        bool import;
    };
    const Case cases[] = {
        {"AAA AA A AAAA AA A AAA", nullptr, 4, 20, false},
        {"Some words to wrap, then some more words to wrap", tt, 4, 30, false},
        {"{\\Farial|b1;bold words} then {\\fDejaVu Sans|i1;italic ones} A AA", nullptr, 4, 25,
         false},
        {"{\\Ftxt.shx;AA AAA} words {\\F;of no face} A {\\F;AA} AAA", tt, 4, 20, false},
        {"{\\Farial|b1;bold words that wrap} {\\fDejaVu Sans Mono|i1;and italic ones that wrap}",
         tt, 4, 25, false},
        {"\\Q20;slanted words go on \\Q0;upright", tt, 3, 15, false},
        {"\\W2;wide words \\W0.5;narrow words on", nullptr, 4, 30, false},
        {"%%d%%p%%c words %%u and more %%%% words", tt, 4, 15, false},
        {"A\\~A\\~A A\\~AA A A\\~A", nullptr, 4, 15, false},
        {"\\U+00B0 degrees \\U+4E2D\\U+6587 and \\M+1A2B4 words", tt, 4, 12, false},
        {"A \\S1^2; AA \\S3/4; A \\S1#2; AAA", nullptr, 4, 12, false},
        {"upside down words, wrapped and wrapped", upsideDown, 4, 15, false},
        {"height from the drawing, wrapped", tt, 0, 10, false},
        {"%%173 words %%d and %%127 more words", tt, 4, 15, true},
        {"A\\PAA AA\\P\\pi2,l4;AAA AAA A", nullptr, 4, 14, false},
    };
    auto layout = [&](const Case& c) {
        TkwDXFMText* m = MText(c.text, c.height);
        if (c.style) m->SetStyle(c.style);
        m->SetRectWidth(c.width);
        m->LoadHooks(conv.get());
        return BlockBits(*m);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        conv->SetImportMode(c.import ? imImport : imView);
        conv->OnFindFont = nullptr;
        const std::string unloaded = layout(c);
        // A font event that names the face it is given: the probes are loaded.
        conv->OnFindFont = [](TkwDXFEntity*, TkwDXFConverter*, bool, std::string&,
                              std::string_view) {};
        const std::string loaded = layout(c);
        EXPECT_EQ(unloaded, loaded);
        EXPECT_GT(std::count(loaded.begin(), loaded.end(), '\n'), 2) << "the text wraps";
    }
    conv->OnFindFont = nullptr;
    conv->SetImportMode(imView);
}

// MTexts of one line measure alike with probes unloaded and loaded: each run measured when
// read and once more after the wrap, whose measure starts from the height, metrics and
// default-face mark the first one gave; faces found and taken in another's place, mirrored
// styles, the drawing's text size.
TEST_F(MTextLoading, OneLineProbesMeasuredWithoutLoadingATextMeasureAsTheirLoad) {
    auto trueType = [&](const char* name, const char* face, bool backward, bool upsideDown) {
        auto* s = dynamic_cast<TkwDXFStyle*>(conv->StyleByName(name));
        s->SetPrimaryFont(std::string(face) + ".ttf");
        s->SetFontName(face);
        s->SetBackward(backward);
        s->SetUpsideDown(upsideDown);
        s->LoadHooks(conv.get());
        return s;
    };
    TkwDXFStyle* tt = trueType("TT", "Arial", false, false);
    TkwDXFStyle* mirrored = trueType("MIRRORED", "Arial", true, true);
    TkwDXFStyle* missing = trueType("MISSING", "No Such Face", false, false);
    conv->HeadVarStructPtr()->TextSize = 2.5;
    struct Case {
        const char* text;
        TkwDXFStyle* style;  // the SHX one when null
        double height;
    };
    const Case cases[] = {
        {"AAA AA", nullptr, 4},
        {"AAA AA", nullptr, 0},
        {"one line", tt, 4},
        {"one line, the drawing's height", tt, 0},
        {"one line, mirrored", mirrored, 4},
        {"one line, mirrored, the drawing's height", mirrored, 0},
        {"a face taken in its place", missing, 4},
        {"a face taken in its place", missing, 0},
        {"two {\\fArial|b1;faces} {\\H2x;and} sizes", tt, 3},
        {"two {\\Ftxt.shx;AA} {\\F;faces}", mirrored, 3},
        {"%%d specials %%p", missing, 0},
        {"{\\fNo Such Face;missing} {\\fDejaVuSans.ttf;a face by its file}", tt, 3},
        {"{\\fDejaVuSans.ttf;a face by its file} {\\fNo Such Face;missing}", missing, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string laidOut[2];
        for (bool loaded : {false, true}) {
            conv->OnFindFont = nullptr;
            // A font event that names the face it is given: the probes are loaded.
            if (loaded)
                conv->OnFindFont = [](TkwDXFEntity*, TkwDXFConverter*, bool, std::string&,
                                      std::string_view) {};
            TkwDXFMText* m = MText(c.text, c.height);
            if (c.style) m->SetStyle(c.style);
            m->LoadHooks(conv.get());
            laidOut[loaded] = BlockBits(*m);
        }
        EXPECT_EQ(laidOut[0], laidOut[1]);
    }
    conv->OnFindFont = nullptr;
}

// A run of non-breaking spaces is laid out as dots, which have ink, and shown as blanks: its
// text keeps the blanks and the dots' box, whether the wrap placed it or the block loads it.
TEST_F(MTextLoading, NonBreakingSpacesKeepTheBoxOfDots) {
    TkwDXFStyle* tt = dynamic_cast<TkwDXFStyle*>(conv->StyleByName("TT"));
    tt->SetPrimaryFont("arial.ttf");
    tt->SetFontName("Arial");
    tt->LoadHooks(conv.get());
    for (const char* text : {"A\\~A", "Aa\\~\\~aA", "wrapped words A\\~A and words A\\~\\~A"}) {
        SCOPED_TRACE(text);
        TkwDXFMText* m = MText(text);
        m->SetStyle(tt);
        m->SetRectWidth(12);
        m->LoadHooks(conv.get());
        int blanks = 0;
        for (const TkwDXFText* t : Children<TkwDXFText>(m)) {
            if (t->Text().find_first_not_of(' ') != std::string::npos) continue;
            ++blanks;
            EXPECT_TRUE(t->UnicodeText().empty());
            EXPECT_FALSE(IsBadFRect(t->Box()));
            EXPECT_GT(t->Box().Top - t->Box().Bottom, 0);
        }
        EXPECT_GT(blanks, 0);
    }
}

// The texts of an MText's block take the line type that a text loaded alone takes (the table's
// BYLAYER), not the MText's own: texts placed by the wrap and loaded there, and texts loaded
// when the block is made.
TEST_F(MTextLoading, BlockTextsTakeTheLineTypeOfATextLoadedAlone) {
    const double dashes[] = {0.5, -0.25};
    TkwDXFEntity* dashed = conv->AddStandardLineType("DASHED", true, 1, dashes);
    TkwDXFEntity* byLayer = conv->AddStandardLineType("BYLAYER", false, -1, {});
    auto lone = MakeEntity<TkwDXFText>();
    lone->SetText("A");
    lone->AfterLoad(conv.get());
    ASSERT_EQ(lone->LineType(), byLayer);
    for (const char* text : {"AA", "AAA AA A AAAA AA A AAA", "A\\PAA\\P{\\H2x;A}"}) {
        SCOPED_TRACE(text);
        TkwDXFMText* m = MText(text);
        m->SetLineType(dashed);
        m->SetRectWidth(20);
        m->LoadHooks(conv.get());
        const std::vector<TkwDXFText*> texts = Children<TkwDXFText>(m);
        ASSERT_FALSE(texts.empty());
        for (const TkwDXFText* t : texts) EXPECT_EQ(t->LineType(), byLayer);
    }
}

TEST_F(MTextLoading, LayoutIsMadeWhenFirstAskedAndOncePerLoad) {
    TkwDXFMText* m = MText("A\\PA");
    m->SetPoint({10, 20, 0});
    const int32_t before = conv->ObjectsCount();
    m->LoadHooks(conv.get());
    // Loading only marks the layout due: no runs yet.
    EXPECT_TRUE(m->LayoutDue());
    EXPECT_EQ(conv->ObjectsCount(), before);
    // Each way in makes it: the box, the block, and a drawing pass.
    using TAsk = void (*)(TkwDXFMText&, TkwDXFConverter&);
    const std::pair<const char*, TAsk> asks[] = {
        {"box", [](TkwDXFMText& e, TkwDXFConverter&) { (void)e.Box(); }},
        {"own block", [](TkwDXFMText& e, TkwDXFConverter&) { (void)e.OwnBlock(); }},
        {"insert block", [](TkwDXFMText& e, TkwDXFConverter&) { (void)e.InsertBlock(); }},
        {"drawing", [](TkwDXFMText& e, TkwDXFConverter& c) {
             e.IterateFiltered(
                 &c, [](TkwDXFEntity*) { return 0; }, nullptr);
         }}};
    for (const auto& [name, ask] : asks) {
        SCOPED_TRACE(name);
        m->LoadHooks(conv.get());
        ask(*m, *conv);
        EXPECT_FALSE(m->LayoutDue());
        EXPECT_EQ(Children<TkwDXFText>(m).size(), 2u);
        EXPECT_NEAR(m->Box().Left, 10, 1e-6);
        EXPECT_NEAR(m->Box().Top, 20, 1e-6);
    }

    // A block measuring its MText after the load lays it out once: the runs stay the ones made.
    auto* block = conv->MakeObject<TkwDXFBlock>();
    block->SetName("B");
    TkwDXFMText* inside = MText("A A A");
    ASSERT_GE(block->AddEntity(inside), 0);
    inside->LoadHooks(conv.get());
    (void)inside->Box();
    const std::vector<TkwDXFText*> runs = Children<TkwDXFText>(inside);
    ASSERT_FALSE(runs.empty());
    std::vector<TkwStoreRef> refs;
    for (TkwDXFText* run : runs) refs.push_back(conv->RefOf(run));
    block->SetIsLoaded(false);
    block->LoadHooks(conv.get());
    // By reference, not by address: a run made again may take a freed one's place.
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(conv->Resolve(refs[i]), runs[i]);
    EXPECT_FALSE(IsBadFRect(block->Box()));
    EXPECT_NEAR(block->Box().Left, inside->Box().Left, 1e-9);
    // A block loaded before its MText lays the MText out for its box.
    auto* late = conv->MakeObject<TkwDXFBlock>();
    late->SetName("C");
    TkwDXFMText* unloaded = MText("A");
    unloaded->AttachConverter(conv.get());
    ASSERT_GE(late->AddEntity(unloaded), 0);
    late->LoadHooks(conv.get());
    EXPECT_FALSE(unloaded->LayoutDue());
    EXPECT_FALSE(IsBadFRect(late->Box()));
}

TEST_F(MTextLoading, UnderlineCodesMakeTheTextAnMText) {
    const std::pair<const char*, const char*> cases[] = {
        {"%%uabc%%u", "\\Labc\\l"},
        {"%%U abc %%U", "\\L abc \\l"},
        {"%%oA%%o%%uA", "\\OA\\o\\LA"},
    };
    for (auto [given, mtext] : cases) {
        SCOPED_TRACE(given);
        const int32_t before = conv->ObjectsCount();
        auto t = MakeEntity<TkwDXFText>();
        t->SetStyle(style);
        t->SetText(given);
        t->SetHeight(2.5);
        t->SetPoint({1, 2, 0});
        t->LoadHooks(conv.get());
        ASSERT_NE(t->MText(), nullptr);
        EXPECT_EQ(t->MText()->Text(), mtext);
        EXPECT_EQ(t->MText()->Align(), TkwDXFMText::AlignTextConversion);
        EXPECT_EQ(t->Box(), t->MText()->Box());
        EXPECT_FALSE(IsBadFRect(t->Box()));
        // A second load rebuilds the MText in place of the first.
        const int32_t loaded = conv->ObjectsCount();
        t->LoadHooks(conv.get());
        EXPECT_EQ(conv->ObjectsCount(), loaded);
        // Drawing reaches the MText's texts, not the text itself.
        std::vector<TkwCADEntities> seen;
        t->IterateFiltered(
            conv.get(),
            [&](TkwDXFEntity* e) {
                seen.push_back(e->EntType());
                return 0;
            },
            nullptr);
        EXPECT_EQ(seen, std::vector<TkwCADEntities>{ceMText});
        t.reset();
        EXPECT_EQ(conv->ObjectsCount(), before);
    }
    auto plain = MakeEntity<TkwDXFText>();
    plain->SetStyle(style);
    plain->SetText("abc");
    plain->AfterLoad(conv.get());
    EXPECT_EQ(plain->MText(), nullptr);
}

// Only the over- and underline codes, and in an import the diameter's Unicode codes, make a
// text an MText: a percent sign or a backslash of anything else leaves it a text.
TEST_F(MTextLoading, OnlyLineAndImportedDiameterCodesMakeAnMText) {
    const struct {
        const char* text;
        bool import, mtext;
    } cases[] = {
        {"50%", false, false},        {"%%d5 %%p1", false, false},  {"a\\Pb", false, false},
        {"%%u", false, true},         {"x%%Oy", false, true},       {"\\U+2205 5", true, true},
        {"\\u+00d8", true, true},     {"\\U+2205 5", false, false}, {"\\U+00B0", true, false},
        {"plain words", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        conv->SetImportMode(c.import ? imImport : imView);
        auto t = MakeEntity<TkwDXFText>();
        t->SetStyle(style);
        t->SetText(c.text);
        t->SetHeight(2.5);
        t->AfterLoad(conv.get());
        EXPECT_EQ(t->MText() != nullptr, c.mtext);
    }
    conv->SetImportMode(imView);
}

TEST_F(MTextLoading, ToleranceTakesItsDimensionStyle) {
    TkwDXFEntity* entry = conv->DimensionStyleByName("STANDARD");
    auto* dim = dynamic_cast<IkwDimStyleLink*>(entry);
    ASSERT_NE(dim, nullptr);
    TkwDimStyle props;
    props.Txt = 0.18;
    props.Gap = 0.09;
    dim->SetDimProps(props);
    dim->SetTextStyle(style);

    auto* tol = conv->MakeObject<TkwDXFTolerance>();
    tol->SetText("A%%vA");
    tol->LoadHooks(conv.get());
    EXPECT_EQ(tol->DimStyle(), entry);
    EXPECT_EQ(tol->Style(), style);
    EXPECT_DOUBLE_EQ(tol->Height(), 0.18);
    EXPECT_DOUBLE_EQ(tol->GAP(), 0.09);
    // Two cells: one separator and one frame, in the dimension line colour.
    const auto frames = Children<TkwDXFPolyline>(tol);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->ColorCAD(), ByLayerColorCAD());
    EXPECT_EQ(Children<TkwDXFLine>(tol).size(), 1u);
    const TFRect single = tol->Box();
    ASSERT_FALSE(IsBadFRect(single));
    EXPECT_DOUBLE_EQ(tol->GetBasePoint().Y, tol->OwnBlock()->Offset().Y - 0.18);

    // The overall scale doubles the frame and raises it by twice the height.
    tol->SetDimScaleOverall(2);
    tol->LoadHooks(conv.get());
    const TFRect doubled = tol->Box();
    EXPECT_NEAR(doubled.Right - doubled.Left, 2 * (single.Right - single.Left), 1e-9);
    EXPECT_NEAR(doubled.Top - doubled.Bottom, 2 * (single.Top - single.Bottom), 1e-9);
    EXPECT_DOUBLE_EQ(tol->GetBasePoint().Y, tol->OwnBlock()->Offset().Y - 2 * 0.18);
    EXPECT_EQ(tol->Scale(), (TFPoint{1, 1, 1}));

    // A gap next to 0 is no override.
    tol->SetGAP(0.5);
    EXPECT_DOUBLE_EQ(tol->GAP(), 0.5);
    tol->SetGAP(0.0000005);
    EXPECT_FALSE(tol->HasGAP());
    EXPECT_DOUBLE_EQ(tol->GAP(), 0.09);
}

TEST_F(MTextLoading, ToleranceScaleOfZeroReadsAsOne) {
    auto* dim = dynamic_cast<IkwDimStyleLink*>(conv->DimensionStyleByName("STANDARD"));
    ASSERT_NE(dim, nullptr);
    TkwDimStyle props;
    props.Txt = 1;
    dim->SetDimProps(props);
    auto* tol = conv->MakeObject<TkwDXFTolerance>();
    tol->SetText("A");
    tol->LoadHooks(conv.get());
    EXPECT_EQ(tol->ScaleFactor(), 1);
    EXPECT_FALSE(IsBadFRect(tol->Box()));
    tol->SetDimScaleOverall(0);
    EXPECT_EQ(tol->ScaleFactor(), 1);
}

TEST_F(MTextLoading, ToleranceExtendedDataCarriesItsOverrides) {
    auto* tol = conv->MakeObject<TkwDXFTolerance>();
    tol->SetHeight(2.5);
    tol->SetDimScaleOverall(2);
    TkwCADExtendedData data;
    EXPECT_TRUE(tol->GetExtData(data, "ACAD"));
    // No text style of a handle: no 340 pair.
    std::vector<int32_t> codes;
    for (int32_t i = 0; i < data.DataCount(); ++i) codes.push_back(data.GetDataCode(i));
    EXPECT_EQ(codes,
              (std::vector<int32_t>{1001, 1000, 1002, 1070, 1070, 1070, 1040, 1070, 1040, 1002}));
    TkwCADExtendedData other;
    EXPECT_FALSE(tol->GetExtData(other, "OTHER") && other.DataCount() > 0 &&
                 other.Item(0).Bytes == "ACAD");
}

}  // namespace
}  // namespace ravlin
