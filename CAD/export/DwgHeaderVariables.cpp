// The DWG writer's header variables section: the drawing-wide settings in the order of the
// R2000 and R2004 headers, with the handles of the objects the pass wrote.
#include <cmath>

#include "CAD/base/DwgCodes.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgDimFields.h"
#include "CAD/export/DwgExport.h"
#include "CAD/export/DwgObjectCodes.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ConverterOwner.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Sections.h"
#include "CAD/model/Viewport.h"

namespace ravlin {

namespace {

constexpr uint8_t kHeaderVarsBegin[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                          0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
constexpr uint8_t kHeaderVarsEnd[16] = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                        0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};

// The header's dimension variables that the drawing does not keep, in field order: the
// dimension-line increment, rounding and tolerances, zero suppression, alternate units and
// precisions, the decimal separator (a comma) and the fit.
// clang-format off
constexpr double kHeaderDimFixed[] = {
    3.75,              // DIMDLI
    0, 0, 0, 0,        // DIMRND DIMDLE DIMTP DIMTM
    0,                 // DIMTOL DIMLIM
    8, 0,              // DIMZIN DIMAZIN
    0,                 // DIMTSZ
    0, 1.0,            // DIMTVP DIMTFAC
    0,                 // DIMALTRND
    3, 1,              // DIMALTD DIMTOFL
    0,                 // DIMSOXD
    0,                 // DIMADEC
    2, 2, 3,           // DIMTDEC DIMALTU DIMALTTD
    0, 0, 2, 44, 0, 0, // DIMAUNIT DIMFRAC DIMLUNIT DIMDSEP DIMTMOVE DIMJUST
    0, 8, 0, 0, 0, 3,  // DIMTOLJ DIMTZIN DIMALTZ DIMALTTZ DIMUPT DIMATFIT
};
// clang-format on

}  // namespace

uint64_t TkwCADtoDWG::HeaderDimHandle(std::string_view AVar, const TkwDimStyle& AProps) {
    const TkwHeadVarStruct& h = GetConverter()->HeadVarStruct();
    if (AVar == "DIMTXSTY") return TableEntryHandle(csStyles, h.DimTextStyle);
    const TkwArrows& a = AProps.Arrows;
    int8_t kind = a.Blk;
    if (AVar == "DIMLDRBLK")
        kind = a.LrBlk;
    else if (AVar == "DIMBLK1")
        kind = a.Blk1;
    else if (AVar == "DIMBLK2")
        kind = a.Blk2;
    else if (AVar != "DIMBLK")
        return 0;
    return BlockRecordHandleByName(GetArrowBlockName(static_cast<uint8_t>(kind)));
}

void TkwCADtoDWG::WriteHeaderVariables(double ACreated, double AModified, uint64_t AHandSeed) {
    TkwDXFConverter* converter = GetConverter();
    const TkwHeadVarStruct h = converter->HeadVarStruct();
    const bool r2000 = Version() == acR2000, r2004 = !r2000;
    auto bits = NewBits();
    TkwDWGBits& b = *bits;
    auto bds = [&b](std::initializer_list<double> AValues) {
        for (const double v : AValues) b.WriteBD(v);
    };
    auto bss = [&b](std::initializer_list<int32_t> AValues) {
        for (const int32_t v : AValues) b.WriteBS(v);
    };
    auto flags = [&b](std::initializer_list<bool> AValues) {
        for (const bool v : AValues) b.WriteBit(v);
    };
    auto bls = [&b](int32_t AValue, int ACount) {
        for (int i = 0; i < ACount; ++i) b.WriteBL(AValue);
    };
    auto text = [&](std::string_view AValue) { b.WriteTV(AValue, FCodePage, false); };
    auto zero3 = [&b](int ACount) {
        for (int i = 0; i < ACount; ++i) b.Write3BD(TFPoint{});
    };
    auto point2 = [&b](const TFPoint& P) { b.Write2RD(TF2DPoint{P.X, P.Y}); };

    b.WriteRL(0xFFFFFFFF);
    bds({412148564080.0, 1.0, 1.0, 1.0});
    for (std::string_view t : {"m", "", "", ""}) text(t);
    bls(0, 2);
    TkwDXFEntity* paper = GetPaperLayout();
    if (r2000) {
        // The viewport entity header made for the current sheet's overall viewport.
        uint64_t current = 0;
        int32_t first = -1;
        const int32_t count = FCreatedElements.CountOf(dwgVpEntHdr, first);
        const auto* layout = dynamic_cast<const TkwDXFLayout*>(paper);
        const TkwDXFEntity* block = layout ? layout->AssignedPaperSpaceBlock() : nullptr;
        for (int32_t i = first; i >= 0 && i < first + count && current == 0; ++i) {
            const TkwDWGCreatedElement& e = FCreatedElements.GetElement(i);
            if ((FAddedViewPort && e.OwnerHandle == FAddedViewPort->Handle()) ||
                (block && block->FindEntByHandle(e.OwnerHandle, false, false)))
                current = e.Handle;
        }
        b.WriteHandle(current, 5);
    }
    flags({true, true, false, false, true, true, false, true, false});  // DIMASO to LIMCHECK
    if (r2004) b.WriteBit(false);
    flags({true, false, false, false, false, true});  // USRTIMER to WORLDVIEW
    const TkwDXFEntity* current = CADImage() ? CADImage()->CurrentLayout() : nullptr;
    b.WriteBit(!current || current == converter->GetLayout(0));  // TILEMODE
    flags({false, true, false, false});                          // PLIMCHECK to PELLIPSE
    bss({1, 3020, 2, 4, 0, 0, int32_t(h.AttMode), h.PointDisplayMode});
    if (r2004) bls(0, 3);
    bss({0, 0, 0, 0, 0, 8, 6, 6, 6, 6, 6, 6, 3, 70, 0, 64, 4, 0, 50});  // USERI1 to TEXTQLTY
    bds({h.LTScale, h.TextSize, 1.0, 1.0, h.FilletRadius, 0, 0, h.PointDisplaySize, 0});
    bds({0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5, 20.0, h.CELTScale});  // USERR1 to CELTSCALE
    text(".");
    b.WriteJulianDateInt(ACreated, true, true);
    b.WriteJulianDateInt(AModified, true, true);
    if (r2004) bls(0, 3);
    const double editing = converter->DrwPropTotalEditingTime;
    const double days = std::floor(editing);
    b.WriteBL(static_cast<int32_t>(days));
    b.WriteBL(static_cast<int32_t>(std::llround((editing - days) * 86400000.0)));
    bls(0, 2);  // TDUSRTIMER
    b.WriteCMC(h.CEColor);
    b.WriteHandle(AHandSeed, 0);
    b.WriteHandle(TableEntryHandle(csLayers, h.CLayer), 5);
    b.WriteHandle(TableEntryHandle(csStyles, h.TextStyle), 5);
    b.WriteHandle(TableEntryHandle(csLTypes, h.CELType), 5);
    b.WriteHandle(TableEntryHandle(csDimStyles, h.DimStyle), 5);
    const TkwDXFGroup* mlines = converter->GetSection(csMLineStyles);
    b.WriteHandle(mlines && mlines->Count() > 0 ? EntryHandle(mlines->GetEntity(0)) : 0, 5);
    b.WriteBD(0);  // PSVPSCALE

    // Paper space, then model space.
    b.Write3BD(TFPoint{});
    b.Write3BD(GetLayoutExtMin(paper));
    b.Write3BD(GetLayoutExtMax(paper));
    point2(GetLayoutLimMin(paper));
    point2(GetLayoutLimMax(paper));
    b.WriteBD(0);
    b.Write3BD(TFPoint{});
    b.Write3BD(TFPoint{1, 0, 0});
    b.Write3BD(TFPoint{0, 1, 0});
    b.WriteHandle(0, 5);
    b.WriteHandle(0, 5);
    b.WriteBS(0);
    b.WriteHandle(0, 5);
    zero3(6);
    const TkwDXFEntity* model = converter->GetLayout(0);
    b.Write3BD(h.InsBase);
    // The extents the drawing keeps; the model's box for a drawing that never stored any.
    const bool stored = !(h.ExtMim == TFPoint{} && h.ExtMax == TFPoint{});
    b.Write3BD(stored ? h.ExtMim : GetLayoutExtMin(model));
    b.Write3BD(stored ? h.ExtMax : GetLayoutExtMax(model));
    point2(GetLayoutLimMin(model));
    point2(GetLayoutLimMax(model));
    b.WriteBD(0);
    b.Write3BD(h.UCSORG);
    b.Write3BD(h.UCSXDir);
    b.Write3BD(h.UCSYDir);
    b.WriteHandle(0, 5);
    b.WriteHandle(0, 5);
    b.WriteBS(0);
    b.WriteHandle(0, 5);
    zero3(6);

    WriteDimFields(b, DwgHeaderDimFields(), kHeaderDimFixed, h.DimProps, true);

    for (uint16_t control :
         {dwgBlockControl, dwgLayerControl, dwgStyleControl, dwgLTypeControl, dwgViewControl,
          dwgUcsControl, dwgVPortControl, dwgAppIdControl, dwgDimStyleControl})
        b.WriteHandle(ControlHandle(control), 3);
    if (r2000) b.WriteHandle(ControlHandle(dwgVpEntHdrControl), 3);
    b.WriteHandle(DictionaryHandle("ACAD_GROUP"), 5);
    b.WriteHandle(DictionaryHandle("ACAD_MLINESTYLE"), 5);
    b.WriteHandle(DictionaryHandle("DICTIONARY (NAMED OBJECTS)"), 3);
    bss({1, 70});
    text("");
    text("");
    b.WriteHandle(DictionaryHandle("ACAD_LAYOUT"), 5);
    b.WriteHandle(0, 5);
    b.WriteHandle(0, 5);
    if (r2004) {
        b.WriteHandle(DictionaryHandle("ACAD_MATERIAL"), 5);
        b.WriteHandle(0, 5);
    }
    b.WriteBL((LineWeightToCode(true, h.CELWeight) & 0x1F) | 0x2A00);
    b.WriteBS(h.InsUnits);
    b.WriteBS(0);  // CEPSNTYPE
    text("{E44D33DF-D2B9-48AE-8431-27F629E25DDD}");
    text("{FAEB1C32-E019-11D5-929B-00C0DF256EC4}");
    if (r2004) {
        for (int i = 0; i < 3; ++i) b.WriteRC(uint8_t(0));  // SORTENTS, INDEXCTL, HIDETEXT
        b.WriteRC(h.XClipFrame);
        b.WriteRC(uint8_t(0));  // DIMASSOC
        b.WriteRC(uint8_t(0));  // HALOGAP
        bss({0, 0});            // OBSCUREDCOLOR, INTERSECTIONCOLOR
        b.WriteRC(uint8_t(0));
        b.WriteRC(uint8_t(0));
        text("");  // PROJECTNAME
    }
    b.WriteHandle(FPaperSpaceHandle, 5);
    b.WriteHandle(FModelSpaceHandle, 5);
    for (const char* name : {"BYLAYER", "BYBLOCK", "CONTINUOUS"})
        b.WriteHandle(TableEntryHandle(csLTypes, name), 5);
    bss({-1, -1, -1, -1});
    if (r2004) {
        bls(-1, 2);
        b.WriteBit(true);
    }
    b.SeekInBits(b.BitSize(), soBeginning);
    b.UpdateRL(0, b.Size() - 4);
    b.WriteCRC8(0xC0C1, false);
    WriteSectionData(dsbHeaderVars, b, true, kHeaderVarsBegin, kHeaderVarsEnd);
}

}  // namespace ravlin
