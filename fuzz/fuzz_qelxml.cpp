// Any bytes as a folder's description store: read, looked up, changed, written and read again.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "filemanager/drawings/DescriptionStore.h"

namespace {

// A folder of the run's own in memory, removed when the run ends.
struct TFolder {
    // mkdtemp overwrites the X's in place, so the pattern must be a writable string. The closing
    // slash lets callers append a file name directly.
    TFolder() {
        std::string pattern =
            std::string(std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") +
            "/fuzz-qelxml-XXXXXX";
        Path = std::string(mkdtemp(pattern.data())) + "/";
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TFolder() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    std::string Path;
};

// Made at the first call and shared by every input of the process, so each run must overwrite the
// file that the last one left.
const std::string& Folder() {
    static const TFolder folder;
    return folder.Path;
}

// An EXMLNodeError skips only the rest of the field calls; memo, copy and rename still run for
// that name. The last two calls run even when no name is described.
void Exercise(qeldesk::tprops& store) {
    for (const std::string& name : store.DescribedNames()) {
        try {
            store.GetFieldValues(name, 4);
            store.UpdateFileEntry(name, {"a", "b"}, {"c", ""}, {1, 0}, 3);
        } catch (const qeldesk::EXMLNodeError&) {
        }
        store.GetMemo(name);
        store.CopyEntryTo(name, name + "2", &store);
        store.RenameEntry(name, name + "3");
    }
    store.SetDwgKeywords("x.dwg", "k");
    store.GetFolderAnnotation();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = Folder() + qeldesk::DescriptionFileName;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the store is built on the folder.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    qeldesk::tprops store(Folder());
    Exercise(store);
    const std::string written = store.Text();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(written.data(), static_cast<std::streamsize>(written.size()));
    qeldesk::tprops again(Folder());
    Exercise(again);
    return 0;
}
