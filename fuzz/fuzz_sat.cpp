// SAT text through the parser and its wire pictures. The first byte chooses how the lines are
// taken: bit 0 numbered from 0 (a SAT file), bit 1 plain text (else encoded drawing lines),
// bit 2 a mesher present, bit 3 an R2004 or later drawing, bit 4 through a 3DSOLID entity of a
// drawing, which loads the lines, ellipses and splines it draws, bit 5 the text whole, split
// where the parse reads it (else lines split at LF here).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "CAD/acis/SatParser.h"
#include "CAD/model/AcisEntities.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ModelClasses.h"

namespace {

struct NullSink : ravlin::TkwSatWireSink {
    void AddLoopMarker() override {}
    void AddLine(const ravlin::TFPoint&, const ravlin::TFPoint&) override {}
    void AddEllipse(const ravlin::TkwSatWireEllipse&) override {}
    void AddSpline(const ravlin::TkwSatWireSpline& s) override { (void)s.Knots.size(); }
};

void ParseInASolid(const ravlin::TkwSatData& sat) {
    static const bool registered = [] {
        ravlin::RegisterModelClasses();
        // No mesher here: the entity draws its wires.
        ravlin::SetTolvaneDisabledInProcess(true);
        return true;
    }();
    (void)registered;
    auto conv = ravlin::MakeConverter<>();
    auto* solid = conv->MakeObject<ravlin::TkwDXF3dSolid>();
    if (sat.Text.empty())
        solid->SetProprietaryData(sat.Lines);
    else
        solid->SetProprietaryText(std::string(sat.Text));
    solid->SetSATDirect(sat.SATDirect);
    solid->SetProprietaryDataDecoded(sat.Decoded);
    conv->Loads(solid);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    ravlin::TkwSatData sat;
    sat.SATDirect = flags & 1;
    sat.Decoded = flags & 2;
    if (flags & 32) sat.Text = text;
    size_t start = 0;
    while (!(flags & 32) && start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == text.npos) end = text.size();
        sat.Lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (flags & 16) {
        ParseInASolid(sat);
        return 0;
    }
    ravlin::TkwSATParser parser;
    parser.TolvaneAvailable = flags & 4;
    parser.DrawingR2004OrLater = flags & 8;
    ravlin::TkwBrepRoot root;
    NullSink sink;
    parser.Parse(sat, root, &sink);
    return 0;
}
