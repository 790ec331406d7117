#pragma once
// Reads a compound file with an independent reader (python3-olefile, installed by the install
// script) and answers "name size" lines of its streams, sorted, or why it could not. The file
// should sit in a folder of the test's own: the reader's script is put beside it.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/RunCommand.h"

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
    const CommandResult run =
        RunCommand("/usr/bin/python3 '" + scriptFile.string() + "' '" + file.string() + "'");
    out.Available = run.ExitCode != 3;
    out.Text = run.ExitCode != 0 && out.Available ? "olefile failed: " + run.Output : run.Output;
    return out;
}

}  // namespace qeltest
