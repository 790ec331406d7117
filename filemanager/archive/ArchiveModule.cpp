/*
 * Packs, extends, empties and extracts archives, working from public fields that the caller fills
 * in before the call. Items to pack are gathered from the disk, freed of the target archive itself
 * and handed to the platform's writers; extraction goes through a reader built anew from the open
 * archive's path. Temporary results share one lazily made work folder, which lives until the
 * destructor. Exceptions from the archive readers and writers end here as a warning or an empty
 * result.
 */
#include "filemanager/archive/ArchiveModule.h"

#include <filesystem>

#include "filemanager/archive/PackageWriter.h"
#include "platform/archive/ArchiveTypes.h"
#include "platform/archive/ArchiveWriter.h"
#include "platform/core/FileNames.h"
#include "platform/core/SplitLayout.h"
#include "platform/core/TemporaryFolder.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace fs = std::filesystem;

namespace {

// True when `path` lies strictly inside `folder` (both absolute).
bool IsInside(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    const fs::path p = fs::path(path).lexically_normal();
    const fs::path f = fs::path(folder).lexically_normal();
    const fs::path relative = p.lexically_relative(f);
    // For the folder /tmp/w, /tmp/w/a gives "a" and passes, /tmp/x gives "../x" and fails, and the
    // folder itself gives "." and fails.
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// Compares by file identity and not by spelling, so a link or another path to the same file is
// dropped too. When the file does not exist yet, the comparison reports an error and counts as
// false, which keeps the items.
std::vector<platform::TPackItem> WithoutFile(std::vector<platform::TPackItem> items,
                                             const std::string& path) {
    std::error_code error;
    std::erase_if(items, [&](const platform::TPackItem& item) {
        return fs::equivalent(item.Source, path, error);
    });
    return items;
}

}  // namespace

TdtZip::TdtZip(QWidget* window, std::string programDir)
    : FWindow(window), FProgramDir(std::move(programDir)) {
    // Cancelling gives nullopt, which differs from an empty password the user confirmed. The
    // lambda holds this, so it relies on the class not being copyable.
    OnPassword = [this]() -> std::optional<std::string> {
        std::string password;
        if (!platform::InputQuery("Password", "Password for " + FArchive, password, FWindow))
            return std::nullopt;
        return password;
    };
}

TdtZip::~TdtZip() {
    // Only the folder this module made, never a root.
    if (!FWorkFolder.empty() && FWorkFolder != "/") {
        std::error_code error;
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        fs::remove_all(FWorkFolder, error);
    }
}

std::string TdtZip::GetWorkFolder() {
    // A failed attempt leaves the field empty, so the next call tries again.
    if (FWorkFolder.empty()) FWorkFolder = platform::MakePrivateTemporaryFolder("ztv");
    return FWorkFolder;
}

void TdtZip::Warn(const std::string& text) const {
    platform::MessageDlg(text, platform::mtWarning, {platform::mbOK}, FWindow);
}

// Built for each call, so it follows the present archive path and password source, even when the
// caller has replaced them.
platform::TArchiveReader TdtZip::Reader() const {
    platform::TArchiveReader reader(FArchive);
    reader.OnPassword = OnPassword;
    return reader;
}

bool TdtZip::Pack() {
    // The format comes from the target's name alone; an unsupported one is turned down before the
    // disk is searched for items.
    const platform::TArchiveType type = platform::PackerOfFile(FTargetFile);
    if (type == platform::TArchiveType::None) {
        Warn(kNoCompression);
        return false;
    }
    // An archive inside the folder packed is not packed into itself.
    const auto items =
        WithoutFile(platform::CollectPackItems(
                        FSourceDir, FPackFolder ? std::vector<std::string>{} : FSelectedFiles),
                    FTargetFile);
    try {
        if (fs::exists(FTargetFile))
            platform::AddToArchive(FTargetFile, type, items, OnProgress);
        else
            platform::WriteArchive(FTargetFile, type, items, OnProgress);
    } catch (const platform::Exception& e) {
        Warn(e.Message());
        return false;
    }
    return true;
}

bool TdtZip::AddFilesToArchive(const std::vector<std::string>& paths) {
    const platform::TArchiveType type = platform::PackerOfFile(FArchive);
    if (type == platform::TArchiveType::None) {
        Warn(kNoCompression);
        return false;
    }
    std::vector<platform::TPackItem> items;
    for (const std::string& path : paths) {
        const fs::path p = fs::path(path).lexically_normal();
        // A trailing slash leaves no file name: "/a/b/" falls back to its parent "/a/b", so the
        // call below collects "b" from "/a", and the folder's own name stays in the stored path.
        const fs::path named = p.has_filename() ? p : p.parent_path();
        auto more =
            platform::CollectPackItems(named.parent_path().string(), {named.filename().string()});
        items.insert(items.end(), more.begin(), more.end());
    }
    try {
        platform::AddToArchive(FArchive, type, WithoutFile(items, FArchive), OnProgress);
    } catch (const platform::Exception& e) {
        Warn(e.Message());
        return false;
    }
    return true;
}

// The result tells whether the archive file has vanished, not whether deleting worked: false also
// covers a declined question and an unsupported format. Callers who need the outcome read the
// count, which is set to 0 first and stays so when the deletion throws.
bool TdtZip::DeleteSelectedEntries(const std::vector<std::string>& storedNames, int32_t* deleted) {
    if (deleted) *deleted = 0;
    const platform::TArchiveType type = platform::PackerOfFile(FArchive);
    if (type == platform::TArchiveType::None) {
        Warn(kNoCompression);
        return false;
    }
    if (storedNames.empty() || FArchive.empty()) {
        Warn("No files selected to delete");
        return false;
    }
    if (platform::MessageDlg("Delete selected file(s)?", platform::mtConfirmation,
                             {platform::mbYes, platform::mbNo}, FWindow) != platform::mrYes)
        return false;
    try {
        const int32_t n = platform::DeleteFromArchive(FArchive, type, storedNames);
        if (deleted) *deleted = n;
        if (n > 0) platform::ShowMessage("Deleted : " + std::to_string(n) + " files", FWindow);
    } catch (const platform::Exception& e) {
        Warn(e.Message());
    }
    // Reached after an exception as well, so the answer reflects what is on disk.
    return !fs::exists(FArchive);
}

bool TdtZip::ExtractSelected(const std::vector<std::string>& storedNames) {
    try {
        const auto result = Reader().Extract(storedNames, FSourceDir, FUseStoredDirs);
        // Refused entries are only reported; the method still returns true, since the archive
        // itself could be read.
        if (!result.Refused.empty()) {
            std::string text = "These entries were not extracted:";
            for (const std::string& refused : result.Refused) text += "\r\n" + refused;
            Warn(text);
        }
    } catch (const platform::Exception& e) {
        Warn(e.Message());
        return false;
    }
    return true;
}

bool TdtZip::ExtractAndDeleteSelected(const std::vector<std::string>& storedNames) {
    if (!ExtractSelected(storedNames)) return false;
    // The deletion asks for its own confirmation and its answer is dropped, so true here speaks of
    // the extraction only.
    DeleteSelectedEntries(storedNames);
    return true;
}

// Fails without a message, unlike the other extractions; an empty path is the caller's only sign.
std::string TdtZip::ExtractItemToWork(const std::string& storedName) {
    const std::string work = GetWorkFolder();
    if (work.empty() || storedName.empty()) return {};
    try {
        const auto result = Reader().Extract({storedName}, work, true);
        if (!result.Written.empty()) return result.Written.front();
    } catch (const platform::Exception&) {
    }
    return {};
}

std::vector<std::string> TdtZip::ExtractForDrag(const std::vector<std::string>& storedNames) {
    // At most one drag folder is tracked, so the former one goes before its name is overwritten.
    RemoveDragFolder();
    const std::string work = GetWorkFolder();
    if (work.empty()) return {};
    // The counter gives drag1, drag2 and so on, so a new drag never reuses an earlier folder name
    // of this module.
    FDragFolder = platform::JoinPath(work, "drag" + std::to_string(++FDragCount));
    std::error_code error;
    fs::create_directory(FDragFolder, error);
    try {
        return Reader().Extract(storedNames, FDragFolder, true).Written;
    } catch (const platform::Exception& e) {
        RemoveDragFolder();
        Warn(e.Message());
        return {};
    }
}

void TdtZip::RemoveDragFolder() {
    if (!FDragFolder.empty()) RemoveFromWork(FDragFolder);
    FDragFolder.clear();
}

// The work folder itself and paths outside it are refused, as is everything while no work folder
// has been made.
bool TdtZip::RemoveFromWork(const std::string& path) {
    if (!IsInside(path, FWorkFolder)) return false;
    std::error_code error;
    return fs::remove_all(path, error) > 0;
}

bool TdtZip::MakeSelfExtractor() {
    const std::string stub = platform::JoinPath(FProgramDir, platform::kSelfExtractorStub);
    if (!fs::is_regular_file(stub)) {
        Warn("Can't find the file qelpack.stb in QEL directory");
        return false;
    }
    uint64_t partSize = 0;
    const std::string joiner = platform::JoinPath(FProgramDir, platform::kSplitJoinerStub);
    if (FMultiPart) {
        if (!fs::is_regular_file(joiner)) {
            Warn("Can't find the file split.stb in QEL directory");
            return false;
        }
        // The field is in KB: 1440 becomes 1474560 bytes. Zero or a negative value becomes 0
        // instead of wrapping round in the unsigned type.
        partSize = FPartSize > 0 ? uint64_t(FPartSize) * 1024 : 0;
        // Sizes that cannot hold the heads of the package are refused before anything is made.
        const std::string problem =
            PartSizeProblem(partSize, fs::file_size(joiner), fs::file_size(stub), 0);
        if (!problem.empty()) {
            Warn(problem);
            return false;
        }
    }
    const std::string work = GetWorkFolder();
    if (work.empty()) {
        Warn("No private temporary folder can be made");
        return false;
    }
    const std::string zip = platform::JoinPath(
        work, platform::ChangeFileExt(platform::ExtractFileName(FTargetFile), ".zip"));
    // Declared ahead of the try block so that the intermediate zip is removed on success and on
    // failure alike, but not before WritePackage has finished reading it.
    struct TRemove {
        std::string Path;
        ~TRemove() {
            std::error_code error;
            std::filesystem::remove(Path, error);
        }
    } removeZip{zip};
    try {
        const auto items =
            WithoutFile(platform::CollectPackItems(
                            FSourceDir, FPackFolder ? std::vector<std::string>{} : FSelectedFiles),
                        FTargetFile);
        platform::WriteArchive(zip, platform::TArchiveType::ZIP, items, OnProgress);
        // Without FMultiPart the part size is still 0 here, and the joiner's presence was not
        // checked.
        WritePackage({stub, joiner, zip}, FTargetFile, partSize);
    } catch (const platform::Exception& e) {
        Warn(e.Message());
        return false;
    }
    return true;
}

}  // namespace qeldesk
