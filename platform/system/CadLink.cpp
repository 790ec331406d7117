/*
 * Talks to a CAD program over a local socket through two clients that share one framing. A
 * conversation connects, sends its topic and then hands over commands without reading anything
 * back; an automation object sends one call frame and blocks until a whole reply frame is there or
 * the time runs out. Calls and replies are flattened into the text of an instance message by the
 * encoders, and the decoders refuse a text with bytes left over. Each client owns its socket
 * through a pointer that is null while closed, and flushes it before letting go.
 */
#include "platform/system/CadLink.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <charconv>

#include "platform/core/ByteCursor.h"
#include "platform/system/InstanceMessage.h"
#include "platform/system/SingleInstance.h"

namespace platform {

namespace {
constexpr int kFlushMs = 2000;
constexpr uint32_t kAnswered = 0, kFailed = 1;

// Least significant byte first: a length of 300 becomes the bytes 2C 01 00 00.
void AppendLength(std::string& out, size_t length) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
}

void AppendField(std::string& out, std::string_view field) {
    AppendLength(out, field.size());
    out += field;
}

void AppendValue(std::string& out, const TCadValue& value) {
    out += static_cast<char>(value.Kind);
    AppendField(out, value.Text);
}

// The decoders call this inside a try block, so an EReadError from the cursor turns into a refused
// message.
std::string ReadField(ByteCursor& in) {
    return in.ReadString(in.ReadU32());
}

// The whole text must be one number that fits 64 bits: "-1" passes, while "", "+1", " 1" and "12a"
// do not.
bool IsDecimal(std::string_view text) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A value whose text fits its kind; false for anything else.
bool ReadValue(ByteCursor& in, TCadValue& value) {
    uint8_t kind = in.ReadU8();
    // Checked before the cast, so that the switch below only meets kinds the enumeration names.
    if (kind > static_cast<uint8_t>(TCadValueKind::Object)) return false;
    value.Kind = static_cast<TCadValueKind>(kind);
    value.Text = ReadField(in);
    switch (value.Kind) {
        case TCadValueKind::Empty:
            return value.Text.empty();
        case TCadValueKind::Integer:
            return IsDecimal(value.Text);
        case TCadValueKind::Boolean:
            return value.Text == "0" || value.Text == "1";
        default:
            return true;
    }
}

// The holder is filled only once the connection stands; after a timeout it keeps what it had and
// the new socket is destroyed here. Both callers empty it beforehand, so a null holder means no
// connection.
QLocalSocket* ConnectTo(std::unique_ptr<QLocalSocket>& holder, std::string_view name,
                        int timeoutMs) {
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(QString::fromStdString(InstanceSocketPath(CadLinkName(name))));
    if (!socket->waitForConnected(timeoutMs)) return nullptr;
    holder = std::move(socket);
    return holder.get();
}

// True means that the socket accepted the whole frame, not that the other side has read it.
bool WriteFrame(QLocalSocket& socket, const TInstanceMessage& message) {
    std::string frame = EncodeInstanceMessage(message);
    return socket.write(frame.data(), static_cast<qint64>(frame.size())) ==
           static_cast<qint64>(frame.size());
}

void Disconnect(std::unique_ptr<QLocalSocket>& socket) {
    if (!socket) return;
    // Each wait has its own kFlushMs: a peer that goes on reading gets as long as it needs, and
    // one that stalls ends the loop.
    while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(kFlushMs)) {
    }
    socket->disconnectFromServer();
    socket.reset();
}

}  // namespace

std::string CadLinkName(std::string_view service) {
    std::string name = "cadlink-";
    // A service name is a file name here: a separator in it must not leave the runtime folder.
    for (char c : service) name += c == '/' ? '_' : c;
    return name;
}

// The five characters a"b\c come out as "a\"b\\c", outer quotes included.
std::string MacroString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

TCadConversation::TCadConversation() = default;

TCadConversation::~TCadConversation() {
    Close();
}

bool TCadConversation::Open(std::string_view service, std::string_view topic, int timeoutMs) {
    // Ends an earlier conversation first, which also leaves the socket pointer null if the new
    // connection fails.
    Close();
    if (!ConnectTo(FSocket, service, timeoutMs)) return false;
    return Send(WM_DDE_INITIATE, topic);
}

bool TCadConversation::IsOpen() const {
    return FSocket && FSocket->state() == QLocalSocket::ConnectedState;
}

bool TCadConversation::Execute(std::string_view command) {
    // The open check must come first, because Send dereferences the socket without testing it.
    return IsOpen() && Send(WM_DDE_EXECUTE, command);
}

bool TCadConversation::Send(uint32_t msg, std::string_view text) {
    return WriteFrame(*FSocket, {msg, 0, std::string(text)});
}

void TCadConversation::Close() {
    Disconnect(FSocket);
}

// The kind travels in WParam and the rest in the text, in the order in which DecodeCadCall reads
// it. A call without arguments ends in a count of four zero bytes.
TInstanceMessage EncodeCadCall(const TCadCall& call) {
    TInstanceMessage message{CAD_AUTOMATION_CALL, static_cast<uint32_t>(call.Kind), {}};
    AppendField(message.Text, call.ProgramId);
    AppendField(message.Text, call.ObjectPath);
    AppendField(message.Text, call.Member);
    AppendLength(message.Text, call.Args.size());
    for (const TCadValue& arg : call.Args) AppendValue(message.Text, arg);
    return message;
}

// Only the side that applies is written, so the decoder has to look at WParam before it can read
// the text.
TInstanceMessage EncodeCadReply(const TCadReply& reply) {
    TInstanceMessage message{CAD_AUTOMATION_REPLY, reply.Failed ? kFailed : kAnswered, {}};
    if (reply.Failed)
        AppendField(message.Text, reply.Message);
    else
        AppendValue(message.Text, reply.Value);
    return message;
}

// A wrong message number or kind leaves call untouched; a failure further on leaves it partly
// filled.
bool DecodeCadCall(const TInstanceMessage& message, TCadCall& call) {
    if (message.Msg != CAD_AUTOMATION_CALL ||
        message.WParam > static_cast<uint32_t>(TCadCallKind::Invoke))
        return false;
    call = {};
    call.Kind = static_cast<TCadCallKind>(message.WParam);
    try {
        ByteCursor in(message.Text);
        call.ProgramId = ReadField(in);
        call.ObjectPath = ReadField(in);
        call.Member = ReadField(in);
        uint32_t count = in.ReadU32();
        // Each argument takes five bytes at least: a count beyond that is a lie.
        if (count > in.Remaining() / 5) return false;
        // The check above keeps this allocation in proportion to the bytes received: with 20 bytes
        // left, a count of 4 passes and 5 is refused.
        call.Args.resize(count);
        for (TCadValue& arg : call.Args)
            if (!ReadValue(in, arg)) return false;
        return in.AtEnd();
    } catch (const EReadError&) {
        return false;
    }
}

bool DecodeCadReply(const TInstanceMessage& message, TCadReply& reply) {
    if (message.Msg != CAD_AUTOMATION_REPLY || message.WParam > kFailed) return false;
    reply = {};
    reply.Failed = message.WParam == kFailed;
    try {
        ByteCursor in(message.Text);
        if (reply.Failed)
            reply.Message = ReadField(in);
        else if (!ReadValue(in, reply.Value))
            return false;
        return in.AtEnd();
    } catch (const EReadError&) {
        return false;
    }
}

TCadAutomation::TCadAutomation() = default;

TCadAutomation::~TCadAutomation() {
    Release();
}

bool TCadAutomation::Connect(std::string_view programId, int timeoutMs) {
    Release();
    if (!ConnectTo(FSocket, programId, timeoutMs)) return false;
    // Get, Put and Invoke copy this id into their calls. The reader is made anew so that no bytes
    // of an earlier connection run into this one.
    FProgramId = programId;
    FReader = std::make_unique<TInstanceMessageReader>();
    return true;
}

bool TCadAutomation::Connected() const {
    return FSocket && FSocket->state() == QLocalSocket::ConnectedState;
}

TCadReply TCadAutomation::Get(const std::string& objectPath, const std::string& member) {
    return Call({TCadCallKind::Get, FProgramId, objectPath, member, {}});
}

TCadReply TCadAutomation::Put(const std::string& objectPath, const std::string& member,
                              const TCadValue& value) {
    return Call({TCadCallKind::Put, FProgramId, objectPath, member, {value}});
}

TCadReply TCadAutomation::Invoke(const std::string& objectPath, const std::string& member,
                                 std::vector<TCadValue> args) {
    return Call({TCadCallKind::Invoke, FProgramId, objectPath, member, std::move(args)});
}

// Sends one frame, then alternates between asking the reader for a whole message and feeding it
// what arrives. Replies carry nothing that ties them to a call, so the match rests on strict
// turns: one call out, one answer in.
TCadReply TCadAutomation::Call(TCadCall call) {
    auto failure = [&](const std::string& why) {
        // The name comes from the call and not from FProgramId, which Release has already cleared
        // when some of these failures are built.
        return TCadReply::Failure(call.ProgramId + ": " + why);
    };
    if (!Connected()) return failure("no program serves it");
    if (!WriteFrame(*FSocket, EncodeCadCall(call))) return failure("the call could not be sent");
    QElapsedTimer clock;
    clock.start();
    TInstanceMessage message;
    for (;;) {
        auto status = FReader->Next(message);
        if (status == TInstanceMessageReader::TStatus::Message) break;
        // The limit covers the whole answer and not each wait: 12000 ms into the default 30000,
        // the next wait gets 18000.
        const qint64 left = ReplyTimeoutMs - clock.elapsed();
        // The wait is skipped while the socket holds unread bytes, since waitForReadyRead waits
        // for new ones.
        if (status == TInstanceMessageReader::TStatus::Error || left <= 0 ||
            (FSocket->bytesAvailable() == 0 &&
             !FSocket->waitForReadyRead(static_cast<int>(left)))) {
            // The stream cannot be trusted after a lost or broken answer.
            Release();
            return failure(status == TInstanceMessageReader::TStatus::Error ? "broken answer"
                                                                            : "no answer");
        }
        QByteArray bytes = FSocket->readAll();
        FReader->Append(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
    TCadReply reply;
    if (!DecodeCadReply(message, reply)) {
        // A reply that is framed well but does not decode ends the connection too, so Connect is
        // needed before the next call.
        Release();
        return failure("broken answer");
    }
    return reply;
}

void TCadAutomation::Release() {
    Disconnect(FSocket);
    FReader.reset();
    FProgramId.clear();
}

}  // namespace platform
