// The HEADER section: the variables the drawing keeps, copied as their values are read.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "CAD/base/Enums.h"
#include "CAD/dwgdxf/DxfHeader.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/DimensionVariables.h"

using namespace ravlin;

namespace {

// Feeds HEADER sections written as text to the header reader, compares the struct it fills with
// the expected values, and checks the table of header variables against that of dimension
// variables. ReadHeader adds the section end, ties a TdxfHeader to the caller's struct and runs
// it. The structs start from DefaultHeadVarStruct, so a difference comes from the pairs or from a
// field the test set itself. HeaderBytes only views its string, which must outlive the reader;
// that is why the texts are held in named variables.
std::span<const uint8_t> HeaderBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Reads the pairs of a HEADER section (without its SECTION and ENDSEC) into h.
void ReadHeader(const std::string& pairs, TkwHeadVarStruct& h, TdxfReader* reader = nullptr) {
    const std::string file = pairs + "0\nENDSEC\n0\nEOF\n";
    TdxfReader own(HeaderBytes(file));
    TdxfReader& r = reader ? *reader : own;
    TdxfHeader header;
    // The target struct is set before Read, which stores each value there as it meets it.
    header.SetHeadVars(&h);
    header.Read(r);
    EXPECT_TRUE(r.AtEnd()) << "the header ends at its ENDSEC";
}

// Check gets the whole struct, so one case can test several fields or a variable whose field has a
// type of its own.
struct HeaderCase {
    const char* Name;
    std::string Pairs;
    std::function<bool(const TkwHeadVarStruct&)> Check;
};

TEST(DxfHeader, VariablesReachTheirFields) {
    const HeaderCase cases[] = {
        {"LTSCALE 0 becomes 1", "9\n$LTSCALE\n40\n0\n", [](auto& h) { return h.LTScale == 1; }},
        {"LTSCALE 2.5", "9\n$LTSCALE\n40\n2.5\n", [](auto& h) { return h.LTScale == 2.5; }},
        {"code page by name", "9\n$DWGCODEPAGE\n3\nANSI_1252\n",
         [](auto& h) { return h.CodePage == 1252; }},
        {"unknown code page is the system's", "9\n$DWGCODEPAGE\n3\nNO_SUCH_PAGE\n",
         [](auto& h) { return h.CodePage == 0; }},
        {"line weight in hundredths", "9\n$CELWEIGHT\n370\n25\n",
         [](auto& h) { return h.CELWeight == 0.25; }},
        {"line weight by layer stays", "9\n$CELWEIGHT\n370\n-1\n",
         [](auto& h) { return h.CELWeight == -1; }},
        {"arrow by block name", "9\n$DIMBLK\n1\n_DOT\n",
         [](auto& h) { return h.DimProps.Arrows.Blk == 3; }},
        {"arrow without underscore", "9\n$DIMBLK1\n1\ndot\n",
         [](auto& h) { return h.DimProps.Arrows.Blk1 == 3; }},
        {"user arrow", "9\n$DIMLDRBLK\n1\nMYARROW\n",
         [](auto& h) { return h.DimProps.Arrows.LrBlk == 19; }},
        {"point variable", "9\n$EXTMAX\n10\n1.5\n20\n-2\n30\n3\n",
         [](auto& h) {
             // Groups 10, 20 and 30 fill one point, and comparing it whole shows that no
             // coordinate was lost or swapped.
             return h.ExtMax == TFPoint{1.5, -2, 3};
         }},
        {"point without Z keeps Z 0", "9\n$UCSORG\n10\n0\n20\n0\n30\n5\n9\n$EXTMIN\n10\n1\n20\n2\n",
         [](auto& h) {
             // UCSORG comes first with a Z of 5, so a Z left over from the point before would show
             // up in EXTMIN, which has no group 30.
             return h.ExtMim == TFPoint{1, 2, 0} && h.UCSORG.Z == 5;
         }},
        {"version", "9\n$ACADVER\n1\nAC1021\n", [](auto& h) { return h.Version == acR2007; }},
        {"centre mark size", "9\n$DIMCEN\n40\n-0.09\n",
         [](auto& h) { return h.DimProps.Cen == -0.09; }},
        {"index colour", "9\n$DIMCLRD\n70\n3\n",
         [](auto& h) {
             return h.DimProps.ClrD.Active == acIndexColor && h.DimProps.ClrD.Color == 3;
         }},
        {"current colour", "9\n$CECOLOR\n62\n5\n", [](auto& h) { return h.CEColor.Color == 5; }},
        {"attribute mode", "9\n$ATTMODE\n70\n2\n", [](auto& h) { return h.AttMode == attEnable; }},
        {"flags that are true only at 1", "9\n$DIMTIH\n70\n2\n9\n$DIMTOH\n70\n1\n",
         [](auto& h) { return !h.DimProps.Tih && h.DimProps.Toh; }},
        {"dimension line weights", "9\n$DIMLWD\n70\n50\n9\n$DIMLWE\n70\n-2\n",
         [](auto& h) { return h.DimProps.LwD == 0.5 && h.DimProps.LwE == -2; }},
        {"clip frame from group 290", "9\n$XCLIPFRAME\n290\n1\n",
         [](auto& h) { return h.XClipFrame == 1; }},
        {"clip frame from group 280", "9\n$XCLIPFRAME\n280\n2\n",
         [](auto& h) { return h.XClipFrame == 2; }},
        {"names of styles and layers",
         "9\n$DIMSTYLE\n2\n  ISO-25 \n9\n$CLAYER\n8\nWALLS\n9\n$TEXTSTYLE\n7\nROMANS\n",
         [](auto& h) {
             // The style name is written with blanks on both sides and is expected without them.
             return h.DimStyle == "ISO-25" && h.CLayer == "WALLS" && h.TextStyle == "ROMANS";
         }},
        {"lower-case variable name", "9\n$tilemode\n70\n0\n",
         [](auto& h) { return h.TileMode == 0; }},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TkwHeadVarStruct h = DefaultHeadVarStruct();
        // The lower-case $tilemode case expects 0, so the field starts at 1; otherwise the case
        // could pass without the variable being read.
        h.TileMode = 1;
        ReadHeader(c.Pairs, h);
        EXPECT_TRUE(c.Check(h));
    }
}

// Every dimension variable of the header at once, each with a value that shows its conversion.
TEST(DxfHeader, EveryDimensionVariableReachesItsField) {
    TkwHeadVarStruct h = DefaultHeadVarStruct();
    // The values are picked to show conversions: 35 hundredths become 0.35, 70000 and 300 are too
    // large for a narrow integer, and a flag given as 2 tells "equal to 1" from "not 0".
    ReadHeader(
        "9\n$DIMALT\n70\n2\n9\n$DIMALTF\n40\n3.5\n9\n$DIMAPOST\n1\n[in]\n"
        "9\n$DIMASZ\n40\n0.3\n9\n$DIMSAH\n70\n1\n9\n$DIMBLK\n1\n_DOT\n"
        "9\n$DIMBLK1\n1\n_OPEN\n9\n$DIMBLK2\n1\n_NONE\n9\n$DIMLDRBLK\n1\n_SMALL\n"
        "9\n$DIMCLRD\n70\n70000\n9\n$DIMCLRE\n70\n2\n9\n$DIMCLRT\n70\n256\n"
        "9\n$DIMSD1\n70\n1\n9\n$DIMSD2\n70\n2\n9\n$DIMSE1\n70\n1\n9\n$DIMSE2\n70\n1\n"
        "9\n$DIMDEC\n70\n5\n9\n$DIMEXE\n40\n0.4\n9\n$DIMEXO\n40\n0.1\n"
        "9\n$DIMGAP\n40\n-0.2\n9\n$DIMLFAC\n40\n2\n9\n$DIMLWD\n70\n35\n"
        "9\n$DIMLWE\n70\n-3\n9\n$DIMPOST\n1\n<>mm\n9\n$DIMSCALE\n40\n0\n"
        "9\n$DIMTAD\n70\n300\n9\n$DIMTIH\n70\n1\n9\n$DIMTIX\n70\n-4\n"
        "9\n$DIMTOH\n70\n1\n9\n$DIMTXT\n40\n0.25\n9\n$DIMTXSTY\n7\nNOTES\n",
        h);
    // Starting from the defaults makes the comparison at the end cover fields that no variable
    // here sets, so a value stored in the wrong place fails too.
    TkwDimStyle e = DefaultHeadVarStruct().DimProps;
    e.Alt = true;  // on at any value but 0, unlike the other flags
    e.AltF = 3.5;
    e.APost = "[in]";
    e.Asz = 0.3;
    e.Sah = true;
    e.Arrows.Blk = 3;
    // These three are taken from the name lookup, so the test asks only that the header agrees
    // with it; the 3 of _DOT above is a fixed number.
    e.Arrows.Blk1 = int8_t(GetArrowTypeByName("_OPEN", 0));
    e.Arrows.Blk2 = int8_t(GetArrowTypeByName("_NONE", 0));
    e.Arrows.LrBlk = int8_t(GetArrowTypeByName("_SMALL", 0));
    e.ClrD.Color = 70000;  // the header keeps the whole number
    e.ClrE.Color = 2;
    e.ClrT.Color = 256;
    e.SD1 = true;
    // DIMSD2 is 2 in the file, and this flag is on only at 1.
    e.SD2 = false;
    e.SE1 = e.SE2 = true;
    e.Dec = 5;
    e.Exe = 0.4;
    e.Exo = 0.1;
    e.Gap = -0.2;
    e.LFac = 2;
    e.LwD = 0.35;
    // Negative line weights are codes and not hundredths, so -3 is kept and does not become -0.03.
    e.LwE = -3;
    e.Post = "<>mm";
    e.Scale = 0;  // kept as read: only a style entry ignores 0
    e.Tad = 300;
    e.Tih = true;
    // This one is kept as a number, sign included, and is not reduced to on or off.
    e.Tix = -4;
    e.Toh = true;
    e.Txt = 0.25;
    EXPECT_EQ(h.DimProps, e);
    // The text style name lies outside DimProps, so the comparison above does not cover it.
    EXPECT_EQ(h.DimTextStyle, "NOTES");
}

TEST(DxfHeader, VariablesOutsideTheListChangeNothing) {
    TkwHeadVarStruct h = DefaultHeadVarStruct();
    // The three unlisted variables use different groups, a 50, a 70 and a point, and the values of
    // each must be skipped without reaching a kept field.
    ReadHeader("9\n$ANGBASE\n50\n90\n9\n$SPLINESEGS\n70\n8\n9\n$LIMMAX\n10\n12\n20\n9\n", h);
    EXPECT_EQ(h, DefaultHeadVarStruct());
}

TEST(DxfHeader, EmptyCodePageKeepsThePageInForce) {
    TkwHeadVarStruct h = DefaultHeadVarStruct();
    // A page other than the default is set first, so that keeping it can be told from resetting
    // it. An empty name leaves 1251, while an unknown name gives 0.
    h.CodePage = 1251;
    ReadHeader("9\n$DWGCODEPAGE\n3\n\n", h);
    EXPECT_EQ(h.CodePage, 1251);
}

TEST(DxfHeader, VersionAndCodePageDecideHowLaterTextsDecode) {
    // "Ä" as UTF-8 in a new file, as code page 1252 in an old one.
    {
        TkwHeadVarStruct h = DefaultHeadVarStruct();
        // The version stands before the layer name because it decides the decoding of texts after
        // it: AC1021 is R2007, so the bytes C3 84 are taken as UTF-8 and kept.
        const std::string file = "9\n$ACADVER\n1\nAC1021\n9\n$CLAYER\n8\n\xC3\x84\n0\nENDSEC\n";
        TdxfReader r(HeaderBytes(file));
        TdxfHeader header;
        header.SetHeadVars(&h);
        header.Read(r);
        EXPECT_EQ(h.CLayer, "\xC3\x84");
    }
    {
        TkwHeadVarStruct h = DefaultHeadVarStruct();
        // In code page 1252 the letter is the single byte C4. It must be stored as UTF-8 C3 84, so
        // both files end with the same layer name.
        const std::string file =
            "9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1252\n9\n$"
            "CLAYER\n8\n\xC4\n0\nENDSEC\n";
        TdxfReader r(HeaderBytes(file));
        TdxfHeader header;
        header.SetHeadVars(&h);
        header.Read(r);
        // The reader itself must take over the page, since it is what decodes the texts that
        // follow.
        EXPECT_EQ(r.CodePage(), 1252);
        EXPECT_EQ(h.CLayer, "\xC3\x84");
    }
}

TEST(DxfHeader, TheKeptVariables) {
    // Case does not matter in these names, but the leading dollar sign does: DIMTAD without it is
    // refused below.
    for (const char* name : {"$HANDSEED", "$acadver", "$XCLIPFRAME", "$DIMTAD", "$dimldrblk"})
        EXPECT_TRUE(TdxfHeader::Keeps(name)) << name;
    for (const char* name : {"$ANGBASE", "", "DIMTAD", "$DIMTFILL"})
        EXPECT_FALSE(TdxfHeader::Keeps(name)) << name;
}

}  // namespace

namespace {

// The group a header gives each kind of dimension variable in.
int16_t HeaderCodeOf(TkwDimVarKind kind) {
    // Arrows share group 1 with texts because the header names their block. A kind without a case
    // of its own falls to 70, so a new kind stored in another group needs a case here.
    switch (kind) {
        case TkwDimVarKind::Real:
            return 40;
        case TkwDimVarKind::Text:
        case TkwDimVarKind::Arrow:
            return 1;
        case TkwDimVarKind::TextStyle:
            return 7;
        default:
            return 70;
    }
}

// The header table and the dimension-variable table must agree: a dimension variable missing
// from the header rows is neither read nor written in a HEADER section.
TEST(DxfHeader, EveryDimensionVariableHasItsHeaderRow) {
    for (const TkwDimVarRow& dim : DimVarRows()) {
        // The dimension table holds the names without the dollar sign that the header puts before
        // them.
        const std::string name = "$" + std::string(dim.Name);
        SCOPED_TRACE(name);
        const TkwHeadVarRow* row = HeadVarOfName(name);
        ASSERT_NE(row, nullptr);
        // The addresses are compared, so the header row must point at this very entry and not at
        // an equal copy.
        EXPECT_EQ(row->DimRow(), &dim);
        EXPECT_EQ(row->Code, HeaderCodeOf(dim.Kind));
        EXPECT_TRUE(row->Has(hvrWritten));
    }
    // Inserting into the set fails for a name it already holds, which catches two header rows with
    // one name; a lookup by that name could reach only one of them.
    std::set<std::string_view> names;
    for (const TkwHeadVarRow& row : HeadVarRows())
        EXPECT_TRUE(names.insert(row.Name).second) << row.Name << " twice";
}

// A dimension variable's name finds its own row, and only the exact name does.
TEST(DxfHeader, DimensionVariablesFoundByTheirExactNames) {
    for (const TkwDimVarRow& dim : DimVarRows())
        EXPECT_EQ(DimVarOfName(dim.Name), &dim) << dim.Name;
    // Each name misses in its own way: empty, lower case, with the dollar sign, one letter short
    // and one letter long. Unlike Keeps, this lookup does heed case.
    for (std::string_view name : {"", "dimscale", "$DIMSCALE", "DIMSCAL", "DIMSCALEX"})
        EXPECT_EQ(DimVarOfName(name), nullptr) << name;
    // Without this check the near misses above would also pass if DIMSCALE itself were not in the
    // table.
    EXPECT_NE(DimVarOfName("DIMSCALE"), nullptr);
}

}  // namespace
