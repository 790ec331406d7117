#pragma once
// A stand-in for a running CAD program: it serves one service name of the CAD link in a private
// runtime folder and records every message it receives. The runtime folder is restored when it
// ends.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/CadLink.h"
#include "platform/system/SingleInstance.h"
#include "tests/support/TempFolder.h"

namespace qeltest {

// Points XDG_RUNTIME_DIR at a fresh folder for one scope, so no real program answers.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder() : FFolder("qel-runtime") {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        FHadOld = old != nullptr;
        if (old) FOld = old;
        ::setenv("XDG_RUNTIME_DIR", FFolder.Path().c_str(), 1);
    }
    ~PrivateRuntimeFolder() {
        if (FHadOld)
            ::setenv("XDG_RUNTIME_DIR", FOld.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

private:
    TempFolder FFolder;
    std::string FOld;
    bool FHadOld = false;
};

class CadLinkPeer {
public:
    explicit CadLinkPeer(const std::string& service) {
        std::string error;
        FListening = FServer.Listen(platform::CadLinkName(service), error);
        FServer.SetOnMessage(
            [this](const platform::TInstanceMessage& m) { FReceived.push_back(m); });
    }
    // Runs the event loop until count messages have come, or two seconds have passed.
    const std::vector<platform::TInstanceMessage>& WaitFor(size_t count) {
        QElapsedTimer clock;
        clock.start();
        while (FReceived.size() < count && clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return FReceived;
    }
    const std::vector<platform::TInstanceMessage>& Received() const { return FReceived; }
    bool Listening() const { return FListening; }

private:
    platform::TInstanceServer FServer;
    std::vector<platform::TInstanceMessage> FReceived;
    bool FListening = false;
};

}  // namespace qeltest
