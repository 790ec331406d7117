#pragma once
// Where the real sample files are, for the tests labelled corpus: $QEL_CORPUS when set, else the
// shared folder beside the checkout.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace qeltest {

inline std::filesystem::path CorpusFolder() {
    const char* env = std::getenv("QEL_CORPUS");
    return env && *env ? std::filesystem::path(env) : std::filesystem::path(QEL_CORPUS_DEFAULT);
}

// Every regular file below the corpus folder whose extension is `ext` (".dwg") in any letter
// case, sorted; empty when the folder is absent.
inline std::vector<std::filesystem::path> CorpusFiles(const std::string& ext) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    const fs::path root = CorpusFolder();
    if (!fs::is_directory(root, ec)) return files;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        std::string e = it->path().extension().string();
        for (char& ch : e) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (it->is_regular_file() && e == ext) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace qeltest

// Ends the test as skipped when the corpus holds no file of the kind asked for.
#define QEL_SKIP_WITHOUT_CORPUS(files, ext)                                             \
    if ((files).empty())                                                                \
    GTEST_SKIP() << "no " ext " files in the corpus folder " << qeltest::CorpusFolder() \
                 << " (set QEL_CORPUS)"
