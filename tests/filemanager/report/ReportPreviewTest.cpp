// "Print Preview" and printing: zoom entries, page navigation and its keys, the page edit,
// printing from the preview with a page range, the progress window's Cancel between pages and
// while preparing, and the messages EndReport shows when a step fails.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <filesystem>
#include <functional>

#include "ReportFixtures.h"
#include "filemanager/report/PreviewForm.h"
#include "filemanager/report/PrintBarForm.h"
#include "platform/graphics/Bitmap.h"

using namespace qeldesk;
using qeltest::InkBox;

namespace {

// Fixture that stands in for the user at every dialog: the preview is handed to InPreview, the
// print dialog is answered from PrintRange, and other dialogs are rejected. All of it happens
// inside the call that opens the dialog, so a test must set InPreview and PrintRange before it
// calls EndReport.
class ReportPreviewTest : public qeltest::ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        // The runner captures this fixture, so it must not outlive it. The one that was installed
        // before is kept in Previous and put back in TearDown.
        Previous = platform::SetDialogRunner([this](QDialog& d) {
            if (auto* form = dynamic_cast<TPreviewForm*>(&d)) {
                // Form is set only while InPreview runs. Child, Shown and Page go through it, so
                // they can be used only from inside that hook.
                Form = form;
                if (InPreview) InPreview(*form);
                Form = nullptr;
                // Answered as if the user had closed the preview, once the hook is done.
                return int32_t(QDialog::Rejected);
            }
            if (auto* print = dynamic_cast<QPrintDialog*>(&d)) {
                ++PrintDialogs;
                // A first page of 0 in PrintRange plays the user who cancels the print dialog.
                if (!PrintRange.first) return int32_t(QDialog::Rejected);
                print->printer()->setPrintRange(QPrinter::PageRange);
                print->printer()->setFromTo(PrintRange.first, PrintRange.second);
                return int32_t(QDialog::Accepted);
            }
            return int32_t(QDialog::Rejected);
        });
    }
    void TearDown() override { platform::SetDialogRunner(std::move(Previous)); }

    // A report of `pages` pages, "one", "two", ... near the top of each.
    static void Record(TMWPrintObject& prn, int pages) {
        // The report is left open on its last page, with NewPage called only between pages: three
        // pages make two calls. EndReport is thus left to complete the last page, and a test can
        // still set hooks or failures before it calls EndReport.
        prn.BeginReport();
        prn.SetFont(Font(14));
        for (int p = 1; p <= pages; ++p) {
            if (p > 1) prn.NewPage();
            prn.WriteText("Page text " + std::to_string(p), 1, 1);
        }
    }
    // Only sets up the object. The preview itself appears when EndReport runs.
    std::unique_ptr<TMWPrintObject> MakePreview(Percentages start = P6_Full) {
        auto prn = Make();
        prn->Preview = true;
        prn->StartPercent = start;
        return prn;
    }
    template <class T>
    T* Child(const char* name) {
        T* c = Form->findChild<T*>(name);
        // EXPECT_NE because ASSERT_NE cannot be used in a function that returns a value. The name
        // goes into the message, as a misspelt child is otherwise hard to find.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Size of the page picture, not of the label around it, which the layout may stretch.
    QSize Shown() { return Child<QLabel>("DisplayPage")->pixmap().size(); }
    int Page() { return Form->GetCurrentPage(); }
    // Saves a grab of a window where QEL_RENDER_OUT points, or into the test's folder.
    std::string Grab(QWidget& w, const char* name) {
        // An empty QEL_RENDER_OUT counts as unset, so the picture then goes to the test's own
        // folder.
        const char* out = std::getenv("QEL_RENDER_OUT");
        const std::filesystem::path dir = out && *out ? std::filesystem::path(out) : Folder.Path();
        const std::string path = (dir / name).string();
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_TRUE(w.grab().save(QString::fromStdString(path)));
        return path;
    }

    platform::TDialogRunner Previous;
    std::function<void(TPreviewForm&)> InPreview;
    TPreviewForm* Form = nullptr;
    // The default end of 999 is above the page count of every report recorded here, so it means
    // the whole report.
    std::pair<int, int> PrintRange{1, 999};
    int PrintDialogs = 0;
};

// The labels are not the scales: "60 %" draws at 0.52. For that entry the width is 0.52 x 796.8 =
// 414.3, so 414 pixels, and the height 0.52 x 1123.2 = 584.1, so 584.
TEST_F(ReportPreviewTest, ZoomEntriesShowThePageAtTheirScale) {
    struct Case {
        Percentages entry;
        const char* label;
        float scale;
    };
    const Case cases[] = {{P2_Sixty, "60 %", 0.52f},
                          {P3_Seventy, "70 %", 0.64f},
                          {P4_Eighty, "80 %", 0.78f},
                          {P6_Full, "100 %", 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto prn = MakePreview(c.entry);
        Record(*prn, 1);
        // Guards the checks inside the hook. If the preview never opened, they would be skipped
        // without a failure.
        bool shown = false;
        // The hook refers to locals of this round, so each round must set a new one before its
        // EndReport.
        InPreview = [&](TPreviewForm& form) {
            shown = true;
            EXPECT_EQ(form.windowTitle(), "Print Preview");
            EXPECT_EQ(Child<QComboBox>("ZoomFactor")->currentText(), c.label);
            // A4 is 8.3 by 11.7 inches; the screen has 96 pixels an inch.
            EXPECT_EQ(Shown(), QSize(int(std::lround(c.scale * (96 * 8.3f))),
                                     int(std::lround(c.scale * (96 * 11.7f)))));
            EXPECT_FLOAT_EQ(prn->GetScale(), c.scale);
        };
        prn->EndReport();
        EXPECT_TRUE(shown);
    }
}

TEST_F(ReportPreviewTest, PlusAndMinusStopAtTheEndsOfTheZoomList) {
    struct Case {
        Percentages start;
        const char* keys;
        const char* label;
    };
    // "++" from "60 %" passes "70 %" and ends at "80 %". The first two cases push against an end
    // of the list and must stay where they are.
    const Case cases[] = {{P6_Full, "+", "100 %"},
                          {P2_Sixty, "-", "60 %"},
                          {P2_Sixty, "++", "80 %"},
                          {P6_Full, "-", "90 %"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        auto prn = MakePreview(c.start);
        Record(*prn, 1);
        InPreview = [&](TPreviewForm& form) {
            const QImage before = Child<QLabel>("DisplayPage")->pixmap().toImage();
            QTest::keyClicks(&form, c.keys);
            EXPECT_EQ(Child<QComboBox>("ZoomFactor")->currentText(), c.label);
            // True only for the cases whose expected label is the one they started with. There the
            // picture must also be unchanged, not just the text of the combo box.
            if (std::string(c.label) == (c.start == P6_Full ? "100 %" : "60 %")) {
                EXPECT_EQ(Child<QLabel>("DisplayPage")->pixmap().toImage(), before);
            }
        };
        prn->EndReport();
    }
}

TEST_F(ReportPreviewTest, PageKeysAndButtonsMoveWithinThePages) {
    struct Case {
        const char* name;
        std::vector<std::function<void()>> steps;
        int page;
    };
    // These three make steps to run later. The table is built before the preview exists, while
    // Form is still null, so each step captures the fixture and reads Form when it is called.
    auto key = [this](Qt::Key k) { return [this, k] { QTest::keyClick(Form, k); }; };
    auto click = [this](const char* b) { return [this, b] { Child<QToolButton>(b)->click(); }; };
    auto type = [this](const char* text) {
        return [this, text] {
            // The edit already holds the current page number. Without the clear, typing "2" would
            // add to it instead of replacing it.
            QLineEdit* edit = Child<QLineEdit>("PgNumb");
            edit->clear();
            QTest::keyClicks(edit, text);
            // Return is part of the step, so the cases test a number that was entered, not one
            // half typed.
            QTest::keyClick(edit, Qt::Key_Return);
        };
    };
    // Every case starts on page 1 of 3. "down then up" goes 1, 2, 3 and back to 2; "last,
    // previous" goes 3 and then 2. Typed numbers outside the pages end at the nearest one: 0 gives
    // 1 and 999 gives 3.
    const std::vector<Case> cases = {
        // Page Down goes forward and Page Up back, neither beyond the ends.
        {"page down", {key(Qt::Key_PageDown)}, 2},
        {"page down thrice",
         {key(Qt::Key_PageDown), key(Qt::Key_PageDown), key(Qt::Key_PageDown)},
         3},
        {"page up on the first", {key(Qt::Key_PageUp)}, 1},
        {"down then up", {key(Qt::Key_PageDown), key(Qt::Key_PageDown), key(Qt::Key_PageUp)}, 2},
        {"last", {click("LastPage")}, 3},
        {"last, previous", {click("LastPage"), click("PrevPage")}, 2},
        {"next past the last", {click("LastPage"), click("NextPage")}, 3},
        {"first", {click("LastPage"), click("FirstPage")}, 1},
        {"typed 0", {type("0")}, 1},
        {"typed 999", {type("999")}, 3},
        {"typed 2", {type("2")}, 2},
        {"letters are dropped", {type("x2y")}, 2},
    };
    auto prn = MakePreview(P2_Sixty);
    Record(*prn, 3);
    InPreview = [&](TPreviewForm&) {
        EXPECT_EQ(Child<QToolButton>("LastPage")->toolTip(), "last page (3)");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Back to page 1, so that a case does not depend on where the one before it ended.
            Child<QToolButton>("FirstPage")->click();
            for (const auto& step : c.steps) step();
            EXPECT_EQ(Page(), c.page);
            // The edit must follow the page as well, so after "999" it reads "3" and not what was
            // typed.
            EXPECT_EQ(Child<QLineEdit>("PgNumb")->text(), QString::number(c.page));
        }
    };
    prn->EndReport();
    // Numbers out of range and letters are put right silently, without a message to the user.
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ReportPreviewTest, PreviewShowsThePrintedPositionsAtItsZoom) {
    auto prn = MakePreview(P2_Sixty);
    prn->BeginReport();
    prn->SetFont(Font(14));
    // The third value, 2, is the left margin that the text is measured against below.
    prn->SetMargins(1, 10, 2, 6);
    prn->WriteText("MMMM", -5, 3);  // at the left margin
    prn->SetBrushColor(platform::RGBColor(0, 0, 255));
    prn->SetPenColor(platform::clBlack);
    // The ellipse is drawn as a bare outline. Were it filled here already, the blue in its middle
    // would prove nothing about FloodFill.
    prn->SetBrushStyle(platform::bsClear);
    prn->Ellipse(1, 5, 3, 7);
    prn->SetBrushStyle(platform::bsSolid);
    // Starts at the centre of the ellipse and spreads until it meets the border colour, so the
    // black outline has to be drawn first and be closed.
    prn->FloodFill(platform::clBlack, platform::fsBorder, 2, 6);
    InPreview = [&](TPreviewForm&) {
        const QImage page = Child<QLabel>("DisplayPage")->pixmap().toImage();
        // A margin of 2 inches is 2 x 96 x 0.52 pixels at "60 %".
        const QRect text = InkBox(page, QRect(0, int(2.9 * 96 * 0.52), page.width(), 30));
        // The strip searched is 30 rows from row 144. Text at 3 inches starts near row 150 and the
        // ellipse only near row 250, so the ink found is the text's. Its left edge should be near
        // 99.8; the 3 pixels allow for rounding and the space beside the first letter.
        EXPECT_NEAR(text.left(), 2 * 96 * 0.52, 3);
        // The ellipse is filled from its middle up to its outline.
        EXPECT_EQ(page.pixelColor(int(2 * 96 * 0.52), int(6 * 96 * 0.52)), QColor(0, 0, 255));
        // Half an inch from the left is outside the ellipse, which starts at 1 inch. White here
        // shows that the fill did not run out over the page.
        EXPECT_EQ(page.pixelColor(int(0.5 * 96 * 0.52), int(6 * 96 * 0.52)), QColor(Qt::white));
        Grab(*Form, "report-print-preview.png");
    };
    prn->EndReport();
}

TEST_F(ReportPreviewTest, PrintingFromAZoomedPreviewPrintsAtFullScale) {
    // The same page printed straight away, to compare with.
    auto direct = Make();
    Record(*direct, 3);
    direct->EndReport();
    // Measured now, because the file is removed before the second job writes to the same place.
    const QRect expected = InkBox(Render(2));
    // Otherwise a second job that wrote nothing would be checked against the first job's pages.
    std::filesystem::remove(Pdf);

    auto prn = MakePreview(P4_Eighty);
    prn->ShowPrintDialog = true;
    // Pages 2 and 3 of the report become pages 1 and 2 of the PDF, which is why the checks below
    // are one page off from the direct print.
    PrintRange = {2, 3};
    Record(*prn, 3);
    InPreview = [&](TPreviewForm&) {
        const QSize before = Shown();
        Child<QPushButton>("PrintBtn")->click();
        // Printing uses full scale, so the preview's own zoom has to be back in place afterwards:
        // label, scale and picture size.
        EXPECT_EQ(Child<QComboBox>("ZoomFactor")->currentText(), "80 %");
        EXPECT_FLOAT_EQ(prn->GetScale(), 0.78f);
        EXPECT_EQ(Shown(), before);
    };
    prn->EndReport();
    EXPECT_EQ(PrintDialogs, 1);
    ASSERT_EQ(PdfPages(), 2);
    // Equal ink bounds show that the 0.78 of the preview did not reach the paper.
    EXPECT_EQ(InkBox(Render(1)), expected);
    EXPECT_NE(PdfText(2).find("Page text 3"), std::string::npos);
}

TEST_F(ReportPreviewTest, CancelReachesTheProgressWindowOverTheModalPreview) {
    auto prn = MakePreview();
    prn->ShowProgress = true;
    // The progress window is reached through BeforePrint, the hook that runs when it is already
    // there but before its bar starts to count pages.
    prn->BeforePrint = [&](TMWPrintObject* p) {
        TPrintBarForm* bar = p->ProgressForm();
        QPushButton* cancel = bar->findChild<QPushButton*>("CancelBtn");
        QObject::connect(bar->findChild<QProgressBar*>("PrintBar"), &QProgressBar::valueChanged,
                         bar, [bar, cancel](int v) {
                             // With 4 pages the bar shows 50 after the second, 2 x 100 / 4.
                             if (v != 50) return;
                             // Through the window system, where a blocked window drops it.
                             const QPoint at = cancel->mapTo(bar, cancel->rect().center());
                             // The click goes to the window, not to the button, so its position is
                             // first mapped from the button to the bar.
                             QTest::mouseClick(bar->windowHandle(), Qt::LeftButton, {}, at);
                         });
    };
    Record(*prn, 4);
    InPreview = [&](TPreviewForm& form) {
        // Shown as exec shows it: modal over the application.
        form.setWindowModality(Qt::ApplicationModal);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        Child<QPushButton>("PrintBtn")->click();
        form.hide();
    };
    prn->EndReport();
    EXPECT_EQ(Messages, std::vector<std::string>{"Abort printing?"});
    // Two printed pages and the third, which had been begun; without the cancel there would be 4.
    EXPECT_EQ(PdfPages(), 3);
}

TEST_F(ReportPreviewTest, ACancelledPageRangePrintsNothing) {
    auto prn = Make();
    prn->ShowPrintDialog = true;
    // Makes the runner reject the print dialog.
    PrintRange = {0, 0};
    Record(*prn, 2);
    prn->EndReport();
    EXPECT_EQ(PrintDialogs, 1);
    EXPECT_FALSE(std::filesystem::exists(Pdf));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ReportPreviewTest, CancelBetweenPagesEndsTheJobThere) {
    struct Case {
        bool confirm;
        int pdfPages;
    };
    // The same click with both answers to the question. Yes leaves 3 pages, No lets all 5 be
    // printed.
    for (const Case& c : {Case{true, 3}, Case{false, 5}}) {
        SCOPED_TRACE(c.confirm);
        AnswerYes = c.confirm;
        Messages.clear();
        auto prn = Make();
        prn->ShowProgress = true;
        int cancels = 0, lastPages = 0, afterPrints = 0;
        prn->OnCancel = [&](TMWPrintObject*) { ++cancels; };
        prn->OnLastPage = [&](TMWPrintObject*) { ++lastPages; };
        prn->AfterPrint = [&](TMWPrintObject*) { ++afterPrints; };
        prn->BeforePrint = [&](TMWPrintObject* p) {
            TPrintBarForm* bar = p->ProgressForm();
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(bar->isVisible());
            EXPECT_EQ(bar->findChild<QLabel*>("PrintCaption")->text(), "Printing Report.......");
            QPushButton* cancel = bar->findChild<QPushButton*>("CancelBtn");
            EXPECT_TRUE(cancel->isVisible());
            // The user clicks Cancel as the bar reaches page 2 of 5.
            QObject::connect(bar->findChild<QProgressBar*>("PrintBar"), &QProgressBar::valueChanged,
                             bar, [this, bar, cancel](int v) {
                                 // Page 2 of 5 is 2 x 100 / 5 = 40. The signal comes only when the
                                 // value changes, so Cancel is clicked once.
                                 if (v != 40) return;
                                 Grab(*bar, "report-progress.png");
                                 cancel->click();
                             });
        };
        Record(*prn, 5);
        prn->EndReport();
        EXPECT_EQ(Messages, std::vector<std::string>{"Abort printing?"});
        // OnCancel stays silent for a job stopped while printing, but OnLastPage and AfterPrint
        // still come once each, with either answer. A cancel while preparing does call OnCancel,
        // as the next test shows.
        EXPECT_EQ(cancels, 0);
        EXPECT_EQ(lastPages, 1);
        EXPECT_EQ(afterPrints, 1);
        EXPECT_FALSE(prn->Active());
        EXPECT_EQ(prn->ProgressForm(), nullptr);
        // The page the printer had begun for page 3 stays empty.
        ASSERT_EQ(PdfPages(), c.pdfPages);
        EXPECT_NE(PdfText(2).find("Page text 2"), std::string::npos);
        // Page 3 is blank exactly when the user confirmed; after No it must carry its text.
        EXPECT_EQ(InkBox(Render(3)).isNull(), c.confirm);
    }
}

TEST_F(ReportPreviewTest, CancelWhilePreparingStopsTheReport) {
    auto prn = Make();
    prn->ShowProgress = true;
    prn->ShowCancelBtn = true;
    int cancels = 0;
    prn->OnCancel = [&](TMWPrintObject*) { ++cancels; };
    Record(*prn, 2);
    // The window is already there while pages are being recorded, before EndReport.
    TPrintBarForm* bar = prn->ProgressForm();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->findChild<QLabel*>("PrintCaption")->text(), "Preparing Report.......");
    bar->findChild<QPushButton*>("CancelBtn")->click();
    prn->NewPage();  // the click is seen between two pages
    EXPECT_EQ(Messages, std::vector<std::string>{"Abort printing?"});
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(prn->Active());
    // After the cancel the report is no longer active, so further writing and EndReport must do
    // nothing and leave no file.
    prn->WriteText("ignored", 1, 1);
    prn->EndReport();
    EXPECT_FALSE(std::filesystem::exists(Pdf));
    EXPECT_EQ(prn->ProgressForm(), nullptr);
}

// A report printer whose steps fail where a test asks.
class FailingPrintObject : public TMWPrintObject {
public:
    // There is no value for failure 3, which the test brings about with an output path that cannot
    // be written.
    int FailAt = 0;  // 1 completing the last page, 2 preparing, 4 cleaning up

protected:
    void DoNewPage() override {
        if (FailAt == 1) throw std::runtime_error("page");
        TMWPrintObject::DoNewPage();
    }
    void CloseProgress() override {
        // The real step runs before the throw, so the window is closed and the test can still
        // expect ProgressForm to be null. ClearReportLayout below keeps the same order.
        TMWPrintObject::CloseProgress();
        if (FailAt == 2) throw std::runtime_error("progress");
    }
    void ClearReportLayout() override {
        TMWPrintObject::ClearReportLayout();
        if (FailAt == 4) throw std::runtime_error("layout");
    }
};

TEST_F(ReportPreviewTest, EachFailingEndStepShowsItsMessageAndTheRestStillRuns) {
    struct Case {
        int failAt;
        const char* message;
        bool printed;
    };
    const Case cases[] = {{1, "Error in completing last page.", true},
                          {2, "Error preparing final report.", true},
                          {3, "Error showing/printing final report.", false},
                          {4, "Error cleaning up report pages.", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Messages.clear();
        // Removes the PDF of the round before, so that the check at the end speaks for this round
        // only.
        std::filesystem::remove(Pdf);
        auto prn = Make<FailingPrintObject>();
        prn->ShowProgress = true;
        // A size set by the caller, to see that it is still there after a step has failed.
        prn->Printer().setPageSize(QPageSize(QPageSize::A5));
        // A PDF in a folder that does not exist cannot be written.
        if (c.failAt == 3)
            prn->Printer().setOutputFileName(QString::fromStdString(Pdf + ".d/x.pdf"));
        Record(*prn, 2);
        // Set only after Record, so that the page breaks of the recording itself cannot run into
        // the failure.
        prn->FailAt = c.failAt;
        prn->EndReport();
        // Exactly one message: the steps after the failed one ran and had nothing to report.
        EXPECT_EQ(Messages, std::vector<std::string>{c.message});
        EXPECT_FALSE(prn->Active());
        EXPECT_EQ(prn->ProgressForm(), nullptr);
        EXPECT_EQ(prn->Printer().pageLayout().pageSize().id(), QPageSize::A5);
        EXPECT_EQ(std::filesystem::exists(Pdf), c.printed);
    }
}

}  // namespace
