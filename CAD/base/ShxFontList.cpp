/*
 * Keeps the SHX fonts and text styles of a drawing and turns text set in them into strokes or a
 * measured box. AddStyle finds a style's font files along the search path, falls back to the
 * default fonts and stores indices into the shared font entries. The text routines turn a style,
 * style name or font name into font pointers, then hand these to a short-lived TkwTextIterator.
 * The iterator assigns each character to the normal or the big font before it draws or measures.
 * Name look-ups are remembered per list and per thread, and ForgetResolved must drop them when the
 * font entries change.
 */
#include "CAD/base/ShxFontList.h"

#include <algorithm>
#include <cmath>

#include "CAD/base/TextUtils.h"
#include "platform/core/FileNames.h"
#include "platform/core/TextCase.h"

namespace ravlin {

namespace {

// Strips control characters as well as blanks. The cast to unsigned char matters: where char is
// signed, bytes from 128 up would compare as negative and be cut off folder names.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Every SHX text's font is asked by name: one walk over it, not a search for either separator a
// character.
// The font a thread's list resolved a name to last, with the list's number and generation then.
struct TkwLastResolved {
    // NewListId never gives out 0 in normal counting, so a fresh thread's record matches no list.
    uint64_t List = 0;  // 0: none
    uint64_t Generation = 0;
    std::string Name;
    // May be null: a name whose font could not be loaded is remembered like any other.
    TkwSHXFont* Font = nullptr;
};

// The thread-local record can outlive a list, and a new list may sit at the old one's address. A
// number taken from one process-wide counter, starting at 1, tells the two apart where a pointer
// could not.
uint64_t NewListId() {
    static std::atomic<uint64_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Only separators count here. "C:txt.shx" has no folder by this test, although IsAbsoluteName
// takes it as absolute because of the colon.
bool HasFolder(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\'; });
}

// "C:\x", "\x" or "/x": a name that does not lie below a search folder.
bool IsAbsoluteName(std::string_view name) {
    // A leading separator or a colon in second place is enough; the rest of the name is not looked
    // at.
    if (!name.empty() && platform::IsPathSeparator(name.front())) return true;
    return name.size() >= 2 && name[1] == ':';
}

// Adds the extension only where there is none: "txt" becomes "txt.SHX", while "txt.ttf" stays as
// it is.
std::string WithShxExtension(std::string_view name) {
    std::string r(name);
    if (platform::ExtractFileExt(r).empty()) r += ".SHX";
    return r;
}

// An existing file of that Windows-form name, or "".
std::string ExistingFile(std::string_view name) {
    std::string r = platform::ResolveFileName({}, name);
    return !r.empty() && CachedFileExists(r) ? r : std::string();
}

// The result of Load is not passed on. The font is returned even if loading failed, so a style
// still gets a valid entry index, and GetStyleFonts tries the load again later.
std::unique_ptr<TkwSHXFont> LoadedFont(const std::string& path) {
    auto font = std::make_unique<TkwSHXFont>(path);
    font->Load();
    return font;
}

}  // namespace

// ---- font entries ----

int TkwSHXFontEntries::IndexOf(std::string_view name) const {
    auto it = index_.find(std::string(name));
    return it == index_.end() ? -1 : it->second;
}

// Entries are only appended here, so the indices that styles hold stay good. The count is read
// before the append, and the index copies the name before the entry takes it by move.
int TkwSHXFontEntries::Add(std::string name, std::unique_ptr<TkwSHXFont> font) {
    const int i = Count();
    index_.emplace(name, i);  // the first entry of a name is the one found
    entries_.emplace_back(std::move(name), std::move(font));
    return i;
}

// A name with a folder must match an entry's whole name, slashes and letter case aside. A bare
// name is compared with the file name part only, so "txt" finds an entry "C:/fonts/Txt.shx". The
// first match in list order wins, and index is -1 when nothing matches.
bool FindFontIndexByName(const TkwSHXFontEntries& list, std::string_view name, int& index) {
    index = -1;
    if (name.empty()) return false;
    if (HasFolder(name)) {
        const std::string target = platform::ToForwardSlashes(name);
        for (int i = 0; i < list.Count(); ++i)
            if (platform::SameText(platform::ToForwardSlashes(list.Names(i)), target)) {
                index = i;
                return true;
            }
        return false;
    }
    // Whatever extension the caller gave is replaced, so "txt" and "txt.ttf" both look for
    // "txt.SHX".
    const std::string target = platform::ChangeFileExt(name, ".SHX");
    for (int i = 0; i < list.Count(); ++i)
        if (platform::SameText(platform::ExtractFileName(list.Names(i)), target)) {
            index = i;
            return true;
        }
    return false;
}

// ---- font list ----

TkwSHXFontList::TkwSHXFontList(std::string_view searchPath, std::string_view defaultFont,
                               std::string_view defaultBigFont)
    : FListId(NewListId()) {
    // Splits at semicolons: "C:\Fonts; ;D:\Shx" yields two parts, since the blank middle one is
    // skipped. The last part has no semicolon, where substr with npos takes the whole remainder.
    // The folders must all be in FSearchPath before the default fonts are looked up below.
    std::string_view rest = searchPath;
    for (;;) {
        const size_t semi = rest.find(';');
        const std::string_view part = Trim(rest.substr(0, semi));
        if (!part.empty()) {
            // Folders are found as the drawing names them, whatever their letter case.
            const std::string folder = platform::SharedFileNameResolver().ResolveFolder({}, part);
            if (!folder.empty() && CachedDirectoryExists(folder))
                FSearchPath.Add(platform::IncludeTrailingPathDelimiter(folder));
        }
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
    }
    FDefaultFontName = UpperCaseAscii(defaultFont);
    FDefaultFontPath = FindInSearchPath(defaultFont);
    FDefaultBigFontName = UpperCaseAscii(defaultBigFont.empty() ? "bigfont.shx" : defaultBigFont);
    FDefaultBigFontPath = FindInSearchPath(defaultBigFont.empty() ? "bigfont.shx" : defaultBigFont);
}

TkwSHXFontList::~TkwSHXFontList() = default;

// Returns the first hit in search path order, or "" for an empty or absolute name. The answer is
// kept under the exact spelling asked for.
std::string TkwSHXFontList::FindInSearchPath(std::string_view name) const {
    if (name.empty() || IsAbsoluteName(name)) return {};
    // The empty entry goes in before the search, so a miss is remembered too: a file that turns up
    // later is not noticed under a name this list has already missed.
    auto [found, added] = FFoundPaths.try_emplace(std::string(name));
    if (!added) return found->second;
    for (const auto& folder : FSearchPath) {
        std::string r = platform::ResolveFileName(folder.s, name);
        if (!r.empty() && CachedFileExists(r)) return found->second = r;
    }
    return {};
}

// Builds a style and settles its fonts at once. The main font is tried as given when it names a
// folder, then by file name along the search path, then replaced by the default font. FontExists
// stays false in that last case, though FontPath is filled from the default.
TkwTextStyle* TkwSHXFontList::AddStyle(std::string_view name, std::string_view fontName,
                                       std::string_view bigFontName, bool vertical, bool upSideDown,
                                       bool backwards, double obliqueAngle, double width) {
    auto style = std::make_unique<TkwTextStyle>();
    style->Name = UpperCaseAscii(name);
    style->Vertical = vertical;
    style->UpSideDown = upSideDown;
    style->Backwards = backwards;
    style->ObliqueAngle = obliqueAngle;
    style->Width = width;

    std::string font = WithShxExtension(fontName);
    if (HasFolder(font)) {
        style->FontPath = ExistingFile(font);
        style->FontExists = !style->FontPath.empty();
        // The folder in the drawing may belong to another machine, so only the file name goes on
        // to the search path.
        if (!style->FontExists) font = platform::ExtractFileName(font);
    }
    if (!style->FontExists) {
        style->FontPath = FindInSearchPath(font);
        style->FontExists = !style->FontPath.empty();
    }
    if (!style->FontExists) {
        style->FontPath = FDefaultFontPath;
        // Only .SHX names are reported as missed, and the set keeps each upper-cased name from
        // being listed twice.
        if (platform::SameText(platform::ExtractFileExt(font), ".SHX")) {
            std::string upper = UpperCaseAscii(font);
            if (FMissedFontNames.insert(upper).second) FMissedFonts.Add(std::move(upper));
        }
    }

    // Main fonts are listed by their resolved path, so styles that fall back to the default font
    // share one entry.
    const int listed = FFonts.IndexOf(style->FontPath);
    TkwSHXFont* created = nullptr;
    if (listed >= 0) {
        style->FontIndex = listed;
    } else {
        auto f = LoadedFont(style->FontPath);
        created = f.get();
        style->FontIndex = FFonts.Add(style->FontPath, std::move(f));
        ForgetResolved();
    }
    // Styles without a name are the shape styles: their files are searched for named shapes.
    if (name.empty() && (listed >= 0 || created->IsShape()) &&
        FShapeFontNames.insert(std::string(fontName)).second) {
        TkwSHXFont* shapes = created;
        if (!shapes && FFonts.Fonts(listed) && FFonts.Fonts(listed)->IsShape())
            shapes = FFonts.Fonts(listed);
        // shapes is null if the listed font is not a shape font. The name is still recorded, and
        // FindShapeInShapeFonts passes over the null.
        FShapeFonts.AddObject(std::string(fontName), shapes);
    }

    if (bigFontName.empty()) {
        style->BigFontIndex = -1;
    } else {
        const std::string big = WithShxExtension(bigFontName);
        // Unlike the main font, a big font loses its folder straight away and is sought only along
        // the search path.
        style->BigFontPath = FindInSearchPath(platform::ExtractFileName(big));
        if (style->BigFontPath.empty())
            style->BigFontPath =
                !FDefaultBigFontPath.empty() && CachedFileExists(FDefaultBigFontPath)
                    ? FDefaultBigFontPath
                    : FDefaultFontPath;
        // Big fonts are listed under the name as given, not the path. Two styles naming the same
        // big font share the entry loaded for the first of them.
        style->BigFontIndex = FFonts.IndexOf(bigFontName);
        if (style->BigFontIndex < 0) {
            style->BigFontIndex =
                FFonts.Add(std::string(bigFontName), LoadedFont(style->BigFontPath));
            ForgetResolved();
        }
    }

    // FStyleRecords owns the style, while FStyles only points to it. The raw pointer is taken
    // before the move and stays valid when the vector grows, because the style itself does not
    // move.
    TkwTextStyle* result = style.get();
    FStyles.AddObject(std::string(name), result);
    FStyleRecords.push_back(std::move(style));
    return result;
}

int TkwSHXFontList::IndexFontOfName(std::string_view name) const {
    int index = -1;
    return FindFontIndexByName(FFonts, name, index) ? index : -1;
}

// Gives both fonts of a style, loading them if need be. Both come back null for a null style, and
// the big font is not looked at unless the main one is loaded. The main font can come back
// non-null yet unloaded.
void TkwSHXFontList::GetStyleFonts(TkwTextStyle* style, TkwSHXFont*& font, TkwSHXFont*& bigFont) {
    font = bigFont = nullptr;
    if (!style) return;
    // An entry without a font, or whose font did not load, is loaded from the style's path.
    auto ensure = [this](int index, const std::string& path) -> TkwSHXFont* {
        if (index < 0 || index >= FFonts.Count()) return nullptr;
        TkwSHXFont* f = FFonts.Fonts(index);
        if (!f) {
            // The entry is filled before Load, so a font that fails stays in place and is tried
            // again on the next call through the branch below.
            FFonts.SetFont(index, std::make_unique<TkwSHXFont>(path));
            ForgetResolved();
            f = FFonts.Fonts(index);
            f->Load();
        } else if (!f->Loaded()) {
            f->SetName(path);
            f->Load();
        }
        return f;
    };
    font = ensure(style->FontIndex, style->FontPath);
    if (!font || !font->Loaded()) return;
    if (style->BigFontIndex == -1) return;
    bigFont = ensure(style->BigFontIndex, style->BigFontPath);
}

// With a style and no name, the style's own index decides. Otherwise the name is resolved, through
// the thread's last answer, then the list's kept answers, then ResolveFontByName. An empty name
// without a usable style index ends at the default font.
TkwSHXFont* TkwSHXFontList::ResolveStyleFont(TkwTextStyle* style, std::string_view name, bool big) {
    if (style && name.empty()) {
        const int index = big ? style->BigFontIndex : style->FontIndex;
        if (index >= 0 && index < FFonts.Count()) {
            if (TkwSHXFont* f = FFonts.Fonts(index)) return f;
            auto f = std::make_unique<TkwSHXFont>(big ? style->BigFontPath : style->FontPath);
            // The entry is replaced only after a successful load, so a failure leaves it empty and
            // the next call tries again.
            if (!f->Load()) return nullptr;
            FFonts.SetFont(index, std::move(f));
            ForgetResolved();
            return FFonts.Fonts(index);
        }
    }
    // A bare name is looked for in folders whose findings are kept already; a name with a
    // folder is looked for on the disk each time.
    if (HasFolder(name)) return ResolveFontByName(name);
    // Each SHX line asks for its font three times over: the answer a thread found last is taken
    // again while the list has forgotten nothing since (its number read before the look-up).
    thread_local TkwLastResolved last;
    // Read before the look-up on purpose. If the list forgets its answers meanwhile, the record
    // below carries the old number, fails the next comparison and is looked up afresh.
    const uint64_t generation = FResolvedGeneration.load(std::memory_order_acquire);
    if (last.List == FListId && last.Generation == generation && last.Name == name)
        return last.Font;
    TkwSHXFont* font = nullptr;
    std::string key(name);
    bool known = false;
    {
        // Passes drawing bands of one drawing ask side by side.
        const std::lock_guard lock(FResolvedLock);
        if (const auto it = FResolved.find(key); it != FResolved.end()) {
            font = it->second;
            known = true;
        }
    }
    if (!known) {
        // Resolving may add a font, which forgets what was kept: the answer goes in afterwards.
        font = ResolveFontByName(name);
        const std::lock_guard lock(FResolvedLock);
        // If another thread stored the name in the meantime, emplace keeps that entry. A null font
        // is stored as well, so a failed name is not tried again until the next ForgetResolved.
        FResolved.emplace(key, font);
    }
    last.List = FListId;
    last.Generation = generation;
    last.Name = std::move(key);
    last.Font = font;
    return font;
}

// Clearing the map drops the list's answers, and the raised number makes the records held by other
// threads stale, which cannot be reached from here. Any code that adds or replaces a font entry
// has to call it.
void TkwSHXFontList::ForgetResolved() {
    const std::lock_guard lock(FResolvedLock);
    FResolved.clear();
    FResolvedGeneration.fetch_add(1, std::memory_order_acq_rel);
}

// Tries the listed names, the search path, the file as named, its bare file name along the search
// path, and last the default font. Returns null only when the chosen file does not load.
TkwSHXFont* TkwSHXFontList::ResolveFontByName(std::string_view name) {
    if (!name.empty()) {
        const int listed = IndexFontOfName(name);
        if (listed >= 0 && FFonts.Fonts(listed)) return FFonts.Fonts(listed);
    }
    std::string path = FindInSearchPath(name);
    if (path.empty() && HasFolder(name)) {
        path = ExistingFile(name);
        if (path.empty()) path = FindInSearchPath(platform::ExtractFileName(name));
    }
    if (path.empty()) path = FDefaultFontPath;
    // Several names can lead to one file, above all the default one, so a font already listed
    // under this path is used again.
    const int atPath = FFonts.IndexOf(path);
    if (atPath >= 0 && FFonts.Fonts(atPath)) return FFonts.Fonts(atPath);
    auto f = std::make_unique<TkwSHXFont>(path);
    if (!f->Load()) return nullptr;
    ForgetResolved();
    // Listed under the name asked for, not the path: "txt" becomes "TXT.SHX", which
    // IndexFontOfName finds next time without a search on the disk. This holds even when the
    // default font's file stands in.
    const int added = FFonts.Add(UpperCaseAscii(WithShxExtension(name)), std::move(f));
    return FFonts.Fonts(added);
}

bool TkwSHXFontList::IsUnicodeStyleFont(TkwTextStyle* style, std::string_view name) {
    const TkwSHXFont* f = ResolveStyleFont(style, name, false);
    return f && f->Kind() == tkUnicodeSHX;
}

TkwTextStyle* TkwSHXFontList::StyleOfName(std::string_view name) const {
    const int i = FStyles.IndexOf(name);
    return i < 0 ? nullptr : FStyles.ObjectAs<TkwTextStyle>(i);
}

TkwSHXTextBox TkwSHXFontList::GetTextBox(TkwTextStyle* style, std::string_view text,
                                         std::string_view map, std::u16string_view wideText,
                                         TmvFontStyles fstyle) {
    TkwSHXFont *font, *bigFont;
    GetStyleFonts(style, font, bigFont);
    // A null style also leaves font null, so style can be used below.
    if (!font) return {};
    return MeasureSHXText(font, bigFont, text, map, wideText, style->Vertical, fstyle);
}

TkwSHXTextBox TkwSHXFontList::GetTextBoxByStyleName(std::string_view styleName,
                                                    std::string_view text, std::string_view map,
                                                    std::u16string_view wideText,
                                                    TmvFontStyles fstyle) {
    TkwTextStyle* style = StyleOfName(styleName);
    return style ? GetTextBox(style, text, map, wideText, fstyle) : TkwSHXTextBox{};
}

TkwSHXTextBox TkwSHXFontList::GetTextBoxByFontName(std::string_view fontName, std::string_view text,
                                                   std::string_view map,
                                                   std::u16string_view wideText, bool vertical,
                                                   TmvFontStyles fstyle) {
    TkwSHXFont* font = ResolveStyleFont(nullptr, fontName, false);
    // The list may hold a font whose load failed, so a non-null pointer is not enough.
    if (!font || !font->Loaded()) return {};
    return MeasureSHXText(font, nullptr, text, map, wideText, vertical, fstyle);
}

namespace {

TkwSHXTextLines DrawText(TkwSHXFont* font, TkwSHXFont* bigFont, std::string_view text,
                         std::string_view map, std::u16string_view wideText, bool vertical,
                         bool backward, TkwFontProcParams& params, TmvFontStyles fstyle,
                         TkwSHXStrokeList& poly) {
    double x = 0, y = 0;
    bool big = false;
    BuildSHXTextPolylines(font, bigFont, text, map, wideText, vertical, backward, fstyle, poly, x,
                          y, big);
    // The end of the pen's run goes back to the caller; y is dropped.
    params.X = x;
    TkwSHXTextLines lines;
    // big is set by the pass above, so the big font's heights count only if the text used it.
    GetAboveBelow(font, bigFont, big, lines.Above, lines.Below);
    lines.Depth = -lines.Below;
    lines.Ascent = lines.Above;
    return lines;
}

}  // namespace

TkwSHXTextLines TkwSHXFontList::GetTextPolylines(TkwTextStyle* style, std::string_view text,
                                                 std::string_view map, std::u16string_view wideText,
                                                 TkwFontProcParams& params, TmvFontStyles fstyle,
                                                 TkwSHXStrokeList& poly) {
    TkwSHXFont *font, *bigFont;
    GetStyleFonts(style, font, bigFont);
    if (!font) return {};
    return DrawText(font, bigFont, text, map, wideText, style->Vertical,
                    style->Backwards || style->UpSideDown, params, fstyle, poly);
}

TkwSHXTextLines TkwSHXFontList::GetTextPolylinesByStyleName(
    std::string_view styleName, std::string_view text, std::string_view map,
    std::u16string_view wideText, TkwFontProcParams& params, TmvFontStyles fstyle,
    TkwSHXStrokeList& poly) {
    TkwTextStyle* style = StyleOfName(styleName);
    return style ? GetTextPolylines(style, text, map, wideText, params, fstyle, poly)
                 : TkwSHXTextLines{};
}

TkwSHXTextLines TkwSHXFontList::GetTextPolylinesByFontName(
    std::string_view fontName, std::string_view text, std::string_view map,
    std::u16string_view wideText, TkwFontProcParams& params, TmvFontStyles fstyle,
    TkwSHXStrokeList& poly) {
    TkwSHXFont* font = ResolveStyleFont(nullptr, fontName, false);
    if (!font || !font->Loaded()) return {};
    // Without a style, direction comes from the caller's params, and no big font takes part.
    return DrawText(font, nullptr, text, map, wideText, params.Vertical, params.Backward, params,
                    fstyle, poly);
}

bool TkwSHXFontList::FindShapeInShapeFonts(uint16_t& number, std::string& name,
                                           std::string& fontFile) {
    // Fonts are asked in the order their styles were added, and the first one that knows the shape
    // gives the file name.
    for (const auto& item : FShapeFonts) {
        auto* font = static_cast<TkwSHXFont*>(item.obj);
        if (font && font->FindShape(number, name)) {
            fontFile = font->Name();
            return true;
        }
    }
    return false;
}

// ---- free routines ----

TkwSHXTextBox MeasureSHXText(TkwSHXFont* font, TkwSHXFont* bigFont, std::string_view text,
                             std::string_view map, std::u16string_view wideText, bool vertical,
                             TmvFontStyles fstyle) {
    TkwSHXTextBox box;
    TkwTextIterator(text, wideText, map, font, bigFont).IterateBox(vertical, fstyle, box);
    return box;
}

bool BuildSHXTextPolylines(TkwSHXFont* font, TkwSHXFont* bigFont, std::string_view text,
                           std::string_view map, std::u16string_view wideText, bool vertical,
                           bool backward, TmvFontStyles fstyle, TkwSHXStrokeList& poly, double& x,
                           double& y, bool& big) {
    // The iterator lives for this one call, so nothing about the text is kept. The result is true
    // even when font is null and no stroke was added.
    return TkwTextIterator(text, wideText, map, font, bigFont)
        .Iterate(vertical, backward, fstyle, poly, x, y, big);
}

void GetAboveBelow(const TkwSHXFont* font, const TkwSHXFont* bigFont, bool useBig, double& above,
                   double& below) {
    above = font ? font->Above() : 0;
    below = font ? font->Below() : 0;
    // A big font height of 0 counts as not given and leaves the normal font's value standing.
    if (useBig && bigFont) {
        if (bigFont->Above() != 0) above = bigFont->Above();
        if (bigFont->Below() != 0) below = bigFont->Below();
    }
}

void PrepareSHXText(const TkwSHXFont*, const TkwSHXFont*, std::string_view text,
                    std::string& result) {
    result.assign(text);
}

// ---- text iterator ----

TkwTextIterator::TkwTextIterator(std::string_view text, std::u16string_view wideText,
                                 std::string_view map, TkwSHXFont* font, TkwSHXFont* bigFont)
    : FText(text), FWideText(wideText), FFont(font) {
    if (!FWideText.empty()) {
        // Characters past the end of the map stay stUndefined: with five characters and a map of
        // three, the last two may still take the big font. Taking the larger size keeps the loop
        // in bounds when the map is the longer one.
        FMapWideText.resize(std::max(FWideText.size(), map.size()), stUndefined);
        for (size_t i = 0; i < map.size(); ++i)
            FMapWideText[i] = map[i] == 2 ? stBigFont : stNormal;
    }
    // The extended form of big fonts lays out its own cells; text takes the normal font.
    FBigFont = bigFont && !bigFont->ExtendedBig() ? bigFont : nullptr;
    // The factor that brings normal symbols to the big font's height: with Above 9 for the big
    // font and 6 for the normal one it is 1.5. The test keeps a font without a height from
    // dividing by zero.
    if (FFont && FBigFont && FFont->Above() != 0)
        FScale = static_cast<double>(FBigFont->Above()) / FFont->Above();
}

// Byte text wins over wide text. With both empty the mode is Wide, which then has no characters to
// walk.
TkwTextIterator::Mode TkwTextIterator::CurrentMode() const {
    if (FText.empty()) return Mode::Wide;
    return FBigFont ? Mode::BigFont : Mode::SingleByte;
}

// Only stNormal keeps a character away from the big font; stUndefined tries it first. Null means
// neither font has the code, and Iterate then draws a '?'.
TkwSHXFont* TkwTextIterator::FontForSymbol(size_t i) const {
    const uint16_t code = FWideText[i];
    if (!FBigFont) return FFont;
    const TkwSymbolType type = i < FMapWideText.size() ? FMapWideText[i] : stUndefined;
    if (type != stNormal && FBigFont->HasSymbol(code)) return FBigFont;
    if (FFont && FFont->HasSymbol(code)) return FFont;
    return nullptr;
}

// Splits the text once and notes whether any big symbol occurs. This must be known before the
// first symbol is drawn, since a big symbol at the end also changes the scale of normal ones at
// the start.
void TkwTextIterator::Classify() {
    if (FClassified) return;
    FClassified = true;
    FWideTextTyped.clear();
    switch (CurrentMode()) {
        case Mode::SingleByte:
            for (unsigned char b : FText) FWideTextTyped.push_back({false, b});
            break;
        case Mode::BigFont:
            for (size_t i = 0; i < FText.size();) {
                const uint8_t lead = static_cast<uint8_t>(FText[i]);
                // Two bytes form one symbol only if the big font has it: 0x81 0x40 gives 129 * 256
                // + 64 = 33088. A lead byte at the very end stands alone.
                if (i + 1 < FText.size() &&
                    FBigFont->HasDoubleByteSymbol(lead, static_cast<uint8_t>(FText[i + 1]))) {
                    FWideTextTyped.push_back(
                        {true, static_cast<uint16_t>(lead * 256 + uint8_t(FText[i + 1]))});
                    FHasBigFontSymbols = true;
                    i += 2;
                } else {
                    FWideTextTyped.push_back({false, lead});
                    ++i;
                }
            }
            break;
        case Mode::Wide:
            FWideTextTypedFonts.assign(FWideText.size(), nullptr);
            for (size_t i = 0; i < FWideText.size(); ++i) {
                TkwSHXFont* f = FontForSymbol(i);
                const bool big = f && f == FBigFont;
                if (big) FHasBigFontSymbols = true;
                FWideTextTyped.push_back({big, FWideText[i]});
                FWideTextTypedFonts[i] = f;
            }
            break;
    }
}

// Returns 1 if the symbol itself was drawn, 2 if the normal font's '?' took its place, and 0 if
// nothing was drawn.
int TkwTextIterator::DrawSymbol(TkwSHXFont* font, uint16_t code, bool fallback, bool scaled,
                                TkwFontProcParams& p) {
    auto draw = [&](TkwSHXFont* f, uint16_t c) {
        if (!f) return false;
        if (scaled && FScale != 0)
            return f->GetScaledSymbol(c, p.X, p.Y, FScale, &p, *p.Poly, p.X, p.Y);
        return f->GetSymbol(c, p.X, p.Y, &p, *p.Poly, p.X, p.Y);
    };
    if (draw(font, code)) return 1;
    // A '?' that just failed in the normal font would fail again, so it is not retried.
    if (!fallback || (font == FFont && code == '?')) return 0;
    return draw(FFont, '?') ? 2 : 0;
}

bool TkwTextIterator::Iterate(bool vertical, bool backward, TmvFontStyles style,
                              TkwSHXStrokeList& poly, double& x, double& y, bool& big) {
    TkwFontProcParams p;
    p.Vertical = vertical;
    p.Backward = backward;
    p.Underscore = style.Contains(fmUnderline);
    p.Overscore = style.Contains(fmStrikeOut);
    p.Poly = &poly;
    const bool result = Iterate(p);
    x = p.X;
    y = p.Y;
    big = p.HasBigSymbol;
    return result;
}

bool TkwTextIterator::Iterate(TkwFontProcParams& p) {
    if (!FFont || !p.Poly) return true;
    switch (CurrentMode()) {
        case Mode::SingleByte:
            for (unsigned char b : FText) DrawSymbol(FFont, b, true, false, p);
            break;
        case Mode::BigFont:
            Classify();
            for (size_t i = 0; i < FText.size();) {
                const uint8_t lead = static_cast<uint8_t>(FText[i]);
                // The same pair test as in Classify, so that the drawn symbols agree with
                // FHasBigFontSymbols.
                if (i + 1 < FText.size() &&
                    FBigFont->HasDoubleByteSymbol(lead, static_cast<uint8_t>(FText[i + 1]))) {
                    DrawSymbol(FBigFont, static_cast<uint16_t>(lead * 256 + uint8_t(FText[i + 1])),
                               true, false, p);
                    p.HasBigSymbol = true;
                    i += 2;
                } else {
                    DrawSymbol(FFont, lead, true, FHasBigFontSymbols, p);
                    ++i;
                }
            }
            break;
        case Mode::Wide:
            Classify();
            for (size_t i = 0; i < FWideTextTyped.size(); ++i) {
                TkwSHXFont* f = FWideTextTypedFonts[i];
                if (!f) {
                    DrawSymbol(FFont, '?', false, FHasBigFontSymbols, p);
                    continue;
                }
                const bool isBig = f == FBigFont;
                // A big symbol implies FHasBigFontSymbols, so the comparison is true just for
                // normal symbols in a text that also has big ones. Those are scaled up, and big
                // ones never are.
                const int r =
                    DrawSymbol(f, FWideTextTyped[i].Code, true, isBig != FHasBigFontSymbols, p);
                if (r == 1 && isBig) p.HasBigSymbol = true;
                // The table is updated to the font that really drew, and a later pass of the same
                // iterator starts from it.
                if (r == 2) FWideTextTypedFonts[i] = FFont;
                if (r == 0) FWideTextTypedFonts[i] = nullptr;
            }
            break;
    }
    return true;
}

bool TkwTextIterator::IterateBox(bool vertical, TmvFontStyles fstyle, TkwSHXTextBox& box) {
    TkwFontProcParams p;
    p.Vertical = vertical;
    p.Underscore = fstyle.Contains(fmUnderline);
    p.Overscore = fstyle.Contains(fmStrikeOut);
    return IterateBox(p, box);
}

// Chooses the outline to measure. A code the font lacks is measured as the normal font's '?', as
// drawing falls back to it; a code with an empty outline is measured as its own font's '?'. Null
// leaves the character out of the box.
const TkwSHXPolyData* TkwTextIterator::MeasureData(TkwSHXFont* font, uint16_t code) {
    auto outline = [](TkwSHXFont* f, uint16_t c) -> const TkwSHXPolyData* {
        if (!f) return nullptr;
        const int index = f->IndexOfShape(c);
        if (index < 0) return nullptr;
        TkwSHXPositionStack stack;
        int32_t pen = -1;
        bool ok = false;
        const TkwSHXPolyData* d = f->GetShapePoly(index, false, &stack, ok, pen);
        return ok && d && d->Poly && !d->Poly->empty() ? d : nullptr;
    };
    if (!font || !font->HasSymbol(code)) return outline(FFont, '?');
    if (const TkwSHXPolyData* d = outline(font, code)) return d;
    return outline(font, '?');
}

// Measures without drawing: collects an outline and a scale for each character, then adds up
// extents along the writing direction. Returns false, with a reset box, only when there is no
// text.
bool TkwTextIterator::IterateBox(const TkwFontProcParams& p, TkwSHXTextBox& box) {
    box = {};
    if (FText.empty() && FWideText.empty()) return false;
    Classify();

    struct Measured {
        const TkwSHXPolyData* Data;
        double K;
        bool Space;
    };
    std::vector<Measured> chars;
    chars.reserve(FWideTextTyped.size());
    for (const Typed& t : FWideTextTyped) {
        TkwSHXFont* font = t.Big && FBigFont ? FBigFont : FFont;
        // Normal characters are scaled just as in drawing, only when big symbols occur in the
        // text.
        const double k = !t.Big && FHasBigFontSymbols && FScale != 0 ? FScale : 1;
        if (const TkwSHXPolyData* d = MeasureData(font, t.Code))
            chars.push_back({d, k, t.Code == 32});
    }
    const double above = FFont ? FFont->Above() : 0;

    if (p.Vertical) {
        box.RealLeft = 100000;
        box.RealRight = -100000;
        for (const Measured& m : chars) {
            box.RealLeft = std::min(box.RealLeft, m.K * m.Data->FirstDown);
            box.RealRight = std::max(box.RealRight, m.K * m.Data->LastDown);
            box.RealBottom += m.Data->Yoff;
        }
        box.Width = box.RealRight - box.RealLeft;
    } else {
        box.RealBottom = 100000;
        box.RealTop = -100000;
        double w = 0, total = 0;
        bool lastNegative = false;
        const size_t n = chars.size();
        for (size_t j = 0; j < n; ++j) {
            const Measured& m = chars[j];
            const double k = m.K, a = m.Data->Xoff;
            const bool first = j == 0, last = j + 1 == n;
            // An advance within 0.01 of zero counts as rightward, so rounding noise does not turn
            // the text's direction.
            if (a >= 0 || std::fabs(a) <= 0.01) {
                double b, c, left;
                if (m.Space && (first || last)) {
                    // A space at either end has no ink to measure, so its advance serves as its
                    // extent.
                    b = c = k * a;
                    left = 0;
                } else {
                    // b is the room the symbol takes, c where its ink ends. Two symbols with
                    // FirstDown 1, LastDown 8 and Xoff 10 give RealLeft 1, RealRight 10 + 8 = 18
                    // and After 20.
                    b = std::max(k * m.Data->LastDown, k * a);
                    c = k * m.Data->LastDown;
                    left = k * m.Data->FirstDown;
                }
                if (first) {
                    box.RealLeft = left;
                    w = b;
                    box.After = w;
                    box.RealRight = c;
                    total = w;
                } else {
                    total += b;
                    if (!last) {
                        w += b;
                    } else {
                        // The last symbol adds only its ink to the width, while total keeps its
                        // full advance for After.
                        w += c;
                        box.RealRight = w;
                        box.After = total;
                    }
                }
                lastNegative = false;
            } else {
                if (m.Space && first) {
                    if (k * std::max(a, 0.0) <= 0) {
                        box.RealLeft = k * std::min(a, 0.0);
                    } else {
                        box.RealLeft = 0;
                        box.RealRight = box.After = k * std::max(a, 0.0);
                    }
                } else if (m.Space && last) {
                    if (k * std::max(a, 0.0) <= 0) {
                        box.RealLeft += k * std::min(a, 0.0);
                    } else {
                        box.RealRight += k * std::max(a, 0.0);
                        box.After = box.RealRight;
                    }
                } else if (!last) {
                    // Symbols that advance to the left push RealLeft outward. From a zeroed box,
                    // Xoff -10 and then a last symbol with FirstDown -8 give RealLeft -18.
                    if (k * a < 0)
                        box.RealLeft += k * a;
                    else
                        box.RealRight += k * a;
                } else if (k * a <= 0) {
                    box.RealLeft += k * m.Data->FirstDown;
                } else {
                    box.RealRight += k * m.Data->LastDown;
                    box.After = std::max(k * m.Data->LastDown, k * a) + box.RealRight;
                }
                lastNegative = true;
            }
            box.RealBottom = std::min(box.RealBottom, k * m.Data->Bottom);
            box.RealTop = std::max(box.RealTop, k * m.Data->Top);
            // Lines reach beyond the letters: with Above 10 and scale 1 the box extends at least
            // to -2 below and 12 above.
            if (p.Underscore) box.RealBottom = std::min(box.RealBottom, -0.2 * above * k);
            if (p.Overscore) box.RealTop = std::max(box.RealTop, 1.2 * above * k);
        }
        // The last symbol's direction decides. Leftward text gets a negative width, -18 in the
        // case of RealLeft -18 and RealRight 0.
        box.Width = lastNegative ? -(box.RealRight - box.RealLeft) : w;
    }
    box.Height = box.RealTop - box.RealBottom;
    GetAboveBelow(FFont, FBigFont, FHasBigFontSymbols, box.Above, box.Below);
    return true;
}

}  // namespace ravlin
