// Binary ACIS data through the converter to SAT text, and that text through the parser; then
// the records the converter writes for a parse through the parser, which must draw the same.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "CAD/acis/SatBinToText.h"
#include "CAD/acis/SatParser.h"

namespace {

// What the parse draws, every double's bits mixed in.
struct HashSink : ravlin::TkwSatWireSink {
    uint64_t Hash = 0;
    void Mix(double x) { Hash = (Hash ^ std::bit_cast<uint64_t>(x)) * 0x100000001B3ull; }
    void Mix(const ravlin::TFPoint& p) {
        Mix(p.X);
        Mix(p.Y);
        Mix(p.Z);
    }
    void AddLoopMarker() override { Mix(1.0); }
    void AddLine(const ravlin::TFPoint& a, const ravlin::TFPoint& b) override {
        Mix(a);
        Mix(b);
    }
    void AddEllipse(const ravlin::TkwSatWireEllipse& e) override {
        Mix(e.Center);
        Mix(e.EndPoint);
        Mix(e.Ratio);
        Mix(e.StartAngle);
        Mix(e.EndAngle);
    }
    void AddSpline(const ravlin::TkwSatWireSpline& s) override {
        for (double k : s.Knots) Mix(k);
        for (const ravlin::TFPoint& p : s.Controls) Mix(p);
        for (double w : s.Weights) Mix(w);
    }
};

uint64_t ParseHash(const ravlin::TkwSatData& sat) {
    ravlin::TkwSATParser parser;
    ravlin::TkwBrepRoot root;
    HashSink sink;
    sink.Mix(parser.Parse(sat, root, &sink) ? 2.0 : 3.0);
    return sink.Hash;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ravlin::TkwSATBinToTxtConv conv(data, size);
    if (!conv.Convert(' ', '#')) return 0;
    (void)conv.SatText();
    ravlin::TkwSatData sat;
    sat.Lines = conv.SatStrings();
    sat.Decoded = true;
    const uint64_t fromLines = ParseHash(sat);
    ravlin::TkwSatMarkedRecords records;
    if (!conv.ConvertForParse(' ', '#', records)) __builtin_trap();
    ravlin::TkwSatData marked;
    marked.Decoded = true;
    marked.Marked = &records;
    if (ParseHash(marked) != fromLines) __builtin_trap();
    return 0;
}
