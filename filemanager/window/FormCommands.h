#pragma once
// Three window commands the title bar cannot carry here, since the window manager owns it:
// keeping a window above all others, hiding it to an icon in the system tray and back, and
// rolling it up to its title bar and down again. Each drives a command (QAction) whose caption
// and check follow its state.
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Set.h"

class QAction;
class QMenu;
class QTimer;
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

enum TWin2kInfoIcon : uint8_t { iiNone, iiInfo, iiWarning, iiError };

// The balloon tip of the tray icon. Texts longer than the tip holds are cut.
struct TWin2kInfoBalloon {
    static constexpr int MaxText = 255;
    static constexpr int MaxTitle = 63;
    bool Enabled = false;
    TWin2kInfoIcon Icon = iiNone;
    bool NoSound = false;
    std::string Text;
    std::string Title;
    int32_t Timeout = 0;  // milliseconds; 0 leaves it to the desktop
};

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

    // The icon shown: the image-list entry when there is a list, else Icon (or Icon16), else
    // the form's or the application's icon.
    void SetIcon(const QIcon& icon);
    void SetIcon16(const QIcon& icon);
    void SetImageList(std::vector<QIcon> images);
    int32_t ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t index);
    // While on and an image list is set, the icon steps through the list every
    // AnimateInterval milliseconds, back to the first after the last.
    bool Animate() const { return FAnimate; }
    void SetAnimate(bool on);
    uint16_t AnimateInterval() const { return FAnimateInterval; }
    void SetAnimateInterval(uint16_t ms);

    // Shown with the icon when enabled and it has a text; setting it while the icon is shown
    // shows it at once.
    const TWin2kInfoBalloon& Win2kInfoBalloon() const { return FBalloon; }
    void SetWin2kInfoBalloon(const TWin2kInfoBalloon& balloon);
    // Puts up the balloon through the tray; tests take its place.
    std::function<void(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon,
                       int32_t timeout)>
        ShowMessage;

    // Set before the form is first shown: the form starts hidden with its icon in the tray
    // (shown as usual when the desktop has no tray).
    bool StartMinimized() const { return FStartMinimized; }
    void SetStartMinimized(bool on);

    // Plays a named system sound ("Minimize", "RestoreUp") without waiting, and nothing when
    // the desktop has no such sound; tests take its place.
    std::function<void(const std::string& sound)> PlaySystemSound;

    std::function<void(TFormTrayIcon&sender)> OnClick, OnDblClick, OnMinimize, OnRestore, OnAnimate,
        OnBalloonShow, OnBalloonUserClick;

private:
    void IconActivated(QSystemTrayIcon::ActivationReason reason);
    void UpdateDrivenItems();
    void UpdateIcon();
    void UpdateAnimation();
    void AnimateStep();
    void ShowBalloon();
    void PlaySound(const char* sound);

    QWidget* FForm;
    QAction* FCommand;
    QSystemTrayIcon* FIcon;
    QTimer* FAnimation;
    QMenu* FPopupMenu = nullptr;
    QAction* FRestoreItem = nullptr;
    bool FInTray = false;
    QIcon FIconLarge;
    QIcon FIconSmall;
    std::vector<QIcon> FImageList;
    int32_t FImageIndex = 0;
    bool FAnimate = false;
    uint16_t FAnimateInterval = 200;
    TWin2kInfoBalloon FBalloon;
    bool FStartMinimized = false;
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
    // Client height left while rolled up; never less than a caption bar's height.
    uint16_t RemainHeight = 0;
    // True while rolled up and while rolling either way.
    bool Rolling() const { return FRolledUp || FBusy; }
    const char* HintRollUp = "Roll up";
    const char* HintRollDown = "Roll down";
    std::function<void(TFormRoller& sender, bool rolledUp)> OnRollerChanged;

private:
    void Step(int height);
    int RolledHeight() const;

    QWidget* FForm;
    QAction* FCommand;
    bool FRolledUp = false;
    bool FBusy = false;
    uint8_t FAnimateSpeed = 8;
    int FHeightBefore = 0;
    int FMinimumBefore = 0;
    int FMaximumBefore = 0;
    Qt::WindowStates FStateBefore;
};

}  // namespace qeldesk
