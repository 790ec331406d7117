// Draw-order tables, insert clipping filters and the raster and wipeout settings, read from
// text and binary files.
#include <gtest/gtest.h>

#include <string>

#include "CAD/dwgdxf/DxfObjects.h"
#include "CAD/model/ImageVariables.h"
#include "CAD/model/SortEntsTable.h"
#include "CAD/model/SpatialFilters.h"
#include "DxfObjectsFixture.h"

using namespace ravlin;
using namespace ravlin::dxftest;

namespace {

// Reads objects of the OBJECTS section through the whole converter and checks the model objects
// that result. Each test describes its file once as pairs, InObjects wraps them in a section,
// ReadPairs encodes and reads them, and ObjectByHandle fetches the result by its handle. Where a
// test loops over these forms, the same expectations must hold for text and binary, which encode
// numbers differently. The objects reuse group codes, so many checks are about order: what a code
// means depends on what came before it.
const DxfForm kObjectForms[] = {DxfForm::Text, DxfForm::Binary};

// Gives null when the object found is of another class, so callers assert the pointer before using
// it. The handle is a number while the files write hexadecimal text: "50" is found as 0x50.
template <class T>
T* ObjectByHandle(TkwDXFConverter& conv, uint64_t handle) {
    return dynamic_cast<T*>(conv.GetSection(csObjects)->FindEntByHandle(handle, true, false));
}

// Puts a dictionary with handle C in front, which the objects under test can name as their owner.
// The pairs in more directly follow those of object, so they continue its last object unless they
// start with a group 0.
DxfPairs InObjects(std::initializer_list<std::pair<int32_t, std::string>> object,
                   const DxfPairs& more = {}) {
    DxfPairs p;
    p.Section("OBJECTS").Add({{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}});
    p.Add(object).Append(more).EndSection();
    return p;
}

TEST(DxfSortEntsTable, PairsOfEntityAndSortHandle) {
    // Groups 5 and 330 change meaning along the way. The first 5 is the table's own handle, and
    // the later ones are sort handles, each closing the pair opened by the 331 before it. Group
    // 330 is a reactor, then the owner, then, after the subclass marker, a value of the table
    // itself.
    const DxfPairs p = InObjects({{0, "SORTENTSTABLE"},
                                  {5, "50"},
                                  {102, "{ACAD_REACTORS"},
                                  {330, "51"},
                                  {102, "}"},
                                  {330, "51"},
                                  {100, "AcDbSortentsTable"},
                                  {330, "1F"},
                                  {331, "A1"},
                                  {5, "B1"},
                                  {331, "A2"},
                                  {5, "B2"},
                                  {331, "A3"},
                                  {5, "B3"}});
    for (DxfForm form : kObjectForms) {
        SCOPED_TRACE(FormName(form));
        auto conv = ReadPairs(p, form);
        // Finding the table under 0x50 also shows that the sort handles B1 to B3 did not replace
        // its own handle.
        auto* table = ObjectByHandle<TkwDXFSortEntsTable>(*conv, 0x50);
        ASSERT_NE(table, nullptr);
        // No pair of the file holds this name; it is supplied while the table is read.
        EXPECT_EQ(table->Name(), "ACAD_SORTENTS");
        ASSERT_EQ(table->HandlesOld().Count(), 3);
        ASSERT_EQ(table->HandlesNew().Count(), 3);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(table->HandlesOld()[i], 0xA1 + i);
            EXPECT_EQ(table->HandlesNew()[i], 0xB1 + i);
        }
    }
}

TEST(DxfSpatialFilter, FrontDistanceBeforeTheMatrices) {
    // Two matrices of three rows of four values, then one value too many.
    DxfPairs matrices;
    // Two matrices take 2 * 3 * 4 = 24 values, so the value 25 has no place left and must not
    // disturb what was stored.
    for (int i = 0; i < 25; ++i) matrices.Add(40, std::to_string(i + 1));
    // Group 40 serves twice: the first one, after 72 has turned the front clip on, is the front
    // distance 2.5, and those appended from matrices fill the two matrices. Group 70 announces two
    // boundary points, but three are given.
    const DxfPairs p = InObjects({{0, "SPATIAL_FILTER"},
                                  {5, "60"},
                                  {330, "C"},
                                  {100, "AcDbFilter"},
                                  {100, "AcDbSpatialFilter"},
                                  {70, "2"},
                                  {10, "1"},
                                  {20, "2"},
                                  {10, "3"},
                                  {20, "4"},
                                  {10, "9"},
                                  {20, "9"},
                                  {210, "0"},
                                  {220, "0"},
                                  {230, "-1"},
                                  {11, "5"},
                                  {21, "6"},
                                  {31, "7"},
                                  {71, "1"},
                                  {72, "1"},
                                  {40, "2.5"},
                                  {73, "1"},
                                  {41, "-3"}},
                                 matrices);
    for (DxfForm form : kObjectForms) {
        SCOPED_TRACE(FormName(form));
        auto conv = ReadPairs(p, form);
        auto* filter = ObjectByHandle<TkwCADSpatialFilter>(*conv, 0x60);
        ASSERT_NE(filter, nullptr);
        ASSERT_EQ(filter->Bounds()->Count(), 2) << "points past the count are dropped";
        EXPECT_EQ((*filter->Bounds())[1], (TFPoint{3, 4, 0}));
        EXPECT_EQ(filter->Extrusion(), (TFPoint{0, 0, -1}));
        EXPECT_EQ(filter->Clipbdorg(), (TFPoint{5, 6, 7}));
        EXPECT_TRUE(filter->ClipEnabled());
        EXPECT_TRUE(filter->DisplayBounds());
        EXPECT_TRUE(filter->FrontClip());
        EXPECT_EQ(filter->FrontDist(), 2.5);
        EXPECT_TRUE(filter->BackClip());
        EXPECT_EQ(filter->BackDist(), -3);
        const TFMatrix& inv = filter->InvBlkTransform();
        // The file lists a matrix row by row and the model keeps it by columns. The first rows are
        // 1 2 3 4, 5 6 7 8 and 9 10 11 12, so EX takes the first value of each row, 1, 5, 9, and
        // the offset E0 the last, 4, 8, 12.
        EXPECT_EQ(inv.EX, (TFPoint{1, 5, 9}));
        EXPECT_EQ(inv.EY, (TFPoint{2, 6, 10}));
        EXPECT_EQ(inv.EZ, (TFPoint{3, 7, 11}));
        EXPECT_EQ(inv.E0, (TFPoint{4, 8, 12}));
        // The second matrix goes on at value 13, by the same rule: its rows start with 13, 17 and
        // 21.
        EXPECT_EQ(filter->Clip().EX, (TFPoint{13, 17, 21}));
        EXPECT_EQ(filter->Clip().E0, (TFPoint{16, 20, 24}));
    }
}

TEST(DxfSpatialFilter, GroupSeventyOneTurnsTheClipOnOrOff) {
    for (const char* on : {"0", "1"}) {
        SCOPED_TRACE(on);
        const DxfPairs p = InObjects({{0, "SPATIAL_FILTER"},
                                      {5, "60"},
                                      {330, "C"},
                                      {70, "2"},
                                      {10, "1"},
                                      {20, "2"},
                                      {10, "3"},
                                      {20, "4"},
                                      {71, on}});
        auto conv = ReadPairs(p, DxfForm::Text);
        auto* filter = ObjectByHandle<TkwCADSpatialFilter>(*conv, 0x60);
        ASSERT_NE(filter, nullptr);
        const bool enabled = on[0] == '1';
        EXPECT_EQ(filter->ClipEnabled(), enabled);
        // Both properties follow the single group 71; the file has no separate value for the
        // display of the boundary.
        EXPECT_EQ(filter->DisplayBounds(), enabled);
        EXPECT_EQ(filter->Bounds()->Count(), 2);  // the boundary is kept either way
    }
}

TEST(DxfSpatialFilter, HugeCountsAllocateNothingUntilPointsCome) {
    // The announced count is only an upper limit. Reserving room for 2000000000 points up front
    // would take gigabytes for a file of a few lines, so the list has to grow with the points that
    // really arrive, here one.
    const DxfPairs p = InObjects(
        {{0, "SPATIAL_FILTER"}, {5, "60"}, {330, "C"}, {70, "2000000000"}, {10, "1"}, {20, "2"}});
    auto conv = ReadPairs(p, DxfForm::Text);
    auto* filter = ObjectByHandle<TkwCADSpatialFilter>(*conv, 0x60);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->Bounds()->Count(), 1);
}

TEST(DxfImageVariables, RasterAndWipeoutSettings) {
    // Two objects share the section, and the group 0 of the second ends the first. The handles 70
    // and 71 are values of group 5 and have nothing to do with the groups 70 and 71. In the binary
    // form group 90 takes four bytes and 70 to 72 two each, so a wrong width would shift all that
    // follows.
    const DxfPairs p = InObjects({{0, "RASTERVARIABLES"},
                                  {5, "70"},
                                  {330, "C"},
                                  {100, "AcDbRasterVariables"},
                                  {90, "0"},
                                  {70, "0"},
                                  {71, "1"},
                                  {72, "5"},
                                  {0, "WIPEOUTVARIABLES"},
                                  {5, "71"},
                                  {330, "C"},
                                  {100, "AcDbWipeoutVariables"},
                                  {70, "0"}});
    for (DxfForm form : kObjectForms) {
        SCOPED_TRACE(FormName(form));
        auto conv = ReadPairs(p, form);
        auto* raster = ObjectByHandle<TkwCADRasterVariables>(*conv, 0x70);
        ASSERT_NE(raster, nullptr);
        EXPECT_FALSE(raster->DisplayImageFrame());
        EXPECT_TRUE(raster->ImageDisplayQuality());
        EXPECT_EQ(raster->UnitsForInsertingImages(), 5);
        auto* wipeout = ObjectByHandle<TkwCADWipeoutVariables>(*conv, 0x71);
        ASSERT_NE(wipeout, nullptr);
        EXPECT_FALSE(wipeout->DisplayImageFrame());
    }
}

}  // namespace
