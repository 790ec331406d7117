/*
 * Checks how solids, bodies and regions that carry ACIS data are turned into drawable entities by
 * a converter's load. SAT lines, SAT text or binary data are put on an entity, Loads parses them
 * into a Brep tree, and the tests then read the entity's children. With no mesher the children are
 * the wires of the coedges, each loop led by a marker; with the fake mesher a solid holds an
 * insert that leads to generated blocks. The class registry, mesher folder and group factory are
 * shared beyond one converter, so the fixture sets them before each test and puts them back after
 * it.
 */
#include "CAD/model/AcisEntities.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CAD/acis/SatBinToText.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/FlatEntities.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Solids.h"
#include "tests/CAD/acis/SabWriter.h"
#include "tests/CAD/acis/SatSamples.h"

namespace ravlin {
namespace {

using qeltest::Ref;
using qeltest::SatBuilder;

// The closing slash matters, because the library's name is appended to this folder with nothing
// between.
const std::string kFakeMesher = std::string(QEL_FAKE_TOLVANE_DIR) + "/complete/";

// The tolerance is absolute and per axis, which suits the small coordinates used here and absorbs
// the rounding of transforms.
bool SamePoint(const TFPoint& a, const TFPoint& b) {
    return std::abs(a.X - b.X) < 1e-9 && std::abs(a.Y - b.Y) < 1e-9 && std::abs(a.Z - b.Z) < 1e-9;
}

// Looks at direct children only and keeps their order, which lets tests pick a face by its index.
// The cast also accepts classes derived from T, and the pointers stay the group's.
template <class T>
std::vector<T*> ChildrenOf(const TkwDXFEntity& group) {
    std::vector<T*> found;
    for (int32_t i = 0; i < group.Count(); ++i)
        if (auto* e = dynamic_cast<T*>(group.GetEntity(i))) found.push_back(e);
    return found;
}

// Compares the exact kind, each match adding 1. Markers are counted this way with ceEntity, since
// they have no drawable kind of their own.
int32_t CountKind(const TkwDXFEntity& group, TkwCADEntities kind) {
    int32_t n = 0;
    for (int32_t i = 0; i < group.Count(); ++i) n += group.GetEntity(i)->EntType() == kind;
    return n;
}

// A face of one loop of one coedge on a circle of radius 2 about the centre, in the plane of the
// normal; the vertex sits on the circle. The body has the transform record of that data, or
// none.
std::vector<std::string> SatCircleFace(const std::string& centre, const std::string& normal,
                                       const std::string& major, const std::string& vertex,
                                       const std::string& transform = "") {
    // Records refer to each other in both directions, so their numbers are reserved first and
    // their text is set once the numbers they name are known. The body is added before the others
    // and gets its real text through SetRaw.
    SatBuilder b;
    const int body = b.Add("x", "");
    const int lump = b.Reserve(), shell = b.Reserve(), face = b.Reserve(), loop = b.Reserve();
    const int coedge = b.Reserve(), edge = b.Reserve(), vert = b.Reserve();
    b.SetRaw(body, "body $-1 -1 $-1 " + Ref(lump) + " $-1 $-1 #");
    b.Set(lump, "lump", "$-1 " + Ref(shell) + " " + Ref(body));
    b.Set(shell, "shell", "$-1 $-1 " + Ref(face) + " $-1 " + Ref(lump));
    // Surface and edge curve are given the same centre, normal and major axis, so the edge lies on
    // the face's surface.
    const int cone =
        b.Add("cone-surface", centre + " " + normal + " " + major + " 1 I I 0 1 2 forward I I I I");
    b.Set(face, "face",
          "$-1 " + Ref(loop) + " " + Ref(shell) + " $-1 " + Ref(cone) + " forward single");
    b.Set(loop, "loop", "$-1 " + Ref(coedge) + " " + Ref(face));
    // The coedge names itself as both of its neighbours, which closes the loop after one step.
    b.Set(coedge, "coedge",
          Ref(coedge) + " " + Ref(coedge) + " $-1 " + Ref(edge) + " forward " + Ref(loop) + " $-1");
    const int circle = b.Add("ellipse-curve", centre + " " + normal + " " + major + " 1 I I");
    // Both ends are the same vertex and the parameter runs from 0 to 6.28, so the edge is a whole
    // circle.
    b.Set(edge, "edge",
          Ref(vert) + " 0 " + Ref(vert) + " 6.28 " + Ref(coedge) + " " + Ref(circle) +
              " forward @7 unknown");
    b.Set(vert, "vertex", Ref(edge) + " " + Ref(b.Add("point", vertex)));
    // Writes the body a second time with the transform as its last reference. The transform is
    // added after the other records, so their numbers are the same with and without it.
    if (!transform.empty())
        b.SetRaw(body, "body $-1 -1 $-1 " + Ref(lump) + " $-1 " +
                           Ref(b.Add("transform", transform)) + " #");
    return b.Lines();
}

// Gives each test a converter of its own and a known starting state: classes registered, no mesher
// to be found. A test that wants meshing must call UseFakeMesher before it loads a solid.
class AcisEntities : public ::testing::Test {
protected:
    // The folder does not exist, so a mesher installed on the machine cannot change what the wire
    // tests see.
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterModelClasses();
        UseMesherFrom("/nonexistent-folder/");
        conv = MakeConverter<>();
    }
    // The converter goes first, so its entities are destroyed while the classes and any mesher
    // library are still in place. Turning the mesher on for the thread and clearing the factory
    // keep one test's settings out of the next.
    void TearDown() override {
        conv.reset();
        EnableTolvaneInThread();
        UseMesherFrom("");
        SetGeneratedGroupFactory(nullptr);
        FreeEntityClassRegistry();
    }

    // Unloads before it changes the folder, so that a library taken from the old folder does not
    // stay in use.
    static void UseMesherFrom(const std::string& folder) {
        UnloadTolvaneLibrary();
        SetTolvaneFolder(folder);
    }
    // Loads the fake mesher and empties its log.
    static void UseFakeMesher() {
        UseMesherFrom(kFakeMesher);
        // This check has to come before FakeCall, which finds the library only when it is already
        // loaded.
        ASSERT_TRUE(IsTolvaneAvailable());
        FakeCall<void (*)()>("kwFakeTolvaneReset")();
    }
    // F must be the exact pointer type of the exported function, as the cast from dlsym checks
    // nothing.
    template <class F>
    static F FakeCall(const char* name) {
        // RTLD_NOLOAD yields a handle only to a library already in the process, so the calls reach
        // the very instance, and log, that the model uses. The handle adds a reference, which
        // dlclose gives back so that a later unload can take effect; until then the model's own
        // reference keeps the returned function valid.
        void* module = dlopen((kFakeMesher + kTolvaneLibraryName).c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(module, nullptr);
        auto f = reinterpret_cast<F>(module ? dlsym(module, name) : nullptr);
        if (module) dlclose(module);
        return f;
    }
    // Returns a copy of what was logged since the last reset, so a test can keep it or its length
    // while more calls are logged.
    static std::string FakeLog() { return FakeCall<const char* (*)()>("kwFakeTolvaneLog")(); }

    // Lines and both flags are set before the load, because the parse depends on them. The
    // defaults are for plain lines; encoded ones need decoded to be false.
    template <class T = TkwDXF3dSolid>
    T* LoadSolid(std::vector<std::string> lines, bool satDirect = true, bool decoded = true) {
        auto* solid = conv->MakeObject<T>();
        solid->SetProprietaryData(std::move(lines));
        solid->SetSATDirect(satDirect);
        solid->SetProprietaryDataDecoded(decoded);
        conv->Loads(solid);
        return solid;
    }

    std::vector<TkwDXFBlock*> GeneratedBlocks() const {
        std::vector<TkwDXFBlock*> found;
        // A rfind that may start only at position 0 is a test for the prefix, so blocks with other
        // names are left out.
        for (auto* block : ChildrenOf<TkwDXFBlock>(*conv->GetSection(csBlocks)))
            if (block->Name().rfind("kwBrepBlock_", 0) == 0) found.push_back(block);
        return found;
    }

    TkwConverterRef<> conv;
};

// Lines run along their coedge; of every edge's two coedges one is reversed.
void ExpectBoxWires(const TkwDXFEntity& solid) {
    // One marker for the single loop of each of the six faces. The 24 lines are 6 faces of 4
    // coedges, which draws each of the box's 12 edges twice.
    EXPECT_EQ(CountKind(solid, ceEntity), 6);
    const auto lines = ChildrenOf<TkwDXFLine>(solid);
    ASSERT_EQ(lines.size(), 24u);
    // Counts ordered pairs: the two lines of an edge match as (a, b) and as (b, a), so 12 edges
    // give 24. Were the direction of a coedge ignored, its two lines would run the same way and
    // add nothing.
    int reversedPairs = 0;
    for (auto* a : lines)
        for (auto* b : lines)
            reversedPairs +=
                SamePoint(a->Point(), b->Point1()) && SamePoint(a->Point1(), b->Point());
    EXPECT_EQ(reversedPairs, 24);
    // Each loop is its marker, then its four lines.
    for (int32_t i = 0; i < solid.Count(); i += 5) {
        EXPECT_EQ(solid.GetEntity(i)->EntType(), ceEntity) << i;
        for (int32_t k = 1; k < 5; ++k)
            EXPECT_EQ(solid.GetEntity(i + k)->EntType(), ceLine) << i + k;
    }
}

TEST_F(AcisEntities, WithoutAMesherAUnitBoxIsDrawnAsItsEdges) {
    ASSERT_FALSE(IsTolvaneAvailable());
    auto* solid = LoadSolid(qeltest::SatBoxes(1).Lines());
    ExpectBoxWires(*solid);
    ASSERT_NE(solid->Brep(), nullptr);
    EXPECT_EQ(solid->Brep()->Body().size(), 1u);
    // The face map and the generated blocks are products of meshing, so both must stay empty here.
    EXPECT_TRUE(solid->IndexFaceMap().empty());
    EXPECT_TRUE(GeneratedBlocks().empty());
    ASSERT_NE(solid->Layer(), nullptr);
    EXPECT_EQ(solid->Layer()->Name(), "0");
    const TFRect box = solid->Box();
    EXPECT_DOUBLE_EQ(box.Left, 0);
    EXPECT_DOUBLE_EQ(box.Right, 1);
    EXPECT_DOUBLE_EQ(box.Z2, 1);
    EXPECT_EQ(solid->EntName(), "3DSOLID");
}

// Drawing records keep their lines encoded, number from 1 and may use the old layout.
TEST_F(AcisEntities, EncodedDrawingLinesParseAsTheFileGivesThem) {
    std::vector<std::string> encoded;
    for (auto& line : qeltest::SatBoxes(1, false).Lines("106 0 1 0"))
        encoded.push_back(qeltest::EncodeSatLine(line));
    // Both flags are off, so the load itself has to decode the lines. The entity is a body rather
    // than a solid, yet must draw the same wires.
    auto* body = LoadSolid<TkwDXFBody>(encoded, false, false);
    EXPECT_EQ(body->EntType(), ceBody);
    ExpectBoxWires(*body);
}

// The data gives circles in world coordinates, while the ellipses hold centre and major radius in
// the system that belongs to their normal.
TEST_F(AcisEntities, CircleEdgesBecomeEllipsesInTheirExtrusionsSystem) {
    struct Case {
        const char* what;
        std::string centre, normal, major, vertex;
        // For the standing circle, world centre (5, 2, 3) read along Y, Z, X becomes (2, 3, 5),
        // and the major axis (0, 2, 0) becomes (2, 0, 0).
        TFPoint point, radPt;
        std::string transform = "";
    };
    // For the normal +X the object system's axes are world Y, Z and X; for -Z they are -X, Y
    // and -Z.
    const std::vector<Case> cases = {
        {"flat", "1 2 3", "0 0 1", "2 0 0", "3 2 3", {1, 2, 3}, {2, 0, 0}},
        {"standing", "5 2 3", "1 0 0", "0 2 0", "5 4 3", {2, 3, 5}, {2, 0, 0}},
        {"moved by the body's transform",
         "1 2 3",
         "0 0 1",
         "2 0 0",
         "3 2 3",
         {11, 22, 3},
         {2, 0, 0},
         "1 0 0 0 1 0 0 0 1 10 20 0 1 no_rotate no_reflect no_shear"},
        // A mirror in X turns the circle's normal over.
        {"mirrored by the body's transform",
         "1 2 3",
         "0 0 1",
         "2 0 0",
         "3 2 3",
         {1, 2, -3},
         {2, 0, 0},
         "-1 0 0 0 1 0 0 0 1 0 0 0 1 no_rotate reflect no_shear"},
    };
    // In the mirrored case the centre (1, 2, 3) moves to (-1, 2, 3) and the major axis to (-2, 0,
    // 0). Read along -X, Y, -Z they are (1, 2, -3) and (2, 0, 0). The moved case only adds (10,
    // 20, 0) to the centre.
    for (const auto& c : cases) {
        auto* solid = LoadSolid(SatCircleFace(c.centre, c.normal, c.major, c.vertex, c.transform));
        const auto ellipses = ChildrenOf<TkwDXFEllipse>(*solid);
        ASSERT_EQ(ellipses.size(), 1u) << c.what;
        const TkwDXFEllipse& e = *ellipses[0];
        EXPECT_TRUE(SamePoint(e.Point(), c.point)) << c.what;
        EXPECT_TRUE(SamePoint(e.RadPt(), c.radPt)) << c.what;
        EXPECT_DOUBLE_EQ(e.Ratio(), 1) << c.what;
        EXPECT_DOUBLE_EQ(e.StartAngle(), 0) << c.what;
        // Angles are in degrees. The edge's 6.28 radians are about 359.8 degrees, yet the ellipse
        // must come out fully closed.
        EXPECT_DOUBLE_EQ(e.EndAngle(), 360) << c.what;
        EXPECT_EQ(CountKind(*solid, ceEntity), 1) << c.what;
    }
}

TEST_F(AcisEntities, NewSatLinesAreParsedAgainOnTheNextLoad) {
    auto* solid = LoadSolid(qeltest::SatBoxes(1).Lines());
    ASSERT_EQ(ChildrenOf<TkwDXFLine>(*solid).size(), 24u);
    const TkwBrepRoot* first = solid->Brep();
    conv->Loads(solid);
    // The same tree after a second load shows that unchanged lines are not parsed again, and the
    // count of 24 that the wires are not added twice.
    EXPECT_EQ(solid->Brep(), first);
    EXPECT_EQ(ChildrenOf<TkwDXFLine>(*solid).size(), 24u);

    solid->SetProprietaryData(qeltest::SatBoxes(2).Lines());
    // Setting lines drops the old tree at once, not at the next load, so no caller can read a tree
    // that disagrees with the lines.
    EXPECT_EQ(solid->Brep(), nullptr);
    conv->Loads(solid);
    ASSERT_NE(solid->Brep(), nullptr);
    // The two boxes are two lumps of one body, hence 48 lines.
    EXPECT_EQ(solid->Brep()->Body()[0]->Lumps().size(), 2u);
    EXPECT_EQ(ChildrenOf<TkwDXFLine>(*solid).size(), 48u);
}

// The lines stay the solid's through its parse, whatever the parse makes of them: plain, in the
// drawing records' form, and ones the parser cannot read.
TEST_F(AcisEntities, TheSatLinesOutliveTheirParse) {
    // Taking a character from 159 undoes itself: 'A' is 65 and becomes 94, '^', and 159 - 94 is 65
    // again. Spaces are left as they are.
    auto encoded = [](std::vector<std::string> lines) {
        for (std::string& line : lines)
            for (char& ch : line)
                if (ch != ' ') ch = char(159 - uint8_t(ch));
        return lines;
    };
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool decoded;
    };
    const std::vector<Case> cases = {
        {"plain", qeltest::SatBoxes(1).Lines(), true},
        {"encoded", encoded(qeltest::SatBoxes(1).Lines()), false},
        {"unreadable",
         {"700 0 1 0", "body $7 $-1 $x $-1 #", "shell $99999 #", "End-of-ACIS-data"},
         true},
        {"no body", {"700 0 1 0", "End-of-ACIS-data"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* solid = LoadSolid(c.lines, true, c.decoded);
        EXPECT_EQ(solid->ProprietaryData(), c.lines);
        EXPECT_EQ(solid->ProprietaryDataDecoded(), c.decoded);
        // The second load covers both states the first can leave, a tree that is kept and a parse
        // that gave none.
        conv->Loads(solid);
        EXPECT_EQ(solid->ProprietaryData(), c.lines);
    }
}

TEST_F(AcisEntities, CopiesTakeTheSatLinesAndParseThemOwnWay) {
    auto* solid = LoadSolid(qeltest::SatBoxes(1).Lines());
    auto* copy = conv->MakeObject<TkwDXF3dSolid>();
    // Assigning copies the lines and the flag but not the tree, so the copy has no Brep until its
    // own load.
    copy->AssignEntity(solid);
    EXPECT_EQ(copy->ProprietaryData(), solid->ProprietaryData());
    EXPECT_TRUE(copy->SATDirect());
    EXPECT_EQ(copy->Brep(), nullptr);
    conv->Loads(copy);
    EXPECT_EQ(ChildrenOf<TkwDXFLine>(*copy).size(), 24u);
}

TEST_F(AcisEntities, LoadFromMemoryTakesBinaryAndTextData) {
    // A binary body record: "body" with four references and the end mark.
    std::vector<uint8_t> binary;
    const std::string signature = "ACIS BinaryFile";
    binary.insert(binary.end(), signature.begin(), signature.end());
    binary.insert(binary.end(), {13, 4, 'b', 'o', 'd', 'y'});
    // Four 0xFF bytes are -1 as a signed 32-bit number, which the text form shows as $-1.
    for (int i = 0; i < 4; ++i) binary.insert(binary.end(), {12, 0xFF, 0xFF, 0xFF, 0xFF});
    binary.push_back(17);
    auto* solid = conv->MakeObject<TkwDXF3dSolid>();
    solid->LoadFromMemory(binary.data(), binary.size(), true);
    // The record makes one line, and a header line is put before it.
    ASSERT_EQ(solid->ProprietaryData().size(), 2u);
    EXPECT_EQ(solid->ProprietaryData()[0], "ACIS File Header");
    EXPECT_EQ(solid->ProprietaryData()[1], "body $-1 $-1 $-1 $-1 # ");
    EXPECT_TRUE(solid->ProprietaryDataDecoded());
    EXPECT_TRUE(solid->IncorrectAttribsChecked());
    EXPECT_TRUE(solid->SATDirect());

    // Without the binary signature the bytes are taken as text. Both kinds of line break split it,
    // and the last line counts though no break ends it.
    const std::string text = "700 0 1 0\r\nbody $-1 #\nend";
    solid->LoadFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), false);
    EXPECT_EQ(solid->ProprietaryData(),
              (std::vector<std::string>{"700 0 1 0", "body $-1 #", "end"}));
    // The last argument of LoadFromMemory decides this flag, true in the call above and false
    // here.
    EXPECT_FALSE(solid->SATDirect());

    // Binary data without a body converts to nothing and leaves no lines.
    auto* other = conv->MakeObject<TkwDXF3dSolid>();
    std::vector<uint8_t> nobody(signature.begin(), signature.end());
    nobody.insert(nobody.end(), {4, 7, 0, 0, 0, 17});
    other->LoadFromMemory(nobody.data(), nobody.size(), true);
    EXPECT_TRUE(other->ProprietaryData().empty());
    EXPECT_FALSE(other->ProprietaryDataDecoded());
    conv->Loads(other);
    EXPECT_EQ(other->Count(), 0);
}

// Binary data is parsed from records of its own and its lines made when asked: what it draws and
// the lines it gives are those of its text, loaded, copied, parsed again, or marked encoded.
TEST_F(AcisEntities, BinaryDataDrawsAndGivesItsText) {
    // The same two boxes are kept in two forms: the binary data, and the lines converted from it,
    // which serve as the reference.
    const std::vector<uint8_t> binary = qeltest::SabOfSat(qeltest::SatBoxes(2).Records());
    TkwSATBinToTxtConv converter(binary.data(), binary.size());
    ASSERT_TRUE(converter.Convert(' ', '#'));
    const std::vector<std::string> lines = converter.SatStrings();
    const auto drawn = [](const TkwDXFACISEntity& solid) {
        std::vector<TFPoint> points;
        for (const TkwDXFLine* line : ChildrenOf<TkwDXFLine>(solid)) {
            points.push_back(line->Point());
            points.push_back(line->Point1());
        }
        return points;
    };
    // Compares without a tolerance, as both routes must arrive at the very same numbers.
    const auto same = [](const std::vector<TFPoint>& a, const std::vector<TFPoint>& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](const TFPoint& p, const TFPoint& q) {
                   return p.X == q.X && p.Y == q.Y && p.Z == q.Z;
               });
    };
    for (const bool decoded : {true, false}) {
        SCOPED_TRACE(decoded ? "decoded" : "marked encoded");
        auto* text = LoadSolid(lines, true, decoded);
        auto* solid = conv->MakeObject<TkwDXF3dSolid>();
        solid->LoadFromMemory(binary.data(), binary.size(), true);
        // The flag is set after the data, because loading from memory marks binary data as
        // decoded.
        solid->SetProprietaryDataDecoded(decoded);
        auto* copy = conv->MakeObject<TkwDXF3dSolid>();
        // Copied before either is loaded, so the copy has to carry the binary data and parse it by
        // itself.
        copy->AssignEntity(solid);
        conv->Loads(solid);
        conv->Loads(copy);
        // Plain lines marked as encoded are garbled by the decoding and draw nothing. The binary
        // solid must then draw nothing too, although its records were never encoded.
        EXPECT_EQ(ChildrenOf<TkwDXFLine>(*text).size(), decoded ? 48u : 0u);
        EXPECT_TRUE(same(drawn(*solid), drawn(*text)));
        EXPECT_TRUE(same(drawn(*copy), drawn(*text)));
        // Parsed again once its tree is gone.
        solid->Clear(true);
        ASSERT_EQ(solid->Brep(), nullptr);
        conv->Loads(solid);
        ASSERT_NE(solid->Brep(), nullptr);
        EXPECT_TRUE(same(drawn(*solid), drawn(*text)));
        // The lines are first asked for after the drawing checks, so those cannot have relied on
        // them.
        EXPECT_EQ(solid->ProprietaryData(), lines);
        EXPECT_EQ(copy->ProprietaryData(), lines);
        // New lines replace the data.
        solid->SetProprietaryData({"700 0 1 0"});
        EXPECT_EQ(solid->ProprietaryData(), std::vector<std::string>{"700 0 1 0"});
    }
}

// A text is drawn as the lines it splits into, which it gives when asked, loaded, copied or
// parsed again.
TEST_F(AcisEntities, TextDrawsAsItsLines) {
    std::string text;
    for (const std::string& line : qeltest::SatBoxes(2).Lines()) {
        // Encodes as a drawing does, leaving spaces alone; the unsigned cast keeps the subtraction
        // right where char is signed.
        for (char ch : line) text += ch == ' ' ? ' ' : char(159 - uint8_t(ch));
        text += "\r\n";
    }
    std::vector<std::string> lines;
    SplitSatLines(text, lines);
    // The reference solid gets the lines already split, while the others get the whole text and
    // must end up the same.
    auto* split = LoadSolid(lines, true, false);
    auto* solid = conv->MakeObject<TkwDXF3dSolid>();
    solid->SetProprietaryText(text);
    solid->SetSATDirect(true);
    auto* copy = conv->MakeObject<TkwDXF3dSolid>();
    copy->AssignEntity(solid);
    conv->Loads(solid);
    conv->Loads(copy);
    const auto drawn = [](const TkwDXFACISEntity& e) {
        std::vector<std::pair<TFPoint, TFPoint>> points;
        for (const TkwDXFLine* line : ChildrenOf<TkwDXFLine>(e))
            points.emplace_back(line->Point(), line->Point1());
        return points;
    };
    const auto same = [&](const TkwDXFACISEntity& e) {
        const auto a = drawn(e), b = drawn(*split);
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](const auto& p, const auto& q) {
                   return SamePoint(p.first, q.first) && SamePoint(p.second, q.second);
               });
    };
    // Guards the comparisons below, which would also hold if nothing at all were drawn.
    EXPECT_EQ(ChildrenOf<TkwDXFLine>(*split).size(), 48u);
    EXPECT_TRUE(same(*solid));
    EXPECT_TRUE(same(*copy));
    // Clearing removes the tree but not the text, so the next load can parse again.
    solid->Clear(true);
    conv->Loads(solid);
    EXPECT_TRUE(same(*solid));
    EXPECT_EQ(solid->ProprietaryData(), lines);
    EXPECT_EQ(copy->ProprietaryData(), lines);
    // An empty text replaces the old one and leaves no lines behind.
    solid->SetProprietaryText("");
    EXPECT_TRUE(solid->ProprietaryData().empty());
}

// The fake mesher logs every call; when a face is finished it reports the face's straight
// edges as wire segments and, when asked for triangles, a fan over them.
TEST_F(AcisEntities, AMesherMeshesEveryFaceInTurnIntoItsOwnBlock) {
    UseFakeMesher();
    auto* solid = LoadSolid(qeltest::SatBoxes(1).Lines());
    // The calls for one square face: one Straight for each of its four edges. The whole log must
    // be this sequence six times over, so a face is finished before the next begins.
    std::string face = "InitContext InitParser BeginMakeShape Plane0 BeginWire";
    for (int i = 0; i < 4; ++i) face += " Straight";
    face += " EndWire EndMakeShape";
    std::string expected;
    for (int i = 0; i < 6; ++i) expected += (i ? " " : "") + face;
    EXPECT_EQ(FakeLog(), expected);

    // No wire pictures: one insert of the outer segment.
    ASSERT_EQ(solid->Count(), 1);
    auto* outer = dynamic_cast<TkwDXFInsert*>(solid->GetEntity(0));
    ASSERT_NE(outer, nullptr);
    // One block for the outer segment, one for its shell and six for the faces. They nest through
    // inserts: solid, outer block, shell block, face block, and in that the index face with its
    // wires.
    EXPECT_EQ(GeneratedBlocks().size(), 8u);
    const auto shells = ChildrenOf<TkwDXFInsert>(*outer->Block());
    ASSERT_EQ(shells.size(), 1u);
    const auto faces = ChildrenOf<TkwDXFInsert>(*shells[0]->Block());
    ASSERT_EQ(faces.size(), 6u);
    EXPECT_EQ(solid->IndexFaceMap().size(), 6u);
    for (auto* insert : faces) {
        ASSERT_EQ(insert->Count(), 1);
        auto* area = dynamic_cast<TkwDXFAttrib*>(insert->GetEntity(0));
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->Tag(), "Area");
        // The area travels with the face's insert as an attribute that is not displayed.
        EXPECT_TRUE(area->NotAppear());
        const auto indexFaces = ChildrenOf<TkwDXFACISIndexFace>(*insert->Block());
        ASSERT_EQ(indexFaces.size(), 1u);
        const auto wires = ChildrenOf<TkwFlatPoly3D>(*indexFaces[0]);
        ASSERT_EQ(wires.size(), 1u);
        // Four edges drawn as one closed line need at least five points, the first being repeated
        // at the end.
        EXPECT_GE(wires[0]->PCount(), 5);
    }

    // One face again on its own: its triangles from the kept context.
    SetGeneratedGroupFactory([]() -> TkwOwned<> {
        auto group = MakeEntity<TkwDXFGroup>();
        group->DetachListHandler();
        return group;
    });
    auto* indexFace = ChildrenOf<TkwDXFACISIndexFace>(*faces[2]->Block())[0];
    // Remembers the length of the log, so that only the calls made by the rebuild are compared.
    const size_t logged = FakeLog().size();
    ASSERT_EQ(indexFace->BuildGeneratedGroup(), 1);
    // Neither InitContext nor the wire calls appear again, which shows that the shape built during
    // the load is reused.
    EXPECT_EQ(FakeLog().substr(logged), " InitParser EndMakeShape");
    TkwDXFEntity* group = indexFace->GeneratedGroup();
    const auto triangles = ChildrenOf<TkwDXF3dFace>(*group);
    // A fan over four corners has two triangles.
    ASSERT_EQ(triangles.size(), 2u);
    for (auto* t : triangles) {
        // In DXF the bits 1, 2, 4 and 8 each hide one edge of a 3DFACE, so 15 hides all four. A
        // triangle is such a face with its third corner repeated as the fourth.
        EXPECT_EQ(t->Flags(), 15);
        EXPECT_TRUE(SamePoint(t->Point2(), t->Point3()));
    }
    // The two triangles sit at 0 and 1, so 1 is the index of the last one and the wires start at
    // 2.
    EXPECT_EQ(indexFace->LastGroupIndex(), 1);
    // What the face's wires expand into follows its triangles.
    ASSERT_GT(group->Count(), 2);
    for (int32_t i = 2; i < group->Count(); ++i)
        EXPECT_EQ(dynamic_cast<TkwDXF3dFace*>(group->GetEntity(i)), nullptr) << i;
    indexFace->FreeGeneratedGroup();
    EXPECT_EQ(indexFace->GeneratedGroup(), nullptr);
    // Freeing the group removes only what was generated; the wires from the load remain and a
    // group can be built from them again.
    EXPECT_EQ(ChildrenOf<TkwFlatPoly3D>(*indexFace).size(), 1u);
}

TEST_F(AcisEntities, RegionsAreParsedButNeverMeshed) {
    UseFakeMesher();
    auto* region = LoadSolid<TkwDXFRegion>(qeltest::SatBoxes(1).Lines());
    // The log was emptied when the mesher was loaded, so an empty log here means that the load
    // made no logged call, though a mesher was available.
    EXPECT_EQ(FakeLog(), "");
    ExpectBoxWires(*region);
    EXPECT_TRUE(GeneratedBlocks().empty());
    // The switch is back on for this thread.
    EXPECT_TRUE(IsTolvaneAvailable());
}

}  // namespace
}  // namespace ravlin
