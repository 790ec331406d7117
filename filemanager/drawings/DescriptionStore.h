#pragma once
// The description store of one folder: the file qelfiles.xml with, for each described file, its
// custom-field values and comment, the keywords of DWG drawings, and the folder's annotation.
// The store keeps the file as a tree, answers look-ups, changes entries and writes the whole
// file back. Texts are UTF-8 here; a file that is not valid UTF-8 was written in the ANSI code
// page and is read in it.
//
// Entries are found by file name: an entry of exactly that name first; else one whose name
// differs only in letter case, as stores written where names ignore case have them, unless that
// entry's own file is another file of the folder.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "filemanager/drawings/StoreXml.h"
#include "platform/core/Exception.h"

namespace qeldesk {

// A store that could not be written; the message is for the user.
class EDescriptionStoreError : public platform::Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* DescriptionFileName = "qelfiles.xml";

// True when folder (ending in "/") holds a store file.
bool DescriptionFileExists(const std::string& folder);

// Lines of a text as a list keeps them: CR LF, LF or CR end a line; a break at the end makes no
// further empty line.
std::vector<std::string> SplitLines(std::string_view text);
// The lines, each followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

class tprops {
public:
    // The store of a folder (ending in "/"): read from its file when there is one, else empty.
    // A file that exists but cannot be read raises the platform's file-open error.
    explicit tprops(std::string folder);
    ~tprops();
    tprops(const tprops&) = delete;
    tprops& operator=(const tprops&) = delete;

    const std::string& FileName() const { return FFileName; }
    const std::string& Folder() const { return FFolder; }
    bool Loaded() const { return FLoaded; }
    bool Modified() const { return FModified; }
    // The entries' parent element.
    const TXMLNode& Files() const { return *FFiles; }

    TXMLNode* FindFileEntry(std::string_view name) const;
    TXMLNode* FindDwgEntry(std::string_view name) const;
    // The name of a file or DWG entry, else empty.
    static std::string GetEntryName(const TXMLNode& element);
    // The names of the entries named exactly "file", in stored order.
    std::vector<std::string> DescribedNames() const;

    // One line per field index 0..highestIndex, each followed by CR LF; empty for a name
    // without an entry. Raises EXMLNodeError for a field whose index is no number.
    std::string GetFieldValues(std::string_view name, int32_t highestIndex) const;
    std::string GetMemo(std::string_view name) const;
    std::string GetDwgKeywords(std::string_view name) const;
    std::string GetFolderAnnotation() const;

    // Replaces the entry of name by one holding the non-empty values (with their index texts
    // and field names) and the comment lines as they are.
    void AddFileEntry(const std::string& name, const std::vector<std::string>& indexTexts,
                      const std::vector<std::string>& commentLines,
                      const std::vector<std::string>& values,
                      const std::vector<std::string>& fieldNames);
    // Changes the entry of name in place, creating it when missing: the visible values (in
    // display order, displayOrder giving each position's field index) replace theirs, values of
    // the other fields below fieldCount stay; empty comment lines are dropped. Raises
    // EXMLNodeError, changing nothing, when a stored field index is no number.
    void UpdateFileEntry(const std::string& name, const std::vector<std::string>& visibleValues,
                         const std::vector<std::string>& commentLines,
                         const std::vector<int32_t>& displayOrder, int32_t fieldCount);
    // Copies the entry of name into target (which may be this store) under newName, replacing
    // target's entry of that name. Nothing when name has no entry.
    void CopyEntryTo(std::string_view name, const std::string& newName, tprops* target) const;
    // Nothing when oldName has no entry; keyword entries keep their names.
    void RenameEntry(std::string_view oldName, const std::string& newName);
    void SetDwgKeywords(const std::string& name, const std::string& keywords);
    void SetFolderAnnotation(const std::string& text);
    // Removes the entries named exactly "file" whose names missing() answers true for; answers
    // whether any went.
    bool PurgeEntries(const std::function<bool(const std::string& name)>& missing);

    // The bytes SaveToFile writes.
    std::string Text() const;
    // Writes the whole store through a new file that replaces the old one only once it is
    // complete. A failure keeps the old file and Modified and raises EDescriptionStoreError.
    void SaveToFile();
    // Writes the script that copies the stored keywords into the drawings of folder that exist;
    // answers false, writing nothing, when there is none. programFolder holds the keyword
    // routine the script loads.
    bool WriteKeywordScript(const std::string& scriptFile, const std::string& folder,
                            const std::string& programFolder) const;

private:
    // Entries by exact and by case-folded name, each list in stored order.
    struct TEntryIndex {
        std::unordered_map<std::string, std::vector<TXMLNode*>> Exact, Folded;
        void Add(const std::string& name, TXMLNode* entry);
        void Remove(const std::string& name, const TXMLNode* entry);
    };

    void BuildIndex();
    TXMLNode* FindEntry(const TEntryIndex& index, std::string_view name) const;
    TEntryIndex* IndexOf(const TXMLNode& element);
    void RemoveEntry(TXMLNode* entry);
    TXMLNode* AppendFileEntry(const std::string& name);
    // Puts the entries of an index key back in stored order after one was renamed.
    void Reorder(std::vector<TXMLNode*>& entries) const;

    std::unique_ptr<TXMLNode> FRoot;
    TXMLNode* FFiles = nullptr;
    std::string FFileName;
    std::string FFolder;
    bool FLoaded = false;
    bool FModified = false;
    TEntryIndex FFileIndex, FDwgIndex;
};

}  // namespace qeldesk
