#pragma once
// Another program's top-level window found by its title and brought forward. The desktop's
// windows are read through an interface, so tests give a list of their own; on X11 the window
// manager's stacking list and window names are read and the active-window request is sent;
// without X11 there are no windows to find.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using TWindowId = uint64_t;  // 0: none

struct TTopWindow {
    TWindowId Id = 0;
    std::string Title;  // UTF-8
};

class TWindowSystem {
public:
    virtual ~TWindowSystem() = default;
    // The top-level windows from the topmost down; empty when they cannot be listed.
    virtual std::vector<TTopWindow> TopWindows() = 0;
    // Asks for the window to become the active one.
    virtual void Activate(TWindowId window) = 0;
};

// The desktop's windows: X11 through the window manager's properties when the program runs
// there, else a system with no windows.
std::unique_ptr<TWindowSystem> MakeDesktopWindowSystem();

// Brings the window forward; nothing for none.
void ActivateWindow(TWindowSystem& windows, TWindowId window);
// The first window from the top whose title, its first 200 characters upper-cased, holds the
// text upper-cased; windows without a title are skipped. 0 when none does.
TWindowId FindWindowByTitle(TWindowSystem& windows, std::string_view text);
// As FindWindowByTitle, the title's first 199 characters holding every one of the texts.
TWindowId FindWindowByTitles(TWindowSystem& windows, std::span<const std::string> texts);

// What a wait runs on: milliseconds from any fixed start, and a turn of the program's events.
struct TWaitClock {
    std::function<int64_t()> NowMs;
    std::function<void()> ProcessMessages;
};
// The steady clock and the application's events, pausing a little between turns.
TWaitClock SystemWaitClock();

// Looks for the window again and again, the program's events running in between, until one is
// found or more than 10 seconds have passed; the window found is activated. The wait cursor
// shows meanwhile. 0 when none was found.
TWindowId WaitForWindowByTitles(TWindowSystem& windows, std::span<const std::string> texts,
                                const TWaitClock& clock = SystemWaitClock());

}  // namespace platform
