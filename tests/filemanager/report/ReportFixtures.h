#pragma once
// A report printer that prints into a PDF file, the messages it shows, and what poppler's tools
// read back from the PDF: page count and size, text, and pages rendered at 72 pixels an inch.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "filemanager/report/PrintObject.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestApp.h"

namespace qeltest {

inline std::string RunTool(const std::string& command) {
    std::string out;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The ink of a rendered page: the box of its dark pixels within an area (empty when none). A
// line one printer pixel wide renders light grey.
inline QRect InkBox(const QImage& page, QRect area = {}, int below = 160) {
    if (area.isNull()) area = page.rect();
    area &= page.rect();
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(page.pixel(x, y)) < below) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication<QApplication>("test_filemanager_report");
        Pdf = (Folder.Path() / "report.pdf").string();
        Answerer = std::make_unique<platform::TScopedDialogAnswerer>(
            [this](const platform::TDialogRequest& r) {
                Messages.push_back(r.Text);
                return platform::TDialogAnswer{AnswerYes ? platform::mrYes : platform::mrNo, {}};
            });
    }

    // A report printer that prints straight into the PDF, at 300 pixels an inch on A4 with
    // half-inch printable offsets, in a 12-point font.
    template <class T = qeldesk::TMWPrintObject>
    std::unique_ptr<T> Make() {
        auto prn = std::make_unique<T>();
        prn->ShowProgress = false;
        prn->ShowPrintDialog = false;
        prn->Preview = false;
        prn->PaperSize = qeldesk::PAPER_A4;
        QPrinter& printer = prn->Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(Pdf));
        printer.setResolution(300);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
        return prn;
    }
    static platform::TFont Font(int32_t points, bool bold = false) {
        platform::TFont f;
        f.Name = "DejaVu Sans";
        f.PixelsPerInch = 72;
        f.SetSize(points);
        if (bold) f.Style = {platform::fsBold};
        return f;
    }

    int PdfPages() const {
        const std::string info = RunTool("pdfinfo '" + Pdf + "'");
        const size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }
    std::string PdfInfo() const { return RunTool("pdfinfo '" + Pdf + "'"); }
    std::string PdfText(int page) const {
        return RunTool("pdftotext -layout -f " + std::to_string(page) + " -l " +
                       std::to_string(page) + " '" + Pdf + "' -");
    }
    // Page n (1-based) at 72 pixels an inch, one pixel a point.
    QImage Render(int page) const {
        const std::string prefix = (Folder.Path() / ("page" + std::to_string(page))).string();
        RunTool("pdftoppm -gray -r 72 -singlefile -f " + std::to_string(page) + " -l " +
                std::to_string(page) + " '" + Pdf + "' '" + prefix + "'");
        return QImage(QString::fromStdString(prefix + ".pgm"));
    }

    TempFolder Folder{"qel-report"};
    std::string Pdf;
    std::vector<std::string> Messages;
    bool AnswerYes = true;
    std::unique_ptr<platform::TScopedDialogAnswerer> Answerer;
};

}  // namespace qeltest
