// The real program in two processes: one running instance, later starts hand over and end.
#include <sys/stat.h>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>

#include "TestSupport.h"
#include "platform/core/IniFile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 20000;

class TwoProcessTest : public qeltest::PrivateHome {
protected:
    void TearDown() override {
        // Never leave a program running, whatever failed.
        for (auto& p : FProcesses) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(kTimeoutMs);
            }
        }
        FProcesses.clear();
        PrivateHome::TearDown();
    }

    QProcess* Start(const QStringList& args, const fs::path& workingFolder = {}) {
        auto process = std::make_unique<QProcess>();
        if (!workingFolder.empty())
            process->setWorkingDirectory(QString::fromStdString(workingFolder.string()));
        QProcessEnvironment env =
            QProcessEnvironment::systemEnvironment();  // the private home included
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(env);
        process->setProgram(QELDESK_BINARY);
        process->setArguments(args);
        process->setReadChannel(QProcess::StandardError);
        process->start();
        EXPECT_TRUE(process->waitForStarted(kTimeoutMs));
        FProcesses.push_back(std::move(process));
        return FProcesses.back().get();
    }

    // Starts the first instance and waits until it takes messages.
    QProcess* StartFirst() {
        QProcess* first = Start({});
        QElapsedTimer clock;
        clock.start();
        while (!Listening() && clock.elapsed() < kTimeoutMs && !first->waitForFinished(20)) {
        }
        EXPECT_TRUE(Listening());
        return first;
    }

    bool Listening() const {
        struct stat st {};
        fs::path socket = Root / "run" / "QEL_RUNNING";
        return ::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
    }

    // A later start: must end by itself, at once, with that status; returns what it said.
    std::string RunSecond(const QStringList& args, int status = 0,
                          const fs::path& workingFolder = {}) {
        QProcess* second = Start(args, workingFolder);
        EXPECT_TRUE(second->waitForFinished(kTimeoutMs)) << args.join(' ').toStdString();
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), status) << args.join(' ').toStdString();
        return second->readAllStandardError().toStdString();
    }

    // SIGTERM closes the program like a user would; then its settings tell where the tree was.
    std::string TerminateAndReadDir(QProcess* first) {
        first->terminate();
        EXPECT_TRUE(first->waitForFinished(kTimeoutMs));
        EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first->exitCode(), 0);
        return platform::TIniFile(IniPath().string()).ReadString("Path", "Dir", "<none>");
    }

    std::vector<std::unique_ptr<QProcess>> FProcesses;
};

TEST_F(TwoProcessTest, SecondStartWithAFolderMovesTheFirstInstance) {
    fs::create_directories(Home / "Drawings" / "Sub Folder");
    // A socket left behind by a crashed instance does not keep the program from starting.
    qeltest::WriteFile(Root / "run" / "QEL_RUNNING", "stale");
    QProcess* first = StartFirst();
    RunSecond({QString::fromStdString((Home / "Drawings" / "Sub Folder").string())});
    EXPECT_FALSE(first->waitForFinished(100));
    EXPECT_EQ(TerminateAndReadDir(first), (Home / "Drawings" / "Sub Folder").string());
}

TEST_F(TwoProcessTest, SecondStartsThatChangeNothing) {
    fs::create_directories(Home / "other");
    QProcess* first = StartFirst();
    RunSecond({});
    RunSecond({"/f", QString::fromStdString((Home / "other").string())});
    // A path that names nothing is reported by the start that was given it.
    std::string said = RunSecond({"missing"}, 1, Home);
    EXPECT_NE(said.find((Home / "missing").string() + ": no such file or folder"),
              std::string::npos)
        << said;
    EXPECT_FALSE(first->waitForFinished(100));
    EXPECT_EQ(TerminateAndReadDir(first), Home.string());
}

TEST_F(TwoProcessTest, RelativePathsAreTakenFromTheSecondStartsOwnFolder) {
    fs::create_directories(Home / "Drawings" / "Sub Folder");
    fs::create_directories(Home / "Plots");
    qeltest::WriteFile(Home / "Plots" / "plan.plt", "x");
    struct Case {
        const char* Given;
        fs::path From;
        fs::path Listed;  // a file is shown in its folder
    } cases[] = {
        {"Sub Folder", Home / "Drawings", Home / "Drawings" / "Sub Folder"},
        {"../Plots/plan.plt", Home / "Drawings", Home / "Plots"},
        {".", Home / "Drawings", Home / "Drawings"},
    };
    for (const Case& c : cases) {
        QProcess* first = StartFirst();
        RunSecond({c.Given}, 0, c.From);
        EXPECT_EQ(TerminateAndReadDir(first), c.Listed.string()) << c.Given;
        FProcesses.clear();
    }
}

TEST_F(TwoProcessTest, TwoStartsAtTheSameMomentLeaveOneInstance) {
    QProcess* a = Start({});
    QProcess* b = Start({});
    QElapsedTimer clock;
    clock.start();
    // The state of a child is only taken up while waiting on it.
    while (clock.elapsed() < kTimeoutMs && !a->waitForFinished(25) && !b->waitForFinished(25)) {
    }
    QProcess* ended = a->state() == QProcess::Running ? b : a;
    QProcess* running = ended == a ? b : a;
    ASSERT_EQ(ended->state(), QProcess::NotRunning) << "neither start ended";
    EXPECT_EQ(ended->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ended->exitCode(), 0) << ended->readAllStandardError().toStdString();
    EXPECT_FALSE(running->waitForFinished(300));
    EXPECT_EQ(running->state(), QProcess::Running);
    EXPECT_EQ(TerminateAndReadDir(running), Home.string());
}

TEST_F(TwoProcessTest, StartsAloneWhenItCannotListen) {
    // A runtime folder whose path is too long for a socket name: no socket, still one program.
    fs::path deep = Root / "run" / std::string(120, 'r');
    fs::create_directories(deep);
    Set("XDG_RUNTIME_DIR", deep);
    QProcess* first = Start({});
    QByteArray errors;
    QElapsedTimer clock;
    clock.start();
    while (!errors.contains("running on its own") && clock.elapsed() < kTimeoutMs &&
           first->state() == QProcess::Running)
        if (first->waitForReadyRead(100)) errors += first->readAllStandardError();
    EXPECT_TRUE(errors.contains("running on its own")) << errors.toStdString();
    EXPECT_FALSE(first->waitForFinished(1000)) << "the program must not end as if another ran";
    EXPECT_EQ(TerminateAndReadDir(first), Home.string());
}

}  // namespace
