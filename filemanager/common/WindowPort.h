#pragma once
// The main window as the features above it see it when all they have is a widget of it: they
// reach it through this interface, never through the window's class.
#include <functional>
#include <string>

class QWidget;

namespace qeldesk {

class TWindowPort {
public:
    // The folder listed, ending in "/"; empty before the first listing.
    virtual std::string CurrentFolder() const = 0;
    // The path of the first file selected in the file panel; empty with none.
    virtual std::string FirstSelectedPath() = 0;

protected:
    ~TWindowPort() = default;
};

// The screen capture as the window starts it; the feature lives above the window and plugs
// itself in at start.
using TCaptureCommand = std::function<void(QWidget& window)>;
void SetCaptureCommand(TCaptureCommand command);
const TCaptureCommand& CaptureCommand();

}  // namespace qeldesk
