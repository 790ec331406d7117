/*
 * Pins the default values of the drawing header, English and metric, and of the plot settings,
 * both new and after a reset. Tables of member pointers check the fields where a value is listed
 * for each unit system, and loops over both objects check the values they share. The current
 * header is compared as a whole with the metric defaults, so that check relies on nothing having
 * changed it earlier in the process.
 */
#include "CAD/base/HeaderVars.h"

#include <gtest/gtest.h>

using namespace ravlin;

TEST(HeaderVars, EnglishAndMetricDefaults) {
    const TkwHeadVarStruct& e = DefaultHeadVarStruct();
    const TkwHeadVarStruct& m = MetricHeadVarStruct();
    // A member pointer lets one row read the same field from both headers: the TextSize row
    // expects 0.18 through e and 2.5 through m.
    struct Case {
        const char* field;
        double english, metric;
        double TkwHeadVarStruct::*member;
    } doubles[] = {
        {"TextSize", 0.18, 2.5, &TkwHeadVarStruct::TextSize},
        {"FilletRadius", 0.5, 0.5, &TkwHeadVarStruct::FilletRadius},
        {"CELTScale", 1.0, 1.0, &TkwHeadVarStruct::CELTScale},
        {"CELWeight", -1.0, -1.0, &TkwHeadVarStruct::CELWeight},
        {"LTScale", 1.0, 1.0, &TkwHeadVarStruct::LTScale},
        {"PointDisplaySize", 0, 0, &TkwHeadVarStruct::PointDisplaySize},
    };
    // The comparison is exact, without a tolerance, so a default that was rounded or converted
    // from the other unit system would fail.
    for (const auto& c : doubles) {
        EXPECT_EQ(e.*c.member, c.english) << c.field;
        EXPECT_EQ(m.*c.member, c.metric) << c.field;
    }
    // A table of its own, because these fields belong to TkwDimStyle and are reached through
    // DimProps. Not every length differs between the systems: Cen is 0.09 in both, while Exo is
    // 0.0625 against 0.868.
    struct DimCase {
        const char* field;
        double english, metric;
        double TkwDimStyle::*member;
    } dims[] = {
        {"Asz", 0.18, 2.5, &TkwDimStyle::Asz},   {"Cen", 0.09, 0.09, &TkwDimStyle::Cen},
        {"Exe", 0.18, 2.5, &TkwDimStyle::Exe},   {"Exo", 0.0625, 0.868, &TkwDimStyle::Exo},
        {"Gap", 0.0625, 0.1, &TkwDimStyle::Gap}, {"Txt", 0.18, 2.5, &TkwDimStyle::Txt},
        {"AltF", 1, 1, &TkwDimStyle::AltF},      {"LFac", 1, 1, &TkwDimStyle::LFac},
        {"LwD", -1, -1, &TkwDimStyle::LwD},      {"LwE", -1, -1, &TkwDimStyle::LwE},
        {"Scale", 1, 1, &TkwDimStyle::Scale},
    };
    for (const auto& c : dims) {
        EXPECT_EQ(e.DimProps.*c.member, c.english) << c.field;
        EXPECT_EQ(m.DimProps.*c.member, c.metric) << c.field;
    }
    EXPECT_FALSE(e.Measurement);
    EXPECT_TRUE(m.Measurement);
    EXPECT_EQ(e.InsUnits, 4);
    EXPECT_EQ(m.InsUnits, 6);
    EXPECT_EQ(e.DimProps.Dec, 4);
    EXPECT_EQ(m.DimProps.Dec, 2);
    // English has both flags set and metric has neither. The && here and the || below make a
    // single wrong flag fail.
    EXPECT_TRUE(e.DimProps.Tih && e.DimProps.Toh);
    EXPECT_FALSE(m.DimProps.Tih || m.DimProps.Toh);

    // From here on the two headers must agree, so each expectation runs once for each of them.
    for (const TkwHeadVarStruct* h : {&e, &m}) {
        EXPECT_EQ(h->CEColor, (TkwColorCAD{acIndexColor, 256, ""}));
        EXPECT_EQ(h->DimProps.ClrD, (TkwColorCAD{acIndexColor, 0, ""}));
        // Compares two fields with each other, so this line asks only that they match, not for a
        // certain colour.
        EXPECT_EQ(h->DimProps.ClrT, h->DimProps.ClrE);
        EXPECT_EQ(h->CLayer, "0");
        EXPECT_EQ(h->CELType, "BYLAYER");
        EXPECT_EQ(h->DimStyle, "STANDARD");
        EXPECT_EQ(h->DimTextStyle, "STANDARD");
        EXPECT_EQ(h->TextStyle, "STANDARD");
        EXPECT_EQ(h->UCSXDir, (TFPoint{1, 0, 0}));
        EXPECT_EQ(h->UCSYDir, (TFPoint{0, 1, 0}));
        EXPECT_EQ(h->ExtMax, (TFPoint{0, 0, 0}));
        EXPECT_EQ(h->TileMode, 1);
        EXPECT_EQ(h->Version, acR09);
        EXPECT_EQ(h->AttMode, attNormal);
        EXPECT_EQ(h->XClipFrame, 2);
        EXPECT_EQ(h->DimProps.Arrows, (TkwArrows{0, 0, 0, 0}));
        EXPECT_TRUE(h->DimProps.APost.empty() && h->DimProps.Post.empty());
    }
}

TEST(HeaderVars, CurrentHeaderStartsMetricAndCopiesAreIndependent) {
    EXPECT_EQ(CurrentHeadVarStruct(), MetricHeadVarStruct());
    TkwHeadVarStruct copy;
    // Fills the copy with the metric set, as the text size of 2.5 below shows; the English one
    // would give 0.18.
    LoadDefaultHeadVars(copy);
    // Changes the copy only: the shared metric defaults must still name layer "0" afterwards.
    copy.CLayer = "Walls";
    EXPECT_EQ(MetricHeadVarStruct().CLayer, "0");
    EXPECT_EQ(copy.TextSize, 2.5);
}

TEST(HeaderVars, PlotSettingsOfANewObjectAndAfterReset) {
    const TkwPlotSettingsData& n = DefaultPlotSettingsData();
    EXPECT_TRUE(n.PaperSize.empty());
    EXPECT_EQ(n.PlotType, ptLayoutInformation);
    EXPECT_EQ(n.PrintOrConfigName, "none_device");
    // The flags compare as a whole set, so an extra flag fails just as a missing one does. A reset
    // leaves only plfUseStandardScale of these four.
    EXPECT_EQ(n.PlotLayoutFlags, (TkwPlotLayoutFlags{plfUseStandardScale, plfPlotPlotStyles,
                                                     plfPrintLineweights, plfDrawViewportsFirst}));
    EXPECT_EQ(n.StandardScaleType, 16);
    EXPECT_EQ(n.PlotRotation, prNoRotation);
    EXPECT_EQ(n.UnprintableMargin, (TF2DRect{0, 0, 0, 0}));
    EXPECT_EQ(n.ShadePlotCustomDPI, 100);

    const TkwPlotSettingsData& r = ResetPlotSettingsData();
    EXPECT_EQ(r.PaperSize, "ISO_A4_(297.00_x_210.00_MM)");
    // The name gives 297 by 210 while the size below is 210 by 297; the reset settings pair this
    // upright sheet with a quarter turn.
    EXPECT_EQ(r.PlotPaperSize, (TF2DPoint{210, 297}));
    EXPECT_EQ(r.UnprintableMargin, (TF2DRect{20, 7.5, 20, 7.5}));
    EXPECT_EQ(r.PlotRotation, pr90DegreesCounterCW);
    EXPECT_EQ(r.PlotLayoutFlags, TkwPlotLayoutFlags{plfUseStandardScale});
    EXPECT_EQ(r.StandardScaleType, 0);
    // Both states print at 1 to 1: numerator and denominator are 1, which agrees with the scale
    // factor of 1.
    for (const TkwPlotSettingsData* p : {&n, &r}) {
        EXPECT_EQ(p->PlotPaperUnits, ppuMM);
        EXPECT_EQ(p->NumeratorOfCustomPrintScale, 1.0);
        EXPECT_EQ(p->DenominatorOfCustomPrintScale, 1.0);
        EXPECT_EQ(p->FloatingPointScaleFactor, 1.0);
        EXPECT_EQ(p->PlotOrigin, (TF2DPoint{0, 0}));
        EXPECT_EQ(p->PaperImageOrigin, (TF2DPoint{0, 0}));
    }
}
