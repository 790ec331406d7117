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

// What the viewer commands take from the drawing features, which plug it in at start; without
// them no picture is previewed and no file passes for a DWG file.
struct TViewerSupport {
    // Shows a picture file in the "Preview" window over owner; closed runs once the window is
    // gone.
    std::function<void(QWidget& owner, const std::string& path, std::function<void()> closed)>
        ShowInPreviewWindow;
    // Whether the file starts as a DWG file does.
    std::function<bool(const std::string& path)> HasDwgSignature;
};
TViewerSupport& ViewerSupport();

}  // namespace qeldesk
