#include "CAD/import/svg/SvgReader.h"

#include <cmath>

#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgGroups.h"
#include "CAD/import/svg/SvgRoutines.h"

namespace ravlin {

double SvgUnitFactor(TkwUnitsOfMeasurements unit, int32_t axis, double fontSize,
                     const TF2DPoint& percentBase) {
    switch (unit) {
        case umPR: {
            const double w = percentBase.X, h = percentBase.Y;
            if (axis == 0) return w * 0.01;
            if (axis == 1) return h * 0.01;
            const double d = w * w + h * h;
            return d > 1e-9 ? std::sqrt(d) * 0.01 / std::sqrt(2.0) : 0;
        }
        case umMM:
            return 96 / 25.4;
        case umCM:
            return 960 / 25.4;
        case umM:
            return 96000 / 25.4;
        case umIN:
            return 96;
        case umPT:
            return 96.0 / 72;
        case umPC:
            return 16;
        case umEM:
            return fontSize;
        default:
            return 1;
    }
}

TsvgReader::TsvgReader(TkwSVGConverter& converter, platform::TStream* stream)
    : FConv(converter), FStream(stream) {
    FDefs = CreateDefinitionGroup(converter);
}

TsvgReader::~TsvgReader() {
    FConv.FMsg.clear();
}

bool TsvgReader::FindStyleRule(std::string_view key, std::string& declarations) const {
    std::string prefix(key);
    prefix += '=';
    auto it = FStyles.lower_bound(prefix);
    if (it == FStyles.end() || it->compare(0, prefix.size(), prefix) != 0) return false;
    declarations = it->substr(prefix.size());
    return true;
}

void TsvgReader::AddStyleRule(std::string_view key, std::string_view declarations) {
    std::string line(key);
    line += '=';
    line += declarations;
    FStyles.insert(std::move(line));
}

double TsvgReader::UnitFactor(TkwUnitsOfMeasurements unit, int32_t axis, double fontSize) const {
    return SvgUnitFactor(unit, axis, fontSize,
                         FSVGSize.value_or(TF2DPoint{kSvgScreenWidth, kSvgScreenHeight}));
}

void TsvgReader::SetDocumentSize(const TF2DPoint& size) {
    SetOptionalPoint(FSVGSize, size);
}

std::vector<std::pair<TkwNodeSample*, TkwTagID>>& TsvgReader::GetBufferList(size_t capacity) {
    FBufferList.clear();
    FBufferList.reserve(capacity);
    return FBufferList;
}

bool TsvgReader::IsStopped() const {
    return FConv.Stopped();
}

void TsvgReader::SetMessage(std::string_view text) {
    FConv.FMsg = text;
}

}  // namespace ravlin
