// The header variables section of an R2000 file, built here field by field: the dimension
// variables reach their fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgFileLayout.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "DwgObjectFiles.h"

using namespace ravlin;

namespace {

// The fields of an R2000 header, zero where the test has no value of its own.
class HeaderWriter {
public:
    void Bits(int n) {
        for (int i = 0; i < n; ++i) b.WriteBit(false);
    }
    void B(bool v) { b.WriteBit(v); }
    void BS(int32_t v = 0) { b.WriteBS(v); }
    void BL(int32_t v = 0) { b.WriteBL(v); }
    void BD(double v = 0) { b.WriteBD(v); }
    void RD2() { b.Write2RD(TF2DPoint{0, 0}); }
    void P3() { b.Write3BD(TFPoint{0, 0, 0}); }
    void T(const std::string& s = {}) {
        b.WriteBS(int32_t(s.size()));
        for (char c : s) b.WriteRC(c);
    }
    // An absolute handle of one byte.
    void H(uint8_t handle = 0) {
        b.WriteRC(uint8_t(handle ? 0x51 : 0x50));
        if (handle) b.WriteRC(handle);
    }
    void NS(int n) {
        for (int i = 0; i < n; ++i) BS();
    }
    void ND(int n) {
        for (int i = 0; i < n; ++i) BD();
    }

    // The section: sentinel, size, data and room behind it for the fields not written.
    std::vector<uint8_t> Section() {
        for (int i = 0; i < 256; ++i) b.WriteRC(uint8_t(0));
        std::vector<uint8_t> s(std::begin(DwgHeaderSentinel), std::end(DwgHeaderSentinel));
        const auto data = b.Bytes();
        const uint32_t size = uint32_t(data.size());
        for (int i = 0; i < 4; ++i) s.push_back(uint8_t(size >> (8 * i)));
        s.insert(s.end(), data.begin(), data.end());
        return s;
    }

    TkwDWGBits b;
};

// Everything of an R2000 header ahead of the dimension variables.
void WriteSettingsR2000(HeaderWriter& w) {
    w.ND(4);
    for (int i = 0; i < 4; ++i) w.T();
    w.BL();
    w.BL();
    w.H();  // current viewport entity header
    w.Bits(15);
    w.B(true);  // TILEMODE
    w.Bits(4);
    w.NS(6 + 2 + 16 + 1 + 2);
    w.ND(1 + 1 + 2 + 1 + 2 + 1 + 12 + 1);
    w.T();  // MENUNAME
    for (int i = 0; i < 8; ++i) w.BL();
    w.BS(7);    // CECOLOR
    w.H(0x20);  // HANDSEED
    for (int i = 0; i < 5; ++i) w.H();
    w.BD();  // PSVPSCALE
    for (int space = 0; space < 2; ++space) {
        w.P3();
        w.P3();
        w.P3();
        w.RD2();
        w.RD2();
        w.BD();
        w.P3();
        w.P3();
        w.P3();
        w.H();
        w.H();
        w.BS();
        w.H();
        for (int i = 0; i < 6; ++i) w.P3();
    }
}

TEST(DwgHeaderVars, DimensionVariablesOfR2000) {
    HeaderWriter w;
    WriteSettingsR2000(w);
    w.T("mm");  // DIMPOST
    w.T("in");  // DIMAPOST
    w.BD(2);    // DIMSCALE
    w.BD(0.3);  // DIMASZ
    w.BD(0.1);  // DIMEXO
    w.BD();
    w.BD(0.4);  // DIMEXE
    w.ND(4);
    w.Bits(2);
    w.B(true);   // DIMTIH
    w.B(false);  // DIMTOH
    w.B(true);   // DIMSE1
    w.B(false);  // DIMSE2
    w.BS(3);     // DIMTAD
    w.NS(2);
    w.BD(0.25);  // DIMTXT
    w.BD(0.09);  // DIMCEN
    w.BD();
    w.BD(25.4);  // DIMALTF
    w.BD(2);     // DIMLFAC
    w.ND(2);
    w.BD(0.5);  // DIMGAP
    w.BD();
    w.B(true);  // DIMALT
    w.BS();
    w.B(false);
    w.B(true);  // DIMSAH
    w.B(true);  // DIMTIX
    w.B(false);
    w.BS(1);  // DIMCLRD
    w.BS(2);  // DIMCLRE
    w.BS(3);  // DIMCLRT
    w.BS();
    w.BS(4);  // DIMDEC
    w.NS(9);
    w.B(true);   // DIMSD1
    w.B(false);  // DIMSD2
    w.NS(4);
    w.B(false);
    w.BS();
    w.H(0x11);  // DIMTXSTY
    w.H(0x12);  // DIMLDRBLK
    w.H(0x13);  // DIMBLK
    w.H(0x14);  // DIMBLK1
    w.H(0x15);  // DIMBLK2
    w.BS(35);   // DIMLWD: the weight in hundredths of a millimetre
    w.BS(-2);   // DIMLWE: by block
    const std::vector<uint8_t> section = w.Section();

    const dwgtest::Bytes file = dwgtest::ObjectFile(acR2000, {}, {}, {}, section);
    TdwgReader reader(nullptr, file);
    reader.ReadStructure();
    const TdwgHeaderVariables& h = reader.Header();
    ASSERT_TRUE(h.Read);
    EXPECT_EQ(h.Vars.TileMode, 1) << "the fields ahead are where the test put them";
    EXPECT_EQ(h.MaxHandle, 0x20u);

    TkwDimStyle e = DefaultHeadVarStruct().DimProps;
    e.Post = "mm";
    e.APost = "in";
    e.Scale = 2;
    e.Asz = 0.3;
    e.Exo = 0.1;
    e.Exe = 0.4;
    e.Tih = true;
    e.Toh = false;
    e.SE1 = true;
    e.SE2 = false;
    e.Tad = 3;
    e.Txt = 0.25;
    e.Cen = 0.09;
    e.AltF = 25.4;
    e.LFac = 2;
    e.Gap = 0.5;
    e.Alt = true;
    e.Sah = true;
    e.Tix = 1;
    e.ClrD.Color = 1;
    e.ClrE.Color = 2;
    e.ClrT.Color = 3;
    e.Dec = 4;
    e.SD1 = true;
    e.SD2 = false;
    e.LwD = 0.35;
    e.LwE = -2;
    EXPECT_EQ(h.Vars.DimProps, e);
    EXPECT_EQ(h.Handles.DIMTXTSTY, 0x11u);
    EXPECT_EQ(h.Handles.DIMLDRBLK, 0x12u);
    EXPECT_EQ(h.Handles.DIMBLK, 0x13u);
    EXPECT_EQ(h.Handles.DIMBLK1, 0x14u);
    EXPECT_EQ(h.Handles.DIMBLK2, 0x15u);
}

}  // namespace
