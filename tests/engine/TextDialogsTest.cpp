// The "Selected Text" and "Block with  Attributes" dialogs: font types, spinning, copying and
// what is kept in the font-type file.
#include "engine/TextDialogs.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <fstream>

#include "CAD/model/Attributes.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/TextStyle.h"
#include "NavigatorFixtures.h"
#include "tests/support/TextFiles.h"

using namespace navtest;
namespace fs = std::filesystem;

namespace {

// An attribute in a given text style, as a loaded drawing links them.
class StyledAttrib : public TkwDXFAttrib {
public:
    // Points to a style the attribute does not own, so the style has to outlive it. Null stands
    // for an attribute without a text style, which the first case of the font test relies on.
    TkwDXFEntity* Style = nullptr;
    TkwDXFEntity* GetTextStyle() const override { return Style; }
};

// Gives each test its own font-type file, loaded into a dictionary of its own, and styles for
// three fonts that the file does not name. A test can therefore change types and look at both the
// dictionary and the file without touching another test.
class TextDialogsTest : public ::testing::Test {
protected:
    // Qt widgets can only be built once an application object exists, so this comes before any
    // test body makes a dialog.
    TextDialogsTest() { App(); }
    void SetUp() override {
        // The running test's name is part of the file name, so tests run side by side do not
        // overwrite each other's file.
        file =
            fs::temp_directory_path() /
            ("qel-dialogs-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt");
        fs::remove(file);
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the next line loads it.
        std::ofstream(file) << "[Fonts]\nHEB=Windows\nDOSFONT=DosEnglish\n";
        LoadHebFonts(file.string(), dictionary);
        // Taken after the load, this is the content a test compares with to show that a dialog
        // wrote nothing.
        written = Text();
        hebrew = Style("hebrew.shx");
        other = Style("other.shx");
        arial = Style("arial.ttf");
    }
    void TearDown() override {
        // The dictionary is a member and dies with the fixture, so the pointer to it is cleared
        // first.
        SetFontTypeDictionary(nullptr);
        fs::remove(file);
    }
    std::string Text() const { return qeltest::ReadFile(file); }
    // The vector keeps the style alive and the caller gets a plain pointer. That pointer stays
    // good when the vector grows, because only the owning handles move.
    TkwDXFStyle* Style(const std::string& font) {
        auto& s = styles.emplace_back(MakeEntity<TkwDXFStyle>());
        s->SetPrimaryFont(font);
        return s.get();
    }
    // The insert takes the attribute over, so the plain pointer is fetched before the move. A
    // negative index from the add would mean that the insert did not take it.
    StyledAttrib* Attrib(TkwDXFInsert& insert, const std::string& tag, const std::string& text,
                         TkwDXFStyle* style) {
        auto a = MakeEntity<StyledAttrib>();
        a->SetTag(tag);
        a->SetText(text);
        a->Style = style;
        StyledAttrib* raw = a.get();
        EXPECT_GE(AddOwnedEntity(&insert, std::move(a)), 0);
        return raw;
    }

    fs::path file;
    TkwFontTypeDictionary dictionary;
    std::string written;
    std::vector<TkwOwned<TkwDXFStyle>> styles;
    TkwDXFStyle *hebrew = nullptr, *other = nullptr, *arial = nullptr;
};

TEST_F(TextDialogsTest, TextOpensWithItsFontsTypeAndSpinsThroughAllFive) {
    struct Case {
        TkwDXFStyle* style;
        fntType type;
        // No style at all and a font missing from the file both open as Dos Hebrew, while the .ttf
        // font opens as True Type.
        const char* name;
    } cases[] = {{nullptr, DosHebrew, "Dos Hebrew"},
                 {arial, TrueType, "True Type"},
                 {other, DosHebrew, "Dos Hebrew"}};
    for (const Case& c : cases) {
        StyledAttrib text;
        text.Style = c.style;
        const TkwTextFont font = TextFontOf(text);
        EXPECT_EQ(OpeningFontType(font), c.type) << font.Name;
        EXPECT_FALSE(font.Backward);
    }
    // A font the file names opens with its type.
    StyledAttrib text;
    // The file says HEB=Windows, and heb.shx finds that entry: the extension is dropped and the
    // case of the letters does not matter.
    text.Style = Style("heb.shx");
    EXPECT_EQ(OpeningFontType(TextFontOf(text)), WindowsHeb);

    TfrmText dialog;
    EXPECT_EQ(dialog.windowTitle(), "Selected Text");
    dialog.SetText("(abc)", "ARIAL", TrueType, false);
    EXPECT_EQ(dialog.TypeText(), "True Type");
    EXPECT_EQ(dialog.ShownText(), "(abc)");  // neither mirrored nor turned round
    std::vector<QString> seen;
    // Five steps make one full round, so the last one lands on the opening type, True Type, again.
    for (int i = 0; i < 5; ++i) {
        dialog.SpinDown();
        seen.push_back(dialog.TypeText());
    }
    EXPECT_EQ(seen, (std::vector<QString>{"Dos Hebrew", "Dos English", "Dos English Reversed",
                                          "Windows", "True Type"}));
    // Up is the reverse of down: True Type goes to Windows, and the step down after it restores
    // True Type, so the confirm finds the type unchanged.
    dialog.SpinUp();
    EXPECT_EQ(dialog.TypeText(), "Windows");
    dialog.SpinDown();
    KeepGrab(dialog, "dialog-selected-text");
    dialog.Confirm();
    EXPECT_EQ(Text(), written);  // back to where it started: nothing is written
}

TEST_F(TextDialogsTest, ChangedTypeIsKeptForTheFont) {
    TfrmText dialog;
    dialog.SetText("t", "DOSFONT", DosEnglish, false);
    EXPECT_EQ(dialog.ShownText(), QString::fromUtf8("\u05D0"));  // t is alef on the keyboard
    // Dos Hebrew stands just before Dos English in the round, so one step up reaches it.
    dialog.SpinUp();
    dialog.Confirm();
    // Confirming updates the dictionary in memory as well as the line in the file, so both are
    // checked.
    EXPECT_EQ(dictionary.at("DOSFONT"), DosHebrew);
    EXPECT_NE(Text().find("DOSFONT=DosHebrew"), std::string::npos);
}

TEST_F(TextDialogsTest, CopyPutsTheShownTextOnTheClipboard) {
    std::string ansi;
    // The writer holds a reference to the local string, so it has to be taken away again before
    // the test returns.
    SetClipboardWriter([&](const std::string& bytes) { ansi = bytes; });
    TfrmText dialog;
    dialog.SetText("\u05D0\u05D1", "HEB", WindowsHeb, false);
    dialog.CopyText();
    // Alef, bet is shown turned round as bet, alef. The clipboard gets that shown order, and the
    // ANSI bytes E1 E0 are the same two letters in the Windows Hebrew code page.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("\u05D1\u05D0"));
    EXPECT_EQ(ansi, "\xE1\xE0");
    SetClipboardWriter(nullptr);
}

TEST_F(TextDialogsTest, BlockWithoutAttributesShowsNoGrid) {
    auto insert = MakeEntity<TkwDXFInsert>();
    TfrmGrid grid;
    EXPECT_FALSE(grid.SetBlock(insert.get()));
    // An entity that is no insert is refused with the same answer as an insert without attributes.
    auto line = MakeEntity<TkwDXFLine>();
    EXPECT_FALSE(grid.SetBlock(line.get()));
}

TEST_F(TextDialogsTest, AttributesOfOneFontChangeTogetherAndEachRowIsItsOwn) {
    auto insert = MakeEntity<TkwDXFInsert>();
    Attrib(*insert, "ROOM", "\u05D0\u05D1", hebrew);
    Attrib(*insert, "FLOOR", "\u05D2", hebrew);
    Attrib(*insert, "NOTE", "(x)", other);
    Attrib(*insert, "TITLE", "Plan", arial);
    TfrmGrid grid;
    ASSERT_TRUE(grid.SetBlock(insert.get()));
    EXPECT_EQ(grid.windowTitle(), " Block:   ");
    ASSERT_EQ(grid.Grid()->rowCount(), 4);
    EXPECT_EQ(grid.Grid()->item(0, 0)->text(), "ROOM");
    EXPECT_EQ(grid.Grid()->item(3, 0)->text(), "TITLE");
    EXPECT_EQ(grid.TypeText(), "Dos Hebrew");
    EXPECT_EQ(grid.ValueText(2), ")x(");   // Dos Hebrew mirrors brackets
    EXPECT_EQ(grid.ValueText(3), "Plan");  // a TrueType text stays as it is
    // The spin on the first row changes both attributes of its font, nothing else.
    grid.Grid()->setCurrentCell(0, 1);
    // Three steps down from Dos Hebrew pass Dos English and Dos English Reversed and stop at
    // Windows.
    for (int i = 0; i < 3; ++i) grid.SpinDown();
    EXPECT_EQ(grid.TypeText(), "Windows");
    EXPECT_EQ(grid.Attributes()[0].ft, WindowsHeb);
    EXPECT_EQ(grid.Attributes()[1].ft, WindowsHeb);
    EXPECT_EQ(grid.Attributes()[2].ft, DosHebrew);
    EXPECT_EQ(grid.ValueText(0), QString::fromUtf8("\u05D1\u05D0"));
    // The last row shows and changes its own attribute's type.
    grid.Grid()->setCurrentCell(3, 1);
    EXPECT_EQ(grid.TypeText(), "True Type");
    grid.SpinUp();
    EXPECT_EQ(grid.Attributes()[3].ft, WindowsHeb);
    EXPECT_EQ(grid.Attributes()[0].ft, WindowsHeb);
    EXPECT_EQ(grid.Grid()->rowCount(), 4);  // rows are neither added nor deleted
    KeepGrab(grid, "dialog-block-attributes");
}

TEST_F(TextDialogsTest, GridKeepsChangedTypesWhenItGoes) {
    auto insert = MakeEntity<TkwDXFInsert>();
    // The font other.shx is not in the file, so its attribute opens as Dos Hebrew.
    Attrib(*insert, "A", "x", other);
    {
        // The inner scope destroys the grid, and that is the moment changed types are kept; there
        // is no confirm call. This first grid changes nothing, so the file must stay as it was.
        TfrmGrid grid;
        ASSERT_TRUE(grid.SetBlock(insert.get()));
    }
    EXPECT_EQ(Text(), written);
    {
        TfrmGrid grid;
        ASSERT_TRUE(grid.SetBlock(insert.get()));
        grid.Grid()->setCurrentCell(0, 1);
        grid.SpinDown();
    }
    // One step down from Dos Hebrew gives Dos English, stored under the font's name in capitals
    // without its extension.
    EXPECT_EQ(dictionary.at("OTHER"), DosEnglish);
    EXPECT_NE(Text().find("OTHER=DosEnglish"), std::string::npos);
}

TEST_F(TextDialogsTest, LanguageButtonTurnsTheGrid) {
    TfrmGrid grid;
    EXPECT_EQ(grid.Grid()->layoutDirection(), Qt::RightToLeft);
    grid.SwitchLanguage();
    EXPECT_EQ(grid.Grid()->layoutDirection(), Qt::LeftToRight);
    // The caption names the language the next press switches to, not the current one: left to
    // right offers Hebrew, right to left offers English.
    EXPECT_EQ(grid.LanguageButton()->text(), "&Hebrew");
    grid.SwitchLanguage();
    EXPECT_EQ(grid.Grid()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(grid.LanguageButton()->text(), "&English");
}

}  // namespace
