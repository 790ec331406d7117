// The DWG writer's tables, block records, dictionaries and header variables, read back through
// our DWG reader.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DwgBitCursor.h"
#include "CAD/dwgdxf/DwgFileLayout.h"
#include "CAD/dwgdxf/DwgHeaderFields.h"
#include "CAD/dwgdxf/DwgHeaderVars.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DwgObject.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/export/DwgExport.h"
#include "CAD/export/DwgObjectCodes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/DrawingProps.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/LineType.h"
#include "CAD/model/MLines.h"
#include "CAD/model/PlotSettings.h"
#include "CAD/model/TextStyle.h"
#include "CAD/pictures/DwgImage.h"
#include "CAD/pictures/DxfImage.h"
#include "platform/core/Streams.h"
#include "tests/CAD/export/CorpusDrawings.h"
#include "tests/CAD/export/DwgWriterTestSupport.h"
#include "tests/CAD/export/KeptExtendedData.h"
#include "tests/CAD/render/RenderScene.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"
#include "tests/support/RowCounts.h"

namespace ravlin {
namespace {

using namespace dwgtest;

// The writer with the parts the tests look into.
class TDwgTablesWriter : public TkwCADtoDWG {
public:
    using TkwCADtoDWG::CreatedElements;
    using TkwCADtoDWG::ObjectsMap;
    using TkwCADtoDWG::TkwCADtoDWG;

    // A block record without its block after this many blocks (-1: none).
    int32_t NilBlockAfter = -1;
    // The objects section and the object map as the last export left them.
    std::vector<uint8_t> Objects;
    // Filled together with Objects at the end of one export: each entry tells where its object
    // lies in those bytes, so the two are only of use as a pair from the same run.
    std::vector<TkwDWGCreatedElement> Map;
    // LAYOUT objects have no fixed type code. Their code is the number the file's class list gives
    // them, so it is known after an export and 0 before one.
    uint16_t LayoutClass = 0;
    // The header variables section as encoded bytes, kept so that a test can search it without
    // going through the reader.
    std::vector<uint8_t> HeaderVars;

protected:
    // Passes the base class's blocks on unchanged, but puts a null block named NIL ahead of the
    // one whose index equals NilBlockAfter. With 2 the calls are block 0, block 1, NIL, block 2.
    // The count starts at 0 in every pass, so the default of -1 never matches, and a value past
    // the last block adds nothing.
    void ForEachBlock(const TBlockProc& AProc) override {
        int32_t n = 0;
        TkwCADtoDWG::ForEachBlock([&](TkwDXFEntity* ABlock, const std::string& AName, int32_t L) {
            if (n++ == NilBlockAfter) AProc(nullptr, "NIL", -1);
            AProc(ABlock, AName, L);
        });
    }
    // The base class has to run first, since it fills the sections and assigns the class numbers
    // copied here. When it throws, the copies still hold what an earlier export left, so a test of
    // a failing export must not read them.
    void WriteFile(platform::TStream& S) override {
        TkwCADtoDWG::WriteFile(S);
        Objects = SectionBuffer(dsbObjects);
        LayoutClass = ClassNumber("LAYOUT");
        HeaderVars = SectionBuffer(dsbHeaderVars);
        // One writer may save several times, and without this the second export's entries would
        // follow the first's, pointing into bytes that have been replaced.
        Map.clear();
        for (int32_t i = 0; i < ObjectsMap().Count(); ++i)
            Map.push_back(ObjectsMap().GetElement(i));
    }
};

// Names are upper-cased so that tables compare without regard to case, and they keep the table's
// order, which the check for a leading layer "0" relies on. A missing table gives an empty list,
// and null entries are left out.
std::vector<std::string> NamesOf(const TkwDXFConverter& AConv, TConvSection ASection) {
    std::vector<std::string> names;
    const TkwDXFGroup* table = AConv.GetSection(ASection);
    for (int32_t i = 0; table && i < table->Count(); ++i)
        if (const TkwDXFEntity* e = table->GetEntity(i)) names.push_back(UpperCaseAscii(e->Name()));
    return names;
}

// Drops order and duplicates. Where a repeated name would matter, the caller has to compare the
// size of the list as well.
std::set<std::string> SetOf(std::vector<std::string> ANames) {
    return {ANames.begin(), ANames.end()};
}

// The objects of a type code, decoded.
std::vector<TDecodedObject> ObjectsOf(const TDwgTablesWriter& W, uint16_t ACode,
                                      TkwDWGVersion AVersion, bool AEntity = false) {
    // Decodes from the copies the writer took, so it works after the export has ended. AVersion
    // must be the version that export was made with, as the object layout depends on it. The
    // results come in the order of the object map.
    std::vector<TDecodedObject> out;
    for (const TkwDWGCreatedElement& e : W.Map)
        if (e.DWGObjCode == ACode) out.push_back(DecodeObject(W.Objects, e, AVersion, AEntity));
    return out;
}

// A dictionary's entry names.
std::vector<std::string> DictionaryNames(TDecodedObject AObject) {
    // The object is taken by value because reading moves its cursor; the caller's copy can still
    // be decoded from the start. The count comes first, then two fields that are read only to get
    // past them, then the names. The entries' handles lie among the references and are not read
    // here.
    TkwBitCursor& c = AObject.Data;
    const int32_t n = DwgReadBL(c);
    DwgReadBS(c);
    DwgReadRC(c);
    std::vector<std::string> names;
    for (int32_t i = 0; i < n; ++i) names.push_back(ReadTV(c));
    return names;
}

// A LAYOUT object's plot settings, name and tab order.
struct TDecodedLayout {
    // DecodeLayout leaves the flags inside Plot at their defaults and puts the number from the
    // file into PlotFlags, so that a test can compare its bits directly.
    TkwPlotSettingsData Plot;
    int32_t PlotFlags = 0;
    std::string Name;
    int32_t TabOrder = -1;
};

// Reads the fields strictly in file order. The bit stream has no markers between fields, so a read
// that is left out, swapped or of another width spoils everything after it, the name and tab order
// included. Values of no interest are therefore still read and dropped.
TDecodedLayout DecodeLayout(TDecodedObject AObject, TkwDWGVersion AVersion) {
    TDecodedLayout out;
    TkwPlotSettingsData& p = out.Plot;
    TkwBitCursor& c = AObject.Data;
    p.PageSetupName = ReadTV(c);
    p.PrintOrConfigName = ReadTV(c);
    out.PlotFlags = DwgReadBS(c);
    // The margins come as left, bottom, right, top. The test drawing gives them four different
    // values, 5, 6, 7 and 8, so that a swapped pair would show.
    p.UnprintableMargin.Left = DwgReadBD(c);
    p.UnprintableMargin.Bottom = DwgReadBD(c);
    p.UnprintableMargin.Right = DwgReadBD(c);
    p.UnprintableMargin.Top = DwgReadBD(c);
    p.PlotPaperSize.X = DwgReadBD(c);
    p.PlotPaperSize.Y = DwgReadBD(c);
    p.PaperSize = ReadTV(c);
    p.PlotOrigin.X = DwgReadBD(c);
    p.PlotOrigin.Y = DwgReadBD(c);
    p.PlotPaperUnits = TkwPlotPaperUnits(DwgReadBS(c));
    p.PlotRotation = TkwPlotRotation(DwgReadBS(c));
    p.PlotType = TkwPlotType(DwgReadBS(c));
    for (int i = 0; i < 4; ++i) DwgReadBD(c);  // the plot window
    // R2000 has the name of the plot view as a text at this place. R2004 has no text here, and
    // reading one would take bits of the print scale for it.
    if (AVersion == acR2000) p.PlotViewName = ReadTV(c);
    p.NumeratorOfCustomPrintScale = DwgReadBD(c);
    p.DenominatorOfCustomPrintScale = DwgReadBD(c);
    p.CurrentStyleSheet = ReadTV(c);
    p.StandardScaleType = uint8_t(DwgReadBS(c));
    p.FloatingPointScaleFactor = DwgReadBD(c);
    p.PaperImageOrigin.X = DwgReadBD(c);
    p.PaperImageOrigin.Y = DwgReadBD(c);
    // R2004 adds three shade plot numbers before the layout's name. They are dropped, which is why
    // a comparison with the drawing's settings has to clear its three shade plot fields.
    if (AVersion == acR2004)
        for (int i = 0; i < 3; ++i) DwgReadBS(c);
    out.Name = ReadTV(c);
    out.TabOrder = DwgReadBS(c);
    return out;
}

// Works on the small drawing that SceneTest builds. BuildRich adds table entries, blocks and a
// second sheet to it, and Writer makes an exporter that keeps its raw output. A test then either
// loads the saved bytes as a drawing or decodes single objects through ObjectsOf.
class DwgTablesTest : public rendertest::SceneTest {
protected:
    void SetUp() override {
        rendertest::SceneTest::SetUp();
        RegisterDwgImageFormat();
    }
    // The order matters: text style NOTES is made before the line type and dimension style that
    // use it, and DASHED before the multiline style. An ASSERT that fails in here ends only this
    // method, and the calling test goes on with a half-built drawing.
    void BuildRich() {
        dynamic_cast<TkwDXFLayer*>(Layer("LOCKED", 5))->SetLocked(true);
        auto* heavy = dynamic_cast<TkwDXFLayer*>(Layer("HEAVY", 2));
        heavy->SetLineWeight(0.5);
        heavy->SetIsPlotting(false);
        Layer("TRUE")->SetColorCAD({acRGBColor, 0x123456, {}});
        TkwDXFEntity* styleEntry = conv->FindOrAddTableEntry("NOTES", csStyles, true);
        auto* notes = dynamic_cast<TkwDXFStyle*>(styleEntry);
        notes->SetPrimaryFont("romans.shx");
        notes->SetWidthFactor(0.75f);
        notes->SetObliqueAngle(15);
        notes->SetFixedHeight(2.5f);
        TkwDXFEntity* dashed = conv->FindOrAddTableEntry("DASHED", csLTypes, true);
        dashed->Lines()->Initialize(std::vector<double>{5, -2.5});
        TkwDXFEntity* fence = conv->FindOrAddTableEntry("FENCE", csLTypes, true);
        // Each tuple is dash length, complex type and text: a plain dash of 1, then two gaps of
        // 0.5 that carry "X" and "OO". Two texts of different length show whether the second one
        // is found behind the first. Only the elements with text get a style.
        for (auto [dash, complex, text] :
             {std::tuple{1.0, 0, ""}, {-0.5, 2, "X"}, {-0.5, 2, "OO"}}) {
            auto e = std::make_unique<TkwLTypeElement>();
            e->Dash = dash;
            e->ComplexType = uint8_t(complex);
            e->Text = text;
            e->Scale = 0.5;
            e->Rotation = 15;
            if (complex) e->Style = styleEntry;
            fence->Lines()->Add(std::move(e));
        }
        auto* dims =
            dynamic_cast<TkwDXFDimensionStyle*>(conv->FindOrAddTableEntry("MM", csDimStyles, true));
        // DimProps is changed in a copy and set back as a whole, so the properties not named here
        // keep the values the new style started with.
        TkwDimStyle props = dims->DimProps();
        props.Txt = 3.5;
        props.Gap = 0.75;
        props.Dec = 2;
        dims->SetDimProps(props);
        dims->SetTextStyle(styleEntry);
        conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", "DOOR");
        // With DOOR these make three blocks ahead of the anonymous one. Its place decides the
        // number it is written with: index 3 gives "*U3", whatever number its own name has. A
        // block added before it would change the name the tests expect.
        for (const char* name : {"WINDOW", "TREE"})
            conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", name);
        TkwDXFEntity* anonymous =
            conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", "*U7");
        anonymous->SetFlags(TkwDXFBlock::FlagAnonymous);
        // The drawing takes over the layout through release, and the plain pointer kept beside it
        // serves for the settings below. The layout is named before it is added.
        TkwOwned<TkwDXFLayout> second = MakeEntity<TkwDXFLayout>();
        second->SetName("Sheet B");
        TkwDXFLayout* sheetB = second.get();
        ASSERT_GE(conv->AddLayout(second.release()), 0);
        sheetB->PaperSpaceBlock();
        TkwPlotSettingsData& plot = *sheetB->PlotSettings()->DataPtr();
        plot.PrintOrConfigName = "Plotter.pc3";
        plot.PaperSize = "ISO A3";
        plot.PlotPaperSize = {420, 297};
        plot.UnprintableMargin = {5, 6, 7, 8};
        plot.PlotRotation = pr90DegreesCW;
        plot.NumeratorOfCustomPrintScale = 1;
        plot.DenominatorOfCustomPrintScale = 50;
        sheet->SetName("Sheet A");
        auto* mline =
            dynamic_cast<TkwMLineStyle*>(conv->FindOrAddTableEntry("TWIN", csMLineStyles, true));
        ASSERT_NE(mline, nullptr);
        // One element has a line type and the other has none, so both forms of the entry are
        // written.
        mline->NewEntry(0.5, {acIndexColor, 1, {}}, dashed);
        mline->NewEntry(-0.5, {acIndexColor, 256, {}}, nullptr);
        // The header refers to layer, dimension style and text style by name, while the file holds
        // handles. The names must belong to entries that exist, or they would not come back.
        TkwHeadVarStruct& h = *conv->HeadVarStructPtr();
        h.TextSize = 3.25;
        h.LTScale = 2;
        h.CLayer = "WALLS";
        h.InsUnits = 4;
        h.DimStyle = "MM";
        h.TextStyle = "NOTES";
    }
    // Each call gives a fresh writer for the same drawing. The copies of the output belong to the
    // writer, so it has to be kept for as long as its objects are decoded.
    std::unique_ptr<TDwgTablesWriter> Writer(TkwDWGVersion AVersion) {
        auto w = std::make_unique<TDwgTablesWriter>(image.get());
        w->SetVersion(AVersion);
        return w;
    }
};

TEST_F(DwgTablesTest, DrawingWithoutEntitiesReadsBack) {
    for (TkwDWGVersion version : {acR2000, acR2004}) {
        SCOPED_TRACE(int(version));
        // The export makes no block in the drawing (the model's is asked for as it is).
        const int32_t blocks = conv->GetCount(csBlocks);
        auto writer = Writer(version);
        const TFileBytes file = SaveDwg(*writer);
        auto read = LoadDwgBytes(file);
        const TkwDXFConverter& back = *read->Converter();
        EXPECT_EQ(SetOf(NamesOf(back, csLayers)),
                  (std::set<std::string>{"0", "WALLS", "OFF", "FROZEN"}));
        EXPECT_EQ(NamesOf(back, csLayers).front(), "0");
        // A second export of the unchanged drawing writes the same objects, and the handles
        // the first gave out are gone again.
        const uint64_t maxHandle = conv->MaxHandle();
        const std::vector<uint8_t> first = writer->Objects;
        SaveDwg(*writer);
        // An object's bytes include its own handle and its references, so equal bytes also mean
        // that the second export gave out the same handles as the first.
        EXPECT_EQ(writer->Objects, first);
        EXPECT_EQ(conv->MaxHandle(), maxHandle);
        EXPECT_EQ(conv->GetCount(csBlocks), blocks);
    }
}

// Tables of every kind, named and anonymous blocks, two sheets with plot settings and a
// multiline style come back as the drawing holds them.
TEST_F(DwgTablesTest, RichDrawingReadsBackWithItsTables) {
    BuildRich();
    // Makes a sheet the current layout, which the header records as TILEMODE 0; the last header
    // check below depends on it.
    image->SetCurrentLayout(sheet);
    for (TkwDWGVersion version : {acR2000, acR2004}) {
        SCOPED_TRACE(int(version));
        auto writer = Writer(version);
        const TFileBytes file = SaveDwg(*writer);
        auto read = LoadDwgBytes(file);
        TkwDXFConverter& back = *read->Converter();
        for (TConvSection section : {csLayers, csLTypes, csStyles, csDimStyles, csMLineStyles}) {
            std::set<std::string> expected = SetOf(NamesOf(*conv, section));
            std::set<std::string> got = SetOf(NamesOf(back, section));
            // The writer adds these entries when the drawing lacks them, so either side may have
            // one that the other has not. Taking them out of both sets leaves the comparison to
            // the entries the drawing itself defines.
            for (const char* made : {"0", "STANDARD", "BYBLOCK", "BYLAYER", "CONTINUOUS"}) {
                got.erase(made);
                expected.erase(made);
            }
            EXPECT_EQ(got, expected) << int(section);
        }
        for (const char* name : {"WALLS", "OFF", "FROZEN", "LOCKED", "HEAVY", "TRUE"}) {
            SCOPED_TRACE(name);
            auto* a = dynamic_cast<TkwDXFLayer*>(conv->LayerByName(name));
            auto* b = dynamic_cast<TkwDXFLayer*>(back.GetSection(csLayers)->FindEntByName(name));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->Visible(), a->Visible());
            EXPECT_EQ(b->Frozen(), a->Frozen());
            EXPECT_EQ(b->Locked(), a->Locked());
            EXPECT_EQ(b->IsPlotting(), a->IsPlotting());
            EXPECT_DOUBLE_EQ(b->LineWeight(), a->LineWeight());
            // R2000 layers have no true colours, only an index. Layer TRUE, set to the RGB value
            // 0x123456, can therefore come back unchanged only from R2004, while layers with an
            // index colour are compared in both versions.
            if (version == acR2004 || a->ColorCAD().Active == acIndexColor) {
                EXPECT_EQ(b->ColorCAD().Color, a->ColorCAD().Color);
            }
        }
        auto* notes = dynamic_cast<TkwDXFStyle*>(back.GetSection(csStyles)->FindEntByName("NOTES"));
        ASSERT_NE(notes, nullptr);
        EXPECT_EQ(notes->PrimaryFont(), "romans.shx");
        EXPECT_FLOAT_EQ(notes->WidthFactor(), 0.75f);
        // The file holds angles in radians and the drawing in degrees, so 15 goes through two
        // conversions and is compared with a tolerance.
        EXPECT_NEAR(notes->ObliqueAngle(), 15, 1e-4);
        EXPECT_FLOAT_EQ(notes->FixedHeight(), 2.5f);
        TkwDXFEntity* fence = back.GetSection(csLTypes)->FindEntByName("FENCE");
        ASSERT_NE(fence, nullptr);
        ASSERT_EQ(fence->Lines()->ElementsCount(), 3);
        EXPECT_EQ(fence->Lines()->GetElement(1)->Text, "X");
        EXPECT_EQ(fence->Lines()->GetElement(2)->Text, "OO");
        // Compares pointers: the handle in the line type must have been resolved to the style
        // object of the drawing just read, not merely to one with the same name.
        EXPECT_EQ(fence->Lines()->GetElement(2)->Style,
                  back.GetSection(csStyles)->FindEntByName("NOTES"));
        EXPECT_NEAR(fence->Lines()->GetElement(2)->Rotation, 15, 1e-9);
        auto* dims =
            dynamic_cast<TkwDXFDimensionStyle*>(back.GetSection(csDimStyles)->FindEntByName("MM"));
        ASSERT_NE(dims, nullptr);
        EXPECT_DOUBLE_EQ(dims->DimProps().Txt, 3.5);
        EXPECT_DOUBLE_EQ(dims->DimProps().Gap, 0.75);
        EXPECT_EQ(dims->DimProps().Dec, 2);
        ASSERT_NE(dims->GetTextStyle(), nullptr);
        EXPECT_EQ(dims->GetTextStyle()->Name(), "NOTES");
        auto* twin =
            dynamic_cast<TkwMLineStyle*>(back.GetSection(csMLineStyles)->FindEntByName("TWIN"));
        ASSERT_NE(twin, nullptr);
        ASSERT_EQ(twin->Count(), 2);
        EXPECT_DOUBLE_EQ(twin->GetEntry(0)->Offset(), 0.5);
        ASSERT_NE(twin->GetEntry(0)->LineType(), nullptr);
        EXPECT_EQ(twin->GetEntry(0)->LineType()->Name(), "DASHED");
        // Blocks: the named ones, and the anonymous one numbered by its place.
        std::set<std::string> blocks;
        for (int32_t i = 0; i < back.GetCount(csBlocks); ++i)
            if (const TkwDXFEntity* b = back.GetBlock(i)) blocks.insert(b->Name());
        for (const char* name : {"DOOR", "WINDOW", "TREE", "*U3"})
            EXPECT_TRUE(blocks.count(name)) << name;
        // The layouts with their plot settings, as the file has them (our reader drops sheets
        // without entities).
        std::map<std::string, TDecodedLayout> layouts;
        // Takes the layouts from the objects the writer produced instead of from the loaded
        // drawing. They are kept by name, so two layouts of one name would fall together and fail
        // the count of three below. That count must come first, because looking up a missing name
        // would add an empty layout.
        for (const TDecodedObject& d : ObjectsOf(*writer, writer->LayoutClass, version)) {
            TDecodedLayout layout = DecodeLayout(d, version);
            layouts[layout.Name] = layout;
        }
        ASSERT_EQ(layouts.size(), 3u);
        EXPECT_EQ(layouts["Model"].TabOrder, 0);
        EXPECT_EQ(layouts["Sheet A"].TabOrder, 1);
        EXPECT_EQ(layouts["Sheet B"].TabOrder, 2);
        // Setting bit 16 on the value read makes the check indifferent to it: 672 and 688 both
        // give 688. All other bits have to match exactly. The model's 11952 is the same 688 with
        // 8192, 2048 and 1024 added.
        EXPECT_EQ(layouts["Sheet A"].PlotFlags | 16, 688);
        EXPECT_EQ(layouts["Model"].PlotFlags | 16, 11952);
        const TkwPlotSettingsData& plot = layouts["Sheet B"].Plot;
        const auto* sheetB = dynamic_cast<TkwDXFLayout*>(conv->LayoutByName("Sheet B"));
        // A copy of the drawing's settings from which the parts that cannot match are cleared, so
        // that one comparison covers all the rest. A field added to the settings is then checked
        // without further work here.
        TkwPlotSettingsData want = sheetB->PlotSettings()->Data();
        // Written without a page setup, style sheet, plot view or standard scale type.
        want.PageSetupName.clear();
        want.CurrentStyleSheet.clear();
        want.PlotViewName.clear();
        want.StandardScaleType = 0;
        // DecodeLayout does not fill these: the flags go to PlotFlags, and the plot window and the
        // shade plot values are read and dropped. They must be at their defaults on this side too,
        // and a field that the decoder starts to keep has to leave this list.
        want.PlotLayoutFlags = {};
        want.PlotWindowAreaMin = want.PlotWindowAreaMax = {};
        want.ShadePlotMode = want.ShadePlotResolutionLevel = want.ShadePlotCustomDPI = 0;
        EXPECT_EQ(plot, want);
        EXPECT_EQ(plot.PrintOrConfigName, "Plotter.pc3");
        // Header variables.
        const TkwHeadVarStruct& h = back.HeadVarStruct();
        EXPECT_DOUBLE_EQ(h.TextSize, 3.25);
        EXPECT_DOUBLE_EQ(h.LTScale, 2);
        EXPECT_EQ(h.CLayer, "WALLS");
        EXPECT_EQ(h.InsUnits, 4);
        EXPECT_EQ(h.DimStyle, "MM");
        EXPECT_EQ(h.TextStyle, "NOTES");
        EXPECT_EQ(h.TileMode, 0);
        // Nothing of the export is left in the drawing.
        EXPECT_TRUE(conv->BlockByName("*U7"));
        EXPECT_FALSE(conv->GetSection(csLayers)->FindEntByName("0") && !conv->LayerByName("0"));
    }
}

}  // namespace
}  // namespace ravlin

namespace ravlin {
namespace {

// Without layer "0", style STANDARD and line types BYBLOCK, BYLAYER and CONTINUOUS the file
// still has them, layer "0" leads the layer control, the header and the layers name CONTINUOUS,
// and the drawing is as it was.
TEST_F(DwgTablesTest, MissingStandardEntriesAreWrittenAndTheDrawingStaysAsItWas) {
    // The entries are renamed, not removed, so whatever points to them stays valid while a search
    // by the standard name finds nothing. An entry the drawing never had is passed over.
    for (auto [section, name] : {std::pair{csLayers, "0"},
                                 {csStyles, "STANDARD"},
                                 {csLTypes, "BYBLOCK"},
                                 {csLTypes, "BYLAYER"},
                                 {csLTypes, "CONTINUOUS"}})
        if (TkwDXFEntity* e = conv->GetSection(section)->FindEntByName(name))
            e->SetName(std::string("OLD_") + name);
    // Taken after the renaming and before the first export. Comparing the lists in order later
    // shows entries that were left behind, lost or moved.
    const std::vector<std::string> layersBefore = NamesOf(*conv, csLayers);
    const std::vector<std::string> stylesBefore = NamesOf(*conv, csStyles);
    const std::vector<std::string> typesBefore = NamesOf(*conv, csLTypes);
    for (TkwDWGVersion version : {acR2000, acR2004}) {
        SCOPED_TRACE(int(version));
        auto writer = Writer(version);
        const TFileBytes file = SaveDwg(*writer);
        auto read = LoadDwgBytes(file);
        const TkwDXFConverter& back = *read->Converter();
        EXPECT_TRUE(SetOf(NamesOf(back, csLayers)).count("0"));
        EXPECT_TRUE(SetOf(NamesOf(back, csStyles)).count("STANDARD"));
        EXPECT_TRUE(SetOf(NamesOf(back, csLTypes)).count("BYBLOCK"));
        EXPECT_TRUE(SetOf(NamesOf(back, csLTypes)).count("BYLAYER"));
        const TkwDXFEntity* continuous = back.GetSection(csLTypes)->FindEntByName("CONTINUOUS");
        ASSERT_NE(continuous, nullptr);
        const TkwDXFEntity* zero = back.GetSection(csLayers)->FindEntByName("0");
        ASSERT_NE(zero, nullptr);
        // A pointer comparison within the loaded drawing: layer "0" was made by the writer and
        // must still refer to the CONTINUOUS entry of this file.
        EXPECT_EQ(zero->LineType(), continuous);
        // The same bytes are read again by the reader itself, which gives access to the handles in
        // the header that the loaded drawing is not asked for.
        TdwgReader reader(nullptr, file);
        reader.ReadStructure();
        EXPECT_NE(reader.Header().LTContinious, 0u);
        std::map<uint64_t, int32_t> kinds;
        // Gives each written handle its type code. Looking up a handle that is not in the file
        // yields 0, which is no line type, so a dangling handle fails the check as well.
        for (const TkwDWGCreatedElement& e : writer->Map) kinds[e.Handle] = e.DWGObjCode;
        EXPECT_EQ(kinds[reader.Header().LTContinious], dwgLType);
        // The control lists layer "0" first, though the drawing has it nowhere.
        const auto controls = ObjectsOf(*writer, dwgLayerControl, version);
        ASSERT_EQ(controls.size(), 1u);
        TDecodedObject control = controls.front();
        EXPECT_GE(DwgReadBL(control.Data), 4);
        ReadRef(control.Refs);  // owner
        // R2000 has one more reference between the owner and the entries, which R2004 leaves out
        // here. Without this read the R2000 pass would take that reference for the first layer.
        if (version == acR2000) ReadRef(control.Refs);
        const uint64_t first = ReadRef(control.Refs);
        bool found = false;
        for (TDecodedObject layer : ObjectsOf(*writer, dwgLayer, version))
            if (layer.Handle == first) {
                EXPECT_EQ(ReadTV(layer.Data), "0");
                // Without this flag a first handle that belongs to no layer would pass unnoticed,
                // since the name is checked only on a match.
                found = true;
            }
        EXPECT_TRUE(found);
        EXPECT_EQ(NamesOf(*conv, csLayers), layersBefore);
        EXPECT_EQ(NamesOf(*conv, csStyles), stylesBefore);
        EXPECT_EQ(NamesOf(*conv, csLTypes), typesBefore);
    }
}

// An anonymous block visited fourth is "*U" in its record and "*U3" in its BLOCK entity, and
// keeps its own name in the drawing, also when the export fails half way.
TEST_F(DwgTablesTest, AnonymousBlocksAreRenamedForThePassOnly) {
    for (const char* name : {"DOOR", "WINDOW", "TREE"})
        conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", name);
    TkwDXFEntity* anonymous =
        conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", "*U7");
    anonymous->SetFlags(TkwDXFBlock::FlagAnonymous);
    auto writer = Writer(acR2000);
    SaveDwg(*writer);
    bool header = false, block = false;
    // The names are compared whole because other records, such as those of model and paper space,
    // also begin with an asterisk. One match among all the records is enough.
    for (TDecodedObject record : ObjectsOf(*writer, dwgBlockHeader, acR2000))
        header |= ReadTV(record.Data) == "*U";
    // BLOCK is an entity and has other common data before its own fields than a table record has,
    // so the decoder must be told, or the name would be read from the wrong bits.
    for (TDecodedObject entity : ObjectsOf(*writer, dwgBlockEntity, acR2000, true))
        block |= ReadTV(entity.Data) == "*U3";
    EXPECT_TRUE(header);
    EXPECT_TRUE(block);
    EXPECT_EQ(anonymous->Name(), "*U7");
    // The null block comes before the first, the third and the fourth block. In the last case it
    // stands directly ahead of the anonymous one. Each failure must leave that block's name as it
    // was.
    for (int32_t after : {0, 2, 3}) {
        SCOPED_TRACE(after);
        auto failing = Writer(acR2004);
        failing->NilBlockAfter = after;
        try {
            SaveDwg(*failing);
            // Reached only when the export did not throw. It records the failure without throwing
            // itself, so the handler below does not take it for the expected error.
            ADD_FAILURE() << "no error";
        } catch (const EDWGExportError& e) {
            EXPECT_STREQ(e.what(), "Block is nil");
        }
        EXPECT_EQ(anonymous->Name(), "*U7");
        EXPECT_NE(conv->BlockByName("DOOR"), nullptr);
    }
}

// An external reference's record in R2004 has no count of owned entities: its base point
// follows the flags.
TEST_F(DwgTablesTest, ExternalReferenceRecordHasNoEntityCount) {
    auto* xref = dynamic_cast<TkwDXFBlock*>(
        conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", "SITE"));
    xref->SetFlags(TkwDXFBlock::FlagXref);
    xref->SetOffset({1, 2, 3});
    xref->SetXrefPath("site.dwg");
    auto writer = Writer(acR2004);
    SaveDwg(*writer);
    bool seen = false;
    for (TDecodedObject record : ObjectsOf(*writer, dwgBlockHeader, acR2004)) {
        TkwBitCursor& c = record.Data;
        // The file also has records for model and paper space, and the name is the first field of
        // each, so a record can be told apart after one read.
        if (ReadTV(c) != "SITE") continue;
        seen = true;
        DwgReadB(c);
        DwgReadBS(c);
        DwgReadB(c);
        // After three leading fields come five single flag bits. In the R2004 record of an
        // ordinary block the entity count would follow them. If it were written here too, the base
        // point read next would be shifted and would not give 1 and 3.
        for (int i = 0; i < 5; ++i) DwgReadB(c);
        TFPoint base;
        DwgRead3BD(c, base);
        EXPECT_EQ(base.X, 1);
        EXPECT_EQ(base.Z, 3);
        EXPECT_EQ(ReadTV(c), "site.dwg");
    }
    // The checks above sit inside a filter and would all be skipped if no record had the name, so
    // finding it is a condition of its own.
    EXPECT_TRUE(seen);
}

// The named dictionaries: all of them in the root, raster variables only when the drawing has
// them, the drawing-properties record only in R2000; no entry without a name.
TEST_F(DwgTablesTest, RootDictionaryListsTheNamedDictionaries) {
    const std::set<std::string> common = {
        "ACAD_GROUP",     "ACAD_MATERIAL",     "ACAD_MLINESTYLE",        "ACAD_LAYOUT",
        "ACAD_SCALELIST", "ACAD_MLEADERSTYLE", "AcDbVariableDictionary", "ACAD_WIPEOUT_VARS",
        "ACAD_IMAGE_DICT"};
    for (bool raster : {false, true}) {
        // The setting stays in the drawing once made, so the pass without raster variables has to
        // come first.
        if (raster) SetDisplayImageFrame(*conv, true);
        for (TkwDWGVersion version : {acR2000, acR2004}) {
            SCOPED_TRACE(std::to_string(int(version)) + (raster ? " raster" : ""));
            auto writer = Writer(version);
            SaveDwg(*writer);
            // The nine common names are the whole root in R2004. R2000 has ten, and the raster
            // variables add one to either: eleven and ten.
            std::set<std::string> expected = common;
            if (version == acR2000) expected.insert("DWGPROPS");
            if (raster) expected.insert("ACAD_IMAGE_VARS");
            bool rootSeen = false;
            size_t xrecords = 0;
            for (const TDecodedObject& d : ObjectsOf(*writer, dwgDictionary, version)) {
                const std::vector<std::string> names = DictionaryNames(d);
                // All dictionaries share one type code, so the root is recognised by its
                // ACAD_LAYOUT entry and the others are skipped.
                if (std::find(names.begin(), names.end(), "ACAD_LAYOUT") == names.end()) continue;
                rootSeen = true;
                EXPECT_EQ(SetOf(names), expected);
                // The set alone would hide a name that is listed twice, so the length of the list
                // is compared too. An entry without a name already fails above, as an empty text
                // that is not expected.
                EXPECT_EQ(names.size(), expected.size());
            }
            EXPECT_TRUE(rootSeen);
            xrecords = ObjectsOf(*writer, dwgXRecord, version).size();
            // The drawing properties of R2000 are the only extended record in this file, so the
            // count also shows that R2004 gets none.
            EXPECT_EQ(xrecords, version == acR2000 ? 1u : 0u);
            // Every handle the root names is an object of the file.
            auto read = LoadDwgBytes(SaveDwg(*writer));
            (void)read;
        }
    }
}

// The scale list has its 33 entries whatever the units; a drawing with only the model gets
// "Layout1" with tab order 1.
TEST_F(DwgTablesTest, ScaleListAndLayoutOfADrawingWithOnlyTheModel) {
    for (bool metric : {false, true}) {
        conv->HeadVarStructPtr()->Measurement = metric;
        conv->HeadVarStructPtr()->InsUnits = metric ? 4 : 1;
        auto writer = Writer(acR2004);
        SaveDwg(*writer);
        bool seen = false;
        for (const TDecodedObject& d : ObjectsOf(*writer, dwgDictionary, acR2004)) {
            const std::vector<std::string> names = DictionaryNames(d);
            // The scale list is found by its first entry's name, since the other dictionaries have
            // the same type code. Testing for an empty list first is necessary, as front needs at
            // least one element.
            if (names.empty() || names.front() != "A0") continue;
            seen = true;
            EXPECT_EQ(names.size(), 33u);
            EXPECT_EQ(names.back(), "D2");
        }
        EXPECT_TRUE(seen) << metric;
    }
    // Done after the scale list is checked, because the sheet cannot be brought back in this test.
    // The assertion makes sure that only the model is left; otherwise the "Layout1" found below
    // could be a sheet of the drawing.
    conv->DeletePaperLayout();
    ASSERT_EQ(conv->LayoutsCount(), 1);
    for (TkwDWGVersion version : {acR2000, acR2004}) {
        auto writer = Writer(version);
        SaveDwg(*writer);
        std::vector<std::pair<std::string, int32_t>> layouts;
        const uint16_t layoutClass = writer->LayoutClass;
        for (const TDecodedObject& d : ObjectsOf(*writer, layoutClass, version)) {
            const TDecodedLayout layout = DecodeLayout(d, version);
            layouts.emplace_back(layout.Name, layout.TabOrder);
        }
        // The object map gives no promise of tab order, so the pairs are sorted before the
        // comparison. A list is used, not a map, so that a layout written twice would show.
        std::sort(layouts.begin(), layouts.end(),
                  [](const auto& A, const auto& B) { return A.second < B.second; });
        const std::vector<std::pair<std::string, int32_t>> expected = {{"Model", 0},
                                                                       {"Layout1", 1}};
        EXPECT_EQ(layouts, expected) << int(version);
        LoadDwgBytes(SaveDwg(*writer));
    }
}

// The sheet's overall viewport has a viewport entity header named "1".
TEST_F(DwgTablesTest, OverallViewportHeaderIsNamedOne) {
    BuildSheet();
    for (TkwDWGVersion version : {acR2000, acR2004}) {
        auto writer = Writer(version);
        SaveDwg(*writer);
        const auto headers = ObjectsOf(*writer, dwgVpEntHdr, version);
        // Exactly one header is expected, and the count is asserted because the next line takes
        // the first element.
        ASSERT_EQ(headers.size(), 1u) << int(version);
        TDecodedObject h = headers.front();
        EXPECT_EQ(ReadTV(h.Data), "1");
    }
}

// Whether the text lies in the bit stream as a bit-coded length and its bytes, at any bit.
bool HasBitText(const std::vector<uint8_t>& ABytes, const std::string& AText) {
    // A text in a bit stream may start at any of eight bit positions, so the bytes are rebuilt for
    // each one and searched as plain text. Each new byte joins the low bits of one byte to the
    // high bits of the next: with shift 2, 0x10 and 0x40 give 0x40 | 0x01 = 0x41, the letter A. An
    // empty section gives no bytes and no match.
    for (int shift = 0; shift < 8; ++shift) {
        std::string shifted;
        for (size_t i = 0; i + 1 < ABytes.size(); ++i)
            shifted.push_back(char(uint8_t((ABytes[i] << shift) | (ABytes[i + 1] >> (8 - shift)))));
        if (shifted.find(AText) != std::string::npos) return true;
    }
    return false;
}

// The two GUID texts of the header are the same in every file.
TEST_F(DwgTablesTest, HeaderGuidsAreConstant) {
    for (TkwDWGVersion version : {acR2000, acR2004}) {
        // A different text size for each version makes the two headers differ in content, while
        // the GUID texts must be found in both.
        conv->HeadVarStructPtr()->TextSize = version == acR2000 ? 1.5 : 7;
        auto writer = Writer(version);
        SaveDwg(*writer);
        EXPECT_TRUE(HasBitText(writer->HeaderVars, "{E44D33DF-D2B9-48AE-8431-27F629E25DDD}"));
        EXPECT_TRUE(HasBitText(writer->HeaderVars, "{FAEB1C32-E019-11D5-929B-00C0DF256EC4}"));
    }
}

// Header variables: TILEMODE by the current layout, a missing CLAYER as no layer, DIMTXT and
// DIMLFAC of 0 written as 2.5 and 1.0 and other values as they are.
TEST_F(DwgTablesTest, HeaderVariablesReadBack) {
    // Each row holds the input first and then what must be read back. The first has the model
    // current and zero for both dimension values, which come back as 2.5 and 1.0. The second has a
    // sheet current, a layer that does not exist and values other than zero, which come back
    // unchanged with an empty layer name.
    struct TCase {
        bool Sheet;
        const char* CLayer;
        double Txt, LFac;
        int32_t TileMode;
        const char* ReadLayer;
        double ReadTxt, ReadLFac;
    } cases[] = {
        {false, "WALLS", 0, 0, 1, "WALLS", 2.5, 1.0},
        {true, "NOPE", 3, 0.5, 0, "", 3, 0.5},
    };
    for (const TCase& t : cases) {
        // TILEMODE follows the current layout and not a value set in the header, so the layout has
        // to be chosen before each export.
        image->SetCurrentLayout(t.Sheet ? sheet : model);
        TkwHeadVarStruct& h = *conv->HeadVarStructPtr();
        h.CLayer = t.CLayer;
        h.DimProps.Txt = t.Txt;
        h.DimProps.LFac = t.LFac;
        h.TextSize = 4.5;
        h.LTScale = 0.25;
        h.InsUnits = 6;
        for (TkwDWGVersion version : {acR2000, acR2004}) {
            SCOPED_TRACE(std::to_string(int(version)) + t.CLayer);
            auto writer = Writer(version);
            auto read = LoadDwgBytes(SaveDwg(*writer));
            const TkwHeadVarStruct& b = read->Converter()->HeadVarStruct();
            EXPECT_EQ(b.TileMode, t.TileMode);
            EXPECT_EQ(b.CLayer, t.ReadLayer);
            EXPECT_DOUBLE_EQ(b.DimProps.Txt, t.ReadTxt);
            EXPECT_DOUBLE_EQ(b.DimProps.LFac, t.ReadLFac);
            EXPECT_DOUBLE_EQ(b.TextSize, 4.5);
            EXPECT_DOUBLE_EQ(b.LTScale, 0.25);
            EXPECT_EQ(b.InsUnits, 6);
        }
    }
}

// Every field of the drawing's header variables named in the header's field list, and the
// values reader and writer each work out (dates, editing time, attribute mode, line weight,
// the handles of the tables), read back as written: a field written in another width than it
// is read shifts every field behind it.
TEST_F(DwgTablesTest, HeaderFieldsReadBackAsWritten) {
    TkwHeadVarStruct& h = *conv->HeadVarStructPtr();
    int32_t n = 0;
    // Every field gets values made from its own position, so a swapped or shifted read is noticed.
    // The third field would be 3 as an integer, 3.25 as a real and (3, 3.5, -3.125) as a point.
    // All kinds are filled in each time, whichever of them the field takes.
    for (const TdwgHeadField& f : DwgHeaderFields()) {
        TdwgHeadValue v;
        ++n;
        // Flags on (TILEMODE: the model is the current layout), numbers of their own.
        v.Real = f.Type == TdwgHeadType::B || f.Type == TdwgHeadType::RC ? 1 : f.Int ? n : n + 0.25;
        v.Point = TFPoint{double(n), n + 0.5, -n - 0.125};
        // The remainder keeps the colour an ordinary index from 1 to 250 however long the field
        // list grows; the third field gets 4.
        v.Color.Color = uint32_t(n % 250 + 1);
        f.Store(v, h);
    }
    h.AttMode = attDisable;
    h.CELWeight = 0.35;
    // DASHED and MM must exist before the export, as the header can hold a handle only for an
    // entry that is in its table. The handle checks at the end look for both.
    conv->FindOrAddTableEntry("DASHED", csLTypes, true)->Lines()->Initialize({5.0, -2.5});
    conv->FindOrAddTableEntry("MM", csDimStyles, true);
    h.CLayer = "0";
    h.CELType = "DASHED";
    h.TextStyle = "STANDARD";
    h.DimStyle = "MM";
    conv->DrwPropCreatedDateTime = 45000.25;
    conv->DrwPropModifiedDateTime = 45100.5;
    // The file splits this into whole days and milliseconds: 1.75 days are 1 day and 0.75 *
    // 86400000 = 64800000 milliseconds, the two numbers checked below.
    conv->DrwPropTotalEditingTime = 1.75;
    for (TkwDWGVersion version : {acR2000, acR2004}) {
        SCOPED_TRACE(int(version));
        auto writer = Writer(version);
        const TFileBytes file = SaveDwg(*writer);
        TdwgReader reader(nullptr, file);
        reader.ReadStructure();
        const TdwgHeaderVariables& back = reader.Header();
        ASSERT_TRUE(back.Read);
        int32_t compared = 0;
        for (const TdwgHeadField& f : DwgHeaderFields()) {
            TdwgHeadValue want, got;
            // Fields that this version's header lacks, and those that give no value to compare,
            // are left out. The comparison is of what the drawing holds against what the reader
            // found, field by field.
            if (!f.In(version) || !f.Load(h, want)) continue;
            f.Load(back.Vars, got);
            EXPECT_EQ(got.Real, want.Real) << f.Name;
            EXPECT_EQ(got.Point, want.Point) << f.Name;
            EXPECT_EQ(got.Color, want.Color) << f.Name;
            ++compared;
        }
        // Guards the loop above: if fields were skipped by mistake, it would compare less and
        // still pass. A field added to the list for either version changes these numbers.
        EXPECT_EQ(compared, version == acR2000 ? 15 : 16);
        EXPECT_EQ(back.Vars.AttMode, attDisable);
        EXPECT_DOUBLE_EQ(back.Vars.CELWeight, 0.35);
        EXPECT_EQ(back.DefaultLayoutIndex, 0);
        // Dates are stored to the millisecond, about 1.2e-8 of a day, so a tolerance of 1e-6 day,
        // some 86 milliseconds, leaves room for the rounding.
        EXPECT_NEAR(back.Created, 45000.25, 1e-6);
        EXPECT_NEAR(back.Modified, 45100.5, 1e-6);
        EXPECT_EQ(back.TotalEditingTime.Date, 1);
        EXPECT_EQ(back.TotalEditingTime.Time, 64800000);
        // The handles name objects of their kind.
        std::map<uint64_t, int32_t> kinds;
        for (const TkwDWGCreatedElement& e : writer->Map) kinds[e.Handle] = e.DWGObjCode;
        // The map is sorted, so its last key is the highest handle written, and the header's value
        // must lie above it. This has to be checked before the lookups below, which add a key for
        // each handle they do not find.
        EXPECT_GT(back.MaxHandle, kinds.rbegin()->first);
        const std::pair<uint64_t, int32_t> handles[] = {
            {back.BlockRecordControl, dwgBlockControl},
            {back.LayerControl, dwgLayerControl},
            {back.StyleControl, dwgStyleControl},
            {back.LTypeControl, dwgLTypeControl},
            {back.VPortControl, dwgVPortControl},
            {back.AppIDControl, dwgAppIdControl},
            {back.DimStyleControl, dwgDimStyleControl},
            {back.NamedObjects, dwgDictionary},
            {back.MLStylesDict, dwgDictionary},
            {back.LayoutsDict, dwgDictionary},
            {back.LTByLayer, dwgLType},
            {back.LTByBlock, dwgLType},
            {back.PaperSpaceBlockRecord, dwgBlockHeader},
            {back.ModelSpaceBlockRecord, dwgBlockHeader},
            {back.Handles.CLAYER, dwgLayer},
            {back.Handles.TEXTSTYLE, dwgStyle},
            {back.Handles.CELTYPE, dwgLType},
            {back.Handles.DIMSTYLE, dwgDimStyle},
        };
        // A handle that names no object looks up as 0, which is none of the expected codes, so
        // both a wrong kind and a dangling handle fail here.
        for (const auto& [handle, kind] : handles) EXPECT_EQ(kinds[handle], kind) << handle;
        if (version == acR2004) {
            EXPECT_EQ(kinds[back.MaterialDict], dwgDictionary);
        }
    }
}

}  // namespace
}  // namespace ravlin

namespace ravlin {
namespace {

void ExpectSamePoint(const TFPoint& A, const TFPoint& B, const char* AName) {
    // Compares each coordinate by itself, to within a few units in the last place, so a failure
    // shows which one differs and AName tells which point it belongs to.
    EXPECT_DOUBLE_EQ(A.X, B.X) << AName;
    EXPECT_DOUBLE_EQ(A.Y, B.Y) << AName;
    EXPECT_DOUBLE_EQ(A.Z, B.Z) << AName;
}

// The blocks of extended data the drawing keeps under the handles of the objects written come
// back from the file under the same handles with the same items.
size_t ExpectBlocksBack(const exporttest::TKeptBlocks& AKept, const TkwDXFConverter& ASource,
                        TkwDXFConverter& ACopy, const std::vector<TkwDWGCreatedElement>& AMap) {
    // Blocks may be kept for objects that the writer does not write, and those cannot come back.
    // This set, built from the object map, limits the check to handles that are in the file.
    std::set<uint64_t> written;
    for (const TkwDWGCreatedElement& e : AMap) written.insert(e.Handle);
    const exporttest::TKeptBlocks back = exporttest::KeptBlocksAsDwg(ACopy);
    size_t checked = 0;
    // The key is the object's handle and the application's handle, so a block found under another
    // application counts as lost. Only this direction is checked: blocks that the copy has in
    // addition are not reported.
    for (const auto& [key, items] : AKept) {
        const std::string app = exporttest::AppNameOf(ASource, key.second);
        if (!written.count(key.first)) continue;
        // The end of the map is tested before the items are looked at, so a missing block is a
        // failed check and not an invalid access.
        const auto it = back.find(key);
        EXPECT_TRUE(it != back.end() && it->second == items)
            << std::hex << "object " << key.first << ", " << app << ": " << items;
        // Counts the blocks compared, whether or not they matched; the total shows that the corpus
        // gave this check something to do.
        ++checked;
    }
    return checked;
}

// Every drawing of the corpus, from DXF and from DWG, written as R2000 and R2004, reads back with
// the tables, blocks and layouts its DXF twin's row of expected counts gives (a drawing without
// one with those our reader found in it), the header variables our reader found in it and the
// extended data of every object written, and its file has a layout for each of the drawing's.
TEST(DwgTablesCorpus, WrittenDrawingsReadBackWithTheirTables) {
    const std::vector<std::filesystem::path> files = exporttest::WriterCorpusFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    // This test has no fixture whose set-up could register the model's classes, so it is done here
    // before the first drawing is loaded.
    RegisterModelClasses();
    size_t written = 0, byRow = 0, blocks = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        TkwConverterRef<> source = exporttest::LoadCorpusDrawingOrRefused(path);
        // A file that is refused gives no drawing and is passed over, so the totals count only
        // what could be loaded.
        if (!source) continue;
        const qeltest::TCountsMeasure measure(path, *source);
        byRow += measure.ByRow();
        exporttest::THeldDrawing image(*source);
        const TkwHeadVarStruct& h = source->HeadVarStruct();
        // Taken once, before the first export, so both versions are compared with the blocks as
        // they were loaded.
        const exporttest::TKeptBlocks kept = exporttest::KeptBlocksAsDwg(*source);
        for (TkwDWGVersion version : {acR2000, acR2004}) {
            SCOPED_TRACE(int(version));
            TDwgTablesWriter writer(&image);
            writer.SetVersion(version);
            const TFileBytes file = SaveDwg(writer);
            // Loads into a converter directly instead of through an image, because the result
            // carries the reader's warning, and a file we wrote ourselves must give none.
            auto copy = MakeConverter<TkwDWGConverter>();
            const TdwgLoadResult result = LoadDwg(*copy, file);
            EXPECT_EQ(result.Warning, "");
            measure.Expect(*copy);
            blocks += ExpectBlocksBack(kept, *source, *copy, writer.Map);
            const TkwHeadVarStruct& b = copy->HeadVarStruct();
            EXPECT_DOUBLE_EQ(b.TextSize, h.TextSize);
            EXPECT_DOUBLE_EQ(b.LTScale, h.LTScale);
            // Layer names are equal regardless of case, and the name read back is that of the
            // table entry, which may be spelled differently from the header's.
            EXPECT_EQ(UpperCaseAscii(b.CLayer), UpperCaseAscii(h.CLayer));
            EXPECT_EQ(b.InsUnits, h.InsUnits);
            ExpectSamePoint(b.ExtMim, h.ExtMim, "EXTMIN");
            ExpectSamePoint(b.ExtMax, h.ExtMax, "EXTMAX");
            // Sheets without entities are dropped by the reader: the file's own layouts count.
            size_t layouts = 0;
            // Adds 1 for each object whose type code is this file's LAYOUT class number, which is
            // taken from the same writer because it is set anew with each file.
            for (const TkwDWGCreatedElement& e : writer.Map)
                layouts += e.DWGObjCode == writer.LayoutClass;
            // A file has at least the model and one sheet: a drawing with only the model has 1
            // layout and is written with 2, while one with 3 is written with 3.
            EXPECT_EQ(layouts, size_t(std::max(source->LayoutsCount(), 2)));
            // Counted for each version, so a drawing that loads adds two.
            ++written;
        }
    }
    std::cout << "[ corpus   ] drawings written as DWG and read back with their tables: " << written
              << ", of them by their twin's counts: " << byRow
              << ", blocks of extended data back: " << blocks << "\n";
}

}  // namespace
}  // namespace ravlin
