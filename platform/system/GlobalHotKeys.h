#pragma once
// System-wide hot keys: a key with modifiers that reaches the program while another program's
// window has the focus. On X11 the key is grabbed on the root window; where the display server
// allows no such grab (offscreen, Wayland) registering reports that hot keys are unavailable.
#include <QObject>
#include <cstdint>
#include <memory>

namespace platform {

class TGlobalHotKeys : public QObject {
    Q_OBJECT
public:
    explicit TGlobalHotKeys(QObject* parent = nullptr);
    ~TGlobalHotKeys() override;

    // False when this display server allows no system-wide keys (said once in the log).
    bool Available() const;
    // Registers the key with Shift, Ctrl and Alt as given under id, replacing the key the id
    // had. False when hot keys are unavailable, the key has no place on the keyboard, or
    // another program holds it.
    bool Register(int32_t id, int key, Qt::KeyboardModifiers modifiers);
    void Unregister(int32_t id);
    bool IsRegistered(int32_t id) const;

signals:
    void Activated(int32_t id);

public:
    class TBackend;

private:
    std::unique_ptr<TBackend> FBackend;
};

}  // namespace platform
