// Binary ACIS data parsed from the records written for the parse must give what its SAT text
// gives: the same tree, wire pictures and result, whatever the numbers and however the data ends.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "CAD/acis/SatBinToText.h"
#include "CAD/acis/SatParser.h"
#include "tests/CAD/acis/SabWriter.h"
#include "tests/CAD/acis/SatSamples.h"

namespace {

using namespace ravlin;
using qeltest::SabWriter;

// %a writes a double exactly in hexadecimal and tells -0 from 0, so equal texts mean equal
// coordinates where a rounded decimal could hide a difference.
void AddPoint(std::string& out, const TFPoint& p) {
    char s[120];
    std::snprintf(s, sizeof s, " %a,%a,%a", p.X, p.Y, p.Z);
    out += s;
}

void AddNumber(std::string& out, double x) {
    char s[40];
    std::snprintf(s, sizeof s, " %a", x);
    out += s;
}

void AddCurve(std::string& out, const TkwBrepCurve* c) {
    if (!c) {
        out += " none";
        return;
    }
    // The type name goes first, so two curves of different classes differ even when their numbers
    // agree. A curve of a class not handled below adds only its name and range.
    out += typeid(*c).name();
    AddNumber(out, c->FRangeaA);
    AddNumber(out, c->FRangeaB);
    if (auto* s = dynamic_cast<const TkwBrepStraightCurve*>(c)) {
        AddPoint(out, s->FRoot);
        AddPoint(out, s->FDirection);
    } else if (auto* e = dynamic_cast<const TkwBrepEllipsCurve*>(c)) {
        AddPoint(out, e->FCenter);
        AddPoint(out, e->FNormal);
        AddPoint(out, e->FMajorAxis);
        AddNumber(out, e->FRadiusRatio);
    } else if (auto* x = dynamic_cast<const TkwBrepExactCurve*>(c)) {
        for (const TFPoint& p : x->Bs3Curve().FControlPoints) AddPoint(out, p);
        for (double k : x->Bs3Curve().FKnots) AddNumber(out, k);
    }
}

// Everything a parse gives, doubles to the bit.
struct SabParsed {
    bool Ok = false;
    std::string Text;
};

// Writes the wire calls as text in the order they come. It keeps a reference, so the string must
// outlive the sink.
struct SabTextSink : TkwSatWireSink {
    std::string& Out;
    explicit SabTextSink(std::string& out) : Out(out) {}
    void AddLoopMarker() override { Out += "\nmarker"; }
    void AddLine(const TFPoint& a, const TFPoint& b) override {
        Out += "\nline";
        AddPoint(Out, a);
        AddPoint(Out, b);
    }
    void AddEllipse(const TkwSatWireEllipse& e) override {
        Out += "\nellipse";
        AddPoint(Out, e.Center);
        AddNumber(Out, e.Ratio);
        AddNumber(Out, e.EndAngle);
    }
    void AddSpline(const TkwSatWireSpline& s) override {
        Out += "\nspline " + std::to_string(s.Degree);
        for (const TFPoint& p : s.Controls) AddPoint(Out, p);
        for (double k : s.Knots) AddNumber(Out, k);
    }
};

// Parses the data and writes the resulting tree and wires as one text. The text is built whatever
// Parse returns, so trees left by a failed parse are compared too.
SabParsed ParseSab(const TkwSatData& data) {
    SabParsed r;
    TkwBrepRoot root;
    std::string wires;
    SabTextSink sink(wires);
    TkwSATParser parser;
    r.Ok = parser.Parse(data, root, &sink);
    for (const auto& body : root.Body()) {
        r.Text += "\nbody";
        AddPoint(r.Text, body->FMatrix.E0);
        AddNumber(r.Text, body->FMatrixPlus);
        for (const auto& lump : body->Lumps())
            for (const auto& shell : lump->Shell())
                for (const auto& face : shell->Face()) {
                    r.Text += "\nface " + std::to_string(face->Orientation());
                    // Only planes write their geometry; a face on another surface shows just its
                    // orientation and its loops.
                    if (auto* plane = dynamic_cast<const TkwBrepPlaneSurface*>(face->Sufface())) {
                        AddPoint(r.Text, plane->FRootPoint);
                        AddPoint(r.Text, plane->FNormal);
                    }
                    for (const auto& loop : face->Loops())
                        for (const auto& coedge : loop->CoEdges())
                            for (const auto& edge : coedge->Edges()) {
                                r.Text += "\nedge " + std::to_string(coedge->Orientation());
                                AddPoint(r.Text, edge->FPointA);
                                AddPoint(r.Text, edge->FPointB);
                                AddNumber(r.Text, edge->StartParam());
                                AddNumber(r.Text, edge->EndParam());
                                AddCurve(r.Text, edge->Curve());
                            }
                }
    }
    // The sink filled this during the parse. It is added last so that wire calls and tree stay in
    // separate parts of the text.
    r.Text += wires;
    return r;
}

// Parses that read the whole data, so that the cases are seen to reach what they change.
int Walked = 0;

// The data parsed from its text lines and from its records for a parse.
void ExpectSameParse(const std::vector<uint8_t>& bytes, const std::string& name) {
    TkwSATBinToTxtConv text(bytes.data(), bytes.size());
    // The records are numbered from the body, as in a SAT file.
    TkwSatData lines;
    lines.Decoded = true;
    lines.SATDirect = true;
    const bool converted = text.Convert(' ', '#');
    lines.Lines = text.SatStrings();
    TkwSATBinToTxtConv records(bytes.data(), bytes.size());
    TkwSatMarkedRecords marked;
    // Both conversions must agree on whether the data converts at all. A failed ASSERT leaves only
    // this function, so the calling test goes on with its next case.
    ASSERT_EQ(records.ConvertForParse(' ', '#', marked), converted) << name;
    if (!converted) return;
    TkwSatData data;
    data.Decoded = true;
    data.SATDirect = true;
    // Only a pointer is kept, so marked has to live until ParseSab is done. The flags match those
    // of lines, which leaves the form of the records as the one difference between the two inputs.
    data.Marked = &marked;
    const SabParsed fromLines = ParseSab(lines);
    const SabParsed fromRecords = ParseSab(data);
    EXPECT_EQ(fromRecords.Ok, fromLines.Ok) << name;
    EXPECT_EQ(fromRecords.Text, fromLines.Text) << name;
    // Adds 1 when the parse of the text lines succeeded. The caller resets the count.
    Walked += fromLines.Ok;
}

std::vector<std::string> TwoBoxesAndASpline() {
    qeltest::SatBuilder b = qeltest::SatBoxes(2);
    // Turns the first straight curve into a cubic spline with four weighted points, so the parse
    // also meets spline data; the break leaves the other curves straight. The "I" words at its end
    // are ones that SabOfSat can replace.
    for (auto& s : b.Records())
        if (s.rfind("straight-curve", 0) == 0) {
            s = "intcurve-curve $-1 -1 $-1 forward { exactcur nurbs 3 open 2 0 3 1 3 "
                "0 0 0 1 1 0 0 1 2 0 0 1 3 0 0 1 0 spline-surface } I I #";
            break;
        }
    return b.Records();
}

TEST(SatBinaryParse, RecordsForTheParseReadAsTheTextOfEveryKindOfNumber) {
    struct Case {
        const char* name;
        std::function<void(SabWriter&, double)> number;
        // The walk reads every record.
        bool whole = true;
    };
    // Shared by two of the cases and never reset, so which numbers the "not finite" case replaces
    // depends on how far the earlier case counted.
    int n = 0;
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {"as written", [](SabWriter& w, double x) { w.Tag(6).Double(x); }},
        {"thirds", [](SabWriter& w, double x) { w.Tag(6).Double(x / 3 + 0.1); }},
        {"exponents", [](SabWriter& w, double x) { w.Tag(6).Double(x * 1e-9 + 1e-12); }},
        {"huge", [](SabWriter& w, double x) { w.Tag(6).Double(x * 1e17 - 3e16); }},
        {"edges of plain decimals",
         [&n](SabWriter& w, double x) {
             const double edges[] = {1e-4, std::nextafter(1e-4, 0.0), 1e15,
                                     std::nextafter(1e15, 0.0), 123456789012345.0};
             // Numbers below 0.5 are replaced by the five edge values in turn; the others are
             // negated.
             w.Tag(6).Double(x < 0.5 ? edges[n++ % 5] : -x);
         }},
        {"signed zeros", [](SabWriter& w, double x) { w.Tag(6).Double(x == 0 ? -0.0 : x); }},
        {"not finite",
         [&n, inf](SabWriter& w, double x) {
             const double odd[] = {inf, -inf, std::nan("")};
             // Replaces every seventh number: a count of 7 picks odd[1], minus infinity, 14 picks
             // the NaN and 21 plus infinity. The parse is then expected to fail, the same way from
             // both forms.
             w.Tag(6).Double(++n % 7 == 0 ? odd[n % 3] : x);
         },
         false},
        {"floats",
         [](SabWriter& w, double x) {
             const float f = float(x / 3);
             uint32_t bits;
             std::memcpy(&bits, &f, 4);
             // Tag 5 holds the bit pattern of a float, so the bits are copied into an integer and
             // not converted.
             w.Tag(5).Int(int32_t(bits));
         }},
        {"whole numbers as integers", [](SabWriter& w, double x) {
             // Whole values go out under the integer tag and the rest as doubles, so one record
             // can mix both kinds.
             if (x == std::trunc(x))
                 w.Tag(4).Int(int32_t(x));
             else
                 w.Tag(6).Double(x);
         }}};
    for (const Case& c : cases) {
        Walked = 0;
        ExpectSameParse(qeltest::SabOfSat(TwoBoxesAndASpline(), c.number), c.name);
        // Two parses that fail early in the same way would also match. The count shows that the
        // whole data was read where that is expected.
        EXPECT_EQ(Walked, c.whole ? 1 : 0) << c.name;
    }
}

TEST(SatBinaryParse, TextsHoldingTheMarkAreReadAsTheyAre) {
    // A word holding the mark and digits stands where the parser reads numbers, and another
    // where it reads words.
    const auto plain = [](SabWriter& w, double x) { w.Tag(6).Double(x); };
    // The strings are joined from two parts because a hex escape takes in every hex digit after
    // it: "\x013" would be the single byte 0x13.
    for (const std::string& word : {std::string("\x01") + "3", std::string("a\x01") + "0"}) {
        ExpectSameParse(qeltest::SabOfSat(TwoBoxesAndASpline(), plain, word),
                        "word " + word.substr(1));
        std::vector<std::string> records = TwoBoxesAndASpline();
        // Puts the word after the first space found from index 16 on. In a record that begins
        // "point $-1 -1 $-1 " that is the space before the first coordinate, so the numbers after
        // it move along by one token.
        for (auto& s : records)
            if (s.rfind("point", 0) == 0) s.replace(s.find(' ', 16) + 1, 0, word + " ");
        ExpectSameParse(qeltest::SabOfSat(records, plain), "point " + word.substr(1));
    }
}

TEST(SatBinaryParse, DataCutOrChangedAnywhereParsesAsItsText) {
    const auto thirds = [](SabWriter& w, double x) { w.Tag(6).Double(x / 3); };
    const std::vector<uint8_t> whole = qeltest::SabOfSat(TwoBoxesAndASpline(), thirds);
    // Starts at size 0, where there is no data and both conversions have to fail alike.
    for (size_t size = 0; size <= whole.size(); size += 3) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
        ExpectSameParse(cut, "cut at " + std::to_string(size));
    }
    uint64_t seed = 7;
    for (int copy = 0; copy < 300; ++copy) {
        std::vector<uint8_t> changed = whole;
        // Changes one to four bytes, depending on copy. Two draws may hit the same place, and a
        // new byte may equal the old one.
        for (int k = 0; k < 1 + copy % 4; ++k) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            // The place comes from the bits above the lowest 20 and the new value from the top
            // eight. The seed is fixed and runs on from copy to copy, so a copy number in a
            // failure names the same data on each run.
            changed[(seed >> 20) % changed.size()] = uint8_t(seed >> 56);
        }
        ExpectSameParse(changed, "changed copy " + std::to_string(copy));
    }
}

TEST(SatBinaryParse, DelimitersAMarkCouldHoldWriteNoMarks) {
    const std::vector<uint8_t> bytes = qeltest::SabOfSat(qeltest::SatBoxes(1).Records());
    // The digit 7 could be part of a marked number and \x01 is the mark itself, so the first two
    // pairs must give no marks. The pair ';' and '|' clashes with neither and shows that marks are
    // otherwise written.
    for (const auto& [delimiter, eof] : {std::pair{'7', '#'}, {' ', '\x01'}, {';', '|'}}) {
        TkwSATBinToTxtConv text(bytes.data(), bytes.size());
        ASSERT_TRUE(text.Convert(delimiter, eof));
        TkwSATBinToTxtConv records(bytes.data(), bytes.size());
        TkwSatMarkedRecords marked;
        ASSERT_TRUE(records.ConvertForParse(delimiter, eof, marked));
        const bool marks = delimiter == ';';
        EXPECT_EQ(marked.Numbers.empty(), !marks) << delimiter;
        // With marks the text differs from the plain lines, so the comparison below does not
        // apply.
        if (marks) continue;
        // No marks: the records are the lines.
        ASSERT_EQ(marked.Ends.size(), text.SatStrings().size()) << delimiter;
        std::string joined;
        // Joined with nothing between the lines, since the records stand back to back in Text and
        // Ends has one entry for each, the header line included.
        for (const std::string& line : text.SatStrings()) joined += line;
        EXPECT_EQ(marked.Text, joined) << delimiter;
    }
}

}  // namespace
