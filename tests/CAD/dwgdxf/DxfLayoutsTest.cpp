// Layouts with their page setups, PLOTSETTINGS objects and paper-space viewports, read from
// text and binary files.
#include <gtest/gtest.h>

#include <string>

#include "CAD/dwgdxf/DxfLayouts.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/PlotSettings.h"
#include "CAD/model/Viewport.h"
#include "DxfObjectsFixture.h"

using namespace ravlin;
using namespace ravlin::dxftest;

namespace {

// The reading tests here are plain TESTs that loop over these forms themselves, with SCOPED_TRACE
// telling which form failed.
const DxfForm kLayoutForms[] = {DxfForm::Text, DxfForm::Binary};

// Gives null both when no object has the handle and when the object is of another class, so
// callers assert on the result before using it. The pointer is used only while the converter it
// came from is in scope.
template <class T>
T* ByHandle(TkwDXFConverter& conv, uint64_t handle) {
    return dynamic_cast<T*>(conv.Main()->FindEntByHandle(handle, true, false));
}

// Writes the root dictionary C with one 3/350 pair for each entry and leaves the OBJECTS section
// open. The caller adds its objects and must then call EndSection. An empty list gives a root that
// names nothing.
DxfPairs ObjectsWithRoot(std::initializer_list<std::pair<std::string, std::string>> entries) {
    DxfPairs p;
    p.Section("OBJECTS").Add({{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}});
    for (const auto& [name, handle] : entries) p.Add({{3, name}, {350, handle}});
    return p;
}

// Groups 1 and 70 occur twice in the LAYOUT, and only the subclass marker before them tells them
// apart. After AcDbPlotSettings they are the page setup name and the plot flags 688; after
// AcDbLayout they belong to the layout, whose name is "Sheet A".
TEST(DxfLayout, PlotSettingsInFrontOfTheLayoutValues) {
    DxfPairs p = ObjectsWithRoot({{"ACAD_LAYOUT", "1A"}});
    p.Add({{0, "DICTIONARY"},
           {5, "1A"},
           {330, "C"},
           {100, "AcDbDictionary"},
           {3, "Sheet A"},
           {350, "1B"}});
    p.Add({{0, "LAYOUT"},
           {5, "1B"},
           {330, "1A"},
           {100, "AcDbPlotSettings"},
           {1, "Setup 1"},
           {2, "printer.pc3"},
           {4, "ISO_A3_(420.00_x_297.00_MM)"},
           {6, ""},
           {40, "7.5"},
           {41, "20"},
           {42, "7.5"},
           {43, "20"},
           {44, "420"},
           {45, "297"},
           {46, "1"},
           {47, "2"},
           {70, "688"},
           {72, "1"},
           {73, "1"},
           {74, "5"},
           {75, "16"},
           {142, "1"},
           {143, "2"},
           {147, "0.5"},
           {148, "3"},
           {149, "4"},
           {100, "AcDbLayout"},
           {1, "Sheet A"},
           {70, "1"},
           {71, "1"},
           {10, "0"},
           {20, "0"},
           {11, "420"},
           {21, "297"},
           {13, "5"},
           {23, "6"},
           {33, "7"},
           {16, "0"},
           {26, "1"},
           {36, "0"},
           {17, "-1"},
           {27, "0"},
           {37, "0"},
           {76, "1"},
           {330, "99"}});
    p.EndSection();
    for (DxfForm form : kLayoutForms) {
        SCOPED_TRACE(FormName(form));
        auto conv = ReadPairs(p, form);
        auto* layout = ByHandle<TkwDXFLayout>(*conv, 0x1B);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->Name(), "Sheet A");
        const TkwPlotSettingsData& d = layout->PlotSettings()->Data();
        EXPECT_EQ(d.PageSetupName, "Setup 1");
        EXPECT_EQ(d.PrintOrConfigName, "printer.pc3");
        EXPECT_EQ(d.PaperSize, "ISO_A3_(420.00_x_297.00_MM)");
        // Groups 40 to 43 run left, bottom, right, top. Exact comparison is fine because 7.5 and
        // the other fractions used here have exact binary values.
        EXPECT_EQ(d.UnprintableMargin.Left, 7.5);
        EXPECT_EQ(d.UnprintableMargin.Bottom, 20);
        EXPECT_EQ(d.UnprintableMargin.Right, 7.5);
        EXPECT_EQ(d.UnprintableMargin.Top, 20);
        EXPECT_EQ(d.PlotPaperSize.X, 420);
        EXPECT_EQ(d.PlotPaperSize.Y, 297);
        // 688 is 512 + 128 + 32 + 16, and all of these bits must survive, since they lie below bit
        // 15.
        EXPECT_EQ(d.PlotLayoutFlags.Bits(), 688u);
        // The enum values follow the numbers in the file: 72 is 1 for millimetres, 73 is 1 for 90
        // degrees counterclockwise, and 74 is 5 for the layout.
        EXPECT_EQ(d.PlotPaperUnits, ppuMM);
        EXPECT_EQ(d.PlotRotation, pr90DegreesCounterCW);
        EXPECT_EQ(d.PlotType, ptLayoutInformation);
        EXPECT_EQ(d.StandardScaleType, 16);
        EXPECT_EQ(d.DenominatorOfCustomPrintScale, 2);
        EXPECT_EQ(d.FloatingPointScaleFactor, 0.5);
        EXPECT_EQ(d.PaperImageOrigin.Y, 4);
        // Groups 13, 16 and 17 with their Y and Z partners give the origin and the two axes. The
        // axes are turned by 90 degrees, so swapping X and Y directions would show.
        EXPECT_EQ(layout->UCSOrigin(), (TFPoint{5, 6, 7}));
        EXPECT_EQ(layout->UCSXDir(), (TFPoint{0, 1, 0}));
        EXPECT_EQ(layout->UCSYDir(), (TFPoint{-1, 0, 0}));
    }
}

TEST(DxfLayout, KindsOutsideTheirRangeReadAsTheFirst) {
    // The root names no layout dictionary, so the object is reached by its handle alone.
    DxfPairs p = ObjectsWithRoot({});
    p.Add({{0, "LAYOUT"},
           {5, "1B"},
           {330, "C"},
           {100, "AcDbPlotSettings"},
           {70, "-1"},
           {72, "7"},
           {73, "4"},
           {74, "-2"},
           {100, "AcDbLayout"},
           {1, "L"}});
    p.EndSection();
    auto conv = ReadPairs(p, DxfForm::Text);
    auto* layout = ByHandle<TkwDXFLayout>(*conv, 0x1B);
    ASSERT_NE(layout, nullptr);
    const TkwPlotSettingsData& d = layout->PlotSettings()->Data();
    // -1 has all bits set, and keeping bits 0 to 14 leaves 0x7FFF. Masking applies only to the
    // flags; the units 7, rotation 4 and plot type -2 are replaced by the first value of their
    // kind.
    EXPECT_EQ(d.PlotLayoutFlags.Bits(), 0x7FFFu) << "bits above 14 are no flags";
    EXPECT_EQ(d.PlotPaperUnits, ppuInches);
    EXPECT_EQ(d.PlotRotation, prNoRotation);
    EXPECT_EQ(d.PlotType, ptLastScreenDisplay);
}

TEST(DxfPlotSettings, AnObjectOfItsOwnReadsToItsEnd) {
    // In a LAYOUT the AcDbLayout marker ends the page setup values. An object of its own has no
    // such second part, so the unknown marker "SomethingElse" must not stop the reading: groups 4
    // and 73 behind it still count.
    DxfPairs p = ObjectsWithRoot({{"ACAD_PLOTSETTINGS", "1A"}});
    p.Add({{0, "DICTIONARY"},
           {5, "1A"},
           {330, "C"},
           {100, "AcDbDictionary"},
           {3, "Setup 2"},
           {350, "1B"}});
    p.Add({{0, "PLOTSETTINGS"},
           {5, "1B"},
           {330, "1A"},
           {100, "AcDbPlotSettings"},
           {1, "Setup 2"},
           {100, "SomethingElse"},
           {4, "A4"},
           {73, "3"}});
    p.EndSection();
    for (DxfForm form : kLayoutForms) {
        SCOPED_TRACE(FormName(form));
        auto conv = ReadPairs(p, form);
        auto* settings = ByHandle<TkwDXFPlotSettings>(*conv, 0x1B);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->Name(), "Setup 2");
        EXPECT_EQ(settings->Data().PaperSize, "A4");
        EXPECT_EQ(settings->Data().PlotRotation, pr90DegreesCW);
    }
}

// Makes a file whose one entity is a paper-space viewport (67 is 1) with handle 40, which the
// tests look up as 0x40. The values follow in the order given, which matters when group codes
// repeat.
DxfPairs ViewportFile(std::initializer_list<std::pair<int32_t, std::string>> values) {
    DxfPairs p;
    p.Section("ENTITIES").Add({{0, "VIEWPORT"}, {5, "40"}, {67, "1"}, {8, "0"}}).Add(values);
    p.EndSection();
    return p;
}

TEST(DxfViewport, ValuesOfNewerFiles) {
    // Groups 331 and 341 both name frozen layers and go into one list in file order, while 340
    // names the clipping boundary. Flags 32864 are 32768 + 64 + 32, which does not fit a signed
    // 16-bit value.
    const DxfPairs p = ViewportFile(
        {{10, "100"}, {20, "80"},    {30, "0"},   {40, "150"},  {41, "90"},  {68, "2"},
         {69, "3"},   {12, "5"},     {22, "6"},   {16, "0"},    {26, "0"},   {36, "1"},
         {17, "1"},   {27, "2"},     {37, "3"},   {43, "0.25"}, {44, "0.5"}, {45, "40"},
         {51, "30"},  {90, "32864"}, {331, "2A"}, {341, "2B"},  {340, "2C"}});
    for (DxfForm form : kLayoutForms) {
        SCOPED_TRACE(FormName(form));
        auto conv = ReadPairs(p, form);
        auto* vp = ByHandle<TkwDXFViewport>(*conv, 0x40);
        ASSERT_NE(vp, nullptr);
        EXPECT_EQ(vp->PSpaceCenter(), (TFPoint{100, 80, 0}));
        EXPECT_EQ(vp->PSpaceWidth(), 150);
        EXPECT_EQ(vp->PSpaceHeight(), 90);
        EXPECT_EQ(vp->StatusField(), 2);
        EXPECT_EQ(vp->ThisID(), 3);
        EXPECT_EQ(vp->MSpaceCenter(), (TFPoint{5, 6, 0}));
        EXPECT_EQ(vp->ViewTarget(), (TFPoint{1, 2, 3}));
        // The clip planes and the twist angle are compared as floats; 0.25, 0.5 and 30 are exact
        // in that type.
        EXPECT_EQ(vp->FrontClipPlane(), 0.25f);
        EXPECT_EQ(vp->BackClipPlane(), 0.5f);
        EXPECT_EQ(vp->MSpaceHeight(), 40);
        EXPECT_EQ(vp->ViewTwistAngle(), 30.0f);
        EXPECT_EQ(vp->Flags(), 32864);
        ASSERT_EQ(vp->FrozenLayers().Count(), 2);
        // The list holds handles rather than layer objects, so 2A and 2B are kept although this
        // file defines neither layer.
        EXPECT_EQ(vp->FrozenLayers()[0], 0x2A);
        EXPECT_EQ(vp->FrozenLayers()[1], 0x2B);
        EXPECT_EQ(vp->ClippingBoundaryHandle(), 0x2Cu);
    }
}

TEST(DxfViewport, DefaultsWithoutValues) {
    // With no values at all, the viewport must still have a usable view: it looks along Z instead
    // of along a zero vector.
    auto conv = ReadPairs(ViewportFile({}), DxfForm::Text);
    auto* vp = ByHandle<TkwDXFViewport>(*conv, 0x40);
    ASSERT_NE(vp, nullptr);
    EXPECT_EQ(vp->StatusField(), 1);
    EXPECT_EQ(vp->ThisID(), 1);
    EXPECT_EQ(vp->ViewDirection(), (TFPoint{0, 0, 1}));
}

TEST(DxfViewport, OldFilesKeepTheViewInTheirAcadData) {
    // The view has no groups 16, 17 or 45 here. Its values share codes inside the MVIEW data, so
    // only their position tells them apart: the first 1010 point is the target and the second the
    // direction, while the first four 1040 values are twist 15, height 40 and centre 7, 8.
    const DxfPairs p = ViewportFile(
        {{10, "100"},  {20, "80"},     {40, "150"},     {41, "90"},  {68, "1"},
         {69, "2"},    {1001, "ACAD"}, {1000, "MVIEW"}, {1002, "{"}, {1070, "16"},
         {1010, "1"},  {1020, "2"},    {1030, "3"},     {1010, "0"}, {1020, "-1"},
         {1030, "1"},  {1040, "15"},   {1040, "40"},    {1040, "7"}, {1040, "8"},
         {1040, "50"}, {1040, "0"},    {1070, "0"},     {1002, "{"}, {1003, "HIDDEN_HERE"},
         {1003, "0"},  {1002, "}"},    {1002, "}"}});
    for (DxfForm form : kLayoutForms) {
        SCOPED_TRACE(FormName(form));
        auto conv = ReadPairs(p, form);
        auto* vp = ByHandle<TkwDXFViewport>(*conv, 0x40);
        ASSERT_NE(vp, nullptr);
        EXPECT_EQ(vp->ViewTarget(), (TFPoint{1, 2, 3}));
        EXPECT_EQ(vp->ViewDirection(), (TFPoint{0, -1, 1}));
        EXPECT_EQ(vp->ViewTwistAngle(), 15.0f);
        EXPECT_EQ(vp->MSpaceHeight(), 40);
        EXPECT_EQ(vp->MSpaceCenter(), (TFPoint{7, 8, 0}));
        EXPECT_EQ(vp->XDataAppName(), "ACAD");
        TkwDXFEntity* hidden = conv->GetSection(csLayers)->FindEntByName("HIDDEN_HERE");
        ASSERT_NE(hidden, nullptr) << "a frozen layer named only here is made";
        // The inner braces list layers by name in group 1003, here HIDDEN_HERE and 0. Each name
        // must end as a handle in FrozenLayers, so a layer made on the spot needs a nonzero handle
        // of its own.
        ASSERT_EQ(vp->FrozenLayers().Count(), 2);
        EXPECT_NE(hidden->Handle(), 0u);
        EXPECT_EQ(uint64_t(vp->FrozenLayers()[0]), hidden->Handle());
        EXPECT_EQ(conv->EEDItemsCount(0x40), 0) << "the view data is taken, not kept";
    }
}

}  // namespace
