#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/system/GlobalHotKeys.h"

using platform::TGlobalHotKeys;

namespace {

// Runs before any application object exists in this process.
TEST(GlobalHotKeys, UnavailableWithoutADisplay) {
    ASSERT_EQ(qGuiApp, nullptr);
    TGlobalHotKeys keys;
    EXPECT_FALSE(keys.Available());
    EXPECT_FALSE(keys.Register(200, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(keys.IsRegistered(200));
    keys.Unregister(200);
}

// A private X server for the grab test; none when the machine has no Xvfb.
class XServer {
public:
    XServer() {
        const char* binary = "/usr/bin/Xvfb";
        if (::access(binary, X_OK) != 0) return;
        Display = 90 + ::getpid() % 500;
        FPid = ::fork();
        if (FPid == 0) {
            std::string name = ":";
            name += std::to_string(Display);
            ::execl(binary, binary, name.c_str(), "-nolisten", "tcp", "-screen", "0", "320x240x24",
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

TEST(GlobalHotKeys, X11GrabHoldsTheKeyAndReportsItsPresses) {
    XServer server;
    if (!server.Ready) GTEST_SKIP() << "no Xvfb on this machine";
    std::string display = ":";
    display += std::to_string(server.Display);
    ::setenv("DISPLAY", display.c_str(), 1);
    static int argc = 3;
    static char a0[] = "test", a1[] = "-platform", a2[] = "xcb";
    static char* argv[] = {a0, a1, a2, nullptr};
    // Never destroyed: the toolkit's statics may outlive this test.
    new QGuiApplication(argc, argv);

    TGlobalHotKeys keys;
    ASSERT_TRUE(keys.Available());
    const uint16_t ctrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    xcb_connection_t* probe = xcb_connect(display.c_str(), nullptr);
    xcb_keycode_t f5 = KeyCode(probe, 0xFFC2);
    xcb_disconnect(probe);
    ASSERT_NE(f5, 0);
    ASSERT_TRUE(OtherClientCanGrab(display, f5, ctrlShift));

    ASSERT_TRUE(keys.Register(200, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(keys.IsRegistered(200));
    EXPECT_FALSE(OtherClientCanGrab(display, f5, ctrlShift)) << "the key is ours";
    EXPECT_FALSE(OtherClientCanGrab(display, f5, ctrlShift | XCB_MOD_MASK_2))
        << "also with Num Lock on";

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
    EXPECT_TRUE(press(ctrlShift | XCB_MOD_MASK_LOCK));
    EXPECT_FALSE(press(XCB_MOD_MASK_CONTROL)) << "other modifiers are another key";
    EXPECT_EQ(activated, (std::vector<int32_t>{200}));

    // A new key for the id frees the old one.
    ASSERT_TRUE(keys.Register(200, Qt::Key_P, Qt::AltModifier));
    EXPECT_TRUE(OtherClientCanGrab(display, f5, ctrlShift));
    keys.Unregister(200);
    EXPECT_FALSE(keys.IsRegistered(200));
    EXPECT_FALSE(keys.Register(201, 0x01FFFFFF, Qt::ControlModifier)) << "a key with no place";
}

}  // namespace
