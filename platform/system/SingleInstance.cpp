/*
 * Makes one process per user and name the instance and carries messages to it over a local socket.
 * ClaimInstance probes the socket under a lock file: if someone answers, the message is sent
 * there, else this process listens itself. On the listening side NewConnection gives a connection
 * its reader, ReadFrom turns the bytes into messages in FPending, and Deliver passes them to the
 * handler in order of arrival and acknowledges them. Deliver runs through queued calls, so the
 * server needs a running event loop.
 */
#include "platform/system/SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace platform {

namespace {

// The sender tests only that a byte came back, not which one.
constexpr char kAck = '\x01';

QString QText(const std::string& s) {
    return QString::fromStdString(s);
}

// Only processes of our own user may talk to the instance.
bool PeerIsOurUser(QLocalSocket* socket) {
    ucred cred{};
    socklen_t len = sizeof cred;
    auto fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid();
}

}  // namespace

std::string RuntimeFolder() {
    QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
    // A variable that names a folder which does not exist counts as unset.
    if (!dir.isEmpty() && QDir(QString::fromLocal8Bit(dir)).exists()) return dir.toStdString();
    QString own = QDir::tempPath() + "/qel-runtime-" + QString::number(getuid());
    QDir().mkpath(own);
    ::chmod(QFile::encodeName(own).constData(), 0700);
    return own.toStdString();
}

std::string InstanceSocketPath(const std::string& name) {
    return RuntimeFolder() + "/" + name;
}

// Defined here, not in the header, because the unique_ptr member needs the complete QLocalServer,
// which the header only declares.
TInstanceServer::TInstanceServer() = default;

TInstanceServer::~TInstanceServer() {
    if (FServer) FServer->close();
}

bool TInstanceServer::Listen(const std::string& name, std::string& error) {
    FServer = std::make_unique<QLocalServer>();
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    QString path = QText(InstanceSocketPath(name));
    // This would also take the socket away from a living instance, so make sure first that nobody
    // answers, as ClaimInstance does.
    QLocalServer::removeServer(path);
    if (!FServer->listen(path)) {
        error = FServer->errorString().toStdString();
        FServer.reset();
        return false;
    }
    connect(FServer.get(), &QLocalServer::newConnection, this, &TInstanceServer::NewConnection);
    return true;
}

std::string TInstanceServer::SocketPath() const {
    return FServer ? FServer->fullServerName().toStdString() : std::string();
}

void TInstanceServer::NewConnection() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        // Connected before the user check, so that a socket aborted there is freed too.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsOurUser(socket)) {
            socket->abort();
            continue;
        }
        // A message may arrive in pieces, so the reader must outlast a single ReadFrom; the lambda
        // keeps it alive with the connection.
        auto reader = std::make_shared<TInstanceMessageReader>();
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, reader] { ReadFrom(socket, reader); });
        // Bytes that came before the connect above may send no further readyRead.
        if (socket->bytesAvailable() > 0) ReadFrom(socket, reader);
    }
}

void TInstanceServer::ReadFrom(QLocalSocket* socket,
                               const std::shared_ptr<TInstanceMessageReader>& reader) {
    QByteArray bytes = socket->readAll();
    // Queued, so it runs after the loop below has filled FPending, whichever return ends it.
    // Messages read before a broken one are therefore still delivered.
    QMetaObject::invokeMethod(this, &TInstanceServer::Deliver, Qt::QueuedConnection);
    reader->Append(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    TInstanceMessage message;
    for (;;) {
        auto status = reader->Next(message);
        if (status == TInstanceMessageReader::TStatus::NeedMore) return;
        if (status == TInstanceMessageReader::TStatus::Error) {
            socket->abort();
            return;
        }
        FPending.push_back({socket, std::move(message)});
        message = {};
    }
}

void TInstanceServer::SetOnMessage(THandler handler) {
    FOnMessage = std::move(handler);
    // A queued call, so a handler set from inside a message never runs nested.
    QMetaObject::invokeMethod(this, &TInstanceServer::Deliver, Qt::QueuedConnection);
}

void TInstanceServer::Deliver() {
    while (FOnMessage && !FPending.empty()) {
        // Taken out before the handler runs: a handler that runs an event loop can enter Deliver
        // again, which must not find this message a second time.
        TPending next = std::move(FPending.front());
        FPending.erase(FPending.begin());
        FOnMessage(next.Message);
        if (next.Socket && next.Socket->state() == QLocalSocket::ConnectedState) {
            next.Socket->write(&kAck, 1);
            next.Socket->flush();
        }
    }
}

bool SendInstanceMessage(const std::string& name, const TInstanceMessage& message, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(QText(InstanceSocketPath(name)));
    if (!socket.waitForConnected(timeoutMs)) return false;
    std::string frame = EncodeInstanceMessage(message);
    socket.write(frame.data(), static_cast<qint64>(frame.size()));
    // Started after connecting, so connecting may use timeoutMs and writing plus answer another:
    // with 2000 the call can take about 4000 ms.
    QElapsedTimer clock;
    clock.start();
    while (socket.bytesToWrite() > 0 && clock.elapsed() < timeoutMs)
        if (!socket.waitForBytesWritten(static_cast<int>(timeoutMs - clock.elapsed()))) break;
    // The time can run out between the test and the subtraction, and Qt takes a negative wait as
    // unlimited; hence at least 1.
    while (socket.bytesAvailable() < 1 && clock.elapsed() < timeoutMs)
        if (!socket.waitForReadyRead(
                static_cast<int>(std::max<qint64>(1, timeoutMs - clock.elapsed()))))
            break;
    bool acknowledged = socket.bytesAvailable() >= 1;
    socket.disconnectFromServer();
    return acknowledged;
}

TInstanceClaim ClaimInstance(const std::string& name, const TInstanceMessage& message,
                             int timeoutMs) {
    TInstanceClaim claim;
    // Held from the probe until listening has begun. Otherwise two starts could both find nobody,
    // and the second would remove the first one's socket.
    QLockFile lock(QText(InstanceSocketPath(name) + ".lock"));
    // A lock we cannot get within the timeout is someone else's trouble; go on without it.
    bool locked = lock.tryLock(timeoutMs);
    {
        QLocalSocket probe;
        probe.connectToServer(QText(InstanceSocketPath(name)));
        // The probe waits a second at most: 5000 becomes 1000, while 300 stays 300.
        if (probe.waitForConnected(std::min(timeoutMs, 1000))) {
            probe.disconnectFromServer();
            // The choice is made, so other starts need not wait while the message is handled.
            if (locked) lock.unlock();
            claim.OtherRunning = true;
            SendInstanceMessage(name, message, timeoutMs);
            return claim;
        }
    }
    auto server = std::make_unique<TInstanceServer>();
    if (server->Listen(name, claim.Error)) claim.Server = std::move(server);
    if (locked) lock.unlock();
    return claim;
}

}  // namespace platform

#include "moc_SingleInstance.cpp"
