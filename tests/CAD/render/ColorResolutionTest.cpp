#include "CAD/render/ColorResolution.h"

#include <gtest/gtest.h>

#include "CAD/base/Colors.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layer.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"

using namespace ravlin;

namespace {

constexpr int32_t kByBlock = 0, kByLayer = 256;

TkwColorCAD Index(int32_t i) {
    return {acIndexColor, static_cast<uint32_t>(i), {}};
}

uint32_t Palette(int32_t i) {
    return ACIIndexToColor(i);
}

// A line inside insert J (of block INNER) inside insert A (of block MID): what the line is
// drawn with is read while the walk stands on it.
class NestedInsertsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterModelClasses();
        conv = MakeConverter<>();
        conv->InitializeSectionsBegin();
        inner = NewBlock("INNER");
        mid = NewBlock("MID");
        auto l = MakeEntity<TkwDXFLine>();
        l->SetLine({{0, 0, 0}, {1, 1, 0}});
        line = l.get();
        ASSERT_GE(inner->AddEntity(l.release()), 0);
        auto j = MakeEntity<TkwDXFInsert>();
        j->SetBlock(inner);
        insertJ = j.get();
        ASSERT_GE(mid->AddEntity(j.release()), 0);
        insertA = MakeEntity<TkwDXFInsert>();
        insertA->SetBlock(mid);
        Layer("RED", 1, 0.5);
        Layer("BLUE", 5, 0.7);
        Layer("0", 7, 0.9);
    }
    void TearDown() override {
        insertA.reset();
        conv.reset();
        SetBlockFactory(nullptr);
        FreeEntityClassRegistry();
    }

    TkwDXFBlock* NewBlock(std::string_view name) {
        return dynamic_cast<TkwDXFBlock*>(
            conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", name));
    }
    TkwDXFEntity* Layer(std::string_view name, int32_t color = 7, double weight = -3) {
        TkwDXFEntity* layer = conv->LayerByName(name);
        if (color != 7 || weight != -3) {
            layer->SetColorCAD(Index(color));
            layer->SetLineWeight(weight);
        }
        return layer;
    }
    // Colour, layer and line weight of the line as the walk sees it.
    struct Seen {
        uint32_t color = 0;
        const TkwDXFEntity* layer = nullptr;
        double weight = -100;
    };
    Seen Walk() {
        TkwCADIterate params{};
        conv->SetParams(&params);
        Seen seen;
        insertA->IterateFiltered(conv.get(),
                                 [&](TkwDXFEntity* e) {
                                     if (e == line) {
                                         seen.color = ResolveEntityColor(e, params.Insert);
                                         seen.layer = ResolveEntityLayer(e, params.Insert);
                                         seen.weight = ContainerLineWeight(e, params.Insert);
                                     }
                                     return 1;
                                 },
                                 {});
        conv->SetParams(nullptr);
        return seen;
    }

    TkwConverterRef<> conv;
    TkwDXFBlock* inner = nullptr;
    TkwDXFBlock* mid = nullptr;
    TkwDXFLine* line = nullptr;
    TkwDXFInsert* insertJ = nullptr;
    TkwOwned<TkwDXFInsert> insertA;
};

TEST_F(NestedInsertsTest, ColourLayerAndWeightThroughTheInserts) {
    struct Case {
        const char* what;
        int32_t lineColor;
        const char* lineLayer;
        double lineWeight;
        int32_t jColor;
        const char* jLayer;
        int32_t aColor;
        const char* aLayer;
        uint32_t color;
        const char* layer;
        double weight;
    } cases[] = {
        {"own colour and weight win", 2, "0", 0.25, 5, "BLUE", 1, "RED", Palette(2), "BLUE", 0.25},
        {"own layer wins over the inserts'", kByLayer, "BLUE", -1, 1, "RED", 3, "RED", Palette(5),
         "BLUE", 0.7},
        {"by block takes the innermost insert's colour", kByBlock, "0", -2, 5, "0", 3, "RED",
         Palette(5), "RED", 0.5},
        {"by block through a by-block insert", kByBlock, "0", -2, kByBlock, "0", 3, "RED",
         Palette(3), "RED", 0.5},
        {"layer 0 takes the first insert's layer", kByLayer, "0", -1, kByLayer, "BLUE", kByLayer,
         "RED", Palette(5), "BLUE", 0.7},
        {"layer 0 inside layer 0 takes the outer layer", kByLayer, "0", -1, kByLayer, "0", kByLayer,
         "RED", Palette(1), "RED", 0.5},
        {"by-layer insert on layer 0 inside a coloured one", kByBlock, "0", -2, kByLayer, "0", 6,
         "0", ColorValueForeground, "0", 0.9},
        {"nothing gives a colour", kByBlock, "0", -2, kByBlock, "0", kByBlock, "0",
         ColorValueForeground, "0", 0.9},
        {"the default weight is none", kByLayer, "0", -3, kByLayer, "BLUE", kByLayer, "RED",
         Palette(5), "BLUE", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line->SetColorCAD(Index(c.lineColor));
        line->SetLayer(Layer(c.lineLayer));
        line->SetLineWeight(c.lineWeight);
        insertJ->SetColorCAD(Index(c.jColor));
        insertJ->SetLayer(Layer(c.jLayer));
        insertA->SetColorCAD(Index(c.aColor));
        insertA->SetLayer(Layer(c.aLayer));
        const Seen seen = Walk();
        EXPECT_EQ(seen.color, c.color);
        ASSERT_NE(seen.layer, nullptr);
        EXPECT_EQ(seen.layer->Name(), c.layer);
        EXPECT_DOUBLE_EQ(seen.weight, c.weight);
    }
}

TEST_F(NestedInsertsTest, OutsideInsertsTheEntityAloneDecides) {
    line->SetLayer(Layer("RED"));
    line->SetColorCAD(Index(kByLayer));
    EXPECT_EQ(ResolveEntityColor(line, nullptr), Palette(1));
    line->SetColorCAD(Index(kByBlock));  // no block to take it from
    EXPECT_EQ(ResolveEntityColor(line, nullptr), ColorValueForeground);
    line->SetLineWeight(-1);
    EXPECT_DOUBLE_EQ(ContainerLineWeight(line, nullptr), 0.5);
    line->SetLayer(nullptr);
    line->SetColorCAD(Index(kByLayer));
    EXPECT_EQ(ResolveEntityColor(line, nullptr), ColorValueForeground);
}

TEST_F(NestedInsertsTest, DashPatternByLayerByBlockAndNone) {
    TkwCADIterate params{};
    TkwLines blockLines;
    params.LType = &blockLines;
    EXPECT_EQ(ResolveEntityLines(line, &params), DefaultContinuousLines());
    TkwDXFEntity* byBlock = conv->FindOrAddTableEntry("BYBLOCK", csLTypes, true);
    TkwDXFEntity* byLayer = conv->FindOrAddTableEntry("BYLAYER", csLTypes, true);
    ASSERT_NE(byBlock, nullptr);
    ASSERT_NE(byLayer, nullptr);
    line->SetLineType(byBlock);
    EXPECT_EQ(ResolveEntityLines(line, &params), &blockLines);
    line->SetLayer(Layer("RED"));
    line->SetLineType(byLayer);
    EXPECT_EQ(ResolveEntityLines(line, &params), Layer("RED")->Lines());
}

TEST(EntityDrawColor, IndexesNearTheBackgroundTurnToTheContrastingGrey) {
    const uint32_t grey = 0xB2B2B2;
    struct Case {
        int32_t index;
        uint32_t background;
        TkwDXFDrawMode mode;
        TkwPrintMode printing;
        uint32_t drawn;
    } cases[] = {
        {255, 0xFFFFFF, dmNormal, pntNone, grey},
        {255, 0x000000, dmNormal, pntNone, Palette(255)},
        {7, 0xFFFFFF, dmNormal, pntNone, ColorValueForeground},
        {250, Palette(250), dmNormal, pntNone, grey},
        {254, Palette(254), dmNormal, pntNone, grey},
        {249, Palette(249), dmNormal, pntNone, Palette(249)},
        {255, 0xFFFFFF, dmNormal, pntPrint, Palette(255)},
        {1, 0xFFFFFF, dmBlack, pntNone, 0x000000},
    };
    auto line = MakeEntity<TkwDXFLine>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        line->SetColorCAD(Index(c.index));
        TkwColorSettings s;
        s.DrawMode = c.mode;
        s.Printing = c.printing;
        s.BackgroundColor = c.background;
        s.DefaultDrawColor = 0;
        s.ContrastColor = grey;
        EXPECT_EQ(EntityDrawColor(line.get(), nullptr, s), c.drawn);
    }
}

}  // namespace
