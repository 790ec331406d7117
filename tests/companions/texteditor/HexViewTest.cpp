/*
 * Checks the hex viewer window through the text of its rows. Each test builds a Tfhex from a
 * switch and a path, activates it by hand so that it loads the file, and then asks its view for
 * size and rows. The files are a small one, one cut short while shown, a missing one and a sparse
 * one of 6 GiB.
 */
#include <sys/resource.h>
#include <QEvent>

#include "EditorTestSupport.h"
#include "companions/texteditor/HexView.h"

namespace fs = std::filesystem;
using namespace qeltedit;
using qeltest::EditorTest;

namespace {

// sendEvent delivers at once, so the file is loaded when this returns, without a shown window or a
// window manager.
void Activate(Tfhex& window) {
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activate);
}

TEST_F(EditorTest, HexViewerShowsSixteenBytesARowFromTheFirst) {
    std::string bytes;
    // Bytes 60 to 99, 0x3C to 0x63: two full rows of sixteen and a third of eight.
    for (int i = 0; i < 40; ++i) bytes += char(i + 60);
    std::string bin = File("file.bin", bytes);
    Tfhex window({"/h", bin}, "");
    EXPECT_EQ(window.View()->DataSize(), 0);  // loaded on activation
    Activate(window);
    THexView* view = window.View();
    ASSERT_EQ(view->DataSize(), 40);
    EXPECT_EQ(view->RowCount(), 3);
    EXPECT_EQ(view->RowText(0),
              "0x00000000  3C 3D 3E 3F 40 41 42 43 44 45 46 47 48 49 4A 4B  <=>?@ABCDEFGHIJK");
    // 36 characters are the 12 of the offset column and eight cells of three.
    EXPECT_EQ(view->RowText(2).left(36), "0x00000020  5C 5D 5E 5F 60 61 62 63 ");
    EXPECT_TRUE(view->RowText(2).endsWith("\\]^_`abc"));
    // Activated again after scrolling: the file is read anew, from its first byte.
    window.resize(794, 120);
    view->ScrollToRow(2);
    // Twenty bytes make two rows, so the row scrolled to no longer exists after the reload.
    qeltest::WriteAll(bin, std::string(20, 'z'));
    Activate(window);
    EXPECT_EQ(view->DataSize(), 20);
    EXPECT_EQ(view->TopRow(), 0);
    window.resize(794, 480);
    window.show();
    QApplication::processEvents();
    fs::path folder = qeltest::GrabFolder(Dir());
    EXPECT_TRUE(window.grab().save(QString::fromStdString((folder / "qeltedit-hex.png").string())));
}

TEST_F(EditorTest, HexViewerOfAFileCutShortReadsNoFurther) {
    std::string bin = File("cut.bin", std::string(20000, 'a'));
    Tfhex window({"/h", bin}, "");
    Activate(window);
    ASSERT_EQ(window.View()->DataSize(), 20000);
    fs::resize_file(bin, 10);  // by another program, while shown
    EXPECT_TRUE(window.View()->RowText(0).endsWith("aaaaaaaaaa"));
    // The hex column shows the letter as 61, so the ten letters counted come from the text column
    // alone.
    EXPECT_EQ(window.View()->RowText(0).count('a'), 10);
    // Row 1000 starts at byte 16000, far past the new end at 10.
    EXPECT_FALSE(window.View()->RowText(1000).contains('a'));
    window.View()->ScrollToRow(1000);
    // Painting rows whose bytes are gone must not end the process; touching mapped pages past the
    // end of a file raises SIGBUS.
    window.show();
    QApplication::processEvents();
}

TEST_F(EditorTest, HexViewerOfAMissingFileIsEmpty) {
    Tfhex window({"/h", (Dir() / "none.bin").string()}, "");
    Activate(window);
    EXPECT_EQ(window.View()->DataSize(), 0);
    EXPECT_TRUE(Requests.empty());
    EXPECT_EQ(window.windowTitle(), "Calvor Hex Viewer");
}

TEST_F(EditorTest, HexViewerMapsAHugeFileWithoutReadingIt) {
    fs::path big = Dir() / "sparse.bin";
    { std::ofstream(big, std::ios::binary) << "head"; }
    constexpr int64_t size = int64_t(6) << 30;
    // Growing the file leaves a hole that takes almost no disk space and reads as zeros, shown as
    // dots.
    fs::resize_file(big, size);
    Tfhex window({"-h", big.string()}, "");
    Activate(window);
    THexView* view = window.View();
    ASSERT_EQ(view->DataSize(), size);
    EXPECT_TRUE(view->RowText(0).endsWith("head............"));
    // 6 GiB is 0x180000000, so the last row starts sixteen bytes earlier and its offset needs nine
    // digits.
    EXPECT_EQ(view->RowText(view->RowCount() - 1).left(12), "0x17FFFFFF0 ");
    view->ScrollToRow(view->RowCount() - 1);
    window.show();
    QApplication::processEvents();
    // Read whole, the file would have taken gigabytes.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // The peak is that of the whole process, earlier tests included; the limit is 1 GiB.
    EXPECT_LT(usage.ru_maxrss, 1024 * 1024);  // kilobytes
}

}  // namespace
