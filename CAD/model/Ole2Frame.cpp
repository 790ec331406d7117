#include "CAD/model/Ole2Frame.h"

#include "CAD/base/Boxes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFOle2Frame, TkwDXFCustomVertex, {})

TFRect TkwDXFOle2Frame::Box() const {
    TFRect box = EmptyFRect();
    ExpandFRect(box, Point());
    ExpandFRect(box, FPoint1);
    return box;
}

bool TkwDXFOle2Frame::GetBoxPoints(const TFPointProc& proc, bool full) const {
    EmitBoxCorners(Box(), proc, full);
    return true;
}

void TkwDXFOle2Frame::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFCustomVertex::AssignEntity(source);
    const auto* frame = dynamic_cast<const TkwDXFOle2Frame*>(source);
    if (!frame) return;
    FAspect = frame->FAspect;
    FBinaryData = frame->FBinaryData;
    FOLEObjectType = frame->FOLEObjectType;
    FPoint1 = frame->FPoint1;
}

}  // namespace ravlin
