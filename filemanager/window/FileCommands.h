#pragma once
// The work of the file commands: the operation every copy, move and delete runs through and
// the "QEL Copy/Move" dialog that asks the target of a copy, move or rename. The window picks
// the files and refreshes its panels afterwards; this part asks, turns the names into their
// targets and runs the work.
#include <QObject>
#include <cstdint>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

namespace qeldesk {

class TFileOperation;
class TfdlgCopy;

// Two folder paths name the same folder, with or without a trailing "/".
bool SameFolder(const std::string& a, const std::string& b);
// The folder a path lies in, ending in "/".
std::string FolderOfPath(const std::string& path);

class TFileCommands : public QObject {
    Q_OBJECT
public:
    // window owns the dialogs and answers their questions.
    explicit TFileCommands(QWidget* window);

    TFileOperation& Operation() const { return *FileOp; }
    TfdlgCopy& TargetDialog() const { return *dlgCopy; }

    // Asks where the names of folder go ("Copy", "Move"): one file is proposed under its name in
    // proposal, several as "*.*" there (plain "*.*" when proposal is folder). True on OK; a
    // relative target folder then lies in folder.
    bool AskTarget(const char* verb, const std::string& folder,
                   const std::vector<std::string>& names, const std::string& proposal);
    // The folder a move proposes from now on, unless one was chosen already.
    void ProposeTargetFolder(const std::string& folder);
    // Asks the new names of a rename in folder: the name of one file, "*.*" for several.
    bool AskNewNames(const std::string& folder, const std::vector<std::string>& names);
    // The new name of a file by the mask of the rename accepted last.
    std::string NewName(const std::string& name) const;
    // The targets of the names by the target accepted last: a mask over the whole target text
    // turns each name into its target; a text without wildcards is the folder the files go
    // into under their names when it names a folder, ends in "/" or there are several files,
    // else the target of the one file. A relative target lies in base.
    std::vector<std::string> Targets(const std::string& base,
                                     const std::vector<std::string>& names) const;
    // "With description" of the target accepted last.
    bool WithDescription() const;

    // Copies (or moves) each source to its target; 0 when all went, else the error number.
    int32_t CopyEach(const std::vector<std::string>& sources,
                     const std::vector<std::string>& targets, bool move);
    // True when the user cancelled any part of the last operation.
    bool AbortByUser() const;
    // Sends the paths of folder to the trash.
    void Delete(const std::vector<std::string>& paths, const std::string& folder);
    // Sends the names of folder to the trash by way of the local folder bak, which goes when
    // it is left empty; whatever could not be trashed stays in it.
    void DeleteByWayOf(const std::string& folder, const std::vector<std::string>& names,
                       const std::string& bak);
    // Sends a folder to the trash, by way of bak when it is not empty.
    void DeleteFolder(const std::string& folder, const std::string& bak);
    // Renames without asking; false when it failed.
    bool Rename(const std::string& from, const std::string& to);
    // Copies (or moves) files from elsewhere into folder; files already there are left alone.
    // False when none was from elsewhere.
    bool BringFilesInto(const std::string& folder, const std::vector<std::string>& files,
                        bool move);

    // The clipboard's files, marked for moving when cut; false when it holds no addresses.
    static void PutFilesOnClipboard(const std::vector<std::string>& files, bool cut);
    static bool ClipboardFiles(std::vector<std::string>& files, bool& cut);
    // The local files of dragged or copied data.
    static std::vector<std::string> LocalFiles(const QMimeData& data);

private:
    TFileOperation* FileOp;
    TfdlgCopy* dlgCopy;
};

}  // namespace qeldesk
