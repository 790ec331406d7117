/*
 * Calls a converter function in a library loaded at run time and keeps the temporary folder its
 * output goes to. SavePdfToEmf opens the library, looks the function up by name and holds the
 * handle until the call is over; the handle then closes the library. The folder is made once and
 * shared by later callers.
 */
#include "engine/PdfConversion.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "platform/core/FileNames.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

// What vornap exports: the two paths, two records it fills and nobody reads, the mode and the
// scale factor.
using TSavePDFtoFile = bool (*)(const char16_t* APdf, const char16_t* AEmf, void* AInfo1,
                                void* AInfo2, int32_t AMode, double AFactor);
// Room for either record, whatever vornap puts there.
struct TPdfInfo {
    alignas(8) unsigned char Bytes[256] = {};
};

void RemoveFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace

void TCloseLibrary::operator()(void* AHandle) const {
    dlclose(AHandle);
}

TLibraryHandle OpenOutsideLibrary(const std::string& APath) {
    if (APath.empty() || APath.front() != '/') return nullptr;
    // RTLD_NOW makes a library with unresolved symbols fail here, where null can be answered, not
    // in the middle of a conversion.
    return TLibraryHandle(dlopen(APath.c_str(), RTLD_NOW | RTLD_LOCAL));
}

std::string LibraryFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) || !info.dli_fname) return {};
    std::error_code ec;
    // Symbolic links are resolved, so the folder is the one holding the real file.
    const std::filesystem::path self = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::string() : self.parent_path().string();
}

std::string PrivateTempFolder() {
    // Goes with the process when empty; a metafile still shown keeps it.
    struct TFolder {
        std::string Path;
        ~TFolder() {
            std::error_code ec;
            if (!Path.empty()) std::filesystem::remove(Path, ec);
        }
    };
    static const TFolder folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ravlin-pdf-XXXXXX").string();
        // mkdtemp writes the final name into pattern itself. The TFolder is built directly in the
        // static, so no temporary's destructor removes the new folder.
        return TFolder{mkdtemp(pattern.data()) ? pattern : std::string()};
    }();
    return folder.Path;
}

bool SavePdfToEmf(const std::string& ALibrary, const std::string& APdf, const std::string& AEmf,
                  int AMode) {
    // An older metafile goes first, so even a library that fails to load leaves none behind.
    RemoveFile(AEmf);
    const TLibraryHandle lib = OpenOutsideLibrary(ALibrary);
    if (!lib) return false;
    const auto save = reinterpret_cast<TSavePDFtoFile>(dlsym(lib.get(), "SavePDFtoFile"));
    TPdfInfo info1, info2;
    const bool saved =
        save && save(platform::Utf8ToUtf16(APdf).c_str(), platform::Utf8ToUtf16(AEmf).c_str(),
                     info1.Bytes, info2.Bytes, AMode, 10000.0);
    if (!saved) RemoveFile(AEmf);
    return saved;
}

}  // namespace ravlin
