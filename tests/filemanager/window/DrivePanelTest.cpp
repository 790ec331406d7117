// The drive bar: one button per volume of the kinds asked for, its caption and hint, and which
// button is down.
#include <QDir>
#include <QToolButton>

#include "WindowFixture.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/DriveBar.h"
#include "filemanager/window/DrivePanel.h"
#include "platform/core/Exception.h"

using namespace qeldesk;

namespace {

// Held in 64 bits because the products below outgrow 32: GiB * 123456 is about 1.3e14 before it is
// divided by 1000.
constexpr int64_t GiB = int64_t{1} << 30;

class DrivePanelTest : public qeltest::PrivateHome {
protected:
    // Four volumes of four kinds in a fixed order, so while no kind is excluded the buttons 0 to 3
    // are "/", "/proc", CDROM and share. The two numbers are the free and the total size in bytes;
    // -1 in both gives no text in a hint.
    void SetUp() override {
        PrivateHome::SetUp();
        SetVolumeSource([] {
            return std::vector<TVolume>{
                {"/", "Local Disk", drtFixed, GiB * 25 / 2, GiB * 80},
                {"/proc", "proc", drtUnavailable, -1, -1},
                {"/media/ann/CDROM", "CDROM", drtCDRom, 0, GiB / 2},
                {"/mnt/share", "share", drtRemote, -1, -1},
            };
        });
    }
    void TearDown() override {
        // The source is set through a free function and not held by the fixture, so it has to be
        // taken back here, or these volumes would stay in place after the test.
        SetVolumeSource(nullptr);
        PrivateHome::TearDown();
    }
    static std::vector<std::string> Captions(const TMPDrivePanel& panel) {
        std::vector<std::string> out;
        for (QToolButton* b : panel.Buttons()) out.push_back(b->text().toStdString());
        return out;
    }
};

TEST_F(DrivePanelTest, ExcludedKindsGetNoButtonAndTheRestCloseUp) {
    TMPDrivePanel panel;
    // The caption is the last part of the root and a colon, not the volume's label: the first
    // button reads "/:" although its volume is called "Local Disk".
    EXPECT_EQ(Captions(panel), (std::vector<std::string>{"/:", "proc:", "CDROM:", "share:"}));
    panel.SetDriveTypes(panel.DriveTypes() - TMPDriveTypes{drtUnavailable});
    ASSERT_EQ(Captions(panel), (std::vector<std::string>{"/:", "CDROM:", "share:"}));
    // Side by side two pixels apart, at least as wide as asked, wider for a longer name.
    int x = 2;
    for (QToolButton* b : panel.Buttons()) {
        EXPECT_EQ(b->x(), x);
        EXPECT_EQ(b->y(), 2);
        EXPECT_GE(b->width(), 42);
        // The next position follows from the real width, not the width asked for. After a first
        // button of exactly 42 pixels the second would stand at 2 + 42 + 2 = 46.
        x += b->width() + 2;
    }
    panel.SetShowGlyphs(false);
    EXPECT_EQ(panel.Buttons()[0]->width(), 42) << "\"/:\" fits the width asked for";
    panel.SetShowGlyphs(true);
    // 2 above, a button of 20 and 2 below.
    EXPECT_EQ(panel.height(), 24) << "one row of buttons and the spacing around it";
    panel.SetVertical(true);
    // Stacked buttons repeat every 22 pixels, 20 of height and 2 of spacing, so the third one
    // starts at 46.
    EXPECT_EQ(panel.Buttons()[2]->y(), 2 + 2 * 22);
    EXPECT_EQ(panel.Buttons()[2]->x(), 2);
    panel.SetShowCaptions(false);
    EXPECT_EQ(Captions(panel), (std::vector<std::string>{"", "", ""}));
}

TEST_F(DrivePanelTest, HintsOfLocalDisksTellTheirFreeAndTotalSize) {
    TMPDrivePanel panel;
    // The hint names the label, and the sizes follow after a carriage return. The CDROM gets no
    // size part although both its sizes are known.
    EXPECT_EQ(panel.Buttons()[0]->toolTip().toStdString(),
              "Click the Button to access Drive \"Local Disk\".\r12.50 G of 80.00 G");
    EXPECT_EQ(panel.Buttons()[2]->toolTip().toStdString(),
              "Click the Button to access Drive \"CDROM\".");
    // A placeholder is replaced wherever it occurs, here [DR] twice. The share is remote, yet with
    // LOCAL in the template it gets the size part too; its sizes of -1 give empty texts, which
    // leaves " of " alone.
    panel.SetButtonHintTemplate("[DR] is LOCAL ([DD], [DR])");
    EXPECT_EQ(panel.Buttons()[3]->toolTip().toStdString(), "share is LOCAL (share, share)\r of ");
    // Units step by 1024 and are chosen before rounding, so one byte less than a GiB still counts
    // in M and reads 1024.00. The last case, 123.456 G, reads 123.50: four significant digits,
    // printed with two decimals.
    struct Case {
        int64_t Bytes;
        const char* Text;
    } cases[] = {{-1, ""},
                 {0, "0"},
                 {1023, "1023"},
                 {1024, "1.00 K"},
                 {(int64_t{1} << 20) * 3 / 2, "1.50 M"},
                 {GiB - 1, "1024.00 M"},
                 {GiB * 25 / 2, "12.50 G"},
                 {GiB * 123456 / 1000, "123.50 G"}};
    for (const Case& c : cases) EXPECT_EQ(TMPDrivePanel::SizeText(c.Bytes), c.Text) << c.Bytes;
}

TEST_F(DrivePanelTest, SettingTheDrivePressesItsButtonOrTheFirst) {
    TMPDrivePanel panel;
    std::vector<std::string> reported;
    // Collects the roots from clicks and from SetDrive alike, so the list also shows how often a
    // change was reported.
    panel.OnClickButton = [&](TMPDrivePanel&, QToolButton*, const std::string& root) {
        reported.push_back(root);
    };
    // Without a group no button stays down and the drive is not known.
    panel.SetDrive("/mnt/share");
    EXPECT_EQ(panel.Drive(), "");
    EXPECT_TRUE(reported.empty());
    panel.SetGroupIndex(1);
    panel.SetAllowAllUp(true);
    panel.SetDrive("/mnt/share");
    EXPECT_EQ(panel.Drive(), "/mnt/share");
    EXPECT_TRUE(panel.Buttons()[3]->isChecked());
    EXPECT_EQ(reported, (std::vector<std::string>{"/mnt/share"}));
    reported.clear();
    panel.SetDrive("/mnt/nothing");
    // An unknown root falls back on the first button, and the report names that button's volume,
    // not the path asked for.
    EXPECT_EQ(panel.Drive(), "/");
    EXPECT_TRUE(panel.Buttons()[0]->isChecked());
    EXPECT_FALSE(panel.Buttons()[3]->isChecked());
    EXPECT_EQ(reported, (std::vector<std::string>{"/"}));
    // A click reports its volume and leaves the others up.
    reported.clear();
    panel.Buttons()[2]->click();
    EXPECT_EQ(panel.Drive(), "/media/ann/CDROM");
    EXPECT_FALSE(panel.Buttons()[0]->isChecked());
    EXPECT_EQ(reported, (std::vector<std::string>{"/media/ann/CDROM"}));
    // A panel without buttons.
    panel.SetDriveTypes({});
    // With no button left there is no first one to fall back on, so SetDrive raises instead of
    // choosing. ADD_FAILURE is reached only when it returns normally.
    EXPECT_EQ(panel.Drive(), "");
    try {
        panel.SetDrive("/");
        ADD_FAILURE() << "no error";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.Message(), "No drive button exists");
    }
}

TEST(DriveKinds, FileSystemsAndPlacesGiveTheKindOfVolume) {
    struct Case {
        const char* FileSystem;
        const char* Root;
        TMPDriveType Type;
    } cases[] = {{"ext4", "/", drtFixed},
                 {"ext4", "/media/ann/USB", drtRemovable},
                 {"vfat", "/run/media/ann/SD", drtRemovable},
                 {"nfs4", "/mnt/nas", drtRemote},
                 {"iso9660", "/media/cd", drtCDRom},
                 {"tmpfs", "/mnt/ram", drtRamDisk},
                 {"ext4", "/mnt/data", drtFixed},
                 // The system's own mounts are no volume of the user's.
                 {"tmpfs", "/dev/shm", drtUnavailable},
                 {"tmpfs", "/run/user/1000", drtUnavailable},
                 {"vfat", "/boot/efi", drtUnavailable},
                 {"ext4", "/boot", drtUnavailable},
                 {"squashfs", "/snap/core22/1380", drtUnavailable},
                 {"squashfs", "/media/ann/image", drtUnavailable},
                 {"ext4", "/var/lib/docker", drtUnavailable},
                 {"ext4", "/mediafiles", drtUnavailable},
                 {"nfs4", "/srv/share", drtRemote},
                 {"proc", "/proc", drtUnavailable},
                 {"cgroup2", "/sys/fs/cgroup", drtUnavailable},
                 {"", "/x", drtUnavailable}};
    // File system and place both count. nfs4 is remote even under /srv, squashfs is unavailable
    // even under /media, and ext4 is judged by its folder. "/mediafiles" shows that whole path
    // parts are compared, not just leading letters.
    for (const Case& c : cases) EXPECT_EQ(VolumeTypeOf(c.FileSystem, c.Root), c.Type) << c.Root;
    // A disk mounted in the home folder is the user's.
    const std::string home = QDir::homePath().toStdString();
    EXPECT_EQ(VolumeTypeOf("ext4", home + "/disk"), drtFixed);
    // The added letter makes a sibling of the home folder, as /home/annx is to /home/ann, so a
    // plain prefix test would wrongly match it.
    EXPECT_EQ(VolumeTypeOf("ext4", home + "x/disk"), drtUnavailable);
    // The root has no last part to show and keeps its slash.
    EXPECT_EQ(TMPDrivePanel::ShortName("/"), "/");
    EXPECT_EQ(TMPDrivePanel::ShortName("/media/ann/USB"), "USB");
}

class DriveBarTest : public qeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Mount is read when the source is called, so a test sets it before the window is made.
        // The check against "/" keeps the root volume from being listed twice when the test folder
        // lies on it.
        SetVolumeSource([this] {
            std::vector<TVolume> volumes{{"/", "Root", drtFixed, -1, -1}};
            if (Mount != "/") volumes.push_back({Mount, "Here", drtFixed, -1, -1});
            return volumes;
        });
    }
    void TearDown() override {
        // The source holds a pointer to this fixture and must be gone before the fixture is.
        SetVolumeSource(nullptr);
        WindowTest::TearDown();
    }
    std::string Mount;
};

TEST_F(DriveBarTest, TheBarFollowsTheFolderAndItsButtonsGoToTheLastFolderOnTheVolume) {
    Mount = PathMountPoint(Dir.native());
    std::filesystem::create_directories(Dir / "sub");
    Make();
    Frv->GoToPath((Dir / "sub").native());
    EXPECT_EQ(Frv->MPDrivePanel1->Drive(), Mount);
    // Following the folder presses the volume's button from code. Were that handled like a user's
    // click, the window could leave "sub" for another folder on the volume.
    EXPECT_EQ(Frv->CurrentFolder(), Folder() + "sub/") << "pressing the button went nowhere";
    EXPECT_EQ(Frv->DriveBar().LastFolders()[Mount], Folder() + "sub/");
    List();
    // Written by hand, so the click has a remembered folder to go to whether or not the test
    // folder lies on the root volume.
    Frv->DriveBar().LastFolders()["/"] = Folder() + "sub/";
    Frv->MPDrivePanel1ClickButton("/");
    EXPECT_EQ(Frv->CurrentFolder(), Folder() + "sub/");
    // The remembered folder does not exist, so the click ends at the root of the volume.
    Frv->DriveBar().LastFolders()["/"] = Folder() + "gone/";
    Frv->MPDrivePanel1ClickButton("/");
    EXPECT_EQ(Frv->CurrentFolder(), "/");
}

}  // namespace
