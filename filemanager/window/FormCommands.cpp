/*
 * Keeps a window above others, hides it to the tray and rolls it up, with one helper class for
 * each job. A helper is a child of its window and holds plain pointers to the window and the
 * command, so the command must live as long as the helper works. Triggering the command runs the
 * same method the program can call itself; it changes the window and then reports through an
 * optional callback. The tray class also draws the icon, and its setters end in UpdateIcon or
 * UpdateAnimation so the display follows the fields. Rolling is the one operation that runs the
 * event loop midway, so it carries a busy flag.
 */
#include "filemanager/window/FormCommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

#include "platform/ui/Dialogs.h"

namespace qeldesk {

// Always on top.

TFormTopmost::TFormTopmost(QWidget* form, QAction* command)
    : QObject(form), FForm(form), FCommand(command) {
    FCommand->setCheckable(true);
    FCommand->setChecked(Topmost());
    // QAction has already flipped its check when triggered arrives, so on is the state the user
    // asked for.
    connect(FCommand, &QAction::triggered, this, [this](bool on) { SetTopmost(on); });
}

bool TFormTopmost::Topmost() const {
    return FForm->windowFlags() & Qt::WindowStaysOnTopHint;
}

void TFormTopmost::SetTopmost(bool topmost) {
    if (topmost != Topmost()) {
        // Read before the flag changes, so that a window that was hidden stays hidden.
        bool shown = FForm->isVisible();
        FForm->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
        if (shown) FForm->show();  // new flags hide the window
    }
    // Done even when nothing changed, so the check agrees with the window. setChecked does not
    // emit triggered, so this does not call back into SetTopmost.
    FCommand->setChecked(topmost);
    if (OnTopmostChanged) OnTopmostChanged(*this, topmost);
}

// The tray icon.

namespace {

// System sounds by their desktop names, played by the desktop's sound player when there is one.
void PlayDesktopSound(const std::string& sound) {
    static constexpr struct {
        const char* System;
        const char* Desktop;
    } kSounds[] = {{"Minimize", "window-minimized"}, {"RestoreUp", "window-unminimized"}};
    const auto* known = std::find_if(std::begin(kSounds), std::end(kSounds),
                                     [&](const auto& s) { return sound == s.System; });
    // A name outside the table is ignored silently, as is a desktop without the player below.
    if (known == std::end(kSounds)) return;
    const QString player = QStandardPaths::findExecutable("canberra-gtk-play");
    if (!player.isEmpty()) QProcess::startDetached(player, {"-i", known->Desktop});
}

QSystemTrayIcon::MessageIcon BalloonIcon(TWin2kInfoIcon icon) {
    switch (icon) {
        case iiInfo:
            return QSystemTrayIcon::Information;
        case iiWarning:
            return QSystemTrayIcon::Warning;
        case iiError:
            return QSystemTrayIcon::Critical;
        default:
            return QSystemTrayIcon::NoIcon;
    }
}

}  // namespace

TFormTrayIcon::TFormTrayIcon(QWidget* form, QAction* command)
    : QObject(form),
      FForm(form),
      FCommand(command),
      FIcon(new QSystemTrayIcon(this)),
      FAnimation(new QTimer(this)) {
    // Both hooks are plain function members with a default, so a caller can put its own in place
    // after construction.
    ShowMessage = [this](const QString& title, const QString& text,
                         QSystemTrayIcon::MessageIcon icon,
                         int32_t timeout) { FIcon->showMessage(title, text, icon, timeout); };
    PlaySystemSound = PlayDesktopSound;
    UpdateIcon();
    FIcon->setToolTip(QApplication::applicationName());
    connect(FIcon, &QSystemTrayIcon::activated, this, &TFormTrayIcon::IconActivated);
    // The callback is looked up when the click comes, so it may be set at any time after
    // construction.
    connect(FIcon, &QSystemTrayIcon::messageClicked, this, [this] {
        if (OnBalloonUserClick) OnBalloonUserClick(*this);
    });
    connect(FAnimation, &QTimer::timeout, this, &TFormTrayIcon::AnimateStep);
    connect(FCommand, &QAction::triggered, this, &TFormTrayIcon::MinimizeToTray);
}

TFormTrayIcon::~TFormTrayIcon() {
    FAnimation->stop();
    FIcon->hide();
}

bool TFormTrayIcon::Visible() const {
    return FIcon->isVisible();
}

void TFormTrayIcon::SetVisible(bool visible) {
    // Taken before the icon is shown: only a change from hidden to shown brings up the balloon,
    // and a repeated SetVisible(true) does not. ShowBalloon comes last because it refuses to work
    // without a visible icon.
    const bool added = visible && !FIcon->isVisible();
    FIcon->setVisible(visible);
    if (added) ShowBalloon();
}

void TFormTrayIcon::SetIcon(const QIcon& icon) {
    FIconLarge = icon;
    UpdateIcon();
}

void TFormTrayIcon::SetIcon16(const QIcon& icon) {
    FIconSmall = icon;
    UpdateIcon();
}

void TFormTrayIcon::SetImageList(std::vector<QIcon> images) {
    FImageList = std::move(images);
    UpdateIcon();
    UpdateAnimation();
}

void TFormTrayIcon::SetImageIndex(int32_t index) {
    FImageIndex = index;
    UpdateIcon();
}

void TFormTrayIcon::SetAnimate(bool on) {
    FAnimate = on;
    UpdateAnimation();
}

void TFormTrayIcon::SetAnimateInterval(uint16_t ms) {
    FAnimateInterval = ms;
    UpdateAnimation();
}

// Picks the first source that is filled. An image list wins even when FImageIndex lies outside it,
// and the icon is then empty: with 3 images, index 3 gives no picture rather than the large icon.
void TFormTrayIcon::UpdateIcon() {
    QIcon icon;
    if (!FImageList.empty())
        icon = FImageIndex >= 0 && size_t(FImageIndex) < FImageList.size()
                   ? FImageList[size_t(FImageIndex)]
                   : QIcon();
    else if (!FIconLarge.isNull())
        icon = FIconLarge;
    else if (!FIconSmall.isNull())
        icon = FIconSmall;
    else
        icon = FForm->windowIcon().isNull() ? QApplication::windowIcon() : FForm->windowIcon();
    FIcon->setIcon(icon);
}

// Called after any change to the list, the switch or the interval; starting a running timer
// restarts it with the new interval. An interval of 0 is raised to 1 ms, since a zero timer would
// fire on every turn of the event loop.
void TFormTrayIcon::UpdateAnimation() {
    if (FAnimate && !FImageList.empty())
        FAnimation->start(std::max<int>(FAnimateInterval, 1));
    else
        FAnimation->stop();
}

void TFormTrayIcon::AnimateStep() {
    if (FImageList.empty()) return;
    // With 3 images the index goes 0, 1, 2, 0; one left too high by a shorter list also returns to
    // 0.
    FImageIndex = FImageIndex + 1 < int32_t(FImageList.size()) ? FImageIndex + 1 : 0;
    UpdateIcon();
    if (OnAnimate) OnAnimate(*this);
}

void TFormTrayIcon::SetWin2kInfoBalloon(const TWin2kInfoBalloon& balloon) {
    FBalloon = balloon;
    if (FIcon->isVisible()) ShowBalloon();
}

void TFormTrayIcon::ShowBalloon() {
    // The callers need not test the settings themselves: a disabled or empty balloon, or a hidden
    // icon, ends here without OnBalloonShow.
    if (!FBalloon.Enabled || FBalloon.Text.empty() || !FIcon->isVisible()) return;
    // The desktop's own time when none is given.
    constexpr int32_t DesktopTimeout = 10000;
    // Cut after conversion to QString, so the limits count UTF-16 units and not bytes of the UTF-8
    // text.
    ShowMessage(QString::fromStdString(FBalloon.Title).left(TWin2kInfoBalloon::MaxTitle),
                QString::fromStdString(FBalloon.Text).left(TWin2kInfoBalloon::MaxText),
                BalloonIcon(FBalloon.Icon),
                FBalloon.Timeout > 0 ? FBalloon.Timeout : DesktopTimeout);
    if (OnBalloonShow) OnBalloonShow(*this);
}

void TFormTrayIcon::SetStartMinimized(bool on) {
    FStartMinimized = on;
    // Checks for a tray first, because MinimizeToTray would otherwise put up its message while the
    // program starts.
    if (on && !FInTray && TrayAvailable()) MinimizeToTray();
}

void TFormTrayIcon::PlaySound(const char* sound) {
    if (Options.Contains(oPlaySysActionSounds) && PlaySystemSound) PlaySystemSound(sound);
}

void TFormTrayIcon::SetPopupMenu(QMenu* menu) {
    FPopupMenu = menu;
    FIcon->setContextMenu(menu);
    UpdateDrivenItems();
}

// Set the menu first: the item becomes the default action only of a menu already given, and
// IconActivated uses that default action for a double click.
void TFormTrayIcon::SetPopupMenuRestoreItem(QAction* item) {
    FRestoreItem = item;
    connect(item, &QAction::triggered, this, &TFormTrayIcon::RestoreFromTray);
    if (FPopupMenu) FPopupMenu->setDefaultAction(item);
    UpdateDrivenItems();
}

void TFormTrayIcon::MinimizeToTray() {
    if (FInTray) return;
    // Refused before anything changes, since a window hidden without an icon would leave the user
    // nothing to click.
    if (!TrayAvailable()) {
        platform::ShowMessage("The desktop has no system tray to hide the window in.", FForm);
        return;
    }
    // The icon appears before the window goes.
    SetVisible(true);
    FForm->hide();
    FInTray = true;
    PlaySound("Minimize");
    if (OnMinimize) OnMinimize(*this);
    // Follows hide(), because the restore item is enabled by whether the window is hidden, not by
    // FInTray.
    UpdateDrivenItems();
}

// Does not ask whether the window is in the tray, so it also brings a visible or minimised window
// to the front. The minimised bit is cleared first, or show() would bring the window back still
// minimised; other state bits, such as maximised, are kept.
void TFormTrayIcon::RestoreFromTray() {
    FForm->setWindowState(FForm->windowState() & ~Qt::WindowMinimized);
    FForm->show();
    FForm->raise();
    FForm->activateWindow();
    if (Options.Contains(oHideIconOnRestore)) SetVisible(false);
    FInTray = false;
    PlaySound("RestoreUp");
    if (OnRestore) OnRestore(*this);
    UpdateDrivenItems();
}

void TFormTrayIcon::UpdateDrivenItems() {
    if (FRestoreItem) FRestoreItem->setEnabled(FForm->isHidden());
}

// The callback runs first, then the options. For a single click the options add up: the menu may
// open and the window be restored by the same click.
void TFormTrayIcon::IconActivated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            if (OnClick) OnClick(*this);
            if (Options.Contains(oShowMenuOnLeftClick) && FPopupMenu)
                FPopupMenu->popup(QCursor::pos());
            if (Options.Contains(oOneClickRestore) && FForm->isHidden()) RestoreFromTray();
            break;
        case QSystemTrayIcon::DoubleClick:
            if (OnDblClick) OnDblClick(*this);
            // The menu's default action takes the place of the double-click options, so
            // oDblClickRestore counts only when there is no such action or when the menu belongs
            // to the left click.
            if (FPopupMenu && !Options.Contains(oShowMenuOnLeftClick)) {
                if (QAction* item = FPopupMenu->defaultAction()) {
                    item->trigger();
                    break;
                }
            }
            if (Options.Contains(oDblClickRestore)) {
                // With oMinimizeToTray a double click toggles the window; without it, it restores
                // or raises the window.
                if (!FForm->isHidden() && Options.Contains(oMinimizeToTray))
                    MinimizeToTray();
                else
                    RestoreFromTray();
            }
            break;
        default:
            break;
    }
}

// Rolling up.

TFormRoller::TFormRoller(QWidget* form, QAction* command)
    : QObject(form), FForm(form), FCommand(command) {
    FCommand->setText(HintRollUp);
    connect(FCommand, &QAction::triggered, this, [this] { SetRollUp(!FRolledUp); });
}

void TFormRoller::SetAnimateSpeed(int speed) {
    // Beyond 10 the step divisor would reach zero.
    FAnimateSpeed = static_cast<uint8_t>(std::clamp(speed, 1, 10));
}

// Processing events lets the new height be painted before the pause. It also lets clicks through
// in mid-roll, which FBusy in SetRollUp turns away.
void TFormRoller::Step(int height) {
    FForm->resize(FForm->width(), height);
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(FAnimateSpeed));
}

int TFormRoller::RolledHeight() const {
    // A window of no height is withdrawn from the screen and nothing reaches it any more, so
    // the least left is a strip as high as the window's caption bar.
    const int frameTop = FForm->geometry().top() - FForm->frameGeometry().top();
    const int caption = FForm->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, FForm);
    // The 1 covers a style that reports no caption height on a window without a frame.
    return std::max<int>({RemainHeight, frameTop, caption, 1});
}

void TFormRoller::SetRollUp(bool rollUp) {
    if (rollUp == FRolledUp || FBusy) return;
    FBusy = true;
    // A higher speed value takes fewer, larger steps with a longer pause after each. At speed 8
    // the divisor is 9, so a window 600 high moves 66 at a time; at 10 it is 3, and the step is
    // 200.
    const int divisor = 33 - 3 * FAnimateSpeed;
    if (rollUp) {
        // The height and both limits are noted before anything is altered, as rolling up
        // overwrites them all.
        FHeightBefore = FForm->height();
        FMinimumBefore = FForm->minimumHeight();
        FMaximumBefore = FForm->maximumHeight();
        // A maximised or full-screen window cannot be sized: it rolls up from where it stands
        // and takes its state back when it rolls down.
        FStateBefore = FForm->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
        if (FStateBefore) {
            const QRect shown = FForm->geometry();
            FForm->setWindowState(FForm->windowState() & ~FStateBefore);
            // The desktop puts the window back where it was before it was maximised; it is
            // then moved back to where it stood.
            QApplication::processEvents();
            FForm->setGeometry(shown);
        }
        const int remain = RolledHeight();
        // The window's own minimum would stop the resizing short of the strip.
        FForm->setMinimumHeight(0);
        if (Animate) {
            int step = std::max(2, FHeightBefore / divisor);
            // Starts one step above the full height, so the first pass draws the present height.
            // With 600, step 66 and remain 30 it runs 600, 534, down to 72, and the last step is
            // cut to 30.
            for (int h = FHeightBefore + step; remain < h;) {
                h = std::max(h - step, remain);
                Step(h);
            }
        }
        // The frame cannot size a rolled-up window.
        FForm->setFixedHeight(remain);
        FRolledUp = true;
    } else {
        FRolledUp = false;
        const int remain = FForm->height();
        // Lifts the fixed height set when rolling up; until then no resize would take effect.
        FForm->setMinimumHeight(0);
        FForm->setMaximumHeight(QWIDGETSIZE_MAX);
        // Never lower than the strip, for a window that was smaller than the strip to begin with.
        int full = std::max(FHeightBefore, remain);
        if (Animate) {
            int step = std::max(2, full / divisor);
            for (int h = remain - step; h < full;) {
                h = std::min(h + step, full);
                Step(h);
            }
        }
        // The old limits return before the final resize, which also sets the height when Animate
        // is off. The maximised or full-screen state comes last, since such a window cannot be
        // sized.
        FForm->setMinimumHeight(FMinimumBefore);
        FForm->setMaximumHeight(FMaximumBefore);
        FForm->resize(FForm->width(), full);
        if (FStateBefore) FForm->setWindowState(FForm->windowState() | FStateBefore);
        FStateBefore = {};
    }
    // Cleared before the callback, so OnRollerChanged may itself call SetRollUp.
    FBusy = false;
    FCommand->setText(FRolledUp ? HintRollDown : HintRollUp);
    if (OnRollerChanged) OnRollerChanged(*this, FRolledUp);
}

}  // namespace qeldesk

#include "moc_FormCommands.cpp"
