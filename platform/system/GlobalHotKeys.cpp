/*
 * Turns key combinations into X11 grabs on the root window and reports their presses through the
 * Activated signal. Registering maps the toolkit key to a key symbol, finds a keycode for it in
 * the server's keyboard mapping and grabs that with the modifiers; a later press arrives as a
 * native event and is looked up by keycode and modifiers to find its id. The table of grabs is
 * shared by grabbing, releasing and the event filter. Without an X11 connection the table stays
 * empty and registering returns false.
 */
#include "platform/system/GlobalHotKeys.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <map>

namespace platform {

namespace {

// The threshold is warning, so the info message in the constructor below shows only when a logging
// rule turns it on.
Q_LOGGING_CATEGORY(lcHotKeys, "platform.hotkeys", QtWarningMsg)

constexpr uint16_t kShift = XCB_MOD_MASK_SHIFT, kControl = XCB_MOD_MASK_CONTROL,
                   kAlt = XCB_MOD_MASK_1, kCapsLock = XCB_MOD_MASK_LOCK, kNumLock = XCB_MOD_MASK_2;

// The keyboard symbol of a toolkit key, or 0 when it has none here.
uint32_t KeySymOf(int key) {
    // The function keys form one unbroken run in both numberings: F5 gives 0xFFBE + 4 = 0xFFC2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return 0xFFBE + uint32_t(key - Qt::Key_F1);
    // Letters use the lower-case symbol, 0x61 for A; Shift travels in the modifier mask instead.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return uint32_t(key - Qt::Key_A + 'a');
    // Qt's key codes and the X key symbols both follow Latin-1 here, so the number passes through
    // as it is.
    if (key >= 0x20 && key <= 0xFF) return uint32_t(key);
    struct Named {
        int Key;
        uint32_t Sym;
    };
    static const Named named[] = {
        {Qt::Key_Escape, 0xFF1B}, {Qt::Key_Tab, 0xFF09},      {Qt::Key_Backspace, 0xFF08},
        {Qt::Key_Return, 0xFF0D}, {Qt::Key_Enter, 0xFF8D},    {Qt::Key_Insert, 0xFF63},
        {Qt::Key_Delete, 0xFFFF}, {Qt::Key_Pause, 0xFF13},    {Qt::Key_Print, 0xFF61},
        {Qt::Key_Home, 0xFF50},   {Qt::Key_End, 0xFF57},      {Qt::Key_Left, 0xFF51},
        {Qt::Key_Up, 0xFF52},     {Qt::Key_Right, 0xFF53},    {Qt::Key_Down, 0xFF54},
        {Qt::Key_PageUp, 0xFF55}, {Qt::Key_PageDown, 0xFF56}, {Qt::Key_ScrollLock, 0xFF14},
    };
    for (const Named& n : named)
        if (n.Key == key) return n.Sym;
    return 0;
}

// Meta and other modifiers have no bit here and take no part in the grab.
uint16_t ModMaskOf(Qt::KeyboardModifiers modifiers) {
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= kShift;
    if (modifiers & Qt::ControlModifier) mask |= kControl;
    if (modifiers & Qt::AltModifier) mask |= kAlt;
    return mask;
}

}  // namespace

// The X11 side: passive grabs on the root window, and the filter that sees their key presses.
class TGlobalHotKeys::TBackend : public QAbstractNativeEventFilter {
public:
    explicit TBackend(TGlobalHotKeys* owner) : FOwner(owner) {
        // Under a plain core application there is no display to grab keys on.
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        FConnection = x11 ? x11->connection() : nullptr;
        if (!FConnection) return;
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        app->installNativeEventFilter(this);
    }
    ~TBackend() override {
        // Release erases the entry it is given, so the loop starts again from begin() and never
        // advances an iterator that is gone.
        for (auto it = FGrabs.begin(); it != FGrabs.end(); it = FGrabs.begin()) Release(it->first);
        if (FConnection)
            if (QCoreApplication* app = QCoreApplication::instance())
                app->removeNativeEventFilter(this);
    }

    bool Available() const { return FConnection != nullptr; }

    bool Grab(int32_t id, uint32_t keySym, uint16_t mods) {
        xcb_keycode_t code = KeyCodeOf(keySym);
        if (code == 0) return false;
        // The grab must hold whatever Caps Lock and Num Lock are.
        bool held = true;
        // X compares the modifier state exactly, so each lock state needs a grab of its own: Ctrl,
        // mask 4, is grabbed as 4, 6, 20 and 22.
        for (uint16_t locks : {uint16_t(0), kCapsLock, kNumLock, uint16_t(kCapsLock | kNumLock)}) {
            xcb_void_cookie_t cookie =
                xcb_grab_key_checked(FConnection, 1, FRoot, mods | locks, code, XCB_GRAB_MODE_ASYNC,
                                     XCB_GRAB_MODE_ASYNC);
            // Waits for the server's verdict, so a combination that another client holds is known
            // before this method returns. The error is allocated by xcb and is ours to free.
            if (xcb_generic_error_t* error = xcb_request_check(FConnection, cookie)) {
                free(error);
                held = false;
            }
        }
        // Recorded even after a failure, because Release finds its work in this table and must
        // undo those of the four grabs that succeeded.
        FGrabs[id] = {code, mods};
        if (!held) Release(id);
        return held;
    }

    // Works from the stored keycode rather than a fresh lookup, so what was grabbed is what is
    // freed even if the keyboard mapping has changed since. The lock combinations must stay the
    // same as in Grab.
    void Release(int32_t id) {
        auto found = FGrabs.find(id);
        if (found == FGrabs.end()) return;
        for (uint16_t locks : {uint16_t(0), kCapsLock, kNumLock, uint16_t(kCapsLock | kNumLock)})
            xcb_ungrab_key(FConnection, found->second.Code, FRoot, found->second.Mods | locks);
        xcb_flush(FConnection);
        FGrabs.erase(found);
    }

    bool Holds(int32_t id) const { return FGrabs.count(id) != 0; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        // Only this type name says that message points at an xcb event; the casts below depend on
        // it.
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client and is masked off to leave the event
        // type.
        if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        // Drops lock and mouse button bits: Ctrl with Num Lock on arrives as 0x14 and becomes
        // 0x04, as stored in the table.
        uint16_t mods = key->state & (kShift | kControl | kAlt);
        for (const auto& [id, grab] : FGrabs) {
            if (grab.Code == key->detail && grab.Mods == mods) {
                // The loop ends right after the signal, so a slot may register or release keys
                // without the iteration going on over a changed map.
                emit FOwner->Activated(id);
                return true;
            }
        }
        return false;
    }

private:
    struct TGrab {
        xcb_keycode_t Code;
        uint16_t Mods;
    };

    // Searches a table with perCode symbols for each keycode; the lowest keycode carrying the
    // symbol wins. With first 8 and 7 symbols per code, index 212 belongs to keycode 8 + 212 / 7 =
    // 38. Zero means not found, and Grab refuses it.
    xcb_keycode_t KeyCodeOf(uint32_t keySym) const {
        const xcb_setup_t* setup = xcb_get_setup(FConnection);
        xcb_keycode_t first = setup->min_keycode;
        int count = setup->max_keycode - first + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            FConnection, xcb_get_keyboard_mapping(FConnection, first, uint8_t(count)), nullptr);
        if (!reply) return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        int perCode = reply->keysyms_per_keycode;
        int total = xcb_get_keyboard_mapping_keysyms_length(reply);
        xcb_keycode_t code = 0;
        for (int i = 0; i < total && code == 0; ++i)
            if (syms[i] == keySym && perCode > 0) code = xcb_keycode_t(first + i / perCode);
        // The symbols lie inside the reply, so it is freed only after the search.
        free(reply);
        return code;
    }

    TGlobalHotKeys* FOwner;
    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FRoot = 0;
    std::map<int32_t, TGrab> FGrabs;
};

TGlobalHotKeys::TGlobalHotKeys(QObject* parent)
    : QObject(parent), FBackend(std::make_unique<TBackend>(this)) {
    static bool told = false;
    if (!FBackend->Available() && !told) {
        told = true;
        qCInfo(lcHotKeys) << "system-wide hot keys are not available on this display";
    }
}

// Defined here because deleting the backend needs the complete TBackend.
TGlobalHotKeys::~TGlobalHotKeys() = default;

bool TGlobalHotKeys::Available() const {
    return FBackend->Available();
}

bool TGlobalHotKeys::Register(int32_t id, int key, Qt::KeyboardModifiers modifiers) {
    // The id's old key is let go first, so when the new one is refused the id holds none.
    Unregister(id);
    if (!FBackend->Available()) return false;
    uint32_t sym = KeySymOf(key);
    return sym != 0 && FBackend->Grab(id, sym, ModMaskOf(modifiers));
}

void TGlobalHotKeys::Unregister(int32_t id) {
    if (FBackend->Available()) FBackend->Release(id);
}

bool TGlobalHotKeys::IsRegistered(int32_t id) const {
    return FBackend->Holds(id);
}

}  // namespace platform

#include "moc_GlobalHotKeys.cpp"
