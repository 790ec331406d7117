#include "CAD/model/Text.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFText, TkwDXFCustomVertex, {})

void TkwDXFText::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFCustomVertex::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFText*>(source);
    if (!s || s == this) return;
    FBox = s->FBox;
    FPoint1 = s->FPoint1;
    FRotation = s->FRotation;
    FHeight = s->FHeight;
    FWidthFactor = s->FWidthFactor;
    FText = s->FText;
}

}  // namespace ravlin
