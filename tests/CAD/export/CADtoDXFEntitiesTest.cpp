// The DXF writer's ENTITIES and OBJECTS: the records of each kind, the edge cases of the
// format, and files read back through our DXF reader and audited by an independent one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <type_traits>

#include "CAD/base/DwgCodes.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DxfPlotSettingsFields.h"
#include "CAD/export/CADtoDXF.h"
#include "CAD/model/AcadTable.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/MText.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/ProxyEntity.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Rays.h"
#include "CAD/model/Solids.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/Splines.h"
#include "CAD/model/Table.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "CAD/pictures/DxfImage.h"
#include "CAD/render/GraphicPicture.h"
#include "tests/CAD/export/ClippedInsert.h"
#include "tests/CAD/export/DxfWriterTestSupport.h"
#include "tests/CAD/export/EveryKindDrawing.h"
#include "tests/support/TempFolder.h"

namespace ravlin {
namespace {

using namespace dxftest;
using namespace exporttest;

// The order is ascending and the audit test relies on it: it adds an MTEXT when the loop reaches
// acR2000, and the text then stays in the model for the versions after it. R14 is not in the list;
// the root dictionary test names it itself.
constexpr TkwDWGVersion kAllVersions[] = {acR12, acR2000, acR2007, acR2018};

// The records of one section, in order, each as its type and pairs.
std::vector<std::pair<std::string, Pairs>> SectionRecords(const Pairs& APairs,
                                                          std::string_view ASection) {
    // A section that is absent gives an empty vector, so callers assert that the result is not
    // empty before they index it.
    std::vector<std::pair<std::string, Pairs>> records;
    bool in = false;
    for (size_t i = 0; i < APairs.size(); ++i) {
        const auto& [code, value] = APairs[i];
        // A section's name is the pair of code 2 right after the pair 0, SECTION. Checking the
        // pair before keeps a code 2 inside a record, such as a block's name, from being taken for
        // a section name.
        if (code == 2 && i > 0 && APairs[i - 1] == std::pair<int32_t, std::string>{0, "SECTION"})
            in = value == ASection;
        // A code 0 starts a record and the pairs after it go to the record last started. The
        // section's own name pair also passes here, but no record exists yet at that point, so it
        // is dropped.
        if (!in || code != 0 || value == "SECTION") {
            if (in && code != 0 && !records.empty()) records.back().second.push_back(APairs[i]);
            continue;
        }
        // Reading stops at the end of the section asked for. The ENDSEC of the sections before it
        // does not get here, because "in" is still false for them.
        if (value == "ENDSEC") break;
        records.push_back({value, {}});
    }
    return records;
}

// Values come in file order with repeats kept, and an absent code gives an empty vector. That is
// how the tests tell a group that was not written from one written twice.
std::vector<std::string> ValuesOf(const Pairs& ARecord, int32_t ACode) {
    std::vector<std::string> values;
    for (const auto& [code, value] : ARecord)
        if (code == ACode) values.push_back(value);
    return values;
}

// The fixture's helpers put entities straight into the model or the sheet, and Entities writes the
// drawing and gives back the records of one of the two, so a test states its input and checks the
// records that came of it.
class DxfEntitiesTest : public CADtoDXFTest {
protected:
    // The drawing as built, its sheet kept although empty (finishing a load drops it).
    void SetUp() override { rendertest::SceneTest::SetUp(); }
    // The caller gives up the entity and keeps working through the pointer returned, which has the
    // entity's own type so that its setters can still be called after it is in the drawing.
    template <class T>
    T* AddTo(TkwDXFLayout* ALayout, TkwOwned<T> AEntity, std::string_view ALayer = "0") {
        return Add(ALayout, std::move(AEntity), ALayer, 256);
    }
    // The records the entities of the model (or of the sheet) gave, in order.
    std::vector<std::pair<std::string, Pairs>> Entities(TkwDWGVersion AVersion,
                                                        bool APaper = false) {
        // The drawing is written anew on each call, so a change made between two calls shows in
        // the second. A record belongs to the sheet when its group 67 is "1"; an absent 67 means
        // the model.
        auto records = SectionRecords(PairsOf(Write(AVersion)), "ENTITIES");
        // In R12 a VERTEX or SEQEND of the sheet carries no 67 of its own.
        std::erase_if(records,
                      [APaper](const auto& r) { return (ValueOf(r.second, 67) == "1") != APaper; });
        return records;
    }
    // An upright picture of 8 x 6 pixels, one unit a pixel.
    void AddImage() {
        auto image = MakeEntity<TkwDXFImageEnt>();
        platform::Bitmap bitmap(8, 6, platform::pf24bit);
        bitmap.Fill(platform::RGBColor(200, 30, 30));
        image->SetImage(TkwGraphicPicture(std::move(bitmap)));
        image->SetSize({8, 6, 0});
        image->SetUVector({1, 0, 0});
        image->SetVVector({0, 1, 0});
        AddTo(model, std::move(image));
    }
    // The block and the point are set before the reference goes into the model. The layer is
    // AddTo's default, "0".
    TkwDXFInsert* Insert(TkwDXFBlock* ABlock, TFPoint AAt) {
        auto insert = MakeEntity<TkwDXFInsert>();
        insert->SetBlock(ABlock);
        insert->SetPoint(AAt);
        return AddTo(model, std::move(insert));
    }
};

// A closed ellipse is told by equal start and end angles, not by both being zero: 90 to 90 is as
// full as 0 to 0, and both leave out groups 41 and 42. From 0 to 180 is an arc and needs both
// groups.
TEST_F(DxfEntitiesTest, EllipseAnglesOnlyForAnArc) {
    struct Case {
        double Start, End;
        bool Angles;
    } cases[] = {{0, 0, false}, {90, 90, false}, {0, 180, true}};
    for (const Case& c : cases) {
        // The model is emptied for each case so that the file holds exactly one entity record and
        // records[0] is the ellipse just made.
        model->Clear(true);
        auto ellipse = MakeEntity<TkwDXFEllipse>();
        ellipse->SetPoint({10, 20, 0});
        ellipse->SetRadPt({5, 0, 0});
        ellipse->SetRatio(0.5);
        ellipse->SetStartAngle(c.Start);
        ellipse->SetEndAngle(c.End);
        AddTo(model, std::move(ellipse));
        const auto records = Entities(acR2000);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].first, "ELLIPSE");
        EXPECT_EQ(ValuesOf(records[0].second, 41).size(), c.Angles ? 1u : 0u) << c.Start;
        EXPECT_EQ(ValuesOf(records[0].second, 42).size(), c.Angles ? 1u : 0u) << c.Start;
        // Group 11 holds the end of the major axis relative to the centre. With the centre at X 10
        // and an axis of 5 the value is 5, not 15.
        EXPECT_EQ(ValueOf(records[0].second, 11), "5");
    }
}

TEST_F(DxfEntitiesTest, MTextInPiecesOf250) {
    // Each case gives the text, the lengths expected in the group 3 pieces and the length expected
    // in the closing group 1. The second text has 600 characters with the caret as the 250th: a
    // cut there would part "^" from "J", so the first piece ends at 249. The 351 left make 250 and
    // 101. A text of exactly 250 fits in group 1 and has no group 3, and an empty text still has
    // its group 1.
    struct Case {
        std::string Text;
        std::vector<size_t> Pieces3;
        size_t Last;
    } cases[] = {
        {std::string(600, 'a'), {250, 250}, 100},
        {std::string(249, 'a') + "^J" + std::string(349, 'b'), {249, 250}, 101},
        {std::string(250, 'a'), {}, 250},
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        model->Clear(true);
        auto text = MakeEntity<TkwDXFMText>();
        text->SetText(c.Text);
        text->SetHeight(2.5);
        AddTo(model, std::move(text));
        const auto records = Entities(acR2000);
        ASSERT_EQ(records.size(), 1u);
        std::vector<size_t> pieces;
        for (const std::string& piece : ValuesOf(records[0].second, 3))
            pieces.push_back(piece.size());
        EXPECT_EQ(pieces, c.Pieces3) << c.Text.size();
        const auto ones = ValuesOf(records[0].second, 1);
        // Group 1 closes the text and must occur exactly once, also for the empty text, where its
        // value is empty.
        ASSERT_EQ(ones.size(), 1u);
        EXPECT_EQ(ones[0].size(), c.Last);
        // The pieces make the text again.
        std::string whole;
        for (const std::string& piece : ValuesOf(records[0].second, 3)) whole += piece;
        // The lengths alone would not show lost, doubled or swapped characters. The group 3 pieces
        // in file order followed by group 1 must equal the input, caret pair included.
        EXPECT_EQ(whole + ones[0], c.Text);
    }
}

// A light-weight polyline in R12 becomes POLYLINE, VERTEX and SEQEND; its vertices carry its
// layer and the SEQEND layer "0".
TEST_F(DxfEntitiesTest, LightPolylineAsHeavyInR12) {
    auto poly = MakeEntity<TkwDXFLWPolyline>();
    TkwDXFLWPolyline* raw = poly.get();
    for (TFPoint p : {TFPoint{0, 0, 0}, TFPoint{10, 0, 0}, TFPoint{10, 10, 0}})
        rendertest::AddVertex(*raw, p);
    // A layer other than "0" is needed here, as otherwise the vertices' layer and that of the
    // SEQEND could not be told apart.
    AddTo(model, std::move(poly), "WALLS");
    struct Case {
        TkwDWGVersion Version;
        std::vector<std::string> Types;
    } cases[] = {
        {acR12, {"POLYLINE", "VERTEX", "VERTEX", "VERTEX", "SEQEND"}},
        {acR2000, {"LWPOLYLINE"}},
    };
    for (const Case& c : cases) {
        const auto records = Entities(c.Version);
        std::vector<std::string> types;
        for (const auto& r : records) types.push_back(r.first);
        EXPECT_EQ(types, c.Types);
        // The same check serves both versions: in R2000 there is no SEQEND, so the one LWPOLYLINE
        // record must be on WALLS.
        for (const auto& [type, record] : records)
            EXPECT_EQ(ValueOf(record, 8), type == "SEQEND" ? "0" : "WALLS") << type;
    }
}

TEST_F(DxfEntitiesTest, OleFrameDataInLinesOf32Bytes) {
    auto frame = MakeEntity<TkwDXFOle2Frame>();
    // Each byte is written as two hexadecimal digits, so this data appears as a run of "5A". The
    // length of 1000 is no multiple of 32, which makes the last line a short one.
    frame->SetBinaryData(std::string(1000, '\x5A'));
    frame->SetPoint({0, 10, 0});
    frame->SetPoint1({20, 0, 0});
    AddTo(model, std::move(frame));
    const auto records = Entities(acR2000);
    ASSERT_EQ(records.size(), 1u);
    // The length in group 90 counts the header too: four lines of 32 bytes are 128, and 128 + 1000
    // = 1128.
    EXPECT_EQ(ValueOf(records[0].second, 90), "1128");
    const auto lines = ValuesOf(records[0].second, 310);
    // The header's four lines, then 31 full lines of data and one of 8 bytes.
    ASSERT_EQ(lines.size(), 4u + 32u);
    // A full line is 32 bytes in 64 digits. The last line is left out because it holds the
    // remainder: 1000 - 31 * 32 = 8 bytes.
    for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 64u) << i;
    // Index 4 is the first line after the header's four, so this shows that the data starts on a
    // line of its own and not in the rest of a header line.
    EXPECT_EQ(lines[4], std::string(32 * 2, ' ')
                            .replace(0, 64,
                                     "5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A"
                                     "5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A"));
    EXPECT_EQ(lines.back(), "5A5A5A5A5A5A5A5A");
    EXPECT_EQ(ValueOf(records[0].second, 1), "OLE");
}

// The written sheet has a viewport of ID 1 at the end unless one was written.
TEST_F(DxfEntitiesTest, SheetWithoutOverallViewportGetsOne) {
    // The line gives the sheet a record of its own, so that the place of the viewport relative to
    // it can be checked.
    AddLine(sheet, {0, 0, 0}, {10, 0, 0}, "0");
    // Gives the IDs, group 69, of the sheet's viewports, and checks on the way that a viewport,
    // when there is one, is the last record. It writes the drawing when called, not where it is
    // defined.
    const auto viewports = [&] {
        std::vector<std::string> ids;
        const auto records = Entities(acR2000, true);
        for (const auto& [type, record] : records)
            if (type == "VIEWPORT") ids.push_back(ValueOf(record, 69));
        EXPECT_FALSE(records.empty());
        if (!records.empty()) {
            EXPECT_EQ(records.back().first, ids.empty() ? "LINE" : "VIEWPORT");
        }
        return ids;
    };
    EXPECT_EQ(viewports(), (std::vector<std::string>{"1"}));
    auto own = MakeEntity<TkwDXFViewport>();
    // With ID 1 this viewport takes the place of the one the writer would add. Its size is set as
    // well.
    own->SetThisID(1);
    own->SetPSpaceWidth(50);
    own->SetPSpaceHeight(40);
    AddTo(sheet, std::move(own));
    // A line after the viewport makes the order line, viewport, line. A viewport added by the
    // writer would come last, so a LINE at the end shows that none was added.
    AddLine(sheet, {0, 5, 0}, {10, 5, 0}, "0");
    const auto records = Entities(acR2000, true);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().first, "LINE");
    // The count is checked besides the last record: exactly one viewport means that the sheet's
    // own was written and was not doubled.
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const auto& r) { return r.first == "VIEWPORT"; }),
              1);
}

TEST_F(DxfEntitiesTest, ExtrusionWrittenOnce) {
    for (TkwCADEntities kind : {ceSolid, ceTrace}) {
        model->Clear(true);
        // Both kinds are held through the solid's type, so the same setters and checks run for
        // SOLID and TRACE.
        TkwOwned<TkwDXFSolid> solid = kind == ceSolid
                                          ? MakeEntity<TkwDXFSolid>()
                                          : TkwOwned<TkwDXFSolid>(MakeEntity<TkwDXFTrace>());
        // The direction differs from the DXF default of 0, 0, 1, so the extrusion has to appear in
        // the file.
        solid->SetExtrusion({0, 0, -1});
        solid->SetPoint2({1, 1, 0});
        AddTo(model, std::move(solid));
        const auto records = Entities(acR2000);
        ASSERT_EQ(records.size(), 1u);
        // Comparing the whole list of values checks the number as well as the value: an extrusion
        // written twice would give two entries for 210.
        EXPECT_EQ(ValuesOf(records[0].second, 210), (std::vector<std::string>{"0"})) << kind;
        EXPECT_EQ(ValuesOf(records[0].second, 230), (std::vector<std::string>{"-1"})) << kind;
    }
}

// Nothing of REDLINE reaches the file: not its layer, its blocks, references to them, nor
// what stands on the layer.
TEST_F(DxfEntitiesTest, RedlineLeftOut) {
    // Of the four entities added here two must vanish: the reference to the block "Redline" and
    // the line on layer "REDLINE". The two spellings differ in case on purpose, since the match
    // must ignore it.
    Insert(LineBlock("Redline"), {0, 0, 0});
    Insert(LineBlock("DOOR"), {5, 0, 0});
    AddLine(model, {0, 0, 0}, {1, 0, 0}, "REDLINE");
    AddLine(model, {0, 0, 0}, {2, 0, 0}, "WALLS");
    for (TkwDWGVersion version : {acR12, acR2000}) {
        const Pairs pairs = PairsOf(Write(version));
        std::vector<std::string> types;
        for (const auto& [type, record] : SectionRecords(pairs, "ENTITIES")) {
            // This reads the whole ENTITIES section, the sheet's records included, and a sheet
            // without entities of its own can still give viewports. They are passed over so that
            // the model's records remain.
            if (type == "VIEWPORT") continue;
            types.push_back(type);
            EXPECT_NE(UpperCaseAscii(ValueOf(record, 8)), "REDLINE");
            EXPECT_NE(UpperCaseAscii(ValueOf(record, 2)), "REDLINE");
        }
        // The reference to DOOR and the line on WALLS must survive, in the order they were added,
        // which shows that leaving out the others did not disturb them.
        EXPECT_EQ(types, (std::vector<std::string>{"INSERT", "LINE"}));
        // The entity checks say nothing about the layer table, so the file is read back and the
        // layer looked up in it.
        EXPECT_EQ(ReadBack(Write(version))->GetSection(csLayers)->FindEntByName("REDLINE"),
                  nullptr);
    }
}

// The root dictionary's entries, for a drawing without images, plot settings, table styles,
// raster or dictionary variables.
TEST_F(DxfEntitiesTest, RootDictionaryOfABareDrawing) {
    // The entries are compared as a list, so their order counts too. ACAD_LAYOUT and the LAYOUT
    // objects come together: R14 has neither, and from R2000 on both are there.
    struct Case {
        TkwDWGVersion Version;
        std::vector<std::string> Entries;
        bool Layouts;
    } cases[] = {
        {acR14, {"ACAD_GROUP", "ACAD_MATERIAL", "ACAD_WIPEOUT_VARS", "ACAD_MLINESTYLE"}, false},
        {acR2000,
         {"ACAD_GROUP", "ACAD_MATERIAL", "ACAD_WIPEOUT_VARS", "ACAD_MLINESTYLE", "ACAD_LAYOUT"},
         true},
        {acR2018,
         {"ACAD_GROUP", "ACAD_MATERIAL", "ACAD_WIPEOUT_VARS", "ACAD_MLINESTYLE", "ACAD_LAYOUT"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GetDWGVersionName(c.Version, false));
        const auto objects = SectionRecords(PairsOf(Write(c.Version)), "OBJECTS");
        ASSERT_FALSE(objects.empty());
        // The root dictionary must be the first object of the section. Its group 3 values are the
        // names of its entries in file order.
        EXPECT_EQ(objects[0].first, "DICTIONARY");
        EXPECT_EQ(ValuesOf(objects[0].second, 3), c.Entries);
        const auto layouts = std::count_if(objects.begin(), objects.end(),
                                           [](const auto& r) { return r.first == "LAYOUT"; });
        // The two LAYOUT objects are those of the model and of the sheet; the empty sheet counts
        // as well.
        EXPECT_EQ(layouts, c.Layouts ? 2 : 0);
        // The standard multiline style, of two elements.
        const auto style = std::find_if(objects.begin(), objects.end(),
                                        [](const auto& r) { return r.first == "MLINESTYLE"; });
        ASSERT_NE(style, objects.end());
        EXPECT_EQ(ValueOf(style->second, 2), "STANDARD");
        // Group 49 is the offset of an element from the line's axis, written once for each
        // element, so two values mean two elements, half a unit to either side.
        EXPECT_EQ(ValuesOf(style->second, 49), (std::vector<std::string>{"0.5", "-0.5"}));
    }
}

// An image written as OLE frames sets the OLEFRAME variable to 0 in the same file that
// declares its class, also on the first save (the class used to follow the entities).
TEST_F(DxfEntitiesTest, ImageAsOleFramesDeclaresTheVariableClass) {
    // In the file the picture appears as an OLE2FRAME record and not as an IMAGE, and it is this
    // form that brings the variable and its class with it.
    AddImage();
    for (TkwDWGVersion version : {acR2000, acR2018}) {
        const Pairs pairs = PairsOf(Write(version));
        const auto entities = SectionRecords(pairs, "ENTITIES");
        ASSERT_FALSE(entities.empty());
        EXPECT_EQ(entities[0].first, "OLE2FRAME");
        const auto classes = NamesOf(Records(pairs, "CLASS"));
        std::vector<std::string> records;
        // Group 1 of a CLASS record is the DXF name of the class, the same name its objects carry
        // in the OBJECTS section.
        for (const Pairs& cls : Records(pairs, "CLASS")) records.push_back(ValueOf(cls, 1));
        EXPECT_NE(std::find(records.begin(), records.end(), "DICTIONARYVAR"), records.end());
        const auto objects = SectionRecords(pairs, "OBJECTS");
        const auto var = std::find_if(objects.begin(), objects.end(),
                                      [](const auto& r) { return r.first == "DICTIONARYVAR"; });
        // This also guards objects[0] below: once a DICTIONARYVAR has been found, the list cannot
        // be empty.
        ASSERT_NE(var, objects.end());
        EXPECT_EQ(ValueOf(var->second, 1), "0");
        // The variable must also be reachable: the root dictionary, the first object, has to list
        // the dictionary of variables by name.
        EXPECT_NE(std::find(objects[0].second.begin(), objects[0].second.end(),
                            std::pair<int32_t, std::string>{3, "AcDbVariableDictionary"}),
                  objects[0].second.end());
    }
    // A drawing without such images declares no variable class.
    model->Clear(true);
    std::vector<std::string> records;
    for (const Pairs& cls : Records(PairsOf(Write(acR2000)), "CLASS"))
        records.push_back(ValueOf(cls, 1));
    EXPECT_EQ(std::find(records.begin(), records.end(), "DICTIONARYVAR"), records.end());
}

// A clipped reference: its extension dictionary, the ACAD_FILTER dictionary and the filter
// that dictionary owns; turned and moved, the clip reads back with the same matrices.
TEST_F(DxfEntitiesTest, ClippedReferenceWritesItsFilter) {
    TkwDXFInsert* insert = Insert(LineBlock("DOOR"), {5, 0, 0});
    TkwCADSpatialFilter* filter = AddClip(*conv, *insert, {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}});
    // A quarter turn with a shift. Swapping its rows and columns would change the signs, and it
    // differs from the clip matrix below, so a mix-up of axes or of the two matrices would not
    // pass unseen.
    TFMatrix inverse;
    inverse.EX = {0, 1, 0};
    inverse.EY = {-1, 0, 0};
    inverse.E0 = {-5, 2, 0};
    TFMatrix clip;
    // Half a unit in X with some Y mixed in, which makes it no plain turn. These values have short
    // decimal forms, so the exact comparison after reading back can hold.
    clip.EX = {0.5, 0.25, 0};
    clip.E0 = {7, 8, 0};
    filter->SetInvBlkTransform(inverse);
    filter->SetClip(clip);
    // The clip must be found on the original first; without this, a clip missing from the file
    // could come from the setup and not from the writer.
    ASSERT_NE(insert->FindInsertClip(), nullptr);
    for (TkwDWGVersion version : {acR2000, acR2018}) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        const std::string file = Write(version);
        const Pairs pairs = PairsOf(file);
        const auto entities = SectionRecords(pairs, "ENTITIES");
        ASSERT_FALSE(entities.empty());
        EXPECT_EQ(entities[0].first, "INSERT");
        // Group 360 leads from the reference to its extension dictionary. From there the chain
        // goes on by owners in group 330: 301 belongs to 300, 302 to 301 and the filter 303 to
        // 302.
        EXPECT_EQ(ValueOf(entities[0].second, 360), "301");
        const auto objects = SectionRecords(pairs, "OBJECTS");
        std::map<std::string, Pairs> byHandle;
        // The key is the type followed by the handle, as in "DICTIONARY301", so a record found
        // under it has both the handle and the kind expected.
        for (const auto& [type, record] : objects) byHandle[type + ValueOf(record, 5)] = record;
        // The key is asserted before it is used because operator[] on a map would add an empty
        // record for a missing key and hide what went wrong.
        ASSERT_TRUE(byHandle.count("DICTIONARY301"));
        EXPECT_EQ(ValueOf(byHandle["DICTIONARY301"], 330), "300");
        ASSERT_TRUE(byHandle.count("DICTIONARY302"));
        EXPECT_EQ(ValueOf(byHandle["DICTIONARY302"], 330), "301");
        ASSERT_TRUE(byHandle.count("SPATIAL_FILTER303"));
        EXPECT_EQ(ValueOf(byHandle["SPATIAL_FILTER303"], 330), "302");

        auto copy = ReadBack(file);
        TkwDXFInsert* back = nullptr;
        // The loop ends at the first reference found. The pointer refers into the drawing read
        // back, so "copy" has to live as long as it is used.
        for (int32_t i = 0; i < copy->ModelLayout()->Count() && !back; ++i)
            back = dynamic_cast<TkwDXFInsert*>(copy->ModelLayout()->GetEntity(i));
        ASSERT_NE(back, nullptr);
        const TkwCADSpatialFilter* readFilter = back->FindInsertClip();
        ASSERT_NE(readFilter, nullptr);
        EXPECT_EQ(readFilter->InvBlkTransform(), inverse);
        EXPECT_EQ(readFilter->Clip(), clip);
        // The three corners must stay three: a triangle is not turned into a rectangle or closed
        // with a repeated first point.
        EXPECT_EQ(readFilter->Bounds()->Count(), 3);
    }
}

// One entity of each common kind, in model and sheet, written in every version: an
// independent reader's audit finds nothing.
TEST_F(DxfEntitiesTest, FilesPassAnIndependentAudit) {
    BuildModel();
    BuildSheet();
    auto arc = MakeEntity<TkwDXFArc>();
    arc->SetPoint({5, 5, 0});
    arc->SetRadius(3);
    arc->SetEndAngle(90);
    AddTo(model, std::move(arc));
    auto ellipse = MakeEntity<TkwDXFEllipse>();
    ellipse->SetRadPt({5, 0, 0});
    ellipse->SetRatio(0.5);
    AddTo(model, std::move(ellipse));
    auto text = MakeEntity<TkwDXFText>();
    // The caret starts an escape pair in DXF text, so a lone one has to be written in escaped form
    // for a reader to get it right.
    text->SetText("Note ^ caret");
    text->SetHeight(2);
    AddTo(model, std::move(text));
    auto poly = MakeEntity<TkwDXFLWPolyline>();
    for (TFPoint p : {TFPoint{0, 0, 0}, TFPoint{10, 0, 0}}) rendertest::AddVertex(*poly, p);
    AddTo(model, std::move(poly));
    Insert(LineBlock("DOOR"), {5, 5, 0});
    auto solid = MakeEntity<TkwDXFSolid>();
    solid->SetPoint1({1, 0, 0});
    solid->SetPoint2({0, 1, 0});
    solid->SetPoint3({1, 1, 0});
    AddTo(model, std::move(solid));
    qeltest::TempFolder folder;
    std::vector<fs::path> files;
    for (TkwDWGVersion version : kAllVersions) {
        // R12 knows no MTEXT and the writer does not convert it, so it joins from R2000.
        if (version == acR2000) {
            // Made once, in the second round of the loop, and left in the model for the later
            // versions. At 300 characters it is longer than one piece of 250, so the audit also
            // sees a divided text.
            auto mtext = MakeEntity<TkwDXFMText>();
            mtext->SetText(std::string(300, 'm'));
            mtext->SetHeight(2);
            AddTo(model, std::move(mtext));
        }
        TkwCADtoDXF writer(image.get());
        writer.SetVersion(version);
        // The version's name keeps the files apart in the one folder. They are collected and
        // audited together after the loop, so the folder is declared outside it.
        files.push_back(folder.Path() / (GetDWGVersionName(version, false) + ".dxf"));
        writer.SaveToFile(files.back());
    }
    const TEzdxfAudit audit = AuditWithEzdxf(files);
    // Where the auditing tool cannot be run the test is skipped and not failed, with the report
    // telling why.
    if (!audit.Available) GTEST_SKIP() << audit.Report;
    EXPECT_TRUE(audit.Clean) << audit.Report;
}

// A drawing with one entity of each kind the writer writes, written in every version, reads
// back as the same dump; a region compares with the lines that stand for it.
TEST_F(DxfEntitiesTest, EveryKindReadsBack) {
    // The helper makes the entities and this function places them, in the helper's order, on WALLS
    // with the colour the helper asks for.
    AddEveryKind(*conv, LineBlock("DOOR"), [&](TkwOwned<TkwDXFEntity> AEntity, int32_t AColor) {
        return Add(model, std::move(AEntity), "WALLS", AColor);
    });
    // The region is found by position, as the last but one entity of the model. An entity added or
    // moved at the end of AddEveryKind changes that, and this index must follow.
    const TkwDXFEntity* regionEntity = model->GetEntity(model->Count() - 2);
    ASSERT_NE(regionEntity, nullptr);

    for (TkwDWGVersion version : kAllVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        const std::string file = Write(version);
        // The region's group lives while the export runs: built again for the dump.
        const_cast<TkwDXFEntity*>(regionEntity)->BuildGeneratedGroup();
        // The dump is taken while the region's group exists, so that it holds the lines the file
        // has in the region's place. Without the group the two dumps would not match.
        const std::vector<TDumpRow> written = Dump(*model, version);
        // The group is freed before the next round, so that each export starts from a region
        // without one.
        const_cast<TkwDXFEntity*>(regionEntity)->FreeGeneratedGroup();
        auto copy = ReadBack(file);
        // Both dumps are made for the same version and compared with a tolerance of 0.05, not for
        // exact equality.
        ExpectSameDump(Dump(*copy->ModelLayout(), version), written, 0.05);
    }
}

// Two exports of one drawing give the same file: handles, numbering of frames and the order
// of objects do not depend on the export.
TEST_F(DxfEntitiesTest, TwoExportsAreIdentical) {
    BuildModel();
    BuildSheet();
    // The picture is here because it is written as frames, whose numbering is among the things
    // that could run on from one export to the next.
    AddImage();
    Insert(LineBlock("DOOR"), {5, 5, 0});
    for (TkwDWGVersion version : kAllVersions) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        TkwCADtoDXF writer(image.get());
        writer.SetVersion(version);
        platform::TMemoryStream first, second;
        writer.SaveToStream(first);
        // The same writer saves twice, so a counter, handle or list left over from the first save
        // would show as a difference in the second.
        writer.SaveToStream(second);
        // Takes the whole buffer by its size, whatever the stream's position, so a zero byte would
        // not cut the comparison short.
        const auto text = [](platform::TMemoryStream& S) {
            return std::string(reinterpret_cast<const char*>(S.Memory()), size_t(S.Size()));
        };
        EXPECT_EQ(text(first), text(second));
        // A separate export through the fixture must agree too, so the result does not hang on
        // this one writer object.
        EXPECT_EQ(text(first), Write(version));
    }
}

// A turned, moved reference clipped by a frame of its own: the file read back draws it
// clipped where the original is, and the clip cuts away most of the block.
TEST_F(DxfEntitiesTest, ClipReadBackDrawsWhereItsFrameIs) {
    auto* plate = dynamic_cast<TkwDXFBlock*>(
        conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", "PLATE"));
    auto fill = MakeEntity<TkwDXFSolid>();
    // The third and fourth corners of a SOLID go crosswise, so this order fills the full square of
    // 40 by 40. Going round the outline instead would draw a bow tie.
    fill->SetPoint({0, 0, 0});
    fill->SetPoint1({40, 0, 0});
    fill->SetPoint2({0, 40, 0});
    fill->SetPoint3({40, 40, 0});
    fill->SetColorCAD({acIndexColor, 1, {}});
    fill->SetLayer(conv->LayerByName("0"));
    AddOwnedEntity(plate, std::move(fill));
    conv->Loads(plate);
    // Two far dots fix the extents of both drawings.
    AddLine(model, {-60, -60, 0}, {-60, -60, 0}, "0");
    AddLine(model, {120, 120, 0}, {120, 120, 0}, "0");
    // The chain is built by hand from the inside: the extension dictionary holds ACAD_FILTER,
    // which holds SPATIAL. Each inner object is filled before it is moved into its owner.
    auto filters = MakeEntity<TkwDXFDictionary>();
    filters->SetName("ACAD_FILTER");
    auto spatial = MakeEntity<TkwCADSpatialFilter>();
    spatial->SetName("SPATIAL");
    for (TFPoint p : {TFPoint{5, 5, 0}, TFPoint{20, 5, 0}, TFPoint{20, 15, 0}, TFPoint{5, 15, 0}})
        spatial->Bounds()->Add(p);
    // An origin away from zero makes the test depend on this value as well as on the corners of
    // the frame.
    spatial->SetClipbdorg({2, 1, 0});
    AddOwnedEntity(filters.get(), std::move(spatial));
    auto extension = MakeEntity<TkwDXFDictionary>();
    AddOwnedEntity(extension.get(), std::move(filters));
    // The extension dictionary is registered under handle 0x400, the same handle the reference is
    // given below. The shared handle ties the two together and lets FindInsertClip reach the
    // filter.
    conv->SetDictionary(0x400, conv->Keep(std::move(extension)));
    auto reference = MakeEntity<TkwDXFInsert>();
    reference->SetHandle(0x400);
    reference->SetBlock(plate);
    reference->SetPoint({30, 10, 0});
    // The turn puts the edges of the frame askew to the pixels, so a clip applied before the turn
    // instead of after it would give another picture.
    reference->SetAngle(30);
    TkwDXFInsert* insert = AddTo(model, std::move(reference));
    ASSERT_NE(insert->FindInsertClip(), nullptr);

    const platform::Bitmap original = Render(model, 200, 200);
    const int32_t originalRed = rendertest::CountColor(original, rendertest::kRed);
    for (TkwDWGVersion version : {acR2000, acR2018}) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        const std::string file = Write(version);
        platform::TMemoryStream stream;
        stream.WriteBuffer(file.data(), int64_t(file.size()));
        // Writing leaves the position at the end of the stream. It has to go back to the start, or
        // the load would find nothing to read.
        stream.SetPosition(0);
        TkwCADdxfImage drawn;
        drawn.LoadFromStream(stream);
        // The model is made the current layout before the extents are taken, so that they are
        // those of the model and the scale matches the original picture.
        drawn.SetCurrentLayout(drawn.Converter()->ModelLayout());
        drawn.GetExtents();
        drawn.SetIsWithoutBorder(true);
        platform::Bitmap b(200, 200, platform::pf32bit);
        b.Fill(platform::clWhite);
        drawn.Draw(b.GetCanvas(), {0, 0, 199, 199});
        const int32_t red = rendertest::CountColor(b, rendertest::kRed);
        EXPECT_GT(red, 0);
        // Counts the pixels that are red in just one of the two pictures. Equal totals would not
        // do, since a clip of the right size in the wrong place has the same total.
        int32_t apart = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                apart += (b.Pixel(x, y) == rendertest::kRed) !=
                         (original.Pixel(x, y) == rendertest::kRed);
        // Up to a twentieth of the original's red may differ, which leaves room for rounding along
        // the edges: with 200 red pixels, 10 may be apart.
        EXPECT_LE(apart, originalRed / 20) << red << " red, " << originalRed << " before";
    }
    // The frame keeps a small part of the plate.
    EXPECT_GT(originalRed, 0);
    EXPECT_LT(originalRed, 200 * 200 / 8);
}

// A table with a style is written as its own record: its grid, its cells' texts and the values
// a cell keeps apart from its style read back as a table of that style. Without a style, or in
// R12, the reference to its block stands for it.
TEST_F(DxfEntitiesTest, StyledTableIsWrittenAsItsOwnRecord) {
    auto* style = dynamic_cast<TkwDXFAcadTableStyle*>(conv->NewNamedEntity(
        conv->FindOrAddSection(csTableStyles), "TkwDXFAcadTableStyle", "Boxed"));
    ASSERT_NE(style, nullptr);
    conv->Loads(style);
    // The array is indexed by the cell type, so its order has to follow the values of the
    // enumeration. The three heights differ so that a mix-up of types would show.
    const double heights[] = {0.2, 0.4, 0.3};  // data, title, header
    for (TkwAcadTableCellType type : {cttData, cttTitle, cttHeader})
        style->GetCellStyle(type).SetTextHeight(heights[type]);
    // Builds the same table with or without a style, so the style is what decides between the two
    // kinds of record.
    const auto addTable = [&](TkwDXFAcadTableStyle* AStyle, TFPoint AAt) {
        auto made = MakeEntity<TkwDXFAcadTable>();
        if (AStyle) made->SetStyle(AStyle);
        // Columns come first: two columns and three rows. The rows are 8, 9 and 10 high.
        made->Resize(2, 3);
        for (int32_t r = 0; r < 3; ++r) made->SetRowHeight(r, 8 + r);
        made->SetColWidth(0, 30);
        made->SetColWidth(1, 40);
        // Goes along the rows: i % 2 is the column and i / 2 the row, so the texts run from "a" in
        // cell 0, 0 to "f" in cell 1, 2.
        for (int32_t i = 0; i < 6; ++i)
            made->GetCell(i % 2, i / 2)->SetText(std::string(1, char('a' + i)));
        made->SetPoint(AAt);
        return AddTo(model, std::move(made));
    };
    TkwDXFAcadTable* table = addTable(style, {10, 20, 0});
    // This one cell gets values of its own, all unlike the style's, while its neighbour 0, 2 in
    // the same row stays untouched for comparison.
    TkwAcadTableCell* own = table->GetCell(1, 2);
    own->SetTextHeight(0.7);
    own->SetFillColor({acIndexColor, 3, {}});
    own->SetBorderLineWeight(kCellBorderBottom, 0.5);
    own->SetBorderVisible(kCellBorderLeft, false);
    addTable(nullptr, {100, 20, 0});
    // The block is what the INSERT refers to when a table is not written as a record of its own,
    // so R12 could not show the table without it.
    ASSERT_NE(table->Block(), nullptr);

    struct Case {
        TkwDWGVersion Version;
        std::vector<std::string> Records;
    } cases[] = {
        {acR12, {"INSERT", "INSERT"}},
        {acR2000, {"ACAD_TABLE", "INSERT"}},
        {acR2018, {"ACAD_TABLE", "INSERT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GetDWGVersionName(c.Version, false));
        std::vector<std::string> records;
        for (const auto& [type, record] : Entities(c.Version)) records.push_back(type);
        EXPECT_EQ(records, c.Records);
        // In R12 both tables were written as references, so there is no table to read back.
        if (c.Version < acR2000) continue;
        auto back = ReadBack(Write(c.Version));
        // The styled table was added first, so it is entity 0 of the model read back.
        auto* got = dynamic_cast<TkwDXFAcadTable*>(back->ModelLayout()->GetEntity(0));
        ASSERT_NE(got, nullptr);
        ASSERT_NE(got->Style(), nullptr);
        EXPECT_EQ(got->Style()->Name(), "Boxed");
        for (TkwAcadTableCellType type : {cttData, cttTitle, cttHeader})
            EXPECT_DOUBLE_EQ(got->Style()->GetCellStyle(type).TextHeight(), heights[type]);
        // Row 0 is the title row, so this cell takes 0.4 from the style's title cells and not the
        // 0.2 of data.
        EXPECT_DOUBLE_EQ(got->GetCell(1, 0)->TextHeight(), heights[cttTitle]);
        EXPECT_EQ(got->Point(), (TFPoint{10, 20, 0}));
        ASSERT_EQ(got->NumCols(), 2);
        ASSERT_EQ(got->NumRows(), 3);
        EXPECT_EQ(got->GetColWidth(1), 40);
        EXPECT_EQ(got->GetRowHeight(2), 10);
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_EQ(got->GetCell(i % 2, i / 2)->Text(), std::string(1, char('a' + i)));
        const TkwAcadTableCell* cell = got->GetCell(1, 2);
        EXPECT_DOUBLE_EQ(cell->TextHeight(), 0.7);
        EXPECT_EQ(cell->FillColor().Color, 3u);
        EXPECT_DOUBLE_EQ(cell->GetBorderLineWeight(kCellBorderBottom), 0.5);
        EXPECT_FALSE(cell->GetBorderVisible(kCellBorderLeft));
        // A cell that keeps nothing of its own takes the style's values.
        EXPECT_DOUBLE_EQ(got->GetCell(0, 2)->TextHeight(), heights[cttData]);
        EXPECT_TRUE(got->GetCell(0, 2)->GetBorderVisible(kCellBorderLeft));
    }
}

// A block cell keeps the block it shows: the record's handle and the scale read back, and a
// handle that names no record of the drawing is not written.
TEST_F(DxfEntitiesTest, TableBlockCellKeepsItsBlock) {
    auto* style = dynamic_cast<TkwDXFAcadTableStyle*>(conv->NewNamedEntity(
        conv->FindOrAddSection(csTableStyles), "TkwDXFAcadTableStyle", "Plain"));
    ASSERT_NE(style, nullptr);
    conv->Loads(style);
    const TkwDXFBlockRecord* door = BlockRecordOf(LineBlock("DOOR"));
    ASSERT_NE(door, nullptr);
    // A handle of 0 names no object, and the checks below would then have nothing to follow.
    ASSERT_NE(door->Handle(), 0u);
    auto made = MakeEntity<TkwDXFAcadTable>();
    made->SetStyle(style);
    made->Resize(2, 1);
    made->SetColWidth(0, 30);
    made->SetColWidth(1, 30);
    made->SetRowHeight(0, 10);
    made->GetCell(0, 0)->SetText("door");
    TkwAcadTableCell* blockCell = made->GetCell(1, 0);
    // Turns the cell from text to a block. Cell 0, 0 stays text, so the file holds both kinds side
    // by side.
    blockCell->SetIsTextType(false);
    blockCell->SetBlockRecordHandle(door->Handle());
    blockCell->SetBlockScale(1.5f);
    TkwDXFAcadTable* table = AddTo(model, std::move(made));
    ASSERT_NE(table->Block(), nullptr);
    for (TkwDWGVersion version : {acR2000, acR2018}) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        auto back = ReadBack(Write(version));
        auto* got = dynamic_cast<TkwDXFAcadTable*>(back->ModelLayout()->GetEntity(0));
        ASSERT_NE(got, nullptr);
        EXPECT_TRUE(got->GetCell(0, 0)->IsTextType());
        const TkwAcadTableCell* cell = got->GetCell(1, 0);
        EXPECT_FALSE(cell->IsTextType());
        // The handle is looked up in the drawing read back and the block compared by name, since
        // the handle need not have the same number there as in the original.
        const TkwDXFEntity* record = back->FindBlockRecordByHandle(cell->BlockRecordHandle());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(BlockOf(record)->Name(), "DOOR");
        EXPECT_FLOAT_EQ(cell->BlockScale(), 1.5f);
    }
    // A handle beyond the largest in use names nothing. The cell pointer taken before the table
    // was moved still works, as the move passes on ownership and leaves the table in its place.
    blockCell->SetBlockRecordHandle(conv->MaxHandle() + 100);
    for (const auto& [type, record] : Entities(acR2018)) {
        if (type == "ACAD_TABLE") {
            // Group 340 carries the cell's block record. It must be left out altogether, not
            // written with the unknown handle or with 0.
            EXPECT_EQ(ValuesOf(record, 340), std::vector<std::string>());
        }
    }
}

// Each value of a page setup as "code=value", through the description both the reader and the
// writer use.
std::vector<std::string> PageSetupFields(const TkwPlotSettingsData& AData) {
    std::vector<std::string> out;
    // The visitor is called with a group code, the field and, for some fields, extra flags. It is
    // generic because the fields have different types, and the branches below pick the conversion
    // for each at compile time.
    VisitDxfPlotSettingsFields(AData, [&](int32_t ACode, const auto& AField, auto... AExtra) {
        using T = std::decay_t<decltype(AField)>;
        std::string value;
        if constexpr (std::is_same_v<T, std::string>) {
            // A text field with a true flag is left out of the list. Without flags the fold gives
            // false, so the field stays.
            if ((false || ... || AExtra)) return;
            value = AField;
        } else if constexpr (std::is_same_v<T, TkwPlotLayoutFlags>) {
            value = std::to_string(AField.Bits());
        } else {
            // Numbers and enumerations go through std::to_string, which writes a floating-point
            // value with six decimals: 0.02 becomes "0.020000". Smaller differences are not seen
            // by the comparison.
            value = std::to_string(AField);
        }
        out.push_back(std::to_string(ACode) + "=" + value);
    });
    return out;
}

// Every value of a sheet's page setup reads back as written (its style sheet stays with the
// drawing and is not written); the paper's height used to go under a group no reader knows.
TEST_F(DxfEntitiesTest, PageSetupReadsBackValueByValue) {
    TkwDXFPlotSettings* settings = sheet->PlotSettings();
    ASSERT_NE(settings, nullptr);
    settings->SetPageSetupName("A3 plot");
    // This is a reference to the sheet's live settings: the assignments below change the drawing
    // to be written, and the same object serves as the expected value at the end.
    TkwPlotSettingsData& d = *settings->DataPtr();
    d.PrintOrConfigName = "plotter.pc3";
    d.PaperSize = "ISO_A3_(420.00_x_297.00_MM)";
    d.PlotViewName = "north";
    // The four margins differ from each other, so two sides exchanged in writing or reading would
    // show. The same goes for the pairs of sizes and coordinates below.
    d.UnprintableMargin.Left = 1.5;
    d.UnprintableMargin.Bottom = 2.5;
    d.UnprintableMargin.Right = 3.5;
    d.UnprintableMargin.Top = 4.5;
    d.PlotPaperSize = {420, 297};
    d.PlotOrigin = {11, 12};
    d.PlotWindowAreaMin = {-5, -6};
    d.PlotWindowAreaMax = {205, 106};
    // Three separate flags, 21 in all, so both set and unset bits are checked.
    d.PlotLayoutFlags = TkwPlotLayoutFlags::FromBits(1 | 4 | 16);
    d.PlotPaperUnits = ppuMM;
    d.PlotRotation = prUpsideDown;
    d.PlotType = ptWindowSpecified;
    d.StandardScaleType = 16;
    d.ShadePlotMode = 2;
    d.ShadePlotResolutionLevel = 3;
    d.ShadePlotCustomDPI = 300;
    d.NumeratorOfCustomPrintScale = 1;
    d.DenominatorOfCustomPrintScale = 50;
    // Agrees with the custom scale above: 1 / 50 = 0.02.
    d.FloatingPointScaleFactor = 0.02;
    d.PaperImageOrigin = {7, 8};
    d.CurrentStyleSheet = "monochrome.ctb";
    for (TkwDWGVersion version : {acR2000, acR2018}) {
        SCOPED_TRACE(GetDWGVersionName(version, false));
        auto back = ReadBack(Write(version));
        const TkwDXFLayout* layout = nullptr;
        // The sheet is found by its name, because its place among the layouts may differ in the
        // drawing read back.
        for (int32_t i = 0; i < back->LayoutsCount(); ++i)
            if (back->GetLayout(i)->Name() == sheet->Name())
                layout = dynamic_cast<const TkwDXFLayout*>(back->GetLayout(i));
        ASSERT_NE(layout, nullptr);
        ASSERT_NE(layout->PlotSettings(), nullptr);
        // Comparing lists of "code=value" covers the fields the visitor gives in one check, and a
        // failure prints the group code next to the value that differs.
        EXPECT_EQ(PageSetupFields(layout->PlotSettings()->Data()), PageSetupFields(d));
    }
}

}  // namespace
}  // namespace ravlin
