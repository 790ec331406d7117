#pragma once
// What a drawing navigator tells the components attached to it (edit frame, snaps, selection,
// orbit): its paint, its input and its own three notifications. Clients hear each message in
// the order they attached; one that answers sets Result to non-zero, which ends the broadcast.
#include <cstdint>

#include "CAD/base/BaseTypes.h"
#include "platform/core/Set.h"

namespace platform {
class Canvas;
class TGraphic;
}  // namespace platform

namespace ravlin {

class TkwDrawingNavigator;

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = platform::Set<TShiftStateItem>;

enum TkwNavigatorMessageId : uint8_t {
    nmPaint,
    nmSetFocus,
    nmMouseDown,
    nmMouseUp,
    nmMouseMove,
    nmMouseDoubleClick,
    nmMouseWheel,
    nmKeyDown,
    nmKeyUp,
    nmCursorChanged,
    nmMouseEnter,
    nmMouseLeave,
    nmChildKey,
    // The navigator's own notifications, sent after the change and before its events fire.
    nmScaleChanged,
    nmPictureMoved,
    nmPictureChanged
};

struct TkwNavigatorMessage {
    TkwNavigatorMessageId Msg = nmPaint;
    TkwDrawingNavigator* Navigator = nullptr;
    // nmPaint: the navigator's surface, the picture already on it.
    platform::Canvas* Canvas = nullptr;
    // Mouse messages: client pixels, the button pressed or released, the buttons and keys held.
    TPoint Pos;
    TMouseButton Button = mbLeft;
    TShiftState Shift;
    // nmMouseWheel: eighths of a degree, positive away from the user.
    int32_t WheelDelta = 0;
    // Key messages: the key code.
    int32_t Key = 0;
    // nmPictureChanged: the graphic shown before the change (it may be the same).
    platform::TGraphic* PreviousGraphic = nullptr;
    int64_t Result = 0;
};

class TkwNavigatorClient {
public:
    virtual ~TkwNavigatorClient() = default;
    virtual void Dispatch(TkwNavigatorMessage& Message) = 0;
};

}  // namespace ravlin
