#pragma once
// The minimise, restore and close areas at the top-right corner of a navigator shown in a child
// window. They are laid out and hinted here; what they look like is left to the host (nothing
// is drawn and clicks on them do nothing).
#include <cstdint>
#include <memory>
#include <string>

#include "CAD/base/BaseTypes.h"
#include "engine/NavigatorMessages.h"
#include "platform/graphics/Graphic.h"

class QWidget;

namespace ravlin {

enum TkwSysMenuIcon : uint8_t { smiMinimize, smiRestore, smiClose };

class TkwSysMenuIcons : public TkwNavigatorClient {
public:
    // Joins the control's clients when it is a drawing navigator, and turns its hints on.
    explicit TkwSysMenuIcons(QWidget* AControl);
    ~TkwSysMenuIcons() override;

    QWidget* Control() const { return FControl; }
    uint32_t Color() const { return FColor; }
    void SetColor(uint32_t Value);
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t Value);
    int32_t Height() const { return FHeight; }
    void SetHeight(int32_t Value);
    bool InvertColor() const { return FInvertColor; }
    void SetInvertColor(bool Value);
    const std::string& HintClose() const { return FHintClose; }
    void SetHintClose(std::string Value) { FHintClose = std::move(Value); }
    const std::string& HintMinimize() const { return FHintMinimize; }
    void SetHintMinimize(std::string Value) { FHintMinimize = std::move(Value); }
    const std::string& HintRestoreDown() const { return FHintRestoreDown; }
    void SetHintRestoreDown(std::string Value) { FHintRestoreDown = std::move(Value); }
    // A copy of the graphic (its own class) is kept; null removes the image.
    const platform::TGraphic* ImageClose() const { return FImageClose.get(); }
    void SetImageClose(const platform::TGraphic* Value);
    const platform::TGraphic* ImageMinimaze() const { return FImageMinimaze.get(); }
    void SetImageMinimaze(const platform::TGraphic* Value);
    const platform::TGraphic* ImageRestoreDown() const { return FImageRestoreDown.get(); }
    void SetImageRestoreDown(const platform::TGraphic* Value);
    // The cursor the control had when it last changed it.
    int32_t StoredCursor() const { return FCursor; }

    // The area of an icon in client pixels: close at the top-right corner, inset by 2, restore
    // and minimise each one icon further left.
    TRect GetSysMenuIconRect(TkwSysMenuIcon ASysMenuIcon) const;
    bool PointInIcons(const TPoint& APoint) const;

    void Dispatch(TkwNavigatorMessage& Message) override;

protected:
    virtual void DrawIcons() {}

private:
    void Changed();

    std::unique_ptr<platform::TGraphic> FImageClose, FImageMinimaze, FImageRestoreDown;
    uint32_t FColor = 0x808080;
    QWidget* FControl;
    bool FControlShowHint = false;
    int32_t FCursor = 6;
    bool FCursorNeedStore = true;
    bool FDown = false;
    int32_t FHeight = 12;
    std::string FHintClose = "Close", FHintMinimize = "Minimize", FHintRestoreDown = "Restore Down";
    bool FInvertColor = false;
    int32_t FWidth = 16;
};

}  // namespace ravlin
