// Pictures of image files and metafiles placed into thumbnail bitmaps, built from files made in
// the test: JPEG reductions by the decoder, small pictures centred on grey, metafiles centred or
// stretched on white, PCX through our own reader, and the desktop's cached thumbnails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QIcon>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <filesystem>
#include <iostream>

#include "TestSupport.h"
#include "filemanager/drawings/ImagePreviews.h"
#include "filemanager/drawings/PictureFitting.h"
#include "filemanager/drawings/ShellThumbnails.h"
#include "filemanager/window/FileIcons.h"
#include "platform/graphics/QtImages.h"
#include "tests/support/Corpus.h"

namespace fs = std::filesystem;
using namespace qeldesk;
using platform::Bitmap;

namespace {

// Makes picture files in a private folder, loads them into bitmaps of known size and colour, and
// compares single pixels with places worked out from the fitting rule. Wmf, Encoded and Filled
// produce the contents, Write stores them, and Load runs the loader for the small bitmap alone or
// for both. The colour around a picture tells which way it was placed: grey for thumbnails, white
// for stretched metafiles and album pages, and the old content where nothing was filled. The last
// test applies the same rules to JPEG files of the corpus.
constexpr platform::TColor GreyImage = platform::RGBColor(128, 128, 128);

// A placeable metafile of width x height pixels (96 units an inch) filled with one colour and
// no outline.
std::vector<uint8_t> Wmf(uint16_t width, uint16_t height, platform::TColor colour) {
    std::vector<uint16_t> records;
    auto record = [&](uint16_t function, std::vector<uint16_t> params) {
        // A record's size is counted in 16-bit words and includes its own three: two for the size,
        // low word first, and one for the function. The window origin with two parameters has size
        // 5.
        uint32_t size = uint32_t(3 + params.size());
        records.insert(records.end(), {uint16_t(size), uint16_t(size >> 16), function});
        records.insert(records.end(), params.begin(), params.end());
    };
    record(0x020B, {0, 0});                                                     // window origin
    // Metafile parameters are stored last argument first, so the height comes before the width.
    record(0x020C, {height, width});                                            // window extent
    // The colour is split into two words, the low one first.
    record(0x02FC, {0, uint16_t(colour & 0xFFFF), uint16_t(colour >> 16), 0});  // solid brush
    record(0x02FA, {5, 0, 0, 0, 0});                                            // no pen
    // Objects are numbered in the order of their creation, so 0 selects the brush and 1 the pen.
    // Both must be selected before the rectangle is drawn.
    record(0x012D, {0});
    record(0x012D, {1});
    record(0x041B, {height, width, 0, 0});  // rectangle: bottom, right, top, left
    record(0x0000, {});
    uint16_t placeable[11] = {0xCDD7, 0x9AC6, 0, 0, 0, width, height, 96, 0, 0, 0};
    // The last word of the placeable header is a checksum, the exclusive or of the ten words
    // before it, so it must be worked out after the size is in place.
    for (int i = 0; i < 10; ++i) placeable[10] ^= placeable[i];
    std::vector<uint16_t> words(placeable, placeable + 11);
    // The total counts the 9 words of the standard header and the records, but not the placeable
    // header in front.
    const uint32_t total = uint32_t(9 + records.size());
    // After the total come the number of objects, 2, and the size of the largest record: the
    // pen's, with 3 + 5 = 8 words. A longer record added above needs a larger number here.
    words.insert(words.end(), {1, 9, 0x0300, uint16_t(total), uint16_t(total >> 16), 2, 8, 0, 0});
    words.insert(words.end(), records.begin(), records.end());
    std::vector<uint8_t> bytes;
    // Words are written low byte first, whatever the byte order of the machine.
    for (uint16_t w : words) bytes.insert(bytes.end(), {uint8_t(w), uint8_t(w >> 8)});
    return bytes;
}

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string Encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // With -1 the format's default quality is used.
    writer.setQuality(quality);
    // A format that cannot be written is reported here, but the helper still returns what it has,
    // and the test goes on with it.
    EXPECT_TRUE(writer.write(image));
    return bytes.toStdString();
}

QImage Filled(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class ImagePreviewsTest : public qeltest::PrivateHome {
protected:
    void SetUp() override {
        PrivateHome::SetUp();
        Dir = Root / "pictures";
        fs::create_directories(Dir);
        RegisterImagePreviews();
    }
    void TearDown() override {
        // Registering changes a table shared by the process, so it is emptied for the tests that
        // follow.
        PictureMakers() = {};
        PrivateHome::TearDown();
    }
    std::string Folder() const { return Dir.native() + "/"; }
    void Write(const std::string& name, const std::string& bytes) {
        qeltest::WriteFile(Dir / name, bytes);
    }
    // The pictures of a file into bitmaps that start white, as the thumbnail pass makes them.
    bool Load(const std::string& name, Bitmap& small, Bitmap* large = nullptr) {
        // The request needs a second bitmap even when only the small one is wanted; this one fills
        // the place and the flag in the request says that it does not count.
        Bitmap unused;
        TPictureRequest request{Folder(), name, large != nullptr, small, large ? *large : unused};
        return LoadPreviewBitmap(request);
    }
    static Bitmap White(int w, int h) {
        Bitmap b(w, h, platform::pf24bit);
        b.Fill(platform::clWhite);
        return b;
    }

    fs::path Dir;
};

TEST(PictureFitting, FitsByTheSideThatIsReachedFirst) {
    // The smaller of the two ratios decides. For 300 x 100 in 70 x 52 the width is reached first,
    // and the height of 23.3 becomes 24, which starts at (52 - 24) / 2 = 14. A 10 x 10 picture
    // grows to 50 x 50, so the function also enlarges; keeping small pictures unscaled is left to
    // its callers. An empty picture gives an empty rectangle instead of a division by zero.
    struct Case {
        QRect Frame, Picture;
        bool Centre;
        QRect Fitted;
    } cases[] = {
        {QRect(0, 0, 100, 50), QRect(0, 0, 10, 10), true, QRect(25, 0, 50, 50)},
        {QRect(0, 0, 100, 50), QRect(0, 0, 10, 10), false, QRect(0, 0, 50, 50)},
        {QRect(0, 0, 100, 75), QRect(0, 0, 4000, 3000), true, QRect(0, 0, 100, 75)},
        {QRect(0, 0, 70, 52), QRect(0, 0, 300, 100), true, QRect(0, 14, 70, 24)},
        {QRect(10, 20, 30, 30), QRect(0, 0, 1, 3), true, QRect(20, 20, 10, 30)},
        {QRect(0, 0, 10, 10), QRect(0, 0, 0, 0), true, QRect(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitRectKeepAspect(c.Frame, c.Picture, c.Centre), c.Fitted)
            << c.Picture.width() << " x " << c.Picture.height();
}

TEST_F(ImagePreviewsTest, JpegIsReducedByTheDecoderAgainstTheThumbnail) {
    // The reduction changes when the picture has more than 4, 16 or 64 times the thumbnail's 7500
    // pixels, and equality does not count. 800 x 600 is 480000, exactly 64 times, and gets 1/4;
    // 801 x 600 is 480600 and gets 1/8. A side that does not divide is rounded up: 801 / 8 gives
    // 101.
    struct Case {
        int W, H;
        QSize Decoded;
    } cases[] = {
        {4000, 3000, {500, 375}},  // 1600 times the 100 x 75 thumbnail: 1/8
        {801, 600, {101, 75}},     // just over 64 times: 1/8
        {800, 600, {200, 150}},    // 64 times: 1/4
        {400, 300, {200, 150}},    // 16 times: 1/2
        {201, 150, {101, 75}},     // just over 4 times: 1/2
        {200, 150, {200, 150}},    // 4 times: whole
    };
    for (const Case& c : cases) {
        std::string jpeg = Encoded(Filled(c.W, c.H, QColor(40, 90, 200)), "jpeg");
        Bitmap decoded = DecodeJpegScaled(
            {reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()}, 100 * 75);
        EXPECT_EQ(QSize(decoded.Width(), decoded.Height()), c.Decoded) << c.W << " x " << c.H;
    }
    Write("big.jpg", Encoded(Filled(4000, 3000, QColor(40, 90, 200)), "jpeg"));
    Bitmap small = White(100, 75);
    ASSERT_TRUE(Load("big.jpg", small));
    const QColor middle = platform::ToQImage(small).pixelColor(50, 37);
    // JPEG does not keep colours exactly, so a small difference is allowed.
    EXPECT_NEAR(middle.blue(), 200, 6);
    EXPECT_NEAR(middle.red(), 40, 6);
}

TEST_F(ImagePreviewsTest, SmallPicturesLandUnscaledInTheMiddleOnGrey) {
    QImage picture = Filled(50, 50, QColor(255, 0, 0));
    // The blue corner marks where the picture starts. Red one pixel further along the diagonal
    // shows that it was not enlarged.
    picture.setPixelColor(0, 0, QColor(0, 0, 255));
    Write("small.png", Encoded(picture, "png"));
    Bitmap small = White(100, 100);
    Bitmap large = White(180, 113);
    ASSERT_TRUE(Load("small.png", small, &large));
    // 50 x 50 in 100 x 100 covers 25 to 74 both ways, so the pixels on either side of each edge
    // are checked.
    EXPECT_EQ(small.Pixel(24, 24), GreyImage);
    EXPECT_EQ(small.Pixel(25, 25), platform::RGBColor(0, 0, 255));
    EXPECT_EQ(small.Pixel(26, 26), platform::RGBColor(255, 0, 0));
    EXPECT_EQ(small.Pixel(74, 74), platform::RGBColor(255, 0, 0));
    EXPECT_EQ(small.Pixel(75, 75), GreyImage);
    // In 180 x 113 the picture starts at column (180 - 50) / 2 = 65 and at row 31, half of 63
    // rounded down.
    EXPECT_EQ(large.Pixel(65, 31), platform::RGBColor(0, 0, 255));
    EXPECT_EQ(large.Pixel(64, 31), GreyImage);
}

TEST_F(ImagePreviewsTest, LargePicturesAreReducedIntoTheMiddle) {
    for (const char* name : {"wide.png", "wide.bmp", "wide.tif", "wide.ppm"}) {
        std::string ext = fs::path(name).extension().native().substr(1);
        Write(name,
              Encoded(Filled(300, 100, QColor(0, 120, 0)), ext == "tif" ? "tiff" : ext.c_str()));
        Bitmap small = White(70, 52);
        ASSERT_TRUE(Load(name, small)) << name;
        // 300 x 100 into 70 x 52: 70 x 24 in rows 14 to 37.
        EXPECT_EQ(small.Pixel(35, 5), GreyImage) << name;
        // Scaling may shift the green a little, so it gets a tolerance; red is zero in every
        // source pixel and must stay so.
        EXPECT_NEAR(platform::GetGValue(small.Pixel(35, 25)), 120, 3) << name;
        EXPECT_EQ(platform::GetRValue(small.Pixel(35, 25)), 0) << name;
        EXPECT_EQ(small.Pixel(35, 45), GreyImage) << name;
    }
}

TEST_F(ImagePreviewsTest, MetafilesAreCentredAsTheyAreOrStretchedOnWhite) {
    const platform::TColor blue = platform::RGBColor(0, 0, 255);
    Write("small.wmf", Text(Wmf(40, 20, blue)));
    Bitmap small(100, 100, platform::pf24bit);
    // Yellow is neither the metafile's blue nor the white of a stretched one, so each pixel tells
    // whether it was drawn, filled or left.
    small.Fill(platform::RGBColor(255, 255, 0));  // what the target held
    ASSERT_TRUE(Load("small.wmf", small));
    EXPECT_EQ(small.Pixel(50, 50), blue);
    // 40 x 20 in the middle of 100 x 100 covers columns 30 to 69 and rows 40 to 59. The samples
    // stay a pixel or so away from the edges, where drawing may round.
    EXPECT_EQ(small.Pixel(31, 41), blue);
    EXPECT_EQ(small.Pixel(29, 50), platform::RGBColor(255, 255, 0)) << "not filled first";
    EXPECT_EQ(small.Pixel(50, 38), platform::RGBColor(255, 255, 0));
    Write("big.wmf", Text(Wmf(400, 100, blue)));
    Bitmap target(100, 100, platform::pf24bit);
    target.Fill(platform::RGBColor(255, 255, 0));
    ASSERT_TRUE(Load("big.wmf", target));
    EXPECT_EQ(target.Pixel(50, 50), blue);
    // 400 x 100 is reduced to 100 x 25, about rows 37 to 62, so row 10 is outside the picture and
    // must have been filled.
    EXPECT_EQ(target.Pixel(50, 10), platform::clWhite) << "stretched on white";
}

TEST_F(ImagePreviewsTest, PcxGoesThroughOurReader) {
    // 8 x 4, 256 colours, every pixel index 1 with the palette at the end.
    std::string pcx(128, '\0');
    // The header gives the last column and row, 7 and 3, rather than sizes, and says 8 bits a
    // pixel in one plane with 8 bytes a row.
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    pcx[8] = 7;
    pcx[10] = 3;
    pcx[65] = 1;
    pcx[66] = 8;
    // A byte with its two top bits set is a run, and the low six bits are its length: 0xE0 is 0xC0
    // + 32, the 8 x 4 = 32 pixels of the whole picture. The run passes the ends of rows, which the
    // reader has to allow.
    pcx += std::string{char(0xE0), 1};
    // This byte announces the palette of 256 x 3 bytes, which must be the last 768 bytes of the
    // file.
    pcx += '\x0C';
    for (int i = 0; i < 256; ++i)
        pcx += i == 1 ? std::string("\xFF\x80\x00", 3) : std::string(3, '\0');
    // The extension is in capitals, so the choice of the reader must not depend on case.
    Write("a.PCX", pcx);
    Bitmap small = White(70, 52);
    ASSERT_TRUE(Load("a.PCX", small));
    EXPECT_EQ(small.Pixel(35, 26), platform::RGBColor(255, 128, 0));
    EXPECT_EQ(small.Pixel(2, 2), GreyImage);
}

TEST_F(ImagePreviewsTest, UnreadableFilesLeaveTheBitmapsAlone) {
    Write("broken.png", "not a picture");
    Write("broken.jpg", "\xFF\xD8\xFF garbage");
    Write("broken.pcx", "\x0A\x05");
    Write("broken.wmf", "\x01\x00");
    Write("empty.png", "");
    for (const char* name :
         {"broken.png", "broken.jpg", "broken.pcx", "broken.wmf", "empty.png", "missing.png"}) {
        Bitmap small = White(70, 52);
        EXPECT_FALSE(Load(name, small)) << name;
        // White, not grey, is expected: the background may be filled only after the file has been
        // decoded, or a failure would leave a half-made thumbnail.
        EXPECT_EQ(small.Pixel(35, 26), platform::clWhite) << name;
    }
}

TEST_F(ImagePreviewsTest, AlbumPicturesFitOnWhite) {
    Write("small.png", Encoded(Filled(10, 10, QColor(255, 0, 0)), "png"));
    Bitmap page = White(40, 40);
    // The page starts in a colour of its own, so the white near the corner shows that the whole
    // page is filled. It also shows that the picture keeps its 10 x 10, as an enlarged one would
    // cover the corner.
    page.Fill(platform::RGBColor(1, 2, 3));
    ASSERT_TRUE(LoadAlbumPicture(Folder(), "small.png", page));
    EXPECT_EQ(page.Pixel(20, 20), platform::RGBColor(255, 0, 0));
    EXPECT_EQ(page.Pixel(2, 2), platform::clWhite);
}

TEST_F(ImagePreviewsTest, IconOnGrey) {
    QLabel label;
    label.resize(100, 80);
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::red);
    DrawIconPicture(QIcon(pixmap), &label);
    QImage shown = label.pixmap().toImage();
    EXPECT_EQ(shown.size(), QSize(100, 80));
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(128, 128, 128));
    EXPECT_EQ(shown.pixelColor(50, 40), QColor(255, 0, 0));
    // The icon covers columns 34 to 65 of 100, so column 33 is the last grey one on its left.
    EXPECT_EQ(shown.pixelColor(33, 40), QColor(128, 128, 128));
}

TEST_F(ImagePreviewsTest, DesktopThumbnailsCountOnlyWhileCurrent) {
    const std::string path = Folder() + "a report ü.pdf";
    Write("a report ü.pdf", "%PDF-1.4");
    // The first 7 characters are the scheme with its slashes; the folder has to follow unescaped.
    EXPECT_EQ(ThumbnailUri(path).substr(0, 7 + Folder().size()), "file://" + Folder());
    EXPECT_NE(ThumbnailUri(path).find("a%20report%20%C3%BC.pdf"), std::string::npos);
    struct stat st {};
    // The time must be read after the file is written, as the thumbnail is valid only for exactly
    // this time.
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    QImage thumbnail = Filled(128, 64, QColor(0, 0, 200));
    thumbnail.setText("Thumb::URI", QString::fromStdString(ThumbnailUri(path)));
    thumbnail.setText("Thumb::MTime", QString::number(st.st_mtime));
    // The desktop's cache names a thumbnail by the MD5 of the file's URI in hexadecimal, so the
    // test and the loader must build the same URI down to its escapes.
    const std::string name = QCryptographicHash::hash(QByteArray::fromStdString(ThumbnailUri(path)),
                                                      QCryptographicHash::Md5)
                                 .toHex()
                                 .toStdString();
    const fs::path cached = Root / "cache" / "thumbnails" / "normal" / (name + ".png");
    qeltest::WriteFile(cached, Encoded(thumbnail, "png"));
    Bitmap small = White(70, 52);
    Bitmap large = White(180, 113);
    TPictureRequest request{Folder(), "a report ü.pdf", true, small, large};
    ASSERT_TRUE(LoadShellThumbnail(request));
    // The small bitmap is replaced by one of the fitted size: 128 x 64 in 70 x 52 becomes 70 x 35,
    // without a margin. The large one keeps its size and gets grey around the picture.
    EXPECT_EQ(small.Width(), 70) << "fitted into 70 x 52";
    EXPECT_EQ(small.Height(), 35);
    EXPECT_EQ(small.Pixel(30, 20), platform::RGBColor(0, 0, 200));
    EXPECT_EQ(large.Pixel(90, 56), platform::RGBColor(0, 0, 200));
    EXPECT_EQ(large.Pixel(90, 5), GreyImage);
    // A thumbnail of an older state of the file does not count.
    thumbnail.setText("Thumb::MTime", QString::number(st.st_mtime - 10));
    // The same cache file is overwritten, so only the recorded time differs from the thumbnail
    // accepted above.
    qeltest::WriteFile(cached, Encoded(thumbnail, "png"));
    Bitmap again = White(70, 52);
    TPictureRequest stale{Folder(), "a report ü.pdf", false, again, large};
    EXPECT_FALSE(LoadShellThumbnail(stale));
    EXPECT_EQ(again.Width(), 70);
}

using ImagePreviewsCorpusTest = ImagePreviewsTest;

// Every JPEG of the corpus tree is decoded at the reduction its size calls for and fills a
// thumbnail.
TEST_F(ImagePreviewsCorpusTest, JpegsGetReducedThumbnails) {
    std::vector<fs::path> files = qeltest::CorpusFiles(".jpg");
    for (const fs::path& f : qeltest::CorpusFiles(".jpeg")) files.push_back(f);
    QEL_SKIP_WITHOUT_CORPUS(files, ".jpg");
    int checked = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string bytes = qeltest::ReadFile(file);
        // The span only points into bytes, which must stay unchanged while it is in use.
        const std::span<const uint8_t> data{reinterpret_cast<const uint8_t*>(bytes.data()),
                                            bytes.size()};
        // The target is so large that no reduction applies, so this gives the picture's full size
        // to reckon from.
        const Bitmap whole = DecodeJpegScaled(data, int64_t(1) << 40);
        ASSERT_GT(whole.Width(), 0) << "does not decode";
        const int64_t pixels = int64_t(whole.Width()) * whole.Height();
        const int64_t target = 70 * 52;
        // This repeats the decoder's rule apart from it: the target has 3640 pixels, so the limits
        // are 232960, 58240 and 14560, and a picture must exceed one to be reduced by its step.
        const int d = pixels > 64 * target   ? 8
                      : pixels > 16 * target ? 4
                      : pixels > 4 * target  ? 2
                                             : 1;
        const Bitmap decoded = DecodeJpegScaled(data, target);
        // Adding d - 1 rounds the division up, as the decoder does: 801 at 1/8 gives 808 / 8 =
        // 101.
        EXPECT_EQ(decoded.Width(), (whole.Width() + d - 1) / d);
        EXPECT_EQ(decoded.Height(), (whole.Height() + d - 1) / d);

        Bitmap small = White(70, 52);
        Bitmap large = White(180, 113);
        TPictureRequest request{file.parent_path().native() + "/", file.filename().string(), true,
                                small, large};
        ASSERT_TRUE(LoadPreviewBitmap(request));
        // The bitmap starts white, so one pixel of another colour is proof enough, and both loops
        // stop there.
        bool drawn = false;
        for (int32_t y = 0; y < small.Height() && !drawn; ++y)
            for (int32_t x = 0; x < small.Width() && !drawn; ++x)
                drawn = small.Pixel(x, y) != platform::clWhite;
        EXPECT_TRUE(drawn);
        // The pictures are written out for viewing only when the variable names a folder; unset or
        // empty, the test leaves no files.
        if (const char* out = std::getenv("QEL_RENDER_OUT"); out && *out) {
            fs::create_directories(out);
            platform::ToQImage(large).save(QString::fromStdString(
                (fs::path(out) / ("corpus-" + file.stem().string() + "-jpg.png")).native()));
        }
        ++checked;
    }
    std::cout << "[ corpus   ] " << checked << " JPEG files checked\n";
}

}  // namespace
