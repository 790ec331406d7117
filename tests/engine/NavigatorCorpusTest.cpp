// Every drawing of the corpus shown in an offscreen navigator: loaded by its extension, fitted,
// and painted as the renderer itself draws the same file under the same view. The navigator's
// pictures go to QEL_RENDER_OUT when it is set.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "CAD/pictures/DwgImage.h"
#include "CAD/pictures/DxfImage.h"
#include "NavigatorFixtures.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"
#include "tests/support/Golden.h"

using namespace navtest;
namespace fs = std::filesystem;

namespace {

// The navigator is resized to this and the reference bitmap is made with it, so pixel (x, y) is
// the same point in both pictures.
constexpr int kWidth = 640, kHeight = 480;

// Turns a relative path into one flat file name: "plans/hall 2" becomes "plans_hall_2". The cast
// to unsigned char is needed because isalnum is undefined for negative values, which the bytes of
// a non-ASCII name can have.
std::string SafeName(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return name;
}

// The same file read by a second image and drawn through the navigator's draw matrix into the
// navigator's picture rectangle, on the navigator's background.
platform::Bitmap RendererPicture(const fs::path& file, const TkwCADImage& shown,
                                 const TRect& pictureRect) {
    platform::Bitmap b(kWidth, kHeight);
    std::unique_ptr<platform::TGraphic> g = platform::TPicture::CreateGraphic(file.string());
    auto* image = dynamic_cast<TkwCADImage*>(g.get());
    if (!image) return b;
    image->LoadFromFile(file.string());
    image->SetCustomDraw(false);
    image->SmoothText = shown.SmoothText;
    // The matrix is read from the shown image as it stands, so the navigator has to be fitted
    // before this runs; a zoom between the grab and this call would make the two pictures differ.
    image->SetDrawMatrix(shown.DrawMatrix());
    image->SetVisibleArea({kWidth, kHeight});
    platform::Canvas& c = b.GetCanvas();
    // Draw is given the picture rectangle, but the comparison covers the whole client, so the
    // margins need the background colour too.
    c.SetBrush({image->BackgroundColor(), platform::bsSolid});
    c.FillRect({0, 0, kWidth, kHeight});
    image->Draw(c, {pictureRect.Left, pictureRect.Top, pictureRect.Right, pictureRect.Bottom});
    return b;
}

platform::Bitmap FromQImage(const QImage& image) {
    platform::Bitmap b(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            b.SetPixel(x, y, platform::RGBColor(qRed(p), qGreen(p), qBlue(p)));
        }
    return b;
}

class NavigatorCorpus : public NavigatorTest {
protected:
    static void SetUpTestSuite() {
        App();
        RegisterDxfImageFormat();
        RegisterDwgImageFormat();
    }
    void SetUp() override {
        NavigatorTest::SetUp();
        RegisterDxfImageFormat();
        RegisterDwgImageFormat();
        // This has to follow the base SetUp, which makes a new navigator of 300 x 200 for the
        // test.
        nav->resize(kWidth, kHeight);
        nav->SetDoubleBuffered(true);
    }
};

TEST_F(NavigatorCorpus, EveryDrawingLoadsFitsAndPaintsAsTheRendererDraws) {
    // The viewer opens a file by its extension.
    std::vector<fs::path> files = qeltest::CorpusFiles(".dxf");
    for (fs::path& f : qeltest::CorpusFiles(".dwg")) files.push_back(std::move(f));
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf or .dwg");
    const char* env = std::getenv("QEL_RENDER_OUT");
    qeltest::VersionTally checked;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        // When the helper returns false, the file stays out of the tally and of the picture
        // checks, and the loop goes on.
        if (!qeltest::LoadsOrIsRefused(file, [&] { nav->LoadFromFile(file.string()); })) continue;
        TkwCADImage* image = nav->CADImage();
        ASSERT_NE(image, nullptr);
        checked.Add(
            GetDWGVersionName(TkwDWGVersion(image->Converter()->HeadVarStruct().Version), false));
        EXPECT_EQ(image->CurrentLayout(), image->GetLayout(0));
        nav->FitToSize();
        const TRect r = nav->PictureRect();
        EXPECT_GE(r.Left, 0);
        EXPECT_GE(r.Top, 0);
        EXPECT_LE(r.Right, kWidth);
        EXPECT_LE(r.Bottom, kHeight);
        // isVisibleTo asks whether the bar would show if the navigator did. The navigator is not
        // shown in this test, so isVisible would be false whatever the fit had done.
        EXPECT_FALSE(nav->HorzScrollBar()->isVisibleTo(nav.get()));
        const QImage grabbed = nav->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const platform::Bitmap shown = FromQImage(grabbed);
        const platform::Bitmap reference = RendererPicture(file, *image, r);
        // Counts pixels, not channels: a pixel adds 1 when its difference is above the channel
        // tolerance, and the file fails when more such pixels turn up than the pixel tolerance
        // allows.
        int bad = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                bad += qeltest::GoldenChannelDifference(shown.Pixel(x, y), reference.Pixel(x, y)) >
                       qeltest::kGoldenChannelTolerance;
        EXPECT_LE(bad, qeltest::kGoldenPixelTolerance);
        if (env && *env) {
            // The name is built from the path below the corpus folder, so drawings of the same
            // name in different folders keep separate pictures.
            const std::string stem =
                SafeName(fs::relative(file, qeltest::CorpusFolder()).replace_extension().string());
            fs::create_directories(env);
            EXPECT_TRUE(grabbed.save(
                QString::fromStdString((fs::path(env) / ("navigator-" + stem + ".png")).string())));
        }
    }
    std::cout << "[ corpus   ] navigator: " << checked.Text() << "\n";
}

}  // namespace
