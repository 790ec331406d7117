// qelpack: heads every self-extracting package the file manager writes. Run, it unpacks the ZIP
// that follows its own image into the folder given as its argument, or the current one.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/archive/ArchiveReader.h"
#include "platform/archive/SelfExtractor.h"

namespace {

int Fail(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
}

// The program's own file, mapped read-only for the life of the process.
std::span<const uint8_t> MapOwnFile() {
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) return {};
    void* data = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED) return {};
    return {static_cast<const uint8_t*>(data), size_t(st.st_size)};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string target = argc > 1 ? argv[1] : ".";
    const std::span<const uint8_t> own = MapOwnFile();
    if (own.empty()) return Fail("The package's own file cannot be read");
    try {
        const platform::TSelfExtractPayload payload = platform::FindSelfExtractPayload(own);
        // The second line of the text block is the package's title.
        if (payload.Lines.size() > 1) std::printf("%s\n", payload.Lines[1].c_str());
        platform::TArchiveReader reader(payload.Zip);
        const auto extracted = reader.Extract({}, target, true);
        for (const std::string& file : extracted.Written) std::printf("%s\n", file.c_str());
        for (const std::string& refusal : extracted.Refused)
            std::fprintf(stderr, "%s\n", refusal.c_str());
        return extracted.Refused.empty() ? 0 : 1;
    } catch (const platform::Exception& e) {
        return Fail(e.what());
    }
}
