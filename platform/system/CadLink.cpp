#include "platform/system/CadLink.h"

#include <QLocalSocket>

#include "platform/system/InstanceMessage.h"
#include "platform/system/SingleInstance.h"

namespace platform {

namespace {
constexpr int kFlushMs = 2000;
}

std::string CadLinkName(std::string_view service) {
    std::string name = "cadlink-";
    // A service name is a file name here: a separator in it must not leave the runtime folder.
    for (char c : service) name += c == '/' ? '_' : c;
    return name;
}

TCadConversation::TCadConversation() = default;

TCadConversation::~TCadConversation() {
    Close();
}

bool TCadConversation::Open(std::string_view service, std::string_view topic, int timeoutMs) {
    Close();
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(QString::fromStdString(InstanceSocketPath(CadLinkName(service))));
    if (!socket->waitForConnected(timeoutMs)) return false;
    FSocket = std::move(socket);
    return Send(WM_DDE_INITIATE, topic);
}

bool TCadConversation::IsOpen() const {
    return FSocket && FSocket->state() == QLocalSocket::ConnectedState;
}

bool TCadConversation::Execute(std::string_view command) {
    return IsOpen() && Send(WM_DDE_EXECUTE, command);
}

bool TCadConversation::Send(uint32_t msg, std::string_view text) {
    std::string frame = EncodeInstanceMessage({msg, 0, std::string(text)});
    return FSocket->write(frame.data(), static_cast<qint64>(frame.size())) ==
           static_cast<qint64>(frame.size());
}

void TCadConversation::Close() {
    if (!FSocket) return;
    while (FSocket->bytesToWrite() > 0 && FSocket->waitForBytesWritten(kFlushMs)) {
    }
    FSocket->disconnectFromServer();
    FSocket.reset();
}

}  // namespace platform
