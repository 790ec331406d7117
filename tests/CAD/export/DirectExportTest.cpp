/*
 * Tests the base class that writes drawings directly, using a writer whose only output of its own
 * is one short string. Most tests hand that writer a pass, a function that runs while an export is
 * open, and from there call the base's protected methods, catching the entities it hands over.
 * Those entities, their handles and their image definitions exist only until the export ends, so
 * the tests copy what they need inside the callbacks. After saving, they compare object counts and
 * the maximum handle with values taken before, also when the export raised. The name, text and
 * counting helpers are tested without an export being open.
 */
#include "CAD/export/DirectExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Circles.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/MText.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Shape.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/Table.h"
#include "CAD/model/Text.h"
#include "CAD/render/GraphicPicture.h"
#include "platform/core/CompoundFile.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/RasterSizes.h"
#include "tests/CAD/export/EveryKindDrawing.h"
#include "tests/CAD/export/ThinPicture.h"
#include "tests/CAD/render/RenderScene.h"
#include "tests/support/OleFileCheck.h"
#include "tests/support/TempFolder.h"

namespace ravlin {
namespace {

// A writer that writes nothing of its own: its pass is given by the test, and it records what
// the base hands it.
class TRecordingWriter : public TkwCADDirectExport {
public:
    using TkwCADDirectExport::ConvertImageToOleFrames;
    using TkwCADDirectExport::CountClipInserts;
    using TkwCADDirectExport::CreateActiveViewport;
    using TkwCADDirectExport::CreateActiveVport;
    using TkwCADDirectExport::CreateExportDimStyle;
    using TkwCADDirectExport::CreateLayoutViewport;
    using TkwCADDirectExport::ExportGroupAsPolylines;
    using TkwCADDirectExport::ExportImageAsOle;
    using TkwCADDirectExport::ExportImageToFile;
    using TkwCADDirectExport::FillOleHeader;
    using TkwCADDirectExport::ForEachBlock;
    using TkwCADDirectExport::GetAttribText;
    using TkwCADDirectExport::GetExportBlockName;
    using TkwCADDirectExport::GetImageExportMode;
    using TkwCADDirectExport::GetLineTypePatternText;
    using TkwCADDirectExport::GetModelSpaceName;
    using TkwCADDirectExport::GetPaperSpaceName;
    using TkwCADDirectExport::GetWipeoutClipCount;
    using TkwCADDirectExport::MakeValidTableName;
    using TkwCADDirectExport::NewHandle;
    using TkwCADDirectExport::TkwCADDirectExport;

    // One entity handed to the write callback, held as copies because a frame made for an export
    // does not outlive it. For an image only Kind and DefFile are filled; for a frame DefFile
    // stays empty.
    struct TWritten {
        std::string Kind;  // "IMAGE" or "OLE2FRAME"
        std::string DefFile;
        TFPoint First, Second;
        std::string Data;
    };
    // Runs inside WriteFile, so whatever it creates belongs to the open export and an exception
    // from it passes through the base's cleanup.
    std::function<void(TRecordingWriter&)> Pass;
    std::function<void(TkwDXFEntity*, const TkwDirectExportData&)> OnEntity;
    // Grows over all exports of one writer and is not cleared here, so a test that compares it
    // exactly needs a fresh writer.
    std::vector<TWritten> Written;

    // Writes every image of the model the way the base chooses.
    void WriteImages(TkwDXFEntity* AModel) {
        // Shared by all three ways of writing, so it has to tell a frame from an image by type.
        // The 1 it returns reports the entity as written.
        const TWriteProc write = [this](TkwDXFEntity* AEntity, const TkwDirectExportData&) {
            TWritten w;
            if (auto* frame = dynamic_cast<TkwDXFOle2Frame*>(AEntity)) {
                w = {"OLE2FRAME", "", frame->Point(), frame->Point1(), frame->BinaryData()};
            } else {
                // No null check is needed: WriteImages passes only images here, and the OLE path
                // passes frames, which were handled above.
                auto* image = dynamic_cast<TkwDXFImageEnt*>(AEntity);
                w.Kind = "IMAGE";
                // The definition made for the export is gone from the image after saving, so its
                // file name has to be read now.
                if (image->ImageDefExport()) w.DefFile = image->ImageDefExport()->FileName();
            }
            Written.push_back(w);
            return 1;
        };
        for (int32_t i = 0; i < AModel->Count(); ++i) {
            auto* image = dynamic_cast<TkwDXFImageEnt*>(AModel->GetEntity(i));
            if (!image) continue;
            switch (GetImageExportMode(image)) {
                // The image can be written as it stands, so it goes straight to the callback
                // without a new definition or frame.
                case iemImageDef:
                    write(image, {});
                    break;
                case iemOle:
                    ExportImageAsOle(image, {}, false, write);
                    break;
                case iemFile:
                    // Each image that goes to a file draws one new handle from the export. It is
                    // handed back with the others when the export ends.
                    ExportImageToFile(image, {}, write, NewHandle());
                    break;
            }
        }
    }

protected:
    // Receives the pieces the base exports one by one, such as those of a group. Without OnEntity
    // they are dropped silently.
    void ExportEntity(TkwDXFEntity* AEntity, const TkwDirectExportData& AData) override {
        if (OnEntity) OnEntity(AEntity, AData);
    }
    void WriteFile(platform::TStream& S) override {
        // Written before the pass runs, so a pass that raises does so with output already in the
        // stream.
        S.WriteString("drawing");
        if (Pass) Pass(*this);
    }
};

// Adds images of a chosen size and angle to the scene that the base fixture provides.
class DirectExportTest : public rendertest::SceneTest {
protected:
    // Places a picture with its corner at AAt, AWidth drawing units wide and turned
    // counterclockwise by AAngle degrees. The vectors are the steps for one pixel: 8 pixels over
    // 40 units give a step of 5, so at 90 degrees U is (0, 5) and V is (-5, 0), up to rounding.
    TkwDXFImageEnt* AddImage(platform::Bitmap APicture, TFPoint AAt, double AWidth,
                             double AAngle = 0) {
        auto e = MakeEntity<TkwDXFImageEnt>();
        // Must be read before the picture is moved into the image on the next line.
        const double w = APicture.Width(), h = APicture.Height();
        e->SetImage(TkwGraphicPicture(std::move(APicture)));
        e->SetSize({w, h, 0});
        // The same step serves both directions, so pixels stay square and the height follows from
        // the width: 8 x 6 pixels at width 40 become 40 x 30 units.
        const double a = AAngle * M_PI / 180, px = AWidth / w;
        e->SetUVector({px * std::cos(a), px * std::sin(a), 0});
        e->SetVVector({-px * std::sin(a), px * std::cos(a), 0});
        e->SetPoint(AAt);
        return Add(model, std::move(e), "0", 7);
    }
    // One flat colour, so any pixel read back later can be compared with the same value.
    static platform::Bitmap Picture(int32_t w, int32_t h) {
        platform::Bitmap b(w, h, platform::pf24bit);
        b.Fill(platform::RGBColor(200, 30, 30));
        return b;
    }
};

// Entries are a list of key and value pairs. An entry with an empty key or an empty value is not
// kept, and a repeated key replaces the earlier value, so four calls leave the single line for
// Client.
TEST_F(DirectExportTest, CustomSummaryEntriesKeepAtMostTenKeys) {
    TRecordingWriter writer(image.get());
    writer.AddCustomSummaryInfo("Client", "ACME");
    writer.AddCustomSummaryInfo("Empty", "");
    writer.AddCustomSummaryInfo("", "no key");
    writer.AddCustomSummaryInfo("Client", "Belmont");
    EXPECT_EQ(writer.DrwPropCustomSummaryInfo().Text(), "Client=Belmont\r\n");
    // Nine more keys, K2 to K10, join Client and fill the list to its limit of ten.
    for (int i = 2; i <= 10; ++i)
        writer.AddCustomSummaryInfo("K" + std::to_string(i), std::to_string(i));
    ASSERT_EQ(writer.DrwPropCustomSummaryInfo().Count(), 10);
    writer.AddCustomSummaryInfo("Eleventh", "refused");
    // A full list refuses even a key it already holds, so Client keeps the value Belmont.
    writer.AddCustomSummaryInfo("Client", "refused too");
    EXPECT_EQ(writer.DrwPropCustomSummaryInfo().IndexOfName("Eleventh"), -1);
    EXPECT_EQ(writer.DrwPropCustomSummaryInfo().Values("Client"), "Belmont");
    // Deleting one key brings the count to nine, which makes room for the entry that was refused
    // before.
    writer.DeleteCustomSummaryInfo("K5");
    writer.AddCustomSummaryInfo("Eleventh", "now fits");
    EXPECT_EQ(writer.DrwPropCustomSummaryInfo().Values("Eleventh"), "now fits");

    // The defaults: title and comment, and who saved it when the drawing says.
    writer.ResetDrawingProperties();
    EXPECT_EQ(writer.DrwPropCustomSummaryInfo().Count(), 0);
    // No line for who saved the drawing appears yet, because the file information is set only
    // afterwards.
    EXPECT_EQ(writer.DrwPropInfo().Text(),
              "2=Dravolt\r\n6=Created by Belmarsk Ltd. https://www.belmarsk.example\r\n");
    image->SetFileInfo("reader 1.0");
    TkwExportParams params;
    params.Title = "Plan";
    params.Author = "R. Ames";
    params.Version = acR2013;
    // The reset comes first: it puts the default title back and takes up the file information, and
    // the parameters then replace the title and add the author and version.
    writer.ResetDrawingProperties();
    writer.ApplyParams(params);
    EXPECT_EQ(writer.DrwPropTitle(), "Plan");
    EXPECT_EQ(writer.DrwProp(dpSavedBy), "reader 1.0");
    EXPECT_EQ(writer.DrwPropAuthor(), "R. Ames");
    EXPECT_EQ(writer.Version(), acR2013);
}

// Ordinary blocks are reported with layout -1, and the paper space of a further layout with its
// index. A block whose name carries a dimension prefix is reported under its export name, so
// A_kwDim7 arrives as kwDim07.
TEST_F(DirectExportTest, BlocksAreVisitedWithoutSpacesAndRedlineAndUnnamedOnesGetANumber) {
    // The mixed spelling is deliberate: redline and both space names must be skipped whatever
    // their case.
    for (const char* name : {"DOOR", "redline", "*Model_Space", "*PAPER_SPACE", "A_kwDim7"})
        conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", name);
    // Gets no name at all, so the writer has to make one up; it is the first such block and
    // becomes "1".
    auto unnamed = MakeEntity<TkwDXFBlock>();
    ASSERT_GE(AddOwnedEntity(conv->GetSection(csBlocks), std::move(unnamed)), 0);
    TkwOwned<TkwDXFLayout> third = MakeEntity<TkwDXFLayout>();
    // The plain pointer is taken before release() gives the layout away, since it is still needed
    // to find the paper space block.
    TkwDXFLayout* layout3 = third.get();
    ASSERT_GE(conv->AddLayout(third.release()), 0);
    TkwDXFEntity* paper3 = layout3->PaperSpaceBlock();
    image->SetCurrentLayout(model);

    TRecordingWriter writer(image.get());
    writer.SetVersion(acR2000);
    std::vector<std::string> seen;
    std::vector<int32_t> layouts;
    auto visit = [&](TkwDXFEntity* ABlock, const std::string& AName, int32_t ALayout) {
        seen.push_back(AName);
        layouts.push_back(ALayout);
        // Only a layout's own space comes with a positive index, here 2, and it must be the very
        // block the third layout owns.
        if (ALayout > 0) {
            EXPECT_EQ(ABlock, paper3);
        }
    };
    writer.ForEachBlock(visit);
    // The sheet is the active paper space: only the third layout's space is listed.
    EXPECT_EQ(seen, (std::vector<std::string>{"DOOR", "kwDim07", "1", "*PAPER_SPACE2"}));
    EXPECT_EQ(layouts, (std::vector<int32_t>{-1, -1, -1, 2}));
    // Asked again in the same export, the unnamed block keeps its number.
    seen.clear();
    // Only the names were cleared, so the layout list now holds both rounds and is not compared
    // again.
    writer.ForEachBlock(visit);
    EXPECT_EQ(seen[2], "1");
}

// Texts give their text, attributes and their definitions give their value, and everything else, a
// null entity included, gives an empty string.
TEST_F(DirectExportTest, TheTextOfTextsAndTheValueOfAttributesAreWritten) {
    auto text = MakeEntity<TkwDXFText>();
    text->SetText("Hall ^ 1");
    auto mtext = MakeEntity<TkwDXFMText>();
    // Holds a paragraph code and a tab, both of which must come out untouched.
    mtext->SetText("A\\PB\tC");
    auto attdef = MakeEntity<TkwDXFAttdef>();
    // Differs from the value on purpose, so the result shows which of the two was read.
    attdef->SetText("prompt text");
    attdef->SetTag("ROOM");
    attdef->SetValue("101");
    auto attrib = MakeEntity<TkwDXFAttrib>();
    attrib->SetTag("ROOM");
    attrib->SetValue("Kitchen");
    auto emptyAttrib = MakeEntity<TkwDXFAttrib>();
    // An attribute without a value must give an empty string and not fall back on its text.
    emptyAttrib->SetText("not the value");
    // A shape derives from the text but has no text of its own to write.
    auto shape = MakeEntity<TkwDXFShape>();
    shape->SetText("BOX");
    auto line = MakeEntity<TkwDXFLine>();
    const struct {
        const char* what;
        const TkwDXFEntity* entity;
        const char* expected;
    } cases[] = {{"TEXT", text.get(), "Hall ^ 1"},
                 {"MTEXT", mtext.get(), "A\\PB\tC"},
                 {"ATTDEF", attdef.get(), "101"},
                 {"ATTRIB", attrib.get(), "Kitchen"},
                 {"ATTRIB without value", emptyAttrib.get(), ""},
                 {"SHAPE", shape.get(), ""},
                 {"LINE", line.get(), ""},
                 {"nothing", nullptr, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(TRecordingWriter::GetAttribText(c.entity), c.expected) << c.what;
}

// A reference counts when its extension dictionary holds ACAD_FILTER with SPATIAL inside. The
// count takes in the model, the sheet and the blocks, and ignores other entity types that carry
// the same filter.
TEST_F(DirectExportTest, OnlySpatiallyClippedBlockReferencesAreCounted) {
    TkwDXFEntity* door = conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", "DOOR");
    ASSERT_NE(door, nullptr);
    // Every added entity needs a handle of its own, because dictionaries are registered by their
    // owner's handle and a shared one would mix up the filters.
    uint64_t handle = 0x7000;
    // The extension dictionary of the entity, with ACAD_FILTER and, when asked, SPATIAL in it.
    auto keepFilter = [&](TkwDXFEntity& AOwner, bool ASpatial) {
        auto filters = MakeEntity<TkwDXFDictionary>();
        filters->SetName("ACAD_FILTER");
        if (ASpatial) {
            auto spatial = MakeEntity<TkwCADSpatialFilter>();
            spatial->SetName("SPATIAL");
            AddOwnedEntity(filters.get(), std::move(spatial));
        }
        auto dictionary = MakeEntity<TkwDXFDictionary>();
        AddOwnedEntity(dictionary.get(), std::move(filters));
        // The converter keeps the dictionary alive, while the link to its owner is only the
        // handle. The owner must therefore have its final handle by now.
        conv->SetDictionary(AOwner.Handle(), conv->Keep(std::move(dictionary)));
    };
    // fNoSpatial still makes the ACAD_FILTER dictionary but leaves it empty, which separates "has
    // filters" from "is clipped".
    enum TFilter { fNone, fSpatial, fNoSpatial };
    auto addTo = [&](TkwDXFEntity* AOwner, TkwOwned<TkwDXFEntity> AEntity, TFilter AFilter) {
        AEntity->SetHandle(handle++);
        AEntity->AttachConverter(conv);
        // The entity is moved into its owner on the next line, so the filter step reaches it
        // through this pointer.
        TkwDXFEntity* raw = AEntity.get();
        ASSERT_GE(AddOwnedEntity(AOwner, std::move(AEntity)), 0);
        if (AFilter != fNone) keepFilter(*raw, AFilter == fSpatial);
    };
    // Every reference points to DOOR, including the one placed inside DOOR itself. The total then
    // rises only from 1 to 2, so each reference counts once where it is stored and is not followed
    // into its block.
    auto insert = [&] {
        auto e = MakeEntity<TkwDXFInsert>();
        e->SetBlock(door);
        return TkwOwned<TkwDXFEntity>(std::move(e));
    };
    // Each step adds to the same drawing; the count is the drawing's after the step.
    const struct {
        const char* what;
        std::function<void()> add;
        int32_t expected;
    } steps[] = {
        {"a plain reference in the model", [&] { addTo(model, insert(), fNone); }, 0},
        {"a clipped reference in the model", [&] { addTo(model, insert(), fSpatial); }, 1},
        {"a clipped reference inside a block", [&] { addTo(door, insert(), fSpatial); }, 2},
        {"a clipped reference on a sheet", [&] { addTo(sheet, insert(), fSpatial); }, 3},
        {"ACAD_FILTER without SPATIAL", [&] { addTo(model, insert(), fNoSpatial); }, 3},
        {"an MTEXT with a spatial filter",
         [&] { addTo(model, MakeEntity<TkwDXFMText>(), fSpatial); }, 3},
        {"a line with a spatial filter", [&] { addTo(model, MakeEntity<TkwDXFLine>(), fSpatial); },
         3},
    };
    TRecordingWriter writer(image.get());
    EXPECT_EQ(writer.CountClipInserts(), 0) << "an empty drawing";
    // The steps depend on their order: the totals go 0, 1, 2, 3 and then stay at 3 for the
    // entities that must not count.
    for (const auto& step : steps) {
        step.add();
        EXPECT_EQ(writer.CountClipInserts(), step.expected) << step.what;
    }
}

// R12 marks the spaces with a dollar sign, the later versions tested with an asterisk. Characters
// not allowed in a table name become underscores: up to R14 this hits the hash, the space and the
// question mark, in R2000 only the question mark.
TEST_F(DirectExportTest, NamesFollowTheVersion) {
    TRecordingWriter writer(image.get());
    struct Case {
        TkwDWGVersion version;
        const char* model;
        const char* paper;
        const char* table;
    };
    const Case cases[] = {{acR12, "$MODEL_SPACE", "$PAPER_SPACE", "A_B_C_"},
                          {acR14, "*MODEL_SPACE", "*PAPER_SPACE", "A_B_C_"},
                          {acR2000, "*MODEL_SPACE", "*PAPER_SPACE", "A#B C_"}};
    for (const Case& c : cases) {
        writer.SetVersion(c.version);
        EXPECT_EQ(writer.GetModelSpaceName(), c.model);
        EXPECT_EQ(writer.GetPaperSpaceName(), c.paper);
        EXPECT_EQ(writer.MakeValidTableName("A#B C?"), c.table);
    }
    // Whatever stands before kwDim is dropped and a zero is put before the number, so 12 becomes
    // 012 and a missing number leaves just 0. Other names pass unchanged.
    EXPECT_EQ(writer.GetExportBlockName("*DkwDim12"), "kwDim012");
    EXPECT_EQ(writer.GetExportBlockName("kwDim"), "kwDim0");
    EXPECT_EQ(writer.GetExportBlockName("DOOR"), "DOOR");
    // Both results start with wrong values, so a call that left them alone would fail the checks.
    double length = -1;
    std::string pattern = "x";
    // A dash, a gap, a dot and a gap. The length adds the sizes without sign, 0.5 + 0.25 + 0 +
    // 0.25 = 1.0, and the text has one character for each part: an underscore, a space, a point
    // and a space.
    const double parts[] = {0.5, -0.25, 0, -0.25};
    // The 3 is the index of the last part, not the number of parts; all four show up in the length
    // and the pattern.
    TkwDXFEntity* dashDot = conv->AddStandardLineType("DASHDOT_X", false, 3, parts);
    TRecordingWriter::GetLineTypePatternText(dashDot, length, pattern);
    EXPECT_DOUBLE_EQ(length, 1.0);
    EXPECT_EQ(pattern, "_ . ");
    // A missing line type must reset both results, not leave those of the previous call.
    TRecordingWriter::GetLineTypePatternText(nullptr, length, pattern);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(pattern, "");
    EXPECT_TRUE(TkwCADDirectExport::IsRedlineName("ReDline"));
    // The whole name has to match, so a longer name that merely starts the same way is an ordinary
    // one.
    EXPECT_FALSE(TkwCADDirectExport::IsRedlineName("REDLINES"));
}

TEST_F(DirectExportTest, ObjectsMadeForWritingAreDroppedWhenTheExportEnds) {
    // The scene has no style of this name. The export's dimension style needs it as its text
    // style, so one is added for the time of the export.
    conv->HeadVarStructPtr()->TextStyle = "Notes";
    image->SetCurrentLayout(model);
    image->GetExtents();
    // Left 10, top 150, right 210 and bottom 50 give the viewport below its centre (110, 100), its
    // width 200 and its height 100.
    sheet->SetBox({10, 150, 0, 210, 50, 0});
    // Both counts are taken after the scene is set up, so any difference later comes from the
    // export alone.
    const int32_t objects = conv->ObjectsCount();
    const int32_t styles = conv->GetCount(csStyles);
    TRecordingWriter writer(image.get());
    bool raise = false;
    writer.Pass = [&](TRecordingWriter& w) {
        TkwDXFViewport* vp = w.CreateLayoutViewport(sheet, 0x51);
        EXPECT_EQ(vp->Handle(), 0x51u);
        EXPECT_EQ(vp->PSpaceCenter(), (TFPoint{110, 100, 0}));
        EXPECT_EQ(vp->MSpaceCenter(), (TFPoint{110, 100, 0}));
        EXPECT_DOUBLE_EQ(vp->PSpaceWidth(), 200);
        EXPECT_DOUBLE_EQ(vp->PSpaceHeight(), 100);
        EXPECT_DOUBLE_EQ(vp->MSpaceHeight(), 100);
        EXPECT_EQ(vp->Flags(), 32800);
        EXPECT_EQ(vp->ThisID(), 1);
        EXPECT_EQ(vp->ViewDirection(), (TFPoint{0, 0, 1}));

        TkwDXFDimensionStyle* dim = w.CreateExportDimStyle(0x52);
        const TkwDimStyle p = dim->DimProps();
        EXPECT_TRUE(p.Tih && p.Toh);
        EXPECT_FALSE(p.SE1 || p.SE2 || p.SD1 || p.SD2);
        EXPECT_EQ(p.Cen, 0);
        ASSERT_NE(dim->TextStyle(), nullptr);
        EXPECT_EQ(dim->TextStyle()->Name(), "NOTES");
        // This also holds in the second export, which it could not if the first had left its style
        // behind.
        EXPECT_EQ(conv->GetCount(csStyles), styles + 1);

        TkwDXFEntity* active = w.CreateActiveViewport(0x53);
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->Handle(), 0x53u);
        TkwDXFEntity* vport = w.CreateActiveVport(0x54);
        ASSERT_NE(vport, nullptr);
        EXPECT_EQ(vport->Name(), "*ACTIVE");
        // Does nothing while the flag is false. When it is true it raises here, after every
        // temporary object exists, which is the hardest moment for the cleanup.
        w.RaiseExportError(raise, "Write failed");
    };
    // The same writer runs a normal export and then a failing one, and both must leave the
    // converter with the counts it had before.
    for (const bool r : {false, true}) {
        raise = r;
        platform::TMemoryStream stream;
        if (r)
            EXPECT_THROW(writer.SaveToStream(stream), platform::Exception);
        else
            writer.SaveToStream(stream);
        EXPECT_EQ(conv->ObjectsCount(), objects);
        EXPECT_EQ(conv->GetCount(csStyles), styles);
    }
}

// The result is the number of points to write, which is one more than stored when a polygon of
// several points does not end where it began.
TEST_F(DirectExportTest, AnOpenWipeoutBoundaryGetsItsClosingPoint) {
    struct Case {
        uint8_t type;
        std::vector<TF2DPoint> points;
        int32_t count;
    };
    // Three distinct corners give 3 + 1 = 4, while four points whose last repeats the first stay
    // at 4. Neither a rectangle nor a single point is given a closing point.
    const Case cases[] = {
        {1, {{0, 0}, {4, 3}}, 2},                      // rectangular: two corners
        {2, {{0, 0}, {4, 0}, {4, 3}}, 4},              // open polygon
        {2, {{0, 0}, {4, 0}, {4, 3}, {0, 0}}, 4},      // closed already
        {2, {{0, 0}, {4, 0}, {4, 3}, {1e-10, 0}}, 4},  // closed within the tolerance
        {2, {{0, 0}}, 1},
    };
    for (const Case& c : cases) {
        TkwCADWipeout wipeout;
        wipeout.SetClippingBoundaryType(c.type);
        for (const TF2DPoint& p : c.points) wipeout.AddPoint(p.X, p.Y);
        EXPECT_EQ(TRecordingWriter::GetWipeoutClipCount(wipeout), c.count) << c.points.size();
    }
}

// New handles continue from the drawing's maximum, and that maximum is put back after every
// export, failed ones included. Repeated exports therefore give the same handles and the drawing's
// own stay as they were.
TEST_F(DirectExportTest, HandlesGivenInAnExportAreGivenAgainAndTheMaximumComesBack) {
    BuildModel();
    const uint64_t maximum = conv->MaxHandle();
    std::vector<uint64_t> entityHandles;
    for (int32_t i = 0; i < model->Count(); ++i)
        entityHandles.push_back(model->GetEntity(i)->Handle());

    TRecordingWriter writer(image.get());
    std::vector<std::vector<uint64_t>> given;
    bool raise = false;
    writer.Pass = [&](TRecordingWriter& w) {
        // Opens a new list for each export, so the three runs can be compared with each other.
        given.emplace_back();
        for (int i = 0; i < 3; ++i) given.back().push_back(w.NewHandle());
        // Raising after the handles were taken tests that a failed export gives them back too.
        w.RaiseExportError(raise, "Write failed");
    };
    platform::TMemoryStream first, second, third;
    writer.SaveToStream(first);
    EXPECT_EQ(conv->MaxHandle(), maximum);
    raise = true;
    EXPECT_THROW(writer.SaveToStream(second), platform::Exception);
    EXPECT_EQ(conv->MaxHandle(), maximum);
    raise = false;
    writer.SaveToStream(third);
    ASSERT_EQ(given.size(), 3u);
    // This relies on nothing else in the export taking a handle before the pass does.
    EXPECT_EQ(given[0], (std::vector<uint64_t>{maximum + 1, maximum + 2, maximum + 3}));
    EXPECT_EQ(given[1], given[0]);
    EXPECT_EQ(given[2], given[0]);
    for (int32_t i = 0; i < model->Count(); ++i)
        EXPECT_EQ(model->GetEntity(i)->Handle(), entityHandles[size_t(i)]);
}

// With conversion on and a file to write beside, the images at 0 and 90 degrees become frames
// while the one at 30 degrees goes to a picture file. With conversion off, all three go to files.
TEST_F(DirectExportTest, ImagesGoToFilesBesideTheOutputOrToOleFrames) {
    AddImage(Picture(8, 6), {0, 0, 0}, 40);       // upright
    AddImage(Picture(8, 6), {50, 0, 0}, 40, 30);  // turned by 30 degrees
    AddImage(Picture(8, 6), {0, 50, 0}, 40, 90);  // a quarter turn
    qeltest::TempFolder folder;
    const std::filesystem::path out = folder.Path() / "out";
    std::filesystem::create_directory(out);

    struct Case {
        bool toFile, convertToOle;
        std::vector<std::string> kinds;
    };
    const Case cases[] = {
        {true, true, {"OLE2FRAME", "IMAGE", "OLE2FRAME"}},
        {true, false, {"IMAGE", "IMAGE", "IMAGE"}},
        // Without a file to write beside, everything goes as OLE frames.
        {false, false, {"OLE2FRAME", "OLE2FRAME", "OLE2FRAME"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.toFile << c.convertToOle);
        // Clears the pictures of the case before, so a file found below was written by this one.
        std::filesystem::remove_all(out / "plan");
        // A new writer for each case starts with an empty record.
        TRecordingWriter writer(image.get());
        writer.SetConvertImageToOLE(c.convertToOle);
        writer.Pass = [&](TRecordingWriter& w) { w.WriteImages(model); };
        const uint64_t maximum = conv->MaxHandle();
        const int32_t objects = conv->ObjectsCount();
        if (c.toFile) {
            writer.SaveToFile(out / "plan.dxf");
        } else {
            platform::TMemoryStream stream;
            writer.SaveToStream(stream);
        }
        std::vector<std::string> kinds;
        for (const auto& w : writer.Written) kinds.push_back(w.Kind);
        EXPECT_EQ(kinds, c.kinds);
        // The definitions, frames and handles of the export are gone again.
        EXPECT_EQ(conv->ObjectsCount(), objects);
        EXPECT_EQ(conv->MaxHandle(), maximum);
        for (int32_t i = 0; i < model->Count(); ++i)
            EXPECT_EQ(dynamic_cast<TkwDXFImageEnt*>(model->GetEntity(i))->ImageDefExport(),
                      nullptr);
        // An export to a stream writes no pictures, so there are no files to look at.
        if (!c.toFile) continue;
        std::vector<std::string> files;
        for (const auto& w : writer.Written)
            if (w.Kind == "IMAGE") files.push_back(w.DefFile);
        ASSERT_FALSE(files.empty());
        // The path is relative to the drawing, in a folder named after it, and uses backslashes on
        // every platform.
        EXPECT_EQ(files[0], ".\\plan\\plan_2.BMP");
        for (size_t i = 0; i < files.size(); ++i) {
            // Numbers start at 2 and count the files, not the images: in the first case the
            // model's second image gets plan_2, in the second case its first image does.
            const std::string name = "plan_" + std::to_string(i + 2) + ".BMP";
            EXPECT_EQ(files[i], ".\\plan\\" + name);
            platform::Bitmap saved;
            // Opened through the real folder, because the recorded name with its backslashes is
            // not a usable path everywhere.
            ASSERT_TRUE(saved.LoadFromFile((out / "plan" / name).string())) << name;
            EXPECT_EQ(saved.Width(), 8);
            EXPECT_EQ(saved.Pixel(3, 3), platform::RGBColor(200, 30, 30));
        }
    }
}

// The frames of one image cover its box: corners from the tiles' pixels.
void ExpectFramesCover(const std::vector<TRecordingWriter::TWritten>& AFrames, const TFRect& ABox) {
    // Every frame must lie inside the box and the areas must add up to that of the box, so a
    // missing tile shows as too small a sum.
    double area = 0;
    for (const auto& f : AFrames) {
        EXPECT_GE(f.First.X, ABox.Left - 1e-6);
        EXPECT_LE(f.Second.X, ABox.Right + 1e-6);
        EXPECT_GE(f.First.Y, ABox.Bottom - 1e-6);
        EXPECT_LE(f.Second.Y, ABox.Top + 1e-6);
        area += (f.Second.X - f.First.X) * (f.Second.Y - f.First.Y);
    }
    EXPECT_NEAR(area, (ABox.Right - ABox.Left) * (ABox.Top - ABox.Bottom), 1e-6);
}

// The number of tiles a side comes from the square root of the 7 MB budgets needed, rounded up,
// and pixels left over by the division get an extra column or row.
TEST_F(DirectExportTest, LargeImagesAreCutIntoTilesOfAtMostSevenMegabytes) {
    struct Case {
        int32_t w, h;
        // 2048 x 3584 needs 3 budgets, so 2 tiles a side and 4 frames. At 2049 wide it needs 4
        // budgets, still 2 a side, but 2049 / 2 = 1024 leaves one pixel over: 3 columns by 2 rows
        // make 6. One more row of pixels does the same to the height.
        size_t frames;
    };
    // 2048 x 3584 pixels of 24 bits are three times 7340032 bytes.
    const Case cases[] = {{100, 100, 1}, {2048, 3584, 4}, {2049, 3584, 6}, {2048, 3585, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        TkwDXFImageEnt* e = AddImage(Picture(c.w, c.h), {10, 20, 0}, 50);
        TRecordingWriter writer(image.get());
        std::vector<TRecordingWriter::TWritten> frames;
        writer.Pass = [&](TRecordingWriter& w) {
            w.ConvertImageToOleFrames(
                e, {}, false, [&](TkwDXFEntity* f, const TkwDirectExportData&) {
                    auto* frame = dynamic_cast<TkwDXFOle2Frame*>(f);
                    // Only the corners are copied; they are all the coverage check needs, and the
                    // frame itself is gone after the export.
                    frames.push_back({"", "", frame->Point(), frame->Point1(), {}});
                    EXPECT_EQ(frame->Presentation().Kind, TkwOlePresentation::opDib);
                    return 1;
                });
        };
        platform::TMemoryStream stream;
        writer.SaveToStream(stream);
        EXPECT_EQ(frames.size(), c.frames);
        ExpectFramesCover(frames, e->Box());
        // Comes after the last use of the image's box, and keeps the large pictures from piling up
        // in the model.
        conv->RemoveEntity(e, true);
    }
}

// What cannot be written is reported, never passed over as written.
TEST_F(DirectExportTest, WhatCannotBeWrittenIsReported) {
    // A plain line, not a group, so exporting it as one has to raise.
    TkwDXFLine* line = AddLine(model, {0, 0, 0}, {10, 10, 0}, "0");
    TThinPicture failing(40, 30);
    failing.Failing = true;
    auto e = MakeEntity<TkwDXFImageEnt>();
    e->SetImage(failing);
    e->SetSize({40, 30, 0});
    TkwDXFImageEnt* broken = Add(model, std::move(e), "0", 7);
    int32_t written = 0;
    TRecordingWriter writer(image.get());
    writer.Pass = [&](TRecordingWriter& w) {
        // A picture that cannot be read gives 0 and never reaches the callback. This comes first
        // because the group call after it ends the pass with an exception.
        EXPECT_EQ(w.ExportImageAsOle(
                      broken, {}, false,
                      [&](TkwDXFEntity*, const TkwDirectExportData&) { return ++written; }),
                  0);
        w.ExportGroupAsPolylines(line, {});
    };
    platform::TMemoryStream stream;
    try {
        writer.SaveToStream(stream);
        // Reached only if the export swallowed the error, which would pass an incomplete drawing
        // off as finished.
        ADD_FAILURE() << "nothing raised";
    } catch (const platform::Exception& error) {
        EXPECT_STREQ(error.what(), "Group is not supported");
    }
    EXPECT_EQ(written, 0);
}

// Seven tiles across a width of one pixel would give a tile width of 1 / 7 = 0 in whole numbers,
// so the width has to be held at one pixel at least.
TEST_F(DirectExportTest, AOnePixelWideImageIsTiledWithoutDividingByZero) {
    auto e = MakeEntity<TkwDXFImageEnt>();
    e->SetImage(TThinPicture(1, 100000000));
    e->SetSize({1, 100000000, 0});
    e->SetUVector({1, 0, 0});
    // A step of 1e-6 makes the 100000000 rows 100 units high, so the box is 1 x 100.
    e->SetVVector({0, 1e-6, 0});
    TkwDXFImageEnt* image1 = Add(model, std::move(e), "0", 7);
    TRecordingWriter writer(image.get());
    std::vector<TRecordingWriter::TWritten> frames;
    writer.Pass = [&](TRecordingWriter& w) {
        EXPECT_TRUE(w.ConvertImageToOleFrames(
            image1, {}, false, [&](TkwDXFEntity* f, const TkwDirectExportData&) {
                auto* frame = dynamic_cast<TkwDXFOle2Frame*>(f);
                frames.push_back({"", "", frame->Point(), frame->Point1(), {}});
                return 1;
            }));
    };
    platform::TMemoryStream stream;
    writer.SaveToStream(stream);
    // 300000000 bytes need 41 budgets: seven tiles a side of at least one pixel, and one more
    // row for the rest.
    EXPECT_EQ(frames.size(), 8u);
    // 100000000 / 7 is 14285714 with 2 rows over. That last strip has an area of 2e-6, still above
    // the tolerance of 1e-6, so the sum would show it missing.
    ExpectFramesCover(frames, image1->Box());
}

// A picture the viewer shows with a colour keyed out, or draws by an operation other than a copy,
// goes into its frames copied onto white with that colour left out.
TEST_F(DirectExportTest, KeyedAndOperatedPicturesGoToFramesOnWhiteWithoutTheirKey) {
    const platform::TColor red = platform::RGBColor(200, 30, 30);
    const platform::TColor blue = platform::RGBColor(0, 0, 255);
    struct Case {
        const char* name;
        bool transparent;
        uint8_t rop;
        // The colour expected at pixel (1, 1), the only one that has the key colour; all the
        // others must stay red.
        platform::TColor keyPixel;
    };
    // Only the opaque copy keeps its blue pixel. For "and" and "or" the key is left out even
    // though transparency is off. The operation itself is not carried out, since "or" on white
    // would turn the red pixels white as well.
    const Case cases[] = {
        {"copied, opaque", false, 0xCC, blue},
        {"copied, transparent", true, 0xCC, platform::clWhite},
        {"and", false, 0x88, platform::clWhite},
        {"or", false, 0xEE, platform::clWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Bitmap pixels = Picture(4, 3);
        // The one pixel in the key colour; it is off the edge, so an error in row order or
        // position would show.
        pixels.SetPixel(1, 1, blue);
        auto raster = std::make_unique<platform::TkwBitmap>();
        raster->Assign(pixels);
        raster->SetROP(c.rop);
        auto e = MakeEntity<TkwDXFImageEnt>();
        e->SetImage(TkwGraphicPicture(std::move(raster)));
        e->SetSize({4, 3, 0});
        e->SetUVector({10, 0, 0});
        e->SetVVector({0, 10, 0});
        e->SetTransparency(c.transparent);
        e->SetTransparentColor(uint32_t(blue));
        TkwDXFImageEnt* image1 = Add(model, std::move(e), "0", 7);
        TRecordingWriter writer(image.get());
        TkwOlePresentation shown;
        writer.Pass = [&](TRecordingWriter& w) {
            EXPECT_TRUE(w.ConvertImageToOleFrames(
                image1, {}, false, [&](TkwDXFEntity* f, const TkwDirectExportData&) {
                    // Copied out, because the frame does not last beyond the export.
                    shown = dynamic_cast<TkwDXFOle2Frame*>(f)->Presentation();
                    return 1;
                }));
        };
        platform::TMemoryStream stream;
        writer.SaveToStream(stream);
        ASSERT_EQ(shown.Kind, TkwOlePresentation::opDib);
        const std::unique_ptr<TkwModelPicture> back = PictureServices().FromDib(shown.Data);
        ASSERT_NE(AsGraphicPicture(back.get()), nullptr);
        const platform::Bitmap& got = AsGraphicPicture(back.get())->DrawingBitmap();
        ASSERT_EQ(got.Width(), 4);
        ASSERT_EQ(got.Height(), 3);
        // The mask leaves only the three colour bytes for the comparison, so a difference in the
        // top byte does not matter.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(got.Pixel(x, y) & 0xFFFFFF, x == 1 && y == 1 ? c.keyPixel : red)
                    << x << ", " << y;
        conv->RemoveEntity(image1, true);
    }
}

// A B-rep's curves go as 3D polylines of their points (the files keep no curve of a solid's
// wires); the other pieces go as they are, and nothing made for them stays.
TEST_F(DirectExportTest, TheCurvesOfABrepGoAsThreeDimensionalPolylines) {
    const exporttest::TGeneratedGroups groups;
    auto circle = MakeEntity<TkwDXFCircle>();
    circle->SetPoint({10, 0, 0});
    circle->SetRadius(5);
    auto arc = MakeEntity<TkwDXFArc>();
    arc->SetPoint({0, 0, 0});
    arc->SetRadius(3);
    arc->SetStartAngle(0);
    arc->SetEndAngle(90);
    auto line = MakeEntity<TkwDXFLine>();
    line->SetLine({{0, 0, 0}, {5, 5, 0}});
    // Plain pointers taken before the wires move into the solid. Moving an owner does not move its
    // entity, so they still name the same pieces afterwards.
    const std::vector<TkwDXFEntity*> pieces{circle.get(), arc.get(), line.get()};
    std::vector<TkwOwned<>> wires;
    wires.push_back(std::move(circle));
    wires.push_back(std::move(arc));
    wires.push_back(std::move(line));
    TkwBrepGroup* solid =
        Add(model, exporttest::BrepOfWires(*conv, std::move(wires), Layer("WALLS")), "0", 7);
    // Taken once the solid is in the model, so any higher handle seen later was given during the
    // export.
    const uint64_t maximum = conv->MaxHandle();
    const int32_t objects = conv->ObjectsCount();

    // What is kept of each exported piece. Entity is only compared as a pointer afterwards, never
    // followed, because a polyline made for the export no longer exists by then.
    struct TSeen {
        TkwDXFEntity* Entity;
        uint64_t Handle;
        bool Flat3D, Closed;
        TkwDXFEntity* Layer;
        std::vector<TFPoint> Points;
        std::vector<uint64_t> VertexHandles;
        bool Vertices3D = true;
    };
    std::vector<TSeen> seen;
    TRecordingWriter writer(image.get());
    writer.OnEntity = [&](TkwDXFEntity* AEntity, const TkwDirectExportData&) {
        TSeen s{AEntity, AEntity->Handle(), false, false, AEntity->Layer(), {}, {}};
        // Separates the polylines made for curves from pieces passed on as they are; for the
        // latter the flags stay false and the lists empty.
        if (auto* poly = dynamic_cast<TkwDXFPolyline*>(AEntity)) {
            s.Flat3D = poly->Polyline3D();
            s.Closed = poly->Closed();
            EXPECT_EQ(poly->Point(), (TFPoint{0, 0, 0}));
            for (int32_t i = 0; i < poly->Count(); ++i) {
                auto* v = dynamic_cast<TkwDXFVertex*>(poly->GetEntity(i));
                s.Points.push_back(v->Point());
                s.VertexHandles.push_back(v->Handle());
                // Stays true only while every vertex has the 3D flag and no other.
                s.Vertices3D = s.Vertices3D && v->Flags() == TkwDXFVertex::Flag3DVertex;
            }
        }
        seen.push_back(s);
    };
    writer.Pass = [&](TRecordingWriter& w) { EXPECT_TRUE(w.ExportGroupAsPolylines(solid, {})); };
    platform::TMemoryStream stream;
    writer.SaveToStream(stream);

    ASSERT_EQ(seen.size(), 3u);
    // Covers just the circle and the arc; the line is checked on its own below.
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto* curve = dynamic_cast<const TkwCADBasePolyline*>(pieces[i]);
        EXPECT_NE(seen[i].Entity, pieces[i]);
        EXPECT_TRUE(seen[i].Flat3D);
        // The polyline takes over the handle and layer of the curve it stands for, and only its
        // vertices need new handles.
        EXPECT_EQ(seen[i].Handle, pieces[i]->Handle());
        EXPECT_EQ(seen[i].Layer, pieces[i]->Layer());
        const std::vector<TFPoint> points(curve->PolyPoints().begin(), curve->PolyPoints().end());
        EXPECT_GT(points.size(), 4u);
        EXPECT_EQ(seen[i].Points, points);
        EXPECT_TRUE(seen[i].Vertices3D);
        for (uint64_t h : seen[i].VertexHandles) EXPECT_GT(h, maximum);
    }
    EXPECT_TRUE(seen[0].Closed);   // the circle ends where it began
    EXPECT_FALSE(seen[1].Closed);  // the quarter arc does not
    // The very same entity arrives, not a copy of it.
    EXPECT_EQ(seen[2].Entity, pieces[2]);
    EXPECT_EQ(conv->MaxHandle(), maximum);
    EXPECT_EQ(conv->ObjectsCount(), objects);
}

// Checks the 128 bytes of a frame's header field by field, and that its data is a compound file
// which an independent reader can list as well.
TEST_F(DirectExportTest, FramesCarryAStaticObjectAndTheirHeader) {
    TkwDXFImageEnt* e = AddImage(Picture(100, 100), {10, 20, 0}, 50);
    TRecordingWriter writer(image.get());
    std::array<uint8_t, 128> header{}, again{};
    std::string data;
    writer.Pass = [&](TRecordingWriter& w) {
        w.ConvertImageToOleFrames(e, {}, false, [&](TkwDXFEntity* f, const TkwDirectExportData&) {
            auto* frame = dynamic_cast<TkwDXFOle2Frame*>(f);
            frame->SetTileModeDescriptor(0);
            // Filled twice to show that writing the header does not use up a frame number or
            // change the frame.
            w.FillOleHeader(*frame, header);
            w.FillOleHeader(*frame, again);
            data = frame->BinaryData();
            return 1;
        });
    };
    platform::TMemoryStream stream;
    writer.SaveToStream(stream);
    EXPECT_EQ(header, again);

    auto u16 = [&](size_t at) { return uint16_t(header[at] | header[at + 1] << 8); };
    // Copied byte by byte because the fields lie at offsets that are not aligned for their types.
    // The numbers are stored little-endian, so the copy gives the right value on a machine of that
    // order.
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, header.data() + at, 4);
        return v;
    };
    auto d = [&](size_t at) {
        double v;
        std::memcpy(&v, header.data() + at, 8);
        return v;
    };
    EXPECT_EQ(u16(0), 0x5580);
    // 100 pixels over 50 units make a square from (10, 20) to (60, 70). The corners run
    // counterclockwise from the lower left.
    const double corners[4][2] = {{10, 20}, {60, 20}, {60, 70}, {10, 70}};
    for (size_t i = 0; i < 4; ++i) {
        // Four points of three doubles start at byte 2 and take 24 bytes each, so they end at 98,
        // where the next field begins.
        EXPECT_DOUBLE_EQ(d(2 + 24 * i), corners[i][0]) << i;
        EXPECT_DOUBLE_EQ(d(10 + 24 * i), corners[i][1]) << i;
        EXPECT_EQ(d(18 + 24 * i), 0) << i;
    }
    EXPECT_EQ(u32(98), 1u);  // the first frame numbered in this export
    EXPECT_EQ(u32(102), 1u);
    EXPECT_EQ(u32(106), 256u);
    EXPECT_EQ(u32(110), uint32_t(TkwDXFOle2Frame::kTypeEmbedded));
    EXPECT_EQ(u16(114), 1);
    EXPECT_EQ(u32(116), 0u);
    EXPECT_EQ(u32(120), 1u);
    // The last field, at bytes 124 to 127, gives the length of the data that belongs to the
    // header.
    EXPECT_EQ(u32(124), data.size());

    // A second export gives the same bytes.
    const std::array<uint8_t, 128> first = header;
    const std::string firstData = data;
    platform::TMemoryStream stream2;
    // Frame numbers start again with each export; if they ran on, the field at 98 would differ.
    writer.SaveToStream(stream2);
    EXPECT_EQ(header, first);
    EXPECT_EQ(data, firstData);

    const std::vector<uint8_t> bytes(data.begin(), data.end());
    const platform::CompoundFile file(bytes);
    EXPECT_TRUE(file.ReadRootStream("\x02OlePres000"));
    qeltest::TempFolder folder;
    platform::WriteFileBytes(folder.Path() / "frame.ole", bytes);
    const qeltest::OleFileListing listing = qeltest::ListWithOleFile(folder.Path() / "frame.ole");
    // Skips only the outside listing, since everything before it has been checked by then.
    if (!listing.Available) GTEST_SKIP() << "python3-olefile is not installed";
    // The listing prints control characters as escapes, hence the doubled backslash, and the
    // closing space makes sure the whole stream name matched.
    EXPECT_NE(listing.Text.find("\\x02OlePres000 "), std::string::npos) << listing.Text;
    EXPECT_NE(listing.Text.find("\\x01CompObj "), std::string::npos) << listing.Text;
}

}  // namespace
}  // namespace ravlin
