/*
 * Finds another program's window by texts in its title and asks the window manager to bring it
 * forward. The search works on the TWindowSystem interface: TX11Windows reads the list and the
 * titles from X11 properties, and TNoWindows serves where there is no X11 connection. The public
 * finders share FindWithin, which takes the first match from the top. WaitForWindowByTitles
 * repeats the search, with the program's events running in between, until a window turns up or the
 * time is over.
 */
#include "platform/system/WindowFinder.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QString>
#include <QThread>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr int64_t kWaitLimitMs = 10000;
constexpr int kPollPauseMs = 25;

// The first count characters of a title, upper-cased.
QString TitleHead(const std::string& title, int count) {
    // Cut before upper-casing, which can lengthen a text (ß becomes SS), so count refers to the
    // title as it was.
    return QString::fromStdString(title).left(count).toUpper();
}

// A text must lie wholly within the head: with count 200, ten characters starting at position 195
// are not found. With no texts at all, any window that has a title matches.
bool TitleHoldsAll(const std::string& title, std::span<const std::string> texts, int count) {
    if (title.empty()) return false;
    QString head = TitleHead(title, count);
    for (const std::string& text : texts)
        if (!head.contains(QString::fromStdString(text).toUpper())) return false;
    return true;
}

TWindowId FindWithin(TWindowSystem& windows, std::span<const std::string> texts, int count) {
    for (const TTopWindow& window : windows.TopWindows())
        if (TitleHoldsAll(window.Title, texts, count)) return window.Id;
    return 0;
}

// Lets callers go without a null check: searches find nothing and activation does nothing.
class TNoWindows : public TWindowSystem {
public:
    std::vector<TTopWindow> TopWindows() override { return {}; }
    void Activate(TWindowId) override {}
};

// The window manager's view of the desktop (the properties of its window-manager hints).
class TX11Windows : public TWindowSystem {
public:
    // The connection is borrowed and not closed here. Each atom costs a round trip to the server,
    // so they are fetched once and kept for the repeated searches of a wait.
    TX11Windows(xcb_connection_t* connection, xcb_window_t root)
        : FConnection(connection), FRoot(root) {
        FStacking = Atom("_NET_CLIENT_LIST_STACKING");
        FClients = Atom("_NET_CLIENT_LIST");
        FName = Atom("_NET_WM_NAME");
        FUtf8 = Atom("UTF8_STRING");
        FActive = Atom("_NET_ACTIVE_WINDOW");
    }

    std::vector<TTopWindow> TopWindows() override {
        std::string ids = Property(FRoot, FStacking, XCB_ATOM_WINDOW);
        // Used when the window manager gives no stacking order. This list is in order of mapping,
        // so read backwards it begins with the newest window, not surely the topmost.
        if (ids.empty()) ids = Property(FRoot, FClients, XCB_ATOM_WINDOW);
        // An id takes 4 bytes: 12 bytes hold three windows, read at indexes 2, 1, 0.
        std::vector<TTopWindow> out;
        // The stacking list runs from the bottom up.
        for (size_t at = ids.size() / 4; at-- > 0;) {
            // Joined low byte first: 01 00 20 03 gives 0x03200001. Without the unsigned char cast
            // a byte from 0x80 up would be sign-extended and set the higher bits too.
            xcb_window_t id = 0;
            for (int i = 0; i < 4; ++i)
                id |= uint32_t(static_cast<unsigned char>(ids[at * 4 + i])) << (8 * i);
            std::string title = Property(id, FName, FUtf8);
            // A window with neither name stays in the list with an empty title, and the search
            // skips it.
            if (title.empty()) title = Property(id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
            out.push_back({id, title});
        }
        return out;
    }

    // The message goes to the root window, where the window manager picks it up and decides. No
    // answer is awaited, so the caller does not learn whether it was followed.
    void Activate(TWindowId window) override {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = static_cast<xcb_window_t>(window);
        event.type = FActive;
        event.data.data32[0] = 2;  // asked for by the user, through a tool
        event.data.data32[1] = uint32_t(XCB_CURRENT_TIME);
        xcb_send_event(FConnection, 0, FRoot,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        // xcb buffers requests; without the flush this one could stay in the program.
        xcb_flush(FConnection);
    }

private:
    xcb_atom_t Atom(const char* name) {
        // The 1 asks for existing atoms only. A name the server does not know gives XCB_ATOM_NONE,
        // for which Property returns nothing.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            FConnection, xcb_intern_atom(FConnection, 1, uint16_t(strlen(name)), name), nullptr);
        xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    // The property's bytes; empty when the window has none of that type.
    std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        if (property == XCB_ATOM_NONE) return {};
        // Titles and window lists are small: 64 KB holds any of them.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            FConnection, xcb_get_property(FConnection, 0, window, property, type, 0, 16384),
            nullptr);
        std::string out;
        // There is no reply when the window has closed since it was listed; that reads as an empty
        // property.
        if (reply && reply->type == type) {
            int length = xcb_get_property_value_length(reply);
            if (length > 0)
                out.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                           static_cast<size_t>(length));
        }
        std::free(reply);
        return out;
    }

    xcb_connection_t* FConnection;
    xcb_window_t FRoot;
    xcb_atom_t FStacking = XCB_ATOM_NONE, FClients = XCB_ATOM_NONE, FName = XCB_ATOM_NONE,
               FUtf8 = XCB_ATOM_NONE, FActive = XCB_ATOM_NONE;
};

}  // namespace

std::unique_ptr<TWindowSystem> MakeDesktopWindowSystem() {
    // A plain core application has no display.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return std::make_unique<TNoWindows>();
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    return std::make_unique<TX11Windows>(connection, root);
}

void ActivateWindow(TWindowSystem& windows, TWindowId window) {
    if (window) windows.Activate(window);
}

TWindowId FindWindowByTitle(TWindowSystem& windows, std::string_view text) {
    const std::string texts[] = {std::string(text)};
    return FindWithin(windows, texts, 200);
}

TWindowId FindWindowByTitles(TWindowSystem& windows, std::span<const std::string> texts) {
    return FindWithin(windows, texts, 199);
}

TWaitClock SystemWaitClock() {
    // Shared because std::function copies its lambda: all copies of the clock then read one timer,
    // which lives as long as they do.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return {[clock] { return clock->elapsed(); },
            [] {
                // With no events waiting this returns at once, so the sleep is what keeps the wait
                // from spinning.
                QCoreApplication::processEvents(QEventLoop::AllEvents, kPollPauseMs);
                QThread::msleep(kPollPauseMs);
            }};
}

TWindowId WaitForWindowByTitles(TWindowSystem& windows, std::span<const std::string> texts,
                                const TWaitClock& clock) {
    const bool cursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (cursor) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // NowMs may count from anywhere, so only differences mean something.
    const int64_t start = clock.NowMs();
    TWindowId found = 0;
    for (;;) {
        // The search comes before the time test, so there is at least one look and also a last one
        // after the limit has passed.
        found = FindWindowByTitles(windows, texts);
        if (found || clock.NowMs() - start > kWaitLimitMs) break;
        // The program's own handlers run here, so what the caller relies on can change during the
        // wait.
        clock.ProcessMessages();
    }
    ActivateWindow(windows, found);
    if (cursor) QGuiApplication::restoreOverrideCursor();
    return found;
}

}  // namespace platform
