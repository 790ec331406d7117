/*
 * Plays the part of a mesher: segments are opened and closed, and wire, iso and triangle records
 * go through the creator's static callbacks, to see which blocks, inserts, faces and curves
 * result. Segments nest, so a test reads the current block, face or insert while its segment is
 * open and checks the finished result after the end call. The fixture gives each of its tests a
 * fresh converter, base group and creator. The class registry and the figure switch are shared by
 * the whole process and are reset afterwards.
 */
#include "CAD/model/BrepCreator.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CAD/base/XmlDocument.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/FlatEntities.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Solids.h"

namespace ravlin {
namespace {

bool SameCorner(const TFPoint& a, const TFPoint& b) {
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

class BrepCreator : public ::testing::Test {
protected:
    // The registry is emptied first so that nothing left by an earlier test counts, and the
    // converter comes before the base and the creator, which are made from it.
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterModelClasses();
        conv = MakeConverter<>();
        base = conv->MakeObject<TkwBrepGroup>();
        creator = std::make_unique<TkwCreatorEntityBase>(conv.get(), base);
    }
    // The creator was built on the converter, so it goes first. The figure switch returns to 1
    // because one test ends with it at 0, which would otherwise carry over into later tests.
    void TearDown() override {
        creator.reset();
        conv.reset();
        SetBrepFigureAttributes(1);
        FreeEntityClassRegistry();
    }

    // The creator as the mesher's records name it.
    void* MeshParam() {
        // The callbacks find the creator in the first entry; the other two stay null. The array is
        // a member, so the returned address holds for the whole test.
        FMeshParam[0] = creator.get();
        return FMeshParam;
    }
    // Sends one segment as the mesher would and returns the callback's answer, which is 1 for
    // coordinates that are not finite. A continuation of 0 starts a new run, 1 carries on the last
    // one. The record lives only as long as the call.
    int32_t Wire(const TFPoint& a, const TFPoint& b, int32_t continuation, bool iso = false) {
        TkwTolvaneSegment segment{a, b, continuation, creator.get()};
        return iso ? TkwCreatorEntityBase::IsoSegmentCallback(&segment)
                   : TkwCreatorEntityBase::WireSegmentCallback(&segment);
    }

    TkwConverterRef<> conv;
    TkwBrepGroup* base = nullptr;
    std::unique_ptr<TkwCreatorEntityBase> creator;
    void* FMeshParam[3] = {};
};

TEST(BrepBlockNames, SpecialCharactersBecomeHexCodes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"face", "face"},
        {"a/b c", "a$2Fb$20c"},
        {"#<>?", "$23$3C$3E$3F"},
        {"", ""},
    };
    for (const auto& [name, escaped] : cases) EXPECT_EQ(EscapeBrepBlockName(name), escaped) << name;
}

TEST(BrepFigures, NumbersUseADecimalCommaWhateverTheLocale) {
    EXPECT_EQ(FormatBrepFigure(0.25), "0,25");
    EXPECT_EQ(FormatBrepFigure(-3), "-3");
    EXPECT_EQ(FormatBrepFigure(1e21), "1E21");
    // The process's own setting is neither used nor changed.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    FormatBrepFigure(1.5);
    // The earlier setting was copied into a string, since a later setlocale call may overwrite the
    // buffer its pointer refers to.
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
}

TEST_F(BrepCreator, SegmentsBecomeNamedBlocksWithAnInsertEach) {
    creator->BeginSegment({acRGBColor, 0x0000FF, {}}, -1, "part/one a");
    TkwDXFBlock* outer = creator->CurrentBlock();
    ASSERT_NE(outer, nullptr);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test;
    // the rest of the name is left open.
    EXPECT_EQ(outer->Name().rfind("kwBrepBlock_part$2Fone$20a_", 0), 0u) << outer->Name();
    EXPECT_GE(conv->GetSection(csBlocks)->IndexOfEntity(outer), 0);
    ASSERT_EQ(base->Count(), 1);
    auto* insert = dynamic_cast<TkwDXFInsert*>(base->GetEntity(0));
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->Block(), outer);
    EXPECT_EQ(insert->ColorCAD(), (TkwColorCAD{acRGBColor, 0x0000FF, {}}));

    // A nested segment lands in the outer block, with a face that collects its wires.
    creator->BeginSegment({acIndexColor, 0, {}}, 0, "inner");
    EXPECT_NE(creator->CurrentBlock(), outer);
    EXPECT_EQ(outer->Count(), 1);
    ASSERT_NE(creator->CurrentFace(), nullptr);
    EXPECT_EQ(creator->GetCurrentParent(), creator->CurrentFace());
    // Gives the inner segment some content; an empty one would be removed when it ends.
    EXPECT_EQ(Wire({0, 0, 0}, {1, 0, 0}, 0), 0);
    creator->EndSegment();
    EXPECT_EQ(creator->CurrentBlock(), outer);
    EXPECT_EQ(creator->CurrentInsert(), insert);
    creator->EndSegment();
    EXPECT_EQ(creator->CurrentBlock(), nullptr);
    EXPECT_EQ(creator->GetCurrentParent(), base);
    EXPECT_TRUE(outer->IsLoaded());
}

TEST_F(BrepCreator, WireSegmentsExtendOneFlatPolylineAndGapsStartParts) {
    creator->BeginSegment({}, 0, "f");
    TkwBrepEntity* face = creator->CurrentFace();
    Wire({0, 0, 0}, {1, 0, 0}, 0);
    Wire({1, 0, 0}, {1, 1, 0}, 1);
    Wire({5, 5, 0}, {6, 5, 0}, 1);
    // A new run starts a part even where the last one ended.
    Wire({6, 5, 0}, {7, 5, 0}, 0);
    // All four calls feed one entity. The first two segments share the point (1, 0, 0), which
    // makes a part of 3. The third asks to continue but starts at (5, 5, 0) instead of (1, 1, 0),
    // so it opens a part of 2; the fourth opens another because its continuation is 0.
    ASSERT_EQ(face->Count(), 1);
    auto* flat = dynamic_cast<TkwFlatPoly3D*>(face->GetEntity(0));
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(std::vector<int32_t>(flat->Counts().begin(), flat->Counts().end()),
              (std::vector<int32_t>{3, 2, 2}));
    creator->EndSegment();
}

TEST_F(BrepCreator, IsoSegmentsContinueTheirSplineThroughFitPoints) {
    creator->BeginSegment({}, 0, "f");
    TkwBrepEntity* face = creator->CurrentFace();
    Wire({0, 0, 0}, {1, 0, 0}, 0, true);
    Wire({1, 0, 0}, {2, 1, 0}, 1, true);
    Wire({9, 9, 0}, {9, 8, 0}, 1, true);
    const auto count = face->Count();
    // The third segment also asks to continue, but it starts at (9, 9, 0) while the last one ended
    // at (2, 1, 0), so it gets a spline of its own.
    ASSERT_EQ(count, 2);
    auto* spline = dynamic_cast<TkwDXFSpline*>(face->GetEntity(0));
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->FlagsExtented(), TkwDXFSpline::FlagExtFitPolyline);
    ASSERT_EQ(spline->FitCount(), 6);
    EXPECT_TRUE(SameCorner(spline->GetFitPoint(4), {2, 1, 0}));
    EXPECT_TRUE(SameCorner(spline->GetFitPoint(5), {2, 1, 0}));
    creator->EndSegment();
}

TEST_F(BrepCreator, UnusableSegmentsAreDropped) {
    creator->BeginSegment({}, 0, "f");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A NaN or infinite coordinate at either end is answered with 1. A segment with both ends far
    // out is dropped too, yet answered with 0, so a 0 does not prove that anything was drawn.
    EXPECT_EQ(Wire({nan, 0, 0}, {1, 0, 0}, 0), 1);
    EXPECT_EQ(Wire({0, 0, 0}, {1, inf, 0}, 0), 1);
    EXPECT_EQ(Wire({1e10, 0, 0}, {0, 0, -2e10}, 0), 0);
    EXPECT_EQ(creator->CurrentFace()->Count(), 0);
    // One far point alone does not drop the segment.
    Wire({1e10, 0, 0}, {0, 0, 0}, 0);
    EXPECT_EQ(creator->CurrentFace()->Count(), 1);
    creator->EndSegment();
}

TEST_F(BrepCreator, SegmentsWithNothingInThemLeaveNothingBehind) {
    const int32_t blocksBefore = conv->GetSection(csBlocks)->Count();
    creator->BeginSegment({}, -1, "outer");
    TkwDXFBlock* outer = creator->CurrentBlock();
    creator->BeginSegment({}, 0, "empty face");
    creator->EndSegment();
    creator->BeginSegment({}, 1, "drawn face");
    Wire({0, 0, 0}, {1, 0, 0}, 0);
    creator->EndSegment();
    creator->EndSegment();
    // The insert of the empty segment went with its block; the drawn one stays.
    ASSERT_EQ(outer->Count(), 1);
    auto* kept = dynamic_cast<TkwDXFInsert*>(outer->GetEntity(0));
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept->Block()->Name().find("drawn$20face"), std::string::npos);
    // Three blocks were opened; those of the outer segment and the drawn face remain. The outer
    // one has no wires itself, but holds the drawn face's insert.
    EXPECT_EQ(conv->GetSection(csBlocks)->Count(), blocksBefore + 2);
}

TEST_F(BrepCreator, DegenerateIsoSplinesBecomeLines) {
    creator->BeginSegment({}, -1, "outer");
    creator->BeginSegment({}, 0, "f");
    TkwBrepEntity* face = creator->CurrentFace();
    Wire({2, 2, 2}, {2, 2, 2}, 0, true);
    // Both ends are the same point, so the spline has no extent. It is checked after the segment
    // has ended, by when a line has taken its place.
    creator->EndSegment();
    ASSERT_EQ(face->Count(), 1);
    auto* line = dynamic_cast<TkwDXFLine*>(face->GetEntity(0));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(SameCorner(line->Point(), {2, 2, 2}));
    EXPECT_TRUE(SameCorner(line->Point1(), {2, 2, 2}));
    creator->EndSegment();
}

TEST_F(BrepCreator, TrianglesBecomeThreeCornered3DFaces) {
    // Corners are packed three to a triangle, so entity 1 is made from corners 3 to 5. A 3D face
    // has four corners, and the fourth repeats the third.
    const TFPoint corners[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}};
    TkwTolvaneTriangles triangles{2, corners};
    TkwBrepTriangleReceiver receiver;
    receiver.Receiver = base;
    EXPECT_EQ(TkwCreatorEntityBase::TriangleCallback(&triangles, &receiver), 0);
    ASSERT_EQ(base->Count(), 2);
    auto* face = dynamic_cast<TkwDXF3dFace*>(base->GetEntity(1));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->Flags(), 15);
    EXPECT_TRUE(SameCorner(face->Point(), corners[3]));
    EXPECT_TRUE(SameCorner(face->Point1(), corners[4]));
    EXPECT_TRUE(SameCorner(face->Point2(), corners[5]));
    EXPECT_TRUE(SameCorner(face->Point3(), corners[5]));
    EXPECT_EQ(face->ColorCAD(), (TkwColorCAD{acIndexColor, 0, {}}));
}

// Collects tags and values in stored order, skipping other entities. The checks inside use EXPECT
// because ASSERT cannot be used in a function that returns a value.
std::vector<std::pair<std::string, std::string>> Figures(const TkwDXFInsert& insert) {
    std::vector<std::pair<std::string, std::string>> figures;
    for (int32_t i = 0; i < insert.Count(); ++i)
        if (auto* a = dynamic_cast<const TkwDXFAttrib*>(insert.GetEntity(i))) {
            EXPECT_TRUE(a->NotAppear());
            EXPECT_EQ(a->Text(), a->Value());
            figures.emplace_back(a->Tag(), a->Value());
        }
    return figures;
}

TEST_F(BrepCreator, FiguresOfASegmentBecomeInvisibleAttributesOfItsInsert) {
    struct Case {
        const char* what;
        int32_t attributesSwitch;
        double volume;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    const std::vector<Case> cases = {
        {"with volume",
         1,
         2.5,
         {{"CenterMass", "1,5; -2; 0"},
          {"Volume", "2,5"},
          {"Area", "0,125"},
          {"OriginalName", "Part A"}}},
        {"no volume",
         1,
         0,
         {{"CenterMass", "1,5; -2; 0"}, {"Area", "0,125"}, {"OriginalName", "Part A"}}},
        {"switched off", 0, 2.5, {}},
    };
    for (const auto& c : cases) {
        SetBrepFigureAttributes(c.attributesSwitch);
        TkwTolvaneSegmentInfo named{};
        named.Name = "body";
        // This call opens the segment. The second one, with index -3, hands over the figures of
        // that open segment, which is why a single end call closes it.
        TkwCreatorEntityBase::BeginSegmentCallback(MeshParam(), -1, &named);
        TkwTolvaneSegmentInfo figures{};
        figures.HasFigures = 1;
        figures.Name = "Part A";
        figures.Volume = c.volume;
        figures.Area = 0.125;
        figures.CenterMass = {1.5, -2, 0};
        TkwCreatorEntityBase::BeginSegmentCallback(MeshParam(), -3, &figures);
        TkwDXFInsert* insert = creator->CurrentInsert();
        TkwCreatorEntityBase::EndSegmentCallback(MeshParam());
        EXPECT_EQ(Figures(*insert), c.expected) << c.what;
    }
}

TEST_F(BrepCreator, ColouredSegmentsTakeTheirRoundedRgb) {
    TkwTolvaneSegmentInfo info{};
    info.HasColor = 1;
    info.Red = 1.0;
    info.Green = 0.5;
    info.Blue = 0.0;
    TkwCreatorEntityBase::BeginSegmentCallback(MeshParam(), -1, &info);
    ASSERT_NE(creator->CurrentInsert(), nullptr);
    // Channels are scaled to 255 and rounded: 0.5 gives 127.5 and then 128, or 0x80. Red sits in
    // the lowest byte, so (1, 0.5, 0) becomes 0x0080FF.
    EXPECT_EQ(creator->CurrentInsert()->ColorCAD(), (TkwColorCAD{acRGBColor, 0x0080FF, {}}));
    TkwCreatorEntityBase::EndSegmentCallback(MeshParam());
}

TEST(BrepTopology, XmlWritesVolumeOnlyWhenThereIsOne) {
    auto topology = MakeEntity<TkwBrepObjectTopology>();
    topology->SetOriginalName("Part");
    topology->SetArea(2);
    topology->SetCenterMass({1, 2, 3});
    TkwNode parent;
    TkwNode* node = topology->ToXML(&parent, {});
    EXPECT_EQ(node->GetAttributeByName("Volume"), nullptr);
    ASSERT_NE(node->GetAttributeByName("OriginalName"), nullptr);
    ASSERT_NE(node->GetAttributeByName("Area"), nullptr);
    ASSERT_NE(node->GetAttributeByName("CenterMass"), nullptr);
    EXPECT_NE(topology->ToXML(&parent, {xmlGetDefaultValue})->GetAttributeByName("Volume"),
              nullptr);

    topology->SetVolume(4.5);
    node = topology->ToXML(&parent, {});
    ASSERT_NE(node->GetAttributeByName("Volume"), nullptr);
    auto back = MakeEntity<TkwBrepObjectTopology>();
    // Reads the written attributes back into a fresh object by numeric id. The name is compared as
    // a std::string because two char pointers would compare by address.
    for (const char* name : {"OriginalName", "Volume", "Area", "CenterMass"}) {
        const uint8_t id = name == std::string("OriginalName") ? 213
                           : name == std::string("Volume")     ? 210
                           : name == std::string("Area")       ? 211
                                                               : 212;
        EXPECT_EQ(
            back->LoadXMLAttribute({id, nullptr}, node->GetAttributeByName(name), nullptr, false),
            0)
            << name;
    }
    EXPECT_EQ(back->OriginalName(), "Part");
    EXPECT_EQ(back->Volume(), 4.5);
    EXPECT_EQ(back->Area(), 2);
    EXPECT_TRUE(SameCorner(back->CenterMass(), {1, 2, 3}));
}

TEST(BrepStack, PopOnEmptyAnswersNull) {
    TkwStackObject stack;
    EXPECT_EQ(stack.Pop(), nullptr);
    TkwDXFEntity marker;
    stack.Push(&marker);
    // A null is stored like any other entry, so the first Pop returns it and the second still
    // finds the marker. A null answer therefore does not prove the stack empty; Count does.
    stack.Push(nullptr);
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.Pop(), &marker);
    EXPECT_EQ(stack.Count(), 0);
}

}  // namespace
}  // namespace ravlin
