/*
 * Builds the drawing database a plot is read into and answers questions about plot file names.
 * InitializeDrawing runs the base set-up first, then fills the line type section from the pattern
 * table and gives the STANDARD style its Courier font. The position of a pattern in that table
 * decides its name and its place in the section, which a reader can use as an index. StopLoading
 * passes a stop request to the reader, if one is set.
 */
#include "CAD/import/hpgl/HpglConverter.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "CAD/base/TextUtils.h"
#include "CAD/import/hpgl/HpglReader.h"
#include "CAD/model/LineType.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"

namespace ravlin {

namespace {

// The plotter's fixed line types LT -8 .. 8, in millimetres: dash, gap (negative), dot (0).
const std::initializer_list<double> kBuiltInLineTypes[kHPLineTypeKeys] = {
    {2.5, -1, 0, -1, 1, -1, 0, -1, 2.5},
    {3.5, -1, 0, -1, 0, -1, 3.5},
    {2.5, -1, 1, -1, 1, -1, 2.5},
    {3.5, -1, 1, -1, 3.5},
    {4, -1, 0, -1, 4},
    {3.5, -3, 3.5},
    {2.5, -5, 2.5},
    {0, -10},
    {0, -10},
    {0, -10},
    {6, -4},
    {7, -3},
    {8, -1, 0, -1},
    {7, -1, 1, -1},
    {5, -1, 1, -1, 1, -1},
    {7, -1, 0, -1, 0, -1},
    {5, -1, 0, -1, 1, -1, 0, -1},
};

}  // namespace

bool IsPlotFileExtension(std::string_view Ext) {
    // At most one dot is taken off, so ".plt" and "PLT" match while "..plt" does not.
    if (!Ext.empty() && Ext.front() == '.') Ext.remove_prefix(1);
    for (std::string_view known : PlotFileExtensions)
        if (SameTextAscii(known, Ext)) return true;
    return false;
}

std::string PlotLineTypeName(int32_t Number) {
    // The precision pads the digits with zeros and never cuts them: 7 gives LType_007, 1234 gives
    // LType_1234.
    char name[24];
    std::snprintf(name, sizeof name, "LType_%.3d", Number);
    return name;
}

void TkwHPGLConverter::InitializeDrawing() {
    TkwDXFConverter::InitializeDrawing();
    SetUseSHXFonts(false);
    InitializeSectionsBegin();
    for (const std::initializer_list<double>& pattern : kBuiltInLineTypes) {
        auto* lineType = MakeObject<TkwDXFLineType>();
        // The count is read before the entity is added, hence the plus one: an empty section gives
        // LType_001.
        lineType->SetName(PlotLineTypeName(GetCount(csLTypes) + 1));
        lineType->SetDashPattern({pattern.begin(), pattern.size()}, false);
        GetSection(csLTypes)->AddEntity(lineType);
        Loads(lineType);
    }
    // A text made and let go prepares the text machinery and the standard style.
    auto* probe = MakeObject<TkwDXFText>();
    Loads(probe);
    DropObject(probe);
    if (auto* style = dynamic_cast<TkwDXFStyle*>(StyleByName("STANDARD"))) {
        style->SetFontName("Courier New");
        style->SetPrimaryFont("cour.ttf");
    }
}

void TkwHPGLConverter::StopLoading() {
    // The reader pointer starts as null, and stopping then does nothing.
    if (FHPGLReader) FHPGLReader->StopReading();
}

}  // namespace ravlin
