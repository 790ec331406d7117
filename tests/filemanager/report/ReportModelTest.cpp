// The report printer's document model: paging in the detail band, the font stack, margins and
// their fall-backs, paper codes, and the caller's units, read back from the printed PDF.
#include <QPageLayout>
#include <cmath>

#include "ReportFixtures.h"
#include "filemanager/report/ReportPages.h"
#include "platform/graphics/Metafile.h"

using namespace qeldesk;
using qeltest::InkBox;

namespace {

class ReportModelTest : public qeltest::ReportTest {
protected:
    // Three pages whose lines run from the detail top at 1 inch to above 10 inches.
    void CheckPages(float lh);
};

// Lines written at GetYPosition after each NextLine, as a list report writes its rows.
void WriteLines(TMWPrintObject& prn, int count) {
    for (int i = 0; i < count; ++i) {
        prn.NextLine();
        prn.WriteText("Line " + std::to_string(i), -5, prn.GetYPosition());
    }
}

TEST_F(ReportModelTest, AutomaticPagingBreaksBeforeTheDetailBottom) {
    // Rows after NextLine at GetYPosition, or texts on the next line by the marker Y = -1.
    for (bool marker : {false, true}) {
        SCOPED_TRACE(marker);
        auto prn = Make();
        prn->BeginReport();
        prn->SetFont(Font(12));
        prn->SetAutomaticPaging(true);
        prn->SetDetailTopBottom(1, 10);
        const float lh = prn->GetLineHeight();
        // The lines one page holds: the next line must end above the detail bottom.
        int perPage = 0;
        for (float y = 1 - lh + lh; !(10 < y + lh); y += lh) ++perPage;
        if (marker) {
            for (int i = 0; i < perPage * 2 + 3; ++i) prn->WriteText("Line", -5, -1);
        } else {
            WriteLines(*prn, perPage * 2 + 3);
        }
        EXPECT_EQ(prn->ReportPageTotal(), 3);
        prn->EndReport();
        CheckPages(lh);
    }
}

void ReportModelTest::CheckPages(float lh) {
    ASSERT_EQ(PdfPages(), 3);
    const QImage one = Render(1), two = Render(2);
    const QRect ink1 = InkBox(one), ink2 = InkBox(two);
    EXPECT_GE(ink1.top(), 72);
    EXPECT_LT(ink1.top(), int((1 + lh / 2) * 72));
    EXPECT_LE(ink1.bottom(), 10 * 72);
    EXPECT_GT(ink1.bottom(), int((10 - 2 * lh) * 72));
    // The new page starts at the detail top.
    EXPECT_EQ(ink2.top(), ink1.top());
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ReportModelTest, WithoutPagingOverflowingLinesPileUpAtThePrintableBottom) {
    auto prn = Make();
    prn->BeginReport();
    prn->SetFont(Font(12));
    prn->SetDetailTopBottom(1, 10);
    WriteLines(*prn, 80);
    // The last line, wider than the others, lands on the pile where it can be seen.
    const std::string wide(30, 'W');
    prn->NextLine();
    prn->WriteText(wide, -5, prn->GetYPosition());
    const float width = prn->PixelsToInchesX(prn->GetTextWidth(wide));
    const float lh = prn->GetLineHeight();
    EXPECT_EQ(prn->ReportPageTotal(), 1);
    prn->EndReport();
    ASSERT_EQ(PdfPages(), 1);
    const QImage page = Render(1);
    // A4 is 11.69 inches high; the printer leaves half an inch at the bottom.
    const float printableBottom = 297 / 25.4f - 0.5f;
    const QRect pile =
        InkBox(page, QRect(0, int((printableBottom - lh) * 72), page.width(), int(lh * 72) + 1));
    EXPECT_NEAR(pile.right() / 72.0, 0.5 + width, 0.1);
    EXPECT_LE(InkBox(page).bottom(), int(printableBottom * 72) + 1);
}

TEST_F(ReportModelTest, TheEleventhPushSavesNothingAndLaterPopsDoNothing) {
    struct Case {
        int pushes;
        bool popRestores;
    };
    for (const Case& c : {Case{10, true}, Case{11, false}}) {
        SCOPED_TRACE(c.pushes);
        auto prn = Make();
        prn->BeginReport();
        prn->SetFont(Font(10));
        for (int i = 1; i < c.pushes; ++i) prn->PushFont();
        prn->SetFont(Font(20));
        const int32_t twenty = prn->GetLineHeightPixels();
        prn->PushFont();
        prn->SetFont(Font(30));
        const int32_t thirty = prn->GetLineHeightPixels();
        prn->PopFont();
        EXPECT_EQ(prn->GetLineHeightPixels(), c.popRestores ? twenty : thirty);
        EXPECT_EQ(prn->FontDepth(), c.popRestores ? c.pushes - 1 : c.pushes);
        for (int i = 0; i < 5; ++i) prn->PopFont();
        if (!c.popRestores) {
            EXPECT_EQ(prn->GetLineHeightPixels(), thirty);
        }
        prn->EndReport();
    }
}

TEST_F(ReportModelTest, MarginsWiderThanThePaperFallBackToThePrintableEdges) {
    struct Case {
        float left, right;
        float expectLeft;  // inches where a text at the left margin starts
    };
    // 1 + 7.5 is wider than the 8.3-inch paper; 1 + 7 is not.
    for (const Case& c : {Case{1, 7.5f, 0.5f}, Case{1, 7, 1}, Case{0, 7, 0.5f}}) {
        SCOPED_TRACE(c.right);
        auto prn = Make();
        prn->BeginReport();
        prn->SetFont(Font(12));
        prn->SetMargins(1, 10, c.left, c.right);
        prn->WriteText("IIII", -5, 2);
        prn->EndReport();
        const QRect ink = InkBox(Render(1));
        EXPECT_NEAR(ink.left() / 72.0, c.expectLeft, 0.06);
    }
}

TEST_F(ReportModelTest, PaperSizesKeepTheirPrinterCodes) {
    struct Case {
        PaperSizes paper;
        int code;
        const char* pdfSize;  // as pdfinfo reports the page
    };
    const Case cases[] = {{PAPER_ENV_C3, 29, "918"},
                          {PAPER_ENV_C5, 28, "459"},
                          {PAPER_LETTER, 1, "612 x 792"},
                          {PAPER_A4, 9, "595"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(PaperSizeTable(c.paper).Code, c.code);
        PaperSizes back;
        ASSERT_TRUE(PaperOfCode(c.code, back));
        EXPECT_EQ(back, c.paper);
        auto prn = Make();
        prn->Printer().setPageSize(QPageSize(QPageSize::A5));
        prn->PaperSize = c.paper;
        prn->BeginReport();
        EXPECT_EQ(prn->Printer().pageLayout().pageSize().windowsId(), c.code);
        prn->WriteText("x", 1, 1);
        prn->EndReport();
        const std::string info = PdfInfo();
        const size_t line = info.find("Page size:");
        ASSERT_NE(line, std::string::npos);
        EXPECT_EQ(info.substr(line, info.find('\n', line) - line).find(c.pdfSize), size_t(17))
            << info;
        // The printer has its own paper back.
        EXPECT_EQ(prn->Printer().pageLayout().pageSize().id(), QPageSize::A5);
    }
}

TEST_F(ReportModelTest, PrinterSettingsGiveThePaperAndOrientation) {
    auto prn = Make();
    prn->Printer().setPageSize(QPageSize(QPageSize::Legal));
    prn->Printer().setPageOrientation(QPageLayout::Landscape);
    prn->ReadPrinterSettings();
    EXPECT_EQ(prn->PaperSize, PAPER_LEGAL);
    EXPECT_EQ(prn->Orientation, poLandscape);
    EXPECT_FALSE(prn->Active());
}

TEST_F(ReportModelTest, MillimetresAndPixelsPrintAsTheirInches) {
    struct Case {
        MeasureType unit;
        float perInch;
    };
    std::vector<QRect> boxes;
    for (const Case& c : {Case{mtInches, 1}, Case{mtMM, 25.4f}, Case{mtPixels, 96}}) {
        auto prn = Make();
        prn->BeginReport();
        prn->SetMeasurement(c.unit);
        prn->SetFont(Font(14));
        const float u = c.perInch;
        prn->WriteText("Measured", 1.5f * u, 2 * u);
        prn->DrawLine(3, 1 * u, 3 * u, 5 * u, 3 * u);
        prn->SetBrushColor(platform::clBlack);
        prn->Ellipse(2 * u, 4 * u, 3 * u, 5 * u);
        prn->EndReport();
        const QImage page = Render(1);
        boxes.push_back(InkBox(page, QRect(0, 0, page.width(), int(2.6 * 72))));
        boxes.push_back(InkBox(page, QRect(0, int(2.6 * 72), page.width(), 72)));
        boxes.push_back(InkBox(page, QRect(0, int(3.6 * 72), page.width(), 2 * 72)));
        ASSERT_FALSE(boxes.back().isNull());
    }
    for (size_t i = 3; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect& inches = boxes[i % 3];
        EXPECT_LE(std::abs(boxes[i].left() - inches.left()), 1);
        EXPECT_LE(std::abs(boxes[i].top() - inches.top()), 1);
        EXPECT_LE(std::abs(boxes[i].right() - inches.right()), 1);
        EXPECT_LE(std::abs(boxes[i].bottom() - inches.bottom()), 1);
    }
}

TEST_F(ReportModelTest, FontChangesShareOneRecordForEachFont) {
    auto prn = Make();
    prn->BeginReport();
    for (int i = 0; i < 50; ++i) {
        prn->SetFont(Font(10));
        prn->SetFont(Font(10, true));
    }
    ASSERT_NE(prn->Pages(), nullptr);
    EXPECT_EQ(prn->Pages()->FontCount(), 2u);
    prn->EndReport();
}

}  // namespace
