#pragma once
// Copying, moving, renaming and deleting lists of files and folders, with a progress window
// that can be cancelled, a question for every target that exists, and deletions that go to the
// trash. Paths are byte strings exactly as the file system gives them and are never joined into
// one separated text.
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Set.h"

class QProgressDialog;
class QWidget;

namespace qeldesk {

enum TFileMode : uint8_t { foCopy, foDelete, foMove, foRename };

enum TFileOption : uint8_t {
    fofAllowUndo,  // deletions go to the trash
    fofConfirmMouse,
    fofFilesOnly,
    fofMultiDestFiles,  // one destination path per source
    fofNoConfirmation,  // every question is answered with yes (replace)
    fofNoConfirmMkDir,  // missing target folders are made without asking
    fofRenameOnCollision,
    fofSilent,          // no progress window
    fofSimpleProgress,  // the progress window shows the title, no file names
    fofWantMappingHandle
};
using TFileOptions = platform::Set<TFileOption>;

// A target that exists already, and the user's answer to it.
struct TFileConflict {
    std::string Source;
    std::string Target;
};
enum class TConflictChoice : uint8_t { Replace, Skip, KeepBoth, Cancel };
struct TConflictAnswer {
    TConflictChoice Choice = TConflictChoice::Skip;
    bool ForAll = false;  // the same answer for every later conflict of the operation
};

// The first free name beside path in the form "name (2).ext", "name (3).ext", ...
std::string KeepBothName(const std::string& path);

// Moves a file or folder to the user's trash; false with the reason when it cannot.
bool MoveToTrash(const std::string& path, std::string& reason);

class TFileOperation : public QObject {
    Q_OBJECT
public:
    explicit TFileOperation(QWidget* owner);
    ~TFileOperation() override;

    TFileMode Mode() const { return FMode; }
    void SetMode(TFileMode mode) { FMode = mode; }
    const std::vector<std::string>& Source() const { return FSource; }
    void SetSource(std::vector<std::string> paths) { FSource = std::move(paths); }
    // One folder, or with fofMultiDestFiles one target path per source. A single destination
    // that is no folder names the target of a single source.
    const std::vector<std::string>& Destination() const { return FDestination; }
    void SetDestination(std::vector<std::string> paths) { FDestination = std::move(paths); }
    TFileOptions Options() const { return FOptions; }
    void SetOptions(TFileOptions options) { FOptions = options; }
    const std::string& Title() const { return FTitle; }
    void SetTitle(std::string title) { FTitle = std::move(title); }
    // True when the user cancelled any part of the last operation.
    bool AbortByUser() const { return FAborted; }

    // Runs the operation; 0 when every item was done, else the error number of the first
    // failure (ECANCELED when the user cancelled). Each failure is told to the user and the
    // next item is tried.
    int32_t Execute();
    // What the progress window's Cancel does: the operation stops at the next step.
    void Cancel();

    // The question for a target that exists; without one the conflict dialog asks.
    std::function<TConflictAnswer(const TFileConflict& conflict)> OnConflict;
    // Told after every step of the work (tests cancel from here).
    std::function<void(TFileOperation& operation)> OnProgress;

private:
    struct TState;
    class TQuestion;
    int32_t RunCopyOrMove(TState& state);
    int32_t RunDelete(TState& state);
    bool Transfer(TState& state, const std::string& source, const std::string& target);
    bool CopyEntry(TState& state, const std::string& source, const std::string& target);
    // Each entry of the folder source to the same name under target; false when one failed,
    // the folder could not be read or the user cancelled.
    bool TransferEntries(TState& state, const std::string& source, const std::string& target);
    bool MoveEntry(TState& state, const std::string& source, const std::string& target);
    // A file and a folder replace each other: the old entry goes aside while transfer puts the
    // new one at target, then goes for good, or comes back when transfer failed and left
    // nothing there. failure is told when the old entry cannot be moved.
    template <class TTransfer>
    bool ReplaceAside(TState& state, const std::string& target, const std::string& failure,
                      TTransfer transfer);
    bool CopyFileData(TState& state, const std::string& source, const std::string& target);
    TConflictAnswer AskConflict(TState& state, const std::string& source,
                                const std::string& target);
    void Fail(TState& state, const std::string& what, int error);
    bool Step(TState& state);

    QWidget* FOwner;
    TFileMode FMode = foCopy;
    std::vector<std::string> FSource, FDestination;
    TFileOptions FOptions;
    std::string FTitle;
    bool FAborted = false;
    bool FCancelRequested = false;
    QProgressDialog* FProgress = nullptr;
};

}  // namespace qeldesk
