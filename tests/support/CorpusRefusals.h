#pragma once
// How a corpus test judges a file a reader refuses. Any folder of real files may hold drawings
// of versions outside the readers' range or damaged files: a reader's error with a message is
// then the right answer, printed and passed, and the test goes on with the next file. A file the
// folder vouches for must load: one its expected-counts.json lists, or a DWG file with a DXF twin
// beside it.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "tests/support/Corpus.h"
#include "tests/support/ExpectedCounts.h"

namespace qeltest {

inline bool MustLoad(const std::filesystem::path& file) {
    if (LowerExtension(file) == ".dwg" && !DxfTwinOf(file).empty()) return true;
    const auto rows = ExpectedCountsIn(file.parent_path());
    return rows && rows->Find(file.filename().string()) != nullptr;
}

// Runs load(); true when it returned. Its error is a failure when the file must load or the
// error says nothing, else a refusal noted in the output.
template <class Load>
bool LoadsOrIsRefused(const std::filesystem::path& file, Load load) {
    std::string message;
    try {
        load();
        return true;
    } catch (const std::exception& e) {
        message = e.what();
    }
    if (message.empty() || MustLoad(file))
        ADD_FAILURE() << file.filename() << " does not load: "
                      << (message.empty() ? "an error without a message" : message);
    else
        std::cout << "[ refused  ] " << file.filename().string() << ": " << message << "\n";
    return false;
}

}  // namespace qeltest
