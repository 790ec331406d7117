/*
 * Prepares a drawing database for SVG content and keeps two tables keyed by id, one for clip
 * outlines and one for paint servers. Both order their keys with the same comparison, and lookups
 * search by string view without building a string. CreateDefinitionGroup works on such a database
 * and adds its two blocks to the blocks section when there is one.
 */
#include "CAD/import/svg/SvgConverter.h"

#include "CAD/base/TextUtils.h"
#include "CAD/import/svg/SvgGroups.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/StyleFills.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"

namespace ravlin {

TkwSVGConverter::TkwSVGConverter() = default;
TkwSVGConverter::~TkwSVGConverter() = default;

bool TkwSVGConverter::NoCaseLess::operator()(std::string_view a, std::string_view b) const {
    return CompareTextAscii(a, b) < 0;
}

void TkwSVGConverter::InitializeDrawing() {
    TkwDXFConverter::InitializeDrawing();
    SetUseSHXFonts(false);
    InitializeSectionsBegin();
    // A text made and let go prepares the text machinery and the standard style.
    auto* probe = MakeObject<TkwDXFText>();
    Loads(probe);
    DropObject(probe);
    // Edits the style at index 0 in place; if it is absent or of another type, the fonts stay as
    // they were.
    if (auto* style = dynamic_cast<TkwDXFStyle*>(GetStyle(0))) {
        style->SetFontName("Arial");
        style->SetPrimaryFont("arial.ttf");
    }
}

const TkwSvgOutlines* TkwSVGConverter::FindClipOutlines(std::string_view id) const {
    auto it = FClipPolyPolylines.find(id);
    return it == FClipPolyPolylines.end() ? nullptr : &it->second;
}

void TkwSVGConverter::AddClipOutlines(std::string_view id, TkwSvgOutlines outlines) {
    // Ids may repeat; the first stored stays the one found.
    FClipPolyPolylines.emplace_hint(FClipPolyPolylines.upper_bound(id), std::string(id),
                                    std::move(outlines));
}

bool TkwSVGConverter::HasPaintServer(std::string_view id) const {
    return FGradientStyles.find(id) != FGradientStyles.end();
}

// Null means either an unknown id or one reserved without a fill; HasPaintServer tells the two
// apart.
const TkwCADStyleFill* TkwSVGConverter::PaintServer(std::string_view id) const {
    auto it = FGradientStyles.find(id);
    return it == FGradientStyles.end() ? nullptr : it->second.get();
}

TkwCADStyleFill* TkwSVGConverter::AddPaintServer(std::string_view id,
                                                 std::unique_ptr<TkwCADStyleFill> fill) {
    auto [it, added] = FGradientStyles.try_emplace(std::string(id), nullptr);
    // Moves the fill only into an empty slot. If "Grad" holds one, adding "grad" destroys the new
    // fill on return, so callers must continue with the returned pointer.
    if (!it->second) it->second = std::move(fill);
    return it->second.get();
}

void TkwSVGConverter::BeforeDestroy() {
    FGradientStyles.clear();
    TkwDXFConverter::BeforeDestroy();
}

TkwSVGGroup* CreateDefinitionGroup(TkwSVGConverter& converter) {
    TkwDXFGroup* blocks = converter.GetSection(csBlocks);
    auto* group = converter.MakeObject<TkwSVGGroup>();
    group->SetID("*DEFS");
    if (TkwDXFBlock* own = group->OwnBlock()) {
        own->SetName("*DEFS");
        own->SetFlags(TkwDXFBlock::FlagAnonymous);
        if (blocks) blocks->AddEntity(own);
    }
    TkwOwned<TkwDXFBlock> made = MakeBlock();
    made->AttachConverter(&converter);
    made->SetName("*BLOCK_DEF");
    made->SetFlags(TkwDXFBlock::FlagAnonymous);
    // Taken before the move, which leaves the owning handle empty.
    TkwDXFBlock* holder = made.get();
    converter.Adopt(std::move(made));
    if (blocks) blocks->AddEntity(holder);
    holder->AddEntity(group);
    return group;
}

}  // namespace ravlin
