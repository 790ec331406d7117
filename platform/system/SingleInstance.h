#pragma once
// One running instance per user: the first start listens on a local socket in the user's runtime
// folder; a later start connects, hands its message over and ends. Only processes of the same
// user reach the socket.
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/InstanceMessage.h"

class QLocalServer;

namespace platform {

// The user's runtime folder (XDG_RUNTIME_DIR, else a private folder under the temporary folder).
std::string RuntimeFolder();
// The socket path of an instance name.
std::string InstanceSocketPath(const std::string& name);

// Listens for the messages of later starts. Each message is acknowledged once the handler has
// returned, so the sender knows it was handled. Messages that arrive before a handler is set wait
// for it: a start during the running instance's own start-up is served once that is done.
class TInstanceServer : public QObject {
    Q_OBJECT
public:
    TInstanceServer();
    ~TInstanceServer() override;

    // Removes a stale socket of that name first; false with error text when listening fails.
    bool Listen(const std::string& name, std::string& error);
    std::string SocketPath() const;

    using THandler = std::function<void(const TInstanceMessage&)>;
    void SetOnMessage(THandler handler);

private slots:
    void NewConnection();

private:
    void ReadFrom(QLocalSocket* socket, const std::shared_ptr<TInstanceMessageReader>& reader);
    void Deliver();

    struct TPending {
        QPointer<QLocalSocket> Socket;  // gone when the sender gave up
        TInstanceMessage Message;
    };
    std::unique_ptr<QLocalServer> FServer;
    THandler FOnMessage;
    std::vector<TPending> FPending;
};

// Sends one message to the running instance of that name and waits for its acknowledgement.
// False when no instance listens or it did not answer within the timeout.
bool SendInstanceMessage(const std::string& name, const TInstanceMessage& message, int timeoutMs);

struct TInstanceClaim {
    bool OtherRunning = false;                // another instance runs; the message went to it
    std::unique_ptr<TInstanceServer> Server;  // set when this process is now the instance
    std::string Error;                        // set when listening failed: no server, no other
};

// Becomes the instance of that name, or hands message to the instance that runs. Two starts at
// the same moment are put in line by a lock file beside the socket, so one of them wins.
TInstanceClaim ClaimInstance(const std::string& name, const TInstanceMessage& message,
                             int timeoutMs);

}  // namespace platform
