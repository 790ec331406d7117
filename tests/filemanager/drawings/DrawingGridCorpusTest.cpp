// The program's drawings with the real engine: the thumbnail grid of the sample folder and a
// sample drawing in the quick view, each grabbed to a PNG to be looked at.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSet>
#include <QToolButton>

#include "WindowFixture.h"
#include "engine/Exports.h"
#include "filemanager/common/CadClient.h"
#include "filemanager/drawings/DrawingThumbnails.h"
#include "filemanager/drawings/ImagePreviews.h"
#include "filemanager/window/ClockTimer.h"
#include "filemanager/window/FileFilters.h"
#include "filemanager/window/ThumbGrid.h"
#include "filemanager/window/ThumbPanel.h"
#include "filemanager/window/ThumbStore.h"
#include "tests/support/Corpus.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

int Colours(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
    return int(seen.size());
}

class DrawingCorpusTest : public qeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The corpus folder that holds the most drawings.
        std::map<fs::path, int> counts;
        for (const char* ext : {".dwg", ".dxf"})
            for (const fs::path& file : qeltest::CorpusFiles(ext)) ++counts[file.parent_path()];
        for (const auto& [folder, count] : counts)
            if (count > Drawings) Folder = folder, Drawings = count;
        if (Folder.empty()) GTEST_SKIP() << "no drawings in the corpus folder (set QEL_CORPUS)";
        CadExports() = {fshowcad, fresizecad,  fclosecad,       fDrawBmp,
                        fFreeBmp, fCancelDraw, fDrawBmpOnThread};
        RegisterImagePreviews();
        RegisterDrawingThumbnails();
    }
    void TearDown() override {
        WindowTest::TearDown();
        CadExports() = {};
        PictureMakers() = {};
    }
    void Save(const QImage& image, const std::string& name) {
        image.save(QString::fromStdString((PictureFolder() / name).native()));
    }
    // The first R2004 drawing of the folder, which keeps a stored preview framed in blue.
    std::string R2004Drawing() const {
        for (const fs::path& file : qeltest::CorpusFiles(".dwg"))
            if (file.parent_path() == Folder && qeltest::DwgVersionText(file) == "AC1018")
                return file.filename().string();
        return {};
    }
    fs::path Folder;
    int Drawings = 0;
};

TEST_F(DrawingCorpusTest, EveryDrawingOfTheFolderGetsAThumbnail) {
    Make();
    Show(1280, 900);
    // The default filter leaves DXF files as icons.
    Frv->Filters().SetThumbKinds(Frv->Filters().ThumbKinds() + ".DXF .PLT ");
    // Sanitizer builds draw many times slower: no drawing of the folder is to be given up.
    Frv->ThumbPanel().SetTimeLimit(std::chrono::minutes(10));
    for (const char* view : {"tbLarge", "tbSmall"}) {
        SCOPED_TRACE(view);
        Frv->findChild<QToolButton*>(view)->click();
        Frv->GoToPath(Folder.native());
        QTRY_VERIFY_WITH_TIMEOUT(!Frv->ThumbnailPassRunning(), 600000);
        ASSERT_TRUE(Frv->ThumbPanel().Grid()->isVisible());
        QApplication::processEvents();
        Save(Frv->grab().toImage(), std::string("corpus-grid-") + view + ".png");
        int drawings = 0;
        for (int32_t i = 0; i < Frv->FileList().Count(); ++i) {
            const TFileObject& r = *Frv->FileList()[i];
            if (r.Kind != fkDwg && r.Kind != fkDxf) continue;
            SCOPED_TRACE(r.Name);
            ++drawings;
            EXPECT_FALSE(r.NoThumbnail);
            const QImage large = Frv->ThumbStore().StoredPicture(r, true);
            ASSERT_EQ(large.size(), Frv->ThumbPanel().LargeSize());
            // More than ground, frame and a grey cross, but for a new empty drawing (about 30 KB).
            if (fs::file_size(Folder / r.Name) > 50000) {
                EXPECT_GT(Colours(large), 3);
            }
        }
        EXPECT_EQ(drawings, Drawings);
    }
}

TEST_F(DrawingCorpusTest, AStoredPreviewFillsThePreviewImage) {
    Make();
    Show(1280, 900);
    Frv->GoToPath(Folder.native());
    QTRY_VERIFY_WITH_TIMEOUT(!Frv->ThumbnailPassRunning(), 600000);
    const std::string drawing = R2004Drawing();
    if (drawing.empty()) GTEST_SKIP() << "no R2004 drawing in " << Folder;
    Select(drawing);
    const QImage picture = Frv->Image1->pixmap().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(Colours(picture), 3);
    EXPECT_EQ(picture.pixel(0, picture.height() / 2), qRgb(0, 0, 255));  // framed R2004 blue
}

TEST_F(DrawingCorpusTest, ADrawingInTheQuickView) {
    Make();
    Show(1280, 900);
    Frv->Action(MainAction::btnFastview)->setChecked(true);
    Frv->GoToPath(Folder.native());
    QTRY_VERIFY_WITH_TIMEOUT(!Frv->ThumbnailPassRunning(), 600000);
    const std::string drawing = R2004Drawing();
    if (drawing.empty()) GTEST_SKIP() << "no R2004 drawing in " << Folder;
    Select(drawing);
    QTRY_VERIFY_WITH_TIMEOUT(Frv->Panel2->findChild<QWidget*>("fastdwg"), 5000);
    QWidget* view = Frv->Panel2->findChild<QWidget*>("fastdwg");
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 60000);
    QTest::qWait(200);
    Save(Frv->grab().toImage(), "corpus-quick-view.png");
    EXPECT_GT(Colours(view->grab().toImage()), 3);
    EXPECT_EQ(view->size(), Frv->Panel2->size());
}

}  // namespace
