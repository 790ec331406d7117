// Reading and writing a large generated XML document: a drawing-like tree of elements with
// attributes, text, entities and comments (several megabytes; small with QEL_BENCH_SMALL).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "CAD/base/XmlParser.h"

namespace {

// Built on the first call and kept until the program ends, so the benchmarks share one document
// and the returned reference stays valid.
const std::string& Document() {
    static const std::string doc = [] {
        const int entities = std::getenv("QEL_BENCH_SMALL") ? 2000 : 60000;
        std::string s =
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<dvlConverter>\r\n";
        for (int i = 0; i < entities; ++i) {
            std::string n = std::to_string(i);
            // For i = 7 the element gets Handle "$7", Point "7.25,7.5,0" and Point1
            // "7.75,-1.125,0". The &amp; here and the &lt; and &gt; in the text give the reader
            // entities to decode.
            s += "  <dvlLine Handle=\"$" + n + "\" Layer=\"Walls &amp; doors\" Color=\"1;$FF;\"";
            s += " Point=\"" + n + ".25," + n + ".5,0\" Point1=\"" + n + ".75,-1.125,0\">";
            s += "text &lt;" + n + "&gt;<!-- c -->\r\n";
            s += "    <SubEntities><dvlVertex Point=\"1,2\" Bulge=\"0.5\"/></SubEntities>\r\n";
            s += "  </dvlLine>\r\n";
        }
        s += "</dvlConverter>\r\n";
        return s;
    }();
    return doc;
}

void BM_XmlParse(benchmark::State& state) {
    const std::string& doc = Document();
    for (auto _ : state) {
        ravlin::TkwParser p;
        if (!p.LoadFromBytes(doc)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(p.ROOT().Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_XmlParse)->Unit(benchmark::kMillisecond);

void BM_XmlWrite(benchmark::State& state) {
    ravlin::TkwParser p;
    p.LoadFromBytes(Document());
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out = p.SaveToBytes();
        // The written size is known only after a save, so the last iteration's size stands for all
        // of them in the throughput figure.
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_XmlWrite)->Unit(benchmark::kMillisecond);

void BM_XmlReadAttributes(benchmark::State& state) {
    ravlin::TkwParser p;
    p.LoadFromBytes(Document());
    // Loading and finding the root stay outside the timed loop, which leaves attribute lookup and
    // point conversion as the measured work. Index 1 is meant to be dvlConverter, which follows
    // the XML declaration.
    auto* root = dynamic_cast<ravlin::TkwNode*>(p.ROOT().GetNode(1));
    for (auto _ : state) {
        double sum = 0;
        for (int32_t i = 0; i < root->ChildNodesCount(); ++i) {
            ravlin::TkwNodeSample* line = root->GetChildNode(i);
            sum += line->GetAttributeByName("Point")->ValueAsFPoint().X;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_XmlReadAttributes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
