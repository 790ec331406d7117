/*
 * Supplies the SHX settings for new databases and resolves the fonts and search folders of a
 * drawing. Process-wide settings sit behind one mutex, and a thread-local path overrides them in
 * the copy that CurrentSHXSettings hands out. Font lookup asks the font list first, then the
 * nearest handler up the chain of owner databases, and then the list again if the handler reports
 * success.
 */
#include "CAD/model/ConverterFonts.h"

#include <mutex>
#include <optional>
#include <set>

#include "CAD/base/Folders.h"
#include "CAD/base/ShxFont.h"
#include "CAD/base/ShxFontList.h"
#include "CAD/base/TextCompare.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Converter.h"
#include "CAD/model/TextStyle.h"

namespace ravlin {

namespace {

std::mutex& SHXSettingsLock() {
    static std::mutex lock;
    return lock;
}

// No value means no override; an empty string is still an override, with an empty path.
thread_local std::optional<std::string> tThreadSearchPath;

}  // namespace

TkwSHXSettings& SHXSettings() {
    static TkwSHXSettings settings;
    return settings;
}

TkwSHXSettings CurrentSHXSettings() {
    TkwSHXSettings copy;
    {
        // The copy is made under the lock because SetSHXSearchPath may be reassigning the string
        // on another thread. The override below belongs to this thread and needs no lock.
        std::lock_guard<std::mutex> hold(SHXSettingsLock());
        copy = SHXSettings();
    }
    if (tThreadSearchPath) {
        copy.SearchPath = *tThreadSearchPath;
        copy.UseSHXFonts = true;
    }
    return copy;
}

void SetSHXSearchPath(std::string path) {
    std::lock_guard<std::mutex> hold(SHXSettingsLock());
    TkwSHXSettings& settings = SHXSettings();
    settings.UseSHXFonts = true;
    settings.SearchPath = std::move(path);
}

// FHadOuter tells an empty outer path from none at all, which FOuter alone cannot. Nested objects
// must end in reverse order, on the thread that made them, for each to put back the right path.
TkwThreadSHXSearchPath::TkwThreadSHXSearchPath(std::string path)
    : FOuter(tThreadSearchPath.value_or(std::string())), FHadOuter(tThreadSearchPath.has_value()) {
    tThreadSearchPath = std::move(path);
}

TkwThreadSHXSearchPath::~TkwThreadSHXSearchPath() {
    if (FHadOuter)
        tThreadSearchPath = std::move(FOuter);
    else
        tThreadSearchPath.reset();
}

std::vector<std::string> CADSupportFolders() {
    std::vector<std::string> folders;
    GetAutoCADSupportFolders(&folders);
    return folders;
}

std::string ComposeSHXSearchPath(const std::vector<std::string>& folders,
                                 std::string_view searchPath) {
    std::string path;
    for (const std::string& folder : folders) path += folder + ";";
    path += searchPath;
    // Each round drops one ";" and searches again, so longer runs shrink too: folders "F" and ""
    // with the path "A;;B" give "F;;A;;B", then "F;A;B", and finally "F;A;B;".
    for (size_t at; (at = path.find(";;")) != std::string::npos;) path.erase(at, 1);
    if (path.empty()) return path;
    // A path of just ";" becomes empty here, so emptiness is tested again before back() is called.
    if (path.front() == ';') path.erase(0, 1);
    if (!path.empty() && path.back() != ';') path += ';';
    return path;
}

}  // namespace ravlin

namespace ravlin {

namespace {

// The file name without folder and extension, for comparing font names. Each SHX text asks:
// the folder is found by one walk from the end, not a search for either separator a character.
std::string_view BareFontName(std::string_view name) {
    for (size_t i = name.size(); i-- > 0;)
        if (name[i] == '/' || name[i] == '\\') {
            name.remove_prefix(i + 1);
            break;
        }
    // The folder is already gone, so a dot in it is not taken for the extension: "v1.2/txt" gives
    // "txt".
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return name;
}

bool SameFontName(std::string_view a, std::string_view b) {
    return IsEqualText(BareFontName(a), BareFontName(b));
}

}  // namespace

std::string TkwDXFConverter::XRefSearchPath() const {
    if (!FXRefSearchPaths) return {};
    std::string path;
    for (int i = 0; i < FXRefSearchPaths->Count(); ++i) {
        if (i) path += ';';
        path += FXRefSearchPaths->Strings(i);
    }
    return path;
}

void TkwDXFConverter::SetXRefSearchPath(std::string_view value) {
    std::set<std::string> folders;
    while (!value.empty()) {
        const size_t at = value.find(';');
        if (std::string_view folder = value.substr(0, at); !folder.empty()) folders.emplace(folder);
        // Without this break, npos + 1 would wrap to 0, nothing would be removed, and the loop
        // would never end on the last folder.
        if (at == std::string_view::npos) break;
        value.remove_prefix(at + 1);
    }
    // Sorted and each once; the list itself stays in order, as the drawing's own folder is put
    // before the others when the drawing loads.
    TkwStringList& paths = XRefSearchPaths();
    paths.Clear();
    for (const std::string& folder : folders) paths.Add(folder);
}

void TkwDXFConverter::DoFindFont(TkwDXFEntity* AText, bool ABigFont, std::string& AFontName,
                                 std::string_view AFontNameNew) {
    // The default is set before the handler runs, so a handler that leaves the name alone keeps
    // it.
    AFontName = ABigFont ? "Arial Unicode MS" : "Arial";
    if (OnFindFont) OnFindFont(AText, this, ABigFont, AFontName, AFontNameNew);
}

TkwSHXFont* TkwDXFConverter::FindSHXFont(TkwDXFEntity* AStyle, bool ABigFont,
                                         std::string_view AFontName) {
    auto* style = dynamic_cast<TkwDXFStyle*>(AStyle);
    if (!style || !FSHXFonts) return nullptr;
    if (ABigFont && style->BigFont().empty()) return nullptr;
    std::string name(AFontName);
    TkwSHXFont* font = FSHXFonts->ResolveStyleFont(style->SHXStyle(), name, ABigFont);
    // The list may answer with a font of another name, so the result is compared by bare name; for
    // a big font, the style's own big font name counts as well.
    auto matches = [&](const TkwSHXFont* f) {
        return f && (SameFontName(f->Name(), name) ||
                     (ABigFont && SameFontName(f->Name(), style->BigFont())));
    };
    if (matches(font)) return font;
    bool resolved = false;
    DoSHXResolve(AStyle, ABigFont, resolved, name, FSHXFonts.get());
    // The handler receives name by reference and may have changed it, so the second lookup can ask
    // for a different font. If nothing was resolved, the font from the first lookup is returned
    // even though its name did not match.
    if (resolved) font = FSHXFonts->ResolveStyleFont(style->SHXStyle(), name, ABigFont);
    return font;
}

void TkwDXFConverter::DoSHXResolve(TkwDXFEntity* AStyle, bool ABigFont, bool& AIsResolve,
                                   std::string& AFontName, TkwSHXFontList* AFonts) {
    int32_t depth = 0;
    // The nearest database with a handler has the final say, even when it resolves nothing. The
    // limit of 256 steps ends the walk should the owners form a ring.
    for (TkwDXFConverter* conv = this; conv && depth < 256; conv = conv->OwnerConverter, ++depth)
        if (conv->OnSHXResolve) {
            conv->OnSHXResolve(AStyle, ABigFont, AFonts, AFontName, AIsResolve);
            return;
        }
}

TkwDXFEntity* FindXrefByDependentName(const TkwDXFEntity* AEntity, TkwDXFConverter* AConverter) {
    if (!AEntity || !AConverter) return nullptr;
    const std::string name = AEntity->Name();
    const size_t bar = name.find('|');
    // A name that starts with "|" has no reference part, so it gives null like a name without a
    // bar.
    if (bar == std::string::npos || bar == 0) return nullptr;
    const std::string_view xref = std::string_view(name).substr(0, bar);
    TkwDXFGroup* records = AConverter->GetSection(csBlockRecords);
    for (int32_t i = 0; records && i < records->Count(); ++i) {
        auto* record = dynamic_cast<TkwDXFBlockRecord*>(records->GetEntity(i));
        if (record && IsEqualText(record->Name(), xref)) return record;
    }
    return nullptr;
}

}  // namespace ravlin
