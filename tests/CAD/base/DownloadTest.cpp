/*
 * Checks a download helper against a loopback HTTP server holding four fixed answers. Settings
 * decide whether a request is made and how large its body may be. The fixture copies them before a
 * test and puts them back afterwards, so a test may switch downloads on without affecting the
 * next. The file name taken from an address is checked without a server.
 */
#include "CAD/base/Download.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/LoopbackServer.h"

namespace ravlin {
namespace {

// DownloadSettings() returns a reference to shared state. Without the restore, the check that
// downloads start switched off would depend on test order.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = DownloadSettings(); }
    void TearDown() override { DownloadSettings() = saved_; }

    static std::string Picture() {
        std::string bmp = "BM";
        bmp.append(60, '\x01');
        return bmp;
    }
    static std::string Contents(platform::TMemoryStream& s) {
        return std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
    }

    TkwDownloadSettings saved_;
    qeltest::LoopbackServer server_{{
        {"/img/pic.bmp", {200, Picture(), true}},
        {"/big.bin", {200, std::string(4096, 'b'), true}},
        {"/stream.bin", {200, std::string(4096, 's'), false}},
        {"/empty", {200, "", true}},
    }};
};

TEST_F(DownloadTest, RefusedUnlessTurnedOn) {
    ASSERT_FALSE(DownloadSettings().Enabled) << "downloads are off by default";
    platform::TMemoryStream s;
    std::string name = "unchanged";
    EXPECT_FALSE(DownloadURLToStream(server_.Url("/img/pic.bmp"), s, name));
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(name, "unchanged");
    EXPECT_EQ(server_.Requests(), 0) << "nothing was asked of the network";
}

TEST_F(DownloadTest, ServesAPictureWhenOn) {
    DownloadSettings().Enabled = true;
    platform::TMemoryStream s;
    std::string name;
    ASSERT_TRUE(DownloadURLToStream(server_.Url("/img/pic.bmp"), s, name));
    EXPECT_EQ(Contents(s), Picture());
    // Contents() reads from Memory() and ignores the position, so the rewind needs its own check.
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(name, "pic.bmp");
    // Without a scheme, http is assumed.
    platform::TMemoryStream bare;
    const std::string noScheme = "127.0.0.1:" + std::to_string(server_.Port()) + "/img/pic.bmp";
    ASSERT_TRUE(DownloadURLToStream(noScheme, bare, name));
    EXPECT_EQ(Contents(bare), Picture());
}

TEST_F(DownloadTest, RefusesWhatIsTooLargeOrFails) {
    DownloadSettings().Enabled = true;
    DownloadSettings().MaxBytes = 1024;
    // Both 4096-byte bodies exceed the limit of 1024, /missing is not in the server's table, and
    // /empty shows that status 200 without a body still counts as failure.
    for (const char* path : {"/big.bin", "/stream.bin", "/missing", "/empty"}) {
        platform::TMemoryStream s;
        std::string name;
        EXPECT_FALSE(DownloadURLToStream(server_.Url(path), s, name)) << path;
        EXPECT_EQ(s.Size(), 0) << path << ": the stream is left as it was";
    }
    platform::TMemoryStream s;
    std::string name;
    EXPECT_FALSE(DownloadURLToStream("file:///etc/passwd", s, name)) << "only the web schemes";
    EXPECT_FALSE(DownloadURLToStream("", s, name));
}

TEST(DownloadNames, FileNameOfAnAddress) {
    // The name is what follows the last slash, less the query; an address ending in a slash has
    // none.
    const struct {
        const char* url;
        const char* name;
    } cases[] = {{"http://host/a/b/pic.png", "pic.png"},
                 {"https://host/pic.png?size=2", "pic.png"},
                 {"www.host.com", "www.host.com"},
                 {"http://host/folder/", ""}};
    for (const auto& c : cases) EXPECT_EQ(URLFileName(c.url), c.name) << c.url;
}

}  // namespace
}  // namespace ravlin
