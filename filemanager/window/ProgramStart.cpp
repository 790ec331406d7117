/*
 * Runs the program from start to exit as a single instance. RunProgram makes a leading path
 * parameter absolute; CheckPrevInstance then hands the parameters to a copy already running, or
 * keeps a server in gServer for later starts. The window's first-idle work and the server's
 * message handler wait for the event loop. SIGTERM travels through a socket pair to a notifier
 * that closes the window.
 */
#include "filemanager/window/ProgramStart.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/FormCommands.h"
#include "filemanager/window/MainWindow.h"
#include "platform/system/SingleInstance.h"

namespace qeldesk {

std::string MutexName;
std::string TitleWord;

namespace {

constexpr int kHandOverTimeoutMs = 10000;
std::unique_ptr<platform::TInstanceServer> gServer;
int gTermPipe[2] = {-1, -1};

void OnTerminate(int) {
    // Few calls are allowed in a signal handler; write is one of them and Qt's are not, so the
    // closing is left to the event loop.
    char byte = 1;
    [[maybe_unused]] auto written = ::write(gTermPipe[1], &byte, 1);
}

// SIGTERM closes the main window as the user would, so its settings are written. The handler is
// in place from the very start; a signal that comes before the window exists waits for it.
void CatchTerminate() {
    // The pair must exist before the handler that writes to it. If it cannot be made, SIGTERM
    // keeps the action it had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gTermPipe) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

void CloseOnTerminate(Tfrv* frv) {
    if (gTermPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(gTermPipe[0], QSocketNotifier::Read, frv);
    QObject::connect(notifier, &QSocketNotifier::activated, frv, [frv, notifier] {
        char byte;
        [[maybe_unused]] auto got = ::read(gTermPipe[0], &byte, 1);
        notifier->setEnabled(false);
        frv->close();
    });
}

}  // namespace

platform::TInstanceMessage InstanceCommandMessage(const std::vector<std::string>& params) {
    // The count goes along because no parameters and one empty parameter both give an empty text.
    // Parameters "a" and "b" give the count 2 and both names with CR LF between them.
    platform::TInstanceMessage message{
        WM_INSTANCECOMMAND, static_cast<uint32_t>(params.size()), {}};
    for (size_t i = 0; i < params.size(); ++i) {
        if (i > 0) message.Text.append("\r\n");
        message.Text.append(params[i]);
    }
    return message;
}

bool IsFindSwitch(const std::string& param) {
    return param == "/f" || param == "/find";
}

std::string ResolveStartPath(std::vector<std::string>& params, const std::string& workingFolder) {
    // "/f" would pass for an absolute path, so the switches are told apart first.
    if (params.empty() || params.front().empty() || IsFindSwitch(params.front())) return {};
    std::filesystem::path path(params.front());
    // Made absolute before any hand-over, because a running copy may have another working folder:
    // "plans" started in /work becomes /work/plans.
    if (path.is_relative()) path = std::filesystem::path(workingFolder) / path;
    std::string absolute = NormalPath(path.native());
    params.front() = absolute;
    std::error_code ec;
    if (!std::filesystem::exists(absolute, ec)) return absolute + ": no such file or folder";
    return {};
}

bool CheckPrevInstance(const std::string& mutexName, const std::vector<std::string>& params) {
    platform::TInstanceClaim claim =
        platform::ClaimInstance(mutexName, InstanceCommandMessage(params), kHandOverTimeoutMs);
    if (claim.OtherRunning) return true;
    // Without a server the start goes on and gServer stays null, which RunProgram tests before it
    // sets a handler.
    if (!claim.Server) {
        std::fprintf(stderr, "QELdesk: cannot watch for later starts (%s); running on its own.\n",
                     claim.Error.c_str());
        return false;
    }
    gServer = std::move(claim.Server);
    return false;
}

platform::TInstanceServer* InstanceServer() {
    return gServer.get();
}

int RunProgram(int argc, char** argv) {
    CatchTerminate();
    QApplication app(argc, argv);
    QApplication::setApplicationName("QELdesk");
    std::vector<std::string> params;
    for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
    MutexName = "QEL_RUNNING";
    TitleWord = "QEL";
    char cwd[4096];
    std::string problem = ResolveStartPath(params, ::getcwd(cwd, sizeof cwd) ? cwd : "/");
    // A path that names nothing is not handed over; the user hears why.
    if (CheckPrevInstance(MutexName, problem.empty() ? params : std::vector<std::string>{})) {
        if (problem.empty()) return 0;
        std::fprintf(stderr, "QELdesk: %s.\n", problem.c_str());
        return 1;
    }
    if (!problem.empty())
        std::fprintf(stderr, "QELdesk: %s; the current folder is shown instead.\n",
                     problem.c_str());
    auto frv = std::make_unique<Tfrv>();
    CloseOnTerminate(frv.get());
    // A tray icon set to start minimised keeps the window hidden.
    if (!frv->FormTrayIcon1->InTray()) frv->show();
    // Later starts are served once the window has done its first-idle work.
    QTimer::singleShot(0, frv.get(), [&frv, params] {
        frv->InitOnFirstIdle(params);
        if (gServer)
            gServer->SetOnMessage(
                [&frv](const platform::TInstanceMessage& m) { frv->HandleInstanceMessage(m); });
    });
    int status = QApplication::exec();
    // The handler uses frv, so it is removed before the window goes. The server is released here
    // because static destruction would come after app is gone.
    if (gServer) gServer->SetOnMessage(nullptr);
    frv.reset();
    gServer.reset();
    return status;
}

}  // namespace qeldesk
