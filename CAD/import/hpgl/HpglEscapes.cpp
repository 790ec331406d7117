// Printer jobs around a plot: PJL lines with their settings and the page's plot settings made of
// them, and the escape sequences that switch between PCL and HP-GL/2 or carry PCL raster.
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "CAD/base/XmlParser.h"
#include "CAD/import/hpgl/HpglReader.h"
#include "CAD/import/hpgl/HpglValues.h"
#include "CAD/import/hpgl/PclReader.h"
#include "CAD/model/Converter.h"
#include "CAD/model/PlotSettings.h"

namespace ravlin {

namespace {

// Where skipping stops.
constexpr std::string_view kUnknownStops{"\x0C\x1B;@", 4};
constexpr std::string_view kPclStops{"\x1B", 1};
constexpr std::string_view kPercentStops{"\x0C\x1B-0123456789;@", 15};
constexpr std::string_view kAtStops{"\x1B;", 2};

// Bytes are compared unsigned, so characters above 127 are kept and not taken for control codes.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && uint8_t(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && uint8_t(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// The integer a PJL value holds, false when it holds none.
bool PjlInteger(std::string_view text, int32_t& value) {
    text = Trimmed(text);
    // std::from_chars accepts a minus sign but no plus sign, so a plus has to go first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12.5" answers false although value already holds 12, so
    // callers must look at the result before using value.
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Takes bytes up to and including the first one found in Stops and returns that byte. None of the
// stop sets holds a zero byte, so 0 tells the callers that the data ran out.
uint8_t TkwHPGLReader::SkipTo(std::string_view Stops) {
    while (!AtEnd()) {
        const uint8_t c = *FPos++;
        if ((FPos - FMem) % 1024 == 0) ReportProgress(ppsRunning);
        if (Stops.find(char(c)) != std::string_view::npos) return c;
    }
    return 0;
}

// Undoes the last step of SkipTo, so that the stop byte is read again by whoever reads next. It
// moves only when the byte just passed is one of Stops, and never before the start of the data.
void TkwHPGLReader::BackUpTo(std::string_view Stops) {
    if (FPos > FMem && Stops.find(char(FPos[-1])) != std::string_view::npos) --FPos;
}

void TkwHPGLReader::EscapeSequence() {
    ReportProgress(ppsRunning);
    // The destructor puts the page rotation back on every way out of this method, the early
    // returns included. The PCL reader therefore works with rotation 0 only while the sequence is
    // handled.
    struct TRestore {
        TpclReader& Pcl;
        int32_t Saved;
        ~TRestore() { Pcl.FRotationPage = Saved; }
    } restore{*FPCLReader, FPCLReader->FRotationPage};
    FPCLReader->FRotationPage = 0;
    const uint8_t c = NextByte();
    switch (c) {
        case '%':
            PercentSequence();
            return;
        case 'E':
            return;
        case '&':
        case '(':
        case ')':
        case '*': {
            const bool handled = c == '&'   ? FPCLReader->Ampersand()
                                 : c == '*' ? FPCLReader->Process()
                                            : FPCLReader->Font();
            // A sequence the PCL reader did not handle is passed over up to the next escape byte,
            // which stays unread.
            if (!handled && SkipTo(kPclStops)) BackUpTo(kPclStops);
            break;
        }
        // This form carries one more byte, which is taken and dropped so that it is not read as a
        // command.
        case '.':
            NextByte();
            return;
        default:
            if (SkipTo(kUnknownStops)) BackUpTo(kUnknownStops);
            break;
    }
    FStart = FPos;
}

// Reads the number and letter behind "%" and switches language by the letter. For "%-12345X" first
// is the minus sign, parameter becomes "-12345" and letter is X; for "%1A" first is 1, which asks
// for the pen position to be carried over.
void TkwHPGLReader::PercentSequence() {
    const uint8_t first = SkipTo(kPercentStops);
    std::string parameter(1, char(first));
    uint8_t letter = 0;
    while (!AtEnd()) {
        const uint8_t c = NextByte();
        if (IsAsciiLetter(c)) {
            letter = c;
            break;
        }
        // The length limit keeps damaged data without a letter from growing the text; the bytes
        // are still consumed.
        if (parameter.size() < 32) parameter += char(c);
    }
    // No letter means the data ended inside the sequence, so there is nothing left to switch.
    if (!letter) return;
    FStart = FPos;
    switch (letter) {
        case 'A':
            // Into PCL: the PCL cursor takes the pen when asked to.
            FPCLReader->FUseHPGLCAP = false;
            if (first == '1') {
                FPCLReader->FPenPosition = {FPenPos.X, FPenPos.Y, 0};
                FPCLReader->FUseHPGLCAP = true;
            }
            // The form feed is only looked at here. The skip at the end of the method stops at it
            // and steps back, so it stays unread.
            if (!AtEnd() && *FPos == kFormFeed) NewPage();
            break;
        case 'B':
            // Into HP-GL/2: the pen takes the PCL cursor when asked to.
            if (first == '1') FPenPos = {FPCLReader->FPenPosition.X, FPCLReader->FPenPosition.Y, 0};
            FPCLReader->FUseHPGLCAP = false;
            // Returns without the skip below, because plot instructions may follow directly and
            // would be lost by it.
            return;
        case 'X':
            if (parameter == "-12345") {
                // The universal exit; the PJL line that follows starts with its at sign.
                NextByte();
                AtSequence();
            }
            break;
        default:
            break;
    }
    if (SkipTo(kUnknownStops)) BackUpTo(kUnknownStops);
    FStart = FPos;
}

// Expects the at sign to be consumed already. It gathers the text behind "PJL" up to the line's
// end and hands it to PjlLine; "@PJL SET RESOLUTION=600" passes on " SET RESOLUTION=600".
void TkwHPGLReader::AtSequence() {
    const uint8_t c = NextByte();
    if (UpperAscii(c) != 'P') {
        // Something other than PJL is skipped to a semicolon, which is consumed, or to an escape
        // byte, which is left for the next read.
        if (SkipTo(kAtStops) == kEscape) BackUpTo(kAtStops);
        return;
    }
    const uint8_t j = NextByte(), l = NextByte();
    if (UpperAscii(j) != 'J' || UpperAscii(l) != 'L') return;
    std::string line;
    while (!AtEnd()) {
        const uint8_t b = NextByte();
        ReportProgress(ppsRunning);
        if (b == '@' || b == '\r' || b == '\n' || b == kEscape) break;
        if (b > 12) line += char(b);
    }
    PjlLine(line);
}

// Uses a line twice: once to store the setting under its name for BuildPlotSettings, and once to
// look for the few keys that change the reader itself. A line without an equals sign does neither.
void TkwHPGLReader::PjlLine(std::string_view Line) {
    const size_t equals = Line.find('=');
    if (equals == std::string_view::npos) return;
    std::string_view name = Trimmed(Line.substr(0, equals));
    if (name.starts_with("SET ")) name = Trimmed(name.substr(4));
    const std::string_view value = Trimmed(Line.substr(equals + 1));
    // Names that still hold a space are not stored, though the key search below can still use
    // their line: "DEFAULT RESOLUTION=600" sets the resolution but adds no attribute.
    if (!name.empty() && name.find(' ') == std::string_view::npos) {
        TkwNode* node = PjlNode();
        // The earlier value goes first, so a setting given twice keeps its last value.
        node->RemoveAttributeByName(name, true);
        node->AddAttribNV(name, value);
    }
    static constexpr std::string_view kKeys[] = {"PAPERWIDTH", "PAPERLENGTH", "RESOLUTION",
                                                 "LANGUAGE", "RENDERMODE"};
    std::string_view text = Line;
    for (const std::string_view key : kKeys) {
        if (text.find(key) == std::string_view::npos) continue;
        const size_t at = text.find('=');
        if (at == std::string_view::npos) return;
        // From here on text is only the part behind the equals sign, so keys later in the list are
        // searched for in the value.
        text.remove_prefix(at + 1);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        std::string digits;
        // Points and commas are kept on purpose: "600 DPI" becomes 600, while "8.5" stays "8.5"
        // and is refused as no integer instead of turning into 85.
        for (const char ch : text)
            if (std::string_view("+,-.0123456789").find(ch) != std::string_view::npos) digits += ch;
        if (key == "LANGUAGE" && text.starts_with("PCL")) FIsPCL = true;
        int32_t n = 0;
        if (!PjlInteger(digits, n)) return;
        if (key == "PAPERWIDTH") {
            // A value of 6120 gives about 8635 plotter units.
            FPage.X = n * 1.411;
            return;
        }
        if (key == "PAPERLENGTH") {
            FPage.Y = n * 1.411;
            return;
        }
        if (key == "RESOLUTION") {
            FRTLRes = n;
            return;
        }
    }
}

// Creates the settings tree on first use, so a plot without PJL settings has no parser. The other
// methods take a missing parser as "no settings".
TkwNode* TkwHPGLReader::PjlNode() {
    if (!FXMLParser) {
        FXMLParser = std::make_unique<TkwParser>();
        FXMLParser->CreateRootNode("PJL", false);
    }
    return FXMLParser->ROOT().Count() > 0 ? dynamic_cast<TkwNode*>(FXMLParser->ROOT()[0]) : nullptr;
}

// Answers an empty string for a missing setting as well as for a missing tree, and creates
// nothing.
std::string TkwHPGLReader::PjlSetting(std::string_view Name) const {
    if (!FXMLParser || FXMLParser->ROOT().Count() != 1) return {};
    const auto* node = dynamic_cast<const TkwNode*>(FXMLParser->ROOT()[0]);
    const TkwNodeSample* attribute = node ? node->GetAttributeByName(Name) : nullptr;
    return attribute ? attribute->Value() : std::string();
}

const TkwDXFPlotSettings* TkwHPGLReader::BuildPlotSettings() {
    // The settings are built once and kept, so PJL lines read after the first successful call no
    // longer change them. The reader keeps ownership of the result.
    if (FPlotSttings) return FPlotSttings.get();
    if (!FXMLParser || FXMLParser->ROOT().Count() != 1) return nullptr;
    const auto* node = dynamic_cast<const TkwNode*>(FXMLParser->ROOT()[0]);
    if (!node || node->GetAttributeNodesCount() == 0) return nullptr;
    // A missing or unreadable length counts as 0; 7200 gives 252 mm.
    auto length = [&](std::string_view name) {
        int32_t n = 0;
        return PjlInteger(PjlSetting(name), n) ? n * 0.035 : 0.0;
    };
    TkwPlotSettingsData data;
    data.PrintOrConfigName = "DWF6 ePlot.pc3";
    data.PlotLayoutFlags =
        TkwPlotLayoutFlags{plfUpdatePaper, plfZoomToPaperOnUpdate, plfInitializing};
    data.PlotPaperUnits = ppuMM;
    data.StandardScaleType = 16;
    data.NumeratorOfCustomPrintScale = 1;
    data.DenominatorOfCustomPrintScale = 1;
    data.FloatingPointScaleFactor = 1;
    const double left = length("LEFTMARGIN"), top = length("TOPMARGIN");
    const double right = length("RIGHTMARGIN"), bottom = length("BOTTOMMARGIN");
    data.UnprintableMargin = {left, top, right, bottom};
    data.PlotOrigin = {left, bottom};
    const double paperLength = length("PAPERLENGTH"), paperWidth = length("PAPERWIDTH");
    // Both lengths must be present, otherwise the default paper size stays. The smaller side goes
    // first: a length of 7920 and a width of 6120 give 214.2 by 277.2, whichever way the job names
    // them.
    if (paperLength * paperWidth > 0)
        data.PlotPaperSize = {std::min(paperLength, paperWidth), std::max(paperLength, paperWidth)};
    std::string orientation = PjlSetting("ORIENTATION");
    for (char& ch : orientation) ch = char(UpperAscii(uint8_t(ch)));
    // Any other orientation, or none, leaves the page unrotated.
    data.PlotRotation = orientation == "PORTRAIT" ? pr90DegreesCounterCW : prNoRotation;
    data.PlotType = ptWindowSpecified;
    data.ShadePlotResolutionLevel = 5;
    // Without a RESOLUTION setting the default stays; one that is present but not an integer gives
    // 300.
    if (const std::string resolution = PjlSetting("RESOLUTION"); !resolution.empty()) {
        int32_t dpi = 0;
        data.ShadePlotCustomDPI = PjlInteger(resolution, dpi) ? dpi : 300;
    }
    FPlotSttings = MakeEntity<TkwDXFPlotSettings>();
    *FPlotSttings->DataPtr() = data;
    return FPlotSttings.get();
}

}  // namespace ravlin
