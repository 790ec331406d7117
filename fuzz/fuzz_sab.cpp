// Binary ACIS data through the converter to SAT text, and that text through the parser.
#include <cstddef>
#include <cstdint>

#include "CAD/acis/SatBinToText.h"
#include "CAD/acis/SatParser.h"

namespace {

struct NullSink : ravlin::TkwSatWireSink {
    void AddLoopMarker() override {}
    void AddLine(const ravlin::TFPoint&, const ravlin::TFPoint&) override {}
    void AddEllipse(const ravlin::TkwSatWireEllipse&) override {}
    void AddSpline(const ravlin::TkwSatWireSpline&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ravlin::TkwSATBinToTxtConv conv(data, size);
    if (!conv.Convert(' ', '#')) return 0;
    (void)conv.SatText();
    ravlin::TkwSatData sat;
    sat.Lines = conv.SatStrings();
    sat.Decoded = true;
    ravlin::TkwSATParser parser;
    ravlin::TkwBrepRoot root;
    NullSink sink;
    parser.Parse(sat, root, &sink);
    return 0;
}
