// mergo: heads the first file of a split package; joins the package and runs what it holds.
#include <unistd.h>

#include <string>

#include "companions/joiner/Joiner.h"

int main() {
    char own[4096];
    ssize_t n = ::readlink("/proc/self/exe", own, sizeof own - 1);
    if (n <= 0) {
        joiner::ShowWarning("The program's own file cannot be found");
        return 0;
    }
    joiner::RunSplitPackage(std::string(own, size_t(n)), joiner::ShowWarning);
    // The package's own program reports its outcome; the joiner always ends normally.
    return 0;
}
