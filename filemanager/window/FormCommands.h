#pragma once
// Three window commands the title bar cannot carry here, since the window manager owns it:
// keeping a window above all others, hiding it to an icon in the system tray and back, and
// rolling it up to its title bar and down again. Each drives a command (QAction) whose caption
// and check follow its state.
#include <QObject>
#include <QSystemTrayIcon>
#include <cstdint>
#include <functional>

#include "platform/core/Set.h"

class QAction;
class QMenu;
class QWidget;

namespace qeldesk {

class TFormTopmost : public QObject {
    Q_OBJECT
public:
    TFormTopmost(QWidget* form, QAction* command);
    bool Topmost() const;
    void SetTopmost(bool topmost);
    std::function<void(TFormTopmost& sender, bool topmost)> OnTopmostChanged;

private:
    QWidget* FForm;
    QAction* FCommand;
};

enum TFormTrayIconOption : uint8_t {
    oHideIconOnRestore,
    oMinimizeToTray,
    oMinimizeToTrayOnDeactivate,
    oOneClickRestore,
    oDblClickRestore,
    oPlaySysActionSounds,
    oShowAtDesignTime,
    oShowMenuOnLeftClick
};
using TFormTrayIconOptions = platform::Set<TFormTrayIconOption>;

class TFormTrayIcon : public QObject {
    Q_OBJECT
public:
    TFormTrayIcon(QWidget* form, QAction* command);
    ~TFormTrayIcon() override;

    // Hides the form to the tray; without a tray to show the icon in, says so and stays.
    void MinimizeToTray();
    void RestoreFromTray();
    bool InTray() const { return FInTray; }

    bool Visible() const;
    void SetVisible(bool visible);
    TFormTrayIconOptions Options{oDblClickRestore, oPlaySysActionSounds};
    void SetPopupMenu(QMenu* menu);
    QMenu* PopupMenu() const { return FPopupMenu; }
    // The item that restores the form; it is the menu's default item.
    void SetPopupMenuRestoreItem(QAction* item);
    QSystemTrayIcon* Icon() const { return FIcon; }
    // Whether the desktop has a tray; tests answer for it.
    std::function<bool()> TrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

    std::function<void(TFormTrayIcon&sender)> OnClick, OnDblClick, OnMinimize, OnRestore;

private:
    void IconActivated(QSystemTrayIcon::ActivationReason reason);
    void UpdateDrivenItems();

    QWidget* FForm;
    QAction* FCommand;
    QSystemTrayIcon* FIcon;
    QMenu* FPopupMenu = nullptr;
    QAction* FRestoreItem = nullptr;
    bool FInTray = false;
};

class TFormRoller : public QObject {
    Q_OBJECT
public:
    TFormRoller(QWidget* form, QAction* command);

    bool RollUp() const { return FRolledUp; }
    void SetRollUp(bool rollUp);
    bool Animate = true;
    // Milliseconds between steps, and the steps' size; kept within 1 to 10.
    uint8_t AnimateSpeed() const { return FAnimateSpeed; }
    void SetAnimateSpeed(int speed);
    // Client height left while rolled up.
    uint16_t RemainHeight = 0;
    const char* HintRollUp = "Roll up";
    const char* HintRollDown = "Roll down";
    std::function<void(TFormRoller& sender, bool rolledUp)> OnRollerChanged;

private:
    void Step(int height);

    QWidget* FForm;
    QAction* FCommand;
    bool FRolledUp = false;
    bool FBusy = false;
    uint8_t FAnimateSpeed = 8;
    int FHeightBefore = 0;
    int FMinimumBefore = 0;
    int FMaximumBefore = 0;
};

}  // namespace qeldesk
