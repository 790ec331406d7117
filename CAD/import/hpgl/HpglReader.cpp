// The intake of a plot file's bytes, the command loop and the plotter's coordinate systems.
#include "CAD/import/hpgl/HpglReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "CAD/base/Unzip.h"
#include "CAD/base/XmlParser.h"
#include "CAD/import/hpgl/HpglConverter.h"
#include "CAD/import/hpgl/HpglValues.h"
#include "CAD/import/hpgl/PclReader.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/PlotSettings.h"
#include "platform/core/ConvertError.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

// Puts the first letter in the high byte and the second in the low one, so "PA" is 0x5041.
// ReadCommands builds its code the same way, and the two must stay in step for a lookup to match.
constexpr uint16_t Mnemonic(const char (&name)[3]) {
    return uint16_t((uint8_t(name[0]) << 8) | uint8_t(name[1]));
}

// A parameter token: optional sign, digits with at most one decimal point. Anything else, or a
// value beyond the double range, is the conversion error.
double TokenValue(std::string_view token) {
    // std::from_chars accepts a leading minus but no plus, so the plus has to go first.
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    double value = 0;
    const auto [end, ec] =
        std::from_chars(token.data(), token.data() + token.size(), value, std::chars_format::fixed);
    // The parse stops quietly at the first character it cannot use, so success alone is not
    // enough: "1.2.3" reads as 1.2, and only the check that the end was reached refuses it.
    if (token.empty() || ec != std::errc() || end != token.data() + token.size())
        throw platform::EConvertError("'" + std::string(token) + "' is not a valid number");
    return value;
}

}  // namespace

TkwHPGLReader::TkwHPGLReader(TkwDXFConverter* Conv, platform::TStream* S)
    : FDXFConverter(Conv), FStream(S), FPCLReader(std::make_unique<TpclReader>(*this)) {
    if (auto* plot = dynamic_cast<TkwHPGLConverter*>(Conv)) plot->SetHPGLReader(this);
    // Each key starts on the table entry of the same index; length 0 says that no UL pattern
    // stands behind it.
    for (int32_t key = 0; key < kHPLineTypeKeys; ++key) FUserLineType[size_t(key)] = {key, 0};
    FCommandParameters.reserve(64);
    SetDefaults();
}

TkwHPGLReader::~TkwHPGLReader() {
    // The converter is cleared only while it still points at this reader; another reader may have
    // registered itself since.
    if (auto* plot = dynamic_cast<TkwHPGLConverter*>(FDXFConverter);
        plot && plot->HPGLReader() == this)
        plot->SetHPGLReader(nullptr);
    ClearPolyBuffer();
    FDrops.reset();
    // FInPlace dies with this object, so a converter still using it as its source must let go of
    // it first.
    if (FInPlace && FDXFConverter->Source() == FInPlace.get()) FDXFConverter->SetSource(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Reading primitives

uint8_t TkwHPGLReader::NextCommandByte() {
    // Line breaks may fall between the two letters of an instruction. At the end of the data this
    // answers 0, which the command loop does not take for a letter.
    uint8_t c = NextByte();
    while (c == '\n' || c == '\r') c = NextByte();
    return c;
}

// Collects numbers until something that is not one, then takes the closing semicolon if there is
// one. With Scaled the values come out in plotter units but without the P1 offset, which
// PlotToDrawing adds.
void TkwHPGLReader::ReadParameters(bool Scaled) {
    FCommandParameters.clear();
    // A token stops at these and at every byte from 'A' up.
    auto ends = [](uint8_t c) {
        // Letters end the list because the semicolon is optional: in "PU0,0PD10,10" the second
        // number stops at the P, which stays unread for the command loop.
        return c == kEscape || c == ' ' || c == ',' || c == ';' || c >= 65;
    };
    char token[64];
    while (!AtEnd()) {
        while (!AtEnd() && (*FPos == '\n' || *FPos == '\r' || *FPos == ' ')) ++FPos;
        size_t length = 0;
        bool tooLong = false;
        while (!AtEnd() && !ends(*FPos)) {
            const uint8_t c = *FPos++;
            // A line break inside a number is dropped and does not end it, so "12", a break and
            // "34" give 1234. A space does end the number.
            if (c == '\n' || c == '\r') continue;
            if (length < sizeof token)
                token[length++] = char(c);
            else
                tooLong = true;
        }
        // An empty token ends the list unless a comma follows. With a comma it is an omitted
        // value, which is stepped over and not stored: "1,,2" yields two parameters, 1 and 2, so
        // later values move forward.
        if (length == 0 && (AtEnd() || *FPos != ',')) break;
        if (!AtEnd() && *FPos == ',') ++FPos;
        std::string_view text(token, length);
        while (!text.empty() && (text.front() == ' ' || (text.front() >= 9 && text.front() <= 13)))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || (text.back() >= 9 && text.back() <= 13)))
            text.remove_suffix(1);
        if (text.empty()) continue;
        // Raised only after the token and its comma are consumed. The numbers left over hold no
        // letters, so the command loop passes over them up to the next instruction.
        if (tooLong) throw platform::EConvertError("Number too long");
        double value = ToSingle(TokenValue(text));
        // The count before the push is the index of this value: even ones are X and take FScale.X,
        // odd ones are Y and take FScale.Y.
        if (Scaled)
            value = ToSingle(value * (FCommandParameters.size() % 2 == 0 ? FScale.X : FScale.Y));
        FCommandParameters.push_back(value);
    }
    if (!AtEnd() && *FPos == ';') ++FPos;
}

// Moves PenPos to P, or by P when Relative, and answers the place in millimetres. PenPos is both
// input and result; it is kept without the scaling offset, the rotation and the frame advance, so
// relative moves add up correctly.
TFPoint TkwHPGLReader::PlotToDrawing(bool Relative, const TFPoint& P, TFPoint& PenPos) const {
    TFPoint offset{};
    // The offset lays user P1 on real P1. With user 0 to 100 over real 1000 to 5000 the scale is
    // 40 and the offset 1000: user 50 arrives here as 2000, becomes 3000 and lands at 75 mm.
    if (FScaling) offset = {FRealP1.X - FUserP1.X * FScale.X, FRealP1.Y - FUserP1.Y * FScale.Y, 0};
    if (Relative) {
        PenPos.X += P.X;
        PenPos.Y += P.Y;
    } else {
        PenPos = P;
    }
    PenPos.Z = 0;
    const double x = (PenPos.X + offset.X) * 0.025, y = (PenPos.Y + offset.Y) * 0.025;
    // Here z is a flag and not a height: 1 marks a point reached with the pen up in polygon mode.
    const double z = FPolyMode && !FPenDown ? 1 : 0;
    const double f = FFrame;
    // The page turns counterclockwise about the origin, and the frame advance, already in
    // millimetres, goes to the axis that Y falls on. At 90 with no advance, (25, 10) becomes (-10,
    // 25). Any other angle gives neither turn nor advance.
    switch (FRotation) {
        case 0:
            return {x, y + f, z};
        case 90:
            return {f - y, x, z};
        case 180:
            return {-x, f - y, z};
        case 270:
            return {f + y, -x, z};
        default:
            return {x, y, z};
    }
}

// Undoes the steps in reverse order: frame and rotation, then millimetres to units, then the
// scaling offset. The result has the form of an absolute PenPos, with z lost. A change to a case
// in PlotToDrawing needs its counterpart here.
TFPoint TkwHPGLReader::DrawingToPlot(const TFPoint& P) const {
    const double f = FFrame;
    double x = P.X, y = P.Y;
    switch (FRotation) {
        case 0:
            y = P.Y - f;
            break;
        case 90:
            x = P.Y, y = f - P.X;
            break;
        case 180:
            x = -P.X, y = f - P.Y;
            break;
        case 270:
            x = -P.Y, y = P.X - f;
            break;
        default:
            break;
    }
    TFPoint r{x * 40, y * 40, 0};
    if (FScaling) {
        r.X = r.X - FRealP1.X + FUserP1.X * FScale.X;
        r.Y = r.Y - FRealP1.Y + FUserP1.Y * FScale.Y;
    }
    return r;
}

void TkwHPGLReader::ReportProgress(TkwPlotProgressStage Stage) {
    if (OnProgress) OnProgress(Stage, FPos - FMem, FLimit - FMem);
}

// ---------------------------------------------------------------------------------------------
// Intake

void TkwHPGLReader::ReadFile() {
    if (!FStream) return;
    FLblTerm = 3;
    if (auto* memory = dynamic_cast<platform::TCustomMemoryStream*>(FStream)) {
        // Bytes in memory already are read where they are: a folder of thumbnails reads each
        // file once.
        const std::span<const uint8_t> bytes = memory->Bytes();
        // The stream's position may lie outside its bytes, and subspan has no defined result past
        // the end, so it is clamped first.
        const size_t at = size_t(std::clamp<int64_t>(memory->Position(), 0, int64_t(bytes.size())));
        FInPlace = std::make_unique<platform::TMemoryViewStream>(bytes.subspan(at));
        FDXFConverter->SetSource(FInPlace.get());
    } else {
        FDXFConverter->SetSourceStream(*FStream);
    }
    // Has to come before the data pointers are taken, since it can give the converter another
    // source.
    TakeZipMember();
    // Whatever way the read ends, nothing points into the data afterwards.
    struct TDataPointers {
        TkwHPGLReader& R;
        ~TDataPointers() { R.FMem = R.FPos = R.FLimit = R.FStart = nullptr; }
    } clear{*this};
    const platform::TCustomMemoryStream* source = FDXFConverter->Source();
    FMem = FPos = source->Memory();
    FLimit = FMem + source->Bytes().size();
    ReportProgress(ppsStarting);
    SetDefaults();
    FError = false;
    // Besides ending the read of a file too short to hold anything, this guarantees the bytes that
    // the UTF-16 tests below look at.
    if (FLimit - FMem <= 4) {
        ReportProgress(ppsEnding);
        return;
    }
    // A byte-order mark settles the order and is skipped. Without one IsUtf16 judges by the zero
    // bytes, and the text is taken as little-endian.
    if (FMem[0] == 0xFF && FMem[1] == 0xFE)
        NarrowUtf16(2, false);
    else if (FMem[0] == 0xFE && FMem[1] == 0xFF)
        NarrowUtf16(2, true);
    else if (IsUtf16())
        NarrowUtf16(0, false);
    SkipPrologue();
    FDrops = std::make_unique<TkwDropBatch>(FDXFConverter);
    ReadCommands();
    // Work can still be open when the data ends: a hatch being merged, raster rows collected, a
    // clip window. These are closed before the drop batch goes, so that drops made on the way can
    // still join it.
    EndFlatHatch();
    if (FPCLReader->HasRows()) FPCLReader->BuildRaster();
    FinishClipWindow();
    FDrops.reset();
    ReportProgress(ppsEnding);
}

void TkwHPGLReader::TakeZipMember() {
    const platform::TCustomMemoryStream* source = FDXFConverter->Source();
    // Only an archive is worth a look through its directory.
    if (!source || source->Bytes().size() < 4 ||
        std::memcmp(source->Memory(), "PK\x03\x04", 4) != 0)
        return;
    TkwUnzipFile zip;
    try {
        platform::TMemoryViewStream view(source->Bytes());
        zip.LoadFromStream(view);
    } catch (const platform::Exception&) {
        // An archive that cannot be opened leaves the source as it was, and its bytes are then
        // read as a plain plot.
        return;
    }
    const auto& members = zip.Contents();
    for (int32_t i = 0; i < int32_t(members.size()); ++i) {
        const TkwZIPLocalFileInfo& member = *members[size_t(i)];
        // 0x10 is the DOS directory attribute; archives written on other systems may mark a folder
        // only by the trailing slash.
        const bool folder = (member.ExtFileAttr & 0x10) != 0 ||
                            (!member.FileName.empty() && member.FileName.back() == '/');
        if (folder) continue;
        platform::TMemoryStream bytes;
        if (zip.ExtractFile(i, bytes)) {
            bytes.SetPosition(0);
            FDXFConverter->SetSourceStream(bytes);
        }
        // Only the first entry that is a file counts, whether or not it could be extracted.
        return;
    }
}

bool TkwHPGLReader::IsUtf16() const {
    // Stopping four bytes short keeps p[1] to p[3] inside the data.
    const uint8_t* limit = FLimit - 4;
    const uint8_t* p = FMem;
    while (p < limit && *p == 0) ++p;
    if (p >= limit) return true;
    // Plain letters in little-endian UTF-16 have a zero as every second byte: "IN" is 49 00 4E 00
    // and passes, while the single-byte text "IN;S" fails at p[1].
    return p[1] == 0 && (p[2] == 0xFF || p[3] == 0);
}

void TkwHPGLReader::NarrowUtf16(size_t Skip, bool BigEndian) {
    // Works on a copy cut to whole 16-bit units: nine bytes with a two-byte mark leave seven, of
    // which six are kept.
    std::vector<uint8_t> units(FMem + Skip, FMem + Skip + (size_t(FLimit - FMem) - Skip) / 2 * 2);
    if (BigEndian)
        for (size_t i = 0; i + 1 < units.size(); i += 2) std::swap(units[i], units[i + 1]);
    const std::string narrow =
        platform::Utf8ToCodePage(platform::Utf16LEToUtf8(units), platform::CP_ACP);
    platform::TMemoryViewStream view(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(narrow.data()), narrow.size()));
    FDXFConverter->SetSourceStream(view);
    const platform::TCustomMemoryStream* source = FDXFConverter->Source();
    // The converter has a new source now, so pointers into the former one no longer hold and all
    // three are taken again.
    FMem = FPos = source->Memory();
    FLimit = FMem + source->Bytes().size();
}

// A known header is jumped only when its closing mark is found as well; otherwise reading starts
// at the first byte. For "BEGMF...ENDMFIN;" it starts at "IN;".
void TkwHPGLReader::SkipPrologue() {
    FPos = FMem;
    const std::string_view data(reinterpret_cast<const char*>(FMem), size_t(FLimit - FMem));
    auto skipBehind = [&](std::string_view start, std::string_view end) {
        if (!data.starts_with(start)) return;
        if (const size_t at = data.find(end); at != std::string_view::npos)
            FPos = FMem + at + end.size();
    };
    skipBehind("##HDI START", "##HDI END");
    skipBehind("BEGMF", "ENDMF");
}

// ---------------------------------------------------------------------------------------------
// The command loop

void TkwHPGLReader::ReadCommands() {
    FStart = FPos;
    while (FPos < FLimit) {
        const uint8_t c = NextByte();
        if (c == 0) {
            if (AtEnd()) break;
        } else if (c == kFormFeed) {
            NewPage();
        } else if (c == kEscape) {
            EscapeSequence();
        } else if (c == '@') {
            AtSequence();
        } else if (IsAsciiLetter(c)) {
            const uint8_t* before = FPos;
            const uint8_t d = NextCommandByte();
            if (d == kEscape) {
                // Goes back onto the escape, so that the next turn of the loop reads it as a
                // sequence of its own and only the lone letter is lost.
                FPos = std::max(before, FPos - 1);
            } else if (IsAsciiLetter(d)) {
                // Lower-case instructions count as upper-case ones, and the table in
                // ExecuteCommand has slots for A to Z only.
                FHPGLCmd = uint16_t((UpperAscii(c) << 8) | UpperAscii(d));
                try {
                    // The handler reads its own parameters and leaves FPos behind them. One that
                    // calls StopReading ends the loop, as FPos is then FLimit.
                    ExecuteCommand(FHPGLCmd);
                } catch (const platform::EConvertError&) {
                    FError = true;
                }
                ReportProgress(ppsRunning);
            }
        }
    }
}

// Both bytes must be upper-case letters, as they index the table without a range check.
void TkwHPGLReader::ExecuteCommand(uint16_t Mnemonic) {
    using THandler = void (*)(TkwHPGLReader&);
    struct TCommand {
        uint16_t Mnemonic;
        THandler Handler;
    };
    static constexpr TCommand kCommands[] = {
        {::ravlin::Mnemonic("AA"), [](TkwHPGLReader& r) { r.DoArc(false); }},
        {::ravlin::Mnemonic("AR"), [](TkwHPGLReader& r) { r.DoArc(true); }},
        {::ravlin::Mnemonic("AT"), [](TkwHPGLReader& r) { r.DoAT(); }},
        {::ravlin::Mnemonic("BP"), [](TkwHPGLReader& r) { r.DoBP(); }},
        {::ravlin::Mnemonic("BZ"), [](TkwHPGLReader& r) { r.DoBezier(false); }},
        {::ravlin::Mnemonic("BR"), [](TkwHPGLReader& r) { r.DoBezier(true); }},
        {::ravlin::Mnemonic("CI"), [](TkwHPGLReader& r) { r.DoCI(); }},
        {::ravlin::Mnemonic("CO"), [](TkwHPGLReader& r) { r.DoCO(); }},
        {::ravlin::Mnemonic("CP"), [](TkwHPGLReader& r) { r.DoCP(); }},
        {::ravlin::Mnemonic("DF"), [](TkwHPGLReader& r) { r.SetDefaults(); }},
        {::ravlin::Mnemonic("IN"), [](TkwHPGLReader& r) { r.SetDefaults(); }},
        {::ravlin::Mnemonic("DI"), [](TkwHPGLReader& r) { r.DoDI(); }},
        {::ravlin::Mnemonic("DR"), [](TkwHPGLReader& r) { r.DoDI(); }},
        {::ravlin::Mnemonic("DT"), [](TkwHPGLReader& r) { r.DoDT(); }},
        {::ravlin::Mnemonic("EA"), [](TkwHPGLReader& r) { r.DoRect(false, false); }},
        {::ravlin::Mnemonic("ER"), [](TkwHPGLReader& r) { r.DoRect(true, false); }},
        {::ravlin::Mnemonic("EP"), [](TkwHPGLReader& r) { r.DoEP(); }},
        {::ravlin::Mnemonic("FP"), [](TkwHPGLReader& r) { r.DoFP(); }},
        {::ravlin::Mnemonic("FR"), [](TkwHPGLReader& r) { r.DoFR(); }},
        {::ravlin::Mnemonic("FT"), [](TkwHPGLReader& r) { r.DoFT(); }},
        {::ravlin::Mnemonic("IP"), [](TkwHPGLReader& r) { r.DoIP(); }},
        {::ravlin::Mnemonic("IW"), [](TkwHPGLReader& r) { r.DoIW(); }},
        {::ravlin::Mnemonic("LB"), [](TkwHPGLReader& r) { r.DoLB(); }},
        {::ravlin::Mnemonic("LO"), [](TkwHPGLReader& r) { r.DoLO(); }},
        {::ravlin::Mnemonic("LT"), [](TkwHPGLReader& r) { r.DoLT(); }},
        {::ravlin::Mnemonic("MC"), [](TkwHPGLReader& r) { r.DoMC(); }},
        {::ravlin::Mnemonic("NR"), [](TkwHPGLReader& r) { r.DoPG(); }},
        {::ravlin::Mnemonic("PG"), [](TkwHPGLReader& r) { r.DoPG(); }},
        {::ravlin::Mnemonic("PA"), [](TkwHPGLReader& r) { r.DoLine(r.FPenDown, false); }},
        {::ravlin::Mnemonic("PR"), [](TkwHPGLReader& r) { r.DoLine(r.FPenDown, true); }},
        {::ravlin::Mnemonic("PD"), [](TkwHPGLReader& r) { r.DoLine(true, r.FRelative); }},
        {::ravlin::Mnemonic("PU"), [](TkwHPGLReader& r) { r.DoLine(false, r.FRelative); }},
        {::ravlin::Mnemonic("PC"), [](TkwHPGLReader& r) { r.DoPC(); }},
        {::ravlin::Mnemonic("PE"), [](TkwHPGLReader& r) { r.DoPE(); }},
        {::ravlin::Mnemonic("PM"), [](TkwHPGLReader& r) { r.DoPM(); }},
        {::ravlin::Mnemonic("PS"), [](TkwHPGLReader& r) { r.DoPS(); }},
        {::ravlin::Mnemonic("PW"), [](TkwHPGLReader& r) { r.DoPW(); }},
        {::ravlin::Mnemonic("RA"), [](TkwHPGLReader& r) { r.DoRect(false, true); }},
        {::ravlin::Mnemonic("RR"), [](TkwHPGLReader& r) { r.DoRect(true, true); }},
        {::ravlin::Mnemonic("RO"), [](TkwHPGLReader& r) { r.DoRO(); }},
        {::ravlin::Mnemonic("SC"), [](TkwHPGLReader& r) { r.DoSC(); }},
        {::ravlin::Mnemonic("SI"), [](TkwHPGLReader& r) { r.DoSI(); }},
        {::ravlin::Mnemonic("SR"), [](TkwHPGLReader& r) { r.DoSR(); }},
        {::ravlin::Mnemonic("SL"), [](TkwHPGLReader& r) { r.DoSL(); }},
        {::ravlin::Mnemonic("SP"), [](TkwHPGLReader& r) { r.DoSP(); }},
        {::ravlin::Mnemonic("UL"), [](TkwHPGLReader& r) { r.DoUL(); }},
    };
    // Found by the two letters at once: a handler a pair of letters, null for the unknown.
    static const auto kTable = [] {
        // There are 676 slots, first letter times 26 plus the second: "AA" is 0, "PA" is 15 * 26 +
        // 0 = 390, "ZZ" is 675. The table is filled once, on the first call, and pairs not listed
        // stay null.
        std::array<THandler, 26 * 26> table{};
        for (const TCommand& command : kCommands)
            table[size_t(((command.Mnemonic >> 8) - 'A') * 26 +
                         ((command.Mnemonic & 0xFF) - 'A'))] = command.Handler;
        return table;
    }();
    const THandler handler =
        kTable[size_t(((Mnemonic >> 8) - 'A') * 26 + ((Mnemonic & 0xFF) - 'A'))];
    if (handler)
        handler(*this);
    else
        SkipUnknown();
}

void TkwHPGLReader::SkipUnknown() {
    while (!AtEnd()) {
        const uint8_t c = *FPos;
        // The stopping byte is left unread because it may begin something the command loop must
        // handle. In "ZZ1,2;PU" the skip ends at the semicolon, which the loop passes over before
        // it reads PU.
        if (c == 0 || c == kFormFeed || c == kEscape || c == ';' || c >= 65) return;
        ++FPos;
    }
}

// ---------------------------------------------------------------------------------------------
// The plotter state and the coordinate systems

void TkwHPGLReader::SetDefaults() {
    // Besides the constructor and ReadFile, IN, DF and BP come here in mid-file, so the error flag
    // speaks only of what followed the last reset. The layout and the frame advance are not
    // touched and carry on.
    FError = false;
    FHPGLCmd = 0;
    FLblTerm = 3;
    FPenDown = false;
    FRotation = 0;
    FRelative = false;
    FScaling = false;
    FDoScaling = false;
    FPolyMode = false;
    ClearPolyBuffer();
    // In millimetres this is 203.2 by 254, at 0.025 a unit. It has to be set before P2, which is
    // placed on its far corner.
    FPage = {8128, 10160, 0};
    FPenPos = {};
    FScale = {1, 1, 1};
    FRealP1 = {};
    FRealP2 = {FPage.X, FPage.Y, 0};
    // With the user points equal to the real ones, user and plotter units coincide until SC or IP
    // changes them.
    FUserP1 = FRealP1;
    FUserP2 = FRealP2;
    FShading = 1;
    FTextHeight = 4.057f;
    FTextWidth = 0.4f;
    FIsSR = false;
    FTextRotation = 0;
    // Colours and widths changed during the plot are forgotten here for all pens.
    for (int32_t n = 0; n < kHPPenCount; ++n)
        FHPPens[size_t(n)] = {DefaultPenColor(n), kDefaultPenWidth};
    FCurPenNum = 1;
}

void TkwHPGLReader::ComputeScale(TFPoint& Target) const {
    Target = {1, 1, 0};
    // A span of zero in either system would divide by zero or flatten the drawing, so the scale
    // stays 1 on both axes. User 0 to 100 over real 0 to 4000 gives 40; a reversed user range
    // gives a negative scale and mirrors the axis.
    if (FUserP1.X != FUserP2.X && FUserP1.Y != FUserP2.Y && FRealP1.X != FRealP2.X &&
        FRealP1.Y != FRealP2.Y)
        Target = {(FRealP2.X - FRealP1.X) / (FUserP2.X - FUserP1.X),
                  (FRealP2.Y - FRealP1.Y) / (FUserP2.Y - FUserP1.Y), 0};
}

void TkwHPGLReader::DoIP() {
    ReadParameters(false);
    const size_t n = ParamCount();
    if (n == 1 || n == 3) return;
    if (n == 0) {
        FRealP1 = {};
        FRealP2 = {FPage.Y, FPage.X, 0};
        FUserP1 = FRealP1;
        FUserP2 = FRealP2;
    } else if (n == 2) {
        // P1 alone is given, and P2 follows to keep the size of the frame, so the distance is
        // taken before P1 changes. From (0, 0) and (8128, 10160), "IP100,200" moves P2 to (8228,
        // 10360).
        const double dx = ToSingle(FRealP2.X - FRealP1.X), dy = ToSingle(FRealP2.Y - FRealP1.Y);
        FRealP1 = GetParamPoint(0);
        FRealP2 = {FRealP1.X + dx, FRealP1.Y + dy, 0};
    } else {
        FRealP1 = GetParamPoint(0);
        FRealP2 = GetParamPoint(2);
    }
    // Under SC the user window stays and is stretched over the new frame: when user 0 to 100 goes
    // from 4000 units to 8000, the scale goes from 40 to 80.
    if (FScaling || FDoScaling) {
        FDoScaling = false;
        ComputeScale(FScale);
    } else {
        FDoScaling = n > 0;
    }
}

void TkwHPGLReader::DoSC() {
    ReadParameters(false);
    const size_t n = ParamCount();
    if (n == 0) {
        FScaling = false;
        return;
    }
    if (n < 4) {
        FScaling = false;
        FDoScaling = false;
        return;
    }
    // The fifth parameter selects the kind of scaling and counts as 0 when left out. Kinds 0 and 1
    // are computed alike, each axis with its own factor.
    const int32_t type = n >= 5 ? RoundToInt(Param(4)) : 0;
    if (type < 2) {
        // The values come as both X limits, then both Y limits: "SC0,100,0,50" makes user P1 (0,
        // 0) and user P2 (100, 50).
        FUserP1 = {Param(0), Param(2), 0};
        FUserP2 = {Param(1), Param(3), 0};
        FScale = {1, 1, 1};
        ComputeScale(FScale);
        FDoScaling = false;
        FScaling = true;
        return;
    }
    FScale = {1, 1, 1};
    FScaling = false;
    FDoScaling = false;
    if (Param(1) == 1 && Param(3) == 1) {
        FRealP1 = GetParamPoint(0);
        return;
    }
    FUserP1 = {Param(0), Param(2), 0};
    // Here the second and fourth values are the factors themselves, in plotter units per user
    // unit. A user window one unit wide over a real one as wide as the factor makes ComputeScale
    // give the same numbers. With "SC0,40,0,40,2", user 10 becomes 400 units, or 10 mm.
    FUserP2 = {FUserP1.X + 1, FUserP1.Y + 1, 0};
    FRealP1 = {};
    FRealP2 = {Param(1), Param(3), 0};
    FScale = {Param(1), Param(3), 1};
    FDoScaling = true;
    FScaling = true;
}

void TkwHPGLReader::DoRO() {
    ReadParameters(false);
    // The angle replaces the former one and is not added to it. PlotToDrawing knows 0, 90, 180 and
    // 270 only.
    FRotation = ParamCount() > 0 ? RoundToInt(Param(0)) : 0;
}

void TkwHPGLReader::DoPS() {
    ReadParameters(false);
    // Page sizes in the file count only when the caller has switched them on with
    // SetUsePSInstruction.
    if (!FUsePSInstr || ParamCount() != 2) return;
    // Plotter units, as the page of IN and the sizes of a job's header are.
    FPage.X = Param(0);
    FPage.Y = Param(1);
    // A page higher than it is wide is turned; a wide one leaves the rotation as it stands.
    if (FPage.Y > FPage.X) FRotation = 90;
}

void TkwHPGLReader::DoFR() {
    ReadParameters(false);
    // Without a parameter the advance is half the width between P1 and P2: 4064 units on the
    // default page, which adds 101.6 mm.
    const double advance = ParamCount() > 0 ? Param(0) : (FRealP2.X - FRealP1.X) / 2;
    // Advances add up over the plot, and PlotToDrawing applies the sum to every later point.
    FFrame = ToSingle(FFrame + 0.025 * advance);
}

void TkwHPGLReader::DoBP() {
    SetDefaults();
    while (!AtEnd()) {
        const uint8_t c = NextByte();
        // Quoted text is passed over whole, because a semicolon or capital letter in it would
        // otherwise end the parameters early.
        if (c == '"') {
            while (!AtEnd() && NextByte() != '"') ReportProgress(ppsRunning);
        } else if (c == ';' || (c >= 'A' && c <= 'Z')) {
            // The terminator or the first letter of the next instruction goes back to be read by
            // the command loop.
            --FPos;
            break;
        }
    }
    NewPage();
}

void TkwHPGLReader::DoCO() {
    // The comment is the quoted text; an instruction without one ends at its terminator.
    while (!AtEnd() && *FPos != '"' && *FPos != ';') ++FPos;
    // The semicolon stays unread, which does no harm as the command loop ignores it.
    if (AtEnd() || *FPos == ';') return;
    ++FPos;
    while (!AtEnd() && NextByte() != '"') {
    }
}

void TkwHPGLReader::DoPG() {
    ReadParameters(false);
    // Nothing has been drawn since the page began, so there is no page to finish, and repeated
    // page instructions add no blank ones.
    if (FEmpty) return;
    FinishClipWindow();
    // With no current layout, the next NewPage cannot take its early return and moves on to
    // another page.
    FLayout = nullptr;
}

void TkwHPGLReader::NewPage() {
    // A page still blank is used again, so form feeds in a row, or a form feed followed by BP,
    // make one page only.
    if (FLayout && FEmpty) return;
    ++FLayoutNum;
    // The open hatch and the flat polyline belong to the page being left; were they kept, the next
    // page's fills and lines could be merged into them.
    EndFlatHatch();
    ForgetFlat();
    if (FLayoutNum > 1) FinishClipWindow();
    // Page numbers start at 1 and layout indices at 0. A layout the database already has is
    // reused, and one is made only when that index is vacant.
    TkwDXFEntity* layout = FDXFConverter->GetLayout(FLayoutNum - 1);
    if (!layout) {
        layout = FDXFConverter->MakeObject<TkwDXFLayout>();
        if (FDXFConverter->AddLayout(layout) < 0) {
            // A layout the database refuses is given back here, and the null pointer leads to the
            // read error below.
            FDXFConverter->DropObject(layout);
            layout = nullptr;
        }
    }
    FLayout = dynamic_cast<TkwDXFLayout*>(layout);
    if (!FLayout) throw platform::EReadError("No layout for a plot page");
    char name[24];
    // Pads to two digits: Page01, Page12, Page100.
    std::snprintf(name, sizeof name, "Page%.2d", FLayoutNum);
    FLayout->SetName(name);
    if (const TkwDXFPlotSettings* settings = BuildPlotSettings())
        FLayout->SetPlotSettings(settings);
    FDXFConverter->Loads(FLayout);
    FLayout->SetCADSpace(cs2D);
    FEmpty = true;
    FHatchIndex = 0;
}

}  // namespace ravlin
