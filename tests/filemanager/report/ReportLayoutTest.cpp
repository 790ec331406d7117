// The report printer's layout calls: text positions and their markers, the tab, columns, page
// numbers with totals, pictures and shapes, read back from the printed PDF.
#include <cmath>

#include "ReportFixtures.h"
#include "filemanager/report/ReportPages.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/Metafile.h"

using namespace qeldesk;
using qeltest::InkBox;

namespace {

class ReportLayoutTest : public qeltest::ReportTest {
protected:
    // The ink within a band of the page, from y inches, h inches high.
    static QRect Band(const QImage& page, float y, float h) {
        // Inches become rows at 72 to the inch, rounded down: y 1.9 and h 1.3 give 93 rows from
        // row 136. The box returned is in page coordinates, not relative to the band.
        return InkBox(page, QRect(0, int(y * 72), page.width(), int(h * 72)));
    }
};

TEST_F(ReportLayoutTest, TextMarkersContinueTheLineOrStartAtTheMargin) {
    auto prn = Make();
    prn->BeginReport();
    prn->SetFont(Font(12));
    // The order is top, bottom, left, right, so texts at the left margin start at 1.5 inches.
    prn->SetMargins(0.5f, 11, 1.5f, 6.5f);
    // Measured with the font just set, so it must follow SetFont; the checks below use it as the
    // length of one text.
    const float w = prn->PixelsToInchesX(prn->GetTextWidth("MMMM"));
    prn->WriteText("MMMM", 2, 1);    // line 1
    prn->WriteText("MMMM", -1, -2);  // continues line 1
    prn->WriteText("MMMM", -5, -1);  // next line, at the left margin
    prn->NextLine();
    prn->WriteText("MMMM", -1, -2);  // after NextLine: the left margin again
    prn->WriteText("MMMM", 3, 5);
    prn->WriteText("MMMM", 3, -2);  // the same line
    const float lh = prn->GetLineHeight();
    prn->EndReport();
    const QImage page = Render(1);
    const QRect one = Band(page, 1, lh);
    EXPECT_NEAR(one.left() / 72.0, 2, 0.05);
    // Two widths from 2 inches: the second text began where the first ended, with no gap and no
    // overlap.
    EXPECT_NEAR(one.right() / 72.0, 2 + 2 * w, 0.08);
    const QRect two = Band(page, 1 + lh, lh), three = Band(page, 1 + 2 * lh, lh);
    EXPECT_NEAR(two.left() / 72.0, 1.5, 0.05);
    // Just one width, so the text written after NextLine went to a line of its own.
    EXPECT_NEAR(two.right() / 72.0, 1.5 + w, 0.08);
    EXPECT_NEAR(three.left() / 72.0, 1.5, 0.05);
    EXPECT_NEAR(three.top() / 72.0, one.top() / 72.0 + 2 * lh, 0.03);
    const QRect five = Band(page, 5, lh);
    EXPECT_NEAR(five.left() / 72.0, 3, 0.05);
    EXPECT_NEAR(five.right() / 72.0, 3 + w, 0.08);  // written twice on one place
    // Had the marker -2 moved down a line, its text would show here.
    EXPECT_TRUE(Band(page, 5 + lh, 2 * lh).isNull());
}

TEST_F(ReportLayoutTest, TextsFillTheirBackgroundUnlessTransparentAndTurnByTheirAngle) {
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        auto prn = Make();
        // Each pass builds a new printer, as the setting is made before the report begins.
        prn->Transparent = transparent;
        prn->BeginReport();
        prn->SetFont(Font(12));
        prn->SetBrushColor(platform::clBlack);
        prn->FillRect(1, 1, 4, 2);
        // White on black makes the fill visible: the text background takes the brush colour
        // current when the text is written.
        prn->SetBrushColor(platform::clWhite);
        prn->WriteText("over the bar", 1.5f, 1.3f);
        prn->SetFontAngle(90);
        prn->WriteText("Turned upwards", 5, 6);
        prn->EndReport();
        const QImage page = Render(1);
        // White shows inside the black bar only where a text filled its background.
        bool anyWhite = false;
        // The bar covers pixels 72 to 288 across and 72 to 144 down; the scan stays two pixels
        // inside so that its softened edges do not count as white.
        for (int y = 74; y < 142 && !anyWhite; ++y)
            for (int x = 74; x < 286; ++x)
                if (qGray(page.pixel(x, y)) > 200) {
                    // The break leaves only the current row; the flag in the outer condition ends
                    // the scan.
                    anyWhite = true;
                    break;
                }
        EXPECT_EQ(anyWhite, !transparent);
        // The text is written at 6 inches and runs upwards from there, so the band reaches from 3
        // to 6.2 inches.
        const QRect turned = Band(page, 3, 3.2f);
        // An unturned line of this text would be much wider than high.
        EXPECT_GT(turned.height(), 3 * turned.width());
    }
}

TEST_F(ReportLayoutTest, TheTabMovesWrittenTextsButNotAlignedOnes) {
    struct Case {
        const char* call;
        float tab;
    };
    // Each call writes on its own line; the tab moves some of them half an inch.
    std::vector<QRect> boxes[2];
    // The first pass gives the positions without a tab, the second those with it; only their
    // difference is judged, so glyph shapes do not matter.
    for (int withTab = 0; withTab < 2; ++withTab) {
        auto prn = Make();
        prn->BeginReport();
        prn->SetFont(Font(12));
        prn->SetMargins(0.5f, 11, 1, 7);
        // Column 1 starts at 2 inches and is 2 wide, so its edges lie at 2 and 4; the last two
        // checks expect 2.02 and 3.98.
        prn->SetColumn(1, 2, 2);
        if (withTab) prn->SetTab(0.5f);
        prn->WriteText("Text", 1, 1);
        prn->WriteInColumn(1, "Column", 2);
        prn->WriteCentered("Centred", 3);
        prn->WriteRightAligned("Right", 4);
        prn->WriteInColumnRight(1, "ColRight", 5);
        prn->WriteText("After", 1, 6);  // the tab is still set
        prn->EndReport();
        const QImage page = Render(1);
        // The calls write one inch apart and each band is half an inch high, so a band holds the
        // ink of a single call.
        for (int line = 1; line <= 6; ++line)
            boxes[withTab].push_back(Band(page, float(line), 0.5f));
    }
    // In the order of the calls: Text, Column and After move, while Centred, Right and ColRight
    // stay.
    const float moved[] = {0.5f, 0.5f, 0, 0, 0, 0.5f};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i + 1);
        // An empty box has its left edge at 0 and would make the difference below meaningless.
        ASSERT_FALSE(boxes[0][i].isNull());
        // Half an inch is 36 pixels here, and the tolerance of 0.03 inch is about two.
        EXPECT_NEAR((boxes[1][i].left() - boxes[0][i].left()) / 72.0, moved[i], 0.03);
    }
    // The column writes start 0.02 inch inside its left edge and end as far inside its right.
    EXPECT_NEAR(boxes[0][1].left() / 72.0, 2.02, 0.04);
    EXPECT_NEAR(boxes[0][4].right() / 72.0, 3.98, 0.05);
}

TEST_F(ReportLayoutTest, ColumnsOutsideOneToTwentyShowTheMessageAndAreIgnored) {
    struct Case {
        const char* name;
        std::function<void(TMWPrintObject&)> call;
        bool message;
    };
    // 20 is the last column allowed, with 0 and 21 just outside it; 300 and 65535 check numbers
    // far beyond the range.
    const Case cases[] = {
        {"SetColumn 21", [](TMWPrintObject& p) { p.SetColumn(21, 1, 1); }, true},
        {"SetColumn 0", [](TMWPrintObject& p) { p.SetColumn(0, 1, 1); }, true},
        {"SetColumn 20", [](TMWPrintObject& p) { p.SetColumn(20, 1, 1); }, false},
        {"WriteInColumn 20", [](TMWPrintObject& p) { p.WriteInColumn(20, "x", 1); }, false},
        {"WriteInColumn 21", [](TMWPrintObject& p) { p.WriteInColumn(21, "x", 1); }, true},
        {"WriteInColumn 65535", [](TMWPrintObject& p) { p.WriteInColumn(65535, "x", 1); }, true},
        {"WriteInColumnRight 0", [](TMWPrintObject& p) { p.WriteInColumnRight(0, "x", 1); }, true},
        {"WriteInColumnRight 300", [](TMWPrintObject& p) { p.WriteInColumnRight(300, "x", 1); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture keeps its messages for the whole test, so those of the case before must go.
        Messages.clear();
        auto prn = Make();
        prn->BeginReport();
        // Page 1 may already hold records after BeginReport, so only the growth caused by the call
        // is counted.
        const size_t before = prn->Pages()->GetPage(1)->size();
        c.call(*prn);
        const size_t recorded = prn->Pages()->GetPage(1)->size() - before;
        if (c.message) {
            EXPECT_EQ(Messages, std::vector<std::string>{"Column value must be between 1 and 20."});
            EXPECT_EQ(recorded, 0u);
        } else {
            EXPECT_TRUE(Messages.empty());
            // This holds for SetColumn 20 too: setting a column adds a record to the page even
            // though it writes no text.
            EXPECT_GT(recorded, 0u);
        }
        prn->EndReport();
    }
}

TEST_F(ReportLayoutTest, PageNumbersCarryTheFinalNumberAndTotal) {
    struct Case {
        int32_t alignment;
        bool total;
        const char* first;  // the number of page 1 of 3
    };
    // Each alignment value gets a report of its own, and the last one also leaves out the total.
    for (const Case& c :
         {Case{0, true, "Page 1 of 3"}, Case{1, true, "Page 1 of 3"}, Case{2, false, "Page 1"}}) {
        SCOPED_TRACE(c.alignment);
        auto prn = Make();
        prn->PrintPageNumbers = true;
        prn->BeginReport();
        prn->SetFont(Font(12));
        prn->SetHeaderDimensions(1, 2, 0.5f, 0.5f, 7.5f, 1.2f, platform::clBlack);
        prn->SetHeaderInformation(1, "Folder listing", 0.7f, 1, Font(14, true));
        // The format has a place for the page number only; the " of 3" is added when the total is
        // asked for.
        prn->SetPageNumberInformation("Page %d", c.alignment, 10.5f, c.total, Font(8));
        prn->SetDetailTopBottom(1.5f, 10);
        prn->WriteText("one", 1, 2);
        prn->NewPage();
        prn->WriteText("two", 1, 2);
        prn->NewPage();
        prn->WriteText("three", 1, 2);
        // Page 1 was left long before the third page existed, so its total can only be filled in
        // once the whole report is known.
        prn->EndReport();
        // The texts and pictures below are taken from pages 1 to 3, so a wrong count ends the test
        // here.
        ASSERT_EQ(PdfPages(), 3);
        EXPECT_NE(PdfText(1).find(c.first), std::string::npos) << PdfText(1);
        EXPECT_NE(PdfText(3).find(c.total ? "Page 3 of 3" : "Page 3"), std::string::npos);
        for (int p = 1; p <= 3; ++p)
            EXPECT_NE(PdfText(p).find("Folder listing"), std::string::npos);
        // The header box is drawn around the title, one printer pixel wide.
        const QRect box = InkBox(Render(2), QRect(0, 0, 600, int(1.3 * 72)), 250);
        // The header was set to start at 0.5 inch and end at 1.2 inches down, which the outline
        // must match.
        EXPECT_NEAR(box.left() / 72.0, 0.5, 0.03);
        EXPECT_NEAR(box.bottom() / 72.0, 1.2, 0.03);
    }
}

TEST_F(ReportLayoutTest, AFormatTheNumberCannotFillLeavesThePageUnnumbered) {
    auto prn = Make();
    prn->PrintPageNumbers = true;
    prn->BeginReport();
    // %s cannot take a whole number, so this format is refused with a single message.
    prn->SetPageNumberInformation("Page %s", 0, 10.5f, true, Font(8));
    prn->WriteText("body", 1, 2);
    prn->EndReport();
    EXPECT_EQ(Messages, std::vector<std::string>{"Error in page number formatting."});
    EXPECT_EQ(PdfText(1).find("Page"), std::string::npos);
}

TEST_F(ReportLayoutTest, PicturesOtherThanBitmapsAreRecordedEmpty) {
    platform::TkwBitmap bitmap;
    bitmap.SetPixelFormat(platform::pf24bit);
    bitmap.SetSize(40, 20);
    platform::Bitmap black(40, 20, platform::pf24bit);
    black.Fill(platform::clBlack);
    bitmap.Assign(black);
    platform::Metafile metafile;
    auto prn = Make();
    prn->BeginReport();
    // The picture is stretched to the given 2 by 1 inches at 1 across and 2 down, whatever its 40
    // by 20 pixels would measure.
    prn->DrawGraphic({&bitmap, false, false, 40, 20}, 1, 2, 2, 1);
    prn->DrawGraphic({&metafile, false, false, 40, 20}, 1, 4, 2, 1);
    prn->DrawGraphic({&bitmap, false, false, 96, 48}, -1, 6, -1, -1);  // centred, own size
    const TMWPageList& page = *prn->Pages()->GetPage(1);
    std::vector<const TMWGraphic*> graphics;
    // Kind is what makes the cast valid, since the page keeps records of several kinds behind one
    // pointer type.
    for (const auto& c : page)
        if (c->Kind == ckGraphic) graphics.push_back(static_cast<const TMWGraphic*>(c.get()));
    // The metafile counts here as well: its record is kept, but with a null Picture.
    ASSERT_EQ(graphics.size(), 3u);
    EXPECT_NE(graphics[0]->Picture, nullptr);
    EXPECT_EQ(graphics[1]->Picture, nullptr);
    prn->EndReport();
    const QImage rendered = Render(1);
    // The band starts a tenth of an inch above the picture and ends two tenths below it, so a
    // wrong height would show rather than be cut off.
    const QRect drawn = Band(rendered, 1.9f, 1.3f);
    EXPECT_NEAR(drawn.left() / 72.0, 1, 0.03);
    EXPECT_NEAR(drawn.width() / 72.0, 2, 0.03);
    EXPECT_NEAR(drawn.height() / 72.0, 1, 0.03);
    // The place where the metafile was asked for stays blank.
    EXPECT_TRUE(Band(rendered, 3.9f, 1.3f).isNull());
    // 96 by 48 screen pixels are one inch by half an inch, centred on the paper.
    const QRect centred = Band(rendered, 5.9f, 1);
    EXPECT_NEAR(centred.width() / 72.0, 1, 0.03);
    EXPECT_NEAR(centred.center().x() / 72.0, 8.27 / 2, 0.05);
}

TEST_F(ReportLayoutTest, APolylineOfAnyLengthIsDrawnWhole) {
    for (size_t points : {50u, 150u, 400u}) {
        SCOPED_TRACE(points);
        std::vector<float> values;
        // A staircase across the page in screen pixels, one step a point.
        for (size_t i = 0; i < points; ++i) {
            // At 96 pixels an inch this starts at 0.5 inch and spreads over 6.5 inches. The last
            // point falls one step short, so 50 points end at 0.5 + 6.5 - 0.13 = 6.87 inches.
            values.push_back(48 + float(i) * 624 / float(points));
            // The heights alternate between 200 and 210 pixels, about 2.08 and 2.19 inches, which
            // fits the band checked below.
            values.push_back(float(200 + (i % 2) * 10));
        }
        auto prn = Make();
        prn->SetMeasurement(mtPixels);
        prn->BeginReport();
        prn->SetPenWidth(3);
        prn->PolyLine(values);
        prn->SetBrushColor(platform::clBlack);
        values.push_back(48);  // an odd last value is left out
        // Odd indexes hold the heights, so the polygon moves down three inches, clear of the line.
        // The extra value sits at an even index and is not touched.
        for (size_t i = 1; i < values.size(); i += 2) values[i] += 96 * 3;
        prn->Polygon(values);
        prn->EndReport();
        const QImage page = Render(1);
        const QRect line = Band(page, 2, 0.3f), polygon = Band(page, 5, 0.3f);
        EXPECT_NEAR(line.left() / 72.0, 0.5, 0.03);
        // A line cut off after some number of points would end further left, so the right edge
        // shows that all of them were drawn.
        EXPECT_NEAR(line.right() / 72.0, 0.5 + 6.5 - 6.5 / double(points), 0.05);
        EXPECT_NEAR(polygon.right() / 72.0, 0.5 + 6.5 - 6.5 / double(points), 0.05);
    }
}

}  // namespace
