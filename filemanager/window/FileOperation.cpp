/*
 * Copies, moves, renames and deletes lists of files, asking about conflicts and reporting errors
 * as it goes. Execute sets up one run's state and hands it to RunDelete or RunCopyOrMove; the
 * latter pairs sources with targets and passes each pair to Transfer, which settles conflicts and
 * calls CopyEntry or MoveEntry. Folders come back through TransferEntries to Transfer, so nested
 * entries follow the same rules as the top ones. Step runs between pieces of work to serve events
 * and notice a cancel. Errors are shown at once, and the first one becomes the result.
 */
#include "filemanager/window/FileOperation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/ConflictDialog.h"
#include "platform/core/Trash.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

// Bytes per read. CopyFileData calls Step after each chunk, so this also sets how much is copied
// before a cancel is noticed.
constexpr size_t kChunk = 1 << 20;
constexpr qint64 kProgressDelay = 500;  // milliseconds of work before the progress window shows

// lstat looks at the entry itself, so a link whose target is gone still exists here. Callers that
// need the type or mode pass st and save a second call.
bool Exists(const std::string& path, struct stat* st = nullptr) {
    struct stat local {};
    return ::lstat(path.c_str(), st ? st : &local) == 0;
}

// A link to a folder is no folder here, so the recursive work never descends through links.
bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A bare name such as "plan.dwg" has an empty parent; "." keeps later joins with "/" from pointing
// at the root.
std::string FolderOf(const std::string& path) {
    std::string folder = fs::path(path).parent_path().native();
    return folder.empty() ? "." : folder;
}

// The result is empty for a path that ends in a slash, which RunCopyOrMove relies on to refuse
// such a pair.
std::string NameOf(const std::string& path) {
    return fs::path(path).filename().native();
}

// Both paths name the same file: the same device and inode.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// inner lies inside the folder outer (or is it).
bool Inside(const std::string& inner, const std::string& outer) {
    // A plain text comparison, so both paths must be in the same normal form. The character after
    // the prefix must be a slash: "/a/b" is inside "/a", but "/ab" is not. The root already ends
    // in its slash and needs its own case.
    return inner == outer ||
           (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
            (outer == "/" || inner[outer.size()] == '/'));
}

// A free name in the folder for work in progress, never shown as a finished file.
std::string TemporaryName(const std::string& folder, const char* kind) {
    // The process number keeps two running programs apart, and the counter steps over names
    // already present, such as ".qel-copy-4711-0" and then ".qel-copy-4711-1". Callers pass the
    // target's own folder, so that the later rename stays on one file system.
    for (int n = 0;; ++n) {
        std::string candidate =
            folder + "/.qel-" + kind + "-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        if (!Exists(candidate)) return candidate;
    }
}

// Reads all names before any work starts, because a move takes entries out of the folder while
// they are handled. On a read error the names found so far are still returned and error holds the
// code; it is 0 on success.
std::vector<std::string> FolderEntries(const std::string& folder, int& error) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().native());
    error = ec ? ec.value() : 0;
    return names;
}

}  // namespace

// Finds the first free numbered name beside path, counting from 2. A file keeps its last extension
// at the end: "plan.tar.gz" becomes "plan.tar (2).gz". A folder has no extension, so "v1.2"
// becomes "v1.2 (2)" and not "v1 (2).2".
std::string KeepBothName(const std::string& path) {
    fs::path p(path);
    bool folder = IsDirectory(path);
    std::string stem = folder ? p.filename().native() : p.stem().native();
    std::string ext = folder ? std::string() : p.extension().native();
    std::string parent = FolderOf(path);
    for (int n = 2;; ++n) {
        std::string candidate = parent + "/" + stem + " (" + std::to_string(n) + ")" + ext;
        if (!Exists(candidate)) return candidate;
    }
}

// Returns false with reason filled in when the entry could not be moved; the caller shows the
// message.
bool MoveToTrash(const std::string& path, std::string& reason) {
    // Without the data folder the toolkit would put the file into a trash of the current
    // folder; with it, the user's own trash is used.
    const std::string dataFolder =
        QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .toStdString();
    std::error_code ec;
    fs::create_directories(dataFolder, ec);
    QString name = QFile::decodeName(QByteArray::fromStdString(path));
    // A name the toolkit cannot carry (bytes that are no UTF-8) goes by our own routine, which
    // records the path byte for byte.
    if (QFile::encodeName(name).toStdString() != path)
        return platform::MoveToUserTrash(path, reason);
    if (QFile::moveToTrash(name)) return true;
    reason = "the trash does not take it";
    return false;
}

// What one run of Execute remembers. It lives on Execute's stack, so a "for all" answer never
// reaches the next run.
struct TFileOperation::TState {
    // Set once and then kept: later failures are shown but do not replace it. 0 means nothing has
    // failed.
    int32_t FirstError = 0;
    // All has a meaning only while this is true.
    bool HaveAll = false;
    TConflictAnswer All;
    // Time spent working since the start or the last question; the progress window shows
    // once the work has gone on for half a second.
    QElapsedTimer Working;
};

// While a question is open the progress window is out of the way, so that nothing covers the
// question or takes its clicks; the work's time counts again from its answer.
class TFileOperation::TQuestion {
public:
    // A silent run has no progress window, hence the test. Step brings the window back later, once
    // the time counted from the answer is long enough.
    TQuestion(TFileOperation& operation, TState& state) : FState(state) {
        if (operation.FProgress) operation.FProgress->hide();
    }
    ~TQuestion() { FState.Working.restart(); }

private:
    TState& FState;
};

// The owner widget is also the parent object, so it deletes this operation if that still exists
// when the widget goes.
TFileOperation::TFileOperation(QWidget* owner) : QObject(owner), FOwner(owner) {}

TFileOperation::~TFileOperation() = default;

// Only raises a flag; the work stops at the next Step. Execute clears the flag at its start, so a
// call made before the run has no effect on it.
void TFileOperation::Cancel() {
    FCancelRequested = true;
}

// Returns false once the run should stop. The flag is read last, so a cancel that arrives during
// event handling or from OnProgress counts in this same call. Because events are served here,
// handlers of the owner can run in the middle of the work.
bool TFileOperation::Step(TState& state) {
    if (FProgress && !FProgress->isVisible() && state.Working.elapsed() >= kProgressDelay) {
        FProgress->show();
        FProgress->raise();
    }
    QCoreApplication::processEvents();
    if (OnProgress) OnProgress(*this);
    if (FProgress && FProgress->wasCanceled()) FCancelRequested = true;
    if (FCancelRequested) FAborted = true;
    return !FCancelRequested;
}

// Records and shows an error but does not stop the run; callers return false and the loops go on
// with the next entry. An error of 0 is taken as EIO, so a failure can never look like success in
// FirstError.
void TFileOperation::Fail(TState& state, const std::string& what, int error) {
    if (!state.FirstError) state.FirstError = error ? error : EIO;
    TQuestion question(*this, state);
    platform::ShowMessage(what + ": " + std::strerror(error ? error : EIO) + ".", FOwner);
}

int32_t TFileOperation::Execute() {
    FAborted = false;
    FCancelRequested = false;
    TState state;
    state.Working.start();
    std::unique_ptr<QProgressDialog> progress;
    // FProgress stays null in a silent run, so each use of it is guarded. Step still serves events
    // and calls OnProgress then.
    if (!FOptions.Contains(fofSilent)) {
        progress = std::make_unique<QProgressDialog>(FOwner);
        progress->setObjectName("FileOperationProgress");
        progress->setWindowTitle(
            QString::fromStdString(FOptions.Contains(fofSimpleProgress) ? FTitle : "QEL:"));
        progress->setCancelButtonText("Cancel");
        progress->setWindowModality(Qt::WindowModal);
        // The window shows itself never: Step shows it while work runs, and questions hide it.
        progress->setMinimumDuration(std::numeric_limits<int>::max());
        // Progress counts the listed sources, not the files inside them: one folder with a
        // thousand files is a single step.
        progress->setRange(0, static_cast<int>(FSource.size()));
        connect(progress.get(), &QProgressDialog::canceled, this, &TFileOperation::Cancel);
        FProgress = progress.get();
    }
    int32_t result = FMode == foDelete ? RunDelete(state) : RunCopyOrMove(state);
    // FProgress only borrows the window that the local pointer owns, so it is cleared before that
    // window is destroyed on return.
    FProgress = nullptr;
    // A real error outranks the cancel: ECANCELED is returned only when nothing failed before the
    // stop.
    if (result == 0 && FAborted) result = ECANCELED;
    return result;
}

// Builds the whole list of source and target pairs first, then works through it. Bad arguments
// therefore end the run before a file is touched.
int32_t TFileOperation::RunCopyOrMove(TState& state) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // A rename always needs one target per source, whether or not the option is set.
    const bool multi = FOptions.Contains(fofMultiDestFiles) || FMode == foRename;
    if (multi) {
        if (FDestination.size() < FSource.size()) {
            Fail(state, "The targets do not match the files", EINVAL);
            return state.FirstError;
        }
        for (size_t i = 0; i < FSource.size(); ++i)
            pairs.emplace_back(NormalPath(FSource[i]), NormalPath(FDestination[i]));
    } else {
        if (FDestination.empty() || FDestination.front().empty()) {
            Fail(state, "No target folder was given", EINVAL);
            return state.FirstError;
        }
        const std::string& dest = FDestination.front();
        // Decides whether dest is a folder to fill or the new name itself. With one source
        // "/a/x.dwg", an existing folder "/b" gives "/b/x.dwg", while an unused "/b/y.dwg" becomes
        // the name of the copy. Several sources can only go into a folder.
        const bool intoFolder = IsDirectory(dest) || dest.back() == '/' || FSource.size() > 1;
        if (intoFolder && !Exists(dest)) {
            // Target folders are made without asking.
            std::error_code ec;
            fs::create_directories(dest, ec);
            if (ec) {
                Fail(state, "Cannot make the folder " + dest, ec.value());
                return state.FirstError;
            }
        }
        for (const std::string& source : FSource) {
            std::string from = NormalPath(source);
            pairs.emplace_back(
                from, intoFolder ? NormalPath(dest) + "/" + NameOf(from) : NormalPath(dest));
        }
    }
    int done = 0;
    for (const auto& [source, target] : pairs) {
        std::error_code ec;
        const std::string folder = fs::path(target).parent_path().native();
        // The comma expression makes the folder and then tests ec, so that branch is entered only
        // when making it failed. On success control goes on to Transfer.
        if (NameOf(source).empty() || NameOf(target).empty()) {
            Fail(state, "Cannot copy " + source + " to " + target, EINVAL);
        } else if (multi && !folder.empty() && !Exists(folder) &&
                   (fs::create_directories(folder, ec), ec)) {
            // A target folder of its own is made without asking, as the single folder is.
            Fail(state, "Cannot make the folder " + folder, ec.value());
        } else {
            // The result is dropped on purpose of the loop: a failed pair is already reported, and
            // the next one still gets its turn.
            Transfer(state, source, target);
        }
        if (FProgress) FProgress->setValue(++done);
        if (!Step(state)) break;
    }
    return state.FirstError;
}

// Settles one source and target pair, at the top or deep inside a folder. The checks run in order:
// the source exists, both are not the same file, a folder does not go into itself, and then the
// conflict. True means nothing failed, which includes a skipped entry.
bool TFileOperation::Transfer(TState& state, const std::string& source, const std::string& target) {
    const bool copying = FMode == foCopy;
    const char* verb =
        copying ? "Cannot copy " : (FMode == foRename ? "Cannot rename " : "Cannot move ");
    struct stat st {};
    if (!Exists(source, &st)) {
        Fail(state, verb + source, ENOENT);
        return false;
    }
    bool exists = Exists(target);
    if (exists && SameFile(source, target)) {
        if (copying) {
            Fail(state, "Cannot copy " + source + " onto itself", EINVAL);
            return false;
        }
        // A new name for the same file (a hard link, or letter case where names ignore it):
        // the system renames it in one step and deletes nothing; the same text is left alone.
        if (source == target) return true;
        if (::rename(source.c_str(), target.c_str()) != 0) {
            Fail(state, verb + source + " to " + target, errno);
            return false;
        }
        return true;
    }
    // Copying "/a" to "/a/b" would keep finding its own output, and a move would cut the folder
    // off from its parent.
    if (S_ISDIR(st.st_mode) && Inside(target, source)) {
        Fail(state, verb + source + " into itself", EINVAL);
        return false;
    }
    // A folder meeting a folder asks as well. Replace then merges the two, and each clash inside
    // comes back here.
    if (exists) {
        TConflictAnswer answer = AskConflict(state, source, target);
        switch (answer.Choice) {
            case TConflictChoice::Skip:
                return true;
            case TConflictChoice::Cancel:
                // Both flags are set here because no Step lies between this answer and the return;
                // TransferEntries tests FCancelRequested to leave every level of the recursion.
                FCancelRequested = true;
                FAborted = true;
                return false;
            case TConflictChoice::KeepBoth:
                return copying ? CopyEntry(state, source, KeepBothName(target))
                               : MoveEntry(state, source, KeepBothName(target));
            case TConflictChoice::Replace:
                break;
        }
    }
    return copying ? CopyEntry(state, source, target) : MoveEntry(state, source, target);
}

// Answers come from the first source that has one: an earlier "for all" answer, then the options,
// then the owner's OnConflict or the dialog. With both options set, replacing wins over keeping
// both.
TConflictAnswer TFileOperation::AskConflict(TState& state, const std::string& source,
                                            const std::string& target) {
    if (state.HaveAll) return state.All;
    if (FOptions.Contains(fofNoConfirmation)) return {TConflictChoice::Replace, true};
    if (FOptions.Contains(fofRenameOnCollision)) return {TConflictChoice::KeepBoth, true};
    TFileConflict conflict{source, target};
    TQuestion question(*this, state);
    TConflictAnswer answer =
        OnConflict ? OnConflict(conflict) : TConflictDialog::Ask(FOwner, conflict);
    if (answer.ForAll) {
        state.HaveAll = true;
        state.All = answer;
    }
    return answer;
}

// Replaces a file by a folder or the reverse, which a rename cannot do in one step. The old entry
// is renamed within its folder and transfer then runs with the target name free, so the callers'
// recursive call does not arrive here again. The old entry is deleted only after success; after a
// failure it returns if its name is still free.
template <class TTransfer>
bool TFileOperation::ReplaceAside(TState& state, const std::string& target,
                                  const std::string& failure, TTransfer transfer) {
    const std::string aside = TemporaryName(FolderOf(target), "aside");
    if (::rename(target.c_str(), aside.c_str()) != 0) {
        Fail(state, failure, errno);
        return false;
    }
    const bool ok = transfer();
    std::error_code ec;
    if (ok)
        fs::remove_all(aside, ec);
    else if (!Exists(target))
        ::rename(aside.c_str(), target.c_str());
    return ok;
}

// Copies one entry by its own type: folders recurse, links are copied as links, and regular files
// go to CopyFileData. The conflict is already settled when this runs, so an existing target may be
// replaced or merged.
bool TFileOperation::CopyEntry(TState& state, const std::string& source,
                               const std::string& target) {
    struct stat st {
    }, tst{};
    if (!Exists(source, &st)) {
        Fail(state, "Cannot copy " + source, ENOENT);
        return false;
    }
    const bool targetExists = Exists(target, &tst);
    if (S_ISDIR(st.st_mode)) {
        if (targetExists && !S_ISDIR(tst.st_mode))
            return ReplaceAside(state, target, "Cannot replace " + target,
                                [&] { return CopyEntry(state, source, target); });
        // The owner's rights are added so that the entries can be written into the new folder: a
        // source of mode 0555 asks for 0755. An existing folder keeps its mode.
        if (!targetExists && ::mkdir(target.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0) {
            Fail(state, "Cannot make the folder " + target, errno);
            return false;
        }
        return TransferEntries(state, source, target);
    }
    if (targetExists && S_ISDIR(tst.st_mode))
        return ReplaceAside(state, target, "Cannot replace " + target,
                            [&] { return CopyEntry(state, source, target); });
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        // The link's text is copied unresolved, so a relative link points from its new place. It
        // is made under a temporary name because making a link fails on a name in use, while
        // rename replaces it.
        fs::path link = fs::read_symlink(source, ec);
        std::string temporary = TemporaryName(FolderOf(target), "copy");
        if (!ec) fs::create_symlink(link, temporary, ec);
        if (!ec && ::rename(temporary.c_str(), target.c_str()) != 0) {
            // errno is saved before the removal, which could overwrite it.
            ec = std::error_code(errno, std::generic_category());
            fs::remove(temporary);
        }
        if (ec) Fail(state, "Cannot copy " + source + " to " + target, ec.value());
        return !ec;
    }
    // Pipes, sockets and devices are refused before an open: opening a pipe for reading can wait
    // for a writer without end.
    if (!S_ISREG(st.st_mode)) {
        Fail(state, "Cannot copy " + source + ", which is no file or folder", ENOTSUP);
        return false;
    }
    return CopyFileData(state, source, target);
}

// Serves both copies and moves, since Transfer looks at FMode again for each entry. A false result
// tells MoveEntry to leave the source folder alone.
bool TFileOperation::TransferEntries(TState& state, const std::string& source,
                                     const std::string& target) {
    int error = 0;
    bool ok = true;
    for (const std::string& name : FolderEntries(source, error)) {
        // Transfer stands before "&& ok", so an earlier failure does not keep later entries from
        // being tried.
        ok = Transfer(state, source + "/" + name, target + "/" + name) && ok;
        if (FCancelRequested) return false;
    }
    // Entries read before the error have been transferred by now; the folder still counts as
    // failed, because some may be missing.
    if (error) {
        Fail(state, "Cannot read the folder " + source, error);
        return false;
    }
    return ok;
}

bool TFileOperation::CopyFileData(TState& state, const std::string& source,
                                  const std::string& target) {
    const std::string what = "Cannot copy " + source + " to " + target;
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        Fail(state, what, errno);
        return false;
    }
    struct stat st {};
    ::fstat(in, &st);
    // The copy is written under a hidden name and takes the target's name only when complete,
    // so a replaced file stays whole until then and a cancelled copy leaves nothing behind.
    std::string temporary = TemporaryName(FolderOf(target), "copy");
    // O_EXCL fails if another process took the name since it was chosen. Mode 0600 keeps the data
    // private until the source's mode is set at the end.
    int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        // Closing may change errno, so it is saved first.
        int error = errno;
        ::close(in);
        Fail(state, what, error);
        return false;
    }
    std::vector<char> buffer(kChunk);
    int error = 0;
    bool cancelled = false;
    for (;;) {
        ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0) break;
        // A write may take fewer bytes than asked. If 600000 of 1048576 go out, the next turn
        // starts at 600000 with 448576 left.
        for (ssize_t written = 0; written < got;) {
            ssize_t n = ::write(out, buffer.data() + written, size_t(got - written));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = errno;
                break;
            }
            written += n;
        }
        if (error) break;
        // Also the place where a large file lets the window repaint and a cancel come through.
        if (!Step(state)) {
            cancelled = true;
            break;
        }
    }
    ::close(in);
    if (!error && !cancelled) {
        ::fchmod(out, st.st_mode & 07777);
        // Times are set after the last write, which would otherwise move the modification time to
        // now.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    // Some file systems report a failed write only on close, so this is checked before the rename.
    // An earlier error is kept, as it is the cause.
    if (::close(out) != 0 && !error) error = errno;
    if (!error && !cancelled && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    // A cancel cleans up in the same way but shows no message, since the user asked for it.
    if (error || cancelled) {
        ::unlink(temporary.c_str());
        if (error) Fail(state, what, error);
        return false;
    }
    return true;
}

// Tries a plain rename first, which moves a whole folder tree in one step. Work entry by entry is
// needed only when both sides are folders or the target lies on another file system.
bool TFileOperation::MoveEntry(TState& state, const std::string& source,
                               const std::string& target) {
    const char* verb = FMode == foRename ? "Cannot rename " : "Cannot move ";
    struct stat st {
    }, tst{};
    if (!Exists(source, &st)) {
        Fail(state, verb + source, ENOENT);
        return false;
    }
    const bool targetExists = Exists(target, &tst);
    const bool bothFolders = targetExists && S_ISDIR(st.st_mode) && S_ISDIR(tst.st_mode);
    // A file and a folder cannot replace each other by rename, so the target is set aside first.
    if (targetExists && !bothFolders && S_ISDIR(st.st_mode) != S_ISDIR(tst.st_mode))
        return ReplaceAside(state, target, std::string(verb) + source + " to " + target,
                            [&] { return MoveEntry(state, source, target); });
    if (!bothFolders) {
        // One step: a file that is replaced is replaced by the rename itself.
        if (::rename(source.c_str(), target.c_str()) == 0) return true;
        // EXDEV means the two paths are on different file systems; only then does copying help.
        // Other errors are final.
        if (errno != EXDEV) {
            Fail(state, std::string(verb) + source + " to " + target, errno);
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            // Another file system: the source goes only once its copy is complete.
            if (!CopyEntry(state, source, target)) return false;
            if (::unlink(source.c_str()) != 0) {
                Fail(state, std::string(verb) + source, errno);
                return false;
            }
            return true;
        }
        // Reached only for a folder whose target does not exist: differing kinds and two folders
        // were handled above.
        if (::mkdir(target.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0) {
            Fail(state, "Cannot make the folder " + target, errno);
            return false;
        }
    }
    // Folder into folder: entry by entry, each with its own question; the source folder goes
    // when nothing is left in it.
    if (!TransferEntries(state, source, target)) return false;
    ::rmdir(source.c_str());
    // rmdir removes only an empty folder, so one that still holds skipped entries stays, and the
    // move counts as done.
    return true;
}

// Asks once for the whole list, then deletes entry by entry. A failed entry is reported and the
// rest go on.
int32_t TFileOperation::RunDelete(TState& state) {
    std::vector<std::string> paths;
    for (const std::string& source : FSource) paths.push_back(NormalPath(source));
    // Nothing to delete is a success, and no question about "0 items" appears.
    if (paths.empty()) return 0;
    if (!FOptions.Contains(fofNoConfirmation)) {
        const bool trash = FOptions.Contains(fofAllowUndo);
        std::string what =
            paths.size() == 1 ? paths.front() : std::to_string(paths.size()) + " items";
        std::string question =
            trash ? "Move " + what + " to the trash?" : "Delete " + what + " for good?";
        TQuestion asking(*this, state);
        if (platform::MessageDlg(question, platform::mtConfirmation,
                                 {platform::mbYes, platform::mbNo}, FOwner) != platform::mrYes) {
            // A refusal ends the run before anything is touched and is returned as ECANCELED, not
            // as an error.
            FAborted = true;
            return ECANCELED;
        }
    }
    int done = 0;
    for (const std::string& path : paths) {
        // Needed because remove_all treats a path that is not there as success.
        if (!Exists(path)) {
            Fail(state, "Cannot delete " + path, ENOENT);
        } else if (FOptions.Contains(fofAllowUndo)) {
            std::string reason;
            if (!MoveToTrash(path, reason)) {
                // MoveToTrash gives a text and no error number, so EIO stands in for the result
                // and the message is shown here instead of through Fail.
                if (!state.FirstError) state.FirstError = EIO;
                TQuestion told(*this, state);
                platform::ShowMessage("Cannot move " + path + " to the trash: " + reason + ".",
                                      FOwner);
            }
        } else {
            std::error_code ec;
            // Folders go with all their contents, but links are removed themselves and not
            // followed.
            fs::remove_all(path, ec);
            if (ec) Fail(state, "Cannot delete " + path, ec.value());
        }
        if (FProgress) FProgress->setValue(++done);
        if (!Step(state)) break;
    }
    return state.FirstError;
}

}  // namespace qeldesk

#include "moc_FileOperation.cpp"
