/*
 * Checks the helpers for text, paths, mount tables, files and grid sizing. Helpers that only
 * compute are run against tables of input and expected result, and the mount lookups get their
 * mount table as literal text, so the outcome does not depend on what is mounted. Helpers that
 * read or write the disk run in a fixture based on PrivateHome, where each test first builds the
 * files it needs under Root. The lock test also forks a child process, which must signal that it
 * is ready before the parent looks at the file.
 */
#include "filemanager/common/ProgramUtils.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <QDateTime>
#include <QHeaderView>
#include <QTableWidget>

#include "TestSupport.h"
#include "filemanager/common/ProgramFolders.h"
#include "platform/core/IniFile.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

TEST(ProgramUtils, FormatFileSize) {
    struct Case {
        int64_t Size;
        const char* Text;
    };
    // The unit follows from the size before rounding: 1048575 is below 1048576, so it stays in K
    // even though it rounds to 1024. 123456 / 1024 is 120.5625, cut to 120.6 and then written as
    // 120.60. 10737418240 / 1048576 is 10240, five digits, hence the exponent. A negative size
    // gives empty text.
    const Case cases[] = {
        {0, "0"},
        {1023, "1023"},
        {1024, "1.00 K"},
        {1536, "1.50 K"},
        {123456, "120.60 K"},    // four significant digits, then two decimals
        {1048575, "1024.00 K"},  // rounds up but stays in K
        {1048576, "1.00 M"},
        {10737418240, "1.024E4 M"},  // more than four digits before the point
        {-1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFileSize(c.Size), c.Text) << c.Size;
}

TEST(ProgramUtils, StripQuotes) {
    struct Case {
        const char* In;
        const char* Out;
    };
    // Quotes go only when the first and last characters are the same quote mark. A single quote
    // mark cannot be both ends at once, so it stays.
    const Case cases[] = {
        {"", ""},         {"\"\"", ""},   {"\"a b\"", "a b"}, {"'a'", "a"},
        {"'a\"", "'a\""}, {"\"a", "\"a"}, {"\"", "\""},       {"a\"b\"", "a\"b\""},
    };
    for (const Case& c : cases) EXPECT_EQ(StripQuotes(c.In), c.Out) << c.In;
}

TEST(ProgramUtils, TrailingSeparatorAndAmpersand) {
    EXPECT_EQ(AddTrailingBackslash(""), "");
    EXPECT_EQ(RemoveTrailingBackslash(""), "");
    EXPECT_EQ(AddTrailingBackslash("/home/a"), "/home/a/");
    EXPECT_EQ(AddTrailingBackslash("/home/a/"), "/home/a/");
    EXPECT_EQ(RemoveTrailingBackslash("/home/a/"), "/home/a");
    // Only one separator is removed per call, so a doubled one leaves one behind.
    EXPECT_EQ(RemoveTrailingBackslash("/home/a//"), "/home/a/");
    EXPECT_EQ(RemoveTrailingBackslash("/home/a"), "/home/a");
    EXPECT_EQ(StripAmpersand("&File"), "File");
    EXPECT_EQ(StripAmpersand("Print &Album"), "Print Album");
    // A doubled ampersand stands for a literal one; a single one only marks the shortcut letter
    // and disappears.
    EXPECT_EQ(StripAmpersand("a&&b"), "a&b");
    EXPECT_EQ(TextIf(true, "a", "b"), "a");
    EXPECT_EQ(TextIf(false, "a", "b"), "b");
    // The first argument is the high half: 1 * 2^32 + 2.
    EXPECT_EQ(FileTimeToInt64(1, 2), 0x100000002LL);
}

TEST(ProgramUtils, DriveTypes) {
    struct Case {
        const char* FsType;
        int32_t Type;
    };
    const Case cases[] = {{"nfs4", DRIVE_REMOTE},       {"cifs", DRIVE_REMOTE},
                          {"fuse.sshfs", DRIVE_REMOTE}, {"iso9660", DRIVE_CDROM},
                          {"udf", DRIVE_CDROM},         {"ext4", DRIVE_FIXED},
                          {"tmpfs", DRIVE_RAMDISK},     {"", DRIVE_NO_ROOT_DIR}};
    for (const Case& c : cases) EXPECT_EQ(DriveTypeOfFileSystem(c.FsType), c.Type) << c.FsType;
    // Each line holds device, mount point, type and options. The table writes a space in a mount
    // point as the octal escape \040, which has to be decoded before paths are compared.
    const char* table =
        "/dev/sda1 / ext4 rw 0 0\n"
        "server:/share /mnt/net nfs4 rw 0 0\n"
        "/dev/sr0 /media/My\\040Disc iso9660 ro 0 0\n"
        "tmpfs /mnt/net/tmp tmpfs rw 0 0\n";
    EXPECT_EQ(FileSystemOfPath("/home/u/a.dwg", table), "ext4");
    EXPECT_EQ(FileSystemOfPath("/mnt/net/x/y", table), "nfs4");
    EXPECT_EQ(FileSystemOfPath("/mnt/network", table), "ext4");  // a longer name, not inside
    // This path lies inside /, /mnt/net and /mnt/net/tmp; the longest mount point decides.
    EXPECT_EQ(FileSystemOfPath("/mnt/net/tmp/z", table), "tmpfs");
    EXPECT_EQ(FileSystemOfPath("/media/My Disc/plan.dwg", table), "iso9660");
    // Here the machine's own root is asked, and its file system varies, so only a lower bound can
    // be expected.
    EXPECT_GE(PathDriveType("/"), DRIVE_REMOVABLE);
    EXPECT_EQ(PathDriveType("/no/such/path/below/root"), PathDriveType("/"));
}

TEST(ProgramUtils, VolumesAreTheMountsWhereVolumesGo) {
    const char* table =
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sdb1 /media/anna/USB\\040STICK vfat rw 0 0\n"
        "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
        "/dev/sdc1 /run/media/anna/Backup ext4 rw 0 0\n"
        "server:/share /mnt/net nfs4 rw 0 0\n"
        "tmpfs /mnt/sandbox/tools/env tmpfs ro 0 0\n"
        "/dev/sdb1 /media/anna/USB\\040STICK vfat rw 0 0\n"
        "proc /proc proc rw 0 0\n"
        "/dev/sdd1 /home ext4 rw 0 0\n";
    // Results keep the order of the table, and the USB stick listed twice appears once. The mount
    // at /mnt/sandbox/tools/env is left out although it is below /mnt.
    EXPECT_EQ(VolumeMountPoints(table),
              (std::vector<std::string>{"/media/anna/USB STICK", "/media/cdrom",
                                        "/run/media/anna/Backup", "/mnt/net"}));
    EXPECT_TRUE(VolumeMountPoints("").empty());
    EXPECT_EQ(NormalPath("/a/./b/../c/"), "/a/c");
    EXPECT_EQ(NormalPath("/"), "/");
    EXPECT_EQ(NormalPath("//"), "/");
}

class ProgramUtilsFiles : public qeltest::PrivateHome {};

TEST_F(ProgramUtilsFiles, IsTextFile) {
    auto make = [&](const std::string& name, std::string bytes) {
        qeltest::WriteFile(Root / name, bytes);
        return (Root / name).string();
    };
    std::string big(20480, 'a');
    // The zero byte is added as a std::string because a literal would end at it and lose the rest.
    EXPECT_FALSE(IsTextFile(make("nul.txt", "abc" + std::string(1, '\0') + "def")));
    EXPECT_TRUE(IsTextFile(make("late.txt", big + std::string(1, '\0'))));
    // Only the first 20480 bytes count. Here the control character is at index 20479, the last one
    // examined; in late.txt the zero byte is at index 20480 and goes unnoticed.
    EXPECT_FALSE(IsTextFile(make("edge.txt", big.substr(0, 20479) + std::string(1, '\1'))));
    EXPECT_TRUE(IsTextFile(make("crlf.txt", "\r\n\t\r\n\x1A")));
    EXPECT_FALSE(IsTextFile(make("ff.txt", "page\x0Cnext")));
    EXPECT_FALSE(IsTextFile(make("esc.txt", std::string(3000, 'x') + "\x1B")));  // second block
    // Bytes from 0x80 up are accepted even when they are not valid UTF-8, as the lone 0xFF shows.
    EXPECT_TRUE(IsTextFile(make("high.txt", "caf\xC3\xA9 \xFF")));
    EXPECT_TRUE(IsTextFile(make("empty.txt", "")));
    EXPECT_FALSE(IsTextFile((Root / "missing.txt").string()));
}

TEST_F(ProgramUtilsFiles, NextHistoryFileName) {
    std::string plan = (Root / "P" / "plan.dwg").string();
    qeltest::WriteFile(plan, "x");
    std::string history = (Root / "P" / "History").string() + "/";
    EXPECT_EQ(NextHistoryFileName(plan), history + "plan~1.dwg");  // no History folder yet
    fs::create_directories(history);
    EXPECT_EQ(NextHistoryFileName(plan), history + "plan~1.dwg");  // empty History folder
    for (const char* name : {"plan~1.dwg", "plan~4.dwg", "plan~x.dwg", "other~9.dwg", "plan~7.dxf"})
        qeltest::WriteFile(history + name, "x");
    // The highest number plus one is taken, 4 + 1, and the gap at 2 and 3 is not filled. A suffix
    // that is no number, another base name and another extension are ignored, so neither 9 nor 7
    // counts.
    EXPECT_EQ(NextHistoryFileName(plan), history + "plan~5.dwg");
}

TEST_F(ProgramUtilsFiles, FolderSizeIsSummedIn64Bits) {
    fs::path folder = Root / "sizes";
    fs::create_directories(folder / "sub");
    fs::create_directories(folder / ".hidden");
    // A sparse 3 GiB file: more than a 32-bit sum can hold, without using the disk.
    { std::ofstream(folder / "big.bin"); }
    fs::resize_file(folder / "big.bin", 3LL << 30);
    qeltest::WriteFile(folder / "sub" / "a.txt", "12345");
    qeltest::WriteFile(folder / ".hidden" / "b.txt", "123");
    qeltest::WriteFile(folder / ".dotfile", "12");
    EXPECT_EQ(GetFolderSize(folder.string(), false), (3LL << 30) + 2);
    // The recursive sum adds the 5 bytes in sub but not the 3 bytes in .hidden: hidden folders are
    // skipped, while the hidden file's 2 bytes count in both sums.
    EXPECT_EQ(GetFolderSize(folder.string(), true), (3LL << 30) + 2 + 5);
    EXPECT_EQ(GetFolderSize((Root / "missing").string(), true), 0);
}

TEST_F(ProgramUtilsFiles, FileInUseMeansLockedByAnotherOwner) {
    fs::path file = Root / "drawing.dwg";
    qeltest::WriteFile(file, "data");
    EXPECT_FALSE(IsFileInUse((Root / "missing.dwg").string()));
    EXPECT_FALSE(IsFileInUse(file.string()));
    {
        // A flock lock belongs to the open file description, so one taken here conflicts with a
        // separate open in the same process. No second process is needed for this half.
        int fd = ::open(file.c_str(), O_RDONLY);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        EXPECT_TRUE(IsFileInUse(file.string()));
        ::close(fd);
    }
    EXPECT_FALSE(IsFileInUse(file.string()));
    // A record lock held by another process.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Record locks belong to a process and never conflict with its own requests, so a child has to
    // hold this one.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A write lock needs a descriptor open for writing. The zeroed start and length make it
        // cover the whole file.
        int fd = ::open(file.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ::fcntl(fd, F_SETLK, &lock);
        char b = 1;
        [[maybe_unused]] auto w = ::write(ready[1], &b, 1);
        ::pause();
        ::_exit(0);
    }
    char b;
    // The child writes its byte after requesting the lock, so waiting for it keeps the check below
    // from running too early.
    ASSERT_EQ(::read(ready[0], &b, 1), 1);
    EXPECT_TRUE(IsFileInUse(file.string()));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The child has been reaped by now, and its lock ended with it.
    EXPECT_FALSE(IsFileInUse(file.string()));
}

TEST_F(ProgramUtilsFiles, LogKeepsTheLatestEntryOfAKey) {
    WriteLogEntry("Cach", "name", "/a/first.dwg");
    WriteLogEntry("Cach", "name", "/a/second.dwg");
    platform::TIniFile log((Root / "data" / "QELdesk" / "QELLog.txt").string());
    EXPECT_EQ(log.ReadString("Cach", "name", ""), "/a/second.dwg");
    // Writing the same section and key again replaces the value, so one key remains.
    EXPECT_EQ(log.ReadSection("Cach").size(), 1u);
}

TEST(ProgramUtils, FileTimeHasNoSeconds) {
    qeltest::App();
    QDateTime local(QDate(2024, 3, 5), QTime(14, 37, 59));
    std::string text =
        FormatFileTime(std::chrono::system_clock::from_time_t(local.toSecsSinceEpoch()));
    // Only pieces of the text are compared. The seconds are 59 because no other part of this date
    // and time contains those digits; finding 37 also shows that the minute is not rounded up.
    EXPECT_NE(text.find("  "), std::string::npos) << text;
    EXPECT_NE(text.find("37"), std::string::npos) << text;
    EXPECT_EQ(text.find("59"), std::string::npos) << text;
}

TEST(ProgramUtils, AutoSizeGridColumns) {
    qeltest::App();
    QTableWidget grid(5, 2);
    grid.resize(300, 400);
    const char* titles[] = {"Title", " Subject ", "Author", "Keywords", "Revision"};
    for (int r = 0; r < 5; ++r) grid.setItem(r, 0, new QTableWidgetItem(titles[r]));
    AutoSizeGridColumns(&grid);
    QFontMetrics metrics(grid.font());
    // Titles get one space on each side, and one that already has them is not padded again.
    EXPECT_EQ(grid.item(1, 0)->text(), " Subject ");
    EXPECT_EQ(grid.item(0, 0)->text(), " Title ");
    int widest = 0;
    for (const char* t : titles)
        widest = std::max(widest, metrics.horizontalAdvance(QString(t).trimmed()));
    // The width is that of the widest title without its padding, plus the width of "ww" and 4
    // pixels.
    EXPECT_EQ(grid.columnWidth(0), metrics.horizontalAdvance("ww") + widest + 4);
    // Five rows give a height of six default row heights.
    EXPECT_EQ(grid.height(), 6 * grid.verticalHeader()->defaultSectionSize());
}

}  // namespace
