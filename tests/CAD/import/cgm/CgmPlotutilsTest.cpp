// One picture written by GNU plotutils in both encodings: the element loop must see the same
// elements with the same parameters in each, and draw the same lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "CAD/import/cgm/CgmElements.h"
#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/ModelClasses.h"
#include "platform/core/Streams.h"

namespace ravlin {
namespace {

// The output of a shell command; empty when it does not run.
std::vector<uint8_t> CommandOutput(const std::string& command) {
    std::vector<uint8_t> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    uint8_t buffer[4096];
    // A read may return less than a full buffer, so n bytes are appended and not the buffer's
    // size; the loop ends when nothing more comes.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.insert(out.end(), buffer, buffer + n);
    // The status is that of the last command in a pipeline. If it is not zero the bytes already
    // read are dropped, so half a plot does not pass for a whole one.
    return pclose(pipe) == 0 ? out : std::vector<uint8_t>{};
}

std::string Number(double v) {
    char text[32];
    // Three decimals hide the small rounding differences between the encodings. Values below
    // 0.0005 in size are set to 0.0 first, because -0.0002 would otherwise print as "-0.000" and
    // differ from "0.000".
    std::snprintf(text, sizeof text, "%.3f", std::abs(v) < 5e-4 ? 0.0 : v);
    return text;
}

// What each traced element holds, one letter a parameter; elements not listed are traced by
// name only (the precision elements, whose forms differ between the encodings by nature).
const std::map<std::string_view, std::string_view>& Signatures() {
    // Decode reads the letters from left to right, so their order must be the order of the
    // parameters: "VVPpS" for RESTRTEXT is two VDC values, a point, the text piece flag and the
    // string. The keys and values view string literals and stay valid.
    static const std::map<std::string_view, std::string_view> table = {
        {"BEGMF", "S"},          {"MFVERSION", "I"},      {"MFDESC", "S"},
        {"VDCTYPE", "v"},        {"COLRVALUEEXT", "DD"},  {"FONTLIST", "n"},
        {"CHARSETLIST", "TSTS"}, {"CHARCODING", "C"},     {"BEGPIC", "S"},
        {"VDCEXT", "PP"},        {"SCALEMODE", "sF"},     {"LINEWIDTHMODE", "w"},
        {"EDGEWIDTHMODE", "w"},  {"MARKERSIZEMODE", "w"}, {"COLRMODE", "c"},
        {"BACKCOLR", "D"},       {"EDGECOLR", "O"},       {"EDGEWIDTH", "V"},
        {"EDGECAP", "Ld"},       {"EDGEJOIN", "J"},       {"MITRELIMIT", "R"},
        {"INTSTYLE", "i"},       {"EDGEVIS", "b"},        {"RECT", "PP"},
        {"TEXTCOLR", "O"},       {"TEXTFONTINDEX", "X"},  {"CHARORI", "VVVV"},
        {"CHARHEIGHT", "V"},     {"CHARSETINDEX", "X"},   {"TEXTALIGN", "haRR"},
        {"RESTRTEXTTYPE", "X"},  {"RESTRTEXT", "VVPpS"},  {"LINECOLR", "O"},
        {"LINEWIDTH", "V"},      {"LINECAP", "Ld"},       {"LINEJOIN", "J"},
        {"LINE", "*"},
    };
    return table;
}

std::string Colour(const TkwCgmColor& c) {
    // An index is written as #3 and a direct colour as (255,0,0), so the two kinds cannot look
    // equal in a trace.
    if (c.Model == cmlIndexes) return "#" + std::to_string(c.Index);
    return "(" + std::to_string(c.Components[0]) + "," + std::to_string(c.Components[1]) + "," +
           std::to_string(c.Components[2]) + ")";
}

std::string Decode(TkwCGMReader& r, std::string_view keyword) {
    const auto it = Signatures().find(keyword);
    // Without a signature nothing is read, and the trace holds the bare keyword.
    if (it == Signatures().end()) return {};
    std::ostringstream out;
    // Like the other cases, this puts a space before the value, so a keyword with parameters is
    // followed by a space in the trace.
    const auto point = [&] {
        const TFPoint p = r.ReadP();
        out << " " << Number(p.X) << "," << Number(p.Y);
    };
    for (char k : it->second) {
        switch (k) {
            case 'S':
                out << " '" << r.ReadSF() << "'";
                break;
            case 'I':
                out << " " << r.ReadI();
                break;
            case 'X':
                out << " " << r.ReadIX();
                break;
            case 'R':
                out << " " << Number(r.ReadR());
                break;
            case 'F':
                out << " " << Number(r.ReadFloatingR());
                break;
            case 'V':
                out << " " << Number(r.ReadVDC());
                break;
            case 'P':
                point();
                break;
            case 'D':
                out << " " << Colour(r.ReadCD());
                break;
            case 'O':
                out << " " << Colour(r.ReadCgmColor());
                break;
            case 'v':
                out << " " << r.ReadVDCTypeValue();
                break;
            case 'w':
                out << " " << r.ReadWidthModeValue();
                break;
            case 's':
                out << " " << r.ReadScalingModeValue();
                break;
            case 'c':
                out << " " << r.ReadColourModeValue();
                break;
            case 'i':
                out << " " << r.ReadInteriorStyleValue();
                break;
            case 'b':
                out << " " << r.ReadVisibility();
                break;
            case 'h':
                out << " " << r.ReadHorzAlignValue();
                break;
            case 'a':
                out << " " << r.ReadVertAlignValue();
                break;
            case 'p':
                out << " " << r.ReadTextPieceValue();
                break;
            case 'L':
                out << " " << r.ReadLineCap();
                break;
            case 'd':
                out << " " << r.ReadDashCap();
                break;
            case 'J':
                out << " " << r.ReadLineJoin();
                break;
            case 'C':
                out << " " << r.ReadCharCodingValue();
                break;
            case 'T':
                out << " " << r.ReadCharSetTypeValue();
                break;
            case 'n':
                // The vector comes back by value and lives as long as the loop; a list that could
                // not be read adds nothing to the trace.
                for (const std::string& s : r.Read_nSF().value_or(std::vector<std::string>{}))
                    out << " '" << s << "'";
                break;
            // The number of points is not known beforehand, so points are read until the
            // parameters of this element are used up.
            case '*':
                while (!r.IsTagEOF()) point();
                break;
        }
    }
    return out.str();
}

// The entities a block shows, through the inserts it holds.
int32_t CountDrawn(const TkwDXFEntity* ABlock, int32_t ADepth = 0) {
    int32_t n = 0;
    // A null block counts as 0. The depth limit lets blocks at depths 0 to 7 count and ends the
    // recursion even if a block contained an insert of itself.
    for (int32_t i = 0; ABlock && ADepth < 8 && i < ABlock->Count(); ++i) {
        const TkwDXFEntity* e = ABlock->GetEntity(i);
        // An insert adds what its block holds but not itself: a block with two lines and an insert
        // of one line gives 3.
        if (const auto* insert = dynamic_cast<const TkwDXFInsert*>(e))
            n += CountDrawn(insert->Block(), ADepth + 1);
        else
            ++n;
    }
    return n;
}

// What one load leaves for the comparison: a string for each reported element, the number of
// entities drawn and the loader's verdict. Encoding stays crtUnknown if no element was reported.
struct TTraced {
    std::vector<std::string> Trace;
    int32_t Entities = 0;
    TkwCGMReaderType Encoding = crtUnknown;
    bool Error = false;
};

TTraced LoadTraced(const std::vector<uint8_t>& bytes) {
    // These tests have no fixture to register the classes once, so it is done here, before the
    // converter is made, on every load.
    RegisterModelClasses();
    TTraced result;
    auto conv = MakeConverter<TkwDXFConverter>();
    TkwCGMLoader::PrepareDrawing(*conv);
    TkwCGMLoader loader(*conv);
    loader.OnElement = [&](int32_t index, TkwCGMReader& r) {
        result.Encoding = r.GetReaderType();
        const std::string_view keyword = CgmElement(index).Keyword;
        // Decode uses up the parameters that the loader still has to read for itself. Going back
        // to the saved position lets the load go on as if nobody had looked.
        r.SavePosition();
        result.Trace.push_back(std::string(keyword) + Decode(r, keyword));
        r.RestorePosition();
    };
    platform::TMemoryViewStream stream(bytes);
    loader.LoadFromStream(stream);
    result.Error = loader.Error();
    // The current layout after the load is that of the last picture, which is enough here because
    // the plot has one.
    auto* layout = dynamic_cast<TkwDXFLayout*>(loader.CurrentLayout());
    result.Entities = layout ? CountDrawn(layout->PaperSpaceBlock()) : 0;
    return result;
}

TEST(CgmPlotutils, BothEncodingsOfOnePictureGiveTheSameTrace) {
    const auto plot = [](const std::string& encoding) {
        // The doubled backslashes leave \n for the shell's printf to turn into line ends. The
        // variable is set for graph alone, and its messages are thrown away so that just the
        // metafile is read.
        return CommandOutput("printf '0 0\\n1 1\\n2 4\\n3 9\\n' | CGM_ENCODING=" + encoding +
                             " graph -T cgm -C -L 'Squares' -X 'x' -Y 'y' 2>/dev/null");
    };
    const std::vector<uint8_t> binary = plot("binary");
    const std::vector<uint8_t> text = plot("clear_text");
    // An empty result means that the command did not run or failed, which says nothing about the
    // loader, so the test is skipped.
    if (binary.empty() || text.empty()) GTEST_SKIP() << "GNU plotutils' graph is not installed";
    const TTraced b = LoadTraced(binary);
    const TTraced t = LoadTraced(text);
    EXPECT_EQ(int(b.Encoding), int(crtBin));
    EXPECT_EQ(int(t.Encoding), int(crtTxt));
    EXPECT_FALSE(b.Error);
    EXPECT_FALSE(t.Error);
    // This has to stop the test on a mismatch, since the loop below uses one index for both
    // traces.
    ASSERT_EQ(b.Trace.size(), t.Trace.size());
    for (size_t i = 0; i < b.Trace.size(); ++i) EXPECT_EQ(b.Trace[i], t.Trace[i]) << i;
    // Two traces that are equal but almost empty would pass the comparison, so a real number of
    // lines is asked for. The space in "LINE " keeps out LINECOLR, LINEWIDTH, LINECAP and
    // LINEJOIN.
    EXPECT_GT(std::count_if(b.Trace.begin(), b.Trace.end(),
                            [](const std::string& s) { return s.starts_with("LINE "); }),
              10);
    EXPECT_EQ(b.Entities, t.Entities);
    EXPECT_GT(b.Entities, 10);
}

}  // namespace
}  // namespace ravlin
