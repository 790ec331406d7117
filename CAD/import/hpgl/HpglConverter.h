#pragma once
// The drawing database of plot files: made with the plotter's 17 line types and a Courier text
// style, and able to stop the read that fills it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "CAD/model/Converter.h"

namespace ravlin {

class TkwHPGLReader;

// The extensions plot files go by, lower case without the dot.
inline constexpr std::array<std::string_view, 18> PlotFileExtensions = {
    "pcl", "plt", "hgl",  "hg",    "hpg", "plo", "hp",  "hpp", "hp1",
    "hp2", "hp3", "hpgl", "hpgl2", "gl",  "gl2", "prn", "spl", "rtl"};

// True for one of those extensions, with or without its dot, in any letter case.
bool IsPlotFileExtension(std::string_view Ext);

// "LType_" and the number in three digits.
std::string PlotLineTypeName(int32_t Number);

class TkwHPGLConverter : public TkwDXFConverter {
public:
    TkwHPGLConverter() = default;

    // The sections, the built-in line types LType_001 .. LType_017 and the STANDARD style in
    // "Courier New".
    void InitializeDrawing() override;
    // Moves the read in progress to the end of its data.
    void StopLoading() override;

    TkwHPGLReader* HPGLReader() const { return FHPGLReader; }
    void SetHPGLReader(TkwHPGLReader* Value) { FHPGLReader = Value; }

private:
    TkwHPGLReader* FHPGLReader = nullptr;
};

}  // namespace ravlin
