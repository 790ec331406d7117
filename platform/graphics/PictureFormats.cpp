#include "platform/graphics/PictureFormats.h"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

struct Registry {
    std::mutex lock;
    std::vector<TPictureFormat> formats;
};

Registry& TheRegistry() {
    static Registry r;
    return r;
}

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
    if (it != r.formats.end())
        *it = std::move(format);
    else
        r.formats.push_back(std::move(format));
}

void TPicture::UnregisterGraphicClass(const void* AClassId) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    std::erase_if(r.formats, [&](const TPictureFormat& f) { return f.ClassId == AClassId; });
}

std::optional<TPictureFormat> TPicture::FindFormat(const std::string& AFileNameOrExtension) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    std::string ext = ExtensionOf(AFileNameOrExtension);
    for (const TPictureFormat& f : r.formats)
        if (f.Extension == ext) return f;
    return std::nullopt;
}

std::unique_ptr<TGraphic> TPicture::CreateGraphic(const std::string& AFileNameOrExtension) {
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
    for (const TPictureFormat& f : FileFormats()) {
        if (!out.empty()) out += '|';
        out += f.Description + " (*." + f.Extension + ")|*." + f.Extension;
    }
    return out;
}

}  // namespace platform
