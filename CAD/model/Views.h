#pragma once
// The view stack a layout keeps for the viewer: zoom rectangles pushed and popped above a base
// view that is never removed, and an optional draw matrix.
#include <cstdint>
#include <optional>
#include <vector>

#include "CAD/model/Entity.h"

namespace ravlin {

class TkwView : public TkwDXFEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Bit of FInternalFlags: a draw matrix is set.
    static constexpr int32_t FlagDrawMatrix = 1;
    // A push onto a stack of more than this many integers first drops the oldest view above
    // the base view, so the base view and the newest 256 views are kept.
    static constexpr size_t MaxStackIntegers = 1024;

    TkwView() { Clear(false); }

    void AssignEntity(const TkwDXFEntity* source) override;
    void Clear(bool doFree) override;
    void ReleaseItems() override;

    void ClearView() { FStackView.reset(); }
    void PushView(const TRect& rect);
    TRect PopView();
    bool HasBaseView() const { return FStackView.has_value(); }
    bool HasView() const { return FStackView && FStackView->size() > 4; }
    bool HasDrawMatrix() const { return (FInternalFlags & FlagDrawMatrix) != 0; }
    const TFMatrix& DrawMatrix() const { return FMatrix; }
    void SetDrawMatrix(const TFMatrix& matrix);
    // The top rectangle; all zero without a stack.
    TRect ActiveView() const;
    void SetActiveView(const TRect& rect);
    // Number of rectangles on the stack, the base view included.
    size_t ViewCount() const { return FStackView ? FStackView->size() / 4 : 0; }

private:
    int32_t FInternalFlags = 0;
    TFMatrix FMatrix;
    // Four integers per rectangle: Left, Top, Bottom, Right.
    std::optional<std::vector<int32_t>> FStackView;
};

}  // namespace ravlin
