// How the detail list looks on screen: selection, grid lines, columns, icons, and the bars
// around it.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "WindowFixture.h"
#include "filemanager/window/DrivePanel.h"
#include "filemanager/window/ListViewLook.h"
#include "filemanager/window/ThumbGrid.h"
#include "filemanager/window/ThumbPanel.h"
#include "filemanager/window/WindowSettings.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

// Each test works on a live window: it fills a scratch folder, has the fixture build the window
// with Make, shows it and fills the list where needed, and then compares grabbed pixels, widget
// geometry or the checked state of actions. Frv is used only after Make, so changes to the
// settings come between Make and the checks.
class ListLookTest : public qeltest::WindowTest {};

// The settings' form of a colour: $00BBGGRR.
int32_t SettingsColor(const QColor& c) {
    // Red goes into the lowest byte, the reverse of a QRgb, so c.rgb() would swap red and blue.
    // For example (255, 128, 0) gives 0x0080FF. Alpha is dropped and the top byte stays zero.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Sum of the channel differences, from 0 for equal colours to 765 between black and white; alpha
// does not count.
int Distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

TEST_F(ListLookTest, SelectedRowStandsOutWithEveryLookOfTheList) {
    for (const char* n : {"a.dwg", "b.dwg", "c.dwg", "d.dwg"}) File(n);
    Make();
    Show();
    List();
    // As a background this is the hardest case: a selection painted in the plain highlight colour
    // would vanish into it, with a distance of 0.
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    // The top byte is set, which no result of SettingsColor has, so this value cannot be mistaken
    // for a plain colour.
    constexpr int32_t clWindow = int32_t(0xFF000005);
    struct Look {
        const char* Name;
        int32_t Background;
    } backgrounds[] = {{"window", clWindow},
                       {"highlight", SettingsColor(highlight)},
                       {"black", 0x000000},
                       {"white", 0xFFFFFF}};
    for (const Look& look : backgrounds) {
        // The three low bits switch grid, hot tracking and bold, so 0 to 7 covers every
        // combination; 5, for instance, is grid and bold without hot tracking.
        for (int options = 0; options < 8; ++options) {
            TViewLook shown = Frv->Settings().Look();
            shown.LstBackGround = look.Background;
            shown.ListGridLines = options & 1;
            shown.ListHotTracking = options & 2;
            shown.LstFontBold = options & 4;
            Frv->Settings().SetLook(shown);
            Select("b.dwg");
            // The viewport is grabbed rather than the whole list because visualItemRect answers in
            // viewport coordinates; with the header in the picture the rows would be shifted.
            QImage shot = Frv->ListView1->viewport()->grab().toImage();
            // The empty end of the rows, where only background and selection are drawn.
            int x = shot.width() - 12;
            QRect selected = Frv->ListView1->visualItemRect(Row("b.dwg"));
            QRect other = Frv->ListView1->visualItemRect(Row("c.dwg"));
            QRgb in = shot.pixel(x, selected.center().y());
            QRgb out = shot.pixel(x, other.center().y());
            std::string what = std::string(look.Name) + (options & 1 ? " grid" : "") +
                               (options & 2 ? " hot" : "") + (options & 4 ? " bold" : "");
            EXPECT_GT(Distance(in, out), 100) << what;
            if (options & 1) {
                // QRect::bottom() is the last pixel row still inside the item. The line is
                // compared with the middle of the same unselected row, and a fainter contrast is
                // enough than for the selection.
                QRgb line = shot.pixel(x, other.bottom());
                EXPECT_GT(Distance(line, out), 20) << what << ": grid lines are drawn";
            }
        }
    }
}

TEST_F(ListLookTest, ColumnsFitTheirTextsAndTheLastFillsTheList) {
    File("a-drawing-with-a-rather-long-name-of-many-words.dwg", std::string(123456, 'x'));
    File("b.dwg");
    Make();
    TViewLook look = Frv->Settings().Look();
    look.LstFontBold = true;
    Frv->Settings().SetLook(look);
    Show();
    List();
    QTreeWidget* list = Frv->ListView1;
    QFontMetrics bold(list->font());
    // The metrics above measure the list's own font. If the bold setting had not reached it, the
    // widths below would be checked against narrower text, so the test stops here.
    ASSERT_TRUE(list->font().bold());
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        for (int c : {1, 2})
            EXPECT_LT(bold.horizontalAdvance(list->topLevelItem(i)->text(c)), list->columnWidth(c))
                << list->topLevelItem(i)->text(c).toStdString() << " is cut";
    // An exact sum rules out both a gap after the last column and an overflow that would need
    // scrolling.
    int used = 0;
    for (int c = 0; c < list->columnCount(); ++c) used += list->columnWidth(c);
    EXPECT_EQ(used, list->viewport()->width()) << "the last column fills the list";
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    // A wider window gives the room to the last column.
    int description = list->columnWidth(DescriptionColumn);
    Frv->resize(1600, 800);
    // The resize must be processed before the column width is read again.
    QApplication::processEvents();
    EXPECT_GT(list->columnWidth(DescriptionColumn), description);
}

TEST_F(ListLookTest, NoEmptyBarsAndNoProgressWithoutWork) {
    File("a.dwg");
    Make();
    Show();
    Frv->InitOnFirstIdle({Dir.native()});
    // Keeps the event loop running until the thumbnail pass ends; checked earlier, the progress
    // panel could still be showing rightly.
    QTRY_VERIFY(!Frv->ThumbnailPassRunning());
    EXPECT_FALSE(Frv->stpanel->isVisible()) << "the progress shows only while work runs";
    EXPECT_TRUE(Frv->statusBar()->isVisible());
    // Every shown bar on top sits in one row, but for the drive bar in its own below.
    EXPECT_TRUE(Frv->MPDrivePanel1->HasButtons());
    EXPECT_GT(Frv->dfsdrivebar->y(), Frv->ToolBar1->y());
    for (QToolBar* bar : Frv->findChildren<QToolBar*>()) {
        // Hidden bars and bars docked elsewhere are skipped, as their position says nothing about
        // the top row.
        if (bar != Frv->dfsdrivebar && bar->isVisible() &&
            Frv->toolBarArea(bar) == Qt::TopToolBarArea) {
            EXPECT_EQ(bar->y(), Frv->ToolBar1->y()) << bar->objectName().toStdString();
        }
    }
    Frv->findChild<QToolButton*>("tbList")->click();
    EXPECT_FALSE(Frv->stpanel->isVisible());
}

TEST_F(ListLookTest, ViewButtonStaysPressedForTheViewThatIsOn) {
    File("a.dwg");
    Make();
    Show();
    List();
    auto* list = Frv->findChild<QToolButton*>("tbList");
    // The second click hits a button that is already on; a plain toggle would switch it off there.
    for (int click = 0; click < 2; ++click) {
        list->click();
        EXPECT_TRUE(Frv->Action(MainAction::tbList)->isChecked()) << "click " << click;
        EXPECT_TRUE(Frv->ListView1->isVisible());
    }
    for (MainAction view : {MainAction::tbLarge, MainAction::tbSmall}) {
        // The action's name is also the object name of its button, which is how findChild gets it.
        const char* name = MainActionDef(view).Name;
        Frv->findChild<QToolButton*>(name)->click();
        EXPECT_TRUE(Frv->Action(view)->isChecked()) << name;
        EXPECT_FALSE(Frv->Action(MainAction::tbList)->isChecked()) << name;
        EXPECT_TRUE(Frv->ThumbPanel().Grid()->isVisible()) << name;
        EXPECT_FALSE(Frv->ListView1->isVisible()) << name;
    }
}

// Without any icon theme the program's own icons still tell the kinds apart.
class FallbackIconsTest : public ListLookTest {
protected:
    void SetUp() override {
        ListLookTest::SetUp();
        // The icon theme is state of the whole process, so the old values are saved before they
        // are overwritten.
        FPaths = QIcon::themeSearchPaths();
        FTheme = QIcon::themeName();
        // An empty folder as the only search path leaves no theme to be found. It lies under Root,
        // so the base SetUp has to run first.
        fs::create_directories(Root / "no-themes");
        QIcon::setThemeSearchPaths({QString::fromStdString((Root / "no-themes").string())});
        QIcon::setThemeName("none");
    }
    void TearDown() override {
        // Without this, later tests in the same process would run without their icon theme.
        QIcon::setThemeSearchPaths(FPaths);
        QIcon::setThemeName(FTheme);
        ListLookTest::TearDown();
    }

private:
    QStringList FPaths;
    QString FTheme;
};

TEST_F(FallbackIconsTest, FoldersDrawingsPicturesAndDocumentsLookDifferent) {
    fs::create_directory(Dir / "sub");
    for (const char* n : {"a.dwg", "b.dxf", "c.plt", "d.png", "e.jpg", "f.pdf", "g.txt", "h.bin"})
        File(n);
    Make();
    List();
    // Renders the icon so that images are compared by their pixels. A missing row gives a null
    // image, which differs from any real icon and so fails the comparison within its kind.
    auto picture = [&](const char* name) {
        QTreeWidgetItem* row = Row(name);
        return row ? row->icon(0).pixmap(16, 16).toImage() : QImage();
    };
    struct Kind {
        const char* Name;
        std::vector<const char*> Files;
    } kinds[] = {{"folder", {"sub"}},
                 {"drawing", {"a.dwg", "b.dxf", "c.plt"}},
                 {"picture", {"d.png", "e.jpg"}},
                 {"document", {"f.pdf", "g.txt"}},
                 {"other", {"h.bin"}}};
    for (const Kind& k : kinds) {
        // Two null images are equal, so without this stop a kind with no icons at all would pass
        // the next check.
        ASSERT_FALSE(picture(k.Files[0]).isNull()) << k.Name << " has an icon";
        for (const char* same : k.Files)
            EXPECT_EQ(picture(same), picture(k.Files[0])) << same << " is a " << k.Name;
        for (const Kind& other : kinds) {
            // Both references point into the same array, so comparing addresses skips only the
            // kind itself. The first file stands for its kind, since the loop above has matched
            // the others to it.
            if (&other != &k) {
                EXPECT_NE(picture(k.Files[0]), picture(other.Files[0]))
                    << k.Name << " and " << other.Name << " look alike";
            }
        }
    }
}

}  // namespace
