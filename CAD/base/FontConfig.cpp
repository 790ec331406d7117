/*
 * Asks fontconfig for the installed faces, for the nearest face to a family and style, and for the
 * font folders. The functions outside the unnamed namespaces take configLock first and then share
 * one configuration, which Config loads on first use. What fontconfig returns is copied into plain
 * strings and TkwInstalledFace values before the lock is released, so results outlive a later
 * ResetFontConfig.
 */
#include "CAD/base/FontConfig.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace ravlin {
namespace {

// These deleters let unique_ptr free fontconfig objects with their own destroy functions on each
// early return.
struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// Not recursive: a function that holds it must not call another that locks it, which is why both
// match functions go through MatchFace.
std::mutex configLock;
std::unique_ptr<FcConfig, ConfigDeleter> config;

// Under configLock.
FcConfig* Config() {
    // A failed load leaves config null, so the next call tries again.
    if (!config) config.reset(FcInitLoadConfigAndFonts());
    return config.get();
}

std::string StringOf(FcPattern* p, const char* object) {
    FcChar8* s = nullptr;
    // The string belongs to the pattern, so it is copied on return; only the first value, number
    // 0, is read.
    if (FcPatternGetString(p, object, 0, &s) != FcResultMatch || !s) return {};
    return reinterpret_cast<const char*>(s);
}

int IntOf(FcPattern* p, const char* object, int fallback) {
    int v = fallback;
    // The result code can be ignored because v keeps the fallback when the property is missing.
    FcPatternGetInteger(p, object, 0, &v);
    return v;
}

TkwInstalledFace FaceOf(FcPattern* p) {
    TkwInstalledFace f;
    f.File = StringOf(p, FC_FILE);
    f.Index = IntOf(p, FC_INDEX, 0);
    f.Family = StringOf(p, FC_FAMILY);
    f.Style = StringOf(p, FC_STYLE);
    f.FullName = StringOf(p, FC_FULLNAME);
    // Weights below bold, such as semibold, count as not bold, while any slant other than roman,
    // oblique included, counts as italic.
    f.Bold = IntOf(p, FC_WEIGHT, FC_WEIGHT_REGULAR) >= FC_WEIGHT_BOLD;
    f.Italic = IntOf(p, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
    FcBool scalable = FcTrue;
    FcPatternGetBool(p, FC_SCALABLE, 0, &scalable);
    f.Scalable = scalable != FcFalse;
    return f;
}

}  // namespace

std::vector<TkwInstalledFace> ListInstalledFaces() {
    std::lock_guard guard(configLock);
    std::vector<TkwInstalledFace> faces;
    FcConfig* c = Config();
    if (!c) return faces;
    PatternPtr all(FcPatternCreate());
    // The listed patterns carry only the properties named here, so one that FaceOf reads must be
    // in this list, or its fallback is used. The null ends the arguments.
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_WEIGHT, FC_SLANT,
                         FC_SCALABLE, nullptr));
    std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontList(c, all.get(), objects.get()));
    if (!set) return faces;
    for (int i = 0; i < set->nfont; ++i) {
        TkwInstalledFace f = FaceOf(set->fonts[i]);
        if (!f.File.empty()) faces.push_back(std::move(f));
    }
    // Sorting by file puts the faces of one file side by side, which TkwTableFonts::AddFacesLocked
    // needs to group them.
    std::sort(faces.begin(), faces.end(), [](const auto& a, const auto& b) {
        return a.File != b.File ? a.File < b.File : a.Index < b.Index;
    });
    return faces;
}

namespace {

// The configuration's best face for the family and style, and with a character when one is
// given. Under configLock.
std::optional<TkwInstalledFace> MatchFace(std::string_view family, bool bold, bool italic,
                                          const char32_t* code) {
    FcConfig* c = Config();
    if (!c) return std::nullopt;
    PatternPtr want(FcPatternCreate());
    // A string_view need not end in a zero byte, which fontconfig expects, hence the copy.
    const std::string name(family);
    if (!name.empty())
        FcPatternAddString(want.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(want.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(want.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(want.get(), FC_SCALABLE, FcTrue);
    if (code) {
        FcCharSet* chars = FcCharSetCreate();
        FcCharSetAddChar(chars, *code);
        FcPatternAddCharSet(want.get(), FC_CHARSET, chars);
        // The pattern keeps its own reference to the set, so this gives up only the local one.
        FcCharSetDestroy(chars);
    }
    // FcFontMatch expects both substitutions to have been applied: first the configuration's
    // rules, then defaults for what is still unset.
    FcConfigSubstitute(c, want.get(), FcMatchPattern);
    FcDefaultSubstitute(want.get());
    FcResult result = FcResultNoMatch;
    PatternPtr found(FcFontMatch(c, want.get(), &result));
    if (!found) return std::nullopt;
    // The match is the nearest face, which need not have the character after all.
    FcCharSet* has = nullptr;
    if (code && (FcPatternGetCharSet(found.get(), FC_CHARSET, 0, &has) != FcResultMatch ||
                 !FcCharSetHasChar(has, *code)))
        return std::nullopt;
    TkwInstalledFace f = FaceOf(found.get());
    if (f.File.empty()) return std::nullopt;
    return f;
}

}  // namespace

std::optional<TkwInstalledFace> MatchFontFace(std::string_view family, bool bold, bool italic) {
    std::lock_guard guard(configLock);
    return MatchFace(family, bold, italic, nullptr);
}

std::optional<TkwInstalledFace> MatchFontFaceWithChar(std::string_view family, bool bold,
                                                      bool italic, char32_t code) {
    std::lock_guard guard(configLock);
    return MatchFace(family, bold, italic, &code);
}

std::vector<std::string> GetFontFolders() {
    std::lock_guard guard(configLock);
    std::vector<std::string> folders;
    FcConfig* c = Config();
    if (!c) return folders;
    FcStrList* dirs = FcConfigGetFontDirs(c);
    for (FcChar8* d; (d = FcStrListNext(dirs)) != nullptr;)
        folders.emplace_back(reinterpret_cast<const char*>(d));
    // The strings belong to the list, so they are copied before it is closed.
    FcStrListDone(dirs);
    return folders;
}

void ResetFontConfig() {
    std::lock_guard guard(configLock);
    // Tables already filled from the old configuration, such as the one in TkwTableFonts, keep
    // their contents.
    config.reset();
}

}  // namespace ravlin
