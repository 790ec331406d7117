// An SVG element kept in a DXF file comes back as the element: the reader makes the registered
// class of the insert's record, which rebuilds its block from the record.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "CAD/base/Constants.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Vertices.h"
#include "SvgDrawing.h"

namespace ravlin {
namespace {

using testing::SvgDrawing;

// Puts each code on one line and its value on the next, the pair layout of a text DXF file: {0,
// "LINE"} becomes "0", newline, "LINE", newline. Values go out unchanged, so numbers are passed as
// text.
std::string DxfPairs(std::initializer_list<std::pair<int, std::string>> pairs) {
    std::string s;
    for (const auto& [code, value] : pairs) s += std::to_string(code) + "\n" + value + "\n";
    return s;
}

TEST_F(SvgDrawing, AnElementInADxfFileIsReadAsTheElement) {
    // The 1001 pair has to carry the application name the code itself uses, since the element's
    // record is filed under it.
    const std::string app(GetInternalAppName());
    // The block *IB-7 deliberately holds a LINE the element would never draw, so a block kept from
    // the file can be told from a rebuilt one. Within the braces a 1070 pair names a field and the
    // next pairs give its value: 17 with 30, 40, 0 is the size, 441 with 255 the stroke colour,
    // 472 with r1 the id.
    const std::string file = DxfPairs({{0, "SECTION"},
                                       {2, "BLOCKS"},
                                       {0, "BLOCK"},
                                       {8, "0"},
                                       {2, "*IB-7"},
                                       {70, "1"},
                                       {10, "0"},
                                       {20, "0"},
                                       {0, "LINE"},
                                       {11, "99"},
                                       {0, "ENDBLK"},
                                       {0, "ENDSEC"},
                                       {0, "SECTION"},
                                       {2, "ENTITIES"},
                                       {0, "INSERT"},
                                       {5, "40"},
                                       {8, "0"},
                                       {2, "*IB-7"},
                                       {10, "0"},
                                       {20, "0"},
                                       {1001, app},
                                       {1000, "SVG"},
                                       {1070, std::to_string(svgRect)},
                                       {1002, "{"},
                                       {1070, "17"},
                                       {1010, "30"},
                                       {1020, "40"},
                                       {1030, "0"},
                                       {1070, "441"},
                                       {1071, "255"},
                                       {1070, "472"},
                                       {1000, "r1"},
                                       {1070, "440"},
                                       {1071, std::to_string(clSvgNone)},
                                       {1002, "}"},
                                       {0, "ENDSEC"},
                                       {0, "EOF"}});
    // The span views the string's bytes without copying them, so the string has to stay alive and
    // unchanged until the read is over.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(file.data()),
                                         file.size());
    auto read = MakeConverter();
    // The reader is a temporary that ends with this statement. What it read stays in the
    // converter, which is where the test looks from here on.
    MakeDxfReader(bytes, read.get())->Read();
    TkwDXFEntity* model = read->ModelSpaceBlock();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->Count(), 1);
    // A plain insert would fail this cast, so a non-null result shows that the record chose the
    // class.
    auto* rect = dynamic_cast<TkwSVGRect*>(model->GetEntity(0));
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->ID(), "r1");
    EXPECT_EQ(rect->StrokeColor(), 255u);
    EXPECT_DOUBLE_EQ(rect->Width(), 30);
    EXPECT_DOUBLE_EQ(rect->Height(), 40);
    // The block the file names is the element's, rebuilt from the record.
    EXPECT_EQ(rect->OwnBlock(), read->BlockByName("*IB-7"));
    // The element's content is built by this call, so its block is examined afterwards.
    read->Loads(rect);
    const std::vector<TkwDXFEntity*> block = BlockEntities(*rect);
    // One entity means the file's LINE is gone and just the outline drawn from the record is left.
    ASSERT_EQ(block.size(), 1u);
    auto* outline = dynamic_cast<TkwDXFLWPolyline*>(block[0]);
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->VertexCount(), 4);
    // Vertex 2 is the corner opposite the origin: width 30 and height 40 put it at (30, 40).
    EXPECT_EQ(outline->GetVertex(2)->Point(), (TFPoint{30, 40, 0}));
}

}  // namespace
}  // namespace ravlin
