/*
 * Tests how a converter answers for things outside the drawing: fonts, SHX files, external
 * references and their search path. The Do methods take a name by reference and rewrite it in
 * place, from a default or from a handler set on a converter. Requests for external references and
 * SHX fonts climb the OwnerConverter links to the nearest converter with a handler. The model
 * classes are registered around each test, since the converters make their entries through that
 * registry.
 */
#include "CAD/model/ConverterFonts.h"

#include <gtest/gtest.h>

#include "CAD/model/BlockRecords.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Layer.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/TextStyle.h"

namespace ravlin {
namespace {

class OutsideReferences : public ::testing::Test {
protected:
    void SetUp() override { RegisterModelClasses(); }
    void TearDown() override { FreeEntityClassRegistry(); }
};

TEST_F(OutsideReferences, MissingFontsFallBackToArialUnlessAHandlerNamesOne) {
    auto conv = MakeConverter();
    std::string name = "romans";
    // The name is input and output at once: "romans" goes in and the fallback comes out. The flag
    // picks the fallback, and the "Arial" left by the first call has no part in the second.
    conv->DoFindFont(nullptr, false, name, "");
    EXPECT_EQ(name, "Arial");
    conv->DoFindFont(nullptr, true, name, "");
    EXPECT_EQ(name, "Arial Unicode MS");

    bool askedBig = false;
    conv->OnFindFont = [&](TkwDXFEntity*, TkwDXFConverter* c, bool big, std::string& font,
                           std::string_view wanted) {
        EXPECT_EQ(c, conv.get());
        askedBig = big;
        font = std::string(wanted) + " Sans";
    };
    conv->DoFindFont(nullptr, true, name, "Noto");
    EXPECT_TRUE(askedBig);
    EXPECT_EQ(name, "Noto Sans");
}

TEST_F(OutsideReferences, ResolversAreAskedUpTheOwnerChainFirstOneOnly) {
    auto outer = MakeConverter();
    auto middle = MakeConverter();
    auto inner = MakeConverter();
    auto xrefOuter = MakeEntity<TkwDXFLayer>();
    auto xrefInner = MakeEntity<TkwDXFLayer>();
    // SetContainerXref writes into its first argument: middle gets outer as its owner, and inner
    // gets middle. The later call with null has no converter to write into and leaves middle's
    // owner as it was.
    outer->SetContainerXref(middle.get(), xrefOuter.get());
    middle->SetContainerXref(inner.get(), xrefInner.get());
    outer->SetContainerXref(nullptr, xrefOuter.get());
    EXPECT_EQ(inner->OwnerConverter, middle.get());
    EXPECT_EQ(inner->ContainerXref, xrefInner.get());
    EXPECT_EQ(middle->OwnerConverter, outer.get());

    std::string file = "plan.dwg";
    bool resolved = false;
    inner->DoXRefResolve(nullptr, file, resolved);
    EXPECT_FALSE(resolved);
    EXPECT_EQ(file, "plan.dwg");

    int outerCalls = 0, middleCalls = 0;
    outer->OnXRefResolve = [&](TkwDXFEntity*, std::string& f, bool& r) {
        ++outerCalls;
        f = "/outer/" + f;
        r = true;
    };
    inner->DoXRefResolve(nullptr, file, resolved);
    EXPECT_EQ(outerCalls, 1);
    EXPECT_TRUE(resolved);
    EXPECT_EQ(file, "/outer/plan.dwg");

    // This handler touches neither the name nor the flag, yet the search ends with it and outer
    // stays at one call. Having a handler decides who is asked, not whether the answer was useful.
    middle->OnXRefResolve = [&](TkwDXFEntity*, std::string&, bool&) { ++middleCalls; };
    inner->DoXRefResolve(nullptr, file, resolved);
    EXPECT_EQ(middleCalls, 1);
    EXPECT_EQ(outerCalls, 1);

    int shxCalls = 0;
    outer->OnSHXResolve = [&](TkwDXFEntity*, bool, TkwSHXFontList*, std::string& f, bool& r) {
        ++shxCalls;
        f = "simplex";
        r = true;
    };
    std::string font = "missing";
    resolved = false;
    inner->DoSHXResolve(nullptr, false, resolved, font, nullptr);
    EXPECT_EQ(shxCalls, 1);
    EXPECT_EQ(font, "simplex");
    EXPECT_TRUE(resolved);
    // The owner links are cut before the three converters go out of scope, so none refers to
    // another while it is torn down.
    inner->OwnerConverter = nullptr;
    middle->OwnerConverter = nullptr;
}

TEST_F(OutsideReferences, SearchPathIsSortedWithoutRepeatsOrAFinalSeparator) {
    auto conv = MakeConverter();
    EXPECT_EQ(conv->XRefSearchPath(), "");
    // The text is cut at ";", empty pieces are dropped and the repeated "/srv/b" is merged, which
    // leaves two of the five pieces.
    conv->SetXRefSearchPath("/srv/b;/srv/a;;/srv/b;");
    EXPECT_EQ(conv->XRefSearchPath(), "/srv/a;/srv/b");
    EXPECT_EQ(conv->XRefSearchPaths().Count(), 2);
    conv->SetXRefSearchPath("");
    EXPECT_EQ(conv->XRefSearchPaths().Count(), 0);
}

TEST_F(OutsideReferences, ABigFontNeedsOneInItsStyle) {
    auto conv = MakeConverter();
    TkwDXFEntity* style = conv->StyleByName("PLAIN");
    ASSERT_NE(dynamic_cast<TkwDXFStyle*>(style), nullptr);
    EXPECT_EQ(conv->FindSHXFont(style, true, "bigfont.shx"), nullptr);
    EXPECT_EQ(conv->FindSHXFont(nullptr, false, "txt"), nullptr);
}

TEST_F(OutsideReferences, DependentNamesFindTheirExternalReference) {
    auto conv = MakeConverter();
    TkwDXFGroup* records = conv->FindOrAddSection(csBlockRecords);
    ASSERT_NE(records, nullptr);
    TkwDXFEntity* plan = conv->Adopt(MakeEntity<TkwDXFBlockRecord>());
    plan->SetName("plan");
    ASSERT_GE(records->AddEntity(plan), 0);

    // The part before the first "|" is looked up among the block records without regard to case,
    // so "Plan|A|B" finds plan. A name with no bar, an empty prefix or an unknown prefix gives
    // null.
    struct Case {
        const char* name;
        TkwDXFEntity* found;
    } cases[] = {
        {"PLAN|WALLS", plan}, {"Plan|A|B", plan},      {"PLAN", nullptr},
        {"|WALLS", nullptr},  {"SITE|WALLS", nullptr},
    };
    for (const Case& c : cases) {
        auto layer = MakeEntity<TkwDXFLayer>();
        layer->SetName(c.name);
        EXPECT_EQ(FindXrefByDependentName(layer.get(), conv.get()), c.found) << c.name;
    }
    EXPECT_EQ(FindXrefByDependentName(nullptr, conv.get()), nullptr);
}

}  // namespace
}  // namespace ravlin
