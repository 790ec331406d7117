// Scanning through SANE's test back-end, enabled in a configuration folder of the test's own:
// the device list, the device chosen, and pictures of every frame layout it sends.
#include <QDialog>
#include <QListWidget>
#include <fstream>

#include "companions/imageeditor/Scanner.h"
#include "tests/companions/imageeditor/ImageEditorTestSupport.h"

namespace fs = std::filesystem;
using namespace rastiv;
using qeltest::ImageEditorTest;

namespace {

// SANE finds its configuration folder once a process, so every test of the program uses this
// one.
const fs::path& SaneConfigFolder() {
    static const qeltest::TempFolder folder("qel-rastiv-sane");
    return folder.Path();
}

// SANE's configuration: only the test back-end, set up as the case asks.
void WriteSaneConfig(const fs::path& folder, const std::string& settings) {
    fs::create_directories(folder);
    std::ofstream(folder / "dll.conf") << "test\n";
    std::ofstream(folder / "test.conf")
        << "number_of_devices 2\nresolution 25.0\nbr_x 80.0\nbr_y 100.0\n"
        << settings;
}

int DistinctColours(const QImage& image) {
    std::vector<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) {
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        }
    return int(seen.size());
}

}  // namespace

TEST_F(ImageEditorTest, AcquireScansFromTheSelectedSaneDevice) {
    const fs::path& config = SaneConfigFolder();
    qeltest::ScopedEnv saneConfig("SANE_CONFIG_DIR", config.string());
    WriteSaneConfig(config, "mode Color\ndepth 8\ntest-picture \"Color pattern\"\n");
    TMainForm& form = Start({});
    std::vector<std::string> listed;
    int32_t pick = 1;
    platform::TDialogRunner previous = platform::SetDialogRunner([&](QDialog& d) {
        auto* list = d.findChild<QListWidget*>();
        for (int i = 0; list && i < list->count(); ++i)
            listed.push_back(list->item(i)->text().toStdString());
        if (list) list->setCurrentRow(pick);
        return int32_t(QDialog::Accepted);
    });
    form.Action(actSelectScanner)->trigger();
    platform::SetDialogRunner(std::move(previous));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(listed[0].starts_with("test:0"));
    EXPECT_EQ(form.ScannerDevice(), "test:1");

    form.Action(actAcquire)->trigger();
    ASSERT_TRUE(RequestsOf(platform::TDialogKind::MessageDlg).empty())
        << RequestsOf(platform::TDialogKind::MessageDlg)[0]->Text;
    const QImage& shown = form.View().Image();
    // 80 by 100 millimetres at 25 dots an inch.
    EXPECT_NEAR(shown.width(), 79, 1);
    EXPECT_NEAR(shown.height(), 98, 1);
    EXPECT_GT(DistinctColours(shown), 4);
    EXPECT_TRUE(form.StatusText(1).startsWith("Size= " + QString::number(shown.width())));
    GrabWindow("rastiv-acquired.png");
}

TEST_F(ImageEditorTest, ScansOfEveryFrameLayoutBecomePictures) {
    const fs::path& config = SaneConfigFolder();
    qeltest::ScopedEnv saneConfig("SANE_CONFIG_DIR", config.string());
    struct Case {
        const char* Settings;
        QRgb Colour;  // of every pixel
    };
    const Case cases[] = {
        {"mode Gray\ndepth 1\ntest-picture \"Solid black\"\n", qRgb(0, 0, 0)},
        {"mode Gray\ndepth 16\ntest-picture \"Solid white\"\n", qRgb(255, 255, 255)},
        {"mode Color\ndepth 16\ntest-picture \"Solid white\"\n", qRgb(255, 255, 255)},
        // One frame a colour, each filling its own channel.
        {"mode Color\ndepth 8\nthree-pass true\ntest-picture \"Solid white\"\n",
         qRgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Settings);
        WriteSaneConfig(config, c.Settings);
        std::string error;
        const std::vector<TScannerDevice> devices = ScannerDevices(error);
        ASSERT_EQ(devices.size(), 2u) << error;
        QImage image;
        ASSERT_TRUE(ScanImage(devices[0].Name, image, error)) << error;
        EXPECT_NEAR(image.width(), 79, 1);
        EXPECT_NEAR(image.height(), 98, 1);
        EXPECT_EQ(DistinctColours(image), 1);
        EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF,
                  c.Colour & 0xFFFFFF);
    }
    // A device that is not there.
    std::string error;
    QImage image;
    EXPECT_FALSE(ScanImage("nothere:7", image, error));
    EXPECT_FALSE(error.empty());
}
