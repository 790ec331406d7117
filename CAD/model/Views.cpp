/*
 * Holds view rectangles in one flat integer vector, four per view, whose last four are the active
 * view; the first push creates the vector and with it the base view, and setting the active view
 * without a stack does nothing.
 */
#include "CAD/model/Views.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwView, TkwDXFEntity, {})

void TkwView::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFEntity::AssignEntity(source);
    auto* s = dynamic_cast<const TkwView*>(source);
    if (!s || s == this) return;
    FInternalFlags = s->FInternalFlags;
    FMatrix = s->FMatrix;
    FStackView = s->FStackView;
}

void TkwView::Clear(bool doFree) {
    TkwDXFEntity::Clear(doFree);
    FInternalFlags = 0;
    FMatrix = TFMatrix{};
    ClearView();
}

void TkwView::ReleaseItems() {
    TkwDXFEntity::ReleaseItems();
    ClearView();
}

void TkwView::PushView(const TRect& rect) {
    if (!FStackView) FStackView.emplace();
    std::vector<int32_t>& s = *FStackView;
    // With 1028 integers, or 257 views, integers 4 to 7 go and the push ends at 1028 again.
    if (s.size() > MaxStackIntegers) s.erase(s.begin() + 4, s.begin() + 8);
    s.insert(s.end(), 4, 0);
    SetActiveView(rect);
}

TRect TkwView::PopView() {
    if (!FStackView) return {};
    TRect r = ActiveView();
    // The base view is returned but stays, so further pops keep giving it.
    if (FStackView->size() > 4) FStackView->resize(FStackView->size() - 4);
    return r;
}

void TkwView::SetDrawMatrix(const TFMatrix& matrix) {
    FMatrix = matrix;
    FInternalFlags |= FlagDrawMatrix;
}

TRect TkwView::ActiveView() const {
    if (!FStackView || FStackView->size() < 4) return {};
    const int32_t* top = FStackView->data() + FStackView->size() - 4;
    // Bottom is stored before Right, so the last two are swapped back here.
    return {top[0], top[1], top[3], top[2]};
}

void TkwView::SetActiveView(const TRect& rect) {
    if (!FStackView || FStackView->size() < 4) return;
    int32_t* top = FStackView->data() + FStackView->size() - 4;
    top[0] = rect.Left;
    top[1] = rect.Top;
    top[2] = rect.Bottom;
    top[3] = rect.Right;
}

}  // namespace ravlin
