/*
 * Keeps a process-wide table from file extension to graphic factory, and implements the picture
 * object that uses it. Loading finds the factory by extension, while copying finds it by the class
 * of an existing graphic, which the table learns by trying factories. The picture hooks the
 * graphic it holds, so that the graphic's changes and progress reach the picture's own events. The
 * table is guarded by one lock, which is released before a factory is called.
 */
#include "platform/graphics/PictureFormats.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <typeindex>
#include <utility>

#include "platform/graphics/Clipboard.h"

namespace platform {

namespace {

// The two vectors run in parallel: entry i of one belongs to entry i of the other, so both must
// grow and shrink together under the lock.
struct Registry {
    std::mutex lock;
    std::vector<TPictureFormat> formats;
    // The class each format's factory makes, learnt on the first request that needs it.
    std::vector<std::optional<std::type_index>> classes;
};

// Made on the first call, so formats can be registered during static initialisation, whatever the
// order of the source files.
Registry& TheRegistry() {
    static Registry r;
    return r;
}

// The folder is cut off first, so that a dot in its name is not taken for the extension:
// "a.b/Photo.PCX" gives "pcx", and "a.b/readme" gives "readme". A name without a dot comes back
// whole, which lets callers pass a bare extension. Only A to Z are lowered, independent of the
// locale.
std::string ExtensionOf(const std::string& name) {
    std::string ext = name;
    size_t slash = ext.find_last_of("/\\");
    if (slash != std::string::npos) ext = ext.substr(slash + 1);
    size_t dot = ext.rfind('.');
    if (dot != std::string::npos) ext = ext.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
    });
    return ext;
}

}  // namespace

void TPicture::RegisterFileFormat(const std::string& AExtension, const std::string& ADescription,
                                  TGraphicFactory AFactory, const void* AClassId) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    std::string ext = ExtensionOf(AExtension);
    auto it = std::find_if(r.formats.begin(), r.formats.end(),
                           [&](const TPictureFormat& f) { return f.Extension == ext; });
    TPictureFormat format{ext, ADescription, std::move(AFactory), AClassId};
    if (it != r.formats.end()) {
        // The new factory may make another class, so what was learnt about the old one is
        // forgotten.
        r.classes[size_t(it - r.formats.begin())].reset();
        *it = std::move(format);
    } else {
        r.formats.push_back(std::move(format));
        r.classes.emplace_back();
    }
}

void TPicture::UnregisterGraphicClass(const void* AClassId) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    // Runs from the back, so that erasing does not shift entries still to be visited. A null id
    // matches the formats registered without one.
    for (size_t i = r.formats.size(); i-- > 0;)
        if (r.formats[i].ClassId == AClassId) {
            r.formats.erase(r.formats.begin() + ptrdiff_t(i));
            r.classes.erase(r.classes.begin() + ptrdiff_t(i));
        }
}

// Returns a copy, which stays valid when the format is later replaced or removed.
std::optional<TPictureFormat> TPicture::FindFormat(const std::string& AFileNameOrExtension) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    std::string ext = ExtensionOf(AFileNameOrExtension);
    for (const TPictureFormat& f : r.formats)
        if (f.Extension == ext) return f;
    return std::nullopt;
}

std::unique_ptr<TGraphic> TPicture::CreateGraphic(const std::string& AFileNameOrExtension) {
    // The factory is copied out and called after the block has released the lock, because a
    // std::mutex cannot be locked again by the thread that holds it.
    TGraphicFactory factory;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> hold(r.lock);
        std::string ext = ExtensionOf(AFileNameOrExtension);
        for (const TPictureFormat& f : r.formats)
            if (f.Extension == ext) factory = f.Factory;
    }
    return factory ? factory() : nullptr;
}

std::vector<TPictureFormat> TPicture::FileFormats() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.formats;
}

std::string TPicture::GraphicFilter() {
    std::string out;
    // FileFormats returns a snapshot, so the text is built without holding the lock.
    for (const TPictureFormat& f : FileFormats()) {
        if (!out.empty()) out += '|';
        out += f.Description + " (*." + f.Extension + ")|*." + f.Extension;
    }
    return out;
}

// If the class is already known, only its factory runs. Otherwise the formats with no learnt class
// are tried in turn and their classes noted, so a first request may make and discard graphics of
// other classes, and later ones go straight to the right factory.
std::unique_ptr<TGraphic> TPicture::CreateGraphicLike(const TGraphic& AGraphic) {
    const std::type_index wanted(typeid(AGraphic));
    Registry& r = TheRegistry();
    // Factories run outside the lock: making a graphic may reach the registry itself.
    std::vector<std::pair<std::string, TGraphicFactory>> untried;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        for (size_t i = 0; i < r.formats.size(); ++i) {
            if (r.classes[i] == wanted) {
                // Replaces the candidates gathered so far: one certain factory is enough.
                untried.assign(1, {r.formats[i].Extension, r.formats[i].Factory});
                break;
            }
            if (!r.classes[i]) untried.emplace_back(r.formats[i].Extension, r.formats[i].Factory);
        }
    }
    for (auto& [ext, factory] : untried) {
        std::unique_ptr<TGraphic> g = factory ? factory() : nullptr;
        if (!g) continue;
        const TGraphic& sample = *g;
        const std::type_index made(typeid(sample));
        {
            std::lock_guard<std::mutex> hold(r.lock);
            // Looked up again by extension, which is unique in the table, because indices may have
            // shifted while the lock was free.
            for (size_t i = 0; i < r.formats.size(); ++i)
                if (r.formats[i].Extension == ext) r.classes[i] = made;
        }
        if (made == wanted) return g;
    }
    return nullptr;
}

std::unique_ptr<TGraphic> CopyGraphic(const TGraphic& Source) {
    std::unique_ptr<TGraphic> copy = TPicture::CreateGraphicLike(Source);
    if (!copy) throw EInvalidGraphic("Cannot copy a graphic of an unregistered class");
    copy->Assign(&Source);
    return copy;
}

// ----- the picture object

TPicture::~TPicture() = default;

// The handler is read when progress arrives, so one set after loading began is still called. The
// function holds the picture's address, so the graphic must not report progress once the picture
// is gone.
TGraphic::TProgressEvent TPicture::ProgressRelay() {
    return [this](TGraphic* Sender, TProgressStage Stage, uint8_t Percent, bool Redraw,
                  const TRect& R, const std::string& Msg) {
        if (OnProgress) OnProgress(Sender, Stage, Percent, Redraw, R, Msg);
    };
}

// Overwrites the handlers the graphic came with.
void TPicture::Hook(TGraphic& G) {
    G.OnChange = [this](TGraphic*) { Changed(); };
    G.OnProgress = ProgressRelay();
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> Value) {
    if (Value) Hook(*Value);
    // The old graphic goes only after the new one is in place: its owner may still look at it.
    std::unique_ptr<TGraphic> old = std::exchange(FGraphic, std::move(Value));
    Changed();
}

void TPicture::AssignGraphic(const TGraphic* Value) {
    if (!Value) {
        SetGraphic(nullptr);
        return;
    }
    // The copy is made first, so if it throws, the picture keeps its old graphic and tells of no
    // change.
    SetGraphic(CopyGraphic(*Value));
}

void TPicture::LoadFromFile(const std::string& FileName) {
    std::unique_ptr<TGraphic> g = CreateGraphic(FileName);
    if (!g)
        throw EInvalidGraphic("Unknown picture file extension (." + ExtensionOf(FileName) + ")");
    // Changes during the read are the reader's own; only progress is passed on.
    g->OnProgress = ProgressRelay();
    g->LoadFromFile(FileName);
    // Only now is the change handler attached, so a load gives its owner one notification, sent by
    // SetGraphic.
    SetGraphic(std::move(g));
}

void TPicture::Changed() {
    if (OnChange) OnChange(this);
}

}  // namespace platform
