#include "filemanager/window/ClockTimer.h"

#include <QTimer>
#include <algorithm>
#include <chrono>

namespace qeldesk {

namespace {

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TClockTimer::TClockTimer(int32_t intervalMs, QObject* parent)
    : QObject(parent), FTimer(new QTimer(this)), FClock(SteadyMs), FInterval(intervalMs) {
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, &TClockTimer::Poll);
}

void TClockTimer::Start() {
    FDue = FClock() + FInterval;
    FActive = true;
    Arm();
}

void TClockTimer::Stop() {
    FActive = false;
    FTimer->stop();
}

void TClockTimer::Poll() {
    if (!FActive) return;
    if (FClock() < FDue) {
        Arm();
        return;
    }
    FActive = false;
    FTimer->stop();
    if (OnTimer) OnTimer();
}

void TClockTimer::SetClock(TClock clock) {
    FClock = clock ? std::move(clock) : TClock(SteadyMs);
}

void TClockTimer::Arm() {
    // The event loop wakes the timer when the steady clock says so; another clock is looked at
    // no sooner than its own remaining time.
    FTimer->start(int(std::clamp<int64_t>(FDue - FClock(), 1, FInterval)));
}

}  // namespace qeldesk
