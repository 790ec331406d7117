#pragma once
// The SVG reader: parses a document with the library's XML parser into SVG node objects and
// turns them into elements of the SVG drawing model inside a TkwSVGConverter. It also serves
// the nodes: the style sheet, the units of lengths, reference look-up and progress.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/XmlParser.h"
#include "platform/core/Exception.h"

namespace platform {
class TStream;
}

namespace ravlin {

class TkwCADStyleFill;
class TkwDXFBlock;
class TkwSVGContainer;
class TkwSVGConverter;
class TkwSVGGroup;
class TsvgNode;

class EsvgParsedError : public platform::Exception {
public:
    EsvgParsedError() : platform::Exception("Parsing error") {}
};

class EsvgLoadError : public platform::Exception {
public:
    EsvgLoadError() : platform::Exception("Loading error") {}
};

// The screen the percentages of a document without a size refer to, and its resolution.
inline constexpr double kSvgScreenWidth = 1024;
inline constexpr double kSvgScreenHeight = 768;

// The factor that turns a number with the unit into user units (96 per inch). Percentages are
// of the size (axis 0 its width, 1 its height, 2 its diagonal over the square root of 2); em is
// the font size; ex is no unit.
double SvgUnitFactor(TkwUnitsOfMeasurements unit, int32_t axis, double fontSize,
                     const TF2DPoint& percentBase);

class TsvgReader {
public:
    TsvgReader(TkwSVGConverter& converter, platform::TStream* stream);
    virtual ~TsvgReader();
    TsvgReader(const TsvgReader&) = delete;
    TsvgReader& operator=(const TsvgReader&) = delete;

    TkwSVGConverter& Conv() const { return FConv; }
    TkwSVGGroup* Defs() const { return FDefs; }

    // ----- the style sheet: one line "key=declarations" a rule, sorted, no line twice
    // The declarations of the first rule of the key in sorted order; false when none has it.
    bool FindStyleRule(std::string_view key, std::string& declarations) const;
    void AddStyleRule(std::string_view key, std::string_view declarations);
    const std::set<std::string>& Styles() const { return FStyles; }

    // ----- units
    double UnitFactor(TkwUnitsOfMeasurements unit, int32_t axis, double fontSize) const;
    // The outermost svg's width and height: the base of percentages inside it.
    void SetDocumentSize(const TF2DPoint& size);
    const std::optional<TF2DPoint>& DocumentSize() const { return FSVGSize; }

    // The attribute queue lent to a node while it applies its attributes.
    std::vector<std::pair<TkwNodeSample*, TkwTagID>>& GetBufferList(size_t capacity);

    // Progress: stage, done, count.
    TkwProgressEvent OnProgress;
    bool IsStopped() const;
    void SetMessage(std::string_view text);

private:
    TkwSVGConverter& FConv;
    TkwSVGGroup* FDefs = nullptr;
    platform::TStream* FStream = nullptr;
    std::set<std::string> FStyles;
    std::optional<TF2DPoint> FSVGSize;
    std::vector<std::pair<TkwNodeSample*, TkwTagID>> FBufferList;
};

}  // namespace ravlin
