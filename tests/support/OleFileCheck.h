#pragma once
// Reads a compound file with an independent reader (python3-olefile, installed by the install
// script) and answers "name size" lines of its streams, sorted, or why it could not. The file
// should sit in a folder of the test's own: the reader's script is put beside it.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace qeltest {

struct OleFileListing {
    bool Available = false;  // the independent reader is there
    std::string Text;        // its listing, or its error
};

inline OleFileListing ListWithOleFile(const std::filesystem::path& file) {
    OleFileListing out;
    if (!std::filesystem::exists("/usr/bin/python3")) return out;
    const std::string script =
        "import sys\n"
        "try:\n"
        "    import olefile\n"
        "except ImportError:\n"
        "    sys.exit(3)\n"
        "f = olefile.OleFileIO(sys.argv[1])\n"
        "for e in sorted(f.listdir()):\n"
        "    n = '/'.join(e)\n"
        "    print(n.encode('unicode_escape').decode(), len(f.openstream(e).read()))\n";
    const std::filesystem::path scriptFile = file.parent_path() / "list_olefile.py";
    std::ofstream(scriptFile) << script;
    const std::string command =
        "/usr/bin/python3 '" + scriptFile.string() + "' '" + file.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out.Text += buffer;
    const int status = ::pclose(pipe);
    out.Available = !(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0 && out.Available)
        out.Text = "olefile failed: " + out.Text;
    return out;
}

}  // namespace qeltest
