#include "filemanager/window/FormCommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/ui/Dialogs.h"

namespace qeldesk {

// Always on top.

TFormTopmost::TFormTopmost(QWidget* form, QAction* command)
    : QObject(form), FForm(form), FCommand(command) {
    FCommand->setCheckable(true);
    FCommand->setChecked(Topmost());
    connect(FCommand, &QAction::triggered, this, [this](bool on) { SetTopmost(on); });
}

bool TFormTopmost::Topmost() const {
    return FForm->windowFlags() & Qt::WindowStaysOnTopHint;
}

void TFormTopmost::SetTopmost(bool topmost) {
    if (topmost != Topmost()) {
        bool shown = FForm->isVisible();
        FForm->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
        if (shown) FForm->show();  // new flags hide the window
    }
    FCommand->setChecked(topmost);
    if (OnTopmostChanged) OnTopmostChanged(*this, topmost);
}

// The tray icon.

TFormTrayIcon::TFormTrayIcon(QWidget* form, QAction* command)
    : QObject(form), FForm(form), FCommand(command), FIcon(new QSystemTrayIcon(this)) {
    FIcon->setIcon(form->windowIcon().isNull() ? QApplication::windowIcon() : form->windowIcon());
    FIcon->setToolTip(QApplication::applicationName());
    connect(FIcon, &QSystemTrayIcon::activated, this, &TFormTrayIcon::IconActivated);
    connect(FCommand, &QAction::triggered, this, &TFormTrayIcon::MinimizeToTray);
}

TFormTrayIcon::~TFormTrayIcon() {
    FIcon->hide();
}

bool TFormTrayIcon::Visible() const {
    return FIcon->isVisible();
}

void TFormTrayIcon::SetVisible(bool visible) {
    FIcon->setVisible(visible);
}

void TFormTrayIcon::SetPopupMenu(QMenu* menu) {
    FPopupMenu = menu;
    FIcon->setContextMenu(menu);
    UpdateDrivenItems();
}

void TFormTrayIcon::SetPopupMenuRestoreItem(QAction* item) {
    FRestoreItem = item;
    connect(item, &QAction::triggered, this, &TFormTrayIcon::RestoreFromTray);
    if (FPopupMenu) FPopupMenu->setDefaultAction(item);
    UpdateDrivenItems();
}

void TFormTrayIcon::MinimizeToTray() {
    if (FInTray) return;
    if (!TrayAvailable()) {
        platform::ShowMessage("The desktop has no system tray to hide the window in.", FForm);
        return;
    }
    SetVisible(true);
    FForm->hide();
    FInTray = true;
    if (OnMinimize) OnMinimize(*this);
    UpdateDrivenItems();
}

void TFormTrayIcon::RestoreFromTray() {
    FForm->setWindowState(FForm->windowState() & ~Qt::WindowMinimized);
    FForm->show();
    FForm->raise();
    FForm->activateWindow();
    if (Options.Contains(oHideIconOnRestore)) SetVisible(false);
    FInTray = false;
    if (OnRestore) OnRestore(*this);
    UpdateDrivenItems();
}

void TFormTrayIcon::UpdateDrivenItems() {
    if (FRestoreItem) FRestoreItem->setEnabled(FForm->isHidden());
}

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
            if (FPopupMenu && !Options.Contains(oShowMenuOnLeftClick)) {
                if (QAction* item = FPopupMenu->defaultAction()) {
                    item->trigger();
                    break;
                }
            }
            if (Options.Contains(oDblClickRestore)) {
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

void TFormRoller::Step(int height) {
    FForm->resize(FForm->width(), height);
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(FAnimateSpeed));
}

void TFormRoller::SetRollUp(bool rollUp) {
    if (rollUp == FRolledUp || FBusy) return;
    FBusy = true;
    const int divisor = 33 - 3 * FAnimateSpeed;
    if (rollUp) {
        FHeightBefore = FForm->height();
        FMinimumBefore = FForm->minimumHeight();
        FMaximumBefore = FForm->maximumHeight();
        FForm->setMinimumHeight(0);
        if (Animate) {
            int step = std::max(2, FHeightBefore / divisor);
            for (int h = FHeightBefore + step; RemainHeight < h;) {
                h = std::max<int>(h - step, RemainHeight);
                Step(h);
            }
        }
        // Only the title bar stays, and the frame cannot size the window.
        FForm->setFixedHeight(RemainHeight);
        FRolledUp = true;
    } else {
        FRolledUp = false;
        FForm->setMinimumHeight(0);
        FForm->setMaximumHeight(QWIDGETSIZE_MAX);
        int full = std::max<int>(FHeightBefore, RemainHeight);
        if (Animate) {
            int step = std::max(2, full / divisor);
            for (int h = RemainHeight - step; h < full;) {
                h = std::min(h + step, full);
                Step(h);
            }
        }
        FForm->setMinimumHeight(FMinimumBefore);
        FForm->setMaximumHeight(FMaximumBefore);
        FForm->resize(FForm->width(), full);
    }
    FBusy = false;
    FCommand->setText(FRolledUp ? HintRollDown : HintRollUp);
    if (OnRollerChanged) OnRollerChanged(*this, FRolledUp);
}

}  // namespace qeldesk
