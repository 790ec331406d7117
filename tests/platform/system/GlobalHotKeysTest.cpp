#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/system/GlobalHotKeys.h"

using platform::TGlobalHotKeys;

namespace {

// Without a GUI application object there is no display, whatever other tests of this process
// made before (a QCoreApplication at most).
TEST(GlobalHotKeys, UnavailableWithoutADisplay) {
    ASSERT_EQ(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
    TGlobalHotKeys keys;
    EXPECT_FALSE(keys.Available());
    EXPECT_FALSE(keys.Register(200, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(keys.IsRegistered(200));
    keys.Unregister(200);
}

constexpr const char* kXvfb = "/usr/bin/Xvfb";

// A private X server for the grab test; none when the machine has no Xvfb.
class XServer {
public:
    XServer() {
        if (::access(kXvfb, X_OK) != 0) return;
        Display = 90 + ::getpid() % 500;
        FPid = ::fork();
        if (FPid == 0) {
            std::string name = ":";
            name += std::to_string(Display);
            ::execl(kXvfb, kXvfb, name.c_str(), "-nolisten", "tcp", "-screen", "0", "320x240x24",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(Display);
        for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Ready = std::filesystem::exists(socket);
    }
    ~XServer() {
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    bool Ready = false;
    int Display = 0;

private:
    pid_t FPid = -1;
};

xcb_keycode_t KeyCode(xcb_connection_t* c, xcb_keysym_t sym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    int count = setup->max_keycode - setup->min_keycode + 1;
    auto* reply = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
    xcb_keycode_t code = 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(reply) && !code; ++i)
        if (syms[i] == sym)
            code = xcb_keycode_t(setup->min_keycode + i / reply->keysyms_per_keycode);
    free(reply);
    return code;
}

// True when another client may grab the key: false while someone else holds it.
bool OtherClientCanGrab(const std::string& display, xcb_keycode_t code, uint16_t mods) {
    xcb_connection_t* other = xcb_connect(display.c_str(), nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_generic_error_t* error = xcb_request_check(
        other,
        xcb_grab_key_checked(other, 1, root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool granted = error == nullptr;
    free(error);
    xcb_disconnect(other);
    return granted;
}

// The X11 checks, run in a child process that owns the only application object it ever makes:
// "" when all held, else what failed.
std::string CheckGrabOnDisplay(const std::string& display) {
    ::setenv("DISPLAY", display.c_str(), 1);
    int argc = 3;
    char a0[] = "test", a1[] = "-platform", a2[] = "xcb";
    char* argv[] = {a0, a1, a2, nullptr};
    QGuiApplication app(argc, argv);
    TGlobalHotKeys keys;
    if (!keys.Available()) return "no X11 connection";
    const uint16_t ctrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    xcb_connection_t* probe = xcb_connect(display.c_str(), nullptr);
    xcb_keycode_t f5 = KeyCode(probe, 0xFFC2);
    xcb_disconnect(probe);
    if (f5 == 0) return "no key code for F5";
    if (!OtherClientCanGrab(display, f5, ctrlShift)) return "F5 was taken before";
    if (!keys.Register(200, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier))
        return "Ctrl+Shift+F5 not registered";
    if (!keys.IsRegistered(200)) return "id 200 not held";
    if (OtherClientCanGrab(display, f5, ctrlShift)) return "another client took the key";
    if (OtherClientCanGrab(display, f5, ctrlShift | XCB_MOD_MASK_2))
        return "another client took the key with Num Lock on";
    std::vector<int32_t> activated;
    QObject::connect(&keys, &TGlobalHotKeys::Activated,
                     [&](int32_t id) { activated.push_back(id); });
    auto press = [&](uint16_t state) {
        xcb_key_press_event_t event{};
        event.response_type = XCB_KEY_PRESS;
        event.detail = f5;
        event.state = state;
        qintptr result = 0;
        return QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t",
                                                                       &event, &result);
    };
    if (!press(ctrlShift | XCB_MOD_MASK_LOCK)) return "the press with Caps Lock was not taken";
    if (press(XCB_MOD_MASK_CONTROL)) return "Ctrl+F5 was taken for Ctrl+Shift+F5";
    if (activated != std::vector<int32_t>{200}) return "activation not reported once";
    // A new key for the id frees the old one.
    if (!keys.Register(200, Qt::Key_P, Qt::AltModifier)) return "Alt+P not registered";
    if (!OtherClientCanGrab(display, f5, ctrlShift)) return "the old key is still held";
    keys.Unregister(200);
    if (keys.IsRegistered(200)) return "id 200 held after unregistering";
    if (keys.Register(201, 0x01FFFFFF, Qt::ControlModifier)) return "a key with no place taken";
    return {};
}

TEST(GlobalHotKeys, X11GrabHoldsTheKeyAndReportsItsPresses) {
    if (::access(kXvfb, X_OK) != 0) GTEST_SKIP() << "no Xvfb on this machine";
    // The checks make an application object, which must be the only one its process ever has;
    // other tests of this program may have made theirs and started threads. So they run in a
    // fresh start of this program, not in a fork of it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string failure = [] {
                XServer server;
                if (!server.Ready) return std::string("Xvfb did not start");
                return CheckGrabOnDisplay(":" + std::to_string(server.Display));
            }();
            std::fputs(failure.c_str(), stderr);
            ::_exit(failure.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
