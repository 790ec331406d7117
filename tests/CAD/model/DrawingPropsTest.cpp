#include "CAD/model/DrawingProps.h"

#include <gtest/gtest.h>

#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/ImageVariables.h"
#include "CAD/model/ModelClasses.h"

namespace ravlin {
namespace {

class DrawingProps : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterModelClasses();
        Conv = MakeConverter();
    }
    void TearDown() override {
        Conv.reset();
        FreeEntityClassRegistry();
    }
    TkwConverterRef<> Conv;
};

TEST_F(DrawingProps, SummaryPropertiesStartWithTheDefaultsAndEmptyValuesRemoveThem) {
    EXPECT_EQ(DrwPropTitle(*Conv), "Dravolt");
    EXPECT_EQ(DrwPropComments(*Conv), DefaultDrawingComment());
    EXPECT_EQ(DrwPropAuthor(*Conv), "");

    SetDrwProp(*Conv, dpAuthor, "J. Smith");
    SetDrwProp(*Conv, dpRevisionNumber, "C");
    SetDrwProp(*Conv, dpTitle, "");
    EXPECT_EQ(DrwPropAuthor(*Conv), "J. Smith");
    EXPECT_EQ(DrwPropRevisionNumber(*Conv), "C");
    EXPECT_EQ(DrwPropTitle(*Conv), "");
    EXPECT_EQ(Conv->DrwPropInfo().IndexOfName("2"), -1);
    EXPECT_EQ(Conv->DrwPropInfo().Values("4"), "J. Smith");

    ClearDrawingProp(*Conv);
    EXPECT_EQ(Conv->DrwPropInfo().Count(), 0);
    EXPECT_GT(Conv->DrwPropCreatedDateTime, 44000.0);  // after 2020
    EXPECT_EQ(Conv->DrwPropModifiedDateTime, Conv->DrwPropCreatedDateTime);
    EXPECT_EQ(Conv->DrwPropTotalEditingTime, 0.0);
}

TEST_F(DrawingProps, CustomKeysNeedKeyAndValueAndStopAtTen) {
    CustomSummaryInfoAdd(*Conv, "Client", "");
    CustomSummaryInfoAdd(*Conv, "", "x");
    EXPECT_EQ(Conv->DrwPropCustomSummaryInfo().Count(), 0);
    for (int i = 0; i < MaxCustomSummaryInfo; ++i)
        CustomSummaryInfoAdd(*Conv, "Key" + std::to_string(i), "v");
    CustomSummaryInfoAdd(*Conv, "Eleventh", "v");
    EXPECT_EQ(Conv->DrwPropCustomSummaryInfo().Count(), MaxCustomSummaryInfo);
    EXPECT_EQ(Conv->DrwPropCustomSummaryInfo().IndexOfName("Eleventh"), -1);
}

TEST_F(DrawingProps, FrameSwitchesLiveInTheirObjects) {
    EXPECT_FALSE(HideWipeouts(*Conv));
    EXPECT_TRUE(DisplayImageFrame(*Conv));
    SetHideWipeouts(*Conv, true);
    SetDisplayImageFrame(*Conv, false);
    TkwDXFGroup* objects = Conv->GetSection(csObjects);
    auto* wipeouts =
        dynamic_cast<TkwCADWipeoutVariables*>(objects->FindEntByName("WIPEOUTVARIABLES"));
    auto* raster = dynamic_cast<TkwCADRasterVariables*>(objects->FindEntByName("RASTERVARIABLES"));
    ASSERT_NE(wipeouts, nullptr);
    ASSERT_NE(raster, nullptr);
    EXPECT_FALSE(wipeouts->DisplayImageFrame());
    EXPECT_TRUE(HideWipeouts(*Conv));
    EXPECT_FALSE(DisplayImageFrame(*Conv));
    // Written again: the same objects.
    const int32_t count = objects->Count();
    SetHideWipeouts(*Conv, false);
    EXPECT_EQ(objects->Count(), count);
    EXPECT_FALSE(HideWipeouts(*Conv));
}

}  // namespace
}  // namespace ravlin
