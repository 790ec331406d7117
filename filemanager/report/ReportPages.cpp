/*
 * Builds up a recorded report page by page and hands the pages out again for replay. Commands go
 * to the newest page, so NewPage, or AddSimple with ckNewPage, has to come first; a command added
 * before that is dropped. The pages own their commands, while the font records live in a cache
 * beside them.
 */
#include "filemanager/report/ReportPages.h"

#include "platform/graphics/DibBitmap.h"

namespace qeldesk {

TMWGraphic::TMWGraphic(float left, float top, float width, float height)
    : TMWPrintCommand(ckGraphic), Left(left), Top(top), Width(width), Height(height) {}

TMWGraphic::~TMWGraphic() = default;

TMWPages::TMWPages() = default;
TMWPages::~TMWPages() = default;

const TMWPageList* TMWPages::GetPage(int32_t n) const {
    if (n < 1 || n > PageCount()) return nullptr;
    return &FPages[size_t(n - 1)];
}

void TMWPages::AddCommand(std::unique_ptr<TMWPrintCommand> command) {
    if (!FPages.empty()) FPages.back().push_back(std::move(command));
}

void TMWPages::AddSimple(uint8_t kind) {
    if (kind == ckNewPage)
        NewPage();
    else
        AddCommand(std::make_unique<TMWPrintCommand>(kind));
}

void TMWPages::AddValues(uint8_t kind, std::vector<double> values) {
    AddCommand(std::make_unique<TMWValues>(kind, std::move(values)));
}

const fontrec* TMWPages::FindFont(const std::string& name, int32_t size, uint8_t style,
                                  int32_t color) {
    auto [first, last] = FFonts.equal_range(name);
    for (auto it = first; it != last; ++it)
        if (it->second->Size == size && it->second->Style == style && it->second->Color == color)
            return it->second.get();
    // The record sits on the heap, so the pointer handed out stays valid while the map grows.
    auto rec = std::make_unique<fontrec>(fontrec{name, size, style, color});
    return FFonts.emplace(name, std::move(rec))->second.get();
}

}  // namespace qeldesk
