/*
 * Carries out the file commands on one shared operation object and one shared dialog. A copy or
 * move starts with AskTarget, goes on to Targets, which makes one path per name from the accepted
 * text, and ends in CopyEach. A rename goes from AskNewNames through NewName to Rename. The
 * answers stay in the dialog between these calls, so they must be used before the next question
 * replaces them. Folder strings are joined to names by plain concatenation and therefore have to
 * end in "/".
 */
#include "filemanager/window/FileCommands.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <filesystem>

#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/CopyDialog.h"
#include "filemanager/window/FileOperation.h"
#include "filemanager/window/QtText.h"
#include "filemanager/window/WildcardMasks.h"

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

// fofMultiDestFiles belongs to CopyEach, which passes one destination per source.
const TFileOptions kCopyOptions{fofAllowUndo, fofMultiDestFiles, fofSimpleProgress};
// Serves deletes and the copies of BringFilesInto as well as moves: runs that name a single
// destination folder.
const TFileOptions kMoveOptions{fofAllowUndo, fofSimpleProgress};
constexpr const char* kCutMark = "x-special/gnome-copied-files";

// Decodes the encoded path straight to bytes instead of through a QString, so a file name that is
// not valid UTF-8 survives: "%20" becomes a space and "%FF" the single byte 0xFF. An address that
// is not a local file gives an empty string, which LocalFiles drops.
std::string PathOfUrl(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    return QByteArray::fromPercentEncoding(
               url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority))
        .toStdString();
}

// "Copy \"/a/b.dwg\" to" for one file, "Copy 3 files to Directory:" for several.
QString Question(const char* verb, const std::string& folder,
                 const std::vector<std::string>& names) {
    if (names.size() == 1) return QString(verb) + " \"" + Q(folder + names.front()) + "\" to";
    return QString(verb) + " " + QString::number(names.size()) + " files to Directory:";
}

// A target typed without a folder, or with a relative one, lies in base.
std::string InFolder(const std::string& path, const std::string& base) {
    // base is prefixed as it stands: "x.dwg" in "/a/" becomes "/a/x.dwg", and an empty path gives
    // base itself. The emptiness test also keeps front() from being called on an empty string.
    return !path.empty() && path.front() == '/' ? path : base + path;
}

bool HasWildcard(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

}  // namespace

bool SameFolder(const std::string& a, const std::string& b) {
    return NormalPath(a) == NormalPath(b);
}

// Cuts at the last "/": "/a/b.dwg" gives "/a/", but "/a/b/" gives "/a/b/", the folder itself.
std::string FolderOfPath(const std::string& path) {
    return AddTrailingBackslash(fs::path(path).parent_path().native());
}

TFileCommands::TFileCommands(QWidget* window)
    : QObject(window), FileOp(new TFileOperation(window)), dlgCopy(new TfdlgCopy(window)) {
    setObjectName("FileCommands");
    FileOp->setObjectName("FileOp");
    FileOp->SetTitle("QEL:");
}

bool TFileCommands::AskTarget(const char* verb, const std::string& folder,
                              const std::vector<std::string>& names, const std::string& proposal) {
    dlgCopy->Label1->setText(Question(verb, folder, names));
    if (names.size() == 1) {
        dlgCopy->FMask = names.front();
        dlgCopy->SetTargetText(proposal + names.front());
    } else {
        dlgCopy->FMask = "*.*";
        dlgCopy->SetTargetText(SameFolder(proposal, folder) ? "*.*" : proposal + "*.*");
    }
    if (!dlgCopy->Execute()) return false;
    // Reached only after OK. From here on FTargetDir is filled, so ProposeTargetFolder leaves it
    // alone.
    dlgCopy->FTargetDir = InFolder(dlgCopy->FTargetDir, folder);
    return true;
}

void TFileCommands::ProposeTargetFolder(const std::string& folder) {
    if (dlgCopy->FTargetDir.empty()) dlgCopy->FTargetDir = folder;
}

bool TFileCommands::AskNewNames(const std::string& folder, const std::vector<std::string>& names) {
    dlgCopy->Label1->setText(Question("Rename", folder, names));
    dlgCopy->FMask = names.size() == 1 ? names.front() : "*.*";
    dlgCopy->SetTargetText(dlgCopy->FMask);
    return dlgCopy->Execute();
}

std::string TFileCommands::NewName(const std::string& name) const {
    // Only the name part counts: a rename never leaves the folder.
    return ApplyTargetMask(PrepareTargetMask(dlgCopy->FMask), name);
}

std::vector<std::string> TFileCommands::Targets(const std::string& base,
                                                const std::vector<std::string>& names) const {
    const std::string text = InFolder(S(dlgCopy->TargetText()), base);
    // Without any "/" rfind returns npos, and npos + 1 wraps to 0, which makes the whole text the
    // name part.
    const std::string namePart = text.substr(text.rfind('/') + 1);
    std::vector<std::string> targets;
    // Wildcards are looked for behind the last "/" only, so a "*" in a folder's name does not turn
    // the target into a mask.
    if (!HasWildcard(namePart)) {
        // No two files ever get one name.
        const bool intoFolder = namePart.empty() || names.size() > 1 || DirectoryExists(text);
        // For x.dwg and the target "/b", an existing folder "/b" gives "/b/x.dwg"; otherwise "/b"
        // is itself the path of the new file.
        for (const std::string& name : names)
            targets.push_back(intoFolder ? AddTrailingBackslash(text) + name : text);
        return targets;
    }
    TTargetMask mask = PrepareTargetMask(text);
    for (const std::string& name : names) targets.push_back(ApplyTargetMask(mask, name));
    return targets;
}

bool TFileCommands::WithDescription() const {
    return dlgCopy->WithDescription();
}

// sources and targets pair up by index, so they need the same length and order, as Targets returns
// them. A move uses the copy options too, because it also has one destination per source.
int32_t TFileCommands::CopyEach(const std::vector<std::string>& sources,
                                const std::vector<std::string>& targets, bool move) {
    FileOp->SetMode(move ? foMove : foCopy);
    FileOp->SetOptions(kCopyOptions);
    FileOp->SetSource(sources);
    FileOp->SetDestination(targets);
    return FileOp->Execute();
}

bool TFileCommands::AbortByUser() const {
    return FileOp->AbortByUser();
}

void TFileCommands::Delete(const std::vector<std::string>& paths, const std::string& folder) {
    FileOp->SetMode(foDelete);
    FileOp->SetOptions(kMoveOptions);
    FileOp->SetSource(paths);
    FileOp->SetDestination({folder});
    FileOp->Execute();
}

// Runs two operations: the names are moved into bak, then those that arrived are deleted from
// there. bak must end in "/".
void TFileCommands::DeleteByWayOf(const std::string& folder, const std::vector<std::string>& names,
                                  const std::string& bak) {
    std::vector<std::string> sources;
    for (const std::string& name : names) sources.push_back(folder + name);
    std::error_code ec;
    fs::create_directories(bak, ec);
    FileOp->SetMode(foMove);
    FileOp->SetOptions(kMoveOptions);
    FileOp->SetSource(sources);
    FileOp->SetDestination({bak});
    FileOp->Execute();
    std::vector<std::string> backed;
    // The disk decides what arrived, since the move may have been cancelled or have failed for
    // some names. The link test also counts a link whose target is gone.
    for (const std::string& name : names)
        if (PathExists(bak + name) || fs::is_symlink(bak + name, ec)) backed.push_back(bak + name);
    if (!backed.empty()) {
        FileOp->SetMode(foDelete);
        FileOp->SetOptions(kMoveOptions + TFileOptions{fofNoConfirmation});
        FileOp->SetSource(backed);
        FileOp->SetDestination({bak});
        FileOp->Execute();
    }
    // fs::remove takes away a folder only when it is empty, so leftovers keep bak alive; the error
    // ends in ec and is ignored.
    fs::remove(bak, ec);
}

void TFileCommands::DeleteFolder(const std::string& folder, const std::string& bak) {
    if (bak.empty()) {
        Delete({folder}, folder);
        return;
    }
    // Here bak is the new path of the folder itself, not a place to put it into, so only its
    // parent is created: for "/t/q/plan" that is "/t/q".
    const std::string moved = NormalPath(bak);
    std::error_code ec;
    fs::create_directories(fs::path(moved).parent_path(), ec);
    FileOp->SetMode(foMove);
    FileOp->SetOptions({fofSilent});
    FileOp->SetSource({folder});
    FileOp->SetDestination({moved});
    // After a failed move nothing is deleted; whatever reached moved stays and keeps its parent
    // from being removed below.
    if (FileOp->Execute() == 0) {
        FileOp->SetMode(foDelete);
        FileOp->SetOptions({fofAllowUndo, fofSilent});
        FileOp->SetSource({moved});
        FileOp->Execute();
    }
    fs::remove(fs::path(moved).parent_path(), ec);
}

bool TFileCommands::Rename(const std::string& from, const std::string& to) {
    // The old file is replaced by the rename itself, never deleted first.
    FileOp->SetMode(foRename);
    FileOp->SetOptions({fofSilent, fofNoConfirmation});
    FileOp->SetSource({from});
    FileOp->SetDestination({to});
    return FileOp->Execute() == 0;
}

// The result does not tell whether the operation succeeded: true means only that there was
// something to bring.
bool TFileCommands::BringFilesInto(const std::string& folder, const std::vector<std::string>& files,
                                   bool move) {
    std::vector<std::string> sources;
    for (const std::string& file : files)
        if (!SameFolder(FolderOfPath(file), folder)) sources.push_back(file);
    if (sources.empty()) return false;
    FileOp->SetMode(move ? foMove : foCopy);
    FileOp->SetOptions(kMoveOptions);
    FileOp->SetSource(sources);
    FileOp->SetDestination({folder});
    FileOp->Execute();
    return true;
}

// Offers the files twice, as plain addresses and as a marked text whose first line says what to
// do: "cut", then one encoded address per line.
void TFileCommands::PutFilesOnClipboard(const std::vector<std::string>& files, bool cut) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QByteArray marked = cut ? "cut" : "copy";
    for (const std::string& f : files) {
        urls << FileUrl(f);
        marked += "\n" + FileUrl(f).toEncoded();
    }
    data->setUrls(urls);
    data->setData(kCutMark, marked);
    // The clipboard takes ownership of data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

// A missing mark reads as an empty array, so plain addresses count as a copy. True can still come
// with an empty list, when none of the addresses is local; on false both outputs keep their
// values.
bool TFileCommands::ClipboardFiles(std::vector<std::string>& files, bool& cut) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasUrls()) return false;
    files = LocalFiles(*data);
    cut = data->data(kCutMark).startsWith("cut");
    return true;
}

std::vector<std::string> TFileCommands::LocalFiles(const QMimeData& data) {
    std::vector<std::string> files;
    for (const QUrl& url : data.urls())
        if (std::string path = PathOfUrl(url); !path.empty()) files.push_back(path);
    return files;
}

}  // namespace qeldesk

#include "moc_FileCommands.cpp"
