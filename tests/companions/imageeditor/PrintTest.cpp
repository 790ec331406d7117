// Printing: the lenient numbers of the print dialog, where the picture lands on the page, and a
// print into a PDF file through the printer set-up, the page rendered back and measured.
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <cstdlib>

#include "companions/imageeditor/PrintDialog.h"
#include "platform/core/IniFile.h"
#include "tests/companions/imageeditor/ImageEditorTestSupport.h"

using namespace rastiv;
using qeltest::ImageEditorTest;

TEST(PrintLayout, NumbersAreReadWithAPointOrAComma) {
    struct Case {
        const char* Text;
        double Value;
    };
    // The fallback of -7 equals none of the valid values, so a rejected text cannot pass for a
    // parsed one. Blanks around a number are accepted, but a second decimal mark makes the whole
    // text invalid, even at the end as in "1.5,".
    const Case cases[] = {{"0,5", 0.5}, {"0.5", 0.5}, {" 2 ", 2},    {"1,25", 1.25},
                          {"abc", -7},  {"", -7},     {"1,2,3", -7}, {"1.5,", -7}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(LenientNumber(c.Text, -7), c.Value) << c.Text;
}

TEST(PrintLayout, ThePictureIsPlacedInsideTheMargins) {
    const QSizeF page(8.5, 11);
    TPrintSettings s;  // margins of 1 inch, centred, fitted
    struct Case {
        TPrintSize Size;
        int32_t Column, Row;
        QRectF Expected;
    };
    // Margins of 1 leave an area of 6.5 by 9 inches, and 200 by 100 pixels at 100 per inch measure
    // 2 by 1. Fitting scales to the full width, giving a height of 3.25 and a top of 1 + (9 -
    // 3.25) / 2 = 3.875. Column and Row run from 0 to 2 for near edge, centre and far edge.
    const Case cases[] = {
        {psFitToPage, 1, 1, QRectF(1, 1 + (9 - 6.5 / 2) / 2, 6.5, 6.5 / 2)},
        {psStretchToPage, 0, 0, QRectF(1, 1, 6.5, 9)},
        {psNormal, 0, 0, QRectF(1, 1, 2, 1)},
        {psNormal, 2, 2, QRectF(7.5 - 2, 10 - 1, 2, 1)},
        {psSpecified, 0, 2, QRectF(1, 10 - 3, 4, 3)},
    };
    for (const Case& c : cases) {
        s.Size = c.Size;
        s.Column = c.Column;
        s.Row = c.Row;
        // Width and Height are set for every case, yet the expected sizes show that they count for
        // psSpecified alone.
        s.Width = 4;
        s.Height = 3;
        const QRectF r = PrintRect(page, s, QSize(200, 100), 100);
        EXPECT_NEAR(r.left(), c.Expected.left(), 1e-9) << int(c.Size);
        EXPECT_NEAR(r.top(), c.Expected.top(), 1e-9) << int(c.Size);
        EXPECT_NEAR(r.width(), c.Expected.width(), 1e-9) << int(c.Size);
        EXPECT_NEAR(r.height(), c.Expected.height(), 1e-9) << int(c.Size);
    }
}

TEST_F(ImageEditorTest, PrintingIntoAPdfPutsThePictureWhereTheDialogSays) {
    QImage black(100, 50, QImage::Format_RGB32);
    black.fill(Qt::black);
    TMainForm& form = Start({Picture("black.png", black)});
    const std::filesystem::path pdf = Dir() / "page.pdf";
    Answer = [&](const platform::TDialogRequest& r) {
        return platform::TDialogAnswer{r.Kind == platform::TDialogKind::Print ? 1 : 0,
                                       pdf.string()};
    };
    // The set-up has to run before the print, because it stores the output file that the print
    // then uses.
    form.Action(actPrinterSetup)->trigger();
    ASSERT_TRUE(std::filesystem::exists(form.PrinterSetupFile()));
    EXPECT_EQ(platform::TIniFile(form.PrinterSetupFile()).ReadString("Printer", "OutputFile", ""),
              pdf.string());
    int shown = 0;
    // The runner stands in for showing dialogs modally: it fills in the print dialog and accepts
    // it, and rejects other dialogs.
    const platform::TDialogRunner old = platform::SetDialogRunner([&](QDialog& d) {
        auto* print = dynamic_cast<TfPrint*>(&d);
        if (!print) return int32_t(QDialog::Rejected);
        ++shown;
        print->show();
        print->Edit(peTop)->setText("0,5");
        print->Edit(peLeft)->setText("0.5");
        print->Positions()->button(0)->click();
        // The enum value doubles as the list index, so the entries must keep the order of the
        // enum.
        print->SizeList()->setCurrentIndex(psSpecified);
        print->Edit(peWidth)->setText("2");
        print->Edit(peHeight)->setText("1");
        QApplication::processEvents();
        if (const char* out = std::getenv("QEL_RENDER_OUT"))
            print->grab().save(QString(out) + "/rastiv-print.png");
        EXPECT_EQ(print->Settings().Top, 0.5);
        EXPECT_EQ(print->Settings().Left, 0.5);
        return int32_t(QDialog::Accepted);
    });
    form.Action(actPrint)->trigger();
    // Restored before the fatal checks, which may leave the test early, since the runner refers to
    // local variables.
    platform::SetDialogRunner(old);
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftoppm is not installed: the page is not rendered back";
    // With -singlefile the tool adds just ".png" to this prefix, without a page number.
    const std::string prefix = (Dir() / "page").string();
    ASSERT_EQ(
        std::system(
            ("pdftoppm -r 72 -png -singlefile '" + pdf.string() + "' '" + prefix + "'").c_str()),
        0);
    QImage page(QString::fromStdString(prefix + ".png"));
    ASSERT_FALSE(page.isNull());
    // Starts as a null rectangle, so uniting it with the first dark pixel gives exactly that
    // pixel, and later ones stretch it to the bounding box of the picture.
    QRect dark;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 64) dark |= QRect(x, y, 1, 1);
    // Half an inch from the top and left, two inches by one, at 72 pixels an inch.
    EXPECT_NEAR(dark.left(), 36, 2);
    // Two pixels of tolerance, about 0.03 inch, leave room for rounding and softened edges.
    EXPECT_NEAR(dark.top(), 36, 2);
    EXPECT_NEAR(dark.width(), 144, 2);
    EXPECT_NEAR(dark.height(), 72, 2);
}
