/*
 * Turns shortcuts into a target with its arguments, and starts programs or opens documents.
 * ReadExecLine relies on SplitArguments for command lines, while ExecuteFile and ExecuteAndWait
 * take a ready argument list and strip quotes from the program name only. ExecuteFile reports
 * failure through its result and reason, ExecuteAndWait through -1.
 */
#include "filemanager/window/ShellRun.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <filesystem>

#include "filemanager/common/FileRecords.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/QtText.h"
#include "platform/core/IniFile.h"
#include "platform/system/ShellOpen.h"

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

// The program of an Exec line and what it passes, without the field codes the desktop fills
// in ("%f", "%U" ...), which have nothing to stand for here.
void ReadExecLine(const std::string& exec, TShortcutInfo& info) {
    // Codes are removed inside each word after splitting: "app --open %f 100%%" gives Target "app"
    // and Arguments "--open 100%". A word that was only a code becomes empty and is dropped.
    // Arguments is appended to, so info must come in empty.
    std::vector<std::string> words;
    for (std::string word : SplitArguments(exec)) {
        std::string kept;
        for (size_t i = 0; i < word.size(); ++i) {
            if (word[i] != '%' || i + 1 == word.size()) {
                kept += word[i];
            } else if (word[++i] == '%') {
                kept += '%';
            }
        }
        if (!kept.empty()) words.push_back(kept);
    }
    if (words.empty()) return;
    info.Target = words.front();
    for (size_t i = 1; i < words.size(); ++i) info.Arguments += (i > 1 ? " " : "") + words[i];
}

bool ReadDesktopFile(const std::string& path, TShortcutInfo& info) {
    const platform::TIniFile entry(path);
    constexpr const char* kGroup = "Desktop Entry";
    if (!entry.SectionExists(kGroup)) return false;
    if (entry.ReadString(kGroup, "Type", "") == "Link") {
        const QUrl url(Q(entry.ReadString(kGroup, "URL", "")));
        // A link entry can lead to something other than a local file; the URL's text is then the
        // target.
        info.Target = url.isLocalFile() ? S(url.toLocalFile()) : S(url.toString());
    } else {
        ReadExecLine(entry.ReadString(kGroup, "Exec", ""), info);
    }
    info.Description = entry.ReadString(kGroup, "Comment", "");
    if (info.Description.empty()) info.Description = entry.ReadString(kGroup, "Name", "");
    info.WorkingFolder = entry.ReadString(kGroup, "Path", "");
    info.Icon = entry.ReadString(kGroup, "Icon", "");
    // The other fields may already be filled when this gives false, so a caller must go by the
    // result.
    return !info.Target.empty();
}

}  // namespace

bool ResolveShortcut(const std::string& path, TShortcutInfo& info) {
    info = {};
    std::error_code error;
    // Links are tested first, so a link named "x.desktop" is read as a link. Just one step is
    // followed, and the target need not exist.
    if (fs::is_symlink(path, error)) {
        fs::path target = fs::read_symlink(path, error);
        if (error || target.empty()) return false;
        // A relative target counts from the link's own folder: "../c" in "/a/b/link" gives
        // "/a/b/../c", normalised to "/a/c".
        if (target.is_relative()) target = fs::path(path).parent_path() / target;
        info.Target = target.lexically_normal().native();
        return true;
    }
    if (UpperExtension(path) != ".DESKTOP") return false;
    return ReadDesktopFile(path, info);
}

std::string TextBeforeNul(const std::string& text) {
    // Without a NUL, find gives npos and the whole text is returned.
    return text.substr(0, text.find('\0'));
}

bool IsProgramFile(const std::string& file) {
    if (file.empty()) return false;
    if (file.find('/') == std::string::npos)
        return !QStandardPaths::findExecutable(Q(file)).isEmpty();
    std::error_code error;
    // Folders can carry the execute permission too, hence the regular-file test.
    return fs::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
}

bool ExecuteFile(const std::string& file, const std::vector<std::string>& args,
                 const std::string& folder, std::string& reason) {
    const std::string program = StripQuotes(file);
    // A bare name not found in PATH goes on to the exists test below, as an entry of this
    // process's working folder.
    if (IsProgramFile(program)) return platform::StartProgram(program, args, folder, reason);
    std::error_code error;
    if (program.empty() || !fs::exists(program, error)) {
        reason = "Program " + program + " not found";
        return false;
    }
    // A document: its program's failure is told when it comes.
    platform::OpenWithDefaultProgram(program,
                                     [](const std::string& why) { qWarning("%s", why.c_str()); });
    return true;
}

int32_t ExecuteAndWait(const std::string& file, const std::vector<std::string>& args,
                       const std::string& folder) {
    QProcess process;
    QStringList arguments;
    for (const std::string& a : args) arguments << Q(a);
    process.setProgram(Q(StripQuotes(file)));
    process.setArguments(arguments);
    if (!folder.empty()) process.setWorkingDirectory(Q(folder));
    process.start();
    if (!process.waitForStarted()) return -1;
    // Waits in steps of 50 ms and handles events between them, so other handlers can run before
    // this returns. waitForFinished also gives false for a process already ended; the state test
    // catches that, or the loop would not end.
    while (!process.waitForFinished(50)) {
        if (process.state() == QProcess::NotRunning) break;
        QCoreApplication::processEvents();
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::vector<std::string> SplitArguments(const std::string& text) {
    std::vector<std::string> args;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : text) {
        if (c == '"') {
            // A quote starts a word even when nothing follows, so a pair of quotes alone gives an
            // empty argument. A missing closing quote takes in the rest of the text, blanks
            // included.
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) args.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) args.push_back(word);
    return args;
}

}  // namespace qeldesk
