/*
 * Pins down how a text style turns a font file's name into a face, and what loading, XML and
 * extended data make of its values. The fixture puts a few made-up faces into the shared font list
 * before each test, so faces are looked up there and no font files are needed. Each test sets
 * values on a fresh style, runs a step such as DeriveFontName, AfterLoad or FromXML, and reads the
 * results back. The machine's own faces are listed again once the suite ends.
 */
#include "CAD/model/TextStyle.h"

#include <gtest/gtest.h>

#include "CAD/base/ExtendedData.h"
#include "CAD/base/FontTable.h"
#include "CAD/base/ShxFontList.h"
#include "CAD/base/XmlParser.h"
#include "CAD/model/Converter.h"

namespace ravlin {
namespace {

// Installed faces of files that are not there: their names come from the configuration.
TkwInstalledFace Face(const char* file, const char* family, bool bold, bool italic) {
    TkwInstalledFace f;
    f.File = std::string("/no/such/folder/") + file;
    f.Family = family;
    f.Bold = bold;
    f.Italic = italic;
    return f;
}

class TextStyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // times.ttf is listed as bold, which its file name does not tell, so a test that finds
        // fmBold for it knows the mark came from this list.
        InstalledFonts().AddFaces({Face("arial.ttf", "Arial", false, false),
                                   Face("ARIALBI.TTF", "Arial", true, true),
                                   Face("times.ttf", "Times New Roman", true, false)});
    }
    static void TearDownTestSuite() { InstalledFonts().AddFaces(ListInstalledFaces()); }
};

TEST_F(TextStyleTest, ANewStyleIsTheStandardOne) {
    auto s = MakeEntity<TkwDXFStyle>();
    EXPECT_EQ(s->Name(), "STANDARD");
    EXPECT_FLOAT_EQ(s->WidthFactor(), 1.0f);
    EXPECT_FLOAT_EQ(s->LastHeightUsed(), 2.5f);
    EXPECT_EQ(s->PrimaryFont(), "txt");
    EXPECT_EQ(s->SHXStyle(), nullptr);
}

TEST_F(TextStyleTest, BackwardAndUpsideDownAreTheirOwnBits) {
    auto s = MakeEntity<TkwDXFStyle>();
    // Upside down is bit value 4 and backward is 2: 4 with 2 added gives 6, taking 4 away leaves
    // 2, and taking 2 away leaves 0.
    s->SetTextGenFlags(4);
    s->SetBackward(true);
    EXPECT_EQ(s->TextGenFlags(), 6);
    EXPECT_TRUE(s->UpsideDown());
    s->SetUpsideDown(false);
    EXPECT_EQ(s->TextGenFlags(), 2);
    s->SetBackward(false);
    EXPECT_EQ(s->TextGenFlags(), 0);
}

TEST_F(TextStyleTest, TheFaceOfATrueTypeFile) {
    // A listed file is found by its bare name, whatever its folder or letter case, so the long
    // path gives bold italic Arial. An unlisted TrueType file lends its name without the
    // extension, and an SHX file gives no face. Of these names only the empty one changes the
    // primary font itself.
    struct Case {
        const char* primary;
        const char* face;
        bool bold, italic;
        const char* primaryAfter;
    } cases[] = {
        {"arial.ttf", "Arial", false, false, "arial.ttf"},
        {"C:\\Windows\\Fonts\\arialbi.ttf", "Arial", true, true, "C:\\Windows\\Fonts\\arialbi.ttf"},
        {"unlisted.TTF", "unlisted", false, false, "unlisted.TTF"},
        {"romans.shx", "", false, false, "romans.shx"},
        {"", "", false, false, "simplex.shx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primary);
        auto s = MakeEntity<TkwDXFStyle>();
        s->SetPrimaryFont(c.primary);
        s->DeriveFontName();
        EXPECT_EQ(s->FontName(), c.face);
        EXPECT_EQ(s->FontStyle().Contains(fmBold), c.bold);
        EXPECT_EQ(s->FontStyle().Contains(fmItalic), c.italic);
        EXPECT_EQ(s->PrimaryFont(), c.primaryAfter);
    }
}

TEST_F(TextStyleTest, LoadingMendsTheWidthAndRegistersWithTheFontList) {
    auto conv = MakeConverter<TkwDXFConverter>();
    auto s = MakeEntity<TkwDXFStyle>();
    s->SetName("Notes");
    // A width of 0 would squeeze the text to nothing, so AfterLoad puts 1 in its place, and the
    // entry in the SHX font list carries the mended width.
    s->SetWidthFactor(0);
    s->SetPrimaryFont("");
    s->SetFlags(TkwDXFStyle::FlagVertical);
    s->SetBackward(true);
    s->SetObliqueAngle(15);
    s->AfterLoad(conv.get());
    EXPECT_FLOAT_EQ(s->WidthFactor(), 1.0f);
    EXPECT_EQ(s->PrimaryFont(), "simplex.shx");
    ASSERT_NE(s->SHXStyle(), nullptr);
    EXPECT_EQ(s->SHXStyle()->Name, "NOTES");
    EXPECT_TRUE(s->SHXStyle()->Vertical);
    EXPECT_TRUE(s->SHXStyle()->Backwards);
    EXPECT_FALSE(s->SHXStyle()->UpSideDown);
    EXPECT_DOUBLE_EQ(s->SHXStyle()->ObliqueAngle, 15);
    EXPECT_DOUBLE_EQ(s->SHXStyle()->Width, 1.0);

    // A shape file is no style a text can name.
    auto shapes = MakeEntity<TkwDXFStyle>();
    shapes->SetName("SHAPES");
    shapes->SetFlags(TkwDXFStyle::FlagShapeFile);
    shapes->AfterLoad(conv.get());
    ASSERT_NE(shapes->SHXStyle(), nullptr);
    EXPECT_EQ(shapes->SHXStyle()->Name, "");
}

TEST_F(TextStyleTest, TheTrueTypeFaceAsExtendedData) {
    auto s = MakeEntity<TkwDXFStyle>();
    s->SetFontName("Arial");
    s->SetFontStyle(TmvFontStyles{}.Include(fmBold));
    TkwCADExtendedData data;
    ASSERT_TRUE(s->GetExtData(data, "ACAD"));
    // Three items in a fixed order: the application's name under 1001, the face under 1000 and the
    // style bits under 1071.
    ASSERT_EQ(data.DataCount(), 3);
    EXPECT_EQ(data.GetDataCode(0), 1001);
    EXPECT_EQ(data.GetDataString(0), "ACAD");
    EXPECT_EQ(data.GetDataCode(1), 1000);
    EXPECT_EQ(data.GetDataString(1), "Arial");
    EXPECT_EQ(data.GetDataCode(2), 1071);
    EXPECT_EQ(data.GetDataInt(2), 33554432);

    // Bold is 33554432 (bit 25) and italic 16777216 (bit 24), so both together give 50331648. The
    // application's name is matched in either letter case.
    s->SetFontStyle(TmvFontStyles{}.Include(fmItalic).Include(fmBold));
    TkwCADExtendedData both;
    ASSERT_TRUE(s->GetExtData(both, "acad"));
    EXPECT_EQ(both.GetDataInt(2), 33554432 + 16777216);

    TkwCADExtendedData other;
    EXPECT_FALSE(s->GetExtData(other, "OTHERAPP"));
    EXPECT_EQ(other.DataCount(), 0);

    // An SHX style has no face to tell.
    auto shx = MakeEntity<TkwDXFStyle>();
    shx->SetPrimaryFont("romans.shx");
    TkwCADExtendedData none;
    EXPECT_FALSE(shx->GetExtData(none, "ACAD"));
}

// The node belongs to the parser's tree, so the caller must keep the parser alive while it uses
// the pointer.
TkwNode* FirstNode(TkwParser& parser, const std::string& text) {
    EXPECT_TRUE(parser.LoadFromString(text));
    return dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0));
}

TEST_F(TextStyleTest, XmlRoundTripAndAssign) {
    auto s = MakeEntity<TkwDXFStyle>();
    s->SetName("Titles");
    s->SetWidthFactor(0.75f);
    s->SetObliqueAngle(12);
    s->SetTextGenFlags(6);
    s->SetLastHeightUsed(3.5f);
    s->SetPrimaryFont("romans.shx");
    s->SetBigFont("bigfont.shx");
    s->SetFontName("Romans Face");
    s->SetFixedHeight(1.25f);
    s->SetFontStyle(TmvFontStyles{}.Include(fmItalic));
    s->SetFlags(4);
    TkwNode parent;
    TkwNode* n = s->ToXML(&parent, {});
    ASSERT_NE(n, nullptr);
    // In the order written, after the name.
    const char* names[] = {"WidthFactor",    "ObliqueAngle", "TextGenFlags",
                           "LastHeightUsed", "PrimaryFont",  "BigFont",
                           "FontName",       "FixedHeight",  "FontStyle"};
    // The element is written out again from its attributes, so FromXML reads the values ToXML
    // gave. FontName follows PrimaryFont here, and the expected Romans Face shows that a face
    // given by name outlasts one derived from the file.
    std::string text = "<" + n->Name();
    for (const char* name : names) {
        ASSERT_NE(n->GetAttributeByName(name), nullptr) << name;
        text += std::string(" ") + name + "='" + n->GetAttributeByName(name)->ValueAsStr() + "'";
    }
    text += " Name='Titles'/>";
    TkwParser parser;
    auto read = MakeEntity<TkwDXFStyle>();
    EXPECT_EQ(read->FromXML(FirstNode(parser, text), nullptr), 0);
    auto copy = MakeEntity<TkwDXFStyle>();
    copy->AssignEntity(s.get());
    for (const TkwDXFStyle* r : {read.get(), copy.get()}) {
        EXPECT_EQ(r->Name(), "Titles");
        EXPECT_FLOAT_EQ(r->WidthFactor(), 0.75f);
        EXPECT_FLOAT_EQ(r->ObliqueAngle(), 12);
        EXPECT_EQ(r->TextGenFlags(), 6);
        EXPECT_FLOAT_EQ(r->LastHeightUsed(), 3.5f);
        EXPECT_EQ(r->PrimaryFont(), "romans.shx");
        EXPECT_EQ(r->BigFont(), "bigfont.shx");
        EXPECT_EQ(r->FontName(), "Romans Face");
        EXPECT_FLOAT_EQ(r->FixedHeight(), 1.25f);
        EXPECT_TRUE(r->FontStyle().Contains(fmItalic));
        EXPECT_FALSE(r->FontStyle().Contains(fmBold));
    }
    // Only the copy is asked for its flags, as the text built above carries none.
    EXPECT_EQ(copy->Flags(), 4);

    // Empty font names are not written.
    auto plain = MakeEntity<TkwDXFStyle>();
    // A new style starts with txt as its primary font, so it has to be emptied for the attribute
    // to be left out. The fixed height is written even though nothing set it.
    plain->SetPrimaryFont("");
    TkwNode* p = plain->ToXML(&parent, {});
    EXPECT_EQ(p->GetAttributeByName("PrimaryFont"), nullptr);
    EXPECT_EQ(p->GetAttributeByName("BigFont"), nullptr);
    EXPECT_EQ(p->GetAttributeByName("FontName"), nullptr);
    EXPECT_NE(p->GetAttributeByName("FixedHeight"), nullptr);
}

TEST_F(TextStyleTest, AReadPrimaryFontDerivesTheFaceAgain) {
    TkwParser parser;
    auto s = MakeEntity<TkwDXFStyle>();
    s->SetFontName("Old Face");
    EXPECT_EQ(s->FromXML(FirstNode(parser, "<x PrimaryFont='times.ttf'/>"), nullptr), 0);
    EXPECT_EQ(s->FontName(), "Times New Roman");
    EXPECT_TRUE(s->FontStyle().Contains(fmBold));
}

}  // namespace
}  // namespace ravlin
