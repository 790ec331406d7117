/*
 * Checks how a program claims a name through a local socket, how a later claim hands its message
 * to the instance holding the name, and how failures are told apart from that. The fixture points
 * XDG_RUNTIME_DIR at a fresh folder for each test and restores it afterwards, so no real instance
 * is met. Where a call needs an answer from a server in the same process, it runs on a second
 * thread while Await turns the event loop on the test's thread; calling it directly would block
 * the loop that has to answer.
 */
#include "platform/system/SingleInstance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "SystemTestSupport.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        qeltest::App();
        // The process id and the test name keep test processes running side by side apart; the
        // removal below clears what an earlier process with the same id may have left.
        FDir = fs::temp_directory_path() /
               ("qel-run-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        FOld = old ? old : "";
        // An empty variable is not the same as an unset one, so TearDown needs this flag to choose
        // between setting and unsetting.
        FHadOld = old != nullptr;
        ::setenv("XDG_RUNTIME_DIR", FDir.c_str(), 1);
    }
    void TearDown() override {
        if (FHadOld)
            ::setenv("XDG_RUNTIME_DIR", FOld.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(FDir);
    }
    // Runs the event loop until the future is ready or five seconds have passed.
    template <typename T>
    static bool Await(std::future<T>& f) {
        QElapsedTimer clock;
        clock.start();
        // The wait of 5 ms is also the pause between two turns of the event loop, which keeps it
        // from spinning.
        while (f.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
            QCoreApplication::processEvents();
            // After this answer the caller's future still blocks in its destructor until its task
            // ends, as futures from std::async do.
            if (clock.elapsed() > 5000) return false;
        }
        return true;
    }
    fs::path FDir;
    std::string FOld;
    bool FHadOld = false;
};

TEST_F(SingleInstanceTest, FirstClaimListensWithUserOnlyAccess) {
    TInstanceClaim claim = ClaimInstance("QEL_TEST", {}, 1000);
    ASSERT_TRUE(claim.Server) << claim.Error;
    EXPECT_FALSE(claim.OtherRunning);
    std::string path = InstanceSocketPath("QEL_TEST");
    EXPECT_EQ(path, (FDir / "QEL_TEST").string());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask covers the group and other bits: 0700 passes, while 0750 would leave 050.
    EXPECT_EQ(st.st_mode & 077, 0u) << "others must not reach the socket";
}

TEST_F(SingleInstanceTest, LaterClaimHandsItsMessageOver) {
    TInstanceClaim first = ClaimInstance("QEL_TEST", {}, 1000);
    ASSERT_TRUE(first.Server);
    std::vector<TInstanceMessage> received;
    first.Server->SetOnMessage([&](const TInstanceMessage& m) { received.push_back(m); });
    TInstanceMessage sent{1455, 1, "/home/user/drawings"};
    auto later =
        std::async(std::launch::async, [&] { return ClaimInstance("QEL_TEST", sent, 3000); });
    ASSERT_TRUE(Await(later));
    TInstanceClaim second = later.get();
    EXPECT_TRUE(second.OtherRunning);
    EXPECT_FALSE(second.Server);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], sent);
}

TEST_F(SingleInstanceTest, SendIsAcknowledgedOnlyAfterTheHandlerRan) {
    TInstanceClaim first = ClaimInstance("QEL_TEST", {}, 1000);
    ASSERT_TRUE(first.Server);
    bool handled = false;
    first.Server->SetOnMessage([&](const TInstanceMessage&) { handled = true; });
    auto send = std::async(std::launch::async, [] {
        return SendInstanceMessage("QEL_TEST", {74, 0, "grab"}, 3000);
    });
    ASSERT_TRUE(Await(send));
    EXPECT_TRUE(send.get());
    EXPECT_TRUE(handled);
}

TEST_F(SingleInstanceTest, StaleSocketFileIsReplaced) {
    // A plain file takes the socket's name, but nothing can answer on it, so the claim must win.
    std::ofstream(FDir / "QEL_TEST") << "left over by a crashed instance";
    TInstanceClaim claim = ClaimInstance("QEL_TEST", {}, 1000);
    EXPECT_FALSE(claim.OtherRunning);
    EXPECT_TRUE(claim.Server) << claim.Error;
}

TEST_F(SingleInstanceTest, NobodyListeningMeansSendFails) {
    // The runtime folder is fresh and empty, so there is no socket to connect to.
    EXPECT_FALSE(SendInstanceMessage("QEL_NOBODY", {74, 0, "x"}, 300));
}

TEST_F(SingleInstanceTest, ListenFailureIsReportedNotTakenForAnotherInstance) {
    // A folder path too long for a local socket name: listening must fail.
    fs::path deep = FDir / std::string(120, 'x');
    // Linux holds a socket path in 108 bytes, which the 120 characters exceed by themselves. The
    // folder is really made, so that a missing folder is not what makes listening fail.
    fs::create_directories(deep);
    ::setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    TInstanceClaim claim = ClaimInstance("QEL_TEST", {}, 500);
    EXPECT_FALSE(claim.OtherRunning);
    EXPECT_FALSE(claim.Server);
    EXPECT_FALSE(claim.Error.empty());
}

TEST_F(SingleInstanceTest, RuntimeFolderFallsBackToAPrivateFolder) {
    ::unsetenv("XDG_RUNTIME_DIR");
    std::string folder = RuntimeFolder();
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
}

}  // namespace
