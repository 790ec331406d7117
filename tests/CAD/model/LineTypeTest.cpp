/*
 * Checks a line type record from its name to its prepared dash pattern. Elements go in through the
 * line type, which scales them and keeps them in the pattern object reached through Lines().
 * Loading then prepares that pattern for cutting lines into dashes, and resolving references turns
 * the style names held by text elements into pointers. The later tests cover copying and the way a
 * converter creates, loads and finds line types by name.
 */
#include "CAD/model/LineType.h"

#include <gtest/gtest.h>

#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Layer.h"
#include "ModelFakes.h"
#include "TableRecordFixtures.h"

namespace ravlin {
namespace {

class LineType : public testing::TableRecordsTest {};

using testing::TestEntry;

// Only a full match with a standard name, in whatever case, is rewritten: "ByLayer" becomes
// "BYLAYER", while "ByLayer2" merely begins like it and keeps its spelling.
TEST_F(LineType, StandardNamesAreKeptInUpperCase) {
    const struct {
        const char* in;
        const char* stored;
    } cases[] = {{"continuous", "CONTINUOUS"},
                 {"ByLayer", "BYLAYER"},
                 {"byblock", "BYBLOCK"},
                 {"Dashed", "Dashed"},
                 {"ByLayer2", "ByLayer2"}};
    auto lt = MakeEntity<TkwDXFLineType>();
    for (const auto& c : cases) {
        lt->SetName(c.in);
        EXPECT_EQ(lt->Name(), c.stored) << c.in;
    }
}

// The last argument of each call multiplies the lengths: with 2, the dash 0.5 is stored as 1.0 and
// the offsets 0.2 and -0.3 as 0.4 and -0.6. Signs survive the scaling, so a gap stays negative.
TEST_F(LineType, ElementsAreScaledAsAdded) {
    auto lt = MakeEntity<TkwDXFLineType>();
    lt->AddDashElement(0.5, 2);
    TestEntry style;
    lt->AddComplexElement(ltcText | ltcOwnRotation, -0.5, 30, 0.1, 0.2, -0.3, &style, 7, "GAS", 2);
    TkwLines* lines = lt->Lines();
    ASSERT_EQ(lines->ElementsCount(), 2);
    const TkwLTypeElement* dash = lines->GetElement(0);
    EXPECT_EQ(dash->Dash, 1.0);
    EXPECT_EQ(dash->ComplexType, 0);
    EXPECT_TRUE(dash->Text.empty());
    const TkwLTypeElement* text = lines->GetElement(1);
    EXPECT_EQ(text->ComplexType, ltcText | ltcOwnRotation);
    EXPECT_EQ(text->Dash, -1.0);
    EXPECT_EQ(text->Rotation, 30) << "the rotation is not scaled";
    EXPECT_DOUBLE_EQ(text->Scale, 0.2);
    EXPECT_DOUBLE_EQ(text->XOffset, 0.4);
    EXPECT_DOUBLE_EQ(text->YOffset, -0.6);
    EXPECT_EQ(text->Style, &style);
    EXPECT_EQ(text->ShapeNumber, 7);
    EXPECT_EQ(text->Text, "GAS");
}

TEST_F(LineType, ScaleReachesThePattern) {
    auto lt = MakeEntity<TkwDXFLineType>();
    // The pattern receives the magnitude of the scale, so -2 arrives as 2.
    lt->SetLineTypeScale(-2);
    EXPECT_EQ(lt->Lines()->Scale(), 2);
}

TEST_F(LineType, AfterLoadPreparesThePatternAndContinuousStaysSolid) {
    for (const char* name : {"Dashed", "continuous"}) {
        SCOPED_TRACE(name);
        auto lt = MakeEntity<TkwDXFLineType>();
        lt->SetName(name);
        lt->AddDashElement(0.5, 1);
        lt->AddDashElement(-0.25, 1);
        lt->AfterLoad(nullptr);
        TFPointList out;
        // The dash 0.5 and the gap 0.25 repeat every 0.75, so a line of 1.9 is cut into 0 to 0.5,
        // 0.75 to 1.25 and 1.5 to 1.9, the last dash shortened by the line's end: three pairs, six
        // points. The continuous type loses its elements on load and gives just the two ends.
        lt->Lines()->Line({0, 0, 0}, {1.9, 0, 0}, out);
        const bool continuous = lt->Name() == "CONTINUOUS";
        EXPECT_EQ(lt->Lines()->ElementsCount(), continuous ? 0 : 2);
        EXPECT_EQ(out.Count(), continuous ? 2 : 6);
    }
}

TEST_F(LineType, LinkedTextStylesAreResolvedFromTheStyles) {
    auto conv = MakeConverter();
    auto style = MakeEntity<TestEntry>();
    style->SetName("ROMANS");
    TestEntry* romans = style.get();
    AddOwnedEntity(conv->FindOrAddSection(csStyles), std::move(style));
    auto lt = MakeEntity<TkwDXFLineType>();
    lt->AddComplexElement(ltcText, 0, 0, 1, 0, 0, nullptr, 0, "X", 1);
    lt->AddComplexElement(ltcText, 0, 0, 1, 0, 0, nullptr, 0, "Y", 1);
    // A link holds a style's name until the styles can be searched. "romans" finds "ROMANS"
    // because case is ignored, and a found link is cleared; "missing" leaves the pointer null.
    lt->Lines()->GetElement(0)->StyleLink.emplace("romans");
    lt->Lines()->GetElement(1)->StyleLink.emplace("missing");
    lt->ResolveReferences(conv.get());
    EXPECT_EQ(lt->Lines()->GetElement(0)->Style, romans);
    EXPECT_EQ(lt->Lines()->GetElement(1)->Style, nullptr);
    EXPECT_FALSE(lt->Lines()->GetElement(0)->StyleLink.has_value());
}

TEST_F(LineType, AssignCopiesNameFlagsAndPattern) {
    auto source = MakeEntity<TkwDXFLineType>();
    source->SetName("Center");
    source->SetFlags(64);
    source->AddDashElement(1.25, 1);
    source->AddDashElement(-0.25, 1);
    source->Lines()->SetIsUniform(true);
    auto copy = MakeEntity<TkwDXFLineType>();
    copy->AssignEntity(source.get());
    EXPECT_EQ(copy->Name(), "Center");
    EXPECT_EQ(copy->Flags(), 64);
    ASSERT_EQ(copy->Lines()->ElementsCount(), 2);
    // The copy must have elements of its own, so that changing one pattern leaves the other alone.
    EXPECT_NE(copy->Lines()->GetElement(0), source->Lines()->GetElement(0));
    EXPECT_EQ(copy->Lines()->GetElement(0)->Dash, 1.25);
    EXPECT_TRUE(copy->Lines()->IsUniform());
}

TEST_F(LineType, TheDatabaseMakesLineTypesAndLayersByClassName) {
    for (const char* name : {"TkwDXFLineType", "TkwDXFLayer"}) {
        TkwOwned<> made = CreateRegisteredEntity(name, 0, nullptr, nullptr);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->ClassType().ClassName, name);
    }
    auto conv = MakeConverter();
    conv->InitializeSectionsBegin();
    conv->InitializeSectionsEnd(true);
    for (const char* name : {"BYLAYER", "BYBLOCK", "CONTINUOUS"})
        EXPECT_NE(dynamic_cast<TkwDXFLineType*>(conv->LTypeByName(name)), nullptr) << name;
    EXPECT_NE(dynamic_cast<TkwDXFLayer*>(conv->LayerByName("0")), nullptr);

    const double dashes[] = {0.5, -0.25};
    auto* dashed =
        dynamic_cast<TkwDXFLineType*>(conv->AddStandardLineType("DASHED", true, 1, dashes));
    ASSERT_NE(dashed, nullptr);
    EXPECT_EQ(dashed->Lines()->ElementsCount(), 2);
    EXPECT_TRUE(dashed->Lines()->IsUniform());
    // The length counts a gap by its magnitude: 0.5 + 0.25 = 0.75.
    EXPECT_EQ(dashed->Lines()->PatternLength(), 0.75) << "prepared when the database loads it";
    auto lt = MakeEntity<TkwDXFLineType>();
    EXPECT_TRUE(IsLineTypeEntity(lt.get()));
    EXPECT_FALSE(IsLineTypeEntity(MakeEntity<TestEntry>().get()));
}

}  // namespace
}  // namespace ravlin
