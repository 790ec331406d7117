// The text entities of a DXF file, read as text and as binary DXF into a database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAD/model/Attributes.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/MText.h"
#include "CAD/model/Shape.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "DxfEntityFiles.h"

using namespace ravlin;
using namespace ravlin::dxftest;

namespace {

// Reads text entities from small DXF files written as code and value pairs and checks the objects
// they become in the model space. Read() puts a header with the wanted version and a STYLE table
// with NOTES in front of the entities and passes the whole to ReadText(). The tests then look at
// the results through FModel and Entity<T>(), by position in the file. Each test runs once for
// each value of a Bool parameter, for text and for binary DXF, so the expected values must hold
// for both.
class DxfTexts : public DxfModelSpaceTest {
protected:
    // The model space entities of a file of these entity pairs, after a header of that version.
    TkwConverterRef<> Read(const std::string& pairs, std::string_view version = "AC1024") {
        // One text style besides the standard one.
        const std::string header =
            "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n" + std::string(version) +
            "\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nNOTES\n70\n0\n"
            "0\nENDTAB\n0\nENDSEC\n";
        return ReadText(header + EntitiesFile(pairs));
    }
};

TEST_P(DxfTexts, TextKeepsItsValuesAndALoneCaret) {
    auto conv = Read(Pairs({{0, "TEXT"},
                            {1, "a^ b^Jc"},
                            {7, " NOTES "},
                            {10, "1"},
                            {20, "2"},
                            {40, "2.5"},
                            {41, "0.75"},
                            {50, "30"},
                            {51, "-15"},
                            {71, "2"},
                            {0, "TEXT"},
                            {1, "x"},
                            {72, "1"},
                            {11, "5"},
                            {21, "6"}}));
    ASSERT_EQ(FModel->Count(), 2);
    auto* t = Entity<TkwDXFText>(0);
    ASSERT_NE(t, nullptr);
    // A caret followed by a blank stands for a caret alone, so "a^ b" becomes "a^b". The ^J after
    // it is not turned into a line break at this stage.
    EXPECT_EQ(t->Text(), "a^b^Jc");
    ASSERT_NE(t->Style(), nullptr);
    // The file has blanks around the name; the style is found only if they are trimmed.
    EXPECT_EQ(t->Style()->Name(), "NOTES");
    EXPECT_EQ(t->Point(), (TFPoint{1, 2, 0}));
    EXPECT_EQ(t->Height(), 2.5);
    EXPECT_EQ(t->Scale(), 0.75);
    EXPECT_EQ(t->Rotation(), 30);
    // A negative angle is moved up by half a turn: -15 + 180 = 165.
    EXPECT_EQ(t->ObliqueAngle(), 165);
    EXPECT_TRUE(t->Backward());
    // The first text has no 11 or 21. The second has both, and so gets a second point.
    EXPECT_FALSE(t->HasPoint1());
    auto* aligned = Entity<TkwDXFText>(1);
    ASSERT_NE(aligned, nullptr);
    EXPECT_TRUE(aligned->HasPoint1());
    EXPECT_EQ(aligned->HAlign(), 1);
    EXPECT_EQ(aligned->Point1(), (TFPoint{5, 6, 0}));
    // Without code 7 a text gets the standard style and not a null one.
    EXPECT_EQ(aligned->Style()->Name(), "STANDARD");
}

// The file is the same for both versions, with 280 = 1 in each. The lock position is taken from it
// with AC1024 and ignored with AC1018.
TEST_P(DxfTexts, AttributesTakeTagFlagsAlignmentAndLock) {
    struct Case {
        const char* version;
        bool locked;
    };
    for (const Case& c : {Case{"AC1018", false}, Case{"AC1024", true}}) {
        SCOPED_TRACE(c.version);
        auto conv = Read(Pairs({{0, "INSERT"},
                                {2, "B"},
                                {66, "1"},
                                {0, "ATTRIB"},
                                {1, "VALUE"},
                                {2, " TAG "},
                                {70, "1"},
                                {72, "1"},
                                {73, "12"},
                                {74, "2"},
                                {11, "3"},
                                {21, "4"},
                                {280, "1"},
                                {0, "SEQEND"}}),
                         c.version);
        auto* insert = Entity<TkwDXFInsert>(0);
        ASSERT_NE(insert, nullptr);
        // 66 = 1 on the INSERT announces attributes, and the ATTRIB up to SEQEND becomes its child
        // instead of an entity of the model space.
        ASSERT_EQ(insert->Count(), 1);
        auto* a = dynamic_cast<TkwDXFAttrib*>(insert->GetEntity(0));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Tag(), "TAG");
        EXPECT_EQ(a->Value(), "VALUE");
        EXPECT_EQ(a->Text(), "VALUE");
        EXPECT_TRUE(a->NotAppear());
        // For an attribute the vertical alignment is code 74. Code 73, here 12, means something
        // else than in a TEXT and must not end up in this field.
        EXPECT_EQ(a->VAlign(), 2);
        EXPECT_EQ(a->LockPosition(), c.locked);
    }
}

// A multi-line attribute (R2018) repeats its frame after the subclass's lock position and then
// as an embedded MText: the single-line fields come from before those, the text from the MText.
TEST_P(DxfTexts, MultiLineAttributesKeepTheirSingleLineFields) {
    for (const char* kind : {"ATTDEF", "ATTRIB"}) {
        SCOPED_TRACE(kind);
        // The two kinds differ in the subclass name and in the value of the 71 that follows the
        // lock position.
        const bool attdef = std::string(kind) == "ATTDEF";
        // Several codes come up to three times with different values. For example, 72 is 1 in the
        // text part, 0 after the lock position and 5 in the embedded object, and 11 is first 3 and
        // then 8. Only the order of the pairs tells them apart, so keep it when changing this
        // list.
        auto conv = Read(Pairs({{0, kind},
                                {100, "AcDbEntity"},
                                {8, "0"},
                                {100, "AcDbText"},
                                {10, "1"},
                                {20, "2"},
                                {40, "0.5"},
                                {1, ""},
                                {72, "1"},
                                {11, "3"},
                                {21, "4"},
                                {100, attdef ? "AcDbAttributeDefinition" : "AcDbAttribute"},
                                {280, "0"},
                                {3, "prompt"},
                                {2, "MULTI"},
                                {70, "0"},
                                {74, "3"},
                                {280, "1"},
                                {71, attdef ? "4" : "2"},
                                {72, "0"},
                                {11, "8"},
                                {21, "9"},
                                {101, "Embedded Object"},
                                {10, "8"},
                                {20, "9"},
                                {40, "0.5"},
                                {41, "0"},
                                {46, "0"},
                                {71, "1"},
                                {72, "5"},
                                {3, "first\\P"},
                                {1, "second"},
                                {73, "1"},
                                {44, "1"}}),
                         "AC1032");
        // Both kinds are fetched as TkwDXFAttdef, so this cast must also succeed for an ATTRIB.
        // That one stands directly in the model space here, without an INSERT around it.
        auto* a = Entity<TkwDXFAttdef>(0);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Tag(), "MULTI");
        // The text joins the embedded object's codes 3 and 1. The earlier 3 is the prompt and the
        // earlier 1 is empty, and neither may appear in it.
        EXPECT_EQ(a->Value(), "first\\Psecond");
        EXPECT_EQ(a->HAlign(), 1);
        EXPECT_EQ(a->VAlign(), 3);
        // The only 41 is the 0 inside the embedded object. Taking it would replace the default
        // scale of 1.
        EXPECT_EQ(a->Scale(), 1);
        // 71 comes only after the lock position and in the embedded object, so the generation
        // flags stay 0.
        EXPECT_EQ(a->Generation(), 0);
        EXPECT_EQ(a->Point(), (TFPoint{1, 2, 0}));
        EXPECT_EQ(a->Point1(), (TFPoint{3, 4, 0}));
        // Of the two 280 values the second, 1, is the lock position; the first is 0.
        EXPECT_TRUE(a->LockPosition());
    }
}

// Code 3 carries the leading chunks of a long text and code 1 the last one, joined without a
// separator. Everything from code 101 on must be ignored, although it reuses the MText's own
// codes.
TEST_P(DxfTexts, MTextJoinsItsChunksInOrder) {
    auto conv = Read(Pairs({{0, "MTEXT"},
                            {3, "first "},
                            {3, "second "},
                            {1, "last"},
                            {10, "1"},
                            {20, "1"},
                            {40, "2"},
                            {41, "30"},
                            {71, "5"},
                            {44, "1.5"},
                            {73, "2"},
                            {50, "45"},
                            // Another program's copy of the values: not the MText's.
                            {101, "Embedded Object"},
                            {70, "1"},
                            {10, "9"},
                            {11, "5"},
                            {40, "7"},
                            {41, "0"},
                            {71, "2"}}));
    auto* m = Entity<TkwDXFMText>(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Text(), "first second last");
    EXPECT_EQ(m->Height(), 2);
    EXPECT_EQ(m->RectWidth(), 30);
    EXPECT_EQ(m->Align(), 5);
    EXPECT_EQ(m->LineSpacingFactor(), 1.5f);
    EXPECT_EQ(m->LineSpacingStyle(), 2);
    EXPECT_EQ(m->Angle(), 45);
    EXPECT_EQ(m->Point(), (TFPoint{1, 1, 0}));
    // The only 11 lies in the embedded object, so a second point here would show that its values
    // had leaked in.
    EXPECT_FALSE(m->HasPoint1());
    // The entity has no code 7 and still must have a style.
    ASSERT_NE(m->Style(), nullptr);
}

TEST_P(DxfTexts, ShapeKeepsItsNameAndSize) {
    auto conv = Read(Pairs(
        {{0, "SHAPE"}, {2, " BOX "}, {10, "1"}, {20, "2"}, {40, "3"}, {41, "0.5"}, {50, "90"}}));
    auto* s = Entity<TkwDXFShape>(0);
    ASSERT_NE(s, nullptr);
    // The name is trimmed, as the file has blanks on both sides of it.
    EXPECT_EQ(s->ShapeName(), "BOX");
    EXPECT_EQ(s->Point(), (TFPoint{1, 2, 0}));
    EXPECT_EQ(s->Height(), 3);
    EXPECT_EQ(s->Scale(), 0.5);
    EXPECT_EQ(s->Rotation(), 90);
}

// Shape-file styles have no name; each brings its own file, so a second one is no repeat.
TEST_P(DxfTexts, EveryNamelessShapeFileStyleIsKept) {
    // The test needs its own STYLE table, so it calls ReadText() directly and leaves out the one
    // that Read() adds.
    const std::string tables =
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n"
        "0\nSTYLE\n2\n\n70\n1\n3\nltypeshp.shx\n"
        "0\nSTYLE\n2\n\n70\n1\n3\nmine.shx\n"
        "0\nSTYLE\n2\nNOTES\n70\n0\n3\ntxt\n"
        "0\nSTYLE\n2\nnotes\n70\n0\n3\nsimplex\n"
        "0\nENDTAB\n0\nENDSEC\n";
    auto conv = ReadText(tables + EntitiesFile(Pairs({{0, "SHAPE"}, {2, "MY-SHAPE"}})));
    const TkwDXFEntity* styles = conv->GetSection(csStyles);
    ASSERT_NE(styles, nullptr);
    // The nameless styles can be told apart only by their font file, so files are collected and
    // not names.
    std::vector<std::string> shapeFiles, named;
    for (int32_t i = 0; i < styles->Count(); ++i) {
        auto* style = dynamic_cast<const TkwDXFStyle*>(styles->GetEntity(i));
        if (!style) continue;
        // The flag is tested before the name because the shape-file styles have none. Any other
        // style, such as a standard one added by the reader, falls through both branches.
        if (style->Flags() & TkwDXFStyle::FlagShapeFile)
            shapeFiles.push_back(style->PrimaryFont());
        else if (style->Name() == "NOTES" || style->Name() == "notes")
            named.push_back(style->PrimaryFont());
    }
    EXPECT_EQ(shapeFiles, (std::vector<std::string>{"ltypeshp.shx", "mine.shx"}));
    // A repeated name still keeps the first entry only.
    EXPECT_EQ(named, (std::vector<std::string>{"txt"}));
}

// The overrides are in the ACAD extended data, between the braces after DSTYLE. They come in twos:
// a 1070 with the code of a dimension variable, then an item with its value.
TEST_P(DxfTexts, ToleranceTakesItsDimensionStyleOverrides) {
    auto conv = Read(Pairs({{0, "TOLERANCE"},
                            {3, "MISSING"},
                            {1, "{\\Fgdt;j}%%v0.1"},
                            {10, "1"},
                            {20, "2"},
                            {11, "1"},
                            {21, "0"},
                            {1001, "ACAD"},
                            {1000, "DSTYLE"},
                            {1002, "{"},
                            {1070, "140"},
                            {1040, "-2.5"},
                            {1070, "176"},
                            {1070, "3"},
                            {1070, "40"},
                            {1040, "-2"},
                            {1070, "147"},
                            {1040, "0.5"},
                            {1002, "}"}}));
    auto* t = Entity<TkwDXFTolerance>(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Text(), "{\\Fgdt;j}%%v0.1");
    // The override for 140 is -2.5 and the one for 40 is -2; both come back without their sign.
    EXPECT_EQ(t->Height(), 2.5);
    // Here the value is a 1070 as well: 176 is the code and 3 the colour. Reading the list without
    // keeping the pairs together would take 3 for the next code.
    EXPECT_EQ(t->DimlineColor().Color, 3u);
    EXPECT_EQ(t->DimScaleOverall(), 2);
    EXPECT_EQ(t->GAP(), 0.5);
    ASSERT_NE(t->DimStyle(), nullptr);
    // The file has no DIMSTYLE table, yet the tolerance must have a style under the name it asked
    // for.
    EXPECT_EQ(t->DimStyle()->Name(), "MISSING");
    EXPECT_EQ(t->Point1(), (TFPoint{1, 0, 0}));
}

// Without this line the TEST_P bodies above would not run at all.
INSTANTIATE_TEST_SUITE_P(TextAndBinary, DxfTexts, ::testing::Bool());

}  // namespace
