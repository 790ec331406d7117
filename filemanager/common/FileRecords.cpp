/*
 * Reads a folder into plain entries, decides what kind each file is, and converts file times to
 * ticks since 1601. GetFileKind works mostly from the name and touches the disk just for links,
 * DataCAD previews and plot files; GetPathFileKind first resolves a link and then hands the
 * target's folder and name to it. The extension tests here compare upper-case text, so extensions
 * are meant to pass through UpperExtension first. TFileListing owns its records, and the pointers
 * it gives out last until Clear or its destruction.
 */
#include "filemanager/common/FileRecords.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

// The pictures with thumbnails of their own, and the thumbnail filter's token that switches
// each on and off: the long spellings go with their short ones.
struct TPictureExtension {
    const char* Ext;
    const char* FilterToken;
};
constexpr TPictureExtension PictureExtensions[] = {
    {".BMP", ".BMP"}, {".JPG", ".JPG"},  {".JPEG", ".JPG"}, {".GIF", ".GIF"},
    {".TIF", ".TIF"}, {".TIFF", ".TIF"}, {".PCX", ".PCX"},  {".PNG", ".PNG"},
    {".TGA", ".TGA"}, {".PCD", ".PCD"},  {".PSD", ".PSD"},  {".EPS", ".EPS"},
    {".ICO", ".ICO"}, {".CAL", ".CAL"},  {".EMF", ".EMF"},  {".WMF", ".WMF"},
};

const TPictureExtension* PictureExtension(const std::string& upperExt) {
    // Compares exactly, dot included, so the caller must pass the extension in upper case.
    for (const TPictureExtension& p : PictureExtensions)
        if (upperExt == p.Ext) return &p;
    return nullptr;
}

// 100-ns ticks between 1601-01-01 and 1970-01-01.
constexpr int64_t EpochTicks = 116444736000000000LL;

int64_t TicksOf(const struct timespec& t) {
    // Seconds count 10,000,000 ticks each and nanoseconds are cut to whole ticks: 1 s and 250 ns
    // after 1970 add 10,000,002.
    return EpochTicks + int64_t(t.tv_sec) * 10000000 + t.tv_nsec / 100;
}

void Describe(TDirEntry& entry, const struct stat& st) {
    entry.IsFolder = S_ISDIR(st.st_mode);
    entry.Size = entry.IsFolder ? 0 : int64_t(st.st_size);
    entry.WriteTime = TicksOf(st.st_mtim);
}

}  // namespace

TFileObject* TFileListing::Add(std::unique_ptr<TFileObject> record) {
    FItems.push_back(std::move(record));
    // The records are allocated one by one, so this pointer stays valid when the vector grows.
    return FItems.back().get();
}

int32_t TFileListing::IndexOfFile(const std::string& name) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Name == name) return static_cast<int32_t>(i);
    return -1;
}

std::vector<TDirEntry> ReadFolderEntries(const std::string& folder) {
    std::vector<TDirEntry> out;
    // An empty folder stays empty instead of becoming "/", which would turn a relative path into
    // one from the root.
    std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    struct stat st;
    if (base != "/" && ::stat((base + "..").c_str(), &st) == 0) {
        TDirEntry up;
        up.Name = "..";
        Describe(up, st);
        out.push_back(up);
    }
    std::error_code ec;
    // Errors go to ec rather than being thrown; the loop ends at the first one and keeps the
    // entries read so far.
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        TDirEntry entry;
        entry.Name = it->path().filename().native();
        std::string path = base + entry.Name;
        // lstat looks at the link itself, which is what lets S_ISLNK recognise it; stat would
        // already follow it.
        if (::lstat(path.c_str(), &st) != 0) continue;  // gone between reading and looking
        entry.IsLink = S_ISLNK(st.st_mode);
        struct stat target;
        // When the target can't be reached, the entry is described by the link's own size and time
        // and isn't a folder.
        if (entry.IsLink && ::stat(path.c_str(), &target) == 0)
            Describe(entry, target);
        else
            Describe(entry, st);
        out.push_back(std::move(entry));
    }
    return out;
}

std::string UpperExtension(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name == "." || name == "..") return {};
    std::string ext = name.substr(dot);
    // Changes ASCII letters only, so the other bytes of a name stay as they are whatever the
    // locale.
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return ext;
}

std::string ResolveLink(const std::string& path) {
    std::error_code ec;
    fs::path target = fs::read_symlink(path, ec);
    if (ec) return {};
    // A relative target counts from the link's folder, not the working directory: "../c.dwg" in
    // the link "/a/b/l" gives "/a/c.dwg". Only one link is followed, and the path is tidied as
    // text without looking at the disk.
    if (target.is_relative()) target = fs::path(path).parent_path() / target;
    return target.lexically_normal().native();
}

bool ExtensionInList(const std::string& upperExt, const std::string& list) {
    // Needed because find reports an empty string as found at position 0, which would put files
    // without an extension in every list.
    if (upperExt.empty()) return false;
    std::string upperList = list;
    for (char& c : upperList)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return upperList.find(upperExt) != std::string::npos;
}

bool IsNotPostScriptFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char head[19] = {};
    in.read(head, sizeof head);
    std::string_view text(head, static_cast<size_t>(in.gcount()));
    // Without a zero byte find gives npos, and substr then keeps the whole text.
    text = text.substr(0, text.find('\0'));
    return text.find("%!PS") == std::string_view::npos;
}

TFileKind GetFileKind(const std::string& folder, const std::string& name, bool dataCad, bool isLink,
                      std::string* linkTarget) {
    if (name == "." || name == "..") return fkFolder;
    std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    // Links are settled before the extension is looked at, so a link to a drawing is fkShortcut
    // and not fkDwg.
    if (isLink) {
        std::string target = ResolveLink(base + name);
        if (linkTarget) *linkTarget = target;
        std::error_code ec;
        return !target.empty() && fs::is_regular_file(target, ec) ? fkShortcut : fkFolder;
    }
    std::string ext = UpperExtension(name);
    // The length includes the dot, so ".DWG" has 4. Longer or shorter extensions can only be
    // pictures, such as ".JPEG" and ".TIFF".
    if (ext.size() != 4) return PictureExtension(ext) ? fkRaster : fkOther;
    if (dataCad && ext == ".DC5") return fkDataCad;
    if (dataCad && ext == ".BMP") {
        // A bitmap is a preview when a drawing of the same base name lies beside it: "plan.bmp"
        // looks for "plan.dc5" and "plan.DC5". Both spellings are tried since names here differ by
        // case.
        std::string dc5 = base + name.substr(0, name.size() - 4) + ".dc5";
        std::string DC5 = base + name.substr(0, name.size() - 4) + ".DC5";
        std::error_code ec;
        if (fs::exists(dc5, ec) || fs::exists(DC5, ec)) return fkDataCadPreview;
    }
    if (ext == ".DWG") return fkDwg;
    if (ext == ".DXF") return fkDxf;
    if (ext == ".DWF") return fkDwf;
    if (ext == ".PDF") return fkPdf;
    if (ext == ".ECW" && EcwRendererAvailable()) return fkEcw;
    if (ext == ".PLT") return IsNotPostScriptFile(base + name) ? fkPlot : fkOther;
    return PictureExtension(ext) ? fkRaster : fkOther;
}

std::string ThumbFilterToken(const std::string& upperExt) {
    const TPictureExtension* picture = PictureExtension(upperExt);
    return picture ? picture->FilterToken : upperExt;
}

TFileKind GetPathFileKind(const std::string& path, bool dataCad) {
    std::error_code ec;
    std::string target = path;
    if (fs::is_symlink(path, ec)) {
        target = ResolveLink(path);
        if (target.empty() || !fs::is_regular_file(target, ec)) return fkFolder;
    }
    fs::path p(target);
    // The link is already resolved, so isLink is false and the result can't be fkShortcut.
    return GetFileKind(p.parent_path().native(), p.filename().native(), dataCad, false);
}

int64_t ToFileTime(fs::file_time_type time) {
    // The file clock's epoch is left to the implementation, so the time goes through the system
    // clock, which counts from 1970, before EpochTicks is added.
    auto sys = std::chrono::file_clock::to_sys(time);
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch());
    return EpochTicks + ns.count() / 100;
}

std::chrono::system_clock::time_point FileTimeToSystem(int64_t ticks) {
    auto since = std::chrono::nanoseconds((ticks - EpochTicks) * 100);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

}  // namespace qeldesk
