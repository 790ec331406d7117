// ACAD_PROXY_ENTITY and MESH entities of a DXF file, read as text and as binary DXF: their
// stored graphics become the proxy's children with the layer, colour and text style they name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CAD/model/Lines.h"
#include "CAD/model/ProxyEntity.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "DxfEntityFiles.h"

using namespace ravlin;
using namespace ravlin::dxftest;

namespace {

// A graphics stream of whole records: each is its type and its 32-bit or raw payload.
class GraphicsRecords {
public:
    GraphicsRecords& Record(int32_t type, const std::vector<uint8_t>& payload) {
        Put(int32_t(payload.size() + 8));
        Put(type);
        FBody.insert(FBody.end(), payload.begin(), payload.end());
        ++FCount;
        return *this;
    }
    // The stream as groups 310 of hexadecimal text, 127 bytes each at most.
    std::string Chunks() const {
        const std::string hex = Hex();
        std::string pairs;
        for (size_t i = 0; i < hex.size(); i += 254) pairs += "310\n" + hex.substr(i, 254) + "\n";
        return pairs;
    }

private:
    std::string Hex() const {
        std::vector<uint8_t> all;
        for (int32_t v : {int32_t(FBody.size() + 8), FCount})
            for (int i = 0; i < 4; ++i) all.push_back(uint8_t(v >> (8 * i)));
        all.insert(all.end(), FBody.begin(), FBody.end());
        static const char* digits = "0123456789ABCDEF";
        std::string hex;
        for (uint8_t b : all) hex += {digits[b >> 4], digits[b & 15]};
        return hex;
    }
    void Put(int32_t v) {
        for (int i = 0; i < 4; ++i) FBody.push_back(uint8_t(v >> (8 * i)));
    }
    std::vector<uint8_t> FBody;
    int32_t FCount = 0;
};

template <class... T>
std::vector<uint8_t> Payload(T... values) {
    std::vector<uint8_t> out;
    // Grown first and copied into: inserting from a small array trips a false overflow warning
    // of g++ 12 in some unity batches.
    auto add = [&](auto v) {
        const size_t at = out.size();
        out.resize(at + sizeof v);
        std::memcpy(out.data() + at, &v, sizeof v);
    };
    (add(values), ...);
    return out;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class DxfProxies : public DxfModelSpaceTest {
protected:
    // Layers 0 and WALLS, and a style whose font is txt.shx.
    TkwConverterRef<> ReadWithTables(const std::string& pairs) {
        const std::string tables =
            "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1018\n0\nENDSEC\n"
            "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n70\n0\n62\n7\n"
            "0\nLAYER\n2\nWALLS\n70\n0\n62\n1\n0\nENDTAB\n"
            "0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nNOTES\n70\n0\n3\ntxt.shx\n0\nENDTAB\n0\nENDSEC\n";
        return ReadText(tables + EntitiesFile(pairs));
    }
};

TEST_P(DxfProxies, ProxyGraphicsBecomeChildrenWithTheirProperties) {
    GraphicsRecords g;
    g.Record(16, Payload(int32_t(1)));
    g.Record(14, Payload(int32_t(3)));
    g.Record(6, Payload(int32_t(2), 0.0, 0.0, 0.0, 4.0, 3.0, 0.0));
    g.Record(16, Payload(int32_t(-1)));
    g.Record(14, Payload(int32_t(0)));
    // "Ab", cut to its length, in txt.shx.
    g.Record(11,
             Payload(1.0, 2.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, int32_t(0x6241), int32_t(-1),
                     int32_t(0), 2.5, 1.0, 0.0, 0.0, 0.0, 0.0, int32_t(0), int32_t(0), int32_t(0)) +
                 Payload(int32_t(0x2E747874), int32_t(0x00786873)));
    auto conv = ReadWithTables(Pairs({{0, "ACAD_PROXY_ENTITY"}, {8, "0"}, {62, "5"}, {92, "100"}}) +
                               g.Chunks() + Pairs({{0, "LINE"}}));
    auto* proxy = Entity<TkwDXFProxy>(0);
    ASSERT_NE(proxy, nullptr);
    ASSERT_EQ(proxy->Count(), 2);
    auto* line = dynamic_cast<TkwDXFLine*>(proxy->GetEntity(0));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->Layer(), nullptr);
    EXPECT_EQ(line->Layer()->Name(), "WALLS");
    EXPECT_EQ(line->ColorCAD().Color, 3u);
    auto* text = dynamic_cast<TkwDXFText*>(proxy->GetEntity(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "Ab");
    // Colour 0 and layer -1 leave the proxy's own.
    EXPECT_EQ(text->ColorCAD().Color, 5u);
    EXPECT_EQ(text->Layer()->Name(), "0");
    ASSERT_NE(text->Style(), nullptr);
    EXPECT_EQ(text->Style()->Name(), "NOTES");
    EXPECT_DOUBLE_EQ(proxy->Box().Left, 0);
    EXPECT_GE(proxy->Box().Right, 4);
    EXPECT_NE(Entity<TkwDXFLine>(1), nullptr);
}

TEST_P(DxfProxies, DamagedGraphicsLeaveTheProxyEmpty) {
    GraphicsRecords g;
    g.Record(6, Payload(int32_t(0x7FFFFFFF)));
    auto conv = ReadWithTables(Pairs({{0, "ACAD_PROXY_ENTITY"}, {8, "0"}}) + g.Chunks() +
                               Pairs({{0, "LINE"}}));
    auto* proxy = Entity<TkwDXFProxy>(0);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->Count(), 0);
    EXPECT_NE(Entity<TkwDXFLine>(1), nullptr);
}

TEST_P(DxfProxies, MeshFacesBecomeThreeDFaces) {
    std::string pairs = Pairs({{0, "MESH"}, {8, "0"}, {100, "AcDbSubDMesh"}, {92, "8"}});
    for (int i = 0; i < 9; ++i)  // one vertex more than announced
        pairs += Pairs({{10, std::to_string(i % 2)},
                        {20, std::to_string(i / 2 % 2)},
                        {30, std::to_string(i / 4)}});
    pairs += Pairs({{93, "31"}});
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        pairs += Pairs({{90, "4"}});
        for (int v : f) pairs += Pairs({{90, std::to_string(v)}});
    }
    pairs += Pairs({{90, "3"}, {94, "1"}, {90, "0"}, {90, "1"}, {0, "LINE"}});
    auto conv = ReadWithTables(pairs);
    auto* mesh = Entity<TkwDXFProxy>(0);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->Count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_NE(dynamic_cast<TkwDXF3dFace*>(mesh->GetEntity(i)), nullptr);
    EXPECT_DOUBLE_EQ(mesh->Box().Z2, 1);
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, DxfProxies, ::testing::Bool());

}  // namespace
