/*
 * Lists the mounted volumes, sorts them into types and shows a button for each volume of a wanted
 * type. The volumes come from a replaceable source or from Qt's storage list and are read when the
 * panel is made; Rebuild then creates the buttons from them and the current settings. Each button
 * carries its volume's root as a property, which ties it back to the volume. SetDrive and
 * ButtonClick both keep the pressed button and FDrive in step and report through OnClickButton.
 */
#include "filemanager/window/DrivePanel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/core/Exception.h"

namespace qeldesk {

namespace {

TVolumeSource& Source() {
    static TVolumeSource source;
    return source;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not expanded again. An empty search text would never end.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

QStyle::StandardPixmap IconOf(TMPDriveType type) {
    switch (type) {
        case drtRemovable:
            return QStyle::SP_DriveFDIcon;
        case drtRemote:
            return QStyle::SP_DriveNetIcon;
        case drtCDRom:
            return QStyle::SP_DriveCDIcon;
        default:
            return QStyle::SP_DriveHDIcon;
    }
}

}  // namespace

// The order of the tests decides. Network file systems are recognised before the location is
// looked at, so they count wherever they are mounted. Disc formats come before the media folders,
// so an iso9660 disc under "/media/" is drtCDRom and not drtRemovable.
TMPDriveType VolumeTypeOf(const std::string& fileSystem, const std::string& root) {
    // Kernel and runtime file systems are no place a user keeps files.
    static const char* const kPseudo[] = {
        "proc",       "sysfs",     "devtmpfs",    "devpts",         "cgroup",      "cgroup2",
        "securityfs", "pstore",    "debugfs",     "tracefs",        "configfs",    "fusectl",
        "mqueue",     "hugetlbfs", "bpf",         "autofs",         "binfmt_misc", "nsfs",
        "rpc_pipefs", "efivarfs",  "fuse.portal", "fuse.gvfsd-fuse"};
    if (fileSystem.empty()) return drtUnavailable;
    for (const char* pseudo : kPseudo)
        if (fileSystem == pseudo) return drtUnavailable;
    static const char* const kRemote[] = {"nfs",   "nfs4",      "cifs",  "smb3",       "smbfs",
                                          "ncpfs", "afs",       "ceph",  "9p",         "fuse.sshfs",
                                          "sshfs", "glusterfs", "davfs", "fuse.davfs2"};
    for (const char* remote : kRemote)
        if (fileSystem == remote) return drtRemote;
    // What the desktop's file managers show: the root, media mounted for the user, mounts in
    // /mnt and in the home folder. The rest (boot partitions, snap images, run-time folders)
    // belongs to the system. Snap images are read-only package files wherever they hang.
    if (fileSystem == "squashfs" || fileSystem == "overlay") return drtUnavailable;
    // Encoded the same way as the volume roots, so the two compare byte by byte.
    const std::string home = QFile::encodeName(QDir::homePath()).toStdString();
    // A prefix counts only at a folder boundary: "/home/ab" starts with "/home/a", but its next
    // character is "b", so it is not under it. The length test keeps a home folder of "/" from
    // accepting every mount.
    const auto under = [&root](const std::string& folder) {
        return folder.size() > 1 && root.size() > folder.size() && root.rfind(folder, 0) == 0 &&
               (folder.back() == '/' || root[folder.size()] == '/');
    };
    if (root != "/" && !under("/media/") && !under("/run/media/") && !under("/mnt/") &&
        !under(home) && root != home)
        return drtUnavailable;
    if (fileSystem == "iso9660" || fileSystem == "udf") return drtCDRom;
    if (fileSystem == "tmpfs" || fileSystem == "ramfs") return drtRamDisk;
    for (const char* media : {"/media/", "/run/media/"})
        if (root.rfind(media, 0) == 0) return drtRemovable;
    return drtFixed;
}

std::vector<TVolume> SystemVolumes() {
    std::vector<TVolume> volumes;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        TVolume v;
        v.Root = QFile::encodeName(info.rootPath()).toStdString();
        v.DisplayName = info.displayName().toStdString();
        v.Type = VolumeTypeOf(info.fileSystemType().toStdString(), v.Root);
        // A volume that is not ready keeps the sizes TVolume starts with.
        if (info.isValid() && info.isReady()) {
            v.Free = info.bytesAvailable();
            v.Total = info.bytesTotal();
        }
        volumes.push_back(std::move(v));
    }
    // Sorting by root gives the buttons a stable order, with "/" ahead of every other mount point.
    std::sort(volumes.begin(), volumes.end(),
              [](const TVolume& a, const TVolume& b) { return a.Root < b.Root; });
    return volumes;
}

void SetVolumeSource(TVolumeSource source) {
    Source() = std::move(source);
}

// The volumes are read here, so a replacement source must be set before the panel is made.
TMPDrivePanel::TMPDrivePanel(QWidget* parent)
    : QWidget(parent), FVolumes(Source() ? Source()() : SystemVolumes()) {
    Rebuild();
}

TMPDrivePanel::~TMPDrivePanel() = default;

// A negative size gives an empty text, and below 1024 the plain number has no unit. 123456789
// bytes are 117.7376 M: three digits before the point leave one behind it, so the result is
// "117.70 M".
std::string TMPDrivePanel::SizeText(int64_t bytes) {
    if (bytes < 0) return {};
    if (bytes < 1024) return std::to_string(bytes);
    double value;
    const char* unit;
    if (bytes < (int64_t{1} << 20)) {
        value = double(bytes) / 1024;
        unit = " K";
    } else if (bytes >= (int64_t{1} << 30)) {
        value = double(bytes) / double(int64_t{1} << 30);
        unit = " G";
    } else {
        value = double(bytes) / double(int64_t{1} << 20);
        unit = " M";
    }
    // Four significant digits, shown with two decimals.
    int digits = value >= 1 ? int(std::floor(std::log10(value))) + 1 : 1;
    // Beyond four digits the scale drops below 1 and rounds whole units, so 12344 G becomes 12340
    // G.
    double scale = std::pow(10.0, 4 - digits);
    value = std::round(value * scale) / scale;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out = text;
    out += unit;
    return out;
}

std::string TMPDrivePanel::ShortName(const std::string& root) {
    if (root.empty() || root == "/") return "/";
    // The last component of a path ending in a slash is empty, so the slash goes first:
    // "/media/usb/" gives "usb".
    std::string trimmed = root.back() == '/' ? root.substr(0, root.size() - 1) : root;
    return std::filesystem::path(trimmed).filename().native();
}

std::string TMPDrivePanel::RootOf(const QToolButton* button) {
    return button->property("root").toString().toStdString();
}

std::string TMPDrivePanel::Expand(const std::string& text, const TVolume& volume) const {
    std::string out = text;
    ReplaceAll(out, "[DR]", ShortName(volume.Root));
    ReplaceAll(out, "[DD]", volume.DisplayName);
    return out;
}

// Without a group no button stays down, so the answer is empty even though ButtonClick has stored
// a root in FDrive.
std::string TMPDrivePanel::Drive() const {
    return FGroupIndex != 0 && !FButtons.empty() ? FDrive : std::string();
}

void TMPDrivePanel::Rebuild() {
    for (QToolButton* button : FButtons) delete button;
    FButtons.clear();
    update();
    if (FAutoSize) {
        // The panel takes the size of one row (or column) of buttons.
        if (FVertical)
            setFixedWidth(2 * FButtonSpacing + FButtonWidth);
        else
            setFixedHeight(2 * FButtonSpacing + FButtonHeight);
    }
    // Runs along the row or column. With a spacing of 2 and buttons 30 wide, they start at 2 and
    // 34, and the final 66 becomes the minimum width.
    int32_t position = FButtonSpacing;
    for (const TVolume& volume : FVolumes) {
        // A volume left out here stays in FVolumes and still takes part in the search for the
        // current folder below.
        if (!FDriveTypes.Contains(volume.Type)) continue;
        auto* button = new QToolButton(this);
        button->setProperty("root", QString::fromStdString(volume.Root));
        button->setText(FShowCaptions ? QString::fromStdString(Expand(FCaptionTemplate, volume))
                                      : QString());
        std::string hint = Expand(FHintTemplate, volume);
        // The expanded hint is searched, so the word may come from the template or from the
        // volume's name; other spellings, such as "local", add no sizes.
        if (hint.find("Local") != std::string::npos || hint.find("LOCAL") != std::string::npos)
            hint.append("\r")
                .append(SizeText(volume.Free))
                .append(" of ")
                .append(SizeText(volume.Total));
        button->setToolTip(QString::fromStdString(hint));
        button->setAutoRaise(FFlat);
        button->setCheckable(FGroupIndex != 0);
        button->setChecked(FGroupIndex != 0 && volume.Root == FDrive);
        if (FShowGlyphs) {
            button->setIcon(QApplication::style()->standardIcon(IconOf(volume.Type)));
            button->setIconSize(QSize(16, 16));
            button->setToolButtonStyle(FShowCaptions ? Qt::ToolButtonTextBesideIcon
                                                     : Qt::ToolButtonIconOnly);
        } else {
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
        // A volume's name may be longer than a drive letter: its button widens to show it.
        const int width = std::max(FButtonWidth, button->sizeHint().width());
        if (FVertical) {
            button->setGeometry(FButtonSpacing, position, FButtonWidth, FButtonHeight);
            position += FButtonHeight + FButtonSpacing;
        } else {
            button->setGeometry(position, FButtonSpacing, width, FButtonHeight);
            position += width + FButtonSpacing;
        }
        connect(button, &QToolButton::clicked, this, [this, button] { ButtonClick(button); });
        button->show();
        FButtons.push_back(button);
    }
    if (FVertical)
        setMinimumHeight(position);
    else
        setMinimumWidth(position);
    bool pressed = std::any_of(FButtons.begin(), FButtons.end(),
                               [](QToolButton* b) { return b->isChecked(); });
    // A group that may not be all up needs a pressed button, so the volume holding the working
    // folder is chosen.
    if (!pressed && !FButtons.empty() && FGroupIndex != 0 && !FAllowAllUp) {
        std::error_code ec;
        std::string here = std::filesystem::current_path(ec).native();
        std::string root = "/";
        for (const TVolume& v : FVolumes) {
            // The longest matching root wins: in "/mnt/cad/a" the volume "/mnt/cad" beats "/mnt"
            // and "/". The added slash keeps "/mnt/c" from matching. If the working folder cannot
            // be read, "/" remains.
            bool inside = here == v.Root || v.Root == "/" || (here.rfind(v.Root + "/", 0) == 0);
            if (inside && v.Root.size() >= root.size()) root = v.Root;
        }
        SetDrive(root);
    }
}

// Does nothing without a group and raises when there are no buttons. The states are settled in a
// first pass, so the handler sees the final ones.
void TMPDrivePanel::SetDrive(const std::string& root) {
    if (FGroupIndex == 0) return;
    if (FButtons.empty()) throw platform::Exception("No drive button exists");
    bool matched = false;
    for (QToolButton* button : FButtons) {
        bool here = RootOf(button) == root;
        button->setChecked(here);
        matched |= here;
    }
    // The handler must not rebuild the panel, because this loop is still walking FButtons.
    for (QToolButton* button : FButtons)
        if (button->isChecked() && OnClickButton) OnClickButton(*this, button, RootOf(button));
    // A root without a button pressed nothing, so the first button is taken instead. Its own root
    // is certain to match, so the call repeats once at most.
    if (matched)
        FDrive = root;
    else
        SetDrive(RootOf(FButtons.front()));
}

// Qt has already toggled the button when this runs. With FAllowAllUp a second click lets it come
// up, yet FDrive still names its volume and the handler is still called.
void TMPDrivePanel::ButtonClick(QToolButton* button) {
    FDrive = RootOf(button);
    if (FGroupIndex != 0) {
        // One button of the group is down; with AllowAllUp the clicked one may come up.
        for (QToolButton* other : FButtons)
            if (other != button) other->setChecked(false);
        if (!FAllowAllUp) button->setChecked(true);
    }
    if (OnClickButton) OnClickButton(*this, button, FDrive);
}

}  // namespace qeldesk

#include "moc_DrivePanel.cpp"
