#pragma once
// TMPDrivePanel: one button per mounted volume, with the volume's icon and a caption and hint
// made from templates; a click reports the volume. A volume stands where a drive letter
// would: its key is its mount point, "[DR]" its short name (the last part of the mount point,
// "/" for the root) and "[DD]" its display name.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Set.h"

class QToolButton;

namespace qeldesk {

enum TMPDriveType : uint8_t {
    drtUnknown,
    drtUnavailable,
    drtRemovable,
    drtFixed,
    drtRemote,
    drtCDRom,
    drtRamDisk
};
using TMPDriveTypes = platform::Set<TMPDriveType>;

struct TVolume {
    std::string Root;  // the mount point
    std::string DisplayName;
    TMPDriveType Type = drtFixed;
    int64_t Free = -1;  // bytes; negative when unknown
    int64_t Total = -1;
};

// The mounted volumes of this system; pseudo file systems come back as drtUnavailable.
std::vector<TVolume> SystemVolumes();
// The kind of volume a file system of that type mounted there is.
TMPDriveType VolumeTypeOf(const std::string& fileSystem, const std::string& root);
// Where new panels take their volumes from; an empty source restores the system's.
using TVolumeSource = std::function<std::vector<TVolume>()>;
void SetVolumeSource(TVolumeSource source);

class TMPDrivePanel : public QWidget {
    Q_OBJECT
public:
    // Takes the volumes present once, from the volume source.
    explicit TMPDrivePanel(QWidget* parent = nullptr);
    ~TMPDrivePanel() override;

    // A free or total size as the hint shows it: "512", "12.50 K", "3.25 M", "12.50 G".
    static std::string SizeText(int64_t bytes);
    // "[DR]" is the short name of the volume at root.
    static std::string ShortName(const std::string& root);

    bool Flat() const { return FFlat; }
    void SetFlat(bool flat) { Set(FFlat, flat); }
    int32_t ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int32_t width) { Set(FButtonWidth, width); }
    int32_t ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int32_t height) { Set(FButtonHeight, height); }
    int32_t ButtonSpacing() const { return FButtonSpacing; }
    void SetButtonSpacing(int32_t spacing) { Set(FButtonSpacing, spacing); }
    const std::string& ButtonHintTemplate() const { return FHintTemplate; }
    void SetButtonHintTemplate(const std::string& text) { Set(FHintTemplate, text); }
    const std::string& ButtonCaptionTemplate() const { return FCaptionTemplate; }
    void SetButtonCaptionTemplate(const std::string& text) { Set(FCaptionTemplate, text); }
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool show) { Set(FShowCaptions, show); }
    bool ShowGlyphs() const { return FShowGlyphs; }
    void SetShowGlyphs(bool show) { Set(FShowGlyphs, show); }
    bool Vertical() const { return FVertical; }
    void SetVertical(bool vertical) { Set(FVertical, vertical); }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool autoSize) { Set(FAutoSize, autoSize); }
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool allow) { Set(FAllowAllUp, allow); }
    int32_t GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int32_t group) { Set(FGroupIndex, group); }
    TMPDriveTypes DriveTypes() const { return FDriveTypes; }
    void SetDriveTypes(TMPDriveTypes types) { Set(FDriveTypes, types); }

    // The current volume's mount point; empty without a group or without buttons.
    std::string Drive() const;
    // Presses the button of that volume, or the first one when it has none, and reports the
    // pressed button; raises "No drive button exists" on a panel without buttons.
    void SetDrive(const std::string& root);

    bool HasButtons() const { return !FButtons.empty(); }
    const std::vector<QToolButton*>& Buttons() const { return FButtons; }
    // The mount point a button stands for.
    static std::string RootOf(const QToolButton* button);
    void Rebuild();

    std::function<void(TMPDrivePanel& sender, QToolButton* button, const std::string& root)>
        OnClickButton;

private:
    template <typename T>
    void Set(T& field, const T& value) {
        field = value;
        Rebuild();
    }
    std::string Expand(const std::string& text, const TVolume& volume) const;
    void ButtonClick(QToolButton* button);

    std::vector<TVolume> FVolumes;
    std::vector<QToolButton*> FButtons;
    std::string FDrive = "/";
    bool FFlat = true;
    int32_t FButtonWidth = 42;
    int32_t FButtonHeight = 20;
    int32_t FButtonSpacing = 2;
    std::string FHintTemplate = "Click the Button to access Drive \"[DD]\".";
    std::string FCaptionTemplate = "[DR]:";
    bool FShowCaptions = true;
    bool FShowGlyphs = true;
    bool FVertical = false;
    bool FAutoSize = true;
    bool FAllowAllUp = false;
    int32_t FGroupIndex = 0;
    TMPDriveTypes FDriveTypes{drtUnknown, drtUnavailable, drtRemovable, drtFixed,
                              drtRemote,  drtCDRom,       drtRamDisk};
};

}  // namespace qeldesk
