// The geometry of every model-space entity of the kinds decoded so far, in every corpus drawing,
// against the same entities of its DXF twin: each entity is reduced to a text of its kind and
// its values, and both drawings must give the same texts.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Rays.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Splines.h"
#include "platform/core/Streams.h"
#include "tests/CAD/dwgdxf/DxfTwinPairs.h"
#include "tests/support/Corpus.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

// from_chars takes no leading blanks, so the padding DXF writers put before numbers goes first.
// Text that is no number leaves v at 0, and anything behind the number is ignored.
double Num(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// Numbers as both sides can agree on them: six decimals, no negative zero.
std::string Fmt(double v, int decimals = 6) {
    // A value that would print as all zeros is set to plain 0, so -0.0000004 gives "0.000000" and
    // not "-0.000000", which would differ as text from the other side's zero.
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Words joined by single spaces.
std::string Words(std::initializer_list<std::string> words) {
    std::string s;
    for (const std::string& w : words) {
        // The space goes in only once there is text before it, so callers can start from a first
        // word and append in a loop with Words({s, next}).
        if (!s.empty()) s += ' ';
        s += w;
    }
    return s;
}

// Only a to z change; other bytes, such as those of UTF-8 names, stay as they are. It lets line
// type names compare without regard to ASCII case.
std::string UpperAscii(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    return s;
}

// Going through a number drops padding and decimals, so "     3" becomes "3", the form
// std::to_string gives for the counts and degrees on the DWG side.
std::string Int(std::string_view s) {
    return std::to_string(static_cast<long long>(Num(s)));
}

std::string Pt(const TFPoint& p) {
    return Fmt(p.X) + "," + Fmt(p.Y) + "," + Fmt(p.Z);
}

// Degrees in 0..360, to two decimals (insert angles are single precision).
std::string Angle(double degrees) {
    // fmod keeps the sign of its argument, so -450 gives -90 here and the next step turns it into
    // 270.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) degrees += 360.0;
    // Anything above this would round up to "360.00" and miss the "0.00" of the other side:
    // 359.997 becomes 0.
    if (degrees > 359.995) degrees = 0;
    return Fmt(degrees, 2);
}

using Texts = std::multiset<std::string>;

// --- the DXF twin ------------------------------------------------------------------------

// One entity of the twin: its kind, its group values in order, and its following vertices.
struct DxfEntity {
    std::string Kind;
    // The order of the file is kept and codes may repeat, which the polyline and spline texts need
    // to walk through their points.
    std::vector<std::pair<int32_t, std::string>> Pairs;
    // Besides being the count, a value above 0 stops ReadDxfEntities from adding pairs to this
    // entity.
    int32_t Vertices = 0;

    // The first pair with the code wins; later ones, such as the further points of a polyline, are
    // reached only by walking Pairs.
    std::string Get(int32_t code, const std::string& def = "0") const {
        for (const auto& [c, v] : Pairs)
            if (c == code) return v;
        return def;
    }
    // The default passes through text and back, so it is rounded to six decimals like the values
    // it is compared with.
    double D(int32_t code, double def = 0) const { return Num(Get(code, Fmt(def))); }
    // DXF stores y and z of a point 10 and 20 codes above x, so P(11) reads 11, 21 and 31. A
    // coordinate left out takes its part of the default.
    TFPoint P(int32_t code, TFPoint def = {}) const {
        return {D(code, def.X), D(code + 10, def.Y), D(code + 20, def.Z)};
    }
    bool PaperSpace() const { return Get(67) == "1" || Num(Get(67)) == 1; }
};

// Walks the group pairs once: first up to the ENTITIES section, then opening an entity at each
// group 0 and adding the pairs behind it, until ENDSEC.
std::vector<DxfEntity> ReadDxfEntities(const std::vector<uint8_t>& bytes) {
    std::vector<DxfEntity> out;
    qeltest::DxfTwinPairs r(bytes);
    bool inEntities = false;
    std::string last;
    while (r.Next()) {
        const std::string value = r.Value();
        if (!inEntities) {
            // The section starts where a group 2 ENTITIES follows a group 0 SECTION. Remembering
            // the last group 0 value keeps the same word under another record from starting it.
            if (r.Code() == 2 && last == "SECTION" && value == "ENTITIES") inEntities = true;
            if (r.Code() == 0) last = value;
            continue;
        }
        if (r.Code() == 0) {
            if (value == "ENDSEC") break;
            // A vertex is counted on the polyline before it. Its own pairs are dropped by the test
            // on Vertices below, else its layer and coordinates would mix with those of the
            // polyline.
            if (value == "VERTEX" && !out.empty()) {
                ++out.back().Vertices;
                continue;
            }
            if (value == "SEQEND" || value == "ATTRIB") continue;
            out.push_back({value, {}, 0});
        } else if (!out.empty() && out.back().Vertices == 0) {
            out.back().Pairs.emplace_back(r.Code(), value);
        }
    }
    return out;
}

// The text of a twin entity; empty for the kinds not compared.
std::string DxfText(const DxfEntity& e) {
    const std::string& k = e.Kind;
    if (k == "LINE") return Words({k, Pt(e.P(10)), Pt(e.P(11))});
    if (k == "POINT") return Words({k, Pt(e.P(10))});
    if (k == "CIRCLE") return Words({k, Pt(e.P(10)), Fmt(e.D(40))});
    if (k == "ARC") return Words({k, Pt(e.P(10)), Fmt(e.D(40)), Angle(e.D(50)), Angle(e.D(51))});
    // The parameters of an ellipse are radians in DXF, unlike the degrees of an arc. A full one
    // ends at 6.283185, which is 359.99998 degrees and so becomes 0 in Angle.
    if (k == "ELLIPSE")
        return Words({k, Pt(e.P(10)), Pt(e.P(11)), Fmt(e.D(40)), Angle(e.D(41) * 180 / M_PI),
                      Angle(e.D(42) * 180 / M_PI)});
    if (k == "SOLID" || k == "3DFACE") {
        std::string s = k;
        for (int32_t c : {10, 11, 12, 13}) s = Words({s, Pt(e.P(c))});
        return s;
    }
    if (k == "RAY" || k == "XLINE") return Words({k, Pt(e.P(10)), Pt(e.P(11))});
    if (k == "LWPOLYLINE") {
        std::string s = Words({k, Int(e.Get(90)), std::to_string(int(Num(e.Get(70))) & 1)});
        // Walking the pairs in file order gives x, y and then the bulge of each vertex, the order
        // DwgText builds.
        for (const auto& [c, v] : e.Pairs)
            if (c == 10 || c == 20)
                s = Words({s, Fmt(Num(v))});
            else if (c == 42)
                s = Words({s, "b" + Fmt(Num(v))});
        return s;
    }
    // Only the number of vertices and the closed bit are compared, as the pairs of the vertices
    // are not kept.
    if (k == "POLYLINE")
        return Words({k, std::to_string(e.Vertices), std::to_string(int(Num(e.Get(70))) & 1)});
    if (k == "SPLINE") {
        // A spline made from fit points may be saved with the control points made from them;
        // both run from the same first to the same last point.
        const int32_t code = Num(e.Get(73)) > 0 ? 10 : 11;
        std::vector<TFPoint> points;
        // A point is its x pair and the two pairs behind it. The bound i + 2 keeps a list cut
        // short from being read past its end.
        for (size_t i = 0; i + 2 < e.Pairs.size(); ++i)
            if (e.Pairs[i].first == code)
                points.push_back({Num(e.Pairs[i].second), Num(e.Pairs[i + 1].second),
                                  Num(e.Pairs[i + 2].second)});
        if (points.empty()) return Words({k, Int(e.Get(71))});
        return Words({k, Int(e.Get(71)), Pt(points.front()), Pt(points.back())});
    }
    if (k == "INSERT")
        return Words(
            {k, Pt(e.P(10)), Fmt(e.D(41, 1)), Fmt(e.D(42, 1)), Fmt(e.D(43, 1)), Angle(e.D(50))});
    // The DWG reader takes a table as a plain insert of its block.
    if (k == "ACAD_TABLE") return Words({"INSERT", Pt(e.P(10)), Fmt(1), Fmt(1), Fmt(1), Angle(0)});
    return {};
}

// Layer, colour and line type of a twin entity: colour 256 and line type BYLAYER when absent,
// "rgb" for a true colour.
std::string DxfCommon(const DxfEntity& e) {
    // The empty default tells a missing group 420 from one of value 0, which is a true colour too.
    const std::string color = e.Get(420, "") != "" ? "rgb" : Int(e.Get(62, "256"));
    return Words(
        {"layer=" + e.Get(8, "0"), "color=" + color, "ltype=" + UpperAscii(e.Get(6, "BYLAYER"))});
}

// --- the drawing read from DWG ------------------------------------------------------------

std::string DwgCommon(const TkwDXFEntity* e) {
    // A missing layer or line type gives "-", so it shows up as a difference in the texts instead
    // of a null access.
    const TkwColorCAD c = e->ColorCAD();
    const std::string color = c.Active == acIndexColor ? std::to_string(c.Color) : "rgb";
    return Words({"layer=" + (e->Layer() ? e->Layer()->Name() : std::string("-")), "color=" + color,
                  "ltype=" + (e->LineType() ? UpperAscii(e->LineType()->Name()) : "-")});
}

// The casts are tried from top to bottom and the first to succeed decides, so a class derived from
// another one tested here has to stand before it. An entity that matches none gives an empty text,
// which the test leaves out.
std::string DwgText(const TkwDXFEntity* e) {
    // An insert names its block after its kind.
    const std::string k = e->EntName().substr(0, e->EntName().find(' '));
    if (auto* s = dynamic_cast<const TkwDXFSolid*>(e)) {
        std::string t = k == "3DFACE" ? k : "SOLID";
        for (const TFPoint& p : {s->Point(), s->Point1(), s->Point2(), s->Point3()})
            t = Words({t, Pt(p)});
        return t;
    }
    if (auto* r = dynamic_cast<const TkwDXFRay*>(e))
        return Words({k, Pt(r->StartPoint()), Pt(r->Direction())});
    if (auto* l = dynamic_cast<const TkwDXFLine*>(e))
        return Words({k, Pt(l->Point()), Pt(l->Point1())});
    if (auto* p = dynamic_cast<const TkwDXFPoint*>(e)) return Words({k, Pt(p->Point())});
    if (auto* el = dynamic_cast<const TkwDXFEllipse*>(e))
        return Words({k, Pt(el->Point()), Pt(el->RadPt()), Fmt(el->Ratio()),
                      Angle(el->StartAngle()), Angle(el->EndAngle())});
    if (auto* a = dynamic_cast<const TkwDXFArc*>(e))
        return Words(
            {k, Pt(a->Point()), Fmt(a->Radius()), Angle(a->StartAngle()), Angle(a->EndAngle())});
    if (auto* c = dynamic_cast<const TkwDXFCircle*>(e))
        return Words({k, Pt(c->Point()), Fmt(c->Radius())});
    if (auto* lw = dynamic_cast<const TkwDXFLWPolyline*>(e)) {
        std::string s =
            Words({k, std::to_string(lw->VertexCount()), std::to_string(lw->Closed() ? 1 : 0)});
        for (int32_t i = 0; i < lw->VertexCount(); ++i) {
            const TkwDXFVertex* v = lw->GetVertex(i);
            s = Words({s, Fmt(v->Point().X), Fmt(v->Point().Y)});
            // A zero bulge is left out, so a straight segment adds only its x and y.
            if (v->Bulge() != 0) s = Words({s, "b" + Fmt(v->Bulge())});
        }
        return s;
    }
    if (auto* pl = dynamic_cast<const TkwDXFPolyline*>(e))
        return Words({k, std::to_string(pl->VertexCount()), std::to_string(pl->Closed() ? 1 : 0)});
    // A leader is a spline of the model, but no kind this comparison reads from the twin.
    if (auto* sp = dynamic_cast<const TkwDXFSpline*>(e); sp && k != "LEADER") {
        // Control points are preferred and fit points used when there are none, the same choice
        // DxfText makes by group 73.
        const bool controls = sp->ControlCount() > 0;
        const int32_t n = controls ? sp->ControlCount() : sp->FitCount();
        const auto at = [&](int32_t i) {
            return controls ? sp->GetControlPoint(i) : sp->GetFitPoint(i);
        };
        if (n == 0) return Words({k, std::to_string(sp->Degree())});
        return Words({k, std::to_string(sp->Degree()), Pt(at(0)), Pt(at(n - 1))});
    }
    if (auto* in = dynamic_cast<const TkwDXFInsert*>(e))
        if (k == "INSERT")
            return Words({k, Pt(in->Point()), Fmt(in->Scale().X), Fmt(in->Scale().Y),
                          Fmt(in->Scale().Z), Angle(in->Angle())});
    return {};
}

}  // namespace

TEST(DwgEntitiesCorpus, ModelSpaceEntitiesMatchTheDxfTwin) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterModelClasses();
    int twins = 0;
    qeltest::VersionTally checked;
    for (const auto& path : files) {
        const fs::path twin = qeltest::DxfTwinOf(path);
        // Drawings without a twin or older than R13 are passed over before they are counted, so
        // they appear in neither twins nor the tally.
        if (twin.empty() || qeltest::DwgBeforeR13(qeltest::DwgVersionText(path))) continue;
        SCOPED_TRACE(path.string());
        ++twins;
        checked.Add(qeltest::DwgVersionText(path));
        Texts expected;
        for (const DxfEntity& e : ReadDxfEntities(platform::ReadFileBytes(twin))) {
            const std::string t = DxfText(e);
            // Paper-space entities are dropped here because the DWG side reads the model-space
            // block alone.
            if (!t.empty() && !e.PaperSpace()) expected.insert(Words({t, DxfCommon(e)}));
        }
        const std::vector<uint8_t> file = platform::ReadFileBytes(path);
        auto conv = MakeConverter<TkwDWGConverter>();
        const TdwgLoadResult result = LoadDwg(*conv, file);
        EXPECT_EQ(result.Warning, "");
        Texts read;
        const TkwDXFEntity* model = conv->ModelSpaceBlock();
        // A null block ends the whole test, with the remaining drawings unread, since the loop
        // below dereferences it.
        ASSERT_NE(model, nullptr);
        for (int32_t i = 0; i < model->Count(); ++i) {
            const std::string t = DwgText(model->GetEntity(i));
            if (!t.empty()) read.insert(Words({t, DwgCommon(model->GetEntity(i))}));
        }
        // With nothing expected the first loop below would check nothing, so an empty twin text
        // set is a failure in itself.
        EXPECT_FALSE(expected.empty());
        // Both directions are needed: this loop finds texts missing or too few in the DWG, the
        // next those only the DWG has. Comparing counts catches repeats: two equal lines against
        // one give 1 against 2.
        for (const std::string& t : expected) EXPECT_EQ(read.count(t), expected.count(t)) << t;
        for (const std::string& t : read)
            EXPECT_EQ(expected.count(t), read.count(t)) << "not in the twin: " << t;
    }
    // With no pair compared the test reports itself skipped, not passed.
    if (twins == 0) GTEST_SKIP() << "no DWG file with a DXF twin in the corpus";
    std::cout << "[ corpus   ] DWG files with a DXF twin: " << checked.Text() << "\n";
    RecordProperty("versions", checked.Text());
}
