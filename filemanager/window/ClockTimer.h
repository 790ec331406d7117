#pragma once
// A one-shot timer measured on a clock that can be swapped: the program runs it on the steady
// clock, a test on a clock it moves itself and then asks the timer to look (Poll).
#include <QObject>
#include <cstdint>
#include <functional>

class QTimer;

namespace qeldesk {

class TClockTimer : public QObject {
public:
    using TClock = std::function<int64_t()>;  // milliseconds

    TClockTimer(int32_t intervalMs, QObject* parent);

    // Due intervalMs from now; a timer already running starts over.
    void Start();
    void Stop();
    bool IsActive() const { return FActive; }
    int32_t Interval() const { return FInterval; }
    // Fires when the time is up.
    void Poll();
    void SetClock(TClock clock);

    std::function<void()> OnTimer;

private:
    void Arm();

    QTimer* FTimer;
    TClock FClock;
    int32_t FInterval;
    int64_t FDue = 0;
    bool FActive = false;
};

}  // namespace qeldesk
