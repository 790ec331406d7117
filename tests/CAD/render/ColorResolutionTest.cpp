/*
 * Checks the colour an entity is finally drawn in, given the background, the draw mode and whether
 * it is being printed. Each table row sets an index on one shared line, builds fresh settings and
 * compares the result of EntityDrawColor. Rows that differ in a single setting show which
 * condition decides.
 */
#include "CAD/render/ColorResolution.h"

#include <gtest/gtest.h>

#include "CAD/base/Colors.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"

using namespace ravlin;

namespace {

TkwColorCAD Index(int32_t i) {
    return {acIndexColor, static_cast<uint32_t>(i), {}};
}

uint32_t Palette(int32_t i) {
    return ACIIndexToColor(i);
}

TEST(EntityDrawColor, IndexesNearTheBackgroundTurnToTheContrastingGrey) {
    // Index 250 on its own colour turns grey, while 249 on its own colour stays, so equality with
    // the background is not enough. Printing keeps index 255 even on white.
    const uint32_t grey = 0xB2B2B2;
    struct Case {
        int32_t index;
        uint32_t background;
        TkwDXFDrawMode mode;
        TkwPrintMode printing;
        uint32_t drawn;
    } cases[] = {
        {255, 0xFFFFFF, dmNormal, pntNone, grey},
        {255, 0x000000, dmNormal, pntNone, Palette(255)},
        {7, 0xFFFFFF, dmNormal, pntNone, ColorValueForeground},
        {250, Palette(250), dmNormal, pntNone, grey},
        {254, Palette(254), dmNormal, pntNone, grey},
        {249, Palette(249), dmNormal, pntNone, Palette(249)},
        {255, 0xFFFFFF, dmNormal, pntPrint, Palette(255)},
        {1, 0xFFFFFF, dmBlack, pntNone, 0x000000},
    };
    FreeEntityClassRegistry();
    // The classes have to be registered before the converter and the line are made.
    RegisterModelClasses();
    TkwConverterRef<> conv = MakeConverter<>();
    conv->InitializeSectionsBegin();
    // The colour an entity resolves to needs a layer to stand on.
    auto line = MakeEntity<TkwDXFLine>();
    line->SetLayer(conv->LayerByName("DRAWING"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        line->SetColorCAD(Index(c.index));
        TkwColorSettings s;
        s.DrawMode = c.mode;
        s.Printing = c.printing;
        s.BackgroundColor = c.background;
        s.DefaultDrawColor = 0;
        s.ContrastColor = grey;
        EXPECT_EQ(EntityDrawColor(line.get(), nullptr, s), c.drawn);
    }
    // The line goes first, then its converter, and the registry only after both.
    line.reset();
    conv.reset();
    FreeEntityClassRegistry();
}

}  // namespace
