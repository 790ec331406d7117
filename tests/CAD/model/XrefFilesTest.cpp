/*
 * Checks, on real files in temporary folders named by process id, which names count as loadable
 * local files and how a name without an extension is completed. IsLocalExistingFile is asked about
 * a table of names. ResolveXrefFileName changes the name passed to it, so the second test adds
 * files step by step and resets the name between calls.
 */
#include "CAD/model/XrefFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace ravlin {
namespace {

TEST(XrefFiles, OnlyLocalRegularFilesCount) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("xref-files-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path plain = dir / "plan.dwg";
    std::ofstream(plain) << "x";
    const fs::path fifo = dir / "pipe.dwg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        std::string name;
        bool expected;
    } cases[] = {
        {plain.string(), true},
        {fifo.string(), false},  // must not be opened: it would block the load
        {dir.string(), false},
        {(dir / "missing.dwg").string(), false},
        {"/dev/zero", false},
        {"\\\\server\\share\\plan.dwg", false},
        {"//server/share/plan.dwg", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLocalExistingFile(c.name), c.expected) << c.name;
    fs::remove_all(dir);
}

TEST(XrefFiles, BareNameTriesTheRegisteredDrawingExtensionsInOrder) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("xref-names-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string bare = (dir / "plan").string();
    auto both = [](std::string_view) { return true; };
    // Plays a program that reads .dwg only; the predicate is asked about an extension with its
    // dot.
    auto dwgOnly = [](std::string_view ext) { return ext == ".dwg"; };

    std::string name = bare;
    // Nothing is on disk yet: the call answers false and leaves the name as it was.
    EXPECT_FALSE(ResolveXrefFileName(name, both));
    EXPECT_EQ(name, bare);

    std::ofstream(bare + ".dxf") << "x";
    EXPECT_TRUE(ResolveXrefFileName(name, both));
    EXPECT_EQ(name, bare + ".dxf");
    name = bare;
    EXPECT_FALSE(ResolveXrefFileName(name, dwgOnly));  // no reader for .dxf

    // Now plan.dxf and plan.dwg both exist; .dwg is tried first, so the bare name becomes
    // plan.dwg.
    std::ofstream(bare + ".dwg") << "x";
    name = bare;
    EXPECT_TRUE(ResolveXrefFileName(name, both));
    EXPECT_EQ(name, bare + ".dwg");

    name = bare + ".dxf";  // an extension is taken as given
    EXPECT_TRUE(ResolveXrefFileName(name, dwgOnly));
    EXPECT_EQ(name, bare + ".dxf");
    name = "\\\\server\\plan";
    EXPECT_FALSE(ResolveXrefFileName(name, both));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ravlin
