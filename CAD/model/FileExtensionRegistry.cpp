/*
 * Maps file extensions to image classes through one process-wide table, which each registering,
 * removing and looking-up function locks for its whole access. Entries are ordered by their
 * lower-case key, so a lookup and an insertion use the same binary search. The table stores
 * pointers to the classes, not copies, so a class has to stay alive until its extensions are
 * unregistered.
 */
#include "CAD/model/FileExtensionRegistry.h"

#include <algorithm>
#include <mutex>

#include "CAD/base/TextUtils.h"

namespace ravlin {

namespace {

struct ExtensionEntry {
    std::string Key;  // lower case, with the dot
    std::string Ext;  // as registered, with the dot
    const TkwImageClass* Class;
};

struct ExtensionRegistry {
    std::mutex Lock;
    std::vector<ExtensionEntry> Entries;  // sorted by Ext
};

ExtensionRegistry& TheExtensionRegistry() {
    // Created on the first call, so a registration made during static initialization in another
    // unit finds it ready.
    static ExtensionRegistry registry;
    return registry;
}

std::string DottedExt(std::string_view ext) {
    std::string r(ext);
    if (!r.empty() && r.front() != '.') r.insert(r.begin(), '.');
    return r;
}

// ".dwg" of "a/b/plan.DWG", of "DWG" and of ".dwg" alike: a name without a dot is an
// extension.
std::string ExtOfName(std::string_view name) {
    // The folder part goes first, so that a dot in a folder name is not taken for the extension's:
    // "a.b/plan" becomes ".plan", not ".b/plan".
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name.remove_prefix(dot);
    return LowerCaseAscii(DottedExt(name));
}

std::vector<ExtensionEntry>::iterator LowerBound(std::vector<ExtensionEntry>& entries,
                                                 const std::string& key) {
    return std::lower_bound(
        entries.begin(), entries.end(), key,
        [](const ExtensionEntry& e, const std::string& k) { return e.Key < k; });
}

}  // namespace

// Classes are compared by address, not by name, going up from this class through its parents.
bool TkwImageClass::InheritsFrom(const TkwImageClass& other) const {
    for (const TkwImageClass* c = this; c; c = c->FParent)
        if (c == &other) return true;
    return false;
}

void RegisterFileExtension(std::string_view AExt, const TkwImageClass& AClass) {
    std::string ext = DottedExt(AExt);
    if (ext.empty()) return;
    std::string key = LowerCaseAscii(ext);
    ExtensionRegistry& r = TheExtensionRegistry();
    std::lock_guard hold(r.Lock);
    auto at = LowerBound(r.Entries, key);
    // For a new key the same position is where it must be inserted to keep the order.
    if (at != r.Entries.end() && at->Key == key) return;
    r.Entries.insert(at, ExtensionEntry{std::move(key), std::move(ext), &AClass});
}

void UnregisterFileExtensions(const TkwImageClass& AClass) {
    ExtensionRegistry& r = TheExtensionRegistry();
    std::lock_guard hold(r.Lock);
    // The test walks each entry's parent chain, so the parents of registered classes must still
    // exist at this point as well.
    std::erase_if(r.Entries,
                  [&](const ExtensionEntry& e) { return e.Class->InheritsFrom(AClass); });
}

const TkwImageClass* FileExtensionClass(std::string_view AFileNameOrExt) {
    std::string key = ExtOfName(AFileNameOrExt);
    // An empty name, or one ending in a dot such as "plan.", leaves at most the dot and has no
    // extension to look up.
    if (key.size() < 2) return nullptr;
    ExtensionRegistry& r = TheExtensionRegistry();
    std::lock_guard hold(r.Lock);
    auto at = LowerBound(r.Entries, key);
    return at != r.Entries.end() && at->Key == key ? at->Class : nullptr;
}

std::vector<std::string> RegisteredFileExtensions() {
    ExtensionRegistry& r = TheExtensionRegistry();
    std::lock_guard hold(r.Lock);
    std::vector<std::string> exts;
    for (const ExtensionEntry& e : r.Entries) exts.push_back(e.Ext);
    return exts;
}

}  // namespace ravlin
