#pragma once
// Stand-ins for the programs the file manager starts: each writes the arguments it got, each
// ended by a NUL byte, into a record named after it, so a test reads them back byte for byte.
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qeltest {

class FakePrograms {
public:
    explicit FakePrograms(std::filesystem::path folder) : FFolder(std::move(folder)) {
        std::filesystem::create_directories(FFolder / "records");
    }
    const std::filesystem::path& Folder() const { return FFolder; }
    std::string FolderText() const { return FFolder.native() + "/"; }

    // A program of that name in the folder; it also writes the folder it ran in.
    std::string Make(const std::string& name) {
        const std::filesystem::path program = FFolder / name;
        const std::string record = Record(name).native();
        std::ofstream(program) << "#!/bin/sh\n"
                               << "pwd > '" << record << ".pwd'\n"
                               << ": > '" << record << ".tmp'\n"
                               << "[ $# -eq 0 ] || printf '%s\\0' \"$@\" > '" << record << ".tmp'\n"
                               << "mv '" << record << ".tmp' '" << record << "'\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        return program.native();
    }
    // The arguments of the program's run, waited for up to five seconds; empty when it did not
    // run.
    std::vector<std::string> Arguments(const std::string& name) const {
        const std::filesystem::path record = Record(name);
        if (!QTest::qWaitFor([&] { return std::filesystem::exists(record); }, 5000)) return {};
        std::ifstream in(record, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::string> args;
        std::string all = text.str();
        for (size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos;
             start = end + 1)
            args.push_back(all.substr(start, end - start));
        return args;
    }
    bool Ran(const std::string& name) const { return std::filesystem::exists(Record(name)); }
    // The folder the program ran in.
    std::string WorkingFolder(const std::string& name) const {
        std::ifstream in(Record(name).native() + ".pwd");
        std::string line;
        std::getline(in, line);
        return line;
    }
    // Forgets every run.
    void Clear() {
        std::filesystem::remove_all(FFolder / "records");
        std::filesystem::create_directories(FFolder / "records");
    }

private:
    std::filesystem::path Record(const std::string& name) const {
        return FFolder / "records" / name;
    }
    std::filesystem::path FFolder;
};

}  // namespace qeltest
