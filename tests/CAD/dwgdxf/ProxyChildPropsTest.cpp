// The layer and line type a child decoded from proxy graphics takes: indexes into the drawing's
// tables are checked, by-layer and by-block line types are mapped explicitly, and anything that
// names nothing leaves the proxy's own.
#include <gtest/gtest.h>

#include "CAD/dwgdxf/ProxyChildProps.h"
#include "CAD/model/Converter.h"
#include "CAD/model/LineType.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/ProxyEntity.h"
#include "CAD/model/Text.h"

namespace ravlin {
namespace {

// Every test gets its own converter and one proxy made by it. FConv holds the converter while
// FProxy is a plain pointer, so the two must be replaced together, as SetUp does.
class ProxyChildProps : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterModelClasses();
        FConv = MakeConverter<TkwDXFConverter>();
        FProxy = FConv->MakeObject<TkwDXFProxy>();
        // The first layer asked for, so it stands at index 0; AddLayers then puts A at 1 and B at
        // 2, which the index cases rely on.
        FProxy->SetLayer(FConv->LayerByName("PROXY"));
    }
    // Layers "PROXY", "A" and "B" (three in all).
    void AddLayers() {
        FConv->LayerByName("A");
        FConv->LayerByName("B");
    }
    TkwDXFEntity* AddLineType(const char* name) {
        return FConv->FindOrAddTableEntry(name, csLTypes, true);
    }

    TkwConverterRef<> FConv;
    TkwDXFProxy* FProxy = nullptr;
};

}  // namespace

TEST_F(ProxyChildProps, LayerIndexesOutsideTheTableGiveTheProxysLayer) {
    AddLayers();
    ASSERT_EQ(FConv->GetCount(csLayers), 3);
    struct Case {
        // With three layers the valid indexes are 0 to 2, so 3 is the first one past the end.
        // Index 0 is left out because it names PROXY itself and would look the same as the
        // fallback.
        int32_t index;
        const char* layer;
    } cases[] = {{5, "PROXY"}, {3, "PROXY"}, {-1, "PROXY"}, {-7, "PROXY"}, {2, "B"}, {1, "A"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.index);
        TkwDXFEntity* layer = ProxyChildLayer(FConv.get(), *FProxy, k.index);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->Name(), k.layer);
    }
}

TEST_F(ProxyChildProps, LineTypesMapByBlockAndByLayerAndCheckTheRest) {
    // The order matters when the table starts empty: the cases expect -2 at place 0 and -1 at
    // place 1.
    if (FConv->GetCount(csLTypes) == 0)
        for (const char* name : {"BYBLOCK", "BYLAYER", "CONTINUOUS"}) AddLineType(name);
    ASSERT_GE(FConv->GetCount(csLTypes), 3);
    TkwDXFEntity* own = AddLineType("OWN");
    FProxy->SetLineType(own);
    // Taken after OWN is added, so that the cases sit on the real end of the table.
    const int32_t count = FConv->GetCount(csLTypes);
    struct Case {
        int32_t index;
        int32_t place;  // in the table; -1 the proxy's own
    } cases[] = {{-2, 0}, {-1, 1}, {count - 3, count - 1}, {count - 2, -1}, {-3, -1}, {-100, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.index);
        TkwDXFEntity* expected = k.place < 0 ? own : FConv->GetLType(k.place);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(ProxyChildLineType(FConv.get(), *FProxy, k.index), expected);
    }
}

TEST_F(ProxyChildProps, ADrawingWithoutLineTypesLeavesTheProxysLineType) {
    auto lineType = MakeEntity<TkwDXFLineType>();
    // Taken before the move below, which hands the object over to the converter.
    TkwDXFEntity* own = lineType.get();
    FConv->Adopt(std::move(lineType));
    FProxy->SetLineType(own);
    auto* child = FConv->MakeObject<TkwDXFLine>();
    TkwProxyProps props;
    // Only PROXY is in the layer table, so 9 is out of range and the layer must fall back together
    // with the line type.
    props.Layer = 9;
    for (const int32_t index : {-2, -1, 0, 4}) {
        SCOPED_TRACE(index);
        props.LineType = index;
        if (FConv->GetCount(csLTypes) > 0) GTEST_SKIP() << "the drawing has standard line types";
        ApplyProxyChildProps(FConv.get(), *FProxy, *child, props, {});
        EXPECT_EQ(child->LineType(), own);
        EXPECT_EQ(child->Layer(), FProxy->Layer());
    }
}

TEST_F(ProxyChildProps, TextsTakeTheirFontsStyleElseOneStandardKeptOrNot) {
    TkwDXFEntity* romans = FConv->StyleByName("ROMANS");
    // Captured by reference because each case below builds a new converter and assigns romans
    // again; a copy would still point to the first converter's style.
    const TkwStyleByFont byFont = [&romans](const std::string& font) {
        return font == "romans.shx" ? romans : nullptr;
    };
    struct Case {
        const char* name;
        bool keep;
        bool standardBefore;
    } cases[] = {{"looked up each time", false, true},
                 {"kept", true, true},
                 {"made by the first text, kept", true, false},
                 {"made by the first text, looked up each time", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again with a fresh converter, so a STANDARD made in one case cannot be found by
        // the next.
        SetUp();
        romans = FConv->StyleByName("ROMANS");
        if (c.standardBefore) FConv->StyleByName("STANDARD");
        const int32_t stylesBefore = FConv->GetCount(csStyles);
        TkwDXFEntity* kept = nullptr;
        std::vector<TkwDXFEntity*> styles;
        for (const char* font : {"other.shx", "romans.shx", "other.shx", "romans.shx", "x.shx"}) {
            auto* text = FConv->MakeObject<TkwDXFText>();
            text->SetFontFromName(font);
            // With an address passed, the standard style is remembered in kept across the texts;
            // with null nothing is kept between calls.
            ApplyProxyChildProps(FConv.get(), *FProxy, *text, TkwProxyProps{}, byFont,
                                 c.keep ? &kept : nullptr);
            styles.push_back(text->GetTextStyle());
        }
        ASSERT_NE(styles[0], nullptr);
        EXPECT_EQ(styles[0]->Name(), "STANDARD");
        EXPECT_EQ(styles[1], romans);
        EXPECT_EQ(styles[2], styles[0]);
        EXPECT_EQ(styles[3], romans);
        EXPECT_EQ(styles[4], styles[0]);
        // Three of the five texts have a font that byFont does not know, yet they add one style at
        // most, and none if STANDARD was there before the count.
        EXPECT_EQ(FConv->GetCount(csStyles), stylesBefore + (c.standardBefore ? 0 : 1));
        EXPECT_EQ(kept, c.keep ? styles[0] : nullptr);
    }
}

}  // namespace ravlin
