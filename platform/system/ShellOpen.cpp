/*
 * Starts other programs for a file, either detached through StartProgram, which answers at once,
 * or as a watched helper through RunHelper, which opening and printing share. Both ways look the
 * program up first, so one that is missing is told apart from one that fails. A helper's outcome
 * comes through signals, so an event loop must run for a later failure to be reported. The two
 * users of RunHelper differ in the command and in the function that turns an exit code and error
 * text into words.
 */
#include "platform/system/ShellOpen.h"

#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>

namespace platform {

namespace {

// File names are bytes on this platform, so they go through Qt's file-name decoding rather than
// being read as ordinary text.
QString Q(const std::string& text) {
    return QFile::decodeName(text.c_str());
}

// The program's file: a path as given, a plain name from PATH; empty when there is none.
std::string FindProgram(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return std::filesystem::is_regular_file(program) ? program : std::string();
    return QFile::encodeName(QStandardPaths::findExecutable(Q(program))).toStdString();
}

// A file's folder: the helpers run there.
std::string FolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().native();
    return folder.empty() ? std::string(1, '/') : folder;
}

// Runs a helper command and reports a failure by what it exited with. The process frees
// itself when it ends; one still running when this program ends is left to run.
void RunHelper(const std::string& tool, const QStringList& args, const std::string& workingFolder,
               std::function<std::string(int exitCode, const QString& errors)> reasonOf,
               const std::string& missing, TCommandFailed failed) {
    std::string found = FindProgram(tool);
    if (found.empty()) {
        // This failure is reported before RunHelper returns; the others come from the signals
        // below.
        failed(missing);
        return;
    }
    auto* process = new QProcess;
    process->setProgram(Q(found));
    process->setArguments(args);
    process->setWorkingDirectory(Q(workingFolder));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // A process that never started sends no finished signal, so it is reported and freed here.
    // Other errors are passed over: a crash also brings finished, and failed would be called
    // twice.
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed, missing](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         failed(missing);
                         process->deleteLater();
                     });
    QObject::connect(
        process, &QProcess::finished, process,
        [process, failed, reasonOf](int exitCode, QProcess::ExitStatus status) {
            QString errors = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
            // A helper ended by a signal has no usable exit code, so reasonOf gets -1 for it.
            if (status != QProcess::NormalExit || exitCode != 0)
                failed(reasonOf(status == QProcess::NormalExit ? exitCode : -1, errors));
            process->deleteLater();
        });
    process->start();
}

}  // namespace

bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& workingFolder, std::string& reason) {
    std::string found = FindProgram(program);
    if (found.empty()) {
        reason = "Program " + program + " not found";
        return false;
    }
    // The search in PATH finds executable files only, but a path with a slash was checked just for
    // being a regular file.
    if (::access(found.c_str(), X_OK) != 0) {
        reason = "Program " + program + " is not a program that can be run";
        return false;
    }
    QStringList arguments;
    for (const std::string& a : args) arguments << Q(a);
    // The arguments go over as a list, without a shell, so spaces and wildcards in them reach the
    // program unchanged.
    if (!QProcess::startDetached(Q(found), arguments, Q(workingFolder))) {
        reason = "Program " + program + " could not be started";
        return false;
    }
    return true;
}

void OpenWithDefaultProgram(const std::string& path, TCommandFailed failed) {
    // xdg-open: 2 the file is missing, 3 and 4 nothing on this desktop opens it.
    auto reasonOf = [](int exitCode, const QString&) -> std::string {
        if (exitCode == 2) return "the file cannot be found";
        return "no program is set up to open files of this kind";
    };
    RunHelper("xdg-open", {Q(path)}, FolderOf(path), reasonOf,
              "no program for opening files is installed (xdg-open is missing)", std::move(failed));
}

void PrintFile(const std::string& path, TCommandFailed failed) {
    auto reasonOf = [](int, const QString& errors) -> std::string {
        if (errors.isEmpty()) return "the print command reported an error";
        return errors.toStdString();
    };
    // The "--" ends the options of lp, so a path that begins with a dash is still read as a file.
    RunHelper("lp", {"--", Q(path)}, FolderOf(path), reasonOf,
              "the print command lp is not installed", std::move(failed));
}

}  // namespace platform
