/*
 * Builds a pattern under the trimmed base folder and lets mkdtemp fill in its X's in a writable
 * buffer.
 */
#include "platform/core/TemporaryFolder.h"

#include <cstdlib>
#include <vector>

namespace platform {

std::string MakePrivateTemporaryFolder(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && tmp[0] == '/' ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // A base of "/" becomes empty here, so the path starts with one slash.
    std::string pattern = (folder == "/" ? "" : folder) + "/" + prefix + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) return {};
    return name.data();
}

}  // namespace platform
