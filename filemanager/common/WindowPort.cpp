/*
 * Keeps the screen capture command and the viewer hooks in function-local statics, built on first
 * use, so every caller shares the same ones.
 */
#include "filemanager/common/WindowPort.h"

#include <utility>

namespace qeldesk {

namespace {

TCaptureCommand& TheCaptureCommand() {
    static TCaptureCommand command;
    return command;
}

}  // namespace

void SetCaptureCommand(TCaptureCommand command) {
    TheCaptureCommand() = std::move(command);
}

const TCaptureCommand& CaptureCommand() {
    return TheCaptureCommand();
}

TViewerSupport& ViewerSupport() {
    static TViewerSupport support;
    return support;
}

}  // namespace qeldesk
