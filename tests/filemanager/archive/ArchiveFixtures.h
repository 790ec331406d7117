#pragma once
// Archives built in the test through libarchive's writer, also with the entries a hostile
// archive holds (names leading out of their folder, absolute names, links).
#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qeltest {

struct TFixtureEntry {
    std::string Name;
    std::string Data;
    std::string LinkTarget;  // a symbolic link when set
};

// A ZIP (or, with tar, a TAR) at path; false when libarchive refused something. With a
// password the ZIP's entries are encrypted.
inline bool MakeArchive(const std::filesystem::path& path,
                        const std::vector<TFixtureEntry>& entries, bool tar = false,
                        const char* password = nullptr) {
    archive* a = archive_write_new();
    tar ? archive_write_set_format_pax_restricted(a) : archive_write_set_format_zip(a);
    if (password) {
        archive_write_set_options(a, "zip:encryption=zipcrypt");
        archive_write_set_passphrase(a, password);
    }
    bool ok = archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
    for (const TFixtureEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.Name.c_str());
        archive_entry_set_mtime(entry, 1700000000, 0);
        if (e.LinkTarget.empty()) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_size(entry, la_int64_t(e.Data.size()));
        } else {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, e.LinkTarget.c_str());
        }
        ok = ok && archive_write_header(a, entry) == ARCHIVE_OK;
        if (ok && !e.Data.empty())
            ok = archive_write_data(a, e.Data.data(), e.Data.size()) == la_ssize_t(e.Data.size());
        archive_entry_free(entry);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

// Every file below folder, relative to it.
inline std::vector<std::string> FilesBelow(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (!it->is_directory()) files.push_back(it->path().lexically_relative(folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace qeltest
