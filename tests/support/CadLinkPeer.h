#pragma once
// A stand-in for a running CAD program: it serves one service name (or program id) of the CAD
// link in a private runtime folder, records every message it receives and answers automation
// calls from a script.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/CadLink.h"
#include "platform/system/InstanceMessage.h"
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

// Serves on its own thread, so a caller that blocks while it waits for an answer gets one.
class CadLinkPeer {
public:
    explicit CadLinkPeer(const std::string& service)
        : FPath(QString::fromStdString(
              platform::InstanceSocketPath(platform::CadLinkName(service)))) {
        FThread.reset(QThread::create([this] { Serve(); }));
        FThread->start();
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [this] { return FStarted; });
    }
    ~CadLinkPeer() {
        {
            std::lock_guard lock(FMutex);
            if (FLoop) QMetaObject::invokeMethod(FLoop, "quit", Qt::QueuedConnection);
        }
        FThread->wait();
    }
    // Answers each automation call, on the peer's thread; by default with an empty answer.
    // Set it before anything calls.
    std::function<platform::TCadReply(const platform::TCadCall&)> Script;

    // Waits until count messages have come, or two seconds have passed; the caller's events
    // run meanwhile.
    std::vector<platform::TInstanceMessage> WaitFor(size_t count) {
        QElapsedTimer clock;
        clock.start();
        while (Received().size() < count && clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return Received();
    }
    std::vector<platform::TInstanceMessage> Received() const {
        std::lock_guard lock(FMutex);
        return FReceived;
    }
    // The texts of the execute commands received, in order.
    std::vector<std::string> Commands() const {
        std::vector<std::string> out;
        for (const auto& m : Received())
            if (m.Msg == platform::WM_DDE_EXECUTE) out.push_back(m.Text);
        return out;
    }
    // The automation calls received, in order.
    std::vector<platform::TCadCall> Calls() const {
        std::vector<platform::TCadCall> out;
        for (const auto& m : Received()) {
            platform::TCadCall call;
            if (platform::DecodeCadCall(m, call)) out.push_back(call);
        }
        return out;
    }
    bool Listening() const { return FListening; }

private:
    void Serve() {
        QEventLoop loop;
        QLocalServer server;
        QLocalServer::removeServer(FPath);
        bool listening = server.listen(FPath);
        QObject::connect(&server, &QLocalServer::newConnection, [this, &server] {
            while (QLocalSocket* socket = server.nextPendingConnection()) {
                auto reader = std::make_shared<platform::TInstanceMessageReader>();
                QObject::connect(socket, &QLocalSocket::disconnected, socket,
                                 &QObject::deleteLater);
                QObject::connect(socket, &QLocalSocket::readyRead, socket,
                                 [this, socket, reader] { Read(*socket, *reader); });
            }
        });
        {
            std::lock_guard lock(FMutex);
            FListening = listening;
            FLoop = &loop;
            FStarted = true;
        }
        FChanged.notify_all();
        loop.exec();
        std::lock_guard lock(FMutex);
        FLoop = nullptr;
    }
    void Read(QLocalSocket& socket, platform::TInstanceMessageReader& reader) {
        QByteArray bytes = socket.readAll();
        reader.Append(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        platform::TInstanceMessage message;
        while (reader.Next(message) == platform::TInstanceMessageReader::TStatus::Message) {
            {
                std::lock_guard lock(FMutex);
                FReceived.push_back(message);
            }
            platform::TCadCall call;
            if (!platform::DecodeCadCall(message, call)) continue;
            platform::TCadReply reply = Script ? Script(call) : platform::TCadReply{};
            std::string frame = platform::EncodeInstanceMessage(platform::EncodeCadReply(reply));
            socket.write(frame.data(), static_cast<qint64>(frame.size()));
            socket.flush();
        }
    }

    QString FPath;
    std::unique_ptr<QThread> FThread;
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<platform::TInstanceMessage> FReceived;
    QEventLoop* FLoop = nullptr;
    bool FStarted = false;
    bool FListening = false;
};

}  // namespace qeltest
