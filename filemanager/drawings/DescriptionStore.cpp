/*
 * Keeps one folder's descriptions as an XML tree in memory and writes them back as a whole. The
 * constructor reads the file or starts an empty tree, settles on one files element and indexes its
 * named entries by exact and by case-folded name. File and DWG look-ups go through these indexes,
 * so whatever adds, removes or renames an entry has to change tree and index together. Changes
 * only set FModified; the store file is untouched until SaveToFile turns the tree into bytes with
 * Text and swaps them in through a new file.
 */
#include "filemanager/drawings/DescriptionStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "filemanager/drawings/TextFiles.h"
#include "platform/core/Streams.h"
#include "platform/core/TextCase.h"

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

// Checks the kind as well as the name, so that an attribute called "file" is not taken for an
// entry.
bool IsEntry(const TXMLNode& node, std::string_view kind) {
    return node.Kind == xnElement && platform::SameText(node.Name, kind);
}

const TXMLNode* NameAttribute(const TXMLNode& element) {
    return element.FindText("name");
}

// The file of an entry found only without regard to case is another file when it exists and is
// not the file looked up (names differ only in case on a file system that keeps both).
bool IsOtherFile(const std::string& folder, std::string_view entryName, std::string_view name) {
    std::error_code ec;
    fs::path own = fs::path(folder) / std::string(entryName);
    // An entry whose own file is gone cannot describe a different file, so it may serve the name
    // looked up.
    if (!fs::exists(own, ec)) return false;
    // When the comparison fails, for instance because the file looked up does not exist,
    // equivalent answers false and the entry counts as another file's.
    return !fs::equivalent(own, fs::path(folder) / std::string(name), ec);
}

// Writes bytes into a new file beside path and renames it over path once it is complete, so a
// failure at any point leaves the old file as it was. The new file keeps the old one's mode.
// Answers 0 or the error number of the step that failed.
int ReplaceFileContents(const std::string& path, std::string_view bytes) {
    // Shared by all calls in the process, so two saves at the same time get different temporary
    // names; the process id in the name keeps other processes apart.
    static std::atomic<uint32_t> serial{0};
    fs::path target(path);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The temporary file has to lie in the target's own folder, because rename cannot move a
        // file across file systems.
        temp = (target.parent_path() /
                ("." + target.filename().native() + "." + std::to_string(::getpid()) + "." +
                 std::to_string(serial++) + ".tmp"))
                   .native();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL refuses a name that is already taken, and only that error is worth another try
        // with the next serial number. Any other one, such as a folder without write permission,
        // ends the loop with errno still set for the return below.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return errno;
    struct stat old {};
    // The mode passed to open is cut by the umask, so the old file's permission bits are set
    // explicitly. With no old file the umask's result stands.
    if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    int error = 0;
    // A write may take fewer bytes than it was given, so done advances by what was really taken. A
    // call interrupted by a signal is repeated; any other failure ends the loop.
    for (size_t done = 0; done < bytes.size() && !error;) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR)
            error = n == 0 ? EIO : errno;
    }
    // The data has to reach the disk before the rename, or a crash could leave the store's name on
    // an incomplete file.
    if (!error && ::fdatasync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    // Covers a failed rename as well as a failed write, so the temporary file is not left beside
    // the store.
    if (error) ::unlink(temp.c_str());
    return error;
}

// A text as the script's LISP reader takes it inside double quotes.
std::string LispString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            // The backslash needs escaping as much as the quote: a text ending in one would
            // otherwise take away the meaning of the closing quote.
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            // Line breaks become two visible characters each, which keeps the whole string on one
            // line of the script.
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

}  // namespace

bool DescriptionFileExists(const std::string& folder) {
    std::error_code ec;
    return fs::exists(folder + DescriptionFileName, ec);
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    // start is the first character of the line being collected. "a", CR LF, LF, "b" gives three
    // lines, "a", "" and "b": the CR LF counts once because i steps over its LF, and the lone LF
    // then ends an empty line.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

// SplitLines undoes this as long as no line holds a break itself. An empty list gives an empty
// text, a list of one empty line a single CR LF.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text.append(line).append("\r\n");
    return text;
}

// The index.

void tprops::TEntryIndex::Add(const std::string& name, TXMLNode* entry) {
    // Appending keeps the lists in stored order only while entries are added in tree order; a
    // rename breaks that and needs Reorder afterwards.
    Exact[name].push_back(entry);
    Folded[platform::FoldCase(name)].push_back(entry);
}

void tprops::TEntryIndex::Remove(const std::string& name, const TXMLNode* entry) {
    auto drop = [entry](auto& map, const std::string& key) {
        auto found = map.find(key);
        if (found == map.end()) return;
        std::erase(found->second, entry);
        // An emptied list must go, because FindEntry takes the front of an exact list without
        // checking that it has one.
        if (found->second.empty()) map.erase(found);
    };
    drop(Exact, name);
    drop(Folded, platform::FoldCase(name));
}

// Picks the index that covers an element. Others, such as the folder's dir element, have none and
// get null, which callers must check.
tprops::TEntryIndex* tprops::IndexOf(const TXMLNode& element) {
    if (IsEntry(element, "file")) return &FFileIndex;
    if (IsEntry(element, "DWG")) return &FDwgIndex;
    return nullptr;
}

void tprops::BuildIndex() {
    for (int32_t i = 0; i < FFiles->Count(); ++i) {
        TXMLNode* child = FFiles->Items(i);
        const TXMLNode* name = NameAttribute(*child);
        // An entry without a name attribute stays in the tree but is in no index, so no look-up
        // finds it.
        if (TEntryIndex* index = IndexOf(*child); index && name) index->Add(name->Value, child);
    }
}

void tprops::Reorder(std::vector<TXMLNode*>& entries) const {
    // A list of one is already in order, which spares most renames the walk over all children.
    if (entries.size() < 2) return;
    std::unordered_map<const TXMLNode*, int32_t> position;
    for (int32_t i = 0; i < FFiles->Count(); ++i) position[FFiles->Items(i)] = i;
    std::sort(entries.begin(), entries.end(),
              [&](const TXMLNode* a, const TXMLNode* b) { return position[a] < position[b]; });
}

// The exact name wins, and among repeats the first in stored order. Otherwise each
// case-insensitive match is checked against the disk: looking up "plan.dwg" with an entry
// "Plan.dwg" takes that entry when Plan.dwg does not exist or is the same file, and passes over it
// when the two are separate files.
TXMLNode* tprops::FindEntry(const TEntryIndex& index, std::string_view name) const {
    std::string key(name);
    if (auto exact = index.Exact.find(key); exact != index.Exact.end())
        return exact->second.front();
    auto folded = index.Folded.find(platform::FoldCase(name));
    if (folded == index.Folded.end()) return nullptr;
    for (TXMLNode* entry : folded->second)
        if (!IsOtherFile(FFolder, GetEntryName(*entry), name)) return entry;
    return nullptr;
}

void tprops::RemoveEntry(TXMLNode* entry) {
    // The index goes first: it needs the name stored in the entry, and it must let go of the
    // pointer before the tree does, or a later look-up would answer an entry that is no longer in
    // the store.
    if (TEntryIndex* index = IndexOf(*entry))
        if (const TXMLNode* name = NameAttribute(*entry)) index->Remove(name->Value, entry);
    FFiles->Remove(entry);
}

TXMLNode* tprops::AppendFileEntry(const std::string& name) {
    TXMLNode* entry = FFiles->AddNew(xnElement, "file");
    entry->AddNew(xnAttribute, "name", name);
    FFileIndex.Add(name, entry);
    return entry;
}

// The store.

tprops::tprops(std::string folder)
    : FFileName(folder + DescriptionFileName), FFolder(std::move(folder)) {
    // FFileName is declared before FFolder in the class, so it is built from folder before folder
    // is moved away. Swapping the two declarations would break this.
    std::error_code ec;
    if (fs::exists(FFileName, ec)) {
        FRoot = TXMLStringReader(ReadUserTextFile(FFileName)).ReadDocument();
        // Takes the first files element in any letter case. FFiles only points into the tree that
        // FRoot owns.
        for (int32_t i = 0; i < FRoot->Count() && !FFiles; ++i)
            if (IsEntry(*FRoot->Items(i), "files")) FFiles = FRoot->Items(i);
        // Tells that a file was read, not that it held entries: it is set even when the files
        // element has to be added below.
        FLoaded = true;
    } else {
        FRoot = std::make_unique<TXMLNode>();
    }
    // A file without a files element reads as an empty store.
    if (!FFiles) FFiles = FRoot->AddNew(xnElement, "files");
    BuildIndex();
}

// Unsaved changes are dropped with the tree; whoever wants to keep them calls SaveToFile first.
tprops::~tprops() = default;

TXMLNode* tprops::FindFileEntry(std::string_view name) const {
    return FindEntry(FFileIndex, name);
}

TXMLNode* tprops::FindDwgEntry(std::string_view name) const {
    return FindEntry(FDwgIndex, name);
}

std::string tprops::GetEntryName(const TXMLNode& element) {
    if (!IsEntry(element, "file") && !IsEntry(element, "DWG")) return {};
    const TXMLNode* name = NameAttribute(element);
    return name ? name->Value : std::string();
}

std::vector<std::string> tprops::DescribedNames() const {
    std::vector<std::string> names;
    for (int32_t i = 0; i < FFiles->Count(); ++i) {
        const TXMLNode& child = *FFiles->Items(i);
        if (child.Name != "file") continue;
        // A name stored twice is listed twice.
        if (const TXMLNode* name = NameAttribute(child)) names.push_back(name->Value);
    }
    return names;
}

std::string tprops::GetFieldValues(std::string_view name, int32_t highestIndex) const {
    const TXMLNode* entry = FindFileEntry(name);
    // A negative highestIndex has to return here, since the cast below would turn -2 into a huge
    // vector size.
    if (!entry || entry->Count() == 0 || highestIndex < 0) return {};
    // Fields 0 = "A" and 2 = "C" with highestIndex 3 give four lines: "A", empty, "C", empty.
    // Larger indexes are ignored, and of two fields with the same index the later one wins.
    std::vector<std::string> values(static_cast<size_t>(highestIndex) + 1);
    for (int32_t i = 0; i < entry->Count(); ++i) {
        const TXMLNode& fd = *entry->Items(i);
        const TXMLNode* index = fd.Name == "fd" ? fd.Find("i") : nullptr;
        if (!index) continue;
        int32_t k = index->AsInteger();
        if (k >= 0 && k <= highestIndex) values[static_cast<size_t>(k)] = fd.Value;
    }
    return JoinLines(values);
}

std::string tprops::GetMemo(std::string_view name) const {
    const TXMLNode* entry = FindFileEntry(name);
    const TXMLNode* memo = entry ? entry->Find("memo") : nullptr;
    return memo ? memo->Value : std::string();
}

std::string tprops::GetDwgKeywords(std::string_view name) const {
    const TXMLNode* entry = FindDwgEntry(name);
    const TXMLNode* keywords = entry ? entry->FindText("keywords") : nullptr;
    return keywords ? keywords->Value : std::string();
}

std::string tprops::GetFolderAnnotation() const {
    const TXMLNode* dir = FFiles->Find("dir");
    return dir ? dir->Value : std::string();
}

void tprops::AddFileEntry(const std::string& name, const std::vector<std::string>& indexTexts,
                          const std::vector<std::string>& commentLines,
                          const std::vector<std::string>& values,
                          const std::vector<std::string>& fieldNames) {
    // The match may differ in letter case, so the entry replaced can be spelled otherwise; the new
    // one carries name as given here.
    if (TXMLNode* old = FindFileEntry(name)) RemoveEntry(old);
    TXMLNode* entry = AppendFileEntry(name);
    // The three lists are read side by side, and the shortest sets how many fields are considered.
    size_t count = std::min({indexTexts.size(), values.size(), fieldNames.size()});
    for (size_t k = 0; k < count; ++k) {
        if (values[k].empty()) continue;
        TXMLNode* fd = entry->AddNew(xnElement, "fd", values[k]);
        fd->AddNew(xnAttribute, "i", indexTexts[k]);
        if (!fieldNames[k].empty()) fd->AddNew(xnAttribute, "n", fieldNames[k]);
    }
    FModified = true;
    if (!commentLines.empty()) entry->AddNew(xnElement, "memo", JoinLines(commentLines));
}

void tprops::UpdateFileEntry(const std::string& name, const std::vector<std::string>& visibleValues,
                             const std::vector<std::string>& commentLines,
                             const std::vector<int32_t>& displayOrder, int32_t fieldCount) {
    // Collects the final value of each field: stored values first, then the visible ones laid over
    // them, then the non-empty ones written back. With fieldCount 3, stored 0 = "A" and 1 = "B",
    // displayOrder {2, 0} and visible values {"X", ""}, the entry ends with 1 = "B" and 2 = "X".
    std::vector<std::string> values(static_cast<size_t>(std::max(0, fieldCount)));
    TXMLNode* entry = FindFileEntry(name);
    if (entry) {
        // Every index is read before anything changes, so a bad one leaves the entry whole.
        for (int32_t i = 0; i < entry->Count(); ++i) {
            const TXMLNode& fd = *entry->Items(i);
            const TXMLNode* index = fd.Name == "fd" ? fd.Find("i") : nullptr;
            if (!index) continue;
            int32_t k = index->AsInteger();
            if (k >= 0 && k < fieldCount) values[static_cast<size_t>(k)] = fd.Value;
        }
        // Runs backwards so that a deletion does not shift the children still to be visited. Every
        // fd goes, also one without a usable index; only what values holds comes back.
        for (int32_t i = entry->Count() - 1; i >= 0; --i)
            if (entry->Items(i)->Name == "fd") entry->Delete(i);
    } else {
        entry = AppendFileEntry(name);
    }
    // Values beyond the last display position are ignored, and a position without a value keeps
    // what was stored.
    for (size_t p = 0; p < visibleValues.size() && p < displayOrder.size(); ++p) {
        int32_t k = displayOrder[p];
        if (k >= 0 && k < fieldCount) values[static_cast<size_t>(k)] = visibleValues[p];
    }
    for (size_t k = 0; k < values.size(); ++k) {
        // A cleared field is stored as no fd at all, which GetFieldValues reads back as an empty
        // line.
        if (values[k].empty()) continue;
        entry->AddNew(xnElement, "fd", values[k])->AddNew(xnAttribute, "i", std::to_string(k));
    }
    std::vector<std::string> comment;
    for (const std::string& line : commentLines)
        if (!line.empty()) comment.push_back(line);
    TXMLNode* memo = entry->Find("memo");
    if (comment.empty()) {
        entry->Remove(memo);
    } else {
        if (!memo) memo = entry->AddNew(xnElement, "memo");
        memo->Value = JoinLines(comment);
    }
    FModified = true;
}

void tprops::CopyEntryTo(std::string_view name, const std::string& newName, tprops* target) const {
    const TXMLNode* entry = target ? FindFileEntry(name) : nullptr;
    if (!entry || entry->Count() == 0) return;
    // Gathered first: the target may be this store, and its entry of newName this very one.
    std::vector<std::string> indexTexts, values, fieldNames, comment;
    for (int32_t i = 0; i < entry->Count(); ++i) {
        const TXMLNode& child = *entry->Items(i);
        if (child.Name == "fd") {
            const TXMLNode* index = child.Find("i");
            if (!index) continue;
            const TXMLNode* fieldName = child.Find("n");
            // Taken as text, unlike in GetFieldValues, so an index that is no number does not stop
            // the copy.
            indexTexts.push_back(index->Value);
            values.push_back(child.Value);
            fieldNames.push_back(fieldName ? fieldName->Value : std::string());
        } else if (child.Name == "memo") {
            // Split here and joined again by AddFileEntry, so the copy has CR LF line ends
            // whatever the stored comment used.
            comment = SplitLines(child.Value);
        }
    }
    target->AddFileEntry(newName, indexTexts, comment, values, fieldNames);
}

void tprops::RenameEntry(std::string_view oldName, const std::string& newName) {
    TXMLNode* entry = FindFileEntry(oldName);
    if (!entry) return;
    // Present for sure: look-ups answer only indexed entries, and an entry is indexed by this
    // attribute.
    TXMLNode* name = entry->FindText("name");
    // Uses the stored name rather than oldName, which may differ in letter case and would then
    // miss the exact key. It has to happen before the value changes.
    FFileIndex.Remove(name->Value, entry);
    name->Value = newName;
    FFileIndex.Add(newName, entry);
    // Add put the entry last in its lists though its place in the tree is unchanged. An entry that
    // already had newName stays, so the order decides which one FindEntry answers; sorting makes
    // it the same one as after a fresh load.
    Reorder(FFileIndex.Exact[newName]);
    Reorder(FFileIndex.Folded[platform::FoldCase(newName)]);
    FModified = true;
}

void tprops::SetDwgKeywords(const std::string& name, const std::string& keywords) {
    if (TXMLNode* entry = FindDwgEntry(name)) {
        if (TXMLNode* attribute = entry->FindText("keywords"))
            attribute->Value = keywords;
        else
            entry->AddNew(xnAttribute, "keywords", keywords);
    } else {
        entry = FFiles->AddNew(xnElement, "DWG");
        entry->AddNew(xnAttribute, "name", name);
        entry->AddNew(xnAttribute, "keywords", keywords);
        // BuildIndex runs only in the constructor, so without this line FindDwgEntry would miss
        // the new entry and the next call for the same name would add another.
        FDwgIndex.Add(name, entry);
    }
    FModified = true;
}

void tprops::SetFolderAnnotation(const std::string& text) {
    TXMLNode* dir = FFiles->Find("dir");
    if (!dir) dir = FFiles->AddNew(xnElement, "dir");
    dir->Value = text;
    FModified = true;
}

bool tprops::PurgeEntries(const std::function<bool(const std::string& name)>& missing) {
    bool removed = false;
    // Backwards, since removing a child moves the later ones down by one.
    for (int32_t i = FFiles->Count() - 1; i >= 0; --i) {
        TXMLNode* child = FFiles->Items(i);
        const TXMLNode* name = child->Name == "file" ? NameAttribute(*child) : nullptr;
        // missing is asked in the middle of the walk and must not change this store itself.
        if (!name || !missing(name->Value)) continue;
        RemoveEntry(child);
        removed = true;
    }
    // Keeps the mark of an earlier unsaved change when nothing is removed now.
    FModified = FModified || removed;
    return removed;
}

std::string tprops::Text() const {
    platform::TMemoryStream stream;
    TXMLStreamWriter writer(stream, true);
    writer.Reset();
    writer.WriteDeclaration();
    // The order is fixed whatever the tree's was: the annotation first, then the entries in stored
    // order, each with its fields before its comment.
    writer.WriteTag("files", tkOpen);
    if (const TXMLNode* dir = FFiles->Find("dir")) writer.WriteElement("dir", dir->Value);
    // Entries in any letter case are written, under the names the store gives them: the
    // look-ups find them, so changes made to them must not vanish.
    for (int32_t i = 0; i < FFiles->Count(); ++i) {
        const TXMLNode& child = *FFiles->Items(i);
        if (IsEntry(child, "file")) {
            writer.WriteTag("file", tkOpen, true);
            if (const TXMLNode* name = NameAttribute(child))
                writer.WriteAttribute("name", name->Value);
            writer.CloseTag(tkOpen);
            for (int32_t k = 0; k < child.Count(); ++k) {
                const TXMLNode& fd = *child.Items(k);
                if (fd.Name != "fd") continue;
                writer.WriteTag("fd", tkOpen, true);
                if (const TXMLNode* index = fd.Find("i")) writer.WriteAttribute("i", index->Value);
                if (const TXMLNode* n = fd.Find("n")) writer.WriteAttribute("n", n->Value);
                writer.CloseTag(tkOpen);
                writer.WriteEscaped(fd.Value);
                writer.WriteTag("fd", tkCloseInline);
            }
            if (const TXMLNode* memo = child.Find("memo")) writer.WriteElement("memo", memo->Value);
            writer.WriteTag("file", tkClose);
        } else if (IsEntry(child, "DWG")) {
            writer.WriteTag("DWG", tkOpen, true);
            for (const char* key : {"name", "keywords"})
                if (const TXMLNode* attribute = child.FindText(key))
                    writer.WriteAttribute(attribute->Name, attribute->Value);
            writer.CloseEmpty();
        }
    }
    writer.WriteTag("files", tkClose);
    // Has to come before the stream's memory and size are read, so that the writer has handed over
    // everything.
    writer.Flush();
    return std::string(reinterpret_cast<const char*>(stream.Memory()),
                       static_cast<size_t>(stream.Size()));
}

void tprops::SaveToFile() {
    // Text has finished before the temporary file is created, so an exception while building the
    // bytes touches nothing on disk.
    if (int error = ReplaceFileContents(FFileName, Text()))
        throw EDescriptionStoreError("The descriptions cannot be saved in " + FFolder + ": " +
                                     std::strerror(error) + ".");
    FModified = false;
}

bool tprops::WriteKeywordScript(const std::string& scriptFile, const std::string& folder,
                                const std::string& programFolder) const {
    const std::string routine = LispString(programFolder + "scripts/setdwgprop.LSP");
    std::string script;
    for (int32_t i = 0; i < FFiles->Count(); ++i) {
        const TXMLNode& child = *FFiles->Items(i);
        // IsEntry ignores letter case, so "dwg" also matches the entries SetDwgKeywords adds as
        // "DWG".
        const TXMLNode* name = IsEntry(child, "dwg") ? NameAttribute(child) : nullptr;
        if (!name) continue;
        std::string path = folder + name->Value;
        std::error_code ec;
        // A name the script's OPEN line cannot quote is left out rather than cut in two.
        if (!fs::exists(path, ec) || path.find_first_of("\"\r\n") != std::string::npos) continue;
        const TXMLNode* keywords = child.FindText("keywords");
        // The path goes in as it is, which is why names with quotes or line breaks were skipped
        // above; the texts inside the LISP calls go through LispString instead.
        script += "OPEN \"" + path + "\"\r\n";
        script += "(load " + routine + ")\r\n";
        // An entry without keywords still gets its lines, with an empty string as the argument.
        script += "(setkeys " + LispString(keywords ? keywords->Value : "") + ")\r\n";
        script += "_QSAVE\r\n";
    }
    // Tested before the closing command is added, so a run without drawings leaves an existing
    // script file alone.
    if (script.empty()) return false;
    script += "_QUIT\r\n";
    platform::WriteFileBytes(
        scriptFile, std::span(reinterpret_cast<const uint8_t*>(script.data()), script.size()));
    return true;
}

}  // namespace qeldesk
