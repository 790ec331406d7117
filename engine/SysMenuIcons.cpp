/*
 * Ties a set of icon areas to the lifetime of a widget. A drawing navigator is joined as a client
 * on construction and left on destruction, so the widget must outlive this object; another widget
 * gets only the geometry and the repaints. Messages from the navigator arrive in Dispatch, which
 * hands painting to a virtual hook and records the cursor.
 */
#include "engine/SysMenuIcons.h"

#include <QWidget>

#include "engine/DrawingNavigator.h"
#include "platform/graphics/PictureFormats.h"

namespace ravlin {

namespace {

// Right and bottom edges are excluded, so a pixel on the border of two neighbouring icons belongs
// to one of them.
bool Contains(const TRect& r, const TPoint& p) {
    return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

void Replace(std::unique_ptr<platform::TGraphic>& AImage, const platform::TGraphic* Value) {
    AImage.reset();
    if (Value) AImage = platform::CopyGraphic(*Value);
}

}  // namespace

TkwSysMenuIcons::TkwSysMenuIcons(QWidget* AControl) : FControl(AControl) {
    if (auto* nav = dynamic_cast<TkwDrawingNavigator*>(FControl)) {
        // The old hint setting must be read before it is overwritten, because the destructor puts
        // it back.
        FControlShowHint = nav->ShowHint();
        nav->SetShowHint(true);
        nav->AddClient(this);
    }
}

TkwSysMenuIcons::~TkwSysMenuIcons() {
    if (auto* nav = dynamic_cast<TkwDrawingNavigator*>(FControl)) {
        nav->RemoveClient(this);
        nav->SetShowHint(FControlShowHint);
    }
}

void TkwSysMenuIcons::Changed() {
    if (FControl) FControl->update();
}

void TkwSysMenuIcons::SetColor(uint32_t Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TkwSysMenuIcons::SetWidth(int32_t Value) {
    if (Value == FWidth) return;
    FWidth = Value;
    Changed();
}

void TkwSysMenuIcons::SetHeight(int32_t Value) {
    if (Value == FHeight) return;
    FHeight = Value;
    Changed();
}

void TkwSysMenuIcons::SetInvertColor(bool Value) {
    if (Value == FInvertColor) return;
    FInvertColor = Value;
    Changed();
}

void TkwSysMenuIcons::SetImageClose(const platform::TGraphic* Value) {
    Replace(FImageClose, Value);
}
void TkwSysMenuIcons::SetImageMinimaze(const platform::TGraphic* Value) {
    Replace(FImageMinimaze, Value);
}
void TkwSysMenuIcons::SetImageRestoreDown(const platform::TGraphic* Value) {
    Replace(FImageRestoreDown, Value);
}

// With the default 16 by 12 icons and a control 800 wide, close spans X 782 to 798, restore 766 to
// 782 and minimise 750 to 766, all at Y 2 to 14. Without a control the right edge counts as 0,
// which puts the areas at negative X.
TRect TkwSysMenuIcons::GetSysMenuIconRect(TkwSysMenuIcon ASysMenuIcon) const {
    const int32_t right = FControl ? FControl->width() : 0;
    TRect r{right - FWidth, 0, right, FHeight};
    int32_t dx = -2;
    if (ASysMenuIcon == smiRestore) dx -= FWidth;
    if (ASysMenuIcon == smiMinimize) dx -= 2 * FWidth;
    return {r.Left + dx, r.Top + 2, r.Right + dx, r.Bottom + 2};
}

bool TkwSysMenuIcons::PointInIcons(const TPoint& APoint) const {
    for (const TkwSysMenuIcon icon : {smiClose, smiRestore, smiMinimize})
        if (Contains(GetSysMenuIconRect(icon), APoint)) return true;
    return false;
}

void TkwSysMenuIcons::Dispatch(TkwNavigatorMessage& Message) {
    switch (Message.Msg) {
        case nmPaint:
            DrawIcons();
            break;
        case nmMouseUp:
            if (Message.Button == mbLeft) FDown = false;
            break;
        case nmCursorChanged:
            if (FCursorNeedStore && Message.Navigator) FCursor = Message.Navigator->Cursor();
            break;
        default:
            break;
    }
}

}  // namespace ravlin
