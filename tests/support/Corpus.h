#pragma once
// Where the real sample files are, for the tests labelled corpus: $QEL_CORPUS when set, else the
// shared folder beside the checkout.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace qeltest {

inline std::filesystem::path CorpusFolder() {
    const char* env = std::getenv("QEL_CORPUS");
    return env && *env ? std::filesystem::path(env) : std::filesystem::path(QEL_CORPUS_DEFAULT);
}

inline std::string LowerExtension(const std::filesystem::path& file) {
    std::string e = file.extension().string();
    for (char& ch : e) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return e;
}

// Where the corpus tests write the pictures they draw to be looked at: $QEL_RENDER_OUT when set,
// else a folder under the one the tests run in.
inline std::filesystem::path RenderOutputFolder() {
    const char* env = std::getenv("QEL_RENDER_OUT");
    return env && *env ? std::filesystem::path(env)
                       : std::filesystem::current_path() / "render-corpus";
}

// A text fit to stand in a file name: letters, digits, '-' and '_' kept, the rest '_'.
inline std::string SafeFileName(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return name;
}

// A sample file's path below the corpus folder as one file name, for the picture drawn of it.
inline std::string CorpusPictureStem(const std::filesystem::path& file) {
    return SafeFileName(std::filesystem::relative(file, CorpusFolder()).string());
}

// Every regular file below the corpus folder that keep(path) accepts, sorted; empty when the
// folder is absent.
template <class Keep>
std::vector<std::filesystem::path> CorpusFilesWhere(Keep keep) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    const fs::path root = CorpusFolder();
    if (!fs::is_directory(root, ec)) return files;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec))
        if (it->is_regular_file() && keep(it->path())) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

// Every regular file below the corpus folder whose extension is `ext` (".dwg") in any letter
// case, sorted; empty when the folder is absent.
inline std::vector<std::filesystem::path> CorpusFiles(const std::string& ext) {
    return CorpusFilesWhere(
        [&ext](const std::filesystem::path& file) { return LowerExtension(file) == ext; });
}

// True when the file begins as a binary DXF file does, whatever its name.
inline bool IsBinaryDxfByContent(const std::filesystem::path& file) {
    static const char sentinel[] = "AutoCAD Binary DXF\r\n\x1a";
    char head[sizeof sentinel - 1] = {};
    std::ifstream in(file, std::ios::binary);
    return in.read(head, sizeof head) && std::equal(head, head + sizeof head, sentinel);
}

// Every DXF file below the corpus folder, sorted: ".dxf" and ".dxfb" in any letter case, and
// binary DXF files by their content whatever their names.
inline std::vector<std::filesystem::path> CorpusDxfFiles() {
    return CorpusFilesWhere([](const std::filesystem::path& file) {
        const std::string e = LowerExtension(file);
        return e == ".dxf" || e == ".dxfb" || IsBinaryDxfByContent(file);
    });
}

// The DXF twin of a DWG file: a DXF file of the same base name in the same folder ("a.dwg" and
// "a.dxf", "a.dxfb", "a_ascii.dxf" or "a_binary.dxf"), a text one first; empty when there is
// none.
inline std::filesystem::path DxfTwinOf(const std::filesystem::path& dwg) {
    namespace fs = std::filesystem;
    const std::string stem = dwg.stem().string();
    std::error_code ec;
    fs::path binary;
    for (const auto& entry : fs::directory_iterator(dwg.parent_path(), ec)) {
        if (!entry.is_regular_file()) continue;
        const std::string other = entry.path().stem().string();
        const std::string e = LowerExtension(entry.path());
        if (e != ".dxf" && e != ".dxfb") continue;
        if (other != stem && other != stem + "_ascii" && other != stem + "_binary") continue;
        if (e == ".dxfb" || IsBinaryDxfByContent(entry.path())) {
            if (binary.empty() || entry.path() < binary) binary = entry.path();
        } else {
            return entry.path();
        }
    }
    return binary;
}

// The name the files of one drawing share: "a" for "a.dwg", "a.dxf", "a.dxfb", "a_ascii.dxf" and
// "a_binary.dxf".
inline std::string DrawingStem(const std::filesystem::path& file) {
    std::string stem = file.stem().string();
    for (const std::string suffix : {"_ascii", "_binary"})
        if (stem.size() > suffix.size() && stem.ends_with(suffix))
            stem.resize(stem.size() - suffix.size());
    return stem;
}

// The binary twin of a text DXF file: a binary DXF file (".dxfb", or binary by its content) of
// the same drawing in the same folder; empty when there is none or the file is binary itself.
inline std::filesystem::path BinaryDxfTwinOf(const std::filesystem::path& text) {
    namespace fs = std::filesystem;
    const auto binary = [](const fs::path& f) {
        return LowerExtension(f) == ".dxfb" || IsBinaryDxfByContent(f);
    };
    if (binary(text)) return {};
    const std::string stem = DrawingStem(text);
    std::error_code ec;
    fs::path twin;
    for (const auto& entry : fs::directory_iterator(text.parent_path(), ec)) {
        if (!entry.is_regular_file() || entry.path() == text) continue;
        if (DrawingStem(entry.path()) != stem || !binary(entry.path())) continue;
        if (twin.empty() || entry.path() < twin) twin = entry.path();
    }
    return twin;
}

// The version text a DWG file begins with ("AC1015"); empty for a shorter file.
inline std::string DwgVersionText(const std::filesystem::path& file) {
    char head[6] = {};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(head, sizeof head)) return {};
    return std::string(head, sizeof head);
}

// Whether a DWG file's version text is one before R13 ("AC1009", "AC2.10", ...): such files
// have a layout and a reader of their own.
inline bool DwgBeforeR13(const std::string& version) {
    // R1.x and R2.x write a point in the fourth place ("AC1.40", "AC2.10").
    if (version.size() >= 4 && version.starts_with("AC") && version[3] == '.') return true;
    if (version.size() == 6 && version.starts_with("AC10") &&
        std::isdigit(static_cast<unsigned char>(version[4])) &&
        std::isdigit(static_cast<unsigned char>(version[5])))
        return std::stoi(version.substr(2)) < 1012;
    return !version.starts_with("AC1");
}

// How many files of each version a corpus test checked, for its output.
class VersionTally {
public:
    void Add(const std::string& version) { ++counts_[version.empty() ? "?" : version]; }
    int Total() const {
        int n = 0;
        for (const auto& [version, count] : counts_) n += count;
        return n;
    }
    std::string Text() const {
        std::string s = std::to_string(Total()) + " files checked";
        const char* sep = ": ";
        for (const auto& [version, count] : counts_) {
            s += sep + version + " " + std::to_string(count);
            sep = ", ";
        }
        return s;
    }

private:
    std::map<std::string, int> counts_;
};

}  // namespace qeltest

// Ends the test as skipped when the corpus holds no file of the kind asked for.
#define QEL_SKIP_WITHOUT_CORPUS(files, ext)                                             \
    if ((files).empty())                                                                \
    GTEST_SKIP() << "no " ext " files in the corpus folder " << qeltest::CorpusFolder() \
                 << " (set QEL_CORPUS)"

// Ends a comparison of two readings or drawings of the same files as skipped in the sanitizer
// build: the release build compares them, and the sanitizer build reads and draws each file in
// the tests that judge one file at a time.
#ifdef QEL_UNDER_SANITIZERS
#define QEL_COMPARED_IN_THE_RELEASE_BUILD() GTEST_SKIP() << "compared in the release build"
#else
#define QEL_COMPARED_IN_THE_RELEASE_BUILD() static_cast<void>(0)
#endif
