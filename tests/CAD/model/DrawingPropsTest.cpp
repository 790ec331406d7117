/*
 * Checks the drawing-wide properties that hang on the converter: summary values, custom key and
 * value pairs, and the frame switches. The summary and custom values are name-value lists reached
 * through free functions, and the tests look into the lists as well as through the getters. The
 * frame switches are instead stored in objects of the drawing's objects section.
 */
#include "CAD/model/DrawingProps.h"

#include <gtest/gtest.h>

#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/ImageVariables.h"
#include "CAD/model/ModelClasses.h"
#include "tests/CAD/model/ModelDrawingFixture.h"

namespace ravlin {
namespace {

using DrawingProps = testing::ModelDrawingTest;

TEST_F(DrawingProps, SummaryPropertiesStartWithTheDefaultsAndEmptyValuesRemoveThem) {
    EXPECT_EQ(DrwPropTitle(*conv), "Dravolt");
    EXPECT_EQ(DrwPropComments(*conv), DefaultDrawingComment());
    EXPECT_EQ(DrwPropAuthor(*conv), "");

    SetDrwProp(*conv, dpAuthor, "J. Smith");
    SetDrwProp(*conv, dpRevisionNumber, "C");
    SetDrwProp(*conv, dpTitle, "");
    EXPECT_EQ(DrwPropAuthor(*conv), "J. Smith");
    EXPECT_EQ(DrwPropRevisionNumber(*conv), "C");
    EXPECT_EQ(DrwPropTitle(*conv), "");
    // Setting an empty value deletes the entry, here the title under key "2", and the getter then
    // returns an empty string rather than the default.
    EXPECT_EQ(conv->DrwPropInfo().IndexOfName("2"), -1);
    EXPECT_EQ(conv->DrwPropInfo().Values("4"), "J. Smith");

    ClearDrawingProp(*conv);
    // Clearing also removes the defaults, so the list ends up empty and not as it was at the
    // start.
    EXPECT_EQ(conv->DrwPropInfo().Count(), 0);
    EXPECT_GT(conv->DrwPropCreatedDateTime, 44000.0);  // after 2020
    // The exact comparison requires one time value to be stored in both fields; two separate clock
    // readings could differ.
    EXPECT_EQ(conv->DrwPropModifiedDateTime, conv->DrwPropCreatedDateTime);
    EXPECT_EQ(conv->DrwPropTotalEditingTime, 0.0);
}

TEST_F(DrawingProps, CustomKeysNeedKeyAndValueAndStopAtTen) {
    // An entry lacking its key or its value is dropped silently, so the only sign is the unchanged
    // count.
    CustomSummaryInfoAdd(*conv, "Client", "");
    CustomSummaryInfoAdd(*conv, "", "x");
    EXPECT_EQ(conv->DrwPropCustomSummaryInfo().Count(), 0);
    for (int i = 0; i < MaxCustomSummaryInfo; ++i)
        CustomSummaryInfoAdd(*conv, "Key" + std::to_string(i), "v");
    CustomSummaryInfoAdd(*conv, "Eleventh", "v");
    EXPECT_EQ(conv->DrwPropCustomSummaryInfo().Count(), MaxCustomSummaryInfo);
    EXPECT_EQ(conv->DrwPropCustomSummaryInfo().IndexOfName("Eleventh"), -1);
}

TEST_F(DrawingProps, FrameSwitchesLiveInTheirObjects) {
    EXPECT_FALSE(HideWipeouts(*conv));
    EXPECT_TRUE(DisplayImageFrame(*conv));
    SetHideWipeouts(*conv, true);
    SetDisplayImageFrame(*conv, false);
    TkwDXFGroup* objects = conv->GetSection(csObjects);
    auto* wipeouts =
        dynamic_cast<TkwCADWipeoutVariables*>(objects->FindEntByName("WIPEOUTVARIABLES"));
    auto* raster = dynamic_cast<TkwCADRasterVariables*>(objects->FindEntByName("RASTERVARIABLES"));
    ASSERT_NE(wipeouts, nullptr);
    ASSERT_NE(raster, nullptr);
    // The wipeout object stores the opposite sense: hiding wipeouts means that its frame flag is
    // false.
    EXPECT_FALSE(wipeouts->DisplayImageFrame());
    EXPECT_TRUE(HideWipeouts(*conv));
    EXPECT_FALSE(DisplayImageFrame(*conv));
    // Written again: the same objects.
    const int32_t count = objects->Count();
    SetHideWipeouts(*conv, false);
    EXPECT_EQ(objects->Count(), count);
    EXPECT_FALSE(HideWipeouts(*conv));
}

}  // namespace
}  // namespace ravlin
