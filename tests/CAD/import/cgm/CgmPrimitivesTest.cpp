// Primitives to entities and the attributes they take.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Vertices.h"
#include "platform/core/Streams.h"

namespace ravlin {
namespace {

class CgmPrimitives : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterModelClasses(); }
    // The entities one clear-text file makes, in order.
    std::vector<TkwDXFEntity*> Load(std::string_view text) {
        Conv = MakeConverter<TkwDXFConverter>();
        TkwCGMLoader::PrepareDrawing(*Conv);
        TkwCGMLoader loader(*Conv);
        const std::string file = "BEGMF 't'; " + std::string(text) + " ENDMF;";
        platform::TMemoryViewStream stream(
            {reinterpret_cast<const uint8_t*>(file.data()), file.size()});
        loader.LoadFromStream(stream);
        EXPECT_FALSE(loader.Error()) << text;
        std::vector<TkwDXFEntity*> result;
        auto* layout = dynamic_cast<TkwDXFLayout*>(Conv->GetLayout(0));
        TkwDXFEntity* block = layout->PaperSpaceBlock();
        for (int32_t i = 0; i < block->Count(); ++i) result.push_back(block->GetEntity(i));
        return result;
    }
    TkwConverterRef<> Conv;
};

TFPoint VertexOf(TkwDXFEntity* e, int32_t i) {
    return dynamic_cast<TkwDXFLWPolyline*>(e)->GetVertex(i)->Point();
}

std::string Kinds(const std::vector<TkwDXFEntity*>& entities) {
    std::string s;
    for (TkwDXFEntity* e : entities) {
        if (!s.empty()) s += ' ';
        s += e->ClassType().ClassName;
    }
    return s;
}

TEST_F(CgmPrimitives, ElementsGiveTheirEntities) {
    struct Case {
        const char* Text;
        const char* Kinds;
        std::function<void(const std::vector<TkwDXFEntity*>&)> Check;
    };
    const auto arc = [](double cx, double cy, double r, double start, double end) {
        return [=](const std::vector<TkwDXFEntity*>& e) {
            auto* a = dynamic_cast<TkwDXFArc*>(e[0]);
            EXPECT_NEAR(a->Point().X, cx, 1e-9);
            EXPECT_NEAR(a->Point().Y, cy, 1e-9);
            EXPECT_NEAR(a->Radius(), r, 1e-9);
            EXPECT_NEAR(a->StartAngle(), start, 1e-9);
            EXPECT_NEAR(a->EndAngle(), end, 1e-9);
        };
    };
    const Case cases[] = {
        {"DISJTLINE (0,0)(1,1) (2,2)(3,5);", "TkwDXFLine TkwDXFLine",
         [](const auto& e) { EXPECT_EQ(dynamic_cast<TkwDXFLine*>(e[1])->Point1().Y, 5); }},
        {"RECT (0,0)(4,2);", "TkwDXFLWPolyline",
         [](const auto& e) {
             EXPECT_TRUE(dynamic_cast<TkwDXFLWPolyline*>(e[0])->Closed());
             EXPECT_EQ(VertexOf(e[0], 0).X, 4);
             EXPECT_EQ(VertexOf(e[0], 1).Y, 2);
             EXPECT_EQ(VertexOf(e[0], 2).X, 0);
             EXPECT_EQ(VertexOf(e[0], 3).Y, 0);
         }},
        {"CIRCLE (1,1) 5;", "TkwDXFCircle",
         [](const auto& e) { EXPECT_EQ(dynamic_cast<TkwDXFCircle*>(e[0])->Radius(), 5); }},
        {"CIRCLE (1,1) 0;", "", {}},
        {"ARCCTR (0,0) (1,0) (0,1) 10;", "TkwDXFArc", arc(0, 0, 10, 0, 90)},
        {"ARCCTRCLOSE (0,0) (1,0) (0,1) 10 PIE;", "TkwDXFArc TkwDXFLWPolyline",
         [](const auto& e) {
             EXPECT_EQ(dynamic_cast<TkwDXFLWPolyline*>(e[1])->VertexCount(), 3);
             EXPECT_NEAR(VertexOf(e[1], 2).Y, 10, 1e-9);
         }},
        {"ARCCTRCLOSE (0,0) (1,0) (0,1) 10 CHORD;", "TkwDXFArc TkwDXFLWPolyline",
         [](const auto& e) { EXPECT_EQ(dynamic_cast<TkwDXFLWPolyline*>(e[1])->VertexCount(), 2); }},
        {"ARC3PT (10,0) (0,10) (-10,0);", "TkwDXFArc", arc(0, 0, 10, 0, 180)},
        // Through the bottom: start and end change places.
        {"ARC3PT (10,0) (0,-10) (-10,0);", "TkwDXFArc", arc(0, 0, 10, 180, 0)},
        {"ARC3PT (0,0) (1,1) (2,2);", "", {}},
        {"MARKERTYPE 2; MARKER (5,5) (9,9);", "TkwDXFLine TkwDXFLine TkwDXFLine TkwDXFLine",
         [](const auto& e) {
             // Half of the default marker size, 32.767 for integer VDC.
             auto* l = dynamic_cast<TkwDXFLine*>(e[0]);
             EXPECT_NEAR(l->Point().X, 5 + 16.3835, 1e-9);
             EXPECT_NEAR(l->Point1().X, 5 - 16.3835, 1e-9);
         }},
        {"MARKERTYPE 1; MARKER (5,5);", "TkwDXFCircle", {}},
        {"MARKERTYPE 9; MARKER (5,5);", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const auto entities = Load(c.Text);
        EXPECT_EQ(Kinds(entities), c.Kinds);
        if (c.Check && !entities.empty()) c.Check(entities);
    }
}

TEST_F(CgmPrimitives, LinesTakeWidthCapsAndJoins) {
    struct Case {
        const char* Text;
        double Weight;
        int32_t Cap, Join;
    };
    const Case cases[] = {
        {"LINEWIDTH 7;", 7, 0, 0},
        // Wider than absolute widths go: the default, 0.0001 x 32767.
        {"LINEWIDTH 600;", 3.2767, 0, 0},
        {"LINECAP 3 1; LINEJOIN 2;", 3.2767, 0x0000, 0x2000},
        {"LINECAP 2 1; LINEJOIN 4;", 3.2767, 0x0200, 0x1000},
        {"LINECAP 4 1; LINEJOIN 3;", 3.2767, 0x0100, 0x0000},
        {"LINECAP butt match; LINEJOIN bevel;", 3.2767, 0x0200, 0x1000},
        {"LINECAP round unspecified; LINEJOIN mitre;", 3.2767, 0x0000, 0x2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const auto e = Load(std::string(c.Text) + " LINE (0,0) (1,1);");
        ASSERT_EQ(e.size(), 1u);
        EXPECT_NEAR(e[0]->LineWeight(), c.Weight, 1e-9);
        EXPECT_EQ(e[0]->GetEndCapStyle(), c.Cap);
        EXPECT_EQ(e[0]->GetJoinStyle(), c.Join);
    }
}

TEST_F(CgmPrimitives, EdgesAndColours) {
    // A hollow polygon without edges shows its fill colour at the default edge width.
    auto e = Load(
        "COLRTABLE 2 255 0 0 0 0 255; EDGEVIS OFF; EDGEWIDTH 9; FILLCOLR 3; "
        "EDGECOLR 2; POLYGON (0,0) (1,0) (1,1);");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0]->ColorCAD(), (TkwColorCAD{acRGBColor, 0xFF0000, {}}));
    EXPECT_NEAR(e[0]->LineWeight(), 3.2767, 1e-9);
    EXPECT_TRUE(e[0]->Visible());
    e = Load("COLRTABLE 2 255 0 0; EDGEVIS ON; EDGEWIDTH 9; EDGECOLR 2; RECT (0,0) (1,1);");
    EXPECT_EQ(e[0]->ColorCAD(), (TkwColorCAD{acRGBColor, 0x0000FF, {}}));
    EXPECT_NEAR(e[0]->LineWeight(), 9, 1e-9);
    // A table started beyond its end is filled with the foreground colour up to the start.
    e = Load("COLRTABLE 10 0 255 0; LINECOLR 9; LINE (0,0) (1,1); LINECOLR 10; LINE (0,0) (1,1);");
    EXPECT_EQ(e[0]->ColorCAD(), (TkwColorCAD{acRGBColor, 0x000000, {}}));
    EXPECT_EQ(e[1]->ColorCAD(), (TkwColorCAD{acRGBColor, 0x00FF00, {}}));
    // Line type 1 is solid: no line type.
    e = Load("LINETYPE 1; LINE (0,0) (1,1);");
    EXPECT_EQ(e[0]->LineType(), nullptr);
}

}  // namespace
}  // namespace ravlin
